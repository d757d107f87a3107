// Handlers of the session actions: spawning programs, switching submaps, showing and hiding the pointer.

#include "keybinds/session_actions.hpp"

#include <variant>

#include "input/cursor.hpp"
#include "keybinds/action_handlers.hpp"
#include "keybinds/keybind.hpp"
#include "server/server.hpp"

namespace halvoren {

// Forwards the session actions to the Server and its cursor, and registers them through one table.
// None of the handlers fills the error text; only the submap handler can return false.
bool actionSpawn(Server& server, const Keybind& binding, std::string*) {
    const auto* spawn = std::get_if<SpawnArg>(&binding.argument);
    server.spawn(spawn ? spawn->command.c_str() : "", nullptr, true);
    return true;
}

// False both when the binding carries no submap argument and when enterSubmap returns false.
bool actionSubmap(Server& server, const Keybind& binding, std::string*) {
    const auto* submap = std::get_if<SubmapArg>(&binding.argument);
    return submap && server.enterSubmap(submap->name);
}

// The server may have no cursor; the action then does nothing and still returns true, as does
// hiding.
bool actionCursorShow(Server& server, const Keybind&, std::string*) {
    if (server.cursor) server.cursor->noteActivity();
    return true;
}

bool actionCursorHide(Server& server, const Keybind&, std::string*) {
    if (server.cursor) server.cursor->hideCursor();
    return true;
}

namespace {

constexpr ActionSlot kSessionActions[] = {
    {KeybindAction::Spawn, actionSpawn},
    {KeybindAction::Submap, actionSubmap},
    {KeybindAction::CursorShow, actionCursorShow},
    {KeybindAction::CursorHide, actionCursorHide},
};

} // namespace

void registerSessionActions(ActionHandlerTable& table) { table.add(kSessionActions); }

} // namespace halvoren
