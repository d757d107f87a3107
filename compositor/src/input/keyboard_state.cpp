// Keyboard state helpers: modifiers by name, latched and locked modifiers, keymap swaps, shortcut keysyms.

#include "input/keyboard_state.hpp"

#include <cstring>

#include "input/wlroots.hpp"
extern "C" {
#include <wlr/types/wlr_keyboard.h>
}

namespace halvoren {
namespace {

// Lets keyboardModifierNames leave real modifiers out of its pass over the keymap, so that a
// virtual name wins over the real one sharing its bit.
bool isRealModifier(std::string_view name) {
    for (auto real : kRealModifiers)
        if (real == name) return true;
    return false;
}

// The first keysym at level 0 of the layout, 0 when there is none.
xkb_keysym_t levelZeroKeysym(xkb_keymap* keymap, uint32_t keycode, uint32_t layout) {
    const xkb_keysym_t* syms = nullptr;
    int count = xkb_keymap_key_get_syms_by_level(keymap, keycode, layout, 0, &syms);
    return count > 0 ? syms[0] : 0;
}

// What wlroots does after a key: read the state back and announce a change.
void refreshModifiers(wlr_keyboard* keyboard) {
    xkb_state* state = keyboard->xkb_state;
    wlr_keyboard_modifiers now{
        xkb_state_serialize_mods(state, XKB_STATE_MODS_DEPRESSED),
        xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED),
        xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED),
        xkb_state_serialize_layout(state, XKB_STATE_LAYOUT_EFFECTIVE),
    };
    // The signal goes out only on a real change, and after the new values are stored, so that
    // listeners read the current modifiers from the keyboard.
    const auto& old = keyboard->modifiers;
    if (now.depressed == old.depressed && now.latched == old.latched && now.locked == old.locked &&
        now.group == old.group)
        return;
    keyboard->modifiers = now;
    wl_signal_emit_mutable(&keyboard->events.modifiers, keyboard);
}

// led_indexes translates each wlroots LED position to the keymap's LED; positions the keymap lacks
// stay dark.
void refreshLeds(wlr_keyboard* keyboard) {
    uint32_t leds = 0;
    for (int i = 0; i < WLR_LED_COUNT; ++i) {
        xkb_led_index_t index = keyboard->led_indexes[i];
        if (index == XKB_LED_INVALID) continue;
        if (xkb_state_led_index_is_active(keyboard->xkb_state, index) > 0) leds |= 1u << i;
    }
    wlr_keyboard_led_update(keyboard, leds);
}

} // namespace

uint32_t keyboardModifierMask(xkb_keymap* keymap, std::span<const std::string> names) {
    if (!keymap) return 0;
    uint32_t mask = 0;
    for (const auto& name : names) mask |= xkb_keymap_mod_get_mask(keymap, name.c_str());
    return mask;
}

std::vector<std::string> keyboardModifierNames(xkb_keymap* keymap, uint32_t mask) {
    std::vector<std::string> names;
    if (!keymap) return names;
    uint32_t rest = mask;
    // A name is taken only if all its bits are still unexplained, and it then uses them up. Where
    // NumLock maps to Mod2 (0x10) and no virtual modifier covers Lock (0x02), the mask 0x12 gives
    // NumLock, leaving 0x02, and then Lock; Mod2 is not named as well.
    auto take = [&](const char* name) {
        uint32_t own = xkb_keymap_mod_get_mask(keymap, name);
        // A mask of 0 means the keymap doesn't know the modifier or maps it to no bit.
        if (own == 0 || (own & ~rest) != 0) return;
        names.emplace_back(name);
        rest &= ~own;
    };
    // Once every bit has its name no other modifier fits: a key typed with
    // no lock held, or with Num Lock alone, looks no modifier up by name.
    if (rest != 0) take(XKB_VMOD_NAME_NUM);
    if (rest != 0) take(XKB_VMOD_NAME_SCROLL);
    const xkb_mod_index_t count = xkb_keymap_num_mods(keymap);
    for (xkb_mod_index_t i = 0; i < count && rest != 0; ++i) {
        const char* name = xkb_keymap_mod_get_name(keymap, i);
        if (name && !isRealModifier(name)) take(name);
    }
    for (auto real : kRealModifiers)
        if (rest != 0) take(std::string(real).c_str());
    return names;
}

