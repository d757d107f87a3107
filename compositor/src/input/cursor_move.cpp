// The cursor's grab record and window moves: a main-modifier left drag or a
// client's move request picks the window up, a tiled window leaves its
// column only after 10 px of motion, and the release drops it floating,
// pinned or into the layout at the drop target. Every grab ends in
// resetMode, which also puts a window that was not dropped back home.

#include <linux/input-event-codes.h>

#include <chrono>
#include <cmath>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_output_layout.h>
#include <wlr/types/wlr_seat.h>
#include <wlr/types/wlr_xcursor_manager.h>
}

#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "input/gestures.hpp"
#include "input/input_time.hpp"
#include "input/seat.hpp"
#include "layout/layout.hpp"
#include "output/output.hpp"
#include "scratchpad/scratchpad_manager.hpp"
#include "server/server.hpp"
#include "ui/title_bar_geometry.hpp"
#include "view/focus_manager.hpp"
#include "view/hint_rect.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

// Kept squared so the distance test needs no square root: moving 6 px across and 8 px down gives
// 36 + 64 = 100, which already starts the move because only smaller values wait.
constexpr double kMoveThresholdSquared = 100.0;

// A floating window in one of these states also waits for the threshold, so a plain click on it
// does not restore its old size; beginDrag does that once the move really starts.
bool windowMaximizedOrInRegion(const View& view) {
    return view.regionActive() || view.floatingMaximized() || view.maximizedToEdges;
}

const char* resizeCursorName(uint32_t edges) {
    return edges ? wlr_xcursor_get_resize_name(static_cast<wlr_edges>(edges)) : "default";
}

} // namespace

// The header only declares ResizeGrab, and deleting an incomplete type would not run its
// destructor properly, so the body has to sit where the full type is known.
void ResizeGrabDeleter::operator()(ResizeGrab* grab) const { delete grab; }

// Queries ----------------------------------------------------------------------

View* Cursor::grabbedView() const {
    return std::visit(
        [](const auto& g) -> View* {
            // The check is made at compile time for each grab type: one with a view member is
            // picked up here by itself, while the passthrough and scroll grabs yield null.
            if constexpr (requires { g.view; })
                return g.view;
            else
                return nullptr;
        },
        grab);
}

// A pending move does not count, since its window has not been picked up yet. resetMode relies on
// this to leave such a window where it is.
bool Cursor::isDraggingView(const View* view) const {
    const auto* move = std::get_if<MoveGrab>(&grab);
    return view && move && move->view == view && !move->pending;
}

bool Cursor::isDraggingIntoLayout() const {
    const auto* move = std::get_if<MoveGrab>(&grab);
    return move && !move->pending && move->target == DragTarget::IntoLayout;
}

bool Cursor::tiledMoveDragActive() const { return isDraggingIntoLayout() && std::get<MoveGrab>(grab).view != nullptr; }

// A PendingResizeGrab answers false for its window too, because no size has changed before it is
// promoted.
bool Cursor::isResizingView(const View* view) const {
    if (!view) return false;
    if (const auto* resize = std::get_if<FloatingResizeGrab>(&grab)) return resize->view == view;
    if (const auto* resize = std::get_if<TiledResizeGrab>(&grab)) return resize->view == view;
    return false;
}

bool Cursor::isResizingWorkspace(const Workspace* workspace) const {
    const auto* resize = std::get_if<TiledResizeGrab>(&grab);
    return workspace && resize && resize->workspace == workspace;
}

// Gives the button a client's request may turn into a grab, or nothing. It takes exactly one held
// button, no running grab or drag, and pointer focus inside this very window.
std::optional<uint32_t> Cursor::clientPointerGrabButton(const View* view, wlr_seat_client* client,
                                                        uint32_t serial) const {
    wlr_seat* seat = server.seat->wlrSeat;
    if (!view || !isPassthrough() || seat->drag || !seat->pointer_state.focused_surface ||
        wlr_seat_pointer_has_grab(seat) || seat->pointer_state.button_count != 1)
        return std::nullopt;
    // The focused surface may be a subsurface, so its root is compared rather than the surface
    // itself.
    if (wlr_surface_get_root_surface(seat->pointer_state.focused_surface) != view->rootSurface()) return std::nullopt;
    if (client) {
        // The serial ties the request to the press that is still held; an old serial or one from
        // another seat is refused. Without a client there is no serial to check, and only Xwayland
        // windows pass.
        if (client->seat != seat ||
            !wlr_seat_validate_pointer_grab_serial(seat, seat->pointer_state.focused_surface, serial))
            return std::nullopt;
    } else if (!view->xwaylandSurface) {
        return std::nullopt;
    }
    return seat->pointer_state.grab_button;
}

