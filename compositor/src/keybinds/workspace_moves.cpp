// Moving a window or a column to another workspace. A scrolling column keeps
// its width and full-width state, a column its row heights, gaps and tab
// groups, a floating window its place in proportion to the new usable area.

#include "keybinds/workspace_moves.hpp"

#include <optional>
#include <vector>

#include "keybinds/action_support.hpp"
#include "keybinds/window_state_actions.hpp"
#include "keybinds/workspace_selectors.hpp"
#include "layout/layout.hpp"
#include "layout/scrolling_layout.hpp"
#include "output/output.hpp"
#include "scratchpad/scratchpad_manager.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

// The width a tiled window or a column takes along from one workspace to
// another: the width beneath a toggled full width, and whether the column
// arrives at the full width.
struct CarriedWidth {
    double fraction = 0.5;
    bool fullWidth = false;
};

// A window moved alone arrives at the full width when its column was full
// width either way, toggled or filled by a tile (isFullWidth).
std::optional<CarriedWidth> carriedWidth(Workspace* source, Workspace& target, const View& view) {
    const ScrollingLayout* strip = source ? source->scrollingLayout() : nullptr;
    if (!strip || !view.tiled || !target.scrollingLayout()) return std::nullopt;
    const int column = strip->columnOf(&view);
    if (column < 0 || column >= static_cast<int>(strip->columns().size())) return std::nullopt;
    return CarriedWidth{strip->widthBeneathFullWidth(column), strip->isFullWidth(column)};
}

// A column moved whole keeps its toggle of the full width; the tiles that
// fill the output bring theirs along. One of another layout than the strip
// has no width of its own.
CarriedWidth movedColumnWidth(const Workspace& source, int column, const Column& copy) {
    if (const ScrollingLayout* strip = source.scrollingLayout())
        return CarriedWidth{strip->widthBeneathFullWidth(column), strip->fullWidthToggled(column)};
    return CarriedWidth{copy.widthFraction, false};
}

void giveColumnWidth(Layout& layout, int column, double fraction, bool fullWidth) {
    layout.setWidthFraction(column, fraction);
    if (fullWidth && !layout.isFullWidth(column)) layout.toggleFullWidth(column);
}

// The column's full width is toggled back whatever its tile does now: a
// fullscreen tile fills the output already, and the column must be at the
// full width once the tile leaves fullscreen. Rows from one tab group count
// as one for their height weights: only the first row of each group gets
// its weight back.
void restoreScrollingShape(ScrollingLayout& layout, int column, const Column& copy, CarriedWidth width) {
    layout.setWidthFraction(column, width.fraction);
    if (width.fullWidth) layout.toggleFullWidth(column);
    layout.adoptTabs(column, copy.tabGroups);
    for (size_t row = 0; row < copy.heightWeights.size();) {
        layout.setHeightWeight(column, static_cast<int>(row), copy.heightWeights[row]);
        size_t next = row + 1;
        for (const TabGroup& group : copy.tabGroups)
            if (row >= group.firstRow && row < group.firstRow + group.rowCount) {
                next = group.firstRow + group.rowCount;
                break;
            }
        row = next;
    }
    layout.setTopGapWeight(column, copy.topGapWeight);
    layout.setBottomGapWeight(column, copy.bottomGapWeight);
}

void restoreTabbedShape(Layout& layout, TabbedContainers& tabs, const Column& copy) {
    View* first = copy.rows.front();
    const int column = layout.columnOf(first);
    if (column < 0 || column >= static_cast<int>(layout.columns().size())) return;
    if (layout.columns()[static_cast<size_t>(column)].rows != copy.rows) return;
    const bool tabbed = copy.tabGroups.size() == 1 && copy.tabGroups.front().firstRow == 0 &&
                        copy.tabGroups.front().rowCount == copy.rows.size();
    tabs.setTabbed(first, tabbed);
    if (!tabbed) return;
    const TabGroup& group = copy.tabGroups.front();
    if (group.selectedRow < copy.rows.size()) tabs.selectTab(copy.rows[group.selectedRow]);
    if (group.tabBar) tabs.setTabBar(first, group.tabBar);
}

} // namespace

void followWarp(Server& server, View& view) {
    if (maybeWarpCursorToWindow(server, &view)) return;
    Output* output = view.currentOutput();
    if (output && output != currentOutput(server)) warpToOutputCenter(server, *output);
}

