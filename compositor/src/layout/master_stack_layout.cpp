// The master-stack layout's areas: where the master stands and how wide it
// is, the area routines that keep the tab selection on its window, the
// columns shown for the areas, the arrangement, the drop boxes and the size
// proposals.

#include "layout/master_stack_layout.hpp"

#include <algorithm>
#include <numeric>

#include "layout/layout_math.hpp"

namespace halvoren {

using layout_math::roundToInt;

namespace {

// Even at the upper bound the stack side keeps 0.1 of the width, or 0.05 for each of two stacks.
constexpr double kMinFraction = 0.1;
constexpr double kMaxFraction = 0.9;
constexpr double kDefaultMasterFraction = 0.55;

double weightSum(const MasterStackLayout::Area& area) {
    return std::accumulate(area.weights.begin(), area.weights.end(), 0.0);
}

void resetTabState(MasterStackLayout::Area& area, const TabState& state) {
    area.tabbed = state.tabbed;
    area.selectedRow = state.selectedRow;
    area.tabBar = state.tabBar;
}

// Widths of the centre position's three rectangles within content width w.
struct CentreSplit {
    int32_t width = 0; // space for the three, less two gaps
    int32_t master = 0;
    int32_t left = 0;
    int32_t right = 0;
};

// Each width comes out at least 1: the floor of 3 keeps the clamp's upper bound from falling below
// its lower one, which std::clamp does not allow. An odd pixel goes right. Content 1000 with gap
// 10 and fraction 0.55 gives width 980, master 539, left 220 and right 221.
CentreSplit centreSplit(int32_t contentWidth, int32_t gap, double fraction) {
    CentreSplit s;
    s.width = std::max(contentWidth - 2 * gap, 3);
    s.master = std::clamp(roundToInt(s.width * fraction), 1, s.width - 2);
    s.left = (s.width - s.master) / 2;
    s.right = s.width - s.master - s.left;
    return s;
}

// The master's width within a two-area split of content width w.
struct SideSplit {
    int32_t width = 0; // space for both, less one gap
    int32_t master = 0;
};

// The floor of 2 leaves a pixel for each area and keeps the clamp range valid. Content 1000 with
// gap 10 and fraction 0.6 gives width 990 and master 594, so the stack gets 396.
SideSplit sideSplit(int32_t contentWidth, int32_t gap, double fraction) {
    SideSplit s;
    s.width = std::max(contentWidth - gap, 2);
    s.master = std::clamp(roundToInt(s.width * fraction), 1, s.width - 1);
    return s;
}

} // namespace

MasterStackLayout::~MasterStackLayout() = default;

// Position and fraction ------------------------------------------------------

double MasterStackLayout::masterFrac() const {
    const double configured = config ? config->defaultWidthFraction : kDefaultMasterFraction;
    return std::clamp(masterFractionOverride_ >= 0.0 ? masterFractionOverride_ : configured, kMinFraction,
                      kMaxFraction);
}

bool MasterStackLayout::masterIsLeft() const { return !config || config->masterPosition == MasterPosition::Left; }

bool MasterStackLayout::masterIsCenter() const { return config && config->masterPosition == MasterPosition::Center; }

// The third entry is null outside the centre, so callers must test each pointer. Rows still in the
// second stack are then out of reach, which is why foldSecondStack() runs before columns and
// targets are built.
MasterStackLayout::OrderedAreas MasterStackLayout::orderedAreas() {
    if (masterIsCenter()) return {&stack_, &master_, &secondStack_};
    if (masterIsLeft()) return {&master_, &stack_, nullptr};
    return {&stack_, &master_, nullptr};
}

std::array<const MasterStackLayout::Area*, 3> MasterStackLayout::orderedAreas() const {
    const OrderedAreas areas = const_cast<MasterStackLayout*>(this)->orderedAreas();
    return {areas[0], areas[1], areas[2]};
}

// The shorter stack is chosen and a tie goes to stack_: in the centre, sizes 1 and 0 pick the
// second stack, 1 and 1 the first. The result is never null.
MasterStackLayout::Area* MasterStackLayout::insertionStack() {
    if (masterIsCenter() && secondStack_.rows.size() < stack_.rows.size()) return &secondStack_;
    return &stack_;
}

// Picks the longer stack, with ties to stack_. In the centre null means that both are empty, since
// a filled second stack beside an empty first one returns earlier.
MasterStackLayout::Area* MasterStackLayout::promotionStack() {
    if (masterIsCenter() && stack_.rows.size() < secondStack_.rows.size()) return &secondStack_;
    return stack_.rows.empty() ? nullptr : &stack_;
}

// A lone master in the centre can still change width because arrange() keeps the side space free;
// at the side a lone area fills the content.
bool MasterStackLayout::widthAdjustable() const {
    if (masterIsCenter()) return !master_.rows.empty();
    return !master_.rows.empty() && !stack_.rows.empty();
}

// Area routines --------------------------------------------------------------

void MasterStackLayout::insertRow(Area& area, uint64_t row, View* view, double weight) const {
    // Must come before the insertion, while the area still counts as empty; tab state left by
    // earlier rows is dropped here.
    if (area.rows.empty()) resetTabState(area, initialTabState());
    const size_t at = std::min<size_t>(row, area.rows.size());
    area.rows.insert(area.rows.begin() + static_cast<long>(at), view);
    area.weights.insert(area.weights.begin() + static_cast<long>(std::min(at, area.weights.size())), weight);
    if (area.rows.size() == 1) {
        area.selectedRow = 0;
        return;
    }
    if (area.selectedRow >= at) ++area.selectedRow;
    area.selectedRow = std::min<uint64_t>(area.selectedRow, area.rows.size() - 1);
}

// Returns the weight so a caller can carry it to another area; a row out of range changes nothing
// and gives 1.0. Erasing the selected row selects the one before it, or for row 0 the one that
// slides into its place.
double MasterStackLayout::eraseRow(Area& area, uint64_t row) {
    if (row >= area.rows.size()) return 1.0;
    double weight = 1.0;
    area.rows.erase(area.rows.begin() + static_cast<long>(row));
    if (row < area.weights.size()) {
        weight = area.weights[row];
        area.weights.erase(area.weights.begin() + static_cast<long>(row));
    }
    if (row < area.selectedRow || (row == area.selectedRow && area.selectedRow != 0)) --area.selectedRow;
    area.selectedRow = area.rows.empty() ? 0 : std::min<uint64_t>(area.selectedRow, area.rows.size() - 1);
    return weight;
}

// Once the position is no longer the centre, appends the second stack's rows to stack_, so a
// config change can't leave windows without a column or target. Weights go along; the second
// stack's tab state is dropped.
void MasterStackLayout::foldSecondStack() {
    if (masterIsCenter()) return;
    for (size_t i = 0; i < secondStack_.rows.size(); ++i) {
        const double weight = i < secondStack_.weights.size() ? secondStack_.weights[i] : 1.0;
        insertRow(stack_, stack_.rows.size(), secondStack_.rows[i], weight);
    }
    secondStack_ = Area{};
}

// Gives the index at which a newcomer joins. With three tabs, the first one selected and
// AfterActive set, that is 1.
uint64_t MasterStackLayout::joinRow(const Area& area) const {
    if (!area.tabbed) return area.rows.size();
    if (area.rows.empty()) return 0;
    if (config && config->newTabPosition == NewTabPosition::AfterActive) return area.selectedRow + 1;
    return area.rows.size();
}

View* MasterStackLayout::areaEntry(const Area& area) {
    if (area.rows.empty()) return nullptr;
    if (area.tabbed && area.selectedRow < area.rows.size()) return area.rows[area.selectedRow];
    return area.rows.front();
}

// Searches the second stack whatever the position, so a view that is not yet folded is still
// found.
MasterStackLayout::Area* MasterStackLayout::areaOf(const View* view) {
    if (!view) return nullptr;
    for (Area* area : {&master_, &stack_, &secondStack_})
        if (rowInArea(*area, view) >= 0) return area;
    return nullptr;
}

const MasterStackLayout::Area* MasterStackLayout::areaOf(const View* view) const {
    return const_cast<MasterStackLayout*>(this)->areaOf(view);
}

int MasterStackLayout::rowInArea(const Area& area, const View* view) {
    auto it = std::find(area.rows.begin(), area.rows.end(), view);
    return it == area.rows.end() ? -1 : static_cast<int>(it - area.rows.begin());
}

int MasterStackLayout::rowOf(const View* view) const {
    const Area* area = areaOf(view);
    return area ? rowInArea(*area, view) : -1;
}

// Empty areas are not counted, so the index matches the one rebuildColumns() gives: in the centre
// with an empty first stack, 0 is the master.
MasterStackLayout::Area* MasterStackLayout::visualArea(int index) {
    if (index < 0) return nullptr;
    int count = 0;
    for (Area* area : orderedAreas())
        if (area && !area->rows.empty() && count++ == index) return area;
    return nullptr;
}

const MasterStackLayout::Area* MasterStackLayout::visualArea(int index) const {
    return const_cast<MasterStackLayout*>(this)->visualArea(index);
}

// An empty stack has no column, so it is named by the edge where one would appear: 0 at the left,
// columns_.size() at the right. With a lone master on the left, 0 hits the master and gives null,
// while 1 finds the stack. This relies on columns_ matching the areas.
const MasterStackLayout::Area* MasterStackLayout::emptyStackAt(int index) const {
    if (master_.rows.empty()) return nullptr;
    const auto areas = orderedAreas();
    const Area* candidate = nullptr;
    if (index == 0)
        candidate = areas[0];
    else if (index == static_cast<int>(columns_.size()))
        candidate = areas[2] ? areas[2] : areas[1];
    if (!candidate || candidate == &master_ || !candidate->rows.empty()) return nullptr;
    return candidate;
}

// Columns --------------------------------------------------------------------

void MasterStackLayout::rebuildColumns() {
    foldSecondStack();
    targetsStale_ = true;
    columns_.clear();
    // These shares ignore gaps and empty areas: a master of 0.55 leaves 0.45 for one stack, or
    // 0.225 for each of two.
    const double stackFraction = masterIsCenter() ? (1.0 - masterFrac()) * 0.5 : 1.0 - masterFrac();
    for (const Area* area : orderedAreas()) {
        if (!area || area->rows.empty()) continue;
        Column column;
        column.rows = area->rows;
        column.widthFraction = area == &master_ ? masterFrac() : stackFraction;
        if (!area->tabbed) {
            column.heightWeights = area->weights;
        } else {
            // Tabs share the height instead of dividing it, so each row carries the area's whole
            // weight: 1 and 2 become 3 and 3.
            column.heightWeights.assign(area->rows.size(), weightSum(*area));
            if (area->selectedRow < area->rows.size())
                column.tabGroups.push_back(TabGroup{0, area->rows.size(), area->selectedRow, area->tabBar});
        }
        columns_.push_back(std::move(column));
    }
}

// Arrangement ----------------------------------------------------------------

void MasterStackLayout::placeArea(const Area& area, const wlr_box& rect) {
    if (area.rows.empty()) return;
    if (area.tabbed) {
        // Hidden tabs get the box too, so targetBox() can answer for them; visibleTargets()
        // filters them out.
        const wlr_box box = tabbedBox(rect, area.rows.size(), area.tabBar);
        for (View* view : area.rows) targets_.push_back({view, box});
        return;
    }
    const int32_t gap = innerGap();
    const size_t n = area.rows.size();
    const int32_t avail = rect.height - gap * static_cast<int32_t>(n - 1);
    const double total = weightSum(area);
    int32_t y = rect.y;
    int32_t used = 0;
    for (size_t i = 0; i < n; ++i) {
        const double weight = i < area.weights.size() ? area.weights[i] : 1.0;
        // The last row takes the remainder, so rounding leaves no strip at the bottom. Height 120
        // with gap 10 and three equal weights leaves 100, split into 33, 33 and 34 at offsets 0,
        // 43 and 86.
        const int32_t h = i + 1 < n ? std::max(1, roundToInt(avail * weight / total)) : std::max(1, avail - used);
        targets_.push_back({area.rows[i], wlr_box{rect.x, y, rect.width, h}});
        used += h;
        y += h + gap;
    }
}

void MasterStackLayout::arrange(const wlr_box& box) {
    foldSecondStack();
    targets_.clear();
    const wlr_box a = contentArea(box);
    const int32_t gap = innerGap();
    const double fraction = masterFrac();
    if (masterIsCenter()) {
        if (!master_.rows.empty()) {
            // Side widths are reserved even for an empty stack, which keeps a lone master centred.
            const CentreSplit s = centreSplit(a.width, gap, fraction);
            placeArea(stack_, {a.x, a.y, s.left, a.height});
            placeArea(master_, {a.x + s.left + gap, a.y, s.master, a.height});
            placeArea(secondStack_, {a.x + s.left + gap + s.master + gap, a.y, s.right, a.height});
        } else if (!stack_.rows.empty() && !secondStack_.rows.empty()) {
            const int32_t both = a.width - gap;
            const int32_t left = std::max(1, both / 2);
            placeArea(stack_, {a.x, a.y, left, a.height});
            placeArea(secondStack_, {a.x + left + gap, a.y, std::max(1, both - left), a.height});
        } else {
            // At most one of the two stacks has rows here, so the shared rectangle is filled once.
            placeArea(stack_, a);
            placeArea(secondStack_, a);
        }
    } else if (!master_.rows.empty() && !stack_.rows.empty()) {
        const SideSplit s = sideSplit(a.width, gap, fraction);
        const int32_t leftWidth = masterIsLeft() ? s.master : s.width - s.master;
        const wlr_box leftRect{a.x, a.y, leftWidth, a.height};
        const wlr_box rightRect{a.x + leftWidth + gap, a.y, s.width - leftWidth, a.height};
        placeArea(masterIsLeft() ? master_ : stack_, leftRect);
        placeArea(masterIsLeft() ? stack_ : master_, rightRect);
    } else {
        placeArea(master_, a);
        placeArea(stack_, a);
    }
    // rebuildColumns() sets the stale flag, so clearing it has to come afterwards.
    rebuildColumns();
    targetsStale_ = false;
}

std::vector<LayoutTarget> MasterStackLayout::visibleTargets() const {
    std::vector<LayoutTarget> visible;
    for (const LayoutTarget& target : targets_) {
        const Area* area = areaOf(target.view);
        if (area && area->tabbed && area->selectedRow < area->rows.size() &&
            area->rows[area->selectedRow] != target.view)
            continue;
        visible.push_back(target);
    }
    return visible;
}

// Drop boxes -----------------------------------------------------------------

wlr_box MasterStackLayout::emptyMasterBox(const wlr_box& box) const {
    const wlr_box a = contentArea(box);
    if (!masterIsCenter()) return a;
    const CentreSplit s = centreSplit(a.width, innerGap(), masterFrac());
    return wlr_box{a.x + (s.width - s.master) / 2 + innerGap(), a.y, s.master, a.height};
}

// Pairs each edge index with the box that stack would get once filled. At the side, a lone master
// still covers this space.
std::vector<std::pair<int, wlr_box>> MasterStackLayout::emptyStacks(const wlr_box& box) const {
    std::vector<std::pair<int, wlr_box>> found;
    const wlr_box a = contentArea(box);
    const int columnCount = static_cast<int>(columns_.size());
    for (int index : {0, columnCount}) {
        const Area* stack = emptyStackAt(index);
        if (!stack) continue;
        int32_t width = 0;
        if (masterIsCenter()) {
            const CentreSplit s = centreSplit(a.width, innerGap(), masterFrac());
            const int32_t sides = s.width - s.master;
            // Rounds as centreSplit() does, with the odd pixel in the second stack: 441 gives 220
            // and 221.
            width = stack == &stack_ ? sides / 2 : sides - sides / 2;
        } else {
            const SideSplit s = sideSplit(a.width, innerGap(), masterFrac());
            width = s.width - s.master;
        }
        const int32_t x = index == 0 ? a.x : a.x + a.width - width;
        found.emplace_back(index, wlr_box{x, a.y, width, a.height});
    }
    return found;
}

// Size proposals -------------------------------------------------------------

LayoutSize MasterStackLayout::joiningSize(const Area& area, int width, int height, int gap) const {
    // An empty area is judged by the tab state insertRow() would give it.
    const TabState state = area.rows.empty() ? initialTabState() : TabState{area.tabbed, area.selectedRow, area.tabBar};
    if (state.tabbed) {
        const wlr_box box = tabbedBox(wlr_box{0, 0, width, height}, area.rows.size() + 1, state.tabBar);
        return LayoutSize{box.width, box.height};
    }
    if (&area == &master_) return LayoutSize{width, height};
    const double rows = static_cast<double>(area.rows.size());
    // The newcomer counts with weight 1 and adds a gap for each existing row: height 1000, gap 10
    // and two rows of weight 1 give 980 / 3, so 327.
    return LayoutSize{width, std::max(1, roundToInt((height - gap * rows) / (1.0 + weightSum(area))))};
}

// The requested extent and widths are ignored, because the size follows from the area the view
// would join.
LayoutSize MasterStackLayout::initialSize(const wlr_box& box, bool, std::optional<double>, std::optional<int>,
                                          const View*) const {
    const wlr_box a = contentArea(box);
    const int32_t gap = innerGap();
    const bool becomesMaster = master_.rows.empty() || (config && config->newBecomesMaster);
    const Area* target = &master_;
    int32_t width = a.width;
    // In the centre even the first window gets the master's share, as in arrange(); at the side it
    // gets the full width.
    if (masterIsCenter()) {
        const CentreSplit s = centreSplit(a.width, gap, masterFrac());
        if (becomesMaster) {
            width = s.master;
        } else {
            target = const_cast<MasterStackLayout*>(this)->insertionStack();
            width = target == &stack_ ? s.left : s.right;
        }
    } else if (!master_.rows.empty() || !stack_.rows.empty()) {
        const SideSplit s = sideSplit(a.width, gap, masterFrac());
        if (becomesMaster) {
            width = s.master;
        } else {
            target = &stack_;
            width = s.width - s.master;
        }
    }
    return joiningSize(*target, width, a.height, gap);
}

// Lookups --------------------------------------------------------------------

int MasterStackLayout::columnOf(const View* view) const {
    if (!view) return -1;
    for (size_t i = 0; i < columns_.size(); ++i)
        if (std::find(columns_[i].rows.begin(), columns_[i].rows.end(), view) != columns_[i].rows.end())
            return static_cast<int>(i);
    return -1;
}

// An empty box means that the view has no target.
wlr_box MasterStackLayout::targetBox(const View* view) const {
    for (const LayoutTarget& target : targets_)
        if (target.view == view) return target.box;
    return wlr_box{};
}

} // namespace halvoren