// Starting a move ----------------------------------------------------------------

bool Cursor::beginMove(View* view, uint32_t button, bool pending) {
    // A refusal returns before any grab state is touched. Callers depend on the result: after true
    // they may read the MoveGrab from the variant, and pressFrame drops its consumed button only
    // then.
    if (!view || !view->mapped || button == 0) return false;
    // The window that moves may be another one than was passed in, hence the second mapped check.
    // Later code must use the grab's view and not the argument.
    view = view->placementRoot();
    if (!view->mapped) return false;
    // There is one grab at a time, and resetMode lets the earlier one put its window back before
    // its record is overwritten.
    if (!isPassthrough()) resetMode();
    bool tiled = view->tiled;
    if (view->inScratchpad()) {
        view->restoreMaximizedForMove();
        view->setFloating(true, View::Focus::Take);
        tiled = false;
    }
    clearConstraint();

    MoveGrab move;
    move.view = view;
    if (tiled) {
        // A tiled window waits for the threshold whatever the caller asked for, so a click cannot
        // pull it out of its column.
        pending = true;
        move.target = move.unpinTarget = DragTarget::IntoLayout;
        move.sourceWorkspace = view->workspace;
        if (Workspace* workspace = view->workspace; workspace && workspace->layout) {
            move.sourceColumn = workspace->layout->columnOf(view);
            move.columnWidth = captureDropColumnWidth(*workspace, *view);
            move.dropTarget.workspace = workspace;
            // Until motion finds another target, the drop target is the window's own column; a
            // negative column such as -1 becomes index 0.
            move.dropTarget.index = std::max(move.sourceColumn, 0);
        }
    } else {
        if (windowMaximizedOrInRegion(*view)) pending = true;
        if (view->pinned()) {
            move.target = DragTarget::Pinned;
            // Remembers what the window turns into if the pin is toggled off during the drag.
            move.unpinTarget = view->pinnedFromTiled() ? DragTarget::IntoLayout : DragTarget::Floating;
        } else {
            move.target = move.unpinTarget = DragTarget::Floating;
            move.liveReposition = view->workspace && view->workspace->mode == LayoutMode::Stacking;
        }
    }
    // The offset is pointer minus window corner: with the pointer at 500 and the window at 420 it
    // is 80, and processMove subtracts it again so the window does not jump.
    move.grabOffset[0] = wlrCursor->x - view->layoutX();
    move.grabOffset[1] = wlrCursor->y - view->layoutY();
    // The target position is stored, not the one shown in the middle of an animation.
    // finishFloatMove uses it as the place to return to from a region.
    move.origin = {view->layoutTargetX(), view->layoutTargetY()};
    move.originArea = view->floatingUsableArea();
    move.pressPoint[0] = wlrCursor->x;
    move.pressPoint[1] = wlrCursor->y;
    move.pending = pending;
    grab = std::move(move);
    grabButton = button;
    // A pending move gets its drag presentation later, in beginDrag.
    if (!pending) view->enterDragPresentation();
    updateInteractiveCursor(view);
    return true;
}

void Cursor::beginClientMove(View* view, wlr_seat_client* client, uint32_t serial) {
    const std::optional<uint32_t> button = clientPointerGrabButton(view, client, serial);
    if (!button || *button == 0) return;
    // The recorded press must be the one the seat's grab belongs to, by button and serial;
    // otherwise its point would measure the distance from some other press.
    if (!lastPressValid || lastPressButton != *button ||
        lastPressSerial != server.seat->wlrSeat->pointer_state.grab_serial)
        return;
    if (!beginMove(view, *button, true)) return;
    auto& move = std::get<MoveGrab>(grab);
    // The distance counts from the press and not from the request. If the press was at x 100 and
    // the pointer is at 112 when the request arrives, 12 squared is 144 and the threshold is
    // already passed.
    move.pressPoint[0] = lastPressPoint[0];
    move.pressPoint[1] = lastPressPoint[1];
    wlr_seat_pointer_notify_clear_focus(server.seat->wlrSeat);
    processMotion(inputNowMs(), wlrCursor->x, wlrCursor->y, false);
}

