// A modifier pressed and released alone: arming its binding on the press and handing it out on the release.

#include "input/modifier_tap.hpp"

#include <utility>

#include "keybinds/binding_match.hpp"

namespace halvoren {
namespace {

constexpr uint32_t kShiftL = 0xFFE1;
// Shift_L .. Super_R in keysym order.
constexpr unsigned kTapModifierBits[] = {
    1,  1, // Shift_L, Shift_R
    4,  4, // Control_L, Control_R
    0,  0, // Caps_Lock, Shift_Lock
    0,  0, // Meta_L, Meta_R
    8,  8, // Alt_L, Alt_R
    64, 64 // Super_L, Super_R
};

} // namespace

void ModifierTapState::arm(Keybind binding, const void* keyboard, unsigned keycode) noexcept {
    pending = std::move(binding);
    this->keyboard = keyboard;
    this->keycode = keycode;
}

void ModifierTapState::cancel() noexcept {
    pending.reset();
    keyboard = nullptr;
    keycode = 0;
}

bool ModifierTapState::cancelForKeyPress() noexcept {
    const bool wasArmed = pending.has_value();
    cancel();
    return wasArmed;
}

std::optional<Keybind> ModifierTapState::release(const void* keyboard, unsigned keycode) {
    if (!pending || this->keyboard != keyboard || this->keycode != keycode) return std::nullopt;
    std::optional<Keybind> binding = std::move(pending);
    cancel();
    return binding;
}

bool modifierTapPressMatches(unsigned heldModifiers, unsigned keyModifiers, unsigned bindingModifiers) {
    return ((heldModifiers | keyModifiers) & ~kIgnoredModifierMask) == bindingModifiers &&
           keyModifiers == bindingModifiers;
}

unsigned modifierTapBits(std::span<const uint32_t> keysyms) {
    unsigned bits = 0;
    for (uint32_t keysym : keysyms)
        if (keysym >= kShiftL && keysym - kShiftL < std::size(kTapModifierBits))
            bits |= kTapModifierBits[keysym - kShiftL];
    return bits;
}

} // namespace halvoren
