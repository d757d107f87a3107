// Handlers of the workspace actions: switching, reordering and re-laying
// workspaces, and sending the focused window or column to a chosen or
// neighbouring workspace of the same output.

#include <algorithm>
#include <array>
#include <variant>

#include "input/cursor.hpp"
#include "keybinds/action_handlers.hpp"
#include "keybinds/action_support.hpp"
#include "keybinds/keybind.hpp"
#include "keybinds/window_state_actions.hpp"
#include "keybinds/workspace_moves.hpp"
#include "keybinds/workspace_selectors.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "view/view_registry.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

// Resolves the workspace an action aims at, then selects, reorders or re-lays it, or sends a
// window or column there. The target comes from the binding's selector, from the group's previous
// workspace, or from a step of 1 or -1 off the active index. Templates over the step or the action
// give each direction its own entry in the table at the end. Every handler returns true; a missing
// or unresolved selector shows only in the error text. This array is the layout order used when a
// binding lists none.
constexpr std::array kFullCycle = {LayoutMode::Scrolling, LayoutMode::Dwindle, LayoutMode::Master,
                                   LayoutMode::Stacking};

// The window a move-to-workspace acts on when nothing scratchpad-like holds
// focus: the most recently focused one shown on some output, a member of a
// scratchpad shown on another output among them (the move restores it).
View* recentShownWindow(Server& server) {
    for (const auto& entry : server.views->entries()) {
        // Dialogs are passed over so that the move is given a placement root. The entries run from
        // the most recently focused, so the first reachable root is the answer.
        if (!ViewRegistry::isPlacementRoot(entry)) continue;
        View* view = entry.get();
        if (view->reachable()) return view;
    }
    return nullptr;
}

// The pointer is moved only when the workspace belongs to an output other than the current one; a
// switch on the same output leaves it where it is.
void selectWorkspace(Server& server, Workspace& workspace) {
    WorkspaceGroup& group = *workspace.group;
    group.select(&workspace);
    if (&group.output != currentOutput(server)) warpToOutputCenter(server, group.output);
}

// One body serves four actions. The window and column moves are compiled in by `if constexpr`, and
// a plain switch goes straight from resolving the selector to selectWorkspace.
template <KeybindAction Action>
bool actionWorkspace(Server& server, const Keybind& binding, std::string* error) {
    const auto* arg = std::get_if<WorkspaceArg>(&binding.argument);
    if (!arg) {
        setActionError(error, "action carries no workspace selector");
        return true;
    }
    auto resolved = resolveWorkspaceSelector(server, *arg);
    if (!resolved) {
        setActionError(error, resolved.error());
        return true;
    }
    Workspace& target = **resolved;
    if constexpr (Action == KeybindAction::WindowMoveToWorkspace ||
                  Action == KeybindAction::WindowMoveToWorkspaceSilent) {
        constexpr bool follow = Action == KeybindAction::WindowMoveToWorkspace;
        // The focused scratchpad window has priority over workspace windows, and its placement
        // root is what moves.
        if (View* scratch = focusedScratchpadWindow(server)) {
            moveViewToWorkspace(server, *scratch->placementRoot(), target, follow);
            return true;
        }
        // A scratchpad can hold focus without yielding a focused window; stopping here keeps the
        // action from moving some workspace window instead.
        if (scratchpadHoldsFocus(server)) return true;
        if (View* window = recentShownWindow(server)) {
            moveViewToWorkspace(server, *window, target, follow);
            return true;
        }
        // With no window to move, the following variant still switches to the target, while the
        // silent one leaves everything as it is.
        if constexpr (!follow) return true;
    } else if constexpr (Action == KeybindAction::ColumnMoveToWorkspace) {
        moveFocusedColumnToWorkspace(server, target);
        return true;
    }
    selectWorkspace(server, target);
    return true;
}

template <int Step>
bool actionWorkspaceAdjacent(Server& server, const Keybind&, std::string*) {
    Workspace* active = activeWorkspace(server);
    if (!active) return true;
    WorkspaceGroup& group = *active->group;
    Workspace* target = stepWorkspace(group, active->index, Step);
    // A null target or the workspace already active means there is nowhere to step, so nothing is
    // selected.
    if (target && target != group.active) group.select(target);
    return true;
}

