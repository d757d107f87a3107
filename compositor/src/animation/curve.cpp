// The easing functions, cubic Bézier curves and damped springs by kind, and their evaluation.

#include "animation/curve.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace halvoren {
namespace {

// Evaluates timing curves, turning linear progress into eased progress. applyEasing picks by kind:
// the plain easings come from a function table, Bézier kinds go through a numeric root search, and
// springs are solved in closed form over the time springDurationMs says they need. The spring
// functions share one clean-up of their parameters, so duration, position and bound describe the
// same spring. The only state kept between calls is a per-thread cache of the last spring
// duration.
constexpr double kPi = 3.141592653589793;
constexpr double kElasticC4 = 2.0943951023931953; // 2π/3
constexpr double kElasticC5 = 1.3962634015954636; // 2π/4.5
constexpr double kBackC1 = 1.70158;
// Equals kBackC1 + 1, which makes the ease-in back curve, kBackC3·t³ - kBackC1·t², end on exactly
// 1.
constexpr double kBackC3 = 2.70158;
constexpr double kBackInOut = 3.5949095;

// The snappy curve's fixed control points, whatever the curve's own fields say.
constexpr double kSnappy[4] = {0.05, 0.9, 0.1, 1.05};

// Four parabolas of equal curvature, each shifted to its own low point; neighbours meet at height
// 1. The second, for example, bottoms out at 0.75 when x is 0.5454. Expects x in [0, 1].
double bounce(double x) {
    constexpr double n = 7.5625;
    if (x < 0.36363636363636365) return n * x * x;
    if (x < 0.7272727272727273) {
        x -= 0.5454545454545454;
        return n * x * x + 0.75;
    }
    if (x < 0.9090909090909091) {
        x -= 0.8181818181818182;
        return n * x * x + 0.9375;
    }
    x -= 0.9545454545454546;
    return n * x * x + 0.984375;
}

double pow2(double v) { return v * v; }
double pow3(double v) { return v * v * v; }
double pow4(double v) { return pow2(v * v); }
double pow5(double v) { return pow4(v) * v; }

using EasingFunction = double (*)(double t);

// Kinds 0 to 30, indexed by kind; t is already clamped into [0, 1].
constexpr std::array<EasingFunction, 31> kEasings = {
    [](double t) { return t; },
    [](double t) { return 1.0 - std::cos(kPi * t / 2.0); },
    [](double t) { return std::sin(kPi * t / 2.0); },
    [](double t) { return -(std::cos(kPi * t) - 1.0) / 2.0; },
    [](double t) { return pow2(t); },
    [](double t) { return 1.0 - pow2(1.0 - t); },
    [](double t) { return t < 0.5 ? 2.0 * pow2(t) : 1.0 - pow2(2.0 - 2.0 * t) / 2.0; },
    [](double t) { return pow3(t); },
    [](double t) { return 1.0 - pow3(1.0 - t); },
    [](double t) { return t < 0.5 ? 4.0 * pow3(t) : 1.0 - pow3(2.0 - 2.0 * t) / 2.0; },
    [](double t) { return pow4(t); },
    [](double t) { return 1.0 - pow4(1.0 - t); },
    [](double t) { return t < 0.5 ? 8.0 * pow4(t) : 1.0 - pow4(2.0 - 2.0 * t) / 2.0; },
    [](double t) { return pow5(t); },
    [](double t) { return 1.0 - pow5(1.0 - t); },
    [](double t) { return t < 0.5 ? 16.0 * pow5(t) : 1.0 - pow5(2.0 - 2.0 * t) / 2.0; },
    [](double t) { return t <= 0.0 ? 0.0 : std::exp2(10.0 * t - 10.0); },
    [](double t) { return t >= 1.0 ? 1.0 : 1.0 - std::exp2(-10.0 * t); },
    [](double t) {
        // The exponential does not reach the ends by itself: at t = 0 it would give 2^-10 / 2,
        // about 0.0005, so both ends are returned exactly.
        if (t <= 0.0) return 0.0;
        if (t >= 1.0) return 1.0;
        return t < 0.5 ? std::exp2(20.0 * t - 10.0) / 2.0 : (2.0 - std::exp2(10.0 - 20.0 * t)) / 2.0;
    },
    [](double t) { return 1.0 - std::sqrt(1.0 - pow2(t)); },
    [](double t) { return std::sqrt(1.0 - pow2(t - 1.0)); },
    [](double t) {
        return t < 0.5 ? (1.0 - std::sqrt(1.0 - pow2(2.0 * t))) / 2.0
                       : (std::sqrt(1.0 - pow2(2.0 - 2.0 * t)) + 1.0) / 2.0;
    },
    [](double t) { return kBackC3 * pow3(t) - kBackC1 * pow2(t); },
    [](double t) { return 1.0 + kBackC3 * pow3(t - 1.0) + kBackC1 * pow2(t - 1.0); },
    [](double t) {
        constexpr double c = kBackInOut;
        if (t < 0.5) return pow2(2.0 * t) * ((c + 1.0) * 2.0 * t - c) / 2.0;
        return (pow2(2.0 * t - 2.0) * ((c + 1.0) * (2.0 * t - 2.0) + c) + 2.0) / 2.0;
    },
    [](double t) {
        // The decaying sine is not exactly 0 at the start, hence the fixed end values here and in
        // the two elastic curves below.
        if (t <= 0.0) return 0.0;
        if (t >= 1.0) return 1.0;
        return -std::exp2(10.0 * t - 10.0) * std::sin((10.0 * t - 10.75) * kElasticC4);
    },
    [](double t) {
        if (t <= 0.0) return 0.0;
        if (t >= 1.0) return 1.0;
        return std::exp2(-10.0 * t) * std::sin((10.0 * t - 0.75) * kElasticC4) + 1.0;
    },
    [](double t) {
        if (t <= 0.0) return 0.0;
        if (t >= 1.0) return 1.0;
        if (t < 0.5) return -std::exp2(20.0 * t - 10.0) * std::sin((20.0 * t - 11.125) * kElasticC5) / 2.0;
        return std::exp2(10.0 - 20.0 * t) * std::sin((20.0 * t - 11.125) * kElasticC5) / 2.0 + 1.0;
    },
    [](double t) { return 1.0 - bounce(1.0 - t); },
    [](double t) { return bounce(t); },
    [](double t) { return t < 0.5 ? (1.0 - bounce(1.0 - 2.0 * t)) / 2.0 : (1.0 + bounce(2.0 * t - 1.0)) / 2.0; },
};

// Clamps into [0, 1]; not-a-number counts as the start.
double clampUnit(double v) {
    if (!(v > 0.0)) return 0.0;
    return v < 1.0 ? v : 1.0;
}

// Spring parameters with unusable values replaced as the solver does.
struct SanitizedSpring {
    double mass;
    double stiffness;
    double damping;
};

// Non-finite fields fall back to the SpringConfig defaults. Mass and stiffness are kept at 1e-4 or
// more because they are divided by each other, which also catches zero and negative values. A
// damping of 0 is allowed and gives a spring that never settles.
SanitizedSpring sanitize(const SpringConfig& spring) {
    SanitizedSpring s{spring.mass, spring.stiffness, spring.damping};
    if (!std::isfinite(s.mass)) s.mass = 1.0;
    if (s.mass <= 1e-4) s.mass = 1e-4;
    if (!std::isfinite(s.stiffness)) s.stiffness = 100.0;
    if (s.stiffness <= 1e-4) s.stiffness = 1e-4;
    if (!std::isfinite(s.damping)) s.damping = 0.75;
    if (s.damping < 0.0) s.damping = 0.0;
    return s;
}

// Serves as an absolute limit in the caller's units in solveSpringPhysics, and as a fraction of a
// unit move in springDurationMs.
constexpr double kRestEpsilon = 1e-4;
constexpr double kSettleMaxSeconds = 10.0;

// Beyond this hyperbolic argument cosh and sinh are evaluated through
// exponentials of the combined rates, which stay finite where cosh(ωd·t)
// alone would overflow against a vanishing decay factor.
constexpr double kHyperbolicLimit = 350.0;

} // namespace

