// The palette, general, appearance, overview, hot-corner, environment,
// event, workspace-setting and screencast tables.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/fields/leaf_fields.hpp"
#include "config/fields/title_bar_buttons.hpp"
#include "json_text.hpp"
#include "keybinds/action_argument.hpp"
#include "load_fixture.hpp"

using namespace halvoren;
using halvoren::test::ConfigLoad;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

class Sections : public ConfigLoad {};

// --- colors -----------------------------------------------------------------

TEST_F(Sections, AnEmptyFileKeepsEveryDefault) {
    EXPECT_THAT(load("[colors]\n[appearance]\n[overview]\n[hot_corners]\n[general]\n[environment]\n[events]\n"
                     "[workspaces]\n[screencast]\n[appearance.tab_bar]\n[appearance.blur]\n[appearance.shadow]\n"),
                IsEmpty());
    Config defaults;
    EXPECT_EQ(loaded().colors, defaults.colors);
    EXPECT_EQ(loaded().appearance, defaults.appearance);
    EXPECT_EQ(loaded().overview, defaults.overview);
    EXPECT_EQ(loaded().hot_corners, defaults.hot_corners);
    EXPECT_EQ(loaded().general, defaults.general);
    EXPECT_THAT(loaded().environment, IsEmpty());
}

TEST_F(Sections, ColoursAtEveryLevel) {
    auto found = load(R"([colors]
background = "#FF0000"
focused = "#00ff00"
shadow = 5
warning = "#gg0000"
[colors.border]
focused = "#00FF00"
[colors.tab_bar]
background = "#ff000080"
[colors.title_bar]
background = "#fff"
)");
    EXPECT_THAT(found, ElementsAreArray({"unknown key colors.focused", "ignoring colors.shadow (expected color string)",
                                         "ignoring colors.warning (invalid color '#gg0000')",
                                         "ignoring colors.title_bar.background (invalid color '#fff')"}));
    const auto& c = loaded().colors;
    EXPECT_EQ(registry::formatColor(c.background), "#ff0000ff");
    EXPECT_EQ(c.border.focused, (Color{0, 1, 0, 1}));
    EXPECT_EQ(registry::formatColor(c.tab_bar.background), "#ff000080");
    EXPECT_EQ(c.title_bar.background, Config{}.colors.title_bar.background);
    EXPECT_EQ(c.shadow, Config{}.colors.shadow);
}

TEST_F(Sections, ANestedColourTableThatIsNoTable) {
    EXPECT_THAT(load("[colors]\ntitle_bar = \"dark\"\nbackground = \"#010203\"\n"),
                ElementsAre("ignoring colors.title_bar (expected table)"));
    EXPECT_EQ(registry::formatColor(loaded().colors.background), "#010203ff");
    EXPECT_EQ(loaded().colors.title_bar, Config{}.colors.title_bar);
}

// --- general ----------------------------------------------------------------

TEST_F(Sections, TheMainModifierIgnoresLetterCase) {
    struct Case {
        std::string text;
        std::optional<ModifierKey> key;
    };
    for (const auto& c : std::vector<Case>{{"\"alt\"", ModifierKey::Alt},
                                           {"\"ALT\"", ModifierKey::Alt},
                                           {"\"win\"", ModifierKey::Super},
                                           {"\"LOGO\"", ModifierKey::Super},
                                           {"\"super\"", ModifierKey::Super},
                                           {"\"control\"", ModifierKey::Ctrl},
                                           {"\"Shift\"", ModifierKey::Shift},
                                           {"\"Al\"", std::nullopt},
                                           {"\"Alt \"", std::nullopt},
                                           {"1", std::nullopt}}) {
        auto found = load("[general]\nmod_key = " + c.text + "\n");
        EXPECT_EQ(loaded().general.mod_key, c.key) << c.text;
        if (c.key) {
            EXPECT_THAT(found, IsEmpty()) << c.text;
        }
    }
    EXPECT_THAT(load("[general]\nmod_key = \"Al\"\n"),
                ElementsAre("ignoring general.mod_key \"Al\" (expected \"Super\", \"Alt\", \"Ctrl\", or \"Shift\")"));
    EXPECT_THAT(load("[general]\nmod_key = 1\n"),
                ElementsAre("ignoring general.mod_key (expected \"Super\", \"Alt\", \"Ctrl\", or \"Shift\")"));
}

