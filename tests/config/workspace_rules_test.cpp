// [[workspace]]: selectors, the checks of one rule against the others and
// against the output rules, the named-workspace limit, and the layout
// overrides a rule carries.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <format>
#include <functional>

#include "config/workspace_targets.hpp"
#include "load_fixture.hpp"
#include "read_tables.hpp"

using namespace halvoren;
using halvoren::test::ConfigLoad;
using halvoren::test::TableRead;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Messages come in file order: an entry's own errors stand at its header.
class WorkspaceRules : public TableRead {};

// Builds one name rule for each i from `from` up to but not including `to`, so nameRules(0, 63)
// gives the 63 names w0 to w62. When this text holds the first [[workspace]] entries of a file,
// rule wN stands at workspace[N], which the expected messages below rely on. `extra` lands right
// after the name line, so it needs its own trailing newline to keep the next header on a fresh
// line.
std::string nameRules(int from, int to, const std::string& extra = "") {
    std::string text;
    for (int i = from; i < to; ++i) text += std::format("[[workspace]]\nname = \"w{}\"\n{}", i, extra);
    return text;
}

// Tail of the limit message when empty_above is not set: 63 names plus this one slot make 64, the
// highest index a rule may use.
const std::string kOneSlot = "because one workspace slot is reserved for the empty sentinel";

// Compares the whole message list, order included, so an empty list means the text must load
// without a single diagnostic. The selector check reports before the check of the value itself.
TEST_F(WorkspaceRules, EntriesAndTheirSelectors) {
    struct Case {
        std::string text;
        std::vector<std::string> messages;
    };
    // A name or index with a bad value counts as not set. That is why `name = 5` alone gives two
    // messages, while `name = ["a"]` beside a valid index gives only the type error. The number in
    // a message is the position in the source array, so the entry after the non-table 5 is still
    // workspace[2].
    for (const auto& c : std::vector<Case>{
             {"", {}},
             {"[[workspace]]\nname = \"web\"\n[[workspace]]\nindex = 2\noutput = \"DP-1\"\n", {}},
             {"[workspace]\nname = \"web\"\n", {"workspace must be a [[workspace]] array of tables"}},
             {"workspace = \"web\"\n", {"workspace must be a [[workspace]] array of tables"}},
             {"workspace = [{ name = \"a\" }, 5, { index = 0 }]\n",
              {"workspace[1] must be a table", "workspace[2] must set exactly one of name or index",
               "workspace[2].index must be an integer from 1 to 64"}},
             {"[[workspace]]\nname = \"web\"\nindex = 1\n", {"workspace[0] must set exactly one of name or index"}},
             {"[[workspace]]\noutput = \"DP-1\"\n", {"workspace[0] must set exactly one of name or index"}},
             {"[[workspace]]\nname = \"\"\n",
              {"workspace[0] must set exactly one of name or index", "workspace[0].name must not be empty"}},
             {"[[workspace]]\nname = 5\n",
              {"workspace[0] must set exactly one of name or index", "workspace[0].name must be a string"}},
             {"[[workspace]]\nname = [\"a\"]\nindex = 2\n", {"workspace[0].name must be a string"}},
             {"[[workspace]]\nname = \"a\"\noutput = \"\"\n", {"workspace[0].output must not be empty"}},
             {"[[workspace]]\nname = \"a\"\noutput = { name = \"DP-1\" }\n", {"workspace[0].output must be a string"}},
             {"[[workspace]]\nindex = 3.0\n[[workspace]]\nindex = true\n", {}},
             {"[[workspace]]\nname = \"a\"\ncolour = 1\nlayout = 5\n",
              {"unknown key workspace[0].colour", "ignoring workspace[0].layout (expected table)"}},
         }) {
        EXPECT_EQ(read(c.text), c.messages) << c.text;
    }
    // 0 and 65 lie just outside the range 1 to 64. The table above accepts true and 3.0, but false
    // and 2.5 fail here, and the string "2" is not converted to a number. Each bad index leaves
    // the entry without a selector, hence both messages.
    for (const char* index : {"0", "65", "\"2\"", "false", "2.5", "-1"}) {
        EXPECT_THAT(read(std::string("[[workspace]]\nindex = ") + index + "\n"),
                    ElementsAreArray({"workspace[0] must set exactly one of name or index",
                                      "workspace[0].index must be an integer from 1 to 64"}))
            << index;
        // Each also passes on an empty list, so the message comparison above is what proves that
        // there are diagnostics to look at.
        EXPECT_THAT(severities(), testing::Each(ConfigDiagnostic::Error));
    }
}

