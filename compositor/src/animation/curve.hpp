#pragma once
// Timing curves: the easing functions, cubic Bézier timing curves and damped
// springs that every animation of the compositor runs on.

#include <cstdint>

namespace halvoren {

// A damped harmonic spring. Positions are in the caller's units, time in
// seconds, velocity in units per second.
struct SpringConfig {
    double damping = 0.75; // damping ratio: < 1 oscillates, 1 critical, > 1 creeps
    double stiffness = 100.0;
    double mass = 1.0;

    bool operator==(const SpringConfig&) const = default;
};

// The curve kinds by number. A curve made from an Easing carries that kind
// and the default values of every other field.
enum class Easing : uint8_t {
    Linear = 0,
    EaseInSine,
    EaseOutSine,
    EaseInOutSine,
    EaseInQuad,
    EaseOutQuad,
    EaseInOutQuad,
    EaseInCubic,
    EaseOutCubic,
    EaseInOutCubic,
    EaseInQuart,
    EaseOutQuart,
    EaseInOutQuart,
    EaseInQuint,
    EaseOutQuint,
    EaseInOutQuint,
    EaseInExpo,
    EaseOutExpo,
    EaseInOutExpo,
    EaseInCirc,
    EaseOutCirc,
    EaseInOutCirc,
    EaseInBack,
    EaseOutBack,
    EaseInOutBack,
    EaseInElastic,
    EaseOutElastic,
    EaseInOutElastic,
    EaseInBounce,
    EaseOutBounce,
    EaseInOutBounce,
    Snappy,
    CubicBezier,
    Spring,
};

inline constexpr uint8_t kLastCurveKind = static_cast<uint8_t>(Easing::Spring);

// A plain value: every field always holds a value, and the fields a kind
// does not use keep their defaults. Two curves are equal when all eight
// fields are.
struct AnimationCurve {
    uint8_t kind = 0;
    double x1 = 0.05;
    double y1 = 0.9;
    double x2 = 0.1;
    double y2 = 1.05;
    SpringConfig spring;

    bool operator==(const AnimationCurve&) const = default;

    static constexpr AnimationCurve fromEasing(Easing easing) { return {.kind = static_cast<uint8_t>(easing)}; }
    constexpr bool is(Easing easing) const { return kind == static_cast<uint8_t>(easing); }
    bool isSpring() const { return is(Easing::Spring); }
};

// Kind 32 with these control points and the default spring.
AnimationCurve makeBezierCurve(double x1, double y1, double x2, double y2);
// Kind 33 with this spring and the default Bézier points.
AnimationCurve makeSpringCurve(const SpringConfig& spring);

// Maps linear progress (clamped into [0, 1]) to eased progress. Back,
// elastic, snappy, Bézier and spring curves may leave [0, 1].
double applyEasing(const AnimationCurve& curve, double t);

// The y of the CSS-style timing curve from (0, 0) to (1, 1) with control
// points (x1, y1) and (x2, y2) at abscissa x.
double solveCubicBezier(double x1, double y1, double x2, double y2, double x);

// Closed-form position of a damped spring `time` seconds after it started at
// `position` with `velocity`, pulled towards `target`. The velocity at that
// time goes to `outVelocity` when it is not null.
double solveSpringPhysics(double position, double target, double velocity, double time, const SpringConfig& spring,
                          double* outVelocity);

// Milliseconds (1 to 10000) after which the spring released at 0 towards 1
// is at rest. Cached per thread for the last spring asked about.
int springDurationMs(const SpringConfig& spring);

// An upper bound on the distance from `target` the spring can still reach.
double springDisplacementBound(double position, double target, double velocity, const SpringConfig& spring);

} // namespace halvoren
