#pragma once
// Where a window rule's default_output and default_workspace put a window:
// the workspace group, then the workspace in it. Both fall back to what the
// caller would use without a rule.

#include <optional>
#include <string>

#include "keybinds/action_argument.hpp"

namespace halvoren {

class Server;
class Workspace;
class WorkspaceGroup;

// The group the rule points at; `fallback` (may be null) when it points at
// nothing that is there.
WorkspaceGroup* windowRuleWorkspaceGroup(Server& server, const std::optional<std::string>& output,
                                         const std::optional<WorkspaceSelector>& workspace, WorkspaceGroup* fallback);

// The workspace of the group the rule names; the group's active workspace
// when it names none or one that is not there. Null without a group.
Workspace* windowRuleWorkspace(Server& server, WorkspaceGroup* group, const std::optional<std::string>& output,
                               const std::optional<WorkspaceSelector>& workspace);

} // namespace halvoren
