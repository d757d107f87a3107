// What "config schema" says about the palette, effects, animation,
// appearance, overview, hot-corner, general, environment, event, workspace
// and screencast tables, and the two fixtures that use every one of their
// keys: once with good values, once with a refused value per key.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <toml++/toml.hpp>

#include "config/registry.hpp"
#include "load_fixture.hpp"
#include "schema_fixtures.hpp"
#include "schema_lookup.hpp"

using namespace halvoren;
using halvoren::test::ConfigLoad;
using registry::Json;
using registry::KeyDescription;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

namespace {

// Shader paths in the loaded configuration and in diagnostics are full paths, so the expected
// texts below are built from this same prefix and hold wherever FIXTURE_DIR points.
const std::string kFixtures = std::string(FIXTURE_DIR) + "/general_sections";

// fixedKeys() is derived from these tables, so a table left out here also drops out of the
// completeness checks on both fixtures without any of them failing.
const std::set<std::string> kTables = {"colors",  "effects",     "animation", "appearance", "overview",  "hot_corners",
                                       "general", "environment", "events",    "workspaces", "screencast"};

// The configuration passed in supplies the default values of the entries; without an argument they
// are those of a freshly constructed Config.
std::vector<KeyDescription> described(const Config& config = Config{}) {
    return halvoren::test::describedTables(kTables, config);
}

// Hands on the reference that schemaEntry() returns, so the tests keep the list in a local
// variable for as long as they read entries from it.
const KeyDescription& entry(const std::vector<KeyDescription>& list, const std::string& path) {
    return halvoren::test::schemaEntry(list, path);
}

// Every key with a fixed path: what a fixture must set.
std::vector<std::string> fixedKeys() {
    // Two kinds of entry are skipped: containers, which hold keys but take no value of their own,
    // and paths with a "<name>" part, which the user chooses. "overview.zoom" is kept, while
    // "environment.<name>" is dropped although its type is a plain string.
    std::vector<std::string> keys;
    // The loop keeps the temporary list alive until it ends, and the paths are copied out of it.
    for (const auto& d : described())
        if (!halvoren::test::isContainerType(d.type) && d.path.find("<name>") == std::string::npos)
            keys.push_back(d.path);
    return keys;
}

TEST(GeneralSchema, ThePaletteHasFortyTwoEntries) {
    auto list = described();
    // The table itself and its children are matched separately, with the dot in the prefix, so
    // that a different table whose name merely begins with "colors" would not be counted.
    auto colors = std::count_if(list.begin(), list.end(), [](const KeyDescription& d) {
        return d.path == "colors" || d.path.starts_with("colors.");
    });
    auto tables = std::count_if(list.begin(), list.end(), [](const KeyDescription& d) {
        return (d.path == "colors" || d.path.starts_with("colors.")) && d.type == "table";
    });
    // The 42 entries include the tables, so 42 - 5 = 37 of them are not tables. A new colour
    // raises the first number only; a new nested table raises both.
    EXPECT_EQ(colors, 42);
    EXPECT_EQ(tables, 5);
    const KeyDescription close = entry(list, "colors.title_bar.close_glyph_hover");
    EXPECT_EQ(close.type, "color");
    EXPECT_EQ(close.defaultValue, "#141419ff");
    EXPECT_EQ(entry(list, "colors.shadow").defaultValue, "#0000007f");
    EXPECT_EQ(entry(list, "colors.overview.background_tint").defaultValue, "#10101430");
}

// Each row gives path, type, minimum, maximum, the allowed values separated by spaces, the format
// and the default, with empty braces for a column that is not set. The default is JSON text: a
// string needs its own quotes, as in R"("off")", while 0.75 or false stands bare. A bound may also
// be the default, as for the tab bar's gap with its range of -1 to 500 and default of -1.
TEST(GeneralSchema, EntriesOfTheSections) {
    auto list = described();
    static constexpr halvoren::test::ExpectedEntry kEntries[] = {
        {"general.mod_key", "enum", {}, {}, "Super Alt Ctrl Shift", {}, {}},
        {"general.autostart", "string_array", {}, {}, {}, {}, "[]"},
        {"general.xwayland_primary_output", "string", {}, {}, {}, {}, R"("")"},
        {"appearance", "table", {}, {}, {}, {}, {}},
        {"appearance.title_bar", "table", {}, {}, {}, {}, {}},
        {"appearance.drag_opacity", "float", 0, 1, {}, {}, "0.75"},
        {"appearance.title_bar.mode", "enum", {}, {}, "forced off on negotiated", {}, R"("off")"},
        {"appearance.title_bar.buttons",
         "string_array",
         {},
         {},
         "minimize maximize close",
         {},
         R"(["minimize", "maximize", "close"])"},
        {"appearance.tab_bar.title_align", "enum", {}, {}, "left center right", {}, R"("center")"},
        {"appearance.tab_bar.gap", "int", -1, 500, {}, {}, "-1"},
        {"appearance.blur.noise", "float", 0, 1, {}, {}, "0.02"},
        {"appearance.shadow.offset_y", "int", -200, 200, {}, {}, "2"},
        {"overview.zoom", "float", 0.1, 0.75, {}, {}, "0.5"},
        {"overview.shortcut_keys", "string", {}, {}, {}, {}, R"("1234567890")"},
        {"hot_corners.bottom_left", "table", {}, {}, {}, {}, {}},
        {"hot_corners.top_left.enabled", "bool", {}, {}, {}, {}, "false"},
        {"hot_corners.top_left.delay_ms", "int", 0, 10000, {}, {}, "500"},
        {"hot_corners.top_right.action", "string", {}, {}, {}, "action", {}},
        {"environment", "table", {}, {}, {}, {}, {}},
        {"environment.<name>", "string", {}, {}, {}, {}, {}},
        {"events", "table", {}, {}, {}, {}, {}},
        {"events.lid_close", "string", {}, {}, {}, {}, R"("")"},
        {"screencast.disable_dynamic_confirmation", "bool", {}, {}, {}, {}, "false"},
        {"workspaces.empty_above", "bool", {}, {}, {}, {}, "false"},
        {"animation.duration_ms", "int", 1, 10000, {}, {}, "250"},
        {"animation.curve", "string", {}, {}, {}, "curve", {}},
        {"animation.beziers", "map", {}, {}, {}, {}, {}},
        {"animation.beziers.<name>", "float_array", {}, {}, {}, "bezier", {}},
        {"animation.springs.<name>", "table", {}, {}, {}, {}, {}},
        {"animation.springs.<name>.damping", "float", 0.01, 5, {}, {}, {}},
        {"animation.springs.<name>.stiffness", "float", 1, 10000, {}, {}, {}},
        {"animation.windows_in.duration_ms", "int", 1, 10000, {}, {}, {}},
        {"animation.dialogs.duration_ms", "int", 1, 10000, {}, {}, "250"},
        {"animation.windows_in.curve", "string", {}, {}, {}, "curve", {}},
        {"animation.overview.workspace_curve", "string", {}, {}, {}, "curve", {}},
        {"animation.windows_in.effect", "string", {}, {}, {}, "effect", R"("")"},
        {"animation.windows_in.style", "enum", {}, {}, "popin zoom slide fade none", {}, R"("popin")"},
        {"animation.windows_out.style", "enum", {}, {}, "fade slide popin zoom", {}, R"("popin")"},
        {"animation.workspaces.style", "enum", {}, {}, "slide reveal", {}, R"("slide")"},
        {"animation.scratchpad.dim", "float", 0, 1, {}, {}, "0.8"},
        {"animation.windows_drag.settle_after_pause_s", "float", 0.1, 5, {}, {}, "0.25"},
    };
    // The rows are a selection. A key missing from them is not noticed here; complete lists are
    // checked only for some tables, such as the effects table in the next test.
    halvoren::test::expectEntries(list, kEntries);
    // The environment table has exactly its two entries.
    auto environment = std::count_if(list.begin(), list.end(),
                                     [](const KeyDescription& d) { return d.path.starts_with("environment"); });
    // The prefix has no trailing dot, so it matches both "environment" and "environment.<name>",
    // which makes two.
    EXPECT_EQ(environment, 2);
    // A purpose table lists its keys in reading order; the spring check has no entry.
    std::vector<std::string> overview;
    // "animation.overview." is 19 characters long, so substr(19) leaves the bare key:
    // "animation.overview.curve" becomes "curve". The table's own entry has no trailing dot and is
    // not collected.
    for (const auto& d : list)
        if (d.path.starts_with("animation.overview.")) overview.push_back(d.path.substr(19));
    // ElementsAreArray compares the order too, so moving a key in the schema fails here even when
    // the set of keys stays the same.
    EXPECT_THAT(overview, ElementsAreArray({"effect", "enabled", "duration_ms", "curve", "workspace_curve"}));
}

// Fixes the complete list of effects entries, containers included, and then the details of a few
// of them.
TEST(GeneralSchema, TheEffectsTable) {
    auto list = described();
    std::vector<std::string> paths;
    for (const auto& d : list)
        if (d.path == "effects" || d.path.starts_with("effects.")) paths.push_back(d.path);
    // A nested table is followed directly by its own keys: "light" comes with spread, intensity
    // and threshold before "radius". A new key has to be added at the position where the schema
    // lists it.
    EXPECT_THAT(paths, ElementsAreArray({"effects",
                                         "effects.max_fps",
                                         "effects.in_capture",
                                         "effects.border_unfocused",
                                         "effects.border",
                                         "effects.window",
                                         "effects.screen",
                                         "effects.screen_cast",
                                         "effects.cursor",
                                         "effects.preset",
                                         "effects.preset.<name>",
                                         "effects.preset.<name>.kind",
                                         "effects.preset.<name>.shader",
                                         "effects.preset.<name>.palette",
                                         "effects.preset.<name>.padding",
                                         "effects.preset.<name>.speed",
                                         "effects.preset.<name>.animated",
                                         "effects.preset.<name>.overlay",
                                         "effects.preset.<name>.light",
                                         "effects.preset.<name>.light.spread",
                                         "effects.preset.<name>.light.intensity",
                                         "effects.preset.<name>.light.threshold",
                                         "effects.preset.<name>.radius",
                                         "effects.pool",
                                         "effects.pool.<name>",
                                         "effects.pool.<name>.kind",
                                         "effects.pool.<name>.choose",
                                         "effects.pool.<name>.selection"}));
    EXPECT_EQ(entry(list, "effects.max_fps").max, 240);
    EXPECT_EQ(entry(list, "effects.border").format, "effect");
    // An empty string is a real default and differs from a null one, which stands for no default,
    // as checked for padding at the end of this test.
    EXPECT_EQ(entry(list, "effects.border").defaultValue, "");
    EXPECT_EQ(entry(list, "effects.preset").type, "map");
    EXPECT_EQ(entry(list, "effects.preset.<name>.shader").format, "path");
    // Only the first kind is checked here; the refusal message for the preset "unkind" in the
    // wrong-value test spells out all five.
    EXPECT_EQ(entry(list, "effects.preset.<name>.kind").values.front(), "animation");
    EXPECT_EQ(entry(list, "effects.pool.<name>.choose").format, "effect");
    const KeyDescription selection = entry(list, "effects.pool.<name>.selection");
    EXPECT_THAT(selection.values, ElementsAreArray({"unused_first", "round_robin", "random"}));
    EXPECT_EQ(selection.defaultValue, "unused_first");
    EXPECT_TRUE(entry(list, "effects.preset.<name>.padding").defaultValue.is_null());
}

// Shows that defaults are read from the configuration handed to described() and are not fixed in
// the schema.
TEST(GeneralSchema, DefaultsFollowTheDescribedConfiguration) {
    Config config;
    // This key has no default in a plain Config, so the 300 expected below can only come from this
    // assignment.
    config.animation.windows_in.duration_ms = 300;
    config.animation.windows_in.curve = AnimationCurve::fromEasing(Easing::EaseOutCubic);
    config.general.mod_key = ModifierKey::Ctrl;
    // An emptied list must still be described as an empty array, not as a missing default.
    config.appearance.title_bar.buttons = {};
    auto list = described(config);
    EXPECT_EQ(entry(list, "animation.windows_in.duration_ms").defaultValue, 300);
    EXPECT_EQ(entry(list, "general.mod_key").defaultValue, "Ctrl");
    EXPECT_EQ(entry(list, "appearance.title_bar.buttons").defaultValue, Json::array());
}

// Looks at the printed form, where a key without a default has no "default" member at all instead
// of one holding null.
TEST(GeneralSchema, ThePrintedSchemaOmitsAbsentDefaults) {
    const halvoren::test::PrintedSchema find;
    EXPECT_FALSE(find("animation.windows_in.duration_ms").contains("default"));
    EXPECT_EQ(find("animation.dialogs.duration_ms")["default"], 250);
    // The comparison is exact against the double 0.1. A bound kept as a float and widened would be
    // about 0.1000000015 and fail.
    EXPECT_EQ(find("overview.zoom")["min"], 0.1);
    // The bound of an int key has to print as 10000; written as 10000.0 it would count as a
    // floating-point number.
    EXPECT_TRUE(find("hot_corners.top_left.delay_ms")["max"].is_number_integer());
    // The modifier has a default only once a configuration sets it, as the Ctrl case in the
    // previous test does.
    EXPECT_FALSE(find("general.mod_key").contains("default"));
}

// --- the two fixtures ---------------------------------------------------------

class Fixtures : public halvoren::test::FixtureLoad {
protected:
    // Fixture names given to loadFixture() and fixture() are relative to this directory.
    Fixtures() : FixtureLoad(kFixtures) {}
};

// The good fixture has to be both accepted and complete; its values are then sampled to show that
// they reached the configuration.
TEST_F(Fixtures, EveryKeyWithAGoodValueIsClean) {
    // Loading comes first, because loaded() below reads the configuration this call produced.
    EXPECT_THAT(loadFixture("all_keys.toml"), IsEmpty());
    // A fixture that lacks a key would also load without messages, so completeness is checked
    // separately. A key newly added to the schema fails here until the fixture sets it.
    halvoren::test::expectEveryKeyIn(fixture("all_keys.toml"), fixedKeys());

    const Config& c = loaded();
    Config defaults;
    // Whole sections are compared with the defaults, so a single differing member is enough to
    // pass; these lines show that the section was applied, not that each key was.
    EXPECT_NE(c.colors, defaults.colors);
    EXPECT_NE(c.appearance.title_bar, defaults.appearance.title_bar);
    EXPECT_NE(c.appearance.tab_bar, defaults.appearance.tab_bar);
    EXPECT_EQ(c.effects.presets.size(), 6u);
    // Presets and pools are read by position, so adding or renaming one in the fixture can shift
    // the indices used here.
    EXPECT_THAT(c.effects.pools[0].members, ElementsAreArray({"edge", "glow"}));
    EXPECT_EQ(c.effects.presets[0].light->spread, 40);
    EXPECT_EQ(c.effects.presets[3].shaderPath, kFixtures + "/shaders/tint.frag");
    // The schema's default for this style is "slide", so "reveal" can only come from the fixture.
    EXPECT_EQ(c.animation.workspaces.style, "reveal");
    // The expected curve is built from numbers, so this holds only if the curve text in the file
    // was resolved to its parameters.
    EXPECT_EQ(c.animation.overview.workspace_curve, makeSpringCurve({0.8, 200, 1}));
    EXPECT_EQ(c.animation.scratchpad.curve, makeBezierCurve(0.2, 0.0, 0.0, 1.0));
    EXPECT_EQ(c.environment.size(), 3u);
    // Checks only that the corner has an action, not which one.
    EXPECT_TRUE(c.hot_corners.bottom_right.action);
    EXPECT_EQ(c.general.mod_key, ModifierKey::Alt);
}

// Accounts for every diagnostic of the bad fixture: each fixed key must be named by exactly one
// message, those messages are taken out, and the remainder must equal the list of map-entry
// messages. An unexpected extra message therefore fails the test as well.
TEST_F(Fixtures, EveryKeyWithAWrongValueIsReportedOnce) {
    auto found = loadFixture("wrong_values.toml");
    // The file is parsed a second time without the loader, since refused values leave no trace in
    // the loaded configuration that would show whether the fixture sets a key.
    auto table = toml::parse_file(kFixtures + "/wrong_values.toml");
    // Counting uses the full list and removal works on this copy, so a message taken out for one
    // key is still counted for another key that it names.
    std::vector<std::string> rest = found;
    for (const auto& key : fixedKeys()) {
        // A key absent from the file would also give a count of zero below; this check tells that
        // case apart from a wrong value that was accepted silently.
        EXPECT_TRUE(table.at_path(key).node()) << key << " is not in the fixture";
        auto count = std::count_if(found.begin(), found.end(),
                                   [&](const std::string& m) { return halvoren::test::namesKey(m, key); });
        // Zero means that the bad value passed unreported, two or more that several checks
        // complained about the same key.
        EXPECT_EQ(count, 1) << key;
        std::erase_if(rest, [&](const std::string& m) { return halvoren::test::namesKey(m, key); });
    }
    // What is left are the map entries: presets, pools, named curves and variables.
    const std::string file = kFixtures + "/wrong_values.toml";
    // The message goes on with the place of the other declaration, so only its beginning is
    // compared and it is handled apart from the exact texts below.
    auto merge = std::find_if(rest.begin(), rest.end(), [](const std::string& m) {
        return m.starts_with("ignoring effects.pool.glow (preset with this name declared at ");
    });
    // This has to stop the test, because erasing the end iterator is undefined behaviour.
    ASSERT_NE(merge, rest.end());
    // Only one such message is removed; a second would stay in the remainder and fail the
    // comparison.
    rest.erase(merge);
    // The order of the messages does not matter, but their number does: a repeated message would
    // not match. Out-of-range numbers name the bound they were moved to, as with padding 4000
    // becoming 1024, whereas values of a wrong type are ignored.
    EXPECT_THAT(rest,
                UnorderedElementsAreArray(std::vector<std::string>{
                    "ignoring effects.preset.edge.palette (expected boolean)",
                    "effects.preset.edge.padding = 4000 out of range, clamped to 1024",
                    "ignoring effects.preset.edge.speed (expected number)",
                    "ignoring effects.preset.edge.animated (expected boolean)",
                    "effects.preset.edge.light.spread = 0 out of range, clamped to 1",
                    "ignoring effects.preset.edge.light.intensity (expected number)",
                    "effects.preset.edge.light.threshold = 2 out of range, clamped to 1",
                    "unknown key effects.preset.edge.light.glow",
                    "ignoring effects.preset.edge.overlay (effect 'glow' is a border preset, not a window preset)",
                    "cannot read shader file '" + kFixtures + "/shaders/missing.frag': No such file or directory",
                    "ignoring effects.preset.trail.radius (expected integer)",
                    "unknown key effects.preset.trail.padding",
                    "shader path must be a string",
                    "ignoring effects.preset.unkind (kind must be animation|border|window|screen|cursor)",
                    "ignoring effects.pool.edges.choose member 'edge' (duplicate member)",
                    "ignoring effects.pool.edges.choose member (expected a non-empty preset name other than 'off')",
                    "ignoring effects.pool.edges.choose (effect 'tint' is a window preset, not a border preset)",
                    "ignoring effects.pool.tints (selection must be unused_first|round_robin|random)",
                    "invalid bezier curve 'snap'",
                    "invalid spring config 'soft'",
                    "ignoring environment.QT_QPA_PLATFORM (expected string)",
                    "ignoring environment key \"MOZ-ENABLE\" (expected [A-Za-z_][A-Za-z0-9_]*)",
                    "ignoring environment.WAYLAND_DISPLAY (reserved by Brivel)",
                }));
    // Refused values leave the defaults, clamped ones the bound.
    const Config& c = loaded();
    Config defaults;
    EXPECT_EQ(c.colors.text_muted, defaults.colors.text_muted);
    EXPECT_EQ(c.appearance.border_width, 100);
    // The same 240 that the schema gives as the maximum of this key.
    EXPECT_EQ(c.effects.max_fps, 240);
    EXPECT_EQ(c.effects.window, "");
    // Of the three pools named in the messages, "glow" is dropped because a preset has that name
    // and "tints" because of its selection, which leaves "edges".
    EXPECT_THAT(c.effects.pools, testing::SizeIs(1));
    // A bad member costs only itself, not the pool: the repeated "edge", the invalid name and the
    // window preset "tint" are gone, and the first "edge" stays.
    EXPECT_THAT(c.effects.pools[0].members, ElementsAre("edge"));
    EXPECT_FALSE(c.hot_corners.top_right.action);
    EXPECT_THAT(c.general.autostart, IsEmpty());
    // Each entry fails for its own reason, namely a value that is not a string, a malformed name
    // and a reserved name, so none is left.
    EXPECT_THAT(c.environment, IsEmpty());
    // The schema's range is 1 to 10000, so a value that is too small ends at 1 instead of
    // returning to the default of 250.
    EXPECT_EQ(c.animation.duration_ms, 1);
    // A purpose's own duration is clamped in the same way and is not left to the general one.
    EXPECT_EQ(c.animation.windows_out.duration_ms, 1);
}

} // namespace
