// Which globals clients are offered: a sandboxed client, connected through a
// security-context listening socket, sees the fixed set and what matching
// security-context rules grant, never the security-context manager; the
// primary-selection and decoration globals follow their switches. The
// listener ends when its engine closes its end of the pipe.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "live_compositor.hpp"

#include "config/config_store.hpp"
#include "server/server.hpp"

using namespace halvoren;
using halvoren::test::LiveCompositor;
namespace fs = std::filesystem;

namespace {

constexpr const char* kRules = R"(
[input]
middle_click_paste = false

[[security_context_rule]]
match.sandbox_engine = "flatpak"
match.app_id = "org\\.example\\.Panel"
allow_globals = ["zwlr_layer_shell_v1"]

# The manager's name is taken out of the grant; the rest stays.
[[security_context_rule]]
match.sandbox_engine = "flatpak"
match.app_id = "org\\.example\\.Locker"
allow_globals = ["wp_security_context_manager_v1", "ext_session_lock_manager_v1"]
)";

std::set<std::string> lines(const std::string& text) {
    std::istringstream in(text);
    std::set<std::string> all;
    for (std::string line; std::getline(in, line);) all.insert(line);
    return all;
}

class GlobalFilter : public ::testing::Test {
protected:
    void SetUp() override {
        compositor = std::make_unique<LiveCompositor>([] {
            const fs::path dir = fs::path(getenv("HOME")) / ".config" / "brivelwc";
            fs::create_directories(dir);
            std::ofstream(dir / "config.toml") << kRules;
            loadConfig((dir / "config.toml").c_str());
        });
    }

    std::set<std::string> sandboxedGlobals(const std::string& engine, const std::string& appId) {
        test::ProcessResult result = compositor->run({SANDBOX_CLIENT, engine, appId});
        EXPECT_EQ(result.status, 0) << result.out;
        // The engine closed its end of the pipe: the compositor let go of the socket.
        std::set<std::string> out = lines(result.out);
        EXPECT_TRUE(out.erase("listener ended")) << result.out;
        return out;
    }

    std::unique_ptr<LiveCompositor> compositor;
};

TEST_F(GlobalFilter, ASandboxedClientSeesTheFixedSetAndItsGrants) {
    const std::set<std::string> panel = sandboxedGlobals("flatpak", "org.example.Panel");
    for (const char* visible :
         {"wl_compositor", "wl_seat", "xdg_wm_base", "wl_shm", "wl_output", "zwlr_layer_shell_v1"})
        EXPECT_TRUE(panel.contains(visible)) << visible;
    for (const char* hidden :
         {"wp_security_context_manager_v1", "ext_session_lock_manager_v1", "zwlr_virtual_pointer_manager_v1",
          "zwp_virtual_keyboard_manager_v1", "zwlr_screencopy_manager_v1", "zwp_primary_selection_device_manager_v1"})
        EXPECT_FALSE(panel.contains(hidden)) << hidden;

    // Another application of the same engine matches no grant.
    const std::set<std::string> other = sandboxedGlobals("flatpak", "org.example.Other");
    EXPECT_TRUE(other.contains("xdg_wm_base"));
    EXPECT_FALSE(other.contains("zwlr_layer_shell_v1"));
    EXPECT_FALSE(other.contains("wp_security_context_manager_v1"));
    EXPECT_FALSE(other.contains("ext_session_lock_manager_v1"));

    // A rule that names the manager grants the rest of its list, never the manager.
    const std::set<std::string> locker = sandboxedGlobals("flatpak", "org.example.Locker");
    EXPECT_TRUE(locker.contains("ext_session_lock_manager_v1"));
    EXPECT_FALSE(locker.contains("wp_security_context_manager_v1"));
    EXPECT_FALSE(locker.contains("zwlr_layer_shell_v1"));
    // Another engine matches neither rule.
    const std::set<std::string> snap = sandboxedGlobals("snap", "org.example.Locker");
    EXPECT_TRUE(snap.contains("wl_seat"));
    EXPECT_FALSE(snap.contains("ext_session_lock_manager_v1"));
}

TEST_F(GlobalFilter, AnOrdinaryClientSeesEverythingButWhatItsSwitchesHide) {
    if (!test::haveProgram("wayland-info")) GTEST_SKIP() << "wayland-info is not installed";
    test::ProcessResult info = compositor->run({"wayland-info"});
    ASSERT_EQ(info.status, 0);
    for (const char* visible :
         {"'wp_security_context_manager_v1'", "'zwlr_layer_shell_v1'", "'ext_session_lock_manager_v1'",
          "'zxdg_decoration_manager_v1'", "'zxdg_output_manager_v1'"})
        EXPECT_NE(info.out.find(visible), std::string::npos) << visible;
    // middle_click_paste is off.
    EXPECT_EQ(info.out.find("'zwp_primary_selection_device_manager_v1'"), std::string::npos);
}

} // namespace
