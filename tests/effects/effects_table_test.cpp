// The [effects] table with its preset and pool tables, read as whole files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/config_store.hpp"
#include "config/effect_references.hpp"
#include "effects/effect_names.hpp"
#include "effects/effects_table.hpp"
#include "load_fixture.hpp"

using namespace halvoren;
using halvoren::test::ConfigLoad;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

// Fixture for the tests that run whole config texts through the loader. A load call returns the
// texts of what was reported, while loaded() and configDiagnostics() show the state left by the
// most recent load, so a test that loads several times must check each result before the next
// call.
class EffectsTable : public ConfigLoad {
protected:
    // Reduces presets to their names in stored order, so one vector comparison pins which presets
    // survived, how many there are and their order.
    std::vector<std::string> names(const std::vector<EffectPreset>& presets) {
        std::vector<std::string> out;
        for (const auto& p : presets) out.push_back(p.name);
        return out;
    }
};

// Wrong values at the top level are handled key by key: a number out of range is clamped and kept,
// a value of the wrong type is ignored, and neither stops the remaining keys from being read.
TEST_F(EffectsTable, TheTopLevelKeys) {
    EXPECT_THAT(load(""), IsEmpty());
    EXPECT_EQ(loaded().effects, Effects{});

    auto found = load("[effects]\nmax_fps = 500\nborder = 3\nin_capture = \"yes\"\ncolour = 1\n");
    EXPECT_THAT(found,
                ElementsAreArray({"effects.max_fps = 500 out of range, clamped to 240",
                                  "ignoring effects.border (expected string)",
                                  "ignoring effects.in_capture (expected boolean)", "unknown key effects.colour"}));
    EXPECT_EQ(loaded().effects.max_fps, 240);
    // The returned messages are dropped here because only the stored value matters: -5 is below
    // the range and ends up as 0, the lower bound.
    load("[effects]\nmax_fps = -5\n");
    EXPECT_EQ(loaded().effects.max_fps, 0);
    // A boolean passes for an integer, so true is stored as 1, and an empty string is a valid
    // border value. Neither is reported.
    load("[effects]\nmax_fps = true\nborder = \"\"\n");
    EXPECT_EQ(loaded().effects.max_fps, 1);
    EXPECT_THAT(configDiagnostics(), IsEmpty());
    EXPECT_THAT(load("effects = 1\n"), ElementsAre("ignoring effects (expected table)"));
}

// The [effects] table stands above the presets and the pool it names, so its references can be
// judged only once the whole text has been read. Checking them while reading would report 'edges'
// and 'glow' as unknown.
TEST_F(EffectsTable, DefaultEffectsAreCheckedAfterTheWholeFile) {
    const std::string presets = R"(
[effects.preset.glow]
kind = "window"
[effects.preset.edge]
kind = "border"
[effects.pool.edges]
kind = "border"
choose = ["edge"]
)";
    // A default may name a pool or a preset: border resolves to the pool 'edges', window to the
    // preset 'glow'.
    EXPECT_THAT(loadShaderless("[effects]\nborder = \"edges\"\nwindow = \"glow\"\n" + presets), IsEmpty());
    EXPECT_EQ(loaded().effects.border, "edges");
    EXPECT_EQ(loaded().effects.window, "glow");

    // One case for each way a reference fails: a preset of the wrong kind, a name that does not
    // exist, and a pool of the wrong kind. The word 'off' gets no special treatment here; it is
    // looked up like other names and not found.
    EXPECT_THAT(loadShaderless("[effects]\nborder = \"glow\"\ncursor = \"off\"\nscreen = \"edges\"\n" + presets),
                ElementsAreArray({"ignoring effects.border (effect 'glow' is a window preset, not a border preset)",
                                  "ignoring effects.cursor (unknown effect 'off')",
                                  "ignoring effects.screen (effect 'edges' is a border pool, not a screen pool)"}));
    // A rejected reference is cleared to the empty string, so the bad name does not stay in the
    // loaded config.
    EXPECT_EQ(loaded().effects.border, "");
    EXPECT_EQ(loaded().effects.cursor, "");
    EXPECT_EQ(loaded().effects.screen, "");
}

