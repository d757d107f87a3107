// Window actions on real terminals: keyboard focus, strip navigation,
// column arrangement and window extents, sent through `brivelwc msg` and
// typed as the built-in chords, checked through the window queries.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "live_compositor.hpp"
#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
}

#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "ipc/ipc_handlers.hpp"
#include "keybinds/action_catalogue.hpp"
#include "keybinds/action_handlers.hpp"
#include "keybinds/default_keybinds.hpp"
#include "layout/scrolling_layout.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"

using namespace halvoren;
using halvoren::test::LiveCompositor;
using json = nlohmann::json;

namespace {

constexpr double kPresets[] = {0.25, 0.5, 0.75};

std::vector<std::string> foot() { return {"foot", "-o", "main.initial-window-size-pixels=700x500"}; }

class WindowActions : public ::testing::Test {
protected:
    void start(LayoutMode mode) {
        for (const char* program : {"foot", "wtype"})
            if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
        compositor = std::make_unique<LiveCompositor>([mode] {
            // A "config-reload" among the actions reads this file: what it
            // brings stays free of animations, like the rest of the run.
            const std::string dir = std::string(getenv("HOME")) + "/.config/brivelwc";
            std::filesystem::create_directories(dir);
            std::ofstream(dir + "/config.toml") << "[animation]\nenabled = false\n";
            Config& cfg = configStore().config;
            cfg.layout.mode = mode;
            cfg.layout.extent_presets.assign(std::begin(kPresets), std::end(kPresets));
            cfg.keybinds = defaultKeybinds();
        });
    }

    // Opens a terminal and waits until it is mapped and focused.
    View* open() {
        pid_t pid = 0;
        View* view = compositor->openFocused(foot(), &pid);
        pids.push_back(pid);
        return view;
    }

    // The reply's error text arrives on standard error: it is folded into `out`.
    test::ProcessResult msg(const std::vector<std::string>& words) { return compositor->msg(words); }

    // Sends an action that must succeed.
    void act(const std::vector<std::string>& words) {
        const test::ProcessResult result = msg(words);
        EXPECT_EQ(result.status, 0) << words.front() << ": " << result.out;
    }

    json query(const std::string& command) { return compositor->query(command); }

    std::string focusedId() {
        const json window = query("focused-window");
        return window.is_object() ? window.value("id", "") : "";
    }

    // The window entry of a view in `windows --json`.
    json entryOf(const View* view) { return compositor->windowEntry(view); }

    Workspace& workspace() { return *compositor->mappedViews().front()->workspace; }

