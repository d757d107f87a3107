/*
 * Checks edits to a strip of columns: windows are inserted, removed, swapped, merged into a
 * neighbouring column, expelled into a new one and moved between rows and tab groups. The tests
 * drive the layout through its public calls and compare the resulting rows, height weights, gap
 * weights, tab groups and remembered widths. Most edits are checked without an arrangement, so the
 * column state alone must be right after every call. Where pixels matter, an arrangement comes
 * first, because some edits use the boxes it left behind. The layout holds a pointer to the
 * fixture's configuration, so a setting changed in mid-test applies to the next call.
 */
#include <gtest/gtest.h>

#include <climits>

#include "box_expect.hpp"
#include "fake_views.hpp"
#include "layout/scrolling_layout.hpp"

using namespace halvoren;
using halvoren::test::FakeViews;

namespace {

// Tests use the indexed fake windows as identities, and v[9] serves as a window that was never
// inserted. Some tests build a second layout on the same configuration so that they start from an
// empty strip.
class ScrollingEdit : public ::testing::Test {
protected:
    void SetUp() override {
        config = halvoren::test::scrollingConfig();
        layout.config = &config;
        layout.constraints = &FakeViews::lookup;
    }

    // The windows of every column, in strip order.
    std::vector<std::vector<View*>> strip() const {
        std::vector<std::vector<View*>> out;
        for (const Column& column : layout.columns()) out.push_back(column.rows);
        return out;
    }
    // Bounds-checked, so a wrong column count fails with an exception instead of reading past the
    // end. Look the column up again after columns were inserted or removed, since an older
    // reference may then be stale or name another column.
    const Column& column(size_t i) const { return layout.columns().at(i); }

