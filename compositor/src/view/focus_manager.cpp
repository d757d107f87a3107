// The keyboard-focus policy: who gets the keyboard, where focus goes next, and the pointer's hit test.

#include "view/focus_manager.hpp"

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_output_layout.h>
#include <wlr/types/wlr_seat.h>
// The layer shell header uses namespace as the name of a struct field, which is a keyword in C++.
// The rename covers that include alone and has to be undone before the namespaces below.
#define namespace namespace_
#include <wlr/types/wlr_layer_shell_v1.h>
#undef namespace
}

#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "input/seat.hpp"
#include "output/output.hpp"
#include "scratchpad/scratchpad_manager.hpp"
#include "overview/overview.hpp"
#include "server/server.hpp"
#include "view/layer_surface.hpp"
#include "view/view.hpp"
#include "view/view_registry.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"focus"};
// Indexed by the value of FocusReason, so the order has to follow the enumerators. focusReasonName
// returns "unknown" for a value past the end.
constexpr const char* kFocusReasonNames[] = {
    "directional", "pointer-press",  "pointer-hover",      "grab", "drag-drop", "gesture",
    "startup",     "xdg-activation", "foreign-activation",
};
// The reasons whose focus activates the window's column: pointer press,
// pointer hover and the end of a drag (bit n for reason n).
constexpr uint32_t kColumnActivatingPointerReasons = 0x16;

bool focusable(const View* view) { return view && view->mapped && !view->withdrawn() && view->acceptsKeyboardFocus(); }

} // namespace

const char* focusReasonName(FocusReason reason) {
    const auto index = static_cast<size_t>(reason);
    return index < std::size(kFocusReasonNames) ? kFocusReasonNames[index] : "unknown";
}

Workspace* activeWorkspace(Server& server) {
    Output* output = server.outputFromWlr(server.preferredOutput());
    return output && output->workspaceGroup ? output->workspaceGroup->active : nullptr;
}

View* seatFocusedWindow(Server& server) { return View::fromSurface(server.seatFocusedSurface()); }

View* focusedScratchpadWindow(Server& server) {
    View* view = seatFocusedWindow(server);
    return view && view->placementRoot()->inScratchpad() ? view : nullptr;
}

// Also true when no window has the keyboard, for instance while a layer surface has it, as long as
// a scratchpad is visible on the preferred output. A focused window outside the scratchpads makes
// it false.
bool scratchpadHoldsFocus(Server& server) {
    if (focusedScratchpadWindow(server)) return true;
    if (seatFocusedWindow(server) || !server.scratchpads) return false;
    return server.scratchpads->visibleOn(server.outputFromWlr(server.preferredOutput()));
}

// The window with the keyboard, else the one the active workspace remembers. While a scratchpad
// holds the focus without a focused window, the result is null rather than the workspace's window
// behind it.
View* focusedWindow(Server& server) {
    if (View* view = seatFocusedWindow(server)) return view;
    if (scratchpadHoldsFocus(server)) return nullptr;
    Workspace* workspace = activeWorkspace(server);
    return workspace ? workspace->focused : nullptr;
}

LayerSurface* FocusManager::exclusiveKeyboardLayer() const {
    LayerSurface* found = nullptr;
    for (const auto& entry : server.layerSurfaces) {
        LayerSurface* layer = entry.get();
        // Layers below 2 do not take the keyboard exclusively, whatever they ask for. Among the
        // rest the highest layer wins, and on equal layers the first in the list.
        if (layer->layer() < 2 || !layer->exclusiveKeyboard()) continue;
        if (!found || layer->layer() > found->layer()) found = layer;
    }
    return found;
}

// Acts only when a mapped window that has the keyboard stops accepting it. The keyboard is cleared
// first, so the window loses it even while the session is locked, when refocus does nothing.
void FocusManager::xwaylandHintsChanged(View* view) {
    wlr_surface* surface = view ? view->rootSurface() : nullptr;
    if (!surface || !view->mapped || view->acceptsKeyboardFocus() || server.seatFocusedSurface() != surface) return;
    clearKeyboardFocus();
    refocus();
}

