#pragma once
// A modifier pressed and released alone: the binding armed by the press and
// handed out by the matching release, for the whole seat.

#include <cstdint>
#include <optional>
#include <span>

#include "keybinds/keybind.hpp"

namespace halvoren {

class ModifierTapState {
public:
    // Arms the binding for the keyboard (compared only) and the evdev keycode.
    void arm(Keybind binding, const void* keyboard, unsigned keycode) noexcept;
    void cancel() noexcept;
    // Whether a binding was armed; the state is empty afterwards.
    bool cancelForKeyPress() noexcept;
    // The armed binding when this release is of the key that armed it; any
    // other release leaves the tap armed.
    std::optional<Keybind> release(const void* keyboard, unsigned keycode);
    bool armed() const { return pending.has_value(); }

    std::optional<Keybind> pending;
    const void* keyboard = nullptr;
    unsigned keycode = 0;
};

// The pressed key is exactly the binding's modifier and nothing else is
// held (Caps Lock and Num Lock aside).
bool modifierTapPressMatches(unsigned heldModifiers, unsigned keyModifiers, unsigned bindingModifiers);

// The wlroots modifier bits a key's keysyms stand for in a tap; 0 for keys
// that never arm one (the lock keys, Meta, Hyper, level shifts).
unsigned modifierTapBits(std::span<const uint32_t> keysyms);

} // namespace halvoren
