#pragma once
// The lookups that turn a window id of a binding or a control request into
// a window, and the workspace the window actions work on.

#include <expected>
#include <string>
#include <string_view>

namespace halvoren {

class Server;
class View;
class Workspace;

// The first mapped window, most recently focused first and dialogs
// included, whose foreign-toplevel identifier is exactly `windowId`; else
// the error "unknown window: <id>".
std::expected<View*, std::string> viewByForeignIdentifier(Server& server, std::string_view windowId);
// The placement root of that window; for an empty id the placement root of
// the focused window, or null when nothing is focused.
std::expected<View*, std::string> placementTarget(Server& server, std::string_view windowId);
// The active workspace, unless a scratchpad holds focus.
Workspace* windowActionWorkspace(Server& server);

} // namespace halvoren