// Turns a pending move into a real drag: it restores a maximized window's size, takes a tiled
// window out of its column and switches to the drag presentation. Besides motion, a target toggle
// and a toplevel drag also come here.
void Cursor::beginDrag(MoveGrab& move) {
    View* view = move.view;
    if (move.target == DragTarget::Floating && windowMaximizedOrInRegion(*view)) {
        // The old size and left edge have to be read before the restore below changes them.
        const auto [oldWidth, oldHeight] = view->floatingSize();
        const double left = view->layoutX();
        // Keeps the pointer at the same share of the width: a press 1440 px into a 1920 px window
        // gives 0.75, so a restored width of 800 puts the offset at 600. A window without a width
        // is held by its middle.
        const double fraction = oldWidth > 0 ? std::clamp((move.pressPoint[0] - left) / oldWidth, 0.0, 1.0) : 0.5;
        view->restoreMaximizedForMove();
        view->clearRegion(false);
        // The origin taken at the press was that of the maximized window, so it is taken again
        // after the restore.
        move.origin = {view->layoutTargetX(), view->layoutTargetY()};
        move.grabOffset[0] = view->floatingSize().first * fraction;
        // The title bar lies above the window's origin, so offsets on it are negative. With a 30
        // px bar, an offset of 200 becomes -1 and one of -45 becomes -30, which keeps the pointer
        // on the bar.
        if (const int32_t bar = view->titleBarHeight(); bar > 0)
            move.grabOffset[1] = std::min(-1.0, std::max(double(-bar), move.grabOffset[1]));
        view->setDragPosition(static_cast<int>(std::trunc(wlrCursor->x - move.grabOffset[0])),
                              static_cast<int>(std::trunc(wlrCursor->y - move.grabOffset[1])), move.liveReposition);
    }
    // A press that became a drag must not count as the first click of a double click.
    titleBarClickView = nullptr;
    move.pending = false;
    if (Workspace* workspace = move.sourceWorkspace) {
        if (move.carryTabGroup) {
            move.liftedTabGroup = liftTabGroup(*workspace, *view);
            // The dropped column should be as wide as the whole group's column was, so the group's
            // width replaces the one captured at the press.
            if (!move.liftedTabGroup.members.empty()) move.columnWidth = move.liftedTabGroup.home.columnWidth;
        }
        if (workspace->holds(view)) workspace->layoutDetach(view, false);
    }
    view->enterDragPresentation();
    updateInteractiveCursor(view);
}

void Cursor::beginToplevelDrag(View* view, int xOffset, int yOffset, bool intoLayout) {
    if (!beginMove(view, server.seat->wlrSeat->pointer_state.grab_button, false)) return;
    auto& move = std::get<MoveGrab>(grab);
    toplevelDragActive = true;
    // The caller's offsets replace those beginMove worked out from the pointer.
    move.grabOffset[0] = xOffset;
    move.grabOffset[1] = yOffset;
    if (intoLayout && !move.view->pinned()) {
        move.target = DragTarget::IntoLayout;
        move.sourceWorkspace = move.view->workspace;
    }
    // beginMove makes tiled and maximized windows wait even though false was passed; this drag is
    // already under way, so the threshold is skipped.
    if (move.pending) beginDrag(move);
    processMotion(inputNowMs(), wlrCursor->x, wlrCursor->y, false);
}

void Cursor::finishToplevelDrag(bool drop) {
    // resetMode clears the flag, so a second call, or one after the grab ended some other way,
    // does nothing.
    if (!toplevelDragActive) return;
    if (drop && !server.locked)
        finishMove();
    else
        resetMode();
}

// Motion -------------------------------------------------------------------------

