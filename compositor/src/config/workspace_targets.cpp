// Whether a [[workspace]] rule designates a workspace that the output rules let exist.

#include "config/workspace_targets.hpp"

#include <algorithm>
#include <variant>

#include "config/config.hpp"
#include "output/output_rule.hpp"

namespace halvoren {
namespace {

// The output's fixed workspaces hold the rule's slot: an index within the
// count (or the number of names), or a name among the names.
bool fixedSlotHolds(const OutputRule& output, const WorkspaceConfig& rule) {
    const auto& inventory = *output.workspaces;
    if (rule.index) {
        uint64_t slots = std::holds_alternative<uint64_t>(inventory)
                             ? std::get<uint64_t>(inventory)
                             : std::get<std::vector<std::string>>(inventory).size();
        return *rule.index >= 1 && slots >= static_cast<uint64_t>(*rule.index);
    }
    const auto* names = std::get_if<std::vector<std::string>>(&inventory);
    return names && std::find(names->begin(), names->end(), rule.name) != names->end();
}

bool existsOnDynamicOutput(const WorkspaceConfig& rule) {
    if (rule.index) return *rule.index >= 1 && *rule.index <= kMaxWorkspacesPerOutput;
    return !rule.name.empty();
}

} // namespace

bool workspaceRuleTargetExists(const Config& config, const WorkspaceConfig& rule) {
    if (!rule.output.empty()) {
        const OutputRule* output = findOutputRuleNamed(config.output, rule.output);
        if (output && output->workspaces) return fixedSlotHolds(*output, rule);
        return existsOnDynamicOutput(rule);
    }
    if (existsOnDynamicOutput(rule)) return true;
    return std::ranges::any_of(
        config.output, [&](const OutputRule& output) { return output.workspaces && fixedSlotHolds(output, rule); });
}

} // namespace halvoren
