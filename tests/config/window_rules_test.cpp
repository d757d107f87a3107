// [[window_rule]]: the list, the match table and its strict conditions, the
// appearance, behaviour and placement keys, and the effect names checked
// after the whole file is read.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <format>
#include <functional>

#include "config/fields/rule_tables.hpp"
#include "load_fixture.hpp"

using namespace halvoren;
using halvoren::test::ConfigLoad;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

namespace {

// The keys of one rule, what loading them says, and what the rule holds.
struct SettingCase {
    std::string text;
    // Compared whole and in order, so an extra, missing or reordered message fails the case.
    std::vector<std::string> messages;
    // Runs on the single rule left after the load.
    std::function<void(const WindowRule&)> check;
};

// Each load() replaces what the one before it left, so many small configurations can run in one
// test. It returns the messages of that load, while rules() looks at the latest result.
class WindowRules : public ConfigLoad {
protected:
    // A reference into the loaded configuration: ask again after each load() instead of keeping
    // it.
    const std::vector<WindowRule>& rules() const { return loaded().windowRules; }
    // A rejected setting never drops its rule.
    void expectSettings(const std::vector<SettingCase>& cases) {
        for (const auto& c : cases) {
            // The dotted match.app_id gives the rule a match table without opening a new header,
            // so the lines of c.text still belong to the rule itself. Under a [window_rule.match]
            // header they would be read as conditions.
            EXPECT_EQ(load("[[window_rule]]\nmatch.app_id = \"x\"\n" + c.text + "\n"), c.messages) << c.text;
            // Fatal, since the check indexes the first rule.
            ASSERT_THAT(rules(), SizeIs(1)) << c.text;
            c.check(rules()[0]);
        }
    }
};

// --- the list -----------------------------------------------------------------

TEST_F(WindowRules, TheListAndItsEntries) {
    EXPECT_THAT(load(""), IsEmpty());
    EXPECT_THAT(rules(), IsEmpty());
    // This flag stands apart from the messages: the next load gives a message and still leaves it
    // false.
    EXPECT_FALSE(loadHadErrors());

    // Single brackets make a table where an array of tables is expected, so the whole section is
    // refused together with its opacity.
    EXPECT_THAT(load("[window_rule]\nopacity = 0.5\n"),
                ElementsAre("ignoring window_rule (expected [[window_rule]] array of tables)"));
    EXPECT_THAT(rules(), IsEmpty());
    EXPECT_FALSE(loadHadErrors());

    // Four entries, two survivors. Entry 1 is a number and entry 2 has a bad condition, so both
    // go; entry 3 merely has an unknown key and stays. The numbers in the messages are places in
    // the file's list, while rules() closes the gaps: entry 3 becomes rules()[1].
    EXPECT_THAT(load("window_rule = [{ opacity = 0.1 }, 7, { opacity = 0.3, match = { app_id = 5 } }, "
                     "{ opacity = 0.4, frob = 1 }]\n"),
                ElementsAreArray({"ignoring window_rule[1] (expected table)",
                                  "ignoring window_rule[2].match.app_id (expected string or array of strings)",
                                  "unknown key window_rule[3].frob"}));
    ASSERT_THAT(rules(), SizeIs(2));
    EXPECT_EQ(rules()[0].opacity, 0.1);
    EXPECT_EQ(rules()[1].opacity, 0.4);
}

TEST_F(WindowRules, AFreshRuleSaysNothing) {
    EXPECT_THAT(load("[[window_rule]]\n"), IsEmpty());
    ASSERT_THAT(rules(), SizeIs(1));
    // An empty entry still makes a rule, equal to a default-built one: the loader fills in nothing
    // of its own.
    EXPECT_EQ(rules()[0], WindowRule{});
    // A key added to or removed from the field list has to change this number.
    EXPECT_THAT(windowRuleFields(), SizeIs(43));
}

// --- match ------------------------------------------------------------------

TEST_F(WindowRules, EveryConditionIsRead) {
    // True and false alternate down the list, so a key wired to its neighbour's field shows up as
    // a wrong value.
    EXPECT_THAT(load(R"([[window_rule]]
[window_rule.match]
app_id = "^foot$"
title = ["a", "b"]
xdg_tag = ""
content_type = "video"
is_focused = true
is_floating = false
is_maximized_to_edges = true
is_pinned = false
is_scratchpad = true
is_alone = false
is_only_window = true
is_dialog = false
is_cast_target = true
at_startup = false
)"),
                IsEmpty());
    ASSERT_THAT(rules(), SizeIs(1));
    const WindowRule& r = rules()[0];
    // A single string and an array end up in the same form, a list of patterns in written order.
    EXPECT_THAT(r.appId.sources, ElementsAre("^foot$"));
    EXPECT_THAT(r.title.sources, ElementsAreArray({"a", "b"}));
    // An empty string counts as a pattern of its own and is not taken for a missing key.
    EXPECT_THAT(r.xdgTag.sources, ElementsAre(""));
    EXPECT_EQ(r.contentType, ContentType::Video);
    EXPECT_EQ(r.isFocused, true);
    EXPECT_EQ(r.isFloating, false);
    EXPECT_EQ(r.isMaximizedToEdges, true);
    EXPECT_EQ(r.isPinned, false);
    EXPECT_EQ(r.isScratchpad, true);
    EXPECT_EQ(r.isAlone, false);
    EXPECT_EQ(r.isOnlyWindow, true);
    EXPECT_EQ(r.isDialog, false);
    EXPECT_EQ(r.isCastTarget, true);
    EXPECT_EQ(r.atStartup, false);
}

// Any problem with a condition drops the whole rule; a problem with a
// setting loses only that setting.
TEST_F(WindowRules, ABadConditionDropsTheRule) {
    struct Case {
        // The right-hand side of the match key, written as TOML.
        std::string match;
        std::vector<std::string> messages;
        // Rules left after the load: 1 when the entry stays, 0 when a condition drops it.
        size_t kept;
    };
    // The rows mark out what counts as a bad condition. An empty table has no conditions and keeps
    // the rule; a value of the wrong type, a name in the wrong case such as "Video", or a pattern
    // that does not compile loses it. In the regex row the pattern is one character long, so
    // offset 1 is its end. The last row has two bad conditions and a good one: both bad ones are
    // named, so reading goes on after the first failure.
    for (const auto& c : std::vector<Case>{
             {"{}", {}, 1},
             {"\"firefox\"", {"ignoring window_rule[0].match (expected table)"}, 0},
             {"[1]", {"ignoring window_rule[0].match (expected table)"}, 0},
             {"{ is_floating = \"yes\" }", {"ignoring window_rule[0].match.is_floating (expected boolean)"}, 0},
             {"{ at_startup = 1 }", {"ignoring window_rule[0].match.at_startup (expected boolean)"}, 0},
             {"{ content_type = \"Video\" }",
              {"ignoring window_rule[0].match.content_type \"Video\" (expected \"none\", \"photo\", \"video\", or "
               "\"game\")"},
              0},
             {"{ content_type = 2 }",
              {"ignoring window_rule[0].match.content_type (expected \"none\", \"photo\", \"video\", or \"game\")"},
              0},
             {"{ title = \"(\" }",
              {"invalid regex in window_rule[0].match.title: missing closing parenthesis at offset 1"},
              0},
             {"{ xdg_tag = [1] }", {"ignoring window_rule[0].match.xdg_tag (expected array of strings)"}, 0},
             // An undeclared condition is named when the table closes and
             // fails nothing: the rule stays, without that condition.
             {"{ app-id = \"firefox\", is_dialog = true }", {"unknown key window_rule[0].match.app-id"}, 1},
             // Every bad condition is reported.
             {"{ is_pinned = 0, is_alone = \"no\", title = \"ok\" }",
              {"ignoring window_rule[0].match.is_pinned (expected boolean)",
               "ignoring window_rule[0].match.is_alone (expected boolean)"},
              0},
         }) {
        // The valid opacity is there to show that a good setting does not save a rule whose
        // condition failed.
        EXPECT_EQ(load("[[window_rule]]\nopacity = 0.5\nmatch = " + c.match + "\n"), c.messages) << c.match;
        EXPECT_THAT(rules(), SizeIs(c.kept)) << c.match;
        // Losing a rule gives messages but does not set the error flag.
        EXPECT_FALSE(loadHadErrors()) << c.match;
    }
}

// A misspelt match table would leave a rule without conditions, applying to
// every window: it is named, and the rule is left out.
TEST_F(WindowRules, AMisspeltMatchIsReportedAndAppliesToNoWindow) {
    // Two forms of the mistake: an inline table under a wrong key, and a header that differs from
    // match in its capital letter alone, which TOML treats as another key.
    for (auto [text, key] : {std::pair{"matc = { app_id = \"mpv\" }\n", "matc"},
                             std::pair{"[window_rule.Match]\napp_id = \"mpv\"\n", "Match"}}) {
        // The opacity must come before the text: after the header [window_rule.Match] it would
        // belong to that table. Two messages are expected, first the dropped rule with the reason,
        // then the unknown key.
        EXPECT_THAT(load(std::string("[[window_rule]]\nopacity = 0\n") + text),
                    ElementsAre(std::format("ignoring window_rule[0] (unknown table window_rule[0].{} in place of "
                                            "match)",
                                            key),
                                std::format("unknown key window_rule[0].{}", key)));
        EXPECT_THAT(rules(), IsEmpty()) << text;
    }
    // An unknown key that is no table, next to settings meant for every
    // window, only loses itself.
    EXPECT_THAT(load("[[window_rule]]\nopacity = 0.9\nopactiy = 0.8\n"),
                ElementsAre("unknown key window_rule[0].opactiy"));
    ASSERT_THAT(rules(), SizeIs(1));
    EXPECT_EQ(rules()[0].opacity, 0.9);
    // With a match table, an unknown table is only an unknown key.
    EXPECT_THAT(load("[[window_rule]]\nmatch.app_id = \"mpv\"\nextra = { a = 1 }\n"),
                ElementsAre("unknown key window_rule[0].extra"));
    EXPECT_THAT(rules(), SizeIs(1));
}

// --- appearance, behaviour and placement ----------------------------------------

TEST_F(WindowRules, AppearanceAndBehaviourKeys) {
    // Each case loads one rule, so its place in the messages is 0 throughout.
    const std::string p = "window_rule[0].";
    // Out-of-range numbers are clamped, kept and reported: opacity 1.5 becomes 1, border_width -3
    // becomes 0. A value of the wrong type or an unknown word is reported and the field stays
    // unset. Integer keys take a float without a fraction, so 4.0 gives 4 while 2.7 is refused. A
    // button list loses bad and repeated entries one by one: close, close, minimise leaves a
    // single Close. An empty list is stored as a choice of no buttons, which differs from an unset
    // field.
    expectSettings({
        {"default_floating = true\ndefault_fullscreen = false\ndefault_maximize_to_edges = true\n"
         "default_maximize = false\ndefault_focused = true\ndefault_pinned = false\nfocus_on_activate = true\n"
         "attach_to_parent = false\nconfine_pointer = true\nallow_shortcuts_inhibit = false\n"
         "background_render = true\nblock_capture = false\ntearing = true\nblur = false\nblur_popups = true\n"
         "blur_optimized = false\nshadow = true",
         {},
         [](const WindowRule& r) {
             // Neighbouring keys get opposite values, so a field that took its neighbour's key
             // would fail here.
             EXPECT_EQ(r.defaultFloating, true);
             EXPECT_EQ(r.defaultFullscreen, false);
             EXPECT_EQ(r.defaultMaximizeToEdges, true);
             EXPECT_EQ(r.defaultMaximize, false);
             EXPECT_EQ(r.defaultFocused, true);
             EXPECT_EQ(r.defaultPinned, false);
             EXPECT_EQ(r.focusOnActivate, true);
             EXPECT_EQ(r.attachToParent, false);
             EXPECT_EQ(r.confinePointer, true);
             EXPECT_EQ(r.allowShortcutsInhibit, false);
             EXPECT_EQ(r.backgroundRender, true);
             EXPECT_EQ(r.blockCapture, false);
             EXPECT_EQ(r.tearing, true);
             EXPECT_EQ(r.blur, false);
             EXPECT_EQ(r.blurPopups, true);
             EXPECT_EQ(r.blurOptimized, false);
             EXPECT_EQ(r.shadow, true);
         }},
        {"tearing = \"true\"",
         {"ignoring " + p + "tearing (expected boolean)"},
         [](const WindowRule& r) { EXPECT_FALSE(r.tearing); }},
        {"opacity = 1.5",
         {p + "opacity = 1.5 out of range, clamped to 1"},
         [](const WindowRule& r) { EXPECT_EQ(r.opacity, 1.0); }},
        {"opacity = 0", {}, [](const WindowRule& r) { EXPECT_EQ(r.opacity, 0.0); }},
        {"opacity = \"half\"",
         {"ignoring " + p + "opacity (expected number)"},
         [](const WindowRule& r) { EXPECT_FALSE(r.opacity); }},
        {"blur_ignore_alpha = -0.5",
         {p + "blur_ignore_alpha = -0.5 out of range, clamped to 0"},
         [](const WindowRule& r) { EXPECT_EQ(r.blurIgnoreAlpha, 0.0); }},
        {"border_width = 2.7",
         {"ignoring " + p + "border_width (expected integer)"},
         [](const WindowRule& r) { EXPECT_FALSE(r.borderWidth); }},
        {"border_width = 4.0", {}, [](const WindowRule& r) { EXPECT_EQ(r.borderWidth, 4); }},
        {"border_width = -3",
         {p + "border_width = -3 out of range, clamped to 0"},
         [](const WindowRule& r) { EXPECT_EQ(r.borderWidth, 0); }},
        {"outer_border_width = 101\ncorner_radius = true",
         {p + "outer_border_width = 101 out of range, clamped to 100"},
         [](const WindowRule& r) {
             EXPECT_EQ(r.outerBorderWidth, 100);
             // A boolean given to this integer key is read as a number: true becomes 1, without a
             // message.
             EXPECT_EQ(r.cornerRadius, 1);
         }},
        {"border_color_focused = \"#FF8000\"\nborder_color_unfocused = \"#00000080\"",
         {},
         [](const WindowRule& r) {
             // Each pair of hex digits is divided by 255: 80 is 128, about 0.502. With six digits
             // the alpha is 1.
             EXPECT_EQ(r.borderColorFocused, (Color{1.0f, 128 / 255.0f, 0.0f, 1.0f}));
             // The last of the four pairs is the alpha, so this is black at about half strength.
             // The four-digit form in the next case is refused.
             EXPECT_EQ(r.borderColorUnfocused, (Color{0.0f, 0.0f, 0.0f, 128 / 255.0f}));
         }},
        {"border_color_outer = \"#abcd\"",
         {"ignoring " + p + "border_color_outer (invalid color '#abcd')"},
         [](const WindowRule& r) { EXPECT_FALSE(r.borderColorOuter); }},
        {"border_color_outer = 255",
         {"ignoring " + p + "border_color_outer (expected color string)"},
         [](const WindowRule& r) { EXPECT_FALSE(r.borderColorOuter); }},
        {"title_bar = \"negotiated\"",
         {},
         [](const WindowRule& r) { EXPECT_EQ(r.titleBar, TitleBarMode::Negotiated); }},
        {"title_bar = \"Forced\"",
         {"ignoring " + p + "title_bar \"Forced\" (expected \"on\", \"negotiated\", \"forced\", or \"off\")"},
         [](const WindowRule& r) { EXPECT_FALSE(r.titleBar); }},
        {"title_bar_buttons = [\"close\", \"close\", \"minimise\"]",
         {"ignoring repeated " + p + "title_bar_buttons entry \"close\"",
          "ignoring " + p + "title_bar_buttons entry (expected \"minimize\", \"maximize\", or \"close\")"},
         [](const WindowRule& r) { EXPECT_EQ(r.titleBarButtons, std::vector{TitleBarButton::Close}); }},
        {"title_bar_buttons = []",
         {},
         [](const WindowRule& r) { EXPECT_EQ(r.titleBarButtons, std::vector<TitleBarButton>{}); }},
        {"title_bar_buttons = \"close\"",
         {"ignoring " + p + "title_bar_buttons (expected an array of \"minimize\", \"maximize\", or \"close\")"},
         [](const WindowRule& r) { EXPECT_FALSE(r.titleBarButtons); }},
        {"border_effect = 3",
         {"ignoring " + p + "border_effect (expected string)"},
         [](const WindowRule& r) { EXPECT_FALSE(r.borderEffect); }},
        {"border_effect = \"off\"\nwindow_effect = \"\"",
         {},
         [](const WindowRule& r) {
             // Both strings are stored as written: off needs no preset of that name, and an empty
             // string is a value, not an unset field.
             EXPECT_EQ(r.borderEffect, "off");
             EXPECT_EQ(r.windowEffect, "");
         }},
        {"vrr = \"on\"",
         {"ignoring " + p + "vrr \"on\" (expected \"disabled\", \"always\", or \"fullscreen\")"},
         [](const WindowRule& r) { EXPECT_FALSE(r.vrr); }},
        {"vrr = \"fullscreen\"\nhdr = \"auto\"",
         {},
         [](const WindowRule& r) {
             // The two keys have their own word lists: "on" is among those for hdr but is refused
             // for vrr in the case before.
             EXPECT_EQ(r.vrr, VrrMode::Fullscreen);
             EXPECT_EQ(r.hdr, HdrMode::Auto);
         }},
        {"hdr = true",
         {"ignoring " + p + "hdr (expected \"off\", \"on\", \"auto\", or \"fullscreen\")"},
         [](const WindowRule& r) { EXPECT_FALSE(r.hdr); }},
    });
}

// A position is kept whole or not at all. Without a valid x and y, or with an unknown anchor,
// nothing is stored; an x out of range is clamped instead, 200000 to 100000. With several problems
// the position's own message comes first, then the one for y, then the unknown key z.
TEST_F(WindowRules, PlacementKeys) {
    const std::string p = "window_rule[0].";
    // The anchor is passed explicitly because a position written without one is expected to come
    // out as Center.
    auto position = [](int32_t x, int32_t y, WindowPositionAnchor anchor) { return WindowPosition{x, y, anchor}; };
    expectSettings({
        {"default_floating_size = { width = 0.5, height = 2 }",
         {p + "default_floating_size.height = 2 out of range, clamped to 1"},
         [](const WindowRule& r) {
             // Sizes without px have an upper limit of 1, so the height of 2 is cut to 1 and the
             // width stays 0.5.
             EXPECT_EQ(r.defaultFloatingWidth, 0.5);
             EXPECT_EQ(r.defaultFloatingHeight, 1.0);
         }},
        {"default_floating_size_px = { width = 0, height = 600, depth = 3 }",
         {p + "default_floating_size_px.width = 0 out of range, clamped to 1",
          "unknown key " + p + "default_floating_size_px.depth"},
         [](const WindowRule& r) {
             // Pixel sizes start at 1, so 0 is raised. The unknown depth is reported and costs
             // neither of the other two keys.
             EXPECT_EQ(r.defaultFloatingWidthPx, 1);
             EXPECT_EQ(r.defaultFloatingHeightPx, 600);
         }},
        {"default_floating_size = 0.5",
         {"ignoring " + p + "default_floating_size (expected table)"},
         [](const WindowRule& r) { EXPECT_FALSE(r.defaultFloatingWidth || r.defaultFloatingHeight); }},
        {"default_output = \"\"", {}, [](const WindowRule& r) { EXPECT_EQ(r.defaultOutput, ""); }},
        {"default_output = 1",
         {"ignoring " + p + "default_output (expected string)"},
         [](const WindowRule& r) { EXPECT_FALSE(r.defaultOutput); }},
        {"default_position = { x = 10, y = 20 }",
         {},
         [&](const WindowRule& r) { EXPECT_EQ(r.defaultPosition, position(10, 20, WindowPositionAnchor::Center)); }},
        {"default_position = { x = 10, y = 20, anchor = \"Bottom_Right\" }",
         {},
         [&](const WindowRule& r) {
             // Bottom_Right is accepted despite its capitals: anchor names ignore case, unlike
             // title_bar, where Forced is refused, or default_column_display, where Tabbed is.
             EXPECT_EQ(r.defaultPosition, position(10, 20, WindowPositionAnchor::BottomRight));
         }},
        {"default_position = { x = 10, y = 20, anchor = \"middle\" }",
         {"ignoring " + p +
          "default_position.anchor \"middle\" (expected \"top_left\", \"top_right\", "
          "\"bottom_left\", \"bottom_right\", \"top\", \"bottom\", \"left\", \"right\", or "
          "\"center\")"},
         [](const WindowRule& r) { EXPECT_FALSE(r.defaultPosition); }},
        {"default_position = { x = 10 }",
         {"ignoring " + p + "default_position (x and y are required integers)"},
         [](const WindowRule& r) { EXPECT_FALSE(r.defaultPosition); }},
        {"default_position = { x = 10, y = \"top\", z = 1 }",
         {"ignoring " + p + "default_position (x and y are required integers)",
          "ignoring " + p + "default_position.y (expected integer)", "unknown key " + p + "default_position.z"},
         [](const WindowRule& r) { EXPECT_FALSE(r.defaultPosition); }},
        {"default_position = { x = 200000, y = 0 }",
         {p + "default_position.x = 200000 out of range, clamped to 100000"},
         [&](const WindowRule& r) { EXPECT_EQ(r.defaultPosition, position(100000, 0, WindowPositionAnchor::Center)); }},
        {"default_position = \"center\"",
         {"ignoring " + p + "default_position (expected table)"},
         [](const WindowRule& r) { EXPECT_FALSE(r.defaultPosition); }},
        {"default_scrolling_extent_px = 0\ndefault_scrolling_extent = 5",
         {p + "default_scrolling_extent_px = 0 out of range, clamped to 1",
          p + "default_scrolling_extent = 5 out of range, clamped to 4"},
         [](const WindowRule& r) {
             // The pixel extent is raised to its lower limit of 1 and the other is cut to its
             // upper limit of 4. Both stay stored; setting one does not displace the other.
             EXPECT_EQ(r.defaultScrollingExtentPx, 1);
             EXPECT_EQ(r.defaultScrollingExtent, 4.0);
         }},
        {"default_scrolling_column = \"\"",
         {"ignoring " + p + "default_scrolling_column (expected non-empty string)"},
         [](const WindowRule& r) { EXPECT_FALSE(r.defaultScrollingColumn); }},
        {"default_scrolling_column = \"chat\"\ndefault_scrolling_column_order = -2147483648",
         {},
         [](const WindowRule& r) {
             EXPECT_EQ(r.defaultScrollingColumn, "chat");
             // The order may use the full signed 32-bit range: its lowest value passes without a
             // message, and 2147483648, one past the highest, is clamped in the next case.
             EXPECT_EQ(r.defaultScrollingColumnOrder, INT32_MIN);
         }},
        {"default_scrolling_column_order = 2147483648",
         {p + "default_scrolling_column_order = 2147483648 out of range, clamped to 2147483647"},
         [](const WindowRule& r) { EXPECT_EQ(r.defaultScrollingColumnOrder, INT32_MAX); }},
        {"default_column_display = \"tabbed\"",
         {},
         [](const WindowRule& r) { EXPECT_EQ(r.defaultColumnDisplay, ColumnDisplay::Tabbed); }},
        {"default_column_display = \"Tabbed\"",
         {"ignoring " + p + "default_column_display \"Tabbed\" (expected \"normal\" or \"tabbed\")"},
         [](const WindowRule& r) { EXPECT_FALSE(r.defaultColumnDisplay); }},
    });
}

// The position's own warnings reach the log with their place, as those of
// every hand-read key do; the banner is not the only place that shows them.
TEST_F(WindowRules, APositionThatCannotBeUsedIsLogged) {
    const std::string p = "window_rule[0].default_position";
    for (const auto& [text, message] : std::vector<std::pair<std::string, std::string>>{
             {"default_position = \"center\"", "ignoring " + p + " (expected table)"},
             {"default_position = { x = 10 }", "ignoring " + p + " (x and y are required integers)"},
         }) {
        // Discards what was logged before, so the check below can match just this load's output.
        halvoren::test::takeLog();
        EXPECT_THAT(load("[[window_rule]]\n" + text + "\n"), ElementsAre(message)) << text;
        EXPECT_THAT(halvoren::test::takeLog(), HasSubstr("config.toml:2:20: " + message + "\n")) << text;
    }
}

TEST_F(WindowRules, TheWorkspaceIsAnIndexOrAName) {
    // One message serves for each kind of refusal, whether the value is out of range, empty or of
    // the wrong type.
    const std::string bad = "ignoring window_rule[0].default_workspace (expected integer 1-64 or non-empty string)";
    struct Case {
        std::string value;
        // Empty when the value is refused, which also means that the message above is expected.
        std::optional<WorkspaceSelector> stored;
    };
    // The type of the value decides between index and name: 3 is an index, the string "3" a name.
    // A float without a fraction passes as an integer, and booleans count as 1 and 0, so true
    // selects workspace 1 while false falls below the range. Unlike the clamped settings, 65 and 0
    // are refused; clamping would pick a workspace other than the one written.
    for (const auto& c : std::vector<Case>{
             {"3", WorkspaceIndex{3}},
             {"3.0", WorkspaceIndex{3}},
             {"64", WorkspaceIndex{64}},
             {"true", WorkspaceIndex{1}},
             {"\"web\"", WorkspaceName{"web"}},
             {"\"3\"", WorkspaceName{"3"}},
             {"65", std::nullopt},
             {"0", std::nullopt},
             {"false", std::nullopt},
             {"2.5", std::nullopt},
             {"\"\"", std::nullopt},
             {"[1]", std::nullopt},
         }) {
        auto found = load("[[window_rule]]\ndefault_workspace = " + c.value + "\n");
        EXPECT_EQ(found, c.stored ? std::vector<std::string>{} : std::vector<std::string>{bad}) << c.value;
        // A refused workspace costs the rule just this one setting.
        ASSERT_THAT(rules(), SizeIs(1));
        EXPECT_EQ(rules()[0].defaultWorkspace, c.stored) << c.value;
    }
}

TEST_F(WindowRules, TheScratchpadMustBeDeclared) {
    // With no [[scratchpad]] in the file, the name default can be used without declaring it.
    EXPECT_THAT(load("[[window_rule]]\ndefault_scratchpad = \"default\"\n"), IsEmpty());
    EXPECT_EQ(rules()[0].defaultScratchpad, "default");

    EXPECT_THAT(load("[[window_rule]]\ndefault_scratchpad = \"term\"\n"),
                ElementsAre("ignoring window_rule[0].default_scratchpad (unknown scratchpad 'term')"));
    EXPECT_FALSE(rules()[0].defaultScratchpad);

    // Declared later in the file, read first.
    EXPECT_THAT(load("[[window_rule]]\ndefault_scratchpad = \"term\"\n[[window_rule]]\ndefault_scratchpad = "
                     "\"default\"\n[[scratchpad]]\nname = \"term\"\n"),
                ElementsAre("ignoring window_rule[1].default_scratchpad (unknown scratchpad 'default')"));
    // The check has to wait for the end of the file, since term is declared below the rule that
    // uses it. Declaring a scratchpad also takes away the implicit default, which is why the
    // second rule loses its setting.
    EXPECT_EQ(rules()[0].defaultScratchpad, "term");
    EXPECT_FALSE(rules()[1].defaultScratchpad);

    // Neither value can serve as a name, so both get the message about the expected type in place
    // of the one about an unknown scratchpad.
    for (const char* value : {"\"\"", "1"}) {
        EXPECT_THAT(load(std::string("[[window_rule]]\ndefault_scratchpad = ") + value + "\n"),
                    ElementsAre("ignoring window_rule[0].default_scratchpad (expected non-empty string)"));
        EXPECT_FALSE(rules()[0].defaultScratchpad);
    }
}

// --- effects ------------------------------------------------------------------

TEST_F(WindowRules, EffectNamesAreCheckedOnceTheFileIsRead) {
    // Two presets of different kinds, then four rules: one with a broken condition, one naming a
    // missing preset, one with the two kinds swapped and one that is right.
    auto found = loadShaderless(R"([effects.preset.edge]
kind = "border"
[effects.preset.tint]
kind = "window"
[[window_rule]]
match.is_floating = "dropped"
border_effect = "nothing"
[[window_rule]]
border_effect = "ghost"
window_effect = "tint"
[[window_rule]]
border_effect = "tint"
window_effect = "edge"
[[window_rule]]
border_effect = "edge"
window_effect = "off"
)");
    // The order shows two stages: the condition fails while the file is read, the effect names
    // afterwards. The first rule's border_effect "nothing" gets no message, because that rule is
    // already gone by then. Numbers in the messages stay those of the file, so window_rule[1] is
    // rules()[0].
    EXPECT_THAT(found,
                ElementsAreArray({"ignoring window_rule[0].match.is_floating (expected boolean)",
                                  "ignoring window_rule[1].border_effect (unknown effect 'ghost')",
                                  "ignoring window_rule[2].border_effect (effect 'tint' is a window preset, not a "
                                  "border preset)",
                                  "ignoring window_rule[2].window_effect (effect 'edge' is a border preset, not a "
                                  "window preset)"}));
    // The dropped first entry takes no place: each check clears its own rule.
    ASSERT_THAT(rules(), SizeIs(3));
    EXPECT_FALSE(rules()[0].borderEffect);
    // Losing the unknown border effect leaves the valid window effect of the same rule in place.
    EXPECT_EQ(rules()[0].windowEffect, "tint");
    // Both presets exist, but each fits just the key of its own kind, so the swapped pair loses
    // both settings.
    EXPECT_FALSE(rules()[1].borderEffect);
    EXPECT_FALSE(rules()[1].windowEffect);
    EXPECT_EQ(rules()[2].borderEffect, "edge");
    // The word off passes although no preset has that name.
    EXPECT_EQ(rules()[2].windowEffect, "off");
}

} // namespace
