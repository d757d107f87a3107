// Interactive resizing with the pointer: a floating window edge by edge from
// the box it had when the grab began, within its size hints; a tiled window
// through the resize object of its layout; and a main-modifier right press
// that waits for motion while double clicks are watched for.

#include <linux/input-event-codes.h>

#include <algorithm>
#include <cmath>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_seat.h>
}

#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "input/double_click.hpp"
#include "input/seat.hpp"
#include "layout/layout.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

// Measured per axis and inclusive: a pointer 8 px away on both axes still waits, one 9 px away on
// a single axis starts the resize.
constexpr double kPendingResizeSlop = 8.0;
// A second main-modifier right click counts within 8 px on each axis.
constexpr double kModRightDoubleClickSlop = 8.0;
// Limits only the hover answer of hoverResizeEdges(); a press deeper inside a window can still
// pick an edge.
constexpr double kHoverReach = 28.0;

bool onOutput(const Workspace* workspace) { return workspace && workspace->group->output.wlrOutput; }

wlr_box layoutGeometryBox(const View& view) {
    const wlr_box g = view.geometryBox();
    return {view.layoutX(), view.layoutY(), g.width, g.height};
}

// The resize object was made by the layout its workspace holds now; a layout
// that replaced it is told by its generation, not by its address.
bool resizesCurrentLayout(const TiledResizeGrab& resize) {
    const Workspace* workspace = resize.workspace;
    return workspace && workspace->layout && resize.resizeGrab &&
           resize.layoutGeneration == workspace->layoutGeneration &&
           resize.resizeGrab->ownerLayout() == workspace->layout.get();
}

// The maximum is applied last, so it wins over a larger minimum, and a maximum of 0 or less sets
// no limit. A value of 50 with minimum 100 becomes 100 with maximum 0, but 80 with maximum 80.
int32_t clampedExtent(int32_t value, int32_t minimum, int32_t maximum) {
    value = std::max(value, minimum);
    if (maximum > 0) value = std::min(value, maximum);
    return value;
}

} // namespace

// Returns true only once a resize grab is stored. Zero edges let a tiled window take them from the
// pointer position, while a floating window is refused.
bool Cursor::beginResize(View* view, uint32_t edges, uint32_t button) {
    if (!view || !view->mapped || button == 0) return false;
    // This reset ends a waiting PendingResizeGrab too, so callers must not keep pointers into the
    // grab across this call. A running tiled resize is left in place until a new grab is assigned
    // over it.
    if (!isPassthrough() && !std::holds_alternative<TiledResizeGrab>(grab)) resetMode();
    bool tiled = view->tiled;
    if (view->inScratchpad() && !view->attachParent) {
        view->setFloating(true, View::Focus::Take);
        tiled = false;
    }
    const double px = wlrCursor->x, py = wlrCursor->y;
    if (tiled) {
        Workspace* workspace = view->workspace;
        if (!onOutput(workspace) || !workspace->layout) {
            refreshInteractiveCursor();
            return false;
        }
        Layout& layout = *workspace->layout;
        if (edges == 0) {
            edges = tiledResizeEdges(view, px, py);
        } else {
            // The caller's edges are cut down to those the layout can move; only when none remain
            // does the pointer position choose.
            edges = layout.sanitizeResizeEdges(view, edges);
            if (edges == 0) edges = layout.resizeEdgesAt(view, px, py);
        }
        if (edges == 0) {
            revealClickedTile(view);
            refreshInteractiveCursor();
            return false;
        }
        clearConstraint();
        if (view->maximizedToEdges) view->setMaximizedToEdges(false, View::Transition::Instant);
        // The layout may refuse by returning null, in which case no grab is stored.
        std::unique_ptr<ResizeGrab> resize = layout.beginResize(view, edges, workspace->tiledArea());
        if (!resize) {
            refreshInteractiveCursor();
            return false;
        }
        if (resize->unmaximizeOnBegin()) view->setMaximizedState(false);
        // The press point is the origin for the whole drag, and the generation ties the resize
        // object to the layout that made it, for resizesCurrentLayout() to check later.
        TiledResizeGrab next{view, workspace, {px, py}, edges, {}, workspace->layoutGeneration};
        next.resizeGrab.reset(resize.release());
        grab = std::move(next);
        grabButton = button;
        updateInteractiveCursor(view);
        return true;
    }
    if (edges == 0) {
        refreshInteractiveCursor();
        return false;
    }
    clearConstraint();
    // Dropped before the box is read, so the start box and offset are not taken while the window
    // still counts as maximized to the edges.
    if (view->maximizedToEdges) view->setMaximizedToEdges(false, View::Transition::Instant);
    const wlr_box g = view->geometryBox();
    const double lx = view->layoutX(), ly = view->layoutY();
    // The anchor is the dragged edge, and the offset from it keeps the edge from jumping to the
    // pointer. With x 100, width 400 and the right edge pressed at 490, the anchor is 500 and the
    // offset -10; moving the pointer to 540 puts the edge at 550, a width of 450.
    const double anchorX = lx + ((edges & WLR_EDGE_RIGHT) ? g.width : 0);
    const double anchorY = ly + ((edges & WLR_EDGE_BOTTOM) ? g.height : 0);
    FloatingResizeGrab next;
    next.view = view;
    next.grabOffset[0] = px - anchorX;
    next.grabOffset[1] = py - anchorY;
    next.startBox = {static_cast<int>(lx), static_cast<int>(ly), g.width, g.height};
    next.edges = edges;
    grab = next;
    grabButton = button;
    // processResize() later passes only a width and a height, so this call is where the view
    // learns which edges are dragged.
    view->beginFloatingResize(edges);
    updateInteractiveCursor(view);
    return true;
}

