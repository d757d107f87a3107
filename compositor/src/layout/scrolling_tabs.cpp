// Tab groups of the scrolling layout: runs of a column's rows shown as tabs,
// one unit of the column with one share of its height.

#include <algorithm>

#include "layout/scrolling_columns.hpp"
#include "layout/scrolling_layout.hpp"

namespace halvoren {

using namespace scrolling;

namespace {

// Turns runs of rows into tab groups and back, and selects, inserts and reorders tabs. Most
// operations first resolve a window to its column, row and group through placeOf and refuse with
// false when it is not in the layout. Groups hold row indexes, not windows, so every change of row
// order must also keep firstRow, rowCount and selectedRow in step. The groups stay sorted by first
// row and never overlap, which wellFormed checks for groups handed in from outside.
struct Place {
    Column* column = nullptr;
    size_t row = 0;
    std::optional<size_t> group;
};

Place placeOf(std::vector<Column>& columns, int index, int row) {
    if (index < 0 || row < 0) return {};
    Column& column = columns[index];
    return Place{&column, static_cast<size_t>(row), groupAt(column, static_cast<size_t>(row))};
}

// Groups in row order, apart, inside the rows, each selecting one of its rows.
bool wellFormed(const ColumnTabs& tabs, size_t rowCount) {
    uint64_t next = 0;
    for (const TabGroup& group : tabs) {
        // The count is compared with rowCount first, so the subtraction on the next line cannot
        // wrap below zero. In a column of 4 rows, a group of 2 starting at row 3 fails because 3 >
        // 4 - 2. A group may start right where the previous one ends.
        if (group.rowCount == 0 || group.firstRow < next || group.rowCount > rowCount ||
            group.firstRow > rowCount - group.rowCount)
            return false;
        if (group.selectedRow < group.firstRow || group.selectedRow >= group.firstRow + group.rowCount) return false;
        next = group.firstRow + group.rowCount;
    }
    return true;
}

} // namespace

// Tabbing takes in the whole run of ungrouped rows around the window, not just its own row. With
// rows 0 and 1 already grouped in a column of four, tabbing row 2 groups rows 2 and 3.
bool ScrollingLayout::setTabbed(const View* view, bool tabbed) {
    Place place = placeOf(columns_, columnOf(view), rowOf(view));
    if (!place.column) return false;
    Column& column = *place.column;
    ensureWeightCount(column);
    if (tabbed) {
        if (place.group) return false;
        size_t start = place.row, end = place.row + 1;
        while (start > 0 && !groupAt(column, start - 1)) --start;
        while (end < column.rows.size() && !groupAt(column, end)) ++end;
        double sum = 0.0;
        for (size_t r = start; r < end; ++r) sum += std::max(column.heightWeights[r], kMinWeight);
        // Inserting before the first group that starts later keeps the list in row order.
        auto at = std::find_if(column.tabGroups.begin(), column.tabGroups.end(),
                               [&](const TabGroup& g) { return g.firstRow > start; });
        column.tabGroups.insert(at, TabGroup{start, end - start, place.row, std::nullopt});
        // The group must be in the list by now for the row to count as part of that unit, which
        // takes the summed weight of its rows and so keeps their combined share of the height.
        setUnitWeight(column, place.row, sum);
        return true;
    }
    if (!place.group) return false;
    // A copy, because the erase below removes this element while its rows and count are still
    // needed.
    TabGroup group = column.tabGroups[*place.group];
    double weight = weightAt(column, group.firstRow);
    column.tabGroups.erase(column.tabGroups.begin() + static_cast<std::ptrdiff_t>(*place.group));
    // The unit's weight is split evenly: a group of three with weight 3 leaves three rows of
    // weight 1.
    double share = std::max(weight, kMinWeight) / static_cast<double>(group.rowCount);
    size_t end = std::min<size_t>(group.firstRow + group.rowCount, column.heightWeights.size());
    for (size_t r = group.firstRow; r < end; ++r) column.heightWeights[r] = share;
    return true;
}

bool ScrollingLayout::selectTab(const View* view) {
    Place place = placeOf(columns_, columnOf(view), rowOf(view));
    if (!place.column || !place.group) return false;
    TabGroup& group = place.column->tabGroups[*place.group];
    if (group.selectedRow == place.row) return false;
    group.selectedRow = place.row;
    return true;
}

bool ScrollingLayout::insertTab(View* view, int columnIndex, int row, const View* anchor) {
    if (!view || columnOf(view) >= 0 || !validColumn(columnIndex) || row < 0) return false;
    Column& column = columns_[columnIndex];
    const TabGroup* group = tabGroupOf(column, anchor);
    if (!group) return false;
    uint64_t at = static_cast<uint64_t>(row);
    // The row just past the group's end is accepted too, and appends the tab.
    if (at < group->firstRow || at > group->firstRow + group->rowCount) return false;
    size_t index = static_cast<size_t>(group - column.tabGroups.data());
    insertRow(column, at, view, 1.0, 0.0, index);
    return true;
}

bool ScrollingLayout::moveTab(const View* view, int step) {
    if (step != -1 && step != 1) return false;
    Place place = placeOf(columns_, columnOf(view), rowOf(view));
    if (!place.column || !place.group) return false;
    Column& column = *place.column;
    const TabGroup& group = column.tabGroups[*place.group];
    if (step < 0 && place.row == group.firstRow) return false;
    if (step > 0 && place.row + 1 >= group.firstRow + group.rowCount) return false;
    // A step of -1 wraps in unsigned arithmetic and still lands on the row above; the check
    // against firstRow has already ruled out row 0.
    size_t target = place.row + step;
    if (target >= column.rows.size()) return false;
    ensureWeightCount(column);
    ensureRememberedExtentCount(column);
    // Rows, weights and remembered extents are parallel lists, so all three swap together, after
    // being brought to the same length.
    std::swap(column.rows[place.row], column.rows[target]);
    std::swap(column.heightWeights[place.row], column.heightWeights[target]);
    std::swap(column.rememberedExtents[place.row], column.rememberedExtents[target]);
    for (TabGroup& g : column.tabGroups) {
        bool holdsBoth = place.row >= g.firstRow && place.row < g.firstRow + g.rowCount && target >= g.firstRow &&
                         target < g.firstRow + g.rowCount;
        if (!holdsBoth) continue;
        // The selection follows its window: with row 2 selected, moving that tab down leaves row 3
        // selected.
        if (g.selectedRow == place.row)
            g.selectedRow = target;
        else if (g.selectedRow == target)
            g.selectedRow = place.row;
    }
    return true;
}

bool ScrollingLayout::setTabBar(const View* view, std::optional<bool> shown) {
    Place place = placeOf(columns_, columnOf(view), rowOf(view));
    if (!place.column || !place.group) return false;
    TabGroup& group = place.column->tabGroups[*place.group];
    // The bar's state as it stands now, with the group's own choice and the configuration taken
    // into account. Without a value from the caller the new state is its opposite.
    bool before = config ? tabBarShown(*config, group.rowCount, group.tabBar) : group.tabBar.value_or(false);
    bool value = shown ? *shown : !before;
    // Stored even when nothing visible changes, so the group has its own explicit choice from here
    // on. The result only tells whether the bar's state changed.
    group.tabBar = value;
    return before != value;
}

// For a group at row 1 with three rows and row 1 selected, the new tab goes to row 2 after the
// active one, or to row 4 at the end.
uint64_t ScrollingLayout::newTabRow(const TabGroup& group) const {
    if (config && config->newTabPosition == NewTabPosition::AfterActive) return group.selectedRow + 1;
    return group.firstRow + group.rowCount;
}

// A window joining at the bottom enters the last row's group if there is one; otherwise it becomes
// an ungrouped row below the rest.
std::pair<uint64_t, std::optional<size_t>> ScrollingLayout::joinPoint(const Column& column) const {
    if (!column.rows.empty()) {
        if (auto group = groupAt(column, column.rows.size() - 1)) return {newTabRow(column.tabGroups[*group]), group};
    }
    return {column.rows.size(), std::nullopt};
}

bool ScrollingLayout::adoptTabs(int columnIndex, const ColumnTabs& tabs) {
    if (!validColumn(columnIndex)) return false;
    Column& column = columns_[columnIndex];
    // Checked before anything is replaced, so a rejected list leaves the column's groups
    // untouched.
    if (!wellFormed(tabs, column.rows.size())) return false;
    column.tabGroups = tabs;
    return true;
}

} // namespace halvoren
