// The operations keyboard actions run on a workspace's focused window:
// sizing it, moving and swapping it, joining and leaving columns, column
// order, tabs, and keeping the strip's viewport on the focused column.

#include <algorithm>

#include "layout/dwindle_layout.hpp"
#include "layout/master_stack_layout.hpp"
#include "layout/scrolling_layout.hpp"
#include "output/output.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

// Slack for deciding whether a row's height really changed, so that rounding in the layout does
// not count as growth or shrinkage.
constexpr double kPresetTolerance = 0.0001;
// Lower bound, as a fraction of the available extent, for the sizes clamped here: no step or
// request shrinks a floating window below a tenth.
constexpr double kMinExtentFraction = 0.1;

// Compares for equality, not by bit test, so a corner such as left plus top is neither horizontal
// nor vertical and resizeFocusedEdge refuses it.
bool horizontalEdges(uint32_t edges) { return edges == WLR_EDGE_LEFT || edges == WLR_EDGE_RIGHT; }
bool verticalEdges(uint32_t edges) { return edges == WLR_EDGE_TOP || edges == WLR_EDGE_BOTTOM; }

// A floating window's width (or height) fraction of its usable area moved by delta.
bool modifyFocusedFloating(View& view, bool horizontal, double delta) {
    const std::optional<double> fraction = view.floatingFraction(horizontal);
    if (!fraction) return false;
    // The sum is clamped, not rejected: 0.95 plus 0.1 gives 1.0, and 0.15 minus 0.1 gives 0.1. The
    // other dimension is passed as nullopt, so only one is requested.
    const double next = std::clamp(*fraction + delta, kMinExtentFraction, 1.0);
    return horizontal ? view.resizeFloatingFractions(next, std::nullopt)
                      : view.resizeFloatingFractions(std::nullopt, next);
}

} // namespace

// Sizes ----------------------------------------------------------------------

// A size given to a tile that covers the output to its edges gives the tile
// back its place in the layout first.
void Workspace::endFocusedEdgesMaximize() {
    if (focused && focused->tiled && focused->maximizedToEdges)
        focused->setMaximizedToEdges(false, View::Transition::Animated);
}

// A floating window is clamped here, while a tile's fraction goes to the layout as given and the
// layout may refuse it. The maximized state is cleared only after the layout accepts, so a refused
// width leaves that flag alone.
bool Workspace::setFocusedWidth(double fraction) {
    endFocusedEdgesMaximize();
    if (focused && !focused->tiled)
        return focused->resizeFloatingFractions(std::clamp(fraction, kMinExtentFraction, 1.0), std::nullopt);
    if (!focused) return false;
    const int column = layout->columnOf(focused);
    if (column < 0 || !layout->setWidthFraction(column, fraction)) return false;
    focused->setMaximizedState(false);
    reevaluateFocusedColumn();
    markArrange(true);
    return true;
}

bool Workspace::modifyFocusedWidth(double delta) {
    endFocusedEdgesMaximize();
    if (focused && !focused->tiled) return modifyFocusedFloating(*focused, true, delta);
    if (!focused) return false;
    const int column = layout->columnOf(focused);
    if (column < 0) return false;
    // The upper bound comes from the layout because a column's limit is the layout's own, unlike
    // the fixed 1.0 used for heights and floating windows.
    const double next =
        std::clamp(layout->widthFraction(column) + delta, kMinExtentFraction, layout->maxExtentFraction());
    return setFocusedWidth(next);
}

bool Workspace::cycleFocusedWidth(int step) {
    endFocusedEdgesMaximize();
    if (focused && !focused->tiled) return focused->cycleFloatingExtent(true, config.extentPresets, step);
    if (!focused) return false;
    const int column = layout->columnOf(focused);
    if (column < 0 || !layout->cycleWidth(column, step)) return false;
    focused->setMaximizedState(false);
    reevaluateFocusedColumn();
    markArrange(true);
    return true;
}

// Height belongs to the window's row, not to its column, so the layout is addressed by view.
// Afterwards it is enough to keep the window visible, whereas the width operations reevaluate the
// column in the viewport.
bool Workspace::setFocusedHeight(double fraction) {
    endFocusedEdgesMaximize();
    if (focused && !focused->tiled)
        return focused->resizeFloatingFractions(std::nullopt, std::clamp(fraction, kMinExtentFraction, 1.0));
    if (!focused || layout->columnOf(focused) < 0) return false;
    if (!layout->setHeightFraction(focused, fraction)) return false;
    focused->setMaximizedState(false);
    ensureFocusedVisible();
    markArrange(true);
    return true;
}

