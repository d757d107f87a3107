#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "fake_views.hpp"
#include "layout/scrolling_layout.hpp"

using namespace halvoren;
using halvoren::test::FakeViews;
using Side = ScrollingLayout::FocusSide;

namespace {

constexpr int kViewport = 1000;

// Viewport 1000, 12 between tiles, 10 inset, underfull strips not centred:
// a column of fraction f is round(1012 f) - 12 wide.
class ScrollingViewport : public ::testing::Test {
protected:
    void SetUp() override {
        config = halvoren::test::scrollingConfig();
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
    void policy(CenterFocusedColumn value) { config.centerFocused = value; }

    FakeViews v;
    ResolvedLayoutConfig config;
    ScrollingLayout layout;
    size_t next = 0;
};

TEST_F(ScrollingViewport, NeverRevealsWithTheSmallestMove) {
    addColumns({0.5, 0.5, 0.5, 0.5, 0.5});
    EXPECT_EQ(layout.columnX(4, kViewport), 2024);
    EXPECT_EQ(layout.totalWidth(kViewport) - kViewport, 1518);
    layout.ensureVisible(2, kViewport);
    EXPECT_DOUBLE_EQ(layout.scroll(), 506);
    layout.ensureVisible(1, kViewport);
    EXPECT_DOUBLE_EQ(layout.scroll(), 506);
    layout.ensureVisible(0, kViewport);
    EXPECT_DOUBLE_EQ(layout.scroll(), 0);
    EXPECT_FALSE(layout.scrollCentered());

    EXPECT_DOUBLE_EQ(layout.scrollAmountToEnsureVisible(3, kViewport), 1.012);
    EXPECT_DOUBLE_EQ(layout.scrollAmountToEnsureVisible(1, kViewport), 0.0);
    EXPECT_DOUBLE_EQ(layout.scrollAmountToEnsureVisible(1, 0), 0.0);

    // Snapping aligns a visible column's start all the same.
    layout.snapVisible(1, kViewport);
    EXPECT_DOUBLE_EQ(layout.scroll(), 506);
    auto [start, end] = layout.snapScrolls(2, kViewport);
    EXPECT_DOUBLE_EQ(start, 1012);
    EXPECT_DOUBLE_EQ(end, 506);
}

TEST_F(ScrollingViewport, AlwaysCentresAndKeepsACentredEnd) {
    policy(CenterFocusedColumn::Always);
    addColumns({0.5, 0.5, 0.5, 0.5, 0.5});
    EXPECT_TRUE(layout.alwaysCentersFocus());
    layout.activateColumn(2, kViewport, -1);
    EXPECT_DOUBLE_EQ(layout.scroll(), 759);
    EXPECT_TRUE(layout.scrollCentered());
    EXPECT_EQ(layout.activeColumn(), 2);
    layout.activateColumn(0, kViewport, 2);
    EXPECT_DOUBLE_EQ(layout.scroll(), -253);
    EXPECT_TRUE(layout.scrollCentered());
    layout.clampScroll(kViewport);
    EXPECT_DOUBLE_EQ(layout.scroll(), -253);
    // Without the centred flag the clamp is the strip's range.
    layout.setScroll(-253, false);
    layout.clampScroll(kViewport);
    EXPECT_DOUBLE_EQ(layout.scroll(), 0);
    layout.setScroll(99999, false);
    layout.clampScroll(kViewport);
    EXPECT_DOUBLE_EQ(layout.scroll(), 1518);

    layout.reconcileFocusedColumn(4, kViewport);
    EXPECT_DOUBLE_EQ(layout.scroll(), 2024 - 253);
    EXPECT_TRUE(layout.centerColumn(1, kViewport));
    EXPECT_DOUBLE_EQ(layout.scroll(), 506 - 253);
    EXPECT_FALSE(layout.centerColumn(9, kViewport));
    EXPECT_FALSE(layout.centerColumn(1, 0));
}

TEST_F(ScrollingViewport, WideColumnsAlignToTheSideFocusCameFrom) {
    policy(CenterFocusedColumn::Always);
    addColumns({0.5, 2.0, 0.5});
    ASSERT_TRUE(layout.pansWide(1, kViewport));
    EXPECT_FALSE(layout.pansWide(0, kViewport));
    EXPECT_FALSE(layout.pansWide(7, kViewport));

    layout.activateColumn(0, kViewport, -1);
    layout.activateColumn(1, kViewport, 0);
    EXPECT_EQ(layout.lastFocusSide(), Side::Before);
    EXPECT_DOUBLE_EQ(layout.scroll(), 506);
    EXPECT_FALSE(layout.scrollCentered());

    layout.setScroll(2024, false);
    layout.activateColumn(2, kViewport, 1);
    layout.activateColumn(1, kViewport, 2);
    EXPECT_EQ(layout.lastFocusSide(), Side::After);
    EXPECT_DOUBLE_EQ(layout.scroll(), 506 + 2012 - 1000);

    // A viewport wholly inside the column stays.
    layout.setScroll(1000, false);
    layout.activateColumn(2, kViewport, 1);
    layout.setScroll(1000, false);
    layout.activateColumn(1, kViewport, 2);
    EXPECT_DOUBLE_EQ(layout.scroll(), 1000);
}

TEST_F(ScrollingViewport, OnOverflowCentresOnlyPairsThatDoNotFit) {
    policy(CenterFocusedColumn::OnOverflow);
    addColumns({0.5, 0.5});
    layout.activateColumn(0, kViewport, -1);
    layout.activateColumn(1, kViewport, 0);
    EXPECT_DOUBLE_EQ(layout.scroll(), 0);
    EXPECT_FALSE(layout.scrollCentered());

    ScrollingLayout wide;
    wide.config = &config;
    wide.insertView(v[10], 0);
    wide.insertView(v[11], 1);
    wide.setWidthFraction(0, 0.75);
    wide.setWidthFraction(1, 0.75);
    EXPECT_TRUE(wide.shouldCenterOnOverflow(1, kViewport, Side::Before));
    EXPECT_FALSE(wide.shouldCenterOnOverflow(1, kViewport, Side::None));
    EXPECT_FALSE(wide.shouldCenterOnOverflow(1, kViewport, Side::After)); // no neighbour after the last
    wide.activateColumn(0, kViewport, -1);
    wide.activateColumn(1, kViewport, 0);
    EXPECT_DOUBLE_EQ(wide.scroll(), 759 - 126.5);
    EXPECT_TRUE(wide.scrollCentered());
    EXPECT_TRUE(wide.lastRevealCentered());
}

TEST_F(ScrollingViewport, OnOverflowLaysAFittingPairAgainstTheEdge) {
    policy(CenterFocusedColumn::OnOverflow);
    addColumns({0.5, 0.75, 0.75});
    layout.activateColumn(1, kViewport, -1);
    layout.activateColumn(2, kViewport, 1);
    EXPECT_DOUBLE_EQ(layout.scroll(), 1265 - 126.5);
    ASSERT_TRUE(layout.lastRevealCentered());

    layout.setWidthFraction(2, 0.25);
    layout.reevaluateColumn(2, kViewport);
    EXPECT_DOUBLE_EQ(layout.scroll(), 506); // the neighbour's start at the viewport start
    EXPECT_FALSE(layout.scrollCentered());
    EXPECT_FALSE(layout.lastRevealCentered());
    EXPECT_EQ(layout.activeColumn(), 2);

    // The neighbour after: its end goes to the viewport end.
    EXPECT_DOUBLE_EQ(layout.pairScroll(0, kViewport, 1), 506 + 747 - 1000);
    EXPECT_DOUBLE_EQ(layout.pairScroll(1, kViewport, 0), 0);
}

TEST_F(ScrollingViewport, FullscreenColumnLiesOverTheTiledArea) {
    addColumns({0.5, 0.5, 0.5});
    v.constrain(v[1], {.fullscreen = true});
    EXPECT_EQ(layout.columnWidth(1, kViewport), 1020);
    EXPECT_FALSE(layout.pansWide(1, kViewport));
    EXPECT_DOUBLE_EQ(layout.targetScrollForEnsureVisible(1, kViewport, {.center = false, .snap = false}), 506 + 10);
    EXPECT_DOUBLE_EQ(layout.targetScrollForEnsureVisible(1, kViewport, {.center = true, .snap = true}), 506 + 10);
    auto [start, end] = layout.snapScrolls(1, kViewport);
    EXPECT_DOUBLE_EQ(start, 516);
    EXPECT_DOUBLE_EQ(end, 516);
    // An invalid column or viewport answers the current offset.
    layout.setScroll(42, false);
    EXPECT_DOUBLE_EQ(layout.targetScrollForEnsureVisible(9, kViewport, {.center = false, .snap = false}), 42);
    EXPECT_DOUBLE_EQ(layout.targetScrollForEnsureVisible(1, 0, {.center = false, .snap = false}), 42);
}

TEST_F(ScrollingViewport, RevealKeepsAnUnchangedCentredOffset) {
    policy(CenterFocusedColumn::Always);
    addColumns({0.5, 0.5, 0.5});
    layout.centerColumn(0, kViewport); // -253, centred
    layout.revealColumn(0, kViewport, {.center = false, .snap = false});
    EXPECT_DOUBLE_EQ(layout.scroll(), -253);
    EXPECT_TRUE(layout.scrollCentered());
    layout.revealColumn(2, kViewport, {.center = false, .snap = false});
    EXPECT_FALSE(layout.scrollCentered());
    EXPECT_DOUBLE_EQ(layout.scroll(), 506);
}

TEST_F(ScrollingViewport, FocusSides) {
    addColumns({0.5, 0.5, 0.5});
    EXPECT_EQ(layout.focusSideFrom(1), Side::None);
    layout.activateColumn(1, kViewport, -1);
    EXPECT_EQ(layout.focusSideFrom(1), Side::None);
    EXPECT_EQ(layout.focusSideFrom(0), Side::After);
    EXPECT_EQ(layout.focusSideFrom(2), Side::Before);
    EXPECT_EQ(layout.focusNeighbor(2, Side::After), 2);
    EXPECT_EQ(layout.focusNeighbor(1, Side::After), 2);
    EXPECT_EQ(layout.focusNeighbor(0, Side::Before), 0);
    EXPECT_EQ(layout.focusNeighbor(2, Side::None), 1);
    EXPECT_EQ(layout.reevaluationSide(2), Side::Before);
    EXPECT_EQ(layout.reevaluationSide(0), Side::After);
    layout.activateColumn(2, kViewport, 1);
    EXPECT_EQ(layout.reevaluationSide(0), Side::Before);
    ScrollingLayout fresh;
    fresh.insertView(v[20], 0);
    fresh.insertView(v[21], 1);
    EXPECT_EQ(fresh.reevaluationSide(0), Side::After);
    EXPECT_EQ(fresh.reevaluationSide(1), Side::Before);
}

TEST_F(ScrollingViewport, RemovingAColumnKeepsTheOthersInPlace) {
    addColumns({0.5, 0.5, 0.5, 0.5, 0.5});
    layout.setScroll(1518, false);
    EXPECT_DOUBLE_EQ(layout.scrollShiftForColumnRemoval(0, kViewport), 506);
    EXPECT_DOUBLE_EQ(layout.scrollShiftForColumnRemoval(4, kViewport), 0);
    EXPECT_DOUBLE_EQ(layout.scrollShiftForColumnRemoval(3, kViewport), 0);
    EXPECT_DOUBLE_EQ(layout.scrollShiftForColumnRemoval(9, kViewport), 0);
    EXPECT_DOUBLE_EQ(layout.scrollShiftForColumnRemoval(0, 0), 0);
    layout.setScroll(200, false);
    EXPECT_DOUBLE_EQ(layout.scrollShiftForColumnRemoval(0, kViewport), 200);
    layout.insertViewIntoColumn(v[9], 0, 1);
    EXPECT_DOUBLE_EQ(layout.scrollShiftForColumnRemoval(0, kViewport), 0); // the column survives
}

TEST_F(ScrollingViewport, RemovalOfTheFocusedColumn) {
    addColumns({0.5, 0.5, 0.5, 0.5, 0.5});
    layout.activateColumn(2, kViewport, 1);
    // Nothing noted: nothing happens.
    layout.reevaluateAfterRemoval(1, kViewport);
    EXPECT_EQ(layout.activeColumn(), 2);

    layout.setScroll(1518, false);
    layout.noteRemovalOfFocusedColumn(2);
    EXPECT_EQ(layout.activeColumn(), -1);
    EXPECT_EQ(layout.lastFocusSide(), Side::None);
    double shift = layout.scrollShiftForColumnRemoval(2, kViewport);
    EXPECT_DOUBLE_EQ(shift, 506);
    layout.removeView(v[2]);
    layout.setScroll(layout.scroll() - shift, false);
    layout.reevaluateAfterRemoval(2, kViewport); // the window that was in column 3
    EXPECT_EQ(layout.lastFocusSide(), Side::Before);
    EXPECT_EQ(layout.activeColumn(), 2);
    EXPECT_DOUBLE_EQ(layout.scroll(), 1012);

    // A noted column that survives the removal is forgotten.
    layout.insertViewIntoColumn(v[20], 0, 1);
    layout.noteRemovalOfFocusedColumn(0);
    layout.removeView(v[20]);
    layout.reevaluateAfterRemoval(0, kViewport);
    EXPECT_EQ(layout.activeColumn(), -1);
    layout.noteRemovalOfFocusedColumn(-1);
}

TEST_F(ScrollingViewport, DegenerateViewports) {
    addColumns({0.5, 4.0});
    for (int viewport : {1, 0, -5, INT_MAX}) {
        layout.ensureVisible(1, viewport);
        layout.activateColumn(0, viewport, 1);
        layout.applyCenteringPolicy(1, viewport, true);
        layout.clampScroll(viewport);
        EXPECT_TRUE(std::isfinite(layout.scroll())) << viewport;
        EXPECT_TRUE(std::isfinite(layout.scrollAmountToEnsureVisible(1, viewport)));
    }
    EXPECT_DOUBLE_EQ(layout.setScroll(std::nan(""), false), 0.0);
    ScrollingLayout empty;
    empty.clampScroll(kViewport);
    empty.ensureVisible(0, kViewport);
    empty.applyCenteringPolicy(0, kViewport, false);
    EXPECT_DOUBLE_EQ(empty.scroll(), 0);
}

} // namespace
