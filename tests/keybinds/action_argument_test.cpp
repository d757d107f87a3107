/*
 * Pins down how the words after an action name become a typed argument or are refused, and checks
 * the range and name helpers that go with it. Each table row becomes one run of the Payload test:
 * the action is looked up in the catalogue, its words are parsed, and the outcome is compared with
 * the expected argument or the refusal. The suites group rows by kind of argument and share that
 * one test body, so covering a further input takes only another row. The plain tests at the end
 * call the helpers directly with numbers, enum values and names.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "keybinds/action_catalogue.hpp"
#include "keybinds/action_string.hpp"

using namespace halvoren;

namespace {

// The argument the words after an action name give, through the catalogue row.
std::optional<ActionArgument> payload(const char* action, std::vector<std::string> words) {
    const ActionSpec* spec = findActionSpec(action);
    // An ASSERT macro cannot be used in a function that returns a value, so the failure is noted
    // here and the next line keeps the null pointer from being dereferenced. An unknown action
    // then returns nullopt just as refused words do, but this failed check still makes a kRefused
    // row fail, so a misspelt action cannot pass as a refusal.
    EXPECT_NE(spec, nullptr) << action;
    if (!spec) return std::nullopt;
    return parseActionPayload(*spec, words);
}

struct PayloadCase {
    const char* action;
    std::vector<std::string> words;
    // An action that takes no argument expects std::monostate, which is a value: accepted with
    // nothing to carry, as opposed to refused.
    std::optional<ActionArgument> expected; // nullopt: the words are refused
};

// Builds the expected value for a workspace given by number. An empty output means that no
// --output was given, so the words "3" match index(3), and "3 --output DP-1" match index(3,
// "DP-1").
WorkspaceArg index(uint64_t n, std::string output = {}) { return WorkspaceArg{WorkspaceIndex{n}, std::move(output)}; }
// The counterpart for a workspace given by name. It holds a different alternative from index(), so
// named("3") and index(3) are unequal although both come from the text "3".
WorkspaceArg named(std::string name, std::string output = {}) {
    return WorkspaceArg{WorkspaceName{std::move(name)}, std::move(output)};
}

// Converts to an empty optional in the expected field, so that a row reads as a verdict.
const std::nullopt_t kRefused = std::nullopt;

class Payload : public testing::TestWithParam<PayloadCase> {};

TEST_P(Payload, ReadsTheWordsByKind) {
    const auto& c = GetParam();
    auto result = payload(c.action, c.words);
    std::string words;
    // The brackets make empty words and inner spaces visible in a failure message: the words ""
    // and "foot" print as [][foot].
    for (const auto& w : c.words) words += "[" + w + "]";
    // Has to stop the test on a mismatch. Once both sides agree on having a value, testing result
    // alone is enough to dereference c.expected below.
    ASSERT_EQ(result.has_value(), c.expected.has_value()) << c.action << " " << words;
    if (result) {
        // The index shows which alternative was parsed. That matters when the text is right but
        // the type is wrong, such as "DP-1" held as a window id instead of an output.
        EXPECT_EQ(*result, *c.expected) << c.action << " " << words << " index " << result->index();
    }
}

// Words are counted even when empty, so a single "" after cursor-hide is one word too many and is
// refused.
INSTANTIATE_TEST_SUITE_P(None, Payload,
                         testing::ValuesIn(std::vector<PayloadCase>{PayloadCase{"config-reload", {}, std::monostate{}},
                                                                    PayloadCase{"config-reload", {"x"}, kRefused},
                                                                    PayloadCase{"cursor-hide", {""}, kRefused}}));

// The words are joined with single spaces into one command. Leading empty words vanish, but an
// empty word in the middle keeps its separators: "foot", "", "x" gives "foot  x" with two spaces.
// Options are not interpreted here, so "--output" is part of the command text. If nothing but
// empty words is left, the action is refused as if no words were given.
INSTANTIATE_TEST_SUITE_P(Command, Payload,
                         testing::ValuesIn(std::vector<PayloadCase>{
                             PayloadCase{"spawn", {"foot"}, SpawnArg{"foot"}},
                             PayloadCase{"spawn", {"--output", "x"}, SpawnArg{"--output x"}},
                             PayloadCase{"spawn", {"", "foot"}, SpawnArg{"foot"}},
                             PayloadCase{"spawn", {"foot", "", "x"}, SpawnArg{"foot  x"}},
                             PayloadCase{"spawn", {}, kRefused}, PayloadCase{"spawn", {"", ""}, kRefused}}));

// Exactly one name is needed. "reset" passes through as an ordinary SubmapArg, while "disable" is
// refused, as are an empty name, one containing "]" and one that looks like an option.
INSTANTIATE_TEST_SUITE_P(
    Submap, Payload,
    testing::ValuesIn(std::vector<PayloadCase>{
        PayloadCase{"submap", {"resize"}, SubmapArg{"resize"}}, PayloadCase{"submap", {"reset"}, SubmapArg{"reset"}},
        PayloadCase{"submap", {"disable"}, kRefused}, PayloadCase{"submap", {"a]b"}, kRefused},
        PayloadCase{"submap", {""}, kRefused}, PayloadCase{"submap", {}, kRefused},
        PayloadCase{"submap", {"a", "b"}, kRefused}, PayloadCase{"submap", {"--name"}, kRefused}}));

// Two rules share this table. The set actions take an unsigned size from 0.1 to 4, both ends
// included, so "+0.5" is refused. The modify actions take a change that may carry one sign, must
// not be zero and is refused at 0.95; 0.05 is fine there though it is too small as a size. In
// both, the whole word has to be a decimal number: "1e-1" equals 0.1, but trailing letters, a
// leading space, hex, "inf" and "nan" are refused.
INSTANTIATE_TEST_SUITE_P(Fractions, Payload,
                         testing::ValuesIn(std::vector<PayloadCase>{
                             PayloadCase{"window-set-primary-extent", {"0.1"}, FractionArg{0.1}},
                             PayloadCase{"window-set-secondary-extent", {"4"}, FractionArg{4}},
                             PayloadCase{"window-set-primary-extent", {"1e-1"}, FractionArg{0.1}},
                             PayloadCase{"window-set-primary-extent", {"4.01"}, kRefused},
                             PayloadCase{"window-set-primary-extent", {"0.09"}, kRefused},
                             PayloadCase{"window-set-primary-extent", {"+0.5"}, kRefused},
                             PayloadCase{"window-set-primary-extent", {"inf"}, kRefused},
                             PayloadCase{"window-set-primary-extent", {"0.5x"}, kRefused},
                             PayloadCase{"window-set-primary-extent", {" 0.5"}, kRefused},
                             PayloadCase{"window-set-primary-extent", {"0x1"}, kRefused},
                             PayloadCase{"window-modify-primary-extent", {"+0.1"}, FractionArg{0.1}},
                             PayloadCase{"window-modify-height-down", {"-0.9"}, FractionArg{-0.9}},
                             PayloadCase{"window-modify-width-left", {"0.05"}, FractionArg{0.05}},
                             PayloadCase{"window-modify-primary-extent", {"0"}, kRefused},
                             PayloadCase{"window-modify-primary-extent", {"0.95"}, kRefused},
                             PayloadCase{"window-modify-primary-extent", {"nan"}, kRefused},
                             PayloadCase{"window-modify-primary-extent", {"+"}, kRefused},
                             PayloadCase{"window-modify-primary-extent", {"++0.1"}, kRefused}}));

// A word made only of digits is an index from 1 to 64, so "007" is 7, while "0", "65" and 2^64,
// which overflows 64 bits, are refused rather than taken as names. Other words such as "3a" or
// "-1" are names, and --name makes a name of whatever follows, even "3" or "--odd". --output may
// stand before or after the workspace, but only once and with a value. For
// workspace-move-to-output the first word is the destination, and --output qualifies the
// workspace: "DP-2 4 --output DP-1" moves workspace 4 of DP-1 to DP-2.
INSTANTIATE_TEST_SUITE_P(
    Workspaces, Payload,
    testing::ValuesIn(std::vector<PayloadCase>{
        PayloadCase{"workspace-switch", {"3"}, index(3)},
        PayloadCase{"workspace-switch", {"64"}, index(64)},
        PayloadCase{"workspace-switch", {"007"}, index(7)},
        PayloadCase{"workspace-switch", {"0"}, kRefused},
        PayloadCase{"workspace-switch", {"65"}, kRefused},
        PayloadCase{"workspace-switch", {"18446744073709551616"}, kRefused},
        PayloadCase{"workspace-switch", {"web"}, named("web")},
        PayloadCase{"workspace-switch", {"3a"}, named("3a")},
        PayloadCase{"workspace-switch", {"-1"}, named("-1")},
        PayloadCase{"workspace-switch", {"+1"}, named("+1")},
        PayloadCase{"workspace-switch", {"my ws"}, named("my ws")},
        PayloadCase{"workspace-switch", {"--name", "3"}, named("3")},
        PayloadCase{"workspace-switch", {"--name", "--odd"}, named("--odd")},
        PayloadCase{"workspace-switch", {"3", "--name", "x"}, kRefused},
        PayloadCase{"workspace-switch", {}, kRefused},
        PayloadCase{"workspace-switch", {"1", "2"}, kRefused},
        PayloadCase{"workspace-switch", {"3", "--output", "DP-1"}, index(3, "DP-1")},
        PayloadCase{"window-move-to-workspace", {"--output", "DP-1", "3"}, index(3, "DP-1")},
        PayloadCase{"column-move-to-workspace", {"--output", "DP-1"}, kRefused},
        PayloadCase{"window-move-to-workspace-silent", {"3", "--output"}, kRefused},
        PayloadCase{"workspace-switch", {"3", "--output", "A", "--output", "B"}, kRefused},
        PayloadCase{"workspace-switch", {"3", "--window", "A"}, kRefused},
        PayloadCase{"workspace-switch", {"--", "3"}, kRefused},
        PayloadCase{"workspace-move-to-output", {"DP-2"}, WorkspaceMoveToOutputArg{"DP-2", std::nullopt}},
        PayloadCase{"workspace-move-to-output", {"DP-2", "4"}, WorkspaceMoveToOutputArg{"DP-2", index(4)}},
        PayloadCase{"workspace-move-to-output",
                    {"DP-2", "4", "--output", "DP-1"},
                    WorkspaceMoveToOutputArg{"DP-2", index(4, "DP-1")}},
        PayloadCase{
            "workspace-move-to-output", {"DP-2", "--name", "mail"}, WorkspaceMoveToOutputArg{"DP-2", named("mail")}},
        PayloadCase{"workspace-move-to-output", {"DP-2", "--output", "DP-1"}, kRefused},
        PayloadCase{"workspace-move-to-output", {"--name", "mail"}, kRefused},
        PayloadCase{"workspace-move-to-output", {"DP-2", "4", "5"}, kRefused},
        PayloadCase{"workspace-move-to-output", {}, kRefused}}));

// Whether the target may be left out depends on the action. output-enable and window-focus-warp
// refuse an empty list, whereas dpms-off, scratchpad-toggle and window-close accept it and store
// an empty string, which therefore means that no target was named. The target is a bare word, so
// "--output DP-1" after dpms-off is refused, and so is a second name.
INSTANTIATE_TEST_SUITE_P(
    Targets, Payload,
    testing::ValuesIn(std::vector<PayloadCase>{
        PayloadCase{"output-disable", {"DP-1"}, OutputArg{"DP-1"}}, PayloadCase{"output-enable", {}, kRefused},
        PayloadCase{"output-toggle", {"a", "b"}, kRefused}, PayloadCase{"dpms-off", {}, OutputArg{""}},
        PayloadCase{"dpms-on", {"HDMI-A-1"}, OutputArg{"HDMI-A-1"}},
        PayloadCase{"screencast-set-output", {"a", "b"}, kRefused},
        PayloadCase{"dpms-off", {"--output", "DP-1"}, kRefused},
        PayloadCase{"scratchpad-toggle", {}, ScratchpadArg{""}},
        PayloadCase{"window-move-to-scratchpad", {"notes"}, ScratchpadArg{"notes"}},
        PayloadCase{"scratchpad-window-show-next", {"a", "b"}, kRefused},
        PayloadCase{"window-focus", {"abc"}, WindowIdArg{"abc"}}, PayloadCase{"window-focus-warp", {}, kRefused},
        PayloadCase{"window-close", {}, WindowIdArg{""}}, PayloadCase{"window-kill", {"abc"}, WindowIdArg{"abc"}},
        PayloadCase{"window-close", {"a", "b"}, kRefused}, PayloadCase{"window-close", {"--window", "a"}, kRefused}}));

// Keywords match exactly, including case. A layout of nullopt means toggle; its list is either
// empty or holds at least two different modes in the order given, so "toggle master" and "toggle
// master master" are both refused, as is a list after a fixed mode. A tab index is a nonzero
// integer that may be negative but takes no plus sign, and 2147483648 is one past the largest
// signed 32-bit value. "center" is not a region, although window-move-to accepts it as an anchor.
INSTANTIATE_TEST_SUITE_P(
    Choices, Payload,
    testing::ValuesIn(std::vector<PayloadCase>{
        PayloadCase{"workspace-set-layout", {"dwindle"}, LayoutModeArg{LayoutMode::Dwindle, {}}},
        PayloadCase{"workspace-set-layout", {"toggle"}, LayoutModeArg{std::nullopt, {}}},
        PayloadCase{"workspace-set-layout",
                    {"toggle", "scrolling", "dwindle"},
                    LayoutModeArg{std::nullopt, {LayoutMode::Scrolling, LayoutMode::Dwindle}}},
        PayloadCase{"workspace-set-layout",
                    {"toggle", "stacking", "master", "dwindle"},
                    LayoutModeArg{std::nullopt, {LayoutMode::Stacking, LayoutMode::Master, LayoutMode::Dwindle}}},
        PayloadCase{"workspace-set-layout", {"toggle", "master"}, kRefused},
        PayloadCase{"workspace-set-layout", {"toggle", "master", "master"}, kRefused},
        PayloadCase{"workspace-set-layout", {"master", "dwindle"}, kRefused},
        PayloadCase{"workspace-set-layout", {"Master"}, kRefused},
        PayloadCase{"workspace-set-layout", {}, kRefused},
        PayloadCase{"window-set-region", {"top_left"}, WindowRegionArg{WindowRegion::TopLeft}},
        PayloadCase{"window-set-region", {"bottom_right"}, WindowRegionArg{WindowRegion::BottomRight}},
        PayloadCase{"window-set-region", {"Left"}, kRefused},
        PayloadCase{"window-set-region", {"center"}, kRefused},
        PayloadCase{"column-set-display", {"tabbed"}, ColumnDisplayArg{ColumnDisplay::Tabbed}},
        PayloadCase{"column-set-display", {"normal"}, ColumnDisplayArg{ColumnDisplay::Normal}},
        PayloadCase{"column-set-display", {"tabs"}, kRefused},
        PayloadCase{"column-focus-tab", {"-1"}, TabIndexArg{-1}},
        PayloadCase{"column-focus-tab", {"7"}, TabIndexArg{7}},
        PayloadCase{"column-focus-tab", {"0"}, kRefused},
        PayloadCase{"column-focus-tab", {"+1"}, kRefused},
        PayloadCase{"column-focus-tab", {"1x"}, kRefused},
        PayloadCase{"column-focus-tab", {"2147483648"}, kRefused},
        PayloadCase{"session-quit", {}, QuitArg{false}},
        PayloadCase{"session-quit", {"skip-confirmation"}, QuitArg{true}},
        PayloadCase{"session-quit", {"Skip-Confirmation"}, kRefused},
        PayloadCase{"session-quit", {"skip-confirmation", "skip-confirmation"}, kRefused}}));

// A set action needs an effect name, while a cycle action may go without one and then stores an
// empty string. "off" is valid for set but refused for cycle; "Off" is an ordinary name there,
// because the comparison respects case. The option has to suit the effect: window effects take
// --window and refuse --output, screen effects the reverse, and cursor effects refuse --window.
// Toggle and reset reuse the plain window, output or empty arguments, so effect-screen-reset takes
// its output as a bare word.
INSTANTIATE_TEST_SUITE_P(
    Effects, Payload,
    testing::ValuesIn(std::vector<PayloadCase>{
        PayloadCase{"effect-window-set", {}, kRefused},
        PayloadCase{"effect-window-set", {"blur", "--window", "abc"}, EffectWindowArg{"blur", "abc"}},
        PayloadCase{"effect-window-set", {"blur", "--output", "DP-1"}, kRefused},
        PayloadCase{"effect-border-set", {"off"}, EffectWindowArg{"off", ""}},
        PayloadCase{"effect-border-cycle", {}, EffectWindowArg{"", ""}},
        PayloadCase{"effect-border-cycle", {"off"}, kRefused},
        PayloadCase{"effect-border-cycle", {"Off"}, EffectWindowArg{"Off", ""}},
        PayloadCase{"effect-border-cycle", {"a", "b"}, kRefused},
        PayloadCase{"effect-window-cycle", {"--window", "7"}, EffectWindowArg{"", "7"}},
        PayloadCase{"effect-screen-set", {"off"}, EffectScreenArg{"off", ""}},
        PayloadCase{"effect-screen-set", {"crt", "--output", "DP-1"}, EffectScreenArg{"crt", "DP-1"}},
        PayloadCase{"effect-screen-set", {"crt", "--window", "1"}, kRefused},
        PayloadCase{"effect-screen-cycle", {"off"}, kRefused},
        PayloadCase{"effect-screen-cycle", {"--output", "DP-1"}, EffectScreenArg{"", "DP-1"}},
        PayloadCase{"effect-cursor-set", {"trail"}, EffectCursorArg{"trail"}},
        PayloadCase{"effect-cursor-set", {"trail", "--window", "abc"}, kRefused},
        PayloadCase{"effect-cursor-set", {}, kRefused},
        PayloadCase{"effect-cursor-cycle", {}, EffectCursorArg{""}},
        PayloadCase{"effect-window-toggle", {}, WindowIdArg{""}},
        PayloadCase{"effect-screen-reset", {"DP-1"}, OutputArg{"DP-1"}},
        PayloadCase{"effect-cursor-toggle", {}, std::monostate{}},
        PayloadCase{"effect-cursor-reset", {"x"}, kRefused}}));

// The white level runs from 80 to 1000 with both ends included, allows fractions and takes no plus
// sign. Move offsets are the opposite: signs are allowed, but the numbers must be whole and fit in
// 32 signed bits, which the rows test at both limits and one past the upper one. --window takes
// the next word as it stands, so "--window --output" gives the id "--output", yet a missing or
// empty id is refused. The expected move-to values list window, x, y and anchor, whereas the words
// begin with the anchor.
INSTANTIATE_TEST_SUITE_P(Numbers, Payload,
                         testing::ValuesIn(std::vector<PayloadCase>{
                             PayloadCase{"output-sdr-white", {"80"}, SdrWhiteArg{80, ""}},
                             PayloadCase{"output-sdr-white", {"1000", "--output", "DP-1"}, SdrWhiteArg{1000, "DP-1"}},
                             PayloadCase{"output-sdr-white", {"--output", "DP-1", "203.5"}, SdrWhiteArg{203.5, "DP-1"}},
                             PayloadCase{"output-sdr-white", {"79.9"}, kRefused},
                             PayloadCase{"output-sdr-white", {"+100"}, kRefused},
                             PayloadCase{"output-sdr-white", {"1000.1"}, kRefused},
                             PayloadCase{"output-sdr-white", {}, kRefused},
                             PayloadCase{"output-sdr-white", {"100", "200"}, kRefused},
                             PayloadCase{"window-move-by", {"-10", "+20"}, WindowMoveByArg{"", -10, 20}},
                             PayloadCase{"window-move-by", {"10"}, kRefused},
                             PayloadCase{"window-move-by", {"2147483648", "0"}, kRefused},
                             PayloadCase{"window-move-by",
                                         {"-2147483648", "2147483647", "--window", "w"},
                                         WindowMoveByArg{"w", std::numeric_limits<int32_t>::min(), 2147483647}},
                             PayloadCase{"window-move-by", {"1.5", "0"}, kRefused},
                             PayloadCase{"window-move-by", {"+", "0"}, kRefused},
                             PayloadCase{"window-move-to",
                                         {"center", "0", "0", "--window", "abc"},
                                         WindowMoveToArg{"abc", 0, 0, WindowPositionAnchor::Center}},
                             PayloadCase{"window-move-to",
                                         {"bottom_left", "-5", "+7"},
                                         WindowMoveToArg{"", -5, 7, WindowPositionAnchor::BottomLeft}},
                             PayloadCase{"window-move-to", {"middle", "0", "0"}, kRefused},
                             PayloadCase{"window-move-to", {"center", "0"}, kRefused},
                             PayloadCase{"window-move-to", {"center", "0", "0", "--window"}, kRefused},
                             PayloadCase{"window-move-to",
                                         {"center", "0", "0", "--window", "--output"},
                                         WindowMoveToArg{"--output", 0, 0, WindowPositionAnchor::Center}},
                             PayloadCase{"window-move-to", {"center", "0", "0", "--window", ""}, kRefused},
                             PayloadCase{"window-move-to", {"center", "0", "0", "--screen", "x"}, kRefused}}));

TEST(ActionArgument, RangeChecks) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(validActionFraction(0.1));
    EXPECT_TRUE(validActionFraction(4.0));
    EXPECT_FALSE(validActionFraction(4.0001));
    EXPECT_FALSE(validActionFraction(inf));
    // Every ordered comparison with nan is false. A check written as "refuse when below or above"
    // would let it through, so the range has to be tested as "accept when inside".
    EXPECT_FALSE(validActionFraction(nan));
    EXPECT_TRUE(validActionFractionDelta(-0.9));
    EXPECT_TRUE(validActionFractionDelta(0.9));
    // Zero lies between the two accepted ends, -0.9 and 0.9, and still has to be refused, so a
    // test of the magnitude against the upper limit alone is not enough.
    EXPECT_FALSE(validActionFractionDelta(0));
    EXPECT_FALSE(validActionFractionDelta(-0.91));
    EXPECT_FALSE(validActionFractionDelta(nan));
    EXPECT_TRUE(validSdrWhiteNits(80));
    EXPECT_TRUE(validSdrWhiteNits(1000));
    EXPECT_FALSE(validSdrWhiteNits(79.99));
    EXPECT_FALSE(validSdrWhiteNits(-inf));
}

TEST(ActionArgument, AnchorAndRegionNames) {
    // Goes through the table in both directions, so a new row is covered without an edit here. Two
    // rows sharing a name or an anchor would also fail, since a lookup can return only one of
    // them.
    for (const auto& row : kWindowPositionAnchorNames) {
        EXPECT_EQ(windowPositionAnchorNamed(row.name), row.anchor);
        EXPECT_EQ(windowPositionAnchorName(row.anchor), row.name);
    }
    // The loop above compares the table with itself and would accept a misspelt name. This literal
    // fixes the actual spelling.
    EXPECT_EQ(windowPositionAnchorName(WindowPositionAnchor::Center), "center");
    // A value outside the named anchors yields an empty string, which a caller can tell from a
    // real name.
    EXPECT_EQ(windowPositionAnchorName(static_cast<WindowPositionAnchor>(9)), "");
    EXPECT_EQ(windowPositionAnchorNamed("Center"), std::nullopt);
    EXPECT_EQ(windowRegionName(WindowRegion::TopRight), "top_right");
    EXPECT_EQ(windowRegionNamed("bottom"), WindowRegion::Bottom);
    // Names are written with an underscore, as in "top_left", and the hyphenated form is not taken
    // as an alias.
    EXPECT_EQ(windowRegionNamed("top-left"), std::nullopt);
}

} // namespace