bool Cursor::processGrabMotion(uint32_t time) {
    if (isPassthrough()) return false;
    if (std::holds_alternative<ScrollDragGrab>(grab)) {
        updateScrollDrag(time);
        return true;
    }
    if (std::holds_alternative<PendingResizeGrab>(grab)) {
        // The motion handlers begin the resize before the move; a tablet's
        // emulated pointer and warps begin it here.
        promotePendingModRightResize(wlrCursor->x, wlrCursor->y);
        return true;
    }
    // Locking ends a move or resize at the next motion, and resetMode takes the window home
    // instead of dropping it. Scroll drags and pending resizes have returned above and are not
    // ended here.
    if (server.locked) {
        resetMode();
        return true;
    }
    if (std::holds_alternative<FloatingResizeGrab>(grab)) {
        processResize();
        return true;
    }
    if (std::holds_alternative<TiledResizeGrab>(grab)) {
        processResizeTile();
        return true;
    }
    auto& move = std::get<MoveGrab>(grab);
    if (move.pending) {
        const double dx = wlrCursor->x - move.pressPoint[0];
        const double dy = wlrCursor->y - move.pressPoint[1];
        // Motion below the threshold is used up without moving anything. Once it is passed, the
        // same event goes on to processMove, so the window catches up with the pointer at once.
        if (dx * dx + dy * dy < kMoveThresholdSquared) return true;
        beginDrag(move);
    }
    processMove();
    updateDropTarget();
    updateDropZonePreview();
    updateDataDragEdgeScroll();
    // During a toplevel drag the window follows the pointer, but the motion is reported as not
    // used up.
    return !toplevelDragActive;
}

void Cursor::processMove() {
    auto* move = std::get_if<MoveGrab>(&grab);
    if (!move || !move->view) {
        resetMode();
        return;
    }
    // Truncation goes toward zero: 420.5 becomes 420 and -0.5 becomes 0.
    move->view->setDragPosition(static_cast<int>(std::trunc(wlrCursor->x - move->grabOffset[0])),
                                static_cast<int>(std::trunc(wlrCursor->y - move->grabOffset[1])), move->liveReposition);
    move->view->dragPointerMoved(wlrCursor->x, wlrCursor->y);
}

// Drag targets -------------------------------------------------------------------

void Cursor::toggleDragTarget(uint32_t button) {
    // The toggle is the other main button: right during a left-button drag, left during a drag
    // with any other button.
    const uint32_t toggle = grabButton == BTN_LEFT ? BTN_RIGHT : BTN_LEFT;
    if (button != toggle) return;
    const WindowDragToggle mode = config().input.windowDragToggle;
    auto* move = std::get_if<MoveGrab>(&grab);
    if (mode == WindowDragToggle::None || !move || !move->view || !move->view->mapped || move->view->inScratchpad())
        return;
    // Toggling counts as intent to drag, so a pending move starts here without the 10 px.
    if (move->pending) beginDrag(*move);
    clearDropZonePreview();
    // Switching the pin off returns to what the window was before: a tiled window goes from the
    // layout to pinned and back to the layout, a floating one back to floating.
    if (mode == WindowDragToggle::Pinned)
        move->target = move->target != DragTarget::Pinned ? DragTarget::Pinned : move->unpinTarget;
    else
        move->target = move->target == DragTarget::IntoLayout ? DragTarget::Floating : DragTarget::IntoLayout;
    if (move->target == DragTarget::IntoLayout) {
        processMove();
        updateDropTarget();
    } else {
        server.hideInsertHint();
        retargetDragSize(*move);
    }
}

void Cursor::retargetDragSize(MoveGrab& move) {
    View* view = move.view;
    const auto [width, height] = view->floatingRestoreSize();
    if (width > 0 && height > 0) {
        const wlr_box shown = view->presentedBox;
        if (shown.width > 0 && shown.height > 0) {
            // Scales the offset so the pointer stays over the same spot: held 500 px into a window
            // shown 1000 px wide, it moves to 300 px when the floating width is 600.
            move.grabOffset[0] *= double(width) / shown.width;
            move.grabOffset[1] *= double(height) / shown.height;
        }
        view->requestFloatingSize(width, height);
        view->beginResizeAnimation(width, height, false);
    }
    processMove();
}

// The window's own state changes only here, at the drop; while dragging, toggles alter just the
// grab's target.
void Cursor::applyDragTarget(const MoveGrab& move) {
    View* view = move.view;
    switch (move.target) {
    case DragTarget::Floating:
        if (view->pinned()) view->setPinned(false, View::Focus::Keep);
        // Tested after unpinning, so a window that is tiled once the pin is gone is made floating
        // as well.
        if (view->tiled) view->setFloating(true, View::Focus::Keep);
        break;
    case DragTarget::Pinned: view->setPinned(true, View::Focus::Keep); break;
    case DragTarget::IntoLayout:
        // Caller leaves the choice of column to this drop, and finishTileMove then places the
        // window with applyDrop.
        if (!view->tiled) view->setFloating(false, View::Focus::Keep, View::TilePlacement::Caller);
        break;
    }
}

