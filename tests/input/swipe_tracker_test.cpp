// The fling history of a drag axis and the gestures' rubber band.

#include <gtest/gtest.h>

#include <vector>

#include "input/gestures.hpp"
#include "input/swipe_tracker.hpp"

using namespace halvoren;

namespace {

// One motion event; timeMs is a 32-bit millisecond clock that may wrap.
struct Push {
    double delta;
    uint32_t timeMs;
};

// The state expected after the pushes: how many events the history still holds, the sum of the
// accepted deltas, and the speed in units per second.
struct TrackerCase {
    const char* name;
    std::vector<Push> pushes;
    size_t kept;
    double total;
    double velocity;
};

// The speed leaves out the oldest kept event, whose delta came before the measured span. In the
// second case the event at 0 ms has expired at 200 ms, so 10 units in 0.1 s give 100, while the
// total keeps all 30. In the last one the times lie 10 ms before and 40 ms after the wrap, 50 ms
// apart.
const TrackerCase kTrackerCases[] = {
    {"one event is not a fling", {{10, 0}}, 1, 10, 0},
    {"old events leave the history but not the total", {{10, 0}, {10, 100}, {10, 200}}, 2, 30, 100},
    {"an event exactly 150 ms old stays", {{10, 0}, {10, 150}}, 2, 20, 10 / 0.15},
    {"a late event is ignored with its delta", {{10, 100}, {5, 50}, {10, 200}}, 2, 20, 100},
    {"a release long after the motion stops the fling", {{10, 0}, {10, 10}, {0, 310}}, 1, 20, 0},
    {"equal times give no speed", {{10, 40}, {10, 40}}, 2, 20, 0},
    {"time wraps around 32 bits", {{10, 0xFFFFFFF6u}, {10, 40}}, 2, 20, 10 / 0.05},
};

class TrackerCases : public ::testing::TestWithParam<TrackerCase> {};

TEST_P(TrackerCases, KeepTheRecentHistory) {
    const TrackerCase& c = GetParam();
    SwipeTracker tracker;
    for (const Push& push : c.pushes) tracker.push(push.delta, push.timeMs);
    EXPECT_EQ(tracker.size(), c.kept) << c.name;
    EXPECT_DOUBLE_EQ(tracker.total(), c.total) << c.name;
    EXPECT_NEAR(tracker.velocity(), c.velocity, 1e-9) << c.name;
    // The projection adds the speed divided by a fixed decay rate to the total, so a history
    // without speed ends where it stands.
    EXPECT_NEAR(tracker.projectedEndPos(), c.total + c.velocity / 3.004509020298724, 1e-9) << c.name;
}

INSTANTIATE_TEST_SUITE_P(SwipeTracker, TrackerCases, ::testing::ValuesIn(kTrackerCases));

TEST(SwipeTracker, ProjectsAFlingByItsSpeed) {
    SwipeTracker tracker;
    for (uint32_t t : {0u, 100u, 200u}) tracker.push(10, t);
    // The speed is 100 units per second: 30 + 100 / 3.0045 = 63.28.
    EXPECT_NEAR(tracker.projectedEndPos(), 63.28, 0.01);
}

TEST(SwipeTracker, ResetForgetsEverything) {
    SwipeTracker tracker;
    tracker.push(10, 0);
    tracker.push(10, 20);
    tracker.reset();
    EXPECT_EQ(tracker.total(), 0.0);
    EXPECT_EQ(tracker.velocity(), 0.0);
    // A reset history takes an earlier time again.
    tracker.push(4, 5);
    EXPECT_EQ(tracker.total(), 4.0);
}

TEST(GestureRubberBand, FollowsInsideAndStretchesAtMostAFewHundredthsBeyond) {
    EXPECT_DOUBLE_EQ(gestureRubberBand(0.3, -1, 1), 0.3);
    EXPECT_DOUBLE_EQ(gestureRubberBand(-1, -1, 1), -1);
    // Just past the edge it moves at half the speed...
    EXPECT_NEAR(gestureRubberBand(1.001, -1, 1) - 1, 0.0005, 1e-5);
    EXPECT_NEAR(gestureRubberBand(-0.001, 0, 1), -0.0005, 1e-5);
    // ...and never leaves the range by 0.05.
    EXPECT_LT(gestureRubberBand(100, 0, 0), 0.05);
    // Without this lower bound, a band that stopped far short of its limit would pass too.
    EXPECT_GT(gestureRubberBand(100, 0, 0), 0.049);
    EXPECT_GT(gestureRubberBand(-100, 0, 0), -0.05);
}

TEST(GestureSettleVelocity, IsDampedBeyondTheRange) {
    SwipeTracker tracker;
    // The first push only starts the clock; the second gives 300 units in 0.1 s.
    tracker.push(0, 0);
    tracker.push(300, 100);
    // 3000 units per second are ten workspaces per second.
    EXPECT_NEAR(gestureSettleVelocity(tracker, 0.5, -1, 1), 10.0, 1e-9);
    // 0.02 past the edge the speed shrinks by 0.5 / 1.44, about 0.347, so 10 becomes roughly 3.47.
    EXPECT_NEAR(gestureSettleVelocity(tracker, 1.02, -1, 1), 10.0 * 0.5 / (1.2 * 1.2), 1e-9);
}

} // namespace
