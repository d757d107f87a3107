#pragma once
// The scrolling layout: columns of windows placed one after another along a
// strip that is scrolled under the viewport, so a new window never squeezes
// the others. The strip runs horizontally unless the configuration turns it
// vertical; "width" is always a column's extent along the strip.
//
// Every geometry call takes the viewport: the strip-axis length of the tiled
// area less twice the outer inset, at least 1.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "layout/layout.hpp"

namespace halvoren {

class ScrollingLayout final : public Layout, public TabbedContainers {
public:
    // On which side of the newly active column the previously active one lay.
    enum class FocusSide : uint8_t { None = 0, Before = 1, After = 2 };

    ScrollingLayout() = default;
    ~ScrollingLayout() override;

    // Layout
    LayoutMode mode() const override { return LayoutMode::Scrolling; }
    int columnOf(const View* view) const override;
    int rowOf(const View* view) const override;
    LayoutCapture captureState() const override;
    bool restoreState(const LayoutSnapshot& snapshot, std::span<const LayoutMember> members) override;
    void insertView(View* view, int index) override;
    void insertViewIntoColumn(View* view, int column, int row) override;
    bool consume(View* view, int direction) override;
    bool expel(View* view, int direction) override;
    bool consumeFrom(View* view, int direction) override;
    bool moveViewVertical(View* view, int direction) override;
    bool swapViews(View* a, View* b) override;
    void removeView(View* view) override;
    void moveColumn(int from, int to) override;
    void arrange(const wlr_box& area) override;
    wlr_box targetBox(const View* view) const override;
    LayoutSize initialSize(const wlr_box& area, bool fullExtent, std::optional<double> widthFraction,
                           std::optional<int> widthPixels, const View* view) const override;
    std::optional<double> cycleWidth(int column, int direction) override;
    bool toggleFullWidth(int column) override;
    double maxExtentFraction() const override { return 4.0; }
    bool setWidthFraction(int column, double fraction) override;
    void clearFullWidthState(int column) override;
    double widthFraction(int column) const override;
    double heightFraction(const View* view) const override;
    bool setHeightFraction(View* view, double fraction) override;
    uint32_t resizeEdgesAt(const View* view, double x, double y) const override;
    uint32_t sanitizeResizeEdges(const View* view, uint32_t edges) const override;
    std::unique_ptr<ResizeGrab> beginResize(View* view, uint32_t edges, const wlr_box& area) override;
    const std::vector<Column>& columns() const override { return columns_; }
    bool isFullWidth(int column) const override;
    // The column's full width by its toggle (a tile's maximize, the
    // full-width action), which holds it at the viewport's width above the
    // width it keeps beneath and takes back when the toggle ends; one of
    // the two ways a column is full width (isFullWidth).
    bool fullWidthToggled(int column) const;
    // That width beneath the toggle, else the column's width.
    double widthBeneathFullWidth(int column) const;
    TabbedContainers* tabbedContainers() override { return this; }

    // TabbedContainers
    bool setTabbed(const View* view, bool tabbed) override;
    bool selectTab(const View* view) override;
    bool insertTab(View* view, int column, int row, const View* anchor) override;
    bool moveTab(const View* view, int step) override;
    bool setTabBar(const View* view, std::optional<bool> shown) override;

    // Geometry of the strip.
    bool vertical() const;
    int columnWidth(int column, int viewport) const;
    int rawTotalWidth(int viewport) const;
    int totalWidth(int viewport) const { return rawTotalWidth(viewport); }
    int centeringOffset(int viewport) const;
    int columnX(int column, int viewport) const;
    std::optional<double> setWidthFromPixels(int column, int viewport, int pixels);
    void pushTabTargets(const Column& column, const TabGroup& group, const wlr_box& box);
    const std::vector<LayoutTarget>& targets() const { return targets_; }

