// The running compositor follows its configuration file: a saved change is
// reloaded and shows on screen, a broken file keeps what runs, and an
// include created later is watched like the main file.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "compositor_process.hpp"

using namespace halvoren::test;
namespace fs = std::filesystem;

namespace {

class ConfigReload : public ::testing::Test {
protected:
    void SetUp() override {
        CompositorProcess::Options options;
        options.config = "[colors]\nbackdrop = \"#336699\"\n";
        compositor = std::make_unique<CompositorProcess>(options);
        // Logged once start-up, the configuration watcher included, is complete.
        ASSERT_TRUE(compositor->waitForLog("[main] jemalloc: ")) << compositor->log();
    }

    std::string configDir() const { return compositor->home() + "/.config/brivelwc"; }
    // Saved the way editors do: a new file renamed over the old one.
    void save(const std::string& name, const std::string& text) const {
        const std::string path = configDir() + "/" + name;
        // The configuration keeps the start-up cheatsheet off, as the first one did.
        std::ofstream(path + ".new") << (name == "config.toml" ? withoutStartupCheatsheet(text) : text);
        fs::rename(path + ".new", path);
    }
    std::optional<Pixel> centre() const {
        auto shot = compositor->runClient({"grim", "-t", "ppm", "-"});
        EXPECT_EQ(shot.status, 0) << shot.err;
        return ppmPixel(shot.out, 640, 360);
    }
    // Captures until the centre shows the colour (a frame may be under way).
    bool showsColour(int r, int g, int b) const {
        for (int attempt = 0; attempt < 50; ++attempt) {
            auto pixel = centre();
            if (pixel && pixel->r == r && pixel->g == g && pixel->b == b) return true;
        }
        return false;
    }

    std::unique_ptr<CompositorProcess> compositor;
};

TEST_F(ConfigReload, ASavedChangeIsReloadedAndShown) {
    ASSERT_TRUE(showsColour(0x33, 0x66, 0x99));
    save("config.toml", "[colors]\nbackdrop = \"#aa5500\"\n");
    ASSERT_TRUE(compositor->waitForLog(
        "[server] config reloaded (sections: colors; effects: view chrome, internal UI, overview presentation)"))
        << compositor->log();
    EXPECT_TRUE(showsColour(0xaa, 0x55, 0x00));

    // The watcher and the reloaded configuration go with the rest.
    EXPECT_EQ(compositor->stop(SIGTERM), 0);
    const std::string log = compositor->log();
    EXPECT_EQ(log.find("ERROR: LeakSanitizer"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR: AddressSanitizer"), std::string::npos) << log;
}

TEST_F(ConfigReload, ABrokenFileKeepsWhatRuns) {
    save("config.toml", "[colors]\nbackdrop = \"#aa5500\"\n[appearance\n");
    ASSERT_TRUE(compositor->waitForLog("config reload failed; keeping previous configuration")) << compositor->log();
    EXPECT_EQ(compositor->log().find("config reloaded"), std::string::npos);
    EXPECT_TRUE(showsColour(0x33, 0x66, 0x99));

    // Mended, it is taken.
    save("config.toml", "[colors]\nbackdrop = \"#aa5500\"\n");
    ASSERT_TRUE(compositor->waitForLog("[server] config reloaded (sections: colors;")) << compositor->log();
    EXPECT_TRUE(showsColour(0xaa, 0x55, 0x00));
}

TEST_F(ConfigReload, AnIncludeIsFollowed) {
    save("config.toml", "include.optional.files = [\"extra.toml\"]\n[appearance]\nborder_width = 2\n");
    ASSERT_TRUE(compositor->waitForLog("[server] config reloaded (sections: colors;")) << compositor->log();
    // The include did not exist when the watch was renewed; creating it counts.
    save("extra.toml", "[colors]\nbackdrop = \"#112233\"\n");
    ASSERT_TRUE(compositor->waitForLog("[server] config reloaded (sections: colors; effects: view chrome, internal UI, "
                                       "overview presentation)"))
        << compositor->log();
    EXPECT_TRUE(showsColour(0x11, 0x22, 0x33));
    // The including file has the last word.
    save("extra.toml", "[colors]\nbackdrop = \"#112233\"\n[appearance]\nborder_width = 6\nouter_border_width = 1\n");
    ASSERT_TRUE(compositor->waitForLog("[server] config reloaded (sections: appearance;")) << compositor->log();
}

} // namespace
