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
#include "effects/effect_names.hpp"

namespace halvoren {

class Section;
struct Config;
struct Keybind;
namespace registry {
struct ReadContext;
}

enum class EffectReferenceConstraint : uint8_t { Preset = 0, Either = 1, Pool = 2 };

struct EffectReference {
    std::string path; // the setting, as the reader words it
    std::string name;
    EffectKind kind = EffectKind::Animation;
    bool allowOff = false;
    EffectReferenceConstraint constraint = EffectReferenceConstraint::Either;
    toml::source_region region;
    // Resets the setting; run when the name is rejected.
    std::function<void()> clear;
};

void addEffectReference(std::vector<EffectReference>& references, std::string path,
                        const std::pair<std::string, toml::source_region>& name, EffectKind kind, bool allowOff,
                        std::function<void()> clear, EffectReferenceConstraint constraint);

// Registers the string under `key` of a rule's table (looked up without
// claiming it) as a preset or pool of `kind`, "off" allowed; nothing when the
// key is absent or holds no string.
void recordRuleEffect(registry::ReadContext& context, const Section& rule, std::string_view key, EffectKind kind,
                      std::function<void()> clear);

// Why the name may not be used here, or nothing.
std::optional<std::string> effectReferenceError(const Effects& effects, std::string_view name, EffectKind kind,
                                                bool allowOff, EffectReferenceConstraint constraint);

// Why a binding's effect action names no suitable preset or pool, or
// nothing (also for every other action).
std::optional<std::string> effectActionError(const Config& config, const Keybind& binding);
// Why a binding's scratchpad name names no configured scratchpad, or nothing
// (also for an action without a scratchpad argument).
std::optional<std::string> scratchpadSelectorError(const Config& config, const Keybind& binding);

// Why a window rule may not send windows to that scratchpad, or nothing.
// Without declared scratchpads only the implicit "default" exists.
std::optional<std::string> scratchpadTargetError(const Config& config, std::string_view name);

// Warns about and clears every reference that names no suitable preset or
// pool, then drops the cleared names from the pools' member lists.
void validateEffectReferences(Config& config, std::vector<EffectReference>& references);

} // namespace halvoren
