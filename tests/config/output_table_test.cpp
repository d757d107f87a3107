// [output.<name>]: the keys of one output rule, its hand-read values, the
// accept step (names, repeated outputs, the workspace cross-check, screen
// effects) and the reading of the named tables.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <variant>

#include "load_fixture.hpp"
#include "read_tables.hpp"

using namespace halvoren;
using halvoren::test::ConfigLoad;
using halvoren::test::TableRead;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Feeds small TOML texts to the reader of output tables and compares messages and resulting rules.
// Tests on OutputRules call read(), which returns the messages and leaves the rules in `record`,
// the effect names still to be resolved in `references` and the levels behind severities(). Each
// read replaces the results of the one before, so checks must directly follow their read. Tests on
// OutputEffects load a whole configuration instead, which is needed where effect names meet the
// effect tables or where an error has to reject the file.
class OutputRules : public TableRead {
protected:
    // The rule of a single [output.X] table holding `keys`.
    const OutputRule& only() const {
        // ASSERT_EQ cannot be used in a function that returns a value. The reference below points
        // into `record` and is good only until the next read.
        EXPECT_EQ(record.output.size(), 1u);
        return record.output.front();
    }
    // Keeps the order of the stored rules, so tests can check sorting and replacement as well as
    // the names.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& rule : record.output) out.push_back(rule.name);
        return out;
    }
};

using Names = std::vector<std::string>;
using Inventory = std::variant<uint64_t, Names>;

const std::string kTransforms =
    "\"normal\", \"90\", \"180\", \"270\", \"flipped\", \"flipped-90\", \"flipped-180\", or \"flipped-270\"";

TEST_F(OutputRules, AnEmptyTableIsARuleWithTheDefaults) {
    EXPECT_THAT(read("[output.X]\n"), IsEmpty());
    OutputRule expected;
    expected.name = "X";
    // Comparing the whole rule also covers fields not listed below: an empty table may set nothing
    // but the name.
    EXPECT_EQ(only(), expected);
    EXPECT_TRUE(only().enabled);
    EXPECT_TRUE(only().direct_scanout);
    EXPECT_EQ(only().sdr_white, 203.0f);
    EXPECT_EQ(only().bit_depth, 8);
    EXPECT_EQ(only().min_workspaces, 1);
    // An empty inventory stands for dynamic workspaces, the default.
    EXPECT_FALSE(only().workspaces);
    EXPECT_FALSE(only().layout.scrolling.default_extent_fraction);
}

