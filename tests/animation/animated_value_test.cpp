/*
 * Drives AnimatedValue with explicit clock times in milliseconds, so every position and velocity
 * can be worked out by hand. A retarget arms a transition, its first tick stamps the start, later
 * ticks update current and velocity, and the last one lands exactly on the target and clears
 * running. Timed transitions follow a curve over durationMs, while springMode continues from a
 * real position and velocity. That mode is entered through settleSpring or by retargeting a moving
 * spring, and finishSpringTail may end it early.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "animation/animated_value.hpp"
#include "animation/curve_registry.hpp"

using namespace halvoren;

namespace {

AnimationCurve linear() { return AnimationCurve::fromEasing(Easing::Linear); }

} // namespace

TEST(AnimatedValue, Defaults) {
    const AnimatedValue value;
    EXPECT_EQ(value.current, 0.0);
    EXPECT_EQ(value.progress(), 1.0);
    EXPECT_EQ(value.durationMs, 1u);
    EXPECT_EQ(value.transitionId, 0u);
    EXPECT_EQ(value.curve, AnimationCurve::fromEasing(Easing::EaseOutCubic));
    EXPECT_FALSE(value.running);
    EXPECT_FALSE(value.springMode);
}

TEST(AnimatedValue, TimedTransitionStartsAtItsFirstTick) {
    AnimatedValue value;
    value.snap(10.0);
    value.retarget(20.0, 100, linear());
    EXPECT_TRUE(value.running);
    // Progress is already 0 before the first tick, although an idle value reports 1.
    EXPECT_EQ(value.progress(), 0.0);

    EXPECT_TRUE(value.tick(5000.0)); // stamps the start: no jump after a long wait
    EXPECT_EQ(value.current, 10.0);
    EXPECT_TRUE(value.tick(5050.0));
    EXPECT_DOUBLE_EQ(value.current, 15.0);
    EXPECT_DOUBLE_EQ(value.progress(), 0.5);
    // Velocity is per second even though the clock counts milliseconds.
    EXPECT_NEAR(value.velocity, 100.0, 1e-9); // 10 units in 0.1 s

    EXPECT_TRUE(value.tick(5100.0)); // the finishing tick still reports motion
    EXPECT_EQ(value.current, 20.0);
    EXPECT_EQ(value.velocity, 0.0);
    EXPECT_FALSE(value.running);
    EXPECT_FALSE(value.tick(5200.0));
    EXPECT_EQ(value.current, 20.0);
}

TEST(AnimatedValue, EasedTransitionFollowsTheCurve) {
    AnimatedValue value;
    value.retarget(100.0, 200, Easing::EaseOutQuad);
    value.tick(1000.0);
    value.tick(1050.0);
    // t = 50/200 = 0.25, and 1 − 0.75² = 0.4375.
    EXPECT_DOUBLE_EQ(value.current, 100.0 * 0.4375);
    // The backward difference over one millisecond of the transition.
    const double expected = (0.4375 - (1.0 - std::pow(1.0 - 49.0 / 200.0, 2))) * 100.0 / 0.001;
    // The difference gives (0.4375 − 0.429975) × 100 / 0.001 = 752.5 units per second. The exact
    // derivative would be 750, so the tolerance tells the two methods apart.
    EXPECT_NEAR(value.velocity, expected, 1e-6);
    value.tick(900.0); // a clock step backwards stays at the start
    EXPECT_EQ(value.current, 0.0);
}

TEST(AnimatedValue, ShortDurationsLastOneMillisecond) {
    for (int duration : {0, -5}) {
        AnimatedValue value;
        value.retarget(3.0, duration, linear());
        EXPECT_EQ(value.durationMs, 1u);
        // Even a 1 ms transition spends its first tick on stamping the start, so it needs a second
        // tick to finish.
        EXPECT_TRUE(value.tick(10.0));
        EXPECT_TRUE(value.running);
        EXPECT_TRUE(value.tick(11.0));
        EXPECT_EQ(value.current, 3.0);
        EXPECT_FALSE(value.running);
        EXPECT_FALSE(value.tick(12.0));
    }
}

TEST(AnimatedValue, EveryRetargetIsANewTransition) {
    AnimatedValue value;
    value.retarget(1.0, 100, linear());
    const uint64_t firstId = value.transitionId;
    const auto firstSeeds = value.seeds;
    value.retarget(1.0, 100, linear());
    EXPECT_NE(value.transitionId, firstId);
    // Target, duration and curve are the same as before, yet both the id and the seeds must
    // change.
    EXPECT_NE(value.seeds, firstSeeds);
    EXPECT_NE(value.transitionId, 0u);

    const uint64_t id = value.transitionId;
    value.tick(10.0);
    value.translate(5.0);
    value.snap(2.0);
    // Ticking, translating and snapping act on the existing transition; only a retarget gives a
    // new id.
    EXPECT_EQ(value.transitionId, id);
}

TEST(AnimatedValue, SnapStopsAndKeepsTheCurve) {
    AnimatedValue value;
    value.retarget(50.0, 100, Easing::EaseInBack);
    value.tick(1.0);
    value.tick(40.0);
    value.snap(7.0);
    EXPECT_EQ(value.from, 7.0);
    EXPECT_EQ(value.to, 7.0);
    EXPECT_EQ(value.current, 7.0);
    EXPECT_EQ(value.velocity, 0.0);
    EXPECT_EQ(value.progress(), 1.0);
    EXPECT_FALSE(value.running);
    EXPECT_EQ(value.curve, AnimationCurve::fromEasing(Easing::EaseInBack));
    EXPECT_EQ(value.durationMs, 100u);
}

TEST(AnimatedValue, RetargetByNameAndShortcuts) {
    AnimatedValue value;
    value.retarget(1.0, 100, "Ease Out Back");
    EXPECT_EQ(value.curve, AnimationCurve::fromEasing(Easing::EaseOutBack));
    value.retarget(1.0, 100, "no such curve");
    // The unknown name selects EaseOutCubic and does not leave the previous EaseOutBack in place.
    EXPECT_EQ(value.curve, AnimationCurve::fromEasing(Easing::EaseOutCubic));
    value.retargetBezier(1.0, 100, 0.1, 0.2, 0.3, 0.4);
    EXPECT_EQ(value.curve, makeBezierCurve(0.1, 0.2, 0.3, 0.4));
    value.snap(0.0);
    value.retargetSpring(1.0, 0.5, 300.0);
    EXPECT_EQ(value.curve, makeSpringCurve({0.5, 300.0, 1.0}));
    EXPECT_EQ(value.durationMs, static_cast<uint64_t>(springDurationMs({0.5, 300.0, 1.0})));
    EXPECT_FALSE(value.springMode);
}

TEST(AnimatedValue, SpringCurveOnAnIdleValueRunsTimed) {
    const SpringConfig spring{0.5, 120.0, 1.0};
    AnimatedValue value;
    // The 250 ms passed here is ignored: a spring curve takes its settle time as duration.
    value.retarget(100.0, 250, makeSpringCurve(spring));
    EXPECT_FALSE(value.springMode);
    EXPECT_EQ(value.durationMs, static_cast<uint64_t>(springDurationMs(spring)));
    value.tick(1000.0);
    // Dividing by 4.0 keeps the fraction that integer division would drop, so t is a true quarter.
    value.tick(1000.0 + value.durationMs / 4.0);
    EXPECT_DOUBLE_EQ(value.current, 100.0 * applyEasing(makeSpringCurve(spring), 0.25));
    EXPECT_NE(value.velocity, 0.0);
}

TEST(AnimatedValue, RetargetingAMovingSpringKeepsItsMomentum) {
    const AnimationCurve curve = makeSpringCurve({0.8, 200.0, 1.0});
    AnimatedValue value;
    value.retarget(100.0, 0, curve);
    value.tick(1000.0);
    value.tick(1080.0);
    const double position = value.current;
    const double velocity = value.velocity;
    // Without movement towards 100 the rest of the test would prove nothing about momentum, so it
    // stops here.
    ASSERT_GT(velocity, 0.0);

    value.retarget(-50.0, 0, curve);
    EXPECT_TRUE(value.springMode);
    EXPECT_TRUE(value.running);
    EXPECT_EQ(value.from, position);
    EXPECT_EQ(value.to, -50.0);
    EXPECT_EQ(value.velocity, velocity);
    EXPECT_EQ(value.springStartVelocity, velocity);

    // The first tick stamps the start and keeps position and velocity.
    value.tick(2000.0);
    EXPECT_EQ(value.current, position);
    EXPECT_EQ(value.velocity, velocity);
    value.tick(2005.0);
    // Five milliseconds is too short for the pull towards -50 to reverse the positive velocity.
    EXPECT_GT(value.current, position); // still carried on by its momentum
}

TEST(AnimatedValue, SpringModeComesToRestExactly) {
    AnimatedValue value;
    value.snap(0.0);
    value.settleSpring(10.0, {0.9, 300.0, 1.0}, 25.0);
    EXPECT_TRUE(value.springMode);
    EXPECT_EQ(value.curve, makeSpringCurve({0.9, 300.0, 1.0}));
    double now = 100.0;
    int ticks = 0;
    // The landing tick returns true with running already false, so both are checked to leave the
    // loop on that tick.
    while (value.tick(now) && value.running) {
        EXPECT_GE(value.progress(), 0.0);
        EXPECT_LE(value.progress(), 1.0);
        now += 16.0;
        // Turns a spring that fails to come to rest into a test failure instead of an endless
        // loop.
        ASSERT_LT(++ticks, 1000);
    }
    EXPECT_FALSE(value.running);
    EXPECT_EQ(value.current, 10.0);
    EXPECT_EQ(value.velocity, 0.0);
    EXPECT_EQ(value.progress(), 1.0);
    EXPECT_FALSE(value.tick(now + 16.0));
}

TEST(AnimatedValue, SpringModeStaysFiniteAfterALongPause) {
    AnimatedValue value;
    value.snap(0.0);
    value.settleSpring(500.0, {5.0, 10000.0, 1.0}, 3000.0);
    value.tick(1000.0);
    // Here ω0 = √10000 = 100 and ωd = 100·√24 ≈ 490 per second, so ωd·t is about 1470. cosh
    // overflows a double near 710, which makes this pause a test of the overflow handling.
    value.tick(4000.0); // three seconds without a frame
    EXPECT_TRUE(std::isfinite(value.current));
    EXPECT_EQ(value.current, 500.0);
    EXPECT_FALSE(value.running);
}

TEST(AnimatedValue, SpringTailEndsOnlyWhenInvisible) {
    // A target exactly on a rounding boundary never snaps early.
    AnimatedValue boundary;
    boundary.snap(0.0);
    // At scale 2 the target is 20.5, halfway between two whole numbers, so even a tiny remaining
    // swing could change the rounded position.
    boundary.settleSpring(10.25, {1.0, 400.0, 1.0}, 0.0);
    for (double now = 1.0; boundary.running && now < 3000.0; now += 16.0) {
        boundary.tick(now);
        EXPECT_FALSE(boundary.finishSpringTail(2.0));
    }

    AnimatedValue value;
    value.snap(0.0);
    value.settleSpring(10.0, {1.0, 400.0, 1.0}, 0.0);
    bool snapped = false;
    for (double now = 1.0; value.running && now < 3000.0; now += 16.0) {
        value.tick(now);
        if (!value.running) break;
        // Read the bound first, because a successful finishSpringTail changes current.
        const double bound = springDisplacementBound(value.current, value.to, value.velocity, value.curve.spring);
        const bool finished = value.finishSpringTail(2.0);
        // 10 × 2 = 20 is whole and lies 0.5 from the nearest rounding boundary, so the tail may
        // end once the bound is below 0.25 units.
        EXPECT_EQ(finished, bound * 2.0 < 0.5);
        if (finished) {
            snapped = true;
            EXPECT_EQ(value.current, 10.0);
            EXPECT_FALSE(value.running);
        }
    }
    // Guards against a spring that came to rest by itself before the tail rule was ever met.
    EXPECT_TRUE(snapped);
}

TEST(AnimatedValue, SpringTailIgnoresTimedValuesAndBadScales) {
    AnimatedValue timed;
    timed.retarget(10.0, 100, makeSpringCurve({}));
    timed.tick(1.0);
    EXPECT_FALSE(timed.finishSpringTail(1.0));

    AnimatedValue value;
    value.settleSpring(10.0, {}, 0.0);
    // On target with no velocity the bound is 0, so the scale alone decides the results below.
    value.current = 10.0;
    for (double scale : {0.0, -1.0, double(NAN), double(INFINITY)})
        EXPECT_FALSE(value.finishSpringTail(scale)) << scale;
    EXPECT_TRUE(value.finishSpringTail(1.0));
}

TEST(AnimatedValue, TranslateMovesARunningTransition) {
    AnimatedValue value;
    value.snap(0.0);
    value.retarget(100.0, 100, linear());
    value.tick(1.0);
    value.tick(31.0);
    const double progress = value.progress();
    // 30 of 100 ms have passed, so current moves from 30 to 80. The shift keeps the start time,
    // and 60 ms later gives 50 + 0.6 × 100 = 110.
    EXPECT_DOUBLE_EQ(value.translate(50.0), 80.0);
    EXPECT_EQ(value.from, 50.0);
    EXPECT_EQ(value.to, 150.0);
    EXPECT_EQ(value.progress(), progress);
    value.tick(61.0);
    EXPECT_DOUBLE_EQ(value.current, 110.0);
}
