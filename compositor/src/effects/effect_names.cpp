// The words of effect kinds and pool policies, and the lookup of presets and pools by name.

#include "effects/effect_names.hpp"

#include <array>
#include <cstddef>

namespace halvoren {
namespace {

// Translates between configuration words and enumerators by position in a table, and finds presets
// and pools by a linear scan. The order of the words must therefore match the enumerator values.
constexpr std::array<std::string_view, 5> kKindNames = {"animation", "border", "window", "screen", "cursor"};
constexpr std::array<std::string_view, 3> kPolicyNames = {"unused_first", "round_robin", "random"};

// `E` cannot be deduced and must be given by the caller. "round_robin" is at index 1 and so yields
// the policy with value 1.
template <typename E, size_t N>
std::optional<E> indexOf(const std::array<std::string_view, N>& names, std::string_view text) {
    for (size_t i = 0; i < N; ++i)
        if (names[i] == text) return static_cast<E>(i);
    return std::nullopt;
}

} // namespace

std::optional<EffectKind> parseEffectKind(std::string_view text) { return indexOf<EffectKind>(kKindNames, text); }

std::string_view effectKindName(EffectKind kind) {
    // As an unsigned index a negative value becomes very large, so the one bound check covers both
    // ends.
    auto index = static_cast<size_t>(kind);
    return index < kKindNames.size() ? kKindNames[index] : "effect";
}

std::optional<EffectSelectionPolicy> parseEffectSelectionPolicy(std::string_view text) {
    return indexOf<EffectSelectionPolicy>(kPolicyNames, text);
}

std::string_view effectSelectionPolicyName(EffectSelectionPolicy policy) {
    auto index = static_cast<size_t>(policy);
    return index < kPolicyNames.size() ? kPolicyNames[index] : kPolicyNames[0];
}

// The result points into `effects.presets` and is invalidated when that list is changed or
// replaced.
const EffectPreset* findEffectPreset(const Effects& effects, std::string_view name) {
    for (const auto& preset : effects.presets)
        if (preset.name == name) return &preset;
    return nullptr;
}

const EffectPool* findEffectPool(const Effects& effects, std::string_view name) {
    for (const auto& pool : effects.pools)
        if (pool.name == name) return &pool;
    return nullptr;
}

} // namespace halvoren
