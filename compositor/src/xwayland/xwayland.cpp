// The Xwayland server, its window manager's surfaces and the compositor's
// own extras on the window manager's connection.

#include "xwayland/xwayland.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <format>
#include <string>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "xwayland/wlr_xwayland.hpp"

extern "C" {
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_seat.h>
#include <wlr/types/wlr_xcursor_manager.h>
#include <wlr/xcursor.h>
}

#include "app/listener.hpp"
#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "xwayland/outputs.hpp"
#include "xwayland/primary.hpp"
#include "xwayland/shape.hpp"
#include "xwayland/window.hpp"
#include "xwayland/xwayland_host.hpp"
#include "xwayland/xwm_probe.hpp"

namespace halvoren {
namespace {

// Runs the Xwayland server's life cycle and keeps the compositor's X11 extras in step with it. The
// start signal records the server's socket and Wayland client, the ready signal takes over the
// window manager's connection and starts the extras, and the end of the client drops that
// connection again. Events pass through a router first, which consumes the private ones and hands
// the serials sent by requestXwmSync back to the window they name. The recorded connection may be
// freed by wlroots early, so it is compared with the current one before use. Focus and selection
// hand-over is put off to one-shot timers.
constexpr Logger kLog{"xwayland"};

// The atoms resolved when Xwayland is ready, in the order asked for.
constexpr const char* kAtomNames[] = {"_NET_ACTIVE_WINDOW", "_XSETTINGS_S0",    "_XSETTINGS_SETTINGS", "MANAGER",
                                      "WL_SURFACE_ID",      "WL_SURFACE_SERIAL"};
// The order must match kAtomNames, because resolveAtoms uses one index for both; kAtomCount stays
// last, as it sizes the arrays.
enum AtomIndex : size_t {
    kActiveWindow,
    kXsettingsSelection,
    kXsettingsProperty,
    kManager,
    kSurfaceId,
    kSurfaceSerial,
    kAtomCount
};

// Interns the atoms on a short-lived connection of its own; 0 for each one
// that could not be resolved.
std::array<xcb_atom_t, kAtomCount> resolveAtoms(const char* displayName) {
    // Starts all zero, so the early returns below report every atom as unresolved.
    std::array<xcb_atom_t, kAtomCount> atoms{};
    if (!displayName) return atoms;
    xcb_connection_t* connection = xcb_connect(displayName, nullptr);
    if (!connection || xcb_connection_has_error(connection)) {
        // xcb hands back an object even for a failed connection, and it has to be disconnected to
        // be freed.
        if (connection) xcb_disconnect(connection);
        return atoms;
    }
    std::array<xcb_intern_atom_cookie_t, kAtomCount> cookies{};
    // All requests go out before the first reply is awaited, so the names share one round trip.
    // The 0 asks the server to create a missing atom, so a 0 result means a failed request, not an
    // unknown name.
    for (size_t i = 0; i < kAtomCount; ++i)
        cookies[i] = xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(kAtomNames[i])), kAtomNames[i]);
    for (size_t i = 0; i < kAtomCount; ++i) {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookies[i], nullptr);
        atoms[i] = reply ? reply->atom : 0;
        std::free(reply);
    }
    xcb_disconnect(connection);
    return atoms;
}

// A null surface counts as not X11, which the focus handlers below rely on when nothing had the
// focus.
bool isX11Surface(wlr_surface* surface) { return surface && wlr_xwayland_surface_try_from_wlr_surface(surface); }

} // namespace