// Looks at the stored record instead of the messages: 3.0 is kept as 3, true as 1, and a name
// keeps its capital and its trailing space.
TEST_F(WorkspaceRules, WhatAnEntryHolds) {
    read(
        "[[workspace]]\nindex = 3.0\noutput = \"DP-1\"\n[[workspace]]\nindex = true\n[[workspace]]\nname = \"Web \"\n");
    // ASSERT rather than EXPECT, because the subscripts below would run past the end of a shorter
    // vector.
    ASSERT_EQ(record.workspace.size(), 3u);
    EXPECT_EQ(record.workspace[0].index, 3);
    EXPECT_EQ(record.workspace[0].output, "DP-1");
    EXPECT_EQ(record.workspace[1].index, 1);
    EXPECT_EQ(record.workspace[2].name, "Web ");
    // A name rule leaves the index empty instead of giving it a default number, so code that reads
    // it has to test for a value first.
    EXPECT_FALSE(record.workspace[2].index);
    // Every table entry stays, valid or not, in array order.
    read("workspace = [{ name = \"a\", index = 1 }, 7, { index = 2 }]\n");
    // The 7 is dropped and the entry behind it moves up: `index = 2` is at position 2 in the
    // source and at position 1 in the record. Record positions and message positions therefore
    // differ after a non-table entry. Entry 0 stays although setting both selectors is an error.
    ASSERT_EQ(record.workspace.size(), 2u);
    EXPECT_EQ(record.workspace[0].name, "a");
    EXPECT_EQ(record.workspace[1].index, 2);
}

// Two rules are duplicates when both selector and output match. Names compare by exact case,
// outputs without regard to case. The message points to the first match, so the third `index = 2`
// names rule 0 and not rule 1.
TEST_F(WorkspaceRules, Duplicates) {
    struct Case {
        std::string text;
        std::vector<std::string> messages;
    };
    // A rule without an output does not clash with the same selector on DP-1, and the name "2" is
    // not the index 2. An invalid rule still takes part: rule 0 with both a name and index 2 is
    // what the later plain `index = 2` duplicates.
    for (const auto& c : std::vector<Case>{
             {"[[workspace]]\nindex = 2\n[[workspace]]\nindex = 2\n[[workspace]]\nindex = 2\n",
              {"workspace[1] duplicates workspace rule 0", "workspace[2] duplicates workspace rule 0"}},
             {"[[workspace]]\nname = \"a\"\noutput = \"DP-1\"\n[[workspace]]\nname = \"a\"\noutput = \"dp-1\"\n",
              {"workspace[1] duplicates workspace rule 0"}},
             {"[[workspace]]\nname = \"a\"\n[[workspace]]\nname = \"A\"\n", {}},
             {"[[workspace]]\nindex = 2\n[[workspace]]\nindex = 2\noutput = \"DP-1\"\n", {}},
             {"[[workspace]]\nname = \"2\"\n[[workspace]]\nindex = 2\n", {}},
             {"[[workspace]]\nname = \"a\"\nindex = 2\n[[workspace]]\nindex = 2\n",
              {"workspace[0] must set exactly one of name or index", "workspace[1] duplicates workspace rule 0"}},
             {"[[workspace]]\nname = \"a\"\n[[workspace]]\nindex = 1\n[[workspace]]\nname = \"a\"\n",
              {"workspace[2] duplicates workspace rule 0"}},
         }) {
        EXPECT_EQ(read(c.text), c.messages) << c.text;
    }
}

