// A workspace moved to another output is the same workspace there: its
// identifier, its ext-workspace handle and the launches that name it go with
// it, also while a switch to it is still sliding in; pinned windows stay; an
// open overview shows its windows' cards on the other output.

#include "workspace_fixture.hpp"

#include <linux/input-event-codes.h>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "config/config_store.hpp"
#include "keybinds/default_keybinds.hpp"
#include "output/output.hpp"
#include "overview/overview.hpp"
#include "server/server.hpp"
#include "test_devices.hpp"
#include "view/view.hpp"
#include "workspace/displaced_workspace.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

using namespace halvoren;
using json = nlohmann::json;

namespace {

constexpr const char* kTransferTarget = "SIDE-1";

class Transfer : public test::WorkspaceFixture {
protected:
    void SetUp() override {
        start([] {
            configStore().config.layout.mode = LayoutMode::Scrolling;
            configStore().config.general.mod_key = ModifierKey::Super;
            // Super+2 shows the second workspace.
            configStore().config.keybinds = defaultKeybinds();
        });
        if (!compositor) return;
        plug(kTransferTarget);
        pointTo(firstOutput());
    }

    WorkspaceGroup& groupOf(const std::string& name) { return *output(name)->workspaceGroup; }

    // Switches slide, slowly enough for the test to act while they run.
    static void slowSwitches() {
        auto& animation = configStore().config.animation;
        animation.enabled = true;
        animation.workspaces.enabled = true;
        animation.workspaces.style = "slide";
        animation.workspaces.duration_ms = 5000;
    }
};

TEST_F(Transfer, AWorkspaceMovedWhileASwitchToItSlidesIsTheSameWorkspaceOnTheOtherOutput) {
    View* a = open();
    ASSERT_TRUE(a);
    act({"window-move-to-workspace-silent", "2"});
    ASSERT_EQ(workspaceOf(a)["output"], firstOutput());
    Workspace* second = a->workspace;
    ASSERT_EQ(second->index, 1u);
    const std::string id = second->id;
    ASSERT_EQ(workspaceOf(a)["id"], id);
    const std::shared_ptr<WorkspaceLaunchAnchor> launch = second->launchAnchor;

    // A pager that follows the workspace's handle.
    const std::string pagerOut = compositor->dir().file("pager.out");
    const pid_t pager = compositor->spawn({WORKSPACE_CLIENT, "follow", id}, pagerOut);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return test::readFile(pagerOut).find("ready") != std::string::npos; }))
        << test::readFile(pagerOut);

    slowSwitches();
    test::TestKeyboard keyboard(compositor->server(), "switch keyboard");
    keyboard.key(KEY_LEFTMETA, true);
    keyboard.tap(KEY_2);
    keyboard.key(KEY_LEFTMETA, false);
    WorkspaceGroup& first = groupOf(firstOutput());
    ASSERT_TRUE(compositor->dispatchUntil([&] { return first.switchRunning(); }));
    ASSERT_EQ(first.active, second);

    act({"workspace-move-to-output", kTransferTarget});
    EXPECT_FALSE(first.switchRunning());
    // Frames go on: nothing of the ended switch writes to the workspace.
    for (int frame = 0; frame < 3; ++frame) ASSERT_TRUE(compositor->dispatchFrame());

    WorkspaceGroup& side = groupOf(kTransferTarget);
    EXPECT_EQ(a->workspace, second);
    EXPECT_EQ(second->group, &side);
    EXPECT_EQ(side.active, second);
    EXPECT_TRUE(second->transferred);
    EXPECT_FALSE(side.switchRunning());
    EXPECT_FALSE(second->switching);
    EXPECT_EQ(second->slideOffsetX, 0);
    EXPECT_EQ(second->slideOffsetY, 0);
    EXPECT_EQ(launch->workspace, second);
    const json entry = workspaceOf(a);
    EXPECT_EQ(entry["id"], id);
    EXPECT_EQ(entry["output"], kTransferTarget);
    EXPECT_EQ(entry["active"], true);
    EXPECT_EQ(outputOf(a), kTransferTarget);
    EXPECT_EQ(windowEntry(a)["visible"], true);
    for (const json& left : workspacesOn(firstOutput())) EXPECT_NE(left["id"], id);

    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->exitStatus(pager).has_value(); }));
    const std::string followed = test::readFile(pagerOut);
    EXPECT_NE(followed.find("moved " + id + " "), std::string::npos) << followed;
    EXPECT_EQ(followed.find("removed"), std::string::npos) << followed;
}

