/*
 * Checks how a list of keybinds becomes the rows of a cheatsheet. Bindings are made by parsing
 * chord and action strings, sometimes altered by hand afterwards, and passed to
 * buildCheatsheetRows as one list. Bindings with the same modifiers and action end up next to each
 * other, with a ditto mark for the repeats, and a full run of digits 1 to 9 folds into a single
 * row. List order matters throughout, since the first binding of a group decides where its rows
 * stand and what they carry.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "keybinds/action_string.hpp"
#include "keybinds/cheatsheet_rows.hpp"
#include "keybinds/chord.hpp"
#include "keybinds/default_keybinds.hpp"

using namespace halvoren;

namespace {

// Both parsers fill the same Keybind, the chord part first and the action part second. A parse
// failure is reported with the offending string but does not stop the test, because gtest's ASSERT
// macros cannot be used in a function that returns a value. A null enter leaves submapAfter as the
// parsers left it.
Keybind makeBinding(const std::string& chord, const std::string& action, const char* enter = nullptr) {
    Keybind b;
    EXPECT_TRUE(parseChord(chord, b)) << chord;
    EXPECT_TRUE(parseAction(action, b)) << action;
    if (enter) b.submapAfter = enter;
    return b;
}

// Chord and label of each row, for compact comparisons.
std::vector<std::pair<std::string, std::string>> shown(const std::vector<CheatsheetRow>& rows) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const auto& row : rows) out.emplace_back(row.chord, row.label);
    return out;
}

using Shown = std::vector<std::pair<std::string, std::string>>;

// Appends to the list without clearing it, so calls can be chained to build several groups. With
// prefix "Mod+KP_" and suffix " --output DP-1", the first binding is "Mod+KP_1" with
// "workspace-switch 1 --output DP-1" when the action is "workspace-switch".
void addDigits(std::vector<Keybind>& list, const std::string& prefix, const std::string& action,
               const std::string& suffix = "", int last = 9) {
    for (int n = 1; n <= last; ++n)
        list.push_back(makeBinding(prefix + std::to_string(n), action + " " + std::to_string(n) + suffix));
}

} // namespace

TEST(CheatsheetRows, NothingForNoActions) {
    EXPECT_TRUE(buildCheatsheetRows({}).empty());
    // Default-constructed bindings have no action set, and each is skipped instead of giving a
    // blank row.
    std::vector<Keybind> none(3);
    EXPECT_TRUE(buildCheatsheetRows(none).empty());
}

TEST(CheatsheetRows, ChordLabels) {
    struct Case {
        std::string chord;
        const char* shown;
    };
    // Modifiers come out in a fixed order however they were typed, letters are upper-cased, and
    // some key names turn into symbols or short forms. A submap prefix is left out of the chord
    // text, so "submap[resize],h" shows just "H".
    for (const auto& c : {Case{"Mod+Shift+q", "Mod+Shift+Q"}, Case{"Alt+Shift+Super+Ctrl+a", "Super+Ctrl+Alt+Shift+A"},
                          Case{"Mod+comma", "Mod+,"}, Case{"Mod+Left", "Mod+←"}, Case{"Mod+Return", "Mod+Return"},
                          Case{"Mod+F1", "Mod+F1"}, Case{"Mod+KP_1", "Mod+KP_1"},
                          Case{"XF86AudioMute", "XF86AudioMute"}, Case{"Mod+space", "Mod+Space"},
                          Case{"Mod+Prior", "Mod+PgUp"}, Case{"Mod+grave", "Mod+`"}, Case{"Mod+backslash", "Mod+\\"},
                          Case{"Super", "Super"}, Case{"Mod", "Mod"}, Case{"Mod+WheelUp", "Mod+WheelUp"},
                          Case{"Ctrl+MouseBack", "Ctrl+MouseBack"}, Case{"submap[resize],h", "H"}}) {
        // Each case gets a list of its own, because all of them use the same action and would
        // otherwise merge and reorder.
        std::vector<Keybind> list{makeBinding(c.chord, "config-reload")};
        auto rows = buildCheatsheetRows(list);
        ASSERT_EQ(rows.size(), 1u) << c.chord;
        EXPECT_EQ(rows[0].chord, c.shown) << c.chord;
    }
    // The chord has to parse first; the field is then overwritten with a value that has no name,
    // to reach the "?" fallback.
    Keybind wheel = makeBinding("Mod+WheelUp", "config-reload");
    wheel.wheel = static_cast<WheelDirection>(5);
    Keybind mouse = makeBinding("Mod+MouseLeft", "config-reload");
    mouse.button = 300;
    // Mod still shows in the expected chord after this overwrite, so it does not come from this
    // mask.
    mouse.modifiers = 2 | 16 | 32 | 128; // lock and other bits are not shown
    EXPECT_EQ(shown(buildCheatsheetRows(std::vector{wheel, mouse})),
              (Shown{{"Mod+Wheel?", "config-reload"}, {"Mod+Mouse?", "config-reload"}}));
}

TEST(CheatsheetRows, SameActionMergesIntoAdjacentRows) {
    // Mod+Left comes last but moves up beside Mod+H, as both have the same modifiers and action.
    // Mod+Shift+H shares only the action, so it keeps a row with the full label.
    std::vector<Keybind> list{makeBinding("Mod+h", "window-focus-left"),
                              makeBinding("Mod+Shift+h", "window-focus-left"),
                              makeBinding("Mod+j", "window-focus-down"), makeBinding("Mod+Left", "window-focus-left")};
    auto rows = buildCheatsheetRows(list);
    EXPECT_EQ(shown(rows), (Shown{{"Mod+H", "window-focus-left"},
                                  {"Mod+←", "″"},
                                  {"Mod+Shift+H", "window-focus-left"},
                                  {"Mod+J", "window-focus-down"}}));
    // The merged row carries the first binding's key.
    EXPECT_EQ(rows[1].keysym, static_cast<uint32_t>('h'));
    EXPECT_EQ(rows[1].action, KeybindAction::WindowFocusLeft);
    EXPECT_TRUE(rows[1].usesMod);
}

TEST(CheatsheetRows, SpawnRowsShowTheProgramOrItsArguments) {
    std::vector<Keybind> list{
        makeBinding("Mod+Return", "spawn /usr/bin/foot --server"), makeBinding("Mod+t", "spawn /usr/bin/foot"),
        makeBinding("Mod+o", "spawn brivelwc msg overview-toggle"), makeBinding("Mod+x", "spawn x")};
    // An empty command and a missing argument are set by hand after a valid parse. The first gives
    // an empty label, while the second falls back to the action name.
    Keybind empty = makeBinding("Mod+y", "spawn y");
    empty.argument = SpawnArg{""};
    Keybind bare = makeBinding("Mod+z", "spawn z");
    bare.argument = std::monostate{};
    list.push_back(empty);
    list.push_back(bare);
    auto rows = buildCheatsheetRows(list);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].label, "--server");
    EXPECT_EQ(rows[0].program, "foot");
    EXPECT_EQ(rows[0].programArgs, "--server");
    EXPECT_EQ(rows[1].label, "foot");
    EXPECT_EQ(rows[1].programArgs, "");
    // The leading "msg" is dropped from the label here, leaving only the command that follows it.
    EXPECT_EQ(rows[2].label, "overview-toggle");
    EXPECT_EQ(rows[2].program, "brivelwc");
    EXPECT_EQ(rows[3].label, "x");
    EXPECT_EQ(rows[4].label, "");
    EXPECT_EQ(rows[5].label, "spawn");
    EXPECT_EQ(rows[5].program, "");
}

TEST(CheatsheetRows, LongLabelsAreCutBeforeTheSubmapSuffix) {
    // The limit is 32 bytes for the action text: name32 fills it exactly and stays whole, name33
    // is one byte over and is cut.
    std::string name32(32 - 7, 'a'); // "submap " plus 25 bytes
    std::string name33(33 - 7, 'b');
    std::vector<Keybind> list{makeBinding("Mod+a", "submap " + name32), makeBinding("Mod+b", "submap " + name33),
                              makeBinding("Mod+r", "submap " + name33, "resize"),
                              makeBinding("Mod+s", "config-reload", "resize")};
    auto rows = buildCheatsheetRows(list);
    EXPECT_EQ(rows[0].label, "submap " + name32);
    EXPECT_EQ(rows[1].label, ("submap " + name33).substr(0, 32) + "…");
    // 32 bytes of text plus the three UTF-8 bytes of the ellipsis.
    EXPECT_EQ(rows[1].label.size(), 35u);
    // The suffix is added after the cut, so the submap to enter stays readable. Mod+B has the same
    // action and argument but enters no submap, and the two rows do not merge.
    EXPECT_EQ(rows[2].label, ("submap " + name33).substr(0, 32) + "… → resize");
    EXPECT_EQ(rows[2].enterSubmap, "resize");
    EXPECT_EQ(rows[3].label, "config-reload → resize");
}

TEST(CheatsheetRows, CutNeverSplitsACharacter) {
    // 31 bytes, then a three-byte arrow straddling the limit.
    Keybind submap = makeBinding("Mod+b", "submap x");
    // "submap " and 24 letters make 31 bytes, so the arrow would take bytes 32 to 34. The cut
    // moves back to 31 and drops the whole arrow.
    submap.argument = SubmapArg{std::string(24, 'x') + "→y"};
    auto rows = buildCheatsheetRows(std::vector{submap});
    EXPECT_EQ(rows[0].label, "submap " + std::string(24, 'x') + "…");
}

TEST(CheatsheetRows, NineDigitsFoldIntoOneRow) {
    std::vector<Keybind> list;
    addDigits(list, "Mod+", "workspace-switch");
    auto rows = buildCheatsheetRows(list);
    EXPECT_EQ(shown(rows), (Shown{{"Mod+1…9", "workspace-switch 1-9"}}));
    // Folding rewrites the chord and label only as far as display goes; workspaceLabel still holds
    // the value from the first digit.
    EXPECT_EQ(rows[0].workspaceLabel, "1");
}

TEST(CheatsheetRows, KeypadAfterDigitsJoinsAndFolds) {
    std::vector<Keybind> list;
    addDigits(list, "Mod+", "workspace-switch");
    // Same modifiers and actions as the digits, so each keypad binding first joins its digit's
    // group, and the fold then absorbs it.
    addDigits(list, "Mod+KP_", "workspace-switch");
    EXPECT_EQ(shown(buildCheatsheetRows(list)), (Shown{{"Mod+1…9", "workspace-switch 1-9"}}));
}

TEST(CheatsheetRows, KeypadBeforeDigitsStays) {
    std::vector<Keybind> list;
    addDigits(list, "Mod+KP_", "workspace-switch");
    addDigits(list, "Mod+", "workspace-switch");
    auto rows = buildCheatsheetRows(list);
    // With the keypad listed first, its binding heads each pair and the digit becomes the ditto
    // row below it. Nothing folds, and all 18 rows remain.
    ASSERT_EQ(rows.size(), 18u);
    EXPECT_EQ(rows[0].chord, "Mod+KP_1");
    EXPECT_EQ(rows[0].label, "workspace-switch 1");
    EXPECT_EQ(rows[1].chord, "Mod+1");
    EXPECT_EQ(rows[1].label, "″");
}

TEST(CheatsheetRows, KeypadRowsOfAFoldedGroupGo) {
    std::vector<Keybind> list;
    addDigits(list, "Mod+", "workspace-switch");
    // The extra argument makes these actions differ from the digit ones, so they cannot merge as
    // dittos. They still disappear once the digits with the same modifiers fold.
    addDigits(list, "Mod+KP_", "workspace-switch", " --output DP-1");
    EXPECT_EQ(shown(buildCheatsheetRows(list)), (Shown{{"Mod+1…9", "workspace-switch 1-9"}}));
}

TEST(CheatsheetRows, EightDigitsDoNotFold) {
    std::vector<Keybind> list;
    addDigits(list, "Mod+", "workspace-switch", "", 8);
    EXPECT_EQ(buildCheatsheetRows(list).size(), 8u);

    list.clear();
    addDigits(list, "Mod+", "workspace-switch");
    // All nine digits are present again, but key 1 now targets workspace 10. A fold needs every
    // key to match its own number, or "1-9" would misstate the binding.
    list[0] = makeBinding("Mod+1", "workspace-switch 10");
    EXPECT_EQ(buildCheatsheetRows(list).size(), 9u);

    // A workspace given by name does not count as number 1, even though the name is "1".
    list[0] = makeBinding("Mod+1", "workspace-switch --name 1");
    auto rows = buildCheatsheetRows(list);
    EXPECT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[0].workspaceLabel, "--name 1");
}

TEST(CheatsheetRows, EachModifierGroupFoldsOnItsOwn) {
    std::vector<Keybind> list;
    // Mod+Ctrl and Mod both switch workspaces yet fold apart, since modifiers are part of the
    // group. Each folded row stands where its group began, so the unrelated Mod+X row keeps its
    // place between them. The last group shows that bare digits fold too.
    addDigits(list, "Mod+Ctrl+", "workspace-switch");
    list.push_back(makeBinding("Mod+x", "workspace-switch web"));
    addDigits(list, "Mod+", "workspace-switch");
    addDigits(list, "Mod+Shift+", "window-move-to-workspace");
    addDigits(list, "Alt+", "column-move-to-workspace");
    addDigits(list, "", "window-move-to-workspace-silent");
    EXPECT_EQ(shown(buildCheatsheetRows(list)), (Shown{{"Mod+Ctrl+1…9", "workspace-switch 1-9"},
                                                       {"Mod+X", "workspace-switch web"},
                                                       {"Mod+1…9", "workspace-switch 1-9"},
                                                       {"Mod+Shift+1…9", "window-move-to-workspace 1-9"},
                                                       {"Alt+1…9", "column-move-to-workspace 1-9"},
                                                       {"1…9", "window-move-to-workspace-silent 1-9"}}));
}

TEST(CheatsheetRows, FoldKeepsTheSubmapToEnter) {
    std::vector<Keybind> list;
    addDigits(list, "Mod+", "workspace-switch");
    // All nine bindings enter the same submap, so one suffix after the range describes the whole
    // row.
    for (auto& b : list) b.submapAfter = "ws";
    EXPECT_EQ(shown(buildCheatsheetRows(list)), (Shown{{"Mod+1…9", "workspace-switch 1-9 → ws"}}));
}

TEST(CheatsheetRows, DigitsInASubmapNeverFold) {
    std::vector<Keybind> list;
    // The same nine digits outside a submap would give one row.
    addDigits(list, "submap[go],", "workspace-switch");
    auto rows = buildCheatsheetRows(list);
    ASSERT_EQ(rows.size(), 9u);
    EXPECT_EQ(rows[0].submap, "go");
}

TEST(CheatsheetRows, TheDefaultBindings) {
    auto defaults = defaultKeybinds();
    auto rows = buildCheatsheetRows(defaults);
    Shown expected{
        {"Mod+Escape", "session-quit"},
        {"Mod+Q", "window-close"},
        {"Mod+F1", "window-focus-next"},
        {"Mod+←", "window-focus-left"},
        {"Mod+H", "″"},
        {"Mod+WheelUp", "″"},
        {"Mod+→", "window-focus-right"},
        {"Mod+L", "″"},
        {"Mod+WheelDown", "″"},
        {"Mod+↑", "window-focus-up"},
        {"Mod+K", "″"},
        {"Mod+↓", "window-focus-down"},
        {"Mod+J", "″"},
        {"Mod+Shift+←", "column-move-left"},
        {"Mod+Shift+H", "″"},
        {"Mod+Shift+→", "column-move-right"},
        {"Mod+Shift+L", "″"},
        {"Mod+Shift+↑", "window-move-up"},
        {"Mod+Shift+K", "″"},
        {"Mod+Shift+↓", "window-move-down"},
        {"Mod+Shift+J", "″"},
        {"Mod+,", "window-consume-left"},
        {"Mod+.", "window-consume-right"},
        {"Mod+Ctrl+,", "window-consume-from-left"},
        {"Mod+Ctrl+.", "window-consume-from-right"},
        {"Mod+R", "window-cycle-primary-extent"},
        {"Mod+Shift+R", "window-cycle-primary-extent-back"},
        {"Mod+F", "window-toggle-fullscreen"},
        {"Mod+Ctrl+F", "window-toggle-maximize"},
        {"Mod+M", "window-toggle-maximize-to-edges"},
        {"Mod+T", "window-toggle-floating"},
        {"Mod+P", "window-toggle-pinned"},
        {"Mod+W", "column-toggle-tabbed"},
        {"Mod+O", "overview-toggle"},
        {"Mod+1…9", "workspace-switch 1-9"},
        {"Mod+Shift+1…9", "window-move-to-workspace 1-9"},
    };
    // Compares row count, order, chords and labels at once, so a new default action also needs its
    // row here, at the right place. The first chord listed for an action carries its name and the
    // others show the ditto mark, as with Mod+← above Mod+H and Mod+WheelUp.
    EXPECT_EQ(shown(rows), expected);
}
