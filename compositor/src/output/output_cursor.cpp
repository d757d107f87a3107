// The software-cursor switch of the configuration and the pacing of the
// hardware cursor plane while a client captures an output with its cursor.

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "config/config_store.hpp"
#include "output/cursor_plane.hpp"
#include "output/output.hpp"
#include "server/server.hpp"

namespace halvoren {

bool Output::needsCursorCapturePacing() const { return wlrOutput && server.hasCopyCaptureFor(wlrOutput); }

bool Output::paceCursorPlaneTransition() {
    if (!wlrOutput || !sceneOutput) return false;
    CursorPlaneState previous;
    const bool changed = cursorPlaneAdvance(&cursorPlane, observeCursorPlane(*wlrOutput), &previous);
    if (!changed || !needsCursorCapturePacing()) return false;
    const auto [before, now] = cursorPlaneDamageFor(&previous, &cursorPlane);
    if (before) wlr_scene_output_damage_box(sceneOutput, &*before);
    if (now) wlr_scene_output_damage_box(sceneOutput, &*now);
    return true;
}

void Output::applyCursorConfig() {
    const bool hardware = config().input.cursor.hardwareCursor;
    if (softwareCursorsLocked == !hardware || !wlrOutput) return;
    wlr_output_lock_software_cursors(wlrOutput, !hardware);
    cursorPlane = {};
    softwareCursorsLocked = !hardware;
    wlr_output_schedule_frame(wlrOutput);
}

} // namespace halvoren