TEST_F(OutputRules, KeysWithTheirValues) {
    // `keys` is the body of one [output.X] table, `messages` the exact diagnostics in order, and
    // `holds` a test on the rule that results, so each case checks both what is said and what is
    // stored.
    struct Case {
        std::string keys;
        std::vector<std::string> messages;
        std::function<bool(const OutputRule&)> holds;
    };
    // Two outcomes recur for bad values. A number outside its range is stored at the nearest
    // limit, so scale = 5 becomes 4.0; a wrong type or word leaves the default, so transform = 90
    // without quotes stays unset. The hand-read keys differ: position takes 1.0 and true as 1 but
    // refuses 1.5, and clamps 200000 to 100000 without a message. bit_depth takes 10.0 but not
    // true, and ignores 9 and 12 instead of clamping them. In mode, 59.94 Hz is stored as 59940,
    // and a missing rate as 0.
    const std::vector<Case> cases{
        {"scale = 5", {"output.X.scale = 5 out of range, clamped to 4"}, [](auto& r) { return r.scale == 4.0; }},
        {"scale = 1", {}, [](auto& r) { return r.scale == 1.0; }},
        {"scale = 0.1",
         {"output.X.scale = 0.1 out of range, clamped to 0.25"},
         [](auto& r) { return r.scale == 0.25; }},
        {"sdr_white = 50",
         {"output.X.sdr_white = 50 out of range, clamped to 80"},
         [](auto& r) { return r.sdr_white == 80.0f; }},
        {"sdr_white = 400.5", {}, [](auto& r) { return r.sdr_white == 400.5f; }},
        {"min_workspaces = 0",
         {"output.X.min_workspaces = 0 out of range, clamped to 1"},
         [](auto& r) { return r.min_workspaces == 1; }},
        {"min_workspaces = 100",
         {"output.X.min_workspaces = 100 out of range, clamped to 64"},
         [](auto& r) { return r.min_workspaces == 64; }},
        {"transform = 90",
         {"ignoring output.X.transform (expected " + kTransforms + ")"},
         [](auto& r) { return !r.transform; }},
        {"transform = \"90\"", {}, [](auto& r) { return r.transform == 1; }},
        {"transform = \"flipped-270\"", {}, [](auto& r) { return r.transform == 7; }},
        {"transform = \"Flipped\"",
         {"ignoring output.X.transform \"Flipped\" (expected " + kTransforms + ")"},
         [](auto& r) { return !r.transform; }},
        {"vrr = \"Always\"",
         {"ignoring output.X.vrr \"Always\" (expected \"disabled\", \"always\", or \"fullscreen\")"},
         [](auto& r) { return r.vrr == VrrMode::Disabled; }},
        {"vrr = \"always\"", {}, [](auto& r) { return r.vrr == VrrMode::Always; }},
        {"hdr = \"ON\"",
         {"ignoring output.X.hdr \"ON\" (expected \"off\", \"on\", \"auto\", or \"fullscreen\")"},
         [](auto& r) { return r.hdr == HdrMode::Off; }},
        {"hdr = \"fullscreen\"", {}, [](auto& r) { return r.hdr == HdrMode::Fullscreen; }},
        {"sdr_transfer = \"srgb\"", {}, [](auto& r) { return r.sdr_transfer == SdrTransfer::Srgb; }},
        {"sdr_transfer = \"sRGB\"",
         {"ignoring output.X.sdr_transfer \"sRGB\" (expected \"gamma22\" or \"srgb\")"},
         [](auto& r) { return r.sdr_transfer == SdrTransfer::Gamma22; }},
        {"workspace_axis = \"horizontal\"", {}, [](auto& r) { return r.workspace_axis == WorkspaceAxis::Horizontal; }},
        {"enabled = false\ntearing = true\ndirect_scanout = false\nfocus_at_startup = true\ncyclic_workspaces = true",
         {},
         [](auto& r) {
             // Each of the five flags was set to the opposite of its default, so a key that is
             // accepted but not stored fails here.
             return !r.enabled && r.tearing && !r.direct_scanout && r.focus_at_startup && r.cyclic_workspaces;
         }},
        {"enabled = 0", {"ignoring output.X.enabled (expected boolean)"}, [](auto& r) { return r.enabled; }},
        {"screen_effect = true",
         {"ignoring output.X.screen_effect (expected string)"},
         [](auto& r) { return !r.screen_effect; }},
        {"screen_cast_effect = \"blank\"", {}, [](auto& r) { return r.screen_cast_effect == "blank"; }},
        {"layout = 5",
         {"ignoring output.X.layout (expected table)"},
         [](auto& r) { return !r.layout.scrolling.default_extent_fraction; }},
        {"layout.scrolling.default_extent_fraction = 0.05",
         {"output.X.layout.scrolling.default_extent_fraction = 0.05 out of range, clamped to 0.1"},
         [](auto& r) { return r.layout.scrolling.default_extent_fraction == 0.1; }},
        {"layout.gap = 3\nlayout.scrolling.default_extent_fraction = 2",
         {"unknown key output.X.layout.gap"},
         [](auto& r) { return r.layout.scrolling.default_extent_fraction == 2.0; }},
        {"layout.scrolling.width = 1", {"unknown key output.X.layout.scrolling.width"}, [](auto&) { return true; }},
        {"colour = \"red\"", {"unknown key output.X.colour"}, [](auto&) { return true; }},
        // The hand-read keys.
        {"position = [1.0, true]", {}, [](auto& r) { return r.position == std::pair{1, 1}; }},
        {"position = [200000, -5]", {}, [](auto& r) { return r.position == std::pair{100000, -5}; }},
        {"position = [-200000, 0]", {}, [](auto& r) { return r.position == std::pair{-100000, 0}; }},
        {"position = [1, 2, 3]",
         {"ignoring output.X.position (expected [x, y] integers)"},
         [](auto& r) { return !r.position; }},
        {"position = [1.5, 2]",
         {"ignoring output.X.position (expected [x, y] integers)"},
         [](auto& r) { return !r.position; }},
        {"position = [1, \"2\"]",
         {"ignoring output.X.position (expected [x, y] integers)"},
         [](auto& r) { return !r.position; }},
        {"position = \"1,2\"",
         {"ignoring output.X.position (expected [x, y] integers)"},
         [](auto& r) { return !r.position; }},
        {"bit_depth = 10.0", {}, [](auto& r) { return r.bit_depth == 10; }},
        {"bit_depth = 8", {}, [](auto& r) { return r.bit_depth == 8; }},
        {"bit_depth = true",
         {"ignoring output.X.bit_depth (expected 8 or 10)"},
         [](auto& r) { return r.bit_depth == 8; }},
        {"bit_depth = 12",
         {"ignoring output.X.bit_depth (expected 8 or 10)"},
         [](auto& r) { return r.bit_depth == 8; }},
        {"bit_depth = 9", {"ignoring output.X.bit_depth (expected 8 or 10)"}, [](auto& r) { return r.bit_depth == 8; }},
        {"mode = \"1920x1080@59.94\"", {}, [](auto& r) { return r.mode == OutputMode{1920, 1080, 59940}; }},
        {"mode = \"2560x1440\"", {}, [](auto& r) { return r.mode == OutputMode{2560, 1440, 0}; }},
        {"mode = 1080",
         {"ignoring output.X.mode (expected \"WIDTHxHEIGHT\" or \"WIDTHxHEIGHT@HZ\")"},
         [](auto& r) { return !r.mode; }},
        {"mode = \"1920x\"",
         {"ignoring output.X.mode (expected \"WIDTHxHEIGHT\" or \"WIDTHxHEIGHT@HZ\")"},
         [](auto& r) { return !r.mode; }},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read("[output.X]\n" + c.keys + "\n"), c.messages) << c.keys;
        EXPECT_TRUE(c.holds(only())) << c.keys;
        // Each() also holds for an empty list, so cases without messages pass. The level matters
        // because warnings let the rest of the file take effect.
        EXPECT_THAT(severities(), testing::Each(ConfigDiagnostic::Warning)) << c.keys;
    }
}