TEST_F(WorkspaceRules, TargetsOnDeclaredOutputs) {
    // One output of each kind. DP-1 has a fixed count, so it offers indexes 1 to 3 and no names.
    // DP-2 has a list, so it offers its two names and also indexes 1 and 2. DP-3 is dynamic and
    // takes any legal index.
    const std::string outputs = "[output.DP-1]\nworkspaces = 3\n[output.DP-2]\nworkspaces = [\"web\", \"mail\"]\n"
                                "[output.DP-3]\nworkspaces = \"dynamic\"\n";
    struct Case {
        std::string rule;
        std::vector<std::string> messages;
    };
    // A rule is only held against an output that the config declares, so one for HDMI-A-1, or one
    // with no output at all, passes. Outputs match without regard to case but names do not: "mail"
    // on dp-2 exists, "Mail" on DP-2 does not. The message repeats the output as the rule spells
    // it.
    for (const auto& c : std::vector<Case>{
             {"index = 3\noutput = \"DP-1\"", {}},
             {"index = 5\noutput = \"DP-1\"", {"workspace[0]: index 5 does not exist on output 'DP-1'"}},
             {"name = \"web\"\noutput = \"dp-1\"", {"workspace[0]: name 'web' does not exist on output 'dp-1'"}},
             {"name = \"mail\"\noutput = \"dp-2\"", {}},
             {"name = \"Mail\"\noutput = \"DP-2\"", {"workspace[0]: name 'Mail' does not exist on output 'DP-2'"}},
             {"index = 2\noutput = \"DP-2\"", {}},
             {"index = 3\noutput = \"DP-2\"", {"workspace[0]: index 3 does not exist on output 'DP-2'"}},
             {"index = 64\noutput = \"DP-3\"", {}},
             {"name = \"anything\"\noutput = \"HDMI-A-1\"", {}},
             {"index = 64", {}},
             {"name = \"anything\"", {}},
         }) {
        EXPECT_EQ(read(outputs + "[[workspace]]\n" + c.rule + "\n"), c.messages) << c.rule;
    }
    // A duplicate is still checked for its target.
    EXPECT_THAT(
        read(outputs + "[[workspace]]\nindex = 5\noutput = \"DP-1\"\n[[workspace]]\nindex = 5\noutput = \"DP-1\"\n"),
        ElementsAreArray({"workspace[0]: index 5 does not exist on output 'DP-1'",
                          "workspace[1] duplicates workspace rule 0",
                          "workspace[1]: index 5 does not exist on output 'DP-1'"}));
}

// Calls the target check directly on a hand-built Config, which allows rules that the reader
// reports as errors, such as index 65 or no selector at all.
TEST_F(WorkspaceRules, TheTargetTest) {
    Config config;
    OutputRule fixed;
    fixed.name = "DP-1";
    // The type is written out so that the value is taken as a count, where the next output gets a
    // list of names. With a count of 64 the last legal index exists and 65 does not.
    fixed.workspaces = uint64_t{64};
    OutputRule named;
    named.name = "DP-2";
    named.workspaces = std::vector<std::string>{"web"};
    struct Case {
        std::vector<OutputRule> outputs;
        WorkspaceConfig rule;
        bool exists;
    };
    // The range 1 to 64 applies even with no output declared: index 65 on the undeclared DP-9
    // fails while 64 passes. A rule with neither selector never has a target, whatever the outputs
    // are.
    for (const auto& c : std::vector<Case>{
             {{}, {.index = 65}, false},
             {{fixed}, {.index = 65}, false},
             {{fixed}, {.index = 64}, true},
             {{}, {.index = 0}, false},
             {{}, {}, false},
             {{named}, {}, false},
             {{}, {.output = "DP-9", .index = 65}, false},
             {{}, {.output = "DP-9", .index = 64}, true},
             {{named}, {.name = "web", .output = "dp-2"}, true},
             {{named}, {.name = "mail", .output = "DP-2"}, false},
             {{fixed}, {.name = "web", .output = "DP-1"}, false},
         }) {
        // Replaces the whole list, so no output from the previous case carries over.
        config.output = c.outputs;
        // -1 is no legal index, so in a failure text it can only mean that the rule has none.
        EXPECT_EQ(workspaceRuleTargetExists(config, c.rule), c.exists)
            << c.rule.name << " " << c.rule.output << " " << c.rule.index.value_or(-1);
    }
}

