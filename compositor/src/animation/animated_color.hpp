#pragma once
// A colour that travels to a target along a timed curve, interpolated in the
// OKLab space. Colours are sRGB-encoded red, green, blue and alpha in [0, 1].

#include <array>
#include <cstdint>
#include <string_view>

#include "animation/curve.hpp"
#include "animation/oklab.hpp"

namespace halvoren {

struct AnimatedColor {
    using Rgba = std::array<float, 4>;

    Rgba from{0.0f, 0.0f, 0.0f, 1.0f};
    Rgba to{0.0f, 0.0f, 0.0f, 1.0f};
    Rgba currentColor{0.0f, 0.0f, 0.0f, 1.0f};
    OklabColor fromLab{};
    OklabColor toLab{};
    double linearProgress = 1.0;
    double startTime = 0.0; // 0 until the first tick stamps it
    uint64_t durationMs = 1;
    uint64_t transitionId = 0;
    std::array<float, 4> seeds{};
    AnimationCurve curve = AnimationCurve::fromEasing(Easing::EaseOutCubic);
    bool running = false;

    void snap(const Rgba& color);
    void snap(float r, float g, float b, float a) { snap(Rgba{r, g, b, a}); }

    void retarget(const Rgba& color, int durationMs, const AnimationCurve& curve);
    void retarget(const Rgba& color, int durationMs, Easing easing);
    void retarget(const Rgba& color, int durationMs, std::string_view name);
    void retargetBezier(const Rgba& color, int durationMs, double x1, double y1, double x2, double y2);
    void retargetSpring(const Rgba& color, double damping, double stiffness);

    // Advances to `now` (animation-clock milliseconds); true when the colour
    // was running as the tick began.
    bool tick(double now);
    double progress() const { return linearProgress; }
    // Copies the four current components to `out`.
    void current(float* out) const;
    const Rgba& current() const { return currentColor; }
};

} // namespace halvoren
