// Window states of real terminals on the headless server, driven through
// the control channel (`brivelwc msg`) and the built-in chords typed with
// wtype, and checked with the window queries: fullscreen, maximize,
// floating with its placement, the windows a stacking layout floated tiled
// again, pinning, minimizing, moving, regions, close and kill, the clients'
// own state requests, and the error answers.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>

#include <sys/wait.h>

#include <nlohmann/json.hpp>

#include "live_compositor.hpp"
#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_xdg_shell.h>
}

#include "config/config_change.hpp"
#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "keybinds/default_keybinds.hpp"
#include "layout/layout.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

using namespace halvoren;
using halvoren::test::LiveCompositor;

namespace {

// The headless output is 1280 x 720; the default gap 8 and border 2 make
// the outer inset 10 and the tile spacing 12.
constexpr int kOutputWidth = 1280;
constexpr int kOutputHeight = 720;

std::vector<std::string> foot(std::vector<std::string> extra = {}) {
    std::vector<std::string> argv{"foot", "-o", "main.initial-window-size-pixels=700x500"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    return argv;
}

// The width foot opens at, and a half of the output's tiled width.
constexpr int kOpeningWidth = 700;
constexpr int kHalfWidth = (kOutputWidth - 20 - 12) / 2;

// Where a window ends, in its output: its maximize flags and its box but
// the x, which the strip's centring decides.
struct StateEnd {
    bool maximized;
    bool toEdges;
    int y, w, h;
};

// A state a floating window is put into before it is tiled, and what the
// window must end as.
struct FloatingStateCase {
    const char* what;
    std::vector<std::string> state;  // puts the floating window into it
    std::vector<std::string> toggle; // the one more toggle on the tile
    bool byHandToo;                  // a scrolling workspace has the state
    StateEnd tiled;                  // tiled with the state (without it by hand: at the width it floated at)
    StateEnd toggled;                // after the one more toggle
    bool floatsMaximized;            // floated again: maximized, else in the box it had before the state
};

// A way into the strip and out of it again.
struct TilingWay {
    const char* what;
    LayoutMode opensIn;
    std::vector<std::string> tile;
    std::vector<std::string> floatAgain;
    const char* beside = nullptr; // the second output
};

// The window's entry at each end of one way there and back.
struct TilingEnds {
    nlohmann::json before; // floating, before the state
    int floating = 0;      // the floating width as it was tiled
    nlohmann::json tiled, toggled, floatedAgain;
};

class WindowStates : public ::testing::Test {
protected:
    void start(LayoutMode mode, const std::function<void(Config&)>& tweak = {}) {
        for (const char* program : {"foot", "wtype"})
            if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
        compositor = std::make_unique<LiveCompositor>([&] {
            Config& cfg = configStore().config;
            cfg.keybinds = defaultKeybinds();
            cfg.layout.mode = mode;
            if (tweak) tweak(cfg);
        });
    }

    bool waitForMapped(size_t count) {
        return compositor->dispatchUntil([&] { return compositor->mappedViews().size() == count; });
    }

    // Opens a terminal and waits until it is mapped; null after the
    // deadline.
    View* launch(std::vector<std::string> extra = {}) {
        const std::vector<View*> before = compositor->mappedViews();
        pids.push_back(compositor->spawn(foot(std::move(extra))));
        if (!waitForMapped(before.size() + 1)) return nullptr;
        for (View* view : compositor->mappedViews())
            if (std::find(before.begin(), before.end(), view) == before.end()) return view;
        return nullptr;
    }

    // Opens a terminal and waits until it is mapped and drawn at the size
    // it was given.
    View* open(std::vector<std::string> extra = {}) {
        View* view = launch(std::move(extra));
        return view && compositor->drawn(*view) ? view : nullptr;
    }

    // `brivelwc msg` with its error output folded into the answer.
    test::ProcessResult msg(const std::vector<std::string>& words) { return compositor->msg(words); }

    // Runs an action that must succeed.
    void action(std::vector<std::string> words) {
        const std::string text = words.front();
        test::ProcessResult result = msg(std::move(words));
        EXPECT_EQ(result.status, 0) << text << ": " << result.out;
    }

    nlohmann::json query(const std::string& command) {
        test::ProcessResult result = compositor->run({BRIVELWC_BIN, command, "--json"});
        EXPECT_EQ(result.status, 0) << command;
        return nlohmann::json::parse(result.out, nullptr, false);
    }

    nlohmann::json windowOf(const View* view) {
        for (const auto& entry : query("windows"))
            if (entry["id"] == view->foreignId()) return entry;
        return nullptr;
    }

    // Holds the main modifier and a key for `holdMs`.
    int chord(const std::string& key, int holdMs = 50) {
        return compositor
            ->run(
                {"wtype", "-s", "1500", "-M", "logo", "-P", key, "-s", std::to_string(holdMs), "-p", key, "-m", "logo"})
            .status;
    }


    // The output under the pointer is the one the actions work on.
    void pointAt(const Output* output) {
        ASSERT_NE(output, nullptr);
        const wlr_box box = output->layoutBox();
        compositor->server().cursor->warpTo(box.x + box.width / 2.0, box.y + box.height / 2.0);
    }

    // A second output of the same size, whose shown workspace scrolls. The
    // pointer stays on the first: the window opens there, and the first
    // swap starts there.
    void openScrollingOutput(const char* name) {
        WorkspaceConfig shown;
        shown.output = name;
        shown.index = 1;
        shown.layout.mode = LayoutMode::Scrolling;
        configStore().config.workspace.push_back(shown);
        const test::ProcessResult created = compositor->run(
            {BRIVELWC_BIN, "output-create", name, std::to_string(kOutputWidth) + "x" + std::to_string(kOutputHeight)});
        ASSERT_EQ(created.status, 0) << created.out;
        Output* side = nullptr;
        ASSERT_TRUE(compositor->dispatchUntil([&] {
            side = compositor->server().outputFromName(name);
            return side && side->workspaceGroup && side->workspaceGroup->active &&
                   side->workspaceGroup->active->mode == LayoutMode::Scrolling;
        }));
        pointAt(compositor->server().outputs.front().get());
    }

    // On a compositor of its own: a window opened (and floated, by hand),
    // put into the state, tiled the way given, toggled once more and floated
    // again, with its entry at each end.
    TilingEnds tileAndFloatAgain(const FloatingStateCase& c, const TilingWay& way, bool byHand) {
        TilingEnds end;
        compositor.reset();
        start(way.opensIn);
        if (!compositor) return end;
        compositor->declareWorkspaces(3, {{2, LayoutMode::Scrolling}});
        if (way.beside) openScrollingOutput(way.beside);
        if (HasFatalFailure()) return end;
        View* view = open();
        if (!view) return end;
        if (byHand) {
            action({"window-toggle-floating"});
            EXPECT_TRUE(compositor->drawn(*view));
        }
        end.before = windowOf(view);
        if (!byHand || c.byHandToo) {
            action(c.state);
            EXPECT_TRUE(compositor->drawn(*view));
        }
        end.floating = windowOf(view)["w"];
        action(way.tile);
        EXPECT_TRUE(compositor->dispatchUntil([&] { return view->tiled; }));
        // A swap leaves the window on the other output: the pointer goes
        // on with it there.
        if (way.beside) pointAt(view->currentOutput());
        EXPECT_TRUE(compositor->drawn(*view));
        end.tiled = windowOf(view);
        action(c.toggle);
        EXPECT_TRUE(compositor->drawn(*view));
        end.toggled = windowOf(view);
        action(way.floatAgain);
        EXPECT_TRUE(compositor->dispatchUntil([&] { return !view->tiled; }));
        EXPECT_TRUE(compositor->drawn(*view));
        end.floatedAgain = windowOf(view);
        return end;
    }

    std::unique_ptr<LiveCompositor> compositor;
    std::vector<pid_t> pids;
};

void expectBox(const nlohmann::json& entry, int x, int y, int w, int h) {
    EXPECT_EQ(entry["x"], x);
    EXPECT_EQ(entry["y"], y);
    EXPECT_EQ(entry["w"], w);
    EXPECT_EQ(entry["h"], h);
}

TEST_F(WindowStates, FullscreenCoversTheOutputAboveTheStripAndLeavingRestoresTheTile) {
    start(LayoutMode::Scrolling);
    View* a = open();
    ASSERT_NE(a, nullptr);
    View* b = open();
    ASSERT_NE(b, nullptr);
    const nlohmann::json tile = windowOf(b);
    ASSERT_EQ(tile["fullscreen"], false);

    action({"window-toggle-fullscreen"});
    ASSERT_TRUE(b->scheduledFullscreen());
    ASSERT_TRUE(compositor->drawn(*b));
    nlohmann::json entry = windowOf(b);
    EXPECT_EQ(entry["fullscreen"], true);
    EXPECT_EQ(entry["floating"], false);
    expectBox(entry, 0, 0, kOutputWidth, kOutputHeight);
    // The window sits in the output's fullscreen tree, which covers the
    // output and is lifted above the workspaces and the top layer.
    Output* output = b->currentOutput();
    ASSERT_NE(output, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return output->fullscreenCovers; }));
    EXPECT_EQ(b->rootTree->node.parent, b->workspace->fullscreenTree);
    EXPECT_EQ(output->fullscreenTree->node.parent, compositor->server().fullscreenTree);
    // The other column stays in the strip beneath.
    EXPECT_EQ(a->rootTree->node.parent, a->workspace->tiledTree);