TEST_F(OutputRules, TheWorkspaceInventory) {
    std::string many;
    // Makes 65 names, w0 to w64, one more than allowed. The trailing comma is valid in a TOML
    // array, so the text can be closed at once or extended by another name.
    for (int i = 0; i < 65; ++i) many += "\"w" + std::to_string(i) + "\", ";
    const std::string path = "output.X.workspaces";
    struct Case {
        std::string value;
        std::vector<std::string> messages;
        // Empty both for "dynamic" and for a refused value; only the messages tell the two apart.
        std::optional<Inventory> inventory;
    };
    // Whole numbers and booleans are taken as counts before the range is checked: true and 2.0
    // pass as 1 and 2, false fails as 0, while 2.5 is no count at all and gets the other message.
    // Names differ by case, so "A" and "a" may stand together. Checking a name array goes on after
    // the first finding, so ["a", "", "a"] reports both the empty entry and the duplicate.
    for (const auto& c : std::vector<Case>{
             {"3", {}, Inventory{uint64_t{3}}},
             {"64", {}, Inventory{uint64_t{64}}},
             {"true", {}, Inventory{uint64_t{1}}},
             {"2.0", {}, Inventory{uint64_t{2}}},
             {"false", {path + " must be an integer from 1 to 64"}, {}},
             {"0", {path + " must be an integer from 1 to 64"}, {}},
             {"-1", {path + " must be an integer from 1 to 64"}, {}},
             {"65", {path + " must be an integer from 1 to 64"}, {}},
             {"2.5", {path + " must be a count, a name array, or \"dynamic\""}, {}},
             {"\"dynamic\"", {}, {}},
             {"\"Dynamic\"", {path + " must be a count, a name array, or \"dynamic\""}, {}},
             {"{ count = 2 }", {path + " must be a count, a name array, or \"dynamic\""}, {}},
             {"[\"web\", \"mail\"]", {}, Inventory{Names{"web", "mail"}}},
             {"[\"A\", \"a\"]", {}, Inventory{Names{"A", "a"}}},
             {"[]", {path + " must contain 1 to 64 names"}, {}},
             {"[" + many + "]", {path + " must contain 1 to 64 names"}, {}},
             {"[" + many + "\"\"]",
              {path + " must contain 1 to 64 names", path + " entries must be non-empty strings"},
              {}},
             {"[\"a\", \"\", \"a\"]",
              {path + " entries must be non-empty strings", path + " contains duplicate name 'a'"},
              {}},
             {"[\"a\", 1]", {path + " entries must be non-empty strings"}, {}},
         }) {
        EXPECT_EQ(read("[output.X]\nworkspaces = " + c.value + "\n"), c.messages) << c.value;
        // A list with one bad entry is dropped as a whole: ["a", 1] does not leave "a" behind.
        EXPECT_EQ(only().workspaces, c.inventory) << c.value;
        // Here the level is Error, unlike the warnings for the other keys of the table, so a bad
        // inventory rejects the file.
        EXPECT_THAT(severities(), testing::Each(ConfigDiagnostic::Error)) << c.value;
    }
}

