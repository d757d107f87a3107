// Workspace actions on real terminals on one output: switching by position
// and by name, moving windows and columns, neighbours, back-and-forth,
// reordering, layouts, show desktop, dynamic workspaces, a reload of the
// workspace rules and a pager over ext-workspace-v1.

#include "workspace_fixture.hpp"

#include <csignal>
#include <fstream>
#include <memory>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "config/config_store.hpp"
#include "config/rule_records.hpp"
#include "layout/layout.hpp"
#include "output/output.hpp"
#include "overview/overview.hpp"
#include "layout/scrolling_layout.hpp"
#include "server/server.hpp"
#include "ui/tab_bar.hpp"
#include "ui/tab_presenter.hpp"
#include "view/view.hpp"
#include "workspace/displaced_workspace.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"
#include "test_programs.hpp"

using namespace halvoren;
using json = nlohmann::json;

namespace {

std::vector<std::string> names(const std::vector<json>& entries) {
    std::vector<std::string> list;
    for (const json& entry : entries) list.push_back(entry["name"]);
    return list;
}

// The tab labels of the bar a window carries, in order; none without one.
std::vector<std::string> tabTitles(View* view) {
    const TabBar* bar = TabPresenter::barOf(view);
    if (!bar) return {};
    std::vector<std::string> list;
    for (const TabBarEntry& entry : bar->model().entries) list.push_back(entry.title);
    return list;
}

// An output with three named workspaces.
class NamedWorkspaces : public test::WorkspaceFixture {
protected:
    void SetUp() override { startWithWorkspaces({"web", "mail", "code"}); }
    OutputRule& rule() { return configStore().config.output.front(); }
};

class DynamicWorkspaces : public test::WorkspaceFixture {
protected:
    void SetUp() override {
        start([] { configStore().config.layout.mode = LayoutMode::Scrolling; });
    }
};

TEST_F(NamedWorkspaces, SwitchingByPositionAndNameShowsOnlyThatWorkspace) {
    ASSERT_EQ(names(workspacesOn(firstOutput())), (std::vector<std::string>{"web", "mail", "code"}));
    View* a = open();
    ASSERT_TRUE(a);
    EXPECT_EQ(workspaceOf(a)["name"], "web");

    act({"workspace-switch", "mail"});
    EXPECT_EQ(activeOn(firstOutput()), "mail");
    EXPECT_EQ(windowEntry(a)["visible"], false);
    act({"workspace-switch", "1"});
    EXPECT_EQ(activeOn(firstOutput()), "web");
    EXPECT_EQ(windowEntry(a)["visible"], true);
    act({"workspace-switch", "3", "--output", firstOutput()});
    EXPECT_EQ(activeOn(firstOutput()), "code");

    // The selectors that name nothing say so.
    EXPECT_EQ(failure({"workspace-switch", "9"}), "unknown workspace position: 9");
    EXPECT_EQ(failure({"workspace-switch", "nope"}), "unknown workspace: nope");
    EXPECT_EQ(failure({"workspace-switch", "2", "--output", "NOPE-1"}), "unknown output: NOPE-1");
    EXPECT_EQ(failure({"workspace-switch", "7", "--output", firstOutput()}),
              "unknown workspace on output " + firstOutput() + ": 7");
    EXPECT_EQ(failure({"workspace-switch", "--name", "nope", "--output", firstOutput()}),
              "unknown workspace on output " + firstOutput() + ": nope");
    EXPECT_EQ(activeOn(firstOutput()), "code");
}

TEST_F(NamedWorkspaces, MovingAWindowFollowsItUnlessSilent) {
    View* a = open();
    View* b = open();
    ASSERT_TRUE(a && b);
    act({"window-move-to-workspace", "mail"});
    EXPECT_EQ(workspaceOf(b)["name"], "mail");
    EXPECT_EQ(activeOn(firstOutput()), "mail");
    EXPECT_EQ(focusedId(), b->foreignId());

    act({"window-move-to-workspace-silent", "code"});
    EXPECT_EQ(workspaceOf(b)["name"], "code");
    EXPECT_EQ(activeOn(firstOutput()), "mail");
    EXPECT_EQ(windowEntry(b)["visible"], false);

    act({"workspace-switch", "web"});
    EXPECT_EQ(focusedId(), a->foreignId());
    act({"window-move-to-workspace-next"});
    EXPECT_EQ(workspaceOf(a)["name"], "mail");
    EXPECT_EQ(activeOn(firstOutput()), "mail");
    act({"window-move-to-workspace-silent-next"});
    EXPECT_EQ(workspaceOf(a)["name"], "code");
    EXPECT_EQ(activeOn(firstOutput()), "mail");
    // No workspace past the last one without cyclic workspaces.
    act({"workspace-switch", "code"});
    act({"window-move-to-workspace-next"});
    EXPECT_EQ(workspaceOf(a)["name"], "code");
    act({"window-move-to-workspace-previous"});
    EXPECT_EQ(workspaceOf(a)["name"], "mail");
}

// A workspace the user sees only in the overview is arranged there as well:
// its windows take the places its layout gives them.
TEST_F(NamedWorkspaces, AWorkspaceShownOnlyInTheOverviewPlacesItsWindows) {
    View* a = open();
    ASSERT_TRUE(a);
    act({"window-move-to-workspace-silent", "mail"});
    Workspace* mail = a->workspace;
    ASSERT_TRUE(mail && !mail->active);
    act({"overview-open"});
    ASSERT_TRUE(compositor->server().overview && compositor->server().overview->isOpen());
    ScrollingLayout* strip = mail->scrollingLayout();
    ASSERT_NE(strip, nullptr);
    const int column = strip->columnOf(a);
    ASSERT_GE(column, 0);
    const int before = a->presentedBox.width;
    strip->setWidthFraction(column, 0.9);
    mail->markArrange(false);
    EXPECT_TRUE(compositor->dispatchUntil(
        [&] {
            const wlr_box target = mail->presentedTiledBox(a, nullptr);
            return target.width > before && a->presentedBox.width == target.width && a->layoutTargetX() == target.x;
        },
        10000))
        << a->presentedBox.width << " from " << before;
    act({"overview-close"});
}

// A pinned window goes on floating over the workspace it follows: after a
// switch to a workspace that gives the focus to its own window, the focus
// cycle there still reaches the pinned one, both ways.
TEST_F(NamedWorkspaces, TheFocusCycleReachesAPinnedWindowOnTheWorkspaceItFollows) {
    act({"workspace-switch", "mail"});
    View* tiled = open();
    ASSERT_TRUE(tiled);
    act({"workspace-switch", "web"});
    View* pinned = open();
    ASSERT_TRUE(pinned);
    act({"window-toggle-floating"});
    act({"window-toggle-pinned"});
    ASSERT_TRUE(pinned->pinned());
    act({"workspace-switch", "mail"});
    ASSERT_EQ(pinned->workspace, tiled->workspace);
    ASSERT_EQ(focusedId(), tiled->foreignId());
    for (const char* action : {"window-focus-next", "window-focus-previous"}) {
        SCOPED_TRACE(action);
        act({"window-focus", tiled->foreignId()});
        ASSERT_EQ(focusedId(), tiled->foreignId());
        act({action});
        EXPECT_EQ(focusedId(), pinned->foreignId());
    }
}

// A floating window shown above a fullscreen tile because it has the focus
// is the one the fullscreen toggle acts on; the tile stays fullscreen.
TEST_F(NamedWorkspaces, TheFullscreenToggleOfAFloatingWindowAboveAFullscreenTileIsItsOwn) {
    act({"workspace-set-layout", "dwindle"});
    View* tile = open();
    View* floating = open();
    ASSERT_TRUE(tile && floating);
    act({"window-toggle-floating"});
    ASSERT_FALSE(floating->tiled);
    act({"window-focus", tile->foreignId()});
    act({"window-toggle-fullscreen"});
    ASSERT_TRUE(tile->scheduledFullscreen());
    act({"window-focus", floating->foreignId()});
    ASSERT_EQ(focusedId(), floating->foreignId());
    ASSERT_TRUE(floating->workspace->floatingLayerRaised());
    act({"window-toggle-fullscreen"});
    EXPECT_TRUE(floating->scheduledFullscreen());
    EXPECT_TRUE(tile->scheduledFullscreen());
}

TEST_F(NamedWorkspaces, NeighboursBackAndForthAndTheLastWorkspace) {
    act({"workspace-next"});
    EXPECT_EQ(activeOn(firstOutput()), "mail");
    act({"workspace-next"});
    act({"workspace-next"});
    EXPECT_EQ(activeOn(firstOutput()), "code");
    act({"workspace-focus-last"});
    EXPECT_EQ(activeOn(firstOutput()), "mail");
    act({"workspace-previous"});
    act({"workspace-previous"});
    EXPECT_EQ(activeOn(firstOutput()), "web");
    rule().cyclic_workspaces = true;
    act({"workspace-previous"});
    EXPECT_EQ(activeOn(firstOutput()), "code");

    // The shown workspace again: nothing without back_and_forth, else back.
    act({"workspace-switch", "code"});
    EXPECT_EQ(activeOn(firstOutput()), "code");
    configStore().config.workspaces.back_and_forth = true;
    act({"workspace-switch", "code"});
    EXPECT_EQ(activeOn(firstOutput()), "web");
}

TEST_F(NamedWorkspaces, ReorderingKeepsNamesAndWindows) {
    View* a = open();
    ASSERT_TRUE(a);
    act({"workspace-move-down"});
    EXPECT_EQ(names(workspacesOn(firstOutput())), (std::vector<std::string>{"mail", "web", "code"}));
    EXPECT_EQ(workspaceOf(a)["name"], "web");
    EXPECT_EQ(workspaceOf(a)["index"], 2);
    act({"workspace-move-up"});
    act({"workspace-move-up"});
    EXPECT_EQ(names(workspacesOn(firstOutput())), (std::vector<std::string>{"web", "mail", "code"}));
}

// Reordering while a switch slides ends the switch first: every workspace
// is back in place and shows only its own windows.
TEST_F(NamedWorkspaces, ReorderingEndsASwitchStillSliding) {
    auto& animation = configStore().config.animation;
    animation.enabled = true;
    animation.workspaces.enabled = true;
    animation.workspaces.style = "slide";
    animation.workspaces.duration_ms = 5000;
    WorkspaceGroup& group = *output(firstOutput())->workspaceGroup;
    act({"workspace-switch", "mail"});
    ASSERT_TRUE(group.switchRunning());
    act({"workspace-move-down"});
    EXPECT_EQ(names(workspacesOn(firstOutput())), (std::vector<std::string>{"web", "code", "mail"}));
    EXPECT_FALSE(group.switchRunning());
    for (const auto& workspace : group.workspaces) {
        SCOPED_TRACE(workspace->name);
        EXPECT_FALSE(workspace->switching);
        EXPECT_EQ(workspace->slideOffsetX, 0);
        EXPECT_EQ(workspace->slideOffsetY, 0);
    }
    EXPECT_EQ(activeOn(firstOutput()), "mail");
}

// A name looked up on an output: its own workspace wins over stand-ins of
// outputs that went away; a single stand-in answers for itself, two with
// that name answer nothing.
TEST_F(NamedWorkspaces, ANameTwoStandInsCarryFindsNeither) {
    WorkspaceGroup& group = *output(firstOutput())->workspaceGroup;
    auto standIn = [&](const std::string& origin, const std::string& name) {
        auto record = std::make_shared<DisplacedWorkspace>();
        record->originName = origin;
        record->name = name;
        record->declared = true;
        return group.displacedDestination(record);
    };
    Workspace* mail = group.workspaceNamed("mail");
    ASSERT_TRUE(mail && !mail->displaced);
    Workspace* first = standIn("GONE-1", "notes");
    ASSERT_TRUE(first);
    EXPECT_EQ(group.workspaceNamed("notes"), first);
    ASSERT_NE(standIn("GONE-2", "notes"), first);
    EXPECT_EQ(group.workspaceNamed("notes"), nullptr);
    ASSERT_TRUE(standIn("GONE-1", "mail"));
    ASSERT_TRUE(standIn("GONE-2", "mail"));
    EXPECT_EQ(group.workspaceNamed("mail"), mail);
}

TEST_F(NamedWorkspaces, SetLayoutAndItsToggle) {
    struct Case {
        std::vector<std::string> words;
        const char* layout;
    };
    const Case cases[] = {
        {{"workspace-set-layout", "master"}, "master"},
        {{"workspace-set-layout", "master"}, "master"},
        {{"workspace-set-layout", "toggle"}, "stacking"},
        // The end of the full cycle wraps.
        {{"workspace-set-layout", "toggle"}, "scrolling"},
        // A mode outside the given cycle goes to its first element.
        {{"workspace-set-layout", "toggle", "master", "dwindle"}, "master"},
        {{"workspace-set-layout", "toggle", "master", "dwindle"}, "dwindle"},
    };
    for (const Case& c : cases) {
        act(c.words);
        EXPECT_EQ(workspacesOn(firstOutput()).front()["layout"], c.layout) << c.words.back();
    }
}

// The halves and quarters are a stacking workspace's: leaving the stacking
// layout ends the regions of its windows at once, those it tiles again
// among them, so that coming back to it does not snap them in again.
TEST_F(DynamicWorkspaces, LeavingTheStackingLayoutEndsTheRegionsOfItsWindows) {
    if (!compositor) return;
    View* first = open();
    View* second = open();
    ASSERT_TRUE(first && second);
    act({"workspace-set-layout", "stacking"});
    ASSERT_FALSE(first->tiled);
    ASSERT_FALSE(second->tiled);
    act({"window-focus", second->foreignId()});
    act({"window-set-region", "left"});
    ASSERT_EQ(windowEntry(second)["region"], "left");
    act({"workspace-set-layout", "scrolling"});
    ASSERT_TRUE(second->tiled);
    EXPECT_TRUE(windowEntry(second)["region"].is_null()) << windowEntry(second).dump();
    ASSERT_TRUE(compositor->settle(*second));
    EXPECT_TRUE(windowEntry(second)["region"].is_null()) << windowEntry(second).dump();

    act({"workspace-set-layout", "stacking"});
    ASSERT_FALSE(second->tiled);
    ASSERT_TRUE(compositor->settle(*second));
    EXPECT_TRUE(windowEntry(second)["region"].is_null()) << windowEntry(second).dump();
}

TEST_F(NamedWorkspaces, TheLayoutOfAKindIsTheOneTheWorkspaceHolds) {
    Workspace* workspace = compositor->server().outputs.front()->workspaceGroup->active;
    ASSERT_TRUE(workspace);
    const Workspace& held = *workspace;
    struct Case {
        const char* name;
        LayoutMode mode;
    };
    for (const Case& c : {Case{"scrolling", LayoutMode::Scrolling}, Case{"dwindle", LayoutMode::Dwindle},
                          Case{"master", LayoutMode::Master}, Case{"stacking", LayoutMode::Stacking}}) {
        act({"workspace-set-layout", c.name});
        ASSERT_EQ(workspace->layout->mode(), c.mode) << c.name;
        // Whatever the mode field says, the answer is the layout's own.
        const LayoutMode field = workspace->mode;
        for (LayoutMode said :
             {c.mode, c.mode == LayoutMode::Scrolling ? LayoutMode::Dwindle : LayoutMode::Scrolling}) {
            workspace->mode = said;
            EXPECT_EQ(workspace->scrollingLayout() != nullptr, c.mode == LayoutMode::Scrolling) << c.name;
            EXPECT_EQ(held.scrollingLayout() != nullptr, c.mode == LayoutMode::Scrolling) << c.name;
            EXPECT_EQ(workspace->dwindleLayout() != nullptr, c.mode == LayoutMode::Dwindle) << c.name;
            EXPECT_EQ(workspace->masterStackLayout() != nullptr, c.mode == LayoutMode::Master) << c.name;
        }
        workspace->mode = field;
    }
}

TEST_F(NamedWorkspaces, ShowDesktopMinimizesAndBringsBack) {
    // Floating windows are the ones that minimize.
    act({"workspace-set-layout", "stacking"});
    View* a = open();
    View* b = open();
    ASSERT_TRUE(a && b);
    act({"workspace-toggle-show-desktop"});
    EXPECT_TRUE(a->minimized && b->minimized);
    act({"workspace-toggle-show-desktop"});
    EXPECT_FALSE(a->minimized || b->minimized);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return focusedId() == b->foreignId(); }));
}

