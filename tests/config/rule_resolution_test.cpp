// Window, layer and security-context rules folded for one window, surface
// or client, and the patterns they match with.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "config/config.hpp"
#include "config/rule_resolution.hpp"
#include "rule_test_support.hpp"

using namespace halvoren;
using halvoren::test::patterns;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

using Text = std::optional<std::string_view>;

// A value of nullopt is a window that has no such string at all. The cases keep it apart from a
// string that is present, because a pattern that finds itself in anything still needs something to
// look in.
struct PatternCase {
    std::vector<std::string> sources;
    Text value;
    bool found;
};

class Patterns : public ::testing::TestWithParam<PatternCase> {};

TEST_P(Patterns, MatchBySearch) {
    EXPECT_EQ(patternMatches(patterns(GetParam().sources), GetParam().value), GetParam().found);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Patterns,
    ::testing::ValuesIn(std::vector<PatternCase>{
        PatternCase{{}, std::nullopt, true}, PatternCase{{""}, std::nullopt, true},
        PatternCase{{"", ""}, "anything", true}, PatternCase{{"foot"}, std::nullopt, false},
        PatternCase{{"foo"}, "my foo window", true}, PatternCase{{"^foo$"}, "my foo window", false},
        PatternCase{{"^org\\.gnome\\.Nautilus$"}, "org.gnome.Nautilus", true},
        PatternCase{{"^org\\.gnome\\.Nautilus$"}, "org-gnome-Nautilus", false},
        PatternCase{{"^org\\.gnome\\.Nautilus$"}, "org.gnome.Nautilus\n", false},
        PatternCase{{"firefox", "chromium"}, "org.chromium.Chromium", true}, PatternCase{{"", "firefox"}, "foot", true},
        PatternCase{{"", "firefox"}, std::nullopt, false}, PatternCase{{"FOOT"}, "foot", false},
        PatternCase{{"\\u0041"}, "A", true}, PatternCase{{"[^]x"}, "ax", true}, PatternCase{{"(a)|\\1b"}, "b", true}}));

// Assigning is all or nothing. "fine" would compile by itself, yet it must not be stored once its
// neighbour fails, and the list held before the call has to survive.
TEST(RulePatterns, ABadPatternIsRefusedWholly) {
    RegexPatterns p = patterns({"kept"});
    std::string error;
    EXPECT_FALSE(p.assign({"fine", "(unclosed"}, error));
    EXPECT_FALSE(error.empty());
    EXPECT_THAT(p.sources, ElementsAre("kept"));
    // The compiled list is checked as well as the sources, since the two must stay in step: one
    // source kept, one regex kept.
    EXPECT_EQ(p.regexes.size(), 1u);
}

// The same compiled pattern serves two kinds of match. Window and layer rules look for it anywhere
// in the value, while security-context rules need it to cover the whole value, so "flatpak" must
// not admit "flatpak-extra".
TEST(RulePatterns, SecurityContextPatternsMatchTheWholeValue) {
    auto pattern = RuleRegex::compile("flatpak");
    ASSERT_TRUE(pattern);
    EXPECT_TRUE(pattern->matchesWhole("flatpak"));
    EXPECT_FALSE(pattern->matchesWhole("flatpak-extra"));
    EXPECT_TRUE(pattern->search("flatpak-extra"));
    // Alternatives are tried from left to right, and "a" alone already matches the start of "ab".
    // A whole match must go back and try the second branch instead of stopping at the first one
    // that fits.
    auto either = RuleRegex::compile("a|ab");
    ASSERT_TRUE(either);
    EXPECT_TRUE(either->matchesWhole("ab"));
}

// Titles are the clients' to choose: however long, matching must end, and
// without exhausting the stack.
TEST(RulePatterns, LongTitlesAreSafe) {
    // 1 << 20 is 1048576 characters, enough to show up a matcher that uses a stack frame for each
    // character or each turn of a loop.
    const std::string huge(1 << 20, 'a');
    auto simple = RuleRegex::compile("^a");
    ASSERT_TRUE(simple);
    EXPECT_TRUE(simple->search(huge));
    // The group takes every "a" one turn at a time and then finds no "c". A backtracking matcher
    // has to remember a million turns here, so the memory for them must not come from the call
    // stack.
    auto deep = RuleRegex::compile("^(a|b)*c");
    ASSERT_TRUE(deep);
    EXPECT_FALSE(deep->search(huge));
    // Forty letters can be split into runs in 2^39 ways, and the final "b" makes each of them
    // fail. Trying them all would hang the test, so the answer has to come without that. False is
    // also the true answer, as "$" cannot match before the "b".
    auto catastrophic = RuleRegex::compile("^(a+)+$");
    ASSERT_TRUE(catastrophic);
    EXPECT_FALSE(catastrophic->search(std::string(40, 'a') + "b"));
}

