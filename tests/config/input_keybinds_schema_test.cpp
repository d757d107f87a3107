// What "config schema" says about the [input] and [keybinds] tables, and
// the two fixtures that use every one of their keys: once with good values,
// once with a refused value per key.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <toml++/toml.hpp>

#include "config/config_schema.hpp"
#include "config/registry.hpp"
#include "json_text.hpp"
#include "load_fixture.hpp"
#include "schema_fixtures.hpp"
#include "schema_lookup.hpp"
#include "text_patterns.hpp"

using namespace halvoren;
using halvoren::test::ConfigLoad;
using halvoren::test::schemaEntry;
using registry::Json;
using registry::KeyDescription;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAreArray;

namespace {

const std::string kFixtures = std::string(FIXTURE_DIR) + "/input_keybinds";

std::vector<KeyDescription> described(const Config& config = Config{}) {
    return halvoren::test::describedTables({"input", "keybinds"}, config);
}

std::vector<std::string> pathsUnder(const std::vector<KeyDescription>& list, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& d : list)
        if (d.path.starts_with(prefix)) out.push_back(d.path.substr(prefix.size()));
    return out;
}

TEST(InputKeybindsSchema, TheWalkFollowsTheKeyLists) {
    auto list = described();
    std::vector<std::string> top;
    for (const auto& d : list)
        if (d.path.starts_with("input") && std::count(d.path.begin(), d.path.end(), '.') <= 1 &&
            d.path.find('[') == std::string::npos)
            top.push_back(d.path);
    EXPECT_THAT(top, ElementsAreArray({"input", "input.middle_click_paste", "input.client_window_drag",
                                       "input.window_drag_toggle", "input.mod_right_double_click", "input.keyboard",
                                       "input.touchpad", "input.mouse", "input.tablet", "input.touch", "input.cursor",
                                       "input.drag_edge_scroll", "input.focus", "input.device"}));
    EXPECT_THAT(pathsUnder(list, "input.keyboard."),
                ElementsAreArray({"layout", "variant", "options", "model", "repeat_rate", "repeat_delay",
                                  "numlock_toggle", "track_layout"}));
    EXPECT_THAT(pathsUnder(list, "input.touchpad."),
                ElementsAreArray({"enabled", "tap", "tap_and_drag", "drag_lock", "natural_scroll", "left_handed",
                                  "sensitivity", "disable_while_typing", "disable_on_external_mouse", "scroll_factor",
                                  "scroll_factor.horizontal", "scroll_factor.vertical", "accel_profile",
                                  "scroll_method", "click_method", "tap_button_map"}));
    EXPECT_THAT(pathsUnder(list, "input.mouse."),
                ElementsAreArray({"natural_scroll", "left_handed", "sensitivity", "scroll_wheel_step",
                                  "scroll_button_lock", "accel_profile", "scroll_button"}));
    EXPECT_THAT(pathsUnder(list, "input.tablet."),
                ElementsAreArray({"enabled", "map_to_output", "map_to_focused_output", "map_to_focused_window",
                                  "left_handed", "calibration_matrix"}));
    EXPECT_THAT(pathsUnder(list, "input.touch."), ElementsAreArray({"enabled", "map_to_output"}));
    EXPECT_THAT(
        pathsUnder(list, "input.cursor."),
        ElementsAreArray({"theme", "size", "hardware_cursor", "follows_focus", "hide_when_typing", "hide_timeout_ms"}));
    EXPECT_THAT(pathsUnder(list, "input.drag_edge_scroll."),
                ElementsAreArray({"enabled", "trigger_zone", "delay_ms", "max_speed"}));
    EXPECT_THAT(pathsUnder(list, "input.focus."),
                ElementsAreArray({"follows_mouse", "follows_mouse_max_scroll", "hover_raises"}));
    EXPECT_THAT(pathsUnder(list, "input.device[]."), ElementsAreArray({"name",
                                                                       "layout",
                                                                       "variant",
                                                                       "options",
                                                                       "model",
                                                                       "repeat_rate",
                                                                       "repeat_delay",
                                                                       "enabled",
                                                                       "tap",
                                                                       "tap_and_drag",
                                                                       "drag_lock",
                                                                       "natural_scroll",
                                                                       "left_handed",
                                                                       "sensitivity",
                                                                       "disable_while_typing",
                                                                       "scroll_button_lock",
                                                                       "accel_profile",
                                                                       "scroll_method",
                                                                       "click_method",
                                                                       "tap_button_map",
                                                                       "scroll_button"}));
    // The device rules come last, and nothing of a rule has a default.
    auto lastInput =
        std::find_if(list.rbegin(), list.rend(), [](const KeyDescription& d) { return d.path.starts_with("input"); });
    EXPECT_EQ(lastInput->path, "input.device[].scroll_button");
    for (const auto& d : list) {
        if (d.path.starts_with("input.device")) {
            EXPECT_TRUE(d.defaultValue.is_null()) << d.path;
        }
    }

    EXPECT_THAT(pathsUnder(list, "keybinds"),
                ElementsAreArray({"", ".<name>", ".<name>.action", ".<name>.repeat", ".<name>.allow_when_locked",
                                  ".<name>.allow_when_inhibited", ".<name>.cooldown_ms", ".<name>.submap"}));
}

