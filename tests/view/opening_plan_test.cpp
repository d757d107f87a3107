// The opening plan of a window: which scratchpad it asks for, whether a
// rule wins over its launch, whether it tiles and which workspace takes it,
// for the combinations of launch, rules, drag and looks.

#include <gtest/gtest.h>

#include <string>

#include "view/opening_plan.hpp"

using namespace halvoren;

namespace {

// Runs planOpening over a table of named rows and compares the plan it returns, field by field,
// with what the row expects. A row's input is a set of facts from facts() and a rule from rule(),
// which hands a fresh ResolvedWindowRule to one small setter. Rows are filled by position, so the
// order of the fields here must match the order of the values in the table.
struct PlanCase {
    const char* name;
    OpeningFacts facts;
    ResolvedWindowRule rule;
    // From here down the fields are expected answers; the two above are the input.
    OpeningScratchpad scratchpadFrom;
    const char* scratchpad;
    // Only a launched window can have this set. In the launched rows followsLaunch is its
    // opposite; without a launch both are false.
    bool launchOverridden;
    bool followsLaunch;
    // Differs from tiled in the drag row alone: the rule says tiled, yet the dragged window
    // floats.
    bool tiledByRule;
    bool tiled;
    OpeningWorkspace workspace;
};

// The defaults describe an ordinary window, so a row for odd looks has to spell out dragged and
// passive first.
OpeningFacts facts(bool launched, const char* launchScratchpad, bool onWorkspace, bool launchWorkspace,
                   bool dragged = false, bool passive = false, bool looksTiled = true) {
    OpeningFacts f;
    f.launched = launched;
    f.launchScratchpad = launchScratchpad;
    f.onWorkspace = onWorkspace;
    f.launchWorkspace = launchWorkspace;
    f.dragged = dragged;
    f.passive = passive;
    f.looksTiled = looksTiled;
    return f;
}

ResolvedWindowRule rule(void (*set)(ResolvedWindowRule&)) {
    ResolvedWindowRule r;
    set(r);
    return r;
}

void none(ResolvedWindowRule&) {}
void toScratchpad(ResolvedWindowRule& r) { r.defaultScratchpad = "notes"; }
// Its row is already on a workspace and still expects ByRule, while the scratchpad rule without a
// launch leaves such a window on Current.
void toOutput(ResolvedWindowRule& r) { r.defaultOutput = "HEADLESS-2"; }
// A default selector is enough here, as the row only needs the rule to have a workspace set.
void toWorkspace(ResolvedWindowRule& r) { r.defaultWorkspace = WorkspaceSelector{}; }
void pinnedByRule(ResolvedWindowRule& r) { r.defaultPinned = true; }
void floatingByRule(ResolvedWindowRule& r) { r.defaultFloating = true; }
// An explicit false is not the same as unset: with looksTiled false, this setter gives a tiled
// window and none() a floating one.
void tiledByRuleSet(ResolvedWindowRule& r) { r.defaultFloating = false; }

using S = OpeningScratchpad;
using W = OpeningWorkspace;

TEST(OpeningPlan, AnswersWhereAWindowOpensFromItsFactsAndRules) {
    const PlanCase cases[] = {
        {"a plain window", facts(false, "", false, false), rule(none), S::None, "", false, false, true, true,
         W::ByRule},
        {"mapped again on its workspace", facts(false, "", true, false), rule(none), S::None, "", false, false, true,
         true, W::Current},
        {"launched onto a workspace", facts(true, "", false, true), rule(none), S::None, "", false, true, true, true,
         W::Launch},
        {"launched, the workspace gone", facts(true, "", false, false), rule(none), S::None, "", false, true, true,
         true, W::ByRule},
        {"launched from a scratchpad", facts(true, "term", false, true), rule(none), S::Launch, "term", false, true,
         true, true, W::Launch},
        {"a scratchpad rule wins over the launch", facts(true, "term", false, true), rule(toScratchpad), S::Rule,
         "notes", true, false, true, true, W::ByRule},
        {"an output rule wins over the launch", facts(true, "term", true, true), rule(toOutput), S::None, "", true,
         false, true, true, W::ByRule},
        {"a workspace rule wins over the launch", facts(true, "term", false, true), rule(toWorkspace), S::None, "",
         true, false, true, true, W::ByRule},
        {"a pinning rule keeps it from the launch's scratchpad", facts(true, "term", false, true), rule(pinnedByRule),
         S::None, "", false, true, false, false, W::Launch},
        {"a scratchpad rule without a launch", facts(false, "", true, false), rule(toScratchpad), S::Rule, "notes",
         false, false, true, true, W::Current},
        {"the launch's scratchpad is forgotten once the launch is over", facts(false, "term", false, false),
         rule(none), S::None, "", false, false, true, true, W::ByRule},
        {"a client's drag floats it", facts(false, "", false, false, true), rule(tiledByRuleSet), S::None, "", false,
         false, true, false, W::ByRule},
        {"a floating rule", facts(false, "", false, false), rule(floatingByRule), S::None, "", false, false, false,
         false, W::ByRule},
        {"a tiling rule over its looks", facts(false, "", false, false, false, false, false), rule(tiledByRuleSet),
         S::None, "", false, false, true, true, W::ByRule},
        {"it looks like a dialog", facts(false, "", false, false, false, false, false), rule(none), S::None, "",
         false, false, false, false, W::ByRule},
        {"a passive X11 utility stays put", facts(false, "", false, false, false, true), rule(tiledByRuleSet),
         S::None, "", false, false, false, false, W::ByRule},
    };
    for (const PlanCase& c : cases) {
        // The rows share the checks below, so the name tells which row failed.
        SCOPED_TRACE(c.name);
        const OpeningPlan plan = planOpening(c.facts, c.rule);
        EXPECT_EQ(plan.scratchpadFrom, c.scratchpadFrom);
        EXPECT_EQ(plan.scratchpad, std::string(c.scratchpad));
        EXPECT_EQ(plan.launchOverridden, c.launchOverridden);
        EXPECT_EQ(plan.followsLaunch, c.followsLaunch);
        // Has no column of its own: the plan must pass the fact on unchanged.
        EXPECT_EQ(plan.dragged, c.facts.dragged);
        EXPECT_EQ(plan.tiledByRule, c.tiledByRule);
        EXPECT_EQ(plan.tiled, c.tiled);
        EXPECT_EQ(plan.workspace, c.workspace);
    }
}

} // namespace
