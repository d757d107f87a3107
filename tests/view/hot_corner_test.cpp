// Hot corners with wlrctl moving the pointer: a corner runs its action once
// per visit after its delay, a visit cut short runs nothing, and a held
// button, a focused fullscreen window or a locked session keeps the corner
// quiet.

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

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
using halvoren::test::lineCount;
using halvoren::test::LiveCompositor;

namespace {

class HotCorners : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::haveProgram("wlrctl")) GTEST_SKIP() << "wlrctl is not installed";
        const std::string text =
            "[hot_corners.top_left]\nenabled = true\ndelay_ms = 400\naction = \"spawn echo ran >> " +
            dir.file("top-left") + "\"\n\n[hot_corners.bottom_right]\nenabled = true\n" +
            "delay_ms = 0\naction = \"spawn echo ran >> " + dir.file("bottom-right") + "\"\n";
        dir.write("config.toml", text);
        const std::string file = dir.file("config.toml");
        compositor = std::make_unique<LiveCompositor>([file] { test::loadConfigWithoutAnimations(file); });
        compositor->server().cursor->warpTo(500, 500);
    }

    Cursor& cursor() { return *compositor->server().cursor; }
    // Moves the pointer and waits until the motion has come.
    void move(int dx, int dy) {
        const double x = cursor().wlrCursor->x, y = cursor().wlrCursor->y;
        ASSERT_EQ(compositor->run({"wlrctl", "pointer", "move", std::to_string(dx), std::to_string(dy)}).status, 0);
        ASSERT_TRUE(
            compositor->dispatchUntil([&] { return cursor().wlrCursor->x != x || cursor().wlrCursor->y != y; }));
    }
    // Runs the loop until no corner waits for its delay and whatever a
    // corner started has run to its end: no more lines can come.
    bool quiet() {
        return compositor->dispatchQueued() && compositor->dispatchUntil([&] {
            return !cursor().hotCornerArmed && compositor->startedProgramsEnded();
        });
    }
    // Runs the loop until the file has this many lines, then until it is
    // quiet to see that no more come.
    bool settlesAt(const std::string& name, size_t lines) {
        const bool reached = compositor->dispatchUntil([&] { return lineCount(dir.file(name)) >= lines; }, 10000);
        return reached && quiet() && lineCount(dir.file(name)) == lines;
    }

    test::TempDir dir{"brivel-hot-corners"};
    std::unique_ptr<LiveCompositor> compositor;
};

TEST_F(HotCorners, ACornerRunsOncePerVisitAfterItsDelay) {
    move(-5000, -5000);
    // Waiting for the delay, and nothing started meanwhile is still running.
    ASSERT_TRUE(compositor->dispatchQueued());
    ASSERT_TRUE(
        compositor->dispatchUntil([&] { return cursor().hotCornerArmed && compositor->startedProgramsEnded(); }));
    EXPECT_EQ(lineCount(dir.file("top-left")), 0u); // still waiting for the delay
    EXPECT_TRUE(settlesAt("top-left", 1));
    move(2, 2); // still inside the 8 px corner
    EXPECT_TRUE(settlesAt("top-left", 1));

    move(300, 300);
    move(-5000, -5000);
    EXPECT_TRUE(settlesAt("top-left", 2));
}

TEST_F(HotCorners, LeavingBeforeTheDelayRunsNothing) {
    move(-5000, -5000);
    move(300, 300);
    ASSERT_TRUE(quiet());
    EXPECT_EQ(lineCount(dir.file("top-left")), 0u);
}

TEST_F(HotCorners, ACornerWithoutDelayRunsOnEntry) {
    move(5000, 5000);
    EXPECT_TRUE(settlesAt("bottom-right", 1));
}

TEST_F(HotCorners, NotWhileAButtonIsHeld) {
    test::TestPointer mouse(compositor->server(), "test mouse");
    mouse.button(BTN_LEFT, true);
    move(5000, 5000);
    ASSERT_TRUE(quiet());
    EXPECT_EQ(lineCount(dir.file("bottom-right")), 0u);
    mouse.button(BTN_LEFT, false);
    // The next motion inside the corner counts.
    mouse.move(1, 1);
    EXPECT_TRUE(settlesAt("bottom-right", 1));
}

