// The [animation] table: the master switch, the global length and curve,
// the named curves, the purpose tables and the drag deformation.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <toml++/toml.hpp>

#include "animation/curve_registry.hpp"
#include "config/fields/animation_curves.hpp"
#include "load_fixture.hpp"

using namespace halvoren;
using halvoren::test::ConfigLoad;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

using Animation = Config::Animation;

// Each test loads a TOML string, compares the returned messages with the exact text expected, then
// reads the resulting values through loaded(). Every load starts again from the defaults, so
// several loads in one test do not build on each other. A refused value leaves its default in
// place and a clamped one stores the nearest limit, which is why most tests check both the message
// and the stored value.
class AnimationTable : public ConfigLoad {};

// Returns pointers into the caller's Animation, so that object must outlive the list. The
// overview's workspace_curve is left out on purpose: the global curve does not reach it, and
// checks that run over this list would fail if it were added.
std::vector<const AnimationCurve*> purposeCurves(const Animation& a) {
    return {&a.windows_in.curve, &a.windows_out.curve,     &a.windows_move.curve,  &a.windows_resize.curve,
            &a.workspaces.curve, &a.overview.curve,        &a.scratchpad.curve,    &a.dialogs.curve,
            &a.border.curve,     &a.windows_opacity.curve, &a.dim_unfocused.curve, &a.layers.curve};
}

// Covers the same twelve purposes as purposeCurves, in the same order. A new purpose that takes
// the global length and curve belongs in both lists, or the inheritance tests will pass without
// looking at it.
std::vector<int> purposeDurations(const Animation& a) {
    return {a.windows_in.duration_ms,      a.windows_out.duration_ms,   a.windows_move.duration_ms,
            a.windows_resize.duration_ms,  a.workspaces.duration_ms,    a.overview.duration_ms,
            a.scratchpad.duration_ms,      a.dialogs.duration_ms,       a.border.duration_ms,
            a.windows_opacity.duration_ms, a.dim_unfocused.duration_ms, a.layers.duration_ms};
}

TEST_F(AnimationTable, NoTableKeepsTheDefaults) {
    EXPECT_THAT(load(""), IsEmpty());
    // Whole-struct equality makes this cover every compared field; the two checks after it pin one
    // spring and one easing default, which other tests here rely on for their spring warnings.
    EXPECT_EQ(loaded().animation, Animation{});
    EXPECT_TRUE(loaded().animation.overview.workspace_curve.isSpring());
    EXPECT_TRUE(loaded().animation.layers.curve.is(Easing::EaseOutCubic));
}

TEST_F(AnimationTable, TheGlobalDurationReachesEveryPurpose) {
    struct Case {
        std::string value;
        int expected;
        std::vector<std::string> messages;
    };
    // A boolean is read as an integer, so true gives 1 with no message, while 0 also ends at 1 but
    // through the clamp and its message. A float is accepted when it is whole: 300.0 becomes 300,
    // but 300.5 is refused and the default of 250 stays.
    for (const auto& c : std::vector<Case>{
             {"400", 400, {}},
             {"0", 1, {"animation.duration_ms = 0 out of range, clamped to 1"}},
             {"true", 1, {}},
             {"300.0", 300, {}},
             {"\"slow\"", 250, {"ignoring animation.duration_ms (expected integer)"}},
             {"300.5", 250, {"ignoring animation.duration_ms (expected integer)"}},
         }) {
        EXPECT_EQ(load("[animation]\nduration_ms = " + c.value + "\ncurve = \"linear\"\n"), c.messages) << c.value;
        EXPECT_EQ(loaded().animation.duration_ms, c.expected) << c.value;
        // The purposes are checked as well as the section's own field, since a clamped or
        // defaulted global length has to be passed on just like an accepted one.
        EXPECT_THAT(purposeDurations(loaded().animation), testing::Each(c.expected)) << c.value;
    }
    // A purpose's own length wins.
    load("[animation]\nduration_ms = 400\ncurve = \"linear\"\n[animation.windows_in]\nduration_ms = 100\n");
    EXPECT_EQ(loaded().animation.windows_in.duration_ms, 100);
    EXPECT_EQ(loaded().animation.windows_out.duration_ms, 400);
}

