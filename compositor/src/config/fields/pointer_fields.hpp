#pragma once
// The two small languages of the pointer settings: acceleration profiles
// ("flat", "adaptive", "custom <step> <points...>") and touchpad scroll
// factors (one number, or one per axis).

#include <optional>
#include <string>

#include <toml++/impl/forward_declarations.hpp>

#include "config/config.hpp"
#include "config/fields/checked_fields.hpp"

namespace halvoren {

// The profile the value spells, or nothing after a warning at the value.
std::optional<AccelProfile> parseAccelProfile(const toml::node& node, const std::string& path);

// The schema entry of every accel_profile key.
registry::KeyDescription accelProfileDescription();

// The "accel_profile" key over an optional profile member; a rejected value
// leaves the member as it was.
template <typename R>
registry::Field<R> accelProfileField(std::optional<AccelProfile> R::* member) {
    return registry::custom<R>(
        "accel_profile", accelProfileDescription(),
        [member](const toml::node& node, const std::string& path, R& record, registry::ReadContext&) {
            if (auto profile = parseAccelProfile(node, path)) record.*member = std::move(*profile);
        });
}

// The "horizontal" and "vertical" keys of a scroll factor table.
const registry::Fields<Config::Input::Touchpad::ScrollFactor>& scrollFactorAxes();

// The "scroll_factor" key of the touchpad: a number for both axes or a
// table of the axes.
registry::Field<Config::Input::Touchpad> scrollFactorField();

} // namespace halvoren