bool Workspace::modifyFocusedHeight(double delta) {
    endFocusedEdgesMaximize();
    if (focused && !focused->tiled) return modifyFocusedFloating(*focused, false, delta);
    if (!focused || layout->columnOf(focused) < 0) return false;
    return setFocusedHeight(std::clamp(layout->heightFraction(focused) + delta, kMinExtentFraction, 1.0));
}

bool Workspace::cycleFocusedHeight(int step) {
    endFocusedEdgesMaximize();
    if (focused && !focused->tiled) return focused->cycleFloatingExtent(false, config.extentPresets, step);
    if (!focused || layout->columnOf(focused) < 0) return false;
    const std::vector<double>& presets = config.extentPresets;
    const double current = layout->heightFraction(focused);
    const double target = steppedPreset(presets, current, step);
    if (!layout->setHeightFraction(focused, target)) return false;
    // Read back because the layout can accept a height without reaching it. With presets 0.33, 0.5
    // and 0.67, a row at 0.5 aiming for 0.67 that still measures 0.5 is given 0.33 instead.
    // Stepping down wraps to the last preset in the same way.
    const double reached = layout->heightFraction(focused);
    if (!presets.empty()) {
        // A layout that cannot grow or shrink the row any further wraps.
        if (step >= 0 && target > current && !(reached > current + kPresetTolerance))
            layout->setHeightFraction(focused, presets.front());
        else if (step < 0 && target < current && !(reached < current - kPresetTolerance))
            layout->setHeightFraction(focused, presets.back());
    }
    focused->setMaximizedState(false);
    ensureFocusedVisible();
    markArrange(true);
    return true;
}

// A tiled column toggles its full width and the window's maximized state
// follows the column; a floating window toggles its own maximize, except
// while it is fullscreen.
bool Workspace::toggleFocusedFullWidth() {
    endFocusedEdgesMaximize();
    if (!focused || !focused->mapped) return false;
    if (!focused->tiled) {
        if (focused->scheduledFullscreen()) return false;
        focused->toggleMaximized();
        return true;
    }
    const int column = layout->columnOf(focused);
    if (column < 0) return false;
    layout->toggleFullWidth(column);
    // Taken from the layout after the toggle, not computed here, so the window's flag cannot
    // disagree with the column.
    focused->setMaximizedState(layout->isFullWidth(column));
    reevaluateFocusedColumn();
    markArrange(true);
    return true;
}

// Moves one edge by a fraction of the tiled area through a resize grab that lives only for this
// call. A floating window handles the edge itself and never reaches the layout.
bool Workspace::resizeFocusedEdge(uint32_t edges, double delta) {
    if (!horizontalEdges(edges) && !verticalEdges(edges)) return false;
    endFocusedEdgesMaximize();
    if (focused && !focused->tiled) return focused->resizeFloatingEdge(edges, delta);
    if (!focused || layout->columnOf(focused) < 0) return false;
    // The layout reduces the request to the edges it can move for this window; zero means none is
    // left and nothing changes.
    const uint32_t sanitized = layout->sanitizeResizeEdges(focused, edges);
    if (sanitized == 0) return false;
    const wlr_box area = tiledArea();
    std::unique_ptr<ResizeGrab> grab = layout->beginResize(focused, sanitized, area);
    if (!grab) return false;
    const bool horizontal = horizontalEdges(edges);
    // Turns the fraction into layout units: 0.1 of an area 1920 wide is 192. For a left or top
    // edge the sign flips to -192, because outward there means towards smaller coordinates.
    double amount = delta * (horizontal ? area.width : area.height);
    if (sanitized & (WLR_EDGE_LEFT | WLR_EDGE_TOP)) amount = -amount;
    grab->applyDelta(horizontal ? amount : 0.0, horizontal ? 0.0 : amount, area);
    focused->setMaximizedState(false);
    reevaluateFocusedColumn();
    markArrange(true);
    return true;
}

// Moves ----------------------------------------------------------------------

