/*
 * Tests the easing functions, the Bézier solver and the spring formulas against values obtained by
 * other means. Easing kinds are compared with a table of reference numbers, Bézier curves with a
 * bisection, and springs with a numerical integration. applyEasing ties these together: it picks
 * the function by kind, and for a spring it replays the motion over the time given by
 * springDurationMs. Further tests pin the behaviour for values outside the range, NaN and
 * infinity, and for times so long that cosh would overflow.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "animation/curve.hpp"

using namespace halvoren;

namespace {

// Sets the kind by number and leaves the other fields at their defaults, which also allows numbers
// past kLastCurveKind.
AnimationCurve kindCurve(int kind) { return {.kind = static_cast<uint8_t>(kind)}; }

// Reference values at t = 0, 0.1, 0.25, 0.5, 0.75, 0.9 and 1, worked out
// from the closed forms of the easing functions (kind 31 by a full-precision
// bisection on the parametric Bézier).
struct EasingCase {
    int kind;
    // One value for each entry of kTimes, in the same order.
    double expected[7];
};

constexpr double kTimes[7] = {0.0, 0.1, 0.25, 0.5, 0.75, 0.9, 1.0};

const EasingCase kEasingCases[] = {
    {0, {0.0, 0.1, 0.25, 0.5, 0.75, 0.9, 1.0}},
    {1,
     {0.0, 0.01231165940486223, 0.07612046748871326, 0.2928932188134524, 0.6173165676349102, 0.843565534959769, 1.0}},
    {2,
     {0.0, 0.15643446504023087, 0.3826834323650898, 0.7071067811865475, 0.9238795325112867, 0.9876883405951378, 1.0}},
    {3, {0.0, 0.024471741852423234, 0.1464466094067262, 0.5, 0.8535533905932737, 0.9755282581475768, 1.0}},
    {4, {0.0, 0.01, 0.0625, 0.25, 0.5625, 0.81, 1.0}},
    {5, {0.0, 0.19, 0.4375, 0.75, 0.9375, 0.99, 1.0}},
    {6, {0.0, 0.02, 0.125, 0.5, 0.875, 0.98, 1.0}},
    {7, {0.0, 0.001, 0.015625, 0.125, 0.421875, 0.729, 1.0}},
    {8, {0.0, 0.271, 0.578125, 0.875, 0.984375, 0.999, 1.0}},
    {9, {0.0, 0.004, 0.0625, 0.5, 0.9375, 0.996, 1.0}},
    {10, {0.0, 0.0001, 0.00390625, 0.0625, 0.31640625, 0.6561, 1.0}},
    {11, {0.0, 0.3439, 0.68359375, 0.9375, 0.99609375, 0.9999, 1.0}},
    {12, {0.0, 0.0008, 0.03125, 0.5, 0.96875, 0.9992, 1.0}},
    {13, {0.0, 1e-05, 0.0009765625, 0.03125, 0.2373046875, 0.59049, 1.0}},
    {14, {0.0, 0.40951, 0.7626953125, 0.96875, 0.9990234375, 0.99999, 1.0}},
    {15, {0.0, 0.00016, 0.015625, 0.5, 0.984375, 0.99984, 1.0}},
    {16, {0.0, 0.001953125, 0.005524271728019903, 0.03125, 0.1767766952966369, 0.5, 1.0}},
    {17, {0.0, 0.5, 0.8232233047033631, 0.96875, 0.99447572827198, 0.998046875, 1.0}},
    {18, {0.0, 0.001953125, 0.015625, 0.5, 0.984375, 0.998046875, 1.0}},
    {19,
     {0.0, 0.005012562893380035, 0.031754163448145745, 0.1339745962155614, 0.3385621722338523, 0.5641101056459328,
      1.0}},
    {20, {0.0, 0.4358898943540673, 0.6614378277661477, 0.8660254037844386, 0.9682458365518543, 0.99498743710662, 1.0}},
    {21, {0.0, 0.010102051443364402, 0.0669872981077807, 0.5, 0.9330127018922193, 0.9898979485566356, 1.0}},
    {22, {0.0, -0.01431422, -0.0641365625, -0.0876975, 0.1825903125, 0.59117202, 1.0}},
    {23, {0.0, 0.40882798, 0.8174096875, 1.0876975, 1.0641365625, 1.01431422, 1.0}},
    {24, {0.0, -0.053518552, -0.16218184375, 0.5, 1.16218184375, 1.053518552, 1.0}},
    {25, {0.0, 0.001953125, -0.005524271728019903, -0.015625, 0.08838834764831832, -0.25, 1.0}},
    {26, {0.0, 1.25, 0.9116116523516816, 1.015625, 1.00552427172802, 0.998046875, 1.0}},
    {27, {0.0, 0.000339156597005722, 0.011969444423734044, 0.5, 0.988030555576266, 0.9996608434029943, 1.0}},
    {28, {0.0, 0.011875, 0.02734375, 0.234375, 0.52734375, 0.924375, 1.0}},
    {29, {0.0, 0.075625, 0.47265625, 0.765625, 0.97265625, 0.988125, 1.0}},
    {30, {0.0, 0.03, 0.1171875, 0.5, 0.8828125, 0.97, 1.0}},
    {31,
     {0.0, 0.7224511947866501, 0.9145725168253769, 0.9956064952500733, 1.0084750064927164, 1.0048454160655462, 1.0}},
};

// y of a Bézier timing curve by bisection on its parameter, to full precision.
double referenceBezier(double x1, double y1, double x2, double y2, double x) {
    // One coordinate of the curve at parameter s, with the end points fixed at 0 and 1. The same
    // formula serves x and y.
    auto at = [](double p1, double p2, double s) {
        return 3 * (1 - s) * (1 - s) * s * p1 + 3 * (1 - s) * s * s * p2 + s * s * s;
    };
    double lo = 0.0;
    double hi = 1.0;
    // Bisection needs x to rise with s, which holds while x1 and x2 are within 0 to 1. 200
    // halvings go beyond what a double can resolve, so rounding is the only error left.
    for (int i = 0; i < 200; ++i) {
        const double mid = (lo + hi) / 2;
        (at(x1, x2, mid) < x ? lo : hi) = mid;
    }
    return at(y1, y2, (lo + hi) / 2);
}

// A damped spring integrated numerically (classic Runge–Kutta), as an
// independent check of the closed form.
struct SpringState {
    double x;
    double v;
};

SpringState integrateSpring(double position, double target, double velocity, double seconds, const SpringConfig& spring,
                            double step = 1e-5) {
    // Turns the damping ratio into a friction coefficient. With damping 0.5, stiffness 120 and
    // mass 1 it is √120 ≈ 10.95.
    const double c = 2.0 * spring.damping * std::sqrt(spring.stiffness * spring.mass);
    auto accel = [&](double x, double v) { return (-spring.stiffness * (x - target) - c * v) / spring.mass; };
    double x = position;
    double v = velocity;
    // Rounded, not truncated, because a quotient just below a whole number would otherwise lose a
    // step and compare a different time.
    const int steps = static_cast<int>(std::lround(seconds / step));
    for (int i = 0; i < steps; ++i) {
        // Each pair holds the slopes of x and v at one sample point: the start, the middle twice,
        // then the end. All four pairs must be taken before x or v is changed below.
        const double k1x = v, k1v = accel(x, v);
        const double k2x = v + step / 2 * k1v, k2v = accel(x + step / 2 * k1x, v + step / 2 * k1v);
        const double k3x = v + step / 2 * k2v, k3v = accel(x + step / 2 * k2x, v + step / 2 * k2v);
        const double k4x = v + step * k3v, k4v = accel(x + step * k3x, v + step * k3v);
        x += step / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
        v += step / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
    }
    return {x, v};
}

// Measures how far a spring released at 0 towards 1 still is from rest. Dividing the velocity by
// √(stiffness/mass) turns it into a distance, so the result follows the remaining energy. Damping
// can only lower that, which means the residual does not rise again when the spring swings through
// its target.
double settleResidual(const SpringConfig& spring, double seconds) {
    double v = 0.0;
    const double x = solveSpringPhysics(0.0, 1.0, 0.0, seconds, spring, &v);
    return std::hypot(1.0 - x, std::sqrt(spring.mass / spring.stiffness) * v);
}

} // namespace

TEST(Easing, EveryKindAtReferencePoints) {
    for (const auto& c : kEasingCases) {
        for (int i = 0; i < 7; ++i) {
            // Kind 31 is a Bézier curve that has to be solved for its parameter, so it gets a
            // wider tolerance than the closed forms.
            const double tolerance = c.kind == 31 ? 1e-5 : 1e-12;
            EXPECT_NEAR(applyEasing(kindCurve(c.kind), kTimes[i]), c.expected[i], tolerance)
                << "kind " << c.kind << " at t = " << kTimes[i];
        }
    }
}

TEST(Easing, EndpointsAreExact) {
    // Every kind starts at 0 and ends at 1 (the spring within its rest rule).
    for (int kind = 0; kind <= kLastCurveKind; ++kind) {
        EXPECT_NEAR(applyEasing(kindCurve(kind), 0.0), 0.0, 1e-15) << kind;
        // A spring curve stops at its settle time, where a remainder of up to 1e-4 is accepted.
        EXPECT_NEAR(applyEasing(kindCurve(kind), 1.0), 1.0, kind == 33 ? 1e-4 : 1e-15) << kind;
    }
}

TEST(Easing, ProgressIsClampedAndUnknownKindsAreLinear) {
    for (int kind = 0; kind <= kLastCurveKind; ++kind) {
        const AnimationCurve curve = kindCurve(kind);
        EXPECT_EQ(applyEasing(curve, -0.5), applyEasing(curve, 0.0)) << kind;
        EXPECT_EQ(applyEasing(curve, 1.7), applyEasing(curve, 1.0)) << kind;
        // NaN counts as no progress, so it gives the start of the curve and does not spread into
        // the result.
        EXPECT_EQ(applyEasing(curve, NAN), applyEasing(curve, 0.0)) << kind;
    }
    EXPECT_DOUBLE_EQ(applyEasing(kindCurve(34), 0.3), 0.3);
    EXPECT_DOUBLE_EQ(applyEasing(kindCurve(255), 0.8), 0.8);
    // Clamping applies to unknown kinds as well: 4.0 becomes 1 before the linear result is
    // returned.
    EXPECT_DOUBLE_EQ(applyEasing(kindCurve(200), 4.0), 1.0);
}

TEST(Easing, NonOvershootingKindsStayInUnitRange) {
    for (int kind = 0; kind <= 30; ++kind) {
        // The back and elastic kinds leave the unit range on purpose; kind 23 is about 1.088 at t
        // = 0.5. Kind 31 also rises above 1, which is why the outer loop ends at 30.
        if (kind >= 22 && kind <= 27) continue;
        for (int i = 0; i <= 1000; ++i) {
            const double e = applyEasing(kindCurve(kind), i / 1000.0);
            EXPECT_GE(e, 0.0) << kind;
            EXPECT_LE(e, 1.0) << kind;
        }
    }
}

TEST(Easing, InOutBackHalvesMeet) {
    const AnimationCurve curve = AnimationCurve::fromEasing(Easing::EaseInOutBack);
    EXPECT_DOUBLE_EQ(applyEasing(curve, 0.5), 0.5);
    // The slope accounts for about 1.3e-8 over this gap of 2e-9, so a difference near 1e-7 would
    // mean that the halves do not join.
    EXPECT_NEAR(applyEasing(curve, 0.5 - 1e-9), applyEasing(curve, 0.5 + 1e-9), 1e-7);
    // The first half is 2t²·(9.189819t − 3.5949095). At 0.25 this is 0.125 × −1.29745 ≈ −0.16218,
    // as in the table, and at 0.5 it is exactly 0.5.
    EXPECT_DOUBLE_EQ(applyEasing(curve, 0.25), 0.125 * (9.189819 * 0.25 - 3.5949095));
}

TEST(Easing, SnappyIgnoresTheCurveBezierFields) {
    AnimationCurve snappy = AnimationCurve::fromEasing(Easing::Snappy);
    snappy.x1 = 0.9;
    snappy.y1 = 0.0;
    EXPECT_EQ(applyEasing(snappy, 0.3), applyEasing(AnimationCurve::fromEasing(Easing::Snappy), 0.3));
    // Snappy has fixed control points equal to the field defaults, so the fields had to be changed
    // first to show that they are not read.
    EXPECT_EQ(applyEasing(snappy, 0.3), solveCubicBezier(0.05, 0.9, 0.1, 1.05, 0.3));
}

TEST(Easing, CurveDefaults) {
    const AnimationCurve curve;
    EXPECT_EQ(curve.kind, 0);
    EXPECT_EQ(curve.x1, 0.05);
    EXPECT_EQ(curve.y1, 0.9);
    EXPECT_EQ(curve.x2, 0.1);
    EXPECT_EQ(curve.y2, 1.05);
    EXPECT_EQ(curve.spring, (SpringConfig{0.75, 100.0, 1.0}));
    // Two springs that differ only in their unused Bézier points differ.
    AnimationCurve a = makeSpringCurve({});
    AnimationCurve b = a;
    EXPECT_EQ(a, b);
    b.x1 = 0.3;
    // Equality looks at every field, so two curves that move identically can still compare
    // unequal.
    EXPECT_NE(a, b);
}

TEST(CubicBezier, MatchesReferenceCurves) {
    struct Case {
        const char* name;
        // The "steep start" row has x1 = 0 and x2 = 1, which makes dx/ds zero at both ends, a hard
        // case for a solver that divides by that slope.
        double x1, y1, x2, y2;
    } const cases[] = {
        {"ease", 0.25, 0.1, 0.25, 1.0},
        {"ease-in-out", 0.42, 0.0, 0.58, 1.0},
        {"ease-out-quint", 0.23, 1.0, 0.32, 1.0},
        {"snappy", 0.05, 0.9, 0.1, 1.05},
        {"overshoot both ways", 0.25, -0.5, 0.75, 1.5},
        {"back in-out", 0.68, -0.55, 0.265, 1.55},
        {"steep start", 0.0, 2.0, 1.0, -1.0},
    };
    for (const auto& c : cases) {
        // The ends are left out because they are tested for exact values separately.
        for (int i = 1; i < 100; ++i) {
            const double x = i / 100.0;
            EXPECT_NEAR(solveCubicBezier(c.x1, c.y1, c.x2, c.y2, x), referenceBezier(c.x1, c.y1, c.x2, c.y2, x), 1e-5)
                << c.name << " at " << x;
        }
    }
}

TEST(CubicBezier, EndsAndOutOfRangeInputs) {
    EXPECT_EQ(solveCubicBezier(0.25, 0.1, 0.25, 1.0, 0.0), 0.0);
    EXPECT_EQ(solveCubicBezier(0.25, 0.1, 0.25, 1.0, 1.0), 1.0);
    EXPECT_EQ(solveCubicBezier(0.25, 0.1, 0.25, 1.0, -3.0), 0.0);
    EXPECT_EQ(solveCubicBezier(0.25, 0.1, 0.25, 1.0, 3.0), 1.0);
    EXPECT_EQ(solveCubicBezier(0.25, 0.1, 0.25, 1.0, NAN), 0.0);
    // Infinity is treated like NaN and gives the start, unlike a large finite input such as 3.0,
    // which gives the end.
    EXPECT_EQ(solveCubicBezier(0.25, 0.1, 0.25, 1.0, INFINITY), 0.0);
    // x control points outside [0, 1] are clamped; y control points are not.
    for (double x : {0.1, 0.4, 0.8}) {
        EXPECT_EQ(solveCubicBezier(-1.0, 0.3, 0.6, 1.0, x), solveCubicBezier(0.0, 0.3, 0.6, 1.0, x));
        EXPECT_EQ(solveCubicBezier(0.2, 0.3, 7.0, 1.0, x), solveCubicBezier(0.2, 0.3, 1.0, 1.0, x));
    }
    EXPECT_LT(solveCubicBezier(0.25, -0.5, 0.75, 1.5, 0.05), 0.0);
    EXPECT_GT(solveCubicBezier(0.25, -0.5, 0.75, 1.5, 0.95), 1.0);
}

TEST(CubicBezier, UnusableControlPointsMoveLinearly) {
    for (double x : {0.2, 0.5, 0.9}) {
        // An unusable y control point makes the whole curve linear, so the input comes back as the
        // result.
        EXPECT_DOUBLE_EQ(solveCubicBezier(0.3, NAN, 0.6, 1.0, x), x);
        EXPECT_DOUBLE_EQ(solveCubicBezier(0.3, 0.2, 0.6, INFINITY, x), x);
        // For NaN x control points only a finite result is required, not a particular path.
        EXPECT_TRUE(std::isfinite(solveCubicBezier(NAN, 0.2, NAN, 0.8, x)));
    }
    EXPECT_DOUBLE_EQ(applyEasing(makeBezierCurve(0.3, NAN, 0.6, 1.0), 0.4), 0.4);
}

TEST(Spring, ClosedFormMatchesIntegration) {
    struct Case {
        const char* name;
        // The cases cover all three damping regimes and the undamped limit, some with a starting
        // velocity or a mass other than 1, so each term of the closed form is used.
        SpringConfig spring;
        double position, target, velocity;
    } const cases[] = {
        {"underdamped", {0.5, 120.0, 1.0}, 0.0, 1.0, 0.0}, {"underdamped, moving", {0.3, 300.0, 2.0}, 5.0, -3.0, 40.0},
        {"critical", {1.0, 200.0, 1.0}, 0.0, 1.0, 3.0},    {"overdamped", {2.5, 400.0, 1.0}, 10.0, 0.0, -50.0},
        {"undamped", {0.0, 50.0, 1.0}, 1.0, 0.0, 0.0},
    };
    for (const auto& c : cases) {
        for (double t : {0.05, 0.2, 0.5}) {
            const SpringState ref = integrateSpring(c.position, c.target, c.velocity, t, c.spring);
            double v = 0.0;
            const double x = solveSpringPhysics(c.position, c.target, c.velocity, t, c.spring, &v);
            EXPECT_NEAR(x, ref.x, 1e-6) << c.name << " at " << t;
            EXPECT_NEAR(v, ref.v, 1e-5) << c.name << " at " << t;
        }
    }
}

TEST(Spring, BranchSelectionNearCriticalDamping) {
    // 1.000001 is treated as critical; 1.0001 is overdamped. Both agree with
    // the motion of the spring they describe.
    for (double damping : {1.0, 1.000001, 1.0001, 0.9999}) {
        // Away from critical damping the closed form divides by ωd, which shrinks towards 0 here:
        // about 0.014 for 1.000001 and 0.14 for 1.0001. Using the critical form for the first
        // avoids the loss of precision.
        const SpringConfig spring{damping, 100.0, 1.0};
        const SpringState ref = integrateSpring(0.0, 1.0, 0.0, 0.3, spring);
        double v = 0.0;
        EXPECT_NEAR(solveSpringPhysics(0.0, 1.0, 0.0, 0.3, spring, &v), ref.x, 1e-5) << damping;
        EXPECT_NEAR(v, ref.v, 1e-4) << damping;
    }
}

TEST(Spring, StartAndNonFiniteInputs) {
    const SpringConfig spring;
    // A value the solver would not produce, so a velocity that was left unwritten shows up.
    double v = 99.0;
    EXPECT_EQ(solveSpringPhysics(3.0, 7.0, -2.0, 0.0, spring, &v), 3.0);
    EXPECT_EQ(v, -2.0);
    // Negative time counts as the moment of release, so position and velocity come back unchanged.
    EXPECT_EQ(solveSpringPhysics(3.0, 7.0, -2.0, -1.0, spring, &v), 3.0);
    EXPECT_EQ(v, -2.0);
    // When an input is not finite the result is the target at zero velocity, even if the target
    // itself is infinite.
    EXPECT_EQ(solveSpringPhysics(3.0, INFINITY, 1.0, 0.5, spring, &v), INFINITY);
    EXPECT_EQ(v, 0.0);
    v = 5.0;
    EXPECT_EQ(solveSpringPhysics(NAN, 2.0, 1.0, 0.5, spring, &v), 2.0);
    EXPECT_EQ(v, 0.0);
    // The velocity output is optional and may be null.
    EXPECT_EQ(solveSpringPhysics(0.0, 2.0, NAN, 0.5, spring, nullptr), 2.0);
}

TEST(Spring, UnusableParametersTakeDefaults) {
    double expectedV = 0.0;
    const double expected = solveSpringPhysics(0.0, 1.0, 0.0, 0.1, SpringConfig{}, &expectedV);
    for (const SpringConfig& odd :
         {SpringConfig{NAN, 100.0, 1.0}, SpringConfig{0.75, INFINITY, 1.0}, SpringConfig{0.75, 100.0, NAN}}) {
        double v = 0.0;
        // Each config has one unusable field and defaults elsewhere, so replacing just that field
        // must give the default motion.
        EXPECT_DOUBLE_EQ(solveSpringPhysics(0.0, 1.0, 0.0, 0.1, odd, &v), expected);
        EXPECT_DOUBLE_EQ(v, expectedV);
    }
    // Negative damping is no damping; tiny mass and stiffness stay finite.
    double v = 0.0;
    EXPECT_DOUBLE_EQ(solveSpringPhysics(0.0, 1.0, 0.0, 0.1, {-3.0, 100.0, 1.0}, &v),
                     solveSpringPhysics(0.0, 1.0, 0.0, 0.1, {0.0, 100.0, 1.0}, nullptr));
    // Zero stiffness and zero mass would otherwise lead to a division by zero.
    EXPECT_TRUE(std::isfinite(solveSpringPhysics(0.0, 1.0, 0.0, 0.1, {0.5, 0.0, 0.0}, &v)));
    EXPECT_TRUE(std::isfinite(v));
}

TEST(Spring, RestRuleGivesTheExactTarget) {
    double v = 1.0;
    EXPECT_EQ(solveSpringPhysics(0.0, 1.0, 0.0, 5.0, {0.75, 100.0, 1.0}, &v), 1.0);
    // After 5 s the decay factor is about e^−37.5 ≈ 5e-17, so the formula alone would leave a tiny
    // velocity. An exact 0 shows that the rest rule applied.
    EXPECT_EQ(v, 0.0);
}

TEST(Spring, StrongOverdampingStaysFiniteLongAfterRelease) {
    // ωd·t overflows cosh and sinh here; the motion is a plain decay.
    const SpringConfig spring{5.0, 10000.0, 1.0};
    // ωd is about 490 per second. The first two times keep ωd·t at 245 and 392, while 2 s gives
    // 980, past the limit of about 710 for cosh.
    for (double t : {0.5, 0.8, 2.0, 30.0, 1e6}) {
        double v = NAN;
        const double x = solveSpringPhysics(0.0, 1000.0, 200.0, t, spring, &v);
        EXPECT_TRUE(std::isfinite(x)) << t;
        EXPECT_TRUE(std::isfinite(v)) << t;
        // The spring must not end up further from the target than it was at release.
        EXPECT_LE(std::fabs(x - 1000.0), 1000.0) << t;
    }
    const SpringState ref = integrateSpring(0.0, 1000.0, 200.0, 0.8, spring);
    double v = 0.0;
    EXPECT_NEAR(solveSpringPhysics(0.0, 1000.0, 200.0, 0.8, spring, &v), ref.x, 1e-6);
    EXPECT_NEAR(v, ref.v, 1e-5);
    EXPECT_EQ(solveSpringPhysics(0.0, 1000.0, 200.0, 30.0, spring, nullptr), 1000.0);
}

TEST(Spring, SettlesWithinTolerance) {
    const SpringConfig springs[] = {
        {0.75, 100.0, 1.0}, {0.5, 120.0, 1.0},    {0.9, 90.0, 1.0},    {0.8, 200.0, 1.0}, {1.0, 800.0, 1.0},
        {1.0, 1000.0, 1.0}, {0.01, 10000.0, 1.0}, {5.0, 10000.0, 1.0}, {2.0, 50.0, 3.0},  {0.3, 1.0, 1.0},
    };
    for (const auto& spring : springs) {
        const int ms = springDurationMs(spring);
        ASSERT_GE(ms, 1);
        ASSERT_LE(ms, 10000);
        // 10000 is the upper limit and may mean that the spring has not settled, so the residual
        // is not checked.
        if (ms == 10000) continue;
        EXPECT_LE(settleResidual(spring, ms / 1000.0), 1e-4) << spring.damping << "/" << spring.stiffness;
        if (ms > 1) {
            // Together with the check above, this requires the first whole millisecond within
            // tolerance. At 1 ms there is no earlier positive time to test.
            EXPECT_GT(settleResidual(spring, (ms - 1) / 1000.0), 1e-4) << spring.damping << "/" << spring.stiffness;
        }
        // Once at rest it stays there.
        for (int i = 1; i <= 20; ++i)
            EXPECT_LE(settleResidual(spring, ms / 1000.0 * (1.0 + i / 10.0)), 1e-4)
                << spring.damping << "/" << spring.stiffness;
    }
}

TEST(Spring, SpringsThatNeverSettleTakeTheLongestTime) {
    EXPECT_EQ(springDurationMs({0.0, 100.0, 1.0}), 10000);
    // The amplitude decays at 0.01 per second, so about 90% of it is left after 10 s.
    EXPECT_EQ(springDurationMs({0.01, 1.0, 1.0}), 10000);
    // Strong overdamping is slow too: the slower rate is 5 − √24 ≈ 0.1 per second, leaving over a
    // third of the distance.
    EXPECT_EQ(springDurationMs({5.0, 1.0, 1.0}), 10000);
}

TEST(Spring, SettleTimeCacheNeverServesAnotherSpring) {
    const SpringConfig a{0.75, 100.0, 1.0};
    const SpringConfig b{0.5, 300.0, 1.0};
    const int first = springDurationMs(a);
    const int second = springDurationMs(b);
    EXPECT_NE(first, second);
    for (int i = 0; i < 3; ++i) {
        // The order a, a, b in each round asks for a repeated spring and then a changed one, so
        // both a cache hit and a stale entry are tried.
        EXPECT_EQ(springDurationMs(a), first);
        EXPECT_EQ(springDurationMs(a), first);
        EXPECT_EQ(springDurationMs(b), second);
    }
    // A NaN damping becomes the default 0.75, which makes this the same spring as a.
    EXPECT_EQ(springDurationMs({NAN, 100.0, 1.0}), first);
}

TEST(Spring, EasingReplaysTheSpringOverItsSettleTime) {
    const SpringConfig spring{0.5, 120.0, 1.0};
    const double seconds = springDurationMs(spring) / 1000.0;
    const AnimationCurve curve = makeSpringCurve(spring);
    for (double t : {0.1, 0.3, 0.6}) {
        // Progress is a fraction of the settle time, so t = 0.3 shows the spring after 0.3 ×
        // seconds.
        EXPECT_DOUBLE_EQ(applyEasing(curve, t), solveSpringPhysics(0.0, 1.0, 0.0, seconds * t, spring, nullptr));
    }
    EXPECT_GT(applyEasing(curve, 0.2), 1.0); // an underdamped spring overshoots
    EXPECT_NEAR(applyEasing(curve, 1.0), 1.0, 1e-4);
}

TEST(Spring, DisplacementBound) {
    const SpringConfig spring{0.6, 400.0, 1.0};
    EXPECT_DOUBLE_EQ(springDisplacementBound(3.0, 0.0, 0.0, spring), 3.0);
    // ω0 = √400 = 20, so a velocity of 20 at the target counts as a distance of 20/20 = 1.
    EXPECT_DOUBLE_EQ(springDisplacementBound(0.0, 0.0, 20.0, spring), 1.0);
    EXPECT_EQ(springDisplacementBound(0.0, INFINITY, 0.0, spring), INFINITY);
    // Infinity for unusable input means that a comparison against a finite limit cannot pass by
    // accident.
    EXPECT_EQ(springDisplacementBound(0.0, 1.0, NAN, spring), INFINITY);
    // The spring never goes further from its target than the bound.
    const double bound = springDisplacementBound(2.0, 10.0, 30.0, spring);
    // Here the bound is √(8² + 1.5²) ≈ 8.14, slightly more than the starting distance of 8, as the
    // initial velocity adds to it.
    for (int i = 1; i <= 200; ++i)
        EXPECT_LE(std::fabs(solveSpringPhysics(2.0, 10.0, 30.0, i / 100.0, spring, nullptr) - 10.0), bound + 1e-9);
}
