// The cursor object, its configuration and the images it shows: theme
// images chosen by the compositor, the cursor a client asked for, and nothing
// while it is hidden.

#include "input/cursor.hpp"

#include <ctime>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_output_layout.h>
#include <wlr/types/wlr_seat.h>
#include <wlr/types/wlr_xcursor_manager.h>
}

#include "config/config_store.hpp"
#include "effects/effect_registry.hpp"
#include "input/seat.hpp"
#include "server/server.hpp"
#include "view/view.hpp"

namespace halvoren {

Cursor::Cursor(Server& server) : server(server) {
    wlrCursor = wlr_cursor_create();
    wlr_cursor_attach_output_layout(wlrCursor, server.outputLayout);
    const Config::Input::Cursor& settings = config().input.cursor;
    themeName = settings.theme;
    cursorSize = static_cast<uint32_t>(settings.size);
    xcursorManager = wlr_xcursor_manager_create(themeName.empty() ? nullptr : themeName.c_str(), cursorSize);

    motionListener_.notify = onMotion;
    wl_signal_add(&wlrCursor->events.motion, &motionListener_);
    motionAbsoluteListener_.notify = onMotionAbsolute;
    wl_signal_add(&wlrCursor->events.motion_absolute, &motionAbsoluteListener_);
    buttonListener_.notify = onButton;
    wl_signal_add(&wlrCursor->events.button, &buttonListener_);
    axisListener_.notify = onAxis;
    wl_signal_add(&wlrCursor->events.axis, &axisListener_);
    frameListener_.notify = onFrame;
    wl_signal_add(&wlrCursor->events.frame, &frameListener_);

    if (xcursorManager && !wlr_xcursor_manager_load(xcursorManager, 1.0f)) {
        wlr_xcursor_manager_destroy(xcursorManager);
        xcursorManager = wlr_xcursor_manager_create(nullptr, cursorSize);
        if (xcursorManager) wlr_xcursor_manager_load(xcursorManager, 1.0f);
    }
    updateHideTimer();
}

Cursor::~Cursor() {
    if (hideTimer) wl_event_source_remove(hideTimer);
    hideTimer = nullptr;
    removeListener(clientCursorOwnerDestroyListener_);
    removeListener(clientCursorSurfaceDestroyListener_);
    for (wl_listener* listener : {&motionListener_, &motionAbsoluteListener_, &buttonListener_, &axisListener_, &frameListener_})
        removeListener(*listener);
    wlr_cursor_destroy(wlrCursor);
    wlrCursor = nullptr;
    if (xcursorManager) wlr_xcursor_manager_destroy(xcursorManager);
    xcursorManager = nullptr;
}

void Cursor::attachInputDevice(wlr_input_device* device) { wlr_cursor_attach_input_device(wlrCursor, device); }

void Cursor::applyConfig() {
    updateHideTimer();
    const Config::Input::Cursor& settings = config().input.cursor;
    const auto size = static_cast<uint32_t>(settings.size);
    if (settings.theme == themeName && size == cursorSize) return;
    wlr_xcursor_manager* next = wlr_xcursor_manager_create(settings.theme.empty() ? nullptr : settings.theme.c_str(), size);
    if (!next) return;
    if (!wlr_xcursor_manager_load(next, 1.0f)) {
        wlr_xcursor_manager_destroy(next);
        return;
    }
    wlr_xcursor_manager* old = xcursorManager;
    xcursorManager = next;
    themeName = settings.theme;
    cursorSize = size;
    if (compositorCursorActive)
        setXcursor(compositorCursorName.c_str());
    else if (xcursorImageManager == old && !xcursorName.empty())
        setXcursor(std::string(xcursorName).c_str());
    else if (!server.seat || !server.seat->wlrSeat->pointer_state.focused_surface)
        setXcursor("default");
    if (old) wlr_xcursor_manager_destroy(old);
}

void Cursor::forgetView(const View*) {}

// Images ---------------------------------------------------------------------

void Cursor::setXcursor(const char* name) {
    std::string wanted = name ? name : "default";
    if (!cursorHidden && xcursorManager) wlr_cursor_set_xcursor(wlrCursor, xcursorManager, wanted.c_str());
    xcursorImageManager = xcursorManager;
    xcursorName = std::move(wanted);
}

void Cursor::showClientSurface() {
    if (!cursorHidden) wlr_cursor_set_surface(wlrCursor, clientCursorSurface, clientHotspotX, clientHotspotY);
    xcursorImageManager = nullptr;
    xcursorName.clear();
}

void Cursor::applyClientCursor() {
    if (!clientCursorSet)
        setXcursor("default");
    else if (!clientCursorName.empty())
        setXcursor(std::string(clientCursorName).c_str());
    else
        showClientSurface();
}

void Cursor::setCompositorCursor(const char* name) {
    if (!name) {
        if (compositorCursorActive) restoreClientCursor();
        return;
    }
    if (compositorCursorActive && compositorCursorName == name) return;
    compositorCursorActive = true;
    compositorCursorName = name;
    setXcursor(name);
}

void Cursor::restoreClientCursor() {
    compositorCursorActive = false;
    compositorCursorName.clear();
    applyClientCursor();
    refreshPointerFocus();
}

void Cursor::forgetClientCursor() {
    removeListener(clientCursorOwnerDestroyListener_);
    removeListener(clientCursorSurfaceDestroyListener_);
    clientCursorSet = false;
    clientHotspotX = clientHotspotY = 0;
    clientCursorOwner = nullptr;
    clientCursorSurface = nullptr;
    clientCursorName.clear();
}

void Cursor::onClientCursorOwnerDestroy(wl_listener* listener, void*) {
    Cursor* self = wl_container_of(listener, self, clientCursorOwnerDestroyListener_);
    self->forgetClientCursor();
    if (!self->compositorCursorActive) self->setXcursor("default");
}

void Cursor::onClientCursorDestroy(wl_listener* listener, void*) {
    Cursor* self = wl_container_of(listener, self, clientCursorSurfaceDestroyListener_);
    self->forgetClientCursor();
}

void Cursor::recordClientCursor(wl_client* client) {
    forgetClientCursor();
    clientCursorSet = true;
    clientCursorOwner = client;
    if (!client) return;
    clientCursorOwnerDestroyListener_.notify = onClientCursorOwnerDestroy;
    wl_client_add_destroy_listener(client, &clientCursorOwnerDestroyListener_);
}

void Cursor::setCursorShape(const char* name, wl_client* client) {
    recordClientCursor(client);
    clientCursorName = name ? name : "";
    if (!compositorCursorActive) setXcursor(name);
}

void Cursor::setCursorSurface(wlr_surface* surface, int hotspotX, int hotspotY, wl_client* client) {
    if (clientCursorSet && surface && surface == clientCursorSurface) {
        clientHotspotX = hotspotX;
        clientHotspotY = hotspotY;
        if (!compositorCursorActive) showClientSurface();
        return;
    }
    recordClientCursor(client);
    clientCursorSurface = surface;
    if (surface) {
        clientCursorSurfaceDestroyListener_.notify = onClientCursorDestroy;
        wl_signal_add(&surface->events.destroy, &clientCursorSurfaceDestroyListener_);
    }
    clientHotspotX = hotspotX;
    clientHotspotY = hotspotY;
    clientCursorName.clear();
    if (!compositorCursorActive) showClientSurface();
}

void Cursor::notePointerFocusChange(wlr_surface* newSurface) {
    if (newSurface && newSurface->resource && clientCursorOwner == wl_resource_get_client(newSurface->resource)) return;
    forgetClientCursor();
    if (!newSurface && !compositorCursorActive) setXcursor("default");
}

void Cursor::hideCursor() {
    if (cursorHidden || (server.seat && server.seat->wlrSeat->pointer_state.button_count > 0)) return;
    cursorHidden = true;
    wlr_cursor_set_surface(wlrCursor, nullptr, 0, 0);
    if (EffectRegistry* effects = effectRegistry()) effects->pointerMoved(wlrCursor->x, wlrCursor->y, false);
}

void Cursor::unhide() {
    cursorHidden = false;
    if (EffectRegistry* effects = effectRegistry()) effects->pointerMoved(wlrCursor->x, wlrCursor->y, true);
    if (compositorCursorActive)
        setXcursor(std::string(compositorCursorName).c_str());
    else
        restoreClientCursor();
}

void Cursor::noteTyping() {
    if (config().input.cursor.hideWhenTyping) hideCursor();
}

void Cursor::noteActivity() {
    if (cursorHidden) unhide();
    updateHideTimer();
}

int Cursor::onHideTimer(void* data) {
    static_cast<Cursor*>(data)->hideCursor();
    return 0;
}

void Cursor::updateHideTimer() {
    const int timeout = config().input.cursor.hideTimeoutMs;
    if (timeout > 0) {
        if (!hideTimer) hideTimer = wl_event_loop_add_timer(wl_display_get_event_loop(server.display), onHideTimer, this);
        if (hideTimer && !cursorHidden) wl_event_source_timer_update(hideTimer, timeout);
        return;
    }
    if (hideTimer) wl_event_source_timer_update(hideTimer, 0);
    if (cursorHidden) unhide();
}

} // namespace halvoren