// Which keys a preset accepts depends on its kind: padding is read for a border but is an unknown
// key for a window. A problem in one key costs only that key, whereas a bad kind costs the whole
// preset.
TEST_F(EffectsTable, PresetKeysByKind) {
    auto found = load(R"([effects.preset.frame]
kind = "border"
padding = 4000
speed = 12.5
animated = false
light = { intensity = 2 }
[effects.preset.still]
kind = "border"
speed = 0
light = 3
[effects.preset.win]
kind = "window"
padding = 4
palette = true
[effects.preset.pointer]
kind = "cursor"
radius = 5000
[effects.preset.caps]
kind = "Border"
padding = 4
)");
    const std::string inert = " has no shader; the preset is inert";
    // The kind is matched with its case, so "Border" drops 'caps'. Its padding key gets no message
    // of its own, because the keys are not examined once the kind has failed.
    EXPECT_THAT(
        found,
        ElementsAre("effects.preset.frame" + inert, "effects.preset.frame.padding = 4000 out of range, clamped to 1024",
                    "effects.preset.frame.speed = 12.5 out of range, clamped to 10", "effects.preset.still" + inert,
                    "ignoring effects.preset.still.light (expected table)", "effects.preset.win" + inert,
                    "unknown key effects.preset.win.padding", "effects.preset.pointer" + inert,
                    "effects.preset.pointer.radius = 5000 out of range, clamped to 4096",
                    "ignoring effects.preset.caps (kind must be animation|border|window|screen|cursor)"));
    const auto& presets = loaded().effects.presets;
    // Presets keep the order of the text, not the alphabet: 'pointer' stays last although it sorts
    // before 'still' and 'win'. The indexes below rely on this, hence the assertion that stops the
    // test on a mismatch.
    ASSERT_EQ(names(presets), (std::vector<std::string>{"frame", "still", "win", "pointer"}));
    EXPECT_EQ(presets[0].padding, 1024);
    EXPECT_EQ(presets[0].speed, 10.0f);
    EXPECT_FALSE(presets[0].animated);
    // The table sets only intensity = 2; the 80 and the 0.5 are the defaults that fill the other
    // fields.
    EXPECT_EQ(presets[0].light, (EffectLight{80, 2.0f, 0.5f}));
    // Zero is inside the speed range, so it is stored without a message.
    EXPECT_EQ(presets[1].speed, 0.0f);
    // The scalar light = 3 was ignored, which leaves the light unset instead of filled with
    // defaults.
    EXPECT_FALSE(presets[1].light);
    EXPECT_EQ(presets[2].padding, 0);
    EXPECT_TRUE(presets[2].palette);
    EXPECT_EQ(presets[3].radius, 4096);
    EXPECT_TRUE(presets[0].source.empty());
}

// Names are compared exactly: 'off' is reserved but 'Off' is not. Spaces are allowed, and so is a
// dot, since the quoted "x.y" is a single TOML key and not a nested table.
TEST_F(EffectsTable, PresetNamesAndKinds) {
    auto found = loadShaderless(R"([effects.preset.""]
kind = "window"
[effects.preset.off]
kind = "window"
[effects.preset."a/b"]
kind = "window"
[effects.preset.Off]
kind = "window"
[effects.preset."my glow"]
kind = "window"
[effects.preset."x.y"]
kind = "window"
[effects.preset.nokind]
shader = "x.frag"
)");
    EXPECT_THAT(found, ElementsAreArray(
                           {"ignoring effects.preset. (effect names must not be empty)",
                            "ignoring effects.preset.off ('off' is reserved)",
                            "ignoring effects.preset.a/b ('/' is an action delimiter; rename this effect)",
                            "ignoring effects.preset.nokind (kind must be animation|border|window|screen|cursor)"}));
    EXPECT_EQ(names(loaded().effects.presets), (std::vector<std::string>{"Off", "my glow", "x.y"}));
    // The name is checked before the value's type. Both "a/b" and flat hold the number 3, but only
    // flat, whose name is valid, gets as far as the table check.
    EXPECT_THAT(load("[effects.preset]\nflat = 3\n[effects.pool]\n\"a/b\" = 3\n"),
                ElementsAreArray({"ignoring effects.preset.flat (expected table)",
                                  "ignoring effects.pool.a/b ('/' is an action delimiter; rename this effect)"}));
}

