// The example configuration copied where the cheatsheet says
// (~/.config/brivelwc/config.toml, nothing beside it): the compositor finds
// it, reports nothing about it, and answers the default bindings with the same
// workspaces and layouts as a compositor without a file. With the settings it
// shows commented out taken in and its shaders beside it, its window-rule
// example dresses the window it names with the effect preset, and no other.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <linux/input-event-codes.h>

#include <nlohmann/json.hpp>

#include "example_config.hpp"
#include "live_compositor.hpp"
#include "test_devices.hpp"

#include "config/config_store.hpp"
#include "server/server.hpp"
#include "view/view.hpp"

using namespace halvoren;
using halvoren::test::LiveCompositor;
using json = nlohmann::json;

namespace {

namespace fs = std::filesystem;

const fs::path kExample = EXAMPLE_CONFIG;

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

enum class Example {
    None,        // no configuration file
    Copied,      // the example alone, as the cheatsheet says
    AllSettings, // with its commented-out settings, its shaders and include
};

// A compositor that looks for its configuration file where a user's session
// would, below the home directory of its own, with the example there as
// `example` says. The lookup variables go with the compositor.
struct HomeCompositor {
    explicit HomeCompositor(Example example)
        : compositor(std::make_unique<LiveCompositor>([example] {
              const fs::path home = getenv("HOME");
              setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
              setenv("XDG_CONFIG_DIRS", (home / "system").c_str(), 1);
              const fs::path dir = home / ".config" / "brivelwc";
              if (example == Example::Copied) {
                  fs::create_directories(dir);
                  fs::copy_file(kExample, dir / "config.toml");
              } else if (example == Example::AllSettings) {
                  fs::create_directories(dir);
                  std::ofstream(dir / "config.toml") << test::uncommentSettings(readText(kExample));
                  std::ofstream(dir / "local.toml");
                  fs::copy(kExample.parent_path() / "shaders", dir / "shaders", fs::copy_options::recursive);
              }
              loadConfig(nullptr);
              configStore().config.animation.enabled = false;
          })) {}
    ~HomeCompositor() {
        compositor.reset();
        unsetenv("XDG_CONFIG_HOME");
        unsetenv("XDG_CONFIG_DIRS");
    }

