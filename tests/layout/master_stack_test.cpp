/*
 * Drives MasterStackLayout through its life: opening windows, moving them between the master and
 * the stack, resizing, focus, tabs and snapshots. Tests insert windows, arrange an area and then
 * compare target boxes or row lists; boxes follow the last arrangement, so a change shows in them
 * only after the next one. Column 0 is the master and column 1 the stack. Row lists run from top
 * to bottom, and because new windows go on top by default, the stack usually lists the newest
 * first.
 */
#include <gtest/gtest.h>

#include "box_expect.hpp"
#include "layout/master_stack_layout.hpp"
#include "tiled_layout_fixture.hpp"

using namespace halvoren;

namespace {

constexpr wlr_box kArea = test::kTiledArea;

class MasterStack : public test::TiledLayoutFixture<MasterStackLayout, LayoutMode::Master> {
protected:
    // Opens windows v[from] to v[from + n - 1], so a test can add more to a layout that already
    // has some. Arranging after each insertion leaves the targets current when the helper returns.
    void open(int n, int from = 0) {
        for (int i = from; i < from + n; ++i) {
            layout->insertView(v[i], static_cast<int>(layout->columns().size()));
            layout->arrange(kArea);
        }
    }
};

// Rows share the height left after the 12 pixel gaps, and the lowest row takes the rounding
// remainder. With five in the stack, 600 - 48 = 552 gives four rows of 110 and a last one of 112,
// which ends exactly at y 610.
TEST_F(MasterStack, BoxesOfOneToSixWindowsOnTheLeft) {
    // Master 543 wide (0.55 of 988), the stack 445 at x 565; new windows on top.
    const std::vector<std::vector<wlr_box>> expected = {
        {{10, 10, 1000, 600}},
        {{10, 10, 543, 600}, {565, 10, 445, 600}},
        {{10, 10, 543, 600}, {565, 316, 445, 294}, {565, 10, 445, 294}},
        {{10, 10, 543, 600}, {565, 418, 445, 192}, {565, 214, 445, 192}, {565, 10, 445, 192}},
        {{10, 10, 543, 600}, {565, 469, 445, 141}, {565, 316, 445, 141}, {565, 163, 445, 141}, {565, 10, 445, 141}},
        {{10, 10, 543, 600},
         {565, 498, 445, 112},
         {565, 376, 445, 110},
         {565, 254, 445, 110},
         {565, 132, 445, 110},
         {565, 10, 445, 110}},
    };
    for (size_t n = 1; n <= expected.size(); ++n) {
        reset();
        open(static_cast<int>(n));
        EXPECT_EQ(boxes(static_cast<int>(n)), expected[n - 1]) << n << " windows";
    }
}

TEST_F(MasterStack, PositionsAndInsertionOptions) {
    struct Case {
        const char* name;
        MasterPosition position;
        bool newOnTop;
        bool newBecomesMaster;
        std::vector<wlr_box> boxes; // windows 0, 1, 2
    };
    const Case cases[] = {
        {"right", MasterPosition::Right, true, false, {{467, 10, 543, 600}, {10, 316, 445, 294}, {10, 10, 445, 294}}},
        // Centre: 976 share, master 537 at x 241, sides 219 and 220.
        {"center", MasterPosition::Center, true, false, {{241, 10, 537, 600}, {10, 10, 219, 600}, {790, 10, 220, 600}}},
        {"bottom", MasterPosition::Left, false, false, {{10, 10, 543, 600}, {565, 10, 445, 294}, {565, 316, 445, 294}}},
        {"becomes master",
         MasterPosition::Left,
         true,
         true,
         {{565, 316, 445, 294}, {565, 10, 445, 294}, {10, 10, 543, 600}}},
    };
    // On the right the master starts at 10 + 445 + 12 = 467. When new windows become master, the
    // former master moves to the top of the stack, so after three openings window 2 is the master,
    // with 1 above 0 in the stack.
    for (const Case& c : cases) {
        config.masterPosition = c.position;
        config.newOnTop = c.newOnTop;
        config.newBecomesMaster = c.newBecomesMaster;
        reset();
        open(3);
        EXPECT_EQ(boxes(3), c.boxes) << c.name;
    }
}

TEST_F(MasterStack, OneCentredWindowTakesItsFraction) {
    config.masterPosition = MasterPosition::Center;
    open(1);
    // A centred master keeps its width even when alone, whereas on the left a single window fills
    // all 1000 pixels. The free sides are reported as empty stacks, with the boxes that later
    // windows would get.
    EXPECT_EQ(layout->targetBox(v[0]), (wlr_box{241, 10, 537, 600}));
    const auto stacks = layout->emptyStacks(kArea);
    ASSERT_EQ(stacks.size(), 2u);
    EXPECT_EQ(stacks[0], (std::pair<int, wlr_box>{0, {10, 10, 219, 600}}));
    EXPECT_EQ(stacks[1], (std::pair<int, wlr_box>{1, {790, 10, 220, 600}}));
    // Removing the master promotes from the longer stack.
    open(3, 1); // stack [3, 1], second stack [2]
    layout->removeView(v[0]);
    EXPECT_EQ(layout->master().rows, (std::vector<View*>{v[3]}));
}

TEST_F(MasterStack, MasterCountMovesRowsBetweenAreas) {
    open(3); // master [0], stack [2, 1]
    // The master may not be emptied, so its only window cannot be demoted. Promotion appends the
    // top of the stack below the existing master row, and demotion puts the lowest master row back
    // on top of the stack, which restores the old order.
    EXPECT_FALSE(layout->demoteToStack());
    ASSERT_TRUE(layout->promoteFromStack());
    layout->arrange(kArea);
    EXPECT_EQ(layout->targetBox(v[0]), (wlr_box{10, 10, 543, 294}));
    EXPECT_EQ(layout->targetBox(v[2]), (wlr_box{10, 316, 543, 294}));
    EXPECT_EQ(layout->targetBox(v[1]), (wlr_box{565, 10, 445, 600}));
    ASSERT_TRUE(layout->demoteToStack());
    EXPECT_EQ(layout->stack().rows, (std::vector<View*>{v[2], v[1]}));
    layout->removeView(v[1]);
    layout->removeView(v[2]);
    EXPECT_FALSE(layout->promoteFromStack());
}

TEST_F(MasterStack, GapsAndStrutsShapeTheBoxes) {
    config.tileSpacing = 10;
    config.outerInset = 0;
    open(2);
    // The struts take 40 from the left and 20 from the bottom before the layout sees the area,
    // leaving 1000x380 at x 40.
    layout->arrange(applyLayoutStruts(wlr_box{0, 0, 1040, 400}, LayoutStruts{40, 0, 0, 20}));
    // D = 990, master round(544.5) = 545, stack 445 at 40 + 555.
    EXPECT_EQ(layout->targetBox(v[0]), (wlr_box{40, 0, 545, 380}));
    EXPECT_EQ(layout->targetBox(v[1]), (wlr_box{595, 0, 445, 380}));
}

TEST_F(MasterStack, WidthActionsSetTheMasterFraction) {
    open(2);
    // Setting the stack's width sets the master to the rest, 1 - 0.3 = 0.7. Both sides keep at
    // least 0.1, so asking for 0.05 gives 0.1 and 0.9, and full width is that same upper limit of
    // 0.9. Turning it off brings back the earlier 0.55.
    ASSERT_TRUE(layout->setWidthFraction(1, 0.3));
    EXPECT_NEAR(layout->widthFraction(0), 0.7, 1e-9);
    ASSERT_TRUE(layout->setWidthFraction(1, 0.05));
    EXPECT_NEAR(layout->widthFraction(1), 0.1, 1e-9);
    EXPECT_NEAR(layout->widthFraction(0), 0.9, 1e-9);
    ASSERT_TRUE(layout->setWidthFraction(0, 0.55));
    EXPECT_TRUE(layout->toggleFullWidth(0));
    EXPECT_NEAR(layout->widthFraction(0), 0.9, 1e-9);
    EXPECT_TRUE(layout->isFullWidth(0));
    EXPECT_FALSE(layout->toggleFullWidth(0));
    EXPECT_NEAR(layout->widthFraction(0), 0.55, 1e-9);
    EXPECT_NEAR(*layout->cycleWidth(0, 1), 2.0 / 3.0, 1e-9);
    EXPECT_NEAR(*layout->cycleWidth(0, 1), 1.0 / 3.0, 1e-9);
    layout->removeView(v[1]);
    EXPECT_FALSE(layout->setWidthFraction(0, 0.4)); // nothing beside the master
}

TEST_F(MasterStack, ResizingMovesTheFractionAndRowBorders) {
    config.tileSpacing = 10;
    config.outerInset = 0;
    struct Case {
        MasterPosition position;
        double change;
    };
    // The border follows the pointer, so 100 pixels to the right widen a master on the left and
    // narrow one on the right. The change is measured against the width without the gap, 1000 - 10
    // = 990.
    for (const Case c : {Case{MasterPosition::Left, 100.0 / 990.0}, Case{MasterPosition::Right, -100.0 / 990.0}}) {
        config.masterPosition = c.position;
        reset();
        open(2);
        auto grab = layout->beginResize(v[0], WLR_EDGE_LEFT | WLR_EDGE_RIGHT, wlr_box{0, 0, 1000, 400});
        ASSERT_NE(grab, nullptr);
        grab->applyDelta(100, 0, kArea);
        EXPECT_NEAR(layout->masterFrac(), 0.55 + c.change, 1e-9);
    }
    // Rows of 300 and 100: a drag of 50 gives 0.875 and 0.125; 400 clamps.
    // The row heights come from the last arrangement, so each drag starts
    // from the same 300 and 100.
    config.masterPosition = MasterPosition::Left;
    reset();
    open(3);
    ASSERT_TRUE(layout->setHeightFraction(v[2], 0.75));
    layout->arrange(wlr_box{0, 0, 1000, 410});
    ASSERT_EQ(layout->targetBox(v[2]).height, 300);
    struct Drag {
        double dy;
        double upper;
    };
    for (const Drag d : {Drag{50, 0.875}, Drag{400, 0.95}}) {
        // A copy from before the drag, because applyDelta changes the weights. The new upper
        // weight is compared with the old sum of the pair: (300 + 50) / 400 = 0.875, while a drag
        // of 400 stops at 0.95.
        const auto weights = layout->stack().weights;
        auto grab = layout->beginResize(v[2], WLR_EDGE_BOTTOM, wlr_box{0, 0, 1000, 410});
        ASSERT_NE(grab, nullptr);
        grab->applyDelta(0, d.dy, kArea);
        const double pair = weights[0] + weights[1];
        EXPECT_NEAR(layout->stack().weights[0] / pair, d.upper, 1e-9) << d.dy;
    }
    // Only borders shared with another window can be dragged: the master has the stack to its
    // right, and v[1], the lowest row, has the master to its left and v[2] above it.
    EXPECT_EQ(layout->resizableEdges(v[0]), uint32_t{WLR_EDGE_RIGHT});
    EXPECT_EQ(layout->resizableEdges(v[1]), uint32_t{WLR_EDGE_LEFT | WLR_EDGE_TOP});
}

TEST_F(MasterStack, FocusWaitsForTheArrangementAndStepsThroughTabs) {
    open(2);
    layout->insertView(v[2], 2);
    EXPECT_FALSE(layout->focusHorizontalLeaf(v[0], 1).handled); // targets stale
    layout->arrange(kArea);
    const LeafFocus right = layout->focusHorizontalLeaf(v[0], 1);
    EXPECT_TRUE(right.handled);
    // Both stack rows are 12 pixels from v[0], overlap it by 294 and have centres 153 away from
    // its own, and the upper row is the one chosen.
    EXPECT_EQ(right.view, v[2]); // the top of the stack, nearest centre
    ASSERT_TRUE(layout->setTabbed(v[2], true));
    layout->arrange(kArea);
    EXPECT_EQ(layout->focusVerticalLeaf(v[2], 1).view, v[1]);
    // Stepping past the last tab counts as handled but names no window, which differs from the
    // unhandled answer for stale targets.
    const LeafFocus past = layout->focusVerticalLeaf(v[1], 1);
    EXPECT_TRUE(past.handled);
    EXPECT_EQ(past.view, nullptr);
    EXPECT_EQ(layout->visibleTargets().size(), 2u);
}

TEST_F(MasterStack, AreaTabs) {
    open(4); // master [0], stack [3, 2, 1]
    EXPECT_FALSE(layout->setTabbed(v[3], false));
    EXPECT_TRUE(layout->setTabbed(v[2], true));
    // The result tells whether the tab mode changed, not whether the call had an effect: the stack
    // is already tabbed, yet the selection moves to v[1] in row 2.
    EXPECT_FALSE(layout->setTabbed(v[1], true));
    EXPECT_EQ(layout->stack().selectedRow, 2u);
    layout->arrange(kArea);
    EXPECT_EQ(layout->targetBox(v[3]), layout->targetBox(v[1]));
    EXPECT_FALSE(layout->moveTab(v[1], 1));
    EXPECT_FALSE(layout->moveTab(v[3], -1));
    EXPECT_FALSE(layout->moveTab(v[2], 2));
    // The selection stays with its window, so moving v[1] up from row 2 changes selectedRow to 1.
    // Moves past either end are refused outright rather than shortened.
    EXPECT_TRUE(layout->moveTab(v[1], -1));
    EXPECT_EQ(layout->stack().rows, (std::vector<View*>{v[3], v[1], v[2]}));
    EXPECT_EQ(layout->stack().selectedRow, 1u);
    EXPECT_FALSE(layout->insertTab(v[5], 1, 0, v[0])); // the anchor is the master
    EXPECT_TRUE(layout->insertTab(v[5], 1, 3, v[3]));
    EXPECT_EQ(layout->stack().rows.back(), v[5]);
    // With nullopt the call flips the bar, so two calls hide it and show it again. Asking for true
    // then changes nothing and returns false.
    EXPECT_TRUE(layout->setTabBar(v[3], std::nullopt));
    EXPECT_TRUE(layout->setTabBar(v[3], std::nullopt));
    EXPECT_FALSE(layout->setTabBar(v[3], true));
    EXPECT_EQ(layout->stack().tabBar, std::optional<bool>(true));
    // A column that does not exist still keeps the window in the layout.
    layout->insertViewIntoColumn(v[6], 7, 0);
    EXPECT_GE(layout->columnOf(v[6]), 0);
}

TEST_F(MasterStack, SnapshotsRestoreAreasAndFillTheMaster) {
    open(2); // master [0], stack [1]
    ASSERT_TRUE(layout->promoteFromStack());
    open(3, 2);                                 // master [0, 1], stack [4, 3, 2]
    ASSERT_TRUE(layout->setTabbed(v[2], true)); // third tab selected
    ASSERT_TRUE(layout->setWidthFraction(0, 0.4));
    // Members are listed master first and then the stack from the top: v[0], v[1], v[4], v[3],
    // v[2]. Restoring does not use up the snapshot, so it serves three layouts below.
    const LayoutCapture capture = layout->captureState();
    ASSERT_EQ(capture.members.size(), 5u);
    EXPECT_EQ(capture.members[2].view, v[4]);

    MasterStackLayout all;
    all.config = &config;
    ASSERT_TRUE(all.restoreState(*capture.snapshot, capture.members));
    EXPECT_EQ(all.master().rows, layout->master().rows);
    EXPECT_EQ(all.stack().rows, layout->stack().rows);
    EXPECT_TRUE(all.stack().tabbed);
    EXPECT_NEAR(all.masterFrac(), 0.4, 1e-9);
    // The call that just succeeded is refused now that the layout holds windows.
    EXPECT_FALSE(all.restoreState(*capture.snapshot, capture.members));

    // Without the second tab: two tabs, the former third selected.
    MasterStackLayout lessTab;
    // Leaves out v[3], the middle tab. The selection follows v[2], whose row drops from 2 to 1 as
    // the rows close up.
    std::vector<LayoutMember> members{capture.members[0], capture.members[1], capture.members[2], capture.members[4]};
    ASSERT_TRUE(lessTab.restoreState(*capture.snapshot, members));
    EXPECT_EQ(lessTab.stack().rows, (std::vector<View*>{v[4], v[2]}));
    EXPECT_EQ(lessTab.stack().selectedRow, 1u);

    // Without both masters: the stack's first window becomes the master.
    MasterStackLayout refilled;
    members = {capture.members[2], capture.members[3], capture.members[4]};
    ASSERT_TRUE(refilled.restoreState(*capture.snapshot, members));
    EXPECT_EQ(refilled.master().rows, (std::vector<View*>{v[4]}));
    EXPECT_EQ(refilled.stack().rows, (std::vector<View*>{v[3], v[2]}));
}

} // namespace
