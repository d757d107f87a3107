/*
 * Checks the geometry of window title bars: button size, the place of buttons and title, and which
 * part of the frame a point falls on. The layout tests use a bar 300 wide and 24 high, and the hit
 * tests put the same bar above a window 400 high. The last test renders the button icons and
 * checks only their size.
 */
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <wlr/types/wlr_buffer.h>
#include <wlr/util/edges.h>
}

#include "ui/title_bar_geometry.hpp"

namespace halvoren {
namespace {

using B = TitleBarButton;
const std::vector<B> kAll{B::Minimize, B::Maximize, B::Close};

TEST(TitleBarGeometry, ButtonDiameter) {
    const std::pair<int, int> kCases[] = {{16, 8}, {17, 9}, {24, 10}, {29, 11}, {32, 12}, {34, 14}};
    for (auto [h, d] : kCases) EXPECT_EQ(titleBarButtonDiameter(h), d) << h;
    // Height and diameter must be both even or both odd, so that a button can be centred on whole
    // pixels: 24 - 10 = 14 leaves 7 above and 7 below.
    for (int h = 16; h <= 128; ++h) {
        const int d = titleBarButtonDiameter(h);
        EXPECT_GE(d, 8);
        EXPECT_LE(d, 14);
        EXPECT_EQ((h - d) % 2, 0) << h;
    }
}

TEST(TitleBarGeometry, ButtonsOnEitherSide) {
    struct Case {
        TitleBarButtonSide side;
        int close, maximize, minimize, titleX, titleWidth;
    };
    // Close is outermost on either side. On the right it starts at 300 - 7 - 10 = 283, and each
    // further button is 18 closer in, a diameter of 10 and a gap of 8. The title keeps 12 from the
    // buttons and from the far end: 247 - 12 - 12 = 223.
    const Case kCases[] = {
        {TitleBarButtonSide::Right, 283, 265, 247, 12, 223},
        {TitleBarButtonSide::Left, 7, 25, 43, 65, 223},
    };
    for (const Case& c : kCases) {
        const TitleBarLayout l = titleBarLayout(300, 24, c.side, kAll);
        EXPECT_EQ(l.buttons[size_t(B::Close)].x, c.close);
        EXPECT_EQ(l.buttons[size_t(B::Maximize)].x, c.maximize);
        EXPECT_EQ(l.buttons[size_t(B::Minimize)].x, c.minimize);
        EXPECT_EQ(l.buttons[size_t(B::Close)].y, 7);
        EXPECT_EQ(l.buttons[size_t(B::Close)].width, 10);
        EXPECT_EQ(l.title.x, c.titleX);
        EXPECT_EQ(l.title.width, c.titleWidth);
    }
}

TEST(TitleBarGeometry, RepeatedButtonPlacedOnceAndEmptyListGivesFullTitle) {
    const std::vector<B> twice{B::Close, B::Close};
    const TitleBarLayout l = titleBarLayout(300, 24, TitleBarButtonSide::Right, twice);
    EXPECT_TRUE(l.buttons[size_t(B::Close)].present);
    EXPECT_EQ(l.buttons[size_t(B::Close)].x, 283);
    EXPECT_FALSE(l.buttons[size_t(B::Minimize)].present);
    // With no buttons only the two margins of 12 are lost.
    EXPECT_EQ(titleBarLayout(300, 24, TitleBarButtonSide::Right, {}).title.width, 276);
}

TEST(TitleBarGeometry, HitTest) {
    struct Case {
        bool resizable;
        double x, y;
        SsdFramePart part;
        uint32_t edges;
    };
    // The origin is the top left of the window's content, so the title bar spans y -24 to 0. A
    // button takes clicks beside its circle too: Minimize starts at 247 and is hit at 244, but not
    // at 242. Without resizing, a point just outside the left side is no part at all.
    const Case kCases[] = {
        {true, 247 - 3, -10, SsdFramePart::Minimize, 0},
        {true, 247 - 5, -10, SsdFramePart::TitleBar, 0},
        {true, 288, -10, SsdFramePart::Close, 0},
        {true, 265, -20, SsdFramePart::Maximize, 0},
        {true, 100, -10, SsdFramePart::TitleBar, 0},
        {true, 100, 100, SsdFramePart::None, 0},
        {false, -1, 100, SsdFramePart::None, 0},
        {false, 250, -3, SsdFramePart::Minimize, 0},
        {true, -2, 5, SsdFramePart::ResizeEdge, WLR_EDGE_LEFT},
        {true, -2, -7, SsdFramePart::ResizeEdge, WLR_EDGE_LEFT | WLR_EDGE_TOP},
        {true, -2, -27, SsdFramePart::ResizeEdge, WLR_EDGE_TOP | WLR_EDGE_LEFT},
        {true, 150, 401, SsdFramePart::ResizeEdge, WLR_EDGE_BOTTOM},
        {true, 299, 401, SsdFramePart::ResizeEdge, WLR_EDGE_BOTTOM | WLR_EDGE_RIGHT},
        {true, 301, 200, SsdFramePart::ResizeEdge, WLR_EDGE_RIGHT},
        {true, -9, 200, SsdFramePart::None, 0},
        {true, 150, 408, SsdFramePart::None, 0},
    };
    for (const Case& c : kCases) {
        const SsdFrameHit hit =
            ssdFramePointAt(300, 400, 24, 2, c.resizable, TitleBarButtonSide::Right, kAll, c.x, c.y);
        EXPECT_EQ(hit.part, c.part) << c.x << "," << c.y;
        EXPECT_EQ(hit.edges, c.edges) << c.x << "," << c.y;
    }
}

TEST(TitleBarGeometry, NoTitleBarLeavesOnlyEdges) {
    // With a title bar height of 0, the point just above the content is already the top edge.
    EXPECT_EQ(ssdFramePointAt(300, 400, 0, 2, true, TitleBarButtonSide::Right, kAll, 100, -1).part,
              SsdFramePart::ResizeEdge);
    EXPECT_EQ(ssdFramePointAt(300, 400, 0, 2, true, TitleBarButtonSide::Right, kAll, 100, 1).part, SsdFramePart::None);
}

TEST(TitleBarGeometry, IconIsDrawnAtItsSize) {
    for (B button : kAll) {
        wlr_buffer* icon = renderTitleBarIcon(button, 20, {1, 1, 1, 1}, button == B::Maximize);
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->width, 20);
        EXPECT_EQ(icon->height, 20);
        wlr_buffer_drop(icon);
    }
}

} // namespace
} // namespace halvoren