void Cursor::beginClientResize(View* view, wlr_seat_client* client, uint32_t serial, uint32_t edges) {
    const std::optional<uint32_t> button = clientPointerGrabButton(view, client, serial);
    if (!button || *button == 0) return;
    // The client loses the pointer focus only once the resize has begun; a refused request leaves
    // it as it was.
    if (beginResize(view, edges, *button)) wlr_seat_pointer_notify_clear_focus(server.seat->wlrSeat);
}

// True means the press was taken and must not reach a client, even when no move or resize came of
// it.
bool Cursor::pressWithModifier(uint32_t time, uint32_t button, View* view) {
    if (!view || !(server.keyboardModifiers(false) & server.modKey())) return false;
    if (button != BTN_LEFT && button != BTN_RIGHT) return false;
    // The press is the compositor's even while a client's menu holds the
    // pointer: the menu closes as a press outside it closes it, and gives
    // the keyboard back before the window takes it.
    wlr_seat* seat = server.seat->wlrSeat;
    if (wlr_seat_pointer_has_grab(seat)) wlr_seat_pointer_end_grab(seat);
    // Focus comes before the edge tests because revealClickedTile() does nothing for a window that
    // is not its workspace's focused one.
    server.focusManager->focusView(view, FocusReason::Grab);
    if (button == BTN_LEFT) {
        // std::get throws for any other grab type, so this relies on beginMove() leaving a
        // MoveGrab whenever it returns true.
        if (beginMove(view, BTN_LEFT, false)) std::get<MoveGrab>(grab).carryTabGroup = true;
        return true;
    }
    // With double clicks off there is nothing to wait for, so the resize starts on the press
    // itself.
    if (config().input.modRightDoubleClick == ModRightDoubleClick::None) {
        beginResize(view, view->tiled ? 0 : floatResizeEdges(view), BTN_RIGHT);
        return true;
    }
    if (isModRightDoubleClick(time, view)) {
        // Forgetting the first click makes a third quick click start a new pair instead of
        // toggling again.
        modRightClickView = nullptr;
        consumeButton(BTN_RIGHT);
        toggleMaximizeLikeClient(*view);
        return true;
    }
    // Recorded before the edges are known, so a click on a tile with no edge to resize still
    // counts as the first of a pair.
    recordModRightClick(time, view);
    const uint32_t edges = view->tiled ? tiledResizeEdges(view, wlrCursor->x, wlrCursor->y) : floatResizeEdges(view);
    if (edges == 0) {
        if (view->tiled) revealClickedTile(view);
        // The release belongs to the press the compositor took.
        consumeButton(BTN_RIGHT);
        return true;
    }
    // The null workspace and generation 0 stay for a floating window; cancelStaleTiledResize()
    // reads 0 as having no layout to compare.
    PendingResizeGrab next{view, BTN_RIGHT, {wlrCursor->x, wlrCursor->y}, edges, nullptr, 0};
    if (view->tiled && view->workspace) {
        next.workspace = view->workspace;
        next.layoutGeneration = view->workspace->layoutGeneration;
    }
    grab = next;
    grabButton = BTN_RIGHT;
    updateInteractiveCursor(view);
    return true;
}

