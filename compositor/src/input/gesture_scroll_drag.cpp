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
    if (!isPassthrough()) resetMode();
    clearConstraint();
    grab = ScrollDragGrab{button, {wlrCursor->x, wlrCursor->y}};
    grabButton = button;
    setCompositorCursor("grabbing");
    clearPointerFocus();
    return true;
}

void Cursor::updateScrollDrag(uint32_t time) {
    auto* drag = std::get_if<ScrollDragGrab>(&grab);
    if (!drag) return;
    if (server.locked) {
        // The lock ends the drag where it began; the release is the drag's.
        consumeButton(drag->button);
        resetMode();
        return;
    }
    const double dx = wlrCursor->x - drag->lastPoint[0];
    const double dy = wlrCursor->y - drag->lastPoint[1];
    drag->lastPoint[0] = wlrCursor->x;
    drag->lastPoint[1] = wlrCursor->y;
    if (server.gestures) server.gestures->updatePointerScroll(dx, dy, time);
}

bool Cursor::releaseScrollDrag(uint32_t time, uint32_t button) {
    auto* drag = std::get_if<ScrollDragGrab>(&grab);
    if (!drag) return false;
    if (button != drag->button) return true;
    if (server.gestures) server.gestures->endPointerScroll(server.locked, time);
    grab = PassthroughGrab{};
    grabButton = 0;
    resetMode();
    processMotion(time, wlrCursor->x, wlrCursor->y, false);
    return true;
}

} // namespace halvoren