bool actionWorkspaceFocusLast(Server& server, const Keybind&, std::string*) {
    Workspace* active = activeWorkspace(server);
    if (!active || !active->group->previous || active->group->previous == active) return true;
    WorkspaceGroup& group = *active->group;
    group.select(group.previous);
    // group.active is read after the select, so the pointer goes to the focused window of the
    // workspace just entered, if it has one.
    if (group.active && group.active->focused) maybeWarpCursorToWindow(server, group.active->focused);
    return true;
}

template <int Step>
bool actionWorkspaceMove(Server& server, const Keybind&, std::string*) {
    if (Workspace* active = activeWorkspace(server)) active->group->moveActiveWorkspace(Step);
    return true;
}

// An explicit mode in the argument wins over the cycle. Otherwise the layout after the current one
// is taken: with the full cycle Dwindle leads to Master, and Stacking, the last, back to
// Scrolling.
bool actionWorkspaceSetLayout(Server& server, const Keybind& binding, std::string*) {
    Workspace* workspace = activeWorkspace(server);
    const auto* arg = std::get_if<LayoutModeArg>(&binding.argument);
    if (!workspace || !arg) return true;
    const LayoutMode current = workspace->mode;
    const std::span<const LayoutMode> cycle =
        arg->cycle.empty() ? std::span<const LayoutMode>(kFullCycle) : std::span<const LayoutMode>(arg->cycle);
    // A layout missing from the cycle starts it from the front. front() is valid because an empty
    // list was replaced by the full cycle.
    auto at = std::find(cycle.begin(), cycle.end(), current);
    const LayoutMode next = at == cycle.end() || at + 1 == cycle.end() ? cycle.front() : *(at + 1);
    const LayoutMode target = arg->mode.value_or(next);
    // Also ends a cycle whose only entry is the current layout, so no override is set when nothing
    // changes.
    if (target == current) return true;
    workspace->overrideLayoutMode(target);
    // A resize grab of the old layout ends here.
    if (server.cursor) server.cursor->cancelStaleTiledResize();
    return true;
}

bool actionWorkspaceToggleShowDesktop(Server& server, const Keybind&, std::string*) {
    if (Workspace* workspace = activeWorkspace(server)) workspace->toggleShowDesktop();
    return true;
}

// Moves focus within the workspace first and changes workspace only when focusVertical finds no
// window. While a scratchpad holds focus the first part is skipped and the step goes straight to
// the workspace.
template <int Step>
bool actionFocusVerticalOrWorkspace(Server& server, const Keybind&, std::string*) {
    Workspace* active = activeWorkspace(server);
    if (!scratchpadHoldsFocus(server) && active) {
        if (View* view = active->focusVertical(Step)) {
            focusFromAction(server, view);
            return true;
        }
    }
    if (!active) return true;
    WorkspaceGroup& group = *active->group;
    // This step never wraps.
    if (Step < 0 && active->index == 0) return true;
    // With a step of -1 the index is at least 1 here, so the sum cannot fall below 0: index 2
    // gives 1. A null answer leaves the workspace unchanged.
    Workspace* target = group.workspaceAt(active->index + Step);
    if (!target || target == group.active) return true;
    group.select(target);
    if (group.active && group.active->focused) maybeWarpCursorToWindow(server, group.active->focused);
    return true;
}

template <int Step>
bool actionMoveVerticalOrWorkspace(Server& server, const Keybind&, std::string*) {
    Workspace* active = activeWorkspace(server);
    if (scratchpadHoldsFocus(server) || !active) return true;
    // True means the window moved inside its workspace and the action is done; only otherwise is
    // it sent to the neighbouring workspace, with the user following.
    if (active->moveFocusedVertical(Step)) return true;
    Workspace* target = stepWorkspace(*active->group, active->index, Step);
    Workspace* source = windowActionWorkspace(server);
    if (target && target != active && source && source->focused)
        moveViewToWorkspace(server, *source->focused, *target, true);
    return true;
}