TEST_F(DynamicWorkspaces, ColumnMoveCarriesItsShape) {
    View* a = open();
    View* b = open();
    ASSERT_TRUE(a && b);
    act({"window-consume-left"});
    act({"window-set-primary-extent", "0.75"});
    Workspace* from = a->workspace;
    ASSERT_EQ(from->layout->columns().size(), 1u);
    act({"column-move-to-workspace", "2"});
    Workspace* to = a->workspace;
    ASSERT_TRUE(to);
    // The emptied first workspace is gone: the column's is the first now.
    EXPECT_EQ(to->index, 0u) << query("workspaces").dump();
    EXPECT_EQ(b->workspace, to);
    ASSERT_EQ(to->layout->columns().size(), 1u);
    EXPECT_EQ(to->layout->columns()[0].rows.size(), 2u);
    EXPECT_NEAR(to->layout->columns()[0].widthFraction, 0.75, 1e-9);
    EXPECT_EQ(windowEntry(a)["column"], windowEntry(b)["column"]);
    EXPECT_EQ(activeOn(firstOutput()), workspaceOf(a)["name"].get<std::string>()) << query("workspaces").dump();
}

// A full-width column whose tile is fullscreen fills the output either way;
// moved whole, it still arrives at its full width, which it shows once the
// tile leaves fullscreen.
TEST_F(NamedWorkspaces, AFullWidthColumnMovedWhileItsTileIsFullscreenArrivesFullWidth) {
    View* a = open();
    View* b = open();
    ASSERT_TRUE(a && b);
    act({"window-toggle-maximize"});
    ASSERT_TRUE(compositor->settle(*b));
    const json maximized = windowEntry(b);
    ASSERT_EQ(maximized["maximized"], true) << maximized.dump();
    act({"window-toggle-fullscreen"});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return windowEntry(b)["fullscreen"] == true; }));
    act({"column-move-to-workspace", "mail"});
    ASSERT_EQ(workspaceOf(b)["name"], "mail");
    act({"window-toggle-fullscreen"});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return windowEntry(b)["fullscreen"] == false; }));
    ASSERT_TRUE(compositor->settle(*b));
    const ScrollingLayout* strip = b->workspace->scrollingLayout();
    ASSERT_TRUE(strip);
    EXPECT_TRUE(strip->fullWidthToggled(strip->columnOf(b)));
    const json after = windowEntry(b);
    EXPECT_EQ(after["maximized"], true) << after.dump();
    EXPECT_EQ(after["w"], maximized["w"]) << after.dump();
}

