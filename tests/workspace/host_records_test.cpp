// A workspace that takes in the windows of an unplugged output, because every
// other output holds all the workspaces it may or because that output held
// only pinned windows: its own tiled windows keep host records, and once the
// guests have gone home the workspace has its own arrangement back. Three
// virtual outputs with real terminals; the first and the third are full.

#include "workspace_fixture.hpp"

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "config/config.hpp"
#include "config/config_store.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "workspace/displaced_workspace.hpp"
#include "workspace/workspace.hpp"

using namespace halvoren;
using json = nlohmann::json;

namespace {

constexpr const char* kFirst = "HOST-1";
constexpr const char* kSide = "SIDE-1";
constexpr const char* kThird = "THIRD-1";

OutputRule fullOutput(const char* name) {
    OutputRule rule;
    rule.name = name;
    rule.workspaces = OutputRule::Workspaces{static_cast<uint64_t>(kMaxWorkspacesPerOutput)};
    return rule;
}

class HostRecords : public test::WorkspaceFixture {
protected:
    void SetUp() override { startOutputs(true); }

    // With `full` the first and the third output hold every workspace an
    // output may; otherwise every output has dynamic workspaces.
    void startOutputs(bool full) {
        start([full] {
            configStore().config.layout.mode = LayoutMode::Scrolling;
            if (full) configStore().config.output = {fullOutput(kFirst), fullOutput(kThird)};
        });
        if (!compositor) return;
        // The output the compositor started with makes way, so that the
        // full one comes first.
        const std::string initial = firstOutput();
        plug(kFirst, "1280x720");
        plug(kSide);
        plug(kThird);
        unplug(initial);
        ASSERT_EQ(firstOutput(), kFirst);
        if (full) {
            ASSERT_EQ(workspacesOn(kFirst).size(), static_cast<size_t>(kMaxWorkspacesPerOutput));
            ASSERT_EQ(workspacesOn(kThird).size(), static_cast<size_t>(kMaxWorkspacesPerOutput));
        }
        pointTo(kFirst);
    }

    View* openOn(const std::string& name) {
        pointTo(name);
        View* view = open();
        pointTo(kFirst);
        return view;
    }

    // On the first output: a column of the first two hosts, the third
    // beside it.
    void openHosts() {
        hosts[0] = openOn(kFirst);
        hosts[1] = openOn(kFirst);
        ASSERT_TRUE(hosts[0] && hosts[1]);
        act({"window-consume-left"});
        hosts[2] = openOn(kFirst);
        ASSERT_TRUE(hosts[2]);
        hostWorkspace = workspaceOf(hosts[0])["id"];
        expectHostArrangement();
    }

    void expectHostArrangement() {
        EXPECT_EQ(windowEntry(hosts[0])["column"], windowEntry(hosts[1])["column"]);
        EXPECT_EQ(windowEntry(hosts[0])["row"], 0);
        EXPECT_EQ(windowEntry(hosts[1])["row"], 1);
        EXPECT_NE(windowEntry(hosts[2])["column"], windowEntry(hosts[0])["column"]);
        for (View* host : hosts) EXPECT_EQ(workspaceOf(host)["id"], hostWorkspace);
    }

    // The user splits the second host out of its column.
    void splitSecondHost() {
        act({"window-focus", hosts[1]->foreignId()});
        act({"window-consume-or-expel-right"});
        ASSERT_NE(windowEntry(hosts[1])["column"], windowEntry(hosts[0])["column"]);
    }

    static bool hosting(const View* view) { return view->displacedHome() && view->displacedHome()->hostRecord; }
    static std::string homeOf(const View* view) {
        return view->displacedHome() ? view->displacedHome()->outputName : std::string();
    }