    std::unique_ptr<LiveCompositor> compositor;
    std::vector<pid_t> pids;
};

class ScrollingActions : public WindowActions {
protected:
    void SetUp() override { start(LayoutMode::Scrolling); }
};

class StackingActions : public WindowActions {
protected:
    void SetUp() override { start(LayoutMode::Stacking); }
};

TEST_F(ScrollingActions, DirectionalAndOrderedFocusWalkTheColumns) {
    View* a = open();
    View* b = open();
    View* c = open();
    ASSERT_TRUE(a && b && c);
    ASSERT_EQ(workspace().layout->columnOf(c), 2);

    act({"window-focus-left"});
    EXPECT_EQ(focusedId(), b->foreignId());
    act({"window-focus-left"});
    EXPECT_EQ(focusedId(), a->foreignId());
    // The strip scrolled back so the first column shows at the viewport's start.
    EXPECT_EQ(entryOf(a)["x"], 10);
    // Nothing further left: focus stays and the action still succeeds.
    act({"window-focus-left"});
    EXPECT_EQ(focusedId(), a->foreignId());

    act({"window-focus-right"});
    EXPECT_EQ(focusedId(), b->foreignId());
    act({"window-focus-next"});
    EXPECT_EQ(focusedId(), c->foreignId());
    // Ordered focus wraps around.
    act({"window-focus-next"});
    EXPECT_EQ(focusedId(), a->foreignId());
    act({"window-focus-previous"});
    EXPECT_EQ(focusedId(), c->foreignId());
    act({"column-focus-first"});
    EXPECT_EQ(focusedId(), a->foreignId());
    act({"column-focus-last"});
    EXPECT_EQ(focusedId(), c->foreignId());
    // The last column ends at the viewport's end once it is focused.
    const json last = entryOf(c);
    EXPECT_EQ(last["x"].get<int>() + last["w"].get<int>(), 10 + 1260);
}

TEST_F(ScrollingActions, ThePointerFollowsKeyboardFocusWhenAsked) {
    View* a = open();
    View* b = open();
    ASSERT_TRUE(a && b);
    wlr_cursor* pointer = compositor->server().cursor->wlrCursor;
    auto pointerIn = [&](View* view) {
        const json entry = entryOf(view);
        const int x = entry["x"], y = entry["y"], w = entry["w"], h = entry["h"];
        return pointer->x >= x && pointer->x < x + w && pointer->y >= y && pointer->y < y + h;
    };
    wlr_cursor_warp_closest(pointer, nullptr, 1279, 719);

    // Off by default: focus moves, the pointer stays.
    act({"window-focus-left"});
    EXPECT_EQ(focusedId(), a->foreignId());
    EXPECT_EQ(pointer->x, 1279);

    configStore().config.input.cursor.followsFocus = true;
    act({"window-focus-right"});
    EXPECT_EQ(focusedId(), b->foreignId());
    EXPECT_TRUE(pointerIn(b)) << pointer->x << "," << pointer->y;
    act({"window-focus-left"});
    EXPECT_TRUE(pointerIn(a)) << pointer->x << "," << pointer->y;
}

TEST_F(ScrollingActions, ConsumeAndExpelShareAColumnAndSplitItAgain) {
    View* a = open();
    View* b = open();
    ASSERT_TRUE(a && b);

    // The focused second terminal joins the first one's column, below it.
    act({"window-consume-left"});
    EXPECT_EQ(entryOf(a)["column"], 0);
    EXPECT_EQ(entryOf(b)["column"], 0);
    EXPECT_EQ(entryOf(b)["row"], 1);
    EXPECT_EQ(workspace().layout->columns().size(), 1u);
    EXPECT_EQ(focusedId(), b->foreignId());
    // Both rows share the height of the output: each about half of it.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return b->geometryBox().height < 400; }));

    act({"window-focus-up"});
    EXPECT_EQ(focusedId(), a->foreignId());
    act({"window-focus-down"});
    EXPECT_EQ(focusedId(), b->foreignId());
    act({"window-move-up"});
    EXPECT_EQ(entryOf(b)["row"], 0);
    EXPECT_EQ(entryOf(a)["row"], 1);

    // Expelled to the right: two columns again.
    act({"window-consume-or-expel-right"});
    EXPECT_EQ(workspace().layout->columns().size(), 2u);
    EXPECT_EQ(entryOf(a)["column"], 0);
    EXPECT_EQ(entryOf(b)["column"], 1);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return b->geometryBox().height > 600; }));

    // Alone in its column, consume-or-expel consumes into the left column.
    act({"window-consume-or-expel-left"});
    EXPECT_EQ(workspace().layout->columns().size(), 1u);

    // Split again, then the focused column takes the window to its right.
    act({"window-consume-or-expel-right"});
    ASSERT_EQ(workspace().layout->columns().size(), 2u);
    act({"window-focus-left"});
    EXPECT_EQ(focusedId(), a->foreignId());
    act({"window-consume-from-right"});
    EXPECT_EQ(workspace().layout->columns().size(), 1u);
    EXPECT_EQ(entryOf(b)["column"], 0);
    EXPECT_EQ(entryOf(b)["row"], 1);
}

