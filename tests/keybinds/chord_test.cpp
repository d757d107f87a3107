/*
 * Feeds chord texts to parseChord and compares the Keybind it fills in: modifier bits, usesMod,
 * the key, button or wheel step, and the submap. A parameterized table holds chords that must
 * parse; plain tests cover chords that must fail, a lone modifier, and the reset of a binding that
 * was already filled. The expected modifier bits and button codes are plain numbers, so a change
 * in the stored values shows up here.
 */
#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon-keysyms.h>

#include "keybinds/chord.hpp"

using namespace halvoren;

namespace {

// One chord text and the fields it must parse to. The last three have defaults, so a row for a
// plain key can stop after keysym, while a button row has to spell out the wheel to reach button.
struct ChordCase {
    const char* chord;
    uint32_t modifiers;
    bool usesMod;
    uint32_t keysym;
    WheelDirection wheel = WheelDirection::None;
    uint32_t button = 0;
    const char* submap = "";
};

class GoodChord : public testing::TestWithParam<ChordCase> {};

TEST_P(GoodChord, Parses) {
    const auto& c = GetParam();
    Keybind out;
    ASSERT_TRUE(parseChord(c.chord, out));
    EXPECT_EQ(out.modifiers, c.modifiers);
    EXPECT_EQ(out.usesMod, c.usesMod);
    EXPECT_EQ(out.keysym, c.keysym);
    EXPECT_EQ(out.wheel, c.wheel);
    EXPECT_EQ(out.button, c.button);
    EXPECT_EQ(out.submap, c.submap);
    // Holds for the whole table because its rows all end in a key, a button or a wheel step, even
    // Super+Shift_L, where Shift_L is read as a key name and adds no Shift bit.
    EXPECT_FALSE(out.modifierOnly);
    EXPECT_TRUE(out.repeat);
}

// Modifier names are or-ed together, so repeats change nothing: CTRL+ALT gives 4 | 8 = 12,
// Ctrl+Control stays 4. Mod adds no bit and sets usesMod instead.
INSTANTIATE_TEST_SUITE_P(
    Chords, GoodChord,
    testing::Values(
        // Modifiers in any order and case, repeated or not.
        ChordCase{"Mod+Shift+h", 1, true, XKB_KEY_h}, ChordCase{"shift+MOD+h", 1, true, XKB_KEY_h},
        ChordCase{"Ctrl+Control+a", 4, false, XKB_KEY_a}, ChordCase{"CTRL+ALT+Delete", 12, false, XKB_KEY_Delete},
        ChordCase{"Super+Logo+Win+x", 64, false, XKB_KEY_x}, ChordCase{"Alt+Alt+x", 8, false, XKB_KEY_x},
        // Keys by xkb name, stored in lower case.
        ChordCase{"Mod+H", 0, true, XKB_KEY_h}, ChordCase{"mod+h", 0, true, XKB_KEY_h},
        ChordCase{"Mod+plus", 0, true, XKB_KEY_plus}, ChordCase{"Mod+return", 0, true, XKB_KEY_Return},
        ChordCase{"Mod+KP_3", 0, true, XKB_KEY_KP_3}, ChordCase{"Super+Shift_L", 64, false, XKB_KEY_Shift_L},
        ChordCase{"XF86AudioMute", 0, false, XKB_KEY_XF86AudioMute}, ChordCase{"Mod+Aacute", 0, true, XKB_KEY_aacute},
        // Mouse buttons and wheel steps need a modifier.
        ChordCase{"Mod+MouseLeft", 0, true, 0, WheelDirection::None, 272},
        ChordCase{"Alt+mouseforward", 8, false, 0, WheelDirection::None, 276},
        ChordCase{"Mod+WheelUp", 0, true, 0, WheelDirection::Up},
        ChordCase{"Alt+wheeldown", 8, false, 0, WheelDirection::Down},
        ChordCase{"Ctrl+WHEELLEFT", 4, false, 0, WheelDirection::Left},
        ChordCase{"Shift+WheelRight", 1, false, 0, WheelDirection::Right},
        // Submap prefixes, with or without the comma.
        ChordCase{"submap[resize],Mod+h", 0, true, XKB_KEY_h, WheelDirection::None, 0, "resize"},
        ChordCase{"submap[resize]l", 0, false, XKB_KEY_l, WheelDirection::None, 0, "resize"},
        ChordCase{"submap[a b]x", 0, false, XKB_KEY_x, WheelDirection::None, 0, "a b"},
        ChordCase{"submap[x+y,z],Mod+MouseRight", 0, true, 0, WheelDirection::None, 273, "x+y,z"}));

TEST(Chord, BadChordsFail) {
    // Modifier names must come before one final key, with no blanks or empty parts. Super+Shift
    // fails although one modifier alone parses, and a submap prefix needs a non-empty name, a
    // closing bracket and a chord after it.
    for (const char* chord : {"",
                              "+",
                              "Mod+",
                              "+h",
                              "Mod++h",
                              "Mod + h",
                              "Super+Shift",
                              "MouseLeft",
                              "WheelUp",
                              "Hyper+a",
                              "Mod+nosuchkey",
                              "nosuch+h",
                              "submap[]Mod+h",
                              "submap[resize]",
                              "submap[resize],",
                              "submap[",
                              "submap[resize,h",
                              "submap",
                              "Mod+h+Shift",
                              "Caps+a",
                              "Mod2+a"}) {
        Keybind out;
        EXPECT_FALSE(parseChord(chord, out)) << chord;
    }
}

// A lone modifier parses as a tap: its bit or usesMod is kept, keysym stays 0, and repeat is off,
// unlike for chords with a key.
TEST(Chord, ModifierAloneIsATap) {
    struct Case {
        const char* chord;
        uint32_t modifiers;
        bool usesMod;
    };
    for (auto c : {Case{"Super", 64, false}, Case{"Mod", 0, true}, Case{"shift", 1, false}, Case{"control", 4, false},
                   Case{"submap[x],alt", 8, false}}) {
        Keybind out;
        ASSERT_TRUE(parseChord(c.chord, out)) << c.chord;
        EXPECT_TRUE(out.modifierOnly) << c.chord;
        EXPECT_FALSE(out.repeat) << c.chord;
        EXPECT_EQ(out.modifiers, c.modifiers) << c.chord;
        EXPECT_EQ(out.usesMod, c.usesMod) << c.chord;
        EXPECT_EQ(out.keysym, 0u);
    }
}

TEST(Chord, ResetsTheWholeBindingFirst) {
    Keybind out;
    out.action = KeybindAction::Spawn;
    out.argument = SpawnArg{"foot"};
    out.submapAfter = "resize";
    out.cooldownMs = 5;
    out.allowWhenLocked = true;
    out.submap = "old";
    ASSERT_TRUE(parseChord("Mod+h", out));
    EXPECT_EQ(out.action, KeybindAction::None);
    EXPECT_EQ(out.argument.index(), 0u);
    EXPECT_FALSE(out.submapAfter);
    EXPECT_EQ(out.cooldownMs, 0);
    EXPECT_FALSE(out.allowWhenLocked);
    EXPECT_EQ(out.submap, "");

    // The reset comes before parsing can fail: a rejected chord leaves None here, so a caller
    // cannot count on its old action surviving a false result.
    out.action = KeybindAction::Spawn;
    EXPECT_FALSE(parseChord("Mod+nosuchkey", out));
    EXPECT_EQ(out.action, KeybindAction::None);
}

} // namespace
