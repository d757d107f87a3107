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
#include "view/view.hpp"

namespace halvoren {

Popup::Popup(wlr_xdg_popup* popup, wlr_scene_tree* parent, wlr_scene_tree* mirror) : popup_(popup) {
    tree_ = wlr_scene_xdg_surface_create(parent, popup->base);
    popup->base->data = tree_;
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
    destroy_.notify = onDestroy;
    wl_signal_add(&popup->events.destroy, &destroy_);
}

Popup::~Popup() {
    for (wl_listener* listener : {&commit_, &reposition_, &map_, &destroy_, &mirrorDestroy_})
        removeListener(*listener);
}

Popup* Popup::fromXdgPopup(wlr_xdg_popup* popup) {
    if (!popup) return nullptr;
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

void Popup::unconstrain() {
    wlr_surface* parent = popup_->parent;
    if (LayerSurface* layer = LayerSurface::fromSurface(parent))
        layer->unconstrainPopup(popup_);
    else if (View* view = View::fromSurface(parent))
        view->unconstrainPopup(popup_);
    wlr_xdg_surface_schedule_configure(popup_->base);
}

void Popup::onCommit(wl_listener* listener, void*) {
    Popup* self = wl_container_of(listener, self, commit_);
    if (!self->popup_->base->initial_commit) return;
    if (LayerSurface* layer = LayerSurface::fromSurface(self->popup_->parent)) {
        if (Output* output = layer->output())
            wlr_xdg_surface_for_each_surface(self->popup_->base, Output::notifySurfaceScaleIter, output);
    }
    self->unconstrain();
}

void Popup::onReposition(wl_listener* listener, void*) {
    Popup* self = wl_container_of(listener, self, reposition_);
    self->unconstrain();
}

void Popup::onMap(wl_listener* listener, void*) {
    Popup* self = wl_container_of(listener, self, map_);
    if (!self->popup_->seat) return;
    if (LayerSurface* layer = LayerSurface::fromSurface(self->popup_->parent)) layer->focusForPopupGrab();
}

void Popup::onDestroy(wl_listener* listener, void*) {
    Popup* self = wl_container_of(listener, self, destroy_);
    delete self;
}

} // namespace halvoren
