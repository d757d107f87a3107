// What an output's hardware cursor plane showed, and the damage a change of it needs during a capture.

#include "output/cursor_plane.hpp"

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

namespace halvoren {
namespace {

// Turns an output's cursor into a plain record, compares that with the record from the last look,
// and derives the boxes to repaint. The caller observes, advances its kept record, then hands the
// previous and observed records to the damage step. No state is held here between calls, so the
// caller owns every record.
std::optional<wlr_box> cursorBox(const CursorPlaneState& state) {
    if (!state.enabled || !state.visible || state.width <= 0 || state.height <= 0) return std::nullopt;
    // The position marks the hotspot, so the box starts up and left of it: x 100.5 with hotspot 4
    // gives 96.
    return wlr_box{static_cast<int>(state.x - state.hotspotX), static_cast<int>(state.y - state.hotspotY), state.width,
                   state.height};
}

} // namespace

CursorPlaneState observeCursorPlane(const wlr_output& output) {
    CursorPlaneState state;
    const wlr_output_cursor* cursor = output.hardware_cursor;
    if (!cursor) return state;
    state.enabled = cursor->enabled;
    state.visible = cursor->visible;
    state.x = cursor->x;
    state.y = cursor->y;
    state.width = static_cast<int32_t>(cursor->width);
    state.height = static_cast<int32_t>(cursor->height);
    state.hotspotX = cursor->hotspot_x;
    state.hotspotY = cursor->hotspot_y;
    state.frontBuffer = output.cursor_front_buffer;
    return state;
}

bool cursorPlaneAdvance(CursorPlaneState* last, CursorPlaneState observed, CursorPlaneState* previous) {
    *previous = *last;
    // observeCursorPlane leaves this flag false; without it every call would count as the first.
    observed.valid = true;
    if (!last->valid) {
        *last = observed;
        return false;
    }
    // Exact comparisons: a position that is not a number always differs.
    bool changed = last->enabled != observed.enabled || last->visible != observed.visible || !(last->x == observed.x) ||
                   !(last->y == observed.y) || last->width != observed.width || last->height != observed.height ||
                   last->hotspotX != observed.hotspotX || last->hotspotY != observed.hotspotY;
    // A new image of equal size at the same spot shows only in the buffer pointer.
    if (!changed) changed = last->frontBuffer != observed.frontBuffer;
    *last = observed;
    // Moving a hidden cursor also returns true, though both damage boxes are then absent.
    return changed;
}

std::pair<std::optional<wlr_box>, std::optional<wlr_box>> cursorPlaneDamageFor(const CursorPlaneState* previous,
                                                                               const CursorPlaneState* observed) {
    return {cursorBox(*previous), cursorBox(*observed)};
}

} // namespace halvoren
