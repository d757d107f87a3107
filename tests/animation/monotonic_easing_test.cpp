/*
 * Checks the easing wrapper that turns a possibly overshooting curve into progress that never runs
 * backwards. Curves that already rise steadily are expected to pass through unchanged. For the
 * others, the result is the share of the total distance covered, up and down, by that time. The
 * reset test swaps the curve on an existing object and expects the mode to change with it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "animation/monotonic_easing.hpp"

using namespace halvoren;

TEST(MonotonicEasing, LinearStaysDirect) {
    const MonotonicEasing easing;
    EXPECT_TRUE(easing.monotonic());
    EXPECT_EQ(easing.curve(), AnimationCurve{});
    for (double t : {0.0, 0.125, 0.3, 0.77, 1.0}) EXPECT_DOUBLE_EQ(easing.value(t), t);
    EXPECT_EQ(easing.value(-1.0), 0.0);
    EXPECT_EQ(easing.value(2.0), 1.0);
    // NaN fails ordinary range comparisons, so it needs its own expectation: it counts as the
    // start of the curve.
    EXPECT_EQ(easing.value(NAN), 0.0);
}

TEST(MonotonicEasing, MonotonicCurvesAreEvaluatedDirectly) {
    const AnimationCurve cubic = AnimationCurve::fromEasing(Easing::EaseOutCubic);
    const MonotonicEasing easing(cubic);
    EXPECT_TRUE(easing.monotonic());
    for (double t : {0.1, 0.333, 0.9}) EXPECT_DOUBLE_EQ(easing.value(t), applyEasing(cubic, t));
}

TEST(MonotonicEasing, OvershootingCurvesNeverMoveBackwards) {
    for (Easing kind : {Easing::EaseOutBack, Easing::EaseInOutBack, Easing::EaseOutElastic, Easing::EaseInElastic,
                        Easing::Snappy, Easing::Spring}) {
        const AnimationCurve curve = AnimationCurve::fromEasing(kind);
        const MonotonicEasing easing(curve);
        EXPECT_FALSE(easing.monotonic()) << static_cast<int>(kind);
        EXPECT_EQ(easing.curve(), curve);
        // Starting at 0 makes the first comparison meaningful too; the loop then visits 2049
        // points, both ends included.
        double previous = 0.0;
        for (int i = 0; i <= 2048; ++i) {
            const double v = easing.value(i / 2048.0);
            EXPECT_GE(v, previous) << static_cast<int>(kind) << " at " << i;
            EXPECT_GE(v, 0.0);
            EXPECT_LE(v, 1.0);
            previous = v;
        }
        EXPECT_EQ(easing.value(0.0), 0.0);
        EXPECT_EQ(easing.value(1.0), 1.0);
    }
}

TEST(MonotonicEasing, TravelIsTheNormalisedCumulativeDistance) {
    // Ease-out-back rises to about 1.1 and comes back: the travel is
    // 1.1 + 0.1, so reaching the peak takes 1.1/1.2 of the progress.
    const AnimationCurve back = AnimationCurve::fromEasing(Easing::EaseOutBack);
    const MonotonicEasing easing(back);
    double peakT = 0.0;
    double peak = 0.0;
    for (int i = 0; i <= 512; ++i) {
        const double v = applyEasing(back, i / 512.0);
        if (v > peak) {
            peak = v;
            peakT = i / 512.0;
        }
    }
    // The curve climbs from 0 to the peak, then falls back to 1. With a peak of 1.1 that is 1.1 +
    // 0.1 = 1.2, and the peak lies at about 0.917.
    const double total = peak + (peak - 1.0);
    EXPECT_NEAR(easing.value(peakT), peak / total, 1e-9);
}

TEST(MonotonicEasing, ResetRebuildsFromTheNewCurve) {
    MonotonicEasing easing(AnimationCurve::fromEasing(Easing::EaseOutBack));
    EXPECT_FALSE(easing.monotonic());
    easing.reset(AnimationCurve::fromEasing(Easing::EaseInQuad));
    EXPECT_TRUE(easing.monotonic());
    EXPECT_DOUBLE_EQ(easing.value(0.5), 0.25);
}
