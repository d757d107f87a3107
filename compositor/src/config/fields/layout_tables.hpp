#pragma once
// The root entries of the layout options [layout] and of the workspace rules
// [[workspace]], the key lists they share (the layout keys, with plain values
// in [layout] and optional overrides in a workspace rule), and the choice
// tables and value readers of the layout keys.

#include <optional>
#include <string>
#include <vector>

#include <toml++/impl/forward_declarations.hpp>

#include "config/registry.hpp"

namespace halvoren {

struct WorkspaceConfig;

registry::Field<Config> layoutTable();
registry::Field<Config> workspaceRulesTable();

// The layout keys over Config::Layout or over WorkspaceLayoutOverrides.
template <typename T>
const registry::Fields<T>& layoutFields();
// The keys of one [[workspace]] entry.
const registry::Fields<WorkspaceConfig>& workspaceFields();

const std::vector<registry::Choice<LayoutMode>>& layoutModes();
const std::vector<registry::Choice<ClientMaximize>>& clientMaximizeModes();
const std::vector<registry::Choice<FullscreenExitScope>>& fullscreenExitScopes();
// Also the column display of window rules.
const std::vector<registry::Choice<ColumnDisplay>>& columnDisplays();

// A non-empty array of numbers, each clamped to 0.1..4.0, sorted; nothing
// (after a warning) for anything else.
std::optional<std::vector<double>> parseExtentPresets(const toml::node& node, const std::string& path);
// One scope name, or an array of names whose bits are joined.
std::optional<FullscreenExitScope> parseFullscreenExitScope(const toml::node& node, const std::string& path);
// The names of a scope as the schema shows them: ["all"] for every kind.
registry::Json fullscreenExitScopeJson(FullscreenExitScope scope);

} // namespace halvoren