void setKeyboardLatchedLockedModifiers(wlr_keyboard* keyboard, uint32_t latched, uint32_t locked) {
    if (!keyboard || !keyboard->xkb_state) return;
    xkb_state* state = keyboard->xkb_state;
    const uint32_t latchedNow = xkb_state_serialize_mods(state, XKB_STATE_MODS_LATCHED);
    const uint32_t lockedNow = xkb_state_serialize_mods(state, XKB_STATE_MODS_LOCKED);
    // The XOR selects just the bits that differ. With 0x10 locked and 0x12 wanted, 0x02 is
    // affected and set, while 0x10 is left alone. The false arguments keep both layouts as they
    // are.
    xkb_state_update_latched_locked(state, latched ^ latchedNow, latched, false, 0, locked ^ lockedNow, locked, false,
                                    0);
    // Changing the xkb_state directly bypasses the key handling of wlroots, so its stored
    // modifiers and the LEDs must be brought up to date here.
    refreshModifiers(keyboard);
    refreshLeds(keyboard);
}

bool setKeyboardKeymapPreservingState(wlr_keyboard* keyboard, xkb_keymap* keymap) {
    if (!keyboard || !keymap) return false;
    if (keymap == keyboard->keymap) return true;
    // Two keymap objects built from the same settings differ as pointers, so their text is
    // compared too. This spares the keyboard a swap that would reset its state. The text is
    // allocated by libxkbcommon and must be freed here.
    if (keyboard->keymap_string) {
        char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
        if (!text) return false;
        bool same = std::strcmp(text, keyboard->keymap_string) == 0;
        free(text);
        if (same) return true;
    }
    // The names must be collected before the swap, which replaces both the keymap and the state;
    // the old masks could mean other modifiers in the new keymap.
    std::vector<std::string> latched, locked;
    const bool hadState = keyboard->xkb_state != nullptr;
    if (hadState && keyboard->keymap) {
        latched = keyboardModifierNames(keyboard->keymap,
                                        xkb_state_serialize_mods(keyboard->xkb_state, XKB_STATE_MODS_LATCHED));
        locked = keyboardModifierNames(keyboard->keymap,
                                       xkb_state_serialize_mods(keyboard->xkb_state, XKB_STATE_MODS_LOCKED));
    }
    if (!wlr_keyboard_set_keymap(keyboard, keymap)) return false;
    // On the first keymap there is nothing to carry over.
    if (hadState)
        setKeyboardLatchedLockedModifiers(keyboard, keyboardModifierMask(keymap, latched),
                                          keyboardModifierMask(keymap, locked));
    return true;
}

uint32_t rawShortcutKeysym(xkb_keymap* keymap, uint32_t keycode, uint32_t layout) {
    if (!keymap) return 0;
    const xkb_layout_index_t count = xkb_keymap_num_layouts(keymap);
    if (layout >= count) return 0;
    const xkb_keysym_t own = levelZeroKeysym(keymap, keycode, layout);
    // Keysyms without a character, such as F1 or the arrows, convert to 0 and are kept. A key
    // giving Cyrillic es (U+0441, 1089) goes on to the loop, where a Latin layout with c (99) on
    // that key supplies the match.
    if (xkb_keysym_to_utf32(own) <= 127) return own;
    for (xkb_layout_index_t other = 0; other < count; ++other) {
        if (other == layout) continue;
        const xkb_keysym_t sym = levelZeroKeysym(keymap, keycode, other);
        const uint32_t ch = xkb_keysym_to_utf32(sym);
        // Starting at 32 rejects 0 and control characters, so another layout's function key or
        // Return can't stand in for a letter.
        if (ch >= 32 && ch <= 126) return sym;
    }
    return own;
}

} // namespace halvoren
