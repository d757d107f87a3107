// Handlers of the actions that move the user's attention, a window, a column
// or a whole workspace to another output: the one in a direction, the next
// or previous in the spatial cycle, or one named in the argument. Several
// first try the same motion inside the workspace and reach for the output
// only at its edge.

#include <variant>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "keybinds/action_handlers.hpp"
#include "keybinds/action_support.hpp"
#include "keybinds/keybind.hpp"
#include "keybinds/workspace_moves.hpp"
#include "keybinds/workspace_selectors.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

// The lookups write their message into a local string; it reaches the
// caller only when the caller asked for one.
template <int Direction>
Output* outputInDirection(Server& server, std::string* error) {
    std::string message;
    // The lookup always gets a real string to write to; error is touched only when no output was
    // found.
    Output* found = adjacentOutput(server, Direction, &message);
    if (!found) setActionError(error, message);
    return found;
}

// Step is 1 for the next output and -1 for the previous one.
template <int Step>
Output* outputInCycle(Server& server, std::string* error) {
    std::string message;
    Output* found = cycledOutput(server, Step, &message);
    if (!found) setActionError(error, message);
    return found;
}

using OutputLookup = Output* (*)(Server&, std::string*);

// Null both when the output has no workspace group and when its group has no active workspace;
// callers must test for it.
Workspace* activeOf(Output& output) { return output.workspaceGroup ? output.workspaceGroup->active : nullptr; }

// The order matters. The cursor goes to the centre of the output first, then focus is settled
// there, and only then is the focused window read and the cursor possibly moved to it. Warping to
// the centre last would undo that final step. A failed lookup has already written its message.
bool focusOutput(Server& server, OutputLookup lookup, std::string* error) {
    Output* target = lookup(server, error);
    if (!target) return true;
    warpToOutputCenter(server, *target);
    server.focusManager->refocusExplicit(target);
    if (Workspace* workspace = activeOf(*target); workspace && workspace->focused)
        maybeWarpCursorToWindow(server, workspace->focused);
    return true;
}

// Step and Direction must describe the same motion, since one is used inside the workspace and the
// other between outputs: left is -1 with kLeft, down is 1 with kDown and Vertical true.
template <int Step, int Direction, bool Vertical>
bool actionFocusOrOutput(Server& server, const Keybind&, std::string* error) {
    Workspace* active = activeWorkspace(server);
    // While a scratchpad holds the focus, the motion inside the workspace is skipped and the
    // action goes straight to the neighbouring output.
    if (!scratchpadHoldsFocus(server) && active) {
        // A null view means there is no window further that way, which is what lets the action go
        // on to the output.
        View* view = Vertical ? active->focusVertical(Step) : active->focusAdjacent(Step);
        if (view) {
            focusFromAction(server, view);
            return true;
        }
    }
    return focusOutput(server, outputInDirection<Direction>, error);
}

// With the focus in a scratchpad this does nothing, yet returns true without a message, so the key
// is still consumed. The test comes before the lookup, so a missing output is not reported in that
// case either.
bool moveWindowToOutput(Server& server, OutputLookup lookup, std::string* error) {
    if (scratchpadHoldsFocus(server)) return true;
    if (Output* target = lookup(server, error)) moveFocusedWindowToOutput(server, *target, error);
    return true;
}

bool moveColumnToOutput(Server& server, OutputLookup lookup, std::string* error) {
    if (scratchpadHoldsFocus(server)) return true;
    Output* target = lookup(server, error);
    if (!target) return true;
    Workspace* workspace = activeOf(*target);
    // The column needs a workspace to land in, so an output without an active one is refused
    // before anything moves.
    if (!workspace) {
        setActionError(error, "output has no workspace");
        return true;
    }
    moveFocusedColumnToWorkspace(server, *workspace);
    return true;
}

// Tries the move inside the workspace first and crosses to the output only when that reports no
// movement. As in actionFocusOrOutput, Step and Direction have to agree.
template <int Step, int Direction>
bool actionMoveHorizontalOrOutput(Server& server, const Keybind&, std::string* error) {
    if (scratchpadHoldsFocus(server)) return true;
    if (Workspace* active = activeWorkspace(server)) {
        // A floating window moves by itself, a tiled one with its whole column. With no focused
        // window, floating is false and the column move is tried. Whichever was tried, a refusal
        // leads to moveColumnToOutput.
        const bool floating = active->focused && !active->focused->tiled;
        const bool moved = floating ? active->moveFocusedHorizontal(Step) : active->moveFocusedColumn(Step);
        if (moved) {
            maybeWarpCursorToWindow(server, active->focused);
            return true;
        }
    }
    return moveColumnToOutput(server, outputInDirection<Direction>, error);
}