TEST_F(AnimationTable, TheGlobalCurveReachesEveryPurposeButTheWorkspaceRows) {
    EXPECT_THAT(load("[animation]\ncurve = \"ease-in-quad\"\n"), IsEmpty());
    const auto& a = loaded().animation;
    EXPECT_TRUE(a.curve.is(Easing::EaseInQuad));
    for (const auto* curve : purposeCurves(a)) EXPECT_TRUE(curve->is(Easing::EaseInQuad));
    // Compared with a fresh default rather than a written-out curve, so the check still holds if
    // that default changes.
    EXPECT_EQ(a.overview.workspace_curve, Animation{}.overview.workspace_curve);

    EXPECT_THAT(load("[animation]\ncurve = 5\n"), ElementsAre("animation.curve must be a string"));
    // The ease-in-quad of the first load must be gone here: a refused curve falls back to the
    // defaults, not to the previous configuration.
    EXPECT_EQ(loaded().animation, Animation{});
    EXPECT_THAT(load("[animation]\ncurve = \"wobbly\"\n"), ElementsAre("invalid curve \"wobbly\" in animation.curve"));
    EXPECT_EQ(loaded().animation, Animation{});

    // The named curves are read first, whatever the order in the file.
    EXPECT_THAT(load("[animation]\ncurve = \"SNAP\"\n[animation.beziers]\nsnap = [0.2, 0.0, 0.0, 1.0]\n"), IsEmpty());
    // "SNAP" finds the definition "snap" because names are matched without regard to case. The
    // dialogs curve is checked because it gets the definition only through the global key.
    EXPECT_EQ(loaded().animation.dialogs.curve, makeBezierCurve(0.2, 0.0, 0.0, 1.0));
    EXPECT_EQ(loaded().animation.beziers.at("snap"), (BezierCurve{0.2, 0.0, 0.0, 1.0}));
}

TEST_F(AnimationTable, BezierDefinitions) {
    struct Case {
        std::string value;
        bool accepted;
    };
    // The first and third numbers are x coordinates and must lie in 0 to 1, so 1.5 and -0.1 are
    // refused; the y coordinates may leave that range, as 2.0 and -1.0 do. Integers count as
    // numbers, booleans and strings do not, and exactly four are needed. The long integer is 2^53
    // + 1, which a double cannot hold exactly.
    for (const auto& c : std::vector<Case>{{"[0.2, 0.0, 0.0, 1.0]", true},
                                           {"[0, 1, 0, 1]", true},
                                           {"[0.5, 2.0, 0.5, -1.0]", true},
                                           {"[1.5, 0, 0, 1]", false},
                                           {"[0, 0, -0.1, 1]", false},
                                           {"[0.2, 0, 0]", false},
                                           {"[0.2, 0, 0, 1, 1]", false},
                                           {"[0.2, true, 0, 1]", false},
                                           {"[0.2, \"a\", 0, 1]", false},
                                           {"[0.2, inf, 0, 1]", false},
                                           {"[0.2, 0, 0, 9007199254740993]", false},
                                           {"\"0.2, 0, 0, 1\"", false}}) {
        auto found = load("[animation.beziers]\nsnap = " + c.value + "\n");
        // The map is checked apart from the message, so a refused definition can't leave a partly
        // filled entry behind.
        EXPECT_EQ(loaded().animation.beziers.contains("snap"), c.accepted) << c.value;
        if (c.accepted)
            EXPECT_THAT(found, IsEmpty()) << c.value;
        else
            EXPECT_THAT(found, ElementsAre("invalid bezier curve 'snap'")) << c.value;
    }
}

TEST_F(AnimationTable, SpringDefinitions) {
    struct Case {
        std::string value;
        bool accepted;
    };
    // Damping and stiffness are both required and any further key refuses the whole definition,
    // even a plausible one such as mass. Out-of-range numbers are refused here rather than
    // clamped, unlike the plain number keys: damping 0.005 is not raised to a minimum.
    for (const auto& c : std::vector<Case>{{"{ damping = 0.8, stiffness = 200 }", true},
                                           {"{ damping = 1, stiffness = 300 }", true},
                                           {"{ damping = 0.005, stiffness = 300 }", false},
                                           {"{ damping = 0, stiffness = 200 }", false},
                                           {"{ damping = 0.5, stiffness = 20000 }", false},
                                           {"{ stiffness = 300 }", false},
                                           {"{ damping = 0.5, stiffness = 300, mass = 2 }", false},
                                           {"{ damping = 0.5, stifness = 300 }", false},
                                           {"{ damping = true, stiffness = 300 }", false},
                                           {"[0.5, 300]", false}}) {
        auto found = load("[animation.springs]\nsoft = " + c.value + "\n");
        EXPECT_EQ(loaded().animation.springs.contains("soft"), c.accepted) << c.value;
        if (c.accepted) {
            EXPECT_THAT(found, IsEmpty()) << c.value;
            // The table has no way to set the mass, so every accepted spring must carry 1.
            EXPECT_EQ(loaded().animation.springs.at("soft").mass, 1.0);
        } else {
            EXPECT_THAT(found, ElementsAre("invalid spring config 'soft'")) << c.value;
        }
    }
    // A rejected definition is not a name either.
    EXPECT_THAT(
        load("[animation.springs]\nx = { damping = 9, stiffness = 1 }\n[animation.windows_in]\ncurve = \"x\"\n"),
        ElementsAreArray({"invalid spring config 'x'", "invalid curve \"x\" in animation.windows_in.curve"}));
}

