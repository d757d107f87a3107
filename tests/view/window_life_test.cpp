// Windows coming and going with real clients: a window that unmaps and maps
// again keeps its workspace, minimizing is offered and told to taskbars, new
// windows take others out of fullscreen as the layout asks, launches open
// where they were made (a workspace or a scratchpad), rules summon
// scratchpads, a maximize asked for before mapping is answered and opened
// in where it may be, and focus follows the pointer after a close.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "frame_point.hpp"
#include "live_compositor.hpp"
#include "server/scene.hpp"
#include "test_devices.hpp"
#include "test_pointer.hpp"

extern "C" {
#include <linux/input-event-codes.h>
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_xdg_shell.h>
}

#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "layout/layout.hpp"
#include "output/output.hpp"
#include "scratchpad/scratchpad_manager.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

using namespace halvoren;
using halvoren::test::LiveCompositor;

namespace {

std::vector<std::string> foot(const std::string& appId) {
    return {"foot", "-a", appId, "-o", "main.initial-window-size-pixels=600x400"};
}

class WindowLife : public ::testing::Test {
protected:
    void start(const std::string& text, std::vector<const char*> programs = {"foot"}, bool animations = false) {
        for (const char* program : programs)
            if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
        dir.write("config.toml", text);
        const std::string file = dir.file("config.toml");
        compositor = std::make_unique<LiveCompositor>([file, animations] {
            test::loadConfigWithoutAnimations(file);
            configStore().config.animation.enabled = animations;
        });
    }

    Server& server() { return compositor->server(); }
    WorkspaceGroup& group() { return *server().outputs.front()->workspaceGroup; }

    View* waitFor(const std::string& appId) {
        View* found = nullptr;
        compositor->dispatchUntil([&] { return (found = compositor->mappedView(appId)) != nullptr; });
        return found;
    }
    View* open(const std::vector<std::string>& argv, const std::string& appId) {
        pids[appId] = compositor->spawn(argv);
        return waitFor(appId);
    }
    // Starts the remap client, with the words that change how it opens;
    // what it prints goes to a file of its own.
    View* openRemap(const std::string& appId, const std::vector<std::string>& words = {}) {
        std::vector<std::string> argv{REMAP_CLIENT, appId};
        argv.insert(argv.end(), words.begin(), words.end());
        pids[appId] = compositor->spawn(argv, report(appId));
        return waitFor(appId);
    }
    bool reported(const std::string& appId, const std::string& line) {
        const std::vector<std::string> lines = reportLines(appId);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    std::string report(const std::string& appId) { return dir.file(appId + ".out"); }
    std::vector<std::string> reportLines(const std::string& appId) {
        std::istringstream in(test::readFile(report(appId)));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    int act(const std::vector<std::string>& words) { return compositor->msg(words).status; }

    test::TempDir dir{"brivel-window-life"};
    std::unique_ptr<LiveCompositor> compositor;
    std::map<std::string, pid_t> pids;
};

// A client that unmaps its window and maps it again gets it back on its own
// workspace, which comes back in with the focus the window takes; the
// window stays a member of that workspace meanwhile.
TEST_F(WindowLife, AWindowMappedAgainComesBackOnItsOwnWorkspace) {
    start("[layout]\nmode = \"scrolling\"\n", {});
    View* view = openRemap("comeback");
    ASSERT_NE(view, nullptr);
    Workspace* home = view->workspace;
    ASSERT_NE(home, nullptr);
    // A second window keeps the dynamic workspace, which would go with its
    // last mapped window.
    View* company = openRemap("company");
    ASSERT_NE(company, nullptr);
    ASSERT_EQ(company->workspace, home);
    ASSERT_EQ(act({"workspace-switch", "2"}), 0);
    Workspace* other = group().active;
    ASSERT_NE(other, home);

    // An urgent window that leaves the screen is urgent no more.
    view->setUrgent(true);
    ASSERT_TRUE(home->urgent);
    ::kill(pids["comeback"], SIGUSR1);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !view->mapped; }));
    EXPECT_FALSE(view->urgent);
    EXPECT_FALSE(home->urgent);
    EXPECT_EQ(view->workspace, home);
    EXPECT_EQ(home->layout->columnOf(view), -1);
    ::kill(pids["comeback"], SIGUSR1);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->mapped; }));
    EXPECT_EQ(view->workspace, home);
    EXPECT_GE(home->layout->columnOf(view), 0);
    // It takes the focus as a new window would, which brings its workspace in.
    EXPECT_EQ(group().active, home);
    EXPECT_FALSE(other->active);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return view->presented() && compositor->focusedView() == view; }));
}

