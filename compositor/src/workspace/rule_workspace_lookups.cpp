// The output and workspace that a window rule's default_output and default_workspace designate.

#include "workspace/rule_workspace_lookups.hpp"

#include "config/config_store.hpp"
#include "config/rule_records.hpp"
#include "config/workspace_resolution.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {

// Both lookups try the rule's selectors in a fixed precedence and end in a fallback instead of an
// error. For the group, a workspace name comes first, then the output, then a workspace number;
// the second lookup then searches for the workspace within the group it is given.
WorkspaceGroup* windowRuleWorkspaceGroup(Server& server, const std::optional<std::string>& output,
                                         const std::optional<WorkspaceSelector>& workspace, WorkspaceGroup* fallback) {
    const std::string outputName = output.value_or("");
    Output* named = outputName.empty() ? nullptr : server.outputFromName(outputName);
    // A name that resolves decides the group, even against the output's own; the output counts
    // only when the name resolves to nothing.
    if (const auto* name = workspace ? std::get_if<WorkspaceName>(&*workspace) : nullptr) {
        if (auto resolved = server.resolveNamedWorkspace(name->name, fallback, outputName)) return (*resolved)->group;
        return named && named->workspaceGroup ? named->workspaceGroup.get() : fallback;
    }
    if (!outputName.empty()) return named && named->workspaceGroup ? named->workspaceGroup.get() : fallback;
    if (const auto* index = workspace ? std::get_if<WorkspaceIndex>(&*workspace) : nullptr) {
        if (index->index < 1) return fallback;
        // Rules count workspaces from 1 and the lookup from 0, so 3 asks for the owner of 2.
        // Smaller numbers have already returned.
        const OutputRule* owner = uniqueFixedWorkspaceOwner(config(), index->index - 1);
        Output* found = owner ? server.outputFromName(owner->name) : nullptr;
        return found && found->workspaceGroup ? found->workspaceGroup.get() : fallback;
    }
    return fallback;
}

Workspace* windowRuleWorkspace(Server& server, WorkspaceGroup* group, const std::optional<std::string>& output,
                               const std::optional<WorkspaceSelector>& workspace) {
    if (!group) return nullptr;
    Workspace* fallback = group->active;
    if (!workspace) return fallback;
    if (const auto* index = std::get_if<WorkspaceIndex>(&*workspace)) {
        Workspace* found = index->index >= 1 ? group->workspaceAtClamped(index->index - 1) : nullptr;
        return found ? found : fallback;
    }
    const std::string& name = std::get<WorkspaceName>(*workspace).name;
    if (output && !output->empty()) {
        auto resolved = server.resolveNamedWorkspace(name, group, *output);
        // The name may resolve to a workspace of another group; that one is turned down, so the
        // result stays within the given group.
        return resolved && (*resolved)->group == group ? *resolved : fallback;
    }
    Workspace* found = group->workspaceNamed(name);
    return found ? found : fallback;
}

} // namespace halvoren
