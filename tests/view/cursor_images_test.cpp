// What the pointer shows: foot's cursor shape over its window, the theme's
// default elsewhere, and nothing after "cursor-hide" or the hide timeout
// until the pointer is used again.

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include "pointer_fixture.hpp"
#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
}

#include "input/cursor.hpp"
#include "server/server.hpp"
#include "view/view.hpp"

using namespace halvoren;

namespace {

class CursorImages : public test::PointerLive {
protected:
    int msg(const std::string& action) { return compositor->msg({action}).status; }
};

TEST_F(CursorImages, FootsCursorShapeShowsOverItsWindowOnly) {
    if (!test::haveProgram("foot")) GTEST_SKIP() << "foot is not installed";
    start("[[window_rule]]\nmatch.app_id = \"^shaped$\"\ndefault_floating = true\n"
          "default_floating_size_px = { width = 500, height = 300 }\n");
    compositor->spawn({"foot", "-a", "shaped", "sh", "-c", "sleep 60"});
    View* view = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return (view = compositor->mappedView("shaped")) != nullptr; }));
    const wlr_box box = view->targetBox();
    cursor().warpTo(box.x + box.width / 2.0, box.y + box.height / 2.0);
    mouse->move(1, 1);
    // foot asks for the text shape over its grid through cursor-shape.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return cursor().xcursorName == "text"; }, 10000))
        << cursor().xcursorName;
    EXPECT_TRUE(cursor().clientCursorSet);
    EXPECT_EQ(cursor().clientCursorName, "text");

    mouse->move(-5000, -5000);
    EXPECT_EQ(cursor().xcursorName, "default");
    EXPECT_FALSE(cursor().clientCursorSet);
}

TEST_F(CursorImages, CursorHideAndShowActions) {
    start("");
    cursor().warpTo(300, 300);
    ASSERT_EQ(msg("cursor-hide"), 0);
    EXPECT_TRUE(cursor().cursorHidden);
    ASSERT_EQ(msg("cursor-show"), 0);
    EXPECT_FALSE(cursor().cursorHidden);
    EXPECT_EQ(cursor().xcursorName, "default");

    // Motion shows a hidden pointer too.
    ASSERT_EQ(msg("cursor-hide"), 0);
    mouse->move(3, 0);
    EXPECT_FALSE(cursor().cursorHidden);
}

TEST_F(CursorImages, TheHideTimeoutWaitsForAHeldButton) {
    start("[input.cursor]\nhide_timeout_ms = 300\n");
    cursor().warpTo(300, 300);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return cursor().cursorHidden; }, 5000));
    mouse->move(5, 5);
    EXPECT_FALSE(cursor().cursorHidden);

    mouse->button(BTN_LEFT, true);
    // Past the timeout the press armed again.
    ASSERT_TRUE(compositor->dispatchPast(300 + 1));
    EXPECT_FALSE(cursor().cursorHidden);
    mouse->button(BTN_LEFT, false);
    EXPECT_FALSE(cursor().cursorHidden); // not at the release, only at the next timeout
    EXPECT_TRUE(compositor->dispatchUntil([&] { return cursor().cursorHidden; }, 5000));
}

TEST_F(CursorImages, ATimeoutOfZeroShowsTheHiddenPointerAtTheReload) {
    start("[input.cursor]\nhide_timeout_ms = 200\n");
    cursor().warpTo(300, 300);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return cursor().cursorHidden; }, 5000));
    dir.write("config.toml", "[input.cursor]\nhide_timeout_ms = 0\n");
    compositor->server().handleConfigReload(reloadConfig());
    EXPECT_FALSE(cursor().cursorHidden);
}

} // namespace