// Effects an action set on a window at run time end with its mapping: mapped
// again, it shows the configured border effect and no window effect, as a
// new window does, and a border effect it had switched off shows again.
TEST_F(WindowLife, EffectsSetAtRunTimeEndWithTheMapping) {
    dir.write("ring.frag", "vec4 border(vec2 uv) { return vec4(0.0, 1.0, 0.0, 1.0); }\n");
    dir.write("glow.frag", "vec4 border(vec2 uv) { return vec4(1.0, 0.0, 1.0, 1.0); }\n");
    dir.write("red.frag", "vec4 window(vec2 uv) { return vec4(1.0, 0.0, 0.0, 1.0); }\n");
    start(R"([layout]
mode = "scrolling"
[effects]
border = "ring"
[effects.preset.ring]
kind = "border"
shader = "ring.frag"
[effects.preset.glow]
kind = "border"
shader = "glow.frag"
[effects.preset.red]
kind = "window"
shader = "red.frag"
)",
          {});
    View* view = openRemap("effects-remap");
    ASSERT_NE(view, nullptr);
    // The only window's entry of the windows query.
    const auto entry = [&] {
        const test::ProcessResult listed = compositor->run({BRIVELWC_BIN, "windows", "--json"});
        const nlohmann::json windows = nlohmann::json::parse(listed.out, nullptr, false);
        return windows.is_array() && windows.size() == 1 ? windows[0] : nlohmann::json::object();
    };
    const auto remap = [&] {
        ::kill(pids["effects-remap"], SIGUSR1);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return !view->mapped; }));
        ::kill(pids["effects-remap"], SIGUSR1);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return view->mapped && compositor->focusedView() == view; }));
    };
    struct Case {
        const char* what;
        std::vector<std::vector<std::string>> actions;
    };
    const Case cases[] = {
        {"set", {{"effect-border-set", "glow"}, {"effect-window-set", "red"}}},
        {"switched off", {{"effect-border-toggle"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == view; }));
        for (const auto& action : c.actions) ASSERT_EQ(act(action), 0) << action.front();
        const nlohmann::json before = entry();
        ASSERT_TRUE(before.contains("border_effect")) << before.dump();
        ASSERT_TRUE(before["border_effect"]["source"] == "runtime" || before["border_effect"]["suppressed"] == true)
            << before.dump();
        remap();
        const nlohmann::json after = entry();
        ASSERT_TRUE(after.contains("border_effect")) << after.dump();
        EXPECT_EQ(after["border_effect"]["source"], "default") << after.dump();
        EXPECT_EQ(after["border_effect"]["name"], "ring") << after.dump();
        EXPECT_EQ(after["border_effect"]["suppressed"], false) << after.dump();
        EXPECT_EQ(after["window_effect"]["source"], "default") << after.dump();
        EXPECT_EQ(after["window_effect"]["name"], "") << after.dump();
    }
}

// A pin that fullscreen set aside ends with the mapping: a window mapped
// again, made fullscreen and taken out of it stays unpinned.
TEST_F(WindowLife, APinFullscreenSetAsideEndsWithTheMapping) {
    start("[layout]\nmode = \"scrolling\"\n", {});
    View* view = openRemap("pinned-full");
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(act({"window-toggle-pinned"}), 0);
    ASSERT_TRUE(view->pinned());
    ASSERT_EQ(act({"window-toggle-fullscreen"}), 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->scheduledFullscreen() && !view->pinned(); }));
    ::kill(pids["pinned-full"], SIGUSR1);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !view->mapped; }));
    ::kill(pids["pinned-full"], SIGUSR1);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->mapped && compositor->focusedView() == view; }));
    ASSERT_FALSE(view->pinned());
    for (const bool fullscreen : {true, false}) {
        if (view->scheduledFullscreen() != fullscreen) {
            ASSERT_EQ(act({"window-toggle-fullscreen"}), 0);
        }
        ASSERT_TRUE(compositor->dispatchUntil([&] { return view->scheduledFullscreen() == fullscreen; }));
    }
    EXPECT_FALSE(view->pinned());
    EXPECT_TRUE(view->tiled);
}

// Each input of whether a window is shown keeps its scene tree to the rule
// as it is set, with no call after it: its workspace shown or not, a slide
// or a scratchpad fade carrying it out of sight (which shows only what
// nothing keeps hidden), minimizing, its tab and its pin. A pinned window
// shows whatever its workspace does; the workspace's word is kept for when
// the pin ends.
TEST_F(WindowLife, EveryInputOfTheShownRuleKeepsTheSceneToIt) {
    start("[layout]\nmode = \"scrolling\"\n", {});
    pids["kept"] = compositor->spawn({SIZED_CLIENT, "kept", "300", "200", "300", "200"});
    View* view = waitFor("kept");
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(view->tiled);
    struct Step {
        const char* what;
        std::function<void(View&)> change;
        bool shown;
    };
    const Step steps[] = {
        {"mapped", [](View&) {}, true},
        {"workspace hidden", [](View& v) { v.setOnActiveWorkspace(false); }, false},
        {"sliding out", [](View& v) { v.setSlidingWithWorkspace(true); }, true},
        {"slide over", [](View& v) { v.setSlidingWithWorkspace(false); }, false},
        {"fading out", [](View& v) { v.setFadingOutOfScratchpad(true); }, true},
        {"fade over", [](View& v) { v.setFadingOutOfScratchpad(false); }, false},
        {"workspace shown", [](View& v) { v.setOnActiveWorkspace(true); }, true},
        {"minimized", [](View& v) { v.setMinimized(true); }, false},
        {"minimized and sliding", [](View& v) { v.setSlidingWithWorkspace(true); }, false},
        {"restored while sliding", [](View& v) { v.setMinimized(false); }, true},
        {"slide over again", [](View& v) { v.setSlidingWithWorkspace(false); }, true},
        {"behind its tab", [](View& v) { v.setTabHidden(true); }, false},
        {"its tab shown", [](View& v) { v.setTabHidden(false); }, true},
        {"pinned", [](View& v) { v.setPinned(true, View::Focus::Keep); }, true},
        {"pinned, workspace hidden", [](View& v) { v.setOnActiveWorkspace(false); }, true},
        {"unpinned on its hidden workspace", [](View& v) { v.setPinned(false, View::Focus::Keep); }, false},
    };
    for (const Step& step : steps) {
        step.change(*view);
        EXPECT_EQ(view->shown() || view->sceneShown(), step.shown) << step.what;
        EXPECT_EQ(view->rootTree->node.enabled, step.shown) << step.what;
    }
    // The pin kept the workspace's word instead of dropping it.
    EXPECT_FALSE(view->onActiveWorkspace());
}

