/*
 * Checks which binding of a list answers a key, a mouse button or a wheel step in a given context:
 * current submap, main modifier, lock and inhibition. The bindings are built from text by the
 * chord and action parsers, so a fault there shows up here too. The match functions return a
 * pointer into the list or null, which small wrappers turn into an index or -1. The last tests
 * cover whether a held binding repeats and which keys name a virtual terminal.
 */
#include <gtest/gtest.h>

#include <vector>

#include <xkbcommon/xkbcommon-keysyms.h>

#include "keybinds/action_string.hpp"
#include "keybinds/binding_match.hpp"
#include "keybinds/chord.hpp"

using namespace halvoren;

namespace {

// One bit per modifier. kCaps and kMod2, where Num Lock usually sits, are the lock bits that
// matching leaves out.
constexpr uint32_t kShift = 1, kCaps = 2, kCtrl = 4, kAlt = 8, kMod2 = 16, kLogo = 64;

// The two parsers fill different parts of one binding: the chord gives the trigger and the submap
// prefix, the action text the action and its argument. EXPECT is needed because the ASSERT macros
// return without a value and do not compile in a function that returns a Keybind.
Keybind bind(std::string_view chord, std::string_view action) {
    Keybind b;
    EXPECT_TRUE(parseChord(chord, b)) << chord;
    EXPECT_TRUE(parseAction(action, b)) << action;
    return b;
}

Keybind locked(Keybind b) {
    b.allowWhenLocked = true;
    return b;
}

Keybind inhibitable(Keybind b) {
    b.allowWhenInhibited = true;
    return b;
}

// Index of the match in the list, -1 for none.
int keyMatch(const std::vector<Keybind>& list, const BindingContext& context, uint32_t keysym, uint32_t mods,
             uint32_t raw = 0) {
    // raw comes before the modifiers here but last in the wrapper, where leaving it out passes 0.
    const Keybind* m = matchKeyBinding(list, context, keysym, raw, mods);
    // The subtraction is valid only because the result points at an element of this very list, not
    // at a copy.
    return m ? int(m - list.data()) : -1;
}

int mouseMatch(const std::vector<Keybind>& list, const BindingContext& context, uint32_t button, uint32_t mods) {
    const Keybind* m = matchMouseBinding(list, context, button, mods);
    return m ? int(m - list.data()) : -1;
}

int wheelMatch(const std::vector<Keybind>& list, const BindingContext& context, WheelDirection d, uint32_t mods) {
    const Keybind* m = matchWheelBinding(list, context, d, mods);
    return m ? int(m - list.data()) : -1;
}

// Root submap, the logo key as main modifier, neither locked nor inhibited. Tests copy it and
// change single fields.
const BindingContext kRoot{"", kLogo, false, false};

TEST(KeyMatch, LockKeysAreIgnoredAndOtherModifiersCountExactly) {
    const std::vector<Keybind> list{bind("Mod+h", "window-focus-left")};
    struct Case {
        uint32_t mods;
        int expected;
    };
    // Logo with Caps and Mod2 reduces to Logo and matches; Shift on top leaves a surplus bit and
    // fails, as does a press without Logo.
    for (auto c : {Case{kLogo, 0}, Case{kLogo | kCaps, 0}, Case{kLogo | kMod2, 0}, Case{kLogo | kCaps | kMod2, 0},
                   Case{kLogo | kShift, -1}, Case{kLogo | kCaps | kShift, -1}, Case{0, -1}, Case{kAlt, -1}})
        EXPECT_EQ(keyMatch(list, kRoot, XKB_KEY_h, c.mods), c.expected) << "mods " << c.mods;
}

TEST(KeyMatch, MainModifierIsResolvedAtMatchTime) {
    const std::vector<Keybind> list{bind("Mod+Shift+h", "window-focus-left")};
    BindingContext alt = kRoot;
    // The binding does not fix which key "Mod" is, so changing modKey alone moves it from Logo to
    // Alt without parsing the chord again.
    alt.modKey = kAlt;
    EXPECT_EQ(keyMatch(list, kRoot, XKB_KEY_H, kLogo | kShift), 0);
    EXPECT_EQ(keyMatch(list, alt, XKB_KEY_H, kLogo | kShift), -1);
    EXPECT_EQ(keyMatch(list, alt, XKB_KEY_H, kAlt | kShift), 0);
}

TEST(KeyMatch, KeysymIsLowerCasedAndTheRawKeysymMatchesToo) {
    const std::vector<Keybind> list{bind("Mod+q", "window-close")};
    // Shift turns q into Q; the binding still fires when its modifiers say so.
    const std::vector<Keybind> shifted{bind("Mod+Shift+q", "window-close")};
    EXPECT_EQ(keyMatch(shifted, kRoot, XKB_KEY_Q, kLogo | kShift), 0);
    // A Cyrillic layout gives a keysym the binding does not name; the
    // layout-independent keysym of the same key does.
    EXPECT_EQ(keyMatch(list, kRoot, XKB_KEY_Cyrillic_shorti, kLogo), -1);
    EXPECT_EQ(keyMatch(list, kRoot, XKB_KEY_Cyrillic_shorti, kLogo, XKB_KEY_q), 0);
    // The raw keysym is compared as given, not lower-cased.
    EXPECT_EQ(keyMatch(list, kRoot, XKB_KEY_Cyrillic_shorti, kLogo, XKB_KEY_Q), -1);
}

TEST(KeyMatch, FirstFittingBindingInListOrderWins) {
    const std::vector<Keybind> list{bind("Mod+MouseLeft", "window-close"), bind("Mod+WheelUp", "window-close"),
                                    bind("Mod+h", "window-focus-left"), bind("Mod+h", "window-focus-right")};
    // Index 2 shows two rules at once: the button and wheel entries are passed over, and the
    // earlier of two equal chords wins.
    EXPECT_EQ(keyMatch(list, kRoot, XKB_KEY_h, kLogo), 2);
}

TEST(KeyMatch, MouseWheelAndTapBindingsAreNotKeys) {
    Keybind tap = bind("Super", "cheatsheet-toggle");
    ASSERT_TRUE(tap.modifierOnly);
    const std::vector<Keybind> list{tap, bind("Mod+MouseLeft", "window-close")};
    // The tap binding consists of a modifier alone, and the press of that modifier must not count
    // as an ordinary key.
    EXPECT_EQ(keyMatch(list, kRoot, XKB_KEY_Super_L, 0), -1);
    // 0 is the default keysym of a Keybind, so a plain comparison could take the mouse entry for a
    // match.
    EXPECT_EQ(keyMatch(list, kRoot, 0, kLogo), -1);
}

TEST(KeyMatch, SubmapScope) {
    const std::vector<Keybind> list{
        bind("Mod+h", "window-focus-left"),                        // 0: root
        bind("submap[resize],h", "window-modify-width-left -0.1"), // 1
        bind("Mod+Escape", "submap reset"),                        // 2: root way out
        bind("Mod+r", "submap resize"),                            // 3: root, enters
        bind("submap[other],Escape", "submap reset"),              // 4: not root
    };
    BindingContext resize = kRoot;
    resize.submap = "resize";
    EXPECT_EQ(keyMatch(list, resize, XKB_KEY_h, 0), 1);
    // Root bindings do not reach into a submap, and the submap's own h wants no modifier, so
    // neither entry fits.
    EXPECT_EQ(keyMatch(list, resize, XKB_KEY_h, kLogo), -1);
    // The exception to that rule: a root "submap reset" stays reachable, so a submap that binds no
    // exit of its own can still be left.
    EXPECT_EQ(keyMatch(list, resize, XKB_KEY_Escape, kLogo), 2);
    // Entering a submap gets no such exception, although the action is submap here too.
    EXPECT_EQ(keyMatch(list, resize, XKB_KEY_r, kLogo), -1);
    // Bare Escape is bound only in "other", and the root's way out needs Mod.
    EXPECT_EQ(keyMatch(list, resize, XKB_KEY_Escape, 0), -1);
    // At the root the submap's bindings never match.
    EXPECT_EQ(keyMatch(list, kRoot, XKB_KEY_h, 0), -1);
    EXPECT_EQ(keyMatch(list, kRoot, XKB_KEY_h, kLogo), 0);
    EXPECT_EQ(keyMatch(list, kRoot, XKB_KEY_Escape, kLogo), 2);
    // Submap names compare byte for byte.
    BindingContext upper = kRoot;
    upper.submap = "Resize";
    EXPECT_EQ(keyMatch(list, upper, XKB_KEY_h, 0), -1);
}

TEST(KeyMatch, OnlyARootSubmapResetIsTheWayOut) {
    Keybind named = bind("Mod+Escape", "submap resize");
    Keybind reset = bind("Mod+Escape", "submap reset");
    EXPECT_FALSE(isSubmapResetBinding(named));
    EXPECT_TRUE(isSubmapResetBinding(reset));
    Keybind inner = bind("submap[a],Escape", "submap reset");
    EXPECT_FALSE(isSubmapResetBinding(inner));
    Keybind other = bind("Mod+Escape", "window-close");
    // Naming "reset" in submapAfter is not enough; the action itself must be submap with the
    // argument reset.
    other.submapAfter = "reset";
    EXPECT_FALSE(isSubmapResetBinding(other));
}

TEST(KeyMatch, LockedAndInhibitedSessions) {
    const std::vector<Keybind> list{bind("Mod+h", "window-focus-left"), locked(bind("Mod+l", "dpms-off")),
                                    inhibitable(bind("Mod+i", "shortcuts-inhibit-toggle"))};
    BindingContext lockedSession = kRoot;
    lockedSession.locked = true;
    EXPECT_EQ(keyMatch(list, lockedSession, XKB_KEY_h, kLogo), -1);
    EXPECT_EQ(keyMatch(list, lockedSession, XKB_KEY_l, kLogo), 1);
    // The two permissions are separate: the inhibitable binding stays silent in a locked session,
    // and further down the locked one does so under inhibition.
    EXPECT_EQ(keyMatch(list, lockedSession, XKB_KEY_i, kLogo), -1);
    BindingContext inhibited = kRoot;
    inhibited.inhibited = true;
    EXPECT_EQ(keyMatch(list, inhibited, XKB_KEY_h, kLogo), -1);
    EXPECT_EQ(keyMatch(list, inhibited, XKB_KEY_l, kLogo), -1);
    EXPECT_EQ(keyMatch(list, inhibited, XKB_KEY_i, kLogo), 2);
}

TEST(KeyMatch, TapScopeSharesTheKeyRules) {
    Keybind rootTap = bind("Super", "cheatsheet-toggle");
    Keybind resizeTap = bind("submap[resize],Super", "cheatsheet-toggle");
    Keybind resetTap = bind("Super", "submap reset");
    BindingContext resize = kRoot;
    resize.submap = "resize";
    // keyBindingInScope takes no keysym or modifiers, so tap bindings, which matchKeyBinding
    // passes over, can be put to the same submap rules.
    EXPECT_FALSE(keyBindingInScope(rootTap, resize));
    EXPECT_TRUE(keyBindingInScope(resizeTap, resize));
    EXPECT_TRUE(keyBindingInScope(resetTap, resize));
    EXPECT_TRUE(keyBindingInScope(rootTap, kRoot));
}

TEST(MouseMatch, ButtonsFollowSubmapAndLockButNotInhibition) {
    const std::vector<Keybind> list{bind("Mod+MouseLeft", "window-close"), bind("Mod+MouseRight", "submap reset"),
                                    bind("submap[resize],Mod+MouseLeft", "window-toggle-floating"),
                                    locked(bind("Mod+MouseMiddle", "dpms-off"))};
    // 272, 273 and 274 are the Linux codes of the left, right and middle button.
    EXPECT_EQ(mouseMatch(list, kRoot, 272, kLogo), 0);
    EXPECT_EQ(mouseMatch(list, kRoot, 272, kLogo | kCaps | kMod2), 0);
    EXPECT_EQ(mouseMatch(list, kRoot, 272, kLogo | kCtrl), -1);
    BindingContext resize = kRoot;
    resize.submap = "resize";
    EXPECT_EQ(mouseMatch(list, resize, 272, kLogo), 2);
    // Not even the root's "submap reset" reaches into a submap for buttons.
    EXPECT_EQ(mouseMatch(list, resize, 273, kLogo), -1);
    BindingContext inhibited = kRoot;
    inhibited.inhibited = true;
    // The same context silences an unmarked key binding, but a button binding needs no
    // allowWhenInhibited.
    EXPECT_EQ(mouseMatch(list, inhibited, 272, kLogo), 0);
    BindingContext lockedSession = kRoot;
    lockedSession.locked = true;
    EXPECT_EQ(mouseMatch(list, lockedSession, 272, kLogo), -1);
    EXPECT_EQ(mouseMatch(list, lockedSession, 274, kLogo), 3);
}

TEST(MouseMatch, ButtonAliasesAreFolded) {
    const std::vector<Keybind> list{bind("Mod+MouseForward", "workspace-next")};
    ASSERT_EQ(list[0].button, 276u);
    EXPECT_EQ(mouseMatch(list, kRoot, 276, kLogo), 0);
    // The binding stores 276 and the press brings 277, so the pressed code has to be folded before
    // the comparison.
    EXPECT_EQ(mouseMatch(list, kRoot, 277, kLogo), 0); // BTN_FORWARD
}

TEST(WheelMatch, DirectionsModifiersAndScope) {
    const std::vector<Keybind> list{bind("Mod+WheelUp", "workspace-previous"), bind("Mod+WheelDown", "workspace-next"),
                                    bind("submap[zoom],Ctrl+WheelUp", "workspace-next")};
    EXPECT_EQ(wheelMatch(list, kRoot, WheelDirection::Up, kLogo), 0);
    EXPECT_EQ(wheelMatch(list, kRoot, WheelDirection::Down, kLogo | kMod2), 1);
    EXPECT_EQ(wheelMatch(list, kRoot, WheelDirection::Left, kLogo), -1);
    EXPECT_EQ(wheelMatch(list, kRoot, WheelDirection::Up, 0), -1);
    BindingContext zoom = kRoot;
    zoom.submap = "zoom";
    // Set here to show that inhibition does not stop the wheel either; the lock further down does.
    zoom.inhibited = true;
    EXPECT_EQ(wheelMatch(list, zoom, WheelDirection::Up, kCtrl), 2);
    EXPECT_EQ(wheelMatch(list, zoom, WheelDirection::Up, kLogo), -1);
    zoom.locked = true;
    EXPECT_EQ(wheelMatch(list, zoom, WheelDirection::Up, kCtrl), -1);
}

TEST(Repeat, BindingsThatChangeTheSubmapOrShowScratchpadsRunOncePerPress) {
    struct Case {
        const char* action;
        const char* submapAfter;
        bool repeat;
        bool expected;
    };
    // The repeat flag is needed but not sufficient: changing the submap, by action or by
    // submapAfter, overrides it. Moving a window to the scratchpad still repeats, unlike toggling,
    // focusing or showing one.
    const Case cases[] = {
        {"window-focus-left", nullptr, true, true},
        {"window-focus-left", nullptr, false, false},
        {"window-focus-left", "resize", true, false},
        {"window-focus-left", "reset", true, false},
        {"submap resize", nullptr, true, false},
        {"submap reset", nullptr, true, false},
        {"scratchpad-toggle", nullptr, true, false},
        {"scratchpad-focus-next", nullptr, true, false},
        {"scratchpad-window-show-next", nullptr, true, false},
        {"scratchpad-window-show-previous", nullptr, true, false},
        {"window-move-to-scratchpad", nullptr, true, true},
    };
    for (const auto& c : cases) {
        Keybind b = bind("Mod+x", c.action);
        b.repeat = c.repeat;
        // Null means that submapAfter stays unset, and it must not be turned into a string, hence
        // the check.
        if (c.submapAfter) b.submapAfter = c.submapAfter;
        EXPECT_EQ(repeatsWhileHeld(b), c.expected) << c.action << " " << (c.submapAfter ? c.submapAfter : "");
    }
}

TEST(TerminalKeys, SwitchKeysAndCtrlAltFunctionKeys) {
    // Function keys need both Ctrl and Alt, tolerate Shift on top and end at F12. The
    // XF86Switch_VT keysyms carry the number themselves and need no modifiers.
    EXPECT_EQ(terminalForKey(XKB_KEY_F3, kCtrl | kAlt), 3u);
    EXPECT_EQ(terminalForKey(XKB_KEY_F12, kCtrl | kAlt | kShift), 12u);
    EXPECT_EQ(terminalForKey(XKB_KEY_F3, kCtrl), std::nullopt);
    EXPECT_EQ(terminalForKey(XKB_KEY_F3, kAlt), std::nullopt);
    EXPECT_EQ(terminalForKey(XKB_KEY_F13, kCtrl | kAlt), std::nullopt);
    EXPECT_EQ(terminalForKey(XKB_KEY_XF86Switch_VT_5, 0), 5u);
    EXPECT_EQ(terminalForKey(XKB_KEY_XF86Switch_VT_1, kLogo), 1u);
    EXPECT_EQ(terminalForKey(XKB_KEY_XF86Switch_VT_12, 0), 12u);
    EXPECT_EQ(terminalForKey(XKB_KEY_a, kCtrl | kAlt), std::nullopt);
}

} // namespace