// The limit counts distinct names of valid rules without an output. Reserved slots are taken off
// the total of 64: one leaves 63 names, two leave 62.
TEST_F(WorkspaceRules, TheNamedWorkspaceLimit) {
    EXPECT_THAT(read(nameRules(0, 63)), IsEmpty());
    // w63 is the 64th name, and the error stands at the rule that crosses the limit,
    // workspace[63].
    EXPECT_THAT(
        read(nameRules(0, 64)),
        ElementsAre("workspace[63] exceeds the limit of 63 named workspaces for unscoped dynamic outputs " + kOneSlot));
    // empty_above reserves a second slot, so w0 to w61 still fit and w62, the 63rd name, is
    // reported at workspace[62] in the next check.
    EXPECT_THAT(read("[workspaces]\nempty_above = true\n" + nameRules(0, 62)), IsEmpty());
    EXPECT_THAT(read("[workspaces]\nempty_above = true\n" + nameRules(0, 63)),
                ElementsAre("workspace[62] exceeds the limit of 62 named workspaces for unscoped dynamic outputs "
                            "because two workspace slots are reserved for empty sentinels"));
    // A repeated name counts once; the repeat is a duplicate instead.
    EXPECT_THAT(read(nameRules(0, 63) + "[[workspace]]\nname = \"w0\"\n"),
                ElementsAre("workspace[63] duplicates workspace rule 0"));
    // Index rules and invalid rules do not count.
    EXPECT_THAT(read(nameRules(0, 63) + "[[workspace]]\nindex = 1\n[[workspace]]\nname = \"x\"\nindex = 2\n"),
                ElementsAre("workspace[64] must set exactly one of name or index"));
}

// For a dynamic output the unscoped names and the names scoped to it add up. Here 40 unscoped and
// 30 scoped names make 70, but only the rule that first goes past 63 is reported: d63, at position
// 40 + 23 = 63.
TEST_F(WorkspaceRules, TheLimitOfOneDynamicOutput) {
    // The first rule writes DP-1 and the others dp-1. They must count as one output, and the
    // message uses the first spelling.
    std::string scoped = "[[workspace]]\nname = \"d40\"\noutput = \"DP-1\"\n";
    for (int i = 41; i < 70; ++i) scoped += std::format("[[workspace]]\nname = \"d{}\"\noutput = \"dp-1\"\n", i);
    EXPECT_THAT(
        read(nameRules(0, 40) + scoped),
        ElementsAre("workspace[63] exceeds the limit of 63 named workspaces for dynamic output 'DP-1' " + kOneSlot));
    EXPECT_THAT(severities(), ElementsAre(ConfigDiagnostic::Error));

    // On a declared output the names must be declared, and no limit applies.
    std::string names;
    // Lists d40 to d69, the same names as the scoped rules, so that each of them has a target on
    // the declared output. The comma after the last name is allowed in a TOML array.
    for (int i = 40; i < 70; ++i) names += std::format("\"d{}\", ", i);
    EXPECT_THAT(read("[output.DP-1]\nworkspaces = [" + names + "]\n" + nameRules(0, 40) + scoped), IsEmpty());

    // When the unscoped rules go past the limit, no output is checked.
    std::string many;
    // 64 names on DP-2 break the limit without any unscoped rule. When they follow 64 unscoped
    // names, though, only the unscoped error may appear.
    for (int i = 0; i < 64; ++i) many += std::format("[[workspace]]\nname = \"o{}\"\noutput = \"DP-2\"\n", i);
    EXPECT_THAT(
        read(nameRules(0, 64) + many),
        ElementsAre("workspace[63] exceeds the limit of 63 named workspaces for unscoped dynamic outputs " + kOneSlot));
    // Each dynamic output gets its own check.
    std::string other;
    // Names of one output do not count for another. The DP-3 rules start at position 64, so the
    // 64th of them is workspace[127].
    for (int i = 0; i < 64; ++i) other += std::format("[[workspace]]\nname = \"p{}\"\noutput = \"DP-3\"\n", i);
    EXPECT_THAT(
        read(many + other),
        ElementsAre("workspace[63] exceeds the limit of 63 named workspaces for dynamic output 'DP-2' " + kOneSlot,
                    "workspace[127] exceeds the limit of 63 named workspaces for dynamic output 'DP-3' " + kOneSlot));
}