TEST_F(DynamicWorkspaces, KeepOneEmptyWorkspaceAndTheMinimum) {
    EXPECT_EQ(workspacesOn(firstOutput()).size(), 1u);
    View* a = open();
    ASSERT_TRUE(a);
    // An empty workspace waits after the occupied one.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return workspacesOn(firstOutput()).size() == 2; }));
    View* b = open();
    ASSERT_TRUE(b);
    act({"window-move-to-workspace", "2"});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return workspacesOn(firstOutput()).size() == 3; }));
    close(b);
    // The emptied workspace stays while it is shown and goes once it is not.
    act({"workspace-switch", "1"});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return workspacesOn(firstOutput()).size() == 2; }));
    close(a);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return workspacesOn(firstOutput()).size() == 1; }));

    // A switch past the end lands on the last dynamic workspace.
    act({"workspace-switch", "9"});
    EXPECT_EQ(activeOn(firstOutput()), "1");
}

// A window that leaves the screen but not its client does not keep its
// dynamic workspace: the workspace goes with its last mapped window, and the
// window, shown again, is placed afresh.
TEST_F(DynamicWorkspaces, AWorkspaceGoesWithItsLastMappedWindow) {
    View* a = open();
    ASSERT_TRUE(a);
    const std::string report = compositor->dir().file("remap.out");
    const pid_t pid = compositor->spawn({REMAP_CLIENT, "leaves"}, report);
    View* leaving = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return (leaving = compositor->mappedView("leaves")) != nullptr; }));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == leaving; }));
    act({"window-move-to-workspace-silent", "2"});
    ASSERT_EQ(workspaceOf(leaving)["name"], "2");
    ASSERT_EQ(workspacesOn(firstOutput()).size(), 3u);

    ::kill(pid, SIGUSR1);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !leaving->mapped; }));
    EXPECT_TRUE(compositor->dispatchUntil([&] { return workspacesOn(firstOutput()).size() == 2; }));
    EXPECT_EQ(leaving->workspace, nullptr);
    EXPECT_EQ(activeOn(firstOutput()), "1");

    ::kill(pid, SIGUSR1);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return leaving->mapped; }));
    EXPECT_EQ(workspaceOf(leaving)["name"], "1");
    EXPECT_EQ(workspaceOf(a)["name"], "1");
}