// The step is counted from `base`: the active workspace of the output a focused scratchpad window
// is on, or else the active workspace. From index 1, a step of 1 asks for the workspace after it
// on that same output.
template <int Step, bool Follow>
bool actionWindowMoveToWorkspaceAdjacent(Server& server, const Keybind&, std::string*) {
    Workspace* base = nullptr;
    View* window = nullptr;
    if (View* scratch = focusedScratchpadWindow(server)) {
        Output* output = scratch->placementRoot()->currentOutput();
        if (!output || !output->workspaceGroup) return true;
        base = output->workspaceGroup->active;
        window = scratch->placementRoot();
    } else {
        if (scratchpadHoldsFocus(server)) return true;
        base = activeWorkspace(server);
    }
    if (!base) return true;
    Workspace* target = stepWorkspace(*base->group, base->index, Step);
    if (!target || target == base) return true;
    // `window` is already set for a scratchpad; otherwise it is the workspace's focused window,
    // which may be null, and then nothing moves.
    if (!window) {
        Workspace* source = windowActionWorkspace(server);
        window = source ? source->focused : nullptr;
    }
    if (window) moveViewToWorkspace(server, *window, *target, Follow);
    return true;
}

// Columns exist on workspaces only, so a focused scratchpad ends the action before any step is
// taken.
template <int Step>
bool actionColumnMoveToWorkspaceAdjacent(Server& server, const Keybind&, std::string*) {
    Workspace* active = activeWorkspace(server);
    if (scratchpadHoldsFocus(server) || !active) return true;
    Workspace* target = stepWorkspace(*active->group, active->index, Step);
    if (target && target != active) moveFocusedColumnToWorkspace(server, *target);
    return true;
}

// The first four entries share actionWorkspace. In the window moves between neighbours the second
// template argument separates following from silent.
constexpr ActionSlot kWorkspaceActions[] = {
    {KeybindAction::WorkspaceSwitch, actionWorkspace<KeybindAction::WorkspaceSwitch>},
    {KeybindAction::WindowMoveToWorkspace, actionWorkspace<KeybindAction::WindowMoveToWorkspace>},
    {KeybindAction::WindowMoveToWorkspaceSilent, actionWorkspace<KeybindAction::WindowMoveToWorkspaceSilent>},
    {KeybindAction::ColumnMoveToWorkspace, actionWorkspace<KeybindAction::ColumnMoveToWorkspace>},
    {KeybindAction::WorkspaceNext, actionWorkspaceAdjacent<1>},
    {KeybindAction::WorkspacePrevious, actionWorkspaceAdjacent<-1>},
    {KeybindAction::WorkspaceFocusLast, actionWorkspaceFocusLast},
    {KeybindAction::WorkspaceMoveDown, actionWorkspaceMove<1>},
    {KeybindAction::WorkspaceMoveUp, actionWorkspaceMove<-1>},
    {KeybindAction::WorkspaceSetLayout, actionWorkspaceSetLayout},
    {KeybindAction::WorkspaceToggleShowDesktop, actionWorkspaceToggleShowDesktop},
    {KeybindAction::WindowFocusOrWorkspaceDown, actionFocusVerticalOrWorkspace<1>},
    {KeybindAction::WindowFocusOrWorkspaceUp, actionFocusVerticalOrWorkspace<-1>},
    {KeybindAction::WindowMoveOrWorkspaceDown, actionMoveVerticalOrWorkspace<1>},
    {KeybindAction::WindowMoveOrWorkspaceUp, actionMoveVerticalOrWorkspace<-1>},
    {KeybindAction::WindowMoveToWorkspaceNext, actionWindowMoveToWorkspaceAdjacent<1, true>},
    {KeybindAction::WindowMoveToWorkspacePrevious, actionWindowMoveToWorkspaceAdjacent<-1, true>},
    {KeybindAction::WindowMoveToWorkspaceSilentNext, actionWindowMoveToWorkspaceAdjacent<1, false>},
    {KeybindAction::WindowMoveToWorkspaceSilentPrevious, actionWindowMoveToWorkspaceAdjacent<-1, false>},
    {KeybindAction::ColumnMoveToWorkspaceNext, actionColumnMoveToWorkspaceAdjacent<1>},
    {KeybindAction::ColumnMoveToWorkspacePrevious, actionColumnMoveToWorkspaceAdjacent<-1>},
};

} // namespace

void registerWorkspaceActions(ActionHandlerTable& table) { table.add(kWorkspaceActions); }

} // namespace halvoren