// A press on the frame of a window that is still drawn while it leaves the
// screen (its workspace sliding out, its scratchpad fading it out) does
// nothing to it: the title bar neither focuses it, which would switch its
// workspace back in, nor starts a move; its close button does not close it.
TEST_F(WindowLife, APressOnTheFrameOfAWindowLeavingTheScreenDoesNothing) {
    start(R"([layout]
mode = "stacking"

[appearance.title_bar]
mode = "on"

[animation.windows_in]
enabled = false

[animation.workspaces]
duration_ms = 5000

[animation.scratchpad]
duration_ms = 5000

[[scratchpad]]
name = "term"

[[window_rule]]
match.app_id = "^leaving-member$"
default_scratchpad = "term"
)",
          {}, true);
    compositor->declareWorkspaces(2);
    Cursor& cursor = *server().cursor;
    test::TestPointer mouse(server(), "test mouse");
    // A point of the window's frame on the part, once it is drawn there.
    auto pointOf = [&](View* view, SsdFramePart part) { return test::framePoint(cursor, view, part); };
    auto pressAt = [&](std::pair<double, double> point) {
        cursor.warpTo(point.first, point.second);
        mouse.button(BTN_LEFT, true);
        mouse.button(BTN_LEFT, false);
    };

    // Sliding out with its workspace.
    View* sliding = openRemap("leaving-slide");
    ASSERT_NE(sliding, nullptr);
    Workspace* home = sliding->workspace;
    std::optional<std::pair<double, double>> bar;
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        return compositor->focusedView() == sliding && !sliding->positionAnimating() &&
               (bar = pointOf(sliding, SsdFramePart::TitleBar));
    }));
    Workspace* second = group().workspaces[1].get();
    group().activate(second, true);
    ASSERT_TRUE(sliding->sceneShown() && !sliding->shown()) << "still drawn, sliding out";
    EXPECT_EQ(cursor.frameAt(bar->first, bar->second).view, nullptr);
    pressAt(*bar);
    EXPECT_EQ(group().active, second);
    EXPECT_NE(compositor->focusedView(), sliding);
    EXPECT_FALSE(server().cursor->isDraggingView(sliding));
    EXPECT_EQ(home->group->active, second);

    // Fading out of its scratchpad.
    pids["leaving-member"] = compositor->spawn({REMAP_CLIENT, "leaving-member"}, report("leaving-member"));
    View* member = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        member = compositor->mappedView("leaving-member");
        return member && server().scratchpads->contains(member);
    }));
    ASSERT_TRUE(server().scratchpads->summon("term", &group().output, member));
    std::optional<std::pair<double, double>> close;
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        return !server().scratchpads->hasActiveAnimations() && (close = pointOf(member, SsdFramePart::Close));
    }));
    server().scratchpads->setVisible("term", false, ScratchpadManager::Fade::Animated);
    ASSERT_TRUE(member->sceneShown() && !member->shown()) << "still drawn, fading out";
    EXPECT_EQ(cursor.frameAt(close->first, close->second).view, nullptr);
    // What the client was told before has reached it.
    ASSERT_TRUE(compositor->roundTrip(*member));
    ASSERT_TRUE(member->sceneShown() && !member->shown()) << "still fading out";
    const auto configures = [&] {
        const std::vector<std::string> lines = reportLines("leaving-member");
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& line) { return line.starts_with("configure"); });
    };
    const auto before = configures();
    pressAt(*close);
    // A configure sent after the release reaches the client after any close
    // the release sent it, which ends it.
    wlr_xdg_surface_schedule_configure(member->toplevel->base);
    const pid_t client = pids["leaving-member"];
    std::optional<int> ended;
    ASSERT_TRUE(
        compositor->dispatchUntil([&] { return (ended = compositor->exitStatus(client)) || configures() > before; }));
    EXPECT_FALSE(ended) << "closed";
}

// The first configure tells a new window the size and states it will open
// with, as the mapping will place it: its tile less the title bar,
// fullscreen by rule or for being alone, maximized by rule, or a size of its
// own choice when it goes into a scratchpad.
TEST_F(WindowLife, TheFirstConfigurePredictsHowTheWindowOpens) {
    start(R"([layout]
mode = "scrolling"

[layout.scrolling]
default_extent_fraction = 0.5

[appearance.title_bar]
mode = "on"
height = 30

[[scratchpad]]
name = "term"

[[window_rule]]
match.app_id = "^first-scratch$"
default_scratchpad = "term"

[[window_rule]]
match.app_id = "^first-full$"
default_fullscreen = true

[[window_rule]]
match = { app_id = "^first-alone$", is_alone = true }
default_fullscreen = true

[[window_rule]]
match.app_id = "^first-max$"
default_maximize = true

[[window_rule]]
match.app_id = "^first-edges$"
default_maximize_to_edges = true
)",
          {});
    struct Case {
        const char* appId;
        const char* states; // what follows the size on the first configure line
        bool clientSized;
    };
    const Case cases[] = {
        {"first-plain", "", false},         {"first-full", " fullscreen", false}, {"first-alone", " fullscreen", false},
        {"first-max", " maximized", false}, {"first-scratch", "", true},    {"first-edges", "", false},
    };
    for (const Case& c : cases) {
        View* view = openRemap(c.appId);
        ASSERT_NE(view, nullptr) << c.appId;
        // Settled: the client has drawn the size it was last asked for.
        ASSERT_TRUE(compositor->drawn(*view)) << c.appId;
        std::string first;
        for (const std::string& line : reportLines(c.appId))
            if (first.empty() && line.starts_with("configure")) first = line;
        const wlr_box g = view->geometryBox();
        const std::string expected =
            c.clientSized ? std::string("configure 0 0")
                          : "configure " + std::to_string(g.width) + " " + std::to_string(g.height) + c.states;
        EXPECT_EQ(first, expected) << c.appId;
        if (std::string(c.states).find("fullscreen") != std::string::npos) {
            EXPECT_TRUE(view->currentFullscreen()) << c.appId;
        }
        compositor->kill(pids[c.appId]);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedView(c.appId) == nullptr; }));
    }
}

