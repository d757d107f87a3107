/*
 * Exercises CurveRegistry, a static table from names to curves, through lookup, parsing,
 * registration and concurrent use. Names are normalised before they reach the table, so different
 * spellings meet in one entry. parse() takes those names too, and also accepts four Bézier numbers
 * or a "spring:" spec, returning nullopt for text it rejects. Since the table outlives each test,
 * the fixture restores the built-in entries afterwards. The last test runs readers against a
 * writer that registers, removes and resets entries.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "animation/curve_registry.hpp"

using namespace halvoren;

namespace {

// The table is shared by the whole process, so a curve left over from one test could change the
// result of the next. TearDown also runs when an ASSERT ends a test early.
class CurveRegistryTest : public ::testing::Test {
protected:
    void TearDown() override { CurveRegistry::resetToDefaults(); }
};

AnimationCurve kind(Easing easing) { return AnimationCurve::fromEasing(easing); }
// Mass is fixed at 1 because the built-in springs and the "spring:" specs use that value; only
// registerSpring is given another mass here.
AnimationCurve spring(double damping, double stiffness) { return makeSpringCurve({damping, stiffness, 1.0}); }

TEST_F(CurveRegistryTest, BuiltinNames) {
    struct Case {
        const char* name;
        // Note the quint entries: "easeoutquint" is a Bézier curve while "quint" is the
        // closed-form EaseOutQuint, so the two are not aliases. Elsewhere the short family name
        // gives the ease-out form.
        AnimationCurve curve;
    } const cases[] = {
        {"linear", kind(Easing::Linear)},
        {"easeinsine", kind(Easing::EaseInSine)},
        {"easeoutsine", kind(Easing::EaseOutSine)},
        {"easeinoutsine", kind(Easing::EaseInOutSine)},
        {"easeinquad", kind(Easing::EaseInQuad)},
        {"easeoutquad", kind(Easing::EaseOutQuad)},
        {"easeinoutquad", kind(Easing::EaseInOutQuad)},
        {"quad", kind(Easing::EaseOutQuad)},
        {"easeincubic", kind(Easing::EaseInCubic)},
        {"easeoutcubic", kind(Easing::EaseOutCubic)},
        {"easeinoutcubic", kind(Easing::EaseInOutCubic)},
        {"cubic", kind(Easing::EaseOutCubic)},
        {"ease", kind(Easing::EaseOutCubic)},
        {"easein", kind(Easing::EaseInCubic)},
        {"easeout", kind(Easing::EaseOutCubic)},
        {"easeinout", kind(Easing::EaseInOutCubic)},
        {"easeinquart", kind(Easing::EaseInQuart)},
        {"easeoutquart", kind(Easing::EaseOutQuart)},
        {"easeinoutquart", kind(Easing::EaseInOutQuart)},
        {"quart", kind(Easing::EaseOutQuart)},
        {"easeinquint", kind(Easing::EaseInQuint)},
        {"easeoutquint", makeBezierCurve(0.23, 1.0, 0.32, 1.0)},
        {"easeinoutquint", kind(Easing::EaseInOutQuint)},
        {"quint", kind(Easing::EaseOutQuint)},
        {"easeinexpo", kind(Easing::EaseInExpo)},
        {"easeoutexpo", kind(Easing::EaseOutExpo)},
        {"easeinoutexpo", kind(Easing::EaseInOutExpo)},
        {"expo", kind(Easing::EaseOutExpo)},
        {"easeincirc", kind(Easing::EaseInCirc)},
        {"easeoutcirc", kind(Easing::EaseOutCirc)},
        {"easeinoutcirc", kind(Easing::EaseInOutCirc)},
        {"circ", kind(Easing::EaseOutCirc)},
        {"easeinback", kind(Easing::EaseInBack)},
        {"easeoutback", kind(Easing::EaseOutBack)},
        {"easeinoutback", kind(Easing::EaseInOutBack)},
        {"back", kind(Easing::EaseOutBack)},
        {"overshoot", kind(Easing::EaseOutBack)},
        {"easeinelastic", kind(Easing::EaseInElastic)},
        {"easeoutelastic", kind(Easing::EaseOutElastic)},
        {"easeinoutelastic", kind(Easing::EaseInOutElastic)},
        {"elastic", kind(Easing::EaseOutElastic)},
        {"easeinbounce", kind(Easing::EaseInBounce)},
        {"easeoutbounce", kind(Easing::EaseOutBounce)},
        {"easeinoutbounce", kind(Easing::EaseInOutBounce)},
        {"bounce", kind(Easing::EaseOutBounce)},
        {"snappy", kind(Easing::Snappy)},
        {"default", kind(Easing::Snappy)},
        {"defaultspring", spring(0.75, 100.0)},
        {"bouncy", spring(0.5, 120.0)},
        {"smooth", spring(0.9, 90.0)},
        {"stiff", spring(0.8, 200.0)},
    };
    // Catches a row lost from this list at compile time. It counts the cases, not the registry, so
    // a newly added built-in name needs its own row.
    static_assert(std::size(cases) == 51);
    for (const auto& c : cases) {
        EXPECT_TRUE(CurveRegistry::has(c.name)) << c.name;
        EXPECT_EQ(CurveRegistry::lookup(c.name), c.curve) << c.name;
        EXPECT_EQ(CurveRegistry::parse(c.name), c.curve) << c.name;
    }
    // "spring" is a prefix for parse(), not the name of a curve.
    EXPECT_FALSE(CurveRegistry::has("spring"));
    EXPECT_EQ(CurveRegistry::lookup("nosuchcurve"), std::nullopt);
    // These values match no built-in spring, so a returned fallback cannot be mistaken for a table
    // entry.
    const AnimationCurve fallback = spring(1.0, 42.0);
    EXPECT_EQ(CurveRegistry::get("nosuchcurve", fallback), fallback);
    EXPECT_EQ(CurveRegistry::get("Ease Out Back", fallback), kind(Easing::EaseOutBack));
}

TEST_F(CurveRegistryTest, NameNormalisation) {
    // Letters are lowered, and spaces, hyphens and underscores are dropped, so all three spellings
    // share one key.
    EXPECT_EQ(CurveRegistry::normalizeName("Ease-Out Cubic"), "easeoutcubic");
    EXPECT_EQ(CurveRegistry::normalizeName("ease_out_cubic"), "easeoutcubic");
    EXPECT_EQ(CurveRegistry::normalizeName("EaseOutCubic"), "easeoutcubic");
    EXPECT_EQ(CurveRegistry::normalizeName("a\tB"), "a\tb");
    // Bytes outside ASCII pass through unchanged; only the X is lowered.
    EXPECT_EQ(CurveRegistry::normalizeName("\xc3\x84X"), "\xc3\x84x");
    // Tabs stay in names, so a tab inside is not a separator.
    EXPECT_FALSE(CurveRegistry::has("ease\tout"));
}

TEST_F(CurveRegistryTest, ParseTable) {
    struct Case {
        // Whitespace around the whole text and around each number is ignored. Numbers may carry a
        // sign, an exponent or hex form, so 0x1p-1 reads as 0.5. A value too small for a double,
        // such as 1e-400, becomes 0, but one too large, such as 1e999, rejects the spec.
        const char* spec;
        // nullopt marks a rejected spec. Bézier specs need exactly four finite numbers with both x
        // values in 0 to 1, while y is free. For springs, damping 0.01 and 5 pass but 0.005 fails;
        // stiffness 1 and 10000 pass but 0.5 and 20000 fail. The "spring:" prefix is
        // case-sensitive and allows no space before the colon, unlike names.
        std::optional<AnimationCurve> expected;
    } const cases[] = {
        {"  EASE-OUT-CUBIC  ", kind(Easing::EaseOutCubic)},
        {"ease out", kind(Easing::EaseOutCubic)},
        {"\t Ease_In_Out_Back\n", kind(Easing::EaseInOutBack)},
        {"quint", kind(Easing::EaseOutQuint)},
        {"easeoutquint", makeBezierCurve(0.23, 1.0, 0.32, 1.0)},
        {"0.4, 0, 0.2, 1", makeBezierCurve(0.4, 0.0, 0.2, 1.0)},
        {" 0.4 ,0,0.2,1", makeBezierCurve(0.4, 0.0, 0.2, 1.0)},
        {"0.25, -0.5, 0.75, 1.5", makeBezierCurve(0.25, -0.5, 0.75, 1.5)},
        {"0, 1, 1, 0", makeBezierCurve(0.0, 1.0, 1.0, 0.0)},
        {"+0.5,-2e1,0x1p-1,1E2", makeBezierCurve(0.5, -20.0, 0.5, 100.0)},
        {"0.5, 1e-400, 0.5, 1", makeBezierCurve(0.5, 0.0, 0.5, 1.0)},
        {"1.2, 0, 0.2, 1", std::nullopt},
        {"0.4, 0, -0.01, 1", std::nullopt},
        {"0.4, 0, 0.2", std::nullopt},
        {"0.4, 0, 0.2, 1, 5", std::nullopt},
        {"0.4, 0, 0.2, 1x", std::nullopt},
        {"0.4 0, 0.2, 1", std::nullopt},
        {"0.4,, 0.2, 1", std::nullopt},
        {"0.4, 0, 0.2, inf", std::nullopt},
        {"0.4, nan, 0.2, 1", std::nullopt},
        {"0.4, 1e999, 0.2, 1", std::nullopt},
        {"0.4, +-1, 0.2, 1", std::nullopt},
        {"spring:0.5, 300", spring(0.5, 300.0)},
        {"spring: 0.5 , 300", spring(0.5, 300.0)},
        {"  spring:5, 10000 ", spring(5.0, 10000.0)},
        {"spring:0.01, 1", spring(0.01, 1.0)},
        {"Spring:0.5, 300", std::nullopt},
        {"spring :0.5, 300", std::nullopt},
        {"spring:0.005, 300", std::nullopt},
        {"spring:0.5, 20000", std::nullopt},
        {"spring:0.5, 0.5", std::nullopt},
        {"spring:0.5", std::nullopt},
        {"spring:", std::nullopt},
        {"spring:0.5, 300, 1", std::nullopt},
        {"spring:0.5, 300x", std::nullopt},
        {"spring:nan, 300", std::nullopt},
        {"", std::nullopt},
        {" \t\n\r\v\f", std::nullopt},
        {"wobbly", std::nullopt},
    };
    // The quotes make empty and whitespace-only specs visible in a failure message.
    for (const auto& c : cases) EXPECT_EQ(CurveRegistry::parse(c.spec), c.expected) << "'" << c.spec << "'";
}

TEST_F(CurveRegistryTest, ParseResultsCarryTheDefaultsOfUnusedFields) {
    const auto bezier = CurveRegistry::parse("0.3, 0.1, 0.7, 0.9");
    ASSERT_TRUE(bezier);
    // Curves compare by all fields, so a leftover spring value here would make a parsed curve
    // differ from an equal one built by makeBezierCurve.
    EXPECT_EQ(bezier->spring, SpringConfig{});
    const auto springCurve = CurveRegistry::parse("spring:0.4, 250");
    ASSERT_TRUE(springCurve);
    EXPECT_EQ(springCurve->x1, 0.05);
    EXPECT_EQ(springCurve->y1, 0.9);
    EXPECT_EQ(springCurve->x2, 0.1);
    EXPECT_EQ(springCurve->y2, 1.05);
    EXPECT_EQ(springCurve->spring.mass, 1.0);
}

TEST_F(CurveRegistryTest, RegistrationAndReset) {
    CurveRegistry::registerBezier("My Curve", 0.1, 0.2, 0.3, 0.4);
    EXPECT_EQ(CurveRegistry::lookup("mycurve"), makeBezierCurve(0.1, 0.2, 0.3, 0.4));
    EXPECT_EQ(CurveRegistry::parse(" MY-CURVE "), makeBezierCurve(0.1, 0.2, 0.3, 0.4));

    CurveRegistry::registerSpring("wobble", 0.2, 50.0, 2.0);
    EXPECT_EQ(CurveRegistry::lookup("Wobble"), makeSpringCurve({0.2, 50.0, 2.0}));

    // Registration replaces, also built-in names, and accepts any values.
    CurveRegistry::registerCurve("easeoutquint", kind(Easing::EaseOutQuint));
    EXPECT_EQ(CurveRegistry::lookup("easeoutquint"), kind(Easing::EaseOutQuint));
    CurveRegistry::registerBezier("odd", NAN, INFINITY, 5.0, -5.0);
    // Only presence is checked, as NaN is unequal to itself and the stored curve could not compare
    // equal. parse() would reject such numbers, but registration does not.
    EXPECT_TRUE(CurveRegistry::has("odd"));

    // A different spelling from the registered one still removes the entry; the second call finds
    // nothing and returns false.
    EXPECT_TRUE(CurveRegistry::unregisterCurve("my_curve"));
    EXPECT_FALSE(CurveRegistry::has("mycurve"));
    EXPECT_FALSE(CurveRegistry::unregisterCurve("mycurve"));
    EXPECT_TRUE(CurveRegistry::has("wobble"));

    // Registered again so that the reset has a custom entry to remove, besides the built-in one
    // overwritten above.
    CurveRegistry::registerBezier("My Curve", 0.1, 0.2, 0.3, 0.4);
    CurveRegistry::resetToDefaults();
    EXPECT_FALSE(CurveRegistry::has("mycurve"));
    EXPECT_FALSE(CurveRegistry::has("wobble"));
    EXPECT_EQ(CurveRegistry::lookup("easeoutquint"), makeBezierCurve(0.23, 1.0, 0.32, 1.0));
    EXPECT_TRUE(CurveRegistry::has("linear"));
}

TEST_F(CurveRegistryTest, UnregisteringAnUnknownNameChangesNothing) {
    EXPECT_FALSE(CurveRegistry::unregisterCurve("nosuchcurve"));
    EXPECT_TRUE(CurveRegistry::has("linear"));
    EXPECT_EQ(CurveRegistry::lookup("bouncy"), spring(0.5, 120.0));
}

TEST_F(CurveRegistryTest, ConcurrentReadersAndWriters) {
    // Writers register curves whose four control points are always equal,
    // unregister them and reset the table; readers must never see a torn
    // entry or miss a built-in name (a reset is one exclusive step).
    constexpr int kReaders = 4;
    constexpr int kWriterRounds = 3000;
    std::atomic<bool> done{false};
    // The threads only count mismatches, and the assertion on the total runs after they have been
    // joined.
    std::atomic<int> failures{0};
    // Successful reads of the shared names. The writer waits for the first one before it starts.
    std::atomic<long> seen{0};
    // Reads, made while the writer writes, of a curve as it wrote it rather
    // than as it was before it began.
    std::atomic<bool> writing{false};
    std::atomic<long> written{0};

    // The writer begins once the readers have found the curve it rewrites, so
    // that they read while it writes even where it could be done before the
    // first reader is scheduled (a loaded machine).
    CurveRegistry::registerBezier("shared", 0.5, 0.5, 0.5, 0.5);
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
        readers.emplace_back([&, r] {
            long hits = 0;
            while (!done.load(std::memory_order_acquire)) {
                // "Shared-0" normalises to the writer's "shared0", so the readers go through
                // normalisation under contention too.
                for (const char* name : {"shared", "Shared-0", "shared1", "shared2"}) {
                    // Sampled before the read and again after it. As writing goes up once and down
                    // once, two true samples mean the whole read fell within the writing period.
                    const bool during = writing.load();
                    auto curve = (r % 2) ? CurveRegistry::lookup(name) : CurveRegistry::parse(name);
                    // A miss is legitimate here, since the writer unregisters "shared" and each
                    // reset drops the custom names.
                    if (!curve) continue;
                    ++hits;
                    // All four points are written with one value, so unequal points would be a mix
                    // of two writes.
                    if (curve->kind != 32 || curve->x1 != curve->y1 || curve->y1 != curve->x2 || curve->x2 != curve->y2)
                        failures.fetch_add(1);
                    // The other names exist only once the writer has made them. A "shared" curve
                    // at 0.5 might be the one registered before the start, so it is not counted,
                    // even though the writer also produces 0.5 at i = 50.
                    const bool itsOwn = std::string_view(name) != "shared" || curve->x1 != 0.5;
                    if (itsOwn && during && writing.load()) written.fetch_add(1);
                }
                // A missing entry compares unequal to a curve, so this counts both a wrong value
                // and a reset caught halfway.
                if (CurveRegistry::lookup("easeoutcubic") != AnimationCurve::fromEasing(Easing::EaseOutCubic))
                    failures.fetch_add(1);
                if (!CurveRegistry::has("stiff")) failures.fetch_add(1);
                if (CurveRegistry::parse("0.1, 0.2, 0.3, 0.4") != makeBezierCurve(0.1, 0.2, 0.3, 0.4))
                    failures.fetch_add(1);
                // Adds the hits of this pass and zeroes the local count in one step.
                seen.fetch_add(std::exchange(hits, 0));
            }
        });
    }

    // It writes its rounds, and on (for a while) until a reader has read
    // what it wrote.
    std::thread writer([&] {
        while (seen.load() == 0) std::this_thread::yield();
        writing.store(true);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Runs at least kWriterRounds rounds, then continues only while no reader has seen a
        // written curve, for at most 30 seconds from the start of writing.
        for (int i = 0; i < kWriterRounds || (written.load() == 0 && std::chrono::steady_clock::now() < deadline);
             ++i) {
            // Steps through 0.00 to 0.99, so neighbouring rounds write different values and a
            // mixed entry would show.
            const double v = (i % 100) / 100.0;
            CurveRegistry::registerBezier("shared", v, v, v, v);
            CurveRegistry::registerCurve("shared0", makeBezierCurve(v, v, v, v));
            CurveRegistry::registerBezier(i % 2 ? "shared1" : "shared2", v, v, v, v);
            if (i % 3 == 0) CurveRegistry::unregisterCurve("shared");
            if (i % 50 == 0) CurveRegistry::resetToDefaults();
        }
        writing.store(false);
    });
    writer.join();
    // Readers are stopped only after the writer is joined. The writer waits for their first hit,
    // so stopping them earlier could leave it waiting forever.
    done.store(true, std::memory_order_release);
    for (auto& t : readers) t.join();

    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(written.load(), 0) << "no reader read while the writer wrote";
}

} // namespace
