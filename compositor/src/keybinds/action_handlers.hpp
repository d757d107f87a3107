#pragma once
// The table through which the server finds the handler of an action. Each
// group of actions lives in its own file and fills its slots through one
// registration function; the table is built once from all of them.

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "keybinds/keybind_action.hpp"

namespace halvoren {

class Server;
struct ActionSpec;
struct Keybind;

// Runs the binding's action. False lets the triggering key or button reach
// the client; `error` (may be null) receives the reason of a failure.
using ActionHandler = bool (*)(Server& server, const Keybind& binding, std::string* error);

// What the server answers for an action whose slot is empty.
inline constexpr std::string_view kNoHandlerError = "action has no handler";

// One slot of the table: the action and its handler.
struct ActionSlot {
    KeybindAction id;
    ActionHandler handler;
};

// Slot i holds the handler of action id i; slot 0 stays empty.
class ActionHandlerTable {
public:
    // Fills the slots; an id outside the catalogue or a slot filled a second
    // time is remembered as a clash and leaves the slot as it was.
    void add(std::span<const ActionSlot> slots);
    void add(KeybindAction id, ActionHandler handler);

    ActionHandler at(KeybindAction id) const;
    std::span<const ActionHandler> slots() const { return slots_; }
    const std::vector<KeybindAction>& clashes() const { return clashes_; }

private:
    std::array<ActionHandler, kActionCount + 1> slots_{};
    std::vector<KeybindAction> clashes_;
};

// The registration function of every group of actions. Each lives in the
// file of its handlers.
void registerSessionActions(ActionHandlerTable& table);       // session_actions.cpp
void registerOverlayActions(ActionHandlerTable& table);       // overlay_actions.cpp
void registerFocusActions(ActionHandlerTable& table);         // focus_actions.cpp
void registerArrangementActions(ActionHandlerTable& table);   // arrangement_actions.cpp
void registerExtentActions(ActionHandlerTable& table);        // extent_actions.cpp
void registerWindowStateActions(ActionHandlerTable& table);   // window_state_actions.cpp
void registerOutputActions(ActionHandlerTable& table);        // output_actions.cpp
void registerEffectActions(ActionHandlerTable& table);        // effect_actions.cpp
void registerWorkspaceActions(ActionHandlerTable& table);     // workspace_actions.cpp
void registerOutputFocusActions(ActionHandlerTable& table);   // output_focus_actions.cpp
void registerWorkspaceSwapActions(ActionHandlerTable& table); // workspace_swap_actions.cpp
void registerKeyboardActions(ActionHandlerTable& table);      // keyboard_actions.cpp
void registerScreenCastActions(ActionHandlerTable& table);    // screencast_actions.cpp
void registerScratchpadActions(ActionHandlerTable& table);    // scratchpad_actions.cpp
void registerOverviewActions(ActionHandlerTable& table);      // overview_actions.cpp

// The table of the running compositor, built on first use.
const ActionHandlerTable& actionHandlerTable();

// The handler of an id; null for 0, ids past the catalogue and empty slots.
ActionHandler actionHandlerFor(KeybindAction id);

// The catalogue and the handler table agree: every catalogue id appears once
// and has a handler, and every id is in the catalogue.
bool actionRegistryComplete();
// The same check over given tables (slot i holds the handler of id i).
bool actionRegistryComplete(std::span<const ActionSpec> specs, std::span<const ActionHandler> handlers);

// The catalogue's actions whose slot is empty, in id order.
std::vector<KeybindAction> actionsWithoutHandler();
std::vector<KeybindAction> actionsWithoutHandler(std::span<const ActionSpec> specs,
                                                 std::span<const ActionHandler> handlers);

} // namespace halvoren
