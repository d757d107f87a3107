// Editing the strip of the scrolling layout: new columns, windows joining and
// leaving columns, removal, swaps and moves of columns and rows.

#include <algorithm>

#include "layout/scrolling_columns.hpp"
#include "layout/scrolling_layout.hpp"

namespace halvoren {

using namespace scrolling;

namespace {

bool validDirection(int direction) { return direction == -1 || direction == 1; }

// The width a window remembers of the column it leaves.
double rememberedWidthOf(const Column& column) {
    // While full width is toggled on, widthFraction holds 1.0 and the width to return to sits in
    // savedWidthFraction, so the saved one wins.
    return column.savedWidthFraction > 0.0 ? column.savedWidthFraction : column.widthFraction;
}

} // namespace

// Picks the weight for a unit about to be added at the given row. If the column has an empty gap
// at that end, the new unit uses it up and the gap becomes zero; otherwise the fallback is
// returned. Call it before the row goes in or a group is split, because the count and the total
// must describe the column as it was.
double ScrollingLayout::claimInsertWeight(Column& column, int row, double fallback) {
    ensureWeightCount(column);
    int64_t count = static_cast<int64_t>(units(column).size());
    double* gap = nullptr;
    if (row == 0 && column.topGapWeight > 0.0)
        gap = &column.topGapWeight;
    else if (row >= 0 && static_cast<size_t>(row) == column.rows.size() && column.bottomGapWeight > 0.0)
        gap = &column.bottomGapWeight;
    if (!gap) return fallback;

    double g = *gap;
    // Without a known cross extent there are no pixels to preserve, so the gap's weight is passed
    // on as it is.
    if (crossExtent_ < 1) {
        *gap = 0.0;
        return g;
    }
    double spacing = tileSpacing();
    double cross = crossExtent_;
    double before = std::max(cross - std::max<int64_t>(count - 1, 0) * spacing, static_cast<double>(count));
    double after = std::max(cross - count * spacing, static_cast<double>(count + 1));
    // The total must still include the gap, so it is taken before the gap is cleared.
    double total = columnTotalWeight(column);
    *gap = 0.0;
    // Solves for the weight that leaves the other units at their pixel size although one more
    // spacing is lost. With extent 1000, spacing 10, one unit of weight 1 and a gap of 1, before
    // is 1000, after is 990 and total is 2, giving 1.98 - 1 = 0.98. The old unit had 1/2 of 1000
    // and now has 1/1.98 of 990, both 500.
    return std::max(kMinWeight, after * total / before - (total - g));
}

// Gives the window a column of its own. A null window or one already in the strip is ignored,
// which keeps a window from appearing twice, and an index outside the strip is clamped to its
// ends.
void ScrollingLayout::insertView(View* view, int index) {
    if (!view || columnOf(view) >= 0) return;
    Column column;
    column.widthFraction = config && config->defaultExtentFraction ? *config->defaultExtentFraction : 0.5;
    column.rows = {view};
    column.heightWeights = {1.0};
    column.rememberedExtents = {0.0};
    if (opensTabbed()) column.tabGroups.push_back(TabGroup{0, 1, 0, std::nullopt});
    size_t at = static_cast<size_t>(std::clamp<int64_t>(index, 0, static_cast<int64_t>(columns_.size())));
    columns_.insert(columns_.begin() + at, std::move(column));
}

void ScrollingLayout::insertViewIntoColumn(View* view, int columnIndex, int row) {
    if (!view || columnOf(view) >= 0 || !validColumn(columnIndex)) return;
    Column& column = columns_[columnIndex];
    size_t at = static_cast<size_t>(std::clamp<int64_t>(row, 0, static_cast<int64_t>(column.rows.size())));
    for (const TabGroup& group : column.tabGroups) {
        // Strictly between two tabs the window joins their group. insertRow then copies the
        // group's weight, so the 1.0 is replaced and no gap is claimed.
        if (group.firstRow < at && at < group.firstRow + group.rowCount) {
            insertRow(column, at, view, 1.0, 0.0, std::nullopt);
            return;
        }
    }
    // At the top or bottom of the column the window may take over a gap; elsewhere it gets weight
    // 1.0. With no target group it stays a single row, even right beside a group.
    double weight = claimInsertWeight(column, static_cast<int>(at), 1.0);
    insertRow(column, at, view, weight, 0.0, std::nullopt);
}

// Moves the window into the neighbouring column and remembers the width of the column it left, so
// that expel can restore it: a window from a column of 0.33 gets 0.33 back.
bool ScrollingLayout::consume(View* view, int direction) {
    if (!validDirection(direction)) return false;
    int source = columnOf(view);
    if (source < 0) return false;
    int target = source + direction;
    if (!validColumn(target)) return false;

    // Read before the row is erased, while the source column still describes the window's old
    // place.
    double remembered = rememberedWidthOf(columns_[source]);
    ErasedRow erased = eraseRow(columns_[source], static_cast<size_t>(rowOf(view)));
    Column& into = columns_[target];
    auto [row, group] = joinPoint(into);
    // Joining a group adds no unit to the column, so the gap is left alone; a new single unit may
    // claim the bottom gap.
    double weight = group ? erased.weight : claimInsertWeight(into, static_cast<int>(into.rows.size()), erased.weight);
    insertRow(into, row, view, weight, remembered, group);
    // The emptied column goes last. Erasing it earlier would shift the columns behind it and
    // invalidate both the target index and the reference into.
    if (columns_[source].rows.empty()) columns_.erase(columns_.begin() + source);
    return true;
}

// The reverse of consume: the window stays and the neighbouring column's entry window comes to it,
// as a new tab if the window is in a group, otherwise as the row just below.
bool ScrollingLayout::consumeFrom(View* view, int direction) {
    if (!validDirection(direction)) return false;
    int own = columnOf(view);
    if (own < 0) return false;
    int neighborIndex = own + direction;
    if (!validColumn(neighborIndex)) return false;
    View* pulled = columnEntry(columns_[neighborIndex]);
    if (!pulled) return false;

    Column& neighbor = columns_[neighborIndex];
    double remembered = rememberedWidthOf(neighbor);
    auto pulledRow = std::find(neighbor.rows.begin(), neighbor.rows.end(), pulled) - neighbor.rows.begin();
    ErasedRow erased = eraseRow(neighbor, static_cast<size_t>(pulledRow));
    if (neighbor.rows.empty()) {
        columns_.erase(columns_.begin() + neighborIndex);
        // Erasing a column before this one moves it back by one: own 2 with neighbour 1 emptied
        // becomes own 1. The reference to the own column is taken after this, because the erase
        // moves elements.
        if (neighborIndex < own) --own;
    }
    Column& column = columns_[own];
    size_t row = static_cast<size_t>(std::find(column.rows.begin(), column.rows.end(), view) - column.rows.begin());
    if (auto group = groupAt(column, row)) {
        insertRow(column, newTabRow(column.tabGroups[*group]), pulled, erased.weight, remembered, group);
    } else {
        double weight = claimInsertWeight(column, static_cast<int>(row + 1), erased.weight);
        // No target group is given, so a group starting right below is pushed down and does not
        // absorb the window.
        insertRow(column, row + 1, pulled, weight, remembered, std::nullopt);
    }
    return true;
}

// Takes the window out into a new column beside its old one. A window alone in its column is
// refused, so the old column keeps at least one row and need not be erased.
bool ScrollingLayout::expel(View* view, int direction) {
    if (!validDirection(direction)) return false;
    int index = columnOf(view);
    if (index < 0 || columns_[index].rows.size() < 2) return false;
    ErasedRow erased = eraseRow(columns_[index], static_cast<size_t>(rowOf(view)));
    Column column;
    // A positive value is the width noted when the window joined this column from another one;
    // zero means there is none.
    if (erased.rememberedExtent > 0.0)
        column.widthFraction = erased.rememberedExtent;
    else
        column.widthFraction = config && config->defaultExtentFraction ? *config->defaultExtentFraction : 0.5;
    column.rows = {view};
    column.heightWeights = {erased.weight};
    column.rememberedExtents = {0.0};
    if (opensTabbed()) column.tabGroups.push_back(TabGroup{0, 1, 0, std::nullopt});
    size_t at = direction > 0 ? static_cast<size_t>(index) + 1 : static_cast<size_t>(index);
    columns_.insert(columns_.begin() + at, std::move(column));
    return true;
}

void ScrollingLayout::removeView(View* view) {
    int index = columnOf(view);
    if (index < 0) return;
    eraseRow(columns_[index], static_cast<size_t>(rowOf(view)));
    if (columns_[index].rows.empty()) {
        columns_.erase(columns_.begin() + index);
        // Losing the whole tracked column marks the removal as pending. If other rows keep that
        // column alive, the tracking is reset to -1 instead.
        if (index == removedFocusedColumn_) removalPending_ = true;
    } else if (index == removedFocusedColumn_) {
        removedFocusedColumn_ = -1;
    }
    // Dropping the target at once makes targetBox return an empty box for the window without
    // waiting for the next arrange.
    std::erase_if(targets_, [&](const LayoutTarget& target) { return target.view == view; });
}

// Exchanges the windows and the widths they remember, while weights stay with the rows, so the two
// places keep their sizes. Both windows must be in the strip.
bool ScrollingLayout::swapViews(View* a, View* b) {
    if (a == b) return false;
    int ca = columnOf(a), cb = columnOf(b);
    if (ca < 0 || cb < 0) return false;
    size_t ra = static_cast<size_t>(rowOf(a)), rb = static_cast<size_t>(rowOf(b));
    Column& first = columns_[ca];
    Column& second = columns_[cb];
    ensureRememberedExtentCount(first);
    ensureRememberedExtentCount(second);
    if (ca == cb) {
        for (TabGroup& group : first.tabGroups) {
            bool holdsA = ra >= group.firstRow && ra < group.firstRow + group.rowCount;
            bool holdsB = rb >= group.firstRow && rb < group.firstRow + group.rowCount;
            // Inside one group the selection follows its window. Where only one of the two is in a
            // group, the selected index stays, so a window arriving on that row becomes the shown
            // tab.
            if (!holdsA || !holdsB) continue;
            if (group.selectedRow == ra)
                group.selectedRow = rb;
            else if (group.selectedRow == rb)
                group.selectedRow = ra;
        }
    }
    std::swap(first.rows[ra], second.rows[rb]);
    std::swap(first.rememberedExtents[ra], second.rememberedExtents[rb]);
    // The windows trade boxes as well, so targetBox answers for the new places before the next
    // arrange.
    for (LayoutTarget& target : targets_) {
        if (target.view == a)
            target.view = b;
        else if (target.view == b)
            target.view = a;
    }
    return true;
}

// The destination is the index in the finished order. For A B C, moving 0 to 2 first leaves B C
// and then inserts at 2, giving B C A.
void ScrollingLayout::moveColumn(int from, int to) {
    if (!validColumn(from)) return;
    int last = static_cast<int>(columns_.size()) - 1;
    to = std::clamp(to, 0, last);
    if (to == from) return;
    Column column = std::move(columns_[from]);
    columns_.erase(columns_.begin() + from);
    columns_.insert(columns_.begin() + to, std::move(column));
}

// One step up or down has three outcomes: a tab leaves its group, a single row joins an adjacent
// group, or two whole units trade places. A group with one tab skips the first two and moves as a
// unit. False means there was nowhere to go.
bool ScrollingLayout::moveViewVertical(View* view, int direction) {
    if (!validDirection(direction)) return false;
    int index = columnOf(view);
    if (index < 0) return false;
    Column& column = columns_[index];
    ensureWeightCount(column);
    ensureRememberedExtentCount(column);
    size_t n = static_cast<size_t>(rowOf(view));
    size_t rowCount = column.rows.size();
    auto group = groupAt(column, n);

    // A tab of a group of two or more leaves the group on that side.
    if (group && column.tabGroups[*group].rowCount >= 2) {
        TabGroup& g = column.tabGroups[*group];
        size_t f = g.firstRow;
        size_t e = std::min<size_t>(g.firstRow + g.rowCount, rowCount);
        double shared = weightAt(column, f);
        double weight;
        size_t landed;
        if (direction < 0) {
            // The group is still whole here, so claimInsertWeight counts the units before the
            // split. It finds a gap only if the group touches that end of the column; otherwise
            // the window takes the group's weight.
            weight = claimInsertWeight(column, static_cast<int>(f), shared);
            rotateRows(column, f, n, n + 1);
            landed = f;
            TabGroup& kept = column.tabGroups[*group];
            ++kept.firstRow;
            --kept.rowCount;
            // The tab beside the departing window becomes selected. In a group on rows 1 to 3,
            // moving row 3 up puts it on row 1 and leaves the group on rows 2 and 3 with row 2
            // selected.
            kept.selectedRow = kept.firstRow;
        } else {
            weight = claimInsertWeight(column, static_cast<int>(e), shared);
            rotateRows(column, n, n + 1, e);
            landed = e - 1;
            TabGroup& kept = column.tabGroups[*group];
            --kept.rowCount;
            // Downwards it mirrors this: from rows 1 to 3, moving row 1 down lands it on row 3,
            // and the group keeps rows 1 and 2 with row 2 selected.
            kept.selectedRow = kept.firstRow + kept.rowCount - 1;
        }
        // Written after the rotation, which carried the window's old weight along to this row.
        column.heightWeights[landed] = weight;
        return true;
    }

    // A single row next to a tab group joins it without moving.
    if (!group) {
        if (direction > 0 && n + 1 < rowCount) {
            if (auto next = groupAt(column, n + 1); next && column.tabGroups[*next].firstRow == n + 1) {
                TabGroup& g = column.tabGroups[*next];
                // The group's weight is read from its old first row before the range grows.
                // setUnitWeight then spreads it over the enlarged group, so the single row's own
                // weight is given up.
                double shared = weightAt(column, n + 1);
                g.firstRow = n;
                ++g.rowCount;
                g.selectedRow = n;
                setUnitWeight(column, n, shared);
                return true;
            }
        }
        if (direction < 0 && n > 0) {
            if (auto prev = groupAt(column, n - 1);
                prev && column.tabGroups[*prev].firstRow + column.tabGroups[*prev].rowCount == n) {
                TabGroup& g = column.tabGroups[*prev];
                double shared = weightAt(column, n - 1);
                ++g.rowCount;
                g.selectedRow = n;
                setUnitWeight(column, n, shared);
                return true;
            }
        }
    }

    // Otherwise the window's unit swaps places with the neighbouring unit.
    Unit own = unitAt(column, n);
    size_t first, middle, last;
    if (direction < 0) {
        if (own.first == 0) return false;
        Unit neighbor = unitAt(column, own.first - 1);
        first = neighbor.first;
        middle = own.first;
        last = own.end;
    } else {
        if (own.end >= rowCount) return false;
        Unit neighbor = unitAt(column, own.end);
        first = own.first;
        middle = own.end;
        last = neighbor.end;
    }
    rotateRows(column, first, middle, last);
    // Rows [first, middle) moved on by (last - middle); rows [middle, last) back by (middle - first).
    for (TabGroup& g : column.tabGroups) {
        if (g.firstRow >= first && g.firstRow < middle) {
            g.firstRow += last - middle;
            g.selectedRow += last - middle;
        } else if (g.firstRow >= middle && g.firstRow < last) {
            g.firstRow -= middle - first;
            g.selectedRow -= middle - first;
        }
    }
    // The swap can leave two groups in the wrong array order, so they are sorted by first row
    // again. Group indices taken earlier do not survive this.
    std::stable_sort(column.tabGroups.begin(), column.tabGroups.end(),
                     [](const TabGroup& a, const TabGroup& b) { return a.firstRow < b.firstRow; });
    return true;
}

} // namespace halvoren
