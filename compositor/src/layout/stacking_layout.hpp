/*
 * Meets the Layout interface with fixed answers, so callers can use a stacking workspace without a
 * special case. Lookups give -1, edits do nothing or report false, and boxes and sizes come back
 * default-constructed. The class adds no fields, so no call changes what a later one returns.
 */
#pragma once
// The stacking layout holds no windows: every window of a stacking workspace
// floats, and every query answers as for a window that is not in the layout.

#include "layout/layout.hpp"

namespace halvoren {

class StackingLayout final : public Layout {
public:
    LayoutMode mode() const override { return LayoutMode::Stacking; }
    int columnOf(const View*) const override { return -1; }
    int rowOf(const View*) const override { return -1; }
    LayoutCapture captureState() const override;
    // Succeeds for a stacking snapshot without members even though there is nothing to rebuild;
    // any member makes it fail.
    bool restoreState(const LayoutSnapshot& snapshot, std::span<const LayoutMember> members) override;
    void insertView(View*, int) override {}
    void insertViewIntoColumn(View*, int, int) override {}
    bool consume(View*, int) override { return false; }
    bool expel(View*, int) override { return false; }
    bool consumeFrom(View*, int) override { return false; }
    bool moveViewVertical(View*, int) override { return false; }
    bool swapViews(View*, View*) override { return false; }
    void removeView(View*) override {}
    void moveColumn(int, int) override {}
    void arrange(const wlr_box&) override {}
    wlr_box targetBox(const View*) const override { return wlr_box{}; }
    LayoutSize initialSize(const wlr_box&, bool, std::optional<double>, std::optional<int>,
                           const View*) const override {
        return LayoutSize{};
    }
    // An empty result tells the caller that no width was chosen, which a number could not.
    std::optional<double> cycleWidth(int, int) override { return std::nullopt; }
    bool toggleFullWidth(int) override { return false; }
    bool setWidthFraction(int, double) override { return false; }
    void clearFullWidthState(int) override {}
    // Both fractions report the full extent, although setting either is refused.
    double widthFraction(int) const override { return 1.0; }
    double heightFraction(const View*) const override { return 1.0; }
    bool setHeightFraction(View*, double) override { return false; }
    const std::vector<Column>& columns() const override;
    bool isFullWidth(int) const override { return false; }
};

} // namespace halvoren
