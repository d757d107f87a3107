// A client's drag-and-drop carried to the edge of the screen scrolls the
// scrolling layout towards that edge, and stops with the drag, which gives
// the keyboard back to the window that had it.

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <sstream>

#include "pointer_fixture.hpp"
#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_seat.h>
}

#include "input/cursor.hpp"
#include "input/seat.hpp"
#include "layout/scrolling_layout.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"

using namespace halvoren;

namespace {

class DragEdgeScroll : public test::PointerLive {
protected:
    void SetUp() override { start("[layout]\nmode = \"scrolling\"\n\n[input.drag_edge_scroll]\ndelay_ms = 100\n"); }

    View* open(const std::string& appId, const char* mode) {
        compositor->spawn({CONSTRAINT_CLIENT, appId, mode}, dir.file(appId + ".out"));
        View* view = nullptr;
        compositor->dispatchUntil([&] { return (view = compositor->mappedView(appId)) != nullptr; });
        return view;
    }
};

TEST_F(DragEdgeScroll, ADataDragAtTheStartEdgeScrollsTheStripBack) {
    for (const char* id : {"one", "two", "three"}) ASSERT_NE(open(id, "none"), nullptr);
    View* source = open("source", "drag");
    ASSERT_NE(source, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == source; }));
    Workspace* workspace = source->workspace;
    ASSERT_NE(workspace, nullptr);
    ScrollingLayout* layout = workspace->scrollingLayout();
    ASSERT_NE(layout, nullptr);
    ASSERT_TRUE(compositor->settle(*workspace));
    const double before = layout->scroll();
    ASSERT_GT(before, 0) << "the strip must be scrolled for the test";

    const wlr_box box = source->targetBox();
    Cursor& cursor = this->cursor();
    cursor.warpTo(box.x + box.width / 2.0, box.y + box.height / 2.0);
    mouse->button(BTN_LEFT, true);
    wlr_seat* seat = compositor->server().seat->wlrSeat;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return seat->drag != nullptr; }, 10000));

    // Into the start band: nothing before the delay, then the strip moves back.
    const wlr_box area = workspace->usableArea();
    mouse->move(area.x + 5 - cursor.wlrCursor->x, 0);
    EXPECT_NE(cursor.edgeScrollCurrent.workspace, nullptr);
    EXPECT_LT(cursor.edgeScrollCurrent.workspaceSpeed, 0);
    // A moment inside the delay, which only the clock marks.
    compositor->dispatch(50);
    EXPECT_EQ(layout->scroll(), before);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return layout->scroll() < before; }, 5000));

    // Back in the middle it stops.
    mouse->move(area.x + area.width / 2.0 - cursor.wlrCursor->x, 0);
    EXPECT_EQ(cursor.edgeScrollCurrent.workspace, nullptr);
    const double stopped = layout->scroll();
    // Frames, which would go on moving a strip still scrolled.
    ASSERT_TRUE(compositor->dispatchFrame() && compositor->dispatchFrame());
    EXPECT_EQ(layout->scroll(), stopped);

    mouse->button(BTN_LEFT, false);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return seat->drag == nullptr; }, 10000));
    // The window that started the drag has the keyboard again.
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == source; }, 5000));
}

} // namespace