TEST_F(OutputRules, AMinimumNeedsDynamicWorkspaces) {
    const std::string error = "output.X.min_workspaces requires dynamic workspaces";
    struct Case {
        std::string keys;
        std::vector<std::string> messages;
    };
    // The cross-check asks whether min_workspaces was written, not whether its value was usable:
    // "two" is ignored and the error still follows. A refused inventory, as with workspaces = 0,
    // counts as dynamic, so it brings only its own message and no second one.
    for (const auto& c : std::vector<Case>{
             {"min_workspaces = 2", {}},
             {"min_workspaces = 2\nworkspaces = \"dynamic\"", {}},
             {"min_workspaces = 2\nworkspaces = 3", {error}},
             {"min_workspaces = 2\nworkspaces = [\"a\"]", {error}},
             {"min_workspaces = 2\nworkspaces = 0", {"output.X.workspaces must be an integer from 1 to 64"}},
             {"min_workspaces = \"two\"\nworkspaces = 3",
              {"ignoring output.X.min_workspaces (expected integer)", error}},
         }) {
        EXPECT_EQ(read("[output.X]\n" + c.keys + "\n"), c.messages) << c.keys;
    }
    read("[output.X]\nmin_workspaces = 2\nworkspaces = 3\n");
    EXPECT_THAT(severities(), ElementsAre(ConfigDiagnostic::Error));
    // Both values stay in the rule despite the error. Reading only records the problem; refusing
    // the file is left to the load.
    EXPECT_EQ(only().min_workspaces, 2);
    EXPECT_EQ(only().workspaces, Inventory{uint64_t{3}});
}

// --- the named tables -------------------------------------------------------

TEST_F(OutputRules, EntriesAreReadInKeyOrder) {
    EXPECT_THAT(read("[output.eDP-1]\n[output.HDMI-A-1]\n[output.DP-2]\n"), IsEmpty());
    // The order is by bytes, so capitals come before small letters and "eDP-1" is last although it
    // was written first.
    EXPECT_THAT(names(), ElementsAreArray({"DP-2", "HDMI-A-1", "eDP-1"}));
    // A bare [output] has no entries, so it makes no rule and is no mistake. The empty record also
    // shows that the three rules of the previous read are gone.
    EXPECT_THAT(read("[output]\n"), IsEmpty());
    EXPECT_THAT(record.output, IsEmpty());
}

