// One xdg popup: its scene subtree, blur, placement inside its output, scale and keyboard grab.

#include "view/popup.hpp"

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_seat.h>
#include <wlr/types/wlr_xdg_shell.h>
}

#include "app/listener.hpp"
#include "output/output.hpp"
#include "view/layer_surface.hpp"
#include "view/surface_effects.hpp"
#include "view/view.hpp"

namespace halvoren {

// The layer surface is tried before the window, each found from any surface that belongs to it.
// The default options returned at the end have `enabled` false, so `SurfaceBlur::update` hides the
// blur for a popup with another owner.
SurfaceBlurOptions popupOwnerBlurOptions(wlr_surface* parent) {
    if (LayerSurface* layer = LayerSurface::fromSurface(parent)) return layer->popupBlurOptions();
    if (View* view = View::fromSurface(parent)) return view->popupBlurOptions();
    return {};
}

Popup::Popup(wlr_xdg_popup* popup, wlr_scene_tree* parent, wlr_scene_tree* mirror)
    : popup_(popup), blur_(std::make_unique<SurfaceBlur>()) {
    tree_ = wlr_scene_xdg_surface_create(parent, popup->base);
    popup->base->data = tree_;
    // The scene can take the tree down before the popup itself goes, so its destruction is
    // listened for and `tree_` never dangles. The mirror gets the same treatment, on its own,
    // since the two copies can go at different times.
    if (tree_) {
        treeDestroy_.notify = onTreeDestroy;
        wl_signal_add(&tree_->node.events.destroy, &treeDestroy_);
    }
    if (mirror) mirror_ = wlr_scene_xdg_surface_create(mirror, popup->base);
    if (mirror_) {
        mirrorDestroy_.notify = onMirrorDestroy;
        wl_signal_add(&mirror_->node.events.destroy, &mirrorDestroy_);
    }
    commit_.notify = onCommit;
    wl_signal_add(&popup->base->surface->events.commit, &commit_);
    reposition_.notify = onReposition;
    wl_signal_add(&popup->events.reposition, &reposition_);
    map_.notify = onMap;
    wl_signal_add(&popup->base->surface->events.map, &map_);
    unmap_.notify = onUnmap;
    wl_signal_add(&popup->base->surface->events.unmap, &unmap_);
    // This listener is also the popup's identity: `fromXdgPopup` searches the destroy signal for
    // it.
    destroy_.notify = onDestroy;
    wl_signal_add(&popup->events.destroy, &destroy_);
}

Popup::~Popup() {
    // The mirror and tree listeners may never have been added, or were removed when their node
    // went, so `removeListener` must accept an unlinked one.
    for (wl_listener* listener : {&commit_, &reposition_, &map_, &unmap_, &destroy_, &mirrorDestroy_, &treeDestroy_})
        removeListener(*listener);
}

Popup* Popup::fromXdgPopup(wlr_xdg_popup* popup) {
    if (!popup) return nullptr;
    // The signal is searched for a listener whose callback is `onDestroy`; the object is then
    // computed back from the address of its `destroy_` member.
    wl_listener* listener = wl_signal_get(&popup->events.destroy, onDestroy);
    if (!listener) return nullptr;
    Popup* self = wl_container_of(listener, self, destroy_);
    return self;
}

void Popup::onMirrorDestroy(wl_listener* listener, void*) {
    Popup* self = wl_container_of(listener, self, mirrorDestroy_);
    removeListener(self->mirrorDestroy_);
    self->mirror_ = nullptr;
}

// The blur node went with the popup's tree.
void Popup::onTreeDestroy(wl_listener* listener, void*) {
    Popup* self = wl_container_of(listener, self, treeDestroy_);
    removeListener(self->treeDestroy_);
    // The arrow reaches the blur's own `reset`, not the one of the `unique_ptr`: the blur object
    // stays, as `onUnmap` still calls it.
    self->blur_->reset();
    self->tree_ = nullptr;
}

void Popup::unconstrain() {
    wlr_surface* parent = popup_->parent;
    if (LayerSurface* layer = LayerSurface::fromSurface(parent))
        layer->unconstrainPopup(popup_);
    else if (View* view = View::fromSurface(parent))
        view->unconstrainPopup(popup_);
    // The configure is scheduled even when no owner was found, because an xdg client may not map
    // before it has received one.
    wlr_xdg_surface_schedule_configure(popup_->base);
}

void Popup::handleCommit() {
    wlr_xdg_surface* base = popup_->base;
    // The blur the owner keeps for its popups, behind the popup's content.
    const wlr_box geometry = base->geometry;
    // The tree's origin is the corner of the popup's geometry. With a geometry of 200 x 300 at
    // (10, 10), the blur lies at (0, 0) in the tree, while opacity is tested from (10, 10) in the
    // surface.
    if (tree_)
        blur_->update(tree_, tree_, base->surface, {0, 0, geometry.width, geometry.height}, geometry, {},
                      popupOwnerBlurOptions(popup_->parent), 1.0f);
    // What follows answers the first commit alone; the scale goes out before the configure, so the
    // client can know it when it first draws.
    if (!base->initial_commit) return;
    Output* output = nullptr;
    if (LayerSurface* layer = LayerSurface::fromSurface(popup_->parent))
        output = layer->output();
    else if (View* view = View::fromSurface(popup_->parent))
        output = view->currentOutput();
    if (output) wlr_xdg_surface_for_each_surface(base, Output::notifySurfaceScaleIter, output);
    unconstrain();
}

void Popup::onCommit(wl_listener* listener, void*) {
    Popup* self = wl_container_of(listener, self, commit_);
    self->handleCommit();
}

void Popup::onUnmap(wl_listener* listener, void*) {
    Popup* self = wl_container_of(listener, self, unmap_);
    self->blur_->hide();
}

void Popup::onReposition(wl_listener* listener, void*) {
    Popup* self = wl_container_of(listener, self, reposition_);
    self->unconstrain();
}

void Popup::onMap(wl_listener* listener, void*) {
    Popup* self = wl_container_of(listener, self, map_);
    // The seat is set only when the popup has asked for a grab, which xdg-shell requires before
    // mapping.
    if (!self->popup_->seat) return;
    if (LayerSurface* layer = LayerSurface::fromSurface(self->popup_->parent)) layer->focusForPopupGrab();
}

void Popup::onDestroy(wl_listener* listener, void*) {
    Popup* self = wl_container_of(listener, self, destroy_);
    delete self;
}

} // namespace halvoren
