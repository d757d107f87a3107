#pragma once
// Timing curves as the configuration holds them: the animation engine's
// curve value, the named Bézier curves of the animation table, and the
// constant curves the defaults are made of.

#include <cstdint>

#include "animation/curve.hpp"

namespace halvoren {

// A named cubic Bézier of the animation table: the two inner control points.
struct BezierCurve {
    double x1 = 0.05;
    double y1 = 0.9;
    double x2 = 0.1;
    double y2 = 1.05;
    bool operator==(const BezierCurve&) const = default;
};

// An easing of the given kind with every other slot at its default.
constexpr AnimationCurve easingCurve(Easing easing) { return AnimationCurve{.kind = static_cast<uint8_t>(easing)}; }

// A spring of mass 1 with the default Bézier slots.
constexpr AnimationCurve springCurve(double damping, double stiffness) {
    return AnimationCurve{.kind = static_cast<uint8_t>(Easing::Spring), .spring = {damping, stiffness, 1.0}};
}

} // namespace halvoren
