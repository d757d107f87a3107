// The scrolling layout's strip: column widths and positions, the scroll offset and the column fractions.

#include "layout/scrolling_layout.hpp"

#include <algorithm>
#include <cmath>

#include "layout/layout_math.hpp"
#include "layout/scrolling_columns.hpp"

namespace halvoren {

using layout_math::roundToInt;
using layout_math::roundToInt64;
using layout_math::saturate;
using namespace scrolling;

ScrollingLayout::~ScrollingLayout() = default;

// The strip runs horizontally when there is no config.
bool ScrollingLayout::vertical() const { return config && config->scrollOrientation == kStripVertical; }

// Space kept before a column along the strip. It is non-zero only for a column that fills the
// viewport, whose box leaves out the struts' share at this end; stripTrail does the same for the
// other end.
int32_t ScrollingLayout::stripLead(const Column& column) const {
    if (!config || !columnFillsViewport(column, *this)) return 0;
    return vertical() ? config->struts.top : config->struts.left;
}

int32_t ScrollingLayout::stripTrail(const Column& column) const {
    if (!config || !columnFillsViewport(column, *this)) return 0;
    return vertical() ? config->struts.bottom : config->struts.right;
}

// The parameter before is the sum of the preceding fractions times the pitch. Callers must build
// it from fractions, not from final widths, or the rounding below no longer lines up between
// columns.
int ScrollingLayout::columnWidthAt(size_t index, int viewport, double before) const {
    const Column& column = columns_[index];
    int64_t outer = outerInset();
    // A filling column also covers the outer inset on both sides and skips the size limits below.
    if (columnFillsViewport(column, *this)) return saturate(std::max<int64_t>(1, int64_t{viewport} + 2 * outer));

    double pitch = static_cast<double>(viewport) + tileSpacing();
    // Rounds both edges and subtracts, so rounding errors do not add up along the strip. With
    // viewport 1000 and spacing 10 the pitch is 1010, and a fraction of 0.5 gives 505 - 0 - 10 =
    // 495; two such columns and their spacing fill exactly 1000.
    int64_t raw = roundToInt64(pitch * column.widthFraction + before) - roundToInt64(before) - tileSpacing();
    int64_t width = raw;
    if (!column.rows.empty()) {
        bool vert = vertical();
        int64_t minimum = 1;
        std::optional<int64_t> maximum;
        for (const View* view : column.rows) {
            if (!view) continue;
            auto c = constraintsOf(view);
            int64_t lo = !c ? 1 : (vert ? c->minHeight : c->minWidth);
            minimum = std::max(minimum, lo);
            int64_t hi = !c ? 0 : (vert ? c->maxHeight : c->maxWidth);
            // The tightest positive maximum among the rows applies; zero means no limit.
            if (hi > 0) maximum = maximum ? std::min(*maximum, hi) : hi;
        }
        // A minimum may widen the column up to the viewport but not beyond it, unless the fraction
        // already asks for more.
        int64_t cap = raw < viewport ? viewport : raw;
        width = std::max(raw, std::min(minimum, cap));
        // The maximum is applied last and wins over a conflicting minimum: raw 300, minimum 400
        // and maximum 350 give 350.
        if (maximum) width = std::min(width, *maximum);
    }
    return saturate(std::min<int64_t>(std::max<int64_t>(width, 1), fractionalWidth(viewport, 4.0)));
}

int ScrollingLayout::columnWidth(int column, int viewport) const {
    if (!validColumn(column)) return 0;
    double pitch = static_cast<double>(viewport) + tileSpacing();
    double before = 0.0;
    // Uses the fractions, not the limited widths, just as arrange does, so both get the same
    // result for a column.
    for (int i = 0; i < column; ++i) before += columns_[i].widthFraction * pitch;
    return columnWidthAt(column, viewport, before);
}

int ScrollingLayout::rawTotalWidth(int viewport) const {
    if (columns_.empty()) return 0;
    double pitch = static_cast<double>(viewport) + tileSpacing();
    double before = 0.0;
    int64_t total = 0;
    for (size_t i = 0; i < columns_.size(); ++i) {
        total += int64_t{stripLead(columns_[i])} + columnWidthAt(i, viewport, before) + tileSpacing() +
                 stripTrail(columns_[i]);
        before += columns_[i].widthFraction * pitch;
    }
    // The loop adds a spacing after each column, so the one behind the last column is taken off
    // again.
    return saturate(std::max<int64_t>(total - tileSpacing(), 0));
}

// Where the strip starts when it is shorter than the viewport and centring is on. A viewport of
// 1000 and a total of 495 leave 505, so the strip starts at 252.
int ScrollingLayout::centeringOffset(int viewport) const {
    if (!config || !config->centerUnderfullStrip) return 0;
    int total = rawTotalWidth(viewport);
    if (total >= viewport) return 0;
    // Rounded down, also for a negative difference.
    int64_t slack = int64_t{viewport} - total;
    return saturate(slack >= 0 ? slack / 2 : -((-slack + 1) / 2));
}

// Position of a column along the strip before scrolling, summed in the same way as in arrange.
// With two 0.5 columns in a viewport of 1000 and spacing 10, column 1 is at 495 + 10 = 505. An
// index past the end gives the place behind the last column, and a negative one gives the start of
// the strip.
int ScrollingLayout::columnX(int column, int viewport) const {
    int64_t count = static_cast<int64_t>(columns_.size());
    int64_t limit = std::clamp<int64_t>(column, 0, count);
    double pitch = static_cast<double>(viewport) + tileSpacing();
    double before = 0.0;
    int64_t x = centeringOffset(viewport);
    for (int64_t i = 0; i < limit; ++i) {
        x += int64_t{stripLead(columns_[i])} + columnWidthAt(i, viewport, before) + tileSpacing() +
             stripTrail(columns_[i]);
        before += columns_[i].widthFraction * pitch;
    }
    // The column's own lead is added so that the result is the edge of its box, not of the space
    // reserved for it.
    if (column >= 0 && column < count) x += stripLead(columns_[column]);
    return saturate(x);
}

double ScrollingLayout::widthFraction(int column) const {
    if (!validColumn(column)) return config && config->defaultExtentFraction ? *config->defaultExtentFraction : 0.5;
    return columns_[column].widthFraction;
}

bool ScrollingLayout::setWidthFraction(int column, double fraction) {
    // NaN is refused here because it would pass through the clamp and spoil the positions of the
    // columns that follow.
    if (!validColumn(column) || std::isnan(fraction)) return false;
    // Setting a width ends the full-width state, so the next toggle saves this width and does not
    // bring back an older one.
    columns_[column].savedWidthFraction = 0.0;
    columns_[column].widthFraction = std::clamp(fraction, 0.1, 4.0);
    return true;
}

std::optional<double> ScrollingLayout::setWidthFromPixels(int column, int viewport, int pixels) {
    if (!validColumn(column)) return std::nullopt;
    double spacing = tileSpacing();
    // Inverts the formula in columnWidthAt, where a fraction covers the width plus one spacing:
    // 495 pixels in a viewport of 1000 with spacing 10 give 505 / 1010 = 0.5. The lower limits of
    // 1 keep both sides of the division positive.
    double fraction = (std::max(pixels, 1) + spacing) / (std::max(viewport, 1) + spacing);
    fraction = std::min(fraction, 4.0);
    columns_[column].savedWidthFraction = 0.0;
    columns_[column].widthFraction = fraction;
    return fraction;
}

bool ScrollingLayout::toggleFullWidth(int column) {
    if (!validColumn(column)) return false;
    Column& c = columns_[column];
    if (c.savedWidthFraction > 0.0) {
        c.widthFraction = c.savedWidthFraction;
        c.savedWidthFraction = 0.0;
        return false;
    }
    c.savedWidthFraction = c.widthFraction;
    c.widthFraction = 1.0;
    return c.savedWidthFraction > 0.0;
}

// Forgets the width to return to but leaves the current one, so a toggled column stays at 1.0 as
// an ordinary width.
void ScrollingLayout::clearFullWidthState(int column) {
    if (validColumn(column)) columns_[column].savedWidthFraction = 0.0;
}

// True also when a shown window is fullscreen or maximized to the edges. fullWidthToggled leaves
// that out and looks at the toggle alone.
bool ScrollingLayout::isFullWidth(int column) const {
    return fullWidthToggled(column) || (validColumn(column) && columnFillsViewport(columns_[column], *this));
}

bool ScrollingLayout::fullWidthToggled(int column) const {
    return validColumn(column) && columns_[column].savedWidthFraction > 0.0;
}

double ScrollingLayout::widthBeneathFullWidth(int column) const {
    return fullWidthToggled(column) ? columns_[column].savedWidthFraction : widthFraction(column);
}

std::optional<double> ScrollingLayout::cycleWidth(int column, int direction) {
    if (!validColumn(column)) return std::nullopt;
    Column& c = columns_[column];
    double current = c.widthFraction;
    // Static, so the reference below has a lasting empty list to bind to when there is no config.
    static const std::vector<double> kNone;
    const std::vector<double>& presets = config ? config->extentPresets : kNone;
    const double chosen = steppedPreset(presets, current, direction);
    // The chosen preset replaces a toggled full width, so there is nothing left to restore.
    c.savedWidthFraction = 0.0;
    c.widthFraction = chosen;
    return chosen;
}

// Rebuilds the target boxes in strip and cross coordinates, which makeBox turns into x and y at
// the end. It also stores the viewport and cross extents; claimInsertWeight later relies on the
// latter, so edits work with the size of the last arrange.
void ScrollingLayout::arrange(const wlr_box& box) {
    targets_.clear();
    bool vert = vertical();
    int64_t outer = outerInset();
    int64_t spacing = tileSpacing();
    int64_t stripLength = vert ? box.height : box.width;
    int64_t crossLength = vert ? box.width : box.height;
    viewportExtent_ = saturate(std::max<int64_t>(1, stripLength - 2 * outer));
    crossExtent_ = saturate(std::max<int64_t>(1, crossLength - 2 * outer));
    int viewport = viewportExtent_;

    double total = totalWidth(viewport);
    // Scrolling may overshoot by one viewport at either end: a viewport of 1000 and a total of
    // 1500 allow -1000 to 1500.
    scroll_ = std::min(std::max(scroll_, -static_cast<double>(viewport)), std::max(total - viewport, 0.0) + viewport);

    int64_t stripOrigin = (vert ? box.y : box.x) + outer;
    int64_t crossOrigin = (vert ? box.x : box.y) + outer;
    int64_t scrolled = roundToInt64(scroll_);
    double pitch = static_cast<double>(viewport) + spacing;
    double before = 0.0;
    int64_t pos = centeringOffset(viewport);

    auto makeBox = [&](int64_t strip, int64_t cross, int64_t width, int64_t height) {
        if (vert) return wlr_box{saturate(cross), saturate(strip), saturate(height), saturate(width)};
        return wlr_box{saturate(strip), saturate(cross), saturate(width), saturate(height)};
    };

    for (size_t index = 0; index < columns_.size(); ++index) {
        Column& column = columns_[index];
        pos += stripLead(column);
        int64_t trail = stripTrail(column);
        int64_t width = columnWidthAt(index, viewport, before);
        before += column.widthFraction * pitch;
        if (!column.rows.empty()) {
            ensureWeightCount(column);
            std::vector<Unit> parts = units(column);
            int64_t count = static_cast<int64_t>(parts.size());
            // The spacings between units come off first, and at least one pixel per unit remains.
            int64_t space = std::max<int64_t>(crossExtent_ - std::max<int64_t>(count - 1, 0) * spacing, count);
            double weights = columnTotalWeight(column);
            int64_t top = roundToInt64(std::max(column.topGapWeight, 0.0) / weights * space);
            int64_t bottom = roundToInt64(std::max(column.bottomGapWeight, 0.0) / weights * space);
            int64_t cross = crossOrigin + top;
            int64_t used = top;
            int64_t strip = stripOrigin + pos - scrolled;
            for (size_t k = 0; k < parts.size(); ++k) {
                const Unit& unit = parts[k];
                int64_t h;
                if (k + 1 == parts.size())
                    h = std::max<int64_t>(1, space - used - bottom);
                else
                    h = std::max<int64_t>(
                        1, roundToInt64(std::max(weightAt(column, unit.first), kMinWeight) / weights * space));
                if (unit.group) {
                    // A group grows to the largest minimum of its tabs plus its bar where that
                    // takes cross space, so the content can still hold the most demanding tab.
                    h = std::max<int64_t>(h, unitMinCross(column, unit.first, *this, vert));
                    pushTabTargets(column, column.tabGroups[*unit.group], makeBox(strip, cross, width, h));
                } else {
                    View* view = column.rows[unit.first];
                    if (auto c = constraintsOf(view)) {
                        h = std::max<int64_t>(h, vert ? c->minWidth : c->minHeight);
                        int64_t hi = vert ? c->maxWidth : c->maxHeight;
                        // A single window's maximum is applied after its minimum and wins; zero
                        // means unlimited.
                        if (hi > 0) h = std::min(h, hi);
                    }
                    targets_.push_back(LayoutTarget{view, makeBox(strip, cross, width, h)});
                }
                // Counts the final size, not the share by weight, so the last unit makes up for
                // limits applied above it.
                used += h;
                cross += h + spacing;
            }
        }
        // An empty column still takes up its width and spacing here, as it does in columnX.
        pos += width + spacing + trail;
    }
}

// Gives hidden tabs a target as well as the shown one. They start from the same content box, the
// unit's box after tabbedBox, and differ only where a window's own limits change its cross size.
void ScrollingLayout::pushTabTargets(const Column& column, const TabGroup& group, const wlr_box& box) {
    wlr_box content = tabbedBox(box, group.rowCount, group.tabBar);
    bool vert = vertical();
    uint64_t end = std::min<uint64_t>(group.firstRow + group.rowCount, column.rows.size());
    for (uint64_t row = group.firstRow; row < end; ++row) {
        View* view = column.rows[row];
        wlr_box member = content;
        if (auto c = constraintsOf(view)) {
            int& cross = vert ? member.width : member.height;
            int lo = vert ? c->minWidth : c->minHeight;
            int hi = vert ? c->maxWidth : c->maxHeight;
            cross = std::max(cross, lo);
            if (hi >= 1) cross = std::min(cross, hi);
        }
        int& cross = vert ? member.width : member.height;
        cross = std::max(cross, 1);
        targets_.push_back(LayoutTarget{view, member});
    }
}

// An empty box means that the window has no target, for example because it was inserted after the
// last arrange.
wlr_box ScrollingLayout::targetBox(const View* view) const {
    for (const LayoutTarget& target : targets_)
        if (target.view == view) return target.box;
    return wlr_box{};
}

int ScrollingLayout::columnOf(const View* view) const {
    if (!view) return -1;
    for (size_t i = 0; i < columns_.size(); ++i)
        if (std::find(columns_[i].rows.begin(), columns_[i].rows.end(), view) != columns_[i].rows.end())
            return static_cast<int>(i);
    return -1;
}

// The row counts within the window's own column. The insert methods refuse a window that is
// already present, so the first match is the right one. Callers must handle -1 before using the
// result as an index.
int ScrollingLayout::rowOf(const View* view) const {
    if (!view) return -1;
    for (const Column& column : columns_) {
        auto it = std::find(column.rows.begin(), column.rows.end(), view);
        if (it != column.rows.end()) return static_cast<int>(it - column.rows.begin());
    }
    return -1;
}

// Size to propose for a window before it is in the strip. Full extent comes first, then pixels,
// then the fraction, then the configured default. With none of them the strip length stays 0,
// leaving it undecided.
LayoutSize ScrollingLayout::initialSize(const wlr_box& box, bool fullExtent, std::optional<double> fraction,
                                        std::optional<int> pixels, const View*) const {
    wlr_box area = contentArea(box);
    bool vert = vertical();
    int length = vert ? area.height : area.width;
    int cross = vert ? area.width : area.height;
    int strip = 0;
    if (fullExtent)
        strip = length;
    else if (pixels)
        strip = std::min(std::max(*pixels, 1), fractionalWidth(length, 4.0));
    else if (fraction)
        strip = fractionalWidth(length, *fraction);
    else if (config && config->defaultExtentFraction)
        strip = fractionalWidth(length, *config->defaultExtentFraction);

    if (opensTabbed()) {
        // An undecided length is replaced by 1 so that the tab bar can be taken off a real box.
        // The cross size from that box is kept, while the strip length goes back to 0.
        int proposed = strip > 0 ? strip : 1;
        wlr_box tabbed =
            tabbedBox(vert ? wlr_box{0, 0, cross, proposed} : wlr_box{0, 0, proposed, cross}, 1, std::nullopt);
        int tabbedStrip = vert ? tabbed.height : tabbed.width;
        cross = vert ? tabbed.width : tabbed.height;
        strip = strip > 0 ? tabbedStrip : 0;
    }
    return vert ? LayoutSize{cross, strip} : LayoutSize{strip, cross};
}

} // namespace halvoren
