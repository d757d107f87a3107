// What output rules, the layout table and [[workspace]] rules give one
// output and its workspaces.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/config.hpp"
#include "config/workspace_resolution.hpp"
#include "output/output_rule.hpp"
#include "rule_test_support.hpp"

using namespace halvoren;
using halvoren::test::outputRule;
using ::testing::ElementsAreArray;

namespace {

// The connector name comes first. The other three fields, joined with spaces, spell the descriptor
// below, and a rule can address the output by either.
const OutputIdentity kOutput{"DP-1", "Acme", "View 27", "SN1"};
const char* kDescriptor = "Acme View 27 SN1";

// An empty output makes the rule count for every output.
WorkspaceConfig named(std::string name, std::string output = "") {
    WorkspaceConfig rule;
    rule.name = std::move(name);
    rule.output = std::move(output);
    return rule;
}

// Indexes start at 1 and slots at 0: indexed(3) applies to slot 2.
WorkspaceConfig indexed(int32_t index, std::string output = "") {
    WorkspaceConfig rule;
    rule.index = index;
    rule.output = std::move(output);
    return rule;
}

// Takes the rule by value and returns it, so it can wrap named() or indexed() inside a case table.
WorkspaceConfig withGap(WorkspaceConfig rule, int gap) {
    rule.layout.gap = gap;
    return rule;
}

// The type of the value decides the kind of list: a uint64_t here means a number of unnamed
// workspaces, a vector of strings in fixedNames() a list of names.
OutputRule fixedCount(std::string name, uint64_t count) {
    OutputRule rule = outputRule(std::move(name));
    rule.workspaces = OutputRule::Workspaces{count};
    return rule;
}

OutputRule fixedNames(std::string name, std::vector<std::string> names) {
    OutputRule rule = outputRule(std::move(name));
    rule.workspaces = OutputRule::Workspaces{std::move(names)};
    return rule;
}

// The asterisk keeps a declared name apart from a plain position number: with a alone configured,
// "*a" is the rule's workspace and "2" the blank one after it.
std::vector<std::string> names(const ResolvedWorkspaces& resolved) {
    std::vector<std::string> out;
    for (const auto& w : resolved.workspaces) out.push_back(w.declared ? "*" + w.name : w.name);
    return out;
}

// Both ends are included: from 1 to 3 with the prefix "*w" gives *w1, *w2 and *w3.
std::vector<std::string> range(const char* prefix, int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i <= to; ++i) out.push_back(prefix + std::to_string(i));
    return out;
}

struct WorkspaceListCase {
    const char* name;
    std::vector<OutputRule> outputs;
    std::vector<WorkspaceConfig> rules;
    bool emptyAbove;
    // False when an output rule fixes the list by count or by names.
    bool dynamic;
    // How many declared names found no room in the list.
    uint64_t dropped;
    std::vector<std::string> workspaces; // declared ones marked with "*"
};

class WorkspaceLists : public ::testing::TestWithParam<WorkspaceListCase> {};

TEST_P(WorkspaceLists, ForTheOutput) {
    const auto& c = GetParam();
    Config config;
    config.output = c.outputs;
    config.workspace = c.rules;
    config.workspaces.empty_above = c.emptyAbove;
    ResolvedWorkspaces resolved = resolveWorkspacesForOutput(config, kOutput);
    EXPECT_EQ(resolved.dynamic, c.dynamic);
    EXPECT_EQ(resolved.dropped, c.dropped);
    EXPECT_THAT(names(resolved), ElementsAreArray(c.workspaces));
}

std::vector<WorkspaceConfig> manyNamed(int count) {
    std::vector<WorkspaceConfig> rules;
    for (int i = 1; i <= count; ++i) rules.push_back(named("w" + std::to_string(i)));
    return rules;
}

std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

OutputRule withMinimum(OutputRule rule, int32_t minimum) {
    rule.min_workspaces = minimum;
    return rule;
}

