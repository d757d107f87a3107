/*
 * Checks the OKLab conversions by themselves, then the AnimatedColor transitions built on them. A
 * transition is armed by a retarget call, takes its start time from the first tick, and is then
 * read through current() as later ticks pass clock times in milliseconds. Colour channels are
 * mixed in OKLab and alpha is mixed directly, with results kept within 0 to 1. The tests also pin
 * that the stored fromLab stays in step with from.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "animation/animated_color.hpp"

using namespace halvoren;
using Rgba = AnimatedColor::Rgba;

namespace {

// With this curve the mix equals the elapsed fraction, so expected values follow directly from the
// tick times.
AnimationCurve linear() { return AnimationCurve::fromEasing(Easing::Linear); }

} // namespace

TEST(Oklab, KnownColours) {
    struct Case {
        SrgbColor rgb;
        OklabColor lab;
    } const cases[] = {
        {{1.0f, 0.0f, 0.0f}, {0.6279554f, 0.2248631f, 0.1258463f}},
        {{0.0f, 0.0f, 1.0f}, {0.4520137f, -0.0324570f, -0.3115281f}},
        {{1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f}},
        {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        const OklabColor lab = srgbToOklab(c.rgb);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(lab[i], c.lab[i], 1e-5) << i;
    }
}

TEST(Oklab, RoundTripWithinOneUnit) {
    // The largest channel error in 8-bit steps. A stride of 5 still reaches 255, giving 52 levels
    // per channel and 140,608 colours.
    float worst = 0.0f;
    for (int r = 0; r <= 255; r += 5)
        for (int g = 0; g <= 255; g += 5)
            for (int b = 0; b <= 255; b += 5) {
                const SrgbColor in{r / 255.0f, g / 255.0f, b / 255.0f};
                const SrgbColor out = oklabToSrgb(srgbToOklab(in));
                for (int i = 0; i < 3; ++i) worst = std::max(worst, std::fabs(out[i] - in[i]) * 255.0f);
            }
    EXPECT_LE(worst, 1.0f);
}

TEST(Oklab, TransferFunctionSegments) {
    EXPECT_FLOAT_EQ(srgbToLinear(0.04045f), 0.04045f / 12.92f);
    EXPECT_NEAR(srgbToLinear(0.5f), 0.21404114f, 1e-6);
    EXPECT_FLOAT_EQ(linearToSrgb(0.0031308f), 0.0031308f * 12.92f);
    EXPECT_NEAR(linearToSrgb(0.21404114f), 0.5f, 1e-6);
    EXPECT_EQ(srgbToLinear(1.4f), 1.0f);
    EXPECT_EQ(srgbToLinear(-0.2f), 0.0f);
    EXPECT_FLOAT_EQ(linearToSrgb(3.0f), 1.0f);
    // EXPECT_FLOAT_EQ accepts a few ULPs on either side, so this rules out a result just above 1.
    EXPECT_LE(linearToSrgb(3.0f), 1.0f);
}

TEST(AnimatedColor, Defaults) {
    const AnimatedColor color;
    EXPECT_EQ(color.current(), (Rgba{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(color.to, (Rgba{0.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(color.progress(), 1.0);
    EXPECT_EQ(color.durationMs, 1u);
    EXPECT_FALSE(color.running);
    EXPECT_EQ(color.curve, AnimationCurve::fromEasing(Easing::EaseOutCubic));
}

TEST(AnimatedColor, RedToBlueTravelsThroughOklab) {
    AnimatedColor color;
    color.snap(1.0f, 0.0f, 0.0f, 1.0f);
    color.retarget(Rgba{0.0f, 0.0f, 1.0f, 0.0f}, 100, linear());
    EXPECT_TRUE(color.tick(500.0));
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(color.current()[i], (i == 0 || i == 3) ? 1.0f : 0.0f, 1e-5f);

    // Reference midpoints of the OKLab line between the two colours.
    struct Step {
        // Milliseconds after the stamping tick at 500. Alpha runs from 1 to 0, so 87.5 ms leaves
        // 0.125.
        double at;
        Rgba expected;
    } const steps[] = {
        {25.0, {0.7760148f, 0.2863535f, 0.4272618f, 0.75f}},
        {50.0, {0.5504411f, 0.3256207f, 0.6365007f, 0.5f}},
        {87.5, {0.1875648f, 0.2101557f, 0.9113352f, 0.125f}},
    };
    for (const auto& step : steps) {
        EXPECT_TRUE(color.tick(500.0 + step.at));
        float out[4];
        color.current(out);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(out[i], step.expected[i], 2e-4) << step.at << " " << i;
    }
    // Not the average of the sRGB components.
    color.tick(550.0);
    // Both ends have green 0, so an sRGB average would stay at 0; the OKLab midpoint has about
    // 0.33.
    EXPECT_GT(std::fabs(color.current()[1] - 0.0f), 0.2f);

    EXPECT_TRUE(color.tick(600.0));
    EXPECT_EQ(color.current(), (Rgba{0.0f, 0.0f, 1.0f, 0.0f}));
    EXPECT_FALSE(color.running);
    EXPECT_FALSE(color.tick(700.0));
}

TEST(AnimatedColor, ComponentsOutsideTheUnitRangeAreClamped) {
    AnimatedColor color;
    color.snap(0.0f, 0.0f, 0.0f, 1.0f);
    color.retarget(Rgba{1.4f, 0.0f, -0.3f, 1.7f}, 100, linear());
    AnimatedColor reference;
    reference.snap(0.0f, 0.0f, 0.0f, 1.0f);
    // Matching at every tick shows that the target is clamped before mixing. With red still aimed
    // at 1.4, the 30 ms colour would already be ahead of this reference.
    reference.retarget(Rgba{1.0f, 0.0f, 0.0f, 1.0f}, 100, linear());
    for (double at : {0.0, 30.0, 70.0, 100.0}) {
        color.tick(1.0 + at);
        reference.tick(1.0 + at);
        EXPECT_EQ(color.current(), reference.current()) << at;
    }
    EXPECT_EQ(color.current(), (Rgba{1.0f, 0.0f, 0.0f, 1.0f}));
}

TEST(AnimatedColor, OvershootingCurvesExtrapolateAndStayInRange) {
    AnimatedColor color;
    color.snap(0.2f, 0.2f, 0.2f, 0.5f);
    color.retarget(Rgba{0.8f, 0.8f, 0.8f, 1.0f}, 100, Easing::EaseOutBack);
    color.tick(1.0);
    // At t = 0.6 the curve gives about 1.099, so alpha reaches 0.5 + 0.5 × 1.099 ≈ 1.05 before
    // clamping.
    color.tick(61.0); // ease-out-back is above 1 here
    const Rgba c = color.current();
    EXPECT_GT(c[0], 0.8f);
    EXPECT_EQ(c[3], 1.0f); // alpha extrapolates past 1 and is clamped
    for (float v : c) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 1.0f);
    }
}

TEST(AnimatedColor, SnapStopsMidTransition) {
    AnimatedColor color;
    color.retarget(Rgba{1.0f, 1.0f, 1.0f, 1.0f}, 100, "linear");
    EXPECT_EQ(color.curve, linear());
    color.tick(1.0);
    color.tick(51.0);
    EXPECT_LT(color.progress(), 1.0);
    color.snap(Rgba{0.1f, 0.2f, 0.3f, 0.4f});
    EXPECT_FALSE(color.running);
    EXPECT_EQ(color.progress(), 1.0);
    EXPECT_EQ(color.from, color.to);
    EXPECT_EQ(color.current(), (Rgba{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(color.fromLab, srgbToOklab({0.1f, 0.2f, 0.3f}));
    // This is 99 ms after the start, still inside the old 100 ms, so it is the snap that ended the
    // motion and not the duration.
    EXPECT_FALSE(color.tick(100.0));
}

TEST(AnimatedColor, RetargetStartsFromTheCurrentColour) {
    AnimatedColor color;
    color.snap(0.0f, 0.0f, 0.0f, 1.0f);
    color.retarget(Rgba{1.0f, 1.0f, 1.0f, 1.0f}, 100, linear());
    color.tick(1.0);
    color.tick(51.0);
    const Rgba halfway = color.current();
    const uint64_t id = color.transitionId;
    color.retarget(Rgba{0.0f, 0.0f, 0.0f, 1.0f}, 0, linear());
    EXPECT_NE(color.transitionId, id);
    // Starting from the displayed colour, not from the old target, avoids a visible jump when a
    // transition is interrupted.
    EXPECT_EQ(color.from, halfway);
    EXPECT_EQ(color.durationMs, 1u);
    EXPECT_EQ(color.fromLab, srgbToOklab({halfway[0], halfway[1], halfway[2]}));
}

TEST(AnimatedColor, SpringCurvesRunOverTheirSettleTime) {
    AnimatedColor color;
    color.retargetSpring(Rgba{1.0f, 0.5f, 0.0f, 1.0f}, 0.5, 300.0);
    EXPECT_EQ(color.durationMs, static_cast<uint64_t>(springDurationMs({0.5, 300.0, 1.0})));
    // A Bézier retarget must replace both the spring and the settle time it had put into
    // durationMs.
    color.retargetBezier(Rgba{1.0f, 0.5f, 0.0f, 1.0f}, 80, 0.1, 0.2, 0.3, 0.4);
    EXPECT_EQ(color.curve, makeBezierCurve(0.1, 0.2, 0.3, 0.4));
    EXPECT_EQ(color.durationMs, 80u);
}
