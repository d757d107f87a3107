#pragma once
// Named curves: the built-in names, names added at run time, and the reader
// of curve texts (a name, four Bézier numbers, or "spring:damping, stiffness").
// Safe to use from any thread.

#include <optional>
#include <string>
#include <string_view>

#include "animation/curve.hpp"

namespace halvoren {

class CurveRegistry {
public:
    CurveRegistry() = delete;

    static std::optional<AnimationCurve> parse(std::string_view spec);
    static std::optional<AnimationCurve> lookup(std::string_view name);
    static AnimationCurve get(std::string_view name, const AnimationCurve& fallback);
    static bool has(std::string_view name);

    static void registerCurve(std::string_view name, const AnimationCurve& curve);
    static void registerBezier(std::string_view name, double x1, double y1, double x2, double y2);
    static void registerSpring(std::string_view name, double damping, double stiffness, double mass);
    static bool unregisterCurve(std::string_view name);
    static void resetToDefaults();

    // The form names are stored and looked up in: blanks, hyphens and
    // underscores removed, ASCII letters lower-cased.
    static std::string normalizeName(std::string_view name);
};

} // namespace halvoren
