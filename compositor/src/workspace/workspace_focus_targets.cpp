// Where keyboard navigation takes focus on a workspace: along the strip and
// within a column of the column layouts, between floating windows by their
// positions on a stacking workspace, and through every window in order.

#include <algorithm>
#include <limits>

#include "layout/scrolling_layout.hpp"
#include "server/server.hpp"
#include "view/view_registry.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {

// Finds the window that directional or cyclic focus should land on and hands it back; none of
// these methods moves focus, and null means there is no target. focusAdjacent and focusVertical
// flush pending arrangement, then split by mode: stacking compares window positions, while the
// column layouts go along the strip or within a column. A vertically scrolling strip swaps those
// two axes, which is why both entry points ask here first. The column results then pass through
// preferRecentPeer, which may replace the candidate with one of its peers.
bool Workspace::scrollingVertical() const {
    const ScrollingLayout* scrolling = scrollingLayout();
    return scrolling && scrolling->vertical();
}

// The layout names the views that would serve equally well as the candidate. With several, the
// first one met in the registry's entry order wins, provided it is mapped and placed on this
// workspace; if none qualifies the candidate stands.
View* Workspace::preferRecentPeer(View* candidate) const {
    if (!candidate) return candidate;
    const std::vector<View*> peers = layout->focusPeers(focused, candidate);
    if (peers.size() == 1) return peers.front();
    if (peers.empty()) return candidate;
    for (const auto& entry : group->server.views->entries()) {
        View* view = entry.get();
        if (!ViewRegistry::isPlacementRoot(entry) || !view->mapped || view->placementRoot()->workspace != this)
            continue;
        if (std::find(peers.begin(), peers.end(), view) != peers.end()) return view;
    }
    return candidate;
}

View* Workspace::floatingFocusTarget(bool horizontal, int direction) const {
    if (!focused || direction == 0) return nullptr;
    std::vector<LayoutTarget> candidates;
    for (View* view : floatingOrder) {
        if (!view->mapped || view->withdrawn() || view->placementRoot()->pinned() || view->inFullscreen()) continue;
        const wlr_box geometry = view->geometryBox();
        candidates.push_back({view, {view->layoutX(), view->layoutY(), geometry.width, geometry.height}});
    }
    // The layout helper has first say. The centre-distance search below runs only when it finds no
    // neighbour.
    if (View* neighbour = directionalNeighbor(candidates, focused, horizontal, direction)) return neighbour;
    auto self = std::find_if(candidates.begin(), candidates.end(),
                             [&](const LayoutTarget& target) { return target.view == focused; });
    // The focused view may have been filtered out above or may not float at all; without its box
    // there is nothing to measure from.
    if (self == candidates.end()) return nullptr;
    auto centre = [](const wlr_box& box, bool alongX) {
        return alongX ? box.x + box.width / 2.0 : box.y + box.height / 2.0;
    };
    View* best = nullptr;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (const LayoutTarget& target : candidates) {
        if (target.view == focused) continue;
        const double along = centre(target.box, horizontal) - centre(self->box, horizontal);
        const double across = centre(target.box, !horizontal) - centre(self->box, !horizontal);
        // Keeps only windows whose centre lies strictly on the requested side. From centre
        // (100,100) going right, a window at (300,100) scores 40000 and one at (150,250) scores
        // 2500 + 22500 = 25000, so the second wins. On a tie the earlier one in floatingOrder
        // stays.
        if (direction * along <= 0) continue;
        const double distance = along * along + across * across;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = target.view;
        }
    }
    return best;
}

View* Workspace::focusFirstColumn() const {
    const auto& columns = layout->columns();
    return columns.empty() ? nullptr : columnEntry(columns.front());
}

View* Workspace::focusLastColumn() const {
    const auto& columns = layout->columns();
    return columns.empty() ? nullptr : columnEntry(columns.back());
}

View* Workspace::cycleFocusTarget(int step) const {
    std::vector<View*> order;
    for (const Column& column : layout->columns()) order.insert(order.end(), column.rows.begin(), column.rows.end());
    for (View* view : floatingOrder)
        if (!view->withdrawn()) order.push_back(view);
    if (order.size() < 2) return nullptr;
    const auto count = static_cast<long>(order.size());
    auto at = std::find(order.begin(), order.end(), focused);
    // With focus outside the list, stepping forward enters at the front and stepping backward at
    // the back.
    if (at == order.end()) return step <= 0 ? order.back() : order.front();
    const long index = at - order.begin();
    // Adding count keeps the remainder from going negative: with 3 windows, index 0 and step -4,
    // this is (0 - 1 + 3) % 3 = 2, the last window.
    return order[static_cast<size_t>(((index + step % count) + count) % count)];
}

View* Workspace::focusAlongStrip(int direction) const {
    // A handled answer is final even when its view is null, so the column lookup must not run
    // after it.
    if (const LeafFocus leaf = layout->focusHorizontalLeaf(focused, direction); leaf.handled) return leaf.view;
    const auto& columns = layout->columns();
    const int column = layout->columnOf(focused);
    const int target = column + (direction < 0 ? -1 : 1);
    // The column check matters on its own: an unknown focus gives -1, and a forward step would
    // turn that into the valid index 0.
    if (column < 0 || target < 0 || static_cast<size_t>(target) >= columns.size()) return nullptr;
    return columnEntry(columns[static_cast<size_t>(target)]);
}

View* Workspace::focusWithinLane(int direction) const {
    if (const LeafFocus leaf = layout->focusVerticalLeaf(focused, direction); leaf.handled) return leaf.view;
    const int columnIndex = layout->columnOf(focused);
    const int row = layout->rowOf(focused);
    if (columnIndex < 0 || row < 0) return nullptr;
    const Column& column = layout->columns()[static_cast<size_t>(columnIndex)];
    const TabGroup* tabs = tabGroupOf(column, focused);
    if (direction > 0) {
        // A tab group counts as one unit, so the step leaves it whole: with firstRow 1 and
        // rowCount 3, down asks for row 4 and up for row 0, whichever tab is focused.
        const size_t next = tabs ? tabs->firstRow + tabs->rowCount : static_cast<size_t>(row) + 1;
        return unitEntry(column, next);
    }
    if (direction == 0) return nullptr;
    const size_t start = tabs ? tabs->firstRow : static_cast<size_t>(row);
    return start > 0 ? unitEntry(column, start - 1) : nullptr;
}

View* Workspace::focusAdjacent(int direction) {
    flushArrange();
    if (mode == LayoutMode::Stacking) return floatingFocusTarget(true, direction);
    if (scrollingVertical()) return preferRecentPeer(focusWithinLane(direction));
    return preferRecentPeer(focusAlongStrip(direction));
}

View* Workspace::focusVertical(int direction) {
    flushArrange();
    if (mode == LayoutMode::Stacking) return floatingFocusTarget(false, direction);
    if (scrollingVertical()) return preferRecentPeer(focusAlongStrip(direction));
    return preferRecentPeer(focusWithinLane(direction));
}

} // namespace halvoren
