// Output actions with a second, virtual output: focus in every direction and
// cyclically, moving windows, columns and workspaces across, swapping the
// shown workspaces, and unplugging an output with windows on several
// workspaces and plugging it in again.

#include "workspace_fixture.hpp"

#include <cmath>
#include <fstream>

#include <sys/stat.h>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_output.h>
}

#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "layout/layout.hpp"
#include "output/output.hpp"
#include "scratchpad/scratchpad_manager.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "workspace/displaced_workspace.hpp"
#include "workspace/workspace.hpp"
#include "workspace/rule_workspace_lookups.hpp"
#include "workspace/workspace_group.hpp"

using namespace halvoren;
using json = nlohmann::json;

namespace {

constexpr const char* kSecond = "SIDE-1";

class TwoOutputs : public test::WorkspaceFixture {
protected:
    void SetUp() override {
        start([] { configStore().config.layout.mode = LayoutMode::Scrolling; });
        if (!compositor) return;
        plugSecond();
        pointTo(firstOutput());
    }

    void plugSecond() { plug(kSecond); }

    std::string pointerOutput() {
        wlr_cursor* pointer = compositor->server().cursor->wlrCursor;
        for (const auto& candidate : compositor->server().outputs) {
            const wlr_box box = candidate->layoutBox();
            if (pointer->x >= box.x && pointer->x < box.x + box.width && pointer->y >= box.y &&
                pointer->y < box.y + box.height)
                return candidate->wlrOutput->name;
        }
        return {};
    }
};

TEST_F(TwoOutputs, FocusGoesInEachDirectionAndAroundTheCycle) {
    ASSERT_GT(output(kSecond)->layoutBox().x, output(firstOutput())->layoutBox().x);
    act({"output-focus-right"});
    EXPECT_EQ(pointerOutput(), kSecond);
    EXPECT_EQ(failure({"output-focus-right"}), "no output to the right");
    EXPECT_EQ(failure({"output-focus-up"}), "no output to the above");
    EXPECT_EQ(failure({"output-focus-down"}), "no output to the below");
    act({"output-focus-left"});
    EXPECT_EQ(pointerOutput(), firstOutput());
    EXPECT_EQ(failure({"output-focus-left"}), "no output to the left");
    act({"output-focus-next"});
    EXPECT_EQ(pointerOutput(), kSecond);
    act({"output-focus-next"});
    EXPECT_EQ(pointerOutput(), firstOutput());
    act({"output-focus-previous"});
    EXPECT_EQ(pointerOutput(), kSecond);
    // A workspace of another output is shown there and the pointer follows.
    act({"workspace-switch", "1", "--output", firstOutput()});
    EXPECT_EQ(pointerOutput(), firstOutput());
}

TEST_F(TwoOutputs, EdgeMotionsReachTheNextOutput) {
    View* a = open();
    ASSERT_TRUE(a);
    // Nothing to the right within the workspace: the output to the right.
    act({"window-focus-or-output-right"});
    EXPECT_EQ(pointerOutput(), kSecond);
    act({"window-focus-or-output-left"});
    EXPECT_EQ(pointerOutput(), firstOutput());
    act({"window-move-or-output-right"});
    EXPECT_EQ(outputOf(a), kSecond);
    EXPECT_EQ(focusedId(), a->foreignId());
    EXPECT_EQ(failure({"window-move-or-output-right"}), "no output to the right");
}

TEST_F(TwoOutputs, WindowsColumnsAndWorkspacesCrossOver) {
    View* a = open();
    View* b = open();
    ASSERT_TRUE(a && b);
    act({"window-move-to-output-right"});
    EXPECT_EQ(outputOf(b), kSecond);
    EXPECT_EQ(focusedId(), b->foreignId());
    EXPECT_EQ(pointerOutput(), kSecond);
    act({"window-move-to-output-previous"});
    EXPECT_EQ(outputOf(b), firstOutput());

    // b joins a's column; the column goes right as one.
    pointTo(firstOutput());
    act({"window-consume-left"});
    act({"column-move-to-output-right"});
    EXPECT_EQ(outputOf(a), kSecond);
    EXPECT_EQ(outputOf(b), kSecond);
    EXPECT_EQ(windowEntry(a)["column"], windowEntry(b)["column"]);

    // The whole workspace goes back left and is shown there.
    act({"workspace-move-to-output-left"});
    EXPECT_EQ(outputOf(a), firstOutput());
    EXPECT_EQ(pointerOutput(), firstOutput());
    EXPECT_EQ(workspaceOf(a)["active"], true);
    EXPECT_EQ(workspacesOn(kSecond).size(), 1u);
    act({"workspace-move-to-output", kSecond});
    EXPECT_EQ(outputOf(a), kSecond);
    EXPECT_EQ(failure({"workspace-move-to-output", "NOPE-1"}), "unknown output: NOPE-1");
}

// With nothing holding the keyboard, the window moved to a workspace is the
// one focused last among those shown on any output: here a scratchpad's
// member shown on the other output, which leaves its scratchpad for the
// workspace, while the window behind it stays where it is.
TEST_F(TwoOutputs, AMoveWithNothingFocusedTakesAShownScratchpadMemberFocusedLast) {
    ASSERT_EQ(compositor->reloadWith("[layout]\nmode = \"scrolling\"\n[output.\"" + firstOutput() +
                                     "\"]\nworkspaces = 3\n[[scratchpad]]\nname = \"term\"\n"
                                     "[[window_rule]]\nmatch.app_id = \"^sp-term$\"\n"
                                     "default_scratchpad = \"term\"\n"),
              "");
    ScratchpadManager& scratchpads = *compositor->server().scratchpads;
    pointTo(kSecond);
    View* behind = open();
    ASSERT_TRUE(behind);
    ASSERT_EQ(outputOf(behind), kSecond);
    compositor->spawn({"foot", "-a", "sp-term"});
    View* member = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] { return (member = compositor->mappedView("sp-term")) && scratchpads.contains(member); }));
    act({"scratchpad-toggle", "term"});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == member; }));
    ASSERT_EQ(scratchpads.outputFor(member), output(kSecond));

    // The empty first output takes the keyboard away from both windows; the
    // scratchpad stays shown beside it.
    act({"output-focus-left"});
    ASSERT_EQ(pointerOutput(), firstOutput());
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == nullptr; }));
    ASSERT_TRUE(member->reachable());

    act({"window-move-to-workspace", "3"});
    EXPECT_FALSE(scratchpads.contains(member));
    ASSERT_TRUE(member->workspace);
    EXPECT_EQ(&member->workspace->group->output, output(firstOutput()));
    EXPECT_EQ(member->workspace->index, 2u);
    EXPECT_EQ(outputOf(behind), kSecond);
    EXPECT_EQ(activeOn(firstOutput()), "3");
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == member; }));
}

