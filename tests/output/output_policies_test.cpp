// The HDR and variable-refresh wishes of an output following real windows
// on the headless server: fullscreen, workspace switches, tabs, closing, and
// the focused window's own rules; and what the control socket reports.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "../app/log_capture.hpp"
#include "config/config_store.hpp"
#include "live_compositor.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "server/wlr_color.hpp"
#include "view/focus_manager.hpp"
#include "view/layer_surface.hpp"
#include "view/view.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

using namespace halvoren;
using halvoren::test::LiveCompositor;

namespace {

constexpr std::string_view kOutput = "{output}";

class OutputPolicies : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::haveProgram("foot")) GTEST_SKIP() << "foot is not installed";
    }
    // `config` names the output "{output}".
    void start(std::string config) {
        dir.write("config.toml", "");
        const std::string file = dir.file("config.toml");
        compositor = std::make_unique<LiveCompositor>([file] { test::loadConfigWithoutAnimations(file); });
        ASSERT_FALSE(server().outputs.empty());
        output = server().outputs.front().get();
        const std::string name = output->wlrOutput->name;
        for (size_t at; (at = config.find(kOutput)) != std::string::npos;) config.replace(at, kOutput.size(), name);
        dir.write("config.toml", config);
        server().handleConfigReload(reloadConfig());
    }

    Server& server() { return compositor->server(); }
    View* open(const std::string& appId, pid_t* pid = nullptr) {
        return compositor->openFocused({"foot", "-a", appId}, pid);
    }
    void toggleFullscreen(View* view, bool fullscreen) {
        ASSERT_EQ(compositor->msg({"window-toggle-fullscreen"}).status, 0);
        ASSERT_TRUE(compositor->dispatchUntil(
            [&] { return (view->layoutFullscreen() || view->currentFullscreen()) == fullscreen; }));
    }
    nlohmann::json colorEntry() { return compositor->query("color")["outputs"][0]; }

    test::TempDir dir{"brivel-policies"};
    std::unique_ptr<LiveCompositor> compositor;
    Output* output = nullptr;
};

TEST_F(OutputPolicies, FullscreenHdrFollowsTheShownFullscreenWindow) {
    start("[output.\"{output}\"]\nhdr = \"fullscreen\"\n");
    pid_t pid = 0;
    View* view = open("player", &pid);
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(output->hdrRequested());

    toggleFullscreen(view, true);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return output->hdrRequested(); }));
    // The frame loop tries and reports why the headless display cannot.
    EXPECT_TRUE(
        compositor->dispatchUntil([&] { return colorEntry()["fallback_reason"] == "display does not advertise PQ"; }));
    EXPECT_TRUE(colorEntry()["hdr_requested"].get<bool>());

    // Out of sight on another workspace the window no longer asks for HDR.
    ASSERT_EQ(compositor->msg({"workspace-next"}).status, 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return !output->hdrRequested(); }));
    EXPECT_FALSE(colorEntry()["hdr_requested"].get<bool>());
    EXPECT_EQ(colorEntry()["fallback_reason"], "");
    ASSERT_EQ(compositor->msg({"workspace-previous"}).status, 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return output->hdrRequested(); }));

    toggleFullscreen(view, false);
    EXPECT_FALSE(output->hdrRequested());
    toggleFullscreen(view, true);
    ASSERT_TRUE(output->hdrRequested());
    // Closing the window ends the wish.
    compositor->stop(pid);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return !output->hdrRequested(); }));
}

TEST_F(OutputPolicies, TheFocusedWindowsHdrRuleBeatsTheOutputs) {
    start("[output.\"{output}\"]\nhdr = \"on\"\n\n[[window_rule]]\nmatch.app_id = \"^dim$\"\nhdr = \"off\"\n");
    ASSERT_NE(open("plain"), nullptr);
    EXPECT_TRUE(output->hdrRequested());
    ASSERT_NE(open("dim"), nullptr);
    EXPECT_FALSE(output->hdrRequested());
    EXPECT_TRUE(compositor->dispatchUntil([&] { return colorEntry()["hdr_requested"] == false; }));
}