TEST(InputKeybindsSchema, Entries) {
    auto list = described();
    static constexpr halvoren::test::ExpectedEntry kEntries[] = {
        {"input", "table", {}, {}, {}, {}, {}},
        {"input.middle_click_paste", "bool", {}, {}, {}, {}, "true"},
        {"input.window_drag_toggle", "enum", {}, {}, "none floating pinned", {}, R"("none")"},
        {"input.mod_right_double_click", "enum", {}, {}, "none maximize", {}, R"("none")"},
        {"input.keyboard.layout", "string", {}, {}, {}, {}, R"("")"},
        {"input.keyboard.repeat_rate", "int", 0, 1000, {}, {}, "25"},
        {"input.keyboard.repeat_delay", "int", 0, 10000, {}, {}, "600"},
        {"input.keyboard.track_layout", "enum", {}, {}, "global window", {}, R"("global")"},
        {"input.touchpad.tap", "bool", {}, {}, {}, {}, "true"},
        {"input.touchpad.natural_scroll", "bool", {}, {}, {}, {}, {}},
        {"input.touchpad.drag_lock", "enum", {}, {}, "off timeout sticky", {}, {}},
        {"input.touchpad.sensitivity", "float", -1, 1, {}, {}, {}},
        {"input.touchpad.scroll_factor", "float_or_table", 0.1, 10, {}, {}, {}},
        {"input.touchpad.scroll_factor.horizontal", "float", 0.1, 10, {}, {}, {}},
        {"input.touchpad.scroll_factor.vertical", "float", 0.1, 10, {}, {}, {}},
        {"input.touchpad.accel_profile", "string", {}, {}, "flat adaptive", "accel_profile", {}},
        {"input.touchpad.scroll_method", "enum", {}, {}, "two_finger edge none", {}, {}},
        {"input.touchpad.click_method", "enum", {}, {}, "button_areas clickfinger", {}, {}},
        {"input.touchpad.tap_button_map", "enum", {}, {}, "left_right_middle left_middle_right", {}, {}},
        {"input.mouse.sensitivity", "float", -1, 1, {}, {}, "0.0"},
        {"input.mouse.scroll_wheel_step", "int", 1, 1000, {}, {}, "60"},
        {"input.mouse.accel_profile", "string", {}, {}, "flat adaptive", "accel_profile", {}},
        {"input.mouse.scroll_button",
         "enum",
         {},
         {},
         "MouseLeft MouseRight MouseMiddle MouseBack MouseForward",
         {},
         {}},
        {"input.tablet.map_to_output", "string", {}, {}, {}, {}, R"("")"},
        {"input.tablet.calibration_matrix", "float_array", {}, {}, {}, {}, {}},
        {"input.touch.enabled", "bool", {}, {}, {}, {}, "true"},
        {"input.cursor.size", "int", 1, 512, {}, {}, "24"},
        {"input.cursor.hide_timeout_ms", "int", 0, 3600000, {}, {}, "0"},
        {"input.drag_edge_scroll.trigger_zone", "int", 1, 1000, {}, {}, "30"},
        {"input.drag_edge_scroll.delay_ms", "int", 0, 10000, {}, {}, "100"},
        {"input.drag_edge_scroll.max_speed", "float", 1, 100000, {}, {}, "1500.0"},
        {"input.focus.follows_mouse_max_scroll", "float", 0, 100, {}, {}, {}},
        {"input.focus.hover_raises", "bool", {}, {}, {}, {}, "true"},
        {"input.device", "array_of_tables", {}, {}, {}, {}, {}},
        {"input.device[].name", "string", {}, {}, {}, {}, {}},
        {"input.device[].repeat_rate", "int", 0, 1000, {}, {}, {}},
        {"input.device[].accel_profile", "string", {}, {}, "flat adaptive", "accel_profile", {}},
        {"input.device[].scroll_button",
         "enum",
         {},
         {},
         "MouseLeft MouseRight MouseMiddle MouseBack MouseForward",
         {},
         {}},
        {"keybinds", "map", {}, {}, {}, {}, {}},
        {"keybinds.<name>", "string_or_table", {}, {}, {}, "action", {}},
        {"keybinds.<name>.action", "string", {}, {}, {}, "action", {}},
        {"keybinds.<name>.repeat", "bool", {}, {}, {}, {}, "true"},
        {"keybinds.<name>.allow_when_locked", "bool", {}, {}, {}, {}, "false"},
        {"keybinds.<name>.allow_when_inhibited", "bool", {}, {}, {}, {}, "false"},
        {"keybinds.<name>.cooldown_ms", "int", 0, 3600000, {}, {}, "0"},
        {"keybinds.<name>.submap", "string", {}, {}, {}, {}, R"("")"},
    };
    halvoren::test::expectEntries(list, kEntries);
}