TEST_F(ScrollingActions, HoverFocusLooksAgainOnlyAfterMovesAcrossColumns) {
    View* a = open();
    View* b = open();
    ASSERT_TRUE(a && b);
    act({"window-consume-left"});
    ASSERT_EQ(workspace().layout->columns().size(), 1u);
    configStore().config.input.focus.followsMouse = true;
    Cursor& cursor = *compositor->server().cursor;
    auto run = [&](KeybindAction action) {
        Keybind binding;
        binding.action = action;
        std::string error;
        compositor->server().executeAction(binding, &error, nullptr);
        return error;
    };

    // Reordering a column leaves the pointer's hover alone.
    cursor.hoverFocusStale = false;
    const int row = workspace().layout->rowOf(b);
    EXPECT_EQ(run(KeybindAction::WindowMoveUp), "");
    EXPECT_NE(workspace().layout->rowOf(b), row);
    EXPECT_FALSE(cursor.hoverFocusStale);
    // Leaving the column may put another window under the pointer.
    EXPECT_EQ(run(KeybindAction::WindowMoveLeft), "");
    EXPECT_EQ(workspace().layout->columns().size(), 2u);
    EXPECT_TRUE(cursor.hoverFocusStale);
    // A move that changes nothing does not: the window is first already.
    cursor.hoverFocusStale = false;
    EXPECT_EQ(run(KeybindAction::WindowMoveLeft), "");
    EXPECT_EQ(run(KeybindAction::ColumnMoveLeft), "");
    EXPECT_EQ(workspace().layout->columnOf(b), 0);
    EXPECT_FALSE(cursor.hoverFocusStale);
    EXPECT_EQ(run(KeybindAction::ColumnMoveRight), "");
    EXPECT_EQ(workspace().layout->columnOf(b), 1);
    EXPECT_TRUE(cursor.hoverFocusStale);
}

TEST_F(ScrollingActions, ColumnsMoveAndSwapAlongTheStrip) {
    View* a = open();
    View* b = open();
    View* c = open();
    ASSERT_TRUE(a && b && c);

    act({"column-move-left"});
    EXPECT_EQ(entryOf(c)["column"], 1);
    EXPECT_EQ(entryOf(b)["column"], 2);
    act({"column-move-to-first"});
    EXPECT_EQ(entryOf(c)["column"], 0);
    EXPECT_EQ(entryOf(a)["column"], 1);
    EXPECT_EQ(entryOf(c)["x"], 10);
    act({"column-move-right"});
    EXPECT_EQ(entryOf(c)["column"], 1);
    act({"column-move-to-last"});
    EXPECT_EQ(entryOf(c)["column"], 2);
    EXPECT_EQ(focusedId(), c->foreignId());

    // Swapping exchanges places; focus stays with the window that moved.
    act({"window-swap-left"});
    EXPECT_EQ(entryOf(c)["column"], 1);
    EXPECT_EQ(entryOf(b)["column"], 2);
    EXPECT_EQ(focusedId(), c->foreignId());
    act({"window-swap-next"});
    EXPECT_EQ(entryOf(c)["column"], 2);
    act({"window-move-left"});
    // Moving a window left out of a one-window column joins the neighbour.
    EXPECT_EQ(workspace().layout->columns().size(), 2u);
}

TEST_F(ScrollingActions, TheRowsOfAColumnBecomeTabsAndAreWalked) {
    View* a = open();
    View* b = open();
    View* c = open();
    ASSERT_TRUE(a && b && c);
    act({"window-consume-left"});
    act({"window-focus-left"});
    act({"window-consume-right"});
    // One column holding the three terminals.
    ASSERT_EQ(workspace().layout->columns().size(), 1u);
    EXPECT_EQ(focusedId(), a->foreignId());
    auto focusedTab = [&] { return entryOf(compositor->focusedView())["tab_index"]; };

    act({"column-toggle-tabbed"});
    for (View* view : {a, b, c}) EXPECT_EQ(entryOf(view)["tabbed"], true);
    EXPECT_EQ(entryOf(a)["tab_hidden"], false);
    act({"column-focus-tab", "1"});
    EXPECT_EQ(focusedTab(), 0);
    act({"column-focus-tab", "-1"});
    EXPECT_EQ(focusedTab(), 2);
    const std::string last = focusedId();
    // Stepping past the last tab wraps to the first.
    act({"column-focus-tab-next"});
    EXPECT_EQ(focusedTab(), 0);
    EXPECT_NE(focusedId(), last);
    // The focused tab moves one place on and keeps focus.
    const std::string moved = focusedId();
    act({"column-move-tab-next"});
    EXPECT_EQ(focusedTab(), 1);
    EXPECT_EQ(focusedId(), moved);

    act({"column-set-display", "normal"});
    for (View* view : {a, b, c}) EXPECT_EQ(entryOf(view)["tabbed"], false);
}