// Dropping -----------------------------------------------------------------------

void Cursor::finishMove() {
    auto* move = std::get_if<MoveGrab>(&grab);
    if (!move || !move->view || !move->view->mapped) {
        resetMode();
        return;
    }
    View* view = move->view;
    // The position is read before the target is applied, since changing the window's state may
    // move it.
    const int x = view->layoutX();
    const int y = view->layoutY();
    Output* output = server.outputFromWlr(wlr_output_layout_output_at(server.outputLayout, wlrCursor->x, wlrCursor->y));
    Workspace* active = output && output->workspaceGroup ? output->workspaceGroup->active : nullptr;
    // A stacking workspace has no columns to drop into, so the window is floated there even if it
    // was aimed at the layout.
    if (active && active->mode == LayoutMode::Stacking && move->target == DragTarget::IntoLayout)
        view->floatForStackingLayout();
    else
        applyDragTarget(*move);
    // The path follows the state the window ended up in, not the target that was asked for.
    if (view->tiled)
        finishTileMove();
    else
        finishFloatMove(x, y);
}

void Cursor::finishTileMove() {
    server.hideInsertHint();
    auto* move = std::get_if<MoveGrab>(&grab);
    View* view = grabbedView();
    if (move && view) {
        // The target under the pointer comes first, then the workspace the window came from, then
        // the one it belongs to now.
        Workspace* workspace = move->dropTarget.workspace ? move->dropTarget.workspace
                               : move->sourceWorkspace    ? move->sourceWorkspace
                                                          : view->workspace;
        if (view->mapped && workspace) applyDrop(server, *view, *workspace, move->dropTarget, move->columnWidth, true);
    }
    resetMode();
}

void Cursor::finishFloatMove(int x, int y) {
    // Brings the previewed region up to date with the release point before it is read below.
    updateDropZonePreview();
    std::optional<WindowRegion> region;
    Output* regionOutput = nullptr;
    FloatingPoint origin{x, y};
    wlr_box originArea{};
    // These values are copied out because resetMode destroys the grab that holds them.
    if (const auto* move = std::get_if<MoveGrab>(&grab)) {
        region = move->dropRegion;
        regionOutput = move->regionPreviewOutput;
        origin = move->origin;
        originArea = move->originArea;
    }
    View* view = grabbedView();
    if (!view || !view->mapped) {
        resetMode();
        return;
    }
    Output* output = server.outputFromWlr(wlr_output_layout_output_at(server.outputLayout, wlrCursor->x, wlrCursor->y));
    Workspace* active = output && output->workspaceGroup ? output->workspaceGroup->active : nullptr;
    if (view->inScratchpad()) {
        // A scratchpad member let go on another output takes its scratchpad
        // there before it settles, so that it is kept on that output's area.
        if (server.scratchpads) server.scratchpads->finishMove(view, output);
    } else if (active && active != view->workspace) {
        view->moveToWorkspace(active, true);
        active->exitFullscreenForIncomingView(view);
    }
    if (view->tiled) {
        resetMode();
        if (view->workspace) view->workspace->markArrange(true);
        return;
    }
    const wlr_box area = view->floatingUsableArea();
    const FloatingPoint settled = view->settleFloatingDrop(x, y);
    resetMode();
    Workspace* workspace = view->workspace;
    // The region applies only if the pointer is still on the output that showed the preview;
    // otherwise the window stays where it was settled.
    if (region && regionOutput && regionOutput == output && workspace && workspace->config.dropZones &&
        view->canSetRegion(workspace)) {
        // Leaving the region later should bring the window back to where it stood before the drag,
        // not to the drop point. That place is stored relative to its old area and mapped to the
        // new one, which may differ in size.
        FloatingGeometry remembered;
        remembered.rememberPositionFraction(origin, originArea);
        FloatingPoint restore = remembered.restoredOrigin(area).value_or(origin);
        const auto [width, height] = view->floatingRestoreSize();
        restore = grabbableOrigin(restore, width, height, area, view->titleBarHeight());
        if (!view->setRegion(*region, restore)) view->setPosition(settled.x, settled.y);
    }
    server.focusManager->focusView(view, FocusReason::DragDrop);
}