// The window manager's user event handler: the private events of the
// barrier and of the extras never reach the window manager.
struct XwmEventRouter {
    // Returning true ends the event here; false lets the window manager handle it. The private
    // windows are tested first, then the primary output and the shapes get their turn, and what
    // the shapes answer is final.
    static bool route(wlr_xwayland* xwayland, xcb_generic_event_t* event) {
        auto* self = static_cast<Xwayland*>(xwayland->data);
        if (!self) return false;
        // The code is compared without the sent-event bit because the barrier's messages come from
        // xcb_send_event: such a client message arrives as 161 (33 with 0x80 set) and must still
        // match 33.
        const uint8_t code = xEventCode(event);
        if (self->barrierWindow_) {
            if (code == XCB_CREATE_NOTIFY &&
                reinterpret_cast<xcb_create_notify_event_t*>(event)->window == self->barrierWindow_)
                return true;
            if (code == XCB_CLIENT_MESSAGE) {
                auto* message = reinterpret_cast<xcb_client_message_event_t*>(event);
                if (message->window == self->barrierWindow_) {
                    // The message is consumed even when routeSync ignores its content, since the
                    // barrier window means nothing to the window manager.
                    routeSync(*self, *message);
                    return true;
                }
            }
        }
        if (code == XCB_CLIENT_MESSAGE && forgedSurfaceAssociation(*self, event)) return true;
        // The XSETTINGS manager window is no window to manage either.
        if (code == XCB_CREATE_NOTIFY && self->xsettings_.window &&
            reinterpret_cast<xcb_create_notify_event_t*>(event)->window == self->xsettings_.window)
            return true;
        if (self->primary_->handleEvent(event)) return true;
        return self->shapes_->handleEvent(event);
    }

    // The X server tells the window manager which Wayland surface a window
    // has; the same message sent by a client (it carries the sent-event bit)
    // would give a window of its own the surface of another's, which the
    // window manager does not check.
    static bool forgedSurfaceAssociation(const Xwayland& self, const xcb_generic_event_t* event) {
        // The bit has to be read from the raw response type here, as xEventCode strips it. The
        // cast below relies on the caller having checked that this is a client message.
        if (!(event->response_type & kSentEventBit)) return false;
        const xcb_atom_t type = reinterpret_cast<const xcb_client_message_event_t*>(event)->type;
        // An atom that was not resolved is 0, so a type of 0 is excluded first; otherwise it would
        // match an unresolved atom.
        return type && (type == self.surfaceIdAtom_ || type == self.surfaceSerialAtom_);
    }

    // Reverses the packing of requestXwmSync: word 0 is the window, words 1 and 2 the low and high
    // half of the serial. Words 2 and 1 give 2 | (1 << 32) = 4294967298. An all-zero wake-up
    // message has serial 0 and is dropped.
    static void routeSync(Xwayland& self, const xcb_client_message_event_t& message) {
        if (message.format != 32 || message.type != 0) return;
        const xcb_window_t window = message.data.data32[0];
        const uint64_t serial = uint64_t(message.data.data32[1]) | (uint64_t(message.data.data32[2]) << 32);
        if (serial == 0) return;
        // A window that went away while the message was under way finds no entry, and its serial
        // is dropped. The loop is left right after the call, so it does not go on iterating if the
        // list changed meanwhile.
        for (const auto& entry : self.windows_) {
            if (entry->xsurface()->window_id != window) continue;
            entry->handleXwmSync(serial);
            return;
        }
    }
};

// Reads both settings once, so a later configuration change does not reach this object. If the
// server cannot be created, the constructor stops early: the helpers, timers and listeners do not
// exist, and displayName() is null.
Xwayland::Xwayland(XwaylandHost& host) : host(host) {
    const Config::General& general = config().general;
    nativeResolution_ = general.xwayland_native_resolution;
    xsettingsEnabled_ = general.xwayland_xsettings;
    wl_display* display = host.xwaylandWlDisplay();
    xwayland_ = wlr_xwayland_create(display, host.xwaylandCompositor(), true);
    if (!xwayland_) {
        kLog.error("failed to create the Xwayland server");
        return;
    }
    outputs_ = std::make_unique<XwaylandOutputs>(display, host.xwaylandOutputLayout(), nativeResolution_);
    shapes_ = std::make_unique<XwaylandShapes>(display);
    primary_ = std::make_unique<XwaylandPrimary>(display);
    // Set only once the helpers exist, because the router dereferences primary_ and shapes_
    // without a check.
    xwayland_->data = this;
    xwayland_->user_event_handler = XwmEventRouter::route;
    serverStartListener_.notify = onServerStart;
    wl_signal_add(&xwayland_->server->events.start, &serverStartListener_);
    applyCursor(host.xwaylandXcursorManager());
    readyListener_.notify = onReady;
    wl_signal_add(&xwayland_->events.ready, &readyListener_);
    newSurfaceListener_.notify = onNewSurface;
    wl_signal_add(&xwayland_->events.new_surface, &newSurfaceListener_);
    wl_event_loop* loop = wl_display_get_event_loop(display);
    // Both timers are created unarmed; each later update arms one for a single shot.
    focusClearTimer_ = wl_event_loop_add_timer(loop, onFocusClearTimer, this);
    selectionRefreshTimer_ = wl_event_loop_add_timer(loop, onSelectionRefreshTimer, this);
    keyboardFocusChangeListener_.notify = onKeyboardFocusChange;
    wl_signal_add(&host.xwaylandSeat()->keyboard_state.events.focus_change, &keyboardFocusChangeListener_);
    kLog.info("Xwayland listening on DISPLAY={}", displayName());
}