TEST_F(ScrollingActions, ExtentsFollowThePresetsAndTheirChanges) {
    View* a = open();
    View* b = open();
    ASSERT_TRUE(a && b);
    const int extent = workspace().scrollViewportExtent();
    auto width = [&](double fraction) { return workspace().layout->fractionalWidth(extent, fraction); };
    auto widthBecomes = [&](int expected) {
        return compositor->dispatchUntil([&] { return entryOf(b)["w"] == expected; });
    };

    // 700 of 1260 pixels lies between the presets 0.5 and 0.75.
    act({"window-cycle-primary-extent"});
    EXPECT_TRUE(widthBecomes(width(0.75)));
    act({"window-cycle-primary-extent"});
    EXPECT_TRUE(widthBecomes(width(0.25)));
    act({"window-cycle-primary-extent-back"});
    EXPECT_TRUE(widthBecomes(width(0.75)));
    act({"window-cycle-primary-extent-back"});
    EXPECT_TRUE(widthBecomes(width(0.5)));

    act({"window-set-primary-extent", "0.3"});
    EXPECT_TRUE(widthBecomes(width(0.3)));
    act({"window-modify-primary-extent", "0.2"});
    EXPECT_TRUE(widthBecomes(width(0.5)));
    // Never narrower than a tenth.
    act({"window-modify-primary-extent", "-0.9"});
    EXPECT_TRUE(widthBecomes(width(0.1)));
    EXPECT_NEAR(workspace().layout->widthFraction(1), 0.1, 1e-9);
    // The other column is untouched.
    EXPECT_EQ(entryOf(a)["w"], 700);

    // Moving the right edge by a fraction of the tiled area widens the
    // column; its left edge is the boundary with the column before, which
    // moving it inward hands over to that column.
    const int narrow = entryOf(b)["w"];
    act({"window-modify-width-right", "0.2"});
    EXPECT_TRUE(compositor->dispatchUntil([&] { return entryOf(b)["w"].get<int>() > narrow + 100; }));
    const int wide = entryOf(b)["w"];
    const int handedOver = 700 + workspace().tiledArea().width / 5;
    act({"window-modify-width-left", "-0.2"});
    EXPECT_TRUE(compositor->dispatchUntil([&] { return entryOf(a)["w"] == handedOver; }));
    EXPECT_LT(entryOf(b)["w"].get<int>(), wide);

    // Heights act on the rows of a column.
    act({"window-consume-left"});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return b->geometryBox().height < 400; }));
    const int shared = b->geometryBox().height;
    act({"window-set-secondary-extent", "0.75"});
    EXPECT_TRUE(compositor->dispatchUntil([&] { return b->geometryBox().height > shared + 100; }));
}

TEST_F(ScrollingActions, AWindowsQueryLeavesAPendingArrangementToTheFrame) {
    View* a = open();
    View* b = open();
    ASSERT_TRUE(a && b);
    Workspace& ws = workspace();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !ws.arrangePending && !ws.layoutMotionActive(); }));
    const auto configured = b->scheduledSize();

    // A narrower focused column, not yet arranged: the answer already shows
    // where the windows are going, yet no client was asked for a new size.
    ASSERT_TRUE(ws.setFocusedWidth(0.25));
    ASSERT_TRUE(ws.arrangePending);
    const json reply = IpcCommands::windows(compositor->server(), {})["ok"];
    EXPECT_TRUE(ws.arrangePending);
    EXPECT_EQ(b->scheduledSize(), configured);

    int reportedA = -1, reportedB = -1;
    for (const json& entry : reply) {
        if (entry["id"] == a->foreignId()) reportedA = entry["x"];
        if (entry["id"] == b->foreignId()) reportedB = entry["x"];
    }
    ws.flushArrange();
    EXPECT_EQ(reportedA, ws.presentedTiledBox(a).x);
    EXPECT_EQ(reportedB, ws.presentedTiledBox(b).x);
    EXPECT_NE(b->scheduledSize(), configured);
}

