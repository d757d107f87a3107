// Named scrolling columns: finding and joining the column a window's rules
// name, the size a window will get there, and re-seating a window whose
// rule names another column later.

#include "workspace/named_columns.hpp"

#include <algorithm>

#include "app/logger.hpp"
#include "layout/scrolling_layout.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"

namespace halvoren {
namespace {

// The layout itself is the only record of where names live: a lookup scans its columns for another
// window carrying the name and yields a column and row, and the join inserts the window there.
// That placement holds plain indices, valid only until a window enters or leaves the layout. A
// rule change therefore looks up once to choose between joining and leaving, detaches the window,
// and looks up again before it inserts.
constexpr Logger kLog{"workspace"};

// The window itself never counts, so the sole holder of a name finds no column to join.
bool carriesName(const View* other, const View* view, std::string_view name) {
    return other && other != view && other->openingColumnName() && *other->openingColumnName() == name;
}

// The tab group holding the row; null when there is none.
const TabGroup* groupAtRow(const Column& column, size_t row) {
    for (const TabGroup& group : column.tabGroups)
        if (row >= group.firstRow && row < group.firstRow + group.rowCount) return &group;
    return nullptr;
}

} // namespace

std::optional<NamedScrollingColumnPlacement> namedScrollingColumnPlacement(const ScrollingLayout& layout,
                                                                           const View* view, std::string_view name,
                                                                           std::optional<int32_t> order) {
    if (name.empty()) return std::nullopt;
    const std::vector<Column>& columns = layout.columns();
    // When several columns hold the name, the first one in strip order wins.
    for (size_t c = 0; c < columns.size(); ++c) {
        const std::vector<View*>& rows = columns[c].rows;
        if (std::none_of(rows.begin(), rows.end(), [&](const View* other) { return carriesName(other, view, name); }))
            continue;
        int row = static_cast<int>(rows.size());
        if (order)
            for (size_t r = 0; r < rows.size(); ++r) {
                const View* other = rows[r];
                // Equal orders do not stop the scan, which keeps arrival order. With rows ordered
                // 1, 3 and none, a new order 2 takes row 1 and a new order 3 takes row 2. Rows
                // without the name are passed over.
                if (carriesName(other, view, name) &&
                    (!other->openingColumnOrder() || *other->openingColumnOrder() > *order)) {
                    row = static_cast<int>(r);
                    break;
                }
            }
        return NamedScrollingColumnPlacement{c, row};
    }
    return std::nullopt;
}

void joinNamedScrollingColumn(ScrollingLayout& layout, View* view, const NamedScrollingColumnPlacement& placement) {
    const int column = static_cast<int>(placement.column);
    if (placement.column < layout.columns().size()) {
        const Column& target = layout.columns()[placement.column];
        const size_t row = static_cast<size_t>(std::max(placement.row, 0));
        const TabGroup* group = groupAtRow(target, row);
        // A row just past a group still joins it: with a group on rows 0 and 1, row 2 lies in
        // none, but row 1 does.
        if (!group && row > 0) group = groupAtRow(target, row - 1);
        // selectedRow indexes the column's rows, not the group's. If the tab insertion is refused,
        // the plain insertion below still seats the window.
        if (group && group->selectedRow < target.rows.size() &&
            layout.insertTab(view, column, placement.row, target.rows[group->selectedRow]))
            return;
    }
    layout.insertViewIntoColumn(view, column, placement.row);
}

std::optional<LayoutSize> Workspace::initialNamedScrollingColumnSize(View* view, const wlr_box& area,
                                                                     std::string_view name,
                                                                     std::optional<int32_t> order,
                                                                     bool maximized) const {
    if (!scrollingLayout() || !view) return std::nullopt;
    const std::optional<PreviewTile> tile = previewAttachedTile(view, area, name, order, maximized);
    // A window that would open its own column gets no size from here.
    if (!tile || !tile->joined) return std::nullopt;
    return tile->size;
}

void Workspace::applyNamedScrollingColumnRule(View* view, std::optional<double> widthFraction,
                                              std::optional<int> widthPixels, NamedScrollingColumnChange change) {
    ScrollingLayout* scrolling = scrollingLayout();
    if (!view || !view->mapped || !view->tiled || !scrolling || !view->openingColumnName()) return;
    const std::string name = *view->openingColumnName();
    const std::optional<int32_t> order = view->openingColumnOrder();
    const std::optional<NamedScrollingColumnPlacement> placement =
        namedScrollingColumnPlacement(*scrolling, view, name, order);
    if (change == NamedScrollingColumnChange::Changed) view->changeNamedColumn(placement.has_value());
    const int column = layout->columnOf(view);
    // An unchanged name only re-sorts the window within the column it is already in; one sitting
    // elsewhere stays there.
    if (change == NamedScrollingColumnChange::Same && (!placement || column != static_cast<int>(placement->column)))
        return;
    if (placement) {
        // Re-join: out of its place and into the column at its order.
        detachFromLayout(view);
        // The first placement counted the window's own row: leaving row 0 of three, an unordered
        // window had row 3 and now gets row 2.
        if (const auto again = namedScrollingColumnPlacement(*scrolling, view, name, order)) {
            joinNamedScrollingColumn(*scrolling, view, *again);
        } else {
            // The column is -1 for a window that was not in the layout, and the detach may have
            // left fewer columns, hence the clamp.
            scrolling->insertView(view, std::clamp(column, 0, static_cast<int>(scrolling->columns().size())));
            kLog.error("named scrolling column '{}' disappeared while moving a view", name);
        }
    } else {
        // Leave: a column of its own right after the one it was in.
        if (column < 0 || scrolling->columns()[column].rows.size() < 2) return;
        // At least one other row stays behind, so the old column keeps its index and column + 1 is
        // right after it.
        detachFromLayout(view);
        scrolling->insertView(view, column + 1);
        const int own = layout->columnOf(view);
        // Pixels win over a fraction when both are given.
        if (widthPixels)
            scrolling->setWidthFromPixels(own, scrollViewportExtent(), *widthPixels);
        else if (widthFraction)
            scrolling->setWidthFraction(own, *widthFraction);
    }
    // The index is read afresh after the move. Full width is a toggle, so a column that already
    // has it must be skipped or it would lose it.
    const int now = layout->columnOf(view);
    if (now >= 0 && view->scheduledMaximized() && !view->maximizedToEdges && !layout->isFullWidth(now))
        layout->toggleFullWidth(now);
    // The scroll is brought back into the strip's new range before the focused column is shown.
    clampScrollToRange();
    ensureFocusedVisible();
    markArrange(true);
}

} // namespace halvoren
