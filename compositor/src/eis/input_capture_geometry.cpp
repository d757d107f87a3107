// Capture zones and pointer barriers on the outer edges of the screen, and whether a motion crosses one.

#include "eis/input_capture_geometry.hpp"

#include <algorithm>
#include <cmath>

namespace halvoren {
namespace {

// One side of a zone in the form crossing() needs. The direction is -1 for a top or left side and
// 1 for a bottom or right one, position is the coordinate across the edge, and start and end bound
// the pixels along it, end excluded.
struct ExteriorEdge {
    bool horizontal = false;
    int32_t direction = 0;
    int64_t position = 0;
    int64_t start = 0;
    int64_t end = 0;
};

// The first column past the zone: x 0 and width 1920 give 1920. Widening before the addition keeps
// a large origin and width from overflowing.
int64_t right(const InputCaptureZone& z) { return int64_t(z.x) + z.width; }
int64_t bottom(const InputCaptureZone& z) { return int64_t(z.y) + z.height; }
bool empty(const InputCaptureZone& z) { return z.width == 0 || z.height == 0; }

// Whether some zone spanning [from, to) along the edge covers the line just
// beyond it: `coversOuter` tests one zone across the edge.
template <typename Spans, typename Covers>
bool blocked(std::span<const InputCaptureZone> zones, Spans spans, Covers coversOuter) {
    return std::ranges::any_of(zones,
                               [&](const InputCaptureZone& q) { return !empty(q) && spans(q) && coversOuter(q); });
}

// Matches the barrier to a side of some zone and returns it only if no zone lies beyond; an id of
// 0 or a slanted barrier gives nothing. A single pixel is both horizontal and vertical, so
// verticalOnly lets callers ask for its second reading.
std::optional<ExteriorEdge> exteriorEdge(std::span<const InputCaptureZone> zones, const InputCaptureBarrier& b,
                                         bool verticalOnly) {
    const bool horizontal = b.y1 == b.y2;
    const bool vertical = b.x1 == b.x2;
    if (b.id == 0 || (!horizontal && !vertical)) return std::nullopt;
    const int64_t minX = std::min(b.x1, b.x2), maxX = std::max(b.x1, b.x2);
    const int64_t minY = std::min(b.y1, b.y2), maxY = std::max(b.y1, b.y2);
    for (const InputCaptureZone& z : zones) {
        if (empty(z)) continue;
        // Barrier ends are inclusive but zone ends are not: 0 to 1919 fits a zone 1920 wide, 0 to
        // 1920 does not.
        if (!verticalOnly && horizontal && z.x <= minX && maxX < right(z) && (b.y1 == z.y || b.y1 == bottom(z))) {
            const int64_t y = b.y1;
            const int32_t direction = y == z.y ? -1 : 1;
            const auto spans = [&](const InputCaptureZone& q) { return q.x < maxX + 1 && minX < right(q); };
            const auto covers = [&](const InputCaptureZone& q) {
                // Beyond a top edge lies row y - 1, beyond a bottom edge row y itself, so a zone
                // never blocks its own edge.
                return direction < 0 ? q.y < y && y <= bottom(q) : q.y <= y && y < bottom(q);
            };
            if (blocked(zones, spans, covers)) continue;
            return ExteriorEdge{true, direction, y, minX, maxX + 1};
        }
        if (vertical && z.y <= minY && maxY < bottom(z) && (b.x1 == z.x || b.x1 == right(z))) {
            const int64_t x = b.x1;
            const int32_t direction = x == z.x ? -1 : 1;
            const auto spans = [&](const InputCaptureZone& q) { return q.y < maxY + 1 && minY < bottom(q); };
            const auto covers = [&](const InputCaptureZone& q) {
                return direction < 0 ? q.x < x && x <= right(q) : q.x <= x && x < right(q);
            };
            // Two zones that meet at x 1920 block each other there: one covers column 1920, the
            // other column 1919.
            if (blocked(zones, spans, covers)) continue;
            return ExteriorEdge{false, direction, x, minY, maxY + 1};
        }
    }
    return std::nullopt;
}

bool singlePixel(const InputCaptureBarrier& b) { return b.x1 == b.x2 && b.y1 == b.y2; }

std::optional<double> crossing(const ExteriorEdge& edge, double x, double y, double dx, double dy) {
    const double a = edge.horizontal ? dy : dx;
    const double s = edge.horizontal ? y : x;
    const double p = double(edge.position);
    // Motion along the edge or inward is dropped, which also keeps the division below from
    // dividing by zero.
    if (edge.direction * a <= 0) return std::nullopt;
    // The pixel at position still belongs to the zone on a top or left edge, so the motion must
    // end strictly before it; on a bottom or right edge it is already outside, so reaching it is
    // enough.
    if (edge.direction < 0 ? !(s + a < p) : !(s + a >= p)) return std::nullopt;
    // Moving from x 1910 by 20 to an edge at 1920 gives 0.5; with y 500 and dy 10 the motion then
    // meets the edge at 505.
    const double t = (p - s) / a;
    if (!(t >= 0 && t <= 1)) return std::nullopt;
    const double c = edge.horizontal ? x + t * dx : y + t * dy;
    if (!(double(edge.start) <= c && c < double(edge.end))) return std::nullopt;
    return t;
}

} // namespace

bool validInputCaptureBarrier(std::span<const InputCaptureZone> zones, const InputCaptureBarrier& barrier) {
    if (exteriorEdge(zones, barrier, false)) return true;
    return singlePixel(barrier) && exteriorEdge(zones, barrier, true);
}

std::optional<InputCaptureCrossing> inputCaptureCrossing(std::span<const InputCaptureZone> zones,
                                                         std::span<const InputCaptureBarrier> barriers, double x,
                                                         double y, double dx, double dy) {
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(dx) || !std::isfinite(dy)) return std::nullopt;
    // The motion must start on a zone; an empty zone contains no point.
    const bool inside = std::ranges::any_of(zones, [&](const InputCaptureZone& z) {
        return z.x <= x && x < double(right(z)) && z.y <= y && y < double(bottom(z));
    });
    if (!inside) return std::nullopt;
    std::optional<InputCaptureCrossing> best;
    const auto consider = [&](const std::optional<ExteriorEdge>& edge, uint32_t id) {
        if (!edge) return;
        const std::optional<double> t = crossing(*edge, x, y, dx, dy);
        // The strict comparison leaves a tie with the barrier listed first.
        if (t && (!best || *t < best->fraction)) best = InputCaptureCrossing{id, *t};
    };
    for (const InputCaptureBarrier& barrier : barriers) {
        // Edges are worked out again from the zones passed in, so a barrier that a changed layout
        // has enclosed no longer triggers.
        consider(exteriorEdge(zones, barrier, false), barrier.id);
        // A pixel in the top left corner can thus be crossed both upward and to the left.
        if (singlePixel(barrier)) consider(exteriorEdge(zones, barrier, true), barrier.id);
    }
    return best;
}

} // namespace halvoren
