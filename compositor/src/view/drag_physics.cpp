// The spring mesh of a dragged window and the Bezier patch it describes.

#include "view/drag_physics.hpp"

#include <algorithm>
#include <cmath>

namespace halvoren {
namespace {

// The length of one simulation step in seconds. tick banks real time in accumulator and spends it
// in whole steps of this size.
constexpr double kStep = 1.0 / 240.0;
constexpr float kMaxSpeed = 4000.0f;
constexpr float kMaxMove = 1000000.0f;
// The wobble counts as over once no point is displaced by more than kRestDisplacement pixels and
// none moves faster than kRestSpeed pixels per second.
constexpr float kRestDisplacement = 0.25f;
constexpr float kRestSpeed = 2.5f;
constexpr double kSettleS = 0.25;

float bernstein(int i, float t) {
    const float s = 1.0f - t;
    switch (i) {
    case 0: return s * s * s;
    case 1: return 3.0f * t * s * s;
    case 2: return 3.0f * t * t * s;
    default: return t * t * t;
    }
}

bool finite(float value) { return std::isfinite(value); }

float& axis(DragPhysics::Point& p, int a) { return a == 0 ? p.x : p.y; }
float axis(const DragPhysics::Point& p, int a) { return a == 0 ? p.x : p.y; }

} // namespace

// A box at x = 100 that is 400 wide and grabbed at 200 gives 0.25. A side below 1 counts as 1,
// which avoids a division by zero. The result is not limited to 0..1 here; setGrab clamps it.
std::pair<float, float> DragPhysics::grabIn(float x, float y, float w, float h, double gx, double gy) {
    return {static_cast<float>((gx - x) / std::max<double>(w, 1.0)),
            static_cast<float>((gy - y) / std::max<double>(h, 1.0))};
}

// Clears the motion but keeps grabbed, the size and the weights, so a later move within the same
// grab can start the mesh again.
void DragPhysics::rest() {
    displacement = {};
    velocity = {};
    accumulator = 0.0;
    settleTime = 0.0;
    live = false;
}

void DragPhysics::begin(float w, float h, float u, float v, uint64_t id, const Tuning& next) {
    if (!finite(w) || !finite(h) || !finite(u) || !finite(v)) return;
    // A mesh that still wobbles is picked up where it is: its displacements are scaled to the new
    // box instead of dropped, and transitionId keeps its old value. grabbed and tuning are set
    // first because resize ends in constrain, which reads both.
    if (live) {
        grabbed = true;
        tuning = next;
        resize(w, h, u, v);
        return;
    }
    *this = DragPhysics{};
    grabbed = true;
    transitionId = id;
    tuning = next;
    width = std::max(w, 1.0f);
    height = std::max(h, 1.0f);
    setGrab(u, v);
}

// Computes how strongly each point shapes the patch at the grab point (grabWeights) and how far
// each point lags when the pointer moves (couplingWeights). For a grab at the top-left corner,
// point 0 couples with 0, its right neighbour with about 0.27 and the opposite corner with about
// 0.997.
void DragPhysics::setGrab(float u, float v) {
    u = std::clamp(u, 0.0f, 1.0f);
    v = std::clamp(v, 0.0f, 1.0f);
    std::array<float, kPoints> gauss{};
    float sum = 0.0f;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            const int i = row * 4 + column;
            grabWeights[i] = bernstein(row, v) * bernstein(column, u);
            const float du = column - 3.0f * u, dv = row - 3.0f * v;
            gauss[i] = std::exp(-(du * du / 9.0f + dv * dv / 9.0f) / 0.35f);
            sum += gauss[i] * grabWeights[i];
        }
    // Dividing by the weighted sum makes the products of grabWeights and couplingWeights add up to
    // 0, so a move leaves the patch under the pointer in place. A coupling weight may be negative
    // close to the grab.
    for (int i = 0; i < kPoints; ++i) couplingWeights[i] = sum > 0 ? 1.0f - gauss[i] / sum : 1.0f;
}