// Ending every grab --------------------------------------------------------------

void Cursor::resetMode() {
    clearDropZonePreview();
    server.hideInsertHint();
    cancelDataDragEdgeScroll();
    if (std::holds_alternative<ScrollDragGrab>(grab) && server.gestures)
        server.gestures->endPointerScroll(true, inputNowMs());
    // Taken while the grab still exists. It is null for a pending move, so a window that was only
    // clicked is not put back anywhere.
    View* dragged = isDraggingView(grabbedView()) ? grabbedView() : nullptr;
    LiftedTabGroup lifted;
    Workspace* sourceWorkspace = nullptr;
    int sourceColumn = -1;
    Workspace* resizedWorkspace = nullptr;
    View* floatResized = nullptr;
    if (auto* move = std::get_if<MoveGrab>(&grab)) {
        lifted = std::move(move->liftedTabGroup);
        sourceWorkspace = move->sourceWorkspace;
        sourceColumn = move->sourceColumn;
    } else if (auto* resize = std::get_if<TiledResizeGrab>(&grab)) {
        resizedWorkspace = resize->workspace;
    } else if (auto* resize = std::get_if<FloatingResizeGrab>(&grab)) {
        floatResized = resize->view;
        if (floatResized) floatResized->finishFloatingResize();
    }
    toplevelDragActive = false;
    // The grab is cleared before windows are put back, so the queries above already answer that
    // nothing is dragged while that work runs.
    grab = PassthroughGrab{};
    grabButton = 0;

    if (dragged) {
        // A tiled window that left its column and was never dropped goes
        // back to where it came from rather than staying out of the layout.
        Workspace* home = dragged->workspace;
        // A window that applyDrop has already placed is held by its workspace and is skipped here.
        if (dragged->mapped && dragged->tiled && home && home->layout && !home->holds(dragged) &&
            !dragged->scheduledFullscreen()) {
            const int columns = static_cast<int>(home->layout->columns().size());
            // The old column is used only on the workspace it was counted on, and is capped:
            // column 5 with 3 columns left becomes 3, the end. On another workspace the window is
            // also added at the end.
            const int column = home == sourceWorkspace && sourceColumn >= 0 ? std::min(sourceColumn, columns) : columns;
            home->layout->insertView(dragged, column);
            home->markArrange(true);
        }
        dragged->restoreHomePresentation();
        if (dragged->mapped && !dragged->tiled)
            dragged->settleFloatingDrop(dragged->layoutTargetX(), dragged->layoutTargetY());
    }
    if (!lifted.members.empty() && dragged) landTabGroup(*dragged, lifted, !dragged->mapped);
    if (resizedWorkspace) {
        // Resizing one tile changes its neighbours too, so each mapped tile of the workspace is
        // brought back in step, not just the resized one.
        for (View* view : resizedWorkspace->views)
            if (view->mapped && view->tiled) {
                view->resetPresentedSurface();
                view->syncOwnedPresentation();
            }
    } else if (floatResized && floatResized->mapped) {
        floatResized->resetPresentedSurface();
        floatResized->syncOwnedPresentation();
    }
    refreshInteractiveCursor();
}

void Cursor::forgetWorkspace(const Workspace& workspace) {
    if (edgeScrollCurrent.workspace == &workspace) edgeScrollCurrent.workspace = nullptr;
    // A move outlives the workspace: only its pointers to it are cleared, and the drop then falls
    // back to another one. Grabs that work on the layout itself are ended below.
    if (auto* move = std::get_if<MoveGrab>(&grab)) {
        if (move->sourceWorkspace == &workspace) {
            move->sourceWorkspace = nullptr;
            move->sourceColumn = -1;
        }
        if (move->dropTarget.workspace == &workspace) {
            move->dropTarget = DropTarget{};
            server.hideInsertHint();
        }
        return;
    }
    const Workspace* held = nullptr;
    if (const auto* resize = std::get_if<TiledResizeGrab>(&grab))
        held = resize->workspace;
    else if (const auto* pending = std::get_if<PendingResizeGrab>(&grab))
        held = pending->workspace;
    else if (std::holds_alternative<ScrollDragGrab>(grab) && server.gestures)
        held = server.gestures->scrolledWorkspace();
    if (held == &workspace) resetMode();
}

