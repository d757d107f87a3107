/*
 * Checks the tree of splits behind DwindleLayout through the boxes it hands out. Windows are the
 * leaves; a split stores the ratio of its first child, and columnOf counts leaves in tree order.
 * Tests insert, move, remove or resize, call arrange to turn ratios into pixel boxes, then read
 * targetBox. A trailing sketch such as 0 | (1 / 2) means window 0 beside a split with 1 above 2.
 * The last test covers the layout factory.
 */
#include <gtest/gtest.h>

#include "box_expect.hpp"
#include "layout/dwindle_layout.hpp"
#include "tiled_layout_fixture.hpp"

using namespace halvoren;
using Type = DwindleLayout::Node::Type;

namespace {

constexpr wlr_box kArea = test::kTiledArea;

class Dwindle : public test::TiledLayoutFixture<DwindleLayout, LayoutMode::Dwindle> {
protected:
    // Opens windows 0 .. n-1 the way the workspace does: each new window
    // splits the focused (last opened) one, then the workspace arranges.
    void open(int n) {
        for (int i = 0; i < n; ++i) {
            // The first window has no focused one: -1 + 1 gives index 0. Later ones go just after
            // the previous leaf, and arranging each time gives that leaf a box before the next
            // split.
            const int focused = i == 0 ? -1 : layout->columnOf(v[i - 1]);
            layout->insertView(v[i], focused + 1);
            layout->arrange(kArea);
        }
    }
};

TEST_F(Dwindle, BoxesOfOneToSixWindows) {
    // A split falls at ratio x extent, and the 12 pixel spacing is taken half from each side: 500
    // - 6 = 494, and the second box starts at 10 + 500 + 6 = 516. An odd pixel goes to the first
    // child: 241 wide splits into 115 + 12 + 114.
    const std::vector<std::vector<wlr_box>> expected = {
        {{10, 10, 1000, 600}},
        {{10, 10, 494, 600}, {516, 10, 494, 600}},
        {{10, 10, 494, 600}, {516, 10, 494, 294}, {516, 316, 494, 294}},
        {{10, 10, 494, 600}, {516, 10, 494, 294}, {516, 316, 241, 294}, {769, 316, 241, 294}},
        {{10, 10, 494, 600}, {516, 10, 494, 294}, {516, 316, 241, 294}, {769, 316, 241, 141}, {769, 469, 241, 141}},
        {{10, 10, 494, 600},
         {516, 10, 494, 294},
         {516, 316, 241, 294},
         {769, 316, 241, 141},
         {769, 469, 115, 141},
         {896, 469, 114, 141}},
    };
    for (size_t n = 1; n <= expected.size(); ++n) {
        reset();
        open(static_cast<int>(n));
        EXPECT_EQ(boxes(static_cast<int>(n)), expected[n - 1]) << n << " windows";
        EXPECT_EQ(layout->columns().size(), n);
    }
}

TEST_F(Dwindle, GapsAndStrutsShapeTheBoxes) {
    config.gap = 0;
    config.tileSpacing = 5;
    config.outerInset = 0;
    open(2);
    // 1000 wide less the struts: 1000 = 498 + 5 + 497.
    layout->arrange(applyLayoutStruts(wlr_box{0, 0, 1020, 620}, LayoutStruts{20, 0, 30, 0}));
    EXPECT_EQ(layout->targetBox(v[0]), (wlr_box{20, 30, 498, 590}));
    EXPECT_EQ(layout->targetBox(v[1]), (wlr_box{523, 30, 497, 590}));
}

TEST_F(Dwindle, OrientationFollowsTheAreaUnlessPreservedOrLocked) {
    const wlr_box portrait{0, 0, 620, 1020};
    struct Case {
        bool preserve;
        bool toggle;
        bool sideBySide; // after re-arranging in the portrait area
    };
    // A tall area turns a plain split one above the other; preserveSplit keeps the side-by-side
    // arrangement from the wide area, and a toggled split stays locked as it is.
    for (const Case c : {Case{false, false, false}, Case{true, false, true}, Case{false, true, false}}) {
        reset();
        config.preserveSplit = c.preserve;
        open(2);
        if (c.toggle) {
            ASSERT_TRUE(layout->toggleSplit(v[1])); // now locked one above the other
        }
        layout->arrange(portrait);
        const wlr_box a = layout->targetBox(v[0]);
        const wlr_box b = layout->targetBox(v[1]);
        EXPECT_EQ(a.y == b.y, c.sideBySide) << c.preserve << c.toggle;
    }
    config.preserveSplit = false;
}

TEST_F(Dwindle, NewWindowTowardThePointerTakesTheNearerHalf) {
    open(1);
    // x = 100 lies left of the box's middle, so window 1 becomes the first child and window 0
    // moves right.
    layout->insertViewToward(v[1], 1, 100, 300); // left half of window 0
    layout->arrange(kArea);
    EXPECT_EQ(layout->targetBox(v[1]), (wlr_box{10, 10, 494, 600}));
    EXPECT_EQ(layout->targetBox(v[0]), (wlr_box{516, 10, 494, 600}));
    // A leaf that was never arranged falls back to the plain insertion.
    layout->insertView(v[2], 2);
    layout->insertViewToward(v[3], 3, 0, 0);
    EXPECT_EQ(layout->columnOf(v[3]), 3);
}

TEST_F(Dwindle, InsertionIndexChoosesTheLeafAndSide) {
    open(2);
    layout->insertView(v[2], 0); // splits leaf 0, new window first
    EXPECT_EQ(layout->columnOf(v[2]), 0);
    layout->insertView(v[3], 99); // splits the last leaf, new window second
    EXPECT_EQ(layout->columnOf(v[3]), 3);
    EXPECT_EQ(layout->rowOf(v[9]), 0);
}

TEST_F(Dwindle, RemovingKeepsTheSiblingSubtree) {
    open(3); // 0 | (1 / 2)
    ASSERT_TRUE(layout->setResizeBoundary(v[1], WLR_EDGE_BOTTOM, 0.3));
    layout->removeView(v[0]);
    layout->arrange(kArea);
    // The subtree takes the whole area, keeps its ratio and, being unlocked,
    // turns side by side in the wide area.
    EXPECT_EQ(layout->targetBox(v[1]), (wlr_box{10, 10, 294, 600}));
    // 0.3 of 1000 is 300: less half the spacing that is 294 for window 1, and window 2 starts at
    // 10 + 300 + 6 = 316.
    EXPECT_EQ(layout->targetBox(v[2]), (wlr_box{316, 10, 694, 600}));
    layout->removeView(v[1]);
    layout->removeView(v[2]);
    EXPECT_EQ(layout->root(), nullptr);
    EXPECT_TRUE(layout->columns().empty());
}

TEST_F(Dwindle, MovingSwapsSiblingsOrReinsertsNearTheProbe) {
    open(3);                                        // 0 | (1 / 2)
    EXPECT_FALSE(layout->moveView(v[1], true, 1));  // right edge of the workspace
    EXPECT_TRUE(layout->moveView(v[2], false, -1)); // sibling leaf above: swap
    EXPECT_EQ(layout->targetBox(v[2]), (wlr_box{516, 10, 494, 294}));
    EXPECT_EQ(layout->targetBox(v[1]), (wlr_box{516, 316, 494, 294}));
    // Window 0's sibling is a subtree: it leaves, 2 | 1 take the whole area,
    // and it splits 1, whose box holds the probe point just right of it.
    EXPECT_TRUE(layout->moveView(v[0], true, 1));
    EXPECT_EQ(layout->targetBox(v[2]), (wlr_box{10, 10, 494, 600}));
    EXPECT_EQ(layout->targetBox(v[1]), (wlr_box{516, 10, 494, 294}));
    EXPECT_EQ(layout->targetBox(v[0]), (wlr_box{516, 316, 494, 294}));
    EXPECT_FALSE(layout->moveView(v[0], true, 2));
}

TEST_F(Dwindle, OneWindowHasNothingToChange) {
    open(1);
    EXPECT_FALSE(layout->toggleSplit(v[0]));
    EXPECT_FALSE(layout->moveView(v[0], true, 1));
    EXPECT_FALSE(layout->consume(v[0], 1));
    EXPECT_FALSE(layout->setWidthFraction(0, 0.5));
    EXPECT_FALSE(layout->toggleFullWidth(0));
    EXPECT_DOUBLE_EQ(layout->widthFraction(0), 1.0);
    EXPECT_FALSE(layout->isFullWidth(0));
    EXPECT_EQ(layout->beginResize(v[0], WLR_EDGE_RIGHT, kArea), nullptr);
    const LeafFocus focus = layout->focusHorizontalLeaf(v[0], 1);
    // handled with a null view means the layout answered the request itself and there is no
    // neighbour to focus.
    EXPECT_TRUE(focus.handled);
    EXPECT_EQ(focus.view, nullptr);
}

TEST_F(Dwindle, WidthFractionsWorkThroughTheSplits) {
    open(2);
    // Requests are clamped to 0.1 .. 0.9, and 0.9 counts as full width; toggling goes between that
    // and 0.5 and returns whether the column is now full.
    EXPECT_TRUE(layout->setWidthFraction(0, 0.05));
    EXPECT_DOUBLE_EQ(layout->widthFraction(0), 0.1);
    EXPECT_TRUE(layout->setWidthFraction(0, 1.0));
    EXPECT_DOUBLE_EQ(layout->widthFraction(0), 0.9);
    EXPECT_TRUE(layout->isFullWidth(0));
    EXPECT_FALSE(layout->toggleFullWidth(0));
    EXPECT_DOUBLE_EQ(layout->widthFraction(0), 0.5);
    EXPECT_TRUE(layout->toggleFullWidth(0));
    // Presets 1/3, 1/2, 2/3 from 0.9: forward wraps to the first.
    ASSERT_TRUE(layout->setWidthFraction(0, 0.5));
    // 0.5 steps up to 2/3, and the next step wraps round to 1/3.
    EXPECT_NEAR(*layout->cycleWidth(0, 1), 2.0 / 3.0, 1e-9);
    EXPECT_NEAR(*layout->cycleWidth(0, 1), 1.0 / 3.0, 1e-9);
    // Height through the vertical split of 1 / 2.
    reset();
    open(3);
    // Window 2 is the second child, so asking 0.25 for it leaves its sibling 0.75.
    EXPECT_TRUE(layout->setHeightFraction(v[2], 0.25));
    EXPECT_DOUBLE_EQ(layout->heightFraction(v[2]), 0.25);
    EXPECT_DOUBLE_EQ(layout->heightFraction(v[1]), 0.75);
}

TEST_F(Dwindle, ResizingDragsTheBoundarySplit) {
    open(3); // 0 | (1 / 2)
    // An edge can be dragged where a split lies behind it; edges on the outside of the area are
    // left out.
    EXPECT_EQ(layout->resizableEdges(v[0]), uint32_t{WLR_EDGE_RIGHT});
    EXPECT_EQ(layout->resizableEdges(v[1]), uint32_t{WLR_EDGE_LEFT | WLR_EDGE_BOTTOM});
    EXPECT_EQ(layout->resizableEdges(v[2]), uint32_t{WLR_EDGE_LEFT | WLR_EDGE_TOP});
    // Resizing changes ratios and keeps the nodes, so this pointer stays valid through the test.
    const DwindleLayout::Node* root = layout->root();
    struct Case {
        double dx;
        double stored;
    };
    // A drag adds dx / 1000 to the starting 0.5: 100 gives 0.6, 500 would give 1.0 and stops at
    // 0.95, -1000 would give -0.5 and stops at 0.05.
    for (const Case c : {Case{100, 0.6}, Case{500, 0.95}, Case{-1000, 0.05}}) {
        auto grab = layout->beginResize(v[0], WLR_EDGE_RIGHT, kArea);
        ASSERT_NE(grab, nullptr);
        grab->applyDelta(c.dx, 0, kArea);
        EXPECT_NEAR(root->ratio, c.stored, 1e-9) << c.dx;
        layout->setResizeBoundary(v[0], WLR_EDGE_RIGHT, 0.5);
    }
    // Left and right asked together: the left edge alone moves.
    auto grab = layout->beginResize(v[1], WLR_EDGE_LEFT | WLR_EDGE_RIGHT, kArea);
    grab->applyDelta(100, 0, kArea);
    EXPECT_NEAR(root->ratio, 0.6, 1e-9);
    // Stored 0.95 arranges as 0.9.
    layout->setResizeBoundary(v[0], WLR_EDGE_RIGHT, 0.97);
    layout->arrange(kArea);
    // 0.9 x 1000 less half the spacing: 900 - 6 = 894.
    EXPECT_EQ(layout->targetBox(v[0]).width, 894);
    EXPECT_EQ(layout->resizeEdgesAt(v[0], 500, 300), 0u);
}

TEST_F(Dwindle, FocusFollowsTheBoxesAndPeersShareASide) {
    open(3); // 0 | (1 / 2)
    EXPECT_EQ(layout->focusHorizontalLeaf(v[0], 1).view, v[1]);
    EXPECT_EQ(layout->focusVerticalLeaf(v[1], 1).view, v[2]);
    // Peers are the windows on the target's side of the split that separates the two, so moving
    // from 0 to 1 names 2 as well.
    EXPECT_EQ(layout->focusPeers(v[0], v[1]), (std::vector<View*>{v[1], v[2]}));
    EXPECT_EQ(layout->focusPeers(v[1], v[2]), (std::vector<View*>{v[2]}));
    EXPECT_TRUE(layout->focusPeers(v[0], v[0]).empty());
}

TEST_F(Dwindle, SnapshotsRebuildTheTreeAroundTheLivingWindows) {
    open(3); // 0 | (1 / 2)
    layout->setResizeBoundary(v[0], WLR_EDGE_RIGHT, 0.3);
    ASSERT_TRUE(layout->toggleSplit(v[1]));
    const LayoutCapture capture = layout->captureState();
    ASSERT_EQ(capture.members.size(), 3u);
    EXPECT_EQ(capture.snapshot->mode(), LayoutMode::Dwindle);

    DwindleLayout same;
    same.config = &config;
    ASSERT_TRUE(same.restoreState(*capture.snapshot, capture.members));
    same.arrange(kArea);
    layout->arrange(kArea);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(same.targetBox(v[i]), layout->targetBox(v[i])) << i;
    EXPECT_TRUE(same.root()->second->orientationLocked);

    DwindleLayout without;
    without.config = &config;
    // Window 1 is left out, as if it had closed: its split disappears and window 2 takes that
    // place, while the root keeps 0.3.
    const std::vector<LayoutMember> members{capture.members[0], capture.members[2]};
    ASSERT_TRUE(without.restoreState(*capture.snapshot, members));
    without.arrange(kArea);
    EXPECT_NEAR(without.root()->ratio, 0.3, 1e-9);
    EXPECT_EQ(without.root()->second->view, v[2]);
    EXPECT_FALSE(without.restoreState(*capture.snapshot, members)); // not empty

    DwindleLayout none;
    // With no living windows the restore succeeds and leaves an empty tree, which is why the next
    // restore into the same layout is refused for the duplicate view and not for being non-empty.
    EXPECT_TRUE(none.restoreState(*capture.snapshot, {}));
    EXPECT_EQ(none.root(), nullptr);
    const std::vector<LayoutMember> twice{{0, v[0]}, {1, v[0]}};
    EXPECT_FALSE(none.restoreState(*capture.snapshot, twice));
}

TEST(LayoutFactory, EveryModeGetsItsOwnLayout) {
    for (LayoutMode mode : {LayoutMode::Scrolling, LayoutMode::Dwindle, LayoutMode::Master, LayoutMode::Stacking})
        EXPECT_EQ(createLayout(mode)->mode(), mode);
}

} // namespace