TEST(InputKeybindsSchema, ThePrintedSchemaKeepsTheScrollFactorTogether) {
    auto options = halvoren::test::parseOrderedJson(
        configSchemaJson(registry::describeConfig(Config{}), "1", std::nullopt))["options"];
    std::vector<std::string> touchpad;
    std::map<std::string, Json> byPath;
    for (const auto& o : options) {
        std::string path = o["path"];
        byPath[path] = o;
        if (path.starts_with("input.touchpad.s")) touchpad.push_back(path.substr(15));
    }
    EXPECT_THAT(touchpad, ElementsAreArray({"scroll_factor", "scroll_factor.horizontal", "scroll_factor.vertical",
                                            "scroll_method", "sensitivity"}));
    EXPECT_FALSE(byPath["input.touchpad.natural_scroll"].contains("default"));
    EXPECT_EQ(byPath["input.touchpad.tap"]["default"], true);
    EXPECT_TRUE(byPath["input.keyboard.repeat_rate"]["max"].is_number_integer());
    EXPECT_TRUE(byPath["input.touchpad.scroll_factor"]["min"].is_number_float());
    EXPECT_EQ(byPath["input.mouse.accel_profile"]["values"],
              halvoren::test::parseOrderedJson(R"(["flat", "adaptive"])"));
    EXPECT_EQ(byPath["input.mouse.accel_profile"]["format"], "accel_profile");
    EXPECT_FALSE(byPath["keybinds.<name>.action"].contains("default"));
    EXPECT_EQ(byPath["keybinds.<name>.submap"]["default"], "");
}

// --- the two fixtures ---------------------------------------------------------

// The key of the fixtures behind a schema path: the first device rule, the
// entry "Mod+q" of the keybinding table.
std::string fixtureKey(std::string path) {
    path = halvoren::test::replacePattern(path, R"(\[\])", "[0]");
    return halvoren::test::replacePattern(path, "<name>", "Mod+q");
}

// Every key the fixtures must set. A key with keys of its own below it is
// set through them.
std::vector<std::string> fixtureKeys() {
    auto list = described();
    std::vector<std::string> keys;
    for (const auto& d : list) {
        if (halvoren::test::isContainerType(d.type)) continue;
        bool parent = std::any_of(list.begin(), list.end(),
                                  [&](const KeyDescription& o) { return o.path.starts_with(d.path + "."); });
        if (!parent) keys.push_back(fixtureKey(d.path));
    }
    return keys;
}

class Fixtures : public halvoren::test::FixtureLoad {
protected:
    Fixtures() : FixtureLoad(kFixtures) {}
};