class WorkspaceLoad : public ConfigLoad {};

// Goes through a load instead of reading a table, to see which rules end up in the loaded config.
// The duplicate in the first text is an error, so neither entry gets in, not even the valid first
// one.
TEST_F(WorkspaceLoad, AnErrorRejectsTheFileAndWarningsDoNot) {
    load("[[workspace]]\nname = \"web\"\n[[workspace]]\nname = \"web\"\n");
    EXPECT_THAT(loaded().workspace, IsEmpty());
    // An out-of-range gap is only a warning: the value is clamped from 900 to 500 and both rules
    // are loaded.
    EXPECT_THAT(load("[[workspace]]\nname = \"web\"\nlayout.gap = 900\n[[workspace]]\nindex = 2\n"),
                ElementsAre("workspace[0].layout.gap = 900 out of range, clamped to 500"));
    ASSERT_EQ(loaded().workspace.size(), 2u);
    EXPECT_EQ(loaded().workspace[0].layout.gap, 500);
}

// --- the layout overrides ---------------------------------------------------

class WorkspaceOverrides : public TableRead {
protected:
    // Gives the overrides of the single entry from the latest read, so call it again after each
    // read. The size check is an EXPECT because gtest's ASSERT macros return without a value and
    // cannot be used in a function that returns one.
    const WorkspaceLayoutOverrides& overrides() const {
        EXPECT_EQ(record.workspace.size(), 1u);
        return record.workspace.front().layout;
    }
};