// Window moves and floating resizes go on, as they do not hold on to the layout.
void Cursor::cancelLayoutInteraction() {
    if (std::holds_alternative<TiledResizeGrab>(grab) || std::holds_alternative<PendingResizeGrab>(grab) ||
        std::holds_alternative<ScrollDragGrab>(grab))
        resetMode();
}

bool Cursor::releaseGrab(uint32_t time, uint32_t button) {
    if (isPassthrough()) return false;
    // Releases of other buttons belong to the grab as well, so they are used up while it
    // continues.
    if (button != grabButton) return true;
    if (releaseScrollDrag(time, button)) return true;
    if (auto* move = std::get_if<MoveGrab>(&grab)) {
        // Released before the threshold, the press was a click: nothing is dropped and the window
        // keeps its column.
        if (move->pending)
            resetMode();
        else
            finishMove();
    } else if (auto* resize = std::get_if<TiledResizeGrab>(&grab)) {
        if (Workspace* workspace = resize->workspace) {
            if (workspace->focused == resize->view) workspace->reevaluateFocusedColumn();
            workspace->markArrange(true);
        }
        resetMode();
    } else if (auto* pending = std::get_if<PendingResizeGrab>(&grab)) {
        View* view = pending->view;
        // A resize press without enough motion also counts as a click, here on the tile.
        revealClickedTile(view);
        resetMode();
    } else {
        resetMode();
    }
    return true;
}

// Cursor images ------------------------------------------------------------------

void Cursor::updateInteractiveCursor(View* hovered) {
    // The order sets the priority: lock, then the running grab, then the modifier's hints, then
    // the frame under the pointer.
    if (server.locked) {
        setCompositorCursor(nullptr);
        return;
    }
    if (const auto* resize = std::get_if<FloatingResizeGrab>(&grab); resize && resize->edges) {
        setCompositorCursor(resizeCursorName(resize->edges));
        return;
    }
    if (const auto* resize = std::get_if<TiledResizeGrab>(&grab); resize && resize->edges) {
        setCompositorCursor(resizeCursorName(resize->edges));
        return;
    }
    if (const auto* resize = std::get_if<PendingResizeGrab>(&grab); resize && resize->edges) {
        setCompositorCursor(resizeCursorName(resize->edges));
        return;
    }
    if (const auto* move = std::get_if<MoveGrab>(&grab)) {
        // A pending move leaves the image alone, so a simple click does not flash the grabbing
        // hand.
        if (!move->pending) setCompositorCursor("grabbing");
        return;
    }
    if (std::holds_alternative<ScrollDragGrab>(grab)) return;
    if (server.keyboardModifiers(false) & server.modKey()) {
        if (!hovered || !hovered->mapped) {
            setCompositorCursor(nullptr);
            return;
        }
        const uint32_t edges = hoverResizeEdges(hovered);
        setCompositorCursor(edges ? resizeCursorName(edges) : "grab");
        return;
    }
    const FrameHit hit = frameAt(wlrCursor->x, wlrCursor->y);
    if (!hit.view) {
        setCompositorCursor(nullptr);
        return;
    }
    const char* name = "default";
    switch (static_cast<SsdFramePart>(hit.part)) {
    case SsdFramePart::ResizeEdge: name = resizeCursorName(hit.edges); break;
    case SsdFramePart::Close:
    // The buttons of a window with an attached dialog ignore presses, so they do not show the hand
    // either.
    case SsdFramePart::Minimize: name = hit.view->attachments.empty() ? "pointer" : "default"; break;
    case SsdFramePart::Maximize:
        name = hit.view->attachments.empty() && hit.view->frameMaximizeEnabled() ? "pointer" : "default";
        break;
    default: break;
    }
    setCompositorCursor(name);
}

void Cursor::refreshInteractiveCursor() {
    // During a grab the held window decides the image, even when the pointer has run off it.
    if (!isPassthrough()) {
        updateInteractiveCursor(grabbedView());
        return;
    }
    wlr_surface* surface = nullptr;
    double sx = 0, sy = 0;
    updateInteractiveCursor(server.focusManager->viewAt(wlrCursor->x, wlrCursor->y, &surface, &sx, &sy));
}

} // namespace halvoren
