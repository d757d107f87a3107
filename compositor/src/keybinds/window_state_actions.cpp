// Handlers of the actions that change a window's state: closing and killing
// it, minimizing and restoring, maximizing, fullscreen, floating, pinning,
// centring, moving a floating window and its snap regions, focus by id.

#include "keybinds/window_state_actions.hpp"

#include <cerrno>
#include <cstring>
#include <variant>

#include <signal.h>
#include <unistd.h>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_ext_foreign_toplevel_list_v1.h>
}

#include "input/cursor.hpp"
#include "keybinds/action_handlers.hpp"
#include "keybinds/action_support.hpp"
#include "keybinds/keybind.hpp"
#include "scratchpad/scratchpad_manager.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "view/view_registry.hpp"
#include "workspace/workspace.hpp"

namespace halvoren {

// Finds the window an action means and changes its state through the View, its Workspace, the
// focus manager or the scratchpads. Lookups answer in three ways: an unexpected value for an
// unknown id, a null pointer when nothing is focused, or the window, so handlers test the result
// first and the pointer second. Handlers without an id often try the focused scratchpad window
// before they turn to the active workspace. The table at the end binds each handler to its action.
std::expected<View*, std::string> viewByForeignIdentifier(Server& server, std::string_view windowId) {
    for (const auto& entry : server.views->entries()) {
        View* view = entry.get();
        if (!view || !view->mapped || !view->extForeignHandle || !view->extForeignHandle->identifier) continue;
        if (view->foreignId() == windowId) return view;
    }
    return std::unexpected("unknown window: " + std::string(windowId));
}

// Null is a successful result here, so a caller has to check the pointer even after the expected
// tests true. Only an id that matches no window gives the error.
std::expected<View*, std::string> placementTarget(Server& server, std::string_view windowId) {
    if (windowId.empty()) {
        View* focused = focusedWindow(server);
        return focused ? focused->placementRoot() : nullptr;
    }
    std::expected<View*, std::string> found = viewByForeignIdentifier(server, windowId);
    if (!found) return found;
    return (*found)->placementRoot();
}

// Null means either that a scratchpad holds focus or that there is no active workspace; callers
// treat both as nothing to act on.
Workspace* windowActionWorkspace(Server& server) {
    if (scratchpadHoldsFocus(server)) return nullptr;
    return activeWorkspace(server);
}

namespace {

// The id a binding names; empty when it names none.
std::string_view windowIdOf(const Keybind& binding) {
    // The returned view points into the binding's argument, so it must not outlive the binding.
    const auto* arg = std::get_if<WindowIdArg>(&binding.argument);
    return arg ? std::string_view(arg->window) : std::string_view();
}

// The window itself, not its placement root: a dialog stays a dialog.
std::expected<View*, std::string> exactWindow(Server& server, const Keybind& binding) {
    const std::string_view id = windowIdOf(binding);
    if (id.empty()) return focusedWindow(server);
    return viewByForeignIdentifier(server, id);
}

// Null tells the toggles below to work on the active workspace instead. A focused dialog of a
// scratchpad window resolves to its placement root.
View* scratchpadRoot(Server& server) {
    View* view = focusedScratchpadWindow(server);
    return view ? view->placementRoot() : nullptr;
}

// Yields the focused window itself rather than its placement root, and null when a scratchpad
// holds focus or the focused window is not mapped.
View* workspaceFocusedWindow(Server& server) {
    Workspace* workspace = windowActionWorkspace(server);
    return workspace && workspace->focused && workspace->focused->mapped ? workspace->focused : nullptr;
}

// An unknown id returns false with an error; with no id and nothing focused the action succeeds
// without doing anything.
bool actionWindowClose(Server& server, const Keybind& binding, std::string* error) {
    std::expected<View*, std::string> target = exactWindow(server, binding);
    if (!target) {
        setActionError(error, target.error());
        return false;
    }
    if (*target) (*target)->requestClose();
    return true;
}

bool actionWindowKill(Server& server, const Keybind& binding, std::string* error) {
    std::expected<View*, std::string> target = exactWindow(server, binding);
    if (!target) {
        setActionError(error, target.error());
        return true;
    }
    if (!*target) return true;
    const int pid = (*target)->pid();
    // kill() gives small and negative pids a wider meaning: 0 signals the caller's own process
    // group and -1 every process it may signal, while 1 is init. The compositor's own pid is
    // refused too, since SIGKILL would end the session.
    if (pid < 2 || pid == getpid()) {
        setActionError(error, "window has no killable client process");
    } else if (kill(pid, SIGKILL) != 0) {
        setActionError(error, std::string("failed to kill window process: ") + std::strerror(errno));
    }
    return true;
}

// Works on the placement root, so minimizing from a dialog takes the window it belongs to. A
// window that is already minimized is left alone without an error.
bool actionWindowMinimize(Server& server, const Keybind& binding, std::string* error) {
    std::expected<View*, std::string> target = placementTarget(server, windowIdOf(binding));
    if (!target) {
        setActionError(error, target.error());
        return true;
    }
    View* view = *target;
    if (!view || view->minimized) return true;
    // Two separate refusals: minimizable() rules out windows of the wrong kind, and
    // requestMinimize() can still refuse because of what the window is doing now. Each has its own
    // text.
    if (!view->minimizable()) {
        setActionError(error, "window-minimize needs a floating, unpinned window on a workspace");
    } else if (!view->requestMinimize()) {
        setActionError(error, "window-minimize cannot hide a fullscreen window or one being moved or resized");
    }
    return true;
}

bool actionWindowRestoreMinimized(Server& server, const Keybind&, std::string*) {
    Workspace* workspace = activeWorkspace(server);
    if (!workspace) return true;
    // The highest minimizeSerial wins: among minimized windows with serials 3, 7 and 5 the one
    // with 7 is chosen. Only the active workspace is searched, and unmapped windows are passed
    // over.
    View* latest = nullptr;
    for (View* view : workspace->views)
        if (view->mapped && view->minimized && (!latest || view->minimizeSerial > latest->minimizeSerial))
            latest = view;
    if (!latest) return true;
    // The window is handed to focusView still marked minimized; this handler makes no restore call
    // of its own.
    server.focusManager->focusView(latest, FocusReason::ForeignActivation);
    maybeWarpCursorToWindow(server, latest);
    return true;
}

bool actionToggleMaximize(Server& server, const Keybind&, std::string*) {
    if (View* root = scratchpadRoot(server)) {
        // Maximized-to-edges is left before the plain maximize is toggled, so the two are not
        // stacked. The toggle is skipped when fullscreen is scheduled, though leaving the edges
        // still happens.
        if (root->maximizedToEdges) root->setMaximizedToEdges(false, View::Transition::Animated);
        if (!root->scheduledFullscreen()) root->toggleMaximized();
        return true;
    }
    // On a workspace the same action toggles the full width of the focused window instead of a
    // maximized state.
    if (Workspace* workspace = activeWorkspace(server)) workspace->toggleFocusedFullWidth();
    return true;
}

bool actionToggleMaximizeToEdges(Server& server, const Keybind&, std::string*) {
    if (View* root = scratchpadRoot(server)) {
        root->toggleMaximizedToEdges();
        return true;
    }
    if (Workspace* workspace = activeWorkspace(server)) workspace->toggleFocusedMaximizedToEdges();
    return true;
}

bool actionToggleFullscreen(Server& server, const Keybind&, std::string*) {
    if (View* root = scratchpadRoot(server)) {
        root->toggleFullscreen();
        return true;
    }
    // The toggle is an argument of the call, so it runs first and its result tells the hover
    // invalidation what happened.
    if (Workspace* workspace = activeWorkspace(server))
        invalidateHoverFocusAfterSceneChange(server, workspace->toggleFocusedFullscreen());
    return true;
}

// Shared by both paths of the toggle, the window named by id and the focused one.
constexpr std::string_view kFloatingNeedsTiling = "window-toggle-floating needs a tiling layout";

// With an id the layout that counts is that of the window's own workspace, which need not be the
// active one; without an id it is the active workspace's.
bool actionToggleFloating(Server& server, const Keybind& binding, std::string* error) {
    const std::string_view id = windowIdOf(binding);
    if (!id.empty()) {
        std::expected<View*, std::string> target = placementTarget(server, id);
        if (!target) {
            setActionError(error, target.error());
            return false;
        }
        View* view = *target;
        if (!view) return true;
        // A window without a workspace passes this check, since no stacking layout applies to it.
        const Workspace* home = view->placementRoot()->workspace;
        if (home && home->mode == LayoutMode::Stacking) {
            setActionError(error, kFloatingNeedsTiling);
            return true;
        }
        // Focus::Keep is passed because the window was named by id and may not be the focused one.
        view->toggleFloating(View::Focus::Keep);
        return true;
    }
    // Without an id a focused scratchpad window is not toggled; the action ends quietly.
    if (scratchpadHoldsFocus(server)) return true;
    Workspace* workspace = activeWorkspace(server);
    if (!workspace) return true;
    if (workspace->mode == LayoutMode::Stacking) {
        setActionError(error, kFloatingNeedsTiling);
        return true;
    }
    workspace->toggleFocusedFloating();
    return true;
}

bool actionTogglePinned(Server& server, const Keybind&, std::string*) {
    if (scratchpadHoldsFocus(server)) return true;
    // The pin is toggled on the placement root, so using it from a dialog affects the window the
    // dialog belongs to.
    if (View* view = focusedWindow(server)) view->placementRoot()->togglePinned();
    return true;
}

// A scratchpad window is centred through its placement root, a workspace window directly, even if
// it is a dialog.
bool actionWindowCenter(Server& server, const Keybind&, std::string*) {
    if (View* root = scratchpadRoot(server)) {
        root->centerFloating();
        return true;
    }
    if (View* view = workspaceFocusedWindow(server)) view->centerFloating();
    return true;
}

// The move actions share their frame: the argument's kind, the target and
// the error texts; the operation does nothing to a window that is not a
// mapped floating one.
template <typename Arg, typename Move>
bool moveFloating(Server& server, const Keybind& binding, std::string* error, Move move) {
    // A binding whose argument is of another kind does nothing and reports no error.
    const auto* arg = std::get_if<Arg>(&binding.argument);
    if (!arg) return true;
    // An empty window id in the argument means the focused window, a scratchpad one included,
    // because placementTarget does not ask who holds focus.
    std::expected<View*, std::string> target = placementTarget(server, arg->window);
    if (!target) {
        setActionError(error, target.error());
        return true;
    }
    if (!*target) {
        setActionError(error, "no focused window");
        return true;
    }
    move(**target, *arg);
    return true;
}

bool actionWindowMoveTo(Server& server, const Keybind& binding, std::string* error) {
    return moveFloating<WindowMoveToArg>(server, binding, error, [](View& view, const WindowMoveToArg& arg) {
        view.moveFloatingTo(FloatingAnchor{arg.x, arg.y, arg.anchor});
    });
}

// Shifts by an offset from the window's present place, where the move above passes a position
// together with the anchor it refers to.
bool actionWindowMoveBy(Server& server, const Keybind& binding, std::string* error) {
    return moveFloating<WindowMoveByArg>(
        server, binding, error, [](View& view, const WindowMoveByArg& arg) { view.moveFloatingBy(arg.dx, arg.dy); });
}

bool actionWindowSetRegion(Server& server, const Keybind& binding, std::string* error) {
    View* view = workspaceFocusedWindow(server);
    const Workspace* home = view ? view->placementRoot()->workspace : nullptr;
    // The layout is read from the placement root's workspace, but `tiled` and the region belong to
    // the focused window itself. `home` is null when there is no window or its root has no
    // workspace, so the mode is read only after both tests.
    if (!view || view->tiled || !home || home->mode != LayoutMode::Stacking) {
        setActionError(error, "window-set-region needs a floating window in the stacking layout");
        return true;
    }
    const auto* arg = std::get_if<WindowRegionArg>(&binding.argument);
    // A missing region argument and a refused placement end in the same error below.
    if (arg && view->setRegion(arg->region, std::nullopt)) return true;
    setActionError(error,
                   "window-set-region: the window cannot fit that region or its current state prevents placement");
    return true;
}

bool actionWindowClearRegion(Server& server, const Keybind&, std::string*) {
    if (View* view = workspaceFocusedWindow(server)) view->clearRegion(true);
    return true;
}

// Warp chooses what the pointer does after focusing: true sends it to the window whenever there is
// a cursor, false leaves the decision to maybeWarpCursorToWindow.
template <bool Warp>
bool actionWindowFocusId(Server& server, const Keybind& binding, std::string* error) {
    const std::string_view id = windowIdOf(binding);
    // The id is required here because placementTarget would answer an empty one with the focused
    // window, and the action would appear to succeed.
    if (id.empty()) {
        setActionError(error, Warp ? "window-focus-warp requires a window id" : "window-focus requires a window id");
        return false;
    }
    std::expected<View*, std::string> target = placementTarget(server, id);
    if (!target) {
        setActionError(error, target.error());
        return false;
    }
    View* view = *target;
    if (!view) return false;
    // A member its scratchpad does not show comes with the scratchpad to the
    // output the user is on; a shown one is focused where it is.
    if (server.scratchpads && server.scratchpads->contains(view) && !view->shown())
        if (Output* output = server.outputFromWlr(server.preferredOutput())) {
            // The string owns its copy of the name, so it does not depend on the manager's storage
            // while summon() runs.
            const std::string name(server.scratchpads->nameFor(view));
            server.scratchpads->summon(name, output, view);
        }
    // Runs after any summon, so a hidden member has been brought out before it gets focus, and
    // before the pointer moves. Without a preferred output the summon is skipped but the focus
    // call is still made.
    server.focusManager->focusView(view, FocusReason::ForeignActivation);
    if (Warp) {
        if (server.cursor) server.cursor->warpToView(*view);
    } else {
        maybeWarpCursorToWindow(server, view);
    }
    return true;
}

// The two focus actions are one template instantiated without and with the warp.
constexpr ActionSlot kWindowStateActions[] = {
    {KeybindAction::WindowClose, actionWindowClose},
    {KeybindAction::WindowKill, actionWindowKill},
    {KeybindAction::WindowMinimize, actionWindowMinimize},
    {KeybindAction::WindowRestoreMinimized, actionWindowRestoreMinimized},
    {KeybindAction::WindowToggleMaximize, actionToggleMaximize},
    {KeybindAction::WindowToggleMaximizeToEdges, actionToggleMaximizeToEdges},
    {KeybindAction::WindowToggleFullscreen, actionToggleFullscreen},
    {KeybindAction::WindowToggleFloating, actionToggleFloating},
    {KeybindAction::WindowTogglePinned, actionTogglePinned},
    {KeybindAction::WindowCenter, actionWindowCenter},
    {KeybindAction::WindowMoveTo, actionWindowMoveTo},
    {KeybindAction::WindowMoveBy, actionWindowMoveBy},
    {KeybindAction::WindowSetRegion, actionWindowSetRegion},
    {KeybindAction::WindowClearRegion, actionWindowClearRegion},
    {KeybindAction::WindowFocus, actionWindowFocusId<false>},
    {KeybindAction::WindowFocusWarp, actionWindowFocusId<true>},
};

} // namespace

void registerWindowStateActions(ActionHandlerTable& table) { table.add(kWindowStateActions); }

} // namespace halvoren
