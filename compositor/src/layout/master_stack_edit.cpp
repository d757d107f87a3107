// Editing the master-stack layout: windows entering and leaving, moving
// between areas and within one, the master count, focus, the width actions
// on the master fraction, row heights and interactive resizing.

#include <algorithm>
#include <numeric>

#include "layout/master_stack_layout.hpp"

namespace halvoren {

namespace {

// Moves windows among three row lists, master_, stack_ and secondStack_, and adjusts the row
// weights and the single master fraction that size them. Structural edits find their areas first,
// then erase, insert or swap rows, and end in rebuildColumns so that the columns follow the areas.
// Directional focus and untabbed vertical moves search the boxes in targets_, which is why swaps
// exchange the windows there too. A width set on any column is converted into the master fraction,
// while savedWidthFraction_ holds the width to return to after a full-width toggle. An interactive
// resize writes into the layout through pointers held by its grab.
constexpr double kMinFraction = 0.1;
constexpr double kMaxFraction = 0.9;
// Slightly below kMaxFraction, so a width that went through 1 - fraction and lost a rounding step
// still counts as full.
constexpr double kFullWidth = 0.8999;
// Must stay below 1, because setHeightFraction divides by 1 - share.
constexpr double kMaxHeightShare = 0.95;
constexpr double kMinRowShare = 0.05;
constexpr double kMaxRowShare = 0.95;

double weightOf(const MasterStackLayout::Area& area, size_t row) {
    return row < area.weights.size() ? area.weights[row] : 1.0;
}

} // namespace

// The resize of a master-stack layout: the master fraction follows the side
// edges, the border between two rows the top or bottom edge.
class MasterResizeGrab final : public ResizeGrab {
public:
    // The deltas are totals since the grab began, so each call starts again from the values stored
    // at the beginning instead of adding to the last result.
    void applyDelta(double dx, double dy, const wlr_box&) override {
        if (fractionTarget && span > 0)
            *fractionTarget = std::clamp(startFraction + dx * direction / span, kMinFraction, kMaxFraction);
        // The weights can change while the grab is held, so the pair is checked against the
        // current array before it is written.
        if (area && row >= 0 && static_cast<size_t>(row) + 1 < area->weights.size() && upperHeight + lowerHeight > 0) {
            const double share =
                std::clamp((upperHeight + dy) / (upperHeight + lowerHeight), kMinRowShare, kMaxRowShare);
            // Splitting a constant pairWeight leaves the other rows' shares alone. Heights 300 and
            // 100 with dy = 50 give a share of 350 / 400 = 0.875, so a pair weight of 2 becomes
            // 1.75 and 0.25.
            area->weights[static_cast<size_t>(row)] = pairWeight * share;
            area->weights[static_cast<size_t>(row) + 1] = pairWeight * (1.0 - share);
        }
    }
    const Layout* ownerLayout() const override { return owner; }