TEST_F(HotCorners, AFocusedFullscreenWindowCoversTheCorners) {
    test::TestPointer mouse(compositor->server(), "test mouse"); // the seat has a pointer for the client
    View* view = compositor->openFocused({CONSTRAINT_CLIENT, "full", "none"});
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(compositor->msg({"window-toggle-fullscreen"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->layoutFullscreen() || view->currentFullscreen(); }));
    move(5000, 5000);
    ASSERT_TRUE(quiet());
    EXPECT_EQ(lineCount(dir.file("bottom-right")), 0u);

    ASSERT_EQ(compositor->msg({"window-toggle-fullscreen"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !view->layoutFullscreen() && !view->currentFullscreen(); }));
    move(-300, -300);
    move(5000, 5000);
    EXPECT_TRUE(settlesAt("bottom-right", 1));
}

// A fullscreen window kept hidden behind the tab of another covers
// nothing: the corner under the pointer runs, and its tab shown again, the
// window covers the corners again.
TEST_F(HotCorners, AFullscreenWindowBehindItsTabLeavesTheCornersFree) {
    test::TestPointer mouse(compositor->server(), "test mouse");
    View* view = compositor->openFocused({CONSTRAINT_CLIENT, "full", "none"});
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(compositor->msg({"window-toggle-fullscreen"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->layoutFullscreen() || view->currentFullscreen(); }));
    Cursor& cursor = *compositor->server().cursor;
    mouse.move(5000, 5000);
    uint64_t corner = 4;
    ASSERT_EQ(cursor.hotCornerAction(&corner), nullptr) << "the shown window covers the corner";

    view->setTabHidden(true);
    ASSERT_EQ(compositor->focusedView(), view);
    EXPECT_NE(cursor.hotCornerAction(&corner), nullptr);
    EXPECT_EQ(corner, 3u);
    mouse.move(1, 1); // still in the corner, which runs on entry
    EXPECT_TRUE(compositor->dispatchUntil([&] { return lineCount(dir.file("bottom-right")) == 1; }, 10000));

    view->setTabHidden(false);
    EXPECT_EQ(cursor.hotCornerAction(&corner), nullptr);
}

// A launcher that holds the keyboard keeps the corners quiet, except while
// the overview is open.
TEST_F(HotCorners, ALauncherHoldingTheKeyboardKeepsThemQuietOnlyOutsideTheOverview) {
    if (!test::haveProgram("fuzzel")) GTEST_SKIP() << "fuzzel is not installed";
    const pid_t launcher = compositor->spawn({"fuzzel", "--background=ff00ffff", "--border-width=0"});
    Server& server = compositor->server();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server.focusManager->exclusiveKeyboardLayer() != nullptr; }));
    struct Case {
        const char* overview;
        size_t runs;
    };
    for (const Case& c : {Case{"overview-close", 0}, Case{"overview-open", 1}}) {
        SCOPED_TRACE(c.overview);
        ASSERT_EQ(compositor->msg({c.overview}).status, 0);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return server.overviewActive() == (c.runs == 1); }));
        ASSERT_NE(server.focusManager->exclusiveKeyboardLayer(), nullptr);
        move(-300, -300);
        move(5000, 5000);
        EXPECT_TRUE(settlesAt("bottom-right", c.runs));
    }
    compositor->kill(launcher);
}

TEST_F(HotCorners, NotWhileTheSessionIsLocked) {
    test::TestPointer mouse(compositor->server(), "test mouse");
    const std::string out = dir.file("locker");
    const pid_t locker = compositor->spawn({LOCK_CLIENT, "0000ff", "1500"}, out);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return test::readFile(out).find("locked\n") != std::string::npos; }));
    mouse.move(5000, 5000);
    ASSERT_TRUE(quiet());
    EXPECT_EQ(lineCount(dir.file("bottom-right")), 0u);

    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->exitStatus(locker).has_value(); }));
    ASSERT_FALSE(compositor->server().locked);
    mouse.move(1, 1);
    EXPECT_TRUE(settlesAt("bottom-right", 1));
}

} // namespace