    // The chord (Mod+f) leaves fullscreen: the window is back in its tile.
    ASSERT_EQ(chord("f"), 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !b->scheduledFullscreen(); }));
    ASSERT_TRUE(compositor->drawn(*b));
    entry = windowOf(b);
    EXPECT_EQ(entry["fullscreen"], false);
    expectBox(entry, tile["x"], tile["y"], tile["w"], tile["h"]);
    EXPECT_EQ(b->rootTree->node.parent, b->workspace->tiledTree);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !output->fullscreenCovers; }));
}

TEST_F(WindowStates, MaximizeFillsTheColumnAndMaximizeToEdgesTheOutput) {
    start(LayoutMode::Scrolling);
    View* view = open();
    ASSERT_NE(view, nullptr);
    const nlohmann::json tile = windowOf(view);

    action({"window-toggle-maximize"});
    ASSERT_TRUE(compositor->drawn(*view));
    nlohmann::json entry = windowOf(view);
    EXPECT_EQ(entry["maximized"], true);
    // The full width of the viewport, inside the outer inset.
    expectBox(entry, 10, 10, kOutputWidth - 20, kOutputHeight - 20);
    action({"window-toggle-maximize"});
    ASSERT_TRUE(compositor->drawn(*view));
    entry = windowOf(view);
    EXPECT_EQ(entry["maximized"], false);
    expectBox(entry, tile["x"], tile["y"], tile["w"], tile["h"]);

    action({"window-toggle-maximize-to-edges"});
    ASSERT_TRUE(compositor->drawn(*view));
    entry = windowOf(view);
    EXPECT_EQ(entry["maximized_to_edges"], true);
    EXPECT_EQ(entry["maximized"], true);
    EXPECT_EQ(entry["y"], 0);
    EXPECT_EQ(entry["w"], kOutputWidth);
    EXPECT_EQ(entry["h"], kOutputHeight);
    action({"window-toggle-maximize-to-edges"});
    ASSERT_TRUE(compositor->drawn(*view));
    entry = windowOf(view);
    EXPECT_EQ(entry["maximized_to_edges"], false);
    EXPECT_EQ(entry["maximized"], false);
    expectBox(entry, tile["x"], tile["y"], tile["w"], tile["h"]);
}

