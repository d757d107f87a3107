// The example configuration new users are pointed to (examples/config.toml):
// it loads without a diagnostic, every table outside its worked examples
// holds exactly what a compositor without a file has, the worked examples
// reach only what they name, and the settings it shows commented out are
// valid as well.
//
// The worked examples are compared on their own rather than kept inert: the
// rule lists and the output rule add to the defaults, so
// the default tables are compared member by member with those left out, and
// each example is then checked to touch only the windows, surfaces, clients,
// monitors or workspaces it names.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "config/config.hpp"
#include "config/config_store.hpp"
#include "config/workspace_resolution.hpp"
#include "keybinds/action_catalogue.hpp"
#include "keybinds/action_string.hpp"
#include "keybinds/default_keybinds.hpp"
#include "example_config.hpp"
#include "load_fixture.hpp"

using namespace halvoren;
using halvoren::test::ConfigLoad;

namespace {

namespace fs = std::filesystem;

const fs::path kExample = EXAMPLE_CONFIG;

// What a compositor started without a configuration file runs with.
Config builtInConfig() {
    Config defaults;
    defaults.keybinds = defaultKeybinds();
    return defaults;
}

// The built-in bindings as a file writes them. Some built-in bindings carry
// no argument at all where their action written without words carries its
// empty argument (no window named, no skip-confirmation); the handlers take
// the two alike.
std::vector<Keybind> asWritten(std::vector<Keybind> bindings) {
    for (Keybind& binding : bindings) {
        if (!std::holds_alternative<std::monostate>(binding.argument)) continue;
        Keybind written;
        const ActionSpec* spec = findActionSpec(binding.action);
        if (spec && parseAction(spec->name, written)) binding.argument = written.argument;
    }
    return bindings;
}

std::string describe(const Keybind& b) {
    const ActionSpec* spec = findActionSpec(b.action);
    std::ostringstream out;
    out << "[" << b.submap << "] mods " << b.modifiers << (b.usesMod ? "+Mod" : "") << " keysym 0x" << std::hex
        << b.keysym << std::dec << " wheel " << int(b.wheel) << " button " << b.button << " -> "
        << (spec ? spec->name : "?") << (b.repeat ? "" : " (no repeat)");
    return out.str();
}

// The bindings of `a` that `b` lacks; the file lists its bindings in its
// table's key order, the built-in list in its own, so order is left aside.
std::vector<std::string> missingFrom(const std::vector<Keybind>& a, const std::vector<Keybind>& b) {
    std::vector<std::string> missing;
    for (const Keybind& binding : a)
        if (std::find(b.begin(), b.end(), binding) == b.end()) missing.push_back(describe(binding));
    return missing;
}

bool hasPattern(const RegexPatterns& patterns) {
    return std::any_of(patterns.sources.begin(), patterns.sources.end(),
                       [](const std::string& source) { return !source.empty(); });
}

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class ExampleConfig : public ConfigLoad {};

TEST_F(ExampleConfig, LoadsWithoutADiagnostic) {
    EXPECT_EQ(loadFile(kExample.string()), std::vector<std::string>{});
    EXPECT_FALSE(configFileMissing());
}

TEST_F(ExampleConfig, HoldsTheBuiltInDefaultsOutsideItsWorkedExamples) {
    ASSERT_EQ(loadFile(kExample.string()), std::vector<std::string>{});
    const Config& example = loaded();
    const Config defaults = builtInConfig();

    EXPECT_EQ(example.colors, defaults.colors);
    EXPECT_EQ(example.appearance, defaults.appearance);
    EXPECT_EQ(example.animation, defaults.animation);
    EXPECT_EQ(example.overview, defaults.overview);
    EXPECT_EQ(example.hot_corners, defaults.hot_corners);
    EXPECT_EQ(example.layout, defaults.layout);
    EXPECT_EQ(example.workspaces, defaults.workspaces);
    EXPECT_EQ(example.screencast, defaults.screencast);
    EXPECT_EQ(example.general, defaults.general);
    EXPECT_EQ(example.drm, defaults.drm);
    EXPECT_EQ(example.environment, defaults.environment);
    EXPECT_EQ(example.events, defaults.events);
    EXPECT_EQ(example.input, defaults.input);
    EXPECT_EQ(example.scratchpads, defaults.scratchpads);
    // The effect preset is shown commented out: copied alone, as the
    // cheatsheet says, the file reads no shader beside it.
    EXPECT_EQ(example.effects, defaults.effects);

    // The same bindings: none missing, none added, none changed.
    const std::vector<Keybind> builtIn = asWritten(defaults.keybinds);
    EXPECT_EQ(missingFrom(builtIn, example.keybinds), std::vector<std::string>{});
    EXPECT_EQ(missingFrom(example.keybinds, builtIn), std::vector<std::string>{});
    EXPECT_EQ(example.keybinds.size(), builtIn.size());
}

TEST_F(ExampleConfig, WorkedExamplesReachOnlyWhatTheyName) {
    ASSERT_EQ(loadFile(kExample.string()), std::vector<std::string>{});
    const Config& example = loaded();
    const Config defaults = builtInConfig();

    // Window rules match named applications or titles, never every window.
    ASSERT_FALSE(example.windowRules.empty());
    for (const WindowRule& rule : example.windowRules)
        EXPECT_TRUE(hasPattern(rule.appId) || hasPattern(rule.title)) << "window rule without a name to match";
    // Layer rules match named namespaces.
    ASSERT_FALSE(example.layerRules.empty());
    for (const LayerRule& rule : example.layerRules) EXPECT_TRUE(hasPattern(rule.namespacePattern));
    // Sandboxed clients get more only by their application id.
    ASSERT_FALSE(example.securityContextRules.empty());
    for (const SecurityContextRule& rule : example.securityContextRules) EXPECT_TRUE(hasPattern(rule.appId));

    // The output rule holds nothing but defaults.
    ASSERT_FALSE(example.output.empty());
    for (const OutputRule& rule : example.output) {
        OutputRule plain;
        plain.name = rule.name;
        EXPECT_EQ(rule, plain) << rule.name;
    }

    // The workspace rules name their monitor: every other one keeps the
    // layout of every workspace.
    ASSERT_FALSE(example.workspace.empty());
    for (const WorkspaceConfig& rule : example.workspace) EXPECT_FALSE(rule.output.empty());
    for (const char* name : {"HEADLESS-1", "eDP-1", "DP-1"}) {
        const OutputIdentity output{.name = name};
        for (uint64_t index = 0; index < 4; ++index)
            EXPECT_EQ(resolveWorkspaceLayout(example, output, "", index),
                      resolveWorkspaceLayout(defaults, output, "", index))
                << name << " workspace " << index + 1;
    }
}

// Uncommented, the keys and entries the file shows commented out load as
// cleanly as the rest (with the optional include it names made present).
TEST_F(ExampleConfig, ItsCommentedOutSettingsAreValid) {
    const std::string text = test::uncommentSettings(readText(kExample));
    fs::create_directories(fs::path(dir.path()) / "shaders");
    fs::copy_file(kExample.parent_path() / "shaders" / "gradient-border.glsl",
                  fs::path(dir.path()) / "shaders" / "gradient-border.glsl");
    dir.write("local.toml", "");

    EXPECT_EQ(load(text), std::vector<std::string>{});
    EXPECT_FALSE(loadHadErrors());
    // They did become settings.
    EXPECT_EQ(loaded().general.mod_key, ModifierKey::Super);
    ASSERT_EQ(loaded().scratchpads.size(), 1u);
    EXPECT_EQ(loaded().scratchpads.front().name, "terminal");
    EXPECT_EQ(loaded().input.devices.size(), 1u);

    // The preset read its shader from beside the file, and only a window rule
    // picks it.
    const Config& example = loaded();
    ASSERT_EQ(example.effects.presets.size(), 1u);
    const EffectPreset& preset = example.effects.presets.front();
    EXPECT_EQ(preset.kind, EffectKind::Border);
    EXPECT_NE(preset.source.find("vec4 border(vec2 uv)"), std::string::npos);
    EXPECT_EQ(example.effects.border, "");
    EXPECT_TRUE(std::any_of(example.windowRules.begin(), example.windowRules.end(),
                            [&](const WindowRule& rule) { return rule.borderEffect == preset.name; }));
}

} // namespace
