#include "config/effect_references.hpp"

#include <algorithm>
#include <format>

#include "config/config.hpp"
#include "config/diagnostics.hpp"

namespace halvoren {
namespace {

constexpr std::string_view kKindNames[] = {"animation", "border", "window", "screen", "cursor"};

std::string_view kindName(EffectKind kind) { return kKindNames[static_cast<size_t>(kind)]; }

std::string presetPhrase(EffectKind kind) {
    std::string_view name = kindName(kind);
    bool vowel = std::string_view("aeiou").find(name.front()) != std::string_view::npos;
    return std::format("{} {} preset", vowel ? "an" : "a", name);
}

} // namespace

void addEffectReference(std::vector<EffectReference>& references, std::string path,
                        const std::pair<std::string, toml::source_region>& name, EffectKind kind, bool allowOff,
                        std::function<void()> clear, EffectReferenceConstraint constraint) {
    EffectReference reference;
    reference.path = std::move(path);
    reference.name = name.first;
    reference.kind = kind;
    reference.allowOff = allowOff;
    reference.constraint = constraint;
    reference.region = name.second;
    reference.clear = std::move(clear);
    references.push_back(std::move(reference));
}

const EffectPreset* findEffectPreset(const Effects& effects, std::string_view name) {
    for (const auto& preset : effects.presets)
        if (preset.name == name) return &preset;
    return nullptr;
}

std::optional<std::string> effectReferenceError(const Effects& effects, std::string_view name, EffectKind kind,
                                                bool allowOff, EffectReferenceConstraint constraint) {
    if (name.empty() || (allowOff && name == "off")) return std::nullopt;
    if (const EffectPreset* preset = findEffectPreset(effects, name)) {
        if (preset->kind != kind)
            return std::format("effect '{}' is {}, not {}", name, presetPhrase(preset->kind), presetPhrase(kind));
        if (constraint == EffectReferenceConstraint::Pool)
            return std::format("effect '{}' is a preset; a pool is required", name);
        return std::nullopt;
    }
    for (const auto& pool : effects.pools) {
        if (pool.name != name) continue;
        if (constraint == EffectReferenceConstraint::Preset)
            return std::format("effect '{}' is a pool; a preset is required", name);
        if (pool.kind != kind)
            return std::format("effect '{}' is a {} pool, not a {} pool", name, kindName(pool.kind), kindName(kind));
        return std::nullopt;
    }
    return std::format("unknown effect '{}'", name);
}

void validateEffectReferences(Config& config, std::vector<EffectReference>& references) {
    for (auto& reference : references) {
        auto error = effectReferenceError(config.effects, reference.name, reference.kind, reference.allowOff,
                                          reference.constraint);
        if (!error) continue;
        warnAt(reference.region, "ignoring {} ({})", reference.path, *error);
        if (reference.clear) reference.clear();
    }
    // A rejected pool member was emptied by its clearing action.
    for (auto& pool : config.effects.pools) std::erase_if(pool.members, [](const std::string& m) { return m.empty(); });
}

} // namespace halvoren
