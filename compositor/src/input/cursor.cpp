// The cursor object, its configuration and the images it shows: theme
// images chosen by the compositor, the cursor a client asked for, and nothing
// while it is hidden.

#include "input/cursor.hpp"

#include <cstring>
#include <ctime>

#include <drm_fourcc.h>

#include "server/scene.hpp"

extern "C" {
#include <wlr/interfaces/wlr_buffer.h>
#include <wlr/types/wlr_buffer.h>
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_output_layout.h>
#include <wlr/types/wlr_seat.h>
#include <wlr/types/wlr_xcursor_manager.h>
}

#include "config/config_store.hpp"
#include "effects/effect_registry.hpp"
#include "input/gestures.hpp"
#include "input/seat.hpp"
#include "input/tablet_tools.hpp"
#include "input/xcursor_match.hpp"
#include "overview/overview.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "xwayland/xwayland.hpp"

namespace halvoren {

Cursor::Cursor(Server& server) : server(server) {
    wlrCursor = wlr_cursor_create();
    wlr_cursor_attach_output_layout(wlrCursor, server.outputLayout);
    const Config::Input::Cursor& settings = config().input.cursor;
    // Theme and size are remembered as configured, so applyConfig can tell whether either has
    // changed.
    themeName = settings.theme;
    cursorSize = static_cast<uint32_t>(settings.size);
    xcursorManager = wlr_xcursor_manager_create(themeName.empty() ? nullptr : themeName.c_str(), cursorSize);

    motionListener_.connect<&Cursor::handleMotion>(&wlrCursor->events.motion, this);
    motionAbsoluteListener_.connect<&Cursor::handleMotionAbsolute>(&wlrCursor->events.motion_absolute, this);
    buttonListener_.connect<&Cursor::handleButton>(&wlrCursor->events.button, this);
    axisListener_.connect<&Cursor::handleAxis>(&wlrCursor->events.axis, this);
    frameListener_.connect<&Cursor::handleFrame>(&wlrCursor->events.frame, this);
    connectTouch();
    connectTablet();

    // When the configured theme can't be loaded, the default one is used at the same size.
    // themeName keeps the configured name, so applyConfig does not retry until the setting
    // changes.
    if (xcursorManager && !wlr_xcursor_manager_load(xcursorManager, 1.0f)) {
        wlr_xcursor_manager_destroy(xcursorManager);
        xcursorManager = wlr_xcursor_manager_create(nullptr, cursorSize);
        if (xcursorManager) wlr_xcursor_manager_load(xcursorManager, 1.0f);
    }
    updateHideTimer();
}

Cursor::~Cursor() {
    if (edgeScrollTimer) wl_event_source_remove(edgeScrollTimer);
    edgeScrollTimer = nullptr;
    if (dropZoneDwellTimer) wl_event_source_remove(dropZoneDwellTimer);
    dropZoneDwellTimer = nullptr;
    if (hotCornerTimer) wl_event_source_remove(hotCornerTimer);
    hotCornerTimer = nullptr;
    // The timer carries a pointer to this object, so it must be gone before the object is.
    if (hideTimer) wl_event_source_remove(hideTimer);
    hideTimer = nullptr;
    // The wlroots cursor's own signals go with it: its listeners leave first.
    for (Listener* listener :
         {&motionListener_, &motionAbsoluteListener_, &buttonListener_, &axisListener_, &frameListener_})
        listener->disconnect();
    disconnectTouch();
    disconnectTablet();
    wlr_cursor_destroy(wlrCursor);
    wlrCursor = nullptr;
    if (xcursorManager) wlr_xcursor_manager_destroy(xcursorManager);
    xcursorManager = nullptr;
}

void Cursor::attachInputDevice(wlr_input_device* device) { wlr_cursor_attach_input_device(wlrCursor, device); }

void Cursor::applyConfig() {
    updateHideTimer();
    cancelHotCorner();
    updateHotCorner();
    const Config::Input::Cursor& settings = config().input.cursor;
    const auto size = static_cast<uint32_t>(settings.size);
    if (settings.theme == themeName && size == cursorSize) return;
    // The new manager is created and loaded before the old one is given up, so a theme that fails
    // to load leaves the present images in place.
    wlr_xcursor_manager* next =
        wlr_xcursor_manager_create(settings.theme.empty() ? nullptr : settings.theme.c_str(), size);
    if (!next) return;
    if (!wlr_xcursor_manager_load(next, 1.0f)) {
        wlr_xcursor_manager_destroy(next);
        return;
    }
    // Kept until the cursor shows an image from the new manager. It also tells whether the present
    // image came from the old theme and has to be set again.
    wlr_xcursor_manager* old = xcursorManager;
    xcursorManager = next;
    themeName = settings.theme;
    cursorSize = size;
    if (clientCursorIsXwayland && clientCursorSurface) {
        // An X11 cursor is recognised again in the new theme.
        clientCursorName = matchXwaylandCursor().value_or(std::string());
        if (compositorCursorActive)
            setXcursor(std::string(compositorCursorName).c_str());
        else
            applyClientCursor();
        if (!clientCursorName.empty()) finishClientCursorFrame();
    } else if (compositorCursorActive)
        setXcursor(std::string(compositorCursorName).c_str());
    else if (xcursorImageManager == old && !xcursorName.empty())
        setXcursor(std::string(xcursorName).c_str());
    else if (!server.seat || !server.seat->wlrSeat->pointer_state.focused_surface)
        setXcursor("default");
    if (old) wlr_xcursor_manager_destroy(old);
    if (server.xwayland) server.xwayland->applyCursor(xcursorManager);
}

void Cursor::forgetView(const View* view) {
    // A grab of a window that goes away ends; windows carried with it land.
    if (view && grabbedView() == view) resetMode();
    // A move of another window may carry this one along in its lifted tab group, so it is taken
    // out even when the grab itself goes on.
    if (auto* move = std::get_if<MoveGrab>(&grab)) std::erase(move->liftedTabGroup.members, view);
    if (modRightClickView == view) modRightClickView = nullptr;
    // The part number means something only together with its view, so both are reset.
    if (pressedFrameView == view) {
        pressedFrameView = nullptr;
        pressedFramePart = 0;
    }
    if (hoveredFrameView == view) hoveredFrameView = nullptr;
    if (titleBarClickView == view) titleBarClickView = nullptr;
}

// Images ---------------------------------------------------------------------

void Cursor::setXcursor(const char* name) {
    // Copied before xcursorName is replaced, so the argument may point into the stored name.
    std::string wanted = name ? name : "default";
    // While the cursor is hidden only the name and manager are recorded; unhide later sets the
    // image. The same holds for showClientSurface.
    if (!cursorHidden && xcursorManager) wlr_cursor_set_xcursor(wlrCursor, xcursorManager, wanted.c_str());
    xcursorImageManager = xcursorManager;
    xcursorName = std::move(wanted);
}

void Cursor::showClientSurface() {
    if (!cursorHidden) wlr_cursor_set_surface(wlrCursor, clientCursorSurface, clientHotspotX, clientHotspotY);
    // With no theme image shown, applyConfig must not take an earlier name for the current image
    // after a theme change.
    xcursorImageManager = nullptr;
    xcursorName.clear();
}

// Picks one of three cases: no request gives the default image, a known name gives the theme
// image, and anything else the client's surface. That surface may be null, which is how a client
// asks for no image.
void Cursor::applyClientCursor() {
    if (!clientCursorSet)
        setXcursor("default");
    else if (!clientCursorName.empty())
        setXcursor(std::string(clientCursorName).c_str());
    else
        showClientSurface();
}

// A compositor cursor overrides the client's. Requests that arrive meanwhile are recorded but not
// shown, and a null name ends the override and brings the latest one back.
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

// Disconnects the listeners along with the data, because they belong to the old owner and surface.
// recordClientCursor relies on this to start each new request from an empty state.
void Cursor::forgetClientCursor() {
    for (Listener* listener : {&clientCursorOwnerDestroyListener_, &clientCursorSurfaceDestroyListener_,
                               &clientCursorClientCommitListener_, &clientCursorCommitListener_})
        listener->disconnect();
    clientCursorSet = false;
    clientHotspotX = clientHotspotY = 0;
    clientCursorOwner = nullptr;
    clientCursorSurface = nullptr;
    clientCursorName.clear();
    clientCursorIsXwayland = false;
    xwaylandCursorPixels.clear();
    xwaylandCursorWidth = xwaylandCursorHeight = 0;
}

void Cursor::handleClientCursorOwnerDestroy() {
    forgetClientCursor();
    if (!compositorCursorActive) setXcursor("default");
}

void Cursor::handleClientCursorSurfaceDestroy() {
    // A surface shown by its theme name is not dropped by the wlroots cursor itself.
    const bool shownByName = !clientCursorName.empty();
    // The name must be read before this call, which clears it.
    forgetClientCursor();
    if (shownByName && !compositorCursorActive) setXcursor("default");
}

// Runs while the commit is still pending, when the attached buffer can be read directly. A commit
// without a new buffer keeps the pixels copied earlier. The comparison with the theme waits for
// the commit signal, as it needs the surface's current state.
void Cursor::handleClientCursorClientCommit() {
    wlr_surface* surface = clientCursorSurface;
    if (surface && (surface->pending.committed & WLR_SURFACE_STATE_BUFFER) && surface->pending.buffer)
        captureXwaylandCursorImage(surface->pending.buffer);
}

void Cursor::handleClientCursorSurfaceCommit() {
    if (!clientCursorSurface) return;
    // A buffer offset moves the image against the pointer, so the hotspot moves the other way: an
    // offset of 3 turns a hotspot of 10 into 7.
    clientHotspotX -= clientCursorSurface->current.dx;
    clientHotspotY -= clientCursorSurface->current.dy;
    handleClientCursorCommit();
}

void Cursor::recordClientCursor(wl_client* client) {
    forgetClientCursor();
    // Set even when no surface follows, so that a client asking for no image differs from one that
    // has asked for nothing.
    clientCursorSet = true;
    clientCursorOwner = client;
    if (!client) return;
    clientCursorOwnerDestroyListener_.connectThrough<&Cursor::handleClientCursorOwnerDestroy>(
        this, [client](wl_listener* listener) { wl_client_add_destroy_listener(client, listener); });
}

void Cursor::setCursorShape(const char* name, wl_client* client) {
    // Comes first because it clears the name, which is then set for the new request.
    recordClientCursor(client);
    clientCursorName = name ? name : "";
    if (!compositorCursorActive) setXcursor(name);
}

void Cursor::setCursorSurface(wlr_surface* surface, int hotspotX, int hotspotY, wl_client* client) {
    // The same surface again keeps its listeners and copied pixels. With an unchanged hotspot as
    // well, it only needs to be shown again.
    if (clientCursorSet && surface && surface == clientCursorSurface) {
        if (hotspotX == clientHotspotX && hotspotY == clientHotspotY) {
            if (compositorCursorActive) return;
            if (clientCursorIsXwayland && !clientCursorName.empty())
                setXcursor(std::string(clientCursorName).c_str());
            else
                showClientSurface();
            return;
        }
    } else {
        recordClientCursor(client);
        clientCursorSurface = surface;
        if (surface) {
            // Surfaces from Xwayland are watched more closely, because their pixels are compared
            // with the theme. On a match the theme's own image is shown by name in place of the
            // surface.
            clientCursorIsXwayland = server.xwayland && server.xwayland->ownsSurface(surface);
            clientCursorSurfaceDestroyListener_.connect<&Cursor::handleClientCursorSurfaceDestroy>(
                &surface->events.destroy, this);
            if (clientCursorIsXwayland) {
                clientCursorClientCommitListener_.connect<&Cursor::handleClientCursorClientCommit>(
                    &surface->events.client_commit, this);
                clientCursorCommitListener_.connect<&Cursor::handleClientCursorSurfaceCommit>(&surface->events.commit,
                                                                                              this);
                // The surface may have received its buffer before the listeners were connected,
                // and no further commit need follow.
                if (surface->buffer && surface->buffer->source) captureXwaylandCursorImage(surface->buffer->source);
            }
        }
    }
    clientHotspotX = hotspotX;
    clientHotspotY = hotspotY;
    if (clientCursorIsXwayland && !xwaylandCursorPixels.empty()) {
        // Looks for a match with the new hotspot. When none is found the name stays empty, and the
        // next line shows the surface itself.
        handleClientCursorCommit();
        if (!compositorCursorActive && clientCursorName.empty()) showClientSurface();
        return;
    }
    clientCursorName.clear();
    if (!compositorCursorActive) showClientSurface();
}

void Cursor::captureXwaylandCursorImage(wlr_buffer* buffer) {
    // Cleared first, so that a failure below leaves no pixels; matchXwaylandCursor then finds
    // nothing and the surface is shown as it is.
    xwaylandCursorPixels.clear();
    xwaylandCursorWidth = xwaylandCursorHeight = 0;
    if (!buffer || buffer->width <= 0 || buffer->height <= 0) return;
    void* data = nullptr;
    uint32_t format = 0;
    size_t stride = 0;
    if (!wlr_buffer_begin_data_ptr_access(buffer, WLR_BUFFER_DATA_PTR_ACCESS_READ, &data, &format, &stride)) return;
    const auto width = static_cast<uint32_t>(buffer->width);
    const auto height = static_cast<uint32_t>(buffer->height);
    // Rows in the buffer may be padded. With a width of 24 and a stride of 128, 96 bytes of each
    // row are copied and 32 skipped, which leaves the pixels tightly packed as matchXwaylandCursor
    // describes them.
    if (format == DRM_FORMAT_ARGB8888 && data && stride >= size_t(width) * 4) {
        xwaylandCursorPixels.resize(size_t(width) * height);
        for (uint32_t row = 0; row < height; ++row)
            std::memcpy(&xwaylandCursorPixels[size_t(row) * width], static_cast<const uint8_t*>(data) + row * stride,
                        size_t(width) * 4);
        xwaylandCursorWidth = width;
        xwaylandCursorHeight = height;
    }
    // Must follow each successful begin, so an unsuitable format skips the copy but not this call.
    wlr_buffer_end_data_ptr_access(buffer);
}

std::optional<std::string> Cursor::matchXwaylandCursor() const {
    const wlr_surface* surface = clientCursorSurface;
    if (!surface || !clientCursorIsXwayland || xwaylandCursorPixels.empty()) return std::nullopt;
    const wlr_surface_state& state = surface->current;
    // The copied pixels are those of the raw buffer. A scale, transform or viewport would make the
    // surface look different from them, and the comparison would mean nothing.
    if (state.scale != 1 || state.transform != WL_OUTPUT_TRANSFORM_NORMAL || state.viewport.has_src ||
        state.viewport.has_dst)
        return std::nullopt;
    // The size check catches pixels that don't belong to the current state. A negative hotspot
    // would turn into a huge number in the unsigned conversion below.
    if (state.width != int(xwaylandCursorWidth) || state.height != int(xwaylandCursorHeight) || clientHotspotX < 0 ||
        clientHotspotY < 0)
        return std::nullopt;
    const XcursorImageView view{xwaylandCursorWidth,      xwaylandCursorHeight,        uint32_t(clientHotspotX),
                                uint32_t(clientHotspotY), xwaylandCursorPixels.data(), size_t(xwaylandCursorWidth) * 4};
    return matchXcursorManagerImage(xcursorManager, view, clientCursorName);
}

void Cursor::handleClientCursorCommit() {
    if (std::optional<std::string> name = matchXwaylandCursor()) {
        clientCursorName = std::move(*name);
        if (!compositorCursorActive) setXcursor(std::string(clientCursorName).c_str());
        finishClientCursorFrame();
        return;
    }
    // Tells whether a theme image has to give way to the surface. If the surface was already
    // shown, the wlroots cursor follows its commits by itself.
    const bool shownByName = !clientCursorName.empty();
    clientCursorName.clear();
    if (compositorCursorActive) {
        finishClientCursorFrame();
        return;
    }
    if (shownByName && !cursorHidden)
        wlr_cursor_set_surface(wlrCursor, clientCursorSurface, clientHotspotX, clientHotspotY);
    xcursorImageManager = nullptr;
    xcursorName.clear();
    // A hidden cursor displays no surface, so the client's frame callback has to be answered here.
    if (cursorHidden) finishClientCursorFrame();
}

// A surface that is not displayed gets no frame events from an output. Without this answer a
// client that waits for one before drawing its next cursor image would stall.
void Cursor::finishClientCursorFrame() const {
    if (!clientCursorSurface) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    wlr_surface_send_frame_done(clientCursorSurface, &now);
}

void Cursor::notePointerFocusChange(wlr_surface* newSurface) {
    // Moving between surfaces of one client keeps the cursor it asked for. Another client's
    // request is forgotten, but the image changes to the default only when nothing has the focus;
    // otherwise the new client is left to set its own.
    if (newSurface && newSurface->resource && clientCursorOwner == wl_resource_get_client(newSurface->resource)) return;
    forgetClientCursor();
    if (!newSurface && !compositorCursorActive) setXcursor("default");
}

void Cursor::hideCursor() {
    // The image stays while a button is held, so it does not vanish in the middle of a drag.
    if (cursorHidden || (server.seat && server.seat->wlrSeat->pointer_state.button_count > 0)) return;
    cursorHidden = true;
    forwardEffectPointer();
    wlr_cursor_set_surface(wlrCursor, nullptr, 0, 0);
}

void Cursor::unhide() {
    // Cleared first, because the calls below draw only while the cursor is not hidden.
    cursorHidden = false;
    forwardEffectPointer();
    if (compositorCursorActive)
        setXcursor(std::string(compositorCursorName).c_str());
    else
        restoreClientCursor();
}

void Cursor::noteTyping() {
    if (config().input.cursor.hideWhenTyping) hideCursor();
}

void Cursor::noteActivity() {
    // A captured pointer's motion goes elsewhere; the image stays hidden.
    if (inputCaptured) return;
    // Unhiding comes before the timer update, which starts the countdown only for a visible
    // cursor.
    if (cursorHidden) unhide();
    updateHideTimer();
}

// Expects server.seat to exist. Anything already in progress blocks a capture, since it would lose
// the rest of its input halfway.
bool Cursor::canCaptureInput() const {
    const wlr_seat* seat = server.seat->wlrSeat;
    if (!isPassthrough() || activeConstraint || seat->drag) return false;
    // Relies on the order of the enum: each state declared after Undecided counts as a gesture
    // under way.
    if (server.gestures && server.gestures->state() > Gestures::State::Undecided) return false;
    // A held button, also one a binding took, belongs to what it started.
    if (seat->pointer_state.button_count > 0 || !consumedButtons.empty()) return false;
    // A grab other than the seat's default means that something else, such as a popup, is
    // receiving the keys.
    if (seat->keyboard_state.grab != seat->keyboard_state.default_grab) return false;
    if (!wl_list_empty(&seat->touch_state.touch_points)) return false;
    if (!server.capturePossible() || server.quitConfirmShown() || server.cheatsheetVisible()) return false;
    return !server.overview || !server.overview->isOpen();
}

void Cursor::setInputCaptured(bool captured) {
    // Set before the rest, because noteActivity returns early while it is true. On release it must
    // already be false for the cursor to reappear and the hide timer to restart.
    inputCaptured = captured;
    if (captured) {
        cancelHotCorner();
        server.modifierTap.cancel();
        clearPointerFocus();
        hideCursor();
    } else {
        noteActivity();
        refreshPointerFocus();
    }
}

int Cursor::onHideTimer(void* data) {
    static_cast<Cursor*>(data)->hideCursor();
    return 0;
}

void Cursor::updateHideTimer() {
    const int timeout = config().input.cursor.hideTimeoutMs;
    if (timeout > 0) {
        // Created on first need and then kept; each update starts the countdown anew, so activity
        // keeps pushing the hiding back.
        if (!hideTimer)
            hideTimer = wl_event_loop_add_timer(wl_display_get_event_loop(server.display), onHideTimer, this);
        if (hideTimer && !cursorHidden) wl_event_source_timer_update(hideTimer, timeout);
        return;
    }
    // A delay of 0 disarms the timer without removing it, so a later change of the setting can arm
    // it again.
    if (hideTimer) wl_event_source_timer_update(hideTimer, 0);
    if (cursorHidden) unhide();
}

} // namespace halvoren
