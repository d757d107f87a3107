#pragma once
// The key lists shared by the purpose tables of [animation]: a timeline's
// length and curve, and an event's effect preset and switch in front of them.

#include <cstddef>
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

namespace animationfields {

// The functions of a curve key over an AnimationCurve member.
registry::ErasedField curveField(std::string_view key, std::ptrdiff_t offset);
// A duration written beside a spring curve does nothing: says so.
registry::ErasedPass springDurationCheck(std::ptrdiff_t curveOffset);
// The integer describer, without a default while the curve is a spring.
registry::ErasedDescriber timelineDuration(registry::ErasedDescriber integer, std::ptrdiff_t curveOffset);

} // namespace animationfields

// A curve key: resolved against the named curves of the configuration
// being read. No default is shown for it.
template <typename T>
registry::Field<T> curveField(std::string_view key, AnimationCurve T::* member) {
    return registry::typedField<T>(key, animationfields::curveField(key, registry::memberOffset(member)));
}

// `fields` followed by duration_ms, curve and the spring check.
template <typename T>
registry::Fields<T> timelineFields(registry::Fields<T> fields) {
    const std::ptrdiff_t curve = registry::memberOffset(&T::curve);
    registry::ErasedField duration =
        registry::detail::integerField<int>("duration_ms", 1, 10000, registry::memberOffset(&T::duration_ms));
    duration.describe = animationfields::timelineDuration(std::move(duration.describe), curve);
    fields.push_back(registry::typedField<T>("duration_ms", std::move(duration)));
    fields.push_back(curveField("curve", &T::curve));
    fields.push_back(
        registry::typedField<T>({}, registry::detail::stepField(animationfields::springDurationCheck(curve))));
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
