// Moving and resizing windows with the pointer on the headless server: the
// main modifier held on an in-process keyboard with left or right drags of
// an in-process mouse, and clients asking to be moved or resized from their
// own title bars; the drop hint checked on a grim screenshot.

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>

#include <cmath>
#include <csignal>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "grab_fixture.hpp"
#include "ppm_image.hpp"
#include "screenshot_poll.hpp"
#include "server/scene.hpp"
#include "test_devices.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_output_layout.h>
#include <wlr/types/wlr_seat.h>
#include <wlr/types/wlr_subcompositor.h>
}

#include "config/animation_curve.hpp"
#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "input/seat.hpp"
#include "layout/layout.hpp"
#include "layout/scrolling_layout.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "ui/title_bar_geometry.hpp"
#include "view/focus_manager.hpp"
#include "view/hint_rect.hpp"
#include "view/view_notices.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

using namespace halvoren;

namespace {

class WindowGrabs : public test::GrabLive {
protected:
    // The window's client stopped, then its left edge dragged 100 pixels
    // out with the modifier and the right button, which are let go: the
    // client has not answered the sizes asked (SIGCONT lets it).
    void resizeLeftEdgeUnanswered(const View* view, const std::string& appId) {
        ASSERT_EQ(::kill(pids[appId], SIGSTOP), 0);
        pointInto(view, 0.1, 0.5);
        holdModifier(true);
        mouse->button(BTN_RIGHT, true);
        ASSERT_TRUE(cursor().isResizingView(view));
        drag(-100, 0);
        mouse->button(BTN_RIGHT, false);
        holdModifier(false);
        EXPECT_TRUE(cursor().isPassthrough());
    }

    // A grab client's window at (600, 300) on a stacking workspace and, at
    // the top left, the in-tree menu client, whose menus grab, focused; what
    // the menu client says goes to `report`.
    void openBesideAMenuClient(const std::string& report, View*& handled, View*& owner) {
        startWith("stacking", R"(
[[window_rule]]
match.app_id = "^menus$"
default_position = { x = 0, y = 0, anchor = "top_left" }

[[window_rule]]
match.app_id = "^handled$"
default_position = { x = 600, y = 300, anchor = "top_left" }
)");
        handled = open("handled");
        ASSERT_NE(handled, nullptr);
        compositor->spawn({MENU_CLIENT, "menus", "grab"}, report);
        ASSERT_TRUE(compositor->dispatchUntil([&] {
            owner = compositor->mappedView("menus");
            return owner && compositor->focusedView() == owner;
        }));
    }

    // A scrolling strip of the column "first" and a column of "second" and
    // "third" as the tabs of one group, given `widen` when it is not empty:
    // the group's shown and hidden tab. All null when a step failed.
    struct TabbedStrip {
        View* first = nullptr;
        View* shown = nullptr;
        View* hidden = nullptr;
    };
    TabbedStrip openTabbedStrip(const std::vector<std::string>& widen = {}) {
        startWith("scrolling");
        View* first = open("first");
        View* second = open("second");
        View* third = open("third");
        if (!first || !second || !third) return {};
        std::vector<std::vector<std::string>> actions{{"window-consume-left"}, {"column-toggle-tabbed"}};
        if (!widen.empty()) actions.push_back(widen);
        for (const auto& action : actions)
            if (compositor->msg(action).status != 0) return {};
        if (!compositor->dispatchUntil([&] { return second->tabHidden != third->tabHidden; }) || !settle()) return {};
        View* shown = second->tabHidden ? third : second;
        return {first, shown, shown == second ? third : second};
    }
};

TEST_F(WindowGrabs, ModifierLeftDragMovesAFloatingWindowWithThePointer) {
    startWith("stacking");
    View* view = open("float");
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(view->tiled);
    const int x0 = view->layoutTargetX(), y0 = view->layoutTargetY();
    pickUp(view);
    EXPECT_TRUE(cursor().isDraggingView(view)) << "a floating window starts moving at once";
    drag(120, 70);
    EXPECT_EQ(view->layoutTargetX(), x0 + 120);
    EXPECT_EQ(view->layoutTargetY(), y0 + 70);
    mouse->button(BTN_LEFT, false);
    holdModifier(false);
    EXPECT_TRUE(cursor().isPassthrough());
    EXPECT_EQ(view->layoutTargetX(), x0 + 120);
    EXPECT_EQ(view->layoutTargetY(), y0 + 70);
    EXPECT_EQ(compositor->focusedView(), view);
}

// The control socket hears where a window the pointer carries is, as it
// moves and not only when it is dropped: a floating window and a tile
// pulled out of its column alike.
TEST_F(WindowGrabs, ACarriedWindowIsListedAgainAsItMoves) {
    for (const char* mode : {"stacking", "scrolling"}) {
        SCOPED_TRACE(mode);
        startWith(mode);
        View* view = open("carried");
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(view->tiled, std::string(mode) == "scrolling");
        pickUp(view);
        drag(30, 0);
        ASSERT_TRUE(cursor().isDraggingView(view));
        int listed = 0;
        setStateNoticeWatchForTesting([&](const View& from, View::StateChange change) {
            listed += &from == view && change == View::StateChange::Listed;
        });
        drag(60, 20);
        setStateNoticeWatchForTesting({});
        EXPECT_GT(listed, 0);
        drop();
        keyboard.reset();
        mouse.reset();
        compositor.reset();
        pids.clear();
    }
}

// A pinned window is drawn above the fullscreen window of its workspace,
// before it is carried and after it is let go there.
TEST_F(WindowGrabs, APinnedWindowDroppedOverAFullscreenWindowStaysAboveIt) {
    if (!test::haveProgram("grim")) GTEST_SKIP() << "grim is not installed";
    startWith("stacking", "\n[[window_rule]]\nmatch.app_id = \"^pinned$\"\ndefault_floating = true\n"
                          "default_pinned = true\n");
    compositor->spawn({OWN_SIZE_CLIENT, "pinned", "0000ff", "300", "200"});
    View* pinned = nullptr;
    ASSERT_TRUE(
        compositor->dispatchUntil([&] { return (pinned = compositor->mappedView("pinned")) && pinned->pinned(); }));
    compositor->spawn({OWN_SIZE_CLIENT, "screen", "ff0000", "400", "300", "fullscreen", "follow"});
    View* screen = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] { return (screen = compositor->mappedView("screen")) && screen->currentFullscreen(); }));
    ASSERT_EQ(screen->workspace, pinned->workspace);
    auto centre = [&] {
        const wlr_box g = pinned->geometryBox();
        return std::pair{pinned->layoutX() + g.width / 2, pinned->layoutY() + g.height / 2};
    };
    auto shows = [&](uint32_t rgb) {
        return test::screenshotShows(*compositor, [&](const test::Image& shot) {
            const auto [x, y] = centre();
            return shot.at(x, y) == rgb && shot.at(3, 3) == 0xff0000;
        });
    };
    ASSERT_TRUE(shows(0x0000ff)) << "not above the fullscreen window at first";
    pickUp(pinned);
    ASSERT_TRUE(cursor().isDraggingView(pinned));
    drag(120, 80);
    drop();
    ASSERT_TRUE(cursor().isPassthrough());
    EXPECT_TRUE(pinned->pinned());
    EXPECT_TRUE(shows(0x0000ff)) << "behind the fullscreen window once let go";
}

// A tile pinned while its workspace was not the shown one, and then taken
// to the shown workspace as pinned windows are, is shown where it tiles
// again once it is unpinned there: pinned by a rule its late title matches,
// or carried out of its column and dropped on the pinned target after its
// workspace was switched away under the pointer.
TEST_F(WindowGrabs, ATilePinnedAwayFromTheShownWorkspaceIsShownWhenUnpinnedThere) {
    if (!test::haveProgram("grim")) GTEST_SKIP() << "grim is not installed";
    for (const bool carried : {false, true}) {
        SCOPED_TRACE(carried ? "carried to the pinned target" : "a late rule");
        // The late title comes with a frame, which a window kept rendering
        // away from the shown workspace gets.
        startWith("scrolling", "\n[input]\nwindow_drag_toggle = \"pinned\"\n\n[[window_rule]]\n"
                               "match.title = \"^pin me$\"\ndefault_pinned = true\n\n[[window_rule]]\n"
                               "match.app_id = \"^tile$\"\nbackground_render = true\n");
        WorkspaceGroup& group = *compositor->server().outputs.front()->workspaceGroup;
        Workspace* home = group.active;
        pid_t pid = 0;
        if (carried)
            pid = compositor->spawn({OWN_SIZE_CLIENT, "tile", "00ff00", "400", "300", "follow"});
        else
            pid = compositor->spawn({BACKGROUND_CLIENT, "tile", "pin me", "on-signal", "color=00ff00"});
        View* view = nullptr;
        ASSERT_TRUE(compositor->dispatchUntil([&] {
            return (view = compositor->mappedView("tile")) && view->workspace == home && home->holds(view) &&
                   view->geometryBox().width > 0;
        }));
        ASSERT_TRUE(compositor->settle(*home));
        ASSERT_TRUE(view->tiled);
        Workspace* other = group.createWorkspace();
        ASSERT_TRUE(other && other != home);
        if (carried) {
            pickUp(view);
            drag(60, 40);
            ASSERT_TRUE(cursor().isDraggingView(view));
            group.activate(other, false);
            mouse->button(BTN_RIGHT, true);
            mouse->button(BTN_RIGHT, false);
            // The toggle asks the window for its floating size.
            ASSERT_TRUE(compositor->dispatchUntil([&] { return !view->configureOutstanding(); }));
            drop();
            ASSERT_TRUE(cursor().isPassthrough());
        } else {
            group.activate(other, false);
            ::kill(pid, SIGUSR1);
        }
        ASSERT_EQ(group.active, other);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return view->pinned(); }, 10000));
        EXPECT_TRUE(view->pinnedFromTiled());
        EXPECT_EQ(view->workspace, other);

        // A window of the shown workspace to give the keyboard to and take
        // it back from.
        View* company = compositor->openFocused({OWN_SIZE_CLIENT, "company", "0000ff", "200", "200"});
        ASSERT_NE(company, nullptr);
        ASSERT_EQ(company->workspace, other);

        ASSERT_EQ(compositor->msg({"window-focus", view->foreignId()}).status, 0);
        ASSERT_EQ(compositor->msg({"window-toggle-pinned"}).status, 0);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return !view->pinned() && view->tiled && other->holds(view); }));
        EXPECT_EQ(compositor->windowEntry(view).value("visible", false), true);
        EXPECT_TRUE(test::screenshotShows(*compositor, [&](const test::Image& shot) {
            const wlr_box g = view->geometryBox();
            return shot.at(view->layoutX() + g.width / 2, view->layoutY() + g.height / 2) == 0x00ff00;
        })) << "not drawn where it tiles";
        ASSERT_EQ(compositor->msg({"window-focus", company->foreignId()}).status, 0);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == company; }));
        ASSERT_EQ(compositor->msg({"window-focus", view->foreignId()}).status, 0);
        EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == view; }, 5000))
            << "the keyboard does not come back to it";
        compositor->stop(pid);
        TearDown();
    }
}