// Maximize on a tile toggles its column's full width, whichever window of
// the column asks: the second window of a full-width column narrows it
// again. A fullscreen floating window is not maximized underneath.
TEST_F(WindowStates, MaximizeTogglesTheColumnsFullWidthAndSparesAFullscreenFloatingWindow) {
    start(LayoutMode::Scrolling);
    View* first = open();
    ASSERT_NE(first, nullptr);
    View* second = open();
    ASSERT_NE(second, nullptr);
    action({"window-consume-left"});
    Workspace* workspace = first->workspace;
    ASSERT_NE(workspace, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return workspace->layout->columnOf(second) == 0; }));
    ASSERT_EQ(workspace->layout->columnOf(first), 0);
    ASSERT_EQ(compositor->focusedView(), second);

    action({"window-toggle-maximize"});
    ASSERT_TRUE(compositor->drawn(*second));
    ASSERT_TRUE(workspace->layout->isFullWidth(0));
    EXPECT_EQ(windowOf(second)["maximized"], true);

    compositor->server().focusManager->focusView(first, FocusReason::Directional);
    ASSERT_EQ(compositor->focusedView(), first);
    ASSERT_EQ(windowOf(first)["maximized"], false);
    action({"window-toggle-maximize"});
    ASSERT_TRUE(compositor->drawn(*first));
    EXPECT_FALSE(workspace->layout->isFullWidth(0)) << "the column stays at full width";
    EXPECT_EQ(windowOf(first)["maximized"], false);
    EXPECT_LT(windowOf(first)["w"], kOutputWidth - 20);

    action({"window-toggle-floating"});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !first->tiled; }));
    ASSERT_TRUE(compositor->drawn(*first));
    action({"window-toggle-fullscreen"});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return first->scheduledFullscreen(); }));
    ASSERT_TRUE(compositor->drawn(*first));
    action({"window-toggle-maximize"});
    ASSERT_TRUE(compositor->drawn(*first));
    EXPECT_TRUE(first->scheduledFullscreen());
    EXPECT_EQ(first->scheduledSize(), (std::pair<int32_t, int32_t>{kOutputWidth, kOutputHeight}));
    EXPECT_EQ(windowOf(first)["maximized"], false);
    action({"window-toggle-fullscreen"});
    ASSERT_TRUE(compositor->drawn(*first));
    const nlohmann::json entry = windowOf(first);
    EXPECT_EQ(entry["fullscreen"], false);
    EXPECT_EQ(entry["maximized"], false) << "maximized while it was fullscreen";
    EXPECT_LT(entry["w"], kOutputWidth - 20);
}

// A size action on a tile that covers the output to its edges ends that
// first: the tile is back inside the gaps, at the size the action gave.
TEST_F(WindowStates, SizeActionsOnATileMaximizedToTheEdgesGiveItItsPlaceBack) {
    struct Case {
        std::vector<std::string> words;
        int minWidth;
        int maxWidth;
    };
    const int viewport = kOutputWidth - 20;
    const Case cases[] = {
        {{"window-set-primary-extent", "0.5"}, viewport / 2 - 20, viewport / 2 + 20},
        {{"window-modify-primary-extent", "0.1"}, 1, viewport},
        {{"window-cycle-primary-extent"}, 1, viewport},
        {{"window-modify-width-right", "0.1"}, 1, viewport},
        {{"window-modify-width-left", "-0.1"}, 1, viewport},
        {{"window-set-secondary-extent", "0.5"}, 1, viewport},
    };
    start(LayoutMode::Scrolling);
    View* other = open();
    ASSERT_NE(other, nullptr);
    View* view = open();
    ASSERT_NE(view, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.front());
        action({"window-toggle-maximize-to-edges"});
        ASSERT_TRUE(compositor->drawn(*view));
        ASSERT_EQ(windowOf(view)["maximized_to_edges"], true);
        ASSERT_EQ(windowOf(view)["w"], kOutputWidth);
        action(c.words);
        ASSERT_TRUE(compositor->drawn(*view));
        const nlohmann::json entry = windowOf(view);
        EXPECT_EQ(entry["maximized_to_edges"], false);
        EXPECT_EQ(entry["y"], 10);
        EXPECT_GE(entry["w"], c.minWidth);
        EXPECT_LE(entry["w"], c.maxWidth);
    }
}

