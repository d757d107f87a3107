#pragma once
// Transition identities: a process-unique id and four random seeds per
// transition, so that an effect looks different on every transition but
// stays stable for the whole of one.

#include <array>
#include <cstdint>

namespace halvoren {

struct AnimationTransition {
    uint64_t id = 0;              // never 0 once begun
    std::array<float, 4> seeds{}; // each in [0, 1)
};

// The next value of the process-wide transition counter (never 0).
uint64_t nextAnimationTransitionId();

// A new id and its seeds.
AnimationTransition beginAnimationTransition();

} // namespace halvoren
