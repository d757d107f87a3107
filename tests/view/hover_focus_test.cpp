// Focus follows the mouse: a window that the strip slides under a still
// pointer is focused only once the pointer moves.

#include <gtest/gtest.h>

#include "pointer_fixture.hpp"
#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
}

#include "input/cursor.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"

using namespace halvoren;

namespace {

class HoverFocus : public test::PointerLive {
protected:
    View* windowUnderPointer() {
        wlr_surface* surface = nullptr;
        double sx = 0, sy = 0;
        return compositor->server().focusManager->viewAt(cursor().wlrCursor->x, cursor().wlrCursor->y, &surface, &sx,
                                                         &sy);
    }
};

TEST_F(HoverFocus, AWindowScrolledUnderAStillPointerWaitsForMotion) {
    start("[layout]\nmode = \"scrolling\"\n\n[input.focus]\nfollows_mouse = true\n");
    View* last = nullptr;
    // More columns than the screen holds.
    for (const char* id : {"one", "two", "three", "four", "five"}) {
        last = compositor->openFocused({CONSTRAINT_CLIENT, id, "none"});
        ASSERT_NE(last, nullptr);
    }
    compositor->dispatch(300);
    const wlr_box box = last->targetBox();
    cursor().warpTo(box.x + 20, box.y + box.height / 2.0);
    ASSERT_EQ(windowUnderPointer(), last);

    for (int i = 0; i < 3; ++i) ASSERT_EQ(compositor->msg({"layout-scroll-left"}).status, 0);
    compositor->dispatch(600);
    View* under = windowUnderPointer();
    ASSERT_NE(under, nullptr);
    ASSERT_NE(under, last) << "the strip must have moved another window under the pointer";
    EXPECT_EQ(compositor->focusedView(), last);

    mouse->move(1, 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == under; }, 5000));
}

} // namespace
