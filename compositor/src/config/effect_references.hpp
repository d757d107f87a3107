#pragma once
// Effect names met while a configuration is read, checked once every table
// is known.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <toml++/toml.hpp>

#include "config/effects_config.hpp"

namespace halvoren {

struct Config;

enum class EffectReferenceConstraint : uint8_t { Preset = 0, PresetOrPool = 1, Pool = 2 };

struct EffectReference {
    std::string path; // the setting, as the reader words it
    std::string name;
    EffectKind kind = EffectKind::Animation;
    bool allowOff = false;
    EffectReferenceConstraint constraint = EffectReferenceConstraint::PresetOrPool;
    toml::source_region region;
    // Resets the setting; run when the name is rejected.
    std::function<void()> clear;
};

void addEffectReference(std::vector<EffectReference>& references, std::string path,
                        const std::pair<std::string, toml::source_region>& name, EffectKind kind, bool allowOff,
                        std::function<void()> clear, EffectReferenceConstraint constraint);

const EffectPreset* findEffectPreset(const Effects& effects, std::string_view name);

// Why the name may not be used here, or nothing.
std::optional<std::string> effectReferenceError(const Effects& effects, std::string_view name, EffectKind kind,
                                                bool allowOff, EffectReferenceConstraint constraint);

// Warns about and clears every reference that names no suitable preset or
// pool, then drops the cleared names from the pools' member lists.
void validateEffectReferences(Config& config, std::vector<EffectReference>& references);

} // namespace halvoren
