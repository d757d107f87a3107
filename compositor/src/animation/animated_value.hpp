#pragma once
// A number that travels to a target along a timed curve, or as a spring that
// keeps its velocity when the target moves. Ticked with the animation clock
// in milliseconds; the clock of a transition starts at its first tick.

#include <array>
#include <cstdint>
#include <string_view>

#include "animation/curve.hpp"

namespace halvoren {

struct AnimatedValue {
    double from = 0.0;
    double to = 0.0;
    double current = 0.0;
    double velocity = 0.0; // units per second
    double springStartVelocity = 0.0;
    double linearProgress = 1.0;
    double startTime = 0.0; // 0 until the first tick stamps it
    uint64_t durationMs = 1;
    uint64_t transitionId = 0;
    std::array<float, 4> seeds{};
    AnimationCurve curve = AnimationCurve::fromEasing(Easing::EaseOutCubic);
    bool running = false;
    bool springMode = false;

    void snap(double x);
    void retarget(double target, int durationMs, const AnimationCurve& curve);
    void retarget(double target, int durationMs, Easing easing);
    void retarget(double target, int durationMs, std::string_view name);
    void retargetBezier(double target, int durationMs, double x1, double y1, double x2, double y2);
    void retargetSpring(double target, double damping, double stiffness);
    void settleSpring(double target, const SpringConfig& spring, double velocity);

    // Advances to `now`; true when the value was running as the tick began,
    // so the tick that finishes a transition still returns true.
    bool tick(double now);
    // Ends a spring once what is left of its motion can no longer change the
    // value rounded at `scale`; true when it did.
    bool finishSpringTail(double scale);
    // Moves the whole transition by `offset`; returns the new current value.
    double translate(double offset);
    double progress() const { return linearProgress; }

private:
    void beginTransition();
};

} // namespace halvoren
