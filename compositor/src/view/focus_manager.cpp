#include "view/focus_manager.hpp"

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_seat.h>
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
constexpr const char* kFocusReasonNames[] = {
    "directional", "pointer-press", "pointer-hover", "grab", "drag-drop",
    "gesture",     "startup",       "xdg-activation", "foreign-activation",
};
// The reasons whose focus activates the window's column: pointer press,
// pointer hover and the end of a drag (bit n for reason n).
constexpr uint32_t kColumnActivatingPointerReasons = 0x16;

bool focusable(const View* view) {
    return view && view->mapped && !view->minimized && view->acceptsKeyboardFocus();
}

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
    return view && view->placementRoot()->inScratchpad ? view : nullptr;
}

bool scratchpadHoldsFocus(Server& server) {
    if (focusedScratchpadWindow(server)) return true;
    if (seatFocusedWindow(server) || !server.scratchpads) return false;
    return server.scratchpads->visibleOn(server.outputFromWlr(server.preferredOutput()));
}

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
        if (layer->layer() < 2 || !layer->exclusiveKeyboard()) continue;
        if (!found || layer->layer() > found->layer()) found = layer;
    }
    return found;
}

void FocusManager::focusView(View* view, FocusReason reason) {
    if (!view || server.locked) return;
    // A launcher or lock-like panel with the exclusive keyboard keeps it.
    if (exclusiveKeyboardLayer()) return;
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

    if (workspace && !root->pinned && !workspace->active) {
        WorkspaceGroup& group = workspace->group;
        const char* appId = root->appId();
        kLog.debug("workspace switch trigger=focus reason={} app_id='{}' output='{}' from='{}' to='{}'",
                   focusReasonName(reason), appId ? appId : "",
                   group.output.wlrOutput ? group.output.wlrOutput->name : "<none>",
                   group.active ? group.active->name : "<none>", workspace->name);
        group.activate(workspace, true);
    }
    if (!root->onActiveWorkspace && !root->pinned) return;

    server.views->promote(root);
    root->setUrgent(false);

    const bool raise = reason == FocusReason::PointerHover ? cfg.input.focus.hoverRaises : true;
    lastFocusRaised = raise;
    View* previous = seatFocusedWindow(server);
    // The open overview keeps the keyboard; the window only looks activated.
    target->applySeatFocus(!server.overviewHoldsKeyboard(), raise);

    if (workspace && (!root->pinned || workspace->active))
        workspace->setFocusedView(root, raise, reason != FocusReason::PointerHover);

    const auto bit = 1u << static_cast<uint32_t>(reason);
    const bool pointerCause = reason >= FocusReason::PointerPress && reason <= FocusReason::Gesture;
    if (!pointerCause && server.cursor) {
        // Focus taken away from a window that keeps the pointer by rule lets the pointer go.
        if (previous && previous != root && previous->confinePointer())
            server.cursor->releaseRuleConfinement(*previous);
        else
            server.cursor->hoverFocusStale = true;
    }
    if (workspace && root->tiled && (!pointerCause || (bit & kColumnActivatingPointerReasons))) {
        workspace->activateFocusedColumn();
        workspace->markArrange(true);
    }
    if (server.scratchpads) server.scratchpads->noteFocus(root);
    server.scheduleIpcWindowsEvent();
    if (server.overview) server.overview->onFocusChanged();
}

void FocusManager::deactivateViews(View* except) {
    for (const auto& entry : server.views->entries()) {
        View* view = entry.get();
        if (view == except || !view->mapped) continue;
        if (view->scheduledActivated()) view->setActivatedState(false);
        view->setBorderFocused(false);
        view->setForeignActivated(false);
    }
}

void FocusManager::clearKeyboardFocus() {
    deactivateViews(nullptr);
    if (server.seat && wlr_seat_keyboard_has_grab(server.seat->wlrSeat)) wlr_seat_keyboard_end_grab(server.seat->wlrSeat);
    server.notifyKeyboardClearFocus();
    server.refreshOutputPolicies();
}

void FocusManager::clearNormalFocus() {
    if (server.cursor) server.cursor->clearPointerFocusOverridingGrab();
    clearKeyboardFocus();
}

void FocusManager::restoreActivatedViewKeyboardFocus() {
    if (server.locked || exclusiveKeyboardLayer()) return;
    if (server.cursor) server.cursor->hoverFocusStale = true;
    for (const auto& entry : server.views->entries()) {
        View* view = entry.get();
        const View* root = view->placementRoot();
        if (!view->mapped || !view->foreignActivated || !(root->onActiveWorkspace || root->pinned)) continue;
        if (view != seatFocusedWindow(server)) focusView(view, FocusReason::DragDrop);
        return;
    }
}

