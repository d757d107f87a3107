// The table from action ids to handlers, built once from every group's registration.

#include "keybinds/action_handlers.hpp"

#include <algorithm>

#include "keybinds/action_catalogue.hpp"

namespace halvoren {
namespace {

// The groups whose handlers exist. A group not yet built leaves its slots
// empty and the server answers kNoHandlerError for them.
using Registration = void (*)(ActionHandlerTable&);
// Registration runs in this order, and a slot keeps the first handler it receives. If two groups
// claim the same id, the group listed earlier wins and the later claim is recorded as a clash.
constexpr Registration kActionGroups[] = {
    registerSessionActions,    registerOverlayActions,     registerFocusActions,         registerArrangementActions,
    registerExtentActions,     registerWindowStateActions, registerOutputActions,        registerEffectActions,
    registerWorkspaceActions,  registerOutputFocusActions, registerWorkspaceSwapActions, registerKeyboardActions,
    registerScreenCastActions, registerScratchpadActions,  registerOverviewActions,
};

ActionHandlerTable buildActionHandlers() {
    ActionHandlerTable table;
    for (Registration registration : kActionGroups) registration(table);
    return table;
}

} // namespace

void ActionHandlerTable::add(std::span<const ActionSlot> slots) {
    for (const ActionSlot& slot : slots) add(slot.id, slot.handler);
}

void ActionHandlerTable::add(KeybindAction id, ActionHandler handler) {
    const auto index = static_cast<uint32_t>(id);
    // The range tests come before the slot is read, because slots_ has kActionCount + 1 entries
    // and a larger index would read past its end. The highest id, kActionCount itself, is still a
    // valid index.
    if (index == 0 || index > kActionCount || slots_[index] != nullptr) {
        clashes_.push_back(id);
        return;
    }
    slots_[index] = handler;
}

ActionHandler ActionHandlerTable::at(KeybindAction id) const {
    const auto index = static_cast<uint32_t>(id);
    if (index == 0 || index > kActionCount) return nullptr;
    return slots_[index];
}

const ActionHandlerTable& actionHandlerTable() {
    // A function-local static is initialised on the first call, even when several threads arrive
    // together, and later calls return the same table.
    static const ActionHandlerTable kActionHandlers = buildActionHandlers();
    return kActionHandlers;
}

ActionHandler actionHandlerFor(KeybindAction id) { return actionHandlerTable().at(id); }

bool actionRegistryComplete(std::span<const ActionSpec> specs, std::span<const ActionHandler> handlers) {
    std::vector<bool> seen(kActionCount + 1, false);
    for (const auto& spec : specs) {
        auto id = static_cast<uint32_t>(spec.id);
        if (id == 0 || id > kActionCount || seen[id]) return false;
        // The handlers come in as a span of any length, so an id past its end counts as having no
        // handler.
        if (id >= handlers.size() || handlers[id] == nullptr) return false;
        seen[id] = true;
    }
    // The first loop judges only ids that the specs mention; this one finds ids the catalogue
    // leaves out.
    for (uint32_t id = 1; id <= kActionCount; ++id)
        if (!seen[id]) return false;
    return true;
}

bool actionRegistryComplete() {
    // Clashes need their own test: a second registration leaves the first handler in place, so the
    // slots alone would still look complete.
    return actionHandlerTable().clashes().empty() &&
           actionRegistryComplete(actionSpecs(), actionHandlerTable().slots());
}

std::vector<KeybindAction> actionsWithoutHandler(std::span<const ActionSpec> specs,
                                                 std::span<const ActionHandler> handlers) {
    std::vector<KeybindAction> missing;
    for (const auto& spec : specs) {
        const auto id = static_cast<uint32_t>(spec.id);
        if (id >= handlers.size() || handlers[id] == nullptr) missing.push_back(spec.id);
    }
    // The specs may come in any order; sorting compares the enum values, which gives id order.
    std::sort(missing.begin(), missing.end());
    return missing;
}

std::vector<KeybindAction> actionsWithoutHandler() {
    return actionsWithoutHandler(actionSpecs(), actionHandlerTable().slots());
}

} // namespace halvoren
