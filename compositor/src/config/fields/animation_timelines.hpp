#pragma once
// The key lists shared by the purpose tables of [animation]: a timeline's
// length and curve, and an event's effect preset and switch in front of them.

#include <string>
#include <string_view>

#include <toml++/toml.hpp>

#include "config/config.hpp"
#include "config/diagnostics.hpp"
#include "config/fields/animation_curves.hpp"
#include "config/fields/checked_fields.hpp"
#include "config/fields/leaf_fields.hpp"
#include "effects/effect_field.hpp"

namespace halvoren {

// A curve key: resolved against the named curves of the configuration
// being read. No default is shown for it.
template <typename T>
registry::Field<T> curveField(std::string_view key, AnimationCurve T::*member) {
    registry::KeyDescription description;
    description.type = "string";
    description.format = "curve";
    return registry::custom<T>(key, std::move(description),
                               [member](const toml::node& node, const std::string& path, T& record,
                                        registry::ReadContext& context) {
                                   static const Config::Animation kNoDefinitions;
                                   const Config::Animation& definitions =
                                       context.config ? context.config->animation : kNoDefinitions;
                                   if (auto curve = parseCurve(node, path, definitions.beziers, definitions.springs))
                                       record.*member = *curve;
                               });
}

// A duration written beside a spring curve does nothing: say so.
template <typename T>
void warnSpringDuration(Section& section, T& record, registry::ReadContext&) {
    const toml::node* duration = integerDuration(section);
    if (duration && record.curve.isSpring())
        warnAt(duration->source(), "{} has no effect: its spring curve sets its own length",
               section.qualified("duration_ms"));
}

// The integer describer, without a default while the curve is a spring.
template <typename T>
typename registry::Field<T>::Describer describeTimelineDuration(typename registry::Field<T>::Describer integer) {
    return [integer = std::move(integer)](const T& record, const std::string& path,
                                          std::vector<registry::KeyDescription>& out) {
        integer(record, path, out);
        if (record.curve.isSpring()) out.back().defaultValue = registry::Json();
    };
}

// `fields` followed by duration_ms, curve and the spring check.
template <typename T>
registry::Fields<T> timelineFields(registry::Fields<T> fields) {
    registry::Field<T> duration = registry::integer("duration_ms", 1, 10000, &T::duration_ms);
    duration.describe = describeTimelineDuration<T>(std::move(duration.describe));
    fields.push_back(std::move(duration));
    fields.push_back(curveField("curve", &T::curve));
    fields.push_back(registry::step<T>(warnSpringDuration<T>));
    return fields;
}

// effect and enabled, then `fields`, then the timeline keys.
template <typename T>
registry::Fields<T> eventFields(registry::Fields<T> fields) {
    registry::Fields<T> list;
    list.reserve(fields.size() + 5);
    list.push_back(effectField("effect", &T::effect, EffectKind::Animation));
    list.push_back(registry::boolean("enabled", &T::enabled));
    for (auto& field : fields) list.push_back(std::move(field));
    return timelineFields(std::move(list));
}

} // namespace halvoren
