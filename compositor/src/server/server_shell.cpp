// The protocol objects clients create for their windows: toplevels, popups,
// toplevel tags, the two decoration protocols, pointer constraints and layer
// surfaces, and the removal of windows.

#include "server/scene.hpp"

#include <cstring>

extern "C" {
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_pointer_constraints_v1.h>
#include <wlr/types/wlr_seat.h>
#include <wlr/types/wlr_server_decoration.h>
#include <wlr/types/wlr_xdg_decoration_v1.h>
#include <wlr/types/wlr_xdg_dialog_v1.h>
#include <wlr/types/wlr_xdg_shell.h>
#include <wlr/types/wlr_xdg_toplevel_tag_v1.h>
#define namespace namespace_
#include <wlr/types/wlr_layer_shell_v1.h>
#undef namespace
}

#include "app/logger.hpp"
#include "input/cursor.hpp"
#include "input/seat.hpp"
#include "output/output.hpp"
#include "scratchpad/scratchpad_manager.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/layer_surface.hpp"
#include "view/popup.hpp"
#include "view/view.hpp"
#include "view/view_registry.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"server"};

// One xdg toplevel decoration object and the mode it is told.
struct DecorationRecord {
    wlr_xdg_toplevel_decoration_v1* decoration = nullptr;
    uint32_t mode = WLR_XDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE;
    wl_listener requestMode{};
    wl_listener surfaceCommit{};
    wl_listener destroy{};
};

// One server-decoration object of the older protocol.
struct LegacyDecorationRecord {
    wlr_server_decoration* decoration = nullptr;
    wl_listener mode{};
    wl_listener destroy{};
};

void applyDecorationMode(DecorationRecord& record) {
    wlr_xdg_toplevel* toplevel = record.decoration->toplevel;
    if (!toplevel || !toplevel->base) return;
    // wlroots keeps the number the client sent, which may name no mode: it
    // is read as a number, and anything but client-side is server-side.
    uint32_t requested = 0;
    static_assert(sizeof(requested) == sizeof(record.decoration->requested_mode));
    std::memcpy(&requested, &record.decoration->requested_mode, sizeof(requested));
    record.mode = requested == WLR_XDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE
                      ? WLR_XDG_TOPLEVEL_DECORATION_V1_MODE_CLIENT_SIDE
                      : WLR_XDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE;
    if (View* view = View::fromSurface(toplevel->base->surface))
        view->setXdgDecorationPreference(record.mode == WLR_XDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
    if (toplevel->base->initialized) {
        removeListener(record.surfaceCommit);
        wlr_xdg_toplevel_decoration_v1_set_mode(record.decoration,
                                                static_cast<wlr_xdg_toplevel_decoration_v1_mode>(record.mode));
        return;
    }
    if (record.surfaceCommit.notify) return;
    // The mode may only be sent once the surface's initial commit arrived.
    record.surfaceCommit.notify = [](wl_listener* listener, void*) {
        DecorationRecord* self = wl_container_of(listener, self, surfaceCommit);
        wlr_xdg_toplevel* toplevel = self->decoration->toplevel;
        if (!toplevel || !toplevel->base->initialized) return;
        removeListener(self->surfaceCommit);
        wlr_xdg_toplevel_decoration_v1_set_mode(self->decoration,
                                                static_cast<wlr_xdg_toplevel_decoration_v1_mode>(self->mode));
    };
    wl_signal_add(&toplevel->base->surface->events.commit, &record.surfaceCommit);
}

void applyLegacyPreference(wlr_server_decoration* decoration) {
    if (View* view = View::fromSurface(decoration->surface))
        view->setLegacyDecorationPreference(decoration->mode == WLR_SERVER_DECORATION_MANAGER_MODE_SERVER);
}

} // namespace