// A window whose rule opens it maximized beside two others is told, on its
// first configure, the size of the tile it then gets: the full width of its
// column in the strip; in the split tree the half it takes of the focused
// window's leaf once the maximize has widened that leaf to the widest share
// of the split beside it, not the half of the leaf as it stands, and with
// "new_toward_cursor" the half the pointer picks: resting over the upper
// half of the focused window, the pointer puts the new window above, which
// the widened leaf then splits into its left half. An odd gap gives the two
// halves of a split different widths, so that the size of the other half
// would show.
TEST_F(WindowLife, AWindowOpeningMaximizedIsToldTheSizeOfItsMaximizedTile) {
    struct Case {
        const char* mode;
        bool towardPointer;
    };
    for (const Case& c : {Case{"scrolling", false}, Case{"dwindle", false}, Case{"dwindle", true}}) {
        SCOPED_TRACE(std::string(c.mode) + (c.towardPointer ? " toward the pointer" : ""));
        start(std::string("[layout]\nmode = \"") + c.mode + R"("
gap = 9

[layout.dwindle]
new_toward_cursor = )" +
                  (c.towardPointer ? "true" : "false") +
                  R"(

[[window_rule]]
match.app_id = "^wide-"
default_maximize = true
)",
              {});
        // Each arranged in (a window may draw the size its first configure
        // foretold before the layout has placed it).
        View* beside = nullptr;
        for (const char* appId : {"left", "right"}) {
            beside = openRemap(appId);
            ASSERT_NE(beside, nullptr);
            ASSERT_TRUE(compositor->drawn(*beside));
            ASSERT_TRUE(compositor->dispatchUntil([&] { return !beside->workspace->arrangePending; }));
        }
        const nlohmann::json focused = compositor->windowEntry(beside);
        wlr_cursor_warp(server().cursor->wlrCursor, nullptr, focused["x"].get<int>() + focused["w"].get<int>() / 2,
                        focused["y"].get<int>() + focused["h"].get<int>() / 4);
        const std::string appId = std::string("wide-") + c.mode;
        View* view = openRemap(appId);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(compositor->drawn(*view));
        ASSERT_TRUE(view->tiled);
        ASSERT_TRUE(view->scheduledMaximized());
        std::string first;
        for (const std::string& line : reportLines(appId))
            if (first.empty() && line.starts_with("configure")) first = line;
        const wlr_box g = view->geometryBox();
        EXPECT_EQ(first, "configure " + std::to_string(g.width) + " " + std::to_string(g.height) + " maximized");
        if (c.towardPointer) {
            const Layout& layout = *view->workspace->layout;
            EXPECT_LT(layout.columnOf(view), layout.columnOf(beside)) << "the pointer put it above";
        }
        compositor.reset();
        pids.clear();
    }
}

// A client that asks to be maximized after its first configure, before it
// maps: with "honor_restored_maximize" the configure that answers tells it
// the maximized size and state it opens in, as a first configure would;
// without it the answer leaves it as it was, and it opens unmaximized.
TEST_F(WindowLife, AMaximizeAskedForBeforeMappingIsAnsweredAsAFirstConfigure) {
    struct Case {
        bool honour;
        const char* appId;
    };
    for (const Case& c : {Case{true, "late-honoured"}, Case{false, "late-pending"}}) {
        SCOPED_TRACE(c.appId);
        start(std::string("[layout]\nmode = \"scrolling\"\n\n[general]\nhonor_restored_maximize = ") +
                  (c.honour ? "true" : "false") + "\n",
              {});
        pids[c.appId] = compositor->spawn({REMAP_CLIENT, c.appId, "maximize-late"}, report(c.appId));
        View* view = waitFor(c.appId);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(compositor->drawn(*view));
        // The last configure before the first buffer, which the client drew.
        std::string answer;
        bool asked = false;
        for (const std::string& line : reportLines(c.appId)) {
            if (line == "mapped") break;
            if (line == "asked maximized") asked = true;
            if (asked && line.starts_with("configure")) answer = line;
        }
        ASSERT_TRUE(asked);
        const std::string full = std::to_string(view->scheduledSize().first) + " " +
                                 std::to_string(view->scheduledSize().second) + " maximized";
        if (c.honour) {
            EXPECT_EQ(answer, "configure " + full);
            EXPECT_TRUE(view->scheduledMaximized());
        } else {
            EXPECT_EQ(answer.find("maximized"), std::string::npos) << answer;
            EXPECT_FALSE(view->scheduledMaximized());
        }
        compositor.reset();
        pids.clear();
    }
}

