#pragma once
// Window rules that send a window into a scratchpad when it maps or its
// rules change.

#include <string_view>

namespace halvoren {

class Server;
class View;

// Admits the window, hidden unless its scratchpad is shown, into the named
// scratchpad; true when it is a member afterwards.
bool admitByWindowRule(Server& server, View& view, std::string_view name);

} // namespace halvoren
