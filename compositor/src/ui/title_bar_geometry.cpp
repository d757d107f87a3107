// Title bar geometry: button sizes and places, room for the title, the frame's hit test and button icons.

#include "ui/title_bar_geometry.hpp"

#include <algorithm>
#include <cmath>

extern "C" {
#include <wlr/util/edges.h>
}

#include "ui/text_buffer.hpp"
#include "ui/text_library.hpp"

namespace halvoren {

// Places a title bar's buttons and title, tells which part of a window frame a point is on, and
// draws the button icons. titleBarLayout sizes its slots with titleBarButtonDiameter, and
// ssdFramePointAt calls titleBarLayout for the slots it tests, so both follow the same geometry.
// In the hit test y 0 is the lower edge of the title bar, which lies at negative y.
int titleBarButtonDiameter(int h) {
    const int d0 = static_cast<int>(std::lround(h * 0.42));
    int d = std::clamp(d0, 8, 14);
    // The diameter needs the parity of h so that the margin above and below is a whole number. For
    // h 30, 13 becomes 12 with margin 9; for h 19, 8 goes up to 9 with margin 5, so the result
    // stays at 8 or more.
    if ((h - d) % 2 != 0) d = d0 <= 8 ? 9 : d - 1;
    return d;
}

TitleBarLayout titleBarLayout(int width, int h, TitleBarButtonSide side, std::span<const TitleBarButton> buttons) {
    TitleBarLayout layout;
    const int d = titleBarButtonDiameter(h);
    const int m = (h - d) / 2;
    layout.title = {12, 0, 0, h, false};
    if (buttons.empty()) {
        layout.title.width = std::max(width - 24, 0);
        return layout;
    }
    const bool right = side == TitleBarButtonSide::Right;
    int x = right ? width - m - d : m;
    const int step = right ? -(d + 8) : d + 8;
    int last = x;
    // Placed from the outer edge inwards, starting with the last button of the span, on either
    // side.
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
        const auto index = static_cast<size_t>(*it);
        // An out-of-range or repeated button is skipped and takes up no room.
        if (index >= layout.buttons.size() || layout.buttons[index].present) continue;
        layout.buttons[index] = {x, m, d, d, true};
        last = x;
        x += step;
    }
    if (right) {
        // The title starts at 12 and ends 12 before the innermost button: if that is at 200, the
        // width is 176.
        layout.title.width = std::max(last - 24, 0);
    } else {
        layout.title.x = last + d + 12;
        layout.title.width = std::max(width - layout.title.x - 12, 0);
    }
    return layout;
}

SsdFrameHit ssdFramePointAt(int w, int h, int t, int b, bool resizable, TitleBarButtonSide side,
                            std::span<const TitleBarButton> buttons, double x, double y) {
    if (w <= 0 || h <= 0 || t < 0) return {};
    if (x >= 0 && x < w && y >= -t && y < 0) {
        const TitleBarLayout layout = titleBarLayout(w, t, side, buttons);
        constexpr std::pair<TitleBarButton, SsdFramePart> kOrder[] = {
            {TitleBarButton::Close, SsdFramePart::Close},
            {TitleBarButton::Maximize, SsdFramePart::Maximize},
            {TitleBarButton::Minimize, SsdFramePart::Minimize},
        };
        for (const auto& [button, part] : kOrder) {
            const TitleBarSlot& slot = layout.buttons[static_cast<size_t>(button)];
            // Widened by 4 on both sides, half the gap of 8, so neighbouring buttons meet with no
            // dead strip. The y is not checked, so a button reacts over the full bar height.
            if (slot.present && x >= slot.x - 4 && x < slot.x + slot.width + 4) return {part, 0};
        }
        return {SsdFramePart::TitleBar, 0};
    }
    if (!resizable) return {};
    const int reach = b + 6;
    if (x < -reach || x >= w + reach || y < -t - reach || y >= h + reach) return {};

    uint32_t edges = 0;
    if (x < 0) {
        edges = WLR_EDGE_LEFT;
        if (y < -t) edges |= WLR_EDGE_TOP;
        if (y >= h) edges |= WLR_EDGE_BOTTOM;
    } else if (y < -t) {
        edges = WLR_EDGE_TOP;
        if (x >= w) edges |= WLR_EDGE_RIGHT;
    } else if (y >= h) {
        edges = WLR_EDGE_BOTTOM;
        if (x >= w) edges |= WLR_EDGE_RIGHT;
    } else if (x >= w) {
        edges = WLR_EDGE_RIGHT;
    } else {
        // Inside the window's own area, so no edge is hit.
        return {};
    }

    const bool beside = x < 0 || x >= w;
    if (beside) {
        // Corners reach 20 along the side from the outer border: with t 30 and b 2, y below -12
        // counts as top as well.
        if (y < 20 - t - b) edges |= WLR_EDGE_TOP;
        if (y >= h + b - 20) edges |= WLR_EDGE_BOTTOM;
        if (!(edges & (WLR_EDGE_TOP | WLR_EDGE_BOTTOM))) return {SsdFramePart::ResizeEdge, edges};
    }
    // The same 20 applies along the top and bottom: with b 2, x below 18 adds the left edge.
    if (x < 20 - b) edges |= WLR_EDGE_LEFT;
    if (x >= w + b - 20) edges |= WLR_EDGE_RIGHT;
    return {SsdFramePart::ResizeEdge, edges};
}

wlr_buffer* renderTitleBarIcon(TitleBarButton button, int size, const std::array<float, 4>& color, bool restore) {
    const TextLibrary* text = textLibrary();
    if (!text) return nullptr;
    const TextLibrary& t = *text;
    const int s = std::max(size, 1);
    cairo_surface_t* surface = t.cairo_image_surface_create(CAIRO_FORMAT_ARGB32, s, s);
    cairo_t* cr = t.cairo_create(surface);
    // Makes the icon a unit square, so the coordinates below are fractions of its size; the line
    // is a twelfth of it, or 2 pixels at size 24.
    t.cairo_scale(cr, s, s);
    t.cairo_set_source_rgba(cr, color[0], color[1], color[2], color[3]);
    t.cairo_set_line_width(cr, 1.0 / 12.0);
    t.cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    t.cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    switch (button) {
    case TitleBarButton::Minimize:
        t.cairo_move_to(cr, 0.25, 0.7);
        t.cairo_line_to(cr, 0.75, 0.7);
        break;
    case TitleBarButton::Maximize:
        if (restore) {
            t.cairo_rectangle(cr, 0.22, 0.34, 0.44, 0.44);
            // Only the visible part of the rear square is traced, from the front square's top edge
            // around to its right edge.
            t.cairo_move_to(cr, 0.34, 0.34);
            t.cairo_line_to(cr, 0.34, 0.22);
            t.cairo_line_to(cr, 0.78, 0.22);
            t.cairo_line_to(cr, 0.78, 0.66);
            t.cairo_line_to(cr, 0.66, 0.66);
        } else {
            t.cairo_rectangle(cr, 0.26, 0.26, 0.48, 0.48);
        }
        break;
    case TitleBarButton::Close:
        t.cairo_move_to(cr, 0.25, 0.25);
        t.cairo_line_to(cr, 0.75, 0.75);
        t.cairo_move_to(cr, 0.75, 0.25);
        t.cairo_line_to(cr, 0.25, 0.75);
        break;
    }
    t.cairo_stroke(cr);
    t.cairo_destroy(cr);
    return createCairoBuffer(surface);
}

} // namespace halvoren
