/*
 * Pins the list defaultKeybinds returns, position by position: 32 fixed bindings, four per
 * workspace digit, then two wheel bindings. Expected chords are written as text and run through
 * parseChord, and sameChordKey compares the result with the built-in binding, so these tests lean
 * on the parser being right. A second test checks that no two bindings share a chord and that a
 * caller's changes do not reach later calls.
 */
#include <gtest/gtest.h>

#include <string>

#include "keybinds/chord.hpp"
#include "keybinds/default_keybinds.hpp"

using namespace halvoren;

namespace {

// The built-in list, in its order, as chord and action words.
struct Expected {
    const char* chord;
    KeybindAction action;
    bool repeat = true;
};

using enum KeybindAction;

// Row i is compared with list[i], so a binding added or moved in the built-in list needs the same
// change here. Closing a window and toggling the overview are the two rows that must not repeat
// while the key is held.
const Expected kFirst32[] = {
    {"Mod+Escape", SessionQuit},
    {"Mod+q", WindowClose, false},
    {"Mod+F1", WindowFocusNext},
    {"Mod+Left", WindowFocusLeft},
    {"Mod+h", WindowFocusLeft},
    {"Mod+Right", WindowFocusRight},
    {"Mod+l", WindowFocusRight},
    {"Mod+Up", WindowFocusUp},
    {"Mod+k", WindowFocusUp},
    {"Mod+Down", WindowFocusDown},
    {"Mod+j", WindowFocusDown},
    {"Mod+Shift+Left", ColumnMoveLeft},
    {"Mod+Shift+h", ColumnMoveLeft},
    {"Mod+Shift+Right", ColumnMoveRight},
    {"Mod+Shift+l", ColumnMoveRight},
    {"Mod+Shift+Up", WindowMoveUp},
    {"Mod+Shift+k", WindowMoveUp},
    {"Mod+Shift+Down", WindowMoveDown},
    {"Mod+Shift+j", WindowMoveDown},
    {"Mod+comma", WindowConsumeLeft},
    {"Mod+period", WindowConsumeRight},
    {"Mod+Ctrl+comma", WindowConsumeFromLeft},
    {"Mod+Ctrl+period", WindowConsumeFromRight},
    {"Mod+r", WindowCyclePrimaryExtent},
    {"Mod+Shift+r", WindowCyclePrimaryExtentBack},
    {"Mod+f", WindowToggleFullscreen},
    {"Mod+Ctrl+f", WindowToggleMaximize},
    {"Mod+m", WindowToggleMaximizeToEdges},
    {"Mod+t", WindowToggleFloating},
    {"Mod+p", WindowTogglePinned},
    {"Mod+w", ColumnToggleTabbed},
    {"Mod+o", OverviewToggle, false},
};

// The chord fields of a default binding match what its chord text parses to.
void expectChord(const Keybind& binding, const std::string& chord) {
    Keybind parsed;
    // A fatal failure here returns from this helper alone; the calling loop goes on to the next
    // binding.
    ASSERT_TRUE(parseChord(chord, parsed)) << chord;
    EXPECT_TRUE(sameChordKey(binding, parsed)) << chord;
}

void expectPlain(const Keybind& binding, const std::string& chord) {
    EXPECT_TRUE(binding.usesMod) << chord;
    EXPECT_EQ(binding.submap, "") << chord;
    EXPECT_FALSE(binding.allowWhenLocked || binding.allowWhenInhibited || binding.modifierOnly) << chord;
    EXPECT_EQ(binding.cooldownMs, 0) << chord;
    EXPECT_FALSE(binding.submapAfter) << chord;
}

} // namespace

// 32 + 9 digits x 4 chords + 2 wheel bindings = 70.
TEST(DefaultKeybinds, TheSeventyBindingsInOrder) {
    auto list = defaultKeybinds();
    // Fatal, because the code below indexes up to 69 without a bounds check.
    ASSERT_EQ(list.size(), 70u);
    for (size_t i = 0; i < 32; ++i) {
        const auto& e = kFirst32[i];
        expectChord(list[i], e.chord);
        expectPlain(list[i], e.chord);
        EXPECT_EQ(list[i].action, e.action) << e.chord;
        EXPECT_EQ(list[i].repeat, e.repeat) << e.chord;
        EXPECT_EQ(list[i].argument.index(), 0u) << e.chord;
    }
    size_t i = 32;
    for (uint64_t n = 1; n <= 9; ++n) {
        const std::string digit = std::to_string(n);
        for (auto [chord, action] :
             {std::pair{"Mod+" + digit, WorkspaceSwitch}, std::pair{"Mod+KP_" + digit, WorkspaceSwitch},
              std::pair{"Mod+Shift+" + digit, WindowMoveToWorkspace},
              std::pair{"Mod+Shift+KP_" + digit, WindowMoveToWorkspace}}) {
            // Digit 1 fills slots 32 to 35 and digit 9 slots 64 to 67, which leaves 68 and 69 for
            // the wheel.
            const auto& binding = list[i++];
            expectChord(binding, chord);
            expectPlain(binding, chord);
            EXPECT_EQ(binding.action, action) << chord;
            EXPECT_TRUE(binding.repeat) << chord;
            EXPECT_EQ(binding.argument, (ActionArgument{WorkspaceArg{WorkspaceIndex{n}, ""}})) << chord;
        }
    }
    expectChord(list[68], "Mod+WheelUp");
    EXPECT_EQ(list[68].action, WindowFocusLeft);
    expectChord(list[69], "Mod+WheelDown");
    EXPECT_EQ(list[69].action, WindowFocusRight);
    EXPECT_EQ(list[69].keysym, 0u);
    EXPECT_TRUE(list[69].repeat);
}

TEST(DefaultKeybinds, DistinctChordsAndFreshListEachCall) {
    auto list = defaultKeybinds();
    for (size_t a = 0; a < list.size(); ++a)
        for (size_t b = a + 1; b < list.size(); ++b) EXPECT_FALSE(sameChordKey(list[a], list[b])) << a << " " << b;
    list.front().action = KeybindAction::None;
    EXPECT_EQ(defaultKeybinds().front().action, KeybindAction::SessionQuit);
    // Slots 32 and 33 are Mod+1 and Mod+KP_1: the digit row and the keypad have separate keysyms,
    // so both need a binding.
    EXPECT_EQ(list[32].keysym, 0x31u);
    EXPECT_EQ(list[33].keysym, 0xffb1u);
}
