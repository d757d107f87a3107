#pragma once
// Handlers of the session actions that run programs and switch submaps.

#include <string>

namespace halvoren {

class Server;
struct Keybind;

bool actionSpawn(Server& server, const Keybind& binding, std::string* error);
bool actionSubmap(Server& server, const Keybind& binding, std::string* error);

} // namespace halvoren