// Stores the points as given; solveCubicBezier limits the x values when the curve is evaluated.
AnimationCurve makeBezierCurve(double x1, double y1, double x2, double y2) {
    return {.kind = static_cast<uint8_t>(Easing::CubicBezier), .x1 = x1, .y1 = y1, .x2 = x2, .y2 = y2};
}

AnimationCurve makeSpringCurve(const SpringConfig& spring) {
    return {.kind = static_cast<uint8_t>(Easing::Spring), .spring = spring};
}

double applyEasing(const AnimationCurve& curve, double t) {
    t = clampUnit(t);
    // The table covers kinds 0 to 30, so its order must follow the Easing enum. Kinds above Spring
    // reach the default case and move linearly.
    if (curve.kind < kEasings.size()) return kEasings[curve.kind](t);
    switch (static_cast<Easing>(curve.kind)) {
    case Easing::Snappy: return solveCubicBezier(kSnappy[0], kSnappy[1], kSnappy[2], kSnappy[3], t);
    case Easing::CubicBezier: return solveCubicBezier(curve.x1, curve.y1, curve.x2, curve.y2, t);
    case Easing::Spring: {
        // Stretches t over the settling time. The spring may still be a hair away from 1 at t = 1;
        // AnimatedValue::tick assigns the target itself there.
        double seconds = springDurationMs(curve.spring) * t / 1000.0;
        return solveSpringPhysics(0.0, 1.0, 0.0, seconds, curve.spring, nullptr);
    }
    default: return t;
    }
}