void Server::connectShellListeners() {
    newXdgToplevelListener_.notify = onNewXdgToplevel;
    wl_signal_add(&xdgShell->events.new_toplevel, &newXdgToplevelListener_);
    newXdgPopupListener_.notify = onNewXdgPopup;
    wl_signal_add(&xdgShell->events.new_popup, &newXdgPopupListener_);
    newXdgDialogListener_.notify = onNewXdgDialog;
    wl_signal_add(&xdgDialogManager->events.new_dialog, &newXdgDialogListener_);
    setXdgToplevelTagListener_.notify = onSetXdgToplevelTag;
    wl_signal_add(&toplevelTagManager->events.set_tag, &setXdgToplevelTagListener_);
    newXdgDecorationListener_.notify = onNewXdgDecoration;
    wl_signal_add(&xdgDecorationManager->events.new_toplevel_decoration, &newXdgDecorationListener_);
    newLegacyDecorationListener_.notify = onNewLegacyDecoration;
    wl_signal_add(&serverDecorationManager->events.new_decoration, &newLegacyDecorationListener_);
    newPointerConstraintListener_.notify = onNewPointerConstraint;
    wl_signal_add(&pointerConstraints->events.new_constraint, &newPointerConstraintListener_);
    newLayerSurfaceListener_.notify = onNewLayerSurface;
    wl_signal_add(&layerShell->events.new_surface, &newLayerSurfaceListener_);
}

void Server::onNewXdgToplevel(wl_listener* listener, void* data) {
    Server* self = wl_container_of(listener, self, newXdgToplevelListener_);
    auto* toplevel = static_cast<wlr_xdg_toplevel*>(data);
    View* view = self->adoptView(std::make_unique<View>(*self, toplevel));
    // A client may create its server-decoration object before its toplevel.
    wlr_server_decoration* decoration;
    wl_list_for_each(decoration, &self->serverDecorationManager->decorations, link) {
        if (decoration->surface != view->rootSurface()) continue;
        view->setLegacyDecorationPreference(decoration->mode == WLR_SERVER_DECORATION_MANAGER_MODE_SERVER);
        break;
    }
}

void Server::onNewXdgDialog(wl_listener*, void* data) {
    auto* dialog = static_cast<wlr_xdg_dialog_v1*>(data);
    wlr_xdg_toplevel* toplevel = dialog->xdg_toplevel;
    if (View* view = toplevel && toplevel->base ? View::fromSurface(toplevel->base->surface) : nullptr)
        view->setDialog(dialog);
}

View* Server::adoptView(std::unique_ptr<View> view) {
    View* adopted = views->add(std::move(view));
    if (adopted) assignLaunchOriginFromEnvironment(*adopted);
    return adopted;
}

void Server::removeView(View* view) {
    if (!view) return;
    for (const auto& output : outputs) output->forgetHdrView(view);
    const bool hadKeyboard = view->rootSurface() && seatFocusedSurface() == view->rootSurface();
    Output* output = scratchpads ? scratchpads->outputFor(view) : nullptr;
    if (scratchpads) scratchpads->remove(view);
    View* next = nullptr;
    if (Workspace* workspace = view->placementRoot()->workspace) {
        output = &workspace->group->output;
        next = workspace->removeView(view, true);
        view->detachWorkspace();
    }
    forgetView(view);
    const bool displaced = view->displacedHome() != nullptr;
    views->remove(view);
    if (displaced) scheduleDisplacedViewRestore();
    if (!hadKeyboard) return;
    notifyKeyboardClearFocus();
    if (next)
        focusManager->focusView(next, FocusReason::Startup);
    else
        focusManager->refocus(output);
}

void Server::forgetView(View* view) {
    if (cursor) cursor->forgetView(view);
}

void Server::onNewXdgPopup(wl_listener*, void* data) {
    auto* popup = static_cast<wlr_xdg_popup*>(data);
    if (!popup->parent) return;
    wlr_xdg_surface* parent = wlr_xdg_surface_try_from_wlr_surface(popup->parent);
    if (!parent || !parent->data) return;
    // Menus of a window, and their submenus, show in its single-window captures too.
    View* view = View::fromSurface(popup->parent);
    wlr_scene_tree* mirror = nullptr;
    if (view && view->rootSurface() == popup->parent) {
        mirror = view->captureSurfaceTree;
    } else if (view) {
        if (Popup* parentPopup = Popup::fromXdgPopup(wlr_xdg_popup_try_from_wlr_surface(popup->parent)))
            mirror = parentPopup->mirrorTree();
    }
    new Popup(popup, static_cast<wlr_scene_tree*>(parent->data), mirror);
}