// parseCurve on its own, with definitions at hand.
class CurveValues : public ConfigLoad {
protected:
    // Wraps the value in a one-key document, so it must be valid TOML with its own quotes when it
    // is a string. The "k" is just the key name handed to parseCurve.
    std::optional<AnimationCurve> parse(const std::string& value) {
        auto table = toml::parse("v = " + value + "\n");
        return parseCurve(*table.get("v"), "k", beziers, springs);
    }
    // "both" is also a spring below, to show which kind wins; "my-curve" has a hyphen to show
    // whether punctuation counts in a lookup.
    std::map<std::string, BezierCurve> beziers{
        {"snappy", {0.2, 0.0, 0.0, 1.0}}, {"both", {0.1, 0.2, 0.3, 0.4}}, {"my-curve", {0.3, 0.0, 0.7, 1.0}}};
    // "Soft" and "soft" differ only in case. The map orders the capital first, so a lookup of
    // "SOFT" that ignores case meets the 0.6 and 150 entry before the other.
    std::map<std::string, SpringConfig> springs{
        {"Soft", {0.6, 150, 1}}, {"soft", {0.9, 90, 1}}, {"both", {0.5, 50, 1}}};
};

TEST_F(CurveValues, DefinitionsFirstThenTheRegistry) {
    struct Case {
        std::string value;
        std::optional<AnimationCurve> curve;
    };
    const auto spring = [](double d, double s) { return makeSpringCurve({d, s, 1.0}); };
    // Defined names ignore case but keep spaces and punctuation, so "mycurve" and " my-curve "
    // find nothing. Built-in names are looser: "Ease_Out" and " ease out " give the same easing.
    // For "both" the bezier wins over the spring. Inline values allow spaces around the numbers,
    // but the "spring:" prefix must be lower case.
    for (const auto& c : std::vector<Case>{
             {"\"Snappy\"", makeBezierCurve(0.2, 0.0, 0.0, 1.0)},
             {"\"both\"", makeBezierCurve(0.1, 0.2, 0.3, 0.4)},
             {"\"SOFT\"", spring(0.6, 150)},
             {"\"MY-CURVE\"", makeBezierCurve(0.3, 0.0, 0.7, 1.0)},
             {"\"mycurve\"", std::nullopt},
             {"\" my-curve \"", std::nullopt},
             {"\" soft \"", std::nullopt},
             {"\"Ease_Out\"", AnimationCurve::fromEasing(Easing::EaseOutCubic)},
             {"\" ease out \"", AnimationCurve::fromEasing(Easing::EaseOutCubic)},
             {"\"bouncy\"", spring(0.5, 120)},
             {"\"0.25, 0.1, 0.25, 1\"", makeBezierCurve(0.25, 0.1, 0.25, 1.0)},
             {"\"spring: 0.5 , 200 \"", spring(0.5, 200)},
             {"\"Spring:0.5, 200\"", std::nullopt},
             {"\"\"", std::nullopt},
         })
        EXPECT_EQ(parse(c.value), c.curve) << c.value;
}

