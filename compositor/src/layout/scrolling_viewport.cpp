// The scroll offset of the scrolling layout and every operation that moves
// it: clamping, revealing a column, the centring policy and the correction
// after a column is removed.

#include <algorithm>
#include <cmath>

#include "layout/scrolling_columns.hpp"
#include "layout/scrolling_layout.hpp"

namespace halvoren {

using scrolling::columnFillsViewport;
using FocusSide = ScrollingLayout::FocusSide;

namespace {

// Computes and stores the scroll offset, measured from the start of the strip to the viewport's
// left edge. A focus change runs through activateColumn, which works out the side focus came from,
// asks the policy whether to centre, and hands the answer to revealColumn, which stores what
// targetScrollForEnsureVisible computes. scrollCentered_ marks an offset that may lie outside
// 0..maxScroll, and lastRevealCentered_ lets the overflow policy undo its own centring later. The
// focus side is taken from activeColumn_, so that must still name the old column when the side is
// computed.
CenterFocusedColumn policyOf(const ResolvedLayoutConfig* config) {
    if (!config) return CenterFocusedColumn::Never;
    switch (config->centerFocused) {
    case CenterFocusedColumn::Always:
    case CenterFocusedColumn::OnOverflow: return config->centerFocused;
    default: return CenterFocusedColumn::Never;
    }
}

} // namespace

// Zero when the strip fits the viewport, which leaves 0 as the only uncentred offset.
double ScrollingLayout::maxScroll(int viewport) const {
    return std::max(static_cast<double>(totalWidth(viewport)) - viewport, 0.0);
}

// Stores the offset without limiting it to the strip; a NaN or infinite value becomes 0.
double ScrollingLayout::setScroll(double scroll, bool centered) {
    scroll_ = std::isfinite(scroll) ? scroll : 0.0;
    scrollCentered_ = centered;
    lastRevealCentered_ = false;
    return scroll_;
}

// May be negative or exceed maxScroll: a column at 0, 400 wide, in a viewport of 1000 gives -300.
double ScrollingLayout::centeredScroll(int column, int viewport) const {
    double x = columnX(column, viewport);
    double w = columnWidth(column, viewport);
    return x - (viewport - w) / 2.0;
}

bool ScrollingLayout::centerColumn(int column, int viewport) {
    if (!validColumn(column) || viewport < 1) return false;
    setScroll(centeredScroll(column, viewport), true);
    return true;
}

// The offsets that align the column with the viewport's left and right edges. At 600, 400 wide, in
// a viewport of 1000 with a maxScroll of 1000, they are 600 and 0. A column that fills the
// viewport has one resting place, returned twice.
std::pair<double, double> ScrollingLayout::snapScrolls(int column, int viewport) const {
    double upper = maxScroll(viewport);
    auto clamp = [&](double v) { return std::clamp(v, 0.0, upper); };
    if (!validColumn(column)) return {clamp(scroll_), clamp(scroll_)};
    double x = columnX(column, viewport);
    double w = columnWidth(column, viewport);
    if (columnFillsViewport(columns_[column], *this) && w >= viewport) {
        double centered = clamp(centeredScroll(column, viewport));
        return {centered, centered};
    }
    return {clamp(x), clamp(x + w - viewport)};
}

void ScrollingLayout::clampScroll(int viewport) {
    double upper = maxScroll(viewport);
    double lower = 0.0;
    if (scrollCentered_ && !columns_.empty() && viewport > 0) {
        // A centred offset may reach as far as centring the first or last column needs. With a
        // maxScroll of 600 and a last column at 1200, 400 wide, in a viewport of 1000, the upper
        // limit becomes 900.
        upper = std::max(upper, centeredScroll(static_cast<int>(columns_.size()) - 1, viewport));
        lower = std::min(0.0, centeredScroll(0, viewport));
    }
    scroll_ = std::min(upper, std::max(lower, scroll_));
}

bool ScrollingLayout::alwaysCentersFocus() const { return policyOf(config) == CenterFocusedColumn::Always; }

// True for a column wider than the viewport that does not count as filling it. Centring would hide
// both its edges, so the policies skip it.
bool ScrollingLayout::pansWide(int column, int viewport) const {
    if (!validColumn(column)) return false;
    return columnWidth(column, viewport) > viewport && !columnFillsViewport(columns_[column], *this);
}

// Names the side on which the active column lies as seen from the given one: with column 3 active,
// column 1 gets After.
FocusSide ScrollingLayout::focusSideFrom(int column) const {
    if (!validColumn(activeColumn_) || activeColumn_ == column) return FocusSide::None;
    return column < activeColumn_ ? FocusSide::After : FocusSide::Before;
}

// At either end of the strip this returns the column itself, which shouldCenterOnOverflow reads as
// having no neighbour.
int ScrollingLayout::focusNeighbor(int column, FocusSide side) const {
    int last = static_cast<int>(columns_.size()) - 1;
    if (side == FocusSide::After) return std::min(column + 1, last);
    return std::max(column - 1, 0);
}

bool ScrollingLayout::shouldCenterOnOverflow(int column, int viewport, FocusSide side) const {
    if (side == FocusSide::None || !validColumn(column) || pansWide(column, viewport)) return false;
    int neighbor = focusNeighbor(column, side);
    if (neighbor == column || !validColumn(neighbor)) return false;
    int earlier = std::min(column, neighbor);
    int later = std::max(column, neighbor);
    // Measures from the earlier column's left edge to the later one's right edge, gap included.
    // Columns at 0 and 610, each 600 wide, span 1210 and overflow a viewport of 1000. The 64-bit
    // start keeps the sum from overflowing.
    int64_t span = int64_t{columnX(later, viewport)} + columnWidth(later, viewport) - columnX(earlier, viewport);
    return span > viewport;
}

bool ScrollingLayout::shouldCenterFocusedColumn(int column, int viewport, FocusSide side) const {
    switch (policyOf(config)) {
    case CenterFocusedColumn::Always: return !pansWide(column, viewport);
    case CenterFocusedColumn::OnOverflow: return shouldCenterOnOverflow(column, viewport, side);
    default: return false;
    }
}

// Puts the neighbour at its own edge of the viewport, so that both columns show when the pair
// fits.
double ScrollingLayout::pairScroll(int column, int viewport, int neighbor) const {
    double target;
    if (neighbor < column)
        target = columnX(neighbor, viewport);
    else
        target = static_cast<double>(columnX(neighbor, viewport)) + columnWidth(neighbor, viewport) - viewport;
    return std::clamp(target, 0.0, maxScroll(viewport));
}

double ScrollingLayout::targetScrollForEnsureVisible(int column, int viewport, ColumnReveal reveal) const {
    const auto [center, snap] = reveal;
    if (!validColumn(column) || viewport < 1) return scroll_;
    double upper = maxScroll(viewport);
    auto clamp = [&](double v) { return std::clamp(v, 0.0, upper); };
    double x = columnX(column, viewport);
    double w = columnWidth(column, viewport);
    double v = viewport;
    bool wide = pansWide(column, viewport);
    double centered = x - (v - w) / 2.0;

    // A column that fills the viewport has a single sensible position, so this comes before the
    // caller's wishes.
    if (w >= v && !wide) return clamp(centered);
    // Left unclamped on purpose: centring the first or last column needs an offset beyond the
    // strip.
    if (center) return centered;
    if (wide) {
        // The viewport lies wholly inside the wide column, so the reader's place in it is kept. At
        // 1000, 1500 wide, in a viewport of 1000, that holds for offsets 1000 to 1500.
        if (scroll_ >= x && scroll_ <= x + w - v) return scrollCentered_ ? scroll_ : clamp(scroll_);
        // Otherwise the column is entered at the edge nearest to where focus came from; with no
        // known side the shortest move is taken.
        switch (lastFocusSide_) {
        case FocusSide::Before: return x < 0 ? 0.0 : clamp(x);
        case FocusSide::After: {
            double end = x + w - v;
            return end < 0 ? 0.0 : clamp(end);
        }
        case FocusSide::None: return std::min(std::max(x, scroll_), x + w - v);
        }
    }
    if (snap) return clamp(x);
    // Already fully visible. A centred offset is returned as it is, since clamping could shift it.
    if (x >= scroll_ && scroll_ >= x + w - v) return scrollCentered_ ? scroll_ : clamp(scroll_);
    // The shortest move that shows the whole column: at 1200, 400 wide, in a viewport of 1000, an
    // offset of 0 becomes 600.
    return clamp(std::min(x, std::max(x + w - v, scroll_)));
}

double ScrollingLayout::scrollAmountToEnsureVisible(int column, int viewport) const {
    if (viewport < 1) return 0.0;
    const bool center = shouldCenterFocusedColumn(column, viewport, focusSideFrom(column));
    double target = targetScrollForEnsureVisible(column, viewport, {.center = center, .snap = false});
    return std::abs(target - scroll_) / viewport;
}

// How much of the column's footprint, gap included, lies left of the viewport and vanishes with
// its last window. For a footprint of 410 starting at 0, a scroll of 300 gives 300 and a scroll of
// 800 gives 410.
double ScrollingLayout::scrollShiftForColumnRemoval(int column, int viewport) const {
    if (!validColumn(column) || columns_[column].rows.size() != 1 || viewport <= 0) return 0.0;
    const Column& c = columns_[column];
    double lead = stripLead(c);
    double footprint = lead + columnWidth(column, viewport) + tileSpacing() + stripTrail(c);
    double start = columnX(column, viewport) - lead;
    return std::min(footprint, std::max(scroll_ - start, 0.0));
}

void ScrollingLayout::revealColumn(int column, int viewport, ColumnReveal reveal) {
    const bool center = reveal.center;
    double target = targetScrollForEnsureVisible(column, viewport, reveal);
    if (center) {
        scrollCentered_ = true;
    } else if (scrollCentered_) {
        // Nothing needs to move, so the centred mark stays; dropping it would let the next
        // clampScroll pull the offset back into the plain range.
        if (target == scroll_) {
            scroll_ = target;
            return;
        }
        scrollCentered_ = false;
    }
    lastRevealCentered_ = center;
    scroll_ = target;
}

void ScrollingLayout::ensureVisible(int column, int viewport) {
    revealColumn(column, viewport, {.center = alwaysCentersFocus() && !pansWide(column, viewport), .snap = false});
}

void ScrollingLayout::reconcileFocusedColumn(int column, int viewport) {
    if (alwaysCentersFocus() && !pansWide(column, viewport)) {
        centerColumn(column, viewport);
        return;
    }
    // Cleared first so that targetScrollForEnsureVisible clamps even when the column is already
    // visible.
    scrollCentered_ = false;
    ensureVisible(column, viewport);
}

void ScrollingLayout::activateColumn(int column, int viewport, int previous) {
    if (validColumn(previous) && previous != column) activeColumn_ = previous;
    // Must run before activeColumn_ takes the new column, or the side would come out as None.
    lastFocusSide_ = focusSideFrom(column);
    const bool center = shouldCenterFocusedColumn(column, viewport, lastFocusSide_);
    revealColumn(column, viewport, {.center = center, .snap = false});
    if (column >= 0) activeColumn_ = column;
}

// With no recorded side the right neighbour is used, or the left one for the last column, so the
// overflow test has a pair to measure.
FocusSide ScrollingLayout::reevaluationSide(int column) const {
    if (lastFocusSide_ != FocusSide::None) return lastFocusSide_;
    return column + 1 < static_cast<int>(columns_.size()) ? FocusSide::After : FocusSide::Before;
}

void ScrollingLayout::applyCenteringPolicy(int column, int viewport, bool snap) {
    if (!validColumn(column)) return;
    FocusSide side = reevaluationSide(column);
    CenterFocusedColumn policy = policyOf(config);
    if (shouldCenterFocusedColumn(column, viewport, side)) {
        revealColumn(column, viewport, {.center = true, .snap = false});
        // revealColumn has just set this to true; it stays so only under the overflow policy, the
        // one whose centring the next branch takes back once the pair fits.
        lastRevealCentered_ = policy == CenterFocusedColumn::OnOverflow;
    } else if (policy == CenterFocusedColumn::OnOverflow && lastRevealCentered_ && !pansWide(column, viewport)) {
        scrollCentered_ = false;
        lastRevealCentered_ = false;
        scroll_ = pairScroll(column, viewport, focusNeighbor(column, side));
    } else {
        revealColumn(column, viewport, {.center = false, .snap = snap});
    }
}

void ScrollingLayout::reevaluateColumn(int column, int viewport) {
    applyCenteringPolicy(column, viewport, false);
    if (validColumn(column)) activeColumn_ = column;
}

void ScrollingLayout::snapVisible(int column, int viewport) { applyCenteringPolicy(column, viewport, true); }

// Forgets the active column because its index now belongs to another column or to none; only the
// removed index is kept, for reevaluateAfterRemoval.
void ScrollingLayout::noteRemovalOfFocusedColumn(int column) {
    if (column < 0) return;
    removedFocusedColumn_ = column;
    activeColumn_ = -1;
    lastFocusSide_ = FocusSide::None;
}

void ScrollingLayout::reevaluateAfterRemoval(int focusedColumn, int viewport) {
    if (!removalPending_) return;
    removalPending_ = false;
    int removed = removedFocusedColumn_;
    removedFocusedColumn_ = -1;
    if (focusedColumn < 0) return;
    // When the next column slides into the removed index the two are equal, which counts as focus
    // coming from the left. Removing column 2 and focusing 1 gives After; focusing 2 gives Before.
    lastFocusSide_ = focusedColumn < removed ? FocusSide::After : FocusSide::Before;
    reevaluateColumn(focusedColumn, viewport);
}

} // namespace halvoren
