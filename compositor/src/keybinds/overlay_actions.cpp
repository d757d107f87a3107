// Handlers of the session actions that quit, reload the configuration and
// show or hide the keybinding cheatsheet.

#include <variant>

#include "config/config_store.hpp"
#include "keybinds/action_handlers.hpp"
#include "keybinds/keybind.hpp"
#include "server/server.hpp"
#include "ui/quit_confirm.hpp"

namespace halvoren {
namespace {

bool actionSessionQuit(Server& server, const Keybind& binding, std::string*) {
    const auto* quit = std::get_if<QuitArg>(&binding.argument);
    if ((quit && quit->skipConfirmation) || server.locked || !server.quitConfirm || server.quitConfirm->shown())
        server.requestSessionExit();
    else
        server.askToQuit();
    return true;
}

bool actionConfigReload(Server& server, const Keybind&, std::string*) {
    server.handleConfigReload(reloadConfig());
    return true;
}

constexpr ActionSlot kOverlayActions[] = {
    {KeybindAction::SessionQuit, actionSessionQuit},
    {KeybindAction::ConfigReload, actionConfigReload},
};

} // namespace

void registerOverlayActions(ActionHandlerTable& table) { table.add(kOverlayActions); }

} // namespace halvoren