TEST_F(Transfer, AnOutputLeftWithoutWorkspacesGetsAFreshOneAndPinnedWindowsStay) {
    // The second output's only workspace goes to the first output.
    WorkspaceGroup& side = groupOf(kTransferTarget);
    ASSERT_EQ(side.workspaces.size(), 1u);
    Workspace* only = side.active;
    const std::string onlyId = only->id;
    pointTo(kTransferTarget);
    act({"workspace-move-to-output", firstOutput()});
    WorkspaceGroup& first = groupOf(firstOutput());
    EXPECT_EQ(only->group, &first);
    EXPECT_EQ(first.active, only);
    ASSERT_EQ(side.workspaces.size(), 1u);
    ASSERT_NE(side.active, nullptr);
    EXPECT_NE(side.active->id, onlyId);
    EXPECT_EQ(activeOn(kTransferTarget), "1");

    // A pinned window stays on its output when its workspace leaves.
    pointTo(firstOutput());
    View* pinned = open();
    ASSERT_TRUE(pinned);
    act({"window-toggle-pinned"});
    ASSERT_TRUE(pinned->pinned());
    Workspace* leaving = first.active;
    act({"workspace-move-to-output", kTransferTarget});
    EXPECT_EQ(leaving->group, &side);
    EXPECT_EQ(side.active, leaving);
    ASSERT_NE(first.active, nullptr);
    EXPECT_NE(first.active, leaving);
    EXPECT_EQ(pinned->workspace, first.active);
    EXPECT_EQ(outputOf(pinned), firstOutput());
    EXPECT_EQ(windowEntry(pinned)["visible"], true);
}

// The cards of the workspace's windows go with it to the other output's
// strip of an open overview, at the place the workspace takes there.
TEST_F(Transfer, AnOpenOverviewShowsTheCardsOfAMovedWorkspaceOnTheOtherOutput) {
    View* a = open();
    ASSERT_TRUE(a);
    Workspace* moving = a->workspace;
    Overview& overview = *compositor->server().overview;
    act({"overview-open"});
    ASSERT_TRUE(overview.isOpen());
    const Overview::Card* card = overview.findCard(a);
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(card->state, overview.stateFor(output(firstOutput())));

    WorkspaceGroup& side = groupOf(kTransferTarget);
    std::string error;
    ASSERT_TRUE(moving->group->transferTo(*moving, side, &error)) << error;
    ASSERT_EQ(moving->group, &side);
    card = overview.findCard(a);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->state, overview.stateFor(output(kTransferTarget)));
    EXPECT_EQ(card->workspaceIndex, moving->index);
    act({"overview-close"});
    EXPECT_TRUE(compositor->dispatchUntil([&] { return !overview.isOpen(); }));
}

// A declared workspace does not go to an output that has a declared
// workspace of its name, a stand-in for a workspace of an output that went
// away included; a dynamic workspace of that name is no obstacle.
TEST_F(Transfer, AWorkspaceDoesNotGoWhereADeclaredWorkspaceHasItsName) {
    compositor->declareWorkspaces({"web", "mail"});
    WorkspaceGroup& first = groupOf(firstOutput());
    WorkspaceGroup& side = groupOf(kTransferTarget);
    Workspace* mail = first.workspaceNamed("mail");
    ASSERT_TRUE(mail);
    auto record = std::make_shared<DisplacedWorkspace>();
    record->originName = "GONE-1";
    record->name = "mail";
    record->declared = true;
    Workspace* standIn = side.displacedDestination(record);
    ASSERT_TRUE(standIn && standIn->declared && standIn->name == "mail");
    std::string error;
    EXPECT_FALSE(first.transferTo(*mail, side, &error));
    EXPECT_EQ(error, "output already has a workspace with that name");
    EXPECT_EQ(mail->group, &first);

    // A dynamic workspace named "web" is no declared namesake.
    side.workspaces.front()->rename("web", 0, false);
    Workspace* web = first.workspaceNamed("web");
    ASSERT_TRUE(web);
    error.clear();
    EXPECT_TRUE(first.transferTo(*web, side, &error)) << error;
    EXPECT_EQ(web->group, &side);
}

} // namespace
