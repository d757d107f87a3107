/*
 * Checks that transition ids are non-zero, unique and rising, and that the random seeds stay
 * within [0, 1). The threaded test collects ids in separate lists and merges them only after the
 * threads are joined.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <thread>
#include <vector>

#include "animation/transition.hpp"

using namespace halvoren;

TEST(AnimationTransition, IdsAreUniqueAcrossThreads) {
    constexpr int kThreads = 4;
    constexpr int kEach = 20000;
    std::vector<std::vector<uint64_t>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&ids, t] {
            // The outer vector already has its full size, so a thread touches only its own inner
            // vector and needs no lock.
            ids[t].reserve(kEach);
            for (int i = 0; i < kEach; ++i) ids[t].push_back(nextAnimationTransitionId());
        });
    }
    for (auto& thread : threads) thread.join();

    std::vector<uint64_t> all;
    for (const auto& list : ids) {
        EXPECT_TRUE(std::is_sorted(list.begin(), list.end())); // each thread sees the counter rise
        all.insert(all.end(), list.begin(), list.end());
    }
    std::sort(all.begin(), all.end());
    // Sorting puts equal ids side by side, so a single pass finds a duplicate. It also leaves the
    // smallest id in front, which lets one check rule out zero for the whole list.
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end());
    EXPECT_NE(all.front(), 0u);
}

TEST(AnimationTransition, SeedsAreInUnitRangeAndDifferPerTransition) {
    std::set<float> firstSeeds;
    uint64_t previous = 0;
    for (int i = 0; i < 1000; ++i) {
        const AnimationTransition transition = beginAnimationTransition();
        EXPECT_NE(transition.id, 0u);
        EXPECT_GT(transition.id, previous);
        previous = transition.id;
        for (float seed : transition.seeds) {
            EXPECT_GE(seed, 0.0f);
            EXPECT_LT(seed, 1.0f);
            // 24 bits of randomness: every seed is a multiple of 2^-24.
            const float scaled = seed * 16777216.0f;
            // Scaling by a power of two is exact in a float, so 0.5 becomes 8388608 and survives
            // the integer round trip; a finer fraction would be cut off.
            EXPECT_EQ(scaled, static_cast<float>(static_cast<uint32_t>(scaled)));
        }
        EXPECT_FALSE(transition.seeds[0] == transition.seeds[1] && transition.seeds[1] == transition.seeds[2] &&
                     transition.seeds[2] == transition.seeds[3]);
        firstSeeds.insert(transition.seeds[0]);
    }
    // Distinct transitions almost never share a seed (24-bit values).
    EXPECT_GT(firstSeeds.size(), 990u);
}
