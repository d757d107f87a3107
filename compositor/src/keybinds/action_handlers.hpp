#pragma once
// The table through which the server finds the handler of an action.

#include <span>
#include <string>
#include <string_view>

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

// The handler of an id; null for 0, ids past the catalogue and empty slots.
ActionHandler actionHandlerFor(KeybindAction id);

// The catalogue and the handler table agree: every catalogue id appears once
// and has a handler, and every id is in the catalogue.
bool actionRegistryComplete();
// The same check over given tables (slot i holds the handler of id i).
bool actionRegistryComplete(std::span<const ActionSpec> specs, std::span<const ActionHandler> handlers);

} // namespace halvoren