double solveCubicBezier(double x1, double y1, double x2, double y2, double x) {
    if (!std::isfinite(x)) return 0.0;
    if (x <= 0.0) return 0.0;
    if (x >= 1.0) return 1.0;

    // With both x points in [0, 1], x never decreases along the curve, so each x has one answer
    // and bisection can find it. The y points stay free, which lets the curve overshoot.
    x1 = clampUnit(x1);
    x2 = clampUnit(x2);
    // Polynomial coefficients of the curve with ends (0, 0) and (1, 1). The snappy points give
    // x(s) = 0.85s³ + 0.15s; at x = 0.5 that yields s near 0.768 and y near 0.996.
    const double cx = 3.0 * x1;
    const double bx = 3.0 * (x2 - x1) - cx;
    const double ax = 1.0 - cx - bx;
    const double cy = 3.0 * y1;
    const double by = 3.0 * (y2 - y1) - cy;
    const double ay = 1.0 - cy - by;
    auto curveX = [&](double s) { return ((ax * s + bx) * s + cx) * s; };
    auto curveY = [&](double s) { return ((ay * s + by) * s + cy) * s; };
    auto slopeX = [&](double s) { return (3.0 * ax * s + 2.0 * bx) * s + cx; };
    // A curve whose y points are not usable numbers moves linearly.
    auto answer = [&](double s) {
        double y = curveY(s);
        return std::isfinite(y) ? y : x;
    };

    constexpr double kEpsilon = 1e-7;
    const double xAtX = curveX(x);
    if (std::fabs(xAtX - x) < kEpsilon) return answer(x);

    double s = x;
    double error = xAtX - x;
    // Newton steps, starting at s = x. A nearly flat slope would throw the next step far away, and
    // a step outside [0, 1] or not a number is useless; either one leaves the search to bisection.
    for (int i = 0; i < 7; ++i) {
        const double slope = slopeX(s);
        if (std::fabs(slope) < 1e-6) break;
        const double next = s - error / slope;
        if (!(next >= 0.0 && next <= 1.0)) break;
        s = next;
        error = curveX(s) - x;
        if (std::fabs(error) < kEpsilon) return answer(s);
    }

    // Bisection starts afresh from x, not from where Newton stopped. As x(s) rises, x(x) < x puts
    // the root above x, otherwise below. Eleven halvings leave an interval of at most 1/2048.
    double lo = 0.0;
    double hi = x;
    if (xAtX < x) {
        lo = x;
        hi = 1.0;
    }
    for (int i = 0; i < 11; ++i) {
        const double mid = (lo + hi) / 2.0;
        const double at = curveX(mid);
        if (std::fabs(at - x) < kEpsilon) return answer(mid);
        if (at < x)
            lo = mid;
        else
            hi = mid;
    }
    return answer((lo + hi) / 2.0);
}