// An overlay may name a preset declared further down, as 'frame' does with 'tint', so overlays too
// are resolved after the presets have been read.
TEST_F(EffectsTable, OverlaysNameWindowPresets) {
    EXPECT_THAT(loadShaderless("[effects.preset.frame]\nkind = \"border\"\noverlay = \"tint\"\n"
                               "[effects.preset.tint]\nkind = \"window\"\n"),
                IsEmpty());
    EXPECT_EQ(loaded().effects.presets[0].overlay, "tint");
    // A preset naming itself is found by the lookup and then fails on kind, because 'frame' is a
    // border and an overlay has to be a window.
    EXPECT_THAT(loadShaderless("[effects.preset.frame]\nkind = \"border\"\noverlay = \"frame\"\n"),
                ElementsAre("ignoring effects.preset.frame.overlay (effect 'frame' is a border preset, not a window "
                            "preset)"));
    EXPECT_EQ(loaded().effects.presets[0].overlay, "");
    EXPECT_THAT(loadShaderless("[effects.preset.frame]\nkind = \"border\"\noverlay = 1\n"),
                ElementsAre("ignoring effects.preset.frame.overlay (expected string)"));
}

// Bad members are removed one at a time and the pool survives, but a wrong kind, a missing or
// non-array choose, or an unknown selection word drops the whole pool.
TEST_F(EffectsTable, Pools) {
    auto found = loadShaderless(R"([effects.preset.a]
kind = "window"
[effects.preset.b]
kind = "window"
[effects.preset.e]
kind = "border"
[effects.pool.mixed]
kind = "window"
choose = ["a", "a", "", 5, "off", "b", "missing", "e"]
selection = "random"
[effects.pool.empty]
kind = "window"
choose = []
[effects.pool.anim]
kind = "animation"
choose = ["a"]
[effects.pool.nochoice]
kind = "window"
[effects.pool.scalar]
kind = "window"
choose = "a"
[effects.pool.picky]
kind = "window"
choose = ["a"]
selection = "best"
[effects.pool.plain]
kind = "window"
choose = ["b"]
)");
    // Expected three times below, once each for the empty string, the number 5 and "off". The
    // message does not quote the offending member, so the three lines are identical.
    const std::string member =
        "ignoring effects.pool.mixed.choose member (expected a non-empty preset name other than 'off')";
    EXPECT_THAT(found, ElementsAre("ignoring effects.pool.mixed.choose member 'a' (duplicate member)", member, member,
                                   member, "ignoring effects.pool.mixed.choose (unknown effect 'missing')",
                                   "ignoring effects.pool.mixed.choose (effect 'e' is a border preset, not a window "
                                   "preset)",
                                   "effects.pool.empty has no members; the pool is inert",
                                   "ignoring effects.pool.anim (kind must be border|window|screen|cursor)",
                                   "ignoring effects.pool.nochoice (choose is required and must be an array)",
                                   "ignoring effects.pool.scalar (choose is required and must be an array)",
                                   "ignoring effects.pool.picky (selection must be unused_first|round_robin|random)"));
    const auto& pools = loaded().effects.pools;
    // Of the seven pools, 'mixed', 'empty' and 'plain' remain. An empty choose list is reported,
    // yet the pool is kept with no members.
    ASSERT_EQ(pools.size(), 3u);
    EXPECT_EQ(pools[0].name, "mixed");
    // Eight entries shrink to two: the second "a" is a duplicate, three are not usable names,
    // 'missing' is unknown and 'e' is a border.
    EXPECT_THAT(pools[0].members, ElementsAreArray({"a", "b"}));
    EXPECT_EQ(pools[0].selection, EffectSelectionPolicy::Random);
    EXPECT_EQ(pools[1].name, "empty");
    EXPECT_THAT(pools[1].members, IsEmpty());
    // 'plain' gives no selection and gets UnusedFirst, unlike 'picky', whose unknown word is not
    // replaced by that default.
    EXPECT_EQ(pools[2].selection, EffectSelectionPolicy::UnusedFirst);
}