// Unlike the horizontal form, this makes no choice between floating and tiled here:
// moveFocusedVertical is called for both, and its false result sends the column to the output
// above or below.
template <int Step, int Direction>
bool actionMoveVerticalOrOutput(Server& server, const Keybind&, std::string* error) {
    if (scratchpadHoldsFocus(server)) return true;
    if (Workspace* active = activeWorkspace(server); active && active->moveFocusedVertical(Step)) {
        maybeWarpCursorToWindow(server, active->focused);
        return true;
    }
    return moveColumnToOutput(server, outputInDirection<Direction>, error);
}

// Shared by the directional, cyclic and named transfers. It returns false only when transferTo
// fails; a missing workspace or group sets a message and returns true, and
// KeybindDispatcher::handleKey treats the two differently.
bool moveWorkspaceToOutput(Server& server, Workspace* workspace, Output& output, std::string* error) {
    if (!workspace || !output.workspaceGroup) {
        setActionError(error, "output has no workspace");
        return true;
    }
    WorkspaceGroup& target = *output.workspaceGroup;
    // A workspace already in the target's group needs no transfer. It returns before the focus and
    // cursor steps, so nothing visible changes.
    if (workspace->group == &target) return true;
    // The workspace arrives as the target's active one.
    if (!workspace->group->transferTo(*workspace, target, error)) return false;
    Workspace* moved = target.active;
    // The focused window of the arriving workspace takes the focus. An empty workspace has none,
    // so the focus is worked out again for the output instead.
    if (moved && moved->focused)
        server.focusManager->focusView(moved->focused, FocusReason::Directional);
    else
        server.focusManager->refocusExplicit(&output);
    // Comes after focusing, so the cursor ends at the centre of the output. focusOutput differs:
    // there a warp to the window may follow.
    warpToOutputCenter(server, output);
    return true;
}

// The workspace to move is read after the lookup and may be null; moveWorkspaceToOutput checks for
// that.
bool transferActiveWorkspace(Server& server, OutputLookup lookup, std::string* error) {
    Output* target = lookup(server, error);
    if (!target) return true;
    return moveWorkspaceToOutput(server, activeWorkspace(server), *target, error);
}

// One handler per output operation and lookup: the operation runs on the
// output the lookup finds.
using OutputOperation = bool (*)(Server&, OutputLookup, std::string*);

// Both template arguments are fixed at compile time, which leaves a function with the plain
// handler signature. For OutputFocusLeft the call becomes focusOutput(server,
// outputInDirection<kLeft>, error), and focusOutput runs the lookup itself when it needs it.
template <OutputOperation Operation, OutputLookup Lookup>
bool onOutput(Server& server, const Keybind&, std::string* error) {
    return Operation(server, Lookup, error);
}

bool actionWorkspaceMoveToNamedOutput(Server& server, const Keybind& binding, std::string* error) {
    const auto* arg = std::get_if<WorkspaceMoveToOutputArg>(&binding.argument);
    if (!arg) {
        setActionError(error, "action carries no workspace transfer target");
        return true;
    }
    Output* output = nullptr;
    // "current" is caught before the selector is resolved, so an output of that name cannot be
    // reached through this argument.
    if (arg->destination == "current") {
        output = currentOutput(server);
    } else {
        auto resolved = resolveOutputSelector(server, arg->destination);
        if (!resolved) {
            setActionError(error, resolved.error());
            return true;
        }
        output = *resolved;
    }
    // Both ways of choosing the output meet here, because currentOutput may also give null. The
    // compositor's own enabled flag and the one of the wlroots output must both be set, otherwise
    // the workspace would move to an output that shows nothing.
    if (!output || !output->enabled || !output->wlrOutput || !output->wlrOutput->enabled) {
        setActionError(error, "output is not available: " + arg->destination);
        return true;
    }
    Workspace* workspace = activeWorkspace(server);
    // The workspace in the argument is optional; without it the active workspace moves. A selector
    // that fails to resolve stops the action rather than falling back to the active one.
    if (arg->workspace) {
        auto resolved = resolveWorkspaceSelector(server, *arg->workspace);
        if (!resolved) {
            setActionError(error, resolved.error());
            return true;
        }
        workspace = *resolved;
    }
    return moveWorkspaceToOutput(server, workspace, *output, error);
}