    std::unique_ptr<LiveCompositor> compositor;
};

// What the bindings change, without what names this compositor's output,
// workspaces and windows (the headless outputs of one process are numbered
// on): the workspaces, and the terminal's state and workspace.
json seen(LiveCompositor& compositor) {
    json workspaces = compositor.query("workspaces");
    std::string terminalWorkspace;
    json terminal = json::object();
    for (const json& window : compositor.query("windows")) {
        if (window.value("app_id", "") != "example-terminal") continue;
        for (const char* key : {"floating", "fullscreen", "maximized", "maximized_to_edges", "pinned", "focused"})
            terminal[key] = window.value(key, false);
        terminalWorkspace = window.value("workspace", "");
    }
    for (json& workspace : workspaces) {
        workspace["holds_terminal"] = workspace.value("id", "") == terminalWorkspace;
        for (const char* key : {"id", "output", "focused_window"}) workspace.erase(key);
    }
    return {{"workspaces", workspaces}, {"terminal", terminal}, {"submap", compositor.query("submap")}};
}

int activeIndex(const json& seen) {
    for (const json& workspace : seen["workspaces"])
        if (workspace.value("active", false)) return workspace.value("index", 0);
    return 0;
}

bool terminalIs(const json& seen, const char* state) { return seen["terminal"].value(state, false); }

// A terminal, then default bindings typed on a keyboard: what each changed.
std::vector<json> answersToBindings(LiveCompositor& compositor) {
    std::vector<json> answers;
    test::TestKeyboard keyboard(compositor.server(), "example keyboard");
    if (!compositor.openFocused({"foot", "-a", "example-terminal"})) {
        ADD_FAILURE() << "the terminal did not open";
        return answers;
    }
    answers.push_back(seen(compositor));
    struct Step {
        std::vector<uint32_t> chord;
        const char* what;
        bool (*done)(const json&);
    };
    const Step steps[] = {
        {{KEY_LEFTMETA, KEY_2}, "Mod+2 shows workspace 2", [](const json& s) { return activeIndex(s) == 2; }},
        {{KEY_LEFTMETA, KEY_1}, "Mod+1 shows workspace 1", [](const json& s) { return activeIndex(s) == 1; }},
        {{KEY_LEFTMETA, KEY_F}, "Mod+f makes it fullscreen", [](const json& s) { return terminalIs(s, "fullscreen"); }},
        {{KEY_LEFTMETA, KEY_F}, "Mod+f again ends that", [](const json& s) { return !terminalIs(s, "fullscreen"); }},
        {{KEY_LEFTMETA, KEY_P}, "Mod+p pins it", [](const json& s) { return terminalIs(s, "pinned"); }},
        {{KEY_LEFTMETA, KEY_P}, "Mod+p again unpins it", [](const json& s) { return !terminalIs(s, "pinned"); }},
        {{KEY_LEFTMETA, KEY_M},
         "Mod+m maximizes it to the edges",
         [](const json& s) { return terminalIs(s, "maximized_to_edges"); }},
    };
    for (const Step& step : steps) {
        for (uint32_t key : step.chord) keyboard.key(key, true);
        for (auto key = step.chord.rbegin(); key != step.chord.rend(); ++key) keyboard.key(*key, false);
        json now;
        if (!compositor.dispatchUntil([&] { return step.done(now = seen(compositor)); }, 15000))
            ADD_FAILURE() << step.what << ": " << now.dump();
        answers.push_back(now);
    }
    return answers;
}

TEST(ExampleConfigLive, AnswersTheDefaultBindingsAsWithoutAFile) {
    if (!test::haveProgram("foot")) GTEST_SKIP() << "foot is not installed";
    std::vector<json> withoutFile;
    {
        HomeCompositor bare(Example::None);
        ASSERT_TRUE(configFileMissing());
        withoutFile = answersToBindings(*bare.compositor);
    }
    HomeCompositor home(Example::Copied);
    EXPECT_FALSE(configFileMissing());
    EXPECT_EQ(configRootPath(), fs::path(getenv("HOME")) / ".config" / "brivelwc" / "config.toml");
    EXPECT_TRUE(configDiagnostics().empty());
    const std::vector<json> withFile = answersToBindings(*home.compositor);

    ASSERT_EQ(withFile.size(), withoutFile.size());
    for (size_t i = 0; i < withFile.size(); ++i) EXPECT_EQ(withFile[i], withoutFile[i]) << "answer " << i;
    // In the default layout.
    for (const json& workspace : withFile.front()["workspaces"]) EXPECT_EQ(workspace.value("layout", ""), "stacking");
}

TEST(ExampleConfigLive, ItsWindowRuleDressesTheWindowItNamesAndNoOther) {
    if (!test::haveProgram("foot")) GTEST_SKIP() << "foot is not installed";
    HomeCompositor home(Example::AllSettings);
    LiveCompositor* compositor = home.compositor.get();
    ASSERT_TRUE(configDiagnostics().empty());

    View* named = compositor->openFocused({"foot", "-a", "org.keepassxc.KeePassXC"});
    ASSERT_TRUE(named);
    View* other = compositor->openFocused({"foot", "-a", "example-other"});
    ASSERT_TRUE(other);
    const json namedEntry = compositor->windowEntry(named);
    const json otherEntry = compositor->windowEntry(other);
    EXPECT_EQ(namedEntry["border_effect"].value("name", ""), "gradient_border") << namedEntry.dump();
    EXPECT_EQ(otherEntry["border_effect"].value("name", ""), "") << otherEntry.dump();

    // The preset's shader compiled.
    const json effects = compositor->query("effects");
    bool compiled = false;
    for (const json& preset : effects.value("presets", json::array()))
        compiled =
            compiled || (preset.value("name", "") == "gradient_border" && preset.value("state", "") == "compiled");
    EXPECT_TRUE(compiled) << effects.dump();
}

} // namespace
