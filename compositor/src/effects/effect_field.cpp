// Keys that name an effect preset or pool: stored as written, checked once the file is known.

#include "effects/effect_field.hpp"

#include <toml++/toml.hpp>

#include "config/diagnostics.hpp"
#include "config/fields/checked_fields.hpp"

namespace halvoren::effectfields {
namespace {

// Builds the field descriptors that copy a TOML string into a record's member, found by its byte
// offset. A value of another type is warned about and leaves the member as it was, yet the reader
// still returns true. `effectField` also registers the name for a later check when the context
// collects references, while `optionalEffectField` only stores it.
registry::KeyDescription effectDescription() {
    registry::KeyDescription description;
    description.type = "string";
    description.format = "effect";
    return description;
}

} // namespace

registry::ErasedField effectField(std::string_view key, std::ptrdiff_t offset, EffectKind kind) {
    // An animation key may refer to a preset only; the other kinds also accept `Either`.
    auto constraint =
        kind == EffectKind::Animation ? EffectReferenceConstraint::Preset : EffectReferenceConstraint::Either;
    return registry::detail::checkedField(
        key, effectDescription(),
        [offset, kind, constraint](const toml::node& node, const std::string& path, void* record,
                                   registry::ReadContext& context) {
            const std::string* name = stringValue(node);
            if (!name) {
                warnAt(node.source(), "ignoring {} (expected string)", path);
                return true;
            }
            std::string& setting = registry::memberAt<std::string>(record, offset);
            setting = *name;
            if (!context.references) return true;
            // The callback holds a reference into the record, so the record must stay at its
            // address for as long as the callback can run. Running it empties the stored name.
            addEffectReference(
                *context.references, path, {*name, node.source()}, kind, false, [&setting] { setting.clear(); },
                constraint);
            return true;
        },
        [offset](const void* record) { return registry::Json(registry::memberAt<std::string>(record, offset)); }, {});
}

registry::ErasedField optionalEffectField(std::string_view key, std::ptrdiff_t offset) {
    return registry::detail::checkedField(
        key, effectDescription(),
        [offset](const toml::node& node, const std::string& path, void* record, registry::ReadContext&) {
            if (const std::string* name = stringValue(node))
                registry::memberAt<std::optional<std::string>>(record, offset) = *name;
            else
                warnAt(node.source(), "ignoring {} (expected string)", path);
            return true;
        },
        {}, {});
}

} // namespace halvoren::effectfields