TEST_F(DynamicWorkspaces, EmptyAboveKeepsASentinelOnEachSide) {
    configStore().config.workspaces.empty_above = true;
    View* a = open();
    ASSERT_TRUE(a);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return workspacesOn(firstOutput()).size() == 3; }))
        << query("workspaces").dump();
    const std::vector<json> set = workspacesOn(firstOutput());
    EXPECT_EQ(set[0]["window_count"], 0);
    EXPECT_EQ(set[1]["window_count"], 1);
    EXPECT_EQ(set[2]["window_count"], 0);
    // The sentinels keep their places.
    act({"workspace-switch", "2"});
    act({"workspace-move-up"});
    act({"workspace-move-down"});
    EXPECT_EQ(workspaceOf(a)["index"], 2);
}

// A program launched from an empty workspace keeps that workspace, held
// back out of the list, while its window is awaited; once the window opens
// elsewhere (here a rule sends it to the first workspace) the held-back
// workspace goes.
class LaunchPlacement : public test::WorkspaceFixture {
protected:
    void SetUp() override {
        dir.write("config.toml", R"([layout]
mode = "scrolling"

[[window_rule]]
match.app_id = "^away$"
default_workspace = 1
)");
        const std::string file = dir.file("config.toml");
        start([file] { test::loadConfigWithoutAnimations(file); });
    }
    test::TempDir dir{"brivel-launch"};
};