bool Cursor::isModRightDoubleClick(uint32_t time, const View* view) const {
    // The null test keeps a null view from matching a cleared modRightClickView. The remembered
    // view is compared by address only, never read.
    return view && view == modRightClickView && time - modRightClickTime <= kDoubleClickMs &&
           std::abs(wlrCursor->x - modRightClickPoint[0]) <= kModRightDoubleClickSlop &&
           std::abs(wlrCursor->y - modRightClickPoint[1]) <= kModRightDoubleClickSlop;
}

void Cursor::recordModRightClick(uint32_t time, View* view) {
    modRightClickView = view;
    modRightClickTime = time;
    modRightClickPoint[0] = wlrCursor->x;
    modRightClickPoint[1] = wlrCursor->y;
}

// Takes the position the pointer is about to have, while wlrCursor still holds the old one, from
// which beginResize() measures. For a press at x 100 that crept to 105 and now goes to 110, the
// resize starts from 105 and its first delta is 5.
void Cursor::promotePendingModRightResize(double x, double y) {
    const auto* pending = std::get_if<PendingResizeGrab>(&grab);
    if (!pending) return;
    if (server.locked) {
        resetMode();
        return;
    }
    if (std::abs(x - pending->pressPoint[0]) <= kPendingResizeSlop &&
        std::abs(y - pending->pressPoint[1]) <= kPendingResizeSlop)
        return;
    // A press that became a drag is not the first half of a double click.
    modRightClickView = nullptr;
    // Copied out because beginResize() resets the grab and with it the object that pending points
    // to.
    View* view = pending->view;
    const uint32_t edges = pending->edges;
    const uint32_t button = pending->button;
    // A refusal can come before beginResize() has touched the grab, for instance for an unmapped
    // view, so the waiting press is cleared here.
    if (!beginResize(view, edges, button)) resetMode();
}

void Cursor::processResize() {
    const auto* resize = std::get_if<FloatingResizeGrab>(&grab);
    if (!resize || !resize->view) {
        resetMode();
        return;
    }
    // Where the dragged edge belongs now: the pointer less the offset it had from that edge at the
    // start.
    const double px = wlrCursor->x - resize->grabOffset[0];
    const double py = wlrCursor->y - resize->grabOffset[1];
    const SizeHints hints = resize->view->sizeHints();
    const wlr_box& start = resize->startBox;
    // Sizes are worked out from the start box on each motion, so clamping does not build up, and
    // an axis with no dragged edge keeps its first size.
    int32_t width = start.width, height = start.height;
    // The opposite edge is the fixed one. With y 100 and height 300 the bottom stays at 400, so a
    // top edge at 150.7 truncates to 150 and gives a height of 250.
    if (resize->edges & WLR_EDGE_TOP)
        height = clampedExtent(start.y + start.height - static_cast<int32_t>(std::trunc(py)), hints.minHeight,
                               hints.maxHeight);
    else if (resize->edges & WLR_EDGE_BOTTOM)
        height = clampedExtent(static_cast<int32_t>(std::trunc(py)) - start.y, hints.minHeight, hints.maxHeight);
    if (resize->edges & WLR_EDGE_LEFT)
        width =
            clampedExtent(start.x + start.width - static_cast<int32_t>(std::trunc(px)), hints.minWidth, hints.maxWidth);
    else if (resize->edges & WLR_EDGE_RIGHT)
        width = clampedExtent(static_cast<int32_t>(std::trunc(px)) - start.x, hints.minWidth, hints.maxWidth);
    resize->view->resizeFloating(width, height);
}

void Cursor::processResizeTile() {
    auto* resize = std::get_if<TiledResizeGrab>(&grab);
    // Checked on every motion, before the resize object is used, since the layout that owns it may
    // have been replaced since the last one.
    if (!resize || !onOutput(resize->workspace) || !resize->view || !resizesCurrentLayout(*resize)) {
        resetMode();
        return;
    }
    // The delta is the whole way from the press point, not the step since the last motion.
    resize->resizeGrab->applyDelta(wlrCursor->x - resize->pressPoint[0], wlrCursor->y - resize->pressPoint[1],
                                   resize->workspace->tiledArea());
    resize->view->setMaximizedState(false);
    resize->workspace->markArrange(false);
}

