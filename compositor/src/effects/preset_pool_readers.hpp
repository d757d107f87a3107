#pragma once
// The readers of the effects.preset.<name> and effects.pool.<name> tables.

#include "config/effects_config.hpp"
#include "config/registry.hpp"

namespace halvoren {

class Section;

// Both walk the declarations of the load (in declaration order) and fetch
// each table by name from the free-form section over effects.preset or
// effects.pool.
void readEffectPresets(Section& section, Effects& effects, registry::ReadContext& context);
void readEffectPools(Section& section, Effects& effects, registry::ReadContext& context);

} // namespace halvoren