// A panel that takes the lower part of the output while the pointer moves
// or resizes a window low on it leaves the window where the pointer holds
// it; a moved window let go keeps its grab margin on what is left.
TEST_F(WindowGrabs, AWindowThePointerHoldsIsNotPulledOntoAShrinkingArea) {
    struct Case {
        const char* name;
        uint32_t button;
        bool settlesOnDrop;
    };
    for (const Case& c : {Case{"moved", BTN_LEFT, true}, Case{"resized", BTN_RIGHT, false}}) {
        SCOPED_TRACE(c.name);
        startWith("stacking");
        View* view = open(c.name);
        ASSERT_NE(view, nullptr);
        ASSERT_FALSE(view->tiled);
        // Low on the output, well within its grab margin of the full area.
        pickUp(view);
        drag(0, 400 - view->layoutTargetY());
        drop();
        ASSERT_EQ(view->layoutTargetY(), 400);
        const int x = view->layoutTargetX();
        const int height = view->geometryBox().height;

        pointInto(view, 0.9, 0.9);
        holdModifier(true);
        mouse->button(c.button, true);
        ASSERT_TRUE(cursor().isDraggingView(view) || cursor().isResizingView(view));
        const pid_t panel = compositor->spawn({LAYER_CLIENT, "panel", "1", "14", "400", "0", "400", "0000ff", "0"});
        Output& output = *compositor->server().outputs.front();
        ASSERT_TRUE(compositor->dispatchUntil([&] { return output.usableArea().height == 720 - 400; }));
        // Arranged in the smaller area, where the floating windows are kept on it.
        ASSERT_TRUE(compositor->settle(*view->workspace));
        EXPECT_EQ(view->layoutTargetY(), 400) << "pulled up while held";
        EXPECT_EQ(view->layoutTargetX(), x);

        mouse->button(c.button, false);
        holdModifier(false);
        ASSERT_TRUE(cursor().isPassthrough());
        ASSERT_TRUE(compositor->settle(*view->workspace));
        if (c.settlesOnDrop) {
            const wlr_box area = output.usableArea();
            EXPECT_EQ(view->layoutTargetY(), area.y + area.height - std::min(75, height / 4))
                << "let go, it keeps only its grab margin on the area";
        }
        compositor->stop(panel);
        TearDown();
    }
}

// The window the pointer carries stays on screen when the workspace it
// came from is switched away in the middle of the drag; let go, it follows
// the workspace it lies on.
TEST_F(WindowGrabs, ACarriedWindowStaysShownWhileItsWorkspaceIsSwitchedAway) {
    startWith("stacking");
    View* view = open("carried");
    ASSERT_NE(view, nullptr);
    WorkspaceGroup& group = *view->workspace->group;
    Workspace* home = view->workspace;
    Workspace* other = group.createWorkspace();
    ASSERT_NE(other, nullptr);
    pickUp(view);
    drag(40, 30);
    ASSERT_TRUE(cursor().isDraggingView(view));
    ASSERT_TRUE(view->rootTree->node.enabled);
    group.activate(other, false);
    ASSERT_EQ(group.active, other);
    EXPECT_TRUE(view->rootTree->node.enabled) << "hidden with its workspace";
    drag(40, 30);
    EXPECT_TRUE(view->rootTree->node.enabled) << "hidden when the pointer moves on";
    mouse->button(BTN_LEFT, false);
    holdModifier(false);
    ASSERT_TRUE(cursor().isPassthrough());
    // Let go, it is shown exactly when it lies on the shown workspace.
    EXPECT_EQ(view->rootTree->node.enabled, view->workspace == group.active)
        << (view->workspace == home ? "left on its workspace" : "taken to the shown workspace");
}

TEST_F(WindowGrabs, ATiledWindowLeavesItsColumnOnlyAfterTenPixels) {
    startWith("scrolling");
    View* first = open("first");
    View* second = open("second");
    ASSERT_TRUE(first && second);
    Workspace& ws = workspace();
    ASSERT_EQ(ws.layout->columnOf(first), 0);
    ASSERT_EQ(ws.layout->columnOf(second), 1);
    pickUp(first);
    // 9 px: still armed, the layout untouched.
    mouse->move(9, 0);
    EXPECT_FALSE(cursor().isDraggingView(first));
    EXPECT_TRUE(ws.holds(first));
    mouse->button(BTN_LEFT, false);
    EXPECT_TRUE(cursor().isPassthrough());
    EXPECT_EQ(ws.layout->columnOf(first), 0);

    // 10 px (a squared distance of exactly 100) starts the drag.
    mouse->button(BTN_LEFT, true);
    mouse->move(6, 8);
    EXPECT_TRUE(cursor().isDraggingView(first));
    EXPECT_FALSE(ws.holds(first));
    holdModifier(false);
    mouse->button(BTN_LEFT, false);
    EXPECT_TRUE(ws.holds(first)) << "dropped where it started, it is tiled again";
}

TEST_F(WindowGrabs, ATiledWindowDraggedPastTheNextColumnLandsAfterIt) {
    const auto [first, second] = openStrip();
    ASSERT_TRUE(first && second);
    Workspace& ws = workspace();
    pickUp(first);
    const wlr_box target = second->targetBox();
    // Past the end of the second column: a new last column.
    dragTo(target.x + target.width + 20, cursor().wlrCursor->y);
    ASSERT_TRUE(cursor().isDraggingIntoLayout());
    HintRect* hint = compositor->server().insertHint_.get();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->visible());
    drop();
    EXPECT_FALSE(hint->visible());
    EXPECT_EQ(ws.layout->columnOf(second), 0);
    EXPECT_EQ(ws.layout->columnOf(first), 1);
    EXPECT_TRUE(first->tiled);
}

TEST_F(WindowGrabs, ATiledWindowDroppedOnAnotherColumnJoinsItAsARow) {
    const auto [first, second] = openStrip();
    ASSERT_TRUE(first && second);
    Workspace& ws = workspace();
    pickUp(first);
    // Picked up, the window leaves a strip of one column behind.
    drag(0, 20);
    ASSERT_TRUE(cursor().isDraggingView(first));
    ASSERT_TRUE(settle());
    const wlr_box target = second->targetBox();
    // Into the middle of the second column, near its bottom.
    dragTo(target.x + target.width / 2.0, target.y + target.height - 10);
    ASSERT_TRUE(cursor().isDraggingIntoLayout());
    drop();
    EXPECT_EQ(ws.layout->columns().size(), 1u);
    EXPECT_EQ(ws.layout->columnOf(first), ws.layout->columnOf(second));
    EXPECT_EQ(ws.layout->rowOf(first), 1);
}

TEST_F(WindowGrabs, ADwindleDropSplitsTheLeafUnderThePointerOnItsNearerSide) {
    startWith("dwindle");
    View* a = open("a");
    View* b = open("b");
    View* c = open("c");
    ASSERT_TRUE(a && b && c);
    Workspace& ws = workspace();
    ASSERT_TRUE(settle());
    const wlr_box boxA = a->targetBox();
    pickUp(c);
    // Onto the bottom part of a's leaf.
    dragTo(boxA.x + boxA.width / 2.0, boxA.y + boxA.height * 0.9);
    auto& move = std::get<MoveGrab>(cursor().grab);
    EXPECT_EQ(move.dropTarget.splitTarget, a);
    EXPECT_EQ(move.dropTarget.edges, uint32_t(WLR_EDGE_BOTTOM));
    mouse->button(BTN_LEFT, false);
    holdModifier(false);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return ws.holds(c); }));
    ASSERT_TRUE(settle());
    const wlr_box nowA = a->targetBox(), nowC = c->targetBox();
    EXPECT_EQ(nowA.x, nowC.x);
    EXPECT_LT(nowA.y, nowC.y) << "c sits below a in what was a's leaf";
}

TEST_F(WindowGrabs, ModifierRightDragResizesAFloatingWindowWithinItsSizeHints) {
    startWith("stacking");
    View* view = open("sized", "move", 0, "200 150 500 400");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(settled(view, 400, 300));
    const int x0 = view->layoutTargetX(), y0 = view->layoutTargetY();
    struct Case {
        double fx, fy; // where in the window the press lands
        double dx, dy; // the drag
        int width, height;
        bool leadingEdgesMove;
    };
    const Case cases[] = {
        {0.9, 0.9, 300, 300, 500, 400, false},   // bottom-right, held at the maximum
        {0.9, 0.9, -600, -600, 200, 150, false}, // and at the minimum
        {0.9, 0.5, 50, 200, 250, 150, false},    // right edge only: the height stays
        {0.1, 0.1, -100, -100, 350, 250, true},  // top-left: the bottom-right corner stays
    };
    for (const Case& c : cases) {
        const wlr_box before = view->geometryBox();
        const int right = view->layoutTargetX() + before.width, bottom = view->layoutTargetY() + before.height;
        pointInto(view, c.fx, c.fy);
        holdModifier(true);
        mouse->button(BTN_RIGHT, true);
        ASSERT_TRUE(cursor().isResizingView(view));
        drag(c.dx, c.dy);
        EXPECT_TRUE(settled(view, c.width, c.height))
            << "got " << view->geometryBox().width << "x" << view->geometryBox().height;
        mouse->button(BTN_RIGHT, false);
        holdModifier(false);
        EXPECT_TRUE(cursor().isPassthrough());
        if (c.leadingEdgesMove) {
            EXPECT_EQ(view->layoutTargetX() + c.width, right);
            EXPECT_EQ(view->layoutTargetY() + c.height, bottom);
        }
    }
    (void)x0, (void)y0;
}