TEST_F(OutputRules, WhatIsNoTable) {
    EXPECT_THAT(read("output = 5\n"), ElementsAre("ignoring output (expected table)"));
    // Double brackets make an array of tables, which has no names to match against outputs, so it
    // is refused like a plain number.
    EXPECT_THAT(read("[[output]]\nscale = 2\n"), ElementsAre("ignoring output (expected table)"));
    EXPECT_THAT(record.output, IsEmpty());
    // A bad entry costs only itself: the tables beside it are still read.
    EXPECT_THAT(read("[output]\nDP-1 = \"on\"\n[output.DP-2]\n[output.HDMI-A-1]\n"),
                ElementsAre("ignoring output.DP-1 (expected table)"));
    EXPECT_THAT(names(), ElementsAreArray({"DP-2", "HDMI-A-1"}));
}

TEST_F(OutputRules, NamesStandAsWritten) {
    // The quoted key is one name that contains a dot. Messages print it without quotes, so
    // "output.a.b.scale" means scale of the output "a.b" and cannot be split back at its dots.
    EXPECT_THAT(read("[output.\"a.b\"]\nscale = 5\nwidth = 1\n"),
                ElementsAreArray({"output.a.b.scale = 5 out of range, clamped to 4", "unknown key output.a.b.width"}));
    EXPECT_THAT(names(), ElementsAre("a.b"));
    EXPECT_THAT(read("[output.\"\"]\nscale = 2\n"), IsEmpty());
    EXPECT_THAT(names(), ElementsAre(""));
    EXPECT_EQ(only().scale, 2.0);
    EXPECT_THAT(read("[output.\"Dell Inc. U2720Q ABC123\"]\n"), IsEmpty());
    EXPECT_THAT(names(), ElementsAre("Dell Inc. U2720Q ABC123"));
}

TEST_F(OutputRules, ALaterTableOfTheSameOutputReplacesTheEarlier) {
    // Names are compared without regard to ASCII case, so DP-1 and dp-1 are the same output. Which
    // one is "later" follows from key order, where capitals sort first: DP-1, HDMI-A-1, dp-1.
    auto found = read("[output.DP-1]\nscale = 2\ntearing = true\n[output.HDMI-A-1]\n[output.dp-1]\nvrr = \"always\"\n");
    EXPECT_THAT(found, ElementsAre("duplicate output section 'dp-1'"));
    EXPECT_THAT(severities(), ElementsAre(ConfigDiagnostic::Warning));
    // The old rule is removed and the new one added at the end, so dp-1 does not take over the
    // first place.
    EXPECT_THAT(names(), ElementsAreArray({"HDMI-A-1", "dp-1"}));
    const OutputRule& rule = record.output.back();
    // The rules are not merged: scale and tearing of the earlier table are gone, back to their
    // defaults.
    EXPECT_FALSE(rule.scale);
    EXPECT_FALSE(rule.tearing);
    EXPECT_EQ(rule.vrr, VrrMode::Always);
    // Only ASCII letters fold.
    EXPECT_THAT(read("[output.\"\xc3\x89-1\"]\n[output.\"\xc3\xa9-1\"]\n"), IsEmpty());
    // The two names are the UTF-8 forms of a capital and a small accented e, which differ in their
    // second byte (89 and A9). They stay two outputs with no message.
    EXPECT_EQ(record.output.size(), 2u);
}

