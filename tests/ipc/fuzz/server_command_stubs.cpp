// The fuzzed server runs without a compositor (its host has no Server), so
// the command handlers that work on the compositor's state are never called;
// these definitions only satisfy the command table's references to them.

#include <nlohmann/json.hpp>

#include "ipc/ipc_handlers.hpp"

namespace halvoren {

namespace {
nlohmann::json unreachable() { return {{"err", "no compositor"}}; }
} // namespace

nlohmann::json IpcCommands::outputCreate(Server&, std::span<const std::string>) { return unreachable(); }
nlohmann::json IpcCommands::outputDestroy(Server&, std::span<const std::string>) { return unreachable(); }

} // namespace halvoren
