#pragma once
// What the output rules, the layout table and the [[workspace]] rules give
// one output and each of its workspaces. Pointers returned point into the
// Config and stay valid until it is replaced.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_enums.hpp"
#include "config/workspace_targets.hpp"
#include "layout/layout_config.hpp"
#include "output/output_identity.hpp"

namespace halvoren {

struct Config;
struct OutputRule;

struct ResolvedWorkspace {
    std::string name;
    bool declared = false; // named by the configuration, not numbered
    ResolvedLayoutConfig layout;
};

struct ResolvedWorkspaces {
    bool dynamic = false;
    uint64_t dropped = 0; // named workspaces that did not fit
    std::vector<ResolvedWorkspace> workspaces;
};

// The selected rule's axis; vertical without a rule.
WorkspaceAxis resolveWorkspaceAxis(const Config& config, const OutputIdentity& identity);
// The selected rule's min_workspaces; 1 without a rule or below 1.
uint64_t resolveDynamicWorkspaceMinimum(const Config& config, const OutputIdentity& identity);

// The layout and appearance tables alone.
ResolvedLayoutConfig resolveGlobalLayout(const Config& config);
// The workspace at slot `index` (from 0) of the output, with or without a name.
ResolvedLayoutConfig resolveWorkspaceLayout(const Config& config, const OutputIdentity& identity, std::string_view name,
                                            uint64_t index);
ResolvedLayoutConfig resolveUnnamedWorkspaceLayout(const Config& config, const OutputIdentity& identity,
                                                   uint64_t index);

// The workspaces the output starts with, in order.
ResolvedWorkspaces resolveWorkspacesForOutput(const Config& config, const OutputIdentity& identity);

// The one output rule with fixed workspaces that has the slot (from 0) or
// the name; null when none or more than one has it.
const OutputRule* uniqueFixedWorkspaceOwner(const Config& config, uint64_t index);
const OutputRule* uniqueFixedWorkspaceOwner(const Config& config, std::string_view name);

} // namespace halvoren