// One bit per direction, with the same values as wlroots' enum wlr_direction. They are passed to
// adjacentOutput as they stand and must not be confused with Step, which is 1 or -1.
constexpr int kUp = 1, kDown = 2, kLeft = 4, kRight = 8;

// Each row must pair the action with matching template arguments; the compiler cannot notice a
// left action given kRight or a wrong sign of Step.
constexpr ActionSlot kOutputFocusActions[] = {
    {KeybindAction::OutputFocusLeft, onOutput<focusOutput, outputInDirection<kLeft>>},
    {KeybindAction::OutputFocusRight, onOutput<focusOutput, outputInDirection<kRight>>},
    {KeybindAction::OutputFocusUp, onOutput<focusOutput, outputInDirection<kUp>>},
    {KeybindAction::OutputFocusDown, onOutput<focusOutput, outputInDirection<kDown>>},
    {KeybindAction::OutputFocusNext, onOutput<focusOutput, outputInCycle<1>>},
    {KeybindAction::OutputFocusPrevious, onOutput<focusOutput, outputInCycle<-1>>},
    {KeybindAction::WindowFocusOrOutputLeft, actionFocusOrOutput<-1, kLeft, false>},
    {KeybindAction::WindowFocusOrOutputRight, actionFocusOrOutput<1, kRight, false>},
    {KeybindAction::WindowFocusOrOutputUp, actionFocusOrOutput<-1, kUp, true>},
    {KeybindAction::WindowFocusOrOutputDown, actionFocusOrOutput<1, kDown, true>},
    {KeybindAction::WindowMoveToOutputLeft, onOutput<moveWindowToOutput, outputInDirection<kLeft>>},
    {KeybindAction::WindowMoveToOutputRight, onOutput<moveWindowToOutput, outputInDirection<kRight>>},
    {KeybindAction::WindowMoveToOutputUp, onOutput<moveWindowToOutput, outputInDirection<kUp>>},
    {KeybindAction::WindowMoveToOutputDown, onOutput<moveWindowToOutput, outputInDirection<kDown>>},
    {KeybindAction::WindowMoveToOutputNext, onOutput<moveWindowToOutput, outputInCycle<1>>},
    {KeybindAction::WindowMoveToOutputPrevious, onOutput<moveWindowToOutput, outputInCycle<-1>>},
    {KeybindAction::ColumnMoveToOutputLeft, onOutput<moveColumnToOutput, outputInDirection<kLeft>>},
    {KeybindAction::ColumnMoveToOutputRight, onOutput<moveColumnToOutput, outputInDirection<kRight>>},
    {KeybindAction::ColumnMoveToOutputUp, onOutput<moveColumnToOutput, outputInDirection<kUp>>},
    {KeybindAction::ColumnMoveToOutputDown, onOutput<moveColumnToOutput, outputInDirection<kDown>>},
    {KeybindAction::WindowMoveOrOutputLeft, actionMoveHorizontalOrOutput<-1, kLeft>},
    {KeybindAction::WindowMoveOrOutputRight, actionMoveHorizontalOrOutput<1, kRight>},
    {KeybindAction::WindowMoveOrOutputUp, actionMoveVerticalOrOutput<-1, kUp>},
    {KeybindAction::WindowMoveOrOutputDown, actionMoveVerticalOrOutput<1, kDown>},
    {KeybindAction::WorkspaceMoveToOutputLeft, onOutput<transferActiveWorkspace, outputInDirection<kLeft>>},
    {KeybindAction::WorkspaceMoveToOutputRight, onOutput<transferActiveWorkspace, outputInDirection<kRight>>},
    {KeybindAction::WorkspaceMoveToOutputUp, onOutput<transferActiveWorkspace, outputInDirection<kUp>>},
    {KeybindAction::WorkspaceMoveToOutputDown, onOutput<transferActiveWorkspace, outputInDirection<kDown>>},
    {KeybindAction::WorkspaceMoveToOutputNext, onOutput<transferActiveWorkspace, outputInCycle<1>>},
    {KeybindAction::WorkspaceMoveToOutputPrevious, onOutput<transferActiveWorkspace, outputInCycle<-1>>},
    {KeybindAction::WorkspaceMoveToOutput, actionWorkspaceMoveToNamedOutput},
};

} // namespace

void registerOutputFocusActions(ActionHandlerTable& table) { table.add(kOutputFocusActions); }

} // namespace halvoren
