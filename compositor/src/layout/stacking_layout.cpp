// The stacking layout, which holds no windows, and its empty snapshot.

#include "layout/stacking_layout.hpp"

namespace halvoren {

namespace {

// Captures a memberless snapshot that carries nothing but its mode, and accepts on restore only a
// stacking snapshot with an empty member list.
class StackingSnapshot final : public LayoutSnapshot {
public:
    LayoutMode mode() const override { return LayoutMode::Stacking; }
    uint64_t memberCount() const override { return 0; }
};

} // namespace

LayoutCapture StackingLayout::captureState() const { return LayoutCapture{std::make_shared<StackingSnapshot>(), {}}; }

bool StackingLayout::restoreState(const LayoutSnapshot& snapshot, std::span<const LayoutMember> members) {
    return snapshot.mode() == LayoutMode::Stacking && members.empty();
}

const std::vector<Column>& StackingLayout::columns() const {
    // Static, so the returned reference outlives the call.
    static const std::vector<Column> kEmpty;
    return kEmpty;
}

} // namespace halvoren