// A resize of the left edge let go before the client has drawn the last
// size keeps the right edge when that size comes.
TEST_F(WindowGrabs, AResizeLetGoBeforeTheClientAnswersKeepsTheEdgeItHeld) {
    startWith("stacking");
    View* view = open("slow", "move", 0, "100 100 0 0");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(settled(view, 400, 300));
    const int right = view->layoutTargetX() + view->geometryBox().width;
    ASSERT_NO_FATAL_FAILURE(resizeLeftEdgeUnanswered(view, "slow"));
    ASSERT_EQ(::kill(pids["slow"], SIGCONT), 0);
    EXPECT_TRUE(settled(view, 500, 300)) << view->geometryBox().width;
    ASSERT_TRUE(compositor->settle(*view));
    EXPECT_EQ(view->layoutTargetX() + view->geometryBox().width, right);
    EXPECT_EQ(view->layoutX() + view->geometryBox().width, right);
}

// A resize let go before the client answers, of a window that is then
// maximized (which drops the size asked): nothing holds the window's edge
// any more, so its answers leave it on its maximized box.
TEST_F(WindowGrabs, AResizeWhoseSizeAMaximizeDroppedHoldsNoEdgeAfterwards) {
    startWith("stacking");
    View* view = open("dropped", "move", 0, "100 100 0 0");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(settled(view, 400, 300));
    ASSERT_NO_FATAL_FAILURE(resizeLeftEdgeUnanswered(view, "dropped"));
    ASSERT_EQ(compositor->msg({"window-toggle-maximize"}).status, 0);
    ASSERT_TRUE(view->floatingMaximized());
    const wlr_box box = view->floatingMaximizedBox(view->floatingUsableArea());
    ASSERT_EQ(::kill(pids["dropped"], SIGCONT), 0);
    ASSERT_TRUE(settled(view, box.width, box.height));
    ASSERT_TRUE(compositor->roundTrip(*view) && compositor->settle(*view));
    EXPECT_EQ(view->layoutTargetX(), box.x);
    EXPECT_EQ(view->layoutX(), box.x);
}

TEST_F(WindowGrabs, ModifierRightDragResizesATiledColumn) {
    const auto [first, second] = openStrip();
    ASSERT_TRUE(first && second);
    Workspace& ws = workspace();
    const double before = ws.layout->widthFraction(ws.layout->columnOf(second));
    pointInto(second, 0.95, 0.5);
    holdModifier(true);
    mouse->button(BTN_RIGHT, true);
    ASSERT_TRUE(std::holds_alternative<TiledResizeGrab>(cursor().grab));
    drag(-150, 0);
    mouse->button(BTN_RIGHT, false);
    holdModifier(false);
    EXPECT_TRUE(cursor().isPassthrough());
    EXPECT_LT(ws.layout->widthFraction(ws.layout->columnOf(second)), before);
}

// A column's right edge held with the modifier and the right button goes on
// resizing that window's column when the columns change under the drag: a
// window to its left closes, or its column is moved with the keyboard.
TEST_F(WindowGrabs, ATiledResizeFollowsItsWindowWhenTheColumnsChange) {
    struct Case {
        const char* name;
        bool closeLeft;
    };
    for (const Case& c : {Case{"a window to the left closes", true}, Case{"the column is moved left", false}}) {
        SCOPED_TRACE(c.name);
        startWith("scrolling");
        View* first = open("first");
        View* second = open("second");
        View* third = open("third");
        ASSERT_TRUE(first && second && third);
        ASSERT_TRUE(settle());
        Layout& layout = *workspace().layout;
        pointInto(second, 0.95, 0.5);
        holdModifier(true);
        mouse->button(BTN_RIGHT, true);
        ASSERT_TRUE(cursor().isResizingView(second));
        drag(60, 0);
        if (c.closeLeft) {
            compositor->kill(pids["first"]);
            ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedView("first") == nullptr; }));
        } else {
            keyboard->key(KEY_LEFTSHIFT, true);
            keyboard->key(KEY_LEFT, true);
            keyboard->key(KEY_LEFT, false);
            keyboard->key(KEY_LEFTSHIFT, false);
            ASSERT_EQ(layout.columnOf(second), 0);
        }
        ASSERT_TRUE(cursor().isResizingView(second));
        ASSERT_TRUE(compositor->dispatchFrame());
        const double secondBefore = layout.widthFraction(layout.columnOf(second));
        const double thirdBefore = layout.widthFraction(layout.columnOf(third));
        const double firstBefore = c.closeLeft ? 0.0 : layout.widthFraction(layout.columnOf(first));
        drag(100, 0);
        mouse->button(BTN_RIGHT, false);
        holdModifier(false);
        EXPECT_TRUE(cursor().isPassthrough());
        EXPECT_GT(layout.widthFraction(layout.columnOf(second)), secondBefore + 0.05);
        EXPECT_DOUBLE_EQ(layout.widthFraction(layout.columnOf(third)), thirdBefore);
        if (!c.closeLeft) EXPECT_DOUBLE_EQ(layout.widthFraction(layout.columnOf(first)), firstBefore);
        keyboard.reset();
        mouse.reset();
        compositor.reset();
    }
}

// Slow, linear size and move timelines; the fixture turns animations off,
// these tests turn them on again.
constexpr char kSlowTimelines[] =
    "[animation]\nenabled = true\n"
    "[animation.windows_move]\nenabled = true\nduration_ms = 4000\ncurve = \"linear\"\n"
    "[animation.windows_resize]\nenabled = true\nduration_ms = 4000\ncurve = \"linear\"\n";

// A size the pointer gives a floating window is shown as it comes, while
// the same kind of size asked otherwise animates.
TEST_F(WindowGrabs, APointerResizeOfAFloatingWindowIsNotAnimated) {
    startWith("stacking", kSlowTimelines);
    configStore().config.animation.enabled = true;
    View* view = open("grown", "move", 0, "100 100 0 0");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(settled(view, 400, 300));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !view->sizeAnimating() && !view->positionAnimating(); }));
    const wlr_box area = view->floatingUsableArea();
    ASSERT_TRUE(view->resizeFloatingFractions(460.0 / area.width, 330.0 / area.height));
    EXPECT_TRUE(view->sizeAnimating()) << "a size asked without the pointer animates";
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !view->sizeAnimating(); }, 10000));
    ASSERT_TRUE(settled(view, 460, 330));

    pointInto(view, 0.9, 0.9);
    holdModifier(true);
    mouse->button(BTN_RIGHT, true);
    ASSERT_TRUE(cursor().isResizingView(view));
    bool animated = false;
    for (int step = 0; step < 6; ++step) {
        mouse->move(-10, -8);
        // The client has drawn the size asked, which an animation would
        // have begun to show by now.
        ASSERT_TRUE(compositor->dispatchUntil([&] { return !view->configureOutstanding(); }));
        ASSERT_TRUE(compositor->dispatchFrame());
        animated = animated || view->sizeAnimating();
    }
    EXPECT_FALSE(animated) << "the pointer's sizes are animated";
    EXPECT_TRUE(settled(view, 400, 282));
    mouse->button(BTN_RIGHT, false);
    holdModifier(false);
    EXPECT_FALSE(view->sizeAnimating());
}

// A maximized floating window the pointer takes is shown at once at the
// size it is restored to, and follows the pointer at that size; the
// maximize action ending it shrinks it over the resize timeline.
TEST_F(WindowGrabs, AMaximizedWindowThePointerTakesIsRestoredAtOnce) {
    startWith("stacking", kSlowTimelines);
    configStore().config.animation.enabled = true;
    View* view = open("restored", "move", 0, "100 100 0 0");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(settled(view, 400, 300));
    const wlr_box area = view->floatingUsableArea();
    auto maximize = [&] {
        ASSERT_EQ(compositor->msg({"window-toggle-maximize"}).status, 0);
        ASSERT_TRUE(compositor->dispatchUntil(
            [&] {
                return view->geometryBox().width > area.width / 2 && !view->sizeAnimating() &&
                       !view->positionAnimating();
            },
            20000));
    };
    maximize();
    ASSERT_EQ(compositor->msg({"window-toggle-maximize"}).status, 0);
    EXPECT_TRUE(view->sizeAnimating()) << "the action's restored size is not animated";
    ASSERT_TRUE(settled(view, 400, 300));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !view->sizeAnimating() && !view->positionAnimating(); }, 20000));
    maximize();

    pickUp(view);
    drag(60, 40);
    ASSERT_TRUE(cursor().isDraggingView(view));
    EXPECT_FALSE(view->floatingMaximized());
    EXPECT_FALSE(view->sizeAnimating()) << "the restored size is animated";
    ASSERT_TRUE(settled(view, 400, 300));
    ASSERT_TRUE(compositor->dispatchFrame());
    EXPECT_EQ(view->presentedBox.width, 400);
    EXPECT_EQ(view->presentedBox.height, 300);
    drop();
}

// A column width change carries the windows' sizes over the resize
// timeline; a resize grab that starts on the workspace while they move
// shows them at their places at once.
TEST_F(WindowGrabs, AResizeGrabOnTheWorkspaceEndsTheRunningSizeMotion) {
    startWith("scrolling", kSlowTimelines);
    configStore().config.animation.enabled = true;
    View* first = open("first");
    View* second = open("second");
    ASSERT_TRUE(first && second);
    Workspace& ws = workspace();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !ws.layoutMotionActive(); }, 20000));
    const int before = first->presentedBox.width;
    const int column = ws.layout->columnOf(first);
    const double fraction = ws.layout->widthFraction(column);
    ASSERT_TRUE(ws.layout->setWidthFraction(column, 0.7));
    ws.markArrange(true);
    ws.flushArrange();
    const int after = ws.presentedTiledBox(first).width;
    ASSERT_GT(std::abs(after - before), 100);
    // Halfway there, drawn between the two widths.
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        const int w = first->presentedBox.width;
        return first->layoutMotionActive() && w > std::min(before, after) + 20 && w < std::max(before, after) - 20;
    }));
    // The old width again sets out a new motion from where the window is.
    ASSERT_TRUE(ws.layout->setWidthFraction(column, fraction));
    ws.markArrange(true);
    ws.flushArrange();
    ASSERT_TRUE(first->layoutMotionActive());
    // The window is drawn elsewhere than its target while it moves: the
    // grab starts on its right edge as a press there would start it.
    ASSERT_TRUE(cursor().beginResize(first, WLR_EDGE_RIGHT, BTN_RIGHT));
    ASSERT_TRUE(cursor().isResizingWorkspace(&ws));
    EXPECT_TRUE(compositor->dispatchUntil([&] { return !first->layoutMotionActive(); }, 1500));
    ASSERT_TRUE(compositor->dispatchFrame());
    EXPECT_EQ(first->presentedBox.width, ws.presentedTiledBox(first).width);
    EXPECT_FALSE(first->sizeAnimating());
    cursor().resetMode();
}