TEST_F(TwoOutputs, SwappingExchangesTheShownWindows) {
    View* a = open();
    View* b = open();
    ASSERT_TRUE(a && b);
    act({"window-move-to-output-right"});
    pointTo(firstOutput());
    ASSERT_EQ(outputOf(a), firstOutput());
    act({"workspace-swap-active-output-right"});
    EXPECT_EQ(outputOf(a), kSecond);
    EXPECT_EQ(outputOf(b), firstOutput());
    // Without follows_focus the focus stays on this output.
    EXPECT_EQ(focusedId(), b->foreignId());
    act({"workspace-swap-active-output-next"});
    EXPECT_EQ(outputOf(a), firstOutput());
    EXPECT_EQ(failure({"workspace-swap-active-output-left"}), "no output to the left");
}

// A window in a named column it opened, away from its unplugged output on
// the workspace standing in for its own (carried there, or opened there),
// takes a column width its rules give meanwhile (with its first title)
// there at once, and keeps it for its return.
TEST_F(TwoOutputs, AColumnWidthGivenWhileAwayIsAppliedThereAndWhenTheWindowComesHome) {
    ASSERT_EQ(compositor->reloadWith(R"([layout]
mode = "scrolling"

[animation]
enabled = false

[[window_rule]]
match.app_id = "^notes$"
default_scrolling_column = "notes"

[[window_rule]]
match.app_id = "^jots$"
default_scrolling_column = "jots"

[[window_rule]]
match.title = "^wide notes$"
default_scrolling_extent = 0.8

[[window_rule]]
match.title = "^wide jots$"
default_scrolling_extent = 0.6
)"),
              "");
    // A terminal that takes the title "wide <app id>" once told through its fifo.
    auto retitled = [&](const std::string& appId) {
        const std::string fifo = compositor->dir().file(appId + ".fifo");
        EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        return std::pair{fifo, std::vector<std::string>{"foot", "-a", appId, "-o",
                                                        "main.initial-window-size-pixels=600x400", "sh", "-c",
                                                        "read go < " + fifo + "; printf '\\033]2;wide " + appId +
                                                            "\\007'; exec sleep 600"}};
    };
    auto width = [](View* view) {
        return view->workspace->layout->widthFraction(view->workspace->layout->columnOf(view));
    };
    auto retitle = [&](View* view, const std::string& fifo, double wide) {
        std::ofstream(fifo) << "go\n";
        ASSERT_TRUE(compositor->dispatchUntil(
            [&] { return view->title() && std::string(view->title()).starts_with("wide"); }));
        EXPECT_TRUE(compositor->dispatchUntil([&] { return std::abs(width(view) - wide) < 1e-9; })) << width(view);
        EXPECT_EQ(view->displacedHome()->pendingColumnFraction, std::optional<double>(wide));
    };

    const auto [notesFifo, notesArgv] = retitled("notes");
    View* a = compositor->openFocused(notesArgv);
    ASSERT_TRUE(a);
    act({"window-move-to-output-right"});
    ASSERT_EQ(outputOf(a), kSecond);
    ASSERT_EQ(a->openingColumnName(), std::optional<std::string>("notes"));
    ASSERT_TRUE(a->columnFounder());
    ASSERT_EQ(compositor->run({BRIVELWC_BIN, "output-destroy", kSecond}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return output(kSecond) == nullptr; }));
    ASSERT_TRUE(a->displacedHome());
    Workspace* standIn = a->workspace;
    ASSERT_TRUE(standIn && standIn->displaced) << "on a stand-in";
    ASSERT_NE(width(a), 0.8);
    // Carried there.
    retitle(a, notesFifo, 0.8);

    // Opened there.
    standIn->group->activate(standIn, false);
    pointTo(firstOutput());
    const auto [jotsFifo, jotsArgv] = retitled("jots");
    View* b = compositor->openFocused(jotsArgv);
    ASSERT_TRUE(b);
    ASSERT_EQ(b->workspace, standIn);
    ASSERT_TRUE(b->columnFounder());
    ASSERT_TRUE(b->displacedHome());
    ASSERT_NE(width(b), 0.6);
    retitle(b, jotsFifo, 0.6);

    plugSecond();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return outputOf(a) == kSecond && outputOf(b) == kSecond; }));
    EXPECT_NEAR(width(a), 0.8, 1e-9);
    EXPECT_NEAR(width(b), 0.6, 1e-9);
}

