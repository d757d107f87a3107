#pragma once
// Keyboard state helpers over libxkbcommon and wlroots keyboards: modifiers
// by name (so that lock state survives a change of keymap), setting latched
// and locked modifiers from outside, swapping a keymap without losing Caps
// Lock or Num Lock, and the layout-independent keysym of a shortcut.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct wlr_keyboard;
struct xkb_keymap;

namespace halvoren {

inline constexpr std::array<std::string_view, 8> kRealModifiers{
    "Shift", "Lock", "Control", "Mod1", "Mod2", "Mod3", "Mod4", "Mod5",
};

// The OR of the keymap's masks of the named modifiers; unknown names add nothing.
uint32_t keyboardModifierMask(xkb_keymap* keymap, std::span<const std::string> names);

// Names that explain the mask in this keymap: NumLock and ScrollLock first,
// then the keymap's other virtual modifiers, then real modifiers for the bits
// left over.
std::vector<std::string> keyboardModifierNames(xkb_keymap* keymap, uint32_t mask);

// Sets the latched and locked modifiers (masks of the keyboard's keymap),
// keeps depressed modifiers and layouts, announces a change of modifiers as
// a key would, and brings the LEDs in line.
void setKeyboardLatchedLockedModifiers(wlr_keyboard* keyboard, uint32_t latched, uint32_t locked);

// Installs the keymap, carrying latched and locked modifiers over by name.
// A keymap whose text equals the current one changes nothing.
bool setKeyboardKeymapPreservingState(wlr_keyboard* keyboard, xkb_keymap* keymap);

// The keysym a shortcut on this key (an XKB keycode) is matched by: the
// layout's own level-0 keysym when it is ASCII or no character at all, else
// the first printable ASCII keysym another layout puts on the key.
uint32_t rawShortcutKeysym(xkb_keymap* keymap, uint32_t keycode, uint32_t layout);

} // namespace halvoren
