#pragma once
// The groups under which the cheatsheet and the action listing show actions.

#include <cstdint>
#include <span>

#include "keybinds/keybind_action.hpp"

namespace halvoren {

enum class Group : uint32_t {
    Apps = 0,
    Screencasting = 1,
    Focus = 2,
    MoveAndSize = 3,
    Windows = 4,
    Scratchpad = 5,
    Workspaces = 6,
    Overview = 7,
    System = 8,
};

// The group's title, or null for a value that is no group.
const char* groupTitle(Group group);
// The group of an action; System for ids outside the catalogue.
Group groupForAction(KeybindAction action);
// The nine groups in display order.
std::span<const Group> fixedGroupOrder();

} // namespace halvoren