TEST_F(TwoOutputs, UnpluggedWindowsWaitElsewhereAndComeHome) {
    // On the second output: a column of a over b on one workspace, d alone
    // on the next; c stays on the first output.
    View* a = open();
    ASSERT_TRUE(a);
    act({"window-move-to-output-right"});
    View* b = open();
    ASSERT_TRUE(b);
    act({"window-consume-left"});
    View* d = open();
    ASSERT_TRUE(d);
    act({"window-move-to-workspace", "2"});
    pointTo(firstOutput());
    View* c = open();
    ASSERT_TRUE(c);
    ASSERT_EQ(outputOf(c), firstOutput());
    for (View* view : {a, b, d}) ASSERT_EQ(outputOf(view), kSecond);
    ASSERT_EQ(windowEntry(a)["column"], windowEntry(b)["column"]);
    const std::string homeOfA = workspaceOf(a)["name"];
    const std::string homeOfD = workspaceOf(d)["name"];
    ASSERT_NE(homeOfA, homeOfD);

    const test::ProcessResult destroyed = compositor->run({BRIVELWC_BIN, "output-destroy", kSecond});
    ASSERT_EQ(destroyed.status, 0) << destroyed.out;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return output(kSecond) == nullptr; }));
    // Nothing lost and nothing without a workspace; the column held together.
    for (View* view : {a, b, c, d}) {
        EXPECT_EQ(outputOf(view), firstOutput());
        EXPECT_FALSE(workspaceOf(view).empty());
    }
    EXPECT_EQ(windowEntry(a)["column"], windowEntry(b)["column"]);
    EXPECT_NE(workspaceOf(a)["id"], workspaceOf(d)["id"]);
    EXPECT_FALSE(focusedId().empty());
    EXPECT_EQ(failure({"output-focus-right"}), "no output to the right");

    plugSecond();
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] { return outputOf(a) == kSecond && outputOf(b) == kSecond && outputOf(d) == kSecond; }));
    EXPECT_EQ(workspaceOf(a)["name"], homeOfA);
    EXPECT_EQ(workspaceOf(b)["name"], homeOfA);
    EXPECT_EQ(workspaceOf(d)["name"], homeOfD);
    EXPECT_EQ(windowEntry(a)["column"], windowEntry(b)["column"]);
    EXPECT_EQ(windowEntry(a)["row"], 0);
    EXPECT_EQ(windowEntry(b)["row"], 1);
    EXPECT_EQ(outputOf(c), firstOutput());
    // The stand-ins went with their windows.
    for (const json& entry : workspacesOn(firstOutput()))
        if (entry["id"] != workspaceOf(c)["id"]) {
            EXPECT_EQ(entry["window_count"], 0) << entry.dump();
        }
}