Xwayland::~Xwayland() {
    // Stands outside the server's block because the variable may have been set even if the server
    // was never created. A saved value is put back; without one the variable had been absent and
    // is removed.
    if (inputSocketSet_) {
        if (savedInputSocket_)
            setenv("LIBEI_SOCKET", savedInputSocket_->c_str(), 1);
        else
            unsetenv("LIBEI_SOCKET");
    }
    if (xwayland_) {
        // Removed first, so that focus changes during the rest of the teardown cannot arm the
        // selection timer.
        removeListener(keyboardFocusChangeListener_);
        if (selectionRefreshTimer_) wl_event_source_remove(selectionRefreshTimer_);
        selectionRefreshTimer_ = nullptr;
        // The windows go while the shapes, the primary output and the server still exist.
        windows_.clear();
        // With the pointer cleared the router leaves events alone, so none reaches the helpers
        // that are destroyed next.
        xwayland_->data = nullptr;
        xwayland_->user_event_handler = nullptr;
        shapes_.reset();
        primary_.reset();
        // These must be off before the server is destroyed: the end of its client would otherwise
        // call handleClientGone, which uses shapes_ and primary_, by now gone. The client listener
        // may not be linked at this point.
        for (wl_listener* listener :
             {&clientDestroyListener_, &serverStartListener_, &readyListener_, &newSurfaceListener_})
            removeListener(*listener);
        if (focusClearTimer_) wl_event_source_remove(focusClearTimer_);
        focusClearTimer_ = nullptr;
        wlr_xwayland_destroy(xwayland_);
        xwayland_ = nullptr;
    }
    outputs_.reset();
}

const char* Xwayland::displayName() const { return xwayland_ ? xwayland_->display_name : nullptr; }

// The server starts lazily, so there may be no client to compare with; no surface is owned then.
bool Xwayland::ownsSurface(wlr_surface* surface) const {
    if (!surface || !surface->resource || !xwayland_ || !xwayland_->server || !xwayland_->server->client) return false;
    return wl_resource_get_client(surface->resource) == xwayland_->server->client;
}

double Xwayland::surfaceScale(wlr_surface* surface) const {
    if (!nativeResolution_) return 1.0;
    wlr_xwayland_surface* xsurface = surface ? wlr_xwayland_surface_try_from_wlr_surface(surface) : nullptr;
    if (!xsurface) return 1.0;
    for (const auto& window : windows_)
        if (window->xsurface() == xsurface) return window->scale();
    return 1.0;
}

const pixman_region32* Xwayland::surfaceShape(wlr_surface* surface) const {
    return shapes_ ? shapes_->shape(surface) : nullptr;
}

// Needs a server that was created, since shapes_ exists only then.
wl_signal* Xwayland::shapeChanged() { return shapes_->changed(); }

// Without an output helper nothing is hidden, so the answer is true for every client. While no
// server runs, the helper is given a null Xwayland client.
bool Xwayland::advertiseOutputManager(const wl_client* client, const wl_global* global) const {
    if (!outputs_) return true;
    const wl_client* xwaylandClient = xwayland_ && xwayland_->server ? xwayland_->server->client : nullptr;
    return outputs_->advertise(client, global, xwaylandClient);
}

bool Xwayland::advertiseShell(const wl_client* client) const {
    return xwayland_ && xwayland_->server && xwayland_->server->client == client;
}

// Start, ready and the end of the server ------------------------------------

void Xwayland::forgetWindowManager() {
    xwm_ = nullptr;
    barrierWindow_ = 0;
    shapes_->stop();
    primary_->stop();
}

xcb_connection_t* Xwayland::liveWindowManager() {
    // wlroots answers with null or another connection once the recorded one is gone. Only the
    // pointers are compared, so a freed connection is not touched.
    if (xwm_ && (!xwayland_ || wlr_xwayland_get_xwm_connection(xwayland_) != xwm_)) forgetWindowManager();
    return xwm_;
}

