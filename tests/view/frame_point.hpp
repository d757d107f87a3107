#pragma once
// Where a part of a window's server-side frame is: the point the pointer
// presses to pick that part (the title bar, a button, the resize edge).

#include <cstdint>
#include <optional>
#include <utility>

#include "input/cursor.hpp"
#include "ui/title_bar_geometry.hpp"
#include "view/view.hpp"

namespace halvoren::test {

// A layout point on the part of the frame of `view`, found by trying the
// box the window is drawn in, and 64 px above and below it, in a grid of
// 2 px; none when the frame takes no press there.
inline std::optional<std::pair<double, double>> framePoint(const Cursor& cursor, const View* view,
                                                           SsdFramePart part) {
    const wlr_box box = view->presentedBox;
    for (int y = box.y - 64; y < box.y + 64; y += 2)
        for (int x = box.x; x < box.x + box.width; x += 2) {
            const Cursor::FrameHit hit = cursor.frameAt(x + 0.5, y + 0.5);
            if (hit.view == view && hit.part == static_cast<uint8_t>(part)) return std::pair{x + 0.5, y + 0.5};
        }
    return std::nullopt;
}

} // namespace halvoren::test