// The rule has an app id condition and no effects yet; the caller sets the effects it wants to see
// folded.
WindowRule ruleFor(std::vector<std::string> appId) {
    WindowRule rule;
    rule.appId = patterns(std::move(appId));
    return rule;
}

// The default elapsed time of 120000 lies past the 60000 at which start-up ends, so a test that
// says nothing about time gets a window opened well after it. Content comes before tag here,
// because fewer tests give a tag, but resolveWindowRules takes the tag first.
ResolvedWindowRule resolve(const Config& config, Text appId = "foot", Text title = "shell",
                           const WindowRuleState& state = {}, uint64_t elapsed = 120000,
                           ContentType content = ContentType::None, Text tag = std::nullopt) {
    return resolveWindowRules(config, appId, title, tag, content, state, elapsed);
}

// Equality with a default-made result covers each field that the comparison looks at, so a setting
// that gained a value without any rule would show up here.
TEST(WindowRules, NoRulesLeaveEverythingUnset) { EXPECT_EQ(resolve(Config{}), ResolvedWindowRule{}); }

TEST(WindowRules, LaterRulesWinKeyByKey) {
    Config config;
    // This rule has no conditions and so applies to every window. It serves as the base that the
    // later rules write over.
    WindowRule first;
    first.opacity = 0.9;
    first.blur = true;
    first.titleBarButtons = std::vector<TitleBarButton>{TitleBarButton::Close};
    WindowRule second = ruleFor({"foot"});
    second.opacity = 0.8;
    second.defaultWorkspace = WorkspaceName{"term"};
    // It stands last and would set the opacity to 0.1 if it applied. The 0.8 expected below
    // therefore shows that a rule that does not match is passed over, whatever its place.
    WindowRule elsewhere = ruleFor({"firefox"});
    elsewhere.opacity = 0.1;
    config.windowRules = {first, second, elsewhere};

    ResolvedWindowRule r = resolve(config);
    // Both first and second set the opacity, and the later one wins: 0.9, then 0.8. Blur and the
    // title bar buttons come through from first, because second leaves them unset and an unset key
    // never clears an earlier value.
    EXPECT_EQ(r.opacity, 0.8);
    EXPECT_EQ(r.blur, true);
    EXPECT_EQ(r.titleBarButtons, std::vector<TitleBarButton>{TitleBarButton::Close});
    EXPECT_EQ(r.defaultWorkspace, WorkspaceSelector{WorkspaceName{"term"}});
    EXPECT_FALSE(r.shadow);
    // Conditions are never folded.
    EXPECT_TRUE(r.appId.sources.empty());
}

// Each size can be given in pixels or as a fraction, in two separate fields. If folding treated
// them as unrelated, a result could hold both 800 pixels and 0.5, and whoever reads it would have
// to guess which was meant.
TEST(WindowRules, SizesInPixelsAndFractionsAreOneSetting) {
    Config config;
    WindowRule pixels;
    pixels.defaultFloatingWidthPx = 800;
    pixels.defaultFloatingHeightPx = 600;
    pixels.defaultScrollingExtentPx = 500;
    // The height is left out on purpose, to show that width and height are folded apart.
    WindowRule fraction;
    fraction.defaultFloatingWidth = 0.5;
    fraction.defaultScrollingExtent = 0.4;
    config.windowRules = {pixels, fraction};
    // The later width of 0.5 replaces 800 pixels and clears the pixel field. The height keeps its
    // 600 pixels, as the second rule says nothing about it. The scrolling extent goes the way of
    // the width: 0.4 in, 500 out.
    ResolvedWindowRule r = resolve(config);
    EXPECT_EQ(r.defaultFloatingWidth, 0.5);
    EXPECT_FALSE(r.defaultFloatingWidthPx);
    EXPECT_EQ(r.defaultFloatingHeightPx, 600);
    EXPECT_FALSE(r.defaultFloatingHeight);
    EXPECT_EQ(r.defaultScrollingExtent, 0.4);
    EXPECT_FALSE(r.defaultScrollingExtentPx);
}

struct ConditionCase {
    const char* name;
    // Called on a fresh rule to set the condition under test. The other conditions stay unset and
    // so cannot decide the result.
    std::function<void(WindowRule&)> condition;
    Text appId, title, tag;
    WindowRuleState state;
    uint64_t elapsed;
    bool applies;
};

class WindowRuleConditions : public ::testing::TestWithParam<ConditionCase> {};