// Presets and pools share one set of names, and the preset wins a clash.
TEST_F(EffectsTable, APoolNamedLikeAPresetIsDropped) {
    auto found = loadShaderless("[effects.preset.glow]\nkind = \"window\"\n[effects.pool.glow]\nkind = \"window\"\n"
                                "choose = [\"glow\"]\n");
    ASSERT_EQ(found.size(), 1u);
    // Only the start is compared, which leaves out what follows the line number. The 1 is the line
    // of the preset's header.
    EXPECT_THAT(found[0], testing::StartsWith("ignoring effects.pool.glow (preset with this name declared at " +
                                              dir.file("config.toml") + ":1:"));
    EXPECT_EQ(names(loaded().effects.presets), (std::vector<std::string>{"glow"}));
    EXPECT_THAT(loaded().effects.pools, IsEmpty());
}

TEST_F(EffectsTable, ADuplicatePresetAcrossFilesRejectsTheLoad) {
    dir.write("more.toml", "[effects.preset.glow]\nkind = \"window\"\n");
    // include.files has to come before the first table header, because in TOML a dotted key after
    // a header belongs to that table.
    auto found = loadShaderless("include.files = [\"more.toml\"]\n[effects.preset.glow]\nkind = \"border\"\n"
                                "[appearance]\nborder_width = 7\n");
    ASSERT_EQ(found.size(), 1u) << testing::PrintToString(found);
    EXPECT_THAT(found[0], HasSubstr("effects.preset.glow is also defined in " + dir.file("more.toml") + ":1:"));
    // The message text does not carry the severity, so it is checked separately: a duplicate
    // across files counts as an error.
    EXPECT_TRUE(std::any_of(configDiagnostics().begin(), configDiagnostics().end(),
                            [](const ConfigDiagnostic& d) { return d.severity == ConfigDiagnostic::Error; }));
    // Still 2 and not the 7 from the text, which shows that the whole load was refused and not
    // just the second 'glow'.
    EXPECT_EQ(loaded().appearance.border_width, 2);
}

// A relative shader path starts from the directory of the file that declares the preset: "z.frag"
// in fx/more.toml means fx/z.frag, while "../shared.frag" there leads back to the file that the
// main config calls "shared.frag".
TEST_F(EffectsTable, IncludedPresetsComeFirstAndShadersResolveAgainstTheirFile) {
    std::filesystem::create_directories(dir.file("fx"));
    dir.write("fx/more.toml", "[effects.preset.zeta]\nkind = \"window\"\nshader = \"z.frag\"\n"
                              "[effects.preset.same]\nkind = \"window\"\nshader = \"../shared.frag\"\n");
    dir.write("fx/z.frag", "vec4 z;\n");
    dir.write("shared.frag", "vec4 s;\n");
    auto found = load("include.files = [\"fx/more.toml\"]\n[effects.preset.alpha]\nkind = \"window\"\n"
                      "shader = \"shared.frag\"\n");
    EXPECT_THAT(found, IsEmpty());
    const auto& presets = loaded().effects.presets;
    // Included presets precede those of the including file, and inside one file the written order
    // holds: 'zeta' comes before 'same'.
    EXPECT_EQ(names(presets), (std::vector<std::string>{"zeta", "same", "alpha"}));
    EXPECT_EQ(presets[0].source, "vec4 z;\n");
    EXPECT_EQ(presets[0].shaderPath, dir.file("fx/z.frag"));
    EXPECT_EQ(presets[1].shaderPath, dir.file("shared.frag"));
    EXPECT_EQ(presets[2].shaderPath, dir.file("shared.frag"));
    // Each shader path is watched once.
    const auto& watched = configWatchPaths();
    // Two presets reach this file by different spellings, so a count of 1 also requires
    // "../shared.frag" to be reduced to the same path.
    EXPECT_EQ(std::count(watched.begin(), watched.end(), dir.file("shared.frag")), 1);
    EXPECT_EQ(std::count(watched.begin(), watched.end(), dir.file("fx/z.frag")), 1);
}

