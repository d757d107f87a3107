#pragma once
// What an output's hardware cursor plane showed when last looked at, and the
// damage a change of it needs while a client captures the output together
// with its cursor: the plane is not part of the frames the capture copies,
// so a moved or changed cursor must bring a frame of its own.

#include <cstdint>
#include <optional>
#include <utility>

extern "C" {
#include <wlr/util/box.h>
}

struct wlr_output;

namespace halvoren {

struct CursorPlaneState {
    bool valid = false;
    bool enabled = false;
    bool visible = false;
    double x = 0;
    double y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t hotspotX = 0;
    int32_t hotspotY = 0;
    // Compared by identity only.
    const void* frontBuffer = nullptr;
};

// The output's hardware cursor as it is now; all zero without one.
CursorPlaneState observeCursorPlane(const wlr_output& output);

// Stores `observed` in `last` (handing the former record to `previous`);
// true when the plane changed. The first observation is never a change.
bool cursorPlaneAdvance(CursorPlaneState* last, CursorPlaneState observed, CursorPlaneState* previous);

// The rectangles the cursor covered before and covers now, each absent when
// that cursor showed nothing.
std::pair<std::optional<wlr_box>, std::optional<wlr_box>> cursorPlaneDamageFor(const CursorPlaneState* previous,
                                                                               const CursorPlaneState* observed);

} // namespace halvoren