bool Workspace::swapFocusedInCycle(int step) {
    std::vector<View*> order;
    // Flattens the columns, first to last and each from its first row to its last, into one ring
    // of windows. A focused window that is not in a column is not found in it, and the call fails.
    for (const Column& column : layout->columns()) order.insert(order.end(), column.rows.begin(), column.rows.end());
    if (order.size() < 2 || !focused) return false;
    auto at = std::find(order.begin(), order.end(), focused);
    if (at == order.end()) return false;
    const auto count = static_cast<long>(order.size());
    const long index = at - order.begin();
    // The remainder of a negative step is negative in C++, hence the added count: with three
    // windows, index 0 and step -1 the result is 2. A step that is a multiple of the count lands
    // on the window itself and is refused below.
    View* other = order[static_cast<size_t>(((index + step % count) + count) % count)];
    if (other == focused || !layout->swapViews(focused, other)) return false;
    markArrange(true);
    ensureFocusedVisible();
    return true;
}

bool Workspace::swapFocusedInDirection(bool horizontal, int direction) {
    // Pending arrangement is carried out first because the neighbour is chosen by comparing target
    // boxes, which would otherwise describe the layout before the latest change.
    flushArrange();
    if (!focused) return false;
    std::vector<LayoutTarget> candidates;
    // Windows behind another tab are left out, so a swap cannot pick one that is not showing.
    for (const Column& column : layout->columns())
        for (View* view : column.rows)
            if (!hiddenTab(column, view)) candidates.push_back({view, layout->targetBox(view)});
    View* neighbour = directionalNeighbor(candidates, focused, horizontal, direction);
    if (!neighbour || !layout->swapViews(focused, neighbour)) return false;
    markArrange(true);
    ensureFocusedVisible();
    return true;
}

bool Workspace::consumeFocused(int direction) {
    flushArrange();
    if (!focused || !layout->consume(focused, direction)) return false;
    ensureFocusedVisible();
    markArrange(true);
    return true;
}

bool Workspace::consumeFromFocused(int direction) {
    if (!focused || mode == LayoutMode::Dwindle || !layout->consumeFrom(focused, direction)) return false;
    ensureFocusedVisible();
    markArrange(true);
    return true;
}

bool Workspace::expelFocused(int direction) {
    if (!focused || !layout->expel(focused, direction)) return false;
    ensureFocusedVisible();
    markArrange(true);
    return true;
}

bool Workspace::moveWithinLane(int direction) {
    flushArrange();
    if (!focused || !layout->moveViewVertical(focused, direction)) return false;
    markArrange(true);
    return true;
}

// Moves the whole column of the focused window to the position of the column that focus would
// reach in this direction. If either window is in no column, nothing moves.
bool Workspace::moveLaneAlongStrip(int direction) {
    const View* target = focusAlongStrip(direction);
    const int from = layout->columnOf(focused);
    const int to = layout->columnOf(target);
    if (from < 0 || to < 0) return false;
    layout->moveColumn(from, to);
    // The old index is handed over because the focused column already has its new one, and the
    // viewport needs both to follow the move.
    revealMovedFocusedColumn(from);
    markArrange(true);
    return true;
}

// Sideways movement depends on the layout: a vertical strip moves the window within its lane,
// dwindle moves it in its own structure, and the rest try to expel it from its column. Only when
// that fails is it joined to a neighbouring column.
bool Workspace::moveFocusedHorizontal(int direction) {
    // Floating windows move to the margins with the floating geometry.
    if (focused && !focused->tiled) return focused->moveFloatingToEdge(direction < 0 ? WLR_EDGE_LEFT : WLR_EDGE_RIGHT);
    if (scrollingVertical()) return moveWithinLane(direction);
    if (DwindleLayout* dwindle = dwindleLayout()) {
        flushArrange();
        if (!focused || !dwindle->moveView(focused, true, direction)) return false;
        markArrange(true);
        return true;
    }
    return expelFocused(direction) || consumeFocused(direction);
}

bool Workspace::moveFocusedColumn(int direction) {
    // Dwindle has no separate column move, so the window itself is moved. Floating windows are
    // refused here, as moveFocusedHorizontal would push them to a margin.
    if (mode == LayoutMode::Dwindle) return focused && !focused->tiled ? false : moveFocusedHorizontal(direction);
    return scrollingVertical() ? moveWithinLane(direction) : moveLaneAlongStrip(direction);
}

bool Workspace::moveFocusedVertical(int direction) {
    if (focused && !focused->tiled) return focused->moveFloatingToEdge(direction < 0 ? WLR_EDGE_TOP : WLR_EDGE_BOTTOM);
    // Mirror of the horizontal case: on a vertical strip, up and down run along the strip and move
    // whole lanes; otherwise they reorder windows inside a column.
    return scrollingVertical() ? moveLaneAlongStrip(direction) : moveWithinLane(direction);
}

