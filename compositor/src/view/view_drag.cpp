// A window under the pointer's grab: drawn above the workspaces while it is
// dragged, settled on its workspace's area when it lands, resized edge by
// edge with the opposite edges held, and the client's own move and resize
// requests handed to the cursor.

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_seat.h>
#include <wlr/types/wlr_xdg_shell.h>
}

#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "scratchpad/scratchpad_manager.hpp"
#include "server/server.hpp"
#include "ui/ssd_frame.hpp"
#include "view/surface_effects.hpp"
#include "view/view.hpp"
#include "xwayland/wlr_xwayland.hpp"
#include "workspace/workspace.hpp"

namespace halvoren {

void View::enterDragPresentation() {
    if (!rootTree || !server.dragPresentationTree) return;
    cancelPositionAnimation();
    dragPresented = true;
    // Translucent while carried, with everything below it blurred live.
    setDragLook(static_cast<float>(config().appearance.drag_opacity), true);
    // A pinned window is carried above the other pinned ones, a window of
    // a floating layer shown over a fullscreen window above that window.
    if (pinned() && server.pinnedTree)
        wlr_scene_node_place_above(&server.dragPresentationTree->node, &server.pinnedTree->node);
    else if (workspace && workspace->floatingLayerRaised() && server.fullscreenTree)
        wlr_scene_node_place_above(&server.dragPresentationTree->node, &server.fullscreenTree->node);
    setSceneParent(server.dragPresentationTree);
    wlr_scene_node_raise_to_top(&rootTree->node);
    applyShownToScene();
    if (server.cursor && server.cursor->wlrCursor)
        beginDragPhysics(server.cursor->wlrCursor->x, server.cursor->wlrCursor->y);
}

void View::setDragLook(float opacity, bool liveBlur) {
    dragOpacity = opacity;
    if (blur) blur->setLive(liveBlur);
    if (ssdFrame) ssdFrame->setBlurLive(liveBlur);
    setFadeAlpha(fadeAlpha);
}

void View::restoreHomePresentation() {
    if (!dragPresented) return;
    dragPresented = false;
    endDragPhysics();
    setDragLook(1.0f, false);
    if (server.dragPresentationTree && server.dragIconTree)
        wlr_scene_node_place_below(&server.dragPresentationTree->node, &server.dragIconTree->node);
    if (!rootTree) return;
    // A pinned window goes back above every workspace of its output, over
    // their fullscreen windows too; any other into its workspace's layer.
    if (pinned())
        restorePinnedSceneParent();
    else
        setSceneParent(homeTree());
    applyShownToScene();
    if (!mapped) return;
    if (workspace) {
        workspace->restackFloatingViews();
        workspace->syncViewPresentation(this);
    } else {
        presentHome();
    }
}

void View::setDragPosition(int x, int y, bool commit) {
    if (commit || !tiled) {
        setPosition(x, y);
        return;
    }
    // A tiled window out of its column: only where it is drawn changes,
    // which the control socket shows for the window the pointer carries.
    if (mapped && (x != layoutX() || y != layoutY()) && server.cursor && server.cursor->grabbedView() == this)
        announce(StateChange::Listed);
    setLayoutTarget(x, y);
    placeTreeAt(x, y);
    presentedBox.x = x;
    presentedBox.y = y;
    layoutAttachments();
}

FloatingPoint View::settleFloatingDrop(int x, int y) {
    FloatingPoint point{x, y};
    const auto [width, height] = floatingSize();
    // Let go, the window keeps its grab margin on the area; the pointer may
    // still hold it here, so this does not wait for the grab to end.
    if (const std::optional<wlr_box> area = floatingKeepingArea(width, height))
        point = grabbableOrigin(point, width, height, *area, titleBarHeight());
    if (point.x != layoutTargetX() || point.y != layoutTargetY() || layoutX() != point.x || layoutY() != point.y)
        setPosition(point.x, point.y);
    rememberFloatingPosition();
    announce(StateChange::Listed);
    return point;
}

void View::beginFloatingResize(uint32_t edges) {
    clearRegionState();
    dropMaximizedForResize();
    const wlr_box geometry = geometryBox();
    const auto [width, height] = floatingSize();
    floating_.beginResize(edges, {layoutTargetX(), layoutTargetY(), width > 0 ? width : geometry.width,
                                  height > 0 ? height : geometry.height});
    if (toplevel && toplevel->base->initialized) wlr_xdg_toplevel_set_resizing(toplevel, true);
}

void View::resizeFloating(int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return;
    const auto [w, h] = floatingSize();
    if (w != width || h != height) requestFloatingSize(width, height);
    // The committed size places the window once it arrives; the request
    // alone moves the leading edges at once for clients that ignore it.
    anchorFloatingResize();
}

void View::anchorFloatingResize() {
    const uint32_t edges = floating_.resizeEdges();
    if (!edges || tiled) return;
    const wlr_box start = floating_.resizeAnchor();
    const wlr_box geometry = geometryBox();
    const int32_t width = geometry.width > 0 ? geometry.width : start.width;
    const int32_t height = geometry.height > 0 ? geometry.height : start.height;
    const int x = (edges & WLR_EDGE_LEFT) ? start.x + start.width - width : start.x;
    const int y = (edges & WLR_EDGE_TOP) ? start.y + start.height - height : start.y;
    if (x == layoutTargetX() && y == layoutTargetY()) return;
    // A window gliding to its place (a keyboard resize) glides on to the
    // corrected one.
    if (positionAnimating() && !sizeGrabActive())
        animateTo(x, y);
    else
        setPosition(x, y);
    // Let go before the client answered: the place it keeps is this one.
    if (!floating_.resizing()) rememberFloatingPosition();
}

void View::finishFloatingResize() {
    if (!floating_.resizeEdges()) return;
    anchorFloatingResize();
    floating_.endResize();
    if (toplevel && toplevel->base->initialized) wlr_xdg_toplevel_set_resizing(toplevel, false);
    if (mapped && !tiled) {
        rememberFloatingPosition();
        const auto [width, height] = floatingSize();
        floating_.setRestoreSize({width > 0 && height > 0, 0, 0, width, height});
    }
    announce(StateChange::Listed);
}

void View::resetPresentedSurface() {
    if (presentedScaled_ && !sizePresentationActive()) {
        resetPresentedScale();
        updateBorderGeometry();
        updateSurfaceEffects();
    }
}

// The window's owner presents it again: its workspace, or the scratchpad
// that holds it.
void View::syncOwnedPresentation() {
    if (workspace)
        workspace->syncViewPresentation(this);
    else if (inScratchpad_ && server.scratchpads)
        server.scratchpads->syncViewPresentation(this, false);
}

// The client's requests ----------------------------------------------------------

void View::handleXdgRequestMove(void* data) {
    auto* event = static_cast<wlr_xdg_toplevel_move_event*>(data);
    handleRequestMove(event->seat, event->serial);
}

void View::handleXdgRequestResize(void* data) {
    auto* event = static_cast<wlr_xdg_toplevel_resize_event*>(data);
    handleRequestResize(event->seat, event->serial, event->edges);
}

void View::handleXwaylandRequestMove() { handleRequestMove(nullptr, 0); }

void View::handleXwaylandRequestResize(void* data) {
    auto* event = static_cast<wlr_xwayland_resize_event*>(data);
    handleRequestResize(nullptr, 0, event->edges);
}

void View::handleRequestMove(void* seatClient, uint32_t serial) {
    if (!mapped || !server.cursor || !config().input.clientWindowDrag) return;
    server.cursor->beginClientMove(this, static_cast<wlr_seat_client*>(seatClient), serial);
}

void View::handleRequestResize(void* seatClient, uint32_t serial, uint32_t edges) {
    if (!mapped || !server.cursor) return;
    server.cursor->beginClientResize(this, static_cast<wlr_seat_client*>(seatClient), serial, edges);
}

} // namespace halvoren
