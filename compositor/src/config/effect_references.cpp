// Effect and scratchpad names met while reading, checked once every table is known.

#include "config/effect_references.hpp"

#include <algorithm>
#include <format>

#include "config/config.hpp"
#include "config/diagnostics.hpp"
#include "config/registry.hpp"
#include "config/section.hpp"
#include "keybinds/action_string.hpp"
#include "keybinds/keybind.hpp"

namespace halvoren {
namespace {

// The article follows the first letter of the kind's name, so a name starting with a vowel gives
// "an ... preset". front() needs a non-empty name, so a new kind must have one in effectKindName.
std::string presetPhrase(EffectKind kind) {
    std::string_view name = effectKindName(kind);
    bool vowel = std::string_view("aeiou").find(name.front()) != std::string_view::npos;
    return formatText("{} {} preset", vowel ? "an" : "a", name);
}

} // namespace

// Nothing is checked here, because the preset or pool named may stand in a table that is read
// later. `clear` is only stored and runs in validateEffectReferences, so whatever it captures must
// still be alive and in the same place by then.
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

void recordRuleEffect(registry::ReadContext& context, const Section& rule, std::string_view key, EffectKind kind,
                      std::function<void()> clear) {
    // A context without a reference list turns recording off: the name is then neither stored nor
    // checked later.
    if (!context.references) return;
    const toml::node* node = rule.peek(key);
    const std::string* name = node ? stringValue(*node) : nullptr;
    if (!name) return;
    addEffectReference(*context.references, rule.qualified(key), {*name, node->source()}, kind, true, std::move(clear),
                       EffectReferenceConstraint::Either);
}

// Presets are searched before pools, so a preset hides a pool of the same name. An empty name
// means no effect and passes under every constraint. "off" passes only with `allowOff`; without
// it, it is looked up like any other name.
std::optional<std::string> effectReferenceError(const Effects& effects, std::string_view name, EffectKind kind,
                                                bool allowOff, EffectReferenceConstraint constraint) {
    if (name.empty() || (allowOff && name == "off")) return std::nullopt;
    if (const EffectPreset* preset = findEffectPreset(effects, name)) {
        // For a preset the kind is compared before the constraint; for a pool the constraint comes
        // first. A pool of the wrong kind where a preset is required is therefore reported as "a
        // preset is required", not as a kind mismatch.
        if (preset->kind != kind)
            return formatText("effect '{}' is {}, not {}", name, presetPhrase(preset->kind), presetPhrase(kind));
        if (constraint == EffectReferenceConstraint::Pool)
            return formatText("effect '{}' is a preset; a pool is required", name);
        return std::nullopt;
    }
    if (const EffectPool* pool = findEffectPool(effects, name)) {
        if (constraint == EffectReferenceConstraint::Preset)
            return formatText("effect '{}' is a pool; a preset is required", name);
        if (pool->kind != kind)
            return formatText("effect '{}' is a {} pool, not a {} pool", name, effectKindName(pool->kind),
                              effectKindName(kind));
        return std::nullopt;
    }
    return formatText("unknown effect '{}'", name);
}

// Bindings get no "off": the word must name a real preset or pool here. An action that asks for a
// pool rejects presets, while other effect actions take either.
std::optional<std::string> effectActionError(const Config& config, const Keybind& binding) {
    auto reference = effectActionReference(binding);
    if (!reference) return std::nullopt;
    return effectReferenceError(config.effects, reference->name, reference->kind, false,
                                reference->pool ? EffectReferenceConstraint::Pool : EffectReferenceConstraint::Either);
}

std::optional<std::string> scratchpadTargetError(const Config& config, std::string_view name) {
    if (config.scratchpads.empty()) {
        // Without declarations there is one implicit scratchpad.
        if (name == "default") return std::nullopt;
    } else {
        // Once any scratchpad is declared, "default" is valid only if it is among the declared
        // names. The comparison is case-sensitive.
        for (const auto& scratchpad : config.scratchpads)
            if (scratchpad.name == name) return std::nullopt;
    }
    return formatText("unknown scratchpad '{}'", name);
}

std::optional<std::string> scratchpadSelectorError(const Config& config, const Keybind& binding) {
    const auto* argument = std::get_if<ScratchpadArg>(&binding.argument);
    if (!argument) return std::nullopt;
    const std::string& name = argument->name;
    // An empty name is settled before scratchpadTargetError, which would call it unknown. It is
    // accepted while nothing is declared, but with declarations the binding has to say which
    // scratchpad it means.
    if (name.empty()) {
        if (config.scratchpads.empty()) return std::nullopt;
        return "scratchpad name required";
    }
    return scratchpadTargetError(config, name);
}

// Must run after all presets and pools have been read, or valid names would be rejected as
// unknown. Emptied pool members are erased only after the loop, so the lists keep their length and
// positions while clearing actions still run. A pool that loses all its members stays in the
// configuration.
void validateEffectReferences(Config& config, std::vector<EffectReference>& references) {
    for (auto& reference : references) {
        auto error = effectReferenceError(config.effects, reference.name, reference.kind, reference.allowOff,
                                          reference.constraint);
        if (!error) continue;
        warnAt(reference.region, "ignoring {} ({})", reference.path, *error);
        // A reference may come without a clearing action, and calling an empty std::function would
        // throw. Such a setting is warned about but keeps its value.
        if (reference.clear) reference.clear();
    }
    // A rejected pool member was emptied by its clearing action.
    for (auto& pool : config.effects.pools) std::erase_if(pool.members, [](const std::string& m) { return m.empty(); });
}

} // namespace halvoren
