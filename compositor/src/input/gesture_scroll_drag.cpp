// The pointer grab of a held "layout-scroll-drag" mouse binding: the strip
// of the workspace under the pointer follows the pointer until the button
// is released, then settles on a column.

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
}

#include "input/cursor.hpp"
#include "input/gestures.hpp"
#include "server/server.hpp"

namespace halvoren {

bool Cursor::beginScrollDrag(uint32_t button) {
    if (!server.gestures || !server.gestures->beginPointerScroll(wlrCursor->x, wlrCursor->y)) return false;
    scrollDrag = ScrollDragGrab{button, {wlrCursor->x, wlrCursor->y}};
    clearConstraint();
    setCompositorCursor("grabbing");
    clearPointerFocus();
    return true;
}

void Cursor::updateScrollDrag(uint32_t time) {
    if (!scrollDrag) return;
    if (server.locked) {
        // The lock ends the drag where it began; the release is the drag's.
        consumeButton(scrollDrag->button);
        scrollDrag.reset();
        if (server.gestures) server.gestures->endPointerScroll(true, time);
        setCompositorCursor(nullptr);
        return;
    }
    const double dx = wlrCursor->x - scrollDrag->lastPoint[0];
    const double dy = wlrCursor->y - scrollDrag->lastPoint[1];
    scrollDrag->lastPoint[0] = wlrCursor->x;
    scrollDrag->lastPoint[1] = wlrCursor->y;
    if (server.gestures) server.gestures->updatePointerScroll(dx, dy, time);
}

bool Cursor::releaseScrollDrag(uint32_t time, uint32_t button) {
    if (!scrollDrag) return false;
    if (button != scrollDrag->button) return true;
    scrollDrag.reset();
    if (server.gestures) server.gestures->endPointerScroll(server.locked, time);
    setCompositorCursor(nullptr);
    processMotion(time, wlrCursor->x, wlrCursor->y, false);
    return true;
}

} // namespace halvoren
