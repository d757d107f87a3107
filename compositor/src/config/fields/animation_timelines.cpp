// Curve and duration keys shared by the purpose tables of [animation].

#include "config/fields/animation_timelines.hpp"

namespace halvoren::animationfields {

// Builds the type-erased pieces behind a timeline's keys: a curve reader, a keyless check and a
// wrapper around an integer describer. Each piece finds the curve through a byte offset into an
// untyped record, so the same code serves every record type that has such a member. The check
// looks at the curve already stored in the record, so it has to run after the curve key was read;
// timelineFields puts it last for that reason.
registry::ErasedField curveField(std::string_view key, std::ptrdiff_t offset) {
    registry::KeyDescription description;
    description.type = "string";
    description.format = "curve";
    registry::detail::ErasedNodeReader reader = [offset](const toml::node& node, const std::string& path, void* record,
                                                         registry::ReadContext& context) {
        static const Config::Animation kNoDefinitions;
        // Without a configuration in the context, names are looked up in a default-constructed
        // Animation instead.
        const Config::Animation& definitions = context.config ? context.config->animation : kNoDefinitions;
        // A curve that does not parse leaves the member as it was, and the field still counts as
        // read.
        if (auto curve = parseCurve(node, path, definitions.beziers, definitions.springs))
            registry::memberAt<AnimationCurve>(record, offset) = *curve;
        return true;
    };
    return registry::detail::checkedField(key, std::move(description), std::move(reader), {}, {});
}

registry::ErasedPass springDurationCheck(std::ptrdiff_t curveOffset) {
    return [curveOffset](Section& section, void* record, registry::ReadContext&) {
        const toml::node* duration = integerDuration(section);
        if (duration && registry::memberAt<AnimationCurve>(record, curveOffset).isSpring())
            warnAt(duration->source(), "{} has no effect: its spring curve sets its own length",
                   section.qualified("duration_ms"));
    };
}

registry::ErasedDescriber timelineDuration(registry::ErasedDescriber integer, std::ptrdiff_t curveOffset) {
    return [integer = std::move(integer), curveOffset](const void* record, const std::string& path,
                                                       std::vector<registry::KeyDescription>& out) {
        integer(record, path, out);
        if (registry::memberAt<AnimationCurve>(record, curveOffset).isSpring())
            out.back().defaultValue = registry::Json();
    };
}

} // namespace halvoren::animationfields