TEST_F(OutputPolicies, FullscreenVrrIsWantedWhileAFullscreenWindowIsShown) {
    start(
        "[output.\"{output}\"]\nvrr = \"fullscreen\"\n\n[[window_rule]]\nmatch.app_id = \"^game$\"\nvrr = \"always\"\n");
    View* view = open("editor");
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(output->configuredVrrEnabled());
    toggleFullscreen(view, true);
    EXPECT_TRUE(output->configuredVrrEnabled());
    toggleFullscreen(view, false);
    EXPECT_FALSE(output->configuredVrrEnabled());
    // The focused window's rule decides over the output's.
    ASSERT_NE(open("game"), nullptr);
    EXPECT_TRUE(output->configuredVrrEnabled());
    // The headless display has no adaptive sync: nothing is switched and
    // nothing is reported.
    EXPECT_FALSE(output->wlrOutput->adaptive_sync_supported);
    server().refreshOutputPolicies();
    EXPECT_NE(output->wlrOutput->adaptive_sync_status, WLR_OUTPUT_ADAPTIVE_SYNC_ENABLED);
    const nlohmann::json outputs = compositor->query("outputs");
    ASSERT_FALSE(outputs.empty());
    EXPECT_TRUE(outputs[0]["adaptive_sync"].is_null()) << outputs.dump();

    // A display that has adaptive sync: the headless backend refuses to
    // switch it on, and the output keeps reporting it off.
    output->wlrOutput->adaptive_sync_supported = true;
    server().refreshOutputPolicies();
    EXPECT_NE(output->wlrOutput->adaptive_sync_status, WLR_OUTPUT_ADAPTIVE_SYNC_ENABLED);
    EXPECT_EQ(compositor->query("outputs")[0]["adaptive_sync"], false);
    output->wlrOutput->adaptive_sync_supported = false;
}

// A fullscreen window behind the shown tab of its tab group is not shown:
// the "fullscreen" modes of variable refresh and HDR let go of it as soon as
// another window's tab hides it, and the output is told at once to turn
// variable refresh off; its tab shown again, it holds them again.
TEST_F(OutputPolicies, AFullscreenWindowBehindItsTabHoldsNeitherVrrNorHdr) {
    start("[layout]\nmode = \"scrolling\"\n\n[output.\"{output}\"]\nvrr = \"fullscreen\"\nhdr = \"fullscreen\"\n");
    View* plain = open("plain");
    View* player = open("player");
    ASSERT_TRUE(plain && player);
    // The player alone in a tabbed column, fullscreen, and the focus on the
    // column beside it.
    ASSERT_EQ(compositor->msg({"column-toggle-tabbed"}).status, 0);
    toggleFullscreen(player, true);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return output->configuredVrrEnabled() && output->hdrRequested(); }));
    server().focusManager->focusView(plain, FocusReason::Directional);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == plain; }));
    ASSERT_TRUE(player->shown() && player->scheduledFullscreen());
    ASSERT_TRUE(output->configuredVrrEnabled());

    // The display runs with variable refresh, as it would for the player.
    wlr_output& display = *output->wlrOutput;
    display.adaptive_sync_supported = true;
    display.adaptive_sync_status = WLR_OUTPUT_ADAPTIVE_SYNC_ENABLED;
    test::LogCapture log;
    // The focused window joins the player's column as the tab shown.
    ASSERT_EQ(compositor->msg({"window-consume-right"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return player->tabHidden && !plain->tabHidden; }));
    ASSERT_TRUE(player->scheduledFullscreen());
    EXPECT_FALSE(output->configuredVrrEnabled());
    EXPECT_FALSE(output->fullscreenHdrCandidate);
    EXPECT_FALSE(output->hdrRequested());
    // The headless display refuses the switch: the attempt is what shows.
    EXPECT_TRUE(log.contains("output '" + std::string(display.name) + "': failed to disable VRR")) << log.text();
    display.adaptive_sync_status = WLR_OUTPUT_ADAPTIVE_SYNC_DISABLED;
    display.adaptive_sync_supported = false;

    server().focusManager->focusView(player, FocusReason::Directional);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !player->tabHidden && plain->tabHidden; }));
    EXPECT_TRUE(output->configuredVrrEnabled());
    EXPECT_TRUE(output->fullscreenHdrCandidate);
    EXPECT_TRUE(output->hdrRequested());
}

// A launcher that takes the keyboard from a window whose rule holds
// variable refresh on leaves the output to decide without that window, at
// once, not when the window next takes the keyboard.
TEST_F(OutputPolicies, ALayerTakingTheKeyboardLetsTheWindowsVrrRuleGo) {
    start("[[window_rule]]\nmatch.app_id = \"^game$\"\nvrr = \"always\"\n");
    View* game = open("game");
    ASSERT_NE(game, nullptr);
    ASSERT_TRUE(output->configuredVrrEnabled());
    // The display runs with variable refresh, as it would for the game.
    wlr_output& display = *output->wlrOutput;
    display.adaptive_sync_supported = true;
    display.adaptive_sync_status = WLR_OUTPUT_ADAPTIVE_SYNC_ENABLED;
    test::LogCapture log;
    compositor->spawn({LAYER_CLIENT, "launcher", "3", "0", "0", "400", "300", "ff00ff", "1"});
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        return std::any_of(server().layerSurfaces.begin(), server().layerSurfaces.end(),
                           [](const auto& layer) { return layer->mapped && layer->hasKeyboardFocus(); });
    }));
    EXPECT_FALSE(output->configuredVrrEnabled());
    // The headless display refuses the switch: the attempt is what shows.
    EXPECT_TRUE(log.contains("output '" + std::string(display.name) + "': failed to disable VRR")) << log.text();
    display.adaptive_sync_status = WLR_OUTPUT_ADAPTIVE_SYNC_DISABLED;
    display.adaptive_sync_supported = false;
}

} // namespace
