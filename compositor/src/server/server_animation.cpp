// The animation clock and the server's registry of animated objects.

#include <ctime>

#include "server/server.hpp"

namespace halvoren {

void Server::registerAnimatable(Animatable* animatable) { animatables.add(animatable); }
void Server::unregisterAnimatable(Animatable* animatable) { animatables.remove(animatable); }
// Reaping runs after the tick, and the value returned was taken before it, so it tells only what
// the tick reported.
bool Server::tickAnimations(double nowMs) {
    const bool moving = animatables.tick(nowMs);
    reapCloseSnapshots();
    return moving;
}
bool Server::animationsActiveFor(const Output* output) const { return animatables.activeFor(output); }

// Whole monotonic milliseconds: 12 s and 345678901 ns give 12345, which animationFrameClockMsec
// then maps to the returned time.
uint64_t Server::animationClockMsec() const {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const uint64_t ms = static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
    return static_cast<uint64_t>(animationFrameClockMsec(static_cast<double>(ms)));
}

// Counts nanoseconds and divides as integers, so a part of a millisecond is cut off: 1999999 ns
// gives 1.
int64_t Server::uptimeMs() const {
    const auto elapsed = std::chrono::steady_clock::now() - startedAt;
    return std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / 1000000;
}

} // namespace halvoren