TEST_F(LaunchPlacement, AnEmptyWorkspaceHeldForALaunchGoesWhenTheWindowOpensElsewhere) {
    View* a = open();
    View* b = open();
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return workspacesOn(firstOutput()).size() == 2; }));
    // Launched from the empty second workspace, which the user leaves before
    // the window opens; a window moved past it leaves it in the middle.
    act({"workspace-switch", "2"});
    act({"spawn", "sleep 2; exec foot -a away -o main.initial-window-size-pixels=600x400"});
    act({"workspace-switch", "1"});
    WorkspaceGroup& group = *a->workspace->group;
    b->moveToWorkspace(group.insertDynamicWorkspace(group.workspaces.size()), true);
    ASSERT_TRUE(compositor->settle(*group.active));
    const std::vector<json> listed = workspacesOn(firstOutput());
    ASSERT_EQ(listed.size(), 3u) << query("workspaces").dump();
    ASSERT_EQ(group.heldBack.size(), 1u);
    EXPECT_EQ(listed[1]["window_count"], 1);
    EXPECT_EQ(listed[2]["window_count"], 0);

    View* away = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return (away = compositor->mappedView("away")) != nullptr; }));
    EXPECT_EQ(workspaceOf(away)["index"], workspaceOf(a)["index"]);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return group.heldBack.empty(); }));
    EXPECT_EQ(workspacesOn(firstOutput()).size(), 3u) << query("workspaces").dump();
}

