// Row heights of the scrolling layout and the interactive resize of its tiles.

#include <algorithm>
#include <cmath>
#include <vector>

#include "layout/layout_math.hpp"
#include "layout/scrolling_columns.hpp"
#include "layout/scrolling_layout.hpp"

namespace halvoren {

using layout_math::roundToInt64;
using namespace scrolling;

namespace {

// The share of its column a tile's height may be given: at least a tenth, and
// with other tiles beside it at most 95 % so that they stay visible; a tile
// alone in its column may fill it.
constexpr double kMinTileHeightShare = 0.1;
constexpr double kMaxTileHeightShare = 0.95;
constexpr double kMaxSoleTileHeightShare = 1.0;
// The widest column, as a fraction of the viewport.
constexpr double kMaxColumnFraction = 4.0;
// The narrowest column a drag leaves, as a share of the viewport, unless its
// windows ask for more.
constexpr double kMinDraggedColumnShare = 0.15;

} // namespace

double ScrollingLayout::heightWeight(int column, int row) const {
    if (!validColumn(column) || row < 0) return 1.0;
    return weightAt(columns_[column], static_cast<size_t>(row));
}

bool ScrollingLayout::setHeightWeight(int column, int row, double weight) {
    if (!validColumn(column) || row < 0 || static_cast<size_t>(row) >= columns_[column].rows.size()) return false;
    if (std::isnan(weight)) return false;
    setUnitWeight(columns_[column], static_cast<size_t>(row), std::max(weight, kMinWeight));
    return true;
}

double ScrollingLayout::topGapWeight(int column) const {
    return validColumn(column) ? columns_[column].topGapWeight : 0.0;
}

double ScrollingLayout::bottomGapWeight(int column) const {
    return validColumn(column) ? columns_[column].bottomGapWeight : 0.0;
}

bool ScrollingLayout::setTopGapWeight(int column, double weight) {
    if (!validColumn(column) || std::isnan(weight)) return false;
    columns_[column].topGapWeight = std::max(weight, 0.0);
    return true;
}

bool ScrollingLayout::setBottomGapWeight(int column, double weight) {
    if (!validColumn(column) || std::isnan(weight)) return false;
    columns_[column].bottomGapWeight = std::max(weight, 0.0);
    return true;
}

bool ScrollingLayout::setRowBoundary(int column, int row, double before, double after) {
    if (!validColumn(column) || row < 0 || static_cast<size_t>(row) >= columns_[column].rows.size()) return false;
    Column& c = columns_[column];
    Unit unit = unitAt(c, static_cast<size_t>(row));
    if (unit.end >= c.rows.size()) return false;
    setUnitWeight(c, unit.first, std::max(before, kMinWeight));
    setUnitWeight(c, unit.end, std::max(after, kMinWeight));
    return true;
}

double ScrollingLayout::heightFraction(const View* view) const {
    int column = columnOf(view);
    if (column < 0) return 1.0;
    const Column& c = columns_[column];
    return std::max(heightWeight(column, rowOf(view)), kMinWeight) / columnTotalWeight(c);
}

bool ScrollingLayout::setHeightFraction(View* view, double fraction) {
    int column = columnOf(view);
    if (column < 0 || std::isnan(fraction)) return false;
    int row = rowOf(view);
    Column& c = columns_[column];
    ensureWeightCount(c);
    std::vector<Unit> parts = units(c);
    double total = columnTotalWeight(c);
    double weight;
    if (parts.size() == 1) {
        double h = std::min(kMaxSoleTileHeightShare, std::max(kMinTileHeightShare, fraction));
        double top = std::max(c.topGapWeight, 0.0);
        double bottom = std::max(c.bottomGapWeight, 0.0);
        double rest = (1.0 - h) * total;
        if (top + bottom > 0.0) {
            c.topGapWeight = top / (top + bottom) * rest;
            c.bottomGapWeight = rest - c.topGapWeight;
        } else {
            c.topGapWeight = 0.0;
            c.bottomGapWeight = rest;
        }
        weight = h * total;
    } else {
        Unit own = unitAt(c, static_cast<size_t>(row));
        double others = total - std::max(weightAt(c, own.first), kMinWeight);
        if (crossExtent_ > 0) {
            int64_t count = static_cast<int64_t>(parts.size());
            double space = std::max<double>(crossExtent_ - (count - 1) * double(tileSpacing()), double(count));
            for (const Unit& unit : parts) {
                if (unit.first == own.first) continue;
                double minimum = unitMinCross(c, unit.first, *this, vertical());
                double o = std::max(weightAt(c, unit.first), kMinWeight);
                fraction = std::min(fraction, 1.0 - (minimum / space) * others / o);
            }
        }
        double h = std::min(kMaxTileHeightShare, std::max(kMinTileHeightShare, fraction));
        weight = others * h / (1.0 - h);
    }
    return setHeightWeight(column, row, weight);
}

uint32_t ScrollingLayout::sanitizeResizeEdges(const View* view, uint32_t edges) const {
    if (columnOf(view) != 0 || (config && config->centerUnderfullStrip)) return edges;
    return edges & ~static_cast<uint32_t>(vertical() ? WLR_EDGE_TOP : WLR_EDGE_LEFT);
}

uint32_t ScrollingLayout::resizeEdgesAt(const View* view, double x, double y) const {
    wlr_box box = targetBox(view);
    if (box.width < 1 || box.height < 1) return WLR_EDGE_RIGHT;
    return sanitizeResizeEdges(view, resizeEdgesForPoint(box, x, y));
}

class ScrollingResizeGrab final : public ResizeGrab {
public:
    void applyDelta(double dx, double dy, const wlr_box& area) override;
    const Layout* ownerLayout() const override { return owner; }
    bool unmaximizeOnBegin() const override { return wasFullWidth; }