TEST_F(Fixtures, EveryKeyWithAGoodValueIsClean) {
    EXPECT_THAT(loadFixture("all_keys.toml"), IsEmpty());
    halvoren::test::expectEveryKeyIn(fixture("all_keys.toml"), fixtureKeys());

    const Config::Input& input = loaded().input;
    EXPECT_EQ(input.keyboard.layout, "us,de");
    EXPECT_EQ(input.touchpad.dragLock, DragLock::Sticky);
    EXPECT_EQ(input.touchpad.scrollFactor, (Config::Input::Touchpad::ScrollFactor{0.5, 2.0}));
    EXPECT_EQ(input.touchpad.accelProfile, (AccelProfile{AccelProfile::Custom, 0.5, {0, 0.5, 1.5, 3}}));
    EXPECT_EQ(input.mouse.scrollButton, 275u);
    EXPECT_THAT(*input.tablet.calibrationMatrix, ElementsAre(1, 0, 0, 0, 1, 0));
    ASSERT_EQ(input.devices.size(), 2u);
    EXPECT_EQ(input.devices[0].variant, "dvorak");
    EXPECT_EQ(input.devices[1].variant, "colemak");
    // Every sub-table differs from its defaults.
    Config::Input defaults;
    EXPECT_NE(input.keyboard, defaults.keyboard);
    EXPECT_NE(input.touchpad, defaults.touchpad);
    EXPECT_NE(input.mouse, defaults.mouse);
    EXPECT_NE(input.tablet, defaults.tablet);
    EXPECT_NE(input.touch, defaults.touch);
    EXPECT_NE(input.cursor, defaults.cursor);
    EXPECT_NE(input.dragEdgeScroll, defaults.dragEdgeScroll);
    EXPECT_NE(input.focus, defaults.focus);

    // The table's eight entries follow the built-in bindings they left alone.
    const auto& all = loaded().keybinds;
    ASSERT_GE(all.size(), 8u);
    const std::vector<Keybind> binds(all.end() - 8, all.end());
    auto q = std::find_if(binds.begin(), binds.end(),
                          [](const Keybind& b) { return b.action == KeybindAction::WindowClose; });
    ASSERT_NE(q, binds.end());
    EXPECT_FALSE(q->repeat);
    EXPECT_TRUE(q->allowWhenLocked && q->allowWhenInhibited);
    EXPECT_EQ(q->cooldownMs, 500);
    EXPECT_EQ(q->submapAfter, "reset");
}

TEST_F(Fixtures, EveryKeyWithAWrongValueIsReportedOnce) {
    auto found = loadFixture("wrong_values.toml");
    auto table = toml::parse_file(kFixtures + "/wrong_values.toml");
    std::vector<std::string> rest = found;
    for (const auto& key : fixtureKeys()) {
        EXPECT_TRUE(table.at_path(key).node()) << key << " is not in the fixture";
        // A refused action is the entry's problem, reported below.
        if (key == "keybinds.Mod+q.action") continue;
        auto count = std::count_if(found.begin(), found.end(),
                                   [&](const std::string& m) { return halvoren::test::namesKey(m, key); });
        EXPECT_EQ(count, 1) << key;
        std::erase_if(rest, [&](const std::string& m) { return halvoren::test::namesKey(m, key); });
    }
    EXPECT_THAT(rest, UnorderedElementsAreArray(std::vector<std::string>{
                          "unknown key input.touchpad.scroll_factor.diagonal",
                          "ignoring input.device[1] layout='nosuchlayout' variant='' options='' model='' (invalid XKB "
                          "configuration)",
                          "ignoring keybind 'Mod+q' (table needs an 'action' string)",
                          "ignoring keybind 'Mod+Return' (expected string or table)",
                          "ignoring keybind 'Mod+Nosuchkey' (bad chord)",
                          "ignoring keybind 'Mod+x' (unknown action 'window-frobnicate')",
                          "ignoring keybind 'Mod+s' (unknown scratchpad 'term')",
                          "ignoring keybind 'Mod+e' (submap must be a non-empty name without ']' and may not be "
                          "'disable')",
                      }));
    // The empty device name is an error: the file is not applied.
    EXPECT_EQ(loaded().input, Config::Input{});
}

} // namespace
