// Stand-in workspaces while windows pass through them: swapping the shown
// windows of two outputs when one of them shows a stand-in, and an output
// that goes away or is switched off while a pinned window leads its windows
// out, and a reload that shortens the list of workspaces before a stand-in.

#include "workspace_fixture.hpp"

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "config/config_store.hpp"
#include "output/output.hpp"
#include "scratchpad/scratchpad_manager.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "view/view_registry.hpp"
#include "workspace/displaced_workspace.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

using namespace halvoren;
using json = nlohmann::json;

namespace {

constexpr const char* kNeighbour = "SIDE-1";
constexpr const char* kVanishing = "SIDE-2";

class StandIns : public test::WorkspaceFixture {
protected:
    void SetUp() override {
        start([] { configStore().config.layout.mode = LayoutMode::Scrolling; });
        if (!compositor) return;
        plug(kNeighbour);
    }

    // A window of a third output that went away, waiting on a stand-in of
    // the first output, which shows it.
    View* waitingOnStandIn() {
        plug(kVanishing);
        pointTo(kVanishing);
        View* view = open();
        if (!view || outputOf(view) != kVanishing) return nullptr;
        unplug(kVanishing);
        if (outputOf(view) != firstOutput() || !view->workspace || !view->workspace->displaced) return nullptr;
        pointTo(firstOutput());
        act({"workspace-switch", std::to_string(view->workspace->index + 1)});
        return view->workspace->active ? view : nullptr;
    }
};

// The stand-in is the current output's shown workspace and both outputs
// hold a window: the stand-in's window leaves it before the other arrives.
TEST_F(StandIns, SwappingFromAStandInWithWindowsOnBothOutputsExchangesThem) {
    View* away = waitingOnStandIn();
    ASSERT_TRUE(away);
    Workspace* standIn = away->workspace;
    pointTo(kNeighbour);
    View* side = open();
    ASSERT_TRUE(side);
    ASSERT_EQ(outputOf(side), kNeighbour);
    pointTo(firstOutput());

    act({"workspace-swap-active-output-next"});
    EXPECT_EQ(outputOf(away), kNeighbour);
    EXPECT_EQ(outputOf(side), firstOutput());
    EXPECT_EQ(side->workspace, standIn);
    EXPECT_FALSE(workspaceOf(side).empty());
    EXPECT_FALSE(workspaceOf(away).empty());
}

// The stand-in is shown on the other output and the current one is empty:
// the stand-in's window leaves it and nothing comes in, so it goes, but only
// once the exchange is over.
TEST_F(StandIns, SwappingIntoAnEmptyOutputFromAStandInMovesItsWindowAndLetsTheStandInGo) {
    View* away = waitingOnStandIn();
    ASSERT_TRUE(away);
    const std::string standInId = away->workspace->id;
    pointTo(kNeighbour);
    ASSERT_TRUE(output(kNeighbour)->workspaceGroup->active->views.empty());

    act({"workspace-swap-active-output-next"});
    EXPECT_EQ(outputOf(away), kNeighbour);
    EXPECT_FALSE(workspaceOf(away).empty());
    // Emptied, the stand-in goes.
    for (const json& entry : workspacesOn(firstOutput())) EXPECT_NE(entry["id"], standInId);
    EXPECT_FALSE(activeOn(firstOutput()).empty());
}

// A pinned window and a tiled one on the second output, the pinned one
// focused last, so that it is the first to be carried off.
class PinnedLeading : public StandIns {
protected:
    void SetUp() override {
        StandIns::SetUp();
        if (!compositor) return;
        pointTo(kNeighbour);
        tiled = open();
        pinned = open();
        ASSERT_TRUE(tiled && pinned);
        act({"window-toggle-pinned"});
        ASSERT_TRUE(pinned->pinned());
        ASSERT_EQ(outputOf(tiled), kNeighbour);
        ASSERT_EQ(outputOf(pinned), kNeighbour);
        ASSERT_EQ(compositor->server().views->entries().front().get(), pinned);
        pointTo(firstOutput());
    }

    // Both windows wait on the first output, the tiled one on a stand-in.
    void expectBothOnTheFirstOutput() {
        EXPECT_EQ(outputOf(tiled), firstOutput());
        EXPECT_EQ(outputOf(pinned), firstOutput());
        ASSERT_TRUE(tiled->workspace);
        EXPECT_TRUE(tiled->workspace->displaced);
        EXPECT_EQ(tiled->workspace->views.size(), 1u);
        EXPECT_EQ(pinned->workspace, output(firstOutput())->workspaceGroup->active);
        EXPECT_EQ(windowEntry(pinned)["visible"], true);
    }