// The warning depends on the curve the purpose ends up with, whether that comes from its default,
// its own key or the global curve, and not on the order of the keys.
TEST_F(AnimationTable, PurposeCurvesAndTheirChecks) {
    const std::string warning = "animation.windows_in.duration_ms has no effect: its spring curve sets its own length";
    EXPECT_THAT(load("[animation.windows_in]\nduration_ms = 300\n"), ElementsAre(warning));
    // The warning does not drop the value: 300 is stored even though the spring ignores it.
    EXPECT_EQ(loaded().animation.windows_in.duration_ms, 300);
    EXPECT_TRUE(loaded().animation.windows_in.curve.isSpring());

    EXPECT_THAT(load("[animation.windows_in]\nduration_ms = 300\ncurve = \"easeOutCubic\"\n"), IsEmpty());
    EXPECT_THAT(load("[animation.windows_in]\ncurve = \"defaultspring\"\nduration_ms = 300.0\n"), ElementsAre(warning));
    EXPECT_THAT(load("[animation]\ncurve = \"defaultspring\"\n[animation.windows_in]\nduration_ms = 300\n"),
                ElementsAre(warning));
    // A length the integer reader refuses is not checked.
    EXPECT_THAT(load("[animation.windows_in]\nduration_ms = \"300\"\n"),
                ElementsAre("ignoring animation.windows_in.duration_ms (expected integer)"));
    // The dialogs default is not a spring, so the same length that warns for windows_in is silent
    // here until a global spring curve replaces that default.
    EXPECT_THAT(load("[animation.dialogs]\nduration_ms = 300\n"), IsEmpty());
    EXPECT_THAT(load("[animation]\ncurve = \"stiff\"\n[animation.dialogs]\nduration_ms = 300\n"),
                ElementsAre("animation.dialogs.duration_ms has no effect: its spring curve sets its own length"));
    // The workspace rows' curve is not the overview's curve.
    EXPECT_THAT(load("[animation.overview]\ncurve = \"linear\"\nduration_ms = 200\nworkspace_curve = \"bouncy\"\n"),
                IsEmpty());
    EXPECT_EQ(loaded().animation.overview.workspace_curve, makeSpringCurve({0.5, 120, 1}));

    EXPECT_THAT(load("[animation.windows_in]\ncurve = 5\n[animation.border]\ncurve = \"nonsense\"\n"),
                ElementsAreArray({"animation.windows_in.curve must be a string",
                                  "invalid curve \"nonsense\" in animation.border.curve"}));
    // Both refused curves leave their purposes at the defaults, with no trace of the bad values.
    EXPECT_EQ(loaded().animation, Animation{});
}

// This warning needs every curve to be a spring. The global "smooth" covers the purposes and the
// workspace rows are springs by default, so one non-spring anywhere is enough to silence it.
TEST_F(AnimationTable, TheSectionDurationWithOnlySprings) {
    const std::string warning = "animation.duration_ms has no effect: every animation curve is a spring";
    // A length of 300 differs from the default, but the last warning case below uses 250, the
    // default itself, and still warns: what counts is that the key was written.
    EXPECT_THAT(load("[animation]\nduration_ms = 300\ncurve = \"smooth\"\n"), ElementsAre(warning));
    EXPECT_THAT(load("[animation]\nduration_ms = 300\ncurve = \"smooth\"\n[animation.overview]\n"
                     "workspace_curve = \"linear\"\n"),
                IsEmpty());
    // The same holds for a purpose that overrides the global curve: layers alone on "cubic" still
    // uses the section's length.
    EXPECT_THAT(load("[animation]\nduration_ms = 300\ncurve = \"smooth\"\n[animation.layers]\ncurve = \"cubic\"\n"),
                IsEmpty());
    // Both checks in one load.
    EXPECT_THAT(
        load("[animation]\nduration_ms = 250\ncurve = \"smooth\"\n[animation.border]\nduration_ms = 90\n"),
        ElementsAre(warning, "animation.border.duration_ms has no effect: its spring curve sets its own length"));
    // The defaults are not all springs.
    EXPECT_THAT(load("[animation]\nduration_ms = 300\n"), IsEmpty());
}

TEST_F(AnimationTable, PurposeKeys) {
    // One load mixes refused, clamped and accepted keys, and the messages are compared in order,
    // so a bad key must not stop the ones after it from being read.
    auto found = load(R"([animation.windows_in]
style = "Popin"
scale = 0.05
[animation.windows_out]
style = "none"
scale = 1
[animation.scratchpad]
dim = 1.5
blur = true
[animation.dialogs]
dim = 0.5
effect = "x"
[animation.dim_unfocused]
enabled = 1
[animation.workspaces]
style = "reveal"
)");
    // Style names are case-sensitive, unlike curve names, and each purpose has its own list:
    // "none" is valid for windows_in but not for windows_out.
    EXPECT_THAT(
        found, ElementsAreArray(
                   {"ignoring animation.windows_in.style \"Popin\" (expected \"popin\", \"zoom\", \"slide\", "
                    "\"fade\", or \"none\")",
                    "animation.windows_in.scale = 0.05 out of range, clamped to 0.1",
                    "ignoring animation.windows_out.style \"none\" (expected \"fade\", \"slide\", \"popin\", or "
                    "\"zoom\")",
                    "animation.scratchpad.dim = 1.5 out of range, clamped to 1", "unknown key animation.dialogs.effect",
                    "ignoring animation.dim_unfocused.enabled (expected boolean)",
                    "ignoring animation.workspaces.style (reveal requires an animation preset with a shader)"}));
    const auto& a = loaded().animation;
    EXPECT_EQ(a.windows_in.style, "popin");
    // The 0.05 is raised to the lower limit of 0.1, while the integer 1 for windows_out is taken
    // as 1.0 without a message.
    EXPECT_EQ(a.windows_in.scale, 0.1);
    EXPECT_EQ(a.windows_out.scale, 1.0);
    EXPECT_EQ(a.scratchpad.dim, 1.0);
    EXPECT_TRUE(a.scratchpad.blur);
    EXPECT_EQ(a.dialogs.dim, 0.5);
    // The integer 1 is not accepted as a boolean, so the default of false stays, although true is
    // accepted where an integer is expected.
    EXPECT_FALSE(a.dim_unfocused.enabled);
    EXPECT_EQ(a.workspaces.style, "slide");
}