void Xwayland::onServerStart(wl_listener* listener, void*) {
    Xwayland* self = wl_container_of(listener, self, serverStartListener_);
    self->handleServerStart();
}

void Xwayland::handleServerStart() {
    forgetWindowManager();
    // The server's end of the pair is still open here: it is closed in the
    // compositor once the process is spawned, which follows this signal.
    socketDevice_ = socketInode_ = 0;
    struct stat status{};
    if (xwayland_->server->wl_fd[1] >= 0 && fstat(xwayland_->server->wl_fd[1], &status) == 0) {
        socketDevice_ = status.st_dev;
        socketInode_ = status.st_ino;
    }
    // On a restart the listener may still be linked to the previous client, and linking it twice
    // would corrupt the signal's list.
    removeListener(clientDestroyListener_);
    if (xwayland_->server->client) {
        clientDestroyListener_.notify = onClientDestroy;
        wl_client_add_destroy_listener(xwayland_->server->client, &clientDestroyListener_);
    }
    wlr_xwayland_set_seat(xwayland_, host.xwaylandSeat());
}

void Xwayland::onClientDestroy(wl_listener* listener, void*) {
    Xwayland* self = wl_container_of(listener, self, clientDestroyListener_);
    self->handleClientGone();
}

void Xwayland::handleClientGone() {
    // The listener is unlinked while the dying client still exists. The server object stays, so a
    // later start signal can bring everything up again.
    removeListener(clientDestroyListener_);
    forgetWindowManager();
    kLog.info("Xwayland on DISPLAY={} went away", displayName());
}

void Xwayland::onReady(wl_listener* listener, void*) {
    Xwayland* self = wl_container_of(listener, self, readyListener_);
    self->handleReady();
}

// Runs for each server that becomes ready, so the connection, the barrier window and the atoms are
// all obtained anew.
void Xwayland::handleReady() {
    xwm_ = wlr_xwayland_get_xwm_connection(xwayland_);
    if (xwm_ && xwmRootWindow(xwm_)) {
        barrierWindow_ = createHiddenWindow(xwm_);
        xcb_flush(xwm_);
    }
    // Not fatal: the other extras still start, but requestXwmSync returns 0 until a later server
    // gets its barrier.
    if (!barrierWindow_) kLog.error("could not create the XWM presentation barrier window");

    // The output is chosen before the start, so that primary_ already knows it when it begins.
    updatePrimaryOutput();
    primary_->start(xwayland_);
    shapes_->start(xwayland_);

    const auto atoms = resolveAtoms(displayName());
    activeWindowAtom_ = atoms[kActiveWindow];
    surfaceIdAtom_ = atoms[kSurfaceId];
    surfaceSerialAtom_ = atoms[kSurfaceSerial];
    // Without this atom the XSETTINGS manager is not started either, whatever the other atoms
    // gave.
    if (!activeWindowAtom_) {
        kLog.warn("could not resolve _NET_ACTIVE_WINDOW");
        if (xsettingsEnabled_) kLog.warn("could not resolve the XSETTINGS atoms");
    } else if (xsettingsEnabled_) {
        if (atoms[kXsettingsSelection] && atoms[kXsettingsProperty] && atoms[kManager]) {
            // Stored beforehand because startXsettings receives only the other two atoms.
            xsettings_.property = atoms[kXsettingsProperty];
            startXsettings(atoms[kXsettingsSelection], atoms[kManager]);
        } else {
            kLog.warn("could not resolve the XSETTINGS atoms");
        }
    }
    kLog.info("Xwayland ready on DISPLAY={}", displayName());
}

// Surfaces ---------------------------------------------------------------------

void Xwayland::onNewSurface(wl_listener* listener, void* data) {
    Xwayland* self = wl_container_of(listener, self, newSurfaceListener_);
    self->handleNewSurface(static_cast<wlr_xwayland_surface*>(data));
}

void Xwayland::handleNewSurface(wlr_xwayland_surface* surface) {
    // The shapes learn of the surface before its window object is built; forget() undoes this in
    // the same order.
    shapes_->add(surface);
    windows_.push_back(std::make_unique<XwaylandWindow>(*this, surface));
}