// A window the pointer moves or resizes is not minimized under it; once
// the grab ends it may be.
TEST_F(WindowGrabs, AMinimizeRequestIsRefusedWhileThePointerHoldsTheWindow) {
    startWith("stacking");
    View* view = open("held");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(settled(view, 400, 300));
    ASSERT_TRUE(view->minimizable());
    struct Case {
        const char* name;
        uint32_t button;
        double fx, fy;
    };
    for (const Case& c : {Case{"move", BTN_LEFT, 0.5, 0.5}, Case{"resize", BTN_RIGHT, 0.9, 0.9}}) {
        SCOPED_TRACE(c.name);
        pointInto(view, c.fx, c.fy);
        holdModifier(true);
        mouse->button(c.button, true);
        drag(12, 12);
        ASSERT_TRUE(cursor().isDraggingView(view) || cursor().isResizingView(view));
        EXPECT_FALSE(view->requestMinimize());
        EXPECT_FALSE(view->minimized);
        mouse->button(c.button, false);
        holdModifier(false);
        ASSERT_TRUE(cursor().isPassthrough());
    }
    EXPECT_TRUE(view->requestMinimize());
    EXPECT_TRUE(view->minimized);
}

// A client's open menu holds the pointer and the keyboard: the main
// modifier's left and right presses on another window still move and resize
// it, the menu closes as a press outside it closes it, and the keyboard goes
// to the window the press took.
TEST_F(WindowGrabs, TheModifierPressesTakeAWindowWhileAnotherClientsMenuHoldsThePointer) {
    const std::string report = dir.file("menus.out");
    View* handled = nullptr;
    View* owner = nullptr;
    openBesideAMenuClient(report, handled, owner);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(settled(handled, 400, 300));
    auto said = [&](const std::string& line) {
        const std::string text = test::readFile(report);
        size_t count = 0;
        for (size_t at = text.find(line + "\n"); at != std::string::npos; at = text.find(line + "\n", at + 1)) ++count;
        return count;
    };
    wlr_seat* seat = compositor->server().seat->wlrSeat;
    struct Case {
        const char* what;
        uint32_t button;
        double fx, fy; // where in the window the press lands
        bool moves;    // else it resizes from the bottom-right corner
    };
    const Case cases[] = {
        {"the left button moves", BTN_LEFT, 0.5, 0.5, true},
        {"the right button resizes", BTN_RIGHT, 0.9, 0.9, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // A click on the other client's window opens its menu, which grabs.
        pointInto(owner, 0.8, 0.8);
        mouse->button(BTN_LEFT, true);
        mouse->button(BTN_LEFT, false);
        ASSERT_TRUE(compositor->dispatchUntil(
            [&] { return said("menu shown") == i + 1 && wlr_seat_pointer_has_grab(seat); }, 10000));
        ASSERT_EQ(seat->keyboard_state.focused_surface, owner->rootSurface());

        const int x0 = handled->layoutTargetX(), y0 = handled->layoutTargetY();
        const wlr_box size = handled->geometryBox();
        pointInto(handled, c.fx, c.fy);
        holdModifier(true);
        mouse->button(c.button, true);
        EXPECT_TRUE(c.moves ? cursor().isDraggingView(handled) : cursor().isResizingView(handled));
        EXPECT_FALSE(wlr_seat_pointer_has_grab(seat)) << "the menu let the pointer go";
        drag(60, 40);
        mouse->button(c.button, false);
        holdModifier(false);
        EXPECT_TRUE(cursor().isPassthrough());
        if (c.moves) {
            EXPECT_EQ(handled->layoutTargetX(), x0 + 60);
            EXPECT_EQ(handled->layoutTargetY(), y0 + 40);
        } else {
            EXPECT_TRUE(settled(handled, size.width + 60, size.height + 40));
        }
        EXPECT_EQ(seat->keyboard_state.focused_surface, handled->rootSurface());
        EXPECT_EQ(compositor->focusedView(), handled);
        EXPECT_TRUE(compositor->dispatchUntil([&] { return said("menu done") == i + 1; }, 10000));
    }
}

// Focus given to another window while a client's menu holds the keyboard
// ends the menu's grab: the keyboard goes where the focus went, and the
// menu is dismissed as a click elsewhere dismisses it.
TEST_F(WindowGrabs, FocusGivenToAnotherWindowEndsTheGrabOfAnOpenMenu) {
    const std::string report = dir.file("menus.out");
    View* handled = nullptr;
    View* owner = nullptr;
    openBesideAMenuClient(report, handled, owner);
    if (HasFatalFailure()) return;
    wlr_seat* seat = compositor->server().seat->wlrSeat;
    pointInto(owner, 0.8, 0.8);
    mouse->button(BTN_LEFT, true);
    mouse->button(BTN_LEFT, false);
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] {
            return test::readFile(report).find("menu shown") != std::string::npos && wlr_seat_keyboard_has_grab(seat);
        },
        10000));

    ASSERT_EQ(compositor->msg({"window-focus", handled->foreignId()}).status, 0);
    EXPECT_EQ(seat->keyboard_state.focused_surface, handled->rootSurface());
    EXPECT_FALSE(wlr_seat_keyboard_has_grab(seat));
    EXPECT_TRUE(reportSays(report, "menu done")) << test::readFile(report);
}

TEST_F(WindowGrabs, AClientsOwnMoveAndResizeRequestsStartTheSameGrabs) {
    startWith("stacking");
    View* mover = open("mover", "move");
    ASSERT_NE(mover, nullptr);
    const int x0 = mover->layoutTargetX(), y0 = mover->layoutTargetY();
    pointInto(mover, 0.5, 0.05);
    mouse->button(BTN_LEFT, true);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return std::holds_alternative<MoveGrab>(cursor().grab); }, 10000));
    // The 10 px threshold counts from the press.
    drag(90, 40);
    mouse->button(BTN_LEFT, false);
    EXPECT_TRUE(cursor().isPassthrough());
    EXPECT_EQ(mover->layoutTargetX(), x0 + 90);
    EXPECT_EQ(mover->layoutTargetY(), y0 + 40);

    View* resizer = open("resizer", "resize", WLR_EDGE_BOTTOM | WLR_EDGE_RIGHT, "100 100 0 0");
    ASSERT_NE(resizer, nullptr);
    ASSERT_TRUE(settled(resizer, 400, 300));
    const wlr_box box = resizer->targetBox();
    pointAt(box.x + box.width - 5, box.y + box.height - 5);
    mouse->button(BTN_LEFT, true);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return cursor().isResizingView(resizer); }, 10000));
    drag(60, 30);
    EXPECT_TRUE(settled(resizer, 460, 330));
    mouse->button(BTN_LEFT, false);
    EXPECT_TRUE(cursor().isPassthrough());
}

// foot, told to draw its own decorations, puts its title bar in
// subsurfaces above its main surface: the window geometry begins that far
// above the main surface. The title bar is where the geometry box begins,
// takes the pointer there, and a press and drag on it moves the window
// through foot's own move request.
TEST_F(WindowGrabs, AClientDrawnTitleBarTakesThePointerAndMovesItsWindow) {
    if (!test::haveProgram("foot")) GTEST_SKIP() << "foot is not installed";
    startWith("stacking");
    const std::string log = compositor->dir().file("foot-wayland.log");
    View* term = compositor->openFocused(
        {"sh", "-c",
         "WAYLAND_DEBUG=1 exec foot -a csd.term -o csd.preferred=client -o main.initial-window-size-pixels=600x400 2> " +
             log});
    ASSERT_NE(term, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return term->geometryBox().y < 0; }))
        << "foot draws no title bar of its own";
    const wlr_box geometry = term->geometryBox();
    const int titleHeight = -geometry.y;
    const int x0 = term->layoutTargetX(), y0 = term->layoutTargetY();

    // Halfway down the title bar, well left of its buttons.
    const double px = x0 + geometry.width * 0.3, py = y0 + titleHeight / 2.0;
    wlr_seat* seat = compositor->server().seat->wlrSeat;
    auto titleBarHasPointer = [&] {
        wlr_surface* focused = seat->pointer_state.focused_surface;
        return focused && focused != term->rootSurface() && wlr_subsurface_try_from_wlr_surface(focused) &&
               wlr_surface_get_root_surface(focused) == term->rootSurface();
    };
    // Its subsurfaces show with foot's next frames.
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        pointAt(px, py);
        mouse->move(1, 0);
        return titleBarHasPointer();
    })) << "no title-bar subsurface under the pointer at "
        << px << "," << py;
    EXPECT_NEAR(seat->pointer_state.sy, titleHeight / 2.0, 1.0) << "the title bar is not where the geometry begins";

    // foot itself was told the pointer entered its title bar.
    const std::regex mainSurface(R"(get_xdg_surface\(new id xdg_surface#\d+, wl_surface#(\d+)\))");
    const std::regex enter(R"(wl_pointer#\d+\.enter\(\d+, wl_surface#(\d+),)");
    auto enteredTitleBar = [&] {
        const std::string text = test::readFile(log);
        std::smatch main;
        if (!std::regex_search(text, main, mainSurface)) return false;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), enter); it != std::sregex_iterator(); ++it)
            if ((*it)[1] != main[1]) return true;
        return false;
    };
    EXPECT_TRUE(compositor->dispatchUntil(enteredTitleBar)) << test::readFile(log).size() << " bytes of log";

    // A press and drag there is foot's own move.
    mouse->button(BTN_LEFT, true);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return std::holds_alternative<MoveGrab>(cursor().grab); }))
        << "foot asked for no move";
    drag(90, 40);
    EXPECT_TRUE(cursor().isDraggingView(term));
    mouse->button(BTN_LEFT, false);
    EXPECT_TRUE(cursor().isPassthrough());
    EXPECT_EQ(term->layoutTargetX(), x0 + 90);
    EXPECT_EQ(term->layoutTargetY(), y0 + 40);
}

