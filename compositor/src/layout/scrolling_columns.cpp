// Routines over one column of the scrolling layout: its rows, weights and tab groups kept consistent.

#include "layout/scrolling_columns.hpp"

#include <algorithm>

#include "layout/layout.hpp"
#include "layout/layout_math.hpp"

namespace halvoren::scrolling {

namespace {

// The range is half-open: a group with firstRow 2 and rowCount 3 holds rows 2, 3 and 4. Comparing
// first keeps the unsigned subtraction from wrapping for rows before the group.
bool holds(const TabGroup& group, size_t row) { return row >= group.firstRow && row - group.firstRow < group.rowCount; }

template <typename T>
void fitTo(std::vector<T>& values, size_t count, T filler) {
    if (values.size() > count)
        values.resize(count);
    else
        values.insert(values.end(), count - values.size(), filler);
}

} // namespace

// A missing weight becomes 1.0, the same value weightAt reports for it, so padding the array does
// not change the proportions.
void ensureWeightCount(Column& column) { fitTo(column.heightWeights, column.rows.size(), 1.0); }

// The filler 0.0 means that no width is remembered; ScrollingLayout::expel then uses the default
// width.
void ensureRememberedExtentCount(Column& column) { fitTo(column.rememberedExtents, column.rows.size(), 0.0); }

double weightAt(const Column& column, size_t row) {
    return row < column.heightWeights.size() ? column.heightWeights[row] : 1.0;
}

std::optional<size_t> groupAt(const Column& column, size_t row) {
    for (size_t i = 0; i < column.tabGroups.size(); ++i)
        if (holds(column.tabGroups[i], row)) return i;
    return std::nullopt;
}

Unit unitAt(const Column& column, size_t row) {
    if (auto group = groupAt(column, row)) {
        const TabGroup& g = column.tabGroups[*group];
        // The end is cut to the existing rows but stays past the given row. That keeps the loop in
        // units moving forward even when a group's range and the rows disagree.
        size_t end = std::min<uint64_t>(g.firstRow + g.rowCount, column.rows.size());
        return Unit{static_cast<size_t>(g.firstRow), std::max(end, row + 1), group};
    }
    return Unit{row, row + 1, std::nullopt};
}

// Splits the column from top to bottom. Five rows with a group on rows 1 to 3 give the units [0,
// 1), [1, 4) and [4, 5).
std::vector<Unit> units(const Column& column) {
    std::vector<Unit> out;
    for (size_t row = 0; row < column.rows.size();) {
        Unit unit = unitAt(column, row);
        unit.first = row; // a group reached past its first row starts here
        out.push_back(unit);
        row = unit.end;
    }
    return out;
}

// Removes a row from the three parallel arrays and hands back its weight and remembered width, so
// the caller can carry them to another column. A row out of range changes no rows and returns the
// defaults. Groups left without rows are dropped, so indices into tabGroups taken before the call
// may no longer hold.
ErasedRow eraseRow(Column& column, size_t row) {
    ensureWeightCount(column);
    ensureRememberedExtentCount(column);
    if (row >= column.rows.size()) return {};
    ErasedRow erased{column.heightWeights[row], column.rememberedExtents[row]};
    column.rows.erase(column.rows.begin() + row);
    column.heightWeights.erase(column.heightWeights.begin() + row);
    column.rememberedExtents.erase(column.rememberedExtents.begin() + row);
    for (TabGroup& group : column.tabGroups) {
        if (row < group.firstRow) {
            --group.firstRow;
            if (group.selectedRow > 0) --group.selectedRow;
        } else if (holds(group, row)) {
            --group.rowCount;
            // When the selected tab goes, the one before it is selected; when it was the first
            // tab, the index stays and now names the next one. In a group on rows 2 to 4, erasing
            // selected row 3 selects row 2, while erasing selected row 2 leaves 2, the former row
            // 3.
            if (row < group.selectedRow || (row == group.selectedRow && group.selectedRow != group.firstRow))
                --group.selectedRow;
        }
    }
    std::erase_if(column.tabGroups, [](const TabGroup& group) { return group.rowCount == 0; });
    return erased;
}

// Without a target group, a row placed at a group's edge stays outside it and only a row strictly
// inside joins. With one, both edges of that group join as well. For a group on rows 1 and 2,
// inserting at 1 without a target moves the group to rows 2 and 3; with it as target, the group
// covers rows 1 to 3.
void insertRow(Column& column, size_t row, View* view, double weight, double remembered,
               std::optional<size_t> targetGroup) {
    ensureWeightCount(column);
    ensureRememberedExtentCount(column);
    row = std::min(row, column.rows.size());
    column.rows.insert(column.rows.begin() + row, view);
    column.heightWeights.insert(column.heightWeights.begin() + row, weight);
    column.rememberedExtents.insert(column.rememberedExtents.begin() + row, remembered);
    for (size_t i = 0; i < column.tabGroups.size(); ++i) {
        TabGroup& group = column.tabGroups[i];
        uint64_t end = group.firstRow + group.rowCount;
        bool target = targetGroup && *targetGroup == i;
        bool movesOn = target ? row < group.firstRow : group.firstRow >= row;
        bool grows = target ? (group.firstRow <= row && row <= end) : (group.firstRow < row && row < end);
        if (movesOn) {
            ++group.firstRow;
            ++group.selectedRow;
        } else if (grows) {
            ++group.rowCount;
            // Moving the index along with the rows behind the new one keeps the same window
            // selected.
            if (group.selectedRow >= row) ++group.selectedRow;
        }
    }
    if (auto group = groupAt(column, row)) {
        const TabGroup& g = column.tabGroups[*group];
        // A new tab takes the weight of another member in place of the one passed in. The group's
        // share is read from its first row, so a different weight there would resize the whole
        // unit.
        if (g.rowCount >= 2) {
            size_t source = row == g.firstRow ? row + 1 : static_cast<size_t>(g.firstRow);
            if (source < column.heightWeights.size()) column.heightWeights[row] = column.heightWeights[source];
        }
    }
}

// Brings the row at middle to first and keeps the order within both parts. The three arrays turn
// together, but tab groups are left alone, so the caller must adjust their ranges and selection.
void rotateRows(Column& column, size_t first, size_t middle, size_t last) {
    ensureWeightCount(column);
    ensureRememberedExtentCount(column);
    last = std::min(last, column.rows.size());
    if (first >= last || middle < first || middle > last) return;
    std::rotate(column.rows.begin() + first, column.rows.begin() + middle, column.rows.begin() + last);
    std::rotate(column.heightWeights.begin() + first, column.heightWeights.begin() + middle,
                column.heightWeights.begin() + last);
    std::rotate(column.rememberedExtents.begin() + first, column.rememberedExtents.begin() + middle,
                column.rememberedExtents.begin() + last);
}

// Writes the weight to the whole group, so its size stays the same whichever member later becomes
// the first row.
void setUnitWeight(Column& column, size_t row, double weight) {
    ensureWeightCount(column);
    size_t first = row, end = row + 1;
    if (auto group = groupAt(column, row)) {
        first = column.tabGroups[*group].firstRow;
        end = first + column.tabGroups[*group].rowCount;
    }
    end = std::min(end, column.heightWeights.size());
    for (size_t r = first; r < end; ++r) column.heightWeights[r] = weight;
}

// Counts a tab group once, through its first row, and a negative gap as zero. A top gap of 0.5, a
// single row of weight 1 and a two-tab group of weight 2 total 3.5. The floor keeps divisions by
// the result away from zero.
double columnTotalWeight(const Column& column) {
    double total = std::max(column.topGapWeight, 0.0) + std::max(column.bottomGapWeight, 0.0);
    for (const Unit& unit : units(column)) total += std::max(weightAt(column, unit.first), kMinWeight);
    return std::max(kMinWeight, total);
}

int32_t unitMinCross(const Column& column, size_t row, const Layout& layout, bool vertical) {
    if (row >= column.rows.size()) return 0;
    Unit unit = unitAt(column, row);
    int32_t largest = 0;
    for (size_t r = unit.first; r < unit.end && r < column.rows.size(); ++r) {
        const View* view = column.rows[r];
        if (!view) continue;
        auto constraints = layout.constraintsOf(view);
        // Cross means height for a horizontal strip and width for a vertical one. A window without
        // constraints counts as 1.
        int32_t minimum = !constraints ? 1 : (vertical ? constraints->minWidth : constraints->minHeight);
        largest = std::max(largest, minimum);
    }
    if (unit.group) {
        const TabGroup& group = column.tabGroups[*unit.group];
        TabBarPosition position = layout.config ? layout.config->tabBarPosition : TabBarPosition::Top;
        bool barAcrossRows = position == TabBarPosition::Top || position == TabBarPosition::Bottom;
        // The bar adds to the minimum only where it takes space along the cross axis: at the top
        // or bottom in a horizontal strip, at the other positions in a vertical one.
        if (barAcrossRows != vertical)
            largest = layout_math::saturate(int64_t{largest} + layout.tabBarReserve(group.rowCount, group.tabBar));
    }
    return largest;
}

bool columnFillsViewport(const Column& column, const Layout& layout) {
    if (!layout.constraints) return false;
    for (size_t row = 0; row < column.rows.size(); ++row) {
        const View* view = column.rows[row];
        if (!view) continue;
        // A hidden tab does not make the column fill the viewport; within a group only the
        // selected one counts.
        if (auto group = groupAt(column, row); group && column.tabGroups[*group].selectedRow != row) continue;
        LayoutConstraints c = layout.constraints(view);
        if (c.fullscreen || c.maximizedToEdges) return true;
    }
    return false;
}

} // namespace halvoren::scrolling