void Xwayland::forget(XwaylandWindow* window) {
    shapes_->remove(window->xsurface());
    auto found = std::ranges::find_if(windows_, [window](const auto& entry) { return entry.get() == window; });
    // A window that is not in the list is not destroyed here.
    if (found == windows_.end()) return;
    // Moved out first, so that the window is gone from the list while it is destroyed.
    std::unique_ptr<XwaylandWindow> doomed = std::move(*found);
    // The window dies when this method returns, so a caller must not touch it afterwards. Erasing
    // also shifts the vector, so this must not be called from a loop over windows_.
    windows_.erase(found);
}

void Xwayland::refreshCaptureProtection() {
    for (const auto& window : windows_) window->refreshCaptureProtection();
}

// Sends a client message to the barrier window over the window manager's own connection and does
// not wait. The X server works through a connection in order, so the message comes back behind the
// events already queued there, and the router then passes the serial to the window.
uint64_t Xwayland::requestXwmSync(wlr_xwayland_surface* surface) {
    if (!xwm_ || wlr_xwayland_get_xwm_connection(xwayland_) != xwm_ || !barrierWindow_ ||
        xcb_connection_has_error(xwm_)) {
        kLog.error("cannot synchronize X11 window {} before presentation: XWM barrier unavailable", surface->window_id);
        return 0;
    }
    uint64_t serial = lastSyncSerial_ + 1;
    // After the largest 64-bit value the sum wraps to 0, which means failure to callers and is
    // ignored by routeSync, so counting resumes at 1.
    if (serial == 0) serial = 1;
    // Recorded before sending, so a serial whose flush fails is used up and not given to another
    // request.
    lastSyncSerial_ = serial;

    xcb_client_message_event_t event;
    // Zeroes the words that are not filled in below, so no stray stack contents are sent.
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = barrierWindow_;
    event.type = 0;
    event.data.data32[0] = surface->window_id;
    event.data.data32[1] = static_cast<uint32_t>(serial);
    event.data.data32[2] = static_cast<uint32_t>(serial >> 32);
    xcb_send_event(xwm_, 0, barrierWindow_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&event));
    // xcb_flush returns a value above 0 only on success.
    if (xcb_flush(xwm_) <= 0) {
        kLog.error("cannot synchronize X11 window {} before presentation: XWM flush failed", surface->window_id);
        return 0;
    }
    return serial;
}

// Keyboard focus and selections -----------------------------------------------

void Xwayland::onKeyboardFocusChange(wl_listener* listener, void* data) {
    Xwayland* self = wl_container_of(listener, self, keyboardFocusChangeListener_);
    const auto* event = static_cast<const wlr_seat_keyboard_focus_change_event*>(data);
    self->handleKeyboardFocusChange(event->old_surface, event->new_surface);
}

void Xwayland::handleKeyboardFocusChange(wlr_surface* oldSurface, wlr_surface* newSurface) {
    // Only a move from outside X11 into it counts; a change between two X11 windows needs no new
    // announcement.
    if (!isX11Surface(newSurface) || isX11Surface(oldSurface)) return;
    // The refresh runs from the event loop, not inside the seat's own signal. The delay is 1 ms
    // because 0 would disarm the timer.
    if (selectionRefreshTimer_) wl_event_source_timer_update(selectionRefreshTimer_, 1);
}

int Xwayland::onSelectionRefreshTimer(void* data) {
    auto* self = static_cast<Xwayland*>(data);
    wlr_seat* seat = self->host.xwaylandSeat();
    // Giving the seat again makes the window manager announce the Wayland selection to X11.
    if (isX11Surface(seat->keyboard_state.focused_surface) && self->xwayland_->xwm)
        wlr_xwayland_set_seat(self->xwayland_, seat);
    return 0;
}

void Xwayland::scheduleFocusClear() {
    // Arming again replaces the pending shot, so several calls in quick succession lead to one
    // clearing.
    if (focusClearTimer_) wl_event_source_timer_update(focusClearTimer_, 1);
}

int Xwayland::onFocusClearTimer(void* data) {
    auto* self = static_cast<Xwayland*>(data);
    wlr_surface* focused = self->host.xwaylandSeat()->keyboard_state.focused_surface;
    // With nothing focused at all the X11 focus is left as it is; only a focused surface outside
    // X11 clears it.
    if (focused && !isX11Surface(focused)) self->clearFocus();
    return 0;
}