// A dynamic list ends in a blank workspace named after its position. With empty_above another
// blank stands in front, so two names give 1, *a, *b, 4. The list stops at 64 places: of seventy
// names, 63 fit beside the trailing blank and 7 are dropped; with a blank at both ends 62 fit and
// 8 are dropped. A repeated name takes one place and is not counted as dropped. A minimum of 5
// fills up with numbered blanks after *a. A fixed count leaves the [[workspace]] names out.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorkspaceLists,
    ::testing::ValuesIn(std::vector<WorkspaceListCase>{
        WorkspaceListCase{"nothing configured", {}, {}, false, true, 0, {"1"}},
        WorkspaceListCase{
            "a fixed count", {fixedCount("DP-1", 3)}, {named("ignored")}, false, false, 0, {"1", "2", "3"}},
        WorkspaceListCase{"fixed names", {fixedNames("DP-1", {"mail", "web"})}, {}, false, false, 0, {"*mail", "*web"}},
        WorkspaceListCase{
            "empty above and two names", {}, {named("a"), named("b")}, true, true, 0, {"1", "*a", "*b", "4"}},
        WorkspaceListCase{"a name twice", {}, {named("a"), named("a")}, false, true, 0, {"*a", "2"}},
        WorkspaceListCase{"names for this and another output",
                          {},
                          {named("here", "dp-1"), named("there", "HDMI-A-1"), named("mine", kDescriptor)},
                          false,
                          true,
                          0,
                          {"*here", "*mine", "3"}},
        WorkspaceListCase{"a minimum above the names",
                          {withMinimum(outputRule("DP-1"), 5)},
                          {named("a")},
                          false,
                          true,
                          0,
                          {"*a", "2", "3", "4", "5"}},
        WorkspaceListCase{"seventy names", {}, manyNamed(70), false, true, 7, join(range("*w", 1, 63), {"64"})},
        WorkspaceListCase{"seventy names with empty above",
                          {},
                          manyNamed(70),
                          true,
                          true,
                          8,
                          join(join({"1"}, range("*w", 1, 62)), {"64"})},
        WorkspaceListCase{
            "a rule of another output has no say", {fixedCount("HDMI-A-1", 4)}, {}, false, true, 0, {"1"}}}),
    halvoren::test::CaseName{});

TEST(OutputRuleSelection, TheDescriptorWinsWhereverItStands) {
    Config config;
    // Three rules fit this output: its connector twice, in different case, and its descriptor in
    // lower case. Names are compared without regard to case.
    config.output = {outputRule("DP-1"), outputRule("acme view 27 sn1"), outputRule("dp-1")};
    config.output[0].workspace_axis = WorkspaceAxis::Horizontal;
    EXPECT_EQ(findOutputRule(config, kOutput), &config.output[1]);
    // The Horizontal set on the first rule must not leak through: one rule is chosen, and the
    // others that fit are not merged into it.
    EXPECT_EQ(resolveWorkspaceAxis(config, kOutput), WorkspaceAxis::Vertical);

    // Without a descriptor rule the last connector rule applies.
    config.output.erase(config.output.begin() + 1);
    // The erase moved the second connector rule to index 1.
    EXPECT_EQ(findOutputRule(config, kOutput), &config.output[1]);
    config.output[1].min_workspaces = 0;
    // A minimum of 0 is raised to 1, which is also the result for an output without a rule, as the
    // last check shows.
    EXPECT_EQ(resolveDynamicWorkspaceMinimum(config, kOutput), 1u);
    config.output[1].min_workspaces = 4;
    EXPECT_EQ(resolveDynamicWorkspaceMinimum(config, kOutput), 4u);
    EXPECT_EQ(resolveDynamicWorkspaceMinimum(config, OutputIdentity{"eDP-1", "", "", ""}), 1u);
}

TEST(WorkspaceLayouts, TheGlobalLayoutFollowsTheLayoutAndAppearanceTables) {
    Config config;
    config.appearance.border_width = 2;
    config.appearance.outer_border_width = 1;
    config.appearance.tab_bar.height = 30;
    config.layout.mode = LayoutMode::Scrolling;
    ResolvedLayoutConfig layout = resolveGlobalLayout(config);
    EXPECT_EQ(layout.mode, LayoutMode::Scrolling);
    EXPECT_EQ(layout.gap, 8);
    // Between two tiles the borders of both count: 8 + 2 * (2 + 1) = 14. At the outer edge there
    // is one set: 8 + 2 + 1 = 11.
    EXPECT_EQ(layout.tileSpacing, 14);
    EXPECT_EQ(layout.outerInset, 11);
    // No tab bar gap is set, so it follows the layout gap.
    EXPECT_EQ(layout.tabBarGap, 8);
    EXPECT_EQ(layout.tabBarHeight, 30);
    EXPECT_EQ(layout.scrollOrientation, 0);
    EXPECT_EQ(layout.extentPresets, config.layout.extent_presets);
}

struct GapCase {
    const char* name;
    std::vector<WorkspaceConfig> rules;
    // With -1 the tab bar gap follows the layout gap; the last case sets 3 and keeps it whatever
    // the rule's gap is.
    int tabBarGap; // the appearance setting
    // Empty for an unnamed slot, which goes through the other resolver.
    std::optional<std::string> workspace;
    // Counted from 0, so a rule for index 1 meets slot 0.
    uint64_t slot;
    int gap;
    int resolvedTabBarGap;
};

