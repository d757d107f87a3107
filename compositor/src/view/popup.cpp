#include "view/popup.hpp"

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_xdg_shell.h>
}

#include "view/view.hpp"

namespace halvoren {

Popup::Popup(wlr_xdg_popup* popup, wlr_scene_tree* parent) : popup_(popup) {
    tree_ = wlr_scene_xdg_surface_create(parent, popup->base);
    popup->base->data = tree_;
    commit_.notify = onCommit;
    wl_signal_add(&popup->base->surface->events.commit, &commit_);
    destroy_.notify = onDestroy;
    wl_signal_add(&popup->events.destroy, &destroy_);
}

Popup::~Popup() {
    removeListener(commit_);
    removeListener(destroy_);
}

void Popup::onCommit(wl_listener* listener, void*) {
    Popup* self = wl_container_of(listener, self, commit_);
    if (!self->popup_->base->initial_commit) return;
    if (View* view = View::fromSurface(self->popup_->base->surface)) view->unconstrainPopup(self->popup_);
    wlr_xdg_surface_schedule_configure(self->popup_->base);
}

void Popup::onDestroy(wl_listener* listener, void*) {
    Popup* self = wl_container_of(listener, self, destroy_);
    delete self;
}

} // namespace halvoren
