#pragma once
// Curve values of the animation table: the named Bézier curves and springs
// it defines and the resolution of a curve key's text against them.

#include <map>
#include <optional>
#include <string>

#include <toml++/impl/forward_declarations.hpp>

#include "config/animation_curve.hpp"
#include "config/config.hpp"
#include "config/registry.hpp"

namespace halvoren {

// A definition of `beziers` (in any letter case), then of `springs`, then
// what the curve registry knows; otherwise nothing, after a warning.
std::optional<AnimationCurve> parseCurve(const toml::node& node, const std::string& path,
                                         const std::map<std::string, BezierCurve>& beziers,
                                         const std::map<std::string, SpringConfig>& springs);

void readBezierCurves(Section& section, Config::Animation& animation, registry::ReadContext& context);
void readSpringConfigs(Section& section, Config::Animation& animation, registry::ReadContext& context);

// The table's own `curve`: also the curve of every purpose.
void readGlobalCurve(const toml::node& node, const std::string& path, Config::Animation& animation,
                     registry::ReadContext& context);
// The table's own `duration_ms`, once read: also that of every purpose.
void spreadGlobalDuration(Section& section, Config::Animation& animation, registry::ReadContext& context);
// Warns about a `duration_ms` of the table when every curve is a spring.
void checkGlobalDurationEffect(Section& section, Config::Animation& animation, registry::ReadContext& context);

// The table's `duration_ms` when the integer reader accepts its value.
const toml::node* integerDuration(const Section& section);

} // namespace halvoren
