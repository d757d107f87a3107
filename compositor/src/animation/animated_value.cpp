// Animated numbers: transitions along timed curves, springs that keep their velocity, and their ticks.

#include "animation/animated_value.hpp"

#include <algorithm>
#include <cmath>

#include "animation/curve_registry.hpp"
#include "animation/transition.hpp"

namespace halvoren {

// Moves a number towards its target in one of two modes, both advanced by tick. Timed mode eases
// from the value held at retargeting over a fixed duration; spring mode solves a spring that
// starts with the velocity the value already had. The retarget overloads end in the one taking a
// curve, which hands over to settleSpring when a moving value gets a spring. Both starts clear
// startTime, so the next tick sets the zero point.
void AnimatedValue::beginTransition() {
    const AnimationTransition transition = beginAnimationTransition();
    transitionId = transition.id;
    seeds = transition.seeds;
}

void AnimatedValue::snap(double x) {
    from = to = current = x;
    velocity = springStartVelocity = 0.0;
    linearProgress = 1.0;
    startTime = 0.0;
    running = false;
    springMode = false;
}

void AnimatedValue::retarget(double target, int duration, const AnimationCurve& newCurve) {
    // From rest, a spring instead plays as a timed curve lasting springDurationMs, and `duration`
    // is ignored.
    if (newCurve.isSpring() && running && velocity != 0.0 && std::isfinite(velocity)) {
        settleSpring(target, newCurve.spring, velocity);
        return;
    }
    beginTransition();
    from = current;
    to = target;
    durationMs = newCurve.isSpring() ? static_cast<uint64_t>(springDurationMs(newCurve.spring))
                                     : static_cast<uint64_t>(std::max(duration, 1));
    curve = newCurve;
    running = true;
    springMode = false;
    velocity = springStartVelocity = 0.0;
    linearProgress = 0.0;
    startTime = 0.0;
}

void AnimatedValue::retarget(double target, int duration, Easing easing) {
    retarget(target, duration, AnimationCurve::fromEasing(easing));
}

void AnimatedValue::retarget(double target, int duration, std::string_view name) {
    retarget(target, duration, CurveRegistry::get(name, AnimationCurve::fromEasing(Easing::EaseOutCubic)));
}

void AnimatedValue::retargetBezier(double target, int duration, double x1, double y1, double x2, double y2) {
    retarget(target, duration, makeBezierCurve(x1, y1, x2, y2));
}

void AnimatedValue::retargetSpring(double target, double damping, double stiffness) {
    retarget(target, 0, makeSpringCurve({.damping = damping, .stiffness = stiffness, .mass = 1.0}));
}

void AnimatedValue::settleSpring(double target, const SpringConfig& spring, double initialVelocity) {
    beginTransition();
    from = current;
    to = target;
    curve = makeSpringCurve(spring);
    running = true;
    springMode = true;
    velocity = springStartVelocity = initialVelocity;
    linearProgress = 0.0;
    startTime = 0.0;
}

bool AnimatedValue::tick(double now) {
    if (!running) return false;
    if (startTime == 0.0) startTime = now;
    const double elapsed = std::max(now - startTime, 0.0);

    if (springMode) {
        double v = 0.0;
        // Solved from the start state at the full elapsed time, so tick spacing does not affect
        // the result. springStartVelocity must therefore stay untouched while velocity changes.
        const double x = solveSpringPhysics(from, to, springStartVelocity, elapsed / 1000.0, curve.spring, &v);
        current = x;
        velocity = v;
        linearProgress = to == from ? 1.0 : std::clamp((x - from) / (to - from), 0.0, 1.0);
        // Exact comparison works because the solver returns `to` and 0 themselves once at rest.
        if (v == 0.0 && x == to) {
            running = false;
            linearProgress = 1.0;
        }
        return true;
    }

    const double duration = static_cast<double>(durationMs);
    const double p = std::min(elapsed / duration, 1.0);
    linearProgress = p;
    if (p >= 1.0) {
        current = to;
        velocity = 0.0;
        running = false;
        return true;
    }
    const double e = applyEasing(curve, p);
    current = from + (to - from) * e;
    // Velocity is the slope over the last millisecond: 0 to 100 linearly in 200 ms at p = 0.5
    // gives 0.5 units in 0.001 s, so 500 per second.
    const double p0 = std::max(p - 1.0 / duration, 0.0);
    velocity = p > p0 ? (e - applyEasing(curve, p0)) * (to - from) / (duration * (p - p0) / 1000.0) : 0.0;
    return true;
}

bool AnimatedValue::finishSpringTail(double scale) {
    if (!running || !springMode) return false;
    if (!std::isfinite(scale) || !(scale > 0.0) || !std::isfinite(to * scale)) return false;
    const double scaled = to * scale;
    // Distance from the scaled target to the nearest rounding boundary: 10.2 at scale 1 leaves
    // 0.3. A target right on a boundary leaves 0 and is never cut short.
    const double margin = 0.5 - std::fabs(scaled - std::round(scaled));
    const double bound = springDisplacementBound(current, to, velocity, curve.spring);
    if (margin > 0.0 && bound * scale < margin) {
        snap(to);
        return true;
    }
    return false;
}

double AnimatedValue::translate(double offset) {
    // Shifting all three alike keeps their differences, so velocity and progress stay valid.
    from += offset;
    to += offset;
    current += offset;
    return current;
}

} // namespace halvoren
