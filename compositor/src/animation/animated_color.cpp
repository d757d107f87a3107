// Animated colours: snapping and retargeting along a curve or a spring, interpolated in OKLab and kept in [0, 1].

#include "animation/animated_color.hpp"

#include <algorithm>
#include <cmath>

#include "animation/curve_registry.hpp"
#include "animation/oklab.hpp"
#include "animation/transition.hpp"

namespace halvoren {
namespace {

using Rgba = AnimatedColor::Rgba;

OklabColor labOf(const Rgba& color) { return srgbToOklab({color[0], color[1], color[2]}); }

// Colours are kept inside [0, 1] so that a transition ends on the colour its
// last frames were heading for.
Rgba clampColor(const Rgba& color) {
    return {clampUnit(color[0]), clampUnit(color[1]), clampUnit(color[2]), clampUnit(color[3])};
}

} // namespace

// Sets both ends and the shown colour alike and stops any running transition, so tick returns
// false until the next retarget.
void AnimatedColor::snap(const Rgba& color) {
    from = to = currentColor = clampColor(color);
    fromLab = toLab = labOf(color);
    linearProgress = 1.0;
    startTime = 0.0;
    running = false;
}

void AnimatedColor::retarget(const Rgba& color, int duration, const AnimationCurve& newCurve) {
    const AnimationTransition transition = beginAnimationTransition();
    transitionId = transition.id;
    seeds = transition.seeds;
    // Starts from the colour shown now, so a change in mid-transition doesn't jump.
    from = currentColor;
    to = clampColor(color);
    fromLab = labOf(from);
    toLab = labOf(to);
    // A spring sets its own length and ignores duration; otherwise at least 1 ms is used, since
    // tick divides by it.
    durationMs = newCurve.isSpring() ? static_cast<uint64_t>(springDurationMs(newCurve.spring))
                                     : static_cast<uint64_t>(std::max(duration, 1));
    curve = newCurve;
    running = true;
    linearProgress = 0.0;
    // Zero marks a transition whose clock hasn't started; the first tick fills it in.
    startTime = 0.0;
}

void AnimatedColor::retarget(const Rgba& color, int duration, Easing easing) {
    retarget(color, duration, AnimationCurve::fromEasing(easing));
}

void AnimatedColor::retarget(const Rgba& color, int duration, std::string_view name) {
    retarget(color, duration, CurveRegistry::get(name, AnimationCurve::fromEasing(Easing::EaseOutCubic)));
}

void AnimatedColor::retargetBezier(const Rgba& color, int duration, double x1, double y1, double x2, double y2) {
    retarget(color, duration, makeBezierCurve(x1, y1, x2, y2));
}

void AnimatedColor::retargetSpring(const Rgba& color, double damping, double stiffness) {
    retarget(color, 0, makeSpringCurve({.damping = damping, .stiffness = stiffness, .mass = 1.0}));
}

// Returns whether the colour was updated, which includes the final step; later calls return false.
bool AnimatedColor::tick(double now) {
    if (!running) return false;
    if (startTime == 0.0) startTime = now;
    // Started at 1000 with 200 ms to run, 1050 gives 0.25. A time before the start counts as 0.
    const double p = std::min(std::max(now - startTime, 0.0) / static_cast<double>(durationMs), 1.0);
    linearProgress = p;
    if (p >= 1.0) {
        // Takes the target itself, so the end colour carries no rounding from the trip through
        // OKLab.
        currentColor = to;
        running = false;
        return true;
    }
    const float e = static_cast<float>(applyEasing(curve, p));
    const OklabColor lab{
        std::lerp(fromLab[0], toLab[0], e),
        std::lerp(fromLab[1], toLab[1], e),
        std::lerp(fromLab[2], toLab[2], e),
    };
    const SrgbColor rgb = oklabToSrgb(lab);
    // Alpha has no place in OKLab and is interpolated on its own, clamped because a curve that
    // overshoots would carry it past the ends.
    currentColor = {rgb[0], rgb[1], rgb[2], clampUnit(std::lerp(from[3], to[3], e))};
    return true;
}

// The caller provides room for all four components.
void AnimatedColor::current(float* out) const { std::copy(currentColor.begin(), currentColor.end(), out); }

} // namespace halvoren