// A launch that ends without a window (here the launched program only asks
// the control socket something, which completes its launch) lets the
// workspace held back for it go at once.
TEST_F(LaunchPlacement, AWorkspaceHeldForALaunchGoesWhenTheLaunchEnds) {
    View* a = open();
    View* b = open();
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return workspacesOn(firstOutput()).size() == 2; }));
    act({"workspace-switch", "2"});
    act({"spawn", std::string("sleep 2; exec ") + BRIVELWC_BIN + " workspaces"});
    act({"workspace-switch", "1"});
    WorkspaceGroup& group = *a->workspace->group;
    b->moveToWorkspace(group.insertDynamicWorkspace(group.workspaces.size()), true);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return group.heldBack.size() == 1; }));
    EXPECT_EQ(workspacesOn(firstOutput()).size(), 3u) << query("workspaces").dump();
    EXPECT_TRUE(compositor->dispatchUntil([&] { return group.heldBack.empty(); }));
    EXPECT_EQ(workspacesOn(firstOutput()).size(), 3u) << query("workspaces").dump();
}

// A reload that changes only how the tabs are labelled relabels the tab
// bars already shown; the layout settings are the same.
TEST_F(DynamicWorkspaces, AReloadOfTheTabTitleFormatRelabelsTheTabs) {
    const std::string layout = "[layout]\nmode = \"scrolling\"\n[animation]\nenabled = false\n";
    auto withFormat = [&](const std::string& format) {
        return layout + "[appearance.tab_bar]\ntitle_format = \"" + format + "\"\n";
    };
    ASSERT_EQ(compositor->reloadWith(withFormat("{index}: {app_id}")), "");
    View* first = open();
    View* second = open();
    ASSERT_TRUE(first && second);
    act({"window-consume-left"});
    act({"column-toggle-tabbed"});
    auto titles = [&] { return tabTitles(second); };
    ASSERT_TRUE(compositor->dispatchUntil([&] { return titles().size() == 2; }));
    EXPECT_EQ(titles(), (std::vector<std::string>{"1: foot", "2: foot"}));
    ASSERT_EQ(compositor->reloadWith(withFormat("[{index}]")), "");
    EXPECT_EQ(titles(), (std::vector<std::string>{"[1]", "[2]"}));
}