TEST_F(AnimationTable, WindowsDrag) {
    auto found = load(R"([animation.windows_drag]
physics = true
stiffness = 0
damping = 200
coupling = 50
pointer_response = 11
max_displacement_px = 4000
settle_after_pause_s = "long"
duration_ms = 5
)");
    // Only the values outside their ranges are reported; 50 and 4000 pass unchanged. duration_ms
    // is an unknown key in this table, unlike in the purpose tables.
    EXPECT_THAT(found, ElementsAreArray({"animation.windows_drag.stiffness = 0 out of range, clamped to 1",
                                         "animation.windows_drag.damping = 200 out of range, clamped to 100",
                                         "animation.windows_drag.pointer_response = 11 out of range, clamped to 10",
                                         "ignoring animation.windows_drag.settle_after_pause_s (expected number)",
                                         "unknown key animation.windows_drag.duration_ms"}));
    const auto& d = loaded().animation.windows_drag;
    EXPECT_TRUE(d.physics);
    EXPECT_EQ(d.stiffness, 1.0);
    EXPECT_EQ(d.damping, 100.0);
    EXPECT_EQ(d.coupling, 50.0);
    EXPECT_EQ(d.pointer_response, 10.0);
    EXPECT_EQ(d.max_displacement_px, 4000.0);
    // The string was refused, so this is the default, not something derived from the input.
    EXPECT_EQ(d.settle_after_pause_s, 0.25);
}

TEST_F(AnimationTable, EffectKeysNameAnimationPresets) {
    // One name of each kind: an animation preset, a border preset and a pool, so that each way a
    // name can fail gets its own message.
    const std::string presets = R"(
[effects.preset.fade]
kind = "animation"
[effects.preset.glow]
kind = "border"
[effects.pool.mix]
kind = "border"
choose = ["glow"]
)";
    struct Case {
        std::string value;
        std::string message; // empty: kept
    };
    const std::string path = "animation.windows_in.effect";
    // An empty string is accepted silently, but "off" has no special meaning and is looked up like
    // any other name. Preset names are case-sensitive, so "Fade" does not find "fade".
    for (const auto& c : std::vector<Case>{
             {"\"fade\"", ""},
             {"\"\"", ""},
             {"5", "ignoring " + path + " (expected string)"},
             {"\"off\"", "ignoring " + path + " (unknown effect 'off')"},
             {"\"glow\"", "ignoring " + path + " (effect 'glow' is a border preset, not an animation preset)"},
             {"\"mix\"", "ignoring " + path + " (effect 'mix' is a pool; a preset is required)"},
             {"\"Fade\"", "ignoring " + path + " (unknown effect 'Fade')"},
         }) {
        // The presets come after the key that names them, so this also shows that effect names are
        // checked once the definitions are known, whatever the order in the text.
        auto found = loadShaderless("[animation.windows_in]\neffect = " + c.value + "\n" + presets);
        if (c.message.empty()) {
            EXPECT_THAT(found, IsEmpty()) << c.value;
            // The substr strips the TOML quotes: the six characters of "fade" with its quotes give
            // the four in between, and a bare pair of quotes gives an empty string.
            EXPECT_EQ(loaded().animation.windows_in.effect, c.value.substr(1, c.value.size() - 2)) << c.value;
        } else {
            EXPECT_THAT(found, ElementsAre(c.message)) << c.value;
            EXPECT_EQ(loaded().animation.windows_in.effect, "") << c.value;
        }
    }
}

} // namespace