// An output comes back as it went: while it is away, the stand-in of each
// of its workspaces has the window that workspace had focused, and once it
// is back it shows the workspace it showed when it went.
TEST_F(TwoOutputs, AnUnpluggedOutputComesBackShowingTheWorkspaceAndFocusItHad) {
    // On the second output: a and b side by side on its first workspace,
    // with a focused there; d alone on its second workspace, which is shown.
    View* a = open();
    ASSERT_TRUE(a);
    act({"window-move-to-output-right"});
    View* b = open();
    View* d = open();
    ASSERT_TRUE(b && d);
    ASSERT_EQ(outputOf(b), kSecond);
    act({"window-move-to-workspace", "2"});
    act({"workspace-switch", "1"});
    act({"window-focus-left"});
    ASSERT_EQ(focusedId(), a->foreignId());
    act({"workspace-switch", "2"});
    const std::string homeOfA = workspaceOf(a)["name"];
    const std::string homeOfD = workspaceOf(d)["name"];
    ASSERT_NE(homeOfA, homeOfD);
    ASSERT_EQ(activeOn(kSecond), homeOfD);
    ASSERT_EQ(a->workspace->focused, a);

    unplug(kSecond);
    Workspace* standIn = a->workspace;
    ASSERT_TRUE(standIn && standIn->displaced);
    EXPECT_EQ(b->workspace, standIn);
    EXPECT_EQ(standIn->focused, a);

    plugSecond();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return outputOf(a) == kSecond && outputOf(d) == kSecond; }));
    EXPECT_EQ(activeOn(kSecond), homeOfD);
    EXPECT_EQ(workspaceOf(a)["name"], homeOfA);
}

