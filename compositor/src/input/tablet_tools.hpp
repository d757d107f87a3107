#pragma once
// The state the cursor keeps per tablet tool (pen, eraser, lens ...): its
// tablet-protocol object and whether it drives the pointer instead.

#include <wayland-server-core.h>

#include "app/listener.hpp"
#include "input/cursor.hpp"

struct wlr_tablet_tool;
struct wlr_tablet_v2_event_cursor;
struct wlr_tablet_v2_tablet_tool;

namespace halvoren {

struct Cursor::TabletToolState {
    Cursor* cursor = nullptr;
    wlr_tablet_tool* tool = nullptr;
    wlr_tablet_v2_tablet_tool* v2Tool = nullptr;
    bool emulating = false;
    bool tipDown = false;
    bool inProximity = false;
    // Last absolute position (0..1 of the tablet) and tilt, for events that
    // leave an axis out.
    double x = 0.0;
    double y = 0.0;
    double tiltX = 0.0;
    double tiltY = 0.0;
    Listener destroyListener;
    Listener setCursorListener;

    // The tool goes, and its state with it.
    void handleDestroy();
    // A client sets the cursor of a tool over its surface.
    void handleSetCursor(const wlr_tablet_v2_event_cursor& event);
};

} // namespace halvoren
