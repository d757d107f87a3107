// Pointer constraints of a real client: a lock stops the pointer while the
// client still gets relative motion and ends at its hint, a confinement keeps
// the pointer on the surface, the "confine_pointer" rule keeps it in the
// focused window, and a window or workspace that stops being shown ends it.

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <csignal>
#include <sstream>

#include "pointer_fixture.hpp"
#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_seat.h>
}

#include "animation/curve.hpp"
#include "config/animation_curve.hpp"
#include "config/config_store.hpp"
#include "config/rule_records.hpp"
#include "input/cursor.hpp"
#include "input/seat.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

using namespace halvoren;

namespace {

// Small floating windows, so that there is room around them.
constexpr const char* kConfig = R"([[window_rule]]
match.app_id = "^(caged|free)$"
default_floating = true
default_floating_size_px = { width = 400, height = 300 }

[[window_rule]]
match.app_id = "^small$"
default_floating = true
default_floating_size_px = { width = 200, height = 150 }

[[window_rule]]
match.app_id = "^(caged|tiled-cage)$"
confine_pointer = true
)";

size_t countLines(const std::string& text, const std::string& line) {
    std::istringstream in(text);
    size_t count = 0;
    for (std::string each; std::getline(in, each);) count += each == line;
    return count;
}

class PointerConstraints : public test::PointerLive {
protected:
    void start(const std::string& extra = {}) { PointerLive::start(kConfig + extra); }

    // Opens the client and puts the pointer in the middle of its window.
    View* open(const std::string& appId, const std::vector<std::string>& mode) {
        std::vector<std::string> argv{CONSTRAINT_CLIENT, appId};
        argv.insert(argv.end(), mode.begin(), mode.end());
        out = dir.file(appId + ".out");
        pid = compositor->spawn(argv, out);
        View* view = nullptr;
        if (!compositor->dispatchUntil([&] { return (view = compositor->mappedView(appId)) != nullptr; }))
            return nullptr;
        if (!compositor->dispatchUntil([&] { return compositor->focusedView() == view; })) return nullptr;
        const wlr_box box = view->targetBox();
        cursor().warpTo(box.x + box.width / 2.0, box.y + box.height / 2.0);
        return view;
    }

    bool saw(const std::string& line) {
        return compositor->dispatchUntil([&] { return countLines(test::readFile(out), line) > 0; }, 10000);
    }

    wlr_seat* seat() { return compositor->server().seat->wlrSeat; }

    std::string out;
    pid_t pid = 0;
};

TEST_F(PointerConstraints, ALockStopsThePointerAndEndsAtItsHint) {
    start();
    View* view = open("locker", {"lock", "30", "40"});
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(saw("locked"));
    const double x = cursor().wlrCursor->x, y = cursor().wlrCursor->y;
    const double originX = x - seat()->pointer_state.sx, originY = y - seat()->pointer_state.sy;

    mouse->move(25, -15);
    EXPECT_TRUE(saw("relative 25.0 -15.0"));
    EXPECT_EQ(cursor().wlrCursor->x, x);
    EXPECT_EQ(cursor().wlrCursor->y, y);

    // The client lets go: the pointer lands where the client drew its own.
    kill(pid, SIGUSR1);
    ASSERT_TRUE(saw("released"));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return cursor().activeConstraint == nullptr; }));
    EXPECT_DOUBLE_EQ(cursor().wlrCursor->x, originX + 30);
    EXPECT_DOUBLE_EQ(cursor().wlrCursor->y, originY + 40);
    EXPECT_DOUBLE_EQ(seat()->pointer_state.sx, 30);
    EXPECT_DOUBLE_EQ(seat()->pointer_state.sy, 40);

    // Free again.
    mouse->move(10, 0);
    EXPECT_DOUBLE_EQ(cursor().wlrCursor->x, originX + 40);
}

