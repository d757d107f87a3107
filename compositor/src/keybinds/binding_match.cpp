// Which binding answers a key, button or wheel step: submap, lock, inhibition and modifier scopes.

#include "keybinds/binding_match.hpp"

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include "keybinds/action_catalogue.hpp"

namespace halvoren {
namespace {

constexpr uint32_t kCtrl = 4, kAlt = 8;

// The trigger kinds share one struct, so a button or wheel entry is passed over even if its keysym
// field equals the pressed key.
bool isKeyBinding(const Keybind& b) { return !b.modifierOnly && b.wheel == WheelDirection::None && b.button == 0; }

// Lock and, where it applies, inhibition.
bool inSessionScope(const Keybind& b, const BindingContext& context, bool honourInhibition) {
    // Each state vetoes on its own: in a session both locked and inhibited, a key binding needs
    // both flags.
    if (context.locked && !b.allowWhenLocked) return false;
    if (honourInhibition && context.inhibited && !b.allowWhenInhibited) return false;
    return true;
}

// A submapAfter that is present but empty counts too, as has_value looks at presence, not at the
// text.
bool enters(const Keybind& b) { return b.submapAfter.has_value() || b.action == KeybindAction::Submap; }

} // namespace

bool isSubmapResetBinding(const Keybind& b) {
    if (!b.submap.empty() || b.action != KeybindAction::Submap) return false;
    // get_if gives null when the variant holds another argument type, so such a binding is simply
    // no reset.
    const auto* arg = std::get_if<SubmapArg>(&b.argument);
    return arg && arg->name == "reset";
}

bool inSubmapScope(const Keybind& b, std::string_view submap, bool resetReachable) {
    if (b.submap == submap) return true;
    return resetReachable && !submap.empty() && isSubmapResetBinding(b);
}

bool keyBindingInScope(const Keybind& b, const BindingContext& context) {
    return inSubmapScope(b, context.submap, true) && inSessionScope(b, context, true);
}

uint32_t requiredModifiers(const Keybind& b, uint32_t modKey) {
    return b.usesMod ? (b.modifiers | modKey) : b.modifiers;
}

bool modifiersMatch(const Keybind& b, uint32_t heldModifiers, uint32_t modKey) {
    // Held 0x52 becomes 0x40 and matches a binding that needs 0x40; an extra Shift (0x41) does
    // not. Only the held side is stripped, so a binding whose own mask has an ignored bit never
    // matches.
    return (heldModifiers & ~kIgnoredModifierMask) == requiredModifiers(b, modKey);
}

const Keybind* matchKeyBinding(std::span<const Keybind> bindings, const BindingContext& context, uint32_t keysym,
                               uint32_t rawKeysym, uint32_t modifiers) {
    // With Shift held the layout may report Q; lowering it lets a binding stored as q match, while
    // Shift itself is still checked in the modifiers.
    const uint32_t lower = xkb_keysym_to_lower(keysym);
    for (const auto& b : bindings) {
        // The keysym first: it rules out nearly every binding at once.
        if (b.keysym != lower && b.keysym != rawKeysym) continue;
        if (!keyBindingInScope(b, context) || !isKeyBinding(b)) continue;
        // List order alone ranks candidates: a root reset binding listed before the submap's own
        // binding for the same chord wins.
        if (modifiersMatch(b, modifiers, context.modKey)) return &b;
    }
    return nullptr;
}

const Keybind* matchMouseBinding(std::span<const Keybind> bindings, const BindingContext& context, uint32_t button,
                                 uint32_t modifiers) {
    // Only the incoming button is folded here, so a binding must already store the canonical code
    // to match.
    const uint32_t wanted = canonicalMouseButton(button);
    for (const auto& b : bindings) {
        if (!inSubmapScope(b, context.submap, false) || !inSessionScope(b, context, false)) continue;
        if (b.button == wanted && modifiersMatch(b, modifiers, context.modKey)) return &b;
    }
    return nullptr;
}

const Keybind* matchWheelBinding(std::span<const Keybind> bindings, const BindingContext& context,
                                 WheelDirection direction, uint32_t modifiers) {
    for (const auto& b : bindings) {
        if (!inSubmapScope(b, context.submap, false) || !inSessionScope(b, context, false)) continue;
        // The direction must be a real one: None would equal the wheel field of every key and
        // button binding.
        if (b.wheel == direction && modifiersMatch(b, modifiers, context.modKey)) return &b;
    }
    return nullptr;
}

bool repeatsWhileHeld(const Keybind& b) {
    if (!b.repeat || enters(b)) return false;
    // An action added later repeats by default unless it is listed here.
    switch (b.action) {
    case KeybindAction::ScratchpadToggle:
    case KeybindAction::ScratchpadFocusNext:
    case KeybindAction::ScratchpadWindowShowNext:
    case KeybindAction::ScratchpadWindowShowPrevious: return false;
    default: return true;
    }
}

std::optional<unsigned> terminalForKey(uint32_t keysym, uint32_t modifiers) {
    // The range tests and subtractions below need each family of twelve keysyms to be contiguous.
    static_assert(XKB_KEY_XF86Switch_VT_12 - XKB_KEY_XF86Switch_VT_1 == 11);
    static_assert(XKB_KEY_F12 - XKB_KEY_F1 == 11);
    if (keysym >= XKB_KEY_XF86Switch_VT_1 && keysym <= XKB_KEY_XF86Switch_VT_12)
        return keysym - XKB_KEY_XF86Switch_VT_1 + 1;
    // Further modifiers do no harm: Ctrl+Alt+Shift with the keysym F3 still gives 3.
    if ((modifiers & (kCtrl | kAlt)) == (kCtrl | kAlt) && keysym >= XKB_KEY_F1 && keysym <= XKB_KEY_F12)
        return keysym - XKB_KEY_F1 + 1;
    return std::nullopt;
}

} // namespace halvoren