    View* tiled = nullptr;
    View* pinned = nullptr;
};

TEST_F(PinnedLeading, AnOutputThatGoesAwayCarriesBothWindowsOff) {
    unplug(kNeighbour);
    expectBothOnTheFirstOutput();
    plug(kNeighbour);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return outputOf(tiled) == kNeighbour; }));
}

TEST_F(PinnedLeading, AnOutputSwitchedOffCarriesBothWindowsOff) {
    if (!test::haveProgram("wlr-randr")) GTEST_SKIP() << "wlr-randr is not installed";
    const test::ProcessResult off = compositor->run({"timeout", "10", "wlr-randr", "--output", kNeighbour, "--off"});
    ASSERT_EQ(off.status, 0) << off.out;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !output(kNeighbour)->enabled; }));
    expectBothOnTheFirstOutput();
    const test::ProcessResult on = compositor->run({"timeout", "10", "wlr-randr", "--output", kNeighbour, "--on"});
    ASSERT_EQ(on.status, 0) << on.out;
    EXPECT_TRUE(compositor->dispatchUntil([&] { return outputOf(tiled) == kNeighbour; }));
}

} // namespace

namespace {

// A window taken into a scratchpad from the stand-in of the third workspace
// of an output that went away goes back to that output once it is back, to
// a workspace made for it past the ones the output came back with (the
// empty ones between them go as dynamic workspaces do), not to the
// workspace the output shows.
TEST_F(StandIns, AMemberTakenFromAStandInGoesBackToItsWorkspacesPlaceOnItsOutput) {
    plug(kVanishing);
    pointTo(kVanishing);
    std::vector<View*> others;
    for (int index = 0; index < 2; ++index) {
        act({"workspace-switch", std::to_string(index + 1)});
        View* view = open();
        ASSERT_TRUE(view);
        others.push_back(view);
    }
    act({"workspace-switch", "3"});
    View* member = open();
    ASSERT_TRUE(member);
    ASSERT_EQ(outputOf(member), kVanishing);
    ASSERT_EQ(member->workspace->index, 2u);
    unplug(kVanishing);
    for (View* view : others) close(view);
    ASSERT_TRUE(member->workspace && member->workspace->displaced);
    ASSERT_EQ(member->workspace->displaced->index, 2u);
    ScratchpadManager& scratchpads = *compositor->server().scratchpads;
    ASSERT_TRUE(scratchpads.moveToScratchpad(member, "default", output(firstOutput())));
    ASSERT_TRUE(scratchpads.findEntry(member)->homeDisplaced);

    plug(kVanishing);
    ASSERT_TRUE(compositor->dispatchQueued());
    WorkspaceGroup& group = *output(kVanishing)->workspaceGroup;
    ASSERT_LT(group.workspaces.size(), 3u);
    Workspace* shown = group.active;
    ASSERT_TRUE(scratchpads.restoreView(member, nullptr, false, nullptr));
    EXPECT_EQ(outputOf(member), kVanishing);
    ASSERT_NE(member->workspace, nullptr);
    EXPECT_NE(member->workspace, shown);
    EXPECT_GT(member->workspace->index, shown->index);
    EXPECT_EQ(member->displacedHome(), nullptr);
}

} // namespace

namespace {

// A reload that shortens the first output's fixed list while it holds a
// stand-in after its own workspaces: the windows of a removed workspace go
// to the last workspace the list keeps, which is shown in its place, and
// the stand-in keeps only its own windows.
TEST_F(StandIns, AShortenedListSendsTheWindowsOfARemovedWorkspaceToItsOwnLastOne) {
    const std::string layout = "[layout]\nmode = \"scrolling\"\n";
    auto withWorkspaces = [&](int count) {
        return layout + "[output.\"" + firstOutput() + "\"]\nworkspaces = " + std::to_string(count) + "\n";
    };
    ASSERT_EQ(compositor->reloadWith(withWorkspaces(3)), "");
    View* away = waitingOnStandIn();
    ASSERT_TRUE(away);
    Workspace* standIn = away->workspace;
    WorkspaceGroup& group = *output(firstOutput())->workspaceGroup;
    ASSERT_EQ(standIn->index, 3u);
    act({"workspace-switch", "3"});
    View* third = open();
    ASSERT_TRUE(third);
    ASSERT_EQ(third->workspace, group.workspaces[2].get());
    ASSERT_EQ(group.active, third->workspace);

    ASSERT_EQ(compositor->reloadWith(withWorkspaces(2)), "");
    ASSERT_EQ(group.workspaces.size(), 3u);
    EXPECT_EQ(standIn->index, 2u);
    EXPECT_EQ(away->workspace, standIn);
    EXPECT_EQ(third->workspace, group.workspaces[1].get());
    EXPECT_EQ(third->displacedHome(), nullptr);
    EXPECT_EQ(group.active, group.workspaces[1].get());
    EXPECT_EQ(activeOn(firstOutput()), "2");
}

} // namespace
