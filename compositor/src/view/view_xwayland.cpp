// The X11 kind of window: the compositor's own record of what it told the
// X11 client (X11 has no configure and acknowledge cycle), the conversion
// between layout pixels and X11 pixels, and the client's X11 requests.

#include <algorithm>
#include <cmath>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_compositor.h>
}

#include "xwayland/wlr_xwayland.hpp"

#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "output/output.hpp"
#include "overview/overview.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/surface_shape.hpp"
#include "view/view.hpp"
#include "xwayland/outputs.hpp"
#include "xwayland/xwayland.hpp"

namespace halvoren {
namespace {

// The bits of an X11 configure request and of the ICCCM hints.
constexpr uint16_t kConfigureX = 1, kConfigureY = 2, kConfigureWidth = 4, kConfigureHeight = 8;
constexpr uint32_t kSizeHintMinimum = 0x10, kSizeHintMaximum = 0x20;
constexpr uint32_t kWmHintInput = 1;

// Window types that never suit the tiled layout, in the order tested.
constexpr wlr_xwayland_net_wm_window_type kFloatingWindowTypes[] = {
    WLR_XWAYLAND_NET_WM_WINDOW_TYPE_DIALOG,
    WLR_XWAYLAND_NET_WM_WINDOW_TYPE_SPLASH,
    WLR_XWAYLAND_NET_WM_WINDOW_TYPE_TOOLBAR,
    WLR_XWAYLAND_NET_WM_WINDOW_TYPE_UTILITY,
};

// What an X11 window's place and sides can be: its places are INT16, and
// although its sides are CARD16 in the protocol, the X server keeps the
// window's extent in signed 16-bit boxes and its pixmaps no wider or taller
// than 32767, so a larger side (asked for by a huge minimum size, say) only
// has the server refuse the configure while the client is told that size.
int32_t clamp16(int value) { return std::clamp(value, -32768, 32767); }
int32_t clampSize(int value) { return std::clamp(value, 1, 32767); }

} // namespace

void View::wireXwaylandListeners() {
    wlr_xwayland_surface* surface = xwaylandSurface;
    requestMaximizeListener_.connect<&View::handleRequestMaximize>(&surface->events.request_maximize, this);
    requestFullscreenListener_.connect<&View::handleRequestFullscreen>(&surface->events.request_fullscreen, this);
    requestMinimizeListener_.connect<&View::handleXwaylandRequestMinimize>(&surface->events.request_minimize, this);
    requestMoveListener_.connect<&View::handleXwaylandRequestMove>(&surface->events.request_move, this);
    requestResizeListener_.connect<&View::handleXwaylandRequestResize>(&surface->events.request_resize, this);
    setTitleListener_.connect<&View::handleTitleChanged>(&surface->events.set_title, this);
    setAppIdListener_.connect<&View::handleAppIdChanged>(&surface->events.set_class, this);
    xwaylandRequestConfigureListener_.connect<&View::handleXwaylandRequestConfigure>(&surface->events.request_configure,
                                                                                     this);
    xwaylandRequestActivateListener_.connect<&View::handleXwaylandRequestActivate>(&surface->events.request_activate,
                                                                                   this);
    xwaylandSetHintsListener_.connect<&View::handleXwaylandSetHints>(&surface->events.set_hints, this);
    setParentListener_.connect<&View::handleSetParent>(&surface->events.set_parent, this);
    // The title bar follows the X11 decorations the client asks for.
    xwaylandSetDecorationsListener_.connect<&View::refreshTitleBar>(&surface->events.set_decorations, this);
    if (server.xwayland) {
        xwaylandShapeChangedListener_.connect<&View::handleXwaylandShapeChanged>(server.xwayland->shapeChanged(), this);
    }
    syncXwaylandShape();
}

void View::setXwaylandSurfaceData(wlr_scene_tree* tree) {
    if (!xwaylandSurface) return;
    if (tree || xwaylandSurface->data == surfaceTree) xwaylandSurface->data = tree;
}

wlr_scene_node* View::x11SurfaceNode() const {
    if (!surfaceTree || wl_list_empty(&surfaceTree->children)) return nullptr;
    wlr_scene_node* first = wl_container_of(surfaceTree->children.next, first, link);
    return first;
}

// Role answers -------------------------------------------------------------

bool View::passiveXwaylandUtility() const {
    if (!xwaylandSurface || !xwaylandSurface->parent) return false;
    if (!wlr_xwayland_surface_has_window_type(xwaylandSurface, WLR_XWAYLAND_NET_WM_WINDOW_TYPE_UTILITY)) return false;
    const xcb_icccm_wm_hints_t* hints = xwaylandSurface->hints;
    return hints && (hints->flags & kWmHintInput) && !hints->input;
}

bool View::acceptsKeyboardFocus() const {
    if (!xwaylandSurface) return true;
    return wlr_xwayland_surface_icccm_input_model(xwaylandSurface) != WLR_ICCCM_INPUT_MODEL_NONE &&
           !passiveXwaylandUtility();
}

void View::reclaimXwaylandFocus() {
    if (xwaylandSurface) wlr_xwayland_surface_activate(xwaylandSurface, true);
}

int View::xToLayoutLength(int length) const {
    if (x11Scale == 1.0) return length;
    return static_cast<int>(std::lround(length / x11Scale));
}

SizeHints View::xwaylandSizeHints() const {
    SizeHints hints;
    const xcb_size_hints_t* x = xwaylandSurface ? xwaylandSurface->size_hints : nullptr;
    int minWidth = 1, minHeight = 1, maxWidth = 0, maxHeight = 0;
    if (x && (x->flags & kSizeHintMinimum)) {
        minWidth = x->min_width > 0 ? x->min_width : 1;
        minHeight = x->min_height > 0 ? x->min_height : 1;
    }
    if (x && (x->flags & kSizeHintMaximum)) {
        maxWidth = x->max_width > 0 ? std::max(x->max_width, minWidth) : 0;
        maxHeight = x->max_height > 0 ? std::max(x->max_height, minHeight) : 0;
    }
    hints.minWidth = std::max(xToLayoutLength(minWidth), 1);
    hints.minHeight = std::max(xToLayoutLength(minHeight), 1);
    hints.maxWidth = xToLayoutLength(maxWidth);
    hints.maxHeight = xToLayoutLength(maxHeight);
    return hints;
}

bool View::xwaylandLooksTiled() const {
    if (xwaylandSurface->parent || xwaylandSurface->modal) return false;
    for (wlr_xwayland_net_wm_window_type type : kFloatingWindowTypes)
        if (wlr_xwayland_surface_has_window_type(xwaylandSurface, type)) return false;
    if (xwaylandSurface->fullscreen) return true;
    const xcb_size_hints_t* x = xwaylandSurface->size_hints;
    if (!x || !(x->flags & kSizeHintMinimum) || !(x->flags & kSizeHintMaximum)) return true;
    const bool fixedWidth = x->max_width > 0 && x->max_width == x->min_width;
    const bool fixedHeight = x->max_height > 0 && x->max_height == x->min_height;
    return !fixedWidth && !fixedHeight;
}

// Geometry in X coordinates --------------------------------------------------

XwaylandRegion View::xwaylandRegion() const {
    if (!server.xwayland) return {};
    Output* output = currentOutput();
    return server.xwayland->outputs().region(output ? output->wlrOutput : nullptr, layoutX(), layoutY());
}

XwaylandRegion View::xwaylandRegionAtSurface() const {
    if (!server.xwayland || !xwaylandSurface) return {};
    return server.xwayland->outputs().regionAtX(xwaylandSurface->x, xwaylandSurface->y);
}

void View::applyXwaylandScale(double scale) {
    if (scale == x11Scale) return;
    x11Scale = scale;
    if (wlr_scene_node* node = x11SurfaceNode()) wlr_scene_subsurface_tree_set_scale(node, scale);
    if (captureSurfaceTree) wlr_scene_subsurface_tree_set_scale(&captureSurfaceTree->node, scale);
    syncXwaylandShape();
}

void View::syncXwaylandShape() {
    wlr_surface* surface = xwaylandSurface ? xwaylandSurface->surface : nullptr;
    if (!surface || !server.xwayland) return;
    applySurfaceTreeShape(x11SurfaceNode(), surface, server.xwayland->surfaceShape(surface));
}

void View::syncXwaylandConfigure() {
    if (!xwaylandSurface || !xwaylandSurface->surface || !surfaceTree) return;
    const XwaylandRegion region = xwaylandRegion();
    applyXwaylandScale(region.scale);
    int32_t x = clamp16(region.toX(layoutX()));
    int32_t y = clamp16(region.toY(layoutY()));
    // While the window slides with its layout, animates to a place or grows
    // into it as it opens, the X server keeps the place it was last told.
    const bool openingInset = openingActive() && (tiled || scheduledFullscreen());
    if ((positionAnimating() || layoutMotionActive_ || openingInset) && x11SentBox.x != kX11NothingSent) {
        x = x11SentBox.x;
        y = x11SentBox.y;
    }
    int32_t width = 0, height = 0;
    if (scheduledFullscreen() && x11FullscreenClientSizeAccepted_) {
        std::tie(width, height) = x11FullscreenClientSize;
    } else {
        width = x11ScheduledSize.first > 0 ? region.toXWidth(x11ScheduledSize.first) : xwaylandSurface->width;
        height = x11ScheduledSize.second > 0 ? region.toXHeight(x11ScheduledSize.second) : xwaylandSurface->height;
    }
    width = clampSize(width);
    height = clampSize(height);
    if (x == x11SentBox.x && y == x11SentBox.y && width == x11SentBox.width && height == x11SentBox.height) return;
    x11SentBox = {x, y, width, height};
    wlr_xwayland_surface_configure(xwaylandSurface, static_cast<int16_t>(x), static_cast<int16_t>(y),
                                   static_cast<uint16_t>(width), static_cast<uint16_t>(height));
}

void View::sendXwaylandConfigure(int32_t width, int32_t height) {
    x11ScheduledSize = {width, height};
    syncXwaylandConfigure();
}

void View::resyncXwaylandGeometry() {
    if (!xwaylandSurface || !mapped) return;
    x11SentBox.x = kX11NothingSent;
    syncXwaylandConfigure();
}

void View::retireFloatingSizeRequest() {
    if (const FloatingGeometry& floating = floating_.geometry();
        floating.sizeRequestPending && floating.requestedSize.valid) {
        const wlr_box geometry = geometryBox();
        const bool reached =
            geometry.width == floating.requestedSize.width && geometry.height == floating.requestedSize.height;
        const bool untouched = geometry.width == x11SizeAtRequest.first && geometry.height == x11SizeAtRequest.second;
        if (!reached && untouched) return;
    }
    floating_.retireSizeRequestIfSettled(0);
}

// X11 requests ---------------------------------------------------------------

void View::handleXwaylandRequestConfigure(const void* data) {
    const auto* event = static_cast<const wlr_xwayland_surface_configure_event*>(data);
    if (!mapped) {
        grantConfigureRequest(xwaylandSurface, event);
        return;
    }
    const bool carriesSize = event->mask & (kConfigureWidth | kConfigureHeight);
    const int32_t width = (event->mask & kConfigureWidth) ? event->width : x11SentBox.width;
    const int32_t height = (event->mask & kConfigureHeight) ? event->height : x11SentBox.height;
    if (scheduledFullscreen() && carriesSize) {
        const XwaylandRegion region = xwaylandRegion();
        const int32_t fullWidth = region.toXWidth(x11ScheduledSize.first);
        const int32_t fullHeight = region.toXHeight(x11ScheduledSize.second);
        const bool stays = (!(event->mask & kConfigureX) || event->x == x11SentBox.x) &&
                           (!(event->mask & kConfigureY) || event->y == x11SentBox.y);
        const bool smaller = width > 0 && height > 0 && width <= fullWidth && height <= fullHeight &&
                             !(width == fullWidth && height == fullHeight);
        x11FullscreenClientSizeAccepted_ = stays && smaller;
        x11FullscreenClientSize = x11FullscreenClientSizeAccepted_ ? std::pair{width, height} : std::pair{0, 0};
    }
    if (!tiled && !scheduledFullscreen() && !scheduledMaximized() && !maximizedToEdges &&
        !sizeGrabActive() && carriesSize && width > 0 && height > 0 &&
        (width != x11SentBox.width || height != x11SentBox.height))
        requestFloatingSize(xToLayoutLength(width), xToLayoutLength(height));
    // The client hears the compositor's answer even when nothing changed.
    x11SentBox.x = kX11NothingSent;
    syncXwaylandConfigure();
}

void View::handleXwaylandRequestActivate() {
    if (foreignActivated_) {
        setUrgent(false);
        return;
    }
    // An activation before the window maps is decided by the mapping.
    if (!mapped) {
        deferActivation(false);
        return;
    }
    if (resolvedRules().focusOnActivate.value_or(config().general.focus_on_activate))
        server.focusManager->focusView(this, FocusReason::XdgActivation);
    else
        setUrgent(true);
}

void View::handleXwaylandRequestMinimize(void* data) {
    const auto* event = static_cast<const wlr_xwayland_minimize_event*>(data);
    if (!mapped) return;
    if (event->minimize)
        requestMinimize();
    else
        setMinimized(false);
}

void View::handleXwaylandSetHints() {
    server.focusManager->xwaylandHintsChanged(this);
    if (foreignActivated_) return;
    const xcb_icccm_wm_hints_t* hints = xwaylandSurface->hints;
    setUrgent(hints && xcb_icccm_wm_hints_get_urgency(const_cast<xcb_icccm_wm_hints_t*>(hints)));
}

void View::handleXwaylandShapeChanged(void* data) {
    if (static_cast<wlr_surface*>(data) != rootSurface()) return;
    syncXwaylandShape();
    // What the shape leaves of the window decides whether its fullscreen
    // backdrop shows and where its blur lies.
    if (mapped) {
        applyFullscreenLayout();
        updateSurfaceEffects();
    }
    announce(StateChange::Presented);
}

} // namespace halvoren