void Xwayland::clearFocus() {
    // The timer can fire after the connection was freed, hence the checked accessor and not xwm_
    // itself.
    xcb_connection_t* connection = liveWindowManager();
    if (!connection) return;
    // With the focus set to none the X server discards key events until a window is given the
    // focus.
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_NONE, XCB_NONE, XCB_CURRENT_TIME);
    const xcb_window_t root = xwmRootWindow(connection);
    if (activeWindowAtom_ && root) {
        // The property is kept with the single value 0, not deleted, to say that no window is
        // active.
        const xcb_window_t none = XCB_WINDOW_NONE;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, activeWindowAtom_, XCB_ATOM_WINDOW, 32, 1, &none);
    }
    xcb_flush(connection);
}

// Cursor, outputs and the primary output -------------------------------------

void Xwayland::applyCursor(wlr_xcursor_manager* manager) {
    // Any failure here returns before the settings are published, so they are not refreshed for a
    // theme that cannot be used.
    if (!xwayland_ || !manager || !wlr_xcursor_manager_load(manager, 1.0f)) return;
    wlr_xcursor* cursor = wlr_xcursor_manager_get_xcursor(manager, "default", 1.0f);
    if (!cursor || cursor->image_count == 0) return;
    // Only the first image is used, so an animated cursor shows a still frame.
    wlr_xcursor_image* image = cursor->images[0];
    wlr_xwayland_set_cursor(xwayland_, wlr_xcursor_image_get_buffer(image), static_cast<int32_t>(image->hotspot_x),
                            static_cast<int32_t>(image->hotspot_y));
    publishXsettings();
}

void Xwayland::handleOutputLayoutChange() {
    updatePrimaryOutput();
    // The windows and the XSETTINGS are redone only if the outputs report a change; the primary
    // output above is set each time.
    if (!outputs_->update()) return;
    for (const auto& window : windows_) window->syncGeometry();
    publishXsettings();
}

void Xwayland::updatePrimaryOutput() {
    // The setting is read on each call, so a changed one takes effect with the next update.
    // Testing primary_ covers outputs_ too, as it is created earlier and destroyed later.
    if (primary_) primary_->setOutput(outputs_->primaryOutput(config().general.xwayland_primary_output));
}

bool Xwayland::setInputSocket(int fd) {
    // Once the variable is set, a later call with another descriptor has no effect; after a
    // failure the call can be repeated.
    if (inputSocketSet_) return true;
    if (const char* current = getenv("LIBEI_SOCKET")) savedInputSocket_ = current;
    // Naming the compositor's process lets the server reach the socket without inheriting it:
    // process 1200 and descriptor 9 give /proc/1200/fd/9. The descriptor must stay open here for
    // that. A negative one gives a path that cannot be opened, which keeps an inherited value from
    // the server.
    const std::string path = fd < 0 ? std::string("/proc/self/fd/-1") : std::format("/proc/{}/fd/{}", getpid(), fd);
    inputSocketSet_ = setenv("LIBEI_SOCKET", path.c_str(), 1) == 0;
    return inputSocketSet_;
}

// wlroots spawns the server through an intermediate process, so the process
// id it keeps is not the server's; the socket the server holds is.
bool Xwayland::authenticateInputPeer(int pid) const {
    // The compositor itself is refused, as it holds the server's end for a while during the start.
    if (pid <= 0 || pid == getpid() || socketInode_ == 0) return false;
    const std::string dir = std::format("/proc/{}/fd", pid);
    DIR* entries = opendir(dir.c_str());
    // The process has ended or its descriptors may not be read; either way it is refused.
    if (!entries) return false;
    bool found = false;
    while (dirent* entry = readdir(entries)) {
        if (entry->d_name[0] == '.') continue;
        struct stat status{};
        // stat follows the link to the socket itself. A descriptor closed since the directory was
        // read fails here and is skipped.
        if (stat((dir + "/" + entry->d_name).c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) continue;
        // Both numbers must agree, as an inode number is unique only within its device.
        if (status.st_dev == socketDevice_ && status.st_ino == socketInode_) {
            found = true;
            break;
        }
    }
    closedir(entries);
    return found;
}

} // namespace halvoren
