// Focus follows the mouse: a window that the strip slides under a still
// pointer is focused only once the pointer moves, and a window looked at
// again under the pointer does not take focus from its own dialog.

#include <gtest/gtest.h>

#include <utility>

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
    ASSERT_TRUE(compositor->settle(*last));
    const wlr_box box = last->targetBox();
    cursor().warpTo(box.x + 20, box.y + box.height / 2.0);
    ASSERT_EQ(windowUnderPointer(), last);

    for (int i = 0; i < 3; ++i) ASSERT_EQ(compositor->msg({"layout-scroll-left"}).status, 0);
    // The strip has moved and a frame has looked at the pointer again.
    ASSERT_TRUE(compositor->settle(*last->workspace) && compositor->dispatchFrame());
    View* under = windowUnderPointer();
    ASSERT_NE(under, nullptr);
    ASSERT_NE(under, last) << "the strip must have moved another window under the pointer";
    EXPECT_EQ(compositor->focusedView(), last);

    mouse->move(1, 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == under; }, 5000));
}

TEST_F(HoverFocus, ALookAgainDoesNotTakeFocusFromTheWindowsOwnDialog) {
    start("[layout]\nmode = \"scrolling\"\n\n[input.focus]\nfollows_mouse = true\n");
    compositor->spawn({DIALOG_CLIENT, "owner", "plain"});
    View* owner = nullptr;
    View* dialog = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        owner = compositor->mappedView("owner");
        dialog = compositor->mappedView("owner-dialog");
        return owner && dialog && compositor->focusedView() == dialog;
    }));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return dialog->geometryBox().width > 0; }));
    ASSERT_TRUE(compositor->settle(*dialog));
    ASSERT_EQ(dialog->transientParent(), owner);
    // Over the owner, beside its dialog, put there without changing focus.
    const wlr_box box = owner->targetBox();
    for (const auto& [fx, fy] : {std::pair{0.02, 0.02}, std::pair{0.98, 0.98}, std::pair{0.02, 0.98}}) {
        cursor().warpToPreservingFocus(box.x + box.width * fx, box.y + box.height * fy);
        if (windowUnderPointer() == owner) break;
    }
    ASSERT_EQ(windowUnderPointer(), owner);
    ASSERT_EQ(compositor->focusedView(), dialog);
    // The scene changed under the pointer (an action marks it so).
    cursor().hoverFocusStale = true;
    mouse->move(2, 0);
    ASSERT_TRUE(compositor->dispatchQueued() && compositor->dispatchFrame());
    EXPECT_EQ(compositor->focusedView(), dialog) << "the owner stays behind its dialog";
    EXPECT_FALSE(cursor().hoverFocusStale);
}

} // namespace