// A reloaded configuration turns the second output off and on again: its
// windows wait on the first one meanwhile and then come home as they were.
TEST_F(TwoOutputs, AnOutputTheConfigurationTurnsOffLendsItsWindowsUntilItIsOnAgain) {
    View* a = open();
    ASSERT_TRUE(a);
    act({"window-move-to-output-right"});
    View* b = open();
    ASSERT_TRUE(b);
    act({"window-consume-left"});
    pointTo(firstOutput());
    ASSERT_EQ(outputOf(a), kSecond);
    ASSERT_EQ(outputOf(b), kSecond);
    const std::string home = workspaceOf(a)["name"];

    const std::string layout = "[layout]\nmode = \"scrolling\"\n";
    ASSERT_EQ(compositor->reloadWith(layout + "[output.SIDE-1]\nenabled = false\n"), "");
    ASSERT_NE(output(kSecond), nullptr);
    ASSERT_FALSE(output(kSecond)->enabled);
    for (View* view : {a, b}) {
        EXPECT_EQ(outputOf(view), firstOutput());
        EXPECT_FALSE(workspaceOf(view).empty());
        EXPECT_TRUE(view->displacedHome());
    }
    EXPECT_EQ(windowEntry(a)["column"], windowEntry(b)["column"]);

    ASSERT_EQ(compositor->reloadWith(layout), "");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return outputOf(a) == kSecond && outputOf(b) == kSecond; }));
    EXPECT_EQ(workspaceOf(a)["name"], home);
    EXPECT_EQ(windowEntry(a)["column"], windowEntry(b)["column"]);
    EXPECT_EQ(windowEntry(a)["row"], 0);
    EXPECT_EQ(windowEntry(b)["row"], 1);
    for (View* view : {a, b}) EXPECT_FALSE(view->displacedHome());
}

// A floating window comes back to the same place relative to its output,
// whatever size the output has now; its own size stays.
TEST_F(TwoOutputs, AFloatingWindowReturnsToTheSameFractionsOfItsOutput) {
    View* a = open();
    ASSERT_TRUE(a);
    act({"window-move-to-output-right"});
    act({"window-toggle-floating"});
    act({"window-move-by", "-60", "-40"});
    ASSERT_FALSE(a->tiled);
    pointTo(firstOutput());
    const wlr_box before = output(kSecond)->layoutBox();
    const double x = double(a->layoutTargetX() - before.x) / before.width;
    const double y = double(a->layoutTargetY() - before.y) / before.height;
    const auto size = a->floatingSize();

    unplug(kSecond);
    ASSERT_EQ(outputOf(a), firstOutput());
    plug(kSecond, "1600x1200");
    ASSERT_TRUE(compositor->dispatchUntil([&] { return outputOf(a) == kSecond; }));
    const wlr_box after = output(kSecond)->layoutBox();
    ASSERT_EQ(after.width, 1600);
    EXPECT_NEAR(a->layoutTargetX(), after.x + x * after.width, 1.0);
    EXPECT_NEAR(a->layoutTargetY(), after.y + y * after.height, 1.0);
    EXPECT_EQ(a->floatingSize(), size);
    EXPECT_FALSE(a->displacedHome());
}

TEST_F(TwoOutputs, ActionsSurviveTheOutputGoingAway) {
    View* a = open();
    ASSERT_TRUE(a);
    const test::ProcessResult destroyed = compositor->run({BRIVELWC_BIN, "output-destroy", kSecond});
    ASSERT_EQ(destroyed.status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return output(kSecond) == nullptr; }));
    for (const char* action :
         {"output-focus-next", "window-move-to-output-next", "column-move-to-output-right",
          "workspace-move-to-output-next", "workspace-swap-active-output-next", "window-move-or-output-right",
          "window-focus-or-output-down", "workspace-move-to-output-right"})
        msg({action});
    EXPECT_EQ(outputOf(a), firstOutput());
    EXPECT_FALSE(workspaceOf(a).empty());
}

