// Tabs of the master-stack layout: a whole area is either stacked or one
// tab group, and the selection stays on its window as rows come and go.

#include <algorithm>

#include "layout/master_stack_layout.hpp"

namespace halvoren {

// Selects the window's row before comparing modes, so an area that turns into a tab group opens on
// this window. Returns true only when the mode changes.
bool MasterStackLayout::setTabbed(const View* view, bool tabbed) {
    Area* area = areaOf(view);
    if (!area) return false;
    area->selectedRow = std::min<uint64_t>(static_cast<uint64_t>(rowInArea(*area, view)), area->rows.size() - 1);
    if (area->tabbed == tabbed) return false;
    area->tabbed = tabbed;
    rebuildColumns();
    return true;
}

// A stacked area records the row too, but returns false because it has no shown tab to change.
bool MasterStackLayout::selectTab(const View* view) {
    Area* area = areaOf(view);
    if (!area) return false;
    const auto row = static_cast<uint64_t>(rowInArea(*area, view));
    if (area->selectedRow == row) return false;
    area->selectedRow = row;
    // Only the shown member changes, not the geometry.
    const bool stale = targetsStale_;
    rebuildColumns();
    targetsStale_ = stale;
    return area->tabbed;
}

bool MasterStackLayout::insertTab(View* view, int column, int row, const View* anchor) {
    // The anchor must sit in the same tabbed area. A row equal to the row count is accepted and
    // appends the tab.
    const Area* area = visualArea(column);
    if (!view || !area || !area->tabbed || areaOf(anchor) != area || row < 0 ||
        static_cast<size_t>(row) > area->rows.size())
        return false;
    insertViewIntoColumn(view, column, row);
    return true;
}

bool MasterStackLayout::moveTab(const View* view, int step) {
    Area* area = areaOf(view);
    if (!area || !area->tabbed || (step != -1 && step != 1)) return false;
    const int64_t row = rowInArea(*area, view);
    // There is no wrap-around: with three tabs, stepping on from row 2 gives target 3 and is
    // refused.
    const int64_t target = row + step;
    if (target < 0 || target >= static_cast<int64_t>(area->rows.size())) return false;
    swapRows(*area, static_cast<size_t>(row), static_cast<size_t>(target), true);
    rebuildColumns();
    return true;
}

bool MasterStackLayout::setTabBar(const View* view, std::optional<bool> shown) {
    Area* area = areaOf(view);
    if (!area || !area->tabbed || !config) return false;
    // This is the visibility before the change. Asking for a bar that is already visible still
    // stores the choice but returns false, while no value flips what is visible now.
    const bool visible = tabBarShown(*config, area->rows.size(), area->tabBar);
    bool changed = true;
    if (shown) {
        area->tabBar = *shown;
        changed = visible != *shown;
    } else {
        area->tabBar = !visible;
    }
    rebuildColumns();
    return changed;
}

} // namespace halvoren