bool Workspace::moveFocusedColumnFirst() {
    const int column = layout->columnOf(focused);
    // Covers two cases at once: -1 for a window in no column, and 0 for a column that is already
    // first.
    if (column <= 0) return false;
    layout->moveColumn(column, 0);
    revealMovedFocusedColumn(column);
    markArrange(true);
    return true;
}

bool Workspace::moveFocusedColumnLast() {
    const int column = layout->columnOf(focused);
    // This is -1 when there are no columns.
    const int last = static_cast<int>(layout->columns().size()) - 1;
    if (column < 0 || column >= last) return false;
    layout->moveColumn(column, last);
    revealMovedFocusedColumn(column);
    markArrange(true);
    return true;
}

// Tabs and layout options -----------------------------------------------------

bool Workspace::moveFocusedTab(int delta) {
    TabbedContainers* tabs = layout->tabbedContainers();
    if (!tabs || !focused || !focused->tiled || !tabs->moveTab(focused, delta)) return false;
    markArrange(true);
    return true;
}

bool Workspace::setFocusedTabBar(std::optional<bool> shown) {
    TabbedContainers* tabs = layout->tabbedContainers();
    if (!tabs || !focused || !focused->tiled || !tabs->setTabBar(focused, shown)) return false;
    markArrange(true);
    return true;
}

bool Workspace::setFocusedColumnTabbed(std::optional<bool> tabbed) {
    TabbedContainers* tabs = layout->tabbedContainers();
    if (!tabs || !focused || !focused->tiled) return false;
    const int column = layout->columnOf(focused);
    if (column < 0) return false;
    // Without an explicit value the call toggles: a window outside a tab group gets true, one
    // inside gets false. The column index was checked above, since a negative one would become a
    // huge index after the cast.
    const bool value = tabbed.value_or(!tabGroupOf(layout->columns()[static_cast<size_t>(column)], focused));
    if (!tabs->setTabbed(focused, value)) return false;
    reevaluateFocusedColumn();
    markArrange(true);
    return true;
}

// The master count and the split orientation belong to the master-stack and
// dwindle layouts; the others have nothing to change.
bool Workspace::increaseMasterCount() {
    // The pointer is null unless the master-stack layout is in use, so under other layouts the
    // action reports false and requests no arrangement.
    MasterStackLayout* master = masterStackLayout();
    if (!master || !master->promoteFromStack()) return false;
    markArrange(true);
    return true;
}

bool Workspace::decreaseMasterCount() {
    MasterStackLayout* master = masterStackLayout();
    if (!master || !master->demoteToStack()) return false;
    markArrange(true);
    return true;
}

bool Workspace::toggleDwindleSplit() {
    DwindleLayout* dwindle = dwindleLayout();
    if (!dwindle || !focused || !focused->tiled || !dwindle->toggleSplit(focused)) return false;
    markArrange(true);
    return true;
}

bool Workspace::centerFocusedColumn() {
    ScrollingLayout* scrolling = scrollingLayout();
    if (!scrolling || !focused || !group->output.wlrOutput) return false;
    if (!scrolling->centerColumn(layout->columnOf(focused), scrollViewportExtent())) return false;
    markArrange(true);
    return true;
}

// Viewport -------------------------------------------------------------------

void Workspace::reevaluateFocusedColumn() {
    ScrollingLayout* scrolling = scrollingLayout();
    if (!scrolling || !focused || !group->output.wlrOutput) return;
    scrolling->reevaluateColumn(layout->columnOf(focused), scrollViewportExtent());
}

void Workspace::revealMovedFocusedColumn(int fromColumn) {
    ScrollingLayout* scrolling = scrollingLayout();
    if (!scrolling || !focused || !group->output.wlrOutput) return;
    scrolling->activateColumn(layout->columnOf(focused), scrollViewportExtent(), fromColumn);
}

void Workspace::snapVisible(const View* view) {
    ScrollingLayout* scrolling = scrollingLayout();
    if (!scrolling || !view || !group->output.wlrOutput) return;
    scrolling->snapVisible(layout->columnOf(view), scrollViewportExtent());
}

// Only computes the amount and leaves the viewport where it is, unlike snapVisible. The result is
// 0.0 as well when there is no scrolling layout, view or output.
double Workspace::scrollFractionToReveal(const View* view) const {
    const ScrollingLayout* scrolling = scrollingLayout();
    if (!scrolling || !view || !group->output.wlrOutput) return 0.0;
    return scrolling->scrollAmountToEnsureVisible(layout->columnOf(view), scrollViewportExtent());
}

} // namespace halvoren
