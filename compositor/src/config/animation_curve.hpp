#pragma once
// Timing curves as the configuration holds them. The curve record itself is
// the animation engine's; named Bézier definitions are the configuration's.

#include "animation/curve.hpp"

namespace halvoren {

struct BezierCurve {
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
    bool operator==(const BezierCurve&) const = default;
};

} // namespace halvoren
