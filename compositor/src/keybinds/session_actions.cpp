#include "keybinds/session_actions.hpp"

#include <variant>

#include "keybinds/keybind.hpp"
#include "server/server.hpp"

namespace halvoren {

bool actionSpawn(Server& server, const Keybind& binding, std::string*) {
    const auto* spawn = std::get_if<SpawnArg>(&binding.argument);
    server.spawn(spawn ? spawn->command.c_str() : "", nullptr, true);
    return true;
}

bool actionSubmap(Server& server, const Keybind& binding, std::string*) {
    const auto* submap = std::get_if<SubmapArg>(&binding.argument);
    if (!submap) return false;
    if (submap->name == "reset") {
        if (server.submapStack().empty()) return false;
        server.popSubmap();
        return true;
    }
    server.pushSubmap(submap->name);
    return true;
}

} // namespace halvoren
