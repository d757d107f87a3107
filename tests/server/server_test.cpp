// The server in this process on the headless backend: construction, the
// scene stack, output lookups and virtual outputs.

#include <gtest/gtest.h>

#include <cctype>
#include <memory>

#include <sys/stat.h>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_output_layout.h>
}

#include "live_compositor.hpp"
#include "output/output.hpp"
#include "process.hpp"
#include "server/server.hpp"

using namespace halvoren;

namespace {

// One server for the whole suite: every test leaves the outputs as it found them.
class HeadlessServer : public ::testing::Test {
protected:
    // The server is built once and shared through a static pointer, so state changed by one test
    // is seen by the next.
    static void SetUpTestSuite() { compositor_ = new test::LiveCompositor(); }
    static void TearDownTestSuite() {
        delete compositor_;
        compositor_ = nullptr;
    }
    // Runs after each test, so one that leaves a virtual output behind fails here itself instead
    // of upsetting a later test's output count.
    void TearDown() override { ASSERT_EQ(server().outputs.size(), 1u); }
    static test::LiveCompositor& compositor() { return *compositor_; }
    static Server& server() { return compositor_->server(); }
    static std::string firstOutputName() { return server().outputs[0]->wlrOutput->name; }

private:
    static test::LiveCompositor* compositor_;
};

test::LiveCompositor* HeadlessServer::compositor_ = nullptr;

TEST_F(HeadlessServer, SceneStackIsBuiltBottomToTop) {
    Server& s = server();
    // Scene children are drawn in list order, the last one on top. This list is therefore the
    // stacking order, from the backdrop up to the lock screen, and a new tree directly under the
    // scene root needs its place here too.
    std::vector<wlr_scene_node*> expected = {
        &s.backdropRect->node,    &s.backgroundLayerTree->node,  &s.overviewBackdropTree->node,
        &s.bottomLayerTree->node, &s.workspaceTree->node,        &s.scratchpadTree->node,
        &s.overviewTree->node,    &s.dragPresentationTree->node, &s.dragIconTree->node,
        &s.topLayerTree->node,    &s.fullscreenTree->node,       &s.pinnedTree->node,
        &s.unmanagedTree->node,   &s.overlayLayerTree->node,     &s.inputPopupTree->node,
        &s.cheatsheetTree->node,  &s.bannerTree->node,           &s.quitConfirmTree->node,
        &s.lockTree->node,
    };
    std::vector<wlr_scene_node*> children;
    wlr_scene_node* child;
    wl_list_for_each(child, &s.scene->tree.children, link) children.push_back(child);
    EXPECT_EQ(children, expected);
    for (wlr_scene_node* node : children) {
        // `enabled` is each node's own flag, not whether it can be seen: the overview, its
        // backdrop and the lock tree start switched off, while empty trees are on.
        const bool startsHidden =
            node == &s.overviewBackdropTree->node || node == &s.overviewTree->node || node == &s.lockTree->node;
        EXPECT_EQ(node->enabled, !startsHidden);
    }
    // The blank rectangle has its own flag below the lock tree, so enabling the tree does not by
    // itself show it.
    EXPECT_FALSE(s.lockBlankRect->node.enabled);
    EXPECT_EQ(s.lockBlankRect->node.parent, s.lockTree);
}

TEST_F(HeadlessServer, LayerNumbersMapToTheirTrees) {
    Server& s = server();
    EXPECT_EQ(s.shellLayerTree(0), s.backgroundLayerTree);
    EXPECT_EQ(s.shellLayerTree(1), s.bottomLayerTree);
    EXPECT_EQ(s.shellLayerTree(2), s.topLayerTree);
    EXPECT_EQ(s.shellLayerTree(3), s.overlayLayerTree);
    // A number outside 0 to 3 falls back to the top layer; 7 stands for any such value. The
    // per-output lookup below has the same fallback.
    EXPECT_EQ(s.shellLayerTree(7), s.topLayerTree);
    ASSERT_EQ(s.outputs.size(), 1u);
    EXPECT_EQ(s.outputs[0]->layerTree(7), s.outputs[0]->layerTree(2));
    // Each output has its own layer tree, hung under the server's tree for that layer, so the
    // stacking checked above holds for its surfaces too.
    EXPECT_EQ(s.outputs[0]->layerTree(0)->node.parent, s.backgroundLayerTree);
}

TEST_F(HeadlessServer, NativeSessionUsesSuper) {
    EXPECT_FALSE(server().nested);
    EXPECT_EQ(server().modKey(), 64u);
    EXPECT_STREQ(server().modKeyName(), "Super");
}

TEST_F(HeadlessServer, TheFirstOutputIsLitAndPlaced) {
    Server& s = server();
    ASSERT_EQ(s.outputs.size(), 1u);
    Output& output = *s.outputs[0];
    EXPECT_TRUE(output.enabled);
    EXPECT_TRUE(output.wlrOutput->enabled);
    EXPECT_EQ(s.preferredOutput(), output.wlrOutput);
    EXPECT_EQ(s.outputFromWlr(output.wlrOutput), &output);
    EXPECT_EQ(s.outputFromWlr(nullptr), nullptr);
    const wlr_box box = output.layoutBox();
    EXPECT_EQ(box.width, output.wlrOutput->width);
    EXPECT_EQ(box.height, output.wlrOutput->height);
    // The area is looked up by a point in the layout, here 10 pixels inside the output's corner.
    // It equals the whole box because nothing has reserved space at an edge.
    const wlr_box area = s.usableAreaAt(box.x + 10, box.y + 10);
    EXPECT_EQ(area.width, box.width);
    EXPECT_EQ(area.height, box.height);
}

TEST_F(HeadlessServer, VirtualOutputsAreCreatedAndDestroyedByName) {
    Server& s = server();
    std::string error;
    // Success returns the output's name; a refusal returns an empty string and puts the reason in
    // `error`.
    EXPECT_EQ(s.createHeadlessOutput("t1", OutputMode{800, 600, 60000}, error), "t1") << error;
    ASSERT_EQ(s.outputs.size(), 2u);
    Output* created = s.outputFromName("t1");
    ASSERT_NE(created, nullptr);
    // Lookup by name ignores case, so "t1" and "T1" give the same object.
    EXPECT_EQ(created, s.outputFromName("T1"));
    EXPECT_EQ(created->wlrOutput->width, 800);
    EXPECT_EQ(created->wlrOutput->height, 600);
    EXPECT_TRUE(created->wlrOutput->enabled);
    EXPECT_NE(wlr_output_layout_get(s.outputLayout, created->wlrOutput), nullptr);

    // Without a mode the output comes up at 1280x720.
    EXPECT_EQ(s.createHeadlessOutput("plain", std::nullopt, error), "plain") << error;
    Output* plain = s.outputFromName("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->wlrOutput->width, 1280);
    EXPECT_EQ(plain->wlrOutput->height, 720);

    EXPECT_TRUE(s.destroyOutput("t1", error)) << error;
    EXPECT_TRUE(s.destroyOutput("plain", error)) << error;
    EXPECT_EQ(s.outputs.size(), 1u);
    EXPECT_EQ(s.outputFromName("t1"), nullptr);
}

TEST_F(HeadlessServer, VirtualOutputRequestsAreRefusedWithTheirReasons) {
    Server& s = server();
    std::string error;
    // This output exists so that the table can collide with it, and it is removed again at the
    // end.
    ASSERT_EQ(s.createHeadlessOutput("t1", std::nullopt, error), "t1");
    struct Case {
        std::string name;
        bool create;
        std::string error;
    };
    // Case counts differently in the two directions: creating "T1" is refused because "t1" exists,
    // yet destroying "T1" finds nothing, as removal wants the exact name. The messages repeat the
    // name as it was given, even when empty.
    const Case cases[] = {
        {"bad name", true, "invalid output name: bad name (use letters, digits, '-', '_' and '.')"},
        {"", true, "invalid output name:  (use letters, digits, '-', '_' and '.')"},
        {"t1", true, "output already exists: t1"},
        {"T1", true, "output already exists: T1"},
        {"T1", false, "unknown output: T1"},
        {"nope", false, "unknown output: nope"},
    };
    // The same collision is tried against the output the server started with, using its lower-case
    // name. The cast to unsigned char is needed because `std::tolower` is undefined for negative
    // values.
    std::string lower = firstOutputName();
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(s.createHeadlessOutput(lower, std::nullopt, error), "");
    EXPECT_EQ(error, "output already exists: " + lower);
    for (const auto& c : cases) {
        // Cleared so that a refusal which sets no message cannot pass on the text of the case
        // before.
        error.clear();
        if (c.create)
            EXPECT_EQ(s.createHeadlessOutput(c.name, std::nullopt, error), "") << c.name;
        else
            EXPECT_FALSE(s.destroyOutput(c.name, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    // The first output and "t1": none of the refused requests added or removed anything.
    EXPECT_EQ(s.outputs.size(), 2u);
    EXPECT_TRUE(s.destroyOutput("t1", error));
}

TEST_F(HeadlessServer, ARememberedDisableOutlivesTheOutput) {
    Server& s = server();
    std::string error;
    ASSERT_EQ(s.createHeadlessOutput("t2", std::nullopt, error), "t2");
    // The override is kept by the server and applied when an output named "t2" appears again.
    // Destroying the output does not clear it, so another test in this suite should choose a
    // different name.
    s.rememberOutputEnableOverride(*s.outputFromName("t2"), false);
    ASSERT_TRUE(s.destroyOutput("t2", error));
    ASSERT_EQ(s.createHeadlessOutput("t2", std::nullopt, error), "t2");
    Output* again = nullptr;
    // The list is walked directly because the lookup by name passes over disabled outputs.
    for (const auto& output : s.outputs)
        if (std::string_view(output->wlrOutput->name) == "t2") again = output.get();
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->enabled);
    EXPECT_FALSE(again->wlrOutput->enabled);
    EXPECT_EQ(wlr_output_layout_get(s.outputLayout, again->wlrOutput), nullptr);
    // A disabled output is not found by name and is never preferred.
    EXPECT_EQ(s.outputFromName("t2"), nullptr);
    EXPECT_NE(s.preferredOutput(), again->wlrOutput);
    // Removal, unlike the lookup, still reaches a disabled output, which lets the test restore the
    // count that `TearDown` checks.
    EXPECT_TRUE(s.destroyOutput("t2", error));
}

TEST_F(HeadlessServer, PowerOffKeepsTheOutputEnabledAndInputWakesIt) {
    Server& s = server();
    Output& output = *s.outputs[0];
    EXPECT_TRUE(output.setPowered(false));
    // Repeating the request succeeds as well and changes nothing.
    EXPECT_TRUE(output.setPowered(false));
    // Three flags are told apart: `enabled` stays true as the wanted state, `poweredOff` records
    // the sleep, and the wlroots flag shows that the output is really dark.
    EXPECT_TRUE(output.enabled);
    EXPECT_TRUE(output.poweredOff);
    EXPECT_FALSE(output.wlrOutput->enabled);
    // With the sole output dark there is none to prefer, so callers must expect null.
    EXPECT_EQ(s.preferredOutput(), nullptr);
    // Besides being the thing tested, waking relights the shared output for the tests that follow.
    s.wakeDpmsOutputs();
    EXPECT_FALSE(output.poweredOff);
    EXPECT_TRUE(output.wlrOutput->enabled);
    EXPECT_EQ(s.preferredOutput(), output.wlrOutput);
}

// Dirty work is done by the next frame, and marking it asks every output
// for that frame: an output with nothing to draw has none coming. The
// output is let go idle first (no frame pending or scheduled), so that
// only the mark can bring the frame that takes the work.
TEST_F(HeadlessServer, DirtyWorkWaitsForTheNextFrame) {
    Server& s = server();
    // Drops marks left by startup or earlier tests, so that the next call returns exactly the one
    // set here. Taking the marks also resets them, hence `DirtyNone` on the second call.
    s.takeDirty();
    s.markDirty(UpdateBackdrop);
    EXPECT_EQ(s.takeDirty(), UpdateBackdrop);
    EXPECT_EQ(s.takeDirty(), DirtyNone);
    wlr_output* output = s.outputs[0]->wlrOutput;
    ASSERT_TRUE(compositor().dispatchUntil([&] { return !output->frame_pending && !output->idle_frame; }));
    s.markDirty(UpdateBackdrop);
    ASSERT_TRUE(compositor().nextFrame());
    EXPECT_EQ(s.takeDirty(), DirtyNone);
    // Empty marks show only that the frame took them; the backdrop matching the output's size
    // shows that the state is right afterwards.
    EXPECT_EQ(s.backdropRect->width, s.outputs[0]->wlrOutput->width);
    EXPECT_EQ(s.backdropRect->height, s.outputs[0]->wlrOutput->height);
}

// Leaving the session through a stand-in systemctl that answers as told.
class SessionExit : public HeadlessServer {
protected:
    void TearDown() override {
        Server& s = server();
        // The server outlives the test, so the exit state is put back by hand; a `stopping` left
        // true would carry over into the next test.
        s.scopes = {};
        s.sessionExitRequested = false;
        s.stopping = false;
        HeadlessServer::TearDown();
    }
    // Runs the loop until the request's pipe is answered and the shell that
    // answers it has ended.
    bool answered() {
        return compositor().dispatchUntil([] { return !server().shutdownPipeSource; }) &&
               compositor().settlePrograms();
    }
    std::string fakeSystemctl(const std::string& dirName, const std::string& body) {
        // The fixture holds the directory so that the script exists while the server runs it. A
        // second call in one test would delete the first script.
        dir_ = std::make_unique<test::TempDir>(dirName);
        dir_->write("systemctl", "#!/bin/sh\n" + body);
        // The file is written without execute permission, which the server needs to run it as a
        // program.
        chmod(dir_->file("systemctl").c_str(), 0755);
        return dir_->file("systemctl");
    }
    std::unique_ptr<test::TempDir> dir_;
};

TEST_F(SessionExit, OutsideItsOwnServiceTheCompositorStopsAtOnce) {
    Server& s = server();
    s.requestSessionExit();
    EXPECT_TRUE(s.stopping);
    // With default scopes the compositor is not its own service unit, so no request is sent and
    // there is no pipe to wait for.
    EXPECT_FALSE(s.sessionExitRequested);
    EXPECT_EQ(s.shutdownPipeSource, nullptr);
}

TEST_F(SessionExit, AnAcceptedRequestKeepsItRunningUntilTheServiceManagerStopsIt) {
    Server& s = server();
    s.scopes.ownServiceUnit = true;
    // The script records its arguments in a file beside itself. The apostrophe in the directory
    // name ends up in the systemctl path, so a path put unquoted into a shell command would fail
    // here.
    s.scopes.systemctlPath = fakeSystemctl("brivel-it's", "echo \"$@\" > \"$(dirname \"$0\")/args\"\n");
    s.requestSessionExit();
    EXPECT_TRUE(s.sessionExitRequested);
    ASSERT_NE(s.shutdownPipeSource, nullptr);
    s.requestSessionExit(); // a second quit while the first is pending does nothing
    ASSERT_TRUE(answered());
    // Exit status 0 means the service manager took the request and will do the stopping, so the
    // compositor must keep running.
    EXPECT_FALSE(s.stopping);
    EXPECT_EQ(s.shutdownPipeFd, -1);
    EXPECT_EQ(test::readFile(dir_->file("args")),
              "--user start --job-mode=replace-irreversibly --no-block brivelwc-shutdown.target\n");
}

TEST_F(SessionExit, ARefusedRequestStopsTheCompositorDirectly) {
    Server& s = server();
    s.scopes.ownServiceUnit = true;
    s.scopes.systemctlPath = fakeSystemctl("brivel-refuse", "exit 1\n");
    s.requestSessionExit();
    ASSERT_TRUE(answered());
    // A non-zero exit falls back to stopping directly; otherwise a refused request would leave the
    // user unable to quit.
    EXPECT_TRUE(s.stopping);
    EXPECT_EQ(s.shutdownPipeSource, nullptr);
    EXPECT_EQ(s.shutdownPipeFd, -1);
}

} // namespace