    MasterStackLayout* owner = nullptr;
    // Points into the owner, as does area, so the grab must not be used after the layout is gone.
    // Null when the resize moves no side edge.
    double* fractionTarget = nullptr;
    double startFraction = 0.0;
    // Pixels of pointer travel that change the master fraction by 1.
    double span = 0.0;
    // 1 when moving the pointer right widens the master area, -1 when it narrows it.
    double direction = 1.0;
    MasterStackLayout::Area* area = nullptr;
    // Upper row of the pair whose border moves; -1 when no row border does.
    int32_t row = -1;
    double pairWeight = 0.0;
    double upperHeight = 0.0;
    double lowerHeight = 0.0;
};

// Inserting and removing -----------------------------------------------------

void MasterStackLayout::eraseFromAreas(View* view) {
    for (Area* area : {&master_, &stack_, &secondStack_})
        if (const int row = rowInArea(*area, view); row >= 0) eraseRow(*area, static_cast<uint64_t>(row));
    std::erase_if(targets_, [&](const LayoutTarget& t) { return t.view == view; });
}

void MasterStackLayout::insertView(View* view, int) {
    if (!view) return;
    // A window already held is taken out first, so inserting it again moves it instead of listing
    // it twice.
    eraseFromAreas(view);
    if (master_.rows.empty()) {
        insertRow(master_, 0, view, 1.0);
    } else if (config && config->newBecomesMaster) {
        // Keeps the master count: with master [A, B] and stack [C], a new N gives master [N, A]
        // and stack [B, C].
        insertRow(master_, 0, view, 1.0);
        const size_t last = master_.rows.size() - 1;
        View* demoted = master_.rows[last];
        const double weight = eraseRow(master_, last);
        insertRow(*insertionStack(), 0, demoted, weight);
    } else {
        Area& stack = *insertionStack();
        const bool onTop = !config || config->newOnTop;
        insertRow(stack, onTop ? 0 : stack.rows.size(), view, 1.0);
    }
    rebuildColumns();
}

void MasterStackLayout::insertViewIntoColumn(View* view, int column, int row) {
    if (!view) return;
    eraseFromAreas(view);
    if (master_.rows.empty() && stack_.rows.empty() && secondStack_.rows.empty()) {
        insertRow(master_, 0, view, 1.0);
    } else if (Area* area = visualArea(column)) {
        // Clamped after the erase above, so the range fits the rows that remain; the row count
        // itself is allowed and means the end.
        const auto at = static_cast<uint64_t>(std::clamp<int64_t>(row, 0, static_cast<int64_t>(area->rows.size())));
        insertRow(*area, at, view, 1.0);
    } else {
        // No such column: the window enters as a new one would rather than
        // being dropped from the layout.
        insertView(view, column);
        // insertView has already rebuilt the columns.
        return;
    }
    rebuildColumns();
}

void MasterStackLayout::removeView(View* view) {
    Area* area = areaOf(view);
    if (!area) return;
    eraseFromAreas(view);
    // Only a removal that empties the master area promotes a window, which keeps its weight. The
    // area pointer is still valid here because erasing rows does not move the area itself.
    if (area == &master_ && master_.rows.empty()) {
        if (Area* stack = promotionStack()) {
            View* promoted = stack->rows.front();
            const double weight = eraseRow(*stack, 0);
            insertRow(master_, 0, promoted, weight);
        }
    }
    rebuildColumns();
}

bool MasterStackLayout::openStack(View* view, int index) {
    const Area* found = emptyStackAt(index);
    // A window the layout already holds is refused, as inserting it here would list it twice.
    if (!view || !found || areaOf(view)) return false;
    insertRow(*const_cast<Area*>(found), 0, view, 1.0);
    rebuildColumns();
    return true;
}

bool MasterStackLayout::promoteFromStack() {
    Area* stack = promotionStack();
    if (!stack) return false;
    View* promoted = stack->rows.front();
    const double weight = eraseRow(*stack, 0);
    // The stack's first window becomes the last master, the mirror of demoteToStack, which puts
    // the last master first in a stack.
    insertRow(master_, master_.rows.size(), promoted, weight);
    rebuildColumns();
    return true;
}

bool MasterStackLayout::demoteToStack() {
    // The last remaining master is never demoted, so this call cannot empty the master area.
    if (master_.rows.size() <= 1) return false;
    const size_t last = master_.rows.size() - 1;
    View* demoted = master_.rows[last];
    const double weight = eraseRow(master_, last);
    insertRow(*insertionStack(), 0, demoted, weight);
    rebuildColumns();
    return true;
}

// Moving between areas -------------------------------------------------------

MasterStackLayout::Area* MasterStackLayout::areaBeside(const Area* area, int direction) {
    if ((direction != -1 && direction != 1) || !area) return nullptr;
    const OrderedAreas areas = orderedAreas();
    const int slot = static_cast<int>(std::find(areas.begin(), areas.end(), area) - areas.begin());
    // Slots run from 0 to 2 in the order of orderedAreas, and there is no wrapping: direction -1
    // from slot 0 gives null.
    const int beside = slot + direction;
    return beside < 0 || beside > 2 ? nullptr : areas[static_cast<size_t>(beside)];
}

bool MasterStackLayout::consume(View* view, int direction) {
    Area* from = areaOf(view);
    Area* into = areaBeside(from, direction);
    if (!into) return false;
    // The weight leaves with the row and is handed to the new area, so the window keeps its weight
    // among different neighbours.
    const double weight = eraseRow(*from, static_cast<uint64_t>(rowInArea(*from, view)));
    insertRow(*into, joinRow(*into), view, weight);
    rebuildColumns();
    return true;
}

bool MasterStackLayout::consumeFrom(View* view, int direction) {
    Area* own = areaOf(view);
    Area* from = areaBeside(own, direction);
    View* entry = from ? areaEntry(*from) : nullptr;
    // Also covers a window that is not held: own is then null, areaBeside returns null, and own is
    // not dereferenced below.
    if (!entry) return false;
    const double weight = eraseRow(*from, static_cast<uint64_t>(rowInArea(*from, entry)));
    // The pulled window lands directly below the given one, except in a tabbed area, where joinRow
    // picks the place.
    const uint64_t at = own->tabbed ? joinRow(*own) : static_cast<uint64_t>(rowInArea(*own, view)) + 1;
    insertRow(*own, at, entry, weight);
    rebuildColumns();
    return true;
}

void MasterStackLayout::moveColumn(int from, int to) {
    Area* a = visualArea(from);
    Area* b = visualArea(to);
    if (from == to || !a || !b || a == b) return;
    // Swaps rows, weights and tab state as a whole. The master fraction is not touched, so widths
    // stay with the places and not with the windows.
    std::swap(*a, *b);
    rebuildColumns();
}

// Moving within an area ------------------------------------------------------

void MasterStackLayout::retarget(View* a, View* b) {
    // Each box stays where it is and only changes its window, so a directional search before the
    // next arrange already sees the new order. The else keeps an entry just changed from a to b
    // from being changed back.
    for (LayoutTarget& target : targets_) {
        if (target.view == a)
            target.view = b;
        else if (target.view == b)
            target.view = a;
    }
}

void MasterStackLayout::swapRows(Area& area, size_t a, size_t b, bool weightsToo) {
    std::swap(area.rows[a], area.rows[b]);
    if (weightsToo && a < area.weights.size() && b < area.weights.size()) std::swap(area.weights[a], area.weights[b]);
    // The selection follows its window: if row 1 is selected and rows 1 and 2 swap, row 2 becomes
    // selected and the same tab stays shown.
    if (area.selectedRow == a)
        area.selectedRow = b;
    else if (area.selectedRow == b)
        area.selectedRow = a;
}

bool MasterStackLayout::moveViewVertical(View* view, int direction) {
    Area* area = areaOf(view);
    if (!area) return false;
    const auto row = static_cast<size_t>(rowInArea(*area, view));
    if (area->tabbed) {
        // Tabs move by row index without wrapping, and the weight goes along. Any direction that
        // is not negative means down.
        const int64_t other = static_cast<int64_t>(row) + (direction < 0 ? -1 : 1);
        if (other < 0 || other >= static_cast<int64_t>(area->rows.size())) return false;
        swapRows(*area, row, static_cast<size_t>(other), true);
        rebuildColumns();
        return true;
    }
    View* neighbour = directionalNeighbor(targets_, view, false, direction);
    // The nearest box above or below may belong to another area; the move stays within its own.
    if (!neighbour || areaOf(neighbour) != area) return false;
    const auto other = static_cast<size_t>(rowInArea(*area, neighbour));
    // The weights are left in place, so the two windows take over each other's heights.
    std::swap(area->rows[row], area->rows[other]);
    retarget(view, neighbour);
    rebuildColumns();
    return true;
}

bool MasterStackLayout::swapViews(View* a, View* b) {
    Area* first = areaOf(a);
    Area* second = areaOf(b);
    if (a == b || !first || !second) return false;
    const auto rowA = static_cast<size_t>(rowInArea(*first, a));
    const auto rowB = static_cast<size_t>(rowInArea(*second, b));
    if (first == second) {
        swapRows(*first, rowA, rowB, false);
    } else {
        // Across areas, weights and selectedRow stay with the rows: a window swapped into the
        // selected row of a tabbed area becomes its shown tab.
        std::swap(first->rows[rowA], second->rows[rowB]);
    }
    retarget(a, b);
    rebuildColumns();
    return true;
}

// Focus ----------------------------------------------------------------------

LeafFocus MasterStackLayout::focusHorizontalLeaf(const View* view, int direction) const {
    // With stale boxes the default result leaves handled false, so column order decides instead of
    // outdated geometry.
    if (targetsStale_) return {};
    return LeafFocus{directionalNeighbor(visibleTargets(), view, true, direction), true};
}

LeafFocus MasterStackLayout::focusVerticalLeaf(const View* view, int direction) const {
    const Area* area = areaOf(view);
    // Tabs are tested before staleness because they need only the row order. Past the first or
    // last tab the answer is handled with no window, so focus does not wrap.
    if (area && area->tabbed) {
        const int64_t other = rowInArea(*area, view) + (direction < 0 ? -1 : 1);
        if (other < 0 || other >= static_cast<int64_t>(area->rows.size())) return LeafFocus{nullptr, true};
        return LeafFocus{area->rows[static_cast<size_t>(other)], true};
    }
    if (targetsStale_) return {};
    return LeafFocus{directionalNeighbor(visibleTargets(), view, false, direction), true};
}

// Widths ---------------------------------------------------------------------

double MasterStackLayout::widthFraction(int column) const {
    const Area* area = visualArea(column);
    if (!area) return 1.0;
    if (masterIsCenter()) {
        // Both sides share what the master leaves: a master of 0.6 gives each side 0.2.
        if (!master_.rows.empty()) return area == &master_ ? masterFrac() : (1.0 - masterFrac()) * 0.5;
        return !stack_.rows.empty() && !secondStack_.rows.empty() ? 0.5 : 1.0;
    }
    if (!widthAdjustable()) return 1.0;
    return area == &master_ ? masterFrac() : 1.0 - masterFrac();
}

// Inverts widthFraction: a side column of 0.2 around a centred master means 1 - 2 * 0.2 = 0.6 for
// the master, and a single stack of 0.3 means 0.7.
double MasterStackLayout::masterFractionFor(const Area* area, double fraction) const {
    if (area == &master_) return fraction;
    return masterIsCenter() ? 1.0 - 2.0 * fraction : 1.0 - fraction;
}

bool MasterStackLayout::setWidthFraction(int column, double fraction) {
    const Area* area = visualArea(column);
    if (!widthAdjustable() || !area) return false;
    const double f = masterFractionFor(area, std::clamp(fraction, kMinFraction, kMaxFraction));
    savedWidthFraction_ = 0.0;
    // The floor matters for side columns around a centred master: 0.9 converts to -0.8, is raised
    // to 0.1, and leaves each side 0.45.
    masterFractionOverride_ = std::max(f, kMinFraction);
    rebuildColumns();
    return true;
}

bool MasterStackLayout::isFullWidth(int column) const {
    return widthAdjustable() && visualArea(column) && widthFraction(column) >= kFullWidth;
}

bool MasterStackLayout::toggleFullWidth(int column) {
    const Area* area = visualArea(column);
    if (!widthAdjustable() || !area) return false;
    const double current = widthFraction(column);
    if (current >= kFullWidth) {
        double back = savedWidthFraction_;
        // Nothing is saved when the column became this wide without the toggle, so the configured
        // width is used: with 0.55, a single stack returns to 0.45.
        if (!(back > 0.0)) {
            const double configured = config ? config->defaultWidthFraction : 0.55;
            back = area == &master_ ? configured : (masterIsCenter() ? (1.0 - configured) * 0.5 : 1.0 - configured);
        }
        savedWidthFraction_ = 0.0;
        setWidthFraction(column, back);
        return false;
    }
    setWidthFraction(column, kMaxFraction);
    // Must follow setWidthFraction, which clears the saved width.
    savedWidthFraction_ = current;
    return true;
}

void MasterStackLayout::clearFullWidthState(int column) {
    // The current width stays; only the way back is forgotten. The layout has one saved width for
    // all its columns, so it does not matter which valid column is named.
    if (widthAdjustable() && visualArea(column)) savedWidthFraction_ = 0.0;
}

std::optional<double> MasterStackLayout::cycleWidth(int column, int direction) {
    if (!widthAdjustable() || !visualArea(column)) return std::nullopt;
    return cycleWidthThroughPresets(column, direction);
}

// Heights --------------------------------------------------------------------

double MasterStackLayout::heightFraction(const View* view) const {
    const Area* area = areaOf(view);
    if (!area || area->tabbed || area->rows.size() < 2) return 1.0;
    const double total = std::accumulate(area->weights.begin(), area->weights.end(), 0.0);
    // Weights 1, 1 and 2 give the third row 0.5.
    return total > 0 ? weightOf(*area, static_cast<size_t>(rowInArea(*area, view))) / total : 1.0;
}

bool MasterStackLayout::setHeightFraction(View* view, double fraction) {
    Area* area = areaOf(view);
    if (!area || area->rows.size() < 2 || area->tabbed) return false;
    const auto row = static_cast<size_t>(rowInArea(*area, view));
    if (row >= area->weights.size()) return false;
    const double total = std::accumulate(area->weights.begin(), area->weights.end(), 0.0);
    const double share = std::clamp(fraction, kMinFraction, kMaxHeightShare);
    // Solves weight / (others + weight) = share while leaving the other weights alone. With three
    // weights of 1 and a share of 0.5 the row gets 2 * 0.5 / 0.5 = 2, half of the new total of 4.
    area->weights[row] = (total - area->weights[row]) * share / (1.0 - share);
    rebuildColumns();
    return true;
}

// Resizing -------------------------------------------------------------------

uint32_t MasterStackLayout::resizableEdges(const View* view) const {
    const Area* area = areaOf(view);
    if (!area) return 0;
    uint32_t edges = 0;
    if (masterIsCenter()) {
        if (!master_.rows.empty()) {
            // The centred master can move both sides; stack_ stands to its left and secondStack_
            // to its right, so each offers only the edge facing the master.
            if (area == &master_)
                edges = WLR_EDGE_LEFT | WLR_EDGE_RIGHT;
            else
                edges = area == &stack_ ? WLR_EDGE_RIGHT : WLR_EDGE_LEFT;
        }
    } else if (!master_.rows.empty() && !stack_.rows.empty()) {
        // True for whichever area is on the left: the master when it is on the left, the stack
        // when the master is on the right.
        const bool rightEdge = (area == &master_) == masterIsLeft();
        edges = rightEdge ? WLR_EDGE_RIGHT : WLR_EDGE_LEFT;
    }
    if (area->tabbed) return edges;
    const int row = rowInArea(*area, view);
    if (row > 0) edges |= WLR_EDGE_TOP;
    if (static_cast<size_t>(row) + 1 < area->rows.size()) edges |= WLR_EDGE_BOTTOM;
    return edges;
}

uint32_t MasterStackLayout::sanitizeResizeEdges(const View* view, uint32_t edges) const {
    return edges & resizableEdges(view);
}

uint32_t MasterStackLayout::resizeEdgesAt(const View* view, double x, double y) const {
    return resizableEdgesInTarget(view, x, y);
}

std::unique_ptr<ResizeGrab> MasterStackLayout::beginResize(View* view, uint32_t edges, const wlr_box& box) {
    Area* area = areaOf(view);
    if (!area) return nullptr;
    const uint32_t e = edges & resizableEdges(view);
    const wlr_box a = contentArea(box);
    const double gap = config ? config->tileSpacing : 0;
    auto grab = std::make_unique<MasterResizeGrab>();
    grab->owner = this;
    grab->area = area;
    if (e & (WLR_EDGE_LEFT | WLR_EDGE_RIGHT)) {
        grab->fractionTarget = &masterFractionOverride_;
        if (masterIsCenter()) {
            // A centred master grows on both sides at once, so the span is halved: with 1000 px to
            // share, moving an edge 50 px changes the fraction by 50 / 500 = 0.1, which is 50 px
            // on each side.
            grab->span = (a.width - 2 * gap) * 0.5;
            if (area == &master_)
                grab->direction = (e & WLR_EDGE_RIGHT) ? 1.0 : -1.0;
            else
                grab->direction = area == &stack_ ? -1.0 : 1.0;
        } else {
            grab->span = a.width - gap;
            grab->direction = masterIsLeft() ? 1.0 : -1.0;
        }
    }
    const int row = rowInArea(*area, view);
    // The top edge of a row is the border with the row above, so the pair starts one row earlier.
    // Top wins when both edges are given.
    if (row > 0 && (e & WLR_EDGE_TOP))
        grab->row = row - 1;
    else if ((e & WLR_EDGE_BOTTOM) && static_cast<size_t>(row) + 1 < area->rows.size())
        grab->row = row;
    if (grab->row >= 0) {
        const auto upper = static_cast<size_t>(grab->row);
        grab->pairWeight = weightOf(*area, upper) + weightOf(*area, upper + 1);
        // Pixel heights come from the boxes of the last arrange and turn the pointer travel into a
        // share of the pair.
        grab->upperHeight = targetBox(area->rows[upper]).height;
        grab->lowerHeight = targetBox(area->rows[upper + 1]).height;
    }
    if (!grab->fractionTarget && grab->row < 0) return nullptr;
    // Cleared only once the resize is certain to begin, so a refused one keeps the width that
    // toggleFullWidth would restore.
    savedWidthFraction_ = 0.0;
    grab->startFraction = masterFrac();
    return grab;
}

} // namespace halvoren
