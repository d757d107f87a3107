// The compositor's overlays in the test process: the configuration banner
// at start and after reloads, and the quit prompt answered by keys.

#include <cmath>
#include <fstream>

#include <linux/input-event-codes.h>

#include <gtest/gtest.h>

#include "live_compositor.hpp"
#include "ppm_image.hpp"
#include "server/scene.hpp"

#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "server/server.hpp"
#include "ui/config_banner.hpp"
#include "ui/quit_confirm.hpp"

using namespace halvoren;
using halvoren::test::Image;
using halvoren::test::LiveCompositor;
using halvoren::test::readPpm;

namespace {

// The error colour of the live configuration as a screenshot shows it.
uint32_t errorColour() {
    const auto& c = config().colors.error;
    auto byte = [](float v) { return static_cast<uint32_t>(std::lround(v * 255.0f)); };
    return byte(c[0]) << 16 | byte(c[1]) << 8 | byte(c[2]);
}

test::TempDir& configDir() {
    static test::TempDir dir{"brivel-overlays"};
    return dir;
}

void writeConfig(const std::string& text) {
    std::ofstream(configDir().file("config.toml")) << text;
}

constexpr const char* kValid = "[colors]\nerror = \"#ff0000ff\"\n";
// A file that does not parse: an error, and the previous configuration stays.
constexpr const char* kBroken = "[colors]\nerror = \"#ff0000ff\"\n[appearance\nborder_width = 3\n";

class Overlays : public ::testing::Test {
protected:
    void start(const char* text) {
        for (const char* program : {"grim", "wtype"})
            if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
        writeConfig(text);
        compositor = std::make_unique<LiveCompositor>([] {
            loadConfig(configDir().file("config.toml").c_str());
            configStore().config.animation.enabled = false;
        });
    }

    test::ProcessResult msg(std::vector<std::string> words) {
        words.insert(words.begin(), {BRIVELWC_BIN, "msg"});
        return compositor->run(words);
    }

    int key(const std::string& name) { return compositor->run({"wtype", "-s", "300", "-k", name}).status; }

    Image screenshot() {
        const std::string shot = compositor->dir().file("shot.ppm");
        if (compositor->run({"grim", "-t", "ppm", shot}).status != 0) return {};
        return readPpm(shot);
    }

    // The border ring of a panel in the screenshot, just outside its box.
    bool showsPanelBorder(wlr_scene_tree* panel, uint32_t colour) {
        if (!panel) return false;
        int x = 0, y = 0;
        wlr_scene_node_coords(&panel->node, &x, &y);
        const Image image = screenshot();
        return image.width > 0 && image.at(x - 2, y + 30) == colour;
    }

    std::unique_ptr<LiveCompositor> compositor;
};

TEST_F(Overlays, ABrokenConfigurationShowsTheBannerAndAFixedReloadHidesIt) {
    start(kBroken);
    if (IsSkipped()) return;
    Server& server = compositor->server();
    ASSERT_NE(server.configBanner, nullptr);
    ASSERT_TRUE(server.configBanner->shown());
    const std::string markup = ConfigBanner::markup(configDiagnostics(), configDir().path());
    EXPECT_NE(markup.find("Configuration error"), std::string::npos) << markup;
    EXPECT_NE(markup.find(">config.toml:3"), std::string::npos) << markup;
    EXPECT_TRUE(server.configBanner->sticky());
    EXPECT_TRUE(compositor->dispatchUntil([&] { return showsPanelBorder(server.configBanner->panelTree(), errorColour()); }));

    writeConfig(kValid);
    ASSERT_EQ(msg({"config-reload"}).status, 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return !server.configBanner->shown(); }));

    // Broken again on reload: the banner comes back.
    writeConfig(kBroken);
    ASSERT_EQ(msg({"config-reload"}).status, 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return server.configBanner->shown(); }));
}