// Switching a workspace to the stacking layout floats each tile in turn at
// its floating size, 50 pixels right of and below the tile it leaves (the
// first tile's place is known; the others have moved up by then), kept on
// the output.
TEST_F(WindowStates, EnteringStackingFloatsEachTileAtItsFloatingSizeBesideItsTile) {
    start(LayoutMode::Scrolling);
    View* first = open();
    View* second = open();
    ASSERT_TRUE(first && second);
    const nlohmann::json tiles[] = {windowOf(first), windowOf(second)};
    action({"workspace-set-layout", "stacking"});
    const View* views[] = {first, second};
    for (int i = 0; i < 2; ++i) {
        const View* view = views[i];
        const nlohmann::json& tile = tiles[i];
        const int inset = view->borderInset();
        const int width = tile["w"];
        const int height = std::min(tile["h"].get<int>(), kOutputHeight - 2 * inset - view->titleBarHeight());
        const int x = std::max(std::min(tile["x"].get<int>() + 50, kOutputWidth - inset - width), inset);
        const int y = std::max(std::min(tile["y"].get<int>() + 50, kOutputHeight - inset - height), inset);
        EXPECT_FALSE(view->tiled);
        EXPECT_TRUE(view->stackingFloat);
        EXPECT_TRUE(compositor->dispatchUntil(
            [&] {
                const nlohmann::json entry = windowOf(view);
                const int at = entry["x"];
                return entry["floating"] == true && (i > 0 || at == x) && at >= inset &&
                       at <= kOutputWidth - inset - width && entry["y"] == y && entry["w"] == width &&
                       entry["h"] == height;
            },
            10000))
            << i << ": " << windowOf(view).dump() << " wanted " << x << "," << y << " " << width << "x" << height;
    }
    // Back to the strip, both tile again.
    action({"workspace-set-layout", "scrolling"});
    EXPECT_TRUE(first->tiled);
    EXPECT_TRUE(second->tiled);
}

// One way's ends against those by hand, as the test below says.
void expectEnd(const nlohmann::json& entry, bool floating, const StateEnd& expected, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_EQ(entry["floating"], floating) << entry.dump();
    EXPECT_EQ(entry["region"], nullptr) << entry.dump();
    EXPECT_EQ(entry["maximized"], expected.maximized) << entry.dump();
    EXPECT_EQ(entry["maximized_to_edges"], expected.toEdges) << entry.dump();
    EXPECT_EQ(entry["y"], expected.y) << entry.dump();
    EXPECT_EQ(entry["w"], expected.w) << entry.dump();
    EXPECT_EQ(entry["h"], expected.h) << entry.dump();
}

// What every way must end as, each for itself.
void expectEnds(const FloatingStateCase& c, const TilingEnds& end, bool byHand) {
    EXPECT_EQ(end.before["floating"], true) << end.before.dump();
    EXPECT_EQ(end.before["w"], kOpeningWidth) << end.before.dump();
    StateEnd tiled = c.tiled;
    if (byHand && !c.byHandToo) tiled = {false, false, 10, kOpeningWidth, kOutputHeight - 20};
    expectEnd(end.tiled, false, tiled, "tiled");
    expectEnd(end.toggled, false, c.toggled, "toggled");
    if (c.floatsMaximized) {
        expectEnd(end.floatedAgain, true, {true, false, 10, kOutputWidth - 20, kOutputHeight - 20}, "floated again");
        EXPECT_EQ(end.floatedAgain["x"], 10) << end.floatedAgain.dump();
    } else {
        for (const char* key : {"floating", "maximized", "maximized_to_edges", "region", "x", "y", "w", "h"})
            EXPECT_EQ(end.floatedAgain[key], end.before[key])
                << key << " floated again: " << end.floatedAgain.dump() << "\nbefore: " << end.before.dump();
    }
}

void expectTiledAsByHand(const TilingEnds& end, const TilingEnds& hand) {
    const int full = kOutputWidth - 20;
    EXPECT_EQ(end.tiled["floating"], false);
    EXPECT_EQ(end.tiled["region"], nullptr);
    for (const char* key : {"floating", "maximized", "maximized_to_edges", "region", "h"})
        EXPECT_EQ(end.tiled[key], hand.tiled[key]) << key << "\n"
                                                   << end.tiled.dump() << "\nhand: " << hand.tiled.dump();
    for (const char* key : {"maximized", "maximized_to_edges"}) EXPECT_EQ(end.toggled[key], hand.toggled[key]) << key;
    const int tiled = end.tiled["maximized_to_edges"] == true ? kOutputWidth
                      : end.tiled["maximized"] == true        ? full
                                                              : end.floating;
    EXPECT_EQ(end.tiled["w"], tiled) << end.tiled.dump();
    EXPECT_EQ(end.toggled["w"], end.toggled["maximized"] == true ? full : end.before["w"].get<int>())
        << end.toggled.dump();
    EXPECT_EQ(end.floatedAgain["floating"], true);
    if (end.toggled["maximized"] == false) {
        for (const char* key : {"x", "y", "w", "h"})
            EXPECT_EQ(end.floatedAgain[key], end.before[key])
                << key << " floated again: " << end.floatedAgain.dump() << "\nbefore: " << end.before.dump();
    }
}