TEST_F(ScrollingActions, ActionsSurviveEmptyAndVanishingWorkspaces) {
    std::vector<const ActionSpec*> actions;
    for (const ActionSpec& spec : actionSpecs())
        if (spec.usage.empty() && actionHandlerFor(spec.id) && spec.id != KeybindAction::Spawn &&
            spec.id != KeybindAction::LayoutScrollDrag)
            actions.push_back(&spec);
    auto runAll = [&] {
        for (const ActionSpec* spec : actions) {
            std::string error;
            Keybind binding;
            binding.action = spec->id;
            compositor->server().executeAction(binding, &error, nullptr);
        }
    };
    // No window at all, one, and several.
    runAll();
    ASSERT_TRUE(open());
    runAll();
    ASSERT_TRUE(open());
    ASSERT_TRUE(open());
    runAll();
    ASSERT_TRUE(compositor->dispatchQueued() && compositor->dispatchFrame());

    // A terminal killed while actions run: its window goes away between them.
    kill(pids.back(), SIGKILL);
    for (int round = 0; round < 20 && compositor->mappedViews().size() == 3; ++round) {
        runAll();
        compositor->dispatch(20);
    }
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedViews().size() == 2; }));
    runAll();
    EXPECT_FALSE(focusedId().empty());
}

TEST_F(ScrollingActions, LayoutScrollMovesTheStripWithinItsBounds) {
    ASSERT_TRUE(open());
    ASSERT_TRUE(open());
    ASSERT_TRUE(open());
    ScrollingLayout* scrolling = workspace().scrollingLayout();
    ASSERT_NE(scrolling, nullptr);
    const int extent = workspace().scrollViewportExtent();
    const double maximum = scrolling->totalWidth(extent) - extent;
    ASSERT_GT(maximum, 0);
    act({"layout-scroll-right"});
    EXPECT_EQ(scrolling->scroll(), maximum);
    act({"layout-scroll-left"});
    EXPECT_EQ(scrolling->scroll(), maximum - 60);
    for (int i = 0; i < 60; ++i) act({"layout-scroll-left"});
    EXPECT_EQ(scrolling->scroll(), 0);

    // Only a mouse binding drags the strip.
    const test::ProcessResult drag = msg({"layout-scroll-drag"});
    EXPECT_NE(drag.status, 0);
    EXPECT_NE(drag.out.find("layout-scroll-drag requires a mouse-button binding"), std::string::npos) << drag.out;
}

TEST_F(ScrollingActions, BuiltInChordsMoveFocusAndHoldingRepeats) {
    View* a = open();
    View* b = open();
    View* c = open();
    View* d = open();
    ASSERT_TRUE(a && b && c && d);
    // wtype's keyboard may lose its very first key: a throwaway comes first.
    auto chord = [&](const std::vector<std::string>& keys) {
        std::vector<std::string> argv{"wtype", "-s", "1500", "-M", "logo"};
        argv.insert(argv.end(), keys.begin(), keys.end());
        argv.insert(argv.end(), {"-m", "logo"});
        return compositor->run(argv).status;
    };
    ASSERT_EQ(chord({"-k", "h"}), 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == c; }));
    ASSERT_EQ(chord({"-M", "shift", "-k", "h", "-m", "shift"}), 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return c->workspace->layout->columnOf(c) == 1; }));

    // Held for 1.5 s (600 ms delay, 25 repeats a second) focus keeps going
    // left until the first column.
    ASSERT_EQ(chord({"-P", "h", "-s", "1500", "-p", "h"}), 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == a; }));
    EXPECT_EQ(focusedId(), a->foreignId());
}

