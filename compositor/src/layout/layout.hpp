#pragma once
// The tiling model of one workspace. A layout knows which windows it holds,
// in which columns, rows and tab groups, and computes one box per held window
// for a given area; it never touches the scene graph or the clients.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "layout/layout_config.hpp"
#include "layout/layout_types.hpp"

namespace halvoren {

class Layout;

// One interactive resize of tiled windows. applyDelta receives the total
// pointer movement since the grab began.
class ResizeGrab {
public:
    virtual ~ResizeGrab();
    virtual void applyDelta(double dx, double dy, const wlr_box& area) = 0;
    virtual const Layout* ownerLayout() const = 0;
    // The window must leave the maximized-to-edges state when the resize begins.
    virtual bool unmaximizeOnBegin() const;
};

// The tab-group operations of the layouts that have them. Each returns true
// when the caller must re-arrange.
class TabbedContainers {
public:
    virtual ~TabbedContainers();
    virtual bool setTabbed(const View* view, bool tabbed) = 0;
    virtual bool selectTab(const View* view) = 0;
    virtual bool insertTab(View* view, int column, int row, const View* anchor) = 0;
    virtual bool moveTab(const View* view, int step) = 0;
    virtual bool setTabBar(const View* view, std::optional<bool> shown) = 0;
};

// A layout's answer to directional focus: `handled` false leaves the choice
// to column order; handled with a null window means there is no neighbour.
struct LeafFocus {
    View* view = nullptr;
    bool handled = false;
};

class Layout {
public:
    virtual ~Layout();

    virtual LayoutMode mode() const = 0;
    // A window is held by the layout exactly when columnOf gives 0 or more.
    virtual int columnOf(const View* view) const = 0;
    virtual int rowOf(const View* view) const = 0;
    virtual LayoutCapture captureState() const = 0;
    virtual bool restoreState(const LayoutSnapshot& snapshot, std::span<const LayoutMember> members) = 0;
    virtual void insertView(View* view, int index) = 0;
    virtual void insertViewIntoColumn(View* view, int column, int row) = 0;
    virtual bool consume(View* view, int direction) = 0;
    virtual bool expel(View* view, int direction) = 0;
    virtual bool consumeFrom(View* view, int direction) = 0;
    virtual bool moveViewVertical(View* view, int direction) = 0;
    virtual bool swapViews(View* a, View* b) = 0;
    virtual void removeView(View* view) = 0;
    virtual void moveColumn(int from, int to) = 0;
    virtual void arrange(const wlr_box& area) = 0;
    virtual wlr_box targetBox(const View* view) const = 0;
    virtual LayoutSize initialSize(const wlr_box& area, bool fullExtent, std::optional<double> widthFraction,
                                   std::optional<int> widthPixels, const View* view) const = 0;
    virtual LeafFocus focusHorizontalLeaf(const View* view, int direction) const;
    virtual LeafFocus focusVerticalLeaf(const View* view, int direction) const;
    virtual std::vector<View*> focusPeers(const View* focused, const View* candidate) const;
    // The new width fraction; empty when nothing was changed.
    virtual std::optional<double> cycleWidth(int column, int direction) = 0;
    virtual bool toggleFullWidth(int column) = 0;
    virtual double maxExtentFraction() const;
    virtual bool setWidthFraction(int column, double fraction) = 0;
    virtual void clearFullWidthState(int column) = 0;
    virtual double widthFraction(int column) const = 0;
    virtual double heightFraction(const View* view) const = 0;
    virtual bool setHeightFraction(View* view, double fraction) = 0;
    virtual uint32_t resizeEdgesAt(const View* view, double x, double y) const;
    virtual uint32_t sanitizeResizeEdges(const View* view, uint32_t edges) const;
    virtual std::unique_ptr<ResizeGrab> beginResize(View* view, uint32_t edges, const wlr_box& area);
    virtual const std::vector<Column>& columns() const = 0;
    // Whether the column is as wide as the layout lets one be, by a toggle
    // of its full width or by a tile of it that fills the output
    // (fullscreen, or maximized to its edges). The scrolling layout tells
    // the toggle alone apart (ScrollingLayout::fullWidthToggled).
    virtual bool isFullWidth(int column) const = 0;
    virtual TabbedContainers* tabbedContainers();

    // Set by the owning workspace right after creation and whenever the
    // layout is replaced. Without config every size in it counts as 0 and tab
    // bars are off; without constraints windows are unconstrained.
    const ResolvedLayoutConfig* config = nullptr;
    LayoutConstraintsFn constraints = nullptr;

    // The area inset by the outer inset on every side, at least 1 x 1.
    wlr_box contentArea(const wlr_box& area) const;
    // The width of a tile taking `fraction` of `extent`, so that fractions of
    // one extent plus the spacing between them add up to the extent.
    int fractionalWidth(int extent, double fraction) const;
    int tabBarReserve(size_t tabCount, std::optional<bool> override) const;
    // The box left for the tabs' content beside the tab bar.
    wlr_box tabbedBox(const wlr_box& box, size_t tabCount, std::optional<bool> override) const;
    bool opensTabbed() const;
    TabState initialTabState() const;
    // The edges the thirds of the window's target box select at a point,
    // less those the layout cannot move; 0 without a target box.
    uint32_t resizableEdgesInTarget(const View* view, double x, double y) const;
    // Steps the column's width to the next (direction >= 0) or previous
    // extent preset through setWidthFraction, wrapping when the layout could
    // not move the width that way; empty when no width was applied.
    std::optional<double> cycleWidthThroughPresets(int column, int direction);

    // The window's constraints; empty for a null window or without a
    // constraints function.
    std::optional<LayoutConstraints> constraintsOf(const View* view) const;
    int32_t tileSpacing() const { return config ? config->tileSpacing : 0; }
    int32_t outerInset() const { return config ? config->outerInset : 0; }
};

// A new, empty layout for the mode; the caller sets config and constraints.
std::unique_ptr<Layout> createLayout(LayoutMode mode);

// The box less the struts, computed without overflow; sizes at least 0.
wlr_box applyLayoutStruts(const wlr_box& box, const LayoutStruts& struts);

// The first preset above `current` (direction >= 0) or the last one below
// it, wrapping to the first or the last; `current` itself without presets.
double steppedPreset(const std::vector<double>& presets, double current, int direction);

bool tabBarShown(const ResolvedLayoutConfig& config, size_t tabCount, std::optional<bool> override);

// The first tab group holding the window's row; null when there is none.
const TabGroup* tabGroupOf(const Column& column, const View* view);
// The window is in a tab group and is not its selected tab.
bool hiddenTab(const Column& column, const View* view);
// The window standing for the unit at a row: the selected tab of a group.
View* unitEntry(const Column& column, size_t row);
View* columnEntry(const Column& column);

// The nearest target in a direction whose box lies beyond the window's edge
// and overlaps it on the other axis.
View* directionalNeighbor(std::span<const LayoutTarget> targets, const View* from, bool horizontal, int direction);

// wlroots edge bits of a point by thirds of the box.
uint32_t resizeEdgesForPoint(const wlr_box& box, double x, double y);

// Slot array of `slotCount` windows filled from the members; empty when a
// member is null, out of range, or names a slot or window a second time.
std::optional<std::vector<View*>> resolveLayoutMembers(size_t slotCount, std::span<const LayoutMember> members);

} // namespace halvoren
