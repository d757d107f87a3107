#pragma once
// A key whose value names an effect preset or pool: the name is stored as
// written and checked once the whole file is known.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include <toml++/toml.hpp>

#include "config/diagnostics.hpp"
#include "config/effect_references.hpp"
#include "config/fields/checked_fields.hpp"

namespace halvoren {

namespace effectfields {

registry::ErasedField effectField(std::string_view key, std::ptrdiff_t offset, EffectKind kind);
registry::ErasedField optionalEffectField(std::string_view key, std::ptrdiff_t offset);

} // namespace effectfields

template <typename T>
registry::Field<T> effectField(std::string_view key, std::string T::* member, EffectKind kind) {
    return registry::typedField<T>(key, effectfields::effectField(key, registry::memberOffset(member), kind));
}

// An effect name that stays unset until the key holds a string; the record's
// own accept step registers it for the check (no default is shown).
template <typename T>
registry::Field<T> optionalEffectField(std::string_view key, std::optional<std::string> T::* member) {
    return registry::typedField<T>(key, effectfields::optionalEffectField(key, registry::memberOffset(member)));
}

} // namespace halvoren