TEST_F(WindowGrabs, AGrabSurvivesItsWindowClosing) {
    startWith("scrolling");
    View* first = open("first");
    View* second = open("second");
    ASSERT_TRUE(first && second);
    pickUp(first);
    drag(200, 30);
    ASSERT_TRUE(cursor().isDraggingView(first));
    compositor->kill(pids["first"]);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedView("first") == nullptr; }));
    EXPECT_TRUE(cursor().isPassthrough());
    drag(-100, 0);
    mouse->button(BTN_LEFT, false);
    holdModifier(false);
    EXPECT_TRUE(workspace().holds(second));
    EXPECT_EQ(workspace().layout->columns().size(), 1u);
    View* third = open("third");
    EXPECT_NE(third, nullptr) << "the compositor goes on serving windows";
}

TEST_F(WindowGrabs, AGrabSurvivesItsOutputGoingAwayAndTheWindowStaysTiled) {
    startWith("scrolling");
    std::string error;
    Server& server = compositor->server();
    ASSERT_EQ(server.createHeadlessOutput("HDMI-A-1", OutputMode{800, 600, 0}, error), "HDMI-A-1") << error;
    ASSERT_TRUE(compositor->dispatchFrame());
    Output* other = server.outputFromName("HDMI-A-1");
    ASSERT_NE(other, nullptr);
    wlr_box box{};
    wlr_output_layout_get_box(server.outputLayout, other->wlrOutput, &box);
    pointAt(box.x + box.width / 2.0, box.y + box.height / 2.0);
    View* view = open("carried");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->currentOutput(), other);
    pickUp(view);
    drag(40, 40);
    ASSERT_TRUE(cursor().isDraggingView(view));
    ASSERT_TRUE(server.destroyOutput("HDMI-A-1", error)) << error;
    EXPECT_TRUE(cursor().isPassthrough());
    drag(-30, 0);
    mouse->button(BTN_LEFT, false);
    holdModifier(false);
    ASSERT_TRUE(view->mapped);
    ASSERT_NE(view->workspace, nullptr);
    EXPECT_TRUE(view->tiled);
    EXPECT_TRUE(view->workspace->holds(view)) << "the window went back into a layout";
    EXPECT_EQ(view->rootTree->node.parent, view->homeTree());
}

TEST_F(WindowGrabs, DwellingAtAStackingEdgePreviewsTheRegionAndTheDropSnapsToIt) {
    startWith("stacking");
    View* view = open("snap");
    ASSERT_NE(view, nullptr);
    const wlr_box output = compositor->server().outputs.front()->layoutBox();
    pickUp(view, 0.5, 0.1);
    dragTo(output.x + 5, output.y + output.height / 2.0);
    const auto& move = std::get<MoveGrab>(cursor().grab);
    ASSERT_TRUE(move.dropRegion.has_value());
    EXPECT_EQ(*move.dropRegion, WindowRegion::Left);
    HintRect* hint = compositor->server().insertHint_.get();
    ASSERT_TRUE(hint && hint->visible());
    const std::optional<wlr_box> region =
        view->floatingRegionBox(WindowRegion::Left, compositor->server().outputs.front()->usableArea());
    ASSERT_TRUE(region.has_value());
    EXPECT_EQ(hint->box().x, region->x);
    EXPECT_EQ(hint->box().width, region->width);
    EXPECT_EQ(hint->box().y + view->titleBarHeight(), region->y);
    mouse->button(BTN_LEFT, false);
    holdModifier(false);
    EXPECT_TRUE(view->regionActive());
    EXPECT_EQ(view->region(), WindowRegion::Left);
    EXPECT_EQ(view->layoutTargetX(), region->x);
}

TEST_F(WindowGrabs, AnEdgeSharedWithAnotherOutputOffersItsRegionOnlyAfterTheDwell) {
    // The carried window stays opaque: translucent frames over two outputs
    // take longer to draw on a loaded machine than the dwell lasts.
    startWith("stacking", "\n[appearance]\ndrag_opacity = 1.0\n");
    std::string error;
    Server& server = compositor->server();
    const wlr_box first = server.outputs.front()->layoutBox();
    ASSERT_EQ(server.createHeadlessOutput("HDMI-A-1", OutputMode{800, 600, 0}, error), "HDMI-A-1") << error;
    ASSERT_TRUE(compositor->dispatchFrame());
    wlr_box second{};
    wlr_output_layout_get_box(server.outputLayout, server.outputFromName("HDMI-A-1")->wlrOutput, &second);
    ASSERT_EQ(second.x, first.x + first.width) << "the new output lies to the right";
    View* view = open("dwell");
    ASSERT_NE(view, nullptr);
    pickUp(view, 0.5, 0.1);
    dragTo(first.x + first.width - 15, first.y + first.height / 2.0);
    const auto& move = std::get<MoveGrab>(cursor().grab);
    EXPECT_FALSE(move.dropRegion.has_value()) << "no region before the dwell";
    EXPECT_TRUE(compositor->dispatchUntil([&] { return move.dropRegion.has_value(); }, 5000));
    EXPECT_EQ(move.dropRegion.value_or(WindowRegion::Left), WindowRegion::Right);
    mouse->button(BTN_LEFT, false);
    holdModifier(false);
}

// A window carried onto another output whose workspace lays regions out by
// settings of its own (a strut here) previews the region as that workspace
// lays it out, and lands in the hint.
TEST_F(WindowGrabs, TheRegionHintOnAnotherOutputFollowsThatWorkspacesSettings) {
    startWith("stacking", "\n[appearance]\ndrag_opacity = 1.0\n\n[[workspace]]\nindex = 1\noutput = \"HDMI-A-1\"\n"
                          "\n[workspace.layout.struts]\nleft = 120\n");
    std::string error;
    Server& server = compositor->server();
    ASSERT_EQ(server.createHeadlessOutput("HDMI-A-1", OutputMode{800, 600, 0}, error), "HDMI-A-1") << error;
    ASSERT_TRUE(compositor->dispatchFrame());
    Output* other = server.outputFromName("HDMI-A-1");
    ASSERT_TRUE(other && other->workspaceGroup && other->workspaceGroup->active);
    Workspace* there = other->workspaceGroup->active;
    ASSERT_EQ(there->config.struts.left, 120);
    View* view = open("across");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->workspace, &workspace());
    const wlr_box box = other->layoutBox();
    pickUp(view, 0.5, 0.1);
    // Its right edge touches no other output: the region shows at once.
    dragTo(box.x + box.width - 5, box.y + box.height / 2.0);
    const auto& move = std::get<MoveGrab>(cursor().grab);
    ASSERT_EQ(move.dropRegion.value_or(WindowRegion::Left), WindowRegion::Right);
    HintRect* hint = server.insertHint_.get();
    ASSERT_TRUE(hint && hint->visible());
    const wlr_box shown = hint->box();
    drop();
    ASSERT_TRUE(cursor().isPassthrough());
    ASSERT_EQ(view->workspace, there);
    ASSERT_TRUE(view->regionActive());
    EXPECT_EQ(view->region(), WindowRegion::Right);
    const std::optional<wlr_box> landed = view->floatingRegionBox(WindowRegion::Right, other->usableArea());
    ASSERT_TRUE(landed.has_value());
    EXPECT_EQ(view->layoutTargetX(), landed->x);
    EXPECT_EQ(shown.x, landed->x) << "the hint showed where the window lands";
    EXPECT_EQ(shown.width, landed->width);
    EXPECT_EQ(shown.y + view->titleBarHeight(), landed->y);
}

TEST_F(WindowGrabs, TheHintShowsOnScreenWhereTheWindowWillLand) {
    if (!test::haveProgram("grim")) GTEST_SKIP() << "grim is not installed";
    const auto [first, second] = openStrip();
    ASSERT_TRUE(first && second);
    pickUp(first);
    const wlr_box target = second->targetBox();
    dragTo(target.x + target.width + 20, cursor().wlrCursor->y);
    HintRect* hint = compositor->server().insertHint_.get();
    ASSERT_TRUE(hint && hint->visible());
    // The hint in its place and the carried window drawn where it is.
    ASSERT_TRUE(
        compositor->dispatchUntil([&] { return !hint->hasActiveAnimations() && test::arrangedAndStill(workspace()); }));
    ASSERT_TRUE(compositor->dispatchFrame());
    const wlr_box box = hint->box();
    // The dragged window is drawn above the hint: only the uncovered part counts.
    const int inset = first->borderInset() + 2;
    const wlr_box covered{first->presentedBox.x - inset, first->presentedBox.y - inset,
                          first->presentedBox.width + 2 * inset, first->presentedBox.height + 2 * inset};
    const std::string shot = compositor->dir().file("hint.ppm");
    auto inside = [](const wlr_box& b, int x, int y) {
        return x >= b.x && x < b.x + b.width && y >= b.y && y < b.y + b.height;
    };
    int redInside = 0, redOutside = 0;
    for (int attempt = 0; attempt < 5 && redInside == 0; ++attempt) {
        if (compositor->run({"grim", "-t", "ppm", shot}).status != 0) continue;
        const test::Image image = test::readPpm(shot);
        redInside = redOutside = 0;
        for (int y = 0; y < image.height; y += 2)
            for (int x = 0; x < image.width; x += 2) {
                if (image.at(x, y) != 0xff0000) continue;
                (inside(box, x, y) && !inside(covered, x, y) ? redInside : redOutside) += 1;
            }
    }
    EXPECT_GT(redInside, 0) << "the hint is drawn in the insert_hint colour";
    EXPECT_EQ(redOutside, 0) << "and nowhere but in its box";
    mouse->button(BTN_LEFT, false);
    holdModifier(false);
}

TEST_F(WindowGrabs, ADraggedTabTakesItsWholeTabGroupIntoTheNewColumn) {
    startWith("scrolling");
    View* first = open("first");
    View* second = open("second");
    View* third = open("third");
    ASSERT_TRUE(first && second && third);
    Workspace& ws = workspace();
    // second and third share a tabbed column.
    ASSERT_EQ(compositor->msg({"window-consume-left"}).status, 0);
    ASSERT_EQ(compositor->msg({"column-toggle-tabbed"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return ws.layout->columns().size() == 2; }));
    ASSERT_EQ(ws.layout->columnOf(second), ws.layout->columnOf(third));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return second->tabHidden != third->tabHidden; }));
    ASSERT_TRUE(settle());
    View* shown = second->tabHidden ? third : second;
    View* hidden = shown == second ? third : second;
    pickUp(shown);
    drag(0, 30);
    ASSERT_TRUE(cursor().isDraggingView(shown));
    EXPECT_FALSE(ws.holds(hidden)) << "the group's other tab travels with the dragged one";
    ASSERT_TRUE(settle());
    // In front of the first column.
    const wlr_box box = first->targetBox();
    dragTo(box.x + box.width * 0.05, box.y + box.height / 2.0);
    drop();
    ASSERT_TRUE(ws.holds(shown));
    ASSERT_TRUE(ws.holds(hidden));
    EXPECT_EQ(ws.layout->columnOf(shown), 0);
    EXPECT_EQ(ws.layout->columnOf(hidden), 0);
    EXPECT_EQ(ws.layout->columnOf(first), 1);
    EXPECT_NE(tabGroupOf(ws.layout->columns()[0], shown), nullptr) << "still one tab group";
}

