// The running compositor follows its configuration file: a saved change is
// reloaded and shows on screen, a broken file keeps what runs, and an
// include created later is watched like the main file.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <format>
#include <fstream>
#include <thread>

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

    // Waits until the log holds `count` reload lines.
    bool waitForReloads(size_t count) const {
        for (int attempt = 0; attempt < 6000; ++attempt) {
            const std::string log = compositor->log();
            size_t seen = 0;
            for (size_t at = log.find("config reloaded ("); at != std::string::npos;
                 at = log.find("config reloaded (", at + 1))
                ++seen;
            if (seen >= count) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    // Points the link elsewhere the way "ln -sfn" followed by "mv -T" does:
    // a new link renamed over the old one.
    void repoint(const std::string& name, const std::string& target) const {
        const std::string path = configDir() + "/" + name;
        fs::create_symlink(target, path + ".new");
        fs::rename(path + ".new", path);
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

// A theme switched by pointing a link at another file, or a directory link
// at another directory, is a change of the configuration.
TEST_F(ConfigReload, AnIncludeFollowsTheLinkItIsNamedBy) {
    struct Theme {
        const char* linkTarget;
        const char* file; // written with the colour
        int r, g, b;
    };
    struct Case {
        const char* link;
        const char* include;
        Theme first, second;
    };
    const Case cases[] = {
        {"theme.toml", "theme.toml", {"themes/dark.toml", "themes/dark.toml", 0x11, 0x22, 0x33},
         {"themes/light.toml", "themes/light.toml", 0x44, 0x55, 0x66}},
        {"palette", "palette/colors.toml", {"palettes/red", "palettes/red/colors.toml", 0xaa, 0x00, 0x00},
         {"palettes/green", "palettes/green/colors.toml", 0x00, 0xaa, 0x00}},
    };
    size_t reloads = 0;
    for (const Case& c : cases) {
        for (const Theme& theme : {c.first, c.second}) {
            fs::create_directories(fs::path(configDir() + "/" + theme.file).parent_path());
            save(theme.file,
                 std::format("[colors]\nbackdrop = \"#{:02x}{:02x}{:02x}\"\n", theme.r, theme.g, theme.b));
        }
        repoint(c.link, c.first.linkTarget);
        save("config.toml", std::format("include.files = [\"{}\"]\n", c.include));
        ASSERT_TRUE(waitForReloads(++reloads)) << c.link << compositor->log();
        ASSERT_TRUE(showsColour(c.first.r, c.first.g, c.first.b)) << c.link;
        repoint(c.link, c.second.linkTarget);
        ASSERT_TRUE(waitForReloads(++reloads)) << c.link << compositor->log();
        EXPECT_TRUE(showsColour(c.second.r, c.second.g, c.second.b)) << c.link;
    }
}

} // namespace