double solveSpringPhysics(double position, double target, double velocity, double time, const SpringConfig& spring,
                          double* outVelocity) {
    auto result = [&](double x, double v) {
        if (outVelocity) *outVelocity = v;
        return x;
    };
    // Unusable input counts as already arrived, so a caller waiting for rest at a finite target
    // does not wait forever.
    if (!std::isfinite(position) || !std::isfinite(target) || !std::isfinite(velocity)) return result(target, 0.0);
    if (!(time > 0.0)) return result(position, velocity);

    const SanitizedSpring s = sanitize(spring);
    const double omega0 = std::sqrt(s.stiffness / s.mass);
    // Damping is used directly as the ratio, so mass and stiffness matter only through omega0. All
    // three cases below work on the offset from the target.
    const double zeta = s.damping;
    const double x0 = position - target;
    const double alpha = zeta * omega0;
    const double decay = std::exp(-alpha * time);

    double x;
    double v;
    // Close to critical damping omegaD nears zero and the other branches would divide by it, so a
    // narrow band around 1 uses the critical formula.
    if (std::fabs(zeta - 1.0) < 1e-5) {
        const double c = velocity + omega0 * x0;
        x = (x0 + c * time) * decay;
        v = (velocity - c * omega0 * time) * decay;
    } else if (zeta < 1.0) {
        const double omegaD = omega0 * std::sqrt(1.0 - zeta * zeta);
        const double b = (alpha * x0 + velocity) / omegaD;
        const double cosT = std::cos(omegaD * time);
        const double sinT = std::sin(omegaD * time);
        x = (x0 * cosT + b * sinT) * decay;
        v = (velocity * cosT - (omegaD * x0 + b * alpha) * sinT) * decay;
    } else {
        const double omegaD = omega0 * std::sqrt(zeta * zeta - 1.0);
        const double b = (alpha * x0 + velocity) / omegaD;
        const double k = omegaD * x0 - b * alpha;
        const double w = omegaD * time;
        if (w <= kHyperbolicLimit) {
            x = (x0 * std::cosh(w) + b * std::sinh(w)) * decay;
            v = (velocity * std::cosh(w) + k * std::sinh(w)) * decay;
        } else {
            // The same solution with cosh and sinh multiplied out. omegaD is below alpha, so both
            // exponents are negative and nothing overflows.
            const double slow = std::exp((omegaD - alpha) * time);
            const double fast = std::exp(-(omegaD + alpha) * time);
            x = ((x0 + b) * slow + (x0 - b) * fast) / 2.0;
            v = ((velocity + k) * slow + (velocity - k) * fast) / 2.0;
        }
    }

    // Both must be small: an oscillating spring crosses the target with an offset of 0 while still
    // moving fast.
    if (std::fabs(x) < kRestEpsilon && std::fabs(v) < kRestEpsilon) return result(target, 0.0);
    return result(target + x, v);
}

int springDurationMs(const SpringConfig& spring) {
    struct Cache {
        SpringConfig spring;
        int result = 0;
    };
    thread_local Cache cache;
    // A result is at least 1, so 0 marks an empty cache. A spring holding not-a-number never
    // equals itself and is worked out again each time.
    if (cache.result != 0 && cache.spring == spring) return cache.result;

    const SanitizedSpring sane = sanitize(spring);
    const double scale = std::sqrt(sane.mass / sane.stiffness);
    auto residual = [&](double t) {
        double v = 0.0;
        double x = solveSpringPhysics(0.0, 1.0, 0.0, t, spring, &v);
        // Velocity divided by omega0 is a distance. Combined with the offset it never grows over
        // time, unlike the offset alone, which swings through zero; the bisection below depends on
        // that.
        return std::hypot(1.0 - x, scale * v);
    };
    // Written negated so that not-a-number counts as still moving.
    auto moving = [&](double t) { return !(residual(t) <= kRestEpsilon); };

    // Doubles the time until the spring rests or the cap is hit. The default spring tries 0.1,
    // 0.2, 0.4, 0.8 and 1.6 s and rests at the last.
    double t = std::min(scale, kSettleMaxSeconds);
    if (!(t > 0.0)) t = 1e-3;
    while (t < kSettleMaxSeconds && moving(t)) t = std::min(2.0 * t, kSettleMaxSeconds);

    // Stays at the cap when the spring is still moving after 10 seconds, as an undamped one is.
    int result = 10000;
    if (!moving(t)) {
        double lo = 0.0;
        double hi = t;
        for (int i = 0; i < 40; ++i) {
            const double mid = (lo + hi) / 2.0;
            if (moving(mid))
                lo = mid;
            else
                hi = mid;
        }
        result = static_cast<int>(std::clamp(std::ceil(hi * 1000.0), 1.0, 10000.0));
    }
    cache = {spring, result};
    return result;
}

double springDisplacementBound(double position, double target, double velocity, const SpringConfig& spring) {
    // Infinity keeps finishSpringTail from ending a spring whose state is unusable.
    if (!std::isfinite(position) || !std::isfinite(target) || !std::isfinite(velocity)) return INFINITY;
    const SanitizedSpring s = sanitize(spring);
    // The amplitude the spring would have without damping, which can only shrink it. An offset of
    // 0.3 at 4 units per second, with stiffness 100 and mass 1, gives hypot(0.3, 0.4) = 0.5.
    return std::hypot(position - target, velocity * std::sqrt(s.mass / s.stiffness));
}

} // namespace halvoren