    ScrollingLayout* owner = nullptr;
    // The window taken: the grab follows it to whatever column it stands in.
    View* view = nullptr;
    int32_t column = -1;
    int32_t row = -1;
    uint32_t edges = 0;
    bool vertical = false;
    bool wideColumn = false;
    bool wasFullWidth = false;
    double startScroll = 0.0;
    int32_t startColumnX = 0;
    int32_t startWidth = 0;
    int32_t startPreviousWidth = 0;
    int32_t startStripLength = 0;
    int32_t beforeUnit = -1;
    int32_t afterUnit = -1;
    double startBeforeWeight = 0.0;
    double startAfterWeight = 0.0;

    // Takes the start values from the column as it stands now.
    void takeStart(int index, int viewport);

private:
    // The viewport along the strip, the spacing between tiles and the width
    // of the widest column (kMaxColumnFraction), in pixels.
    struct StripMetrics {
        int viewport = 1;
        double spacing = 0.0;
        int64_t cap = 1;
    };
    // What the start values were taken from: the window's column, its
    // place among the columns and the column before it.
    struct Place {
        int32_t column = -1;
        size_t columns = 0;
        std::vector<View*> rows;
        std::vector<TabGroup> tabs;
        std::vector<View*> previousRows;
        bool operator==(const Place&) const = default;
    };
    Place placeNow(int index) const;
    void resizeAlongStrip(double strip, const StripMetrics& metrics);
    int64_t growColumn(double moved, double slack, bool centered, const StripMetrics& metrics);
    void moveBoundaryWithPrevious(double strip, const StripMetrics& metrics);
    void resizeAcrossStrip(double crossDelta, const wlr_box& area, const StripMetrics& metrics);
    int64_t minimumWidth(int index, const StripMetrics& metrics) const;
    int64_t maximumWidth(int index, const StripMetrics& metrics) const;
    void storeWidth(int index, int64_t pixels, const StripMetrics& metrics);