// Focus works on two windows: root stands for the group in workspaces, stacking and scratchpads,
// and target, its input delegate, gets the keyboard. The early returns come before the first
// change, so a refused hover leaves everything as it was.
void FocusManager::focusView(View* view, FocusReason reason) {
    if (!view || server.locked) return;
    View* root = view->placementRoot();
    View* target = root->inputDelegate();
    if (!target->acceptsKeyboardFocus()) return;

    const Config& cfg = config();
    Workspace* workspace = root->workspace;
    // Hover does not drag the strip further than the configuration allows.
    if (reason == FocusReason::PointerHover && root->tiled && workspace && cfg.input.focus.followsMouseMaxScroll &&
        workspace->scrollFractionToReveal(root) > *cfg.input.focus.followsMouseMaxScroll)
        return;
    // Focusing a minimized window brings it back.
    root->setMinimized(false);

    if (workspace && !root->pinned() && !workspace->active) {
        WorkspaceGroup& group = *workspace->group;
        const char* appId = root->appId();
        // Logged before the switch, while the group still names the workspace being left.
        kLog.debug("workspace switch trigger=focus reason={} app_id='{}' output='{}' from='{}' to='{}'",
                   focusReasonName(reason), appId ? appId : "",
                   group.output.wlrOutput ? group.output.wlrOutput->name : "<none>",
                   group.active ? group.active->name : "<none>", workspace->name);
        // Has to come before the check of reachable, so that a window on another workspace is
        // judged with its workspace shown.
        group.activate(workspace, true);
    }
    // Only a window within the keyboard's reach takes it.
    if (!root->reachable()) return;

    if (server.scratchpads) server.scratchpads->noteFocus(root);
    // Read before the keyboard moves, because afterwards the seat names the new window. The flag
    // is needed further down to release the pointer.
    View* previous = seatFocusedWindow(server);
    const bool previousConfines = previous && previous != target && previous->confinePointer();
    server.views->promote(root);
    root->setUrgent(false);

    // Only hover is subject to the setting; focus for other reasons raises the window.
    const bool raise = reason == FocusReason::PointerHover ? cfg.input.focus.hoverRaises : true;
    if (reason == FocusReason::XdgActivation || reason == FocusReason::ForeignActivation)
        root->applyDeferredUnfullscreen();
    // Kept for retainCurrentKeyboardFocus, which repeats the last focus with the same stacking.
    lastFocusRaised = raise;
    // A launcher with the exclusive keyboard keeps it; the window becomes the
    // workspace's focused one and gets the keyboard when the launcher goes.
    if (LayerSurface* layer = exclusiveKeyboardLayer())
        layer->focus();
    else
        // The open overview keeps the keyboard; the window only looks activated.
        target->applySeatFocus({.giveKeyboard = !server.overviewHoldsKeyboard(), .raise = raise});

    // A pinned window can be focused while its own workspace is hidden. That workspace must not
    // record it then, so it is recorded only if the workspace is active.
    if (workspace && (!root->pinned() || workspace->active))
        workspace->setFocusedView(root, {.restack = raise, .lowerFloating = reason != FocusReason::PointerHover});
    server.refreshOutputPolicies();
    if (server.overview) server.overview->onFocusChanged();

    const auto bit = 1u << static_cast<uint32_t>(reason);
    // Relies on the pointer reasons lying next to each other in the enumeration, from PointerPress
    // to Gesture.
    const bool pointerCause = reason >= FocusReason::PointerPress && reason <= FocusReason::Gesture;
    if (!pointerCause && server.cursor) {
        // Focus taken away from a window that keeps the pointer by rule lets the pointer go.
        if (previousConfines)
            server.cursor->releaseRuleConfinement(*previous);
        else
            server.cursor->hoverFocusStale = true;
    }
    // Reasons other than the pointer's activate the column of a tiled window. Of the pointer's,
    // only those in the mask do: 0x16 has bits 1, 2 and 4 set, so a grab (3) or a gesture (5)
    // leaves the column alone.
    if (workspace && root->tiled && (!pointerCause || (bit & kColumnActivatingPointerReasons))) {
        workspace->activateFocusedColumn();
        workspace->markArrange(true);
    }
    server.scheduleIpcWindowsEvent();
}