TEST_F(Sections, GeneralSwitchesAndLists) {
    auto found = load(R"([general]
xwayland = "yes"
show_cheatsheet = false
autostart = "waybar"
xwayland_primary_output = 3
colour = 1
)");
    EXPECT_THAT(found, ElementsAreArray({"ignoring general.xwayland (expected boolean)",
                                         "ignoring general.autostart (expected array of strings)",
                                         "ignoring general.xwayland_primary_output (expected string)",
                                         "unknown key general.colour"}));
    const auto& g = loaded().general;
    EXPECT_TRUE(g.xwayland);
    EXPECT_FALSE(g.show_cheatsheet);
    EXPECT_THAT(g.autostart, IsEmpty());
    EXPECT_EQ(g.xwayland_primary_output, "");
    EXPECT_FALSE(g.mod_key);

    EXPECT_THAT(load("[general]\nautostart = [\"waybar\", \"\", \"mako\"]\nxwayland_primary_output = \"DP-1\"\n"),
                ElementsAre("ignoring empty general.autostart entry"));
    EXPECT_THAT(loaded().general.autostart, ElementsAreArray({"waybar", "mako"}));
    EXPECT_EQ(loaded().general.xwayland_primary_output, "DP-1");
}

// --- appearance -------------------------------------------------------------

TEST_F(Sections, AppearanceKeysAreClamped) {
    auto found = load(R"([appearance]
border_width = 250
corner_radius = -3
drag_opacity = 1.5
opaque_fullscreen = "no"
[appearance.blur]
passes = 9
radius = -1
noise = 1
brightness = 3.5
enabled = "on"
[appearance.shadow]
offset_x = -300
softness = 0
)");
    EXPECT_THAT(found, ElementsAreArray({"appearance.border_width = 250 out of range, clamped to 100",
                                         "appearance.corner_radius = -3 out of range, clamped to 0",
                                         "appearance.drag_opacity = 1.5 out of range, clamped to 1",
                                         "ignoring appearance.opaque_fullscreen (expected boolean)",
                                         "appearance.blur.passes = 9 out of range, clamped to 8",
                                         "appearance.blur.radius = -1 out of range, clamped to 0",
                                         "appearance.blur.brightness = 3.5 out of range, clamped to 2",
                                         "ignoring appearance.blur.enabled (expected boolean)",
                                         "appearance.shadow.offset_x = -300 out of range, clamped to -200"}));
    const auto& a = loaded().appearance;
    EXPECT_EQ(a.border_width, 100);
    EXPECT_EQ(a.corner_radius, 0);
    EXPECT_EQ(a.drag_opacity, 1.0);
    EXPECT_TRUE(a.opaque_fullscreen);
    EXPECT_EQ(a.blur.passes, 8);
    EXPECT_EQ(a.blur.radius, 0);
    EXPECT_EQ(a.blur.noise, 1.0);
    EXPECT_EQ(a.blur.brightness, 2.0);
    EXPECT_TRUE(a.blur.enabled);
    EXPECT_EQ(a.shadow.offset_x, -200);
    EXPECT_EQ(a.shadow.softness, 0);
}

TEST_F(Sections, AppearanceThatIsNoTableReadsNothing) {
    EXPECT_THAT(load("appearance = 3\n"), ElementsAre("ignoring appearance (expected table)"));
    EXPECT_EQ(loaded().appearance, Config{}.appearance);
}

TEST_F(Sections, TitleBarChoicesAreExact) {
    EXPECT_THAT(
        load("[appearance.title_bar]\nmode = \"Off\"\nheight = 8\nbutton_corner_radius = -5\n"
             "button_glyph = \"never\"\nbutton_position = \"up\"\nglyph = 1\n"),
        ElementsAreArray({"ignoring appearance.title_bar.mode \"Off\" (expected \"forced\", \"off\", \"on\", or "
                          "\"negotiated\")",
                          "appearance.title_bar.height = 8 out of range, clamped to 16",
                          "appearance.title_bar.button_corner_radius = -5 out of range, clamped to -1",
                          "ignoring appearance.title_bar.button_position \"up\" (expected \"left\" or \"right\")",
                          "unknown key appearance.title_bar.glyph"}));
    const auto& t = loaded().appearance.title_bar;
    EXPECT_EQ(t.mode, TitleBarMode::Off);
    EXPECT_EQ(t.height, 16);
    EXPECT_EQ(t.button_corner_radius, -1);
    EXPECT_EQ(t.button_glyph, TitleBarButtonGlyph::Never);
    EXPECT_EQ(t.button_position, TitleBarButtonSide::Right);

    EXPECT_THAT(load("[appearance.title_bar]\nmode = 1\n"),
                ElementsAre("ignoring appearance.title_bar.mode (expected \"forced\", \"off\", \"on\", or "
                            "\"negotiated\")"));
    load("[appearance.title_bar]\nmode = \"negotiated\"\nheight = 200\n");
    EXPECT_EQ(loaded().appearance.title_bar.mode, TitleBarMode::Negotiated);
    EXPECT_EQ(loaded().appearance.title_bar.height, 128);
}