// A client that asks for fullscreen before it maps, after its first
// configure or before it, is told fullscreen at its output's size before
// its first buffer, as a first configure tells it, and opens fullscreen. One
// that goes into a scratchpad opens there as a floating member and is not
// told fullscreen.
TEST_F(WindowLife, AFullscreenAskedForBeforeMappingIsAnsweredAsAFirstConfigure) {
    struct Case {
        const char* appId;
        const char* asks; // the remap client's word
        bool fullscreen;
    };
    start(R"([layout]
mode = "scrolling"

[[scratchpad]]
name = "term"

[[window_rule]]
match.app_id = "-pad$"
default_scratchpad = "term"
default_focused = true
)",
          {});
    const Case cases[] = {
        {"late-full", "fullscreen-late", true},
        {"late-full-pad", "fullscreen-late", false},
        {"early-full", "fullscreen", true},
        {"early-full-pad", "fullscreen", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appId);
        View* view = openRemap(c.appId, {c.asks});
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(compositor->roundTrip(*view));
        // The last configure before the first buffer, which the client drew.
        std::string answer;
        bool asked = std::string(c.asks) == "fullscreen";
        for (const std::string& line : reportLines(c.appId)) {
            if (line == "mapped") break;
            if (line == "asked fullscreen") asked = true;
            if (asked && line.starts_with("configure")) answer = line;
        }
        ASSERT_TRUE(asked);
        const wlr_box output = server().outputs.front()->layoutBox();
        if (c.fullscreen) {
            EXPECT_EQ(answer, "configure " + std::to_string(output.width) + " " + std::to_string(output.height) +
                                  " fullscreen");
        } else {
            EXPECT_EQ(answer.find("fullscreen"), std::string::npos) << answer;
        }
        EXPECT_EQ(view->scheduledFullscreen(), c.fullscreen);
        EXPECT_EQ(compositor->windowEntry(view).value("fullscreen", !c.fullscreen), c.fullscreen);
        EXPECT_EQ(server().scratchpads->contains(view), !c.fullscreen);
        compositor->kill(pids[c.appId]);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedView(c.appId) == nullptr; }));
    }
}

// A client that asks to be maximized before it maps, with and without
// "honor_restored_maximize", on a workspace whose client maximize goes to
// the edges or to the column, with rules that maximize it, leave it be or
// send it into a scratchpad: only a window placed on a workspace opens
// maximized, by the client's wish or by its rule; under the wish a rule's
// maximize says whether the column beneath the edges is maximized too.
TEST_F(WindowLife, AWindowOpensMaximizedOnlyOnAWorkspaceAndTheRuleDecidesTheColumnBeneathTheEdges) {
    struct Case {
        const char* appId;
        bool honour;
        const char* clientMaximize;
        bool scratchpad;
        bool toEdges;
        bool columnMaximized;
    };
    const Case cases[] = {
        {"open-unmax-edges", true, "edges", false, true, false}, // the edges over a column left as it was
        {"open-max-edges", true, "edges", false, true, true},    // the edges over a maximized column
        {"open-pad", true, "column", true, false, false},        // the wish is not honoured in a scratchpad
        {"open-max-pad", false, "column", true, false, false},   // nor the rule
        {"open-plain", true, "column", false, false, true},      // the wish maximizes the column
        {"open-max", false, "column", false, false, true},       // so does the rule
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appId);
        start(std::string("[general]\nhonor_restored_maximize = ") + (c.honour ? "true" : "false") +
                  "\n\n[layout]\nmode = \"scrolling\"\nclient_maximize = \"" + c.clientMaximize + R"("

[layout.scrolling]
default_extent_fraction = 0.5

[[scratchpad]]
name = "term"

[[window_rule]]
match.app_id = "^open-max"
default_maximize = true

[[window_rule]]
match.app_id = "^open-unmax"
default_maximize = false

[[window_rule]]
match.app_id = "-pad$"
default_scratchpad = "term"
)",
              {});
        pids[c.appId] = compositor->spawn({REMAP_CLIENT, c.appId, "maximize-late"}, report(c.appId));
        View* view = waitFor(c.appId);
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(compositor->drawn(*view));
        ASSERT_EQ(server().scratchpads->contains(view), c.scratchpad);
        EXPECT_EQ(view->maximizedToEdges, c.toEdges);
        EXPECT_FALSE(view->floatingMaximized());
        bool columnMaximized = false;
        if (view->tiled && view->workspace) {
            const int column = view->workspace->layout->columnOf(view);
            ASSERT_GE(column, 0);
            // Maximized, the column spans the whole width; the edges alone
            // leave it at its default half.
            columnMaximized = view->workspace->layout->widthFraction(column) == 1.0;
        }
        EXPECT_EQ(columnMaximized, c.columnMaximized);
        if (!c.scratchpad) {
            EXPECT_TRUE(view->tiled);
            EXPECT_TRUE(view->scheduledMaximized());
        }
        compositor.reset();
        pids.clear();
    }
}

// A client that asks to leave fullscreen while its window is not activated
// has the request parked: only an activation of the window within 0.75 s
// takes the window out of fullscreen. Focus given any other way (an action,
// a click) leaves it fullscreen, and the request stays parked for an
// activation.
TEST_F(WindowLife, AParkedUnfullscreenIsAppliedOnlyByAnActivation) {
    struct Case {
        const char* appId;
        std::vector<FocusReason> reasons; // the focus given back, in order
        bool leaves;
    };
    const Case cases[] = {
        {"parked-action", {FocusReason::Directional}, false},
        {"parked-click", {FocusReason::PointerPress}, false},
        {"parked-activated", {FocusReason::XdgActivation}, true},
        {"parked-then-activated", {FocusReason::Directional, FocusReason::ForeignActivation}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appId);
        start("[layout]\nmode = \"stacking\"\n", {});
        View* view = openRemap(c.appId, {"unfullscreen-unfocused"});
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == view; }));
        ASSERT_EQ(act({"window-toggle-fullscreen"}), 0);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return view->currentFullscreen(); }));
        View* other = openRemap("other");
        ASSERT_NE(other, nullptr);
        server().focusManager->focusView(other, FocusReason::Directional);
        ASSERT_FALSE(view->scheduledActivated());
        // Told it is no longer activated, the client asks to leave.
        ASSERT_TRUE(compositor->dispatchUntil([&] { return reported(c.appId, "asked unfullscreen"); }));
        const auto asked = std::chrono::steady_clock::now();
        ASSERT_TRUE(compositor->roundTrip(*view));
        ASSERT_TRUE(view->scheduledFullscreen()) << "parked, not applied";
        for (FocusReason reason : c.reasons) server().focusManager->focusView(view, reason);
        const bool inTime = std::chrono::steady_clock::now() - asked < std::chrono::milliseconds(700);
        ASSERT_EQ(compositor->focusedView(), view);
        ASSERT_TRUE(compositor->caughtUp(*view));
        // Within the time the request is honoured only by an activation.
        if (inTime || !c.leaves) {
            EXPECT_EQ(view->scheduledFullscreen(), !c.leaves);
        }
        compositor.reset();
        pids.clear();
    }
}

