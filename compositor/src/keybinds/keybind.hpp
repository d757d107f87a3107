#pragma once
// One binding, or one action request: the chord that triggers it, the
// conditions under which it may fire, and the action with its argument.

#include <cstdint>
#include <optional>
#include <string>

#include "keybinds/action_argument.hpp"
#include "keybinds/keybind_action.hpp"

namespace halvoren {

enum class WheelDirection : uint32_t { None = 0, Up = 1, Down = 2, Left = 3, Right = 4 };

// A value-initialised Keybind is the default binding: everything empty or
// zero, except that bound keys repeat.
struct Keybind {
    std::string submap;        // the submap the binding lives in; empty: the root layer
    uint32_t modifiers = 0;    // wlroots modifier mask held exactly
    bool usesMod = false;      // the main modifier is added at match time
    bool modifierOnly = false; // a modifier tapped alone
    uint32_t keysym = 0;       // lower case; 0 for mouse, wheel and tap bindings
    WheelDirection wheel = WheelDirection::None;
    uint32_t button = 0; // Linux input code of a mouse binding
    bool repeat = true;
    bool allowWhenLocked = false;
    bool allowWhenInhibited = false;
    int32_t cooldownMs = 0; // 0 or less: none
    KeybindAction action = KeybindAction::None;
    ActionArgument argument;
    std::optional<std::string> submapAfter; // entered after the action; "reset" leaves one instead

    bool operator==(const Keybind&) const = default;
};

// Two bindings are the same chord when their submap and trigger fields are
// equal; the main-modifier flag is compared as stored.
inline bool sameChordKey(const Keybind& a, const Keybind& b) {
    return a.submap == b.submap && a.modifiers == b.modifiers && a.usesMod == b.usesMod &&
           a.modifierOnly == b.modifierOnly && a.keysym == b.keysym && a.wheel == b.wheel && a.button == b.button;
}

} // namespace halvoren