void DragPhysics::move(float dx, float dy) {
    if (!grabbed || !finite(dx) || !finite(dy) || (dx == 0 && dy == 0)) return;
    dx = std::clamp(dx, -kMaxMove, kMaxMove);
    dy = std::clamp(dy, -kMaxMove, kMaxMove);
    for (int i = 0; i < kPoints; ++i) {
        // The points are pushed against the motion, so they trail behind the box. With a response
        // of 2, a move of 10 px to the right pushes a point of coupling weight 1 by -20 px.
        displacement[i].x -= couplingWeights[i] * dx * tuning.pointerResponse;
        displacement[i].y -= couplingWeights[i] * dy * tuning.pointerResponse;
    }
    constrain();
    // tick does nothing until this is set.
    live = true;
}

// Pins the grab point, then limits size, speed and stretch. The order matters: scaling a whole
// axis by one factor keeps a weighted sum of zero at zero, so the limits do not undo the pinning.
void DragPhysics::constrain() {
    if (grabbed) {
        float weightSquares = 0.0f;
        for (float w : grabWeights) weightSquares += w * w;
        if (weightSquares > 0)
            for (auto* points : {&displacement, &velocity})
                for (int a = 0; a < 2; ++a) {
                    // Removes the part of the motion that would shift the patch at the grab point.
                    // After the subtraction the sum of grabWeights times the values is 0, up to
                    // rounding.
                    float weighted = 0.0f;
                    for (int i = 0; i < kPoints; ++i) weighted += grabWeights[i] * axis((*points)[i], a);
                    for (int i = 0; i < kPoints; ++i)
                        axis((*points)[i], a) -= grabWeights[i] * weighted / weightSquares;
                }
    }
    const float bound = displacementBound();
    for (int a = 0; a < 2; ++a) {
        const float size = a == 0 ? width : height;
        float largest = 0.0f, fastest = 0.0f, across = 0.0f, down = 0.0f;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column) {
                const int i = row * 4 + column;
                largest = std::max(largest, std::abs(axis(displacement[i], a)));
                fastest = std::max(fastest, std::abs(axis(velocity[i], a)));
                if (column < 3)
                    across = std::max(across, std::abs(axis(displacement[i + 1], a) - axis(displacement[i], a)));
                if (row < 3) down = std::max(down, std::abs(axis(displacement[i + 4], a) - axis(displacement[i], a)));
            }
        // The slope of a cubic patch is at most three times the largest difference between
        // neighbouring points. Keeping the slopes within 0.7 of the side stops a box bent by these
        // displacements from folding over. At a width of 700, differences of 100 across and 100
        // down give 600 / 490, about 1.22, and the x axis is divided by that.
        const float stretch = (across + down) * 3.0f / (0.7f * size);
        const float ratio = std::max({bound > 0 ? largest / bound : 0.0f, fastest / kMaxSpeed, stretch, 1.0f});
        if (ratio <= 1.0f) continue;
        for (int i = 0; i < kPoints; ++i) {
            axis(displacement[i], a) /= ratio;
            axis(velocity[i], a) /= ratio;
        }
    }
}

// Scales displacement and velocity with the box, so the bend keeps its proportions. The factors
// are taken before width and height are overwritten.
void DragPhysics::resize(float newWidth, float newHeight, float u, float v) {
    if (!finite(newWidth) || !finite(newHeight) || !finite(u) || !finite(v)) return;
    newWidth = std::max(newWidth, 1.0f);
    newHeight = std::max(newHeight, 1.0f);
    const float sx = newWidth / width, sy = newHeight / height;
    for (auto* points : {&displacement, &velocity})
        for (Point& p : *points) {
            p.x *= sx;
            p.y *= sy;
        }
    width = newWidth;
    height = newHeight;
    setGrab(u, v);
    constrain();
}

// The springs keep running after this, but constrain no longer pins the grab point, and tick
// begins to count settleTime.
void DragPhysics::release() {
    grabbed = false;
    settleTime = 0.0;
}

