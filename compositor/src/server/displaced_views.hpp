#pragma once
// Where the windows of an output that goes dark are put.

namespace halvoren {

class Output;
class Server;

// Moves every window of `from`'s workspaces to the active workspace of
// `to`; with no destination the windows stay where they are.
void reassignOutputViews(Server& server, Output& from, Output* to);

} // namespace halvoren