TEST_P(WindowRuleConditions, Apply) {
    const auto& c = GetParam();
    Config config;
    WindowRule rule;
    c.condition(rule);
    // Shadow is only a probe: the result has a value for it exactly when the rule was applied.
    // Setting it to false makes sure that the check is for presence and not for truth.
    rule.shadow = false;
    config.windowRules = {rule};
    // The content type is Video in every case, which is why a rule asking for Video applies and
    // one asking for Game does not.
    ResolvedWindowRule r = resolveWindowRules(config, c.appId, c.title, c.tag, ContentType::Video, c.state, c.elapsed);
    EXPECT_EQ(r.shadow.has_value(), c.applies);
}

const WindowRuleState kFloating{.isFloating = true};

// A state condition has three settings: unset accepts any window, true needs the state, and false
// needs its absence. That is why a floating window fails isFloating = false but passes a rule that
// does not mention it. The start-up cases sit on both sides of the limit: 59999 still counts as
// start-up and 60000 no longer does, so for any elapsed time exactly one of atStartup = true and
// atStartup = false holds.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowRuleConditions,
    ::testing::ValuesIn(std::vector<ConditionCase>{
        ConditionCase{"no conditions", [](WindowRule&) {}, std::nullopt, std::nullopt, std::nullopt, {}, 0, true},
        ConditionCase{"empty title pattern, no title",
                      [](WindowRule& r) { r.title = patterns({""}); },
                      "foot",
                      std::nullopt,
                      std::nullopt,
                      {},
                      0,
                      true},
        ConditionCase{"title pattern, no title",
                      [](WindowRule& r) { r.title = patterns({"x"}); },
                      "foot",
                      std::nullopt,
                      std::nullopt,
                      {},
                      0,
                      false},
        ConditionCase{"title found inside",
                      [](WindowRule& r) { r.title = patterns({"foo"}); },
                      "foot",
                      "a foo b",
                      std::nullopt,
                      {},
                      0,
                      true},
        ConditionCase{
            "xdg tag", [](WindowRule& r) { r.xdgTag = patterns({"^main$"}); }, "foot", "t", "main", {}, 0, true},
        ConditionCase{"xdg tag absent",
                      [](WindowRule& r) { r.xdgTag = patterns({"main"}); },
                      "foot",
                      "t",
                      std::nullopt,
                      {},
                      0,
                      false},
        ConditionCase{"content type equal",
                      [](WindowRule& r) { r.contentType = ContentType::Video; },
                      "foot",
                      "t",
                      std::nullopt,
                      {},
                      0,
                      true},
        ConditionCase{"content type different",
                      [](WindowRule& r) { r.contentType = ContentType::Game; },
                      "foot",
                      "t",
                      std::nullopt,
                      {},
                      0,
                      false},
        ConditionCase{"not floating, floating window", [](WindowRule& r) { r.isFloating = false; }, "foot", "t",
                      std::nullopt, kFloating, 0, false},
        ConditionCase{"floating, floating window", [](WindowRule& r) { r.isFloating = true; }, "foot", "t",
                      std::nullopt, kFloating, 0, true},
        ConditionCase{"no floating condition, floating window", [](WindowRule&) {}, "foot", "t", std::nullopt,
                      kFloating, 0, true},
        ConditionCase{"cast target",
                      [](WindowRule& r) { r.isCastTarget = true; },
                      "foot",
                      "t",
                      std::nullopt,
                      {.isCastTarget = true},
                      0,
                      true},
        ConditionCase{"dialog wanted, normal window",
                      [](WindowRule& r) { r.isDialog = true; },
                      "foot",
                      "t",
                      std::nullopt,
                      {},
                      0,
                      false},
        ConditionCase{"at start-up, last moment",
                      [](WindowRule& r) { r.atStartup = true; },
                      "foot",
                      "t",
                      std::nullopt,
                      {},
                      59999,
                      true},
        ConditionCase{"at start-up, too late",
                      [](WindowRule& r) { r.atStartup = true; },
                      "foot",
                      "t",
                      std::nullopt,
                      {},
                      60000,
                      false},
        ConditionCase{"after start-up, too early",
                      [](WindowRule& r) { r.atStartup = false; },
                      "foot",
                      "t",
                      std::nullopt,
                      {},
                      59999,
                      false},
        ConditionCase{"after start-up, in time",
                      [](WindowRule& r) { r.atStartup = false; },
                      "foot",
                      "t",
                      std::nullopt,
                      {},
                      60000,
                      true}}),
    halvoren::test::CaseName{});

