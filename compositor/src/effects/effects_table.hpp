#pragma once
// The [effects] table: default effects per target, the frame-rate cap, two
// switches, and the preset and pool tables.

#include <string_view>

#include <toml++/impl/forward_declarations.hpp>

#include "config/effects_config.hpp"
#include "config/registry.hpp"

namespace halvoren {

registry::Field<Config> effectsTable();
const registry::Fields<Effects>& effectsFields();

// True when `name` may name a preset or pool; otherwise warns why at
// `region`, naming the table by `path`.
bool validEffectName(std::string_view name, const std::string& path, const toml::source_region& region);

} // namespace halvoren
