// Where a dragged window would land, shown with the server's insert hint: the
// layout slot of a window dragged into the tiling layout, or the half or
// quarter of the screen a floating window would snap to. Edges shared with
// another output offer their regions only after the pointer rested 150 ms.

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_output_layout.h>
#include <wlr/types/wlr_seat.h>
}

#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "input/seat.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/hint_rect.hpp"
#include "view/layer_surface.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

constexpr double kEdgeBand = 16.0;
constexpr int kDwellMs = 150;

// Takes layout coordinates. The result is null where no output covers the point, for instance in a
// gap between outputs.
Output* outputAt(Server& server, double x, double y) {
    wlr_output* at = wlr_output_layout_output_at(server.outputLayout, x, y);
    return at ? server.outputFromWlr(at) : nullptr;
}

// Accepts null, so the result of outputAt can be passed straight in; a non-null workspace
// therefore implies a non-null output.
Workspace* activeWorkspace(Output* output) {
    return output && output->workspaceGroup ? output->workspaceGroup->active : nullptr;
}

} // namespace

// Each early return leaves the last drop target and its hint as they were, so passing over a gap
// between outputs doesn't clear them.
void Cursor::updateDropTarget() {
    auto* move = std::get_if<MoveGrab>(&grab);
    if (!move || move->pending || !move->view || move->target != DragTarget::IntoLayout) return;
    Output* output = outputAt(server, wlrCursor->x, wlrCursor->y);
    Workspace* workspace = activeWorkspace(output);
    if (!workspace) return;
    wlr_surface* surface = nullptr;
    double sx = 0, sy = 0;
    server.focusManager->viewAt(wlrCursor->x, wlrCursor->y, &surface, &sx, &sy);
    // Over a layer surface the previous target is kept instead of one being computed for the tiles
    // beneath it.
    if (surface && LayerSurface::fromSurface(surface)) return;
    move->dropTarget = computeDropTarget(*workspace, wlrCursor->x, wlrCursor->y, move->view,
                                         {.clipHint = true, .edgeZones = true, .openStripEnds = false});
    const wlr_box& hint = move->dropTarget.hint;
    if (hint.width > 0 && hint.height > 0) {
        // A hint shown where it is asked for stays as it is: the frames of a
        // still pointer look again without asking for more frames.
        HintRect& shown = server.insertHint();
        if (!shown.visible() || !wlr_box_equal(&shown.box(), &hint))
            shown.show(output, hint, config().appearance.corner_radius);
    } else {
        server.hideInsertHint();
    }
    move->view->raiseToTop();
}

void Cursor::updateDropZonePreview() {
    auto* move = std::get_if<MoveGrab>(&grab);
    Output* output = outputAt(server, wlrCursor->x, wlrCursor->y);
    Workspace* workspace = activeWorkspace(output);
    // The drag and its view are tested before they are used, and past this check output and
    // workspace are both non-null.
    if (!move || move->pending || !move->view || move->target != DragTarget::Floating || toplevelDragActive ||
        server.seat->wlrSeat->drag || !workspace || !workspace->config.dropZones ||
        !move->view->canSetRegion(workspace)) {
        clearDropZonePreview();
        return;
    }
    const wlr_box box = output->layoutBox();
    const double px = wlrCursor->x, py = wlrCursor->y;
    // True when a different output covers the point, which callers place just past an edge. A box
    // at x 1920 and 1920 wide covers 1920 up to but not including 3840, so the left probe is 1919
    // and the right one 3840.
    auto elsewhere = [&](double x, double y) {
        wlr_output* at = wlr_output_layout_output_at(server.outputLayout, x, y);
        return at && at != output->wlrOutput;
    };
    uint32_t mask = 0;
    if (px - box.x < kEdgeBand && elsewhere(box.x - 1, py)) mask |= WLR_EDGE_LEFT;
    if (box.x + box.width - px <= kEdgeBand && elsewhere(box.x + box.width, py)) mask |= WLR_EDGE_RIGHT;
    if (py - box.y < kEdgeBand && elsewhere(px, box.y - 1)) mask |= WLR_EDGE_TOP;
    if (box.y + box.height - py <= kEdgeBand && elsewhere(px, box.y + box.height)) mask |= WLR_EDGE_BOTTOM;

    uint32_t blocked = mask;
    // The wait belongs to one output and one set of shared edges. Sliding along the same edge
    // keeps it running, while reaching a corner where a second edge is shared changes the mask and
    // starts it again.
    if (move->zoneOutput == output && move->sharedEdges == mask) {
        blocked = move->dwellElapsed ? 0 : mask;
    } else {
        // A delay of 0 disarms the timer, so a wait begun at the previous edges can't count for
        // the new ones.
        if (dropZoneDwellTimer) wl_event_source_timer_update(dropZoneDwellTimer, 0);
        move->zoneOutput = output;
        move->sharedEdges = mask;
        move->dwellElapsed = false;
        // Without a shared edge nothing is blocked, and the region shows at once with no timer.
        if (mask) {
            if (!dropZoneDwellTimer)
                dropZoneDwellTimer =
                    wl_event_loop_add_timer(wl_display_get_event_loop(server.display), onDropZoneDwellTimer, this);
            if (dropZoneDwellTimer) wl_event_source_timer_update(dropZoneDwellTimer, kDwellMs);
        }
    }
    const std::optional<WindowRegion> region = dropZoneAt(box, px, py, blocked);
    std::optional<wlr_box> shown;
    // The region as the workspace under the pointer lays it out, where the
    // drop takes the window before it snaps.
    if (region) shown = move->view->floatingRegionBox(*region, output->usableArea(), &workspace->config);
    if (shown && shown->width > 0 && shown->height > 0) {
        // The region box leaves out the title bar, so the hint grows upwards by it and the bottom
        // edge stays put: y 30 and height 500 with a bar of 30 become y 0 and height 530.
        const int32_t bar = move->view->titleBarHeight();
        shown->y -= bar;
        shown->height += bar;
        move->dropRegion = region;
        move->regionPreviewOutput = output;
        server.insertHint().show(output, *shown, config().appearance.corner_radius);
    } else {
        move->dropRegion.reset();
        move->regionPreviewOutput = nullptr;
        server.hideInsertHint();
    }
}

// Updates the preview itself because a resting pointer sends no motion. If output and edges are
// unchanged, that pass finds the wait over and unblocks them. The timer fires once per arming.
int Cursor::onDropZoneDwellTimer(void* data) {
    auto* self = static_cast<Cursor*>(data);
    if (auto* move = std::get_if<MoveGrab>(&self->grab)) {
        move->dwellElapsed = true;
        self->updateDropZonePreview();
    }
    return 0;
}

// Disarms the timer before looking at the grab, since the timer belongs to the cursor and can
// still be running when no move is left.
void Cursor::clearDropZonePreview() {
    if (dropZoneDwellTimer) wl_event_source_timer_update(dropZoneDwellTimer, 0);
    auto* move = std::get_if<MoveGrab>(&grab);
    if (!move) return;
    // The insert hint is shared with layout drops, so it is hidden only if a snap region put it
    // there.
    if (move->dropRegion) server.hideInsertHint();
    move->dropRegion.reset();
    move->regionPreviewOutput = nullptr;
    // With no output remembered, the next preview update starts a fresh wait even at the same
    // edge.
    move->zoneOutput = nullptr;
    move->sharedEdges = 0;
    move->dwellElapsed = false;
}

} // namespace halvoren