void moveViewToWorkspace(Server& server, View& view, Workspace& target, bool follow) {
    // A scratchpad member leaves its scratchpad for the workspace.
    if (server.scratchpads && server.scratchpads->contains(&view)) {
        View* root = view.placementRoot();
        Output* from = server.scratchpads->outputFor(root);
        if (!server.scratchpads->restoreToWorkspace(root, &target)) return;
        if (follow) {
            target.group->activate(&target, true);
            server.focusManager->focusView(root, FocusReason::Directional);
            followWarp(server, *root);
        } else {
            server.focusManager->refocus(from);
        }
        return;
    }
    Workspace* source = view.placementRoot()->workspace;
    Output* sourceOutput = source ? &source->group->output : nullptr;
    const bool wasTiled = view.tiled;
    const std::optional<CarriedWidth> width = carriedWidth(source, target, view);
    if (!wasTiled) view.rememberFloatingPosition();
    const bool moved = source != &target;
    view.moveToWorkspace(&target, true, LayoutAttachOrigin::Moved);
    // `source` may be gone now: a dynamic workspace emptied by the move.
    if (moved && !view.tiled) target.exitFullscreenForIncomingView(&view);
    if (width && target.scrollingLayout()) {
        const int column = target.layout->columnOf(&view);
        if (column >= 0) {
            giveColumnWidth(*target.layout, column, width->fraction, width->fullWidth);
            target.markArrange(true);
        }
    }
    if (follow) target.group->activate(&target, true);
    if (!wasTiled) view.restoreFloatingPosition(true);
    if (follow) {
        server.focusManager->focusView(&view, FocusReason::Directional);
        if (moved) followWarp(server, view);
    } else if (moved) {
        server.focusManager->refocus(sourceOutput);
    }
}

void moveFocusedColumnToWorkspace(Server& server, Workspace& target) {
    Workspace* source = windowActionWorkspace(server);
    View* focused = source ? source->focused : nullptr;
    if (!source || source == &target || !focused) return;
    const int c = source->layout->columnOf(focused);
    if (c < 0 || c >= static_cast<int>(source->layout->columns().size())) {
        moveViewToWorkspace(server, *focused, target, true);
        return;
    }
    const Column copy = source->layout->columns()[static_cast<size_t>(c)];
    if (copy.rows.empty()) return;
    const CarriedWidth width = movedColumnWidth(*source, c, copy);
    target.exitFullscreenForIncomingView(focused);
    int insertAt = target.layout->columnOf(target.focused) + 1;
    if (insertAt <= 0) insertAt = static_cast<int>(target.layout->columns().size());

    if (target.mode == LayoutMode::Stacking) {
        for (View* row : copy.rows) row->moveToWorkspace(&target, true);
    } else {
        View* first = copy.rows.front();
        first->moveToWorkspace(&target, false);
        target.layout->insertView(first, insertAt);
        View* anchor = first;
        for (size_t i = 1; i < copy.rows.size(); ++i) {
            View* row = copy.rows[i];
            row->moveToWorkspace(&target, false);
            target.layout->insertViewIntoColumn(row, target.layout->columnOf(anchor), static_cast<int>(i));
            if (target.layout->columnOf(row) != target.layout->columnOf(first)) anchor = row;
        }
        if (ScrollingLayout* scrolling = target.scrollingLayout()) {
            const int column = scrolling->columnOf(first);
            if (column >= 0) restoreScrollingShape(*scrolling, column, copy, width);
        } else if (TabbedContainers* tabs = target.layout->tabbedContainers()) {
            restoreTabbedShape(*target.layout, *tabs, copy);
        }
    }
    target.markArrange(true);
    target.group->activate(&target, true);
    server.focusManager->focusView(focused, FocusReason::Directional);
    followWarp(server, *focused);
}

void moveFocusedWindowToOutput(Server& server, Output& output, std::string* error) {
    Workspace* target = output.workspaceGroup ? output.workspaceGroup->active : nullptr;
    if (!target) {
        setActionError(error, "output has no workspace");
        return;
    }
    Workspace* source = windowActionWorkspace(server);
    if (source && source->focused) moveViewToWorkspace(server, *source->focused, *target, true);
}

} // namespace halvoren