TEST_F(PointerConstraints, SwitchingWorkspacesEndsTheLock) {
    start();
    View* view = open("switcher", {"lock", "12", "8"});
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(saw("locked"));
    const double originX = cursor().wlrCursor->x - seat()->pointer_state.sx;
    const double originY = cursor().wlrCursor->y - seat()->pointer_state.sy;
    ASSERT_EQ(compositor->msg({"workspace-switch", "2"}).status, 0);
    EXPECT_TRUE(saw("unlocked"));
    EXPECT_EQ(cursor().activeConstraint, nullptr);
    EXPECT_DOUBLE_EQ(cursor().wlrCursor->x, originX + 12);
    EXPECT_DOUBLE_EQ(cursor().wlrCursor->y, originY + 8);
}

// An ext-workspace client deactivates the only workspace of a fixed output:
// no workspace is shown any more, and the lock of a pinned window, which
// stays shown and focused, ends with it.
TEST_F(PointerConstraints, DeactivatingTheOnlyWorkspaceEndsTheLock) {
    start();
    Server& server = compositor->server();
    compositor->declareWorkspaces({"only"});
    WorkspaceGroup& group = *server.outputs.front()->workspaceGroup;
    ASSERT_EQ(group.workspaces.size(), 1u);
    View* view = open("alone", {"lock"});
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(saw("locked"));
    ASSERT_EQ(compositor->msg({"window-toggle-pinned"}).status, 0);
    ASSERT_TRUE(view->pinned());

    const test::ProcessResult deactivated = compositor->run({WORKSPACE_CLIENT, "deactivate", "only"});
    ASSERT_EQ(deactivated.status, 0) << deactivated.out;
    EXPECT_EQ(group.active, nullptr);
    EXPECT_TRUE(saw("unlocked"));
    EXPECT_EQ(cursor().activeConstraint, nullptr);
}

// Choosing the workspace that is shown already lets the pointer go too.
TEST_F(PointerConstraints, ChoosingTheShownWorkspaceEndsTheLock) {
    start();
    Server& server = compositor->server();
    WorkspaceGroup& group = *server.outputs.front()->workspaceGroup;
    View* view = open("chooser", {"lock"});
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(saw("locked"));
    ASSERT_NE(group.active, nullptr);
    Workspace* shown = group.active;
    ASSERT_EQ(compositor->msg({"workspace-switch", std::to_string(shown->index + 1)}).status, 0);
    EXPECT_EQ(group.active, shown);
    EXPECT_TRUE(saw("unlocked"));
}

// A workspace shown on another output leaves the locked window shown and
// focused: an output plugged in, which shows its first workspace, and a
// pager that activates a workspace of that output keep the lock.
TEST_F(PointerConstraints, AWorkspaceShownOnAnotherOutputKeepsTheLock) {
    start("[output.LOCKSIDE-1]\nworkspaces = [\"left\", \"right\"]\n");
    Server& server = compositor->server();
    View* view = open("kept", {"lock"});
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(saw("locked"));
    const double x = cursor().wlrCursor->x, y = cursor().wlrCursor->y;

    const test::ProcessResult created = compositor->run({BRIVELWC_BIN, "output-create", "LOCKSIDE-1", "800x600"});
    ASSERT_EQ(created.status, 0) << created.out;
    WorkspaceGroup* side = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        for (const auto& output : server.outputs)
            if (output->wlrOutput && std::string(output->wlrOutput->name) == "LOCKSIDE-1")
                side = output->workspaceGroup.get();
        return side && side->active;
    }));
    ASSERT_EQ(side->active->name, "left");
    // Motion the client hears as relative motion comes after whatever the
    // output's arrival told it.
    mouse->move(25, -15);
    ASSERT_TRUE(saw("relative 25.0 -15.0"));
    EXPECT_EQ(countLines(test::readFile(out), "unlocked"), 0u);
    EXPECT_NE(cursor().activeConstraint, nullptr);
    EXPECT_EQ(cursor().wlrCursor->x, x);
    EXPECT_EQ(cursor().wlrCursor->y, y);
    EXPECT_EQ(compositor->focusedView(), view);

    const test::ProcessResult activated = compositor->run({WORKSPACE_CLIENT, "activate", "right"});
    ASSERT_EQ(activated.status, 0) << activated.out;
    ASSERT_EQ(side->active->name, "right");
    mouse->move(-5, 10);
    ASSERT_TRUE(saw("relative -5.0 10.0"));
    EXPECT_EQ(countLines(test::readFile(out), "unlocked"), 0u);
    EXPECT_NE(cursor().activeConstraint, nullptr);
}