TEST_F(OutputRules, AReplacedRuleTakesItsEffectNamesAlong) {
    // Effect names are collected while reading and resolved later. DP-1 leaves two such names
    // behind, and both have to go when dp-1 replaces it, or they would be checked for a rule that
    // no longer exists.
    read("[output.DP-1]\nscreen_effect = \"nope\"\nscreen_cast_effect = \"nope\"\n[output.HDMI-A-1]\n"
         "screen_effect = \"crt\"\n[output.dp-1]\nscreen_cast_effect = \"blank\"\n");
    std::vector<std::string> paths;
    // Joins path and name so that one comparison covers both fields and the order of the
    // references.
    for (const auto& reference : references) paths.push_back(reference.path + "=" + reference.name);
    EXPECT_THAT(paths, ElementsAreArray({"output.HDMI-A-1.screen_effect=crt", "output.dp-1.screen_cast_effect=blank"}));
    for (const auto& reference : references) {
        // "off" is allowed for screen effects, so it must not be looked up as the name of a
        // preset.
        EXPECT_TRUE(reference.allowOff);
        EXPECT_EQ(reference.kind, EffectKind::Screen);
    }
}

class OutputEffects : public ConfigLoad {};

TEST_F(OutputEffects, ScreenEffectNamesAreCheckedAfterTheFile) {
    // Supplies one screen preset, one window preset and one pool of screen presets, so a name can
    // be valid, of the wrong kind, or a pool in place of a preset.
    const std::string effects = R"(
[effects.preset.crt]
kind = "screen"
[effects.preset.tint]
kind = "window"
[effects.pool.screens]
kind = "screen"
choose = ["crt"]
)";
    // The effect tables come after the outputs that use them. Names can therefore be checked only
    // once the whole file is read.
    EXPECT_THAT(loadShaderless("[output.DP-1]\nscreen_effect = \"crt\"\nscreen_cast_effect = \"screens\"\n"
                               "[output.DP-2]\nscreen_effect = \"off\"\n" +
                               effects),
                IsEmpty());
    EXPECT_EQ(loaded().output[0].screen_effect, "crt");
    EXPECT_EQ(loaded().output[0].screen_cast_effect, "screens");
    // No preset is called "off" here, yet it passes without a message and is kept as written.
    EXPECT_EQ(loaded().output[1].screen_effect, "off");

    // A name can fail in two ways, each with its own message: nothing has that name, or a preset
    // has it but is made for windows.
    EXPECT_THAT(
        loadShaderless("[output.DP-1]\nscreen_effect = \"nope\"\nscreen_cast_effect = \"tint\"\n" + effects),
        ElementsAreArray({"ignoring output.DP-1.screen_effect (unknown effect 'nope')",
                          "ignoring output.DP-1.screen_cast_effect (effect 'tint' is a window preset, not a screen "
                          "preset)"}));
    // A name that fails is cleared from the rule, while the rule itself still loads, since this is
    // no error that rejects the file.
    EXPECT_FALSE(loaded().output[0].screen_effect);
    EXPECT_FALSE(loaded().output[0].screen_cast_effect);
}

TEST_F(OutputEffects, TheNameOfAReplacedRuleIsNotChecked) {
    // "nope" names no effect, so an "unknown effect" message would appear here if the reference
    // outlived its rule.
    EXPECT_THAT(load("[output.DP-1]\nscreen_effect = \"nope\"\n[output.dp-1]\nscale = 2\n"),
                ElementsAre("duplicate output section 'dp-1'"));
    ASSERT_EQ(loaded().output.size(), 1u);
    EXPECT_EQ(loaded().output[0].name, "dp-1");
    EXPECT_EQ(loaded().output[0].scale, 2.0);
}

TEST_F(OutputEffects, WorkspaceErrorsRejectTheFile) {
    load("[output.DP-1]\nworkspaces = 65\nscale = 2\n");
    // scale = 2 is valid, yet no rule arrives at all: the inventory error rejects the whole file
    // and not just its key.
    EXPECT_THAT(loaded().output, IsEmpty());
    load("[output.DP-1]\nworkspaces = 3\nscale = 2\n");
    ASSERT_EQ(loaded().output.size(), 1u);
    // The same file with a count inside the range loads, which shows that the 65 was the cause.
    EXPECT_EQ(loaded().output[0].workspaces, Inventory{uint64_t{3}});
}

} // namespace
