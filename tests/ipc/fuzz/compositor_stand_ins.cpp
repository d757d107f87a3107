// The fuzz host serves no compositor (it runs no table command), so the
// command and action handlers that read one are never reached; these
// stand-ins only satisfy the links of the command and handler tables.

#include <nlohmann/json.hpp>

#include "ipc/ipc_handlers.hpp"
#include "keybinds/action_handlers.hpp"
#include "keybinds/session_actions.hpp"

namespace halvoren {

// The nested braces build a JSON object with the single member `err`, because nlohmann::json turns
// a list of pairs that start with a string into an object. Neither the server nor the arguments
// are read. As these are member definitions, a changed signature in the header stops this file
// from compiling until it is changed here too.
nlohmann::json IpcCommands::windows(Server&, std::span<const std::string>) { return {{"err", "no compositor"}}; }
nlohmann::json IpcCommands::focusedWindow(Server&, std::span<const std::string>) { return {{"err", "no compositor"}}; }
nlohmann::json IpcCommands::workspaces(Server&, std::span<const std::string>) { return {{"err", "no compositor"}}; }
nlohmann::json IpcCommands::submap(Server&, std::span<const std::string>) { return {{"err", "no compositor"}}; }
nlohmann::json IpcCommands::outputs(Server&, std::span<const std::string>) { return {{"err", "no compositor"}}; }
nlohmann::json IpcCommands::tearing(Server&, std::span<const std::string>) { return {{"err", "no compositor"}}; }
nlohmann::json IpcCommands::color(Server&, std::span<const std::string>) { return {{"err", "no compositor"}}; }
nlohmann::json IpcCommands::layers(Server&, std::span<const std::string>) { return {{"err", "no compositor"}}; }
nlohmann::json IpcCommands::effects(Server&, std::span<const std::string>) { return {{"err", "no compositor"}}; }
nlohmann::json IpcCommands::keyboardLayouts(Server&, std::span<const std::string>) {
    return {{"err", "no compositor"}};
}
nlohmann::json IpcCommands::outputCreate(Server&, std::span<const std::string>) { return {{"err", "no compositor"}}; }
nlohmann::json IpcCommands::outputDestroy(Server&, std::span<const std::string>) { return {{"err", "no compositor"}}; }
nlohmann::json IpcCommands::configReplace(Server&, std::span<const std::string>) { return {{"err", "no compositor"}}; }
nlohmann::json IpcCommands::inputCapturePermissions(Server&, std::span<const std::string>) {
    return {{"err", "no compositor"}};
}
nlohmann::json IpcCommands::inputCaptureRevoke(Server&, std::span<const std::string>) {
    return {{"err", "no compositor"}};
}
// Reports failure without writing to the error string, so a caller gets no reason from it.
bool actionSpawn(Server&, const Keybind&, std::string*) { return false; }
bool actionSubmap(Server&, const Keybind&, std::string*) { return false; }

// The window action groups would pull in the whole compositor; only the
// session group keeps its slots.
void registerSessionActions(ActionHandlerTable& table) {
    // These two actions get an entry in the table, but the handlers behind them only return false.
    table.add(KeybindAction::Spawn, actionSpawn);
    table.add(KeybindAction::Submap, actionSubmap);
}
// The empty bodies leave the table as it is, so these groups contribute no handlers here. Each one
// is a free function: if its declaration changes, the old definition still compiles as a separate
// overload, and the mismatch shows only as an unresolved symbol at link time. A new group that the
// table's setup calls needs a definition here as well.
void registerOverlayActions(ActionHandlerTable&) {}
void registerFocusActions(ActionHandlerTable&) {}
void registerArrangementActions(ActionHandlerTable&) {}
void registerExtentActions(ActionHandlerTable&) {}
void registerWindowStateActions(ActionHandlerTable&) {}
void registerOutputActions(ActionHandlerTable&) {}
void registerEffectActions(ActionHandlerTable&) {}
void registerWorkspaceActions(ActionHandlerTable&) {}
void registerOutputFocusActions(ActionHandlerTable&) {}
void registerWorkspaceSwapActions(ActionHandlerTable&) {}
void registerKeyboardActions(ActionHandlerTable&) {}
void registerScreenCastActions(ActionHandlerTable&) {}
void registerScratchpadActions(ActionHandlerTable&) {}
void registerOverviewActions(ActionHandlerTable&) {}

} // namespace halvoren
