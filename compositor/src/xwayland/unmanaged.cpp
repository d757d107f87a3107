// Unmanaged X11 windows: placement, the presentation barrier, shape and
// keyboard focus.

#include "xwayland/unmanaged.hpp"

#include "xwayland/wlr_xwayland.hpp"

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_seat.h>
}

#include "scene/capture_exclusion.h"

#include "app/listener.hpp"
#include "view/surface_shape.hpp"
#include "xwayland/outputs.hpp"
#include "xwayland/window.hpp"
#include "xwayland/xwayland.hpp"
#include "xwayland/xwayland_host.hpp"

namespace halvoren {

// Places one unmanaged X11 window in the scene and decides when it is visible and when it holds
// the keyboard. A map hides the tree, places it and asks the window manager for a sync; only
// handleXwmSync with the matching serial shows it, raises it and may hand over the keyboard.
// Geometry, configure, commit and shape signals lead back to syncPosition or updateShape while it
// lives. Unmapping cancels the pending sync and gives the keyboard back, as does destruction.
XwaylandUnmanaged::XwaylandUnmanaged(Xwayland& owner, wlr_xwayland_surface* surface, bool captureProtected)
    : owner_(owner), xsurface_(surface), captureProtected_(captureProtected) {
    tree_ = wlr_scene_tree_create(owner.host.unmanagedX11Tree());
    wlr_scene_node_set_enabled(&tree_->node, false);
    surfaceTree_ = wlr_scene_subsurface_tree_create(tree_, surface->surface);
    syncPosition();

    wlr_surface* wlrSurface = surface->surface;
    map_.notify = onMap;
    wl_signal_add(&wlrSurface->events.map, &map_);
    unmap_.notify = onUnmap;
    wl_signal_add(&wlrSurface->events.unmap, &unmap_);
    setGeometry_.notify = onSetGeometry;
    wl_signal_add(&surface->events.set_geometry, &setGeometry_);
    setParent_.notify = onSetParent;
    wl_signal_add(&surface->events.set_parent, &setParent_);
    requestConfigure_.notify = onRequestConfigure;
    wl_signal_add(&surface->events.request_configure, &requestConfigure_);
    commit_.notify = onCommit;
    wl_signal_add(&wlrSurface->events.commit, &commit_);
    shapeChanged_.notify = onShapeChanged;
    wl_signal_add(owner.shapeChanged(), &shapeChanged_);
    refreshCaptureProtection();
    // A surface that is already mapped sends no further map signal, so the map path is run by
    // hand, once the listeners are in place.
    if (wlrSurface->mapped) handleMap();
}

XwaylandUnmanaged::~XwaylandUnmanaged() {
    for (wl_listener* listener :
         {&map_, &unmap_, &setGeometry_, &setParent_, &requestConfigure_, &commit_, &shapeChanged_})
        removeListener(*listener);
    releaseKeyboard();
    // surfaceTree_ is a child of tree_ and is destroyed along with it, so it is only set to null
    // here.
    if (tree_) wlr_scene_node_destroy(&tree_->node);
    tree_ = nullptr;
    surfaceTree_ = nullptr;
}

// The window's top-left corner in X coordinates picks the region, and that region converts both
// coordinates to the layout. The scale is passed on only when it differs from the last one; scale_
// starts at 1.0, so a window that stays in regions of scale 1.0 never sets it.
void XwaylandUnmanaged::syncPosition() {
    const XwaylandRegion region = owner_.outputs().regionAtX(xsurface_->x, xsurface_->y);
    wlr_scene_node_set_position(&tree_->node, region.toLayoutX(xsurface_->x), region.toLayoutY(xsurface_->y));
    if (region.scale != scale_) {
        scale_ = region.scale;
        if (surfaceTree_) wlr_scene_subsurface_tree_set_scale(&surfaceTree_->node, scale_);
    }
    updateShape();
}

void XwaylandUnmanaged::updateShape() {
    if (!surfaceTree_ || !xsurface_->surface) return;
    applySurfaceTreeShape(&surfaceTree_->node, xsurface_->surface, owner_.surfaceShape(xsurface_->surface));
}

void XwaylandUnmanaged::onMap(wl_listener* listener, void*) {
    XwaylandUnmanaged* self = wl_container_of(listener, self, map_);
    self->handleMap();
}

// Position and capture exclusion are settled while the tree is disabled, so the first visible
// frame already has both. A new map overwrites pendingSync_, so the answer to an earlier request
// no longer matches.
void XwaylandUnmanaged::handleMap() {
    wlr_scene_node_set_enabled(&tree_->node, false);
    syncPosition();
    refreshCaptureProtection();
    pendingSync_ = owner_.requestXwmSync(xsurface_);
}

void XwaylandUnmanaged::refreshCaptureProtection() {
    if (!tree_) return;
    // The first managed window among the X11 parents decides; a chain that
    // is too long (or a cycle) counts as having none.
    constexpr int kMaxAncestors = 64;
    int steps = 0;
    // The walk starts at the parent and passes over unmanaged ancestors: for a tooltip whose
    // parent is a menu of a managed window, the menu is skipped and the managed window decides.
    for (const wlr_xwayland_surface* at = xsurface_->parent; at && steps < kMaxAncestors; at = at->parent, ++steps) {
        bool managed = false;
        const bool parentProtected = owner_.host.x11WindowCaptureProtected(at, managed);
        if (!managed) continue;
        // The flag carried over counts here too, so an unprotected parent does not lift it.
        brivelfx_scene_node_set_capture_excluded(&tree_->node, captureProtected_ || parentProtected);
        return;
    }
    brivelfx_scene_node_set_capture_excluded(&tree_->node,
                                             captureProtected_ || owner_.host.anyX11WindowCaptureProtected());
}

void XwaylandUnmanaged::onUnmap(wl_listener* listener, void*) {
    XwaylandUnmanaged* self = wl_container_of(listener, self, unmap_);
    self->handleUnmap();
}

void XwaylandUnmanaged::handleUnmap() {
    // An answer still on its way would otherwise show a window that has been unmapped; zero
    // matches no serial in handleXwmSync.
    pendingSync_ = 0;
    wlr_scene_node_set_enabled(&tree_->node, false);
    releaseKeyboard();
}

void XwaylandUnmanaged::onSetGeometry(wl_listener* listener, void*) {
    XwaylandUnmanaged* self = wl_container_of(listener, self, setGeometry_);
    self->syncPosition();
}

// A menu follows the capture protection of the window it now belongs to.
void XwaylandUnmanaged::onSetParent(wl_listener* listener, void*) {
    XwaylandUnmanaged* self = wl_container_of(listener, self, setParent_);
    self->refreshCaptureProtection();
}

void XwaylandUnmanaged::onRequestConfigure(wl_listener* listener, void* data) {
    XwaylandUnmanaged* self = wl_container_of(listener, self, requestConfigure_);
    // The request is granted before syncPosition, which reads the coordinates stored in the
    // surface. XwaylandWindow ignores requests while an unmanaged wrapper exists, so this is the
    // one place that answers them.
    grantConfigureRequest(self->xsurface_, static_cast<const wlr_xwayland_surface_configure_event*>(data));
    self->syncPosition();
}

void XwaylandUnmanaged::onCommit(wl_listener* listener, void*) {
    XwaylandUnmanaged* self = wl_container_of(listener, self, commit_);
    self->updateShape();
}

void XwaylandUnmanaged::onShapeChanged(wl_listener* listener, void* data) {
    XwaylandUnmanaged* self = wl_container_of(listener, self, shapeChanged_);
    // The signal is shared by the windows of the owner, so each one picks out its own surface.
    if (static_cast<wlr_surface*>(data) == self->xsurface_->surface) self->updateShape();
}

// Notifications and windows whose input model is none are refused first, even if
// override-redirect. Other override-redirect windows are left to wlroots' own test. The rest
// qualify unless they are tooltips or drag icons, so a plain combo box gets the keyboard.
bool XwaylandUnmanaged::wantsFocus() const {
    if (wlr_xwayland_surface_has_window_type(xsurface_, WLR_XWAYLAND_NET_WM_WINDOW_TYPE_NOTIFICATION)) return false;
    if (wlr_xwayland_surface_icccm_input_model(xsurface_) == WLR_ICCCM_INPUT_MODEL_NONE) return false;
    if (xsurface_->override_redirect) return wlr_xwayland_surface_override_redirect_wants_focus(xsurface_);
    return !wlr_xwayland_surface_has_window_type(xsurface_, WLR_XWAYLAND_NET_WM_WINDOW_TYPE_TOOLTIP) &&
           !wlr_xwayland_surface_has_window_type(xsurface_, WLR_XWAYLAND_NET_WM_WINDOW_TYPE_DND);
}

void XwaylandUnmanaged::handleXwmSync(uint64_t serial) {
    // Zero is refused by name because pendingSync_ is zero when nothing is awaited, and the two
    // would compare equal.
    if (serial == 0 || serial != pendingSync_ || !xsurface_->surface || !xsurface_->surface->mapped) return;
    pendingSync_ = 0;
    syncPosition();
    wlr_scene_node_set_enabled(&tree_->node, true);
    wlr_scene_node_raise_to_top(&tree_->node);
    // The window is visible by now; returning here only leaves the keyboard where it is.
    if (!wantsFocus() || owner_.host.unmanagedKeyboardBlocked()) return;
    owner_.host.giveUnmanagedKeyboard(xsurface_->surface);
    // Override-redirect windows get the keyboard without being activated as X11 windows.
    if (!xsurface_->override_redirect) wlr_xwayland_surface_activate(xsurface_, true);
}

// This only takes the keyboard away. A window that starts to qualify gets it no earlier than its
// next answered sync.
void XwaylandUnmanaged::refreshFocusPolicy() {
    if (!wantsFocus()) releaseKeyboard();
}

void XwaylandUnmanaged::releaseKeyboard() {
    if (xsurface_->surface) owner_.host.releaseUnmanagedKeyboard(xsurface_->surface);
}

} // namespace halvoren
