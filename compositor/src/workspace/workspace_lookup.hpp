#pragma once
// The workspace a window rule's "default_output" and "default_workspace"
// name: on the named output (else the given group's), by 1-based position
// or by name; a dynamic group grows to hold it.

namespace halvoren {

class Server;
class Workspace;
class WorkspaceGroup;
struct WindowRule;

WorkspaceGroup* windowRuleWorkspaceGroup(Server& server, const WindowRule& rule, WorkspaceGroup* current);
// Null when the rule names no workspace or the workspace cannot be had.
Workspace* windowRuleWorkspace(WorkspaceGroup* group, const WindowRule& rule);

} // namespace halvoren
