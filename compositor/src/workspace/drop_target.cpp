// Drop targets of a dragged tiled window for every layout mode: a new or
// existing column of the scrolling strip, a side of a dwindle leaf, a stack
// of the master layout, or a tab group; then the insertion at that target.

#include "workspace/drop_target.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "layout/box_area.hpp"
#include "layout/dwindle_layout.hpp"
#include "layout/layout.hpp"
#include "layout/master_stack_layout.hpp"
#include "layout/scrolling_layout.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "ui/tab_presenter.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

// Turns a pointer position into a DropTarget and later turns that target into a layout change.
// computeDropTarget branches on the concrete layout class to fill index, slot, edges and hint,
// then may let the tab presenter override the slot; applyDrop reads the same fields, so both sides
// must agree on what -1 means. A dragged tab group takes a second path: liftTabGroup detaches the
// other members and records their home, and landTabGroup either rebuilds the group around the
// dragged window or sends the rest back. What passes between the steps travels in the returned
// structs, not in shared state.
constexpr int kEdgeZone = 32;
constexpr int kEndHint = 150;
// Twice kEndHint, because a hint centred on a gap starts kEndHint before the gap's middle. Change
// the two together.
constexpr int kGapHint = 300;

// The nearest candidate; the earlier one on ties.
size_t nearest(const std::vector<double>& candidates, double at) {
    // An empty list also yields 0, so callers push at least one candidate before they index with
    // the result.
    size_t best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (size_t i = 0; i < candidates.size(); ++i) {
        const double distance = std::abs(candidates[i] - at);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// The first row of a group does not count as inside, since a drop in front of it leaves the group
// whole. With firstRow 1 and rowCount 3, rows 2 and 3 are inside, while 1 and 4 are not.
bool rowInsideTabGroup(const Column& column, size_t row) {
    return std::ranges::any_of(column.tabGroups, [row](const TabGroup& group) {
        return row > group.firstRow && row < group.firstRow + group.rowCount;
    });
}

// A slot among the rows of a run [start, end] across the strip, and its hint.
struct RowSlot {
    int32_t slot = 0;
    int32_t hintStart = 0;
    int32_t hintLength = 0;
};

// The candidates are the start of the run, the middle of each eligible gap and the end of the run;
// the one nearest to the pointer wins. With rows starting at 0 and 510, an end of 1000 and a gap
// of 10 they are 0, 505 and 1000, so a pointer at 300 gives slot 1 with a hint from 355 to 655.
// The eligible list needs one entry per row.
RowSlot rowSlot(const std::vector<double>& rowStarts, double start, double end, double at, int gap,
                const std::vector<bool>& eligible) {
    const size_t n = rowStarts.size();
    std::vector<double> candidates;
    std::vector<size_t> slots;
    candidates.push_back(start);
    slots.push_back(0);
    for (size_t k = 1; k < n; ++k) {
        if (!eligible[k]) continue;
        candidates.push_back(rowStarts[k] - gap / 2.0);
        slots.push_back(k);
    }
    candidates.push_back(end);
    slots.push_back(n);
    // Skipped rows make candidate positions and row numbers drift apart, so the slots list maps
    // the winner back to its row.
    const size_t k = slots[nearest(candidates, at)];
    if (k == 0) return {0, static_cast<int32_t>(start), kEndHint};
    if (k == n) return {static_cast<int32_t>(n), static_cast<int32_t>(end - kEndHint), kEndHint};
    return {static_cast<int32_t>(k), static_cast<int32_t>(rowStarts[k] - gap / 2.0 - kEndHint), kGapHint};
}

void dwindleTarget(DropTarget& target, DwindleLayout& layout, const wlr_box& tiled, double x, double y,
                   const View* dragged) {
    const int leaves = static_cast<int>(layout.columns().size());
    if (leaves == 0) {
        // The first window takes the whole content area. There is no leaf to split, so splitTarget
        // stays null and applyDrop does a plain insertion.
        target.index = 0;
        target.hint = layout.contentArea(tiled);
        return;
    }
    const int leaf = layout.leafIndexAt(x, y);
    if (leaf < 0) {
        // Outside every leaf the index is one past the last, with no hint and no split side;
        // applyDrop then appends the window.
        target.index = leaves;
        return;
    }
    target.index = leaf;
    const wlr_box box = layout.targetBoxByIndex(leaf);
    View* owner = columnEntry(layout.columns()[static_cast<size_t>(leaf)]);
    // Over the dragged window's own leaf there is nothing to split, so the target keeps its index
    // but gets neither side nor hint. The area check also guards the divisions by width and height
    // that follow.
    if (!hasArea(box) || !owner || owner == dragged) return;
    const double fx = (x - box.x) / box.width;
    const double fy = (y - box.y) / box.height;
    target.splitTarget = owner;
    // The nearer pair of edges decides the split direction, measured as a fraction of the box so
    // that wide and tall leaves behave alike. At fx 0.1 and fy 0.4 the distances are 0.1 and 0.4,
    // so the left side wins; a tie goes to left or right.
    if (std::min(fy, 1 - fy) >= std::min(fx, 1 - fx)) {
        if (fx <= 0.5) {
            target.edges = WLR_EDGE_LEFT;
            target.hint = {box.x, box.y, box.width / 2, box.height};
        } else {
            target.edges = WLR_EDGE_RIGHT;
            // The second half takes the remainder, so an odd width of 801 splits into 400 and 401
            // without leaving a pixel uncovered.
            target.hint = {box.x + box.width / 2, box.y, box.width - box.width / 2, box.height};
        }
    } else if (fy <= 0.5) {
        target.edges = WLR_EDGE_TOP;
        target.hint = {box.x, box.y, box.width, box.height / 2};
    } else {
        target.edges = WLR_EDGE_BOTTOM;
        target.hint = {box.x, box.y + box.height / 2, box.width, box.height - box.height / 2};
    }
}

// False when a new or empty stack was chosen (no tab slot then).
bool masterTarget(DropTarget& target, MasterStackLayout& layout, const wlr_box& tiled, double x, double y, int gap) {
    const std::vector<Column>& stacks = layout.columns();
    if (stacks.empty()) {
        target.index = 0;
        // Slot 0 sends applyDrop to insertViewIntoColumn, while the false result keeps the tab
        // presenter from being asked about a stack that does not exist yet.
        target.slot = 0;
        target.hint = layout.emptyMasterBox(tiled);
        return false;
    }
    for (const auto& [index, box] : layout.emptyStacks(tiled)) {
        // Stack 0 takes everything left of its right edge plus half a gap, and another empty stack
        // everything right of its left edge minus half a gap. With a gap of 10, an empty stack 0
        // spanning 0 to 600 takes x below 605. These are tried before the occupied stacks, so they
        // win wherever they reach.
        const bool takes = index == 0 ? x < box.x + box.width + gap / 2.0 : x >= box.x - gap / 2.0;
        if (!takes) continue;
        target.index = index;
        // Slot -1 makes applyDrop offer the index to openStack instead of inserting a row.
        target.slot = -1;
        target.hint = box;
        return false;
    }
    int best = -1;
    double bestDistance = std::numeric_limits<double>::infinity();
    wlr_box bestBox{};
    for (size_t i = 0; i < stacks.size(); ++i) {
        wlr_box bounds{};
        bool any = false;
        for (View* view : stacks[i].rows) {
            const wlr_box box = layout.targetBox(view);
            // A row without an area would stretch the union towards its position, so it has no
            // part in the bounds.
            if (!hasArea(box)) continue;
            if (!any) {
                bounds = box;
                any = true;
                continue;
            }
            // The far edges are computed before x and y move, because width and height are stored
            // relative to the old origin.
            const int right = std::max(bounds.x + bounds.width, box.x + box.width);
            const int bottom = std::max(bounds.y + bounds.height, box.y + box.height);
            bounds.x = std::min(bounds.x, box.x);
            bounds.y = std::min(bounds.y, box.y);
            bounds.width = right - bounds.x;
            bounds.height = bottom - bounds.y;
        }
        if (!any) continue;
        // Only the horizontal distance picks the stack, and it is 0 within the bounds; the height
        // of the pointer matters later, for the row. The strict comparison below keeps the earlier
        // stack on a tie.
        const double distance =
            x < bounds.x ? bounds.x - x : (x > bounds.x + bounds.width ? x - (bounds.x + bounds.width) : 0);
        if (distance < bestDistance) {
            best = static_cast<int>(i);
            bestDistance = distance;
            bestBox = bounds;
        }
    }
    // Reached when no stack has a row with an area. The drop still gets a valid row, but no hint.
    if (best < 0) {
        target.index = 0;
        target.slot = 0;
        return true;
    }
    const Column& stack = stacks[static_cast<size_t>(best)];
    std::vector<double> starts;
    // Rows without an area are listed here too, so that the slot numbers match the positions in
    // stack.rows.
    for (View* view : stack.rows) starts.push_back(layout.targetBox(view).y);
    const RowSlot slot =
        rowSlot(starts, bestBox.y, bestBox.y + bestBox.height, y, gap, std::vector<bool>(stack.rows.size(), true));
    target.index = best;
    target.slot = slot.slot;
    target.hint = {bestBox.x, slot.hintStart, bestBox.width, slot.hintLength};
    return true;
}

// Works in positions along and across the strip, so one body serves both orientations. It tries
// the edge zones, then the middle part of each column, and last the boundaries between columns.
// True means a row in an existing column, false a new column with slot -1.
bool scrollingTarget(DropTarget& target, Workspace& workspace, ScrollingLayout& layout, const wlr_box& tiled, double x,
                     double y, const DropTargetOptions& options) {
    const bool vertical = layout.vertical();
    const int gap = layout.tileSpacing();
    const int outer = layout.outerInset();
    const int viewport = workspace.scrollViewportExtent();
    const int n = static_cast<int>(layout.columns().size());
    const wlr_box usable = workspace.usableArea();
    const double along = vertical ? y : x;
    const double tiledStart = vertical ? tiled.y : tiled.x;
    const double usableStart = vertical ? usable.y : usable.x;
    const double usableEnd = usableStart + (vertical ? usable.height : usable.width);
    const double scroll = layout.scroll();
    // The hint is built from whole pixels and uses the rounded scroll; the hit test further down
    // keeps the fraction.
    const int roundedScroll = static_cast<int>(std::lround(scroll));
    const int crossStart = (vertical ? tiled.x : tiled.y) + outer;
    // At least 1, so insets larger than the area cannot give an empty or negative box.
    const int crossLength = std::max(1, (vertical ? tiled.width : tiled.height) - 2 * outer);
    // Goes from strip position to layout coordinates, the reverse of the computation of m below.
    // With tiledStart 0, outer 10 and scroll 500, strip position 790 becomes 300.
    auto toLayout = [&](int stripPosition) {
        return static_cast<int>(stripPosition + tiledStart + outer - roundedScroll);
    };
    auto box = [&](int alongStart, int alongLength, int acrossStart, int acrossLength) {
        return vertical ? wlr_box{acrossStart, alongStart, acrossLength, alongLength}
                        : wlr_box{alongStart, acrossStart, alongLength, acrossLength};
    };
    // Edge zones act only on a strip longer than the viewport. The condition also implies n > 0,
    // so index 0 and index n cannot be the same there.
    const bool scrollable = n > 0 && layout.totalWidth(viewport) > viewport;
    auto newColumnHint = [&](int index) {
        // In an edge zone the hint is pinned to the usable area's edge, because the place of a new
        // end column on the strip may be scrolled out of view.
        if (options.edgeZones && scrollable && index == 0 && along - usableStart <= kEdgeZone)
            return box(static_cast<int>(usableStart), kGapHint, crossStart, crossLength);
        if (options.edgeZones && scrollable && index == n && usableEnd - along <= kEdgeZone)
            return box(static_cast<int>(usableEnd) - kGapHint, kGapHint, crossStart, crossLength);
        // Before the first column the hint ends one outer inset short of it, and after the last it
        // begins one gap behind. Between columns it is centred on the gap: with columnX 1000 and
        // gap 10 it runs from 845 to 1145, around 995.
        int start = 0;
        if (n == 0)
            start = 0;
        else if (index == 0)
            start = layout.columnX(0, viewport) - outer - kGapHint;
        else if (index < n)
            start = layout.columnX(index, viewport) - gap / 2 - kEndHint;
        else
            start = layout.columnX(n - 1, viewport) + layout.columnWidth(n - 1, viewport) + gap;
        return box(toLayout(start), kGapHint, crossStart, crossLength);
    };
    if (options.edgeZones && scrollable) {
        // Tested before the columns, so the zone wins over a column lying beneath it. A pointer
        // beyond the edge gives a negative distance and counts as well; if both zones match, the
        // start wins.
        if (along - usableStart <= kEdgeZone || usableEnd - along <= kEdgeZone) {
            target.index = along - usableStart <= kEdgeZone ? 0 : n;
            target.slot = -1;
            target.hint = newColumnHint(target.index);
            return false;
        }
    }
    // The pointer in strip coordinates, comparable with columnX. With tiledStart 0, outer 10 and
    // scroll 500, a pointer at 300 gives 790.
    const double m = along - tiledStart - outer + scroll;
    for (int i = 0; i < n; ++i) {
        const double columnStart = layout.columnX(i, viewport);
        const double width = layout.columnWidth(i, viewport);
        // The middle 60 percent of a column means a row inside it, and the outer fifths are left
        // for a new column beside it. A column at 1000 that is 500 wide takes 1100 to 1400; with
        // openStripEnds the first one takes from 1000 and the last one up to 1500.
        const double lead = options.openStripEnds && i == 0 ? 0.0 : 0.2;
        const double trail = options.openStripEnds && i == n - 1 ? 1.0 : 0.8;
        if (m < columnStart + lead * width || m > columnStart + trail * width) continue;
        const Column& column = layout.columns()[static_cast<size_t>(i)];
        target.index = i;
        if (column.rows.empty()) {
            target.slot = 0;
            return true;
        }
        std::vector<double> starts;
        std::vector<bool> eligible;
        for (size_t k = 0; k < column.rows.size(); ++k) {
            const wlr_box row = layout.targetBox(column.rows[k]);
            starts.push_back(vertical ? row.x : row.y);
            // A row in the middle of a tab group offers no boundary, so a plain row drop cannot
            // cut the group apart. Joining the group is left to tabSlot.
            eligible.push_back(!rowInsideTabGroup(column, k));
        }
        const RowSlot slot = rowSlot(starts, crossStart, crossStart + crossLength, vertical ? x : y, gap, eligible);
        target.slot = slot.slot;
        target.hint = box(static_cast<int>(columnStart + tiledStart + outer - roundedScroll), static_cast<int>(width),
                          slot.hintStart, slot.hintLength);
        return true;
    }
    // A strip narrower than the viewport is centred: its start is where the
    // first column begins, not the viewport's edge.
    std::vector<double> candidates;
    candidates.push_back(n > 0 ? layout.columnX(0, viewport) : 0);
    // Candidate j is the boundary in front of column j, so a candidate's position in the list is
    // the insertion index itself. Two columns give three candidates, and the middle one means
    // index 1.
    for (int j = 1; j < n; ++j) candidates.push_back(layout.columnX(j, viewport) - gap / 2.0);
    // Asks columnX for one index past the last column and takes off the gap, which leaves the
    // trailing edge of the strip. The layout has to accept n here.
    if (n > 0) candidates.push_back(layout.columnX(n, viewport) - gap);
    target.index = n > 0 ? static_cast<int32_t>(nearest(candidates, m)) : 0;
    target.slot = -1;
    target.hint = newColumnHint(target.index);
    return false;
}

// Over a tab bar, or the middle of a tab group's window, the dragged window
// joins that group.
void tabSlot(DropTarget& target, Workspace& workspace, double x, double y) {
    if (!workspace.tabPresenter) return;
    // The presenter is asked only about the column or stack already chosen, so target.index must
    // be set first. Without an answer the row target stands as it was.
    const std::optional<TabDropSlot> slot = workspace.tabPresenter->dropSlot(target.index, x, y);
    if (!slot) return;
    target.slot = slot->row;
    // The anchor is what tells applyDrop to use insertTab instead of an ordinary row insertion.
    target.tabAnchor = slot->view;
    target.hint = slot->hint;
}

} // namespace

DropTarget computeDropTarget(Workspace& workspace, double x, double y, const View* dragged,
                             const DropTargetOptions& options) {
    DropTarget target;
    target.workspace = &workspace;
    const wlr_box tiled = workspace.tiledArea();
    // The early result names the workspace but keeps index and slot at -1 and an empty hint. That
    // is enough for stacking mode, where applyDrop does not read the index or slot.
    if (!workspace.group->output.wlrOutput || !hasArea(tiled) || workspace.mode == LayoutMode::Stacking ||
        !workspace.layout)
        return target;
    // Stays false for a dwindle layout, whose targets are sides of leaves and have no row slot.
    bool slotted = false;
    if (auto* dwindle = dynamic_cast<DwindleLayout*>(workspace.layout.get()))
        dwindleTarget(target, *dwindle, tiled, x, y, dragged);
    else if (auto* master = dynamic_cast<MasterStackLayout*>(workspace.layout.get()))
        slotted = masterTarget(target, *master, tiled, x, y, master->tileSpacing());
    else if (auto* scrolling = dynamic_cast<ScrollingLayout*>(workspace.layout.get()))
        slotted = scrollingTarget(target, workspace, *scrolling, tiled, x, y, options);
    if (slotted && target.slot >= 0) tabSlot(target, workspace, x, y);
    if (options.clipHint) {
        const wlr_box usable = workspace.usableArea();
        wlr_box clipped{};
        // The intersection is written to a separate box. A hint wholly outside the usable area
        // becomes empty, but the target itself remains valid.
        target.hint = wlr_box_intersection(&clipped, &target.hint, &usable) ? clipped : wlr_box{};
    }
    return target;
}

void applyDrop(Server& server, View& view, Workspace& workspace, const DropTarget& target,
               const std::optional<DropColumnWidth>& width, bool arrangeNow) {
    // A scratchpad window is left as it is: no move, no insertion and no change of focus.
    if (view.inScratchpad()) return;
    if (workspace.mode == LayoutMode::Stacking) {
        view.floatForStackingLayout();
        view.moveToWorkspace(&workspace, true);
        workspace.markArrange(arrangeNow);
        server.focusManager->focusView(&view, FocusReason::DragDrop);
        return;
    }
    if (view.placementRoot()->workspace == &workspace) {
        // The window must leave the layout before it is inserted again, or it would be placed
        // twice. The target's index is then applied to the columns as they stand after this
        // removal.
        if (workspace.layout->columnOf(&view) >= 0) workspace.layout->removeView(&view);
    } else {
        view.moveToWorkspace(&workspace, false);
        workspace.exitFullscreenForIncomingView(&view);
        // The move may already have put the window into the new layout at a place of its own
        // choosing; it is taken out again so that the target decides.
        if (workspace.layout->columnOf(&view) >= 0) workspace.layout->removeView(&view);
    }
    Layout& layout = *workspace.layout;
    // Clamped for the insertions that need a real index. openStack below still receives the
    // unclamped value.
    const int index = std::max(target.index, 0);
    bool placed = false;
    if (auto* dwindle = dynamic_cast<DwindleLayout*>(&layout)) {
        // The split needs a window that is still in this layout, because the target was computed
        // earlier and its leaf may be gone. Otherwise the window is appended as the last leaf, and
        // target.index plays no part.
        if (target.splitTarget && target.splitTarget != &view && target.edges &&
            dwindle->columnOf(target.splitTarget) >= 0)
            dwindle->insertViewSplitOnView(&view, target.splitTarget, target.edges);
        else
            dwindle->insertView(&view, static_cast<int>(dwindle->columns().size()));
        placed = true;
    }
    // insertTab can refuse, in which case placed stays false and the same slot is used for an
    // ordinary row below.
    if (!placed && target.slot >= 0 && target.tabAnchor && layout.tabbedContainers())
        placed = layout.tabbedContainers()->insertTab(&view, index, target.slot, target.tabAnchor);
    if (!placed && target.slot >= 0) {
        layout.insertViewIntoColumn(&view, index, target.slot);
        placed = true;
    }
    if (!placed) {
        auto* master = dynamic_cast<MasterStackLayout*>(&layout);
        // For a master layout openStack gets the first try; if it declines, or the layout is
        // another one, the window gets a column of its own.
        if (!(master && master->openStack(&view, target.index))) {
            layout.insertView(&view, index);
            const int column = layout.columnOf(&view);
            // A carried width applies only to a new column. Dropping into an existing column or
            // stack leaves that one's width alone.
            if (width && column >= 0) {
                // The captured fraction is the width beneath full width, so it is stored first and
                // full width is then switched on over it.
                layout.setWidthFraction(column, width->fraction);
                if (width->fullWidth) layout.toggleFullWidth(column);
                view.setMaximizedState(width->fullWidth);
            }
        }
    }
    view.setSceneParent(view.inFullscreen() ? workspace.fullscreenTree : workspace.tiledTree);
    workspace.markArrange(arrangeNow);
    server.focusManager->focusView(&view, FocusReason::DragDrop);
}

// Gives a width only for a scrolling layout and a window alone in its column. A shared column's
// width belongs to the rows that stay behind.
std::optional<DropColumnWidth> captureDropColumnWidth(const Workspace& workspace, const View& view) {
    const ScrollingLayout* layout = workspace.scrollingLayout();
    if (!layout) return std::nullopt;
    const int column = layout->columnOf(&view);
    if (column < 0) return std::nullopt;
    const Column& entry = layout->columns()[static_cast<size_t>(column)];
    if (entry.rows.size() != 1) return std::nullopt;
    return DropColumnWidth{layout->widthBeneathFullWidth(column), layout->fullWidthToggled(column)};
}

// Tab groups that travel ---------------------------------------------------------

LiftedTabGroup liftTabGroup(Workspace& workspace, View& dragged) {
    LiftedTabGroup lifted;
    ScrollingLayout* layout = workspace.scrollingLayout();
    if (!layout) return lifted;
    const int column = layout->columnOf(&dragged);
    if (column < 0) return lifted;
    const Column& entry = layout->columns()[static_cast<size_t>(column)];
    const TabGroup* group = tabGroupOf(entry, &dragged);
    if (!group) return lifted;
    // The members are copied in row order before any of them is detached, since detaching changes
    // the rows and groups that entry and group refer to. The extra bound keeps a group from
    // reading past the column's rows.
    for (uint64_t row = group->firstRow; row < group->firstRow + group->rowCount && row < entry.rows.size(); ++row)
        lifted.members.push_back(entry.rows[row]);
    lifted.tabBar = group->tabBar;
    for (View* member : lifted.members) {
        // The dragged window stays in the layout here; only its companions are detached and hidden
        // until the group lands.
        if (member == &dragged) continue;
        workspace.layoutDetach(member, false);
        member->setTabHidden(true);
    }
    // The home is the column as the group leaves it: a group that filled
    // its column leaves the dragged window alone there, whose column's width
    // goes along, and a row counts only the rows that stay.
    const int row = layout->rowOf(&dragged);
    // Looked up again because the layout changed in the loop above. With rows A, B, C, where B and
    // C are tabs and C is dragged, B leaves and the home row is 1. With only B and C, C is left
    // alone, the row becomes -1 and the column's width is captured as well.
    lifted.home.column = layout->columnOf(&dragged);
    lifted.home.row = layout->columns()[static_cast<size_t>(lifted.home.column)].rows.size() == 1 ? -1 : row;
    lifted.home.weight = layout->heightWeight(lifted.home.column, row);
    lifted.home.columnWidth = captureDropColumnWidth(workspace, dragged);
    return lifted;
}

// Puts the members around the anchor as tabs, in their original order, when the anchor sits in a
// scrolling column. Failing that, each mapped member is made visible and attached to the workspace
// on its own.
void rebuildTabGroup(View& anchor, Workspace& workspace, std::span<View* const> members, std::optional<bool> tabBar) {
    ScrollingLayout* layout = workspace.scrollingLayout();
    int column = layout ? layout->columnOf(&anchor) : -1;
    if (layout && column >= 0) {
        const Column& entry = layout->columns()[static_cast<size_t>(column)];
        const auto row = static_cast<uint64_t>(layout->rowOf(&anchor));
        if (!tabGroupOf(entry, &anchor)) {
            // The groups are edited in a copy and handed back through adoptTabs, because the
            // column is only readable from here.
            ColumnTabs tabs = entry.tabGroups;
            const bool inside = std::ranges::any_of(
                tabs, [row](const TabGroup& g) { return row >= g.firstRow && row < g.firstRow + g.rowCount; });
            if (!inside) {
                // Inserting before the first group that starts later keeps the list ordered by
                // firstRow. The new group holds just the anchor; the others join it below.
                auto at = std::ranges::find_if(tabs, [row](const TabGroup& g) { return g.firstRow > row; });
                tabs.insert(at, TabGroup{row, 1, row, tabBar});
                layout->adoptTabs(column, tabs);
            }
        }
    }
    const auto anchorAt = std::ranges::find(members, &anchor);
    // Looks the column up afresh, as adoptTabs may have changed it. An anchor missing from members
    // gives no offsets to work with, so that case also takes the fallback.
    const bool tabTarget = layout && column >= 0 && anchorAt != members.end() &&
                           tabGroupOf(layout->columns()[static_cast<size_t>(column)], &anchor);
    const auto anchorIndex = static_cast<int>(anchorAt - members.begin());
    for (size_t i = 0; i < members.size(); ++i) {
        View* member = members[i];
        if (member == &anchor || !member->mapped) continue;
        if (member->placementRoot()->workspace != &workspace) member->moveToWorkspace(&workspace, false);
        bool inserted = false;
        if (tabTarget) {
            // Each insertion or removal can shift the anchor, so its place is read again for every
            // member.
            column = layout->columnOf(&anchor);
            const int anchorRow = layout->rowOf(&anchor);
            const int offset = static_cast<int>(i) - anchorIndex;
            // Members before the anchor go in at its current row and push it down; later ones go
            // below it by their distance. For A, B, C, D around C at row 0, A takes row 0, B row 1
            // with C now at 2, and D row 3.
            const int row = offset < 0 ? anchorRow : anchorRow + offset;
            if (layout->columnOf(member) >= 0) layout->removeView(member);
            inserted = layout->insertTab(member, column, std::max(row, 0), &anchor);
        }
        if (!inserted) {
            // liftTabGroup hid this member, so it must be shown again before it stands alone.
            member->setTabHidden(false);
            if (!workspace.holds(member))
                workspace.layoutAttach(member, std::nullopt, std::nullopt, LayoutAttachOrigin::Internal);
        }
    }
    workspace.markArrange(true);
}

void returnTabGroup(View& anchor, std::span<View* const> members, std::optional<bool> tabBar,
                    const TabGroupHome& home) {
    Workspace* workspace = anchor.placementRoot()->workspace;
    if (!workspace || !workspace->layout) return;
    Layout& layout = *workspace->layout;
    anchor.setTabHidden(false);
    // The old row is used only if the anchor is not placed yet and its column index still exists.
    if (home.row >= 0 && layout.columnOf(&anchor) < 0 && home.column >= 0 &&
        home.column < static_cast<int>(layout.columns().size()))
        layout.insertViewIntoColumn(&anchor, home.column, home.row);
    // Checked again, so it catches both a home without a row and an insertion above that did not
    // happen. The clamp turns a home column of 5 among 3 columns into 3, which appends.
    if (layout.columnOf(&anchor) < 0) {
        layout.insertView(&anchor, std::clamp(home.column, 0, static_cast<int>(layout.columns().size())));
        const int column = layout.columnOf(&anchor);
        if (home.columnWidth && column >= 0) {
            layout.setWidthFraction(column, home.columnWidth->fraction);
            if (home.columnWidth->fullWidth) layout.toggleFullWidth(column);
            anchor.setMaximizedState(home.columnWidth->fullWidth);
        }
    } else if (ScrollingLayout* scrolling = workspace->scrollingLayout()) {
        // Height weight matters to a row that shares a column, so it is restored only when the
        // anchor was not given a new column.
        scrolling->setHeightWeight(scrolling->columnOf(&anchor), scrolling->rowOf(&anchor), home.weight);
    }
    rebuildTabGroup(anchor, *workspace, members, tabBar);
}

void landTabGroup(View& dragged, const LiftedTabGroup& lifted, bool keepInPlace) {
    Workspace* workspace = dragged.placementRoot()->workspace;
    if (workspace && workspace->holds(&dragged) && workspace->scrollingLayout()) {
        rebuildTabGroup(dragged, *workspace, lifted.members, lifted.tabBar);
        return;
    }
    // A window that left as floating stays floating; the rest of its group
    // goes home around the member beside it.
    (void)keepInPlace;
    std::vector<View*> remaining;
    View* anchor = nullptr;
    bool seenDragged = false;
    for (View* member : lifted.members) {
        if (member == &dragged) {
            seenDragged = true;
            continue;
        }
        // The last member before the dragged one becomes the anchor, or the first one after it if
        // none came before. From A, B, C, D with C dragged it is B; with A dragged it is also B.
        if (!seenDragged || !anchor) anchor = member;
        remaining.push_back(member);
    }
    // Nothing is left to return when the group held no other window.
    if (!anchor) return;
    returnTabGroup(*anchor, remaining, lifted.tabBar, lifted.home);
}

} // namespace halvoren
