// The floating size and place a window's rules gave while the window was
// tiled: kept until the window floats, then used once, when it floats on its
// workspace or arrives floating on another.

#include <array>

#include "view/view.hpp"
#include "view/view_rules.hpp"

namespace halvoren {

bool View::pendingFloatingPlacement() const {
    return pendingFloatingWidthPx || pendingFloatingHeightPx || pendingFloatingWidth || pendingFloatingHeight ||
           pendingFloatingPosition;
}

// Each value a rule gives anew replaces what was pending for it; a dimension
// takes its pixel and fraction pair as a unit.
void View::storePendingFloatingPlacement(const ResolvedWindowRule& rule, FloatingParts parts) {
    if (parts.width) {
        pendingFloatingWidthPx = rule.defaultFloatingWidthPx;
        pendingFloatingWidth = rule.defaultFloatingWidth;
    }
    if (parts.height) {
        pendingFloatingHeightPx = rule.defaultFloatingHeightPx;
        pendingFloatingHeight = rule.defaultFloatingHeight;
    }
    if (parts.position) pendingFloatingPosition = anchorOf(rule.defaultPosition);
}

void View::clearPendingFloatingPlacement() {
    pendingFloatingWidthPx.reset();
    pendingFloatingHeightPx.reset();
    pendingFloatingWidth.reset();
    pendingFloatingHeight.reset();
    pendingFloatingPosition.reset();
}

// Pixels win over fractions; a dimension the rules leave open keeps the
// fallback. The pair of a dimension is used up when either was set.
std::pair<int32_t, int32_t> View::takePendingFloatingSize(const wlr_box& area, std::pair<int32_t, int32_t> fallback) {
    const SizeHints hints = sizeHints();
    auto [width, height] = fallback;
    if (pendingFloatingWidthPx || pendingFloatingWidth) {
        if (int32_t w = ruleFloatingExtent(pendingFloatingWidthPx, pendingFloatingWidth, area.width, hints.minWidth,
                                           hints.maxWidth))
            width = w;
        pendingFloatingWidthPx.reset();
        pendingFloatingWidth.reset();
    }
    if (pendingFloatingHeightPx || pendingFloatingHeight) {
        if (int32_t h = ruleFloatingExtent(pendingFloatingHeightPx, pendingFloatingHeight, area.height, hints.minHeight,
                                           hints.maxHeight))
            height = h;
        pendingFloatingHeightPx.reset();
        pendingFloatingHeight.reset();
    }
    return {width, height};
}

std::optional<FloatingPoint> View::takePendingFloatingPosition(const wlr_box& area, int32_t width, int32_t height) {
    if (!pendingFloatingPosition) return std::nullopt;
    const FloatingAnchor position = *pendingFloatingPosition;
    pendingFloatingPosition.reset();
    return getFloatingPosition(area, position, std::array<int, 2>{width, height});
}

// A floating window that arrives on a workspace takes the placement its
// rules left pending, in that workspace's floating area.
void View::applyPendingFloatingPlacement() {
    if (!mapped || tiled || !workspace || !pendingFloatingPlacement()) return;
    const wlr_box area = floatingUsableArea();
    const auto [width, height] = takePendingFloatingSize(area, floatingSize());
    if (width > 0 && std::pair{width, height} != scheduledSize()) requestFloatingSize(width, height);
    if (const std::optional<FloatingPoint> p = takePendingFloatingPosition(area, width, height)) {
        animateTo(p->x, p->y);
        floating.rememberPositionFraction(*p, area);
    }
}

} // namespace halvoren
