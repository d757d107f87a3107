#pragma once
// A running transition held at a known point of its way, for the live tests
// that look at an animation's middle in screenshots. A screenshot takes a
// moment of its own, longer on a loaded machine, so a transition of a few
// seconds may end before one is taken. Such a test gives the transition
// kHeldTransitionMs in its configuration, linear, so that it barely moves
// while screenshots are taken, holds it where it wants to look, and then
// holds it at its end, which the next frame reaches.

namespace halvoren::test {

// An hour: a held transition moves a thousandth of its way in 3.6 s.
inline constexpr int kHeldTransitionMs = 3600000;

// Moves the start of a running transition (an AnimatedValue or an
// AnimatedColor) so that it stands `share` of its way along at the last
// frame's time; a share of 1 ends it at the next frame. False while it does
// not run or no frame has stamped its start yet.
template <typename Transition>
bool holdAt(Transition& transition, double share) {
    if (!transition.running || transition.startTime == 0.0) return false;
    const double duration = static_cast<double>(transition.durationMs);
    const double lastFrame = transition.startTime + transition.linearProgress * duration;
    transition.startTime = lastFrame - share * duration;
    return true;
}

} // namespace halvoren::test
