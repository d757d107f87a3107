// Window rules that send a window into a scratchpad when it maps or its rules change.

#include "scratchpad/scratchpad_rules.hpp"

#include <string>

#include "config/rule_records.hpp"
#include "output/output.hpp"
#include "scratchpad/scratchpad_manager.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "workspace/rule_workspace_lookups.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

// A window taken in for the first time goes home to the workspace the rule
// puts it on, else to the one it is on; without either, to its output.
void firstHome(Server& server, View& view, const WindowRule& rule, bool placementNew,
               ScratchpadManager::AutomaticAdmission& context) {
    WorkspaceGroup* current = view.workspace ? view.workspace->group : nullptr;
    WorkspaceGroup* group = current;
    Workspace* workspace = view.workspace;
    if (placementNew) {
        group = windowRuleWorkspaceGroup(server, rule.defaultOutput, rule.defaultWorkspace, current);
        workspace = windowRuleWorkspace(server, group, rule.defaultOutput, rule.defaultWorkspace);
    }
    context.homeOutput = group ? &group->output : view.currentOutput();
    context.homeWorkspace = workspace;
}

} // namespace

bool applyScratchpadRule(Server& server, View& view, const WindowRule& rule, const ScratchpadRuleNovelty& novelty) {
    if (!server.scratchpads) return false;
    ScratchpadManager& manager = *server.scratchpads;
    const bool member = manager.contains(&view);
    std::string name;
    if (rule.defaultScratchpad && manager.hasScratchpad(*rule.defaultScratchpad))
        name = *rule.defaultScratchpad;
    else if (member)
        name = manager.nameFor(&view);
    const bool admit = member ? novelty.scratchpad || novelty.floating || novelty.placement : novelty.scratchpad;
    if (!admit || name.empty() || !view.mapped) return member;

    Output* current = view.currentOutput();
    ScratchpadManager::AutomaticAdmission context;
    if (member) {
        context.homeOutput = manager.restoreOutputFor(&view);
        if (!context.homeOutput) context.homeOutput = current;
        context.replaceHome = true;
    } else {
        firstHome(server, view, rule, novelty.placement, context);
    }
    context.refocusOutput = current;
    if (novelty.floating && rule.defaultFloating)
        context.tiled = !*rule.defaultFloating;
    else if (!member)
        context.tiled = view.pinned() ? view.pinnedFromTiled() : view.tiled;

    // Shown where the scratchpad already is, else where the pointer is.
    Output* output = manager.presentationOutput(name, server.outputFromWlr(server.preferredOutput()));
    if (const ScratchpadManager::Scratchpad* scratchpad = manager.findScratchpad(name);
        scratchpad && scratchpad->output)
        output = scratchpad->output;
    // Hiding the window on its way in moves the keyboard off it; a window
    // that had the keyboard gets it back once its scratchpad is up.
    const bool activated = view.foreignActivated();
    if (!manager.assignAutomatic(&view, name, output, context)) return member;
    if (novelty.scratchpad && rule.defaultFocused == true && manager.summon(name, context.homeOutput, &view) &&
        activated && server.focusManager)
        server.focusManager->focusView(&view, FocusReason::Startup);
    return true;
}

} // namespace halvoren