void Server::onSetXdgToplevelTag(wl_listener* listener, void* data) {
    Server* self = wl_container_of(listener, self, setXdgToplevelTagListener_);
    auto* event = static_cast<wlr_xdg_toplevel_tag_manager_v1_set_tag_event*>(data);
    for (const auto& entry : self->views->entries()) {
        if (entry->toplevel != event->toplevel) continue;
        entry->setXdgTag(event->tag ? event->tag : "");
        return;
    }
}

void Server::onNewXdgDecoration(wl_listener*, void* data) {
    auto* record = new DecorationRecord;
    record->decoration = static_cast<wlr_xdg_toplevel_decoration_v1*>(data);
    record->decoration->data = record;
    record->requestMode.notify = [](wl_listener* listener, void*) {
        DecorationRecord* self = wl_container_of(listener, self, requestMode);
        applyDecorationMode(*self);
    };
    wl_signal_add(&record->decoration->events.request_mode, &record->requestMode);
    record->destroy.notify = [](wl_listener* listener, void*) {
        DecorationRecord* self = wl_container_of(listener, self, destroy);
        if (wlr_xdg_toplevel* toplevel = self->decoration->toplevel; toplevel && toplevel->base)
            if (View* view = View::fromSurface(toplevel->base->surface)) view->setXdgDecorationPreference(std::nullopt);
        self->decoration->data = nullptr;
        removeListener(self->requestMode);
        removeListener(self->surfaceCommit);
        removeListener(self->destroy);
        delete self;
    };
    wl_signal_add(&record->decoration->events.destroy, &record->destroy);
    applyDecorationMode(*record);
}

void Server::onNewLegacyDecoration(wl_listener*, void* data) {
    auto* record = new LegacyDecorationRecord;
    record->decoration = static_cast<wlr_server_decoration*>(data);
    record->mode.notify = [](wl_listener* listener, void*) {
        LegacyDecorationRecord* self = wl_container_of(listener, self, mode);
        applyLegacyPreference(self->decoration);
    };
    wl_signal_add(&record->decoration->events.mode, &record->mode);
    record->destroy.notify = [](wl_listener* listener, void*) {
        LegacyDecorationRecord* self = wl_container_of(listener, self, destroy);
        if (View* view = View::fromSurface(self->decoration->surface))
            view->setLegacyDecorationPreference(std::nullopt);
        removeListener(self->mode);
        removeListener(self->destroy);
        delete self;
    };
    wl_signal_add(&record->decoration->events.destroy, &record->destroy);
    applyLegacyPreference(record->decoration);
}

void Server::onNewPointerConstraint(wl_listener* listener, void* data) {
    Server* self = wl_container_of(listener, self, newPointerConstraintListener_);
    if (self->cursor) self->cursor->handleNewConstraint(static_cast<wlr_pointer_constraint_v1*>(data));
}

void Server::onNewLayerSurface(wl_listener* listener, void* data) {
    Server* self = wl_container_of(listener, self, newLayerSurfaceListener_);
    auto surface = std::make_unique<LayerSurface>(*self, static_cast<wlr_layer_surface_v1*>(data));
    // Without an output the surface was closed again in construction.
    if (!surface->layerSurface) return;
    self->layerSurfaces.push_back(std::move(surface));
    self->scheduleIpcLayersEvent();
}

void Server::removeLayerSurface(LayerSurface* surface, wlr_output* output) {
    std::erase_if(layerSurfaces, [surface](const auto& entry) { return entry.get() == surface; });
    if (output) arrangeLayers(output);
    scheduleIpcLayersEvent();
}

void Server::closeLayerSurfacesOn(const Output& output) {
    std::vector<wlr_layer_surface_v1*> doomed;
    for (const auto& entry : layerSurfaces)
        if (entry->layerSurface && entry->layerSurface->output == output.wlrOutput)
            doomed.push_back(entry->layerSurface);
    for (wlr_layer_surface_v1* surface : doomed) wlr_layer_surface_v1_destroy(surface);
}

void Server::onLayerKeyboardFocusChange(wl_listener* listener, void*) {
    Server* self = wl_container_of(listener, self, layerKeyboardFocusListener_);
    self->scheduleIpcLayersEvent();
}

} // namespace halvoren
