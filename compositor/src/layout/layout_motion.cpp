#include "layout/layout_motion.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "layout/layout_math.hpp"

namespace halvoren {

using layout_math::roundToInt;
using layout_math::saturate;

namespace {

double lerp(double a, double b, double t) { return a + (b - a) * t; }

} // namespace

wlr_box interpolateBox(const wlr_box& a, const wlr_box& b, double t) {
    int32_t x = roundToInt(lerp(a.x, b.x, t));
    int32_t y = roundToInt(lerp(a.y, b.y, t));
    int32_t right = roundToInt(lerp(double(a.x) + a.width, double(b.x) + b.width, t));
    int32_t bottom = roundToInt(lerp(double(a.y) + a.height, double(b.y) + b.height, t));
    return wlr_box{x, y, saturate(std::max<int64_t>(int64_t{right} - x, 0)),
                   saturate(std::max<int64_t>(int64_t{bottom} - y, 0))};
}

wlr_box interpolateBox(const wlr_box& a, const wlr_box& b, double position, double size) {
    if (position == size) return interpolateBox(a, b, position);
    return wlr_box{
        roundToInt(lerp(a.x, b.x, position)),
        roundToInt(lerp(a.y, b.y, position)),
        std::max(roundToInt(lerp(a.width, b.width, size)), 0),
        std::max(roundToInt(lerp(a.height, b.height, size)), 0),
    };
}

namespace {

// n lies wholly after m along the axis, at the start and at the end.
bool afterAlong(const MotionBox& m, const MotionBox& n, bool alongX) {
    auto start = [&](const wlr_box& b) { return int64_t{alongX ? b.x : b.y}; };
    auto end = [&](const wlr_box& b) { return start(b) + (alongX ? b.width : b.height); };
    return start(n.from) >= end(m.from) && start(n.to) >= end(m.to);
}

} // namespace

bool keepsSeparation(const MotionBox& m, const MotionBox& n) {
    return afterAlong(m, n, true) || afterAlong(n, m, true) || afterAlong(m, n, false) || afterAlong(n, m, false);
}

} // namespace halvoren