TEST_F(Sections, TitleBarButtons) {
    using B = TitleBarButton;
    struct Case {
        std::string value;
        std::vector<std::string> messages;
        std::vector<B> buttons;
    };
    const std::string names = "\"minimize\", \"maximize\", or \"close\"";
    const std::string path = "appearance.title_bar.buttons";
    for (const auto& c : std::vector<Case>{
             {"[]", {}, {}},
             {"[\"close\", \"close\"]", {"ignoring repeated " + path + " entry \"close\""}, {B::Close}},
             {"[\"maximize\", 3, \"minimize\"]",
              {"ignoring " + path + " entry (expected " + names + ")"},
              {B::Maximize, B::Minimize}},
             {"[\"Close\"]", {"ignoring " + path + " entry (expected " + names + ")"}, {}},
             {"[\" close\", \"close\", \"minimize\"]",
              {"ignoring " + path + " entry (expected " + names + ")"},
              {B::Close, B::Minimize}},
             {"\"close\"",
              {"ignoring " + path + " (expected an array of " + names + ")"},
              {B::Minimize, B::Maximize, B::Close}},
         }) {
        EXPECT_EQ(load("[appearance.title_bar]\nbuttons = " + c.value + "\n"), c.messages) << c.value;
        EXPECT_EQ(loaded().appearance.title_bar.buttons, c.buttons) << c.value;
    }
    EXPECT_EQ(titleBarButtonsJson({B::Minimize, B::Maximize, B::Close}),
              halvoren::test::parseOrderedJson(R"(["minimize", "maximize", "close"])"));
    EXPECT_EQ(titleBarButtonsJson({}), registry::Json::array());
}

TEST_F(Sections, TabBar) {
    auto found = load(R"([appearance.tab_bar]
style = "Titles"
position = 2
height = 1
gap = -5
max_tabs = 3
overflow = "shrink"
title_format = ""
title_align = "right"
hide_when_single = true
)");
    EXPECT_THAT(found,
                ElementsAreArray({"ignoring appearance.tab_bar.style \"Titles\" (expected \"titles\" or \"indicator\")",
                                  "ignoring appearance.tab_bar.position (expected \"top\", \"bottom\", \"left\", or "
                                  "\"right\")",
                                  "appearance.tab_bar.height = 1 out of range, clamped to 2",
                                  "appearance.tab_bar.gap = -5 out of range, clamped to -1"}));
    const auto& t = loaded().appearance.tab_bar;
    EXPECT_EQ(t.style, TabBarLook::Titles);
    EXPECT_EQ(t.position, TabBarPosition::Top);
    EXPECT_EQ(t.height, 2);
    EXPECT_EQ(t.gap, -1);
    EXPECT_EQ(t.max_tabs, 3);
    EXPECT_EQ(t.overflow, TabOverflow::Shrink);
    EXPECT_EQ(t.title_format, "");
    EXPECT_EQ(t.title_align, TitleAlign::Right);
    EXPECT_TRUE(t.hide_when_single);
    load("[appearance.tab_bar]\nheight = 1000\n");
    EXPECT_EQ(loaded().appearance.tab_bar.height, 400);
}

// --- overview ---------------------------------------------------------------

TEST_F(Sections, OverviewShortcutKeys) {
    const std::string path = "overview.shortcut_keys";
    struct Case {
        std::string value;   // TOML
        std::string message; // empty: accepted
    };
    for (const auto& c : std::vector<Case>{
             {"\"AB\"", ""},
             {"\"asdfghjkl;\"", ""},
             {"\"a\"", "ignoring " + path + " (expected at least 2 characters)"},
             {"\"\"", "ignoring " + path + " (expected at least 2 characters)"},
             {"\"aA\"", "ignoring " + path + " (duplicate key \"A\" ignoring ASCII case)"},
             {"\"asdA\"", "ignoring " + path + " (duplicate key \"A\" ignoring ASCII case)"},
             {"\"a b\"", "ignoring " + path + " (invalid character 0x20)"},
             {"\"a\\u00e9\"", "ignoring " + path + " (invalid character 0xC3)"},
             {"\"a\\tbb\"", "ignoring " + path + " (invalid character 0x09)"},
             {"\"aa\\u007f\"", "ignoring " + path + " (duplicate key \"a\" ignoring ASCII case)"},
             {"42", "ignoring " + path + " (expected string)"},
             {"[\"ab\"]", "ignoring " + path + " (expected string)"},
         }) {
        auto found = load("[overview]\nshortcut_keys = " + c.value + "\n");
        if (c.message.empty()) {
            EXPECT_THAT(found, IsEmpty()) << c.value;
            EXPECT_NE(loaded().overview.shortcut_keys, "1234567890") << c.value;
        } else {
            EXPECT_THAT(found, ElementsAre(c.message)) << c.value;
            EXPECT_EQ(loaded().overview.shortcut_keys, "1234567890") << c.value;
        }
    }
    load("[overview]\nshortcut_keys = \"AB\"\n");
    EXPECT_EQ(loaded().overview.shortcut_keys, "AB");
}