// Takes the focused look from the mapped windows apart from except; null spares none. It does not
// touch the seat's keyboard focus, which is up to the caller.
void FocusManager::deactivateViews(View* except) {
    for (const auto& entry : server.views->entries()) {
        View* view = entry.get();
        if (view == except || !view->mapped) continue;
        // Only a window whose scheduled state is still activated is told, so repeated calls do not
        // ask for the same change again.
        if (view->scheduledActivated()) view->setActivatedState(false);
        view->setBorderFocused(false);
        view->setForeignActivated(false);
    }
}

void FocusManager::clearKeyboardFocus() {
    deactivateViews(nullptr);
    // A drag holds the keyboard until it drops; ending its grab would cancel it.
    if (server.seat && !server.seat->wlrSeat->drag && wlr_seat_keyboard_has_grab(server.seat->wlrSeat))
        wlr_seat_keyboard_end_grab(server.seat->wlrSeat);
    server.notifyKeyboardClearFocus();
    server.refreshOutputPolicies();
}

void FocusManager::clearNormalFocus() {
    if (server.cursor) server.cursor->clearPointerFocusOverridingGrab();
    clearKeyboardFocus();
}

// Gives the keyboard back to the window still marked as activated, if its place is shown. The
// first match ends the search, also when it already has the keyboard and nothing needs to change.
void FocusManager::restoreActivatedViewKeyboardFocus() {
    if (server.locked || exclusiveKeyboardLayer()) return;
    // Set before the search, so the hover focus is marked stale even if no window qualifies.
    if (server.cursor) server.cursor->hoverFocusStale = true;
    for (const auto& entry : server.views->entries()) {
        View* view = entry.get();
        const View* root = view->placementRoot();
        if (!view->mapped || !view->foreignActivated() || !root->placeShown()) continue;
        if (view != seatFocusedWindow(server)) focusView(view, FocusReason::DragDrop);
        return;
    }
}

namespace {

// An output focus may stay on: enabled and in the output layout.
bool outputShown(Server& server, const Output* output) {
    return output && output->wlrOutput && output->wlrOutput->enabled &&
           wlr_output_layout_get(server.outputLayout, output->wlrOutput);
}

} // namespace

// Lets the current holder keep the keyboard if it still may, and brings the windows' look in line
// with that. False means that the caller has to find another holder; nothing has been changed in
// that case.
bool FocusManager::retainCurrentKeyboardFocus() {
    if (server.overviewHoldsKeyboard()) return false;
    wlr_surface* surface = server.seatFocusedSurface();
    if (!surface || !surface->mapped) return false;
    if (LayerSurface* layer = LayerSurface::fromSurface(surface)) {
        if (!layer->acceptsKeyboard() || !outputShown(server, layer->output())) return false;
        // With the keyboard on a layer surface, no window may look focused.
        deactivateViews(nullptr);
        server.refreshOutputPolicies();
        return true;
    }
    View* view = View::fromSurface(surface);
    // A window with attachments is not kept, so that the search starts again and focusView can
    // pick the input delegate of its group.
    if (!view || !view->mapped || !view->acceptsKeyboardFocus() || !view->attachments.empty()) return false;
    View* root = view->placementRoot();
    if (!root->reachable()) return false;
    // The first match decides: a scratchpad member is judged by the scratchpad's output, a window
    // on a workspace by its group's, and a pinned window without a workspace by the output it is
    // on. With none of these there is no output and the focus is not kept.
    Output* output = server.scratchpads && server.scratchpads->contains(root) ? server.scratchpads->outputFor(root)
                     : root->workspace                                        ? &root->workspace->group->output
                     : root->pinned()                                         ? root->currentOutput()
                                                                              : nullptr;
    if (!outputShown(server, output)) return false;
    // The surface has the keyboard already, so only the look and the stacking are renewed.
    view->applySeatFocus({.giveKeyboard = false, .raise = lastFocusRaised});
    if (root->workspace && (!root->pinned() || root->workspace->active))
        root->workspace->setFocusedView(root, {.restack = lastFocusRaised, .lowerFloating = false});
    server.refreshOutputPolicies();
    return true;
}