TEST_F(EffectsTable, AShaderThatCannotBeUsedLeavesThePresetInert) {
    // 256 KiB is 262144 bytes, so this file is one byte over the limit.
    dir.write("big.frag", std::string(262145, 'x'));
    std::filesystem::create_directories(dir.file("dir.frag"));
    auto found = load(R"([effects.preset.gone]
kind = "screen"
shader = "gone.frag"
[effects.preset.big]
kind = "screen"
shader = "big.frag"
[effects.preset.dir]
kind = "screen"
shader = "dir.frag"
)");
    // When a shader is named but unusable, the reason takes the place of the "has no shader"
    // message; the presets themselves are kept.
    EXPECT_THAT(found, ElementsAre("cannot read shader file '" + dir.file("gone.frag") + "': No such file or directory",
                                   "shader source exceeds 256 KiB",
                                   "shader file '" + dir.file("dir.frag") + "' must be a readable regular file"));
    EXPECT_EQ(configDiagnostics()[0].line, 3u);
    const auto& presets = loaded().effects.presets;
    ASSERT_EQ(presets.size(), 3u);
    for (const auto& p : presets) {
        EXPECT_TRUE(p.source.empty()) << p.name;
        EXPECT_TRUE(p.shaderPath.empty()) << p.name;
    }
    const auto& watched = configWatchPaths();
    // The missing path is watched even though the preset's shaderPath stays empty, so the file can
    // be noticed if it appears later.
    EXPECT_NE(std::find(watched.begin(), watched.end(), dir.file("gone.frag")), watched.end());
}

TEST(EffectNames, WordsAndLookups) {
    EXPECT_EQ(parseEffectKind("border"), EffectKind::Border);
    // Words must match exactly; neither other case nor a trailing space, as in "random " below, is
    // tolerated.
    EXPECT_EQ(parseEffectKind("Border"), std::nullopt);
    EXPECT_EQ(effectKindName(EffectKind::Cursor), "cursor");
    // Naming a value outside the enum yields a fallback word, "effect" here and "unused_first" for
    // selection policies.
    EXPECT_EQ(effectKindName(static_cast<EffectKind>(7)), "effect");
    EXPECT_EQ(parseEffectSelectionPolicy("round_robin"), EffectSelectionPolicy::RoundRobin);
    EXPECT_EQ(parseEffectSelectionPolicy("random "), std::nullopt);
    EXPECT_EQ(effectSelectionPolicyName(EffectSelectionPolicy::Random), "random");
    EXPECT_EQ(effectSelectionPolicyName(static_cast<EffectSelectionPolicy>(9)), "unused_first");
    Effects effects;
    effects.presets.push_back({.name = "p", .kind = EffectKind::Window});
    effects.pools.push_back({.name = "p", .kind = EffectKind::Border});
    effects.pools.push_back({.name = "q", .kind = EffectKind::Border});
    // The lookups return pointers into the vectors, not copies. The addresses are taken after the
    // last push_back, since growing a vector may move its elements.
    EXPECT_EQ(findEffectPreset(effects, "p"), &effects.presets[0]);
    EXPECT_EQ(findEffectPool(effects, "q"), &effects.pools[1]);
    EXPECT_EQ(findEffectPool(effects, "Q"), nullptr);
    // A name that is both is judged as the preset.
    EXPECT_EQ(effectReferenceError(effects, "p", EffectKind::Border, false, EffectReferenceConstraint::Either),
              "effect 'p' is a window preset, not a border preset");
}

// validEffectName reports into the shared config store, and this test has no fixture, so it resets
// the store itself: first so that the empty check is not upset by earlier messages, and last so
// that its own three do not reach other tests.
TEST(EffectNames, ValidNames) {
    detail::resetConfigStoreForTesting();
    toml::source_region region;
    EXPECT_TRUE(validEffectName("Off", "effects.preset.Off", region));
    // The second argument only supplies the path shown in a message; the name being judged is the
    // first.
    EXPECT_TRUE(validEffectName("my glow", "p", region));
    EXPECT_TRUE(validEffectName("x.y", "p", region));
    EXPECT_THAT(configDiagnostics(), IsEmpty());
    EXPECT_FALSE(validEffectName("", "effects.preset.", region));
    EXPECT_FALSE(validEffectName("off", "effects.pool.off", region));
    EXPECT_FALSE(validEffectName("a/b", "effects.pool.a/b", region));
    EXPECT_THAT(halvoren::test::messages(configDiagnostics()),
                ElementsAreArray({"ignoring effects.preset. (effect names must not be empty)",
                                  "ignoring effects.pool.off ('off' is reserved)",
                                  "ignoring effects.pool.a/b ('/' is an action delimiter; rename this effect)"}));
    detail::resetConfigStoreForTesting();
}

} // namespace
