/*
 * Places a window according to a rule in two steps: the rule's output name picks a workspace
 * group, then its index or name picks a workspace in that group. The second step accepts a null
 * group and passes the null on. It is more than a query, since a dynamic group gains workspaces
 * when the requested one is absent.
 */
#include "workspace/workspace_lookup.hpp"

#include <memory>
#include <string>
#include <variant>

#include "config/rule_records.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {

WorkspaceGroup* windowRuleWorkspaceGroup(Server& server, const WindowRule& rule, WorkspaceGroup* current) {
    if (rule.defaultOutput) {
        Output* output = server.outputFromName(*rule.defaultOutput);
        if (output && output->workspaceGroup) return output->workspaceGroup.get();
    }
    if (current) return current;
    Output* preferred = server.outputFromWlr(server.preferredOutput());
    return preferred ? preferred->workspaceGroup.get() : nullptr;
}

Workspace* windowRuleWorkspace(WorkspaceGroup* group, const WindowRule& rule) {
    if (!group) return nullptr;
    if (!rule.defaultWorkspace) return rule.defaultOutput ? group->active : nullptr;
    if (const auto* index = std::get_if<WorkspaceIndex>(&*rule.defaultWorkspace)) {
        if (index->index < 1) return nullptr;
        const size_t slot = index->index - 1;
        // Fills the gap one slot at a time: with two workspaces and index 4, "3" and "4" are
        // appended, then slot 3 is returned. A refused append ends the loop.
        while (group->dynamic && !group->workspaceAt(slot)) {
            const size_t next = group->workspaces.size();
            const std::string name = std::to_string(next + 1);
            if (!group->appendWorkspace(name, false, group->layoutForSlot(name, false, next))) break;
        }
        return group->workspaceAt(slot);
    }
    const std::string& name = std::get<WorkspaceName>(*rule.defaultWorkspace).name;
    if (Workspace* named = group->workspaceNamed(name)) return named;
    if (!group->dynamic) return nullptr;
    return group->appendWorkspace(name, true, group->layoutForSlot(name, true, group->workspaces.size()));
}

} // namespace halvoren
