#pragma once
// Handlers of the session actions that run programs, switch submaps and
// show or hide the pointer.

#include <string>

namespace halvoren {

class Server;
struct Keybind;

bool actionSpawn(Server& server, const Keybind& binding, std::string* error);
bool actionSubmap(Server& server, const Keybind& binding, std::string* error);
bool actionCursorShow(Server& server, const Keybind& binding, std::string* error);
bool actionCursorHide(Server& server, const Keybind& binding, std::string* error);

} // namespace halvoren
