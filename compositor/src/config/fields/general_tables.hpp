#pragma once
// The root entries of the palette, general, appearance, overview, hot-corner,
// environment, event, workspace-setting and screencast tables.

#include "config/registry.hpp"

namespace halvoren {

registry::Field<Config> colorsTable();
registry::Field<Config> appearanceTable();
registry::Field<Config> overviewTable();
registry::Field<Config> hotCornersTable();
registry::Field<Config> generalTable();
registry::Field<Config> environmentTable();
registry::Field<Config> eventsTable();
registry::Field<Config> workspaceSettingsTable();
registry::Field<Config> screencastTable();

} // namespace halvoren
