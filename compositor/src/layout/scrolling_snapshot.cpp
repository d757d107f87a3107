// Capturing the scrolling layout's strip and rebuilding it on the windows
// that come back, with the scroll position measured again afterwards.

#include <algorithm>
#include <cmath>

#include "layout/scrolling_columns.hpp"
#include "layout/scrolling_layout.hpp"

namespace halvoren {

using namespace scrolling;

namespace {

// Records the strip as columns of numbered slots plus the scroll position, and later rebuilds it
// from the windows that return. Capture hands out slots from 0 in column and row order, so the
// snapshot holds only numbers while the capture's member list pairs them with windows. Restoring
// takes two steps: restoreState rebuilds the columns and remembers the snapshot and an anchor
// window, then restoreSnapshotViewport, given that same snapshot, settles the scroll for the real
// viewport. The second step clears what the first remembered, so it takes effect once per restore.
struct SavedColumn {
    std::vector<SavedRow> rows;
    double topGapWeight = 0.0;
    double bottomGapWeight = 0.0;
    double widthFraction = 0.5;
    double savedWidthFraction = 0.0;
    double centerFraction = 0.5;
    std::vector<TabGroup> tabGroups;
};

class ScrollingSnapshot final : public LayoutSnapshot {
public:
    LayoutMode mode() const override { return LayoutMode::Scrolling; }
    uint64_t memberCount() const override { return slotCount; }

