/*
 * Checks resizing by dragging and by setting heights directly. beginResize picks a window and its
 * edges and returns a grab, and applyDelta then takes the total pointer travel since the start,
 * not a step. Along the strip a drag changes column fractions and sometimes the scroll; across it,
 * weight moves between neighbouring rows or between a row and a gap. The grab works on the live
 * layout, so the tests also change the strip in mid-drag. Expected widths use the 12 pixels of
 * spacing, and expected weights are pixels divided by the free space times the total weight.
 */
#include <gtest/gtest.h>

#include <climits>

#include "fake_views.hpp"
#include "layout/scrolling_layout.hpp"

using namespace halvoren;
using halvoren::test::FakeViews;

namespace {

class ScrollingResize : public ::testing::Test {
protected:
    void SetUp() override {
        config = halvoren::test::scrollingConfig();
        // Centring is off by default here because it makes a column grow on both sides; tests that
        // need it switch it on.
        config.centerUnderfullStrip = false;
        layout.config = &config;
        layout.constraints = &FakeViews::lookup;
    }
    void addColumns(std::initializer_list<double> fractions) {
        for (double f : fractions) {
            View* view = v[next++];
            layout.insertView(view, INT_MAX);
            layout.setWidthFraction(layout.columnOf(view), f);
        }
    }

