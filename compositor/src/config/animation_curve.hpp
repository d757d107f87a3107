#pragma once
// Timing curves as the configuration holds them: a kind and every parameter
// slot, whichever the kind uses.

#include <cstdint>

namespace halvoren {

struct SpringConfig {
    double damping = 0.75; // damping ratio
    double stiffness = 100.0;
    double mass = 1.0;
    bool operator==(const SpringConfig&) const = default;
};

struct BezierCurve {
    double x1 = 0.0;
    double y1 = 0.0;
    double x2 = 0.0;
    double y2 = 0.0;
    bool operator==(const BezierCurve&) const = default;
};

struct AnimationCurve {
    // 0 linear, 1 to 30 the easing functions, 31 the default curve,
    // 32 cubic Bézier, 33 spring.
    static constexpr uint8_t kLinear = 0;
    static constexpr uint8_t kEaseOutCubic = 8;
    static constexpr uint8_t kBezier = 32;
    static constexpr uint8_t kSpring = 33;

    uint8_t kind = kLinear;
    double x1 = 0.05;
    double y1 = 0.9;
    double x2 = 0.1;
    double y2 = 1.05;
    SpringConfig spring;

    bool operator==(const AnimationCurve&) const = default;

    static constexpr AnimationCurve easing(uint8_t kind) {
        AnimationCurve curve;
        curve.kind = kind;
        return curve;
    }
    static constexpr AnimationCurve springCurve(double damping, double stiffness) {
        AnimationCurve curve;
        curve.kind = kSpring;
        curve.spring = {damping, stiffness, 1.0};
        return curve;
    }
};

} // namespace halvoren