// A reload that removes the locked window's workspace carries the window
// to another one, and the lock ends as with any other change of workspace.
TEST_F(PointerConstraints, AReloadThatRemovesTheLockedWindowsWorkspaceEndsTheLock) {
    start();
    Server& server = compositor->server();
    compositor->declareWorkspaces({"one", "two"});
    WorkspaceGroup& group = *server.outputs.front()->workspaceGroup;
    ASSERT_EQ(compositor->msg({"workspace-switch", "two"}).status, 0);
    View* view = open("carried", {"lock"});
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(saw("locked"));
    ASSERT_EQ(view->workspace, group.workspaceNamed("two"));

    configStore().config.output.back().workspaces = std::vector<std::string>{"one"};
    group.reconcileInventory();
    ASSERT_EQ(view->workspace, group.workspaceNamed("one"));
    ASSERT_EQ(group.active, view->workspace);
    EXPECT_TRUE(saw("unlocked"));
    EXPECT_EQ(cursor().activeConstraint, nullptr);
}

// A window kept hidden where it lives, behind the tab of another or
// minimized, is not on screen: the next motion ends the lock of its client
// and moves the pointer again.
TEST_F(PointerConstraints, AWindowKeptHiddenLetsItsLockGo) {
    start();
    struct Case {
        const char* appId;
        void (*hide)(View&);
    };
    const Case cases[] = {
        {"free", [](View& view) { view.setTabHidden(true); }},
        {"small", [](View& view) { view.setMinimized(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appId);
        View* view = open(c.appId, {"lock"});
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(saw("locked"));
        c.hide(*view);
        ASSERT_FALSE(view->shown());
        const double x = cursor().wlrCursor->x;
        mouse->move(10, 0);
        EXPECT_EQ(cursor().activeConstraint, nullptr);
        EXPECT_DOUBLE_EQ(cursor().wlrCursor->x, x + 10) << "the pointer moves again";
        EXPECT_TRUE(saw("unlocked"));
        compositor->kill(pid);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedView(c.appId) == nullptr; }));
    }
}

TEST_F(PointerConstraints, AConfinementKeepsThePointerOnTheSurface) {
    start();
    View* view = open("confiner", {"confine"});
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(saw("confined"));
    wlr_surface* surface = view->rootSurface();
    mouse->move(5000, 5000);
    EXPECT_EQ(seat()->pointer_state.focused_surface, surface);
    EXPECT_LT(seat()->pointer_state.sx, surface->current.width);
    EXPECT_LT(seat()->pointer_state.sy, surface->current.height);
    EXPECT_GT(seat()->pointer_state.sx, surface->current.width - 2);
    EXPECT_GT(seat()->pointer_state.sy, surface->current.height - 2);

    // Once the constraint is gone the pointer leaves the window.
    kill(pid, SIGUSR1);
    ASSERT_TRUE(saw("released"));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return cursor().activeConstraint == nullptr; }));
    mouse->move(5000, 5000);
    EXPECT_NE(seat()->pointer_state.focused_surface, surface);
}

TEST_F(PointerConstraints, TheConfinePointerRuleKeepsThePointerInTheFocusedWindow) {
    start();
    View* view = open("caged", {"none"});
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->confinePointer());
    const wlr_box box = view->targetBox();
    ASSERT_GT(box.x, 0);
    for (const auto& [dx, dy] : {std::pair{5000.0, 0.0}, {-5000.0, 0.0}, {0.0, 5000.0}, {0.0, -5000.0}}) {
        mouse->move(dx, dy);
        EXPECT_GE(cursor().wlrCursor->x, box.x);
        EXPECT_LT(cursor().wlrCursor->x, box.x + box.width);
        EXPECT_GE(cursor().wlrCursor->y, box.y);
        EXPECT_LT(cursor().wlrCursor->y, box.y + box.height);
        EXPECT_EQ(seat()->pointer_state.focused_surface, view->rootSurface());
    }
}

