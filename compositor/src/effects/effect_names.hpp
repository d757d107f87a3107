#pragma once
// The words of effect kinds and pool selection policies, and the lookups of
// presets and pools by name.

#include <optional>
#include <string_view>

#include "config/effects_config.hpp"

namespace halvoren {

// Exact, case-sensitive.
std::optional<EffectKind> parseEffectKind(std::string_view text);
// "effect" for a value outside the five kinds.
std::string_view effectKindName(EffectKind kind);

std::optional<EffectSelectionPolicy> parseEffectSelectionPolicy(std::string_view text);
// "unused_first" for a value outside the three policies.
std::string_view effectSelectionPolicyName(EffectSelectionPolicy policy);

// The first preset (or pool) of exactly that name, or null.
const EffectPreset* findEffectPreset(const Effects& effects, std::string_view name);
const EffectPool* findEffectPool(const Effects& effects, std::string_view name);

} // namespace halvoren