// The tabs the dragged tab lifts with it stay hidden for the whole drag:
// the arrangements made meanwhile show none of them at the group's old
// place.
TEST_F(WindowGrabs, TheTabsADraggedTabLiftsStayHiddenDuringTheDrag) {
    const auto [first, shown, hidden] = openTabbedStrip();
    ASSERT_TRUE(first);
    Workspace& ws = workspace();
    pickUp(shown);
    drag(0, 30);
    ASSERT_TRUE(cursor().isDraggingView(shown));
    ASSERT_FALSE(ws.holds(hidden));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(compositor->dispatchFrame());
    EXPECT_TRUE(hidden->tabHidden);
    EXPECT_FALSE(hidden->rootTree->node.enabled);
    EXPECT_EQ(compositor->windowEntry(hidden)["visible"], false);
    drag(-40, 0);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(hidden->tabHidden);
    EXPECT_FALSE(hidden->rootTree->node.enabled);
    drop();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(ws.holds(hidden));
    EXPECT_EQ(ws.layout->columnOf(hidden), ws.layout->columnOf(shown));
    EXPECT_TRUE(hidden->tabHidden) << "the dragged tab is still the shown one";
}

// A dragged tab whose tab group filled its column takes the column's width
// along: dropped as a new column, the group arrives as wide as it was, or
// at the full width it had.
TEST_F(WindowGrabs, ATabGroupDroppedAsANewColumnKeepsItsColumnsWidth) {
    struct Case {
        const char* name;
        std::vector<std::string> widen;
        bool fullWidth;
    };
    const Case cases[] = {
        {"a fraction", {"window-set-primary-extent", "0.8"}, false},
        {"the full width", {"window-toggle-maximize"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [first, shown, hidden] = openTabbedStrip(c.widen);
        ASSERT_TRUE(first);
        const ScrollingLayout* strip = workspace().scrollingLayout();
        ASSERT_TRUE(strip);
        const int column = strip->columnOf(shown);
        ASSERT_EQ(strip->fullWidthToggled(column), c.fullWidth);
        const double fraction = strip->widthBeneathFullWidth(column);
        if (!c.fullWidth) ASSERT_NEAR(fraction, 0.8, 1e-9);
        pickUp(shown);
        drag(0, 30);
        ASSERT_TRUE(cursor().isDraggingView(shown));
        ASSERT_TRUE(settle());
        const wlr_box box = first->targetBox();
        dragTo(box.x + box.width * 0.05, box.y + box.height / 2.0);
        drop();
        ASSERT_TRUE(settle());
        ASSERT_EQ(strip->columnOf(shown), 0);
        EXPECT_EQ(strip->columnOf(hidden), 0);
        EXPECT_NE(tabGroupOf(strip->columns()[0], shown), nullptr);
        EXPECT_EQ(strip->fullWidthToggled(0), c.fullWidth);
        EXPECT_NEAR(strip->widthBeneathFullWidth(0), fraction, 1e-9);
        TearDown();
    }
}

// A dragged tab that ends outside the layout (floated by the right button
// during the drag) sends the tabs it lifted home: to a tabbed column of
// their own, as wide as the group's was, where the group filled its column;
// above the row below the group where it did not.
TEST_F(WindowGrabs, TheTabsLiftedByATabThatFloatsGoBackToTheGroupsPlace) {
    for (const bool rowBelow : {false, true}) {
        SCOPED_TRACE(rowBelow ? "a row below the group" : "the group fills its column");
        startWith("scrolling", "[input]\nwindow_drag_toggle = \"floating\"\n");
        View* left = open("left");
        View* first = open("first");
        View* second = open("second");
        View* below = rowBelow ? open("below") : nullptr;
        View* right = open("right");
        ASSERT_TRUE(left && first && second && right && (below || !rowBelow));
        Workspace& ws = workspace();
        ScrollingLayout* strip = ws.scrollingLayout();
        ASSERT_TRUE(strip);
        ASSERT_EQ(compositor->msg({"window-focus", second->foreignId()}).status, 0);
        ASSERT_EQ(compositor->msg({"window-consume-left"}).status, 0);
        if (rowBelow) {
            ASSERT_EQ(compositor->msg({"window-focus", below->foreignId()}).status, 0);
            ASSERT_EQ(compositor->msg({"window-consume-left"}).status, 0);
            const int column = strip->columnOf(first);
            ASSERT_EQ(strip->columns()[static_cast<size_t>(column)].rows,
                      (std::vector<View*>{first, second, below}));
            ASSERT_TRUE(strip->adoptTabs(column, {TabGroup{0, 2, 1, std::nullopt}}));
            ws.markArrange(false);
            ASSERT_EQ(compositor->msg({"window-focus", second->foreignId()}).status, 0);
        } else {
            ASSERT_EQ(compositor->msg({"column-toggle-tabbed"}).status, 0);
        }
        ASSERT_EQ(compositor->msg({"window-set-primary-extent", "0.8"}).status, 0);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return first->tabHidden != second->tabHidden; }));
        ASSERT_TRUE(settle());
        View* shown = first->tabHidden ? second : first;
        View* hidden = shown == first ? second : first;
        pickUp(shown);
        drag(0, 30);
        ASSERT_TRUE(cursor().isDraggingView(shown));
        mouse->button(BTN_RIGHT, true);
        mouse->button(BTN_RIGHT, false);
        drag(0, 30);
        drop();
        ASSERT_TRUE(settle());
        EXPECT_FALSE(shown->tiled) << "the dragged tab floats";
        const int column = strip->columnOf(hidden);
        ASSERT_GE(column, 0);
        if (rowBelow) {
            EXPECT_EQ(strip->columns()[static_cast<size_t>(column)].rows, (std::vector<View*>{hidden, below}));
        } else {
            EXPECT_EQ(column, 1) << "between the columns beside it";
            EXPECT_EQ(strip->columnOf(right), 2);
            EXPECT_EQ(strip->columns()[1].rows, (std::vector<View*>{hidden}));
            EXPECT_NE(tabGroupOf(strip->columns()[1], hidden), nullptr);
        }
        EXPECT_NEAR(strip->widthBeneathFullWidth(column), 0.8, 1e-9);
        EXPECT_FALSE(hidden->tabHidden);
        TearDown();
    }
}

TEST_F(WindowGrabs, AWindowLetGoOverTheMiddleOfATabGroupJoinsIt) {
    startWith("scrolling");
    View* first = open("first");
    View* second = open("second");
    View* third = open("third");
    ASSERT_TRUE(first && second && third);
    Workspace& ws = workspace();
    ASSERT_EQ(compositor->msg({"window-consume-left"}).status, 0);
    ASSERT_EQ(compositor->msg({"column-toggle-tabbed"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return ws.layout->columns().size() == 2; }));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return second->tabHidden != third->tabHidden; }));
    ASSERT_TRUE(settle());
    View* shown = second->tabHidden ? third : second;
    pickUp(first);
    drag(0, 30);
    ASSERT_TRUE(cursor().isDraggingView(first));
    ASSERT_TRUE(settle());
    const wlr_box box = shown->targetBox();
    dragTo(box.x + box.width / 2.0, box.y + box.height / 2.0);
    const auto& move = std::get<MoveGrab>(cursor().grab);
    EXPECT_EQ(move.dropTarget.tabAnchor, shown);
    drop();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return ws.holds(first); }));
    EXPECT_EQ(ws.layout->columns().size(), 1u);
    const TabGroup* group = tabGroupOf(ws.layout->columns()[0], first);
    ASSERT_NE(group, nullptr) << "dropped into the group";
    EXPECT_EQ(group->rowCount, 3u);
}

TEST_F(WindowGrabs, AWindowDroppedOnTheEmptyMasterSideOpensTheStack) {
    startWith("master");
    View* only = open("only");
    View* second = open("second");
    ASSERT_TRUE(only && second);
    Workspace& ws = workspace();
    ASSERT_TRUE(settle());
    ASSERT_EQ(ws.layout->columns().size(), 2u);
    pickUp(second);
    drag(0, 30);
    ASSERT_TRUE(cursor().isDraggingView(second));
    ASSERT_TRUE(settle());
    const wlr_box area = ws.tiledArea();
    dragTo(area.x + area.width * 0.9, area.y + area.height / 2.0);
    const auto& move = std::get<MoveGrab>(cursor().grab);
    EXPECT_EQ(move.dropTarget.slot, -1) << "the empty side is offered as a new stack";
    drop();
    ASSERT_TRUE(ws.holds(second));
    EXPECT_EQ(ws.layout->columns().size(), 2u);
    EXPECT_NE(ws.layout->columnOf(second), ws.layout->columnOf(only));
}

TEST_F(WindowGrabs, TheOtherButtonTogglesWhereTheDraggedWindowLands) {
    startWith("scrolling", "\n[input]\nwindow_drag_toggle = \"floating\"\n");
    View* first = open("first");
    View* second = open("second");
    ASSERT_TRUE(first && second);
    pickUp(first);
    // The toggle also starts a move that waits for motion.
    mouse->button(BTN_RIGHT, true);
    mouse->button(BTN_RIGHT, false);
    auto& move = std::get<MoveGrab>(cursor().grab);
    EXPECT_FALSE(move.pending);
    EXPECT_EQ(move.target, DragTarget::Floating);
    drag(40, 40);
    drop();
    EXPECT_FALSE(first->tiled) << "dropped as a floating window";
    EXPECT_FALSE(workspace().holds(first));
    EXPECT_TRUE(workspace().holds(second));
}

