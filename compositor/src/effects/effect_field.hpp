#pragma once
// A key whose value names an effect preset or pool: the name is stored as
// written and checked once the whole file is known.

#include <optional>
#include <string>
#include <string_view>

#include <toml++/toml.hpp>

#include "config/diagnostics.hpp"
#include "config/effect_references.hpp"
#include "config/fields/checked_fields.hpp"

namespace halvoren {

template <typename T>
registry::Field<T> effectField(std::string_view key, std::string T::*member, EffectKind kind) {
    registry::KeyDescription description;
    description.type = "string";
    description.format = "effect";
    auto constraint =
        kind == EffectKind::Animation ? EffectReferenceConstraint::Preset : EffectReferenceConstraint::PresetOrPool;
    return registry::custom<T>(
        key, std::move(description),
        [member, kind, constraint](const toml::node& node, const std::string& path, T& record,
                                   registry::ReadContext& context) {
            const std::string* name = stringValue(node);
            if (!name) {
                warnAt(node.source(), "ignoring {} (expected string)", path);
                return;
            }
            std::string& setting = record.*member;
            setting = *name;
            if (!context.references) return;
            addEffectReference(*context.references, path, {*name, node.source()}, kind, false,
                               [&setting] { setting.clear(); }, constraint);
        },
        [member](const T& record) { return registry::Json(record.*member); });
}

// An effect name that stays unset until the key holds a string; the record's
// own accept step registers it for the check (no default is shown).
template <typename T>
registry::Field<T> optionalEffectField(std::string_view key, std::optional<std::string> T::*member) {
    registry::KeyDescription description;
    description.type = "string";
    description.format = "effect";
    return registry::custom<T>(key, std::move(description),
                               [member](const toml::node& node, const std::string& path, T& record,
                                        registry::ReadContext&) {
                                   if (const std::string* name = stringValue(node))
                                       record.*member = *name;
                                   else
                                       warnAt(node.source(), "ignoring {} (expected string)", path);
                               });
}

} // namespace halvoren