// A floating window in a state (maximized, maximized to the edges, in a
// half of the output) comes into the strip the same way whether its
// workspace leaves the stacking layout, an action moves it from a stacking
// workspace to a scrolling one, a swap with another output's scrolling
// workspace takes it there, or a hand tiles it on a scrolling workspace:
// with the same flags, maximized at the full width of its column (the
// whole output for the edges), else at the width it floated at; one more
// toggle ends the maximize and gives the column the width the window had
// before the state, or maximizes a window that had none. Floated again (its
// workspace back to stacking, moved on to a stacking workspace, swapped
// back, or by hand), a window the toggle left unmaximized takes back the
// floating box it had before the state: a swap carries the box it goes
// back to to the other output and home again; one the toggle maximized
// floats maximized. By hand the window of the last row floats plainly: a
// half of the output is a stacking workspace's. Each row says where every
// way must end, and each way is compared with the hand's besides.
TEST_F(WindowStates, LeavingStackingTilesAWindowAsAHandTilesIt) {
    constexpr int kFull = kOutputWidth - 20, kTall = kOutputHeight - 20;
    const FloatingStateCase cases[] = {
        {"maximized",
         {"window-toggle-maximize"},
         {"window-toggle-maximize"},
         true,
         {true, false, 10, kFull, kTall},
         {false, false, 10, kOpeningWidth, kTall},
         false},
        {"maximized to the edges",
         {"window-toggle-maximize-to-edges"},
         {"window-toggle-maximize-to-edges"},
         true,
         {true, true, 0, kOutputWidth, kOutputHeight},
         {false, false, 10, kOpeningWidth, kTall},
         false},
        {"in a region",
         {"window-set-region", "left"},
         {"window-toggle-maximize"},
         false,
         {false, false, 10, kHalfWidth, kTall},
         {true, false, 10, kFull, kTall},
         true},
    };
    // Moving goes from the first workspace (stacking) to the second
    // (scrolling), then on to the third (stacking); swapping trades the
    // first workspace's windows with those of a second output of the same
    // size, whose shown workspace scrolls, and back.
    const TilingWay byHand{"hand", LayoutMode::Scrolling, {"window-toggle-floating"}, {"window-toggle-floating"}};
    const TilingWay ways[] = {
        {"stacking left",
         LayoutMode::Stacking,
         {"workspace-set-layout", "scrolling"},
         {"workspace-set-layout", "stacking"}},
        {"moved", LayoutMode::Stacking, {"window-move-to-workspace", "2"}, {"window-move-to-workspace", "3"}},
        {"swapped",
         LayoutMode::Stacking,
         {"workspace-swap-active-output-next"},
         {"workspace-swap-active-output-next"},
         "SWAP-1"},
    };
    for (const FloatingStateCase& c : cases) {
        SCOPED_TRACE(c.what);
        const TilingEnds hand = tileAndFloatAgain(c, byHand, true);
        if (HasFatalFailure() || IsSkipped()) return;
        std::vector<std::pair<const TilingWay*, TilingEnds>> ends{{&byHand, hand}};
        for (const TilingWay& way : ways) ends.emplace_back(&way, tileAndFloatAgain(c, way, false));
        for (const auto& [way, end] : ends) {
            SCOPED_TRACE(way->what);
            ASSERT_FALSE(end.tiled.is_null());
            expectEnds(c, end, way == &byHand);
            expectTiledAsByHand(end, hand);
        }
    }
}

TEST_F(WindowStates, AFloatedWindowIsPlacedBesideItsTileMovesAndTilesBackAtItsWidth) {
    start(LayoutMode::Scrolling);
    View* view = open();
    ASSERT_NE(view, nullptr);
    const nlohmann::json tile = windowOf(view);
    const int tileX = tile["x"], tileY = tile["y"], tileW = tile["w"];

    // The tiled window cannot be minimized.
    test::ProcessResult refused = msg({"window-minimize"});
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.out.find("window-minimize needs a floating, unpinned window on a workspace"), std::string::npos)
        << refused.out;

    // Clients that read the window-manager capabilities see no minimize
    // while the window is tiled, and one once it floats.
    ASSERT_GE(wl_resource_get_version(view->toplevel->resource), 5) << "the terminal reads the capabilities";
    auto offersMinimize = [&] {
        return (view->toplevel->scheduled.wm_capabilities & WLR_XDG_TOPLEVEL_WM_CAPABILITIES_MINIMIZE) != 0;
    };
    EXPECT_FALSE(offersMinimize());

    ASSERT_EQ(chord("t"), 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !view->tiled; }));
    EXPECT_TRUE(offersMinimize());
    ASSERT_TRUE(compositor->drawn(*view));
    nlohmann::json entry = windowOf(view);
    EXPECT_EQ(entry["floating"], true);
    EXPECT_EQ(entry["minimizable"], true);
    // Without a remembered position: 50 pixels right of and below the tile,
    // kept inside the output with its border.
    const int w = entry["w"], h = entry["h"];
    const int border = view->borderInset();
    EXPECT_EQ(w, tileW);
    EXPECT_LE(h, kOutputHeight);
    EXPECT_EQ(entry["x"], std::min(tileX + 50, kOutputWidth - w - border));
    EXPECT_EQ(entry["y"], std::min(tileY + 50, kOutputHeight - h - border));
    EXPECT_EQ(view->rootTree->node.parent, view->workspace->floatingTree);

    action({"window-center"});
    entry = windowOf(view);
    EXPECT_EQ(entry["x"], (kOutputWidth - w) / 2);
    EXPECT_EQ(entry["y"], (kOutputHeight - h) / 2);

    action({"window-move-to", "top_left", "20", "30"});
    entry = windowOf(view);
    EXPECT_EQ(entry["x"], 20);
    EXPECT_EQ(entry["y"], 30);
    action({"window-move-by", "10", "-5"});
    entry = windowOf(view);
    EXPECT_EQ(entry["x"], 30);
    EXPECT_EQ(entry["y"], 25);
    // Moves keep a grabbable part of the window on the output.
    action({"window-move-by", "5000", "0"});
    EXPECT_EQ(windowOf(view)["x"], kOutputWidth - 75);
    action({"window-move-to", "top_left", "20", "30", "--window", view->foreignId()});
    EXPECT_EQ(windowOf(view)["x"], 20);
    // Directional moves take a floating window to the margins of its output.
    action({"window-move-right"});
    const int right = windowOf(view)["x"];
    EXPECT_GT(right, 20);
    EXPECT_LE(right + w, kOutputWidth);
    action({"window-move-left"});
    EXPECT_LT(windowOf(view)["x"], 20);
    EXPECT_GE(windowOf(view)["x"], 0);
    // The window is about as tall as the output: both vertical edges put it
    // inside the margins, away from where move-to left it.
    action({"window-move-down"});
    const int bottom = windowOf(view)["y"];
    EXPECT_NE(bottom, 30);
    EXPECT_GE(bottom, 0);
    EXPECT_LE(bottom + h, kOutputHeight);
    action({"window-move-up"});
    EXPECT_LE(windowOf(view)["y"], bottom);
    EXPECT_GE(windowOf(view)["y"], 0);

    // Tiling it again gives the column its former width.
    action({"window-toggle-floating"});
    ASSERT_TRUE(compositor->drawn(*view));
    entry = windowOf(view);
    EXPECT_EQ(entry["floating"], false);
    expectBox(entry, tileX, tileY, tileW, tile["h"]);
    // A move of a tiled window does nothing, without an error.
    action({"window-move-by", "10", "10"});
    EXPECT_EQ(windowOf(view)["x"], tileX);
}