TEST_F(Overlays, TheQuitPromptAsksEscapeDismissesAndEnterQuits) {
    start(kValid);
    if (IsSkipped()) return;
    Server& server = compositor->server();
    ASSERT_FALSE(server.configBanner->shown());
    ASSERT_EQ(msg({"session-quit"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server.quitConfirmShown(); }));
    EXPECT_NE(server.quitConfirm->markup().find("Quit Brivel?"), std::string::npos);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return showsPanelBorder(server.quitConfirm->panelTree(), errorColour()); }));

    ASSERT_EQ(key("Escape"), 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !server.quitConfirmShown(); }));
    EXPECT_FALSE(server.stopping);

    // A click dismisses it too, and a second session-quit while it is shown quits.
    ASSERT_EQ(msg({"session-quit"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server.quitConfirmShown(); }));
    server.cursor->processButton(100, BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
    server.cursor->processButton(120, BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
    EXPECT_FALSE(server.quitConfirmShown());
    EXPECT_FALSE(server.stopping);

    ASSERT_EQ(msg({"session-quit"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server.quitConfirmShown(); }));
    ASSERT_EQ(key("Return"), 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return server.stopping; }));
}

TEST(QuitConfirmText, KindsAndLabels) {
    struct Case {
        QuitConfirm::Kind kind;
        std::string label;
        unsigned mode;
        std::vector<std::string> parts;
    };
    const Case kCases[] = {
        {QuitConfirm::Kind::Quit, "", 0, {"Quit Brivel?</span>\n<span", "Enter confirms"}},
        {QuitConfirm::Kind::InputEmulation, "a<b>", 0, {"Allow desktop control?", "claiming to be &apos;a&lt;b&gt;&apos;"}},
        {QuitConfirm::Kind::InputCapture, "app", 2, {"</span>\n\n<span", "until you revoke it", "Ctrl+Alt+Escape"}},
        {QuitConfirm::Kind::InputCapture, "app", 0, {"Enter allows this capture session.\nAny other key"}},
    };
    detail::resetConfigStoreForTesting();
    for (const Case& c : kCases) {
        struct NoOutput : OverlayHost {
            bool overlayOutput(wlr_box*, float*) const override { return false; }
            wl_event_loop* overlayEventLoop() const override { return nullptr; }
        } host;
        wlr_scene* scene = wlr_scene_create();
        QuitConfirm prompt(host, &scene->tree);
        if (c.kind == QuitConfirm::Kind::InputEmulation) prompt.showInputEmulation(c.label);
        else if (c.kind == QuitConfirm::Kind::InputCapture) prompt.showInputCapture(c.label, c.mode);
        else prompt.show(c.kind);
        EXPECT_TRUE(prompt.shown());
        int x = 0, y = 0;
        wlr_scene_node_coords(&prompt.panelTree()->node, &x, &y);
        EXPECT_EQ(x, 24);
        EXPECT_EQ(y, 24);
        for (const std::string& part : c.parts) EXPECT_NE(prompt.markup().find(part), std::string::npos) << part;
        prompt.hide();
        prompt.hide();
        EXPECT_FALSE(prompt.shown());
        wlr_scene_node_destroy(&scene->tree.node);
    }
}

TEST(ConfigBannerText, HeadlinesListsAndFooters) {
    detail::resetConfigStoreForTesting();
    using D = ConfigDiagnostic;
    const std::vector<D> oneWarning{{D::Warning, "unknown key x", "/cfg/config.toml", 12, 5}};
    std::string text = ConfigBanner::markup(oneWarning, "/cfg");
    EXPECT_NE(text.find("Configuration warning"), std::string::npos);
    EXPECT_NE(text.find(">config.toml:12:5</span>  "), std::string::npos);
    EXPECT_NE(text.find(">run `brivel config validate`</span>"), std::string::npos);

    std::vector<D> mixed{{D::Warning, "first warning", "", 0, 0}, {D::Error, "the error", "/elsewhere/a.toml", 3, 0}};
    text = ConfigBanner::markup(mixed, "/cfg/");
    EXPECT_NE(text.find("2 configuration problems"), std::string::npos);
    EXPECT_LT(text.find("the error"), text.find("first warning"));
    EXPECT_NE(text.find("/elsewhere/a.toml:3<"), std::string::npos);
    EXPECT_NE(text.find("configuration not applied · run"), std::string::npos);

    std::vector<D> seven(7, D{D::Warning, "w", "", 0, 0});
    text = ConfigBanner::markup(seven, "/cfg");
    EXPECT_NE(text.find("7 configuration warnings"), std::string::npos);
    EXPECT_NE(text.find("+1 more · run"), std::string::npos);
}

} // namespace
