/*
 * Keeps windows in three areas, from which the columns and target boxes are derived. An edit
 * changes the areas through insertRow() and eraseRow(), then rebuildColumns() copies them into
 * columns_ and marks the targets stale. arrange() folds a second stack that is no longer in use,
 * splits the content width, fills targets_ and rebuilds the columns. Column indexes refer to the
 * last rebuild, so they must not be carried across an edit. captureState() and restoreState() save
 * the areas and refill an empty layout.
 */
#pragma once
// The master-stack layout: a master area taking a configurable fraction of
// the width beside a stack, or in the centre between two stacks. Each area
// is a vertical list of rows or one tab group; each non-empty area is shown
// as one column, in visual order.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "layout/layout.hpp"

namespace halvoren {

// Holds plain View pointers, so a view has to leave the areas, columns and targets before it is
// destroyed.
class MasterStackLayout final : public Layout, public TabbedContainers {
public:
    // rows and weights run in parallel, so an edit to one needs the same edit to the other.
    // Readers take 1.0 for a weight that is absent.
    struct Area {
        std::vector<View*> rows;
        std::vector<double> weights; // one height weight per row
        bool tabbed = false;
        // Stays below rows.size(), or at 0 when the area is empty. insertRow() and eraseRow() keep
        // it up even while the area is not tabbed.
        uint64_t selectedRow = 0;
        std::optional<bool> tabBar;
    };
    using OrderedAreas = std::array<Area*, 3>; // left to right; the third null outside the centre

    MasterStackLayout() = default;
    ~MasterStackLayout() override;

    // Layout
    LayoutMode mode() const override { return LayoutMode::Master; }
    int columnOf(const View* view) const override;
    int rowOf(const View* view) const override;
    LayoutCapture captureState() const override;
    bool restoreState(const LayoutSnapshot& snapshot, std::span<const LayoutMember> members) override;
    void insertView(View* view, int index) override;
    void insertViewIntoColumn(View* view, int column, int row) override;
    bool consume(View* view, int direction) override;
    // A view can leave one area just by joining another, so both requests take the same path.
    bool expel(View* view, int direction) override { return consume(view, direction); }
    bool consumeFrom(View* view, int direction) override;
    bool moveViewVertical(View* view, int direction) override;
    bool swapViews(View* a, View* b) override;
    void removeView(View* view) override;
    void moveColumn(int from, int to) override;
    void arrange(const wlr_box& area) override;
    wlr_box targetBox(const View* view) const override;
    LayoutSize initialSize(const wlr_box& area, bool fullExtent, std::optional<double> widthFraction,
                           std::optional<int> widthPixels, const View* view) const override;
    LeafFocus focusHorizontalLeaf(const View* view, int direction) const override;
    LeafFocus focusVerticalLeaf(const View* view, int direction) const override;
    std::optional<double> cycleWidth(int column, int direction) override;
    bool toggleFullWidth(int column) override;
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
    TabbedContainers* tabbedContainers() override { return this; }

    // TabbedContainers
    bool setTabbed(const View* view, bool tabbed) override;
    bool selectTab(const View* view) override;
    bool insertTab(View* view, int column, int row, const View* anchor) override;
    bool moveTab(const View* view, int step) override;
    bool setTabBar(const View* view, std::optional<bool> shown) override;

    // Position and fraction.
    double masterFrac() const;
    bool masterIsLeft() const;
    bool masterIsCenter() const;
    OrderedAreas orderedAreas();
    std::array<const Area*, 3> orderedAreas() const;
    Area* insertionStack();
    Area* promotionStack();
    bool widthAdjustable() const;

    // Area routines.
    void insertRow(Area& area, uint64_t row, View* view, double weight) const;
    double eraseRow(Area& area, uint64_t row);
    void foldSecondStack();
    uint64_t joinRow(const Area& area) const;
    static View* areaEntry(const Area& area);
    Area* areaOf(const View* view);
    const Area* areaOf(const View* view) const;
    static int rowInArea(const Area& area, const View* view);
    Area* visualArea(int index);
    const Area* visualArea(int index) const;
    const Area* emptyStackAt(int index) const;
    void rebuildColumns();
    std::vector<LayoutTarget> visibleTargets() const;
    std::vector<std::pair<int, wlr_box>> emptyStacks(const wlr_box& area) const;
    wlr_box emptyMasterBox(const wlr_box& area) const;
    LayoutSize joiningSize(const Area& area, int width, int height, int gap) const;

    // Editing.
    void eraseFromAreas(View* view);
    bool openStack(View* view, int index);
    bool promoteFromStack();
    bool demoteToStack();
    uint32_t resizableEdges(const View* view) const;

    const Area& master() const { return master_; }
    const Area& stack() const { return stack_; }

private:
    friend class MasterResizeGrab;

    void placeArea(const Area& area, const wlr_box& rect);
    // The area next to `area` in visual order; null past either end.
    Area* areaBeside(const Area* area, int direction);
    int32_t innerGap() const { return tileSpacing(); }
    // The master fraction that gives column `column` the width `fraction`.
    double masterFractionFor(const Area* area, double fraction) const;
    void swapRows(Area& area, size_t a, size_t b, bool weightsToo);
    void retarget(View* a, View* b);

    Area master_;
    Area stack_;
    // Has rows of its own in the centre position; otherwise foldSecondStack() empties it into
    // stack_.
    Area secondStack_;
    // Negative while no override is set; masterFrac() then uses the config.
    double masterFractionOverride_ = -1.0;
    double savedWidthFraction_ = 0.0;
    // A copy of the non-empty areas, left to right, and not a source of truth.
    std::vector<Column> columns_;
    // Includes hidden tabs, each with the same box as its selected neighbour.
    std::vector<LayoutTarget> targets_;
    // Starts true because nothing has been placed yet; a rebuild sets it and a finished arrange()
    // clears it.
    bool targetsStale_ = true;
};

} // namespace halvoren
