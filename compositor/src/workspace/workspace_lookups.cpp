// Which workspace a configured name designates. Every output has its own
// workspaces and the workspaces of an unplugged output live on as stand-ins
// elsewhere, so one name can mean several workspaces; the lookup picks one or
// says why it cannot.

#include <format>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "app/text_format.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "workspace/displaced_workspace.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

std::string ambiguity(std::string_view name, std::string_view outputName) {
    std::string text = formatText("ambiguous workspace: {}", name);
    if (!outputName.empty()) text += formatText(" on output {}", outputName);
    return text + " (qualify with --output <output>; displaced names accept their original output)";
}

// Exact match on declared names only. The resolver asks this after workspaceNamed has returned
// null, so true means the group does hold the name but would not settle on one workspace, which is
// reported as ambiguous and not as unknown.
bool hasDeclared(const WorkspaceGroup& group, std::string_view name) {
    for (const auto& workspace : group.workspaces)
        if (workspace->declared && workspace->name == name) return true;
    return false;
}

bool takesPart(const Output& output) { return output.wlrOutput && output.wlrOutput->enabled && output.workspaceGroup; }

} // namespace

// Without an output name, the groups of all enabled outputs are searched. With one, a current
// output of that name decides alone, and displaced workspaces are tried only when no such output
// is found.
std::expected<Workspace*, std::string> Server::resolveNamedWorkspace(std::string_view name, WorkspaceGroup* preferred,
                                                                     std::string_view outputName) const {
    if (outputName.empty()) {
        Workspace* candidate = nullptr;
        Workspace* preferredAnswer = nullptr;
        bool ambiguous = false;
        for (const auto& output : outputs) {
            if (!takesPart(*output)) continue;
            WorkspaceGroup& group = *output->workspaceGroup;
            Workspace* answer = group.workspaceNamed(name);
            if (&group == preferred) preferredAnswer = answer;
            if (answer) {
                if (candidate)
                    ambiguous = true;
                else
                    candidate = answer;
            } else if (hasDeclared(group, name)) {
                // A group that declares the name but gives no answer makes the whole lookup
                // ambiguous, even if exactly one other output has a clear candidate.
                ambiguous = true;
            }
        }
        if (ambiguous) {
            // The preferred group only breaks ties. If two outputs both answer to "web", the
            // preferred one's workspace wins; if a single other output has it, that one is
            // returned although the preferred group lacks it.
            if (preferredAnswer) return preferredAnswer;
            return std::unexpected(ambiguity(name, {}));
        }
        if (candidate) return candidate;
        return std::unexpected(formatText("unknown workspace: {}", name));
    }
    if (Output* output = outputFromName(outputName)) {
        if (!output->workspaceGroup)
            return std::unexpected(formatText("output has no workspace group: {}", outputName));
        if (Workspace* found = output->workspaceGroup->workspaceNamed(name)) return found;
        if (hasDeclared(*output->workspaceGroup, name)) return std::unexpected(ambiguity(name, outputName));
        return std::unexpected(formatText("unknown workspace on output {}: {}", outputName, name));
    }
    // Stand-ins of an output that is gone still answer to its name.
    Workspace* candidate = nullptr;
    for (const auto& output : outputs) {
        if (!takesPart(*output)) continue;
        for (const auto& workspace : output->workspaceGroup->workspaces) {
            if (!workspace->declared || workspace->name != name || !workspace->displaced) continue;
            const DisplacedWorkspace& record = *workspace->displaced;
            // The record keeps name, make, model and serial of the original output, so the given
            // name is matched against that whole identity. A match value of 0 means no match.
            const OutputIdentity origin{record.originName, record.originMake, record.originModel, record.originSerial};
            if (outputNameMatch(origin, outputName) == 0) continue;
            if (candidate) return std::unexpected(ambiguity(name, outputName));
            candidate = workspace.get();
        }
    }
    if (candidate) return candidate;
    return std::unexpected(formatText("unknown output: {}", outputName));
}

} // namespace halvoren