TEST_F(WindowStates, AMinimizedWindowIsHiddenAndTheLatestComesBackFirst) {
    start(LayoutMode::Scrolling);
    View* a = open();
    ASSERT_NE(a, nullptr);
    View* b = open();
    ASSERT_NE(b, nullptr);
    for (View* view : {a, b}) action({"window-toggle-floating", view->foreignId()});
    ASSERT_FALSE(a->tiled);
    ASSERT_FALSE(b->tiled);

    // Minimize b (focused), then a by its id; a is the latest.
    action({"window-minimize"});
    EXPECT_TRUE(b->minimized);
    EXPECT_FALSE(b->rootTree->node.enabled);
    action({"window-minimize", a->foreignId()});
    EXPECT_TRUE(a->minimized);
    nlohmann::json entry = windowOf(a);
    EXPECT_EQ(entry["minimized"], true);
    EXPECT_EQ(entry["visible"], false);

    action({"window-restore-minimized"});
    EXPECT_FALSE(a->minimized);
    EXPECT_TRUE(b->minimized);
    EXPECT_EQ(compositor->focusedView(), a);
    EXPECT_TRUE(a->rootTree->node.enabled);
    action({"window-restore-minimized"});
    EXPECT_FALSE(b->minimized);
    EXPECT_EQ(query("focused-window")["id"], b->foreignId());
}

TEST_F(WindowStates, APinnedWindowFloatsAboveTheWorkspacesAndTilesAgainWhenUnpinned) {
    start(LayoutMode::Scrolling);
    View* view = open();
    ASSERT_NE(view, nullptr);
    action({"window-toggle-pinned"});
    nlohmann::json entry = windowOf(view);
    EXPECT_EQ(entry["pinned"], true);
    EXPECT_EQ(entry["floating"], true);
    EXPECT_EQ(entry["minimizable"], false);
    Output* output = view->currentOutput();
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(view->rootTree->node.parent, output->pinnedTree);
    // A pinned window cannot go fullscreen-less minimized.
    EXPECT_NE(msg({"window-minimize"}).status, 0);

    ASSERT_EQ(chord("p"), 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !view->pinned(); }));
    entry = windowOf(view);
    EXPECT_EQ(entry["pinned"], false);
    EXPECT_EQ(entry["floating"], false);
    EXPECT_EQ(view->rootTree->node.parent, view->workspace->tiledTree);
}

TEST_F(WindowStates, StackingWindowsSnapIntoRegionsAndComeBack) {
    start(LayoutMode::Stacking);
    View* a = open();
    ASSERT_NE(a, nullptr);
    nlohmann::json before = windowOf(a);
    EXPECT_EQ(before["floating"], true);
    // The first window opens centred.
    EXPECT_EQ(before["x"], (kOutputWidth - static_cast<int>(before["w"])) / 2);

    test::ProcessResult floating = msg({"window-toggle-floating"});
    EXPECT_NE(floating.status, 0);
    EXPECT_NE(floating.out.find("window-toggle-floating needs a tiling layout"), std::string::npos) << floating.out;

    // The left half of the margin area (inset 10), split with the spacing 12.
    action({"window-set-region", "left"});
    ASSERT_TRUE(compositor->drawn(*a));
    nlohmann::json entry = windowOf(a);
    expectBox(entry, 10, 10, (kOutputWidth - 20 - 12) / 2, kOutputHeight - 20);
    EXPECT_EQ(entry["region"], "left");
    action({"window-set-region", "bottom_right"});
    ASSERT_TRUE(compositor->drawn(*a));
    entry = windowOf(a);
    const int rightX = 10 + 12 + (kOutputWidth - 20 - 12) / 2;
    const int bottomY = 10 + 12 + (kOutputHeight - 20 - 12) / 2;
    EXPECT_EQ(entry["x"], rightX);
    EXPECT_EQ(entry["y"], bottomY);

    action({"window-clear-region"});
    ASSERT_TRUE(compositor->drawn(*a));
    entry = windowOf(a);
    expectBox(entry, before["x"], before["y"], before["w"], before["h"]);
    EXPECT_EQ(entry["region"], nullptr);

    // A second window of the same size cascades one step from the first.
    View* b = open();
    ASSERT_NE(b, nullptr);
    entry = windowOf(b);
    EXPECT_EQ(entry["x"], static_cast<int>(before["x"]) + 32);
    EXPECT_EQ(entry["y"], static_cast<int>(before["y"]) + 32);
}