TEST_F(Sections, OverviewNumbersAndTable) {
    EXPECT_THAT(load("[overview]\nzoom = 1\nscroll_factor_vertical = 20\nbackground_blur = 0\n"),
                ElementsAreArray({"overview.zoom = 1 out of range, clamped to 0.75",
                                  "overview.scroll_factor_vertical = 20 out of range, clamped to 10",
                                  "ignoring overview.background_blur (expected boolean)"}));
    EXPECT_EQ(loaded().overview.zoom, 0.75);
    EXPECT_EQ(loaded().overview.scroll_factor_vertical, 10.0);
    load("[overview]\nzoom = 0\n");
    EXPECT_EQ(loaded().overview.zoom, 0.1);
    EXPECT_THAT(load("overview = true\n"), ElementsAre("ignoring overview (expected table)"));
}

// --- hot corners ------------------------------------------------------------

TEST_F(Sections, HotCornerActions) {
    struct Case {
        std::string value;   // TOML
        std::string message; // empty: stored
    };
    const std::string path = "hot_corners.top_left.action";
    for (const auto& c : std::vector<Case>{
             {"\"overview-toggle\"", ""},
             {"\"spawn   foot --server\"", ""},
             {"\"scratchpad-toggle\"", ""},
             {"\"scratchpad-toggle default\"", ""},
             {"\"effect-window-set off\"", ""},
             {"5", path + " must be a string"},
             {"\"   \"", "invalid " + path + " \"   \""},
             {"\"no-such-action\"", "invalid " + path + " \"no-such-action\""},
             {"\"overview-toggle now\"", "invalid " + path + " \"overview-toggle now\""},
             {"\"spawn\"", "invalid " + path + " \"spawn\""},
             {"\"scratchpad-toggle term\"", "ignoring " + path + " (unknown scratchpad 'term')"},
             {"\"effect-window-set glow\"", "ignoring " + path + " (unknown effect 'glow')"},
         }) {
        auto found = load("[hot_corners.top_left]\naction = " + c.value + "\n");
        const auto& corner = loaded().hot_corners.top_left;
        EXPECT_FALSE(corner.enabled);
        if (c.message.empty()) {
            EXPECT_THAT(found, IsEmpty()) << c.value;
            EXPECT_TRUE(corner.action) << c.value;
        } else {
            EXPECT_THAT(found, ElementsAre(c.message)) << c.value;
            EXPECT_FALSE(corner.action) << c.value;
        }
    }
    load("[hot_corners.top_left]\naction = \"spawn   foot --server\"\n");
    const auto& action = *loaded().hot_corners.top_left.action;
    ASSERT_TRUE(std::holds_alternative<SpawnArg>(action.argument));
    Keybind reset;
    reset.action = action.action;
    reset.argument = action.argument;
    EXPECT_EQ(action, reset);
}

TEST_F(Sections, HotCornerActionsSeeTheEffectsOfTheFile) {
    const std::string path = "hot_corners.bottom_right.action";
    struct Case {
        std::string action;
        std::string message;
    };
    const std::string effects = R"(
[effects.preset.glow]
kind = "window"
[effects.preset.edge]
kind = "border"
[effects.pool.many]
kind = "window"
choose = ["glow"]
)";
    for (const auto& c : std::vector<Case>{
             {"effect-window-set glow", ""},
             {"effect-window-set many", ""},
             {"effect-window-cycle many", ""},
             {"effect-window-cycle glow", "ignoring " + path + " (effect 'glow' is a preset; a pool is required)"},
             {"effect-border-set glow",
              "ignoring " + path + " (effect 'glow' is a window preset, not a border preset)"},
             {"effect-border-cycle many", "ignoring " + path + " (effect 'many' is a window pool, not a border pool)"},
             {"effect-window-set edge",
              "ignoring " + path + " (effect 'edge' is a border preset, not a window preset)"},
         }) {
        auto found =
            loadShaderless("[hot_corners.bottom_right]\nenabled = true\naction = \"" + c.action + "\"\n" + effects);
        if (c.message.empty())
            EXPECT_THAT(found, IsEmpty()) << c.action;
        else
            EXPECT_THAT(found, ElementsAre(c.message)) << c.action;
        EXPECT_EQ(loaded().hot_corners.bottom_right.action.has_value(), c.message.empty()) << c.action;
        EXPECT_TRUE(loaded().hot_corners.bottom_right.enabled);
    }
}