    View* hosts[3] = {};
    json hostWorkspace;
};

class DynamicHostRecords : public HostRecords {
protected:
    void SetUp() override { startOutputs(false); }
};

TEST_F(HostRecords, AFullWorkspaceGetsItsArrangementBackOnceItsGuestsHaveGone) {
    openHosts();
    View* side = openOn(kSide);
    View* third = openOn(kThird);
    ASSERT_TRUE(side && third);
    ASSERT_EQ(outputOf(side), kSide);
    ASSERT_EQ(outputOf(third), kThird);

    // No output can take another workspace: the guests join the first
    // output's active workspace, whose own tiled windows keep host records.
    unplug(kSide);
    EXPECT_EQ(workspaceOf(side)["id"], hostWorkspace);
    EXPECT_EQ(homeOf(side), kSide);
    EXPECT_FALSE(hosting(side));
    for (View* host : hosts) {
        EXPECT_TRUE(hosting(host));
        EXPECT_EQ(homeOf(host), kFirst);
    }
    unplug(kThird);
    EXPECT_EQ(workspaceOf(third)["id"], hostWorkspace);
    for (View* host : hosts) EXPECT_TRUE(hosting(host));
    splitSecondHost();

    // The guest of one output goes home; while the other's remains, the
    // hosts keep their records and the arrangement they had.
    plug(kSide);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return outputOf(side) == kSide; }));
    EXPECT_EQ(workspaceOf(third)["id"], hostWorkspace);
    for (View* host : hosts) EXPECT_TRUE(hosting(host));
    expectHostArrangement();

    splitSecondHost();
    plug(kThird);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return outputOf(third) == kThird; }));
    for (View* host : hosts) EXPECT_FALSE(host->displacedHome());
    expectHostArrangement();
}

TEST_F(HostRecords, PinnedGuestsLeaveHostRecordsThatEndWhenTheyGoHome) {
    openHosts();
    View* pinned = openOn(kSide);
    ASSERT_TRUE(pinned);
    act({"window-toggle-pinned"});
    ASSERT_TRUE(pinned->pinned());

    // An output with only a pinned window: it goes to the fallback
    // output's active workspace, which remembers its arrangement.
    unplug(kSide);
    EXPECT_EQ(outputOf(pinned), kFirst);
    EXPECT_EQ(homeOf(pinned), kSide);
    for (View* host : hosts) {
        EXPECT_TRUE(hosting(host));
        EXPECT_EQ(homeOf(host), kFirst);
    }
    splitSecondHost();

    plug(kSide);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return outputOf(pinned) == kSide; }));
    EXPECT_FALSE(pinned->displacedHome());
    for (View* host : hosts) EXPECT_FALSE(host->displacedHome());
    expectHostArrangement();
}

TEST_F(HostRecords, AHostWhoseOwnOutputGoesAwayKeepsItsRecordAsItsHome) {
    openHosts();
    View* side = openOn(kSide);
    ASSERT_TRUE(side);
    unplug(kSide);
    for (View* host : hosts) ASSERT_TRUE(hosting(host));

    // Now the hosts' own output goes: they leave as guests of the third
    // output, and the records lead them home.
    pointTo(kThird);
    unplug(kFirst);
    for (View* host : hosts) {
        EXPECT_EQ(outputOf(host), kThird);
        EXPECT_FALSE(hosting(host));
        EXPECT_EQ(homeOf(host), kFirst);
    }
    EXPECT_EQ(outputOf(side), kThird);

    plug(kFirst, "1280x720");
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] { return outputOf(hosts[0]) == kFirst && outputOf(hosts[1]) == kFirst && outputOf(hosts[2]) == kFirst; }));
    for (View* host : hosts) EXPECT_FALSE(host->displacedHome());
    hostWorkspace = workspaceOf(hosts[0])["id"];
    EXPECT_EQ(workspaceOf(hosts[0])["name"], "1");
    expectHostArrangement();
    // Its own output is still away.
    EXPECT_EQ(outputOf(side), kThird);
    EXPECT_EQ(homeOf(side), kSide);
}

// The workspaces before the hosts' one change while the guest is away: the
// hosts stay where they are rather than follow the position they had.
TEST_F(DynamicHostRecords, HostsStayOnTheirWorkspaceWhenTheWorkspacesBeforeItGo) {
    View* before = openOn(kFirst);
    ASSERT_TRUE(before);
    act({"workspace-switch", "2"});
    openHosts();
    View* pinned = openOn(kSide);
    ASSERT_TRUE(pinned);
    act({"window-toggle-pinned"});
    unplug(kSide);
    for (View* host : hosts) {
        ASSERT_TRUE(hosting(host));
        ASSERT_EQ(host->displacedHome()->workspaceIndex, 1u);
    }

    // The emptied first workspace goes; the hosts' one moves up.
    close(before);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return hosts[0]->workspace->index == 0; }));
    ASSERT_GT(workspacesOn(kFirst).size(), 1u);
    splitSecondHost();

    plug(kSide);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return outputOf(pinned) == kSide; }));
    for (View* host : hosts) EXPECT_FALSE(host->displacedHome());
    expectHostArrangement();
}

} // namespace