TEST_F(WindowStates, AFloatingWindowOfAStackingWorkspaceComesBackToItsBoxFromEveryState) {
    start(LayoutMode::Stacking);
    View* view = open();
    ASSERT_NE(view, nullptr);
    const nlohmann::json before = windowOf(view);
    const int x = before["x"], y = before["y"], w = before["w"], h = before["h"];
    struct Case {
        const char* action;
        const char* flag;
        int x, y, w, h; // the box in the state
    };
    const Case cases[] = {
        {"window-toggle-fullscreen", "fullscreen", 0, 0, kOutputWidth, kOutputHeight},
        // Maximized inside the margin area; to the edges on the whole output.
        {"window-toggle-maximize", "maximized", 10, 10, kOutputWidth - 20, kOutputHeight - 20},
        {"window-toggle-maximize-to-edges", "maximized_to_edges", 0, 0, kOutputWidth, kOutputHeight},
    };
    for (const Case& c : cases) {
        action({c.action});
        ASSERT_TRUE(compositor->drawn(*view));
        nlohmann::json entry = windowOf(view);
        EXPECT_EQ(entry[c.flag], true) << c.action;
        EXPECT_EQ(entry["floating"], true) << c.action;
        expectBox(entry, c.x, c.y, c.w, c.h);
        action({c.action});
        ASSERT_TRUE(compositor->drawn(*view));
        entry = windowOf(view);
        EXPECT_EQ(entry[c.flag], false) << c.action;
        expectBox(entry, x, y, w, h);
    }
    // Minimize and restore; centring a moved window.
    action({"window-minimize"});
    EXPECT_TRUE(view->minimized);
    EXPECT_EQ(windowOf(view)["visible"], false);
    action({"window-restore-minimized"});
    EXPECT_FALSE(view->minimized);
    EXPECT_EQ(windowOf(view)["visible"], true);
    action({"window-move-by", "-100", "40"});
    EXPECT_EQ(windowOf(view)["x"], x - 100);
    action({"window-center"});
    EXPECT_EQ(windowOf(view)["x"], (kOutputWidth - w) / 2);
    EXPECT_EQ(windowOf(view)["y"], (kOutputHeight - h) / 2);
}

TEST_F(WindowStates, ARegionNeedsAStackingWorkspace) {
    start(LayoutMode::Scrolling);
    View* view = open();
    ASSERT_NE(view, nullptr);
    action({"window-toggle-floating"});
    test::ProcessResult result = msg({"window-set-region", "left"});
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.out.find("window-set-region needs a floating window in the stacking layout"), std::string::npos)
        << result.out;
}

TEST_F(WindowStates, CloseAsksTheClientAndKillEndsTheProcess) {
    start(LayoutMode::Scrolling);
    View* a = open();
    ASSERT_NE(a, nullptr);
    View* b = open();
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(pids.size(), 2u);
    const std::string killedId = b->foreignId();

    test::ProcessResult unknown = msg({"window-close", "no-such-window"});
    EXPECT_NE(unknown.status, 0);
    EXPECT_NE(unknown.out.find("unknown window: no-such-window"), std::string::npos) << unknown.out;

    // window-kill ends b's process with SIGKILL.
    action({"window-kill", killedId});
    int killedStatus = 0;
    EXPECT_TRUE(compositor->dispatchUntil([&] { return waitpid(pids[1], &killedStatus, WNOHANG) == pids[1]; }));
    EXPECT_TRUE(WIFSIGNALED(killedStatus) && WTERMSIG(killedStatus) == SIGKILL);
    ASSERT_TRUE(waitForMapped(1));

    // window-close asks a; foot closes and its process exits.
    action({"window-close", a->foreignId()});
    ASSERT_TRUE(waitForMapped(0));
    EXPECT_TRUE(compositor->dispatchUntil([&] {
        int status = 0;
        return waitpid(pids[0], &status, WNOHANG) == pids[0];
    }));
}

TEST_F(WindowStates, HoldingTheCloseChordClosesOneWindow) {
    start(LayoutMode::Scrolling);
    ASSERT_NE(open(), nullptr);
    ASSERT_NE(open(), nullptr);
    // Held for 1.5 s: past the repeat delay of 600 ms at 25 repeats a second.
    ASSERT_EQ(chord("q", 1500), 0);
    ASSERT_TRUE(waitForMapped(1));
    // A repeat that closed the other window too would have reached its
    // client before the configure of a round trip: the window would go.
    View* left = compositor->mappedViews().front();
    ASSERT_TRUE(compositor->dispatchQueued());
    EXPECT_TRUE(compositor->caughtUp(*left));
    EXPECT_EQ(compositor->mappedViews().size(), 1u);
}