TEST_F(Sections, HotCornerDelaysAndTables) {
    auto found = load(R"([hot_corners]
middle = {}
[hot_corners.top_right]
delay_ms = 20000
[hot_corners.bottom_left]
delay_ms = -5
[hot_corners.bottom_right]
enabled = true
delay_ms = 0
)");
    EXPECT_THAT(found, ElementsAreArray({"unknown key hot_corners.middle",
                                         "hot_corners.top_right.delay_ms = 20000 out of range, clamped to 10000",
                                         "hot_corners.bottom_left.delay_ms = -5 out of range, clamped to 0"}));
    const auto& h = loaded().hot_corners;
    EXPECT_EQ(h.top_right.delay_ms, 10000);
    EXPECT_EQ(h.bottom_left.delay_ms, 0);
    EXPECT_TRUE(h.bottom_right.enabled);
    EXPECT_FALSE(h.bottom_right.action);
    EXPECT_EQ(h.top_left, Config::HotCorner{});
    EXPECT_THAT(load("[hot_corners]\ntop_left = \"x\"\n"),
                ElementsAre("ignoring hot_corners.top_left (expected table)"));
}

// --- environment ------------------------------------------------------------

TEST_F(Sections, EnvironmentPairsInByteOrder) {
    auto found = load(R"([environment]
B = "2"
A = "1"
_x = ""
a = "3"
wayland_display = "ok"
Display = "ok"
N = 5
L = ["x"]
T = {}
"1ABC" = "x"
"FOO-BAR" = "x"
"FOO.BAR" = "x"
"NAMÉ" = "x"
WAYLAND_DISPLAY = "wayland-9"
"bad name" = 1
Z = "a\u0000b"
)");
    EXPECT_THAT(
        found, ElementsAreArray({"ignoring environment.N (expected string)", "ignoring environment.L (expected string)",
                                 "ignoring environment.T (expected string)",
                                 "ignoring environment key \"1ABC\" (expected [A-Za-z_][A-Za-z0-9_]*)",
                                 "ignoring environment key \"FOO-BAR\" (expected [A-Za-z_][A-Za-z0-9_]*)",
                                 "ignoring environment key \"FOO.BAR\" (expected [A-Za-z_][A-Za-z0-9_]*)",
                                 "ignoring environment key \"NAMÉ\" (expected [A-Za-z_][A-Za-z0-9_]*)",
                                 "ignoring environment.WAYLAND_DISPLAY (reserved by Brivel)",
                                 "ignoring environment.bad name (expected string)",
                                 "ignoring environment.Z (value contains NUL)"}));
    using P = std::pair<std::string, std::string>;
    EXPECT_THAT(loaded().environment, ElementsAre(P{"A", "1"}, P{"B", "2"}, P{"Display", "ok"}, P{"_x", ""},
                                                  P{"a", "3"}, P{"wayland_display", "ok"}));
    EXPECT_THAT(load("environment = \"x\"\n"), ElementsAre("ignoring environment (expected table)"));
    EXPECT_THAT(loaded().environment, IsEmpty());
}

// --- events, workspaces, screencast -----------------------------------------

TEST_F(Sections, EventsWorkspacesAndScreencast) {
    auto found = load(R"([events]
lid_close = ["systemctl", "suspend"]
lid_open = "brightness up"
lid_closed = "x"
[workspaces]
back_and_forth = true
[screencast]
back_and_forth = true
disable_dynamic_confirmation = true
)");
    EXPECT_THAT(found, ElementsAreArray({"ignoring events.lid_close (expected string)", "unknown key events.lid_closed",
                                         "unknown key screencast.back_and_forth"}));
    EXPECT_EQ(loaded().events.lid_close, "");
    EXPECT_EQ(loaded().events.lid_open, "brightness up");
    EXPECT_TRUE(loaded().workspaces.back_and_forth);
    EXPECT_FALSE(loaded().workspaces.empty_above);
    EXPECT_TRUE(loaded().screencast.disable_dynamic_confirmation);
    EXPECT_THAT(load("workspaces = \"x\"\n"), ElementsAre("ignoring workspaces (expected table)"));
}

} // namespace
