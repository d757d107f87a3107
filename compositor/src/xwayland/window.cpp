// X11 surfaces and their classification as managed or unmanaged windows.

#include "xwayland/window.hpp"

#include <iterator>

#include "xwayland/wlr_xwayland.hpp"

extern "C" {
#include <wlr/types/wlr_compositor.h>
}

#include "app/listener.hpp"
#include "app/logger.hpp"
#include "view/view.hpp"
#include "xwayland/unmanaged.hpp"
#include "xwayland/xwayland.hpp"
#include "xwayland/xwayland_host.hpp"

namespace halvoren {
namespace {

// Follows one X11 surface and keeps the wrapper that fits it: a View for a managed window or an
// XwaylandUnmanaged for a popup. Association creates the wrapper, dissociation and destruction
// remove it, and in between a change of flag or window type goes through updateClassification,
// which swaps one kind for the other. While the surface is not associated there is no wrapper.
// requested_ remembers the geometry the client asked for, so that a managed window turned popup
// can be put where the client wanted it.
constexpr Logger kLog{"xwayland"};

// The window types that make a window unmanaged, in the order tested.
constexpr wlr_xwayland_net_wm_window_type kPopupWindowTypes[] = {
    WLR_XWAYLAND_NET_WM_WINDOW_TYPE_DROPDOWN_MENU, WLR_XWAYLAND_NET_WM_WINDOW_TYPE_POPUP_MENU,
    WLR_XWAYLAND_NET_WM_WINDOW_TYPE_TOOLTIP,       WLR_XWAYLAND_NET_WM_WINDOW_TYPE_COMBO,
    WLR_XWAYLAND_NET_WM_WINDOW_TYPE_DND,           WLR_XWAYLAND_NET_WM_WINDOW_TYPE_NOTIFICATION,
};

// The bits of an X11 configure request.
constexpr uint16_t kConfigureX = 1, kConfigureY = 2, kConfigureWidth = 4, kConfigureHeight = 8;

} // namespace

// Fields whose bit is missing keep the surface's current value. With a mask of 12 (4 + 8), width
// and height come from the event while x and y stay as they are. Unmanaged windows use this
// function as well.
void grantConfigureRequest(wlr_xwayland_surface* surface, const wlr_xwayland_surface_configure_event* event) {
    const uint16_t mask = event->mask;
    wlr_xwayland_surface_configure(surface, (mask & kConfigureX) ? event->x : surface->x,
                                   (mask & kConfigureY) ? event->y : surface->y,
                                   (mask & kConfigureWidth) ? event->width : surface->width,
                                   (mask & kConfigureHeight) ? event->height : surface->height);
}

XwaylandWindow::XwaylandWindow(Xwayland& owner, wlr_xwayland_surface* surface)
    : owner_(owner), xsurface_(surface), requested_{surface->x, surface->y, surface->width, surface->height} {
    associate_.notify = onAssociate;
    wl_signal_add(&surface->events.associate, &associate_);
    dissociate_.notify = onDissociate;
    wl_signal_add(&surface->events.dissociate, &dissociate_);
    destroy_.notify = onDestroy;
    wl_signal_add(&surface->events.destroy, &destroy_);
    setOverrideRedirect_.notify = onSetOverrideRedirect;
    wl_signal_add(&surface->events.set_override_redirect, &setOverrideRedirect_);
    setWindowType_.notify = onSetWindowType;
    wl_signal_add(&surface->events.set_window_type, &setWindowType_);
    requestConfigure_.notify = onRequestConfigure;
    wl_signal_add(&surface->events.request_configure, &requestConfigure_);
}

XwaylandWindow::~XwaylandWindow() {
    removeListeners();
    // Only the unmanaged wrapper is owned here. view_ is a plain pointer, and its end is announced
    // in destroyWrapper.
    unmanaged_.reset();
}

void XwaylandWindow::removeListeners() {
    for (wl_listener* listener :
         {&associate_, &dissociate_, &destroy_, &setOverrideRedirect_, &setWindowType_, &requestConfigure_})
        removeListener(*listener);
}

double XwaylandWindow::scale() const {
    if (view_) return view_->x11Scale;
    if (unmanaged_) return unmanaged_->scale();
    return 1.0;
}

void XwaylandWindow::syncGeometry() {
    if (view_) view_->resyncXwaylandGeometry();
    if (unmanaged_) unmanaged_->syncPosition();
}

// Only unmanaged windows wait for a sync, so serials are dropped for managed ones.
void XwaylandWindow::handleXwmSync(uint64_t serial) {
    if (unmanaged_) unmanaged_->handleXwmSync(serial);
}

void XwaylandWindow::refreshCaptureProtection() {
    if (unmanaged_) unmanaged_->refreshCaptureProtection();
}

// The override-redirect flag decides alone; window types matter only without it. A window with
// none of the listed types is managed.
bool XwaylandWindow::wantsUnmanaged() const {
    if (xsurface_->override_redirect) return true;
    for (wlr_xwayland_net_wm_window_type type : kPopupWindowTypes)
        if (wlr_xwayland_surface_has_window_type(xsurface_, type)) return true;
    return false;
}

void XwaylandWindow::createWrapper() {
    if (wantsUnmanaged()) {
        // The old wrapper must be gone before the new one is built. Plain assignment would build
        // first, and the old destructor would then release the keyboard for the same surface after
        // the new one had been set up.
        unmanaged_.reset();
        unmanaged_ = std::make_unique<XwaylandUnmanaged>(owner_, xsurface_, captureProtected_);
        return;
    }
    view_ = owner_.host.adoptXwaylandView(xsurface_);
    // A surface mapped before the view was adopted sends no new map signal, so the view is mapped
    // by hand, unless adopting it has done so already.
    if (view_ && xsurface_->surface && xsurface_->surface->mapped && !view_->mapped) view_->handleMap();
}

void XwaylandWindow::destroyWrapper() {
    unmanaged_.reset();
    if (View* view = view_) {
        // Cleared before the calls below, so that code they reach finds no view when it comes back
        // to this window, and a second destroyWrapper does nothing. The view is unmapped before it
        // is told that its role is gone.
        view_ = nullptr;
        if (view->mapped) view->handleUnmap(false);
        view->roleDestroyed();
    }
}

void XwaylandWindow::onAssociate(wl_listener* listener, void*) {
    XwaylandWindow* self = wl_container_of(listener, self, associate_);
    self->handleAssociate();
}

void XwaylandWindow::handleAssociate() {
    // The wrapper comes first because wlr_surface_map emits the map signal, which an unmanaged
    // wrapper has to be listening for by then.
    createWrapper();
    wlr_surface* surface = xsurface_->surface;
    // A buffer may have been committed before the association; such a surface is mapped here
    // rather than at a later commit.
    if (surface && !surface->mapped && surface->buffer) {
        kLog.debug("mapping buffered X11 window={} on association", xsurface_->window_id);
        wlr_surface_map(surface);
    }
}

void XwaylandWindow::onDissociate(wl_listener* listener, void*) {
    XwaylandWindow* self = wl_container_of(listener, self, dissociate_);
    self->handleDissociate();
}

void XwaylandWindow::handleDissociate() {
    destroyWrapper();
    wlr_xwayland_surface_activate(xsurface_, false);
    owner_.scheduleFocusClear();
}

void XwaylandWindow::onDestroy(wl_listener* listener, void*) {
    XwaylandWindow* self = wl_container_of(listener, self, destroy_);
    self->handleDestroy();
}

void XwaylandWindow::handleDestroy() {
    // The listeners leave the surface's signals while the surface still exists. forget comes last,
    // and the object is not touched after it.
    removeListeners();
    destroyWrapper();
    owner_.forget(this);
}

void XwaylandWindow::onSetOverrideRedirect(wl_listener* listener, void*) {
    XwaylandWindow* self = wl_container_of(listener, self, setOverrideRedirect_);
    self->updateClassification();
}

void XwaylandWindow::onSetWindowType(wl_listener* listener, void*) {
    XwaylandWindow* self = wl_container_of(listener, self, setWindowType_);
    self->updateClassification();
}

void XwaylandWindow::onRequestConfigure(wl_listener* listener, void* data) {
    XwaylandWindow* self = wl_container_of(listener, self, requestConfigure_);
    self->handleRequestConfigure(data);
}

// An unmanaged wrapper answers requests itself. For a managed window the request is only recorded
// here, for use if it turns into a popup; without any wrapper it is recorded and granted at once.
void XwaylandWindow::handleRequestConfigure(void* data) {
    if (unmanaged_) return;
    const auto* event = static_cast<const wlr_xwayland_surface_configure_event*>(data);
    if (event->mask & kConfigureX) requested_.x = event->x;
    if (event->mask & kConfigureY) requested_.y = event->y;
    if (event->mask & kConfigureWidth) requested_.width = event->width;
    if (event->mask & kConfigureHeight) requested_.height = event->height;
    if (!view_) grantConfigureRequest(xsurface_, event);
}

void XwaylandWindow::updateClassification() {
    // Without a wrapper there is nothing to swap; the next association classifies the window
    // afresh.
    if (!view_ && !unmanaged_) return;
    const bool wanted = wantsUnmanaged();
    if (wanted && unmanaged_) {
        // The kind stays the same, but a new type, such as notification, can cost the window its
        // right to the keyboard.
        unmanaged_->refreshFocusPolicy();
        return;
    }
    if (!wanted && view_) return;
    if (wanted) {
        if (xsurface_->override_redirect) {
            // What the client moved or resized itself replaces what it asked for.
            const View::X11Box& sent = view_->x11SentBox;
            // A field that differs from the box last sent to the window was changed by the client.
            // If x was sent as 100 and is now 140, requested_.x becomes 140; a width equal to the
            // one sent keeps the earlier request.
            if (xsurface_->x != sent.x) requested_.x = xsurface_->x;
            if (xsurface_->y != sent.y) requested_.y = xsurface_->y;
            if (xsurface_->width != sent.width) requested_.width = xsurface_->width;
            if (xsurface_->height != sent.height) requested_.height = xsurface_->height;
        }
        kLog.debug("reclassifying X11 window={} as {}", xsurface_->window_id, "popup");
        // The popup stays out of captures when the window was.
        captureProtected_ = view_->captureProtected();
        // This clears view_, so the sent box and the capture protection have to be read above.
        destroyWrapper();
        wlr_xwayland_surface_set_maximized(xsurface_, false, false);
        wlr_xwayland_surface_set_fullscreen(xsurface_, false);
        // Configured before createWrapper, because the popup's constructor places itself from the
        // surface's coordinates.
        wlr_xwayland_surface_configure(xsurface_, requested_.x, requested_.y, requested_.width, requested_.height);
        createWrapper();
        return;
    }
    // The popup's present geometry becomes the remembered request, replacing older values, since
    // requests made while unmanaged were not recorded.
    requested_ = {xsurface_->x, xsurface_->y, xsurface_->width, xsurface_->height};
    kLog.debug("reclassifying X11 window={} as {}", xsurface_->window_id, "managed");
    destroyWrapper();
    createWrapper();
}

} // namespace halvoren