TEST_F(WindowStates, ClientsThatAskForFullscreenOrMaximizeGetItAndLeaveToTheirTile) {
    start(LayoutMode::Scrolling, [](Config& cfg) { cfg.general.honor_restored_maximize = true; });
    View* full = open({"--fullscreen"});
    ASSERT_NE(full, nullptr);
    ASSERT_TRUE(full->scheduledFullscreen());
    ASSERT_TRUE(compositor->drawn(*full));
    nlohmann::json entry = windowOf(full);
    EXPECT_EQ(entry["fullscreen"], true);
    expectBox(entry, 0, 0, kOutputWidth, kOutputHeight);
    action({"window-toggle-fullscreen"});
    ASSERT_TRUE(compositor->drawn(*full));
    entry = windowOf(full);
    EXPECT_EQ(entry["fullscreen"], false);
    EXPECT_EQ(entry["floating"], false);
    EXPECT_EQ(entry["column"], 0);
    EXPECT_EQ(entry["y"], 10);
    EXPECT_EQ(entry["h"], kOutputHeight - 20);

    View* maximized = open({"--maximized"});
    ASSERT_NE(maximized, nullptr);
    ASSERT_TRUE(compositor->drawn(*maximized));
    entry = windowOf(maximized);
    EXPECT_EQ(entry["maximized"], true);
    EXPECT_EQ(entry["w"], kOutputWidth - 20);
    action({"window-toggle-maximize"});
    ASSERT_TRUE(compositor->drawn(*maximized));
    entry = windowOf(maximized);
    EXPECT_EQ(entry["maximized"], false);
    EXPECT_LT(entry["w"], kOutputWidth - 20);
}

TEST_F(WindowStates, NoActionBreaksTheCompositorWithNoneOneOrManyWindows) {
    start(LayoutMode::Scrolling);
    struct Case {
        std::vector<std::string> words;
        std::string emptyError; // the answer with no window; empty: success
    };
    const std::vector<Case> cases = {
        {{"window-close"}, ""},
        {{"window-kill"}, ""},
        {{"window-minimize"}, ""},
        {{"window-restore-minimized"}, ""},
        {{"window-toggle-maximize"}, ""},
        {{"window-toggle-maximize-to-edges"}, ""},
        {{"window-toggle-fullscreen"}, ""},
        {{"window-toggle-floating"}, ""},
        {{"window-toggle-pinned"}, ""},
        {{"window-center"}, ""},
        {{"window-move-to", "center", "0", "0"}, "no focused window"},
        {{"window-move-by", "10", "-5"}, "no focused window"},
        {{"window-set-region", "left"}, "window-set-region needs a floating window in the stacking layout"},
        {{"window-clear-region"}, ""},
        {{"window-focus", "nothing"}, "unknown window: nothing"},
        {{"window-focus-warp", "nothing"}, "unknown window: nothing"},
    };
    for (const Case& c : cases) {
        test::ProcessResult result = msg(c.words);
        if (c.emptyError.empty()) {
            EXPECT_EQ(result.status, 0) << c.words.front() << ": " << result.out;
        } else {
            EXPECT_NE(result.status, 0) << c.words.front();
            EXPECT_NE(result.out.find(c.emptyError), std::string::npos) << c.words.front() << ": " << result.out;
        }
    }
    // One and then three windows: every state action in turn (the states
    // they leave stay for the next round); close and kill come last.
    for (size_t count : {1u, 3u}) {
        // The states left may hide the windows opened now, which then
        // answer no configure: they are only mapped.
        while (compositor->mappedViews().size() < count) ASSERT_NE(launch(), nullptr);
        for (const Case& c : cases) {
            if (c.words.front() == "window-close" || c.words.front() == "window-kill") continue;
            msg(c.words);
        }
        EXPECT_EQ(compositor->mappedViews().size(), count);
        EXPECT_EQ(compositor->run({BRIVELWC_BIN, "windows"}).status, 0);
    }
    // A window closing while actions run on it.
    View* last = compositor->focusedView();
    ASSERT_NE(last, nullptr);
    const std::string id = last->foreignId();
    action({"window-close", id});
    for (const Case& c : cases) msg(c.words);
    msg({"window-toggle-floating", id});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedViews().size() < 3; }));
    EXPECT_EQ(compositor->run({BRIVELWC_BIN, "windows"}).status, 0);
}

TEST_F(WindowStates, AReloadKeepsFloatingWindowsFloating) {
    start(LayoutMode::Scrolling);
    View* floated = open();
    ASSERT_NE(floated, nullptr);
    action({"window-toggle-floating"});
    View* tiled = open();
    ASSERT_NE(tiled, nullptr);
    ASSERT_FALSE(floated->tiled);
    ASSERT_TRUE(tiled->tiled);

    auto reload = [&](const std::string& mode) {
        const std::string file = compositor->dir().path() + "/" + mode + ".toml";
        std::ofstream(file) << "[layout]\nmode = \"" << mode << "\"\n";
        std::string error;
        ConfigReloadResult result = replaceConfig(file, error);
        ASSERT_TRUE(result.applied) << error;
        compositor->server().handleConfigReload(result);
    };
    reload("dwindle");
    EXPECT_EQ(floated->workspace->mode, LayoutMode::Dwindle);
    EXPECT_FALSE(floated->tiled);
    EXPECT_TRUE(tiled->tiled);
    EXPECT_EQ(windowOf(floated)["floating"], true);
    // Through stacking and back: the window floated by the layout tiles
    // again, the one floated by the user does not.
    reload("stacking");
    EXPECT_FALSE(tiled->tiled);
    reload("scrolling");
    EXPECT_TRUE(tiled->tiled);
    EXPECT_FALSE(floated->tiled);
    EXPECT_EQ(windowOf(floated)["floating"], true);
    EXPECT_EQ(windowOf(tiled)["floating"], false);
}

} // namespace