TEST_F(WindowGrabs, AFootWindowMovesBetweenColumnsWithTheModifierDrag) {
    if (!test::haveProgram("foot")) GTEST_SKIP() << "foot is not installed";
    startWith("scrolling");
    pid_t pid = 0;
    View* term = compositor->openFocused({"foot", "-a", "term"}, &pid);
    View* other = open("other");
    ASSERT_TRUE(term && other);
    Workspace& ws = workspace();
    ASSERT_TRUE(settle());
    ASSERT_EQ(ws.layout->columnOf(term), 0);
    pickUp(term);
    drag(0, 30);
    ASSERT_TRUE(settle());
    const wlr_box box = other->targetBox();
    dragTo(box.x + box.width + 20, box.y + box.height / 2.0);
    drop();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return ws.holds(term); }));
    EXPECT_EQ(ws.layout->columnOf(term), 1);
    EXPECT_EQ(ws.layout->columnOf(other), 0);
    EXPECT_EQ(compositor->focusedView(), term);
}

TEST_F(WindowGrabs, AWindowCarriedByAClientsDragFollowsThePointerAndStaysWhereItIsDropped) {
    startWith("stacking");
    const std::string out = dir.file("drag.out");
    const auto [source, torn] = openCarriedTab(out);
    ASSERT_TRUE(source && torn);
    pointInto(source);
    mouse->button(BTN_LEFT, true);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return cursor().toplevelDragActive; }, 10000));
    EXPECT_TRUE(cursor().isDraggingView(torn));
    drag(150, 120);
    const double x = cursor().wlrCursor->x, y = cursor().wlrCursor->y;
    EXPECT_EQ(torn->layoutTargetX(), static_cast<int>(x) - 20);
    EXPECT_EQ(torn->layoutTargetY(), static_cast<int>(y) - 20);
    // Over the desktop, away from both windows.
    const wlr_box output = compositor->server().outputs.front()->layoutBox();
    const wlr_box other = source->targetBox();
    // Away from both windows, where the carried one fits whole.
    const double dropX = other.x > output.width / 2 ? output.x + 80 : output.x + output.width - 400;
    dragTo(dropX, output.y + output.height - 300);
    const int landedX = torn->layoutTargetX(), landedY = torn->layoutTargetY();
    mouse->button(BTN_LEFT, false);
    EXPECT_TRUE(
        compositor->dispatchUntil([&] { return test::readFile(out).find("finished") != std::string::npos; }, 10000))
        << test::readFile(out);
    EXPECT_NE(test::readFile(out).find("performed"), std::string::npos);
    EXPECT_EQ(test::readFile(out).find("cancelled"), std::string::npos);
    EXPECT_TRUE(cursor().isPassthrough());
    EXPECT_FALSE(cursor().toplevelDragActive);
    ASSERT_TRUE(torn->mapped);
    EXPECT_EQ(torn->layoutTargetX(), landedX) << "the window stays where it was released";
    EXPECT_EQ(torn->layoutTargetY(), landedY);
}

// A window that a client's drag brings in shows under the pointer at once,
// without the opening animation that other windows get.
TEST_F(WindowGrabs, AWindowAClientsDragBringsInOpensWithoutAnimation) {
    startWith("stacking");
    Config& cfg = configStore().config;
    cfg.animation.enabled = true;
    cfg.animation.windows_in.enabled = true;
    cfg.animation.windows_in.style = "popin";
    cfg.animation.windows_in.scale = 0.5;
    cfg.animation.windows_in.duration_ms = 5000;
    cfg.animation.windows_in.curve = AnimationCurve::fromEasing(Easing::Linear);
    const std::string out = dir.file("drag.out");
    compositor->spawn({GRAB_CLIENT, "tabs", "tear", "0", "1", "1", "0", "0"}, out);
    View* source = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return (source = compositor->mappedView("tabs")) != nullptr; }));
    // An ordinary window opens animated.
    EXPECT_TRUE(source->openingActive());
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !source->openingActive(); }, 10000));
    pointInto(source);
    mouse->button(BTN_LEFT, true);
    View* torn = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return (torn = compositor->mappedView("tabs-torn")) != nullptr; }))
        << test::readFile(out);
    EXPECT_TRUE(cursor().isDraggingView(torn));
    EXPECT_FALSE(torn->openingActive());
    EXPECT_DOUBLE_EQ(torn->fade.current, 1.0);
    mouse->button(BTN_LEFT, false);
}

// A window carried by a client's drag does not hide the frame beneath it
// from the pointer, as it does not hide the windows beneath: the close
// button of the window under the pointer shows the pointer on it.
TEST_F(WindowGrabs, TheFrameBeneathAWindowThatAClientsDragCarriesShowsThePointerOnIt) {
    startWith("stacking", R"(
[appearance.title_bar]
mode = "forced"

[[window_rule]]
match.app_id = "^beneath$"
default_position = { x = 600, y = 400, anchor = "top_left" }

[[window_rule]]
match.app_id = "^tabs$"
default_position = { x = 40, y = 40, anchor = "top_left" }
)");
    View* beneath = open("beneath");
    ASSERT_NE(beneath, nullptr);
    const std::string out = dir.file("drag.out");
    const auto [source, torn] = openCarriedTab(out);
    ASSERT_TRUE(source && torn);
    ASSERT_GT(beneath->titleBarHeight(), 0);
    // The middle of the close button in the title bar of the window beneath.
    const wlr_box box = beneath->targetBox();
    const double barY = box.y - beneath->titleBarHeight() / 2.0;
    double closeX = -1;
    for (int x = box.x; x < box.x + box.width && closeX < 0; ++x)
        if (beneath->ssdFramePointAt(x, barY).first == static_cast<uint8_t>(SsdFramePart::Close)) closeX = x + 4;
    ASSERT_GE(closeX, 0);
    ASSERT_EQ(beneath->ssdFramePointAt(closeX, barY).first, static_cast<uint8_t>(SsdFramePart::Close));

    pointInto(source);
    mouse->button(BTN_LEFT, true);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return cursor().toplevelDragActive; }, 10000));
    dragTo(closeX, barY);
    drag(1, 0, 1);
    const wlr_box carried = torn->targetBox();
    ASSERT_TRUE(carried.x < closeX + 1 && closeX + 1 < carried.x + carried.width && carried.y < barY &&
                barY < carried.y + carried.height)
        << "the carried window covers the button";
    EXPECT_EQ(cursor().hoveredFrameView, beneath);
    mouse->button(BTN_LEFT, false);
    EXPECT_TRUE(
        compositor->dispatchUntil([&] { return test::readFile(out).find("finished") != std::string::npos; }, 10000));
}

// While a client's drag carries a window, a second button goes to the drag:
// it does not toggle where the window lands, and the drop lands it where the
// drag aimed from the start.
TEST_F(WindowGrabs, APressDuringAClientsWindowDragGoesToTheDragNotToTheDropTarget) {
    startWith("scrolling", "\n[input]\nwindow_drag_toggle = \"floating\"\n");
    const std::string out = dir.file("drag.out");
    const auto [source, torn] = openCarriedTab(out);
    ASSERT_TRUE(source && torn);
    pointInto(source);
    mouse->button(BTN_LEFT, true);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return cursor().toplevelDragActive; }, 10000));
    drag(120, 60);
    const auto* move = std::get_if<MoveGrab>(&cursor().grab);
    ASSERT_NE(move, nullptr);
    const DragTarget aimed = move->target;
    wlr_seat* seat = compositor->server().seat->wlrSeat;
    ASSERT_NE(seat->drag, nullptr);

    mouse->button(BTN_RIGHT, true);
    move = std::get_if<MoveGrab>(&cursor().grab);
    ASSERT_NE(move, nullptr) << "the press ended the window's drag";
    EXPECT_EQ(move->target, aimed) << "the press toggled where the window lands";
    EXPECT_EQ(seat->pointer_state.button_count, 2u) << "the press did not reach the drag";
    mouse->button(BTN_RIGHT, false);
    EXPECT_TRUE(cursor().toplevelDragActive);
    drag(40, 40);
    mouse->button(BTN_LEFT, false);
    EXPECT_TRUE(
        compositor->dispatchUntil([&] { return test::readFile(out).find("finished") != std::string::npos; }, 10000))
        << test::readFile(out);
    EXPECT_TRUE(cursor().isPassthrough());
    ASSERT_TRUE(torn->mapped);
    EXPECT_EQ(torn->tiled, aimed == DragTarget::IntoLayout);
}

// A window carried by a client's drag over a window that locks the pointer
// does not give that window the pointer: the grab owns it until the drop.
TEST_F(WindowGrabs, NoPointerLockActivatesWhileAClientsDragCarriesAWindow) {
    startWith("scrolling");
    const std::string locks = dir.file("lock.out");
    compositor->spawn({CONSTRAINT_CLIENT, "locker", "lock"}, locks);
    View* locker = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return (locker = compositor->mappedView("locker")) != nullptr; }));
    const std::string out = dir.file("drag.out");
    const auto [source, torn] = openCarriedTab(out);
    ASSERT_TRUE(source && torn);
    pointInto(source);
    ASSERT_EQ(cursor().activeConstraint, nullptr);
    auto locksTaken = [&] {
        std::istringstream in(test::readFile(locks));
        size_t taken = 0;
        for (std::string line; std::getline(in, line);) taken += line == "locked";
        return taken;
    };
    const size_t before = locksTaken();
    mouse->button(BTN_LEFT, true);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return cursor().toplevelDragActive; }, 10000));
    // Over the locking window, which the carried window does not hide from
    // the pointer.
    const wlr_box box = locker->targetBox();
    dragTo(box.x + box.width / 2.0, box.y + box.height / 2.0);
    drag(5, 5);
    wlr_surface* surface = nullptr;
    double sx = 0, sy = 0;
    ASSERT_EQ(
        compositor->server().focusManager->viewAt(cursor().wlrCursor->x, cursor().wlrCursor->y, &surface, &sx, &sy),
        locker);
    // The locking window has read all it was sent, a lock with the rest.
    ASSERT_TRUE(compositor->roundTrip(*locker));
    EXPECT_EQ(cursor().activeConstraint, nullptr);
    EXPECT_EQ(locksTaken(), before) << test::readFile(locks);
    mouse->button(BTN_LEFT, false);
    EXPECT_TRUE(
        compositor->dispatchUntil([&] { return test::readFile(out).find("finished") != std::string::npos; }, 10000));
}

TEST_F(WindowGrabs, ADragAndDropCarriesTheDataFromOneClientToAnother) {
    ASSERT_TRUE(dropBetweenClients("drop")) << test::readFile(dropSent);
    EXPECT_TRUE(reportSays(dropReceived, "received torn")) << test::readFile(dropReceived);
    EXPECT_TRUE(reportSays(dropSent, "finished")) << test::readFile(dropSent);
    EXPECT_EQ(test::readFile(dropSent).find("cancelled"), std::string::npos) << test::readFile(dropSent);
    EXPECT_EQ(compositor->server().seat->wlrSeat->drag, nullptr);
}

