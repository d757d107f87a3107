// The opening plan of a window: scratchpad, launch override, drag, tiling
// and workspace, from its facts and its resolved opening rules.

#include "view/opening_plan.hpp"

namespace halvoren {

OpeningPlan planOpening(const OpeningFacts& facts, const ResolvedWindowRule& rule) {
    OpeningPlan plan;
    const bool rulePlaces = rule.defaultOutput || rule.defaultWorkspace;
    plan.launchOverridden = facts.launched && (rulePlaces || rule.defaultScratchpad);
    plan.followsLaunch = facts.launched && !plan.launchOverridden;
    // The rules' scratchpad, else the launch's unless the rules place or pin
    // the window elsewhere.
    if (rule.defaultScratchpad) {
        plan.scratchpadFrom = OpeningScratchpad::Rule;
        plan.scratchpad = *rule.defaultScratchpad;
    } else if (facts.launched && !rulePlaces && rule.defaultPinned != true && !facts.launchScratchpad.empty()) {
        plan.scratchpadFrom = OpeningScratchpad::Launch;
        plan.scratchpad = facts.launchScratchpad;
    }
    plan.dragged = facts.dragged;
    if (facts.passive || rule.defaultPinned == true)
        plan.tiledByRule = false;
    else if (rule.defaultFloating)
        plan.tiledByRule = !*rule.defaultFloating;
    else
        plan.tiledByRule = facts.looksTiled;
    plan.tiled = plan.tiledByRule && !facts.dragged;
    if (plan.launchOverridden)
        plan.workspace = OpeningWorkspace::ByRule;
    else if (facts.onWorkspace)
        plan.workspace = OpeningWorkspace::Current;
    else if (facts.launchWorkspace)
        plan.workspace = OpeningWorkspace::Launch;
    else
        plan.workspace = OpeningWorkspace::ByRule;
    return plan;
}

} // namespace halvoren