    static constexpr wlr_box kArea{0, 0, 1020, 1020}; // viewport 1000
    FakeViews v;
    ResolvedLayoutConfig config;
    ScrollingLayout layout;
    size_t next = 0;
};

TEST_F(ScrollingResize, TrailingEdgeKeepsTheColumnOnScreen) {
    addColumns({0.5, 0.5, 0.5});
    // The column starts 506 pixels into the strip, so it sits at the left of the viewport.
    layout.setScroll(506, false);
    auto grab = layout.beginResize(v[1], WLR_EDGE_RIGHT, kArea);
    ASSERT_TRUE(grab);
    EXPECT_EQ(grab->ownerLayout(), &layout);
    EXPECT_FALSE(grab->unmaximizeOnBegin());
    grab->applyDelta(40, 0, kArea);
    EXPECT_EQ(layout.columnWidth(1, 1000), 534);
    EXPECT_DOUBLE_EQ(layout.scroll(), 506);
    // Totals since the start: a second call does not accumulate.
    grab->applyDelta(40, 0, kArea);
    EXPECT_EQ(layout.columnWidth(1, 1000), 534);
    // A dragged column stops at 150 pixels, and at the 4.0 fraction on the other side, 4 * 1012 -
    // 12 = 4036.
    grab->applyDelta(-1000, 0, kArea);
    EXPECT_EQ(layout.columnWidth(1, 1000), 150);
    grab->applyDelta(100000, 0, kArea);
    EXPECT_EQ(layout.columnWidth(1, 1000), 4036);
}

TEST_F(ScrollingResize, CentredUnderfullStripGrowsOnBothSides) {
    config.centerUnderfullStrip = true;
    addColumns({812.0 / 1012.0}); // 800 wide: 100 of slack on each side
    ASSERT_EQ(layout.columnWidth(0, 1000), 800);
    auto grab = layout.beginResize(v[0], WLR_EDGE_RIGHT, kArea);
    grab->applyDelta(30, 0, kArea);
    // While there is slack, growth is split between both sides, so the edge follows the pointer
    // only if the width grows by twice the travel: 800 + 2 * 30 = 860.
    EXPECT_EQ(layout.columnWidth(0, 1000), 860);
    grab->applyDelta(150, 0, kArea);
    // The first 100 pixels of travel use up the slack and bring the width to 1000. The strip then
    // no longer centres, and the last 50 count once, giving 1050.
    EXPECT_EQ(layout.columnWidth(0, 1000), 1050);
    EXPECT_DOUBLE_EQ(layout.scroll(), 0);
}

TEST_F(ScrollingResize, LeadingEdgeMovesTheBoundaryWithThePreviousColumn) {
    // Without spacing and inset, a fraction of 1000 reads directly as pixels.
    config.tileSpacing = 0;
    config.outerInset = 0;
    wlr_box area{0, 0, 1000, 1000};
    addColumns({0.5, 0.5});
    auto grab = layout.beginResize(v[1], WLR_EDGE_LEFT, area);
    grab->applyDelta(-100, 0, area);
    EXPECT_EQ(layout.columnWidth(0, 1000), 400);
    EXPECT_EQ(layout.columnWidth(1, 1000), 600);
    EXPECT_DOUBLE_EQ(layout.scroll(), 0);
    grab->applyDelta(-400, 0, area);
    // The column before it would shrink to 100 but stops at 150, while the dragged one still gets
    // its full 400. The strip is then 1050 wide, and the scroll makes up the extra 50.
    EXPECT_EQ(layout.columnWidth(0, 1000), 150);
    EXPECT_EQ(layout.columnWidth(1, 1000), 900);
    EXPECT_DOUBLE_EQ(layout.scroll(), 50); // the right edge stays at 1000
    EXPECT_TRUE(layout.scrollCentered());
}

TEST_F(ScrollingResize, TheGrabFollowsItsWindowWhenTheColumnsChange) {
    addColumns({0.5, 0.5, 0.5});
    auto grab = layout.beginResize(v[1], WLR_EDGE_RIGHT, kArea);
    grab->applyDelta(40, 0, kArea);
    ASSERT_EQ(layout.columnWidth(1, 1000), 534);
    const int neighbour = layout.columnWidth(2, 1000);
    // The column before it goes: the drag goes on from where it stands.
    layout.removeView(v[0]);
    grab->applyDelta(60, 0, kArea);
    // The first call after the change moves nothing: it takes 60 as the new starting point for the
    // present width of 534. The next call adds 100 - 60 = 40 to reach 574. Measuring from the old
    // start would make the column jump.
    EXPECT_EQ(layout.columnWidth(0, 1000), 534);
    grab->applyDelta(100, 0, kArea);
    EXPECT_EQ(layout.columnWidth(0, 1000), 574);
    EXPECT_EQ(layout.columnWidth(1, 1000), neighbour);
    // Its column moved after the other one: the same window still.
    layout.moveColumn(0, 1);
    // The same happens after the move: 100 becomes the starting point, and 80 is then 20 less, so
    // 574 shrinks to 554. The neighbour keeps its width throughout.
    grab->applyDelta(100, 0, kArea);
    grab->applyDelta(80, 0, kArea);
    EXPECT_EQ(layout.columnWidth(1, 1000), 554);
    EXPECT_EQ(layout.columnWidth(0, 1000), neighbour);

    // A row above it in its column goes: its own boundary still moves.
    ScrollingLayout rows;
    rows.config = &config;
    rows.insertView(v[10], 0);
    rows.insertViewIntoColumn(v[11], 0, 1);
    rows.insertViewIntoColumn(v[12], 0, 2);
    auto boundary = rows.beginResize(v[11], WLR_EDGE_BOTTOM, kArea);
    rows.removeView(v[10]);
    boundary->applyDelta(0, 247, kArea);
    // Removing the row above leaves two rows, so the free space is 988 and the total weight 2.
    // This call sets the new starting point, and the next one moves 247 / 988 * 2 = 0.5 across the
    // boundary.
    EXPECT_DOUBLE_EQ(rows.heightWeight(0, 0), 1.0);
    boundary->applyDelta(0, 494, kArea); // a quarter of the space below it now
    EXPECT_NEAR(rows.heightWeight(0, 0), 1.5, 1e-9);
    EXPECT_NEAR(rows.heightWeight(0, 1), 0.5, 1e-9);
}

TEST_F(ScrollingResize, EdgesOffered) {
    addColumns({0.5, 0.5});
    // The first column has nothing before it to trade width with, so its leading edge is dropped
    // unless the strip is centred. Edges across the strip stay, and a window that is not held gets
    // its edges back unchanged.
    EXPECT_EQ(layout.sanitizeResizeEdges(v[0], WLR_EDGE_LEFT | WLR_EDGE_TOP), uint32_t{WLR_EDGE_TOP});
    EXPECT_EQ(layout.sanitizeResizeEdges(v[1], WLR_EDGE_LEFT), uint32_t{WLR_EDGE_LEFT});
    EXPECT_EQ(layout.sanitizeResizeEdges(v[9], WLR_EDGE_LEFT), uint32_t{WLR_EDGE_LEFT});
    config.centerUnderfullStrip = true;
    EXPECT_EQ(layout.sanitizeResizeEdges(v[0], WLR_EDGE_LEFT), uint32_t{WLR_EDGE_LEFT});
    config.centerUnderfullStrip = false;
    config.scrollOrientation = 1;
    // In a vertical strip the top is the leading edge, so the top is now dropped and the left is
    // kept.
    EXPECT_EQ(layout.sanitizeResizeEdges(v[0], WLR_EDGE_LEFT | WLR_EDGE_TOP), uint32_t{WLR_EDGE_LEFT});
    config.scrollOrientation = 0;

    EXPECT_EQ(layout.resizeEdgesAt(v[0], 0, 0), uint32_t{WLR_EDGE_RIGHT}); // no box yet
    layout.arrange(kArea);
    EXPECT_EQ(layout.resizeEdgesAt(v[1], 1500, 20), uint32_t{WLR_EDGE_RIGHT | WLR_EDGE_TOP});
    // The point is near the left and bottom edges of v[0], but the left edge of the first column
    // is not offered, so only the bottom remains.
    EXPECT_EQ(layout.resizeEdgesAt(v[0], 12, 1000), uint32_t{WLR_EDGE_BOTTOM});
    EXPECT_EQ(layout.beginResize(v[9], WLR_EDGE_RIGHT, kArea), nullptr);
}

TEST_F(ScrollingResize, BeginOnAFullWidthColumnEndsIt) {
    addColumns({0.4});
    layout.toggleFullWidth(0);
    auto grab = layout.beginResize(v[0], WLR_EDGE_RIGHT, kArea);
    EXPECT_TRUE(grab->unmaximizeOnBegin());
    // Beginning the drag ends the full-width state but keeps the fraction at 1.0, so the column
    // starts from the width it shows and does not snap back to 0.4.
    EXPECT_FALSE(layout.isFullWidth(0));
    EXPECT_DOUBLE_EQ(layout.widthFraction(0), 1.0);
    // A grab whose column went away does nothing.
    layout.removeView(v[0]);
    grab->applyDelta(50, 50, kArea);
    EXPECT_TRUE(layout.columns().empty());
}

TEST_F(ScrollingResize, CrossEdgesMoveRowBoundariesAndGaps) {
    addColumns({0.5});
    layout.insertViewIntoColumn(v[5], 0, 1);
    // Bottom edge of the last row with no bottom gap: it cannot grow.
    auto grow = layout.beginResize(v[5], WLR_EDGE_BOTTOM, kArea);
    // Growing a row downwards takes weight from what lies below it. The gap there is 0, so there
    // is nothing to take and the row above is left alone.
    grow->applyDelta(0, 200, kArea);
    EXPECT_DOUBLE_EQ(layout.heightWeight(0, 1), 1.0);
    EXPECT_DOUBLE_EQ(layout.bottomGapWeight(0), 0.0);
    // Dragging it up grows the gap and shrinks the row.
    grow->applyDelta(0, -98.8, kArea); // a tenth of the weight: space 988, total 2
    EXPECT_NEAR(layout.bottomGapWeight(0), 0.2, 1e-9);
    EXPECT_NEAR(layout.heightWeight(0, 1), 0.8, 1e-9);
    grow->applyDelta(0, -5000, kArea);
    // The row weight stops at 0.05, so a row dragged far past its other edge does not disappear.
    EXPECT_NEAR(layout.heightWeight(0, 1), 0.05, 1e-9);

    // The boundary between the two rows keeps their sum.
    ScrollingLayout rows;
    rows.config = &config;
    rows.insertView(v[10], 0);
    rows.insertViewIntoColumn(v[11], 0, 1);
    auto boundary = rows.beginResize(v[10], WLR_EDGE_BOTTOM, kArea);
    boundary->applyDelta(0, 247, kArea); // a quarter of the space
    EXPECT_NEAR(rows.heightWeight(0, 0), 1.5, 1e-9);
    EXPECT_NEAR(rows.heightWeight(0, 1), 0.5, 1e-9);
    // The top edge of the first row moves the top gap.
    auto top = rows.beginResize(v[10], WLR_EDGE_TOP, kArea);
    top->applyDelta(0, -100, kArea);
    // The top gap is already 0, so dragging up has no effect. Dragging down by a tenth of 988
    // moves 0.2 of the total weight 2 from the row, which had 1.5, into the gap.
    EXPECT_DOUBLE_EQ(rows.topGapWeight(0), 0.0);
    top->applyDelta(0, 98.8, kArea);
    EXPECT_NEAR(rows.topGapWeight(0), 0.2, 1e-9);
    EXPECT_NEAR(rows.heightWeight(0, 0), 1.3, 1e-9);
}

TEST_F(ScrollingResize, HeightFractionsAndWeights) {
    addColumns({0.5});
    EXPECT_DOUBLE_EQ(layout.heightFraction(v[0]), 1.0);
    EXPECT_DOUBLE_EQ(layout.heightFraction(v[9]), 1.0);
    // A lone row has no other row to give weight to, so the other half goes to the bottom gap and
    // the total stays 1.
    ASSERT_TRUE(layout.setHeightFraction(v[0], 0.5));
    EXPECT_DOUBLE_EQ(layout.heightWeight(0, 0), 0.5);
    EXPECT_DOUBLE_EQ(layout.bottomGapWeight(0), 0.5);
    EXPECT_DOUBLE_EQ(layout.topGapWeight(0), 0.0);
    EXPECT_DOUBLE_EQ(layout.heightFraction(v[0]), 0.5);

    layout.insertViewIntoColumn(v[5], 0, 1);
    layout.insertViewIntoColumn(v[6], 0, 2);
    ASSERT_TRUE(layout.setHeightFraction(v[5], 0.99));
    // The fraction is held between 0.1 and 0.95 here, so the other rows keep a share.
    EXPECT_NEAR(layout.heightFraction(v[5]), 0.95, 1e-9);
    ASSERT_TRUE(layout.setHeightFraction(v[5], 0.0));
    EXPECT_NEAR(layout.heightFraction(v[5]), 0.1, 1e-9);
    // Other units keep their minimum size once the column was arranged.
    v.constrain(v[6], {1, 400, 0, 0});
    layout.arrange(kArea);
    ASSERT_TRUE(layout.setHeightFraction(v[5], 0.9));
    layout.arrange(kArea);
    EXPECT_GE(layout.targetBox(v[6]).height, 400);
    // With 400 pixels reserved for v[6], the requested 0.9 does not fit and is lowered.
    EXPECT_LT(layout.heightFraction(v[5]), 0.9);
    EXPECT_FALSE(layout.setHeightFraction(v[9], 0.5));

    // Missing rows and columns read as weight 1.0 and gap 0.0, while setting them fails.
    EXPECT_DOUBLE_EQ(layout.heightWeight(0, 99), 1.0);
    EXPECT_DOUBLE_EQ(layout.heightWeight(7, 0), 1.0);
    EXPECT_DOUBLE_EQ(layout.topGapWeight(7), 0.0);
    ASSERT_TRUE(layout.setHeightWeight(0, 0, 0.01));
    EXPECT_DOUBLE_EQ(layout.heightWeight(0, 0), 0.05);
    ASSERT_TRUE(layout.setTopGapWeight(0, -1));
    EXPECT_DOUBLE_EQ(layout.topGapWeight(0), 0.0);
    EXPECT_FALSE(layout.setHeightWeight(0, 3, 1.0));
    EXPECT_FALSE(layout.setRowBoundary(0, 2, 1.0, 1.0)); // nothing follows the last unit
    // Both weights are set as given apart from the floor of 0.05, and their sum is not kept as it
    // is in a drag.
    ASSERT_TRUE(layout.setRowBoundary(0, 0, 0.0, 3.0));
    EXPECT_DOUBLE_EQ(layout.heightWeight(0, 0), 0.05);
    EXPECT_DOUBLE_EQ(layout.heightWeight(0, 1), 3.0);
}

} // namespace
