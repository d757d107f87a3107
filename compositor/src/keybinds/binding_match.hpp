#pragma once
// Which configured binding answers a key, a button or a wheel step: the
// scope rules (submap, lock, shortcut inhibition, modifiers) and the three
// matchers that walk the binding list in order.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "keybinds/keybind.hpp"

namespace halvoren {

// Caps Lock and Mod2 (Num Lock) never take part in a match.
inline constexpr uint32_t kIgnoredModifierMask = 0x12;

// The facts of the session a match depends on, taken by the caller at the
// moment of the event.
struct BindingContext {
    std::string_view submap; // the active submap; empty: the root layer
    uint32_t modKey = 0;     // the configured main modifier, as a wlroots mask
    bool locked = false;     // the session is locked
    bool inhibited = false;  // keyboard shortcuts are inhibited for the focused surface
};

// A root binding that runs "submap reset": the way out of every submap.
bool isSubmapResetBinding(const Keybind& binding);

// The binding lives in the active submap. Keys and modifier taps also reach
// the root's "submap reset" bindings from inside a submap.
bool inSubmapScope(const Keybind& binding, std::string_view submap, bool resetReachable);

// The scope of key and modifier-tap bindings: submap (with the way out),
// lock and inhibition.
bool keyBindingInScope(const Keybind& binding, const BindingContext& context);

// The mask the binding needs held, with the main modifier resolved.
uint32_t requiredModifiers(const Keybind& binding, uint32_t modKey);

// Held modifiers, less Caps Lock and Mod2, equal the required mask exactly.
bool modifiersMatch(const Keybind& binding, uint32_t heldModifiers, uint32_t modKey);

// The first key binding in scope for the key: its keysym equals the lower
// case of `keysym` or the layout-independent `rawKeysym`. Null when none.
const Keybind* matchKeyBinding(std::span<const Keybind> bindings, const BindingContext& context, uint32_t keysym,
                               uint32_t rawKeysym, uint32_t modifiers);

// The first mouse binding for the button (aliases folded); buttons ignore
// shortcut inhibition and the root's way out of a submap.
const Keybind* matchMouseBinding(std::span<const Keybind> bindings, const BindingContext& context, uint32_t button,
                                 uint32_t modifiers);

// The first wheel binding for the direction, under the rules of buttons.
const Keybind* matchWheelBinding(std::span<const Keybind> bindings, const BindingContext& context,
                                 WheelDirection direction, uint32_t modifiers);

// Whether holding the key of a matched binding runs it again. Bindings that
// show or cycle scratchpads run once per press, and so does every binding
// that enters or leaves a submap: repeating it would stack the submap (or
// leave one level per repeat) for as long as the key is held.
bool repeatsWhileHeld(const Keybind& binding);

// The virtual terminal a key switches to: XF86Switch_VT_1..12 whatever the
// modifiers, Ctrl+Alt+F1..F12 otherwise. No value for any other key.
std::optional<unsigned> terminalForKey(uint32_t keysym, uint32_t modifiers);

} // namespace halvoren
