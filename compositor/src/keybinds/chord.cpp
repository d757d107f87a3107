// Parsing chords ("Mod+Shift+h", "Mod+WheelUp", "submap[resize],l") into a binding's trigger.

#include "keybinds/chord.hpp"

#include <cctype>
#include <span>
#include <string>
#include <vector>

#include <xkbcommon/xkbcommon.h>

#include "keybinds/action_catalogue.hpp"

namespace halvoren {
namespace {

// Splits a chord text at its plus signs and stores what it finds in a Keybind. A submap prefix is
// taken off first; then the last piece is tried as a wheel step, a mouse button and a key symbol,
// in that order, while every piece before it must be a modifier name. A text that is one modifier
// name alone becomes a binding on that modifier. Piece names match in any letter case, but the
// submap prefix must be lower case.
constexpr std::string_view kSubmapPrefix = "submap[";

// wlroots keyboard modifier bits.
constexpr uint32_t kShift = 1;
constexpr uint32_t kCtrl = 4;
constexpr uint32_t kAlt = 8;
constexpr uint32_t kLogo = 64;

struct ModifierName {
    std::string_view name;
    uint32_t bit; // 0: the configured main modifier
};

constexpr ModifierName kModifierNames[] = {
    {"mod", 0},    {"shift", kShift}, {"ctrl", kCtrl}, {"control", kCtrl},
    {"alt", kAlt}, {"super", kLogo},  {"logo", kLogo}, {"win", kLogo},
};

// parseChord casts the index plus one to WheelDirection, so this order must follow the enum's
// values: "wheeldown" at index 1 becomes value 2.
constexpr std::string_view kWheelNames[] = {"wheelup", "wheeldown", "wheelleft", "wheelright"};

std::string lowerCase(std::string_view text) {
    std::string lower(text);
    // The cast to unsigned char keeps bytes above 127 from reaching std::tolower as negative
    // values, which is undefined behaviour.
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

bool applyModifier(std::string_view name, Keybind& out) {
    std::string lower = lowerCase(name);
    for (const auto& modifier : kModifierNames) {
        if (modifier.name != lower) continue;
        if (modifier.bit == 0)
            out.usesMod = true;
        else
            out.modifiers |= modifier.bit;
        return true;
    }
    return false;
}

bool applyModifiers(std::span<const std::string_view> names, Keybind& out) {
    for (auto name : names)
        if (!applyModifier(name, out)) return false;
    return true;
}

// Strips a "submap[name]" prefix (with an optional ',' after it) into `out`.
bool takeSubmapPrefix(std::string_view& chord, Keybind& out) {
    if (chord.size() <= 6 || !chord.starts_with(kSubmapPrefix)) return true;
    auto close = chord.find(']');
    if (close == std::string_view::npos) return false;
    // For "submap[resize],l" the bracket is at 13, so this takes 6 bytes from 7, "resize", and the
    // chord left over is "l".
    auto name = chord.substr(kSubmapPrefix.size(), close - kSubmapPrefix.size());
    if (name.empty()) return false;
    out.submap = std::string(name);
    chord.remove_prefix(close + 1);
    // A prefix with nothing after it names no trigger, so it is refused.
    if (chord.empty()) return false;
    if (chord.front() == ',') chord.remove_prefix(1);
    return !chord.empty();
}

} // namespace

bool parseChord(std::string_view chord, Keybind& out) {
    out = Keybind{};
    if (!takeSubmapPrefix(chord, out)) return false;

    std::vector<std::string_view> pieces;
    for (size_t start = 0;;) {
        auto plus = chord.find('+', start);
        auto piece = chord.substr(start, plus == std::string_view::npos ? std::string_view::npos : plus - start);
        // Refuses an empty text, a leading or trailing plus and a doubled one; the plus key has to
        // be written by its symbol name, as in "Mod+plus".
        if (piece.empty()) return false;
        pieces.push_back(piece);
        if (plus == std::string_view::npos) break;
        start = plus + 1;
    }

    // A failed applyModifier leaves `out` untouched, so a single key such as "F1" falls through to
    // the trigger lookup.
    if (pieces.size() == 1 && applyModifier(pieces.front(), out)) {
        out.modifierOnly = true;
        out.repeat = false;
        return true;
    }

    std::string_view trigger = pieces.back();
    std::span<const std::string_view> modifiers(pieces.data(), pieces.size() - 1);
    std::string lower = lowerCase(trigger);

    WheelDirection wheel = WheelDirection::None;
    for (size_t i = 0; i < std::size(kWheelNames); ++i)
        if (kWheelNames[i] == lower) wheel = static_cast<WheelDirection>(i + 1);
    uint32_t button = wheel == WheelDirection::None ? mouseButtonFromName(lower) : 0;
    if (wheel != WheelDirection::None || button != 0) {
        // A bare button or wheel step would take the pointer away from clients.
        if (modifiers.empty() || !applyModifiers(modifiers, out)) return false;
        out.wheel = wheel;
        out.button = button;
        return true;
    }

    // xkbcommon needs a terminated string, which a view into the chord does not promise.
    std::string name(trigger);
    xkb_keysym_t keysym = xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
    if (keysym == XKB_KEY_NoSymbol) return false;
    if (!applyModifiers(modifiers, out)) return false;
    // "Mod+Shift+Q" and "Mod+Shift+q" both store the symbol q; Shift is kept only as a modifier
    // bit.
    out.keysym = xkb_keysym_to_lower(keysym);
    return true;
}

} // namespace halvoren