// A window's own title is shown as the client wrote it, also when it holds
// a placeholder of the format.
TEST_F(DynamicWorkspaces, ATitleThatHoldsAPlaceholderIsShownAsWritten) {
    ASSERT_EQ(compositor->reloadWith("[layout]\nmode = \"scrolling\"\n[animation]\nenabled = false\n"
                                     "[appearance.tab_bar]\ntitle_format = \"{index}: {title}\"\n"),
              "");
    View* first = open();
    pid_t pid = 0;
    View* second = compositor->openFocused({"foot", "-o", "main.initial-window-size-pixels=600x400", "-o",
                                            "main.locked-title=yes", "-T", "{app_id} at {index}"},
                                           &pid);
    ASSERT_TRUE(first && second);
    terminals.emplace_back(second, pid);
    act({"window-consume-left"});
    act({"column-toggle-tabbed"});
    auto titles = [&] { return tabTitles(second); };
    ASSERT_TRUE(compositor->dispatchUntil([&] { return titles().size() == 2; }));
    EXPECT_EQ(titles(), (std::vector<std::string>{"1: foot", "2: {app_id} at {index}"}));
}

TEST_F(DynamicWorkspaces, AReloadOfTheRulesReconcilesTheSet) {
    View* a = open();
    ASSERT_TRUE(a);
    const std::string path = compositor->dir().path() + "/reloaded.toml";
    std::ofstream(path) << "[layout]\nmode = \"scrolling\"\n\n[output.\"" << firstOutput()
                        << "\"]\nmin_workspaces = 3\n\n[[workspace]]\nname = \"notes\"\n";
    std::string error;
    const ConfigReloadResult result = replaceConfig(path, error);
    ASSERT_TRUE(result.applied) << error;
    compositor->server().handleConfigReload(result);
    const std::vector<json> after = workspacesOn(firstOutput());
    ASSERT_GE(after.size(), 3u);
    int declared = 0;
    for (const json& entry : after) declared += entry["name"] == "notes" && entry["named"] == true;
    EXPECT_EQ(declared, 1);
    // The terminal kept a workspace and one empty workspace waits at the end.
    EXPECT_FALSE(workspaceOf(a).empty());
    EXPECT_EQ(after.back()["window_count"], 0);
}