std::pair<bool, double> DragPhysics::tick(double dt, double framePeriod) {
    if (!live || !std::isfinite(dt)) return {live, 0.0};
    if (dt <= 0) return {true, 0.0};
    // A long gap ends the wobble unless slow frames explain it. With the default 0.25 s, a gap of
    // 0.3 s ends it at a frame period of 16 ms, but not at 0.2 s, where two periods are 0.4 s. An
    // unknown period (0 or less) counts as a pause.
    if (dt > tuning.settleAfterPauseS && (framePeriod <= 0 || dt > 2 * framePeriod)) {
        rest();
        return {false, 0.0};
    }
    // Adds at most one second, which bounds the steps a single call can run.
    accumulator += std::min(dt, 1.0);
    double stepped = 0.0;
    // The small tolerance keeps rounding from postponing a step that is due; a dt of 1/60 is meant
    // to give four steps.
    while (accumulator + 1e-12 >= kStep) {
        accumulator -= kStep;
        stepped += kStep;
        // Every pull is computed from the positions at the start of the step, so the order in
        // which the points are visited does not matter.
        const std::array<Point, kPoints> before = displacement;
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column) {
                const int i = row * 4 + column;
                for (int a = 0; a < 2; ++a) {
                    const float own = axis(before[i], a);
                    float pull = 0.0f;
                    if (column > 0) pull += axis(before[i - 1], a) - own;
                    if (column < 3) pull += axis(before[i + 1], a) - own;
                    if (row > 0) pull += axis(before[i - 4], a) - own;
                    if (row < 3) pull += axis(before[i + 4], a) - own;
                    const float acceleration =
                        -tuning.stiffness * own - tuning.damping * axis(velocity[i], a) + tuning.coupling * pull;
                    // The velocity is updated first and the new value moves the point, which keeps
                    // the springs steadier than using the old one.
                    axis(velocity[i], a) += acceleration * static_cast<float>(kStep);
                    axis(displacement[i], a) = own + axis(velocity[i], a) * static_cast<float>(kStep);
                }
            }
        constrain();
        if (!grabbed) settleTime = maxVelocity() < kRestSpeed ? settleTime + kStep : 0.0;
    }
    // Tested on displacement as well as speed: a mesh at its turning point has no speed but is not
    // at rest.
    live = maxDisplacement() > kRestDisplacement || maxVelocity() > kRestSpeed;
    if (!live) {
        rest();
        return {false, stepped};
    }
    if (grabbed) {
        settleTime = 0.0;
        return {true, stepped};
    }
    // After a release, a mesh that has crept below kRestSpeed for more than kSettleS is snapped
    // flat, even if it is still displaced.
    if (settleTime > kSettleS) {
        rest();
        return {false, stepped};
    }
    return {true, stepped};
}

// Displacements as fractions of the box, stored as x, y pairs: point i is at 2 * i and 2 * i + 1.
std::array<float, 2 * DragPhysics::kPoints> DragPhysics::normalizedDisplacement() const {
    std::array<float, 2 * kPoints> out{};
    for (int i = 0; i < kPoints; ++i) {
        out[2 * i] = displacement[i].x / width;
        out[2 * i + 1] = displacement[i].y / height;
    }
    return out;
}

// Evaluates the patch at a fraction of the box, with v weighting the rows and u the columns as in
// setGrab. At (0, 0) the result is the displacement of point 0.
std::pair<double, double> DragPhysics::displacementAt(float u, float v) const {
    double dx = 0, dy = 0;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            const double w = double(bernstein(row, v)) * bernstein(column, u);
            dx += w * displacement[row * 4 + column].x;
            dy += w * displacement[row * 4 + column].y;
        }
    return {dx, dy};
}

// A fifth of the longer side, capped by the tuning: 500 x 400 gives 100 px, and 2000 x 1000 gives
// the default cap of 200.
float DragPhysics::displacementBound() const {
    return std::min(std::max(width, height) / 5.0f, tuning.maxDisplacementPx);
}

float DragPhysics::maxDisplacement() const {
    float largest = 0.0f;
    for (const Point& p : displacement) largest = std::max({largest, std::abs(p.x), std::abs(p.y)});
    return largest;
}

float DragPhysics::maxVelocity() const {
    float largest = 0.0f;
    for (const Point& p : velocity) largest = std::max({largest, std::abs(p.x), std::abs(p.y)});
    return largest;
}

} // namespace halvoren
