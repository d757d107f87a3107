// The fuzz host serves no compositor (its server() is null), so the command
// and action handlers that read one are never reached; these stand-ins only
// satisfy the links of the command and handler tables.

#include <nlohmann/json.hpp>

#include "ipc/ipc_handlers.hpp"
#include "keybinds/output_actions.hpp"
#include "keybinds/session_actions.hpp"

namespace halvoren {

nlohmann::json IpcCommands::windows(Server&, std::span<const std::string>) { return {{"err", "no compositor"}}; }
nlohmann::json IpcCommands::focusedWindow(Server&, std::span<const std::string>) { return {{"err", "no compositor"}}; }
nlohmann::json IpcCommands::workspaces(Server&, std::span<const std::string>) { return {{"err", "no compositor"}}; }
nlohmann::json IpcCommands::submap(Server&, std::span<const std::string>) { return {{"err", "no compositor"}}; }
nlohmann::json IpcCommands::outputs(Server&, std::span<const std::string>) { return {{"err", "no compositor"}}; }
nlohmann::json IpcCommands::tearing(Server&, std::span<const std::string>) { return {{"err", "no compositor"}}; }
nlohmann::json IpcCommands::layers(Server&, std::span<const std::string>) { return {{"err", "no compositor"}}; }
nlohmann::json IpcCommands::outputCreate(Server&, std::span<const std::string>) { return {{"err", "no compositor"}}; }
nlohmann::json IpcCommands::outputDestroy(Server&, std::span<const std::string>) { return {{"err", "no compositor"}}; }
bool actionSpawn(Server&, const Keybind&, std::string*) { return false; }
bool actionSubmap(Server&, const Keybind&, std::string*) { return false; }
template <OutputEnableAction Action>
bool actionOutputEnablement(Server&, const Keybind&, std::string*) {
    return false;
}
template <bool On>
bool actionDpms(Server&, const Keybind&, std::string*) {
    return false;
}
template bool actionOutputEnablement<OutputEnableAction::Disable>(Server&, const Keybind&, std::string*);
template bool actionOutputEnablement<OutputEnableAction::Enable>(Server&, const Keybind&, std::string*);
template bool actionOutputEnablement<OutputEnableAction::Toggle>(Server&, const Keybind&, std::string*);
template bool actionDpms<false>(Server&, const Keybind&, std::string*);
template bool actionDpms<true>(Server&, const Keybind&, std::string*);

} // namespace halvoren