// An out-of-range number is clamped and kept as an override. A value of the wrong type or an
// unknown word is ignored and leaves the override unset, which differs from being set to a
// default.
TEST_F(WorkspaceOverrides, KeysSetTheirOverrides) {
    using O = WorkspaceLayoutOverrides;
    struct Case {
        std::string keys;
        std::vector<std::string> messages;
        // A predicate per case, since each one looks at other members, often including neighbours
        // that must have stayed unset.
        std::function<bool(const O&)> holds;
    };
    // The [workspace.layout] headers belong to the latest [[workspace]] entry, which the loop puts
    // in front. Presets come out sorted, so [2, 0.5] becomes {0.5, 2.0}. An empty preset list is
    // refused, but an empty new_exits_fullscreen is a real value, None. Words must match in exact
    // case: "Dwindle" is ignored, "dwindle" is taken.
    const std::vector<Case> cases{
        {"", {}, [](const O& o) { return o == O{}; }},
        {"[workspace.layout]", {}, [](const O& o) { return o == O{}; }},
        {"[workspace.layout]\ngap = 600",
         {"workspace[0].layout.gap = 600 out of range, clamped to 500"},
         [](const O& o) { return o.gap == 500; }},
        {"[workspace.layout]\ngap = \"wide\"",
         {"ignoring workspace[0].layout.gap (expected integer)"},
         [](const O& o) { return !o.gap; }},
        {"[workspace.layout.struts]\nleft = -70000",
         {"workspace[0].layout.struts.left = -70000 out of range, clamped to -65535"},
         [](const O& o) { return o.struts.left == -65535; }},
        {"[workspace.layout.struts]\nleft = 10",
         {},
         [](const O& o) { return o.struts.left == 10 && !o.struts.right && !o.struts.top && !o.struts.bottom; }},
        {"[workspace.layout]\nmode = \"Dwindle\"",
         {"ignoring workspace[0].layout.mode \"Dwindle\" (expected \"scrolling\", \"dwindle\", \"master\", or "
          "\"stacking\")"},
         [](const O& o) { return !o.mode; }},
        {"[workspace.layout]\nmode = \"dwindle\"", {}, [](const O& o) { return o.mode == LayoutMode::Dwindle; }},
        {"[workspace.layout]\nextent_presets = [2, 0.5]",
         {},
         [](const O& o) { return o.extent_presets == std::vector<double>{0.5, 2.0}; }},
        {"[workspace.layout]\nextent_presets = []",
         {"ignoring workspace[0].layout.extent_presets (expected non-empty array of numbers)"},
         [](const O& o) { return !o.extent_presets; }},
        {"[workspace.layout]\nnew_exits_fullscreen = []",
         {},
         [](const O& o) { return o.new_exits_fullscreen == FullscreenExitScope::None; }},
        {"[workspace.layout]\nnew_exits_fullscreen = \"Tiled\"",
         {"ignoring workspace[0].layout.new_exits_fullscreen \"Tiled\" (expected \"tiled\", \"floating\", "
          "\"pinned\", or \"all\")"},
         [](const O& o) { return !o.new_exits_fullscreen; }},
        {"[workspace.layout]\nclient_maximize = \"edges\"",
         {},
         [](const O& o) { return o.client_maximize == ClientMaximize::Edges; }},
        {"[workspace.layout.scrolling]\ndefault_extent_fraction = 0.05",
         {"workspace[0].layout.scrolling.default_extent_fraction = 0.05 out of range, clamped to 0.1"},
         [](const O& o) { return o.scrolling.default_extent_fraction == 0.1; }},
        {"[workspace.layout.scrolling]\nwidth = 3\ncenter_focused = \"always\"",
         {"unknown key workspace[0].layout.scrolling.width"},
         [](const O& o) { return o.scrolling.center_focused == CenterFocusedColumn::Always; }},
        {"[workspace.layout.tabs]\nwrap_focus = \"yes\"",
         {"ignoring workspace[0].layout.tabs.wrap_focus (expected boolean)"},
         [](const O& o) { return !o.tabs.wrap_focus; }},
        {"[workspace.layout]\ntabs = true",
         {"ignoring workspace[0].layout.tabs (expected table)"},
         [](const O& o) { return o.tabs == O::Tabs{}; }},
        {"[workspace.layout.master]\nposition = \"right\"\ndefault_width_fraction = 0.95\nnew_on_top = false",
         {"workspace[0].layout.master.default_width_fraction = 0.95 out of range, clamped to 0.9"},
         [](const O& o) {
             // The clamped width does not stop the other keys of the table from being applied.
             // new_on_top is compared with false because `!` would also hold if the key had been
             // lost; for new_becomes_master, which the text leaves out, `!` checks that it is
             // unset.
             return o.master.position == MasterPosition::Right && o.master.default_width_fraction == 0.9 &&
                    o.master.new_on_top == false && !o.master.new_becomes_master;
         }},
        {"[workspace.layout.dwindle]\npreserve_split = false\n[workspace.layout.stacking]\ndrop_zones = false",
         {},
         [](const O& o) {
             return o.dwindle.preserve_split == false && !o.dwindle.new_toward_cursor && o.stacking.drop_zones == false;
         }},
        {"[workspace.layout.tabs]\ndefault_display = \"tabbed\"\nnew_tab_position = \"after_active\"",
         {},
         [](const O& o) {
             return o.tabs.default_display == ColumnDisplay::Tabbed &&
                    o.tabs.new_tab_position == NewTabPosition::AfterActive && !o.tabs.middle_click_closes;
         }},
    };
    for (const auto& c : cases) {
        // The read has to come first, as the two checks after it look at what it left behind.
        EXPECT_EQ(read("[[workspace]]\nname = \"web\"\n" + c.keys + "\n"), c.messages) << c.keys;
        EXPECT_TRUE(c.holds(overrides())) << c.keys;
        EXPECT_THAT(severities(), testing::Each(ConfigDiagnostic::Warning)) << c.keys;
    }
}

TEST_F(WorkspaceOverrides, OverridesCompareMemberByMember) {
    WorkspaceConfig a{.name = "web"}, b{.name = "web"};
    EXPECT_EQ(a, b);
    // None has to differ from an unset override. If the comparison treated them alike, a change
    // between the two would go unnoticed.
    b.layout.new_exits_fullscreen = FullscreenExitScope::None;
    EXPECT_NE(a, b);
    a.layout.new_exits_fullscreen = FullscreenExitScope::None;
    EXPECT_EQ(a, b);
    // Both sides now have presets, so this only differs if the lists are compared by content and
    // not just by whether they are set.
    a.layout.extent_presets = std::vector<double>{0.5};
    b.layout.extent_presets = std::vector<double>{0.5, 1.0};
    EXPECT_NE(a, b);
}

} // namespace