TEST_F(StackingActions, ColumnActionsNameTheLayoutTheyNeed) {
    ASSERT_TRUE(open());
    ASSERT_TRUE(open());
    EXPECT_EQ(entryOf(compositor->mappedViews().front())["floating"], true);

    struct Mismatch {
        std::vector<std::string> words;
        std::string error;
    };
    const Mismatch kMismatches[] = {
        {{"column-center"}, "column-center requires the scrolling layout"},
        {{"column-toggle-tabbed"}, "tabs need a layout with columns: scrolling or master"},
        {{"column-set-display", "tabbed"}, "tabs need a layout with columns: scrolling or master"},
        {{"layout-toggle-split"}, "layout-toggle-split requires the dwindle layout"},
    };
    for (const Mismatch& mismatch : kMismatches) {
        const test::ProcessResult result = msg(mismatch.words);
        EXPECT_NE(result.status, 0) << mismatch.words.front();
        EXPECT_NE(result.out.find(mismatch.error), std::string::npos) << result.out;
    }
    // Tiling actions change nothing here and succeed.
    for (const char* action : {"window-consume-left", "column-move-left", "window-cycle-primary-extent",
                               "layout-scroll-left", "window-swap-next"})
        act({action});
    EXPECT_EQ(compositor->mappedViews().size(), 2u);
}

TEST_F(StackingActions, FocusMovesToTheNearestWindowInTheDirection) {
    View* a = open();
    View* b = open();
    ASSERT_TRUE(a && b);
    // Place the two side by side: b to the right of a.
    a->setPosition(100, 100);
    b->setPosition(700, 120);
    act({"window-focus-left"});
    EXPECT_EQ(focusedId(), a->foreignId());
    act({"window-focus-left"});
    EXPECT_EQ(focusedId(), a->foreignId());
    act({"window-focus-right"});
    EXPECT_EQ(focusedId(), b->foreignId());
    act({"window-focus-next"});
    EXPECT_EQ(focusedId(), a->foreignId());
}

// The extent actions size a floating window in fractions of its usable area
// (1280 x 720 here) and keep the opposite edge of a one-edge resize.
TEST_F(StackingActions, ExtentActionsSizeAFloatingWindowInFractionsOfItsArea) {
    pid_t pid = 0;
    View* view = compositor->openFocused(
        {"foot", "-o", "main.initial-window-size-pixels=700x500", "-o", "main.resize-by-cells=no"}, &pid);
    pids.push_back(pid);
    ASSERT_TRUE(view);
    ASSERT_FALSE(view->tiled);
    struct Step {
        std::vector<std::string> words;
        int width, height;
    };
    const Step kSteps[] = {
        {{"window-set-primary-extent", "0.5"}, 640, 500},
        {{"window-cycle-primary-extent"}, 960, 500},
        {{"window-cycle-primary-extent"}, 320, 500},      // wraps to the first preset
        {{"window-cycle-primary-extent-back"}, 960, 500}, // and back round to the last
        {{"window-modify-primary-extent", "-0.2"}, 704, 500},
        {{"window-set-secondary-extent", "3.0"}, 704, 720}, // at most the whole area
        {{"window-modify-secondary-extent", "-0.9"}, 704, 72},
        {{"window-cycle-secondary-extent"}, 704, 180},
        {{"window-modify-height-down", "0.25"}, 704, 360},
    };
    for (const Step& step : kSteps) {
        act(step.words);
        EXPECT_TRUE(compositor->dispatchUntil([&] {
            const wlr_box g = view->geometryBox();
            return g.width == step.width && g.height == step.height;
        })) << step.words.front()
            << ": " << view->geometryBox().width << "x" << view->geometryBox().height;
        const json entry = entryOf(view);
        EXPECT_EQ(entry["floating"], true);
    }

    // One edge: the right edge stays where it was.
    const int right = view->layoutX() + view->geometryBox().width;
    act({"window-modify-width-left", "0.1"});
    EXPECT_TRUE(compositor->dispatchUntil([&] { return view->geometryBox().width == 832; }))
        << view->geometryBox().width;
    EXPECT_TRUE(compositor->dispatchUntil([&] { return view->layoutX() + view->geometryBox().width == right; }))
        << view->layoutX();

    // Without a fraction an edge action changes nothing.
    msg({"window-modify-width-right"});
    // Arranged, and the client has drawn whatever it was asked since.
    ASSERT_TRUE(compositor->settle(*view));
    EXPECT_EQ(view->geometryBox().width, 832);
}

} // namespace