// Drops a waiting or running resize whose window or layout has changed under it; a floating resize
// already running is not touched.
void Cursor::cancelStaleTiledResize() {
    if (const auto* pending = std::get_if<PendingResizeGrab>(&grab)) {
        const View* view = pending->view;
        if (!view || !view->mapped) {
            resetMode();
            return;
        }
        if (pending->layoutGeneration == 0) return;
        // Once the stored workspace is known to be set and equal to the view's, view->workspace
        // can be read for its generation.
        if (pending->workspace && pending->workspace == view->workspace &&
            pending->layoutGeneration == view->workspace->layoutGeneration)
            return;
        resetMode();
        return;
    }
    if (const auto* resize = std::get_if<TiledResizeGrab>(&grab))
        if (!resizesCurrentLayout(*resize)) resetMode();
}

void Cursor::revealClickedTile(View* view) {
    if (!view || !view->tiled || !view->workspace || view->workspace->focused != view) return;
    view->workspace->ensureFocusedVisible();
    view->workspace->markArrange(true);
}

// Hit tests ----------------------------------------------------------------------

uint32_t Cursor::tiledResizeEdges(View* view, double x, double y) const {
    Workspace* workspace = view ? view->workspace : nullptr;
    if (!onOutput(workspace) || !workspace->layout) return 0;
    const wlr_box tile = workspace->presentedTiledBox(view);
    const wlr_box usable = workspace->usableArea();
    // Edges are judged on the visible part of the tile. A tile from -300 to 500 in an area
    // starting at 0 counts as 0 to 500; one wholly outside has no edges.
    wlr_box box{};
    if (!wlr_box_intersection(&box, &tile, &usable)) return 0;
    return workspace->layout->sanitizeResizeEdges(view, resizeEdgesForPoint(box, x, y));
}

uint32_t Cursor::floatResizeEdges(const View* view) const {
    // Without a scene tree there is no box to test the pointer against, so the bottom right corner
    // is assumed.
    if (!view || !view->rootTree) return WLR_EDGE_BOTTOM | WLR_EDGE_RIGHT;
    return resizeEdgesForPoint(layoutGeometryBox(*view), wlrCursor->x, wlrCursor->y);
}

// The edges a press here would suggest, or 0 when the pointer is too far from them to show it.
uint32_t Cursor::hoverResizeEdges(View* view) const {
    if (!view) return 0;
    const double x = wlrCursor->x, y = wlrCursor->y;
    if (view->tiled && view->workspace && view->workspace->layout) {
        Workspace* workspace = view->workspace;
        wlr_box box = workspace->presentedTiledBox(view);
        if (box.width <= 0 || box.height <= 0) return 0;
        if (onOutput(workspace)) {
            const wlr_box usable = workspace->usableArea();
            wlr_box clipped{};
            if (!wlr_box_intersection(&clipped, &box, &usable)) return 0;
            box = clipped;
        }
        uint32_t edges = workspace->layout->sanitizeResizeEdges(view, resizeEdgesForPoint(box, x, y));
        // Each edge is dropped on its own, so a corner can shrink to a side. In a box at 0,0 a
        // pointer at 10,60 with left and top chosen keeps left, 10 px away, and loses top, 60 px
        // away.
        if ((edges & WLR_EDGE_LEFT) && std::abs(x - box.x) > kHoverReach) edges &= ~WLR_EDGE_LEFT;
        if ((edges & WLR_EDGE_RIGHT) && std::abs(x - (box.x + box.width)) > kHoverReach) edges &= ~WLR_EDGE_RIGHT;
        if ((edges & WLR_EDGE_TOP) && std::abs(y - box.y) > kHoverReach) edges &= ~WLR_EDGE_TOP;
        if ((edges & WLR_EDGE_BOTTOM) && std::abs(y - (box.y + box.height)) > kHoverReach) edges &= ~WLR_EDGE_BOTTOM;
        return edges;
    }
    if (view->tiled || !view->rootTree) return 0;
    const wlr_box box = layoutGeometryBox(*view);
    const double dx = std::min(std::abs(x - box.x), std::abs(x - (box.x + box.width)));
    const double dy = std::min(std::abs(y - box.y), std::abs(y - (box.y + box.height)));
    // Unlike a tile, a floating window needs only one near edge: the same pointer at 10,60 passes,
    // and the edges from floatResizeEdges() are returned uncut.
    if (std::min(dx, dy) > kHoverReach) return 0;
    return floatResizeEdges(view);
}

} // namespace halvoren
