#pragma once
// A progress function built from any curve that never moves backwards:
// overshooting curves become their normalised cumulative travel.

#include <array>

#include "animation/curve.hpp"

namespace halvoren {

class MonotonicEasing {
public:
    static constexpr int kSamples = 512;

    MonotonicEasing() { reset(AnimationCurve{}); }
    explicit MonotonicEasing(const AnimationCurve& curve) { reset(curve); }

    void reset(const AnimationCurve& curve);
    // Progress in [0, 1] for linear progress t.
    double value(double t) const;

    const AnimationCurve& curve() const { return curve_; }
    bool monotonic() const { return monotonic_; }

private:
    void fallBackToLinear();

    AnimationCurve curve_;
    std::array<double, kSamples + 1> table_{};
    bool monotonic_ = true;
};

} // namespace halvoren