// The answer is about patterns that can depend on the title. An app id pattern does not count, nor
// does a title list holding only the empty pattern, which matches with or without a title. One
// non-empty source, as in {"", "vim"}, is enough.
TEST(WindowRules, TitlePatternsAreNoticed) {
    Config config;
    config.windowRules = {ruleFor({"foot"})};
    EXPECT_FALSE(anyWindowRuleHasTitlePattern(config));
    WindowRule empty;
    empty.title = patterns({""});
    config.windowRules.push_back(empty);
    EXPECT_FALSE(anyWindowRuleHasTitlePattern(config));
    WindowRule titled;
    titled.title = patterns({"", "vim"});
    config.windowRules.push_back(titled);
    EXPECT_TRUE(anyWindowRuleHasTitlePattern(config));
}

TEST(LayerRules, FoldTheBlurSettings) {
    Config config;
    LayerRule all;
    all.blur = true;
    all.blurIgnoreAlpha = 0.2;
    LayerRule bar;
    bar.namespacePattern = patterns({"bar"});
    bar.blur = false;
    bar.blurPopups = true;
    LayerRule overlay;
    overlay.layer = LayerShellLayer::Overlay;
    overlay.blurOptimized = false;
    LayerRule early;
    early.atStartup = true;
    early.blurIgnoreAlpha = 0.9;
    // The order of the list is the order of folding, so early can replace the 0.2 that all sets,
    // and bar can turn off its blur.
    config.layerRules = {all, bar, overlay, early};

    // "bar" is found inside "waybar", so all and bar apply. The overlay rule is for another layer,
    // and 70000 is past start-up, so the optimized setting stays unset and the alpha stays 0.2.
    ResolvedLayerRule waybar = resolveLayerRules(config, "waybar", LayerShellLayer::Top, 70000);
    EXPECT_EQ(waybar.blur, false);
    EXPECT_EQ(waybar.blurPopups, true);
    EXPECT_EQ(waybar.blurIgnoreAlpha, 0.2);
    EXPECT_FALSE(waybar.blurOptimized);

    // A surface without a namespace cannot meet the "bar" condition, so the blur from all stands.
    // It is on the overlay layer and appears at 100, within start-up, so the last two rules both
    // apply and the alpha becomes 0.9.
    ResolvedLayerRule nameless = resolveLayerRules(config, std::nullopt, LayerShellLayer::Overlay, 100);
    EXPECT_EQ(nameless.blur, true);
    EXPECT_FALSE(nameless.blurPopups);
    // This is a value of false set by a rule. For waybar above, the same field had no value at
    // all, and the two must not be confused.
    EXPECT_EQ(nameless.blurOptimized, false);
    EXPECT_EQ(nameless.blurIgnoreAlpha, 0.9);

    EXPECT_EQ(resolveLayerRules(Config{}, "x", LayerShellLayer::Top, 0), ResolvedLayerRule{});
}

// An empty list for the engine or the app leaves that condition out, as the first rule below does
// with both.
SecurityContextRule sandboxRule(std::vector<std::string> engine, std::vector<std::string> app,
                                std::vector<std::string> globals) {
    SecurityContextRule rule;
    rule.sandboxEngine = patterns(std::move(engine));
    rule.appId = patterns(std::move(app));
    rule.allowGlobals = std::move(globals);
    return rule;
}

TEST(SecurityContextRules, ListTheGlobalsOfMatchingRulesOnce) {
    Config config;
    config.securityContextRules = {
        sandboxRule({}, {}, {"wl_seat", "zwlr_screencopy_manager_v1"}),
        sandboxRule({"flatpak"}, {"org\\.obs.*"}, {"zwlr_screencopy_manager_v1", "ext_image_copy_capture_manager_v1"}),
        sandboxRule({"foo"}, {}, {"wp_foo"}),
    };
    // All matching rules add to the list, unlike window and layer rules, where a later value
    // replaces an earlier one. Names come in the order they are first met, and
    // zwlr_screencopy_manager_v1, granted by two rules, is listed once. The app pattern needs its
    // ".*" to cover the rest of "org.obsproject.Studio".
    EXPECT_THAT(securityContextRuleGlobals(config, "flatpak", "org.obsproject.Studio"),
                ElementsAreArray({"wl_seat", "zwlr_screencopy_manager_v1", "ext_image_copy_capture_manager_v1"}));
    // Patterns match whole values only.
    EXPECT_THAT(securityContextRuleGlobals(config, "foobar", nullptr),
                ElementsAreArray({"wl_seat", "zwlr_screencopy_manager_v1"}));
    // The engine matches the second rule, but a client without an app id cannot meet its app
    // pattern. Both conditions must hold, so only the first rule grants anything.
    EXPECT_THAT(securityContextRuleGlobals(config, "flatpak", nullptr),
                ElementsAreArray({"wl_seat", "zwlr_screencopy_manager_v1"}));
    EXPECT_THAT(securityContextRuleGlobals(Config{}, "flatpak", "x"), IsEmpty());
}

} // namespace