// A window under the "confine_pointer" rule holds the pointer while it is
// still growing in, inside the box it shows so far, floating or tiled.
TEST_F(PointerConstraints, AWindowGrowingInHoldsThePointerInsideWhatItShows) {
    for (const char* appId : {"caged", "tiled-cage"}) {
        SCOPED_TRACE(appId);
        start("\n[layout]\nmode = \"scrolling\"\n");
        Config& cfg = configStore().config;
        cfg.animation.enabled = true;
        cfg.animation.windows_in.style = "popin";
        cfg.animation.windows_in.scale = 0.5;
        cfg.animation.windows_in.duration_ms = 4000;
        cfg.animation.windows_in.curve = easingCurve(Easing::Linear);
        compositor->spawn({CONSTRAINT_CLIENT, appId, "none"}, dir.file(std::string(appId) + ".out"));
        View* view = nullptr;
        ASSERT_TRUE(compositor->dispatchUntil([&] {
            view = compositor->mappedView(appId);
            return view && compositor->focusedView() == view && view->openingActive() && view->presentedBox.width > 0;
        }));
        ASSERT_TRUE(view->confinePointer());
        EXPECT_EQ(view->tiled, std::string(appId) == "tiled-cage");
        const wlr_box shown = view->presentedBox;
        cursor().warpTo(shown.x + shown.width / 2.0, shown.y + shown.height / 2.0);
        for (const auto& [dx, dy] : {std::pair{5000.0, 0.0}, {-5000.0, 0.0}, {0.0, 5000.0}, {0.0, -5000.0}}) {
            const wlr_box now = view->presentedBox;
            mouse->move(dx, dy);
            ASSERT_TRUE(view->openingActive()) << "the window has grown in";
            EXPECT_GE(cursor().wlrCursor->x, now.x);
            EXPECT_LT(cursor().wlrCursor->x, now.x + now.width);
            EXPECT_GE(cursor().wlrCursor->y, now.y);
            EXPECT_LT(cursor().wlrCursor->y, now.y + now.height);
            EXPECT_EQ(seat()->pointer_state.focused_surface, view->rootSurface());
        }
        TearDown();
    }
}

TEST_F(PointerConstraints, ARuleConfinedWindowLocksOnlyWithKeyboardFocus) {
    start();
    View* small = compositor->openFocused({CONSTRAINT_CLIENT, "small", "none"});
    ASSERT_NE(small, nullptr);
    View* caged = open("caged", {"lock"});
    ASSERT_NE(caged, nullptr);
    // Over the caged window but off the small one, which is placed up and
    // left of it and comes to the front later.
    const wlr_box box = caged->targetBox();
    const wlr_box front = small->targetBox();
    cursor().warpTo(box.x + box.width - 20, box.y + box.height - 20);
    ASSERT_FALSE(cursor().wlrCursor->x < front.x + front.width && cursor().wlrCursor->y < front.y + front.height);
    ASSERT_TRUE(saw("locked"));

    // Keyboard focus goes elsewhere: the lock ends and stays off while the
    // pointer moves over the window.
    ASSERT_EQ(compositor->msg({"window-focus", small->foreignId()}).status, 0);
    ASSERT_TRUE(saw("unlocked"));
    mouse->move(3, 3);
    // The caged window's client has read all it was sent, a lock with the rest.
    ASSERT_TRUE(compositor->roundTrip(*caged));
    EXPECT_EQ(cursor().activeConstraint, nullptr);
    EXPECT_EQ(countLines(test::readFile(out), "locked"), 1u);
    EXPECT_EQ(compositor->focusedView(), small);

    // A click gives the window focus back, and with it the lock.
    mouse->button(BTN_LEFT, true);
    mouse->button(BTN_LEFT, false);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == caged; }));
    mouse->move(1, 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return countLines(test::readFile(out), "locked") == 2; }, 10000));
}

TEST_F(PointerConstraints, WithoutTheRuleThePointerLeavesTheWindow) {
    start();
    View* view = open("free", {"none"});
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(view->confinePointer());
    const wlr_box box = view->targetBox();
    ASSERT_GT(box.x, 0);
    mouse->move(-5000, 0);
    EXPECT_LT(cursor().wlrCursor->x, box.x);
}

} // namespace
