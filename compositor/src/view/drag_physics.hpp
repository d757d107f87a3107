#pragma once
// The wobble of a dragged window: a 4 x 4 mesh of control points of a
// bicubic Bezier patch of displacements that lags behind the pointer like a
// damped spring mesh and settles once the drag stops. Stepped at a fixed
// 240 steps per second so that the result does not depend on the frame rate.

#include <array>
#include <cstdint>
#include <utility>

namespace halvoren {

class DragPhysics {
public:
    struct Tuning {
        float stiffness = 36.0f;
        float damping = 6.5f;
        float coupling = 100.0f;
        float pointerResponse = 2.0f;
        float maxDisplacementPx = 200.0f;
        double settleAfterPauseS = 0.25;
    };
    struct Point {
        float x = 0.0f;
        float y = 0.0f;
    };
    static constexpr int kPoints = 16;

    // The grab point as a fraction of the box.
    static std::pair<float, float> grabIn(float x, float y, float width, float height, double gx, double gy);

    void begin(float width, float height, float u, float v, uint64_t id, const Tuning& next);
    void setGrab(float u, float v);
    void move(float dx, float dy);
    void release();
    void resize(float newWidth, float newHeight, float u, float v);
    void constrain();
    // Still animating, and the simulated time stepped.
    std::pair<bool, double> tick(double dt, double framePeriod);

    std::array<float, 2 * kPoints> normalizedDisplacement() const;
    std::pair<double, double> displacementAt(float u, float v) const;
    float displacementBound() const;
    float maxDisplacement() const;
    float maxVelocity() const;

    Tuning tuning;
    std::array<Point, kPoints> displacement{};
    std::array<Point, kPoints> velocity{};
    std::array<float, kPoints> grabWeights{};
    std::array<float, kPoints> couplingWeights{};
    float width = 1.0f;
    float height = 1.0f;
    double accumulator = 0.0;
    double settleTime = 0.0;
    uint64_t transitionId = 0;
    bool grabbed = false;
    bool live = false;

private:
    void rest();
};

} // namespace halvoren
