// The XKB rule names a keyboard gets from the configuration and its device rule, and layouts by name.

#include "input/xkb_names.hpp"

#include <cstring>

#include <xkbcommon/xkbcommon.h>

namespace halvoren {
namespace {

// Works out the four XKB names for a keyboard, compiles them into a keymap, and finds layouts by
// name in compiled keymaps. Names are settled field by field from the device entry and the
// keyboard settings, with the system names as a fallback for the whole set.
const std::string& pick(const std::optional<std::string>* override, const std::string& fallback) {
    // An override that is present but empty still wins, so a device entry can blank a setting.
    return override && override->has_value() ? **override : fallback;
}

const char* orNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

} // namespace

XkbNames resolveXkbNames(const Config::Input::Keyboard& keyboard, const Config::Input::Device* device,
                         const XkbNames& system) {
    // Aggregate initialisation: the order must follow the fields of XkbNames.
    XkbNames names{
        pick(device ? &device->layout : nullptr, keyboard.layout),
        pick(device ? &device->variant : nullptr, keyboard.variant),
        pick(device ? &device->options : nullptr, keyboard.options),
        pick(device ? &device->model : nullptr, keyboard.model),
    };
    // The fallback is all or nothing: with only options configured, the layout stays empty and the
    // system layout is not used.
    return names.empty() ? system : names;
}

bool usesSystemXkbNames(const Config::Input& input) {
    // With empty names standing in for the system ones, an empty result means that the fallback
    // was reached.
    const XkbNames none;
    if (resolveXkbNames(input.keyboard, nullptr, none).empty()) return true;
    for (const auto& device : input.devices)
        if (resolveXkbNames(input.keyboard, &device, none).empty()) return true;
    return false;
}

xkb_keymap* keymapFromNames(xkb_context* context, const XkbNames& names) {
    if (!context) return nullptr;
    xkb_rule_names rules{};
    // These pointers borrow from the names, which must stay alive until the keymap is compiled.
    // The caller owns the returned reference.
    rules.model = orNull(names.model);
    rules.layout = orNull(names.layout);
    rules.variant = orNull(names.variant);
    rules.options = orNull(names.options);
    return xkb_keymap_new_from_names(context, &rules, XKB_KEYMAP_COMPILE_NO_FLAGS);
}

std::optional<uint32_t> layoutGroupNamed(xkb_keymap* keymap, std::string_view name) {
    if (!keymap || name.empty()) return std::nullopt;
    const xkb_layout_index_t count = xkb_keymap_num_layouts(keymap);
    for (xkb_layout_index_t i = 0; i < count; ++i) {
        const char* layoutName = xkb_keymap_layout_get_name(keymap, i);
        if (layoutName && std::string_view(layoutName) == name) return i;
    }
    return std::nullopt;
}

std::optional<uint32_t> matchingLayoutGroup(xkb_keymap* keymap, xkb_keymap* other, uint32_t otherLayout) {
    if (!keymap || !other || otherLayout >= xkb_keymap_num_layouts(other)) return std::nullopt;
    const char* name = xkb_keymap_layout_get_name(other, otherLayout);
    if (!name) return std::nullopt;
    return layoutGroupNamed(keymap, name);
}

} // namespace halvoren