// With "honor_restored_maximize" a client that asks to be maximized and
// fullscreen before it maps opens fullscreen, and its tile on a workspace
// whose client maximize is the column's is maximized beneath: out of
// fullscreen it is a maximized column, not an ordinary tile.
TEST_F(WindowLife, AMaximizeAskedForBesideFullscreenIsTheColumnsOnceFullscreenEnds) {
    start(R"([general]
honor_restored_maximize = true

[layout]
mode = "scrolling"
client_maximize = "column"

[layout.scrolling]
default_extent_fraction = 0.5
)",
          {});
    View* view = openRemap("both", {"maximize", "fullscreen"});
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return view->currentFullscreen(); }));
    ASSERT_TRUE(view->tiled);
    ASSERT_EQ(act({"window-toggle-fullscreen"}), 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !view->currentFullscreen(); }));
    ASSERT_TRUE(compositor->settle(*view));
    const int column = view->workspace->layout->columnOf(view);
    ASSERT_GE(column, 0);
    EXPECT_TRUE(view->workspace->layout->isFullWidth(column));
    EXPECT_TRUE(view->scheduledMaximized());
    EXPECT_FALSE(view->maximizedToEdges);
}

// Minimizing is offered to a client only once its mapped window can be
// minimized: a floating window, not in the first configure.
TEST_F(WindowLife, MinimizeIsOfferedOnlyToAMappedWindowThatCanBeMinimized) {
    start("[layout]\nmode = \"scrolling\"\n\n[[window_rule]]\nmatch.app_id = \"^floaty$\"\ndefault_floating = true\n",
          {});
    ASSERT_NE(openRemap("floaty"), nullptr);
    View* tiles = openRemap("tiles");
    ASSERT_NE(tiles, nullptr);
    constexpr const char* kMinimize = " 4";
    auto offers = [](const std::string& line) {
        return line.starts_with("capabilities") && (line + " ").find(std::string(kMinimize) + " ") != std::string::npos;
    };
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        const std::vector<std::string> lines = reportLines("floaty");
        return std::any_of(lines.begin(), lines.end(), offers);
    })) << test::readFile(report("floaty"));
    const std::vector<std::string> lines = reportLines("floaty");
    ASSERT_TRUE(lines.front().starts_with("capabilities")) << lines.front();
    EXPECT_FALSE(offers(lines.front())) << lines.front();
    // Whatever the tile was told before a configure reaches it first.
    ASSERT_TRUE(compositor->caughtUp(*tiles));
    const std::vector<std::string> told = reportLines("tiles");
    ASSERT_TRUE(std::ranges::any_of(told, [](const std::string& line) { return line.starts_with("capabilities"); }))
        << test::readFile(report("tiles"));
    for (const std::string& line : told) EXPECT_FALSE(offers(line)) << line;
}

// Taskbars see a minimized window as minimized and restored again, and can
// minimize it themselves.
TEST_F(WindowLife, TaskbarsSeeAWindowMinimizedAndRestored) {
    start("[layout]\nmode = \"scrolling\"\n\n[[window_rule]]\nmatch.app_id = \"^floaty$\"\ndefault_floating = true\n",
          {"foot", "wlrctl"});
    View* view = open(foot("floaty"), "floaty");
    ASSERT_NE(view, nullptr);
    ASSERT_FALSE(view->tiled);
    auto wlrctl = [&](const char* state) {
        return compositor->run({"wlrctl", "toplevel", "find", "app_id:floaty", std::string("state:") + state}).status;
    };
    EXPECT_EQ(wlrctl("unminimized"), 0);
    ASSERT_EQ(act({"window-minimize", view->foreignId()}), 0);
    ASSERT_TRUE(view->minimized);
    EXPECT_EQ(wlrctl("minimized"), 0);
    ASSERT_EQ(act({"window-restore-minimized"}), 0);
    ASSERT_FALSE(view->minimized);
    EXPECT_EQ(wlrctl("unminimized"), 0);
    EXPECT_NE(wlrctl("minimized"), 0);
    // A taskbar's own request.
    ASSERT_EQ(compositor->run({"wlrctl", "toplevel", "minimize", "app_id:floaty"}).status, 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return view->minimized; }));
    EXPECT_EQ(wlrctl("minimized"), 0);
}