    std::vector<SavedColumn> columns;
    uint64_t slotCount = 0;
    double scroll = 0.0;
    bool scrollCentered = false;
    int32_t viewportExtent = 0;
    bool scrollInRange = false;
};

// Drops a row from copied tab groups the way removing it from a column does.
void dropGroupRow(std::vector<TabGroup>& groups, uint64_t row) {
    for (TabGroup& group : groups) {
        if (row < group.firstRow) {
            --group.firstRow;
            if (group.selectedRow > 0) --group.selectedRow;
        } else if (row - group.firstRow < group.rowCount) {
            --group.rowCount;
            // Losing the selected row selects the one above, except at the group's first row,
            // where the next row slides into the same index. A group starting at row 1 with three
            // rows and row 2 selected loses row 2 and ends with two rows and row 1 selected.
            if (row < group.selectedRow || (row == group.selectedRow && group.selectedRow != group.firstRow))
                --group.selectedRow;
        }
    }
    std::erase_if(groups, [](const TabGroup& group) { return group.rowCount == 0; });
}

} // namespace

LayoutCapture ScrollingLayout::captureState() const { return captureStateForViewport(viewportExtent_); }

LayoutCapture ScrollingLayout::captureStateForViewport(int viewport) const {
    auto snapshot = std::make_shared<ScrollingSnapshot>();
    LayoutCapture capture;
    snapshot->columns.reserve(columns_.size());
    for (size_t i = 0; i < columns_.size(); ++i) {
        const Column& column = columns_[i];
        SavedColumn saved;
        saved.tabGroups = column.tabGroups;
        saved.topGapWeight = column.topGapWeight;
        saved.bottomGapWeight = column.bottomGapWeight;
        saved.widthFraction = column.widthFraction;
        saved.savedWidthFraction = column.savedWidthFraction;
        int index = static_cast<int>(i);
        // Where the column's centre sits across the viewport, from 0 at the left edge to 1 at the
        // right. A column at 600, 400 wide, under a scroll of 300 in a viewport of 1000 gives (600
        // + 200 - 300) / 1000 = 0.5. Columns scrolled out of view fall outside 0..1.
        saved.centerFraction =
            viewport > 0 ? (columnX(index, viewport) + columnWidth(index, viewport) * 0.5 - scroll_) / viewport : 0.5;
        for (size_t row = 0; row < column.rows.size(); ++row) {
            uint32_t slot = static_cast<uint32_t>(capture.members.size());
            capture.members.push_back(LayoutMember{slot, column.rows[row]});
            saved.rows.push_back(SavedRow{slot, weightAt(column, row)});
        }
        snapshot->columns.push_back(std::move(saved));
    }
    snapshot->slotCount = capture.members.size();
    snapshot->scroll = scroll_;
    snapshot->scrollCentered = scrollCentered_;
    snapshot->viewportExtent = viewport;
    // Without a viewport this stays false, which keeps restoreSnapshotViewport from reusing the
    // saved offset as it is.
    if (viewport > 0) snapshot->scrollInRange = scrollCentered_ || (scroll_ >= 0 && scroll_ <= maxScroll(viewport));
    capture.snapshot = std::move(snapshot);
    return capture;
}

// Needs an empty layout. State from an earlier restore is cleared before the checks, so after a
// failed call restoreSnapshotViewport does nothing.
bool ScrollingLayout::restoreState(const LayoutSnapshot& base, std::span<const LayoutMember> members) {
    restoreComplete_ = false;
    restoredSnapshot_ = nullptr;
    restoreAnchorView_ = nullptr;
    auto* snapshot = dynamic_cast<const ScrollingSnapshot*>(&base);
    if (!snapshot || !columns_.empty()) return false;
    auto slots = resolveLayoutMembers(snapshot->slotCount, members);
    if (!slots) return false;

    restoredSnapshot_ = snapshot;
    restoreAnchorFraction_ = 0.5;
    restoreComplete_ = members.size() == snapshot->slotCount;
    double anchorDistance = 0.0;
    for (const SavedColumn& saved : snapshot->columns) {
        Column column;
        column.topGapWeight = saved.topGapWeight;
        column.bottomGapWeight = saved.bottomGapWeight;
        column.widthFraction = saved.widthFraction;
        column.savedWidthFraction = saved.savedWidthFraction;
        column.tabGroups = saved.tabGroups;
        for (const SavedRow& row : saved.rows) {
            View* view = row.slot < slots->size() ? (*slots)[row.slot] : nullptr;
            if (view) {
                column.rows.push_back(view);
                column.heightWeights.push_back(row.weight);
                column.rememberedExtents.push_back(0.0);
            } else {
                // The rebuilt column's size is the index the missing window would have had, since
                // earlier losses have already shifted the groups. With A, B, C and B missing, row
                // 1 is dropped and C then becomes row 1.
                dropGroupRow(column.tabGroups, column.rows.size());
            }
        }
        if (column.rows.empty()) continue;
        double distance = std::abs(saved.centerFraction - 0.5);
        // The anchor is the surviving column whose centre was nearest the middle of the viewport;
        // on a tie the earlier column stays.
        if (!restoreAnchorView_ || distance < anchorDistance) {
            restoreAnchorView_ = column.rows.front();
            restoreAnchorFraction_ = saved.centerFraction;
            anchorDistance = distance;
        }
        columns_.push_back(std::move(column));
    }
    targets_.clear();
    // The saved offset describes the whole strip, so it is taken over only when every member came
    // back.
    scroll_ = restoreComplete_ ? snapshot->scroll : 0.0;
    scrollCentered_ = restoreComplete_ ? snapshot->scrollCentered : false;
    activeColumn_ = -1;
    removedFocusedColumn_ = -1;
    lastFocusSide_ = FocusSide::None;
    removalPending_ = false;
    lastRevealCentered_ = false;
    crossExtent_ = 0;
    return true;
}

void ScrollingLayout::restoreSnapshotViewport(const LayoutSnapshot& base, int viewport, bool exact) {
    auto* snapshot = dynamic_cast<const ScrollingSnapshot*>(&base);
    if (!snapshot || snapshot != restoredSnapshot_) return;
    int v = std::max(viewport, 1);
    int anchor = columnOf(restoreAnchorView_);

    bool unchanged = columns_.size() == snapshot->columns.size();
    if (unchanged && v == snapshot->viewportExtent) {
        for (size_t i = 0; i < columns_.size() && unchanged; ++i) {
            int index = static_cast<int>(i);
            double center = (columnX(index, v) + columnWidth(index, v) * 0.5 - snapshot->scroll) / v;
            // Measures each rebuilt column under the saved scroll; a shifted centre means widths
            // or gaps have changed since the capture, and the old offset no longer shows the same
            // picture.
            unchanged = std::abs(center - snapshot->columns[i].centerFraction) <= 1e-9;
        }
    }

    if (exact && restoreComplete_ && snapshot->scrollInRange && v == snapshot->viewportExtent && unchanged) {
        scroll_ = snapshot->scroll;
        scrollCentered_ = snapshot->scrollCentered;
    } else if (anchor < 0) {
        scroll_ = 0.0;
        scrollCentered_ = false;
    } else if (snapshot->scrollCentered) {
        centerColumn(anchor, v);
    } else {
        // Solves the centerFraction formula for the scroll, putting the anchor's centre back at
        // its old share of the viewport. A centre at 800 with a fraction of 0.7 in a viewport of
        // 1000 gives 100, which is then held within 0..maxScroll.
        double x = columnX(anchor, v) + columnWidth(anchor, v) * 0.5 - v * restoreAnchorFraction_;
        scroll_ = std::min(maxScroll(v), std::max(x, 0.0));
        scrollCentered_ = false;
    }
    lastRevealCentered_ = false;
    restoredSnapshot_ = nullptr;
    restoreAnchorView_ = nullptr;
    restoreComplete_ = false;
}

} // namespace halvoren
