#pragma once
// Whether a [[workspace]] rule designates a workspace that can exist, given
// the workspace inventories the output rules declare.

namespace halvoren {

struct Config;
struct WorkspaceConfig;

bool workspaceRuleTargetExists(const Config& config, const WorkspaceConfig& rule);

} // namespace halvoren
