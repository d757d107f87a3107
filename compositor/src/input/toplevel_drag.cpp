// The compositor's own xdg-toplevel-drag server: the protocol objects, their
// link to the seat's running data drag, and the window move they start.

#include "input/toplevel_drag.hpp"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_data_device.h>
#include <wlr/types/wlr_seat.h>
#include <wlr/types/wlr_xdg_shell.h>
}

#include "xdg-toplevel-drag-v1-protocol.h"

#include "app/listener.hpp"
#include "input/cursor.hpp"
#include "input/seat.hpp"
#include "server/server.hpp"
#include "view/view.hpp"

namespace halvoren {
namespace {

// Ties three lifetimes together: a client's drag object, the data source it was made for and the
// window attached to it. A Drag is made by getDrag and gets its window from attach; start finds it
// again by its source when the seat's drag begins and makes it activeDrag. The window move begins
// in move once the drag is active and the window mapped, whichever comes last. Drop, loss of the
// source and finish each set ended, which stops further moves and lets the client destroy the
// object.
constexpr uint32_t kVersion = 1;

ToplevelDragManager* managerOf(wl_resource* resource) {
    return static_cast<ToplevelDragManager*>(wl_resource_get_user_data(resource));
}

ToplevelDragManager::Drag* dragOf(wl_resource* resource) {
    return static_cast<ToplevelDragManager::Drag*>(wl_resource_get_user_data(resource));
}

// A client's wl_data_source object stands for the wlroots source it carries
// first; an inert object carries nothing.
wlr_data_source* sourceOf(wl_resource* resource) {
    return resource ? static_cast<wlr_data_source*>(wl_resource_get_user_data(resource)) : nullptr;
}

} // namespace

// The handlers stand in the order of the protocol's requests. The table is static because
// libwayland keeps the pointer for as long as the resources live.
const void* ToplevelDragManager::managerImpl() {
    static const struct xdg_toplevel_drag_manager_v1_interface impl = {destroyResource, getDrag};
    return &impl;
}

const void* ToplevelDragManager::dragImpl() {
    static const struct xdg_toplevel_drag_v1_interface impl = {requestDestroy, attach};
    return &impl;
}

ToplevelDragManager::ToplevelDragManager(Server& server) : server(server) {
    global = wl_global_create(server.display, &xdg_toplevel_drag_manager_v1_interface, kVersion, this, bind);
    if (!global) throw std::runtime_error("failed to create toplevel drag manager");
}

// Destroying a resource runs destroyDrag or destroyManager, which takes its entry out of the
// vector, so each loop ends. Drags go first, while this object is still whole, because their
// cleanup uses activeDrag and the server's cursor.
ToplevelDragManager::~ToplevelDragManager() {
    while (!drags.empty()) wl_resource_destroy(drags.back()->resource);
    while (!managerResources.empty()) wl_resource_destroy(managerResources.back());
    wl_global_destroy(global);
}

void ToplevelDragManager::bind(wl_client* client, void* data, uint32_t version, uint32_t id) {
    auto* self = static_cast<ToplevelDragManager*>(data);
    // A client never gets more than the version implemented here: a request for 3 would give
    // min(3, 1) = 1.
    wl_resource* resource = wl_resource_create(client, &xdg_toplevel_drag_manager_v1_interface,
                                               static_cast<int>(std::min(version, kVersion)), id);
    if (!resource) {
        wl_client_post_no_memory(client);
        return;
    }
    wl_resource_set_implementation(resource, managerImpl(), self, destroyManager);
    self->managerResources.push_back(resource);
}

void ToplevelDragManager::destroyResource(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

void ToplevelDragManager::destroyManager(wl_resource* resource) {
    if (ToplevelDragManager* self = managerOf(resource)) std::erase(self->managerResources, resource);
}

// A source counts as used when it is the selection, when it feeds the running drag, or when
// another Drag already names it. An inert source also counts, so getDrag refuses it with the same
// error.
bool ToplevelDragManager::sourceInUse(wl_resource* source) const {
    wlr_data_source* wlrSource = sourceOf(source);
    if (!wlrSource) return true;
    const wlr_seat* seat = server.seat->wlrSeat;
    if (seat->selection_source == wlrSource || (seat->drag && seat->drag->source == wlrSource)) return true;
    return std::ranges::any_of(drags, [source](const auto& drag) { return drag->sourceResource == source; });
}

void ToplevelDragManager::getDrag(wl_client* client, wl_resource* resource, uint32_t id, wl_resource* source) {
    ToplevelDragManager* self = managerOf(resource);
    if (self->sourceInUse(source)) {
        wl_resource_post_error(resource, XDG_TOPLEVEL_DRAG_MANAGER_V1_ERROR_INVALID_SOURCE, "source already used");
        return;
    }
    wl_resource* dragResource =
        wl_resource_create(client, &xdg_toplevel_drag_v1_interface, wl_resource_get_version(resource), id);
    if (!dragResource) {
        wl_client_post_no_memory(client);
        return;
    }
    auto drag = std::make_unique<Drag>();
    drag->manager = self;
    drag->resource = dragResource;
    drag->sourceResource = source;
    drag->sourceDestroyListener.notify = sourceDestroyed;
    wl_resource_add_destroy_listener(source, &drag->sourceDestroyListener);
    // The resource keeps a raw pointer to the Drag. It stays valid when the unique_ptr moves into
    // the vector, and destroyDrag is where both end.
    wl_resource_set_implementation(dragResource, dragImpl(), drag.get(), destroyDrag);
    self->drags.push_back(std::move(drag));
}

// An object whose drag never started may go at any time; one that started must have ended first.
void ToplevelDragManager::requestDestroy(wl_client*, wl_resource* resource) {
    const Drag* drag = dragOf(resource);
    if (drag && drag->started && !drag->ended) {
        wl_resource_post_error(resource, XDG_TOPLEVEL_DRAG_V1_ERROR_ONGOING_DRAG, "drag has not ended");
        return;
    }
    wl_resource_destroy(resource);
}

void ToplevelDragManager::attach(wl_client*, wl_resource* resource, wl_resource* toplevelResource, int32_t x,
                                 int32_t y) {
    Drag* drag = dragOf(resource);
    if (!drag) return;
    // One window at a time. detach clears the field, so a new window may be attached after the old
    // one was unmapped or destroyed.
    if (drag->toplevel) {
        wl_resource_post_error(resource, XDG_TOPLEVEL_DRAG_V1_ERROR_TOPLEVEL_ATTACHED, "toplevel already attached");
        return;
    }
    wlr_xdg_toplevel* toplevel = wlr_xdg_toplevel_from_resource(toplevelResource);
    if (!toplevel) return;
    drag->toplevel = toplevel;
    drag->xOffset = x;
    drag->yOffset = y;
    drag->toplevelDestroyListener.notify = toplevelDestroyed;
    wl_signal_add(&toplevel->events.destroy, &drag->toplevelDestroyListener);
    // A window already on screen joins a running drag at once. One not yet mapped waits for
    // mapped, and without a running drag move returns and start does the work.
    if (View* view = drag->manager->viewOf(*drag); view && view->mapped) drag->manager->move(*drag, view->tiled);
}

// detach must run while activeDrag still points here, since it compares the two to know whether a
// window move has to end. The listeners are members of the Drag, so they leave their lists before
// the entry is erased and its memory freed.
void ToplevelDragManager::destroyDrag(wl_resource* resource) {
    Drag* drag = dragOf(resource);
    if (!drag) return;
    ToplevelDragManager* self = drag->manager;
    self->detach(*drag);
    if (self->activeDrag == drag) self->activeDrag = nullptr;
    removeListener(drag->sourceDestroyListener);
    removeListener(drag->dropListener);
    std::erase_if(self->drags, [drag](const auto& entry) { return entry.get() == drag; });
}

View* ToplevelDragManager::viewOf(const Drag& drag) const {
    return drag.toplevel && drag.toplevel->base ? View::fromSurface(drag.toplevel->base->surface) : nullptr;
}

// The gate for all callers: only the active drag that has not ended moves a window, and never on a
// locked session. The window must be mapped and have no attachParent.
void ToplevelDragManager::move(Drag& drag, bool intoLayout) {
    if (&drag != activeDrag || drag.ended || server.locked || !server.cursor) return;
    View* view = viewOf(drag);
    if (!view || !view->mapped || view->attachParent) return;
    server.cursor->beginToplevelDrag(view, drag.xOffset, drag.yOffset, intoLayout);
}

// Ends the window move but leaves activeDrag set, so the drag goes on and can take another window.
void ToplevelDragManager::detach(Drag& drag) {
    if (&drag == activeDrag && server.cursor) server.cursor->finishToplevelDrag(false);
    removeListener(drag.toplevelDestroyListener);
    drag.toplevel = nullptr;
}

void ToplevelDragManager::sourceDestroyed(wl_listener* listener, void*) {
    Drag* drag = wl_container_of(listener, drag, sourceDestroyListener);
    ToplevelDragManager* self = drag->manager;
    // Ends the move with true while the window is still linked, before detach lets go of it.
    if (drag == self->activeDrag && self->server.cursor) self->server.cursor->finishToplevelDrag(true);
    self->detach(*drag);
    removeListener(drag->sourceDestroyListener);
    removeListener(drag->dropListener);
    // A null source no longer matches in start, rejectSelection or attached, so a later source at
    // the same address is not mistaken for this one.
    drag->sourceResource = nullptr;
    drag->ended = true;
}

void ToplevelDragManager::toplevelDestroyed(wl_listener* listener, void*) {
    Drag* drag = wl_container_of(listener, drag, toplevelDestroyListener);
    drag->manager->detach(*drag);
}

void ToplevelDragManager::dropped(wl_listener* listener, void*) {
    Drag* drag = wl_container_of(listener, drag, dropListener);
    // activeDrag stays set until finish; ended alone already keeps move from starting again.
    drag->ended = true;
    if (drag->manager->server.cursor) drag->manager->server.cursor->finishToplevelDrag(true);
}

void ToplevelDragManager::start(wlr_drag* wlrDrag) {
    if (!wlrDrag || !wlrDrag->source) return;
    for (const auto& entry : drags) {
        Drag& drag = *entry;
        // Compares the wlroots source behind the client's object, as a wlr_drag knows only that
        // one.
        if (sourceOf(drag.sourceResource) != wlrDrag->source) continue;
        activeDrag = &drag;
        drag.started = true;
        removeListener(drag.dropListener);
        drag.dropListener.notify = dropped;
        wl_signal_add(&wlrDrag->events.drop, &drag.dropListener);
        // The wish recorded by mapped wins over the window's present state. With intoLayout
        // recorded as false, a view that is tiled by now is still moved with false.
        if (View* view = viewOf(drag); view && view->mapped)
            move(drag, drag.intoLayoutKnown ? drag.intoLayout : view->tiled);
        return;
    }
}

void ToplevelDragManager::finish() {
    Drag* drag = activeDrag;
    if (!drag) return;
    drag->ended = true;
    // The listener hangs on the wlr_drag, which is going away, so it must be unlinked here.
    removeListener(drag->dropListener);
    if (server.cursor) server.cursor->finishToplevelDrag(true);
    activeDrag = nullptr;
}

// A null source clears the selection and is never refused. Otherwise the client gets a protocol
// error on its drag object.
bool ToplevelDragManager::rejectSelection(wlr_data_source* source) {
    if (!source) return false;
    for (const auto& drag : drags) {
        if (sourceOf(drag->sourceResource) != source) continue;
        wl_resource_post_error(drag->resource, XDG_TOPLEVEL_DRAG_V1_ERROR_TOPLEVEL_ATTACHED,
                               "toplevel drag source used as selection");
        return true;
    }
    return false;
}

bool ToplevelDragManager::attached(const wlr_xdg_toplevel* toplevel) const {
    return toplevel && std::ranges::any_of(drags, [toplevel](const auto& drag) {
               return drag->toplevel == toplevel && drag->sourceResource && !drag->ended;
           });
}

void ToplevelDragManager::mapped(View* view, bool intoLayout) {
    if (!view || !view->toplevel) return;
    for (const auto& drag : drags) {
        if (drag->toplevel != view->toplevel || drag->ended) continue;
        // Stored even when the drag has not started yet, so that start can use it later.
        drag->intoLayout = intoLayout;
        drag->intoLayoutKnown = true;
        move(*drag, intoLayout);
    }
}

void ToplevelDragManager::unmapped(View* view) {
    if (!view || !view->toplevel) return;
    for (const auto& drag : drags)
        if (drag->toplevel == view->toplevel) detach(*drag);
}

// Handles only the release of the button that holds the grab, for a drag with a window attached.
// The source must be version 3 or later, because the drop and finished events do not exist before
// that.
void ToplevelDragManager::dropWithoutTarget(uint32_t button) {
    wlr_seat* seat = server.seat->wlrSeat;
    Drag* drag = activeDrag;
    if (!drag || !drag->sourceResource || !drag->toplevel || !seat->drag || !seat->drag->source ||
        seat->drag->dropped || button != seat->pointer_state.grab_button || server.locked ||
        wl_resource_get_version(drag->sourceResource) < 3)
        return;
    wlr_drag* wlrDrag = seat->drag;
    wlr_data_source* source = wlrDrag->source;
    // A target that accepted the data and agreed on an action gets the normal drop from wlroots.
    if (wlrDrag->focus_client && source->current_dnd_action != WL_DATA_DEVICE_MANAGER_DND_ACTION_NONE &&
        source->accepted)
        return;
    // Without a target wlroots would cancel the source; here the client hears drop and then
    // finished. Ending the grab destroys wlrDrag, so it comes last.
    wlrDrag->dropped = true;
    wlr_data_source_dnd_drop(source);
    wlr_data_source_dnd_finish(source);
    wlr_seat_pointer_end_grab(seat);
}

} // namespace halvoren
