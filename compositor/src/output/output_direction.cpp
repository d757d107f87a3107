// Which output lies in a direction from another, and the order "next output" steps through.

#include "output/output_direction.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

namespace halvoren {
namespace {

// Centres in doubled units, so that no division is needed.
struct DoubledCentre {
    // Held in 64 bits because doubling a 32-bit coordinate and adding a width can exceed 32 bits.
    // A box at x 0 with width 1921 has 1921 here, where a halved centre would need 960.5.
    int64_t x;
    int64_t y;
};

DoubledCentre doubledCentre(const OutputBox& box) {
    return {2 * int64_t(box.x) + box.width, 2 * int64_t(box.y) + box.height};
}

// The cones share their diagonals: an offset of (5, 5) is both Right and Down. Equal centres,
// offset (0, 0), lie in no direction, since each case needs a strict sign.
bool inCone(OutputDirection direction, int64_t dx, int64_t dy) {
    int64_t ax = dx < 0 ? -dx : dx;
    int64_t ay = dy < 0 ? -dy : dy;
    switch (direction) {
    case OutputDirection::Left: return dx < 0 && ax >= ay;
    case OutputDirection::Right: return dx > 0 && dx >= ay;
    case OutputDirection::Up: return dy < 0 && ay >= ax;
    case OutputDirection::Down: return dy > 0 && dy >= ax;
    }
    return false;
}

double distanceToBox(const OutputBox& box, double px, double py) {
    double left = box.x, top = box.y;
    double right = double(box.x) + box.width, bottom = double(box.y) + box.height;
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires, even for a negative width.
    double nx = std::clamp(px, left, std::max(left, right));
    double ny = std::clamp(py, top, std::max(top, bottom));
    return std::hypot(px - nx, py - ny);
}

} // namespace

std::optional<size_t> adjacentOutputIndex(std::span<const OutputBox> boxes, size_t current, OutputDirection direction,
                                          double pointX, double pointY) {
    if (current >= boxes.size()) return std::nullopt;
    DoubledCentre from = doubledCentre(boxes[current]);
    std::optional<size_t> best;
    double bestDistance = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (i == current) continue;
        DoubledCentre to = doubledCentre(boxes[i]);
        if (!inCone(direction, to.x - from.x, to.y - from.y)) continue;
        // The centres only decide whether a box qualifies; the ranking uses the gap from the point
        // to the box's nearest edge, which is 0 when the point is inside.
        double distance = distanceToBox(boxes[i], pointX, pointY);
        if (!best || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

std::optional<size_t> cyclicOutputIndex(std::span<const OutputBox> boxes, size_t current, int32_t step) {
    if (current >= boxes.size() || boxes.size() < 2 || step == 0) return std::nullopt;
    std::vector<size_t> order(boxes.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        DoubledCentre ca = doubledCentre(boxes[a]), cb = doubledCentre(boxes[b]);
        if (ca.x != cb.x) return ca.x < cb.x;
        if (ca.y != cb.y) return ca.y < cb.y;
        return a < b;
    });
    int64_t n = int64_t(order.size());
    int64_t position = std::find(order.begin(), order.end(), current) - order.begin();
    // The remainder of a negative number is negative in C++, hence the second addition: with three
    // outputs, position 0 and step -1 give -1, then 2, the last one.
    int64_t target = ((position + step) % n + n) % n;
    return order[size_t(target)];
}

} // namespace halvoren
