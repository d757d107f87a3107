// Capturing the master-stack areas with slots in place of windows, and
// rebuilding them from the windows that still exist.

#include <algorithm>

#include "layout/master_stack_layout.hpp"

namespace halvoren {

namespace {

// Mirrors an Area, with slot numbers instead of pointers, so it stays valid after a window is
// gone.
struct SavedArea {
    std::vector<SavedRow> rows;
    bool tabbed = false;
    uint64_t selectedRow = 0;
    std::optional<bool> tabBar;
};

class MasterSnapshot final : public LayoutSnapshot {
public:
    LayoutMode mode() const override { return LayoutMode::Master; }
    uint64_t memberCount() const override { return slotCount; }

    std::array<SavedArea, 3> areas; // master, stack, second stack
    uint64_t slotCount = 0;
    double masterFractionOverride = -1.0;
    double savedWidthFraction = 0.0;
};

} // namespace

// Slots are numbered through all three areas in turn: one master and two stack rows give 0, then 1
// and 2. The capture's member list ties each slot to its view.
LayoutCapture MasterStackLayout::captureState() const {
    auto snapshot = std::make_shared<MasterSnapshot>();
    LayoutCapture capture;
    const Area* areas[] = {&master_, &stack_, &secondStack_};
    for (size_t i = 0; i < 3; ++i) {
        const Area& area = *areas[i];
        SavedArea& saved = snapshot->areas[i];
        for (size_t row = 0; row < area.rows.size(); ++row) {
            const auto slot = static_cast<uint32_t>(capture.members.size());
            capture.members.push_back({slot, area.rows[row]});
            saved.rows.push_back({slot, row < area.weights.size() ? area.weights[row] : 1.0});
        }
        saved.tabbed = area.tabbed;
        saved.selectedRow = area.selectedRow;
        saved.tabBar = area.tabBar;
    }
    snapshot->slotCount = capture.members.size();
    snapshot->masterFractionOverride = masterFractionOverride_;
    snapshot->savedWidthFraction = savedWidthFraction_;
    capture.snapshot = std::move(snapshot);
    return capture;
}

bool MasterStackLayout::restoreState(const LayoutSnapshot& snapshot, std::span<const LayoutMember> members) {
    const auto* saved = dynamic_cast<const MasterSnapshot*>(&snapshot);
    // Restoring fills an empty layout and never merges. This test and the slot lookup come before
    // the first change, so a false result leaves the layout as it was.
    if (!saved || !master_.rows.empty() || !stack_.rows.empty() || !secondStack_.rows.empty()) return false;
    const std::optional<std::vector<View*>> slots = resolveLayoutMembers(saved->slotCount, members);
    if (!slots) return false;
    Area* areas[] = {&master_, &stack_, &secondStack_};
    for (size_t i = 0; i < 3; ++i) {
        Area& area = *areas[i];
        const SavedArea& from = saved->areas[i];
        // Tab state is set directly and rows are pushed below, since insertRow() would reset it on
        // the first row.
        area.tabbed = from.tabbed;
        area.selectedRow = from.selectedRow;
        area.tabBar = from.tabBar;
        // The selection is clamped to the final row count, which area.rows does not show until the
        // loop ends.
        const size_t present =
            static_cast<size_t>(std::count_if(from.rows.begin(), from.rows.end(), [&](const SavedRow& r) {
                return r.slot < slots->size() && (*slots)[r.slot];
            }));
        // place counts the rows restored so far. With A, B, C saved, C selected and B gone, B's
        // turn finds place 1 below selection 2 and lowers it to 1, which is where C lands.
        for (size_t row = 0, place = 0; row < from.rows.size(); ++row) {
            const SavedRow& savedRow = from.rows[row];
            View* view = savedRow.slot < slots->size() ? (*slots)[savedRow.slot] : nullptr;
            if (view) {
                area.rows.push_back(view);
                area.weights.push_back(savedRow.weight);
                ++place;
                continue;
            }
            // A missing row moves the selection as removing it there would.
            if (place < area.selectedRow || (place == area.selectedRow && area.selectedRow != 0)) --area.selectedRow;
            area.selectedRow = present == 0 ? 0 : std::min<uint64_t>(area.selectedRow, present - 1);
        }
    }
    // If no master window survived, the first row of the longer stack takes its place and keeps
    // its weight. The master was empty, so insertRow() gives it the initial tab state, not the
    // saved one.
    if (master_.rows.empty()) {
        if (Area* stack = promotionStack()) {
            View* promoted = stack->rows.front();
            const double weight = eraseRow(*stack, 0);
            insertRow(master_, 0, promoted, weight);
        }
    }
    masterFractionOverride_ = saved->masterFractionOverride;
    savedWidthFraction_ = saved->savedWidthFraction;
    // Old boxes are dropped; the next arrange() computes new ones.
    targets_.clear();
    rebuildColumns();
    return true;
}

} // namespace halvoren
