// One layer-shell surface: its place in its output's layers, keyboard interactivity, blur and popups.

#include "view/layer_surface.hpp"

#include "server/scene.hpp"

#include "scene/fx_effects.h"

extern "C" {
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_seat.h>
#include <wlr/types/wlr_xdg_shell.h>
// The layer-shell header has a field called namespace, which is a keyword in C++. The rename
// applies to that include only, and is why the code below reads namespace_.
#define namespace namespace_
#include <wlr/types/wlr_layer_shell_v1.h>
#undef namespace
}

#include "app/listener.hpp"
#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "input/seat.hpp"
#include "output/output.hpp"
#include "overview/overview.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/popup.hpp"
#include "view/surface_effects.hpp"

namespace halvoren {
namespace {

// Ties one wlroots layer surface to its scene nodes, popups, blur and keyboard focus. The
// constructor builds the nodes and attaches the listeners; from then on map, commit, unmap and
// destroy events drive the handle methods, which mark the output for arranging and hand the
// keyboard on through the focus manager. Popups live in a separate tree that copies the surface's
// position and visibility. The scene nodes and the wlroots surface can each go before this object
// does, so sceneLayer and layerSurface may be null.
constexpr Logger kLog{"layer"};

} // namespace

LayerSurface::LayerSurface(Server& server, wlr_layer_surface_v1* surface)
    : SceneNode(SceneNodeKind::LayerSurface), server(server), layerSurface(surface),
      blur(std::make_unique<SurfaceBlur>()) {
    // A client may leave the output unset, in which case the compositor has to choose one before
    // the surface can be placed.
    if (!surface->output) {
        if (wlr_output* preferred = server.preferredOutput()) surface->output = preferred;
    }
    if (!surface->output) {
        abandon("no output for layer surface, destroying");
        return;
    }
    Output* out = server.outputFromWlr(surface->output);
    if (!out) {
        abandon("layer surface output has no Output wrapper, destroying");
        return;
    }
    kLog.debug("new layer surface ns={} layer={} output={} exclusive={}",
               surface->namespace_ ? surface->namespace_ : "", static_cast<unsigned>(surface->pending.layer),
               surface->output->name, surface->pending.exclusive_zone);

    // Read from the pending state, because the surface has not had its first commit and the
    // current state does not hold the client's request yet.
    const unsigned layerNumber = surface->pending.layer;
    sceneLayer = wlr_scene_layer_surface_v1_create(out->layerTree(layerNumber), surface);
    if (!sceneLayer) {
        abandon("failed to create scene layer surface");
        return;
    }
    popupTree = wlr_scene_tree_create(out->layerPopupTree(layerNumber > 3 ? 2 : layerNumber));
    if (!popupTree) {
        // The scene tree made above belongs to wlroots, which destroys it together with the
        // surface in abandon(); only the pointer is dropped here.
        sceneLayer = nullptr;
        abandon("failed to create layer popup tree");
        return;
    }
    popupTree->node.data = static_cast<SceneNode*>(this);
    sceneUpdate_.notify = onSceneUpdate;
    if (!wlr_scene_node_add_update_listener(&sceneLayer->tree->node, &sceneUpdate_)) {
        // A set notify marks a listener as attached. This one was not added, so it is cleared to
        // keep removeSceneListeners() from treating it as linked.
        sceneUpdate_.notify = nullptr;
        wlr_scene_node_destroy(&popupTree->node);
        popupTree = nullptr;
        sceneLayer = nullptr;
        abandon("failed to watch layer popup geometry");
        return;
    }
    sceneDestroy_.notify = onSceneDestroy;
    wl_signal_add(&sceneLayer->tree->node.events.destroy, &sceneDestroy_);
    syncPopupTree();

    resolveRules();
    // Stored as a SceneNode pointer, since a void pointer must be cast back to the same type it
    // was stored from. The surface's own data below holds a LayerSurface pointer instead, which is
    // what fromSurface() casts to.
    sceneLayer->tree->node.data = static_cast<SceneNode*>(this);
    surface->data = this;

    map_.notify = onMap;
    wl_signal_add(&surface->surface->events.map, &map_);
    unmap_.notify = onUnmap;
    wl_signal_add(&surface->surface->events.unmap, &unmap_);
    commit_.notify = onCommit;
    wl_signal_add(&surface->surface->events.commit, &commit_);
    destroy_.notify = onDestroy;
    wl_signal_add(&surface->events.destroy, &destroy_);
    newPopup_.notify = onNewPopup;
    wl_signal_add(&surface->events.new_popup, &newPopup_);
    server.registerAnimatable(this);
    registered_ = true;
    notifyOutputScale();
}

LayerSurface::~LayerSurface() {
    if (registered_) server.unregisterAnimatable(this);
    removeSceneListeners();
    removeSurfaceListeners();
    if (layerSurface && layerSurface->data == this) layerSurface->data = nullptr;
}

// Clears the member before destroying, so the destructor finds no surface to touch. The
// constructor attaches the destroy listener only after its last call to this, so handleDestroy()
// does not run for an abandoned surface.
void LayerSurface::abandon(const char* message) {
    kLog.error("{}", message);
    wlr_layer_surface_v1* surface = layerSurface;
    layerSurface = nullptr;
    wlr_layer_surface_v1_destroy(surface);
}

void LayerSurface::removeSurfaceListeners() {
    for (wl_listener* listener : {&map_, &unmap_, &commit_, &destroy_, &newPopup_}) removeListener(*listener);
}

void LayerSurface::removeSceneListeners() {
    const bool linked = sceneUpdate_.notify || sceneDestroy_.notify;
    removeListener(sceneUpdate_);
    removeListener(sceneDestroy_);
    // The popup tree hangs under the output's popup tree, not under the surface's own scene tree,
    // so it has to be destroyed separately.
    if (linked && popupTree) wlr_scene_node_destroy(&popupTree->node);
    if (linked) popupTree = nullptr;
}

// Climbs from any surface to the layer surface that owns it: a subsurface goes to its root, a
// popup to its parent, and the loop repeats. For a submenu of a panel's menu it steps through two
// popups before reaching the panel. The result is null for surfaces rooted elsewhere, and also
// once the layer surface's data has been cleared.
LayerSurface* LayerSurface::fromSurface(wlr_surface* surface) {
    while (surface) {
        surface = wlr_surface_get_root_surface(surface);
        if (wlr_layer_surface_v1* layer = wlr_layer_surface_v1_try_from_wlr_surface(surface))
            return static_cast<LayerSurface*>(layer->data);
        wlr_xdg_popup* popup = wlr_xdg_popup_try_from_wlr_surface(surface);
        if (!popup) return nullptr;
        surface = popup->parent;
    }
    return nullptr;
}

Output* LayerSurface::output() const {
    return layerSurface && layerSurface->output ? static_cast<Output*>(layerSurface->output->data) : nullptr;
}

unsigned LayerSurface::layer() const { return layerSurface ? layerSurface->current.layer : 2; }

bool LayerSurface::acceptsKeyboard() const {
    if (!mapped || !layerSurface) return false;
    // A fullscreen window stacked above the top layer covers it.
    if (layer() == ZWLR_LAYER_SHELL_V1_LAYER_TOP) {
        Output* out = output();
        if (out && out->fullscreenCovers) return false;
    }
    const auto interactivity = layerSurface->current.keyboard_interactive;
    return interactivity == ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE ||
           interactivity == ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_ON_DEMAND;
}

// Builds on acceptsKeyboard(), so an exclusive surface on the top layer does not count while a
// fullscreen window covers it; one on the overlay layer still does.
bool LayerSurface::exclusiveKeyboard() const {
    return acceptsKeyboard() &&
           layerSurface->current.keyboard_interactive == ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE;
}

// Focus on one of this surface's popups or subsurfaces counts too, because fromSurface() climbs to
// the owner.
bool LayerSurface::hasKeyboardFocus() const {
    wlr_surface* focused = server.seatFocusedSurface();
    return focused && fromSurface(focused) == this;
}

void LayerSurface::focus() {
    if (server.locked || !acceptsKeyboard()) return;
    // Done before the check below, so windows lose their activated state even when this surface
    // already has the keyboard.
    server.focusManager->deactivateViews(nullptr);
    if (server.seatFocusedSurface() == layerSurface->surface) return;
    wlr_seat* seat = server.seat->wlrSeat;
    if (wlr_seat_keyboard_has_grab(seat)) wlr_seat_keyboard_end_grab(seat);
    server.notifyKeyboardEnter(layerSurface->surface, KeyboardGrab::ThroughGrab);
    server.scheduleIpcLayersEvent();
    // The window that had the keyboard no longer decides variable refresh and HDR.
    server.refreshOutputPolicies();
}

// Unlike focus(), this leaves a running keyboard grab in place, and it yields when another layer
// surface holds the keyboard exclusively.
void LayerSurface::focusForPopupGrab() {
    if (server.locked || !acceptsKeyboard() || hasKeyboardFocus()) return;
    LayerSurface* exclusive = server.focusManager->exclusiveKeyboardLayer();
    if (exclusive && exclusive != this) return;
    server.focusManager->deactivateViews(nullptr);
    server.notifyKeyboardEnter(layerSurface->surface, KeyboardGrab::OverGrab);
    server.scheduleIpcLayersEvent();
    server.refreshOutputPolicies();
}

void LayerSurface::reparentToLayer(unsigned layerNumber) {
    Output* out = output();
    if (!out || !sceneLayer) return;
    // Popups move along with the surface, to the popup tree of the new layer. Layer numbers run
    // from 0 to 3; a larger one, say 7, uses the popup tree of layer 2.
    if (popupTree) wlr_scene_node_reparent(&popupTree->node, out->layerPopupTree(layerNumber > 3 ? 2 : layerNumber));
    wlr_scene_node_reparent(&sceneLayer->tree->node, out->layerTree(layerNumber));
}

// Copies position and visibility by hand, since the popup tree is not a child of the surface's
// tree. It must run after each change of mapped as well as after scene updates.
void LayerSurface::syncPopupTree() {
    if (!popupTree || !sceneLayer) return;
    wlr_scene_node& node = sceneLayer->tree->node;
    wlr_scene_node_set_position(&popupTree->node, node.x, node.y);
    wlr_scene_node_set_enabled(&popupTree->node, mapped && node.enabled);
}

void LayerSurface::updateBlur() {
    if (!sceneLayer || !layerSurface) return;
    wlr_surface* surface = layerSurface->surface;
    const wlr_box box{0, 0, surface->current.width, surface->current.height};
    blur->update(sceneLayer->tree, sceneLayer->tree, surface, box, box, {}, blurOptions(), 1.0f);
}

SurfaceBlurOptions LayerSurface::blurOptions() const {
    return {.ignoreAlpha = static_cast<float>(layerRules.blurIgnoreAlpha.value_or(0.0)),
            .enabled = layerRules.blur.value_or(false),
            .allowed = true,
            .optimized = layerRules.blurOptimized};
}

// The open overview copies wallpapers and panels into its previews.
void LayerSurface::notifyDesktopStack() {
    const unsigned shown = layer();
    if ((shown == ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND || shown == ZWLR_LAYER_SHELL_V1_LAYER_BOTTOM) && server.overview)
        server.overview->onDesktopLayerChanged(output());
}

void LayerSurface::unconstrainPopup(wlr_xdg_popup* popup) {
    Output* out = output();
    if (!out || !sceneLayer || !popup) return;
    int width = 0, height = 0;
    wlr_output_effective_resolution(out->wlrOutput, &width, &height);
    // The output's area in the surface's own coordinates, which popup positions are relative to.
    // For a node at (0, 1040) on a 1920x1080 output the box is (0, -1040, 1920, 1080), so a popup
    // of a bottom bar has room to open upwards.
    const wlr_box box{-sceneLayer->tree->node.x, -sceneLayer->tree->node.y, width, height};
    wlr_xdg_popup_unconstrain_from_box(popup, &box);
}

void LayerSurface::notifyOutputScale() {
    Output* out = output();
    if (!out || !layerSurface) return;
    // Visits popups and subsurfaces as well as the main surface, so they all learn the output's
    // scale.
    wlr_layer_surface_v1_for_each_surface(layerSurface, Output::notifySurfaceScaleIter, out);
}

void LayerSurface::resolveRules() {
    if (!layerSurface) return;
    const unsigned current = layerSurface->current.layer;
    const auto layerValue = static_cast<LayerShellLayer>(current <= 3 ? current : 2);
    std::optional<std::string_view> nameSpace;
    // Left empty for a null name, because a string_view must not be built from a null pointer.
    if (layerSurface->namespace_) nameSpace = layerSurface->namespace_;
    layerRules = resolveLayerRules(config(), nameSpace, layerValue, static_cast<uint64_t>(server.uptimeMs()));
}

void LayerSurface::applyConfig() {
    resolveRules();
    updateBlur();
}

SurfaceBlurOptions LayerSurface::popupBlurOptions() const {
    return {.ignoreAlpha = static_cast<float>(layerRules.blurIgnoreAlpha.value_or(0.0)),
            .enabled = layerRules.blurPopups.value_or(false),
            .allowed = true,
            .optimized = layerRules.blurOptimized};
}

// The rules are resolved with the server's uptime, so the result can change without any new
// commit. An unmapped surface is only resolved here; handleMap() updates its blur later.
void LayerSurface::refreshStartupRuleEffects() {
    resolveRules();
    if (mapped) updateBlur();
}

void LayerSurface::onMap(wl_listener* listener, void*) {
    LayerSurface* self = wl_container_of(listener, self, map_);
    self->handleMap();
}

void LayerSurface::onUnmap(wl_listener* listener, void*) {
    LayerSurface* self = wl_container_of(listener, self, unmap_);
    self->handleUnmap();
}

void LayerSurface::onCommit(wl_listener* listener, void*) {
    LayerSurface* self = wl_container_of(listener, self, commit_);
    self->handleCommit();
}

void LayerSurface::onDestroy(wl_listener* listener, void*) {
    LayerSurface* self = wl_container_of(listener, self, destroy_);
    self->handleDestroy();
}

void LayerSurface::onNewPopup(wl_listener* listener, void* data) {
    LayerSurface* self = wl_container_of(listener, self, newPopup_);
    self->handleNewPopup(static_cast<wlr_xdg_popup*>(data));
}

void LayerSurface::onSceneUpdate(wl_listener* listener, void* data) {
    LayerSurface* self = wl_container_of(listener, self, sceneUpdate_);
    // The data names the node that was updated; only a change to the surface's root node matters
    // to the popups.
    if (self->sceneLayer && data == &self->sceneLayer->tree->node) self->syncPopupTree();
}

// The scene tree can go while the layer surface lives on. Both listeners are detached and the
// popup tree destroyed here, and the null sceneLayer makes later scene work return early.
void LayerSurface::onSceneDestroy(wl_listener* listener, void*) {
    LayerSurface* self = wl_container_of(listener, self, sceneDestroy_);
    removeListener(self->sceneUpdate_);
    removeListener(self->sceneDestroy_);
    if (self->popupTree) wlr_scene_node_destroy(&self->popupTree->node);
    self->popupTree = nullptr;
    self->sceneLayer = nullptr;
    self->blur->reset();
}

void LayerSurface::handleMap() {
    // Set first, because syncPopupTree() and acceptsKeyboard() below both read it.
    mapped = true;
    syncPopupTree();
    server.scheduleIpcLayersEvent();
    server.updateIdleInhibit();
    if (Output* out = output()) {
        out->markDirty(ArrangeLayers);
        if (layer() == ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND) out->markBlurBackgroundDirty();
    }
    // On-demand surfaces also take the keyboard when they map, whereas a later commit gives it
    // only to exclusive ones.
    if (acceptsKeyboard()) focus();
    updateBlur();
    notifyDesktopStack();
    beginFadeIn();
}

void LayerSurface::handleUnmap() {
    unmapping = true;
    struct Done {
        // Resets the flag when the function returns, whichever way it does, so unmapping is true
        // only while this handler runs.
        bool& flag;
        ~Done() { flag = false; }
    } done{unmapping};
    if (sceneLayer) {
        // The close animations start while the nodes are still shown; syncPopupTree() below
        // disables the popup tree once mapped is false.
        beginCloseAnimation(sceneLayer->tree);
        if (popupTree) beginCloseAnimation(popupTree);
        wlr_scene_node_clear_animations(&sceneLayer->tree->node);
        if (popupTree) wlr_scene_node_clear_animations(&popupTree->node);
    }
    const bool hadFocus = hasKeyboardFocus();
    mapped = false;
    syncPopupTree();
    server.scheduleIpcLayersEvent();
    server.updateIdleInhibit();
    blur->hide();
    fade.snap(1.0);
    if (Output* out = output()) {
        out->markDirty(ArrangeLayers);
        if (layer() == ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND) out->markBlurBackgroundDirty();
    }
    notifyDesktopStack();
    // Comes after mapped is cleared: acceptsKeyboard() is then false, so the refocus cannot hand
    // the keyboard back to this surface through focus().
    if (hadFocus) {
        server.notifyKeyboardClearFocus();
        server.focusManager->refocus();
    }
}

void LayerSurface::handleCommit() {
    if (!layerSurface) return;
    updateBlur();
    Output* out = output();
    // The client waits for a configure before it attaches its first buffer, so the layers are
    // arranged at once rather than only marked dirty.
    if (layerSurface->initial_commit) {
        if (out) {
            out->arrangeLayers();
            out->markDirty(ArrangeLayers);
        }
        return;
    }
    const uint32_t committed = layerSurface->current.committed;
    if (committed & WLR_LAYER_SURFACE_V1_STATE_LAYER) {
        resolveRules();
        // The blur update at the top used the rules of the old layer, so it is repeated with the
        // newly resolved ones.
        updateBlur();
        reparentToLayer(layerSurface->current.layer);
        notifyDesktopStack();
    }
    if (committed & (WLR_LAYER_SURFACE_V1_STATE_LAYER | WLR_LAYER_SURFACE_V1_STATE_KEYBOARD_INTERACTIVITY)) {
        // A switch to exclusive takes the keyboard, and a switch to none gives it up if held. A
        // switch to on-demand changes nothing: a focused surface keeps the keyboard and an
        // unfocused one does not grab it.
        if (exclusiveKeyboard()) {
            focus();
        } else if (hasKeyboardFocus() && !acceptsKeyboard()) {
            server.notifyKeyboardClearFocus();
            server.focusManager->refocus();
        }
    }
    // A commit that only brings new contents has no bits set here, so it does not cause another
    // arrangement.
    if (committed && out) out->markDirty(ArrangeLayers);
}

void LayerSurface::handleDestroy() {
    kLog.debug("destroy layer surface output={}", layerSurface->output ? layerSurface->output->name : "(none)");
    // Saved before layerSurface is cleared, since output() returns null from then on and the
    // server still needs to know which output the surface was on.
    wlr_output* wlrOutput = layerSurface->output;
    removeSurfaceListeners();
    sceneLayer = nullptr;
    layerSurface->data = nullptr;
    layerSurface = nullptr;
    server.removeLayerSurface(this, wlrOutput);
}

void LayerSurface::handleNewPopup(wlr_xdg_popup* popup) {
    if (!popupTree) return;
    // Lifts this surface's popups above those of other surfaces in the same popup tree, so the
    // newest one is not hidden.
    wlr_scene_node_raise_to_top(&popupTree->node);
    new Popup(popup, popupTree);
}

} // namespace halvoren
