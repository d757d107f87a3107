// The boxes of a window moving between tiles, and which moving windows cross each other's path.

#include "layout/layout_motion.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "layout/layout_math.hpp"

namespace halvoren {

using layout_math::roundToInt;
using layout_math::saturate;

namespace {

// Computes the boxes shown while windows travel between tiles, and decides which of them must be
// raised where paths cross. Interpolation is linear and rounds only at the end; the crossing test
// looks at the start and end boxes alone. The functions keep no state, so the result depends on
// the arguments only.
double lerp(double a, double b, double t) { return a + (b - a) * t; }

} // namespace

// Rounds edges rather than sizes: an edge shared by two windows going from 100 to 201 gives 151
// for both at t = 0.5, leaving no gap or overlap. An overshooting t can carry right past left,
// hence the floor of 0.
wlr_box interpolateBox(const wlr_box& a, const wlr_box& b, double t) {
    int32_t x = roundToInt(lerp(a.x, b.x, t));
    int32_t y = roundToInt(lerp(a.y, b.y, t));
    int32_t right = roundToInt(lerp(double(a.x) + a.width, double(b.x) + b.width, t));
    int32_t bottom = roundToInt(lerp(double(a.y) + a.height, double(b.y) + b.height, t));
    return wlr_box{x, y, saturate(std::max<int64_t>(int64_t{right} - x, 0)),
                   saturate(std::max<int64_t>(int64_t{bottom} - y, 0))};
}

wlr_box interpolateBox(const wlr_box& a, const wlr_box& b, double position, double size) {
    // Equal progresses take the edge-based path, since sizes rounded on their own need not keep
    // shared edges together.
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
    // Touching boxes count as separated, because the comparison includes equality.
    return start(n.from) >= end(m.from) && start(n.to) >= end(m.to);
}

} // namespace

// Two equal tiles side by side that trade places fail all four tests, as their order along x flips
// and they overlap along y.
bool keepsSeparation(const MotionBox& m, const MotionBox& n) {
    return afterAlong(m, n, true) || afterAlong(n, m, true) || afterAlong(m, n, false) || afterAlong(n, m, false);
}

// The squared distance the doubled centre travels.
int64_t centreTravel(const MotionBox& m) {
    // Doubling the centre keeps it an integer for odd sizes: x 0 and width 5 give 5 instead of
    // 2.5.
    const int64_t dx = (int64_t{2} * m.to.x + m.to.width) - (int64_t{2} * m.from.x + m.from.width);
    const int64_t dy = (int64_t{2} * m.to.y + m.to.height) - (int64_t{2} * m.from.y + m.from.height);
    return dx * dx + dy * dy;
}

std::vector<bool> crossingRaiseMarks(std::span<const MotionBox> entries, int focused) {
    std::vector<bool> marks(entries.size(), false);
    for (size_t i = 0; i < entries.size(); ++i) {
        for (size_t j = i + 1; j < entries.size(); ++j) {
            if (keepsSeparation(entries[i], entries[j])) continue;
            // With focused at -1 neither index matches, so the cast to size_t below is reached
            // only with a real index.
            if (static_cast<int>(i) == focused || static_cast<int>(j) == focused)
                marks[static_cast<size_t>(focused)] = true;
            else
                marks[centreTravel(entries[i]) > centreTravel(entries[j]) ? i : j] = true;
        }
    }
    return marks;
}

double carriedProgressSpeed(std::span<const KeyedMotion> old, std::span<const KeyedMotion> next, double velocity,
                            bool sizeAxis) {
    auto change = [sizeAxis](const MotionBox& m) {
        return sizeAxis
                   ? std::pair<double, double>{double(m.to.width) - m.from.width, double(m.to.height) - m.from.height}
                   : std::pair<double, double>{double(m.to.x) - m.from.x, double(m.to.y) - m.from.y};
    };
    double sum = 0.0, total = 0.0;
    for (const KeyedMotion& entry : next) {
        const auto before =
            std::find_if(old.begin(), old.end(), [&](const KeyedMotion& o) { return o.key == entry.key; });
        if (before == old.end()) continue;
        const auto [dx, dy] = change(entry.box);
        const auto [ex, ey] = change(before->box);
        // Least-squares fit over both axes: an old move of 100 px at velocity 2 runs at 200 px/s,
        // and a new move of 50 px gives 2 * 100 * 50 / 2500 = 4. A reversed direction gives a
        // negative speed.
        sum += velocity * (ex * dx + ey * dy);
        total += dx * dx + dy * dy;
    }
    return total > 0.0 ? sum / total : 0.0;
}

} // namespace halvoren