    // Viewport and centring.
    double scroll() const { return scroll_; }
    bool scrollCentered() const { return scrollCentered_; }
    bool lastRevealCentered() const { return lastRevealCentered_; }
    int activeColumn() const { return activeColumn_; }
    FocusSide lastFocusSide() const { return lastFocusSide_; }
    int viewportExtent() const { return viewportExtent_; }
    int crossExtent() const { return crossExtent_; }

    double setScroll(double scroll, bool centered);
    double centeredScroll(int column, int viewport) const;
    bool centerColumn(int column, int viewport);
    std::pair<double, double> snapScrolls(int column, int viewport) const;
    void clampScroll(int viewport);
    bool alwaysCentersFocus() const;
    bool pansWide(int column, int viewport) const;
    FocusSide focusSideFrom(int column) const;
    int focusNeighbor(int column, FocusSide side) const;
    bool shouldCenterOnOverflow(int column, int viewport, FocusSide side) const;
    bool shouldCenterFocusedColumn(int column, int viewport, FocusSide side) const;
    double pairScroll(int column, int viewport, int neighbor) const;
    // How a column is brought into view: centred, or shown with the least
    // scroll; with `snap` a column that is not centred goes to the start of
    // the view instead.
    struct ColumnReveal {
        bool center;
        bool snap;
    };
    double targetScrollForEnsureVisible(int column, int viewport, ColumnReveal reveal) const;
    double scrollAmountToEnsureVisible(int column, int viewport) const;
    double scrollShiftForColumnRemoval(int column, int viewport) const;
    void revealColumn(int column, int viewport, ColumnReveal reveal);
    void ensureVisible(int column, int viewport);
    void reconcileFocusedColumn(int column, int viewport);
    void activateColumn(int column, int viewport, int previous);
    FocusSide reevaluationSide(int column) const;
    void applyCenteringPolicy(int column, int viewport, bool snap);
    void reevaluateColumn(int column, int viewport);
    void snapVisible(int column, int viewport);
    void noteRemovalOfFocusedColumn(int column);
    void reevaluateAfterRemoval(int focusedColumn, int viewport);

    // Editing.
    double claimInsertWeight(Column& column, int row, double fallback);

    // Tab groups.
    uint64_t newTabRow(const TabGroup& group) const;
    std::pair<uint64_t, std::optional<size_t>> joinPoint(const Column& column) const;
    bool adoptTabs(int column, const ColumnTabs& tabs);

    // Row heights.
    double heightWeight(int column, int row) const;
    bool setHeightWeight(int column, int row, double weight);
    double topGapWeight(int column) const;
    double bottomGapWeight(int column) const;
    bool setTopGapWeight(int column, double weight);
    bool setBottomGapWeight(int column, double weight);
    bool setRowBoundary(int column, int row, double before, double after);

    // Snapshots.
    LayoutCapture captureStateForViewport(int viewport) const;
    void restoreSnapshotViewport(const LayoutSnapshot& snapshot, int viewport, bool exact);

private:
    friend class ScrollingResizeGrab;

    int32_t stripLead(const Column& column) const;
    int32_t stripTrail(const Column& column) const;
    // The width of column i given the strip sum of the fractions before it.
    int columnWidthAt(size_t column, int viewport, double before) const;
    bool validColumn(int column) const { return column >= 0 && static_cast<size_t>(column) < columns_.size(); }
    double maxScroll(int viewport) const;

    std::vector<Column> columns_;
    std::vector<LayoutTarget> targets_;
    double scroll_ = 0.0;
    bool scrollCentered_ = false;
    bool lastRevealCentered_ = false;
    int32_t activeColumn_ = -1;
    FocusSide lastFocusSide_ = FocusSide::None;
    bool removalPending_ = false;
    int32_t removedFocusedColumn_ = -1;
    int32_t viewportExtent_ = 0;
    const LayoutSnapshot* restoredSnapshot_ = nullptr;
    View* restoreAnchorView_ = nullptr;
    double restoreAnchorFraction_ = 0.5;
    bool restoreComplete_ = false;
    int32_t crossExtent_ = 0;
};

} // namespace halvoren