class GapPrecedence : public ::testing::TestWithParam<GapCase> {};

TEST_P(GapPrecedence, ForOneWorkspace) {
    const auto& c = GetParam();
    Config config;
    config.workspace = c.rules;
    config.appearance.tab_bar.gap = c.tabBarGap;
    ResolvedLayoutConfig layout = c.workspace ? resolveWorkspaceLayout(config, kOutput, *c.workspace, c.slot)
                                              : resolveUnnamedWorkspaceLayout(config, kOutput, c.slot);
    EXPECT_EQ(layout.gap, c.gap);
    EXPECT_EQ(layout.tabBarGap, c.resolvedTabBarGap);
    // The default borders add up to 2, so they count 4 between tiles and 2 at the edge.
    EXPECT_EQ(layout.tileSpacing, c.gap + 4);
    EXPECT_EQ(layout.outerInset, c.gap + 2);
}

// Fitting rules are applied in two passes, first those for every output, then those for this one,
// so the gap of 20 wins in either order of writing. Within a pass the later rule wins, whether it
// goes by name or by index: web sets 10, index 1 sets 14, and slot 0 ends with 14. An unnamed slot
// is reached by index alone; the rule named "3" does not touch slot 2, and the gap stays at 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, GapPrecedence,
    ::testing::ValuesIn(std::vector<GapCase>{
        GapCase{"no rule", {}, -1, "web", 0, 8, 8},
        GapCase{"this output beats every output, either order",
                {withGap(named("web", "DP-1"), 20), withGap(named("web"), 10)},
                -1,
                "web",
                0,
                20,
                20},
        GapCase{"every output, then this output",
                {withGap(named("web"), 10), withGap(named("web", "DP-1"), 20)},
                -1,
                "web",
                0,
                20,
                20},
        GapCase{"a later rule of the same pass wins",
                {withGap(named("web"), 10), withGap(indexed(1), 14)},
                -1,
                "web",
                0,
                14,
                14},
        GapCase{"by index for an unnamed slot", {withGap(indexed(3), 12)}, -1, std::nullopt, 2, 12, 12},
        GapCase{"a named rule never applies to an unnamed slot", {withGap(named("3"), 12)}, -1, std::nullopt, 2, 8, 8},
        GapCase{"another output's rule", {withGap(named("web", "HDMI-A-1"), 30)}, -1, "web", 0, 8, 8},
        GapCase{"a rule by the output's descriptor", {withGap(named("web", kDescriptor), 16)}, -1, "web", 0, 16, 16},
        GapCase{"a fixed tab bar gap stays", {withGap(named("web"), 12)}, 3, "web", 0, 12, 3}}),
    halvoren::test::CaseName{});

TEST(WorkspaceLayouts, OverridesAndTheOutputRuleApply) {
    Config config;
    // Puts web in slot 1, where it is reached both by its name and by index 2.
    OutputRule rule = fixedNames("DP-1", {"mail", "web"});
    rule.workspace_axis = WorkspaceAxis::Horizontal;
    rule.layout.scrolling.default_extent_fraction = 0.8;
    config.output = {rule};
    WorkspaceConfig web = named("web");
    web.layout.mode = LayoutMode::Master;
    web.layout.struts.left = 40;
    web.layout.extent_presets = std::vector<double>{0.25, 0.75};
    web.layout.master.position = MasterPosition::Center;
    WorkspaceConfig second = indexed(2);
    second.layout.tabs.wrap_focus = false;
    config.workspace = {web, second};

    ResolvedWorkspaces resolved = resolveWorkspacesForOutput(config, kOutput);
    ASSERT_EQ(resolved.workspaces.size(), 2u);
    const ResolvedLayoutConfig& mail = resolved.workspaces[0].layout;
    const ResolvedLayoutConfig& webLayout = resolved.workspaces[1].layout;
    // No workspace rule fits mail, so its mode is the default one, while the output rule still
    // supplies the axis and the extent fraction.
    EXPECT_EQ(mail.mode, LayoutMode::Stacking);
    EXPECT_EQ(mail.scrollOrientation, 1);
    EXPECT_EQ(mail.defaultExtentFraction, 0.8);
    EXPECT_TRUE(mail.wrapFocus);
    EXPECT_EQ(webLayout.mode, LayoutMode::Master);
    EXPECT_EQ(webLayout.struts.left, 40);
    // Overrides go field by field: setting the left strut leaves the right one at its default.
    EXPECT_EQ(webLayout.struts.right, 0);
    EXPECT_EQ(webLayout.extentPresets, (std::vector<double>{0.25, 0.75}));
    EXPECT_EQ(webLayout.masterPosition, MasterPosition::Center);
    // Comes from the index rule, which adds to the name rule instead of replacing it.
    EXPECT_FALSE(webLayout.wrapFocus);
}