// Asks in order of precedence: the exclusive layer, the current holder, a scratchpad on the
// preferred output, then the active workspace. The session lock stops it before any of them.
void FocusManager::refocus() {
    if (server.locked) return;
    if (LayerSurface* layer = exclusiveKeyboardLayer()) {
        // A layer that already has the keyboard is not focused again; only the windows and the
        // output policies are brought up to date.
        if (layer->hasKeyboardFocus() && layer->mapped) {
            deactivateViews(nullptr);
            server.refreshOutputPolicies();
        } else {
            layer->focus();
        }
        return;
    }
    if (retainCurrentKeyboardFocus()) return;
    Output* preferred = server.outputFromWlr(server.preferredOutput());
    if (server.scratchpads) {
        if (server.scratchpads->refocusActive(preferred)) return;
        // No active scratchpad took the focus itself, so the member it remembers for this output
        // goes through the normal path.
        if (View* member = server.scratchpads->focusedOn(preferred)) {
            focusView(member, FocusReason::Startup);
            return;
        }
    }
    refocusFallback(nullptr);
}

// After a layer surface changed its keyboard interactivity, or the stacking
// of an output changed: an exclusive layer takes the keyboard, and a layer
// that no longer wants it gives it back to the output's workspace.
void FocusManager::refreshLayerFocus(Output* output) {
    // While the session is locked or the overview holds the keyboard, layer changes do not move
    // it.
    if (server.locked || server.overviewHoldsKeyboard()) return;
    LayerSurface* exclusive = exclusiveKeyboardLayer();
    LayerSurface* focused = LayerSurface::fromSurface(server.seatFocusedSurface());
    // A window, or nothing, has the keyboard. Only an exclusive layer may take it from there.
    if (!focused) {
        if (exclusive) exclusive->focus();
        return;
    }
    // An exclusive layer that has the keyboard keeps it, even if another exclusive one lies on a
    // higher layer.
    if (focused->exclusiveKeyboard()) return;
    if (exclusive) {
        exclusive->focus();
        return;
    }
    // The focused layer loses the keyboard only if it belongs to the changed output and no longer
    // accepts it.
    if (focused->output() != output || focused->acceptsKeyboard()) return;
    Workspace* workspace = output && output->workspaceGroup ? output->workspaceGroup->active : nullptr;
    View* candidate = workspace ? workspace->focused : nullptr;
    // The delegate is tested rather than the window itself, because focusView hands the keyboard
    // to the delegate and returns without effect if that one refuses.
    if (candidate && candidate->mapped && !candidate->withdrawn() && candidate->inputDelegate()->acceptsKeyboardFocus())
        focusView(candidate, FocusReason::Gesture);
    else
        clearKeyboardFocus();
}

void FocusManager::refocus(Output* output) {
    // A scratchpad shown there keeps or takes the keyboard back.
    if (server.scratchpads && !server.locked) {
        View* member = server.scratchpads->focusedOn(output);
        // The member, or a window placed with it, already has the keyboard, so a dialog is not
        // robbed of it by focusing its root again.
        if (member && seatFocusedWindow(server) && seatFocusedWindow(server)->placementRoot() == member) return;
        if (server.scratchpads->refocusActive(output)) return;
    }
    refocusExplicit(output);
}

