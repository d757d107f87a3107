// Equality of configuration records: member by member, floats numerically,
// lists in order, patterns by the texts as written.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "config/config.hpp"
#include "rule_test_support.hpp"

using namespace halvoren;
using halvoren::test::patterns;

namespace {

// Each table is compared on its own, so a failure shows which one differs instead of only that two
// records do.
TEST(RecordEquality, DefaultsAreEqualTableByTable) {
    Config a, b;
    EXPECT_EQ(a.colors, b.colors);
    EXPECT_EQ(a.appearance, b.appearance);
    EXPECT_EQ(a.animation, b.animation);
    EXPECT_EQ(a.effects, b.effects);
    EXPECT_EQ(a.overview, b.overview);
    EXPECT_EQ(a.hot_corners, b.hot_corners);
    EXPECT_EQ(a.layout, b.layout);
    EXPECT_EQ(a.general, b.general);
    EXPECT_EQ(a.input, b.input);
    EXPECT_EQ(OutputRule{}, OutputRule{});
    EXPECT_EQ(WindowRule{}, WindowRule{});
    EXPECT_EQ(Keybind{}, Keybind{});
}

// Pairs one edit with the comparison of the table it touches, so a difference elsewhere in the
// record cannot make the case pass.
struct DifferenceCase {
    const char* name;
    std::function<void(Config&)> edit;
    std::function<bool(const Config&, const Config&)> same;
};

// Taking the member pointer as a template argument gives each table a plain function that fits
// into DifferenceCase::same.
template <auto Member>
bool sameMember(const Config& a, const Config& b) {
    return a.*Member == b.*Member;
}

TEST(RecordEquality, OneDifferenceMakesTheTableUnequal) {
    // Each edit changes one detail. The swap of extent presets relies on the first and third
    // defaults being different, otherwise the table would stay equal.
    const DifferenceCase cases[] = {
        {"a colour by 1/255", [](Config& c) { c.colors.tab_bar.urgent[0] -= 1.0f / 255.0f; },
         sameMember<&Config::colors>},
        {"a nested appearance key", [](Config& c) { c.appearance.tab_bar.title_format = "{app_id}"; },
         sameMember<&Config::appearance>},
        {"extent presets reordered",
         [](Config& c) { std::swap(c.layout.extent_presets[0], c.layout.extent_presets[2]); },
         sameMember<&Config::layout>},
        {"autostart reordered", [](Config& c) { c.general.autostart = {"b", "a"}; }, sameMember<&Config::general>},
        {"a named spring", [](Config& c) { c.animation.springs["snap"] = SpringConfig{}; },
         sameMember<&Config::animation>},
        {"a named curve's point", [](Config& c) { c.animation.beziers["x"].y2 = 1.0; }, sameMember<&Config::animation>},
        {"the dragging physics", [](Config& c) { c.animation.windows_drag.coupling = 99; },
         sameMember<&Config::animation>},
        {"a preset's shader path", [](Config& c) { c.effects.presets = {{.name = "a", .shaderPath = "x/a.glsl"}}; },
         sameMember<&Config::effects>},
        {"a pool's members", [](Config& c) { c.effects.pools = {{.name = "p", .members = {"a"}}}; },
         sameMember<&Config::effects>},
        {"an input device rule", [](Config& c) { c.input.devices = {{.name = "pad", .tap = false}}; },
         sameMember<&Config::input>},
        {"a hot corner's action", [](Config& c) { c.hot_corners.top_right.action = Keybind{}; },
         sameMember<&Config::hot_corners>},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Config base, edited;
        c.edit(edited);
        EXPECT_FALSE(c.same(base, edited));
        // The same edit on a second fresh record has to compare equal. Without this half, a
        // comparison that always answered false would pass every case.
        Config again;
        c.edit(again);
        EXPECT_TRUE(c.same(edited, again));
    }
}

TEST(RecordEquality, CurvesCompareEveryMemberWhateverTheirKind) {
    AnimationCurve a = makeSpringCurve({1.0, 800.0, 1.0});
    AnimationCurve b = a;
    // The curve was made as a spring, yet a differing Bezier coordinate still makes it unequal.
    // Code that builds curves must therefore keep the members of the other kind consistent too.
    b.x1 = 0.3;
    EXPECT_NE(a, b);
    // Starting again from a copy leaves the mass as the only difference.
    b = a;
    b.spring.mass = 2.0;
    EXPECT_NE(a, b);
}

TEST(RecordEquality, NumbersCompareNumerically) {
    Config::Overview a, b;
    a.zoom = 0.0;
    // The two zeros have different bits but are equal as numbers, so a bytewise comparison would
    // fail here.
    b.zoom = -0.0;
    EXPECT_EQ(a, b);
    a.zoom = b.zoom = std::numeric_limits<double>::quiet_NaN();
    // NaN is unequal to itself, so a record that holds one does not even equal itself. Code that
    // looks for changes by comparing records would see one each time.
    EXPECT_NE(a, a);
}

TEST(RecordEquality, PresetPathsCompareByComponent) {
    // The doubled slash is only a separator and adds no component, so both paths have the same
    // parts. Letter case still counts, as the Glow path below shows.
    EffectPreset a{.name = "p", .shaderPath = "/fx//glow.glsl"};
    EffectPreset b{.name = "p", .shaderPath = "/fx/glow.glsl"};
    EXPECT_EQ(a, b);
    b.shaderPath = "/fx/Glow.glsl";
    EXPECT_NE(a, b);
}

TEST(RecordEquality, PatternsCompareByTheirTexts) {
    WindowRule a, b;
    a.title = patterns({"^term", "editor"});
    b.title = patterns({"^term", "editor"});
    EXPECT_EQ(a, b);
    // The same two texts in another order are a different list.
    b.title = patterns({"editor", "^term"});
    EXPECT_NE(a, b);
    // The compiled form takes no part: texts alone decide.
    b.title = RegexPatterns{.sources = {"^term", "editor"}};
    EXPECT_EQ(a, b);
}

TEST(RecordEquality, WindowRuleSettingsTakePart) {
    WindowRule a, b;
    b.borderColorFocused = Color{1, 0, 0, 1};
    // Only one side has the colour set, and a set value differs from an unset one.
    EXPECT_NE(a, b);
    a.borderColorFocused = Color{1, 0, 0, 1};
    EXPECT_EQ(a, b);
    // A name and an index are different types of workspace target, so they are unequal whatever
    // they hold.
    b.defaultWorkspace = WorkspaceName{"web"};
    a.defaultWorkspace = WorkspaceIndex{1};
    EXPECT_NE(a, b);
}

} // namespace