// While the overview is open a switch asked for with its animation (a
// pager's) is made at once, and the overview's strip follows it.
TEST_F(NamedWorkspaces, ASwitchWhileTheOverviewIsOpenIsMadeAtOnceAndTheStripFollows) {
    if (!compositor) return;
    ASSERT_NE(open(), nullptr);
    Config& cfg = configStore().config;
    cfg.animation.enabled = true;
    cfg.animation.workspaces.enabled = true;
    Server& server = compositor->server();
    Output& output = *server.outputs.front();
    WorkspaceGroup& group = *output.workspaceGroup;
    act({"overview-open"});
    ASSERT_TRUE(server.overview->isOpen());
    ASSERT_NE(server.overview->stateFor(&output), nullptr);
    ASSERT_EQ(server.overview->stateFor(&output)->activeIndex, 0u);

    Workspace* code = group.workspaceNamed("code");
    ASSERT_NE(code, nullptr);
    group.activate(code, true);
    EXPECT_EQ(group.active, code);
    EXPECT_FALSE(group.switchRunning()) << "a slide runs behind the overview";
    EXPECT_FALSE(group.hasActiveAnimations());
    EXPECT_EQ(server.overview->stateFor(&output)->activeIndex, code->index);

    // The same from a pager, through the protocol.
    test::ProcessResult activated = compositor->run({WORKSPACE_CLIENT, "activate", "mail"});
    ASSERT_EQ(activated.status, 0) << activated.out;
    EXPECT_EQ(activeOn(firstOutput()), "mail");
    EXPECT_EQ(server.overview->stateFor(&output)->activeIndex, group.workspaceNamed("mail")->index);
    act({"overview-close"});
}

// Reordering while the overview is open: its strip follows the active
// workspace to its new place.
TEST_F(NamedWorkspaces, ReorderingWhileTheOverviewIsOpenMovesItsStrip) {
    ASSERT_NE(open(), nullptr);
    Server& server = compositor->server();
    Output& output = *server.outputs.front();
    act({"overview-open"});
    ASSERT_TRUE(server.overview->isOpen());
    ASSERT_NE(server.overview->stateFor(&output), nullptr);
    ASSERT_EQ(server.overview->stateFor(&output)->activeIndex, 0u);
    act({"workspace-move-down"});
    EXPECT_EQ(names(workspacesOn(firstOutput())), (std::vector<std::string>{"mail", "web", "code"}));
    EXPECT_EQ(server.overview->stateFor(&output)->activeIndex, 1u);
    act({"workspace-move-up"});
    EXPECT_EQ(server.overview->stateFor(&output)->activeIndex, 0u);
    act({"overview-close"});
}

TEST_F(NamedWorkspaces, APagerSeesTheWorkspacesAndSwitchesThem) {
    test::ProcessResult listed = compositor->run({WORKSPACE_CLIENT});
    ASSERT_EQ(listed.status, 0) << listed.out;
    EXPECT_NE(listed.out.find("web active 0"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("mail inactive 1"), std::string::npos) << listed.out;
    test::ProcessResult activated = compositor->run({WORKSPACE_CLIENT, "activate", "code"});
    ASSERT_EQ(activated.status, 0) << activated.out;
    EXPECT_NE(activated.out.find("code active 2"), std::string::npos) << activated.out;
    EXPECT_EQ(activeOn(firstOutput()), "code");
    // A fixed output makes no workspace on request.
    test::ProcessResult created = compositor->run({WORKSPACE_CLIENT, "create"});
    EXPECT_EQ(created.status, 0) << created.out;
    EXPECT_EQ(workspacesOn(firstOutput()).size(), 3u);
}

} // namespace
