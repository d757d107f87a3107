// What every layout shares: focus peers, window constraints, the content area, fractions and tab bars.

#include "layout/layout.hpp"

#include <algorithm>
#include <cstdlib>
#include <unordered_set>

#include "layout/layout_math.hpp"

namespace halvoren {

using layout_math::roundToInt;
using layout_math::saturate;

LayoutSnapshot::~LayoutSnapshot() = default;
ResizeGrab::~ResizeGrab() = default;
bool ResizeGrab::unmaximizeOnBegin() const { return false; }
TabbedContainers::~TabbedContainers() = default;
Layout::~Layout() = default;

LeafFocus Layout::focusHorizontalLeaf(const View*, int) const { return {}; }
LeafFocus Layout::focusVerticalLeaf(const View*, int) const { return {}; }

// Peers exist only when the candidate sits in another column than the focused window; then they
// are the rows of that column that no tab hides.
std::vector<View*> Layout::focusPeers(const View* focused, const View* candidate) const {
    std::vector<View*> peers;
    if (!candidate) return peers;
    int index = columnOf(candidate);
    if (index < 0 || index == columnOf(focused)) return peers;
    const auto& all = columns();
    if (static_cast<size_t>(index) >= all.size()) return peers;
    const Column& column = all[index];
    for (size_t row = 0; row < column.rows.size(); ++row)
        if (!hiddenTab(column, column.rows[row])) peers.push_back(column.rows[row]);
    return peers;
}

double Layout::maxExtentFraction() const { return 1.0; }
uint32_t Layout::resizeEdgesAt(const View*, double, double) const { return 0; }
// By default the edges pass through unchanged. A layout with fixed outer edges has to override
// this to drop them.
uint32_t Layout::sanitizeResizeEdges(const View*, uint32_t edges) const { return edges; }
std::unique_ptr<ResizeGrab> Layout::beginResize(View*, uint32_t, const wlr_box&) { return nullptr; }
TabbedContainers* Layout::tabbedContainers() { return nullptr; }

std::optional<LayoutConstraints> Layout::constraintsOf(const View* view) const {
    if (!view || !constraints) return std::nullopt;
    return constraints(view);
}

// Insets all four sides in 64-bit arithmetic and keeps at least one pixel. With an inset of 10, a
// width of 1920 becomes 1900, and a width of 15 becomes 1 instead of -5.
wlr_box Layout::contentArea(const wlr_box& area) const {
    int64_t inset = outerInset();
    return wlr_box{
        saturate(area.x + inset),
        saturate(area.y + inset),
        saturate(std::max<int64_t>(int64_t{area.width} - 2 * inset, 1)),
        saturate(std::max<int64_t>(int64_t{area.height} - 2 * inset, 1)),
    };
}

// One spacing is added to the extent and taken off the result, so that fractions adding up to 1
// fill the extent together with the gaps between them. For an extent of 1000 and a spacing of 10,
// a half is 1010 * 0.5 - 10 = 495, and 495 + 10 + 495 = 1000.
int Layout::fractionalWidth(int extent, double fraction) const {
    double spacing = tileSpacing();
    int width = roundToInt((static_cast<double>(extent) + spacing) * fraction - spacing);
    return width <= 0 ? 1 : width;
}

// The override beats the configuration in both directions. Without it, a disabled bar stays off
// whatever the tab count, and a single tab shows the bar only if hiding for one tab is off.
bool tabBarShown(const ResolvedLayoutConfig& config, size_t tabCount, std::optional<bool> override) {
    if (override) return *override;
    if (!config.tabBarVisible) return false;
    return tabCount > 1 || !config.tabBarHideWhenSingle;
}

int Layout::tabBarReserve(size_t tabCount, std::optional<bool> override) const {
    if (!config || !tabBarShown(*config, tabCount, override)) return 0;
    return saturate(int64_t{config->tabBarHeight} + config->tabBarGap);
}

wlr_box Layout::tabbedBox(const wlr_box& box, size_t tabCount, std::optional<bool> override) const {
    TabBarPosition position = config ? config->tabBarPosition : TabBarPosition::Top;
    bool across = position == TabBarPosition::Top || position == TabBarPosition::Bottom;
    int extent = across ? box.height : box.width;
    // At least one pixel is left for the window: a reserve of 30 in a height of 20 is cut to 19.
    // The next line keeps a negative reserve from enlarging the box.
    int reserve = std::min(tabBarReserve(tabCount, override), std::max(0, extent - 1));
    reserve = std::max(reserve, 0);
    wlr_box out = box;
    switch (position) {
    case TabBarPosition::Top:
        // A bar at the top or left also moves the origin; at the bottom or right shrinking the box
        // is enough.
        out.y = saturate(int64_t{box.y} + reserve);
        out.height -= reserve;
        break;
    case TabBarPosition::Bottom: out.height -= reserve; break;
    case TabBarPosition::Left:
        out.x = saturate(int64_t{box.x} + reserve);
        out.width -= reserve;
        break;
    case TabBarPosition::Right: out.width -= reserve; break;
    }
    return out;
}

double steppedPreset(const std::vector<double>& presets, double current, int direction) {
    constexpr double kTolerance = 0.0001;
    if (presets.empty()) return current;
    if (direction >= 0) {
        auto it = std::find_if(presets.begin(), presets.end(), [&](double p) { return p > current + kTolerance; });
        return it != presets.end() ? *it : presets.front();
    }
    auto it = std::find_if(presets.rbegin(), presets.rend(), [&](double p) { return p < current - kTolerance; });
    return it != presets.rend() ? *it : presets.back();
}

std::optional<double> Layout::cycleWidthThroughPresets(int column, int direction) {
    constexpr double kTolerance = 0.0001;
    static const std::vector<double> kNone;
    const std::vector<double>& presets = config ? config->extentPresets : kNone;
    const double current = widthFraction(column);
    const double target = steppedPreset(presets, current, direction);
    if (!setWidthFraction(column, target)) return std::nullopt;
    const double reached = widthFraction(column);
    if (!presets.empty()) {
        // The layout may accept a width yet not reach it. If an upward step to 1.0 leaves the
        // width at 0.67, cycling would stick there, so it wraps to the first preset; downward it
        // wraps to the last. A target that has already wrapped fails the comparison with the
        // current width and is left alone.
        if (direction >= 0 && target > current && reached <= current + kTolerance)
            setWidthFraction(column, presets.front());
        else if (direction < 0 && target < current && reached >= current - kTolerance)
            setWidthFraction(column, presets.back());
    }
    // Read back once more, so the caller gets the width in effect and not the one requested.
    return widthFraction(column);
}

uint32_t Layout::resizableEdgesInTarget(const View* view, double x, double y) const {
    const wlr_box box = targetBox(view);
    if (box.width < 1 || box.height < 1) return 0;
    // The call is virtual, so a layout's own override removes the edges that it cannot move.
    return sanitizeResizeEdges(view, resizeEdgesForPoint(box, x, y));
}

bool Layout::opensTabbed() const { return config && config->defaultDisplay == ColumnDisplay::Tabbed; }

TabState Layout::initialTabState() const { return TabState{opensTabbed(), 0, std::nullopt}; }

// Unlike the content area, the result may shrink to zero, and the origin moves by the full left
// and top struts even then.
wlr_box applyLayoutStruts(const wlr_box& box, const LayoutStruts& struts) {
    int64_t width = int64_t{box.width} - struts.left - struts.right;
    int64_t height = int64_t{box.height} - struts.top - struts.bottom;
    return wlr_box{
        saturate(int64_t{box.x} + struts.left),
        saturate(int64_t{box.y} + struts.top),
        saturate(std::max<int64_t>(width, 0)),
        saturate(std::max<int64_t>(height, 0)),
    };
}

namespace {

int64_t rowIndexOf(const Column& column, const View* view) {
    if (!view) return -1;
    auto it = std::find(column.rows.begin(), column.rows.end(), view);
    return it == column.rows.end() ? -1 : it - column.rows.begin();
}

bool groupHolds(const TabGroup& group, uint64_t row) {
    // The first test keeps the unsigned subtraction from wrapping. Subtracting, rather than adding
    // the count to the first row, also avoids an overflow.
    return row >= group.firstRow && row - group.firstRow < group.rowCount;
}

} // namespace

const TabGroup* tabGroupOf(const Column& column, const View* view) {
    int64_t row = rowIndexOf(column, view);
    if (row < 0) return nullptr;
    for (const TabGroup& group : column.tabGroups)
        if (groupHolds(group, static_cast<uint64_t>(row))) return &group;
    return nullptr;
}

bool hiddenTab(const Column& column, const View* view) {
    const TabGroup* group = tabGroupOf(column, view);
    if (!group) return false;
    // The selected row is an index into the column, not into the group. A group of rows 2 to 4
    // with selected row 3 hides rows 2 and 4. Windows outside a group are never hidden.
    return static_cast<uint64_t>(rowIndexOf(column, view)) != group->selectedRow;
}

// Every row of a tab group leads to the selected window of that group. If the selected row lies
// beyond the column, the requested row itself is returned.
View* unitEntry(const Column& column, size_t row) {
    if (row >= column.rows.size()) return nullptr;
    for (const TabGroup& group : column.tabGroups) {
        if (!groupHolds(group, row)) continue;
        if (group.selectedRow < column.rows.size()) return column.rows[group.selectedRow];
        break;
    }
    return column.rows[row];
}

View* columnEntry(const Column& column) { return unitEntry(column, 0); }

// Ranks candidates by smallest gap along the movement, then by largest overlap across it, then by
// nearest centre. Only the sign of the direction matters. On a full tie the earlier target stays,
// so the order of the targets decides.
View* directionalNeighbor(std::span<const LayoutTarget> targets, const View* from, bool horizontal, int direction) {
    if (!from || direction == 0) return nullptr;
    auto self = std::find_if(targets.begin(), targets.end(), [&](const LayoutTarget& t) { return t.view == from; });
    if (self == targets.end()) return nullptr;
    const wlr_box& f = self->box;
    auto start = [&](const wlr_box& b, bool alongX) -> int64_t { return alongX ? b.x : b.y; };
    auto size = [&](const wlr_box& b, bool alongX) -> int64_t { return alongX ? b.width : b.height; };

    View* best = nullptr;
    int64_t bestGap = 0, bestOverlap = 0, bestOffset = 0;
    for (const LayoutTarget& t : targets) {
        if (!t.view || t.view == from) continue;
        // Along the movement axis.
        int64_t gap = direction < 0 ? start(f, horizontal) - (start(t.box, horizontal) + size(t.box, horizontal))
                                    : start(t.box, horizontal) - (start(f, horizontal) + size(f, horizontal));
        // A negative gap means that the box lies behind or overlaps along the axis. Touching boxes
        // have gap 0 and count.
        if (gap < 0) continue;
        // On the other axis.
        bool other = !horizontal;
        int64_t fs = start(f, other), fe = fs + size(f, other);
        int64_t ts = start(t.box, other), te = ts + size(t.box, other);
        int64_t overlap = std::min(fe, te) - std::max(fs, ts);
        // Boxes that are only diagonal to the window, or meet it at a corner, share no extent and
        // are skipped.
        if (overlap <= 0) continue;
        // Compares doubled centres, so odd sizes need no rounding.
        int64_t offset = std::llabs((2 * fs + size(f, other)) - (2 * ts + size(t.box, other)));
        // From a window spanning 0 to 600 with two equally distant neighbours at 0 to 200 and 200
        // to 600, the second wins with an overlap of 400 against 200.
        bool better = !best || gap < bestGap || (gap == bestGap && overlap > bestOverlap) ||
                      (gap == bestGap && overlap == bestOverlap && offset < bestOffset);
        if (better) {
            best = t.view;
            bestGap = gap;
            bestOverlap = overlap;
            bestOffset = offset;
        }
    }
    return best;
}

// Cuts the box into thirds on each axis; corners yield two edges and the middle none. In a width
// of 300, x offsets of 50, 150 and 250 give left, nothing and right. A point outside the box still
// counts for the nearer edge.
uint32_t resizeEdgesForPoint(const wlr_box& box, double x, double y) {
    double dx = x - box.x;
    double dy = y - box.y;
    uint32_t edges = 0;
    if (dx < box.width / 3.0)
        edges |= WLR_EDGE_LEFT;
    else if (dx > 2.0 * box.width / 3.0)
        edges |= WLR_EDGE_RIGHT;
    if (dy < box.height / 3.0)
        edges |= WLR_EDGE_TOP;
    else if (dy > 2.0 * box.height / 3.0)
        edges |= WLR_EDGE_BOTTOM;
    return edges;
}

// A slot that no member names stays null and is no failure: three slots with members for 0 and 2
// give a window, null, a window. Any contradiction rejects the whole list.
std::optional<std::vector<View*>> resolveLayoutMembers(size_t slotCount, std::span<const LayoutMember> members) {
    std::vector<View*> slots(slotCount, nullptr);
    std::unordered_set<const View*> placed;
    for (const LayoutMember& member : members) {
        // The range test must come before the slot is read.
        if (!member.view || member.slot >= slotCount || slots[member.slot]) return std::nullopt;
        if (!placed.insert(member.view).second) return std::nullopt;
        slots[member.slot] = member.view;
    }
    return slots;
}

} // namespace halvoren

namespace halvoren {

void deriveLayoutSpacing(ResolvedLayoutConfig& config, int32_t tabBarGapSetting, int32_t borderWidth,
                         int32_t outerBorderWidth) {
    // Two neighbouring tiles each contribute their borders to the space between them, while the
    // outer side has only one set. A gap of 8 with borders of 2 and 1 gives a tile spacing of 14
    // and an outer inset of 11.
    int64_t borders = int64_t{borderWidth} + outerBorderWidth;
    // A negative setting means that the general gap is used; 0 is a valid gap of its own.
    config.tabBarGap = tabBarGapSetting >= 0 ? tabBarGapSetting : config.gap;
    config.tileSpacing = saturate(config.gap + 2 * borders);
    config.outerInset = saturate(config.gap + borders);
}

} // namespace halvoren