    FakeViews v;
    ResolvedLayoutConfig config;
    ScrollingLayout layout;
};

using Strip = std::vector<std::vector<View*>>;

TEST_F(ScrollingEdit, InsertViewClampsTheIndex) {
    layout.insertView(v[0], 0);
    layout.insertView(v[1], 1);
    layout.insertView(v[2], 2);
    // A negative index clamps to the front, and an index past the end appends: with four columns
    // held, 100 becomes index 4.
    layout.insertView(v[3], -5);
    EXPECT_EQ(strip(), (Strip{{v[3]}, {v[0]}, {v[1]}, {v[2]}}));
    layout.insertView(v[4], 100);
    EXPECT_EQ(layout.columnOf(v[4]), 4);
    layout.insertView(v[5], 2);
    EXPECT_EQ(layout.columnOf(v[5]), 2);
    // Held windows and null are ignored.
    layout.insertView(v[0], 0);
    layout.insertView(nullptr, 0);
    EXPECT_EQ(layout.columns().size(), 6u);
    EXPECT_EQ(layout.columnOf(nullptr), -1);
    EXPECT_EQ(layout.rowOf(v[9]), -1);

    const Column& fresh = column(0);
    EXPECT_DOUBLE_EQ(fresh.widthFraction, 0.5);
    EXPECT_EQ(fresh.heightWeights, (std::vector<double>{1.0}));
    EXPECT_TRUE(fresh.tabGroups.empty());
    // The default width is read when a column is created. Column 0 is fetched again below because
    // the insertion shifted the earlier columns.
    config.defaultExtentFraction = 0.8;
    layout.insertView(v[6], 0);
    EXPECT_DOUBLE_EQ(column(0).widthFraction, 0.8);
}

TEST_F(ScrollingEdit, TabbedDisplayOpensColumnsAsTabs) {
    config.defaultDisplay = ColumnDisplay::Tabbed;
    layout.insertView(v[0], 0);
    // The group fields checked here are first row, row count and selected row. The selected row
    // counts from the top of the column, not from the start of the group.
    EXPECT_EQ(column(0).tabGroups, (std::vector<TabGroup>{{0, 1, 0, std::nullopt}}));
    layout.insertViewIntoColumn(v[1], 0, 1); // just after the group: outside it
    EXPECT_EQ(column(0).tabGroups.size(), 1u);
    EXPECT_EQ(column(0).tabGroups[0].rowCount, 1u);
    // Expelling opens a column through the same default display, so the plain row v[1] becomes a
    // one-tab group of its own.
    ASSERT_TRUE(layout.expel(v[1], 1));
    EXPECT_EQ(column(1).tabGroups, (std::vector<TabGroup>{{0, 1, 0, std::nullopt}}));
}

TEST_F(ScrollingEdit, InsertIntoColumnTakesOverAGap) {
    layout.insertView(v[0], 0);
    ASSERT_TRUE(layout.setTopGapWeight(0, 1.0));
    // No arrangement has run, so there are no pixel sizes to keep and the new row takes the gap's
    // weight of 1.0 unchanged. The gap drops to zero, which leaves v[0] with the same share of the
    // total weight.
    layout.insertViewIntoColumn(v[1], 0, 0);
    EXPECT_EQ(column(0).rows, (std::vector<View*>{v[1], v[0]}));
    EXPECT_EQ(column(0).heightWeights, (std::vector<double>{1.0, 1.0}));
    EXPECT_DOUBLE_EQ(column(0).topGapWeight, 0.0);

    // After an arrangement the others keep their pixels.
    ScrollingLayout arranged;
    arranged.config = &config;
    arranged.insertView(v[2], 0);
    arranged.setTopGapWeight(0, 1.0);
    arranged.arrange({0, 0, 1020, 1020}); // cross extent 1000
    EXPECT_EQ(arranged.targetBox(v[2]).height, 500);
    arranged.insertViewIntoColumn(v[3], 0, 0);
    // Two rows leave 1000 - 12 = 988 for content. v[2] keeps its 500 pixels at weight 1.0, so v[3]
    // gets the other 488, which is a weight of 488 / 500 = 0.976. Taking the gap's full weight of
    // 1.0 would give both rows 494 and make v[2] jump.
    EXPECT_NEAR(arranged.heightWeight(0, 0), 0.976, 1e-12);
    EXPECT_DOUBLE_EQ(arranged.topGapWeight(0), 0.0);
    arranged.arrange({0, 0, 1020, 1020});
    EXPECT_EQ(arranged.targetBox(v[3]).height, 488);
    EXPECT_EQ(arranged.targetBox(v[2]).height, 500);

    // The bottom gap is taken at the end; elsewhere the weight is 1.
    arranged.setBottomGapWeight(0, 2.0);
    arranged.insertViewIntoColumn(v[4], 0, 1);
    EXPECT_DOUBLE_EQ(arranged.heightWeight(0, 1), 1.0);
    EXPECT_DOUBLE_EQ(arranged.bottomGapWeight(0), 2.0);
    // Row 99 clamps to the end of the column, which makes this the insertion that touches the
    // bottom gap and uses it up.
    arranged.insertViewIntoColumn(v[5], 0, 99);
    EXPECT_EQ(arranged.rowOf(v[5]), 3);
    EXPECT_DOUBLE_EQ(arranged.bottomGapWeight(0), 0.0);

    // Bad columns and held windows change nothing.
    arranged.insertViewIntoColumn(v[6], 3, 0);
    arranged.insertViewIntoColumn(v[2], 0, 0);
    EXPECT_EQ(arranged.columnOf(v[6]), -1);
    EXPECT_EQ(arranged.columns()[0].rows.size(), 4u);
}

TEST_F(ScrollingEdit, InsertIntoColumnJoinsAGroupOnlyInside) {
    layout.insertView(v[0], 0);
    layout.insertViewIntoColumn(v[1], 0, 1);
    layout.insertViewIntoColumn(v[2], 0, 2);
    ASSERT_TRUE(layout.setTabbed(v[1], true)); // group of rows 0..2
    // Row 1 lies between two tabs, so the window becomes a tab. The selected row goes from 1 to 2
    // because v[1] was pushed down; without that shift another window would be shown.
    layout.insertViewIntoColumn(v[3], 0, 1);
    EXPECT_EQ(column(0).tabGroups[0].rowCount, 4u);
    EXPECT_EQ(column(0).tabGroups[0].selectedRow, 2u); // still v[1]
    layout.insertViewIntoColumn(v[4], 0, 4);           // just after: its own unit
    layout.insertViewIntoColumn(v[5], 0, 0);           // just before: its own unit
    // The insertion at row 0 moved the whole group down by one: its start goes from 0 to 1 and its
    // selection from 2 to 3. Its count stays 4, as neither outer row joined.
    EXPECT_EQ(column(0).tabGroups, (std::vector<TabGroup>{{1, 4, 3, std::nullopt}}));
    EXPECT_EQ(column(0).rows, (std::vector<View*>{v[5], v[0], v[3], v[1], v[2], v[4]}));
    // The second argument is a row, not a unit number. Row 2 holds v[3], but it lies in the group,
    // so the answer is the group's selected window.
    EXPECT_EQ(unitEntry(column(0), 2), v[1]);
}

TEST_F(ScrollingEdit, ConsumeAndExpelRememberTheWidth) {
    layout.insertView(v[0], 0);
    layout.insertView(v[1], 1);
    layout.setWidthFraction(0, 0.8);
    // The direction must be a single step to a column that exists, and the window must be held;
    // otherwise the strip stays as it is.
    EXPECT_FALSE(layout.consume(v[1], 1)); // nothing to the right
    EXPECT_FALSE(layout.consume(v[1], 2));
    EXPECT_FALSE(layout.consume(v[9], -1));
    // The emptied column disappears, so the merged column ends up at index 0. It keeps its own
    // width of 0.5, while the 0.8 of v[0] is stored beside its row for a later expel.
    ASSERT_TRUE(layout.consume(v[0], 1));
    EXPECT_EQ(strip(), (Strip{{v[1], v[0]}}));
    EXPECT_DOUBLE_EQ(column(0).rememberedExtents[1], 0.8);
    EXPECT_DOUBLE_EQ(column(0).widthFraction, 0.5);

    ASSERT_TRUE(layout.expel(v[0], 1));
    EXPECT_EQ(strip(), (Strip{{v[1]}, {v[0]}}));
    EXPECT_DOUBLE_EQ(column(1).widthFraction, 0.8);
    EXPECT_FALSE(layout.expel(v[0], 1)); // alone in its column

    // A full-width column hands down its saved fraction.
    layout.setWidthFraction(1, 0.3);
    // Full width sets the fraction to 1.0 and keeps 0.3 aside. Consuming has to store the 0.3, or
    // the window would come back as wide as the viewport after it is expelled.
    layout.toggleFullWidth(1);
    ASSERT_TRUE(layout.consume(v[0], -1));
    ASSERT_TRUE(layout.expel(v[0], -1));
    EXPECT_EQ(strip(), (Strip{{v[0]}, {v[1]}})); // expelled to the left: at the old index
    EXPECT_DOUBLE_EQ(column(0).widthFraction, 0.3);
}

TEST_F(ScrollingEdit, ConsumeTakesOverTheBottomGapOrJoinsTheTabs) {
    layout.insertView(v[0], 0);
    layout.insertView(v[1], 1);
    layout.insertViewIntoColumn(v[2], 1, 1);
    layout.setHeightWeight(0, 0, 2.0);
    ASSERT_TRUE(layout.consume(v[0], 1));
    // The target column has no bottom gap to hand over, so the window arrives with its own weight
    // of 2.0. The column index is 0 because the column of v[0] is gone.
    EXPECT_DOUBLE_EQ(layout.heightWeight(0, 2), 2.0);

    ScrollingLayout tabs;
    tabs.config = &config;
    tabs.insertView(v[3], 0);
    tabs.insertView(v[4], 1);
    tabs.insertViewIntoColumn(v[5], 1, 1);
    tabs.insertViewIntoColumn(v[6], 1, 2);
    ASSERT_TRUE(tabs.setTabbed(v[5], true)); // v[4] v[5] v[6], v[5] selected
    tabs.setHeightWeight(1, 0, 3.0);
    // The last unit of the target is a tab group, so v[3] joins it at the end. It drops its own
    // weight for the group's 3.0, since the tabs of a group share one height, and v[5] stays
    // selected.
    ASSERT_TRUE(tabs.consume(v[3], 1));
    EXPECT_EQ(tabs.columns()[0].rows, (std::vector<View*>{v[4], v[5], v[6], v[3]}));
    EXPECT_EQ(tabs.columns()[0].tabGroups, (std::vector<TabGroup>{{0, 4, 1, std::nullopt}}));
    EXPECT_DOUBLE_EQ(tabs.heightWeight(0, 3), 3.0);

    config.newTabPosition = NewTabPosition::AfterActive;
    tabs.insertView(v[7], 1);
    // The selected tab is v[5] in row 1, so the newcomer goes to row 2 instead of the end.
    ASSERT_TRUE(tabs.consume(v[7], -1));
    EXPECT_EQ(tabs.columns()[0].rows, (std::vector<View*>{v[4], v[5], v[7], v[6], v[3]}));
}

TEST_F(ScrollingEdit, ConsumeFromPullsTheNeighboursFirstWindow) {
    layout.insertView(v[0], 0);
    layout.insertView(v[1], 1);
    layout.insertViewIntoColumn(v[2], 1, 1);
    layout.insertView(v[3], 2);
    EXPECT_FALSE(layout.consumeFrom(v[0], -1));
    EXPECT_FALSE(layout.consumeFrom(v[0], 0));
    // Here the named window stays put and its column receives a window, the reverse of consume. A
    // direction of 0, or a side without a neighbour, is refused.
    ASSERT_TRUE(layout.consumeFrom(v[0], 1));
    EXPECT_EQ(strip(), (Strip{{v[0], v[1]}, {v[2]}, {v[3]}}));
    ASSERT_TRUE(layout.consumeFrom(v[3], -1)); // the neighbour before empties
    EXPECT_EQ(strip(), (Strip{{v[0], v[1]}, {v[3], v[2]}}));
    // The column of v[2] stood before this one and vanished when it was emptied, so v[3] slides
    // from index 2 to 1. An index taken before the call would be out of date.
    EXPECT_EQ(layout.columnOf(v[3]), 1);
    ASSERT_TRUE(layout.consumeFrom(v[0], 1));
    // The pulled window lands directly after the named one, not at the end of the column, which is
    // why v[3] comes before v[1].
    EXPECT_EQ(strip(), (Strip{{v[0], v[3], v[1]}, {v[2]}}));
    EXPECT_DOUBLE_EQ(column(0).rememberedExtents[1], 0.5);
}

TEST_F(ScrollingEdit, RemoveViewForgetsTheWindow) {
    layout.insertView(v[0], 0);
    layout.insertView(v[1], 1);
    layout.insertViewIntoColumn(v[2], 1, 1);
    layout.arrange({0, 0, 1920, 1080});
    layout.removeView(v[2]);
    // The target list shrinks at once, without another arrangement, so a removed window is not
    // left in it. Asking for its box then gives an all-zero box.
    EXPECT_EQ(layout.targets().size(), 2u);
    EXPECT_EQ(layout.targetBox(v[2]), (wlr_box{}));
    layout.removeView(v[0]);
    EXPECT_EQ(strip(), (Strip{{v[1]}}));
    // Removing a window a second time, or removing null, is a no-op.
    layout.removeView(v[0]);
    layout.removeView(nullptr);
    EXPECT_EQ(layout.columns().size(), 1u);
}

TEST_F(ScrollingEdit, SwapViewsKeepsTheShownTab) {
    layout.insertView(v[0], 0);
    layout.insertViewIntoColumn(v[1], 0, 1);
    layout.insertView(v[2], 1);
    ASSERT_TRUE(layout.setTabbed(v[0], true)); // v[0] selected, v[1] hidden
    layout.arrange({0, 0, 1920, 1080});
    wlr_box third = layout.targetBox(v[2]);
    wlr_box first = layout.targetBox(v[0]);
    // The selection follows the window and not the row: v[0] moves to row 1 and the selected row
    // changes with it, so the visible tab stays the same.
    ASSERT_TRUE(layout.swapViews(v[0], v[1]));
    EXPECT_EQ(column(0).rows, (std::vector<View*>{v[1], v[0]}));
    EXPECT_EQ(column(0).tabGroups[0].selectedRow, 1u);
    EXPECT_EQ(unitEntry(column(0), 0), v[0]);

    // A swap across columns also exchanges the target boxes, so both are correct before the next
    // arrangement runs.
    ASSERT_TRUE(layout.swapViews(v[0], v[2]));
    EXPECT_EQ(strip(), (Strip{{v[1], v[2]}, {v[0]}}));
    EXPECT_EQ(layout.targetBox(v[0]), third);
    EXPECT_EQ(layout.targetBox(v[2]), first);
    EXPECT_FALSE(layout.swapViews(v[0], v[0]));
    EXPECT_FALSE(layout.swapViews(v[0], v[9]));
}

TEST_F(ScrollingEdit, MoveColumn) {
    for (int i = 0; i < 3; ++i) layout.insertView(v[i], i);
    // The destination is clamped and means the index the column has after the move, so 99 puts it
    // last and -4 puts it first. A source index outside the strip changes nothing.
    layout.moveColumn(0, 99);
    EXPECT_EQ(strip(), (Strip{{v[1]}, {v[2]}, {v[0]}}));
    layout.moveColumn(2, -4);
    EXPECT_EQ(strip(), (Strip{{v[0]}, {v[1]}, {v[2]}}));
    layout.moveColumn(1, 2);
    EXPECT_EQ(strip(), (Strip{{v[0]}, {v[2]}, {v[1]}}));
    layout.moveColumn(5, 0);
    layout.moveColumn(-1, 0);
    EXPECT_EQ(strip(), (Strip{{v[0]}, {v[2]}, {v[1]}}));
}

TEST_F(ScrollingEdit, MoveViewVerticalAmongPlainRows) {
    layout.insertView(v[0], 0);
    EXPECT_FALSE(layout.moveViewVertical(v[0], -1));
    EXPECT_FALSE(layout.moveViewVertical(v[0], 1));
    layout.insertViewIntoColumn(v[1], 0, 1);
    layout.insertViewIntoColumn(v[2], 0, 2);
    layout.setHeightWeight(0, 0, 2.0);
    // A move past either end of the column, a step other than one row and a window that is not
    // held are all refused.
    EXPECT_FALSE(layout.moveViewVertical(v[2], 1));
    EXPECT_FALSE(layout.moveViewVertical(v[0], 3));
    EXPECT_FALSE(layout.moveViewVertical(v[9], 1));
    ASSERT_TRUE(layout.moveViewVertical(v[0], 1));
    EXPECT_EQ(column(0).rows, (std::vector<View*>{v[1], v[0], v[2]}));
    EXPECT_EQ(column(0).heightWeights, (std::vector<double>{1.0, 2.0, 1.0})); // weights move with the rows
}

TEST_F(ScrollingEdit, MoveViewVerticalIntoAndOutOfTabGroups) {
    // v[0] | tabs v[1] v[2] v[3] (v[2] selected) | v[4]
    layout.insertView(v[0], 0);
    for (int i = 1; i <= 4; ++i) layout.insertViewIntoColumn(v[i], 0, i);
    // Switching tabs on and off again leaves plain rows, so the next move is an ordinary exchange
    // of neighbours.
    ASSERT_TRUE(layout.setTabbed(v[0], true));
    ASSERT_TRUE(layout.setTabbed(v[0], false));
    ASSERT_TRUE(layout.moveViewVertical(v[1], -1)); // 1 joins nothing: plain swap
    EXPECT_EQ(column(0).rows, (std::vector<View*>{v[1], v[0], v[2], v[3], v[4]}));

    ScrollingLayout tabs;
    tabs.config = &config;
    tabs.insertView(v[0], 0);
    for (int i = 1; i <= 4; ++i) tabs.insertViewIntoColumn(v[i], 0, i);
    tabs.setHeightWeight(0, 4, 0.5);
    // Form the group v[1..3] by hand around v[2].
    ASSERT_TRUE(tabs.adoptTabs(0, {TabGroup{1, 3, 2, std::nullopt}}));
    // Set through one row, the weight holds for the whole group; the check after the join finds
    // 4.0 on all of its rows.
    tabs.setHeightWeight(0, 1, 4.0);
    // The reference stays usable through the moves below, as they change rows inside this column
    // and neither add nor remove columns.
    const Column& c = tabs.columns()[0];

    // A plain window moving down onto the group joins it as its selected first tab.
    ASSERT_TRUE(tabs.moveViewVertical(v[0], 1));
    EXPECT_EQ(c.rows, (std::vector<View*>{v[0], v[1], v[2], v[3], v[4]}));
    EXPECT_EQ(c.tabGroups, (std::vector<TabGroup>{{0, 4, 0, std::nullopt}}));
    EXPECT_EQ(c.heightWeights, (std::vector<double>{4.0, 4.0, 4.0, 4.0, 0.5}));

    // The middle tab moving up leaves the group above it; the group selects
    // its new first tab.
    ASSERT_TRUE(tabs.moveViewVertical(v[2], -1));
    EXPECT_EQ(c.rows, (std::vector<View*>{v[2], v[0], v[1], v[3], v[4]}));
    EXPECT_EQ(c.tabGroups, (std::vector<TabGroup>{{1, 3, 1, std::nullopt}}));
    EXPECT_DOUBLE_EQ(c.heightWeights[0], 4.0);

    // The last tab moving down leaves below; the group selects its new last tab.
    ASSERT_TRUE(tabs.moveViewVertical(v[3], 1));
    EXPECT_EQ(c.rows, (std::vector<View*>{v[2], v[0], v[1], v[3], v[4]}));
    EXPECT_EQ(c.tabGroups, (std::vector<TabGroup>{{1, 2, 2, std::nullopt}}));

    // A plain row moving up joins the group that ends above it.
    ASSERT_TRUE(tabs.moveViewVertical(v[3], -1));
    EXPECT_EQ(c.tabGroups, (std::vector<TabGroup>{{1, 3, 3, std::nullopt}}));
    EXPECT_EQ(c.heightWeights[3], c.heightWeights[1]);
}

TEST_F(ScrollingEdit, MoveViewVerticalSwapsWholeUnits) {
    // v[0] v[1] v[2] as one group, then v[3] as a one-tab group, then v[4].
    layout.insertView(v[0], 0);
    for (int i = 1; i <= 4; ++i) layout.insertViewIntoColumn(v[i], 0, i);
    ASSERT_TRUE(layout.adoptTabs(0, {TabGroup{0, 3, 1, std::nullopt}, TabGroup{3, 1, 3, std::nullopt}}));
    // A one-tab group moves as a unit and does not merge with its neighbour, unlike a plain row.
    // It trades places with all three rows, so the larger group goes from start 0 and selection 1
    // to start 1 and selection 2, still showing v[1].
    ASSERT_TRUE(layout.moveViewVertical(v[3], -1));
    const Column& c = column(0);
    EXPECT_EQ(c.rows, (std::vector<View*>{v[3], v[0], v[1], v[2], v[4]}));
    EXPECT_EQ(c.tabGroups, (std::vector<TabGroup>{{0, 1, 0, std::nullopt}, {1, 3, 2, std::nullopt}}));
    EXPECT_FALSE(layout.moveViewVertical(v[3], -1)); // a one-tab group at the top
    ASSERT_TRUE(layout.moveViewVertical(v[3], 1));   // and back down past the group
    EXPECT_EQ(c.rows, (std::vector<View*>{v[0], v[1], v[2], v[3], v[4]}));
    EXPECT_EQ(c.tabGroups, (std::vector<TabGroup>{{0, 3, 1, std::nullopt}, {3, 1, 3, std::nullopt}}));
    // Past a plain row the one-tab group stays a group, and its start and selection both become 4.
    ASSERT_TRUE(layout.moveViewVertical(v[3], 1));
    EXPECT_EQ(c.rows, (std::vector<View*>{v[0], v[1], v[2], v[4], v[3]}));
    EXPECT_EQ(c.tabGroups.back(), (TabGroup{4, 1, 4, std::nullopt}));
    EXPECT_FALSE(layout.moveViewVertical(v[3], 1));
}

} // namespace