bool FocusManager::retainCurrentKeyboardFocus() {
    wlr_surface* surface = server.seatFocusedSurface();
    if (!surface || !surface->mapped) return false;
    View* view = View::fromSurface(surface);
    if (!view || !focusable(view)) return false;
    View* root = view->placementRoot();
    if (!root->onActiveWorkspace && !root->pinned) return false;
    Output* output = root->workspace ? &root->workspace->group.output : (root->pinned ? root->currentOutput() : nullptr);
    if (!output || !output->wlrOutput || !output->wlrOutput->enabled) return false;
    view->applySeatFocus(false, lastFocusRaised);
    if (root->workspace && (!root->pinned || root->workspace->active))
        root->workspace->setFocusedView(root, lastFocusRaised, false);
    return true;
}

void FocusManager::refocus() {
    if (server.locked) return;
    if (LayerSurface* layer = exclusiveKeyboardLayer()) {
        layer->focus();
        return;
    }
    if (retainCurrentKeyboardFocus()) return;
    if (server.scratchpads && server.scratchpads->refocusActive(server.outputFromWlr(server.preferredOutput()))) return;
    refocusFallback(nullptr);
}

void FocusManager::refocus(Output* output) {
    // A scratchpad shown there keeps or takes the keyboard back.
    if (server.scratchpads && !server.locked) {
        View* member = server.scratchpads->focusedOn(output);
        if (member && seatFocusedWindow(server) && seatFocusedWindow(server)->placementRoot() == member) return;
        if (server.scratchpads->refocusActive(output)) return;
    }
    refocusExplicit(output);
}

void FocusManager::refocusExplicit(Output* output) {
    if (server.locked) return;
    if (server.scratchpads) server.scratchpads->deactivateOn(output ? output : server.outputFromWlr(server.preferredOutput()));
    if (LayerSurface* layer = exclusiveKeyboardLayer()) {
        layer->focus();
        return;
    }
    refocusFallback(output);
}

void FocusManager::refreshLayerFocus(Output* output) {
    if (server.locked || server.overviewActive()) return;
    LayerSurface* exclusive = exclusiveKeyboardLayer();
    wlr_surface* focused = server.seatFocusedSurface();
    LayerSurface* layer = focused ? LayerSurface::fromSurface(focused) : nullptr;
    if (!layer) {
        if (exclusive) exclusive->focus();
        return;
    }
    if (layer->layerSurface &&
        layer->layerSurface->current.keyboard_interactive == ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE)
        return;
    if (exclusive) {
        exclusive->focus();
        return;
    }
    if (layer->output() != output || layer->acceptsKeyboard()) return;
    Workspace* workspace = output && output->workspaceGroup ? output->workspaceGroup->active : nullptr;
    View* view = workspace ? workspace->focused : nullptr;
    if (view && view->mapped && !view->minimized && view->inputDelegate()->acceptsKeyboardFocus())
        focusView(view, FocusReason::Gesture);
    else
        clearKeyboardFocus();
}

void FocusManager::refocusFallback(Output* output) {
    if (!output) output = server.outputFromWlr(server.preferredOutput());
    Workspace* workspace = output && output->workspaceGroup ? output->workspaceGroup->active : nullptr;
    if (!workspace) {
        clearKeyboardFocus();
        return;
    }
    View* candidate = workspace->focused;
    if (focusable(candidate) && candidate->placementRoot()->onActiveWorkspace) {
        focusView(candidate, FocusReason::Startup);
        return;
    }
    for (const auto& entry : server.views->entries()) {
        View* view = entry.get();
        if (!ViewRegistry::isPlacementRoot(entry) || !focusable(view) || view->workspace != workspace) continue;
        focusView(view, FocusReason::Startup);
        return;
    }
    clearKeyboardFocus();
}

View* FocusManager::viewAt(double lx, double ly, wlr_surface** surface, double* sx, double* sy) const {
    *surface = nullptr;
    wlr_scene_node* node = wlr_scene_node_at(&server.scene->tree.node, lx, ly, sx, sy);
    if (!node || node->type != WLR_SCENE_NODE_BUFFER) return nullptr;
    wlr_scene_surface* sceneSurface = wlr_scene_surface_try_from_buffer(wlr_scene_buffer_from_node(node));
    if (!sceneSurface) return nullptr;
    *surface = sceneSurface->surface;
    SceneNode* tag = nearestSceneNodeTag(node);
    if (!tag || tag->kind == SceneNodeKind::LockSurface) return nullptr;
    if (server.locked) {
        *surface = nullptr;
        return nullptr;
    }
    if (tag->kind != SceneNodeKind::View) return nullptr;
    auto* view = static_cast<View*>(tag);
    View* root = view->placementRoot();
    if (!root->pinned && !root->onActiveWorkspace) {
        *surface = nullptr;
        return nullptr;
    }
    return view;
}

} // namespace halvoren
