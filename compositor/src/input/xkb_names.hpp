#pragma once
// The XKB rule names a keyboard gets, and layout (group) lookups by name.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/config.hpp"

struct xkb_context;
struct xkb_keymap;

namespace halvoren {

// Layout, variant, options and model; an empty string means "not given" and
// leaves the choice to libxkbcommon's defaults.
struct XkbNames {
    std::string layout;
    std::string variant;
    std::string options;
    std::string model;

    bool empty() const { return layout.empty() && variant.empty() && options.empty() && model.empty(); }
    bool operator==(const XkbNames&) const = default;
};

// The keyboard settings, overridden key by key by a device entry (may be
// null); when that leaves all four empty, the system names.
XkbNames resolveXkbNames(const Config::Input::Keyboard& keyboard, const Config::Input::Device* device,
                         const XkbNames& system);

// Whether any keyboard would fall back to the system names: the keyboard
// settings alone, or with one of the device entries, name nothing.
bool usesSystemXkbNames(const Config::Input& input);

// A keymap from the names (no rules file named), or null.
xkb_keymap* keymapFromNames(xkb_context* context, const XkbNames& names);

// The first layout whose name is exactly `name`; nothing for an empty name.
std::optional<uint32_t> layoutGroupNamed(xkb_keymap* keymap, std::string_view name);

// The layout of `keymap` named like layout `otherLayout` of `other`.
std::optional<uint32_t> matchingLayoutGroup(xkb_keymap* keymap, xkb_keymap* other, uint32_t otherLayout);

} // namespace halvoren
