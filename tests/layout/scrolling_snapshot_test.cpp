#include <gtest/gtest.h>

#include <climits>

#include "fake_views.hpp"
#include "layout/scrolling_layout.hpp"
#include "layout/stacking_layout.hpp"

using namespace halvoren;
using halvoren::test::FakeViews;

namespace {

constexpr wlr_box kArea{0, 0, 1020, 1020}; // viewport 1000

class ScrollingSnapshots : public ::testing::Test {
protected:
    void SetUp() override {
        config = halvoren::test::scrollingConfig();
        config.centerUnderfullStrip = false;
        for (ScrollingLayout* l : {&source, &target}) {
            l->config = &config;
            l->constraints = &FakeViews::lookup;
        }
        // [v0 v1 v2 as tabs, v1 selected] [v3 v4] [v5], fractions 0.4, 0.7, 0.5.
        source.insertView(v[0], 0);
        source.insertViewIntoColumn(v[1], 0, 1);
        source.insertViewIntoColumn(v[2], 0, 2);
        source.setTabbed(v[1], true);
        source.insertView(v[3], 1);
        source.insertViewIntoColumn(v[4], 1, 1);
        source.insertView(v[5], 2);
        source.setWidthFraction(0, 0.4);
        source.setWidthFraction(1, 0.7);
        source.setHeightWeight(1, 1, 2.5);
        source.setTopGapWeight(1, 0.5);
        source.toggleFullWidth(2);
        source.arrange(kArea);
        source.setScroll(300, false);
    }

    std::vector<LayoutMember> without(const LayoutCapture& capture, std::initializer_list<int> gone) {
        std::vector<LayoutMember> members;
        for (const LayoutMember& m : capture.members) {
            bool keep = true;
            for (int i : gone) keep = keep && m.view != v[i];
            if (keep) members.push_back(m);
        }
        return members;
    }

    FakeViews v;
    ResolvedLayoutConfig config;
    ScrollingLayout source, target;
};

void expectSameColumns(const std::vector<Column>& a, const std::vector<Column>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].rows, b[i].rows) << i;
        EXPECT_EQ(a[i].heightWeights, b[i].heightWeights) << i;
        EXPECT_EQ(a[i].topGapWeight, b[i].topGapWeight) << i;
        EXPECT_EQ(a[i].bottomGapWeight, b[i].bottomGapWeight) << i;
        EXPECT_EQ(a[i].widthFraction, b[i].widthFraction) << i;
        EXPECT_EQ(a[i].savedWidthFraction, b[i].savedWidthFraction) << i;
        EXPECT_EQ(a[i].tabGroups, b[i].tabGroups) << i;
    }
}

TEST_F(ScrollingSnapshots, RoundTripOnTheSameViewport) {
    LayoutCapture capture = source.captureState();
    ASSERT_TRUE(capture.snapshot);
    EXPECT_EQ(capture.snapshot->mode(), LayoutMode::Scrolling);
    EXPECT_EQ(capture.snapshot->memberCount(), 6u);
    ASSERT_EQ(capture.members.size(), 6u);
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(capture.members[i], (LayoutMember{i, v[i]}));

    ASSERT_TRUE(target.restoreState(*capture.snapshot, capture.members));
    expectSameColumns(target.columns(), source.columns());
    EXPECT_DOUBLE_EQ(target.scroll(), 300);
    EXPECT_EQ(target.crossExtent(), 0);
    target.restoreSnapshotViewport(*capture.snapshot, 1000, true);
    EXPECT_DOUBLE_EQ(target.scroll(), 300);
    EXPECT_FALSE(target.scrollCentered());
    // A second call does nothing.
    target.setScroll(5, false);
    target.restoreSnapshotViewport(*capture.snapshot, 1000, true);
    EXPECT_DOUBLE_EQ(target.scroll(), 5);
    // Copies of a capture share the snapshot.
    LayoutCapture copy = capture;
    EXPECT_EQ(copy.snapshot.get(), capture.snapshot.get());
}