TEST_F(TwoOutputs, RulesFindTheOutputAndTheWorkspaceTheyName) {
    Server& server = compositor->server();
    WorkspaceGroup* first = output(firstOutput())->workspaceGroup.get();
    WorkspaceGroup* side = output(kSecond)->workspaceGroup.get();
    const std::optional<std::string> none;
    struct Case {
        std::optional<std::string> output;
        std::optional<WorkspaceSelector> workspace;
        WorkspaceGroup* group;
    };
    const Case cases[] = {
        {none, std::nullopt, first},
        {std::string(kSecond), std::nullopt, side},
        {std::string("side-1"), WorkspaceSelector{WorkspaceIndex{1}}, side},
        {std::string("NOPE-1"), std::nullopt, first},
        {none, WorkspaceSelector{WorkspaceIndex{3}}, first},
        {none, WorkspaceSelector{WorkspaceName{"mail"}}, first},
    };
    for (const Case& c : cases)
        EXPECT_EQ(windowRuleWorkspaceGroup(server, c.output, c.workspace, first), c.group) << c.output.value_or("-");
    // A dynamic group answers a position past its end with its last workspace.
    EXPECT_EQ(windowRuleWorkspace(server, side, none, WorkspaceSelector{WorkspaceIndex{9}}),
              side->workspaces.back().get());
    EXPECT_EQ(windowRuleWorkspace(server, side, none, WorkspaceSelector{WorkspaceName{"mail"}}), side->active);
    EXPECT_EQ(windowRuleWorkspace(server, nullptr, none, std::nullopt), nullptr);
}

// A window moved onto a stacking workspace floats at its floating size,
// 50 pixels right of and below its tile and kept on the new usable area;
// moved on to a tiling workspace it is tiled again. On this output and on
// the next one.
TEST_F(TwoOutputs, AWindowMovedOntoAStackingWorkspaceFloatsAndTilesAgainWhenMovedOff) {
    struct Case {
        std::vector<std::string> there;
        std::vector<std::string> back;
        bool otherOutput;
    };
    const Case cases[] = {
        {{"window-move-to-workspace", "2"}, {"window-move-to-workspace", "1"}, false},
        {{"window-move-to-output-right"}, {"window-move-to-output-left"}, true},
    };
    WorkspaceGroup& first = *output(firstOutput())->workspaceGroup;
    // Keeps the first workspace from going away while the window is off it.
    ASSERT_TRUE(open());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.there.front());
        pointTo(firstOutput());
        act({"workspace-switch", "1", "--output", firstOutput()});
        View* view = open();
        ASSERT_TRUE(view);
        ASSERT_TRUE(view->tiled);
        // The stacking workspace the window goes to.
        Workspace* stacking = nullptr;
        if (c.otherOutput) {
            stacking = output(kSecond)->workspaceGroup->active;
        } else {
            while (first.workspaces.size() < 2)
                ASSERT_NE(first.appendWorkspace("2", false, first.layoutForSlot("2", false, 1)), nullptr);
            stacking = first.workspaces[1].get();
        }
        ASSERT_NE(stacking, nullptr);
        stacking->overrideLayoutMode(LayoutMode::Stacking);
        Workspace* home = view->workspace;
        ASSERT_TRUE(compositor->drawn(*view));
        const json tile = windowEntry(view);

        act(c.there);
        ASSERT_EQ(view->workspace, stacking);
        const wlr_box area = stacking->group->output.usableArea();
        const int inset = view->borderInset();
        const int width = tile["w"];
        const int height = std::min(tile["h"].get<int>(), area.height - 2 * inset - view->titleBarHeight());
        const int x =
            std::max(std::min(tile["x"].get<int>() + 50, area.x + area.width - inset - width), area.x + inset);
        const int y =
            std::max(std::min(tile["y"].get<int>() + 50, area.y + area.height - inset - height), area.y + inset);
        EXPECT_FALSE(view->tiled);
        EXPECT_TRUE(view->stackingFloat);
        EXPECT_TRUE(compositor->dispatchUntil(
            [&] {
                const json entry = windowEntry(view);
                return entry["floating"] == true && entry["x"] == x && entry["y"] == y && entry["w"] == width &&
                       entry["h"] == height;
            },
            10000))
            << windowEntry(view).dump() << " wanted " << x << "," << y << " " << width << "x" << height;

        act(c.back);
        EXPECT_EQ(view->workspace, home);
        EXPECT_TRUE(view->tiled);
        EXPECT_FALSE(view->stackingFloat);
        EXPECT_GE(home->layout->columnOf(view), 0);
        EXPECT_TRUE(compositor->dispatchUntil([&] { return windowEntry(view)["floating"] == false; }, 10000));
    }
}

} // namespace
