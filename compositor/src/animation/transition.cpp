// Transition ids and the random seeds of each transition, from a process-wide counter and salt.

#include "animation/transition.hpp"

#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

namespace halvoren {
namespace {

std::atomic<uint64_t> nextId{1};

constexpr uint64_t kGoldenGamma = 0x9e3779b97f4a7c15ull;

uint64_t splitmixFinalize(uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

uint64_t makeSalt() {
    uint64_t raw = 0;
    if (getrandom(&raw, sizeof raw, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof raw)) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        int onStack = 0;
        raw = (static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec)) ^
              reinterpret_cast<uintptr_t>(&onStack) ^ static_cast<uint64_t>(getpid());
    }
    return splitmixFinalize(raw);
}

uint64_t salt() {
    static const uint64_t value = makeSalt();
    return value;
}

} // namespace

uint64_t nextAnimationTransitionId() {
    uint64_t id = nextId.fetch_add(1, std::memory_order_relaxed);
    if (id == 0) id = nextId.fetch_add(1, std::memory_order_relaxed);
    return id;
}

AnimationTransition beginAnimationTransition() {
    AnimationTransition transition;
    transition.id = nextAnimationTransitionId();
    const uint64_t s = salt();
    for (uint64_t k = 1; k <= 4; ++k) {
        const uint64_t h = splitmixFinalize(transition.id + k * kGoldenGamma);
        const uint64_t r = splitmixFinalize(s ^ h);
        transition.seeds[k - 1] = static_cast<float>(r >> 40) * 5.9604645e-08f;
    }
    return transition;
}

} // namespace halvoren