struct TargetCase {
    const char* name;
    std::vector<OutputRule> outputs;
    WorkspaceConfig rule;
    bool exists;
};

class WorkspaceRuleTargets : public ::testing::TestWithParam<TargetCase> {};

TEST_P(WorkspaceRuleTargets, Exist) {
    Config config;
    config.output = GetParam().outputs;
    EXPECT_EQ(workspaceRuleTargetExists(config, GetParam().rule), GetParam().exists);
}

// Without an output, an index exists up to 64, or further if a fixed count reaches it: 65 needs
// the output of 70. With a fixed output the rule has to fit its count or its names, and a name has
// no place in a count. Here the first rule with the output's name decides, so index 5 fails
// against 2 despite the later 9, whereas findOutputRule() takes the last connector rule.
INSTANTIATE_TEST_SUITE_P(
    Cases, WorkspaceRuleTargets,
    ::testing::ValuesIn(std::vector<TargetCase>{
        TargetCase{"index 64 anywhere", {}, indexed(64), true}, TargetCase{"index 65 anywhere", {}, indexed(65), false},
        TargetCase{"index 65 with an output of 70", {fixedCount("DP-1", 70)}, indexed(65), true},
        TargetCase{"a name anywhere", {}, named("web"), true},
        TargetCase{"no name, no index", {}, WorkspaceConfig{}, false},
        TargetCase{"index within a fixed count", {fixedCount("DP-1", 3)}, indexed(3, "dp-1"), true},
        TargetCase{"index past a fixed count", {fixedCount("DP-1", 3)}, indexed(4, "DP-1"), false},
        TargetCase{"a name among fixed names", {fixedNames("DP-1", {"a"})}, named("a", "DP-1"), true},
        TargetCase{"a name not among them", {fixedNames("DP-1", {"a"})}, named("b", "DP-1"), false},
        TargetCase{"a name against a count", {fixedCount("DP-1", 3)}, named("a", "DP-1"), false},
        TargetCase{"a dynamic output", {outputRule("DP-1")}, indexed(9, "DP-1"), true},
        TargetCase{"the first rule of a name decides",
                   {fixedCount("DP-1", 2), fixedCount("dp-1", 9)},
                   indexed(5, "DP-1"),
                   false}}),
    halvoren::test::CaseName{});

TEST(FixedWorkspaceOwners, OnlyAUniqueOwnerCounts) {
    Config config;
    config.output = {fixedCount("DP-1", 2), fixedCount("HDMI-A-1", 3)};
    // Both outputs have a slot 0, so neither is its unique owner.
    EXPECT_EQ(uniqueFixedWorkspaceOwner(config, 0), nullptr);
    // Slots count from 0, so slot 2 is the third workspace, which the output with a count of 2
    // lacks.
    EXPECT_EQ(uniqueFixedWorkspaceOwner(config, 2), &config.output[1]);
    EXPECT_EQ(uniqueFixedWorkspaceOwner(config, 3), nullptr);
    config.output.erase(config.output.begin());
    // With its rival gone, the remaining output owns slot 0 alone. The result points into
    // config.output, so it must be asked for again after the list changes.
    EXPECT_EQ(uniqueFixedWorkspaceOwner(config, 0), &config.output[0]);

    config.output = {fixedNames("DP-1", {"a", "b"}), fixedNames("HDMI-A-1", {"b"}), outputRule("eDP-1")};
    EXPECT_EQ(uniqueFixedWorkspaceOwner(config, "a"), &config.output[0]);
    // Claimed twice, b has no unique owner and gives the same null as c, which no output lists.
    EXPECT_EQ(uniqueFixedWorkspaceOwner(config, "b"), nullptr);
    EXPECT_EQ(uniqueFixedWorkspaceOwner(config, "c"), nullptr);
    // A list of names has slots as well: DP-1 has two and HDMI-A-1 one, so slot 1 belongs to DP-1.
    // The dynamic eDP-1 claims nothing.
    EXPECT_EQ(uniqueFixedWorkspaceOwner(config, uint64_t{1}), &config.output[0]);
}

} // namespace
