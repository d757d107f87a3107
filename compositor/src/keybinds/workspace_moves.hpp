#pragma once
// Moving windows between workspaces for the workspace and output actions:
// one window, the focused column with its shape, and the focused window to
// another output's shown workspace.

#include <string>

namespace halvoren {

class Output;
class Server;
class View;
class Workspace;

// With `follow` the target is shown and the window focused; otherwise focus
// stays where it was.
void moveViewToWorkspace(Server& server, View& view, Workspace& target, bool follow);
void moveFocusedColumnToWorkspace(Server& server, Workspace& target);
void moveFocusedWindowToOutput(Server& server, Output& output, std::string* error);

// The pointer follows a window that was moved: onto it with follows_focus,
// else to the middle of its output when that is not the current one.
void followWarp(Server& server, View& view);

} // namespace halvoren
