// The floating size and place a window's rules gave while the window was
// tiled: kept until the window floats, then used once, when it floats on its
// workspace or arrives floating on another.

#include <array>

#include "view/view.hpp"
#include "view/view_rules.hpp"

namespace halvoren {

bool View::pendingFloatingPlacement() const { return floating_.pendingPlacement(); }

// Each value a rule gives anew replaces what was pending for it; a dimension
// takes its pixel and fraction pair as a unit.
void View::storePendingFloatingPlacement(const ResolvedWindowRule& rule, FloatingParts parts) {
    if (parts.width) floating_.storePendingWidth(rule.defaultFloatingWidthPx, rule.defaultFloatingWidth);
    if (parts.height) floating_.storePendingHeight(rule.defaultFloatingHeightPx, rule.defaultFloatingHeight);
    if (parts.position) floating_.storePendingPosition(anchorOf(rule.defaultPosition));
}

// Pixels win over fractions; a dimension the rules leave open keeps the
// fallback. The pair of a dimension is used up when either was set.
std::pair<int32_t, int32_t> View::takePendingFloatingSize(const wlr_box& area, std::pair<int32_t, int32_t> fallback) {
    const SizeHints hints = sizeHints();
    auto [width, height] = fallback;
    if (const auto [px, fraction] = floating_.takePendingWidth(); px || fraction) {
        if (int32_t w = ruleFloatingExtent(px, fraction, area.width, hints.minWidth, hints.maxWidth)) width = w;
    }
    if (const auto [px, fraction] = floating_.takePendingHeight(); px || fraction) {
        if (int32_t h = ruleFloatingExtent(px, fraction, area.height, hints.minHeight, hints.maxHeight)) height = h;
    }
    return {width, height};
}

std::optional<FloatingPoint> View::takePendingFloatingPosition(const wlr_box& area, int32_t width, int32_t height) {
    const std::optional<FloatingAnchor> position = floating_.takePendingPosition();
    if (!position) return std::nullopt;
    return getFloatingPosition(area, *position, std::array<int, 2>{width, height});
}

// A floating window that arrives on a workspace takes the placement its
// rules left pending, in that workspace's floating area.
void View::applyPendingFloatingPlacement() {
    if (!mapped || tiled || !workspace || !pendingFloatingPlacement()) return;
    const wlr_box area = floatingUsableArea();
    const auto [width, height] = takePendingFloatingSize(area, floatingSize());
    if (width > 0 && std::pair{width, height} != scheduledSize()) {
        requestFloatingSize(width, height);
        beginResizeAnimation(width, height, false);
    }
    if (const std::optional<FloatingPoint> p = takePendingFloatingPosition(area, width, height)) {
        animateTo(p->x, p->y);
        floating_.rememberPositionFraction(*p, area);
    }
}

} // namespace halvoren