// Moves the focus to the workspace even if a scratchpad is active on the output. The scratchpad is
// deactivated first, and an exclusive layer still goes before the workspace.
void FocusManager::refocusExplicit(Output* output) {
    if (server.locked) return;
    if (server.scratchpads)
        server.scratchpads->deactivateOn(output ? output : server.outputFromWlr(server.preferredOutput()));
    if (LayerSurface* layer = exclusiveKeyboardLayer()) {
        layer->focus();
        return;
    }
    refocusFallback(output);
}

// Tries the window the workspace remembers, then the first suitable one in the registry, and
// clears the keyboard if there is none. Without an output it uses the preferred one.
void FocusManager::refocusFallback(Output* output) {
    if (!output) output = server.outputFromWlr(server.preferredOutput());
    Workspace* workspace = output && output->workspaceGroup ? output->workspaceGroup->active : nullptr;
    if (!workspace) {
        clearKeyboardFocus();
        return;
    }
    View* candidate = workspace->focused;
    // The remembered window may since have been unmapped, withdrawn or hidden, so it is checked
    // again.
    if (focusable(candidate) && candidate->placementRoot()->placeShown()) {
        focusView(candidate, FocusReason::Startup);
        return;
    }
    for (const auto& entry : server.views->entries()) {
        View* view = entry.get();
        // Only placement roots are considered, since focusView finds the delegate of a group by
        // itself.
        if (!ViewRegistry::isPlacementRoot(entry) || !focusable(view) || view->workspace != workspace) continue;
        focusView(view, FocusReason::Startup);
        return;
    }
    clearKeyboardFocus();
}

// The results are independent: a layer surface gives a surface and a layer but no window, and a
// window with attachments gives the window but no surface. Callers must not infer one from the
// other.
View* FocusManager::viewAt(double lx, double ly, wlr_surface** surface, double* sx, double* sy,
                           LayerSurface** layer) const {
    *surface = nullptr;
    if (layer) *layer = nullptr;
    // A window the pointer carries is not what lies under the pointer.
    View* grabbed = server.cursor && !server.cursor->isPassthrough() ? server.cursor->grabbedView() : nullptr;
    wlr_scene_node* node = wlr_scene_node_at_excluding(
        &server.scene->tree.node, lx, ly, sx, sy, grabbed && grabbed->rootTree ? &grabbed->rootTree->node : nullptr);
    // Only buffers can belong to a client surface. Any other node on top, such as a plain
    // rectangle, ends the search without looking beneath it.
    if (!node || node->type != WLR_SCENE_NODE_BUFFER) return nullptr;
    wlr_scene_surface* sceneSurface = wlr_scene_surface_try_from_buffer(wlr_scene_buffer_from_node(node));
    if (!sceneSurface) return nullptr;
    *surface = sceneSurface->surface;
    SceneNode* tag = nearestSceneNodeTag(node);
    // Comes before the check of the lock, so a lock surface is still reported in surface and can
    // take input, while other tagged surfaces are withheld during a lock.
    if (!tag || tag->kind == SceneNodeKind::LockSurface) return nullptr;
    if (server.locked) {
        *surface = nullptr;
        return nullptr;
    }
    if (tag->kind == SceneNodeKind::LayerSurface) {
        if (layer) *layer = static_cast<LayerSurface*>(tag);
        return nullptr;
    }
    if (tag->kind != SceneNodeKind::View) return nullptr;
    auto* view = static_cast<View*>(tag);
    View* root = view->placementRoot();
    // The scene can still hold a window whose place is not shown, for example on a workspace being
    // left; it must not take the pointer.
    if (!root->placeShown()) {
        *surface = nullptr;
        return nullptr;
    }
    // A window shaded under its modal dialog takes no input itself.
    if (!view->attachments.empty()) *surface = nullptr;
    return view;
}

} // namespace halvoren