// With [layout] new_exits_fullscreen naming its kind, a window that opens on
// a workspace takes the fullscreen window there out of fullscreen; tiled
// newcomers only outside the scrolling layout.
TEST_F(WindowLife, NewWindowsEndFullscreenAsTheLayoutSays) {
    const std::string rules = "\n[[window_rule]]\nmatch.app_id = \"^new-float$\"\ndefault_floating = true\n"
                              "\n[[window_rule]]\nmatch.app_id = \"^new-pinned$\"\ndefault_pinned = true\n";
    start("[layout]\nmode = \"dwindle\"\n" + rules, {});
    View* holder = open({SIZED_CLIENT, "holder", "0", "0", "0", "0"}, "holder");
    ASSERT_NE(holder, nullptr);
    struct Case {
        const char* mode;
        const char* scope; // empty: the key is left out
        const char* newcomer;
        bool exits;
    };
    const Case cases[] = {
        {"dwindle", "", "new-tiled", false},
        {"dwindle", "", "new-float", false},
        {"dwindle", "", "new-pinned", false},
        {"dwindle", "\"tiled\"", "new-tiled", true},
        {"dwindle", "\"tiled\"", "new-float", false},
        {"dwindle", "\"tiled\"", "new-pinned", false},
        {"dwindle", "\"floating\"", "new-tiled", false},
        {"dwindle", "\"floating\"", "new-float", true},
        {"dwindle", "\"floating\"", "new-pinned", false},
        {"dwindle", "\"pinned\"", "new-float", false},
        {"dwindle", "\"pinned\"", "new-pinned", true},
        {"dwindle", "[\"tiled\", \"pinned\"]", "new-tiled", true},
        {"dwindle", "[\"tiled\", \"pinned\"]", "new-float", false},
        {"dwindle", "\"all\"", "new-float", true},
        {"master", "\"tiled\"", "new-tiled", true},
        {"scrolling", "\"tiled\"", "new-tiled", false},
        {"scrolling", "\"all\"", "new-float", true},
    };
    for (const Case& c : cases) {
        std::string text = std::string("[layout]\nmode = \"") + c.mode + "\"\n";
        if (*c.scope) text += std::string("new_exits_fullscreen = ") + c.scope + "\n";
        ASSERT_EQ(compositor->reloadWith(text + rules), "") << c.scope;
        if (!holder->scheduledFullscreen()) {
            server().focusManager->focusView(holder, FocusReason::Directional);
            ASSERT_EQ(act({"window-toggle-fullscreen"}), 0);
        }
        ASSERT_TRUE(compositor->dispatchUntil([&] { return holder->currentFullscreen(); })) << c.scope;
        View* newcomer = open({SIZED_CLIENT, c.newcomer, "0", "0", "0", "0"}, c.newcomer);
        ASSERT_NE(newcomer, nullptr) << c.newcomer;
        EXPECT_EQ(newcomer->workspace, holder->workspace) << c.newcomer;
        EXPECT_EQ(!holder->scheduledFullscreen(), c.exits) << c.mode << " " << c.scope << " " << c.newcomer;
        compositor->kill(pids[c.newcomer]);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedView(c.newcomer) == nullptr; }));
    }
}

// A window launched by a keybinding on the second workspace opens there
// after the user has gone on to the third, and leaves the third in front.
TEST_F(WindowLife, AWindowLaunchedByAKeybindingOpensWhereItWasLaunched) {
    start("[layout]\nmode = \"scrolling\"\n\n[keybinds]\n\"Mod+Return\" = \"spawn sleep 1; exec foot -a launched\"\n");
    test::TestKeyboard keyboard(server(), "user keyboard");
    ASSERT_NE(open(foot("first"), "first"), nullptr);
    View* second = open(foot("second"), "second");
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(act({"window-move-to-workspace", "2"}), 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return group().workspaces.size() == 3; }));
    ASSERT_EQ(act({"workspace-switch", "2"}), 0);
    Workspace* launchedFrom = group().active;
    ASSERT_EQ(second->workspace, launchedFrom);

    keyboard.key(KEY_LEFTMETA, true);
    keyboard.tap(KEY_ENTER);
    keyboard.key(KEY_LEFTMETA, false);
    ASSERT_EQ(act({"workspace-switch", "3"}), 0);
    Workspace* third = group().active;
    ASSERT_NE(third, launchedFrom);

    View* launched = waitFor("launched");
    ASSERT_NE(launched, nullptr);
    EXPECT_EQ(launched->workspace, launchedFrom);
    EXPECT_EQ(group().active, third);
    EXPECT_NE(compositor->focusedView(), launched);
}

constexpr const char* kScratchpads = R"([layout]
mode = "scrolling"

[[scratchpad]]
name = "term"

[[window_rule]]
match.app_id = "^sp-quiet$"
default_scratchpad = "term"

[[window_rule]]
match.app_id = "^sp-loud$"
default_scratchpad = "term"
default_focused = true
)";

// A window that a rule sends into a scratchpad is only admitted, unless the
// rule also wants it focused: then its scratchpad is brought up with it.
TEST_F(WindowLife, ARuleThatFocusesAScratchpadWindowSummonsItsScratchpad) {
    start(kScratchpads);
    ASSERT_NE(open(foot("base"), "base"), nullptr);
    ScratchpadManager& scratchpads = *server().scratchpads;
    Output* output = server().outputs.front().get();
    View* quiet = open(foot("sp-quiet"), "sp-quiet");
    ASSERT_NE(quiet, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return scratchpads.contains(quiet); }));
    ASSERT_TRUE(compositor->caughtUp(*quiet));
    EXPECT_EQ(scratchpads.activeOn(output), "");
    EXPECT_NE(compositor->focusedView(), quiet);

    View* loud = open(foot("sp-loud"), "sp-loud");
    ASSERT_NE(loud, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return scratchpads.contains(loud); }));
    EXPECT_TRUE(compositor->dispatchUntil([&] { return scratchpads.activeOn(output) == "term"; }));
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == loud; }));
}

// A program launched while a scratchpad is shown opens in that scratchpad.
TEST_F(WindowLife, AWindowLaunchedFromAShownScratchpadJoinsIt) {
    start(kScratchpads);
    ScratchpadManager& scratchpads = *server().scratchpads;
    Output* output = server().outputs.front().get();
    View* loud = open(foot("sp-loud"), "sp-loud");
    ASSERT_NE(loud, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return scratchpads.activeOn(output) == "term"; }));
    ASSERT_EQ(act({"spawn", "foot -a joined -o main.initial-window-size-pixels=600x400"}), 0);
    View* joined = waitFor("joined");
    ASSERT_NE(joined, nullptr);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return scratchpads.nameFor(joined) == "term"; }));
    EXPECT_EQ(joined->workspace, nullptr);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == joined; }));
}

