#pragma once
// Action requests: the JSON form of a binding's action and argument, written
// by the client and read back by the server.

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "keybinds/keybind.hpp"

namespace halvoren {

// {"cmd":"action","action":name, argument members}; just {"cmd":"action"}
// for a binding without a catalogued action.
nlohmann::json actionRequest(const Keybind& binding);

// The binding a request asks for, with its argument checked again; nothing
// with the reason in `error` when the request does not describe one.
std::optional<Keybind> actionFromRequest(const nlohmann::json& request, std::string& error);

} // namespace halvoren
