// Floating geometry that needs no window: grab margins, anchored positions, regions, the cascade.

#include "view/floating_geometry.hpp"

#include <algorithm>
#include <cmath>

extern "C" {
#include <wlr/util/edges.h>
}

#include "keybinds/action_argument.hpp"
#include "layout/box_area.hpp"
#include "layout/layout_math.hpp"

namespace halvoren {
namespace {

// Horizontal and vertical placement of each anchor: 0 left/top, 1 right/
// bottom, 2 centred/middle.
struct AnchorAxes {
    uint8_t horizontal;
    uint8_t vertical;
};
// Indexed by the value of WindowPositionAnchor, so the order of the rows matters. Row 8 also
// serves anchors outside the table.
constexpr AnchorAxes kAnchorAxes[] = {
    {0, 0}, // top_left
    {1, 0}, // top_right
    {0, 1}, // bottom_left
    {1, 1}, // bottom_right
    {2, 0}, // top
    {2, 1}, // bottom
    {0, 2}, // left
    {1, 2}, // right
    {2, 2}, // center
};

} // namespace

// A quarter of the side between 10 and 75 px: 40 gives 10, 200 gives 50, 400 gives 75. Both rules
// meet at 40, so the margin does not jump there.
int32_t grabMargin(int32_t side) {
    if (side < 40) return 10;
    return std::min(side / 4, 75);
}

FloatingPoint grabbableOrigin(FloatingPoint p, int32_t width, int32_t height, const wlr_box& area, int32_t titleBar) {
    FloatingPoint out = p;
    // The upper limit is applied before the lower one, so the lower one wins when an area is too
    // small for both. For a window 400 wide on an area from 0 to 1000, x stays within -325 and
    // 925.
    out.y = std::min(out.y, area.y + area.height - grabMargin(height));
    out.y = std::max(out.y, area.y + grabMargin(height) - height);
    out.x = std::min(out.x, area.x + area.width - grabMargin(width));
    out.x = std::max(out.x, area.x + grabMargin(width) - width);
    // p is the origin of the content and the bar lies above it. This comes last so that the bar
    // stays below the top of the area whatever the margins allowed.
    if (titleBar > 0) out.y = std::max(out.y, area.y + titleBar);
    return out;
}

std::optional<FloatingPoint> anchoredFloatingPosition(const wlr_box& area,
                                                      const std::optional<FloatingAnchor>& position, int32_t width,
                                                      int32_t height, int32_t titleBar) {
    if (!hasArea(area)) return std::nullopt;
    const bool wide = width <= 0;
    const int32_t w = wide ? area.width : width;
    const int32_t h = height <= 0 ? area.height : height;
    const int32_t cx = wide ? area.x : area.x + (area.width - w) / 2;
    FloatingPoint p;
    if (!position) {
        // Centres the content in what remains below the bar. With an area 1000 high at 0, a bar of
        // 30 and a height of 600, y is 30 + 370 / 2 = 215.
        p = {cx, area.y + titleBar + (area.height - h - titleBar) / 2};
    } else {
        const auto index = static_cast<size_t>(position->anchor);
        const AnchorAxes axes = index < std::size(kAnchorAxes) ? kAnchorAxes[index] : kAnchorAxes[8];
        // Offsets come from rules and control requests and may be as large
        // as an int holds: the sums are taken wide, then kept on the area.
        const int64_t dx = position->x, dy = position->y;
        const int64_t top = int64_t{area.y} + dy;
        int64_t x = 0, y = 0;
        // Offsets from the right or bottom edge count inwards: on an area 1920 wide at 0, a width
        // of 400 and an offset of 20 give x = 1500. Offsets from the other anchors are added to
        // the position.
        switch (axes.horizontal) {
        case 0: x = int64_t{area.x} + dx; break;
        case 1: x = int64_t{area.x} + area.width - w - dx; break;
        default: x = int64_t{cx} + dx; break;
        }
        switch (axes.vertical) {
        case 0: y = top; break;
        case 1: y = int64_t{area.y} + area.height - h - dy; break;
        default: y = top + (int64_t{area.height} - h) / 2; break;
        }
        // std::clamp needs a lower limit that is not above the upper one. The inner max ensures
        // that when window and area are both tiny. The clamped value is narrowed only afterwards.
        p.y = static_cast<int32_t>(std::clamp(y, int64_t{area.y} + grabMargin(h) - h,
                                              std::max(int64_t{area.y} + grabMargin(h) - h,
                                                       int64_t{area.y} + area.height - grabMargin(h))));
        p.x = static_cast<int32_t>(std::clamp(x, int64_t{area.x} + grabMargin(w) - w,
                                              std::max(int64_t{area.x} + grabMargin(w) - w,
                                                       int64_t{area.x} + area.width - grabMargin(w))));
    }
    // Also needed without a position: content as high as a 1000 px area under a bar of 30 is
    // centred at 15, which would push half of the bar out, so y becomes 30.
    if (titleBar > 0) p.y = std::max(p.y, area.y + titleBar);
    return p;
}

wlr_box windowRegionBox(const wlr_box& area, WindowRegion region, int32_t gap) {
    const int32_t w = area.width;
    const int32_t h = area.height;
    // A negative gap counts as none, and a gap wider than the area is cut to it, so no part gets a
    // negative size.
    const int32_t a = gap < 0 || w <= 0 ? 0 : std::min(gap, w);
    const int32_t f = gap < 0 ? 0 : std::min(gap, std::max(h, 0));
    // The left part is rounded down and the right one takes the rest. A width of 1001 with a gap
    // of 10 gives 495 and 496, with the right part starting at 505.
    const int32_t lw = std::max(w - a, 0) / 2;
    const int32_t rw = std::max(w - a - lw, 0);
    const int32_t th = std::max(h - f, 0) / 2;
    const int32_t bh = std::max(h - f - th, 0);
    const bool right =
        region == WindowRegion::Right || region == WindowRegion::TopRight || region == WindowRegion::BottomRight;
    const bool bottom =
        region == WindowRegion::Bottom || region == WindowRegion::BottomLeft || region == WindowRegion::BottomRight;
    const bool fullWidth = region == WindowRegion::Top || region == WindowRegion::Bottom;
    const bool fullHeight = region == WindowRegion::Left || region == WindowRegion::Right;
    wlr_box box;
    box.x = right ? area.x + a + lw : area.x;
    box.y = bottom ? area.y + f + th : area.y;
    box.width = fullWidth ? w : (right ? rw : lw);
    box.height = fullHeight ? h : (bottom ? bh : th);
    return box;
}

// Tries the wanted origin first. While a window is in the way, the next try is one step right and
// down of that window; a try that no longer fits restarts near the top of the area.
FloatingPoint cascadePosition(const CascadeInput& in, std::span<const wlr_box> occupied) {
    const wlr_box& area = in.area;
    const int32_t step = std::max(1, in.step);
    // How far the origin can move with the whole window still inside. It is 0 for a window larger
    // than the area, which leaves the area's own origin as the only fit.
    const int32_t spanX = std::max(0, area.width - in.width);
    const int32_t spanY = std::max(0, area.height - in.height);
    const int32_t columns = std::max(1, spanX / step);
    int32_t n = 0;
    FloatingPoint c = in.candidate;
    // Boxes may reach the limits of an int: their far edges are taken in 64 bits.
    auto end = [](int32_t start, int32_t extent) { return int64_t{start} + extent; };
    auto inside = [&](const wlr_box& box, int32_t x, int32_t y) {
        return x >= box.x && x < end(box.x, box.width) && y >= box.y && y < end(box.y, box.height);
    };
    // One round more than there are boxes bounds the search, even where the tries run in a circle.
    for (size_t round = 0; round < occupied.size() + 1; ++round) {
        if (c.x < area.x || c.x > area.x + spanX || c.y < area.y || c.y > area.y + spanY) {
            // Each restart begins one step further right and wraps after the last column. With a
            // step of 32 and a span of 320, there are ten columns, at 32, 64 and so on up to 320.
            c.x = area.x + std::min(spanX, ((n % columns) + 1) * step);
            c.y = area.y + std::min(spanY, step);
            ++n;
        }
        const wlr_box candidate{c.x, c.y, in.width, in.height};
        const wlr_box* hit = nullptr;
        for (size_t i = 0; i < occupied.size() && !hit; ++i) {
            const wlr_box& box = occupied[i];
            // Origins within 4 px on both axes count as the same place, since a window there would
            // hide the other one's corner.
            const bool corner = std::abs(int64_t{box.x} - c.x) <= 4 && std::abs(int64_t{box.y} - c.y) <= 4;
            bool covered = false;
            if (!corner) {
                bool shadowed = false;
                // A box whose top-left corner already lies inside an earlier box of the list is
                // not held against the candidate for covering it.
                for (size_t j = 0; j < i && !shadowed; ++j) shadowed = inside(occupied[j], box.x, box.y);
                // The candidate would hide this box completely.
                covered = !shadowed && box.x >= candidate.x && box.y >= candidate.y &&
                          end(box.x, box.width) <= end(candidate.x, candidate.width) &&
                          end(box.y, box.height) <= end(candidate.y, candidate.height);
            }
            if (corner || covered) hit = &box;
        }
        if (!hit) return c;
        // The sum is formed in 64 bits, as the origin of a box may lie close to the limit of an
        // int.
        c = {layout_math::saturate(int64_t{hit->x} + step), layout_math::saturate(int64_t{hit->y} + step)};
    }
    // The rounds ran out, so the last try was not tested and may lie outside the area. It is moved
    // in, overlap or not.
    c.x = std::clamp(c.x, area.x, area.x + spanX);
    c.y = std::clamp(c.y, area.y, area.y + spanY);
    return c;
}

// Keeps the origin relative to the area, so it can be carried to one of another size. On an area
// at 1920 that is 1920 wide, x = 2400 is stored as 0.25; restoredOrigin turns that into 640 on an
// area at 0 that is 2560 wide. An empty area leaves the old fraction.
void FloatingGeometry::rememberPositionFraction(FloatingPoint p, const wlr_box& area) {
    if (!hasArea(area)) return;
    positionFraction.fx = static_cast<double>(p.x - area.x) / area.width;
    positionFraction.fy = static_cast<double>(p.y - area.y) / area.height;
    positionFraction.valid = true;
}

// Rounds to the nearest pixel and does not keep the point grabbable; carriedRestoreBox adds that
// with grabbableOrigin.
std::optional<FloatingPoint> FloatingGeometry::restoredOrigin(const wlr_box& area) const {
    if (!positionFraction.valid || !hasArea(area)) return std::nullopt;
    return FloatingPoint{area.x + static_cast<int32_t>(std::lround(area.width * positionFraction.fx)),
                         area.y + static_cast<int32_t>(std::lround(area.height * positionFraction.fy))};
}

RestoreBox carriedRestoreBox(const RestoreBox& box, const wlr_box& from, const wlr_box& to, int32_t titleBar) {
    if (!box.valid || !hasArea(from) || !hasArea(to)) return box;
    // A temporary record does the conversion. Both areas were checked above, so the fraction is
    // valid and restoredOrigin returns a value.
    FloatingGeometry place;
    place.rememberPositionFraction({box.x, box.y}, from);
    const FloatingPoint origin = grabbableOrigin(*place.restoredOrigin(to), box.width, box.height, to, titleBar);
    return {true, origin.x, origin.y, box.width, box.height};
}

std::pair<bool, bool> FloatingGeometry::retireSizeRequestIfSettled(uint32_t ackedSerial) {
    if (!sizeRequestPending) return {true, false};
    // The signed difference orders serials across the wrap of the counter. An acknowledged 7 is
    // older than a pending 9 and leaves the request open, while 1 after 0xFFFFFFFF gives 2 and
    // settles it.
    if (static_cast<int32_t>(ackedSerial - sizeRequestSerial) < 0) return {false, true};
    dropSizeRequest();
    return {true, true};
}

std::optional<WindowRegion> dropZoneAt(const wlr_box& box, double x, double y, uint32_t blockedEdges) {
    using R = WindowRegion;
    // The right and bottom edges are outside the box, as for pixels.
    if (box.width <= 0 || box.height <= 0 || x < box.x || y < box.y || x >= box.x + box.width ||
        y >= box.y + box.height)
        return std::nullopt;
    constexpr double kBand = 16.0;
    constexpr double kReach = 100.0;
    const double dl = x - box.x, dr = box.x + box.width - x, dt = y - box.y, db = box.y + box.height - y;
    // The comparisons differ so that both bands hold 16 whole pixels: in a box 1920 wide at 0, the
    // left band is 0 to 15 and the right band 1904 to 1919.
    const bool atLeft = dl < kBand, atRight = dr <= kBand, atTop = dt < kBand, atBottom = db <= kBand;
    const bool nearLeft = dl < kReach, nearRight = dr <= kReach, nearTop = dt < kReach, nearBottom = db <= kReach;
    const bool topOk = !(blockedEdges & WLR_EDGE_TOP), bottomOk = !(blockedEdges & WLR_EDGE_BOTTOM);
    const bool leftOk = !(blockedEdges & WLR_EDGE_LEFT), rightOk = !(blockedEdges & WLR_EDGE_RIGHT);
    auto across = [&](R left, R right, R middle) { return nearLeft ? left : (nearRight ? right : middle); };
    // Away from the side bands only the top and bottom edges can offer something. At 1920 x 1080,
    // the point (50, 5) gives the top left quarter and (960, 5) the top half.
    if (!atLeft && !atRight) {
        if (atTop && topOk) return across(R::TopLeft, R::TopRight, R::Top);
        if (atBottom && bottomOk) return across(R::BottomLeft, R::BottomRight, R::Bottom);
        return std::nullopt;
    }
    const bool l = atLeft && leftOk, r = atRight && rightOk;
    if (atTop) {
        // In a corner one open edge is enough. With the left edge blocked, the top edge still
        // offers the top left quarter; with the top blocked, the left edge offers it below.
        if (topOk) return (l || nearLeft) ? R::TopLeft : ((r || nearRight) ? R::TopRight : R::Top);
        if (l) return R::TopLeft;
        if (r) return R::TopRight;
        // The point can be in the top and bottom bands at once only in a box lower than 32 px.
        if (!atBottom || !bottomOk) return std::nullopt;
        return across(R::BottomLeft, R::BottomRight, R::Bottom);
    }
    if (!atBottom) {
        // Along a side the height decides: (5, 50) gives the top left quarter, (5, 540) in a box
        // 1080 high the left half.
        if (atLeft && leftOk) return nearTop ? R::TopLeft : (nearBottom ? R::BottomLeft : R::Left);
        if (atRight && rightOk) return nearTop ? R::TopRight : (nearBottom ? R::BottomRight : R::Right);
        return std::nullopt;
    }
    if (l) return nearTop ? R::TopLeft : R::BottomLeft;
    if (r) return nearTop ? R::TopRight : ((bottomOk && nearLeft) ? R::BottomLeft : R::BottomRight);
    if (bottomOk) return across(R::BottomLeft, R::BottomRight, R::Bottom);
    return std::nullopt;
}

} // namespace halvoren