// A drag holds the keyboard while it lasts: focus that goes nowhere (the
// switch to an empty workspace) or to another window (a focus action) leaves
// it running, and it drops where the pointer takes it afterwards.
TEST_F(WindowGrabs, ADragOutlastsTheFocusChangesOfAWorkspaceSwitch) {
    startWith("scrolling");
    dropSent = dir.file("source.out");
    dropReceived = dir.file("target.out");
    std::tie(dropSource, dropTarget) = openDragPair("drop", dropSent, dropReceived);
    ASSERT_NE(dropSource, nullptr);
    wlr_seat* seat = compositor->server().seat->wlrSeat;
    pointInto(dropSource);
    mouse->button(BTN_LEFT, true);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return seat->drag != nullptr; }, 10000));

    ASSERT_EQ(compositor->msg({"workspace-switch", "2"}).status, 0);
    ASSERT_TRUE(compositor->dispatchQueued());
    EXPECT_NE(seat->drag, nullptr) << test::readFile(dropSent);
    ASSERT_EQ(compositor->msg({"workspace-switch", "1"}).status, 0);
    ASSERT_TRUE(settle());
    ASSERT_NE(seat->drag, nullptr) << test::readFile(dropSent);
    ASSERT_EQ(compositor->msg({"window-focus", dropTarget->foreignId()}).status, 0);
    ASSERT_TRUE(dropTarget->foreignActivated());
    ASSERT_NE(seat->drag, nullptr) << test::readFile(dropSent);

    const wlr_box box = dropTarget->targetBox();
    dragTo(box.x + box.width / 2.0, box.y + box.height / 2.0);
    mouse->button(BTN_LEFT, false);
    EXPECT_TRUE(reportSays(dropReceived, "received torn")) << test::readFile(dropReceived);
    EXPECT_TRUE(reportSays(dropSent, "finished")) << test::readFile(dropSent);
    EXPECT_EQ(test::readFile(dropSent).find("cancelled"), std::string::npos) << test::readFile(dropSent);
}

TEST_F(WindowGrabs, ARefusedDragWithoutASourceLeavesTheDropBeforeItToFinish) {
    ASSERT_TRUE(dropBetweenClients("late")) << test::readFile(dropSent);
    wlr_seat* seat = compositor->server().seat->wlrSeat;
    ASSERT_TRUE(reportSays(dropReceived, "dropped")) << test::readFile(dropReceived);
    ASSERT_EQ(seat->drag, nullptr);
    ASSERT_NE(seat->drag_source, nullptr) << "the dropped source waits for the target to read it";

    // Another client asks for a drag without a source and with a serial no
    // press gave, while the target has not read the drop yet.
    ASSERT_EQ(compositor->run({HOSTILE_CLIENT, "--case", "drag-without-source"}).status, 0);
    EXPECT_EQ(test::readFile(dropSent).find("cancelled"), std::string::npos) << test::readFile(dropSent);

    // The target reads the drop at its next press.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedView("hostile") == nullptr; }, 10000));
    ASSERT_TRUE(settle());
    pointInto(dropTarget);
    mouse->button(BTN_LEFT, true);
    mouse->button(BTN_LEFT, false);
    EXPECT_TRUE(reportSays(dropReceived, "received torn")) << test::readFile(dropReceived);
    EXPECT_TRUE(reportSays(dropSent, "finished")) << test::readFile(dropSent);
}

TEST_F(WindowGrabs, WithDoubleClicksWatchedARightPressWaitsForMoreThanEightPixels) {
    startWith("stacking", "\n[input]\nmod_right_double_click = \"maximize\"\n");
    View* view = open("pending");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(settled(view, 400, 300));
    pointInto(view, 0.9, 0.9);
    holdModifier(true);
    mouse->button(BTN_RIGHT, true);
    ASSERT_TRUE(std::holds_alternative<PendingResizeGrab>(cursor().grab));
    mouse->move(8, 8);
    EXPECT_TRUE(std::holds_alternative<PendingResizeGrab>(cursor().grab)) << "8 px on both axes stays pending";
    mouse->move(0.5, 0);
    EXPECT_TRUE(std::holds_alternative<FloatingResizeGrab>(cursor().grab));
    drag(40, 0);
    EXPECT_TRUE(settled(view, 440, 300)) << "only the motion after the start counts";
    mouse->button(BTN_RIGHT, false);

    // Two clicks without motion within 300 ms maximize the window.
    pointInto(view);
    for (int click = 0; click < 2; ++click) {
        mouse->button(BTN_RIGHT, true);
        mouse->button(BTN_RIGHT, false);
    }
    holdModifier(false);
    EXPECT_TRUE(cursor().isPassthrough());
    EXPECT_TRUE(
        compositor->dispatchUntil([&] { return view->floatingMaximized() || view->scheduledMaximized(); }, 5000));
}

// The motion that takes the pointer past the eight pixels resizes already:
// the window follows every pixel of the drag from there on.
TEST_F(WindowGrabs, TheMotionThatEndsTheWaitOfARightPressResizesTheWindow) {
    struct Case {
        double dx, dy;
        int width, height;
    };
    const Case cases[] = {{12, 0, 412, 300}, {0, 15, 400, 315}, {-9, 9, 391, 309}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        startWith("stacking", "\n[input]\nmod_right_double_click = \"maximize\"\n");
        View* view = open("crossing");
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(settled(view, 400, 300));
        pointInto(view, 0.9, 0.9);
        holdModifier(true);
        mouse->button(BTN_RIGHT, true);
        ASSERT_TRUE(std::holds_alternative<PendingResizeGrab>(cursor().grab));
        mouse->move(c.dx, c.dy);
        ASSERT_TRUE(std::holds_alternative<FloatingResizeGrab>(cursor().grab));
        EXPECT_TRUE(settled(view, c.width, c.height)) << "the crossing motion did not resize";
        drag(20, 20);
        EXPECT_TRUE(settled(view, c.width + 20, c.height + 20));
        mouse->button(BTN_RIGHT, false);
        holdModifier(false);
        TearDown();
    }
}

TEST_F(WindowGrabs, AModifierRightDoubleClickCountsWithinEightPixelsOnEachAxis) {
    struct Case {
        double dx, dy;
        bool maximizes;
    };
    const Case cases[] = {{8, 8, true}, {-8, 8, true}, {8.5, 0, false}, {0, -8.5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        startWith("stacking", "\n[input]\nmod_right_double_click = \"maximize\"\n");
        View* view = open("twice");
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(settled(view, 400, 300));
        pointInto(view);
        holdModifier(true);
        mouse->button(BTN_RIGHT, true);
        mouse->button(BTN_RIGHT, false);
        mouse->move(c.dx, c.dy);
        mouse->button(BTN_RIGHT, true);
        mouse->button(BTN_RIGHT, false);
        holdModifier(false);
        EXPECT_TRUE(cursor().isPassthrough());
        // Arranged after the clicks, a maximized window on its area.
        ASSERT_TRUE(settle());
        EXPECT_EQ(view->floatingMaximized() || view->scheduledMaximized(), c.maximizes);
        TearDown();
    }
}

TEST_F(WindowGrabs, TheMainModifierTurnsThePointerIntoAMoveOrResizeHandle) {
    startWith("stacking");
    View* view = open("handle");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(settled(view, 400, 300));
    const wlr_box box = view->targetBox();
    struct Case {
        double x, y;
        const char* image;
    };
    const Case cases[] = {
        {box.x + box.width / 2.0, box.y + box.height / 2.0, "grab"},
        {box.x + box.width - 5.0, box.y + box.height - 5.0, "se-resize"},
        {box.x + 5.0, box.y + box.height / 2.0, "w-resize"},
    };
    for (const Case& c : cases) {
        pointAt(c.x, c.y);
        holdModifier(true);
        EXPECT_TRUE(cursor().compositorCursorActive);
        EXPECT_EQ(cursor().compositorCursorName, c.image);
        holdModifier(false);
        EXPECT_FALSE(cursor().compositorCursorActive) << "the client's image comes back";
    }
    pointInto(view);
    holdModifier(true);
    mouse->button(BTN_LEFT, true);
    EXPECT_EQ(cursor().compositorCursorName, "grabbing");
    drop();
}

// A button held in a window and let go near its right edge ends no grab:
// the image is worked out again at the release, not only at the next
// motion: the frame's resize band beside the window gives its resize image,
// and with the main modifier held the window's own band inside its edge
// does.
TEST_F(WindowGrabs, AReleaseNearAWindowsEdgeShowsItsResizeImage) {
    if (!test::haveProgram("foot")) GTEST_SKIP() << "foot is not installed";
    startWith("stacking", "[appearance.title_bar]\nmode = \"on\"\n");
    View* view = openFoot("edge");
    ASSERT_NE(view, nullptr);
    ASSERT_GT(view->titleBarHeight(), 0) << "foot draws no server-side frame";
    struct Case {
        bool modifier;
        double fromRightEdge;
    };
    for (const Case& c : {Case{false, 3.0}, Case{true, -5.0}}) {
        pointInto(view);
        mouse->button(BTN_LEFT, true);
        if (c.modifier) holdModifier(true);
        const wlr_box box = view->targetBox();
        pointAt(box.x + box.width + c.fromRightEdge, box.y + box.height / 2.0);
        mouse->button(BTN_LEFT, false);
        EXPECT_TRUE(cursor().compositorCursorActive) << "modifier " << c.modifier;
        EXPECT_EQ(cursor().compositorCursorName, "e-resize") << "modifier " << c.modifier;
        if (c.modifier) holdModifier(false);
    }
}

TEST_F(WindowGrabs, TheSourceOfAToplevelDragCannotBecomeTheClipboard) {
    startWith("stacking");
    pid_t pid = 0;
    View* view = compositor->openFocused({GRAB_CLIENT, "select", "select", "0", "1", "1", "0", "0"}, &pid);
    ASSERT_NE(view, nullptr);
    pointInto(view);
    mouse->button(BTN_LEFT, true);
    mouse->button(BTN_LEFT, false);
    std::optional<int> status;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return (status = compositor->exitStatus(pid)).has_value(); }, 10000));
    EXPECT_EQ(*status, 7) << "the client got a protocol error";
    EXPECT_EQ(compositor->server().seat->wlrSeat->selection_source, nullptr);
}

} // namespace
