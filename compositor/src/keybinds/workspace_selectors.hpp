#pragma once
// The lookups behind the workspace and output actions: the output in a
// direction or next in the spatial cycle, the output a user-written word
// means, the workspace a selector means and a workspace's neighbour. None of
// them changes anything; failures come back as the text the action reports.

#include <cstddef>
#include <expected>
#include <string>

namespace halvoren {

class Output;
class Server;
class Workspace;
class WorkspaceGroup;
struct WorkspaceArg;

// The output under the pointer, else the first lit one; null without one.
Output* currentOutput(Server& server);

// The neighbour `step` places from `index`; wraps past either end only when
// the output's rule enables cyclic workspaces.
Workspace* stepWorkspace(WorkspaceGroup& group, size_t index, int step);

// Puts the pointer in the middle of the output's usable area.
void warpToOutputCenter(Server& server, Output& output);

// A connector name (any letter case) or a descriptor that only one output
// has; disabled outputs count.
std::expected<Output*, std::string> resolveOutputSelector(Server& server, const std::string& selector);

// The output in a wlr_direction from the current one, or the one `step`
// places on in the spatial cycle. Null with the reason in `*error`.
Output* adjacentOutput(Server& server, int direction, std::string* error);
Output* cycledOutput(Server& server, int step, std::string* error);

// The workspace an action's selector designates.
std::expected<Workspace*, std::string> resolveWorkspaceSelector(Server& server, const WorkspaceArg& arg);

} // namespace halvoren