// With focus following the pointer, closing the window under a resting
// pointer focuses the window the closed gap brings under it, not the one
// the layout would pick.
TEST_F(WindowLife, AfterACloseFocusGoesToTheWindowNowUnderThePointer) {
    start("[layout]\nmode = \"scrolling\"\n\n[layout.scrolling]\ndefault_extent_fraction = 0.3\n"
          "center_underfull_strip = false\n\n[input.focus]\nfollows_mouse = true\n");
    test::TestPointer mouse(server(), "test mouse");
    View* left = open(foot("left"), "left");
    View* middle = open(foot("middle"), "middle");
    View* right = open(foot("right"), "right");
    ASSERT_TRUE(left && middle && right);
    Workspace* workspace = middle->workspace;
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        workspace->flushArrange();
        const wlr_box l = workspace->presentedTiledBox(left);
        const wlr_box m = workspace->presentedTiledBox(middle);
        const wlr_box r = workspace->presentedTiledBox(right);
        return l.width > 0 && l.x < m.x && m.x < r.x && r.x + r.width <= 1280;
    }));
    const wlr_box m = workspace->presentedTiledBox(middle);
    wlr_cursor* cursor = server().cursor->wlrCursor;
    mouse.move(m.x + m.width / 2 - cursor->x, m.y + m.height / 2 - cursor->y);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == middle; }));
    ASSERT_EQ(workspace->focusReplacementForRemoval(middle), left);

    compositor->kill(pids["middle"]);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedView("middle") == nullptr; }));
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == right; }));
    EXPECT_EQ(workspace->focused, right);
}

// The floating size and place that a tiled window's rules give are used
// when it floats.
TEST_F(WindowLife, ATiledWindowFloatsAtTheSizeAndPlaceOfItsRules) {
    start("[layout]\nmode = \"scrolling\"\n\n[[window_rule]]\nmatch.app_id = \"^later$\"\n"
          "default_floating_size_px = { width = 500, height = 350 }\n"
          "default_position = { x = 40, y = 30, anchor = \"top_left\" }\n");
    View* view = open(foot("later"), "later");
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->tiled);
    ASSERT_EQ(act({"window-toggle-floating", view->foreignId()}), 0);
    ASSERT_FALSE(view->tiled);
    EXPECT_TRUE(compositor->dispatchUntil([&] {
        const wlr_box g = view->geometryBox();
        return g.width == 500 && g.height == 350;
    }));
    const wlr_box area = view->floatingUsableArea();
    EXPECT_EQ(view->layoutTargetX(), area.x + 40);
    EXPECT_EQ(view->layoutTargetY(), area.y + 30);
    // It is used once.
    EXPECT_FALSE(view->pendingFloatingPlacement());
}

// A pinned window belongs to whichever workspace of its output is active.
TEST_F(WindowLife, APinnedWindowFollowsTheActiveWorkspace) {
    start("[layout]\nmode = \"scrolling\"\n");
    ASSERT_NE(open(foot("base"), "base"), nullptr);
    View* pinned = open(foot("pinned"), "pinned");
    ASSERT_NE(pinned, nullptr);
    ASSERT_EQ(act({"window-toggle-pinned"}), 0);
    ASSERT_TRUE(pinned->pinned());
    ASSERT_EQ(act({"workspace-switch", "2"}), 0);
    Workspace* second = group().active;
    EXPECT_EQ(pinned->workspace, second);
    EXPECT_EQ(compositor->windowEntry(pinned)["workspace"], second->id);
    ASSERT_EQ(act({"workspace-switch", "1"}), 0);
    EXPECT_EQ(pinned->workspace, group().active);
}

// A configure counts as settled once the client has committed it or a later
// one, across the wrap of the 32-bit serial.
TEST_F(WindowLife, AConfigureIsSettledByItsOwnOrALaterCommit) {
    start("[layout]\nmode = \"scrolling\"\n", {});
    View* view = openRemap("serials");
    ASSERT_NE(view, nullptr);
    uint32_t& committed = view->toplevel->base->current.configure_serial;
    const uint32_t kept = committed;
    struct Case {
        uint32_t committed;
        uint32_t asked;
        bool settled;
    };
    const Case cases[] = {
        {100, 100, true}, {101, 100, true}, {99, 100, false}, {5, 0xfffffff0u, true}, {0xfffffff0u, 5, false},
    };
    for (const Case& c : cases) {
        committed = c.committed;
        EXPECT_EQ(view->configureSettled(c.asked), c.settled) << c.committed << " " << c.asked;
    }
    committed = kept;
}

// An activation that arrives before a window maps is kept for the mapping;
// an untrusted one never takes the place of a trusted one.
TEST_F(WindowLife, AnUntrustedEarlyActivationNeverReplacesATrustedOne) {
    start("[layout]\nmode = \"scrolling\"\n", {});
    View* view = openRemap("early");
    ASSERT_NE(view, nullptr);
    struct Case {
        std::vector<bool> requests;
        bool trusted;
    };
    const Case cases[] = {
        {{true, false}, true},
        {{false, true}, true},
        {{false, false}, false},
        {{false}, false},
    };
    for (const Case& c : cases) {
        view->dropDeferredActivation();
        for (bool trusted : c.requests) view->deferActivation(trusted);
        EXPECT_EQ(view->deferredActivation(), c.trusted ? DeferredActivation::Trusted : DeferredActivation::Untrusted);
    }
    view->dropDeferredActivation();
}

} // namespace