TEST_F(ScrollingSnapshots, MissingTabsAndColumns) {
    LayoutCapture capture = source.captureState();
    // The selected middle tab is gone: the tab before it is selected.
    ASSERT_TRUE(target.restoreState(*capture.snapshot, without(capture, {1})));
    EXPECT_EQ(target.columns()[0].rows, (std::vector<View*>{v[0], v[2]}));
    EXPECT_EQ(target.columns()[0].tabGroups, (std::vector<TabGroup>{{0, 2, 0, std::nullopt}}));
    EXPECT_DOUBLE_EQ(target.scroll(), 0); // incomplete: the scroll waits for the viewport

    // The selected first tab is gone: the tab moving into its place is selected.
    ScrollingLayout second;
    second.config = &config;
    source.selectTab(v[0]);
    LayoutCapture firstSelected = source.captureState();
    ASSERT_TRUE(second.restoreState(*firstSelected.snapshot, without(firstSelected, {0})));
    EXPECT_EQ(second.columns()[0].rows, (std::vector<View*>{v[1], v[2]}));
    EXPECT_EQ(second.columns()[0].tabGroups, (std::vector<TabGroup>{{0, 2, 0, std::nullopt}}));

    // A column whose windows are all gone is not restored.
    ScrollingLayout third;
    third.config = &config;
    ASSERT_TRUE(third.restoreState(*capture.snapshot, without(capture, {3, 4})));
    ASSERT_EQ(third.columns().size(), 2u);
    EXPECT_EQ(third.columns()[1].rows, (std::vector<View*>{v[5]}));
}

TEST_F(ScrollingSnapshots, AnchorPlacesTheViewport) {
    // Column centres at capture (scroll 300): col0 at (196.5 - 300) / 1000,
    // col1 at (405 + 348 - 300) / 1000 = 0.453 (closest to the middle), col2 at 1.313.
    LayoutCapture capture = source.captureState();
    ASSERT_TRUE(target.restoreState(*capture.snapshot, without(capture, {5})));
    EXPECT_DOUBLE_EQ(target.scroll(), 0);
    target.restoreSnapshotViewport(*capture.snapshot, 1000, true);
    // One column fewer: the anchor's centre goes back to 0.453 of the
    // viewport (scroll 300), clamped to the shorter strip's 101.
    EXPECT_DOUBLE_EQ(target.scroll(), 101);

    // With the first column gone the anchor leads the strip; widened to
    // 2.0 its centre stands at 1006 and goes back to 453.
    ScrollingLayout wide;
    wide.config = &config;
    ASSERT_TRUE(wide.restoreState(*capture.snapshot, without(capture, {0, 1, 2})));
    wide.setWidthFraction(0, 2.0);
    wide.restoreSnapshotViewport(*capture.snapshot, 1000, true);
    EXPECT_NEAR(wide.scroll(), 1006 - 453, 1e-9);
    EXPECT_FALSE(wide.scrollCentered());

    // Without the anchor column the next best anchors it.
    ScrollingLayout other;
    other.config = &config;
    ASSERT_TRUE(other.restoreState(*capture.snapshot, without(capture, {3, 4})));
    other.restoreSnapshotViewport(*capture.snapshot, 1000, false);
    EXPECT_GE(other.scroll(), 0);
}

TEST_F(ScrollingSnapshots, ADifferentViewportIsNeverExact) {
    source.setScroll(-253, true); // a centred first column
    LayoutCapture capture = source.captureState();
    ASSERT_TRUE(target.restoreState(*capture.snapshot, capture.members));
    EXPECT_DOUBLE_EQ(target.scroll(), -253);
    EXPECT_TRUE(target.scrollCentered());
    target.restoreSnapshotViewport(*capture.snapshot, 1500, true);
    EXPECT_TRUE(target.scrollCentered());
    EXPECT_DOUBLE_EQ(target.scroll(), target.centeredScroll(0, 1500)); // the anchor, column 0
}

TEST_F(ScrollingSnapshots, RefusedRestores) {
    LayoutCapture capture = source.captureState();
    std::vector<LayoutMember> twice{{0, v[0]}, {0, v[1]}};
    EXPECT_FALSE(target.restoreState(*capture.snapshot, twice));
    std::vector<LayoutMember> same{{0, v[0]}, {1, v[0]}};
    EXPECT_FALSE(target.restoreState(*capture.snapshot, same));
    EXPECT_TRUE(target.columns().empty());
    // Another snapshot than the one restored is ignored.
    target.restoreSnapshotViewport(*capture.snapshot, 1000, true);
    EXPECT_DOUBLE_EQ(target.scroll(), 0);

    StackingLayout stacking;
    EXPECT_FALSE(target.restoreState(*stacking.captureState().snapshot, {}));
    EXPECT_FALSE(source.restoreState(*capture.snapshot, capture.members)); // not empty

    // An empty member list restores nothing and succeeds.
    EXPECT_TRUE(target.restoreState(*capture.snapshot, {}));
    EXPECT_TRUE(target.columns().empty());
}

} // namespace