    Place place;
    // The pointer's movement when the start values were last taken.
    double originX = 0.0;
    double originY = 0.0;
};

namespace {

uint32_t leadingStripEdge(bool vertical) { return vertical ? WLR_EDGE_TOP : WLR_EDGE_LEFT; }
uint32_t trailingStripEdge(bool vertical) { return vertical ? WLR_EDGE_BOTTOM : WLR_EDGE_RIGHT; }
uint32_t leadingCrossEdge(bool vertical) { return vertical ? WLR_EDGE_LEFT : WLR_EDGE_TOP; }
uint32_t crossEdges(bool vertical) {
    return vertical ? (WLR_EDGE_LEFT | WLR_EDGE_RIGHT) : (WLR_EDGE_TOP | WLR_EDGE_BOTTOM);
}

int viewportOf(const wlr_box& area, bool vertical, int outer) {
    int64_t length = vertical ? area.height : area.width;
    return layout_math::saturate(std::max<int64_t>(length - 2 * int64_t{outer}, 1));
}

// A gap and the unit beside it share `pair`: the gap as asked (never below
// 0), the unit never below its minimum while the gap can give way.
struct GapSplit {
    double gap;
    double unit;
};

GapSplit splitWithGap(double pair, double requestedGap, double minimumUnit) {
    double g = std::max(requestedGap, 0.0);
    double a = pair - g;
    if (a < minimumUnit) {
        g = pair - minimumUnit;
        a = minimumUnit;
        if (g < 0) {
            g = 0;
            a = pair;
        }
    }
    return {g, a};
}

} // namespace

std::unique_ptr<ResizeGrab> ScrollingLayout::beginResize(View* view, uint32_t edges, const wlr_box& area) {
    int column = columnOf(view);
    if (column < 0) return nullptr;
    auto grab = std::make_unique<ScrollingResizeGrab>();
    grab->owner = this;
    grab->view = view;
    grab->edges = edges;
    grab->vertical = vertical();
    if (isFullWidth(column)) {
        clearFullWidthState(column);
        grab->wasFullWidth = true;
    }
    grab->takeStart(column, viewportOf(area, grab->vertical, outerInset()));
    return grab;
}

ScrollingResizeGrab::Place ScrollingResizeGrab::placeNow(int index) const {
    const ScrollingLayout& layout = *owner;
    const Column& c = layout.columns_[index];
    Place now{index, layout.columns_.size(), c.rows, c.tabGroups, {}};
    if (index > 0) now.previousRows = layout.columns_[index - 1].rows;
    return now;
}

void ScrollingResizeGrab::takeStart(int index, int v) {
    ScrollingLayout& layout = *owner;
    column = index;
    row = layout.rowOf(view);
    place = placeNow(index);
    startColumnX = layout.columnX(column, v);
    startWidth = layout.columnWidth(column, v);
    startStripLength = layout.rawTotalWidth(v);
    startScroll = layout.scroll_;
    wideColumn = startWidth >= v || wasFullWidth;
    startPreviousWidth = !wideColumn && column > 0 ? layout.columnWidth(column - 1, v) : 0;
    beforeUnit = afterUnit = -1;
    startBeforeWeight = startAfterWeight = 0.0;
    if (!(edges & crossEdges(vertical)) || row < 0) return;
    const Column& c = layout.columns_[column];
    Unit unit = unitAt(c, static_cast<size_t>(row));
    if (edges & leadingCrossEdge(vertical)) {
        afterUnit = static_cast<int32_t>(unit.first);
        startAfterWeight = layout.heightWeight(column, afterUnit);
        if (unit.first == 0) {
            beforeUnit = -1;
            startBeforeWeight = c.topGapWeight;
        } else {
            beforeUnit = static_cast<int32_t>(unitAt(c, unit.first - 1).first);
            startBeforeWeight = layout.heightWeight(column, beforeUnit);
        }
    } else {
        beforeUnit = static_cast<int32_t>(unit.first);
        startBeforeWeight = layout.heightWeight(column, beforeUnit);
        if (unit.end < c.rows.size()) {
            afterUnit = static_cast<int32_t>(unit.end);
            startAfterWeight = layout.heightWeight(column, afterUnit);
        } else {
            afterUnit = -1;
            startAfterWeight = c.bottomGapWeight;
        }
    }
}

void ScrollingResizeGrab::applyDelta(double dx, double dy, const wlr_box& area) {
    ScrollingLayout& layout = *owner;
    // A window that left the layout is resized no more.
    const int now = layout.columnOf(view);
    if (now < 0) return;
    StripMetrics metrics;
    metrics.viewport = viewportOf(area, vertical, layout.outerInset());
    // The columns changed under the drag (a window closed or moved, the
    // column moved): the rest of the drag resizes the same window from
    // where it stands now.
    if (placeNow(now) != place) {
        takeStart(now, metrics.viewport);
        originX = dx;
        originY = dy;
    }
    dx -= originX;
    dy -= originY;
    metrics.spacing = layout.tileSpacing();
    const double stride = metrics.viewport + metrics.spacing;
    metrics.cap = std::max<int64_t>(1, static_cast<int64_t>(std::floor(kMaxColumnFraction * stride - metrics.spacing)));
    resizeAlongStrip(vertical ? dy : dx, metrics);
    if (!(edges & crossEdges(vertical)) || row < 0) return;
    resizeAcrossStrip(vertical ? dx : dy, area, metrics);
}

// The dragged strip edge: the trailing one wins when both are set.
void ScrollingResizeGrab::resizeAlongStrip(double strip, const StripMetrics& metrics) {
    ScrollingLayout& layout = *owner;
    const int v = metrics.viewport;
    bool underfull = startStripLength < v;
    double slack = std::max((v - startStripLength) * 0.5, 0.0);
    bool centered = underfull && layout.config && layout.config->centerUnderfullStrip;

    if (edges & trailingStripEdge(vertical)) {
        growColumn(strip, slack, centered, metrics);
        if (centered)
            layout.setScroll(0, false);
        else
            layout.setScroll(startScroll + layout.columnX(column, v) - startColumnX, false);
    } else if (edges & leadingStripEdge(vertical)) {
        if (column == 0 || wideColumn) {
            // The column grows towards the strip start; its trailing edge stays put.
            int64_t width = growColumn(-strip, slack, centered, metrics);
            if (centered)
                layout.setScroll(0, false);
            else
                layout.setScroll(startScroll + (layout.columnX(column, v) - startColumnX) + (width - startWidth),
                                 false);
        } else {
            moveBoundaryWithPrevious(strip, metrics);
        }
    }
}

// The column alone takes the movement (twice over while a centred strip
// still has slack), within its limits; its new width.
int64_t ScrollingResizeGrab::growColumn(double moved, double slack, bool centered, const StripMetrics& metrics) {
    if (centered) moved += std::min(moved, slack);
    int64_t width = std::min(maximumWidth(column, metrics),
                             std::max(minimumWidth(column, metrics), startWidth + roundToInt64(moved)));
    storeWidth(column, width, metrics);
    return width;
}

// The boundary with the previous column moves. When that column is at its
// minimum already, the column grows by itself and the scroll keeps its
// trailing edge in place.
void ScrollingResizeGrab::moveBoundaryWithPrevious(double strip, const StripMetrics& metrics) {
    ScrollingLayout& layout = *owner;
    int previous = column - 1;
    int64_t requested = startPreviousWidth + roundToInt64(strip);
    int64_t sum = int64_t{startPreviousWidth} + startWidth;
    int64_t low = std::max(minimumWidth(previous, metrics), sum - maximumWidth(column, metrics));
    int64_t high = std::min(maximumWidth(previous, metrics), sum - minimumWidth(column, metrics));
    int64_t previousWidth = std::min(high, std::max(requested, low));
    bool alone = requested < low && sum - maximumWidth(column, metrics) <= minimumWidth(previous, metrics);
    int64_t width =
        alone ? std::min(maximumWidth(column, metrics), startWidth - roundToInt64(strip)) : sum - previousWidth;
    storeWidth(previous, previousWidth, metrics);
    storeWidth(column, width, metrics);
    if (alone)
        layout.setScroll(startScroll + (layout.columnX(column, metrics.viewport) - startColumnX) + (width - startWidth),
                         true);
}

// The dragged cross edge moves the boundary between two units, or between
// the first or last unit and the empty space beyond it; the pair's sum
// stays, so the other units keep their sizes.
void ScrollingResizeGrab::resizeAcrossStrip(double crossDelta, const wlr_box& area, const StripMetrics& metrics) {
    ScrollingLayout& layout = *owner;
    Column& c = layout.columns_[column];
    int64_t crossLength = std::max<int64_t>(
        (vertical ? int64_t{area.width} : int64_t{area.height}) - 2 * int64_t{layout.outerInset()}, 1);
    int64_t count = static_cast<int64_t>(units(c).size());
    double space = std::max<double>(crossLength - std::max<int64_t>(count - 1, 0) * metrics.spacing, double(count));
    if (space <= 0) return;
    double total = columnTotalWeight(c);
    double pair = std::max(startBeforeWeight + startAfterWeight, kMinWeight);
    double delta = crossDelta / space * total;
    auto minWeight = [&](int32_t unit) {
        return std::max(unitMinCross(c, static_cast<size_t>(unit), layout, vertical) / space * total, kMinWeight);
    };

    if (beforeUnit >= 0 && afterUnit >= 0) {
        double b = std::max(startBeforeWeight + delta, minWeight(beforeUnit));
        double a = pair - b;
        if (a < minWeight(afterUnit)) {
            a = minWeight(afterUnit);
            b = pair - a;
        }
        layout.setRowBoundary(column, beforeUnit, b, a);
    } else if (afterUnit >= 0) {
        const GapSplit split = splitWithGap(pair, startBeforeWeight + delta, minWeight(afterUnit));
        layout.setTopGapWeight(column, split.gap);
        layout.setHeightWeight(column, afterUnit, split.unit);
    } else if (beforeUnit >= 0) {
        const GapSplit split = splitWithGap(pair, startAfterWeight - delta, minWeight(beforeUnit));
        layout.setHeightWeight(column, beforeUnit, split.unit);
        layout.setBottomGapWeight(column, split.gap);
    }
}

// The strip-axis limits of a column from its windows' constraints.
int64_t ScrollingResizeGrab::minimumWidth(int index, const StripMetrics& metrics) const {
    const ScrollingLayout& layout = *owner;
    int64_t largest = 1;
    bool any = false;
    for (const View* view : layout.columns_[index].rows) {
        if (!view) continue;
        auto c = layout.constraintsOf(view);
        int64_t lo = !c ? 1 : (vertical ? c->minHeight : c->minWidth);
        largest = any ? std::max(largest, lo) : lo;
        any = true;
    }
    const int v = metrics.viewport;
    return std::min<int64_t>(v, std::max<int64_t>(roundToInt64(kMinDraggedColumnShare * v), largest));
}

int64_t ScrollingResizeGrab::maximumWidth(int index, const StripMetrics& metrics) const {
    const ScrollingLayout& layout = *owner;
    int64_t smallest = metrics.cap;
    for (const View* view : layout.columns_[index].rows) {
        auto c = layout.constraintsOf(view);
        if (!c) continue;
        int64_t hi = vertical ? c->maxHeight : c->maxWidth;
        if (hi > 0) smallest = std::min(smallest, hi);
    }
    return std::max(minimumWidth(index, metrics), smallest);
}

void ScrollingResizeGrab::storeWidth(int index, int64_t pixels, const StripMetrics& metrics) {
    owner->setWidthFraction(index,
                            (static_cast<double>(pixels) + metrics.spacing) / (metrics.viewport + metrics.spacing));
}

} // namespace halvoren
