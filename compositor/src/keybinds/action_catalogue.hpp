#pragma once
// The catalogue of actions: one row per action with its command name, the
// synopsis of its argument, a line of help, its id and its argument syntax.

#include <optional>
#include <span>
#include <string_view>

#include "keybinds/action_argument.hpp"
#include "keybinds/keybind_action.hpp"
#include "keybinds/neighbour_enums.hpp"

namespace halvoren {

struct ActionSpec {
    std::string_view name;
    std::string_view usage; // empty for actions without argument
    std::string_view description;
    KeybindAction id;
    ActionArgKind kind;
};

// Every row, sorted by name in byte order.
std::span<const ActionSpec> actionSpecs();
// The row of exactly that (case-sensitive) name, or null.
const ActionSpec* findActionSpec(std::string_view name);
// The row of an id, or null.
const ActionSpec* findActionSpec(KeybindAction id);

// "scrolling", "dwindle", "master", "stacking"; "scrolling" for any other value.
std::string_view layoutModeName(LayoutMode mode);
std::optional<LayoutMode> layoutModeNamed(std::string_view name);

// Mouse buttons that can be bound, by case-insensitive name; 0 for none.
uint32_t mouseButtonFromName(std::string_view name);
// "MouseLeft" .. "MouseForward" for 272..276, null otherwise.
const char* mouseButtonName(unsigned code);
// Folds BTN_FORWARD onto BTN_EXTRA and BTN_BACK onto BTN_SIDE.
unsigned canonicalMouseButton(unsigned code);

} // namespace halvoren
