// The strip of tabs beside a tab group's shown window: slots, labels, scroll buttons and hit tests.

#include "ui/tab_bar.hpp"

#include <algorithm>
#include <cmath>

#include "server/scene.hpp"

#include "config/config.hpp"
#include "config/config_store.hpp"
#include "ui/scene_paint.hpp"
#include "ui/tab_label_cache.hpp"

namespace halvoren {

// Turns a tab group's model, the configured style and the window geometry into scene nodes, and
// maps points back to tabs. Each setter stores its value, returns early when nothing changed and
// otherwise calls redraw, which places the tree and repaints its slots. The split of the bar into
// scroll buttons and tabs comes from strip, and drawing, hit tests and drops all use it, so they
// agree on where a tab lies. Boxes are computed unzoomed; zoom is applied only as nodes are
// placed. A negative bar corner radius falls back to the general appearance radius.
TabBarStyle resolveTabBarStyle(const Config& config) {
    const auto& bar = config.appearance.tab_bar;
    const auto& colors = config.colors.tab_bar;
    TabBarStyle style;
    style.look = bar.style;
    style.position = bar.position;
    style.thickness = bar.height;
    style.font = bar.font;
    style.padding = bar.padding;
    style.tabGap = bar.tab_gap;
    style.cornerRadius = bar.corner_radius < 0 ? config.appearance.corner_radius : bar.corner_radius;
    style.titleAlign = bar.title_align;
    style.background = colors.background;
    style.text = colors.text;
    style.active = colors.active;
    style.activeText = colors.active_text;
    style.activeUnfocused = colors.active_unfocused;
    style.activeUnfocusedText = colors.active_unfocused_text;
    style.urgent = colors.urgent;
    style.urgentText = colors.urgent_text;
    return style;
}

TabBar::TabBar(wlr_scene_tree* parent, std::shared_ptr<TabLabelCache> cache)
    : labelCache_(std::move(cache)), style_(resolveTabBarStyle(config())) {
    tree_ = wlr_scene_tree_create(parent);
    wlr_scene_node_set_enabled(&tree_->node, false);
}

// Destroying the tree node takes its children with it, so the slots need no clearing first.
TabBar::~TabBar() { wlr_scene_node_destroy(&tree_->node); }

void TabBar::layout(const ViewChromeGeometry& geometry) {
    if (geometry == geometry_) return;
    geometry_ = geometry;
    redraw();
}

void TabBar::setFocused(bool focused) {
    if (focused == focused_) return;
    focused_ = focused;
    redraw();
}

void TabBar::setAlpha(float alpha) {
    // Clamped before the comparison, so 1.5 on an opaque bar counts as no change and repaints
    // nothing.
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    if (alpha == alpha_) return;
    alpha_ = alpha;
    redraw();
}

void TabBar::reloadConfig() {
    TabBarStyle style = resolveTabBarStyle(config());
    if (style == style_) return;
    style_ = std::move(style);
    redraw();
}

std::unique_ptr<ViewChromeAttachment> TabBar::makePreview(wlr_scene_tree* parent) const {
    if (!parent) return nullptr;
    // The constructor resolves the style from the config; syncPreview then replaces it with this
    // bar's. Geometry and alpha are not copied, so the preview needs its own layout call.
    auto preview = std::make_unique<TabBar>(parent, labelCache_);
    syncPreview(*preview);
    return preview;
}

void TabBar::syncPreview(ViewChromeAttachment& target) const {
    auto* preview = dynamic_cast<TabBar*>(&target);
    if (!preview) return;
    // The style has no setter, so it is compared and redrawn by hand here. The two setters below
    // compare for themselves, which makes a repeated sync cheap.
    if (preview->style_ != style_) {
        preview->style_ = style_;
        preview->redraw();
    }
    preview->setModel(model_);
    preview->setFocused(focused_);
}

void TabBar::setModel(TabBarModel model) {
    if (model == model_) return;
    model_ = std::move(model);
    redraw();
}

bool TabBar::drawn() const {
    return !model_.entries.empty() && !geometry_.hidden && geometry_.width > 0 && geometry_.height > 0 &&
           style_.thickness > 0;
}

bool TabBar::horizontal() const {
    return style_.position == TabBarPosition::Top || style_.position == TabBarPosition::Bottom;
}

wlr_box TabBar::localBox() const {
    // The geometry box is grown by the border inset on each side, and the bar sits the model's gap
    // beyond that. With x 100, y 100, w 800, inset 2, gap 4 and thickness 24, a top bar is {98,
    // 70, 804, 24}.
    const int x = geometry_.x, y = geometry_.y, w = geometry_.width, h = geometry_.height;
    const int b = geometry_.borderInset, t = style_.thickness, gap = model_.gap;
    switch (style_.position) {
    case TabBarPosition::Top: return {x - b, y - b - gap - t, w + 2 * b, t};
    case TabBarPosition::Bottom: return {x - b, y - b + h + 2 * b + gap, w + 2 * b, t};
    case TabBarPosition::Left: return {x - b - gap - t, y - b, t, h + 2 * b};
    case TabBarPosition::Right: return {x - b + w + 2 * b + gap, y - b, t, h + 2 * b};
    }
    return {};
}

TabBar::Strip TabBar::strip() const {
    Strip s;
    const uint64_t n = model_.entries.size();
    // Capping first at n keeps n - first from wrapping below zero when entries have gone away. A
    // maxVisible of 0 means no limit.
    s.first = std::min(model_.firstVisible, n);
    s.count = model_.maxVisible == 0 ? n - s.first : std::min(model_.maxVisible, n - s.first);
    const wlr_box box = localBox();
    s.length = horizontal() ? box.width : box.height;
    if (s.count < n && s.length >= 1) {
        // A quarter of the length at most, so both buttons together never take more than half the
        // bar: thickness 24 gives 24 on a 400 long bar but 15 on a 60 long one. Below a length of
        // 4 it becomes 0, which means no buttons.
        s.button = std::min({32, s.length / 4, std::max(style_.thickness, 16)});
        s.offset = s.button + std::max(style_.tabGap, 0);
        s.area = std::max(1, s.length - 2 * s.offset);
    } else {
        s.area = std::max(s.length, 0);
    }
    const int64_t c = static_cast<int64_t>(s.count);
    s.gap = std::max(style_.tabGap, 0);
    // Gaps that would use up the whole area are dropped, which keeps the rest below from going
    // negative.
    if (c > 0 && (c - 1) * s.gap >= s.area) s.gap = 0;
    if (c > 0) {
        // The division's leftover goes one unit each to the first tabs, so the tabs fill the area
        // exactly. An area of 101 with 3 tabs and gap 2 leaves 97: quotient 32, remainder 1,
        // extents 33, 32 and 32 starting at 0, 35 and 69.
        const int64_t rest = s.area - (c - 1) * s.gap;
        s.quotient = static_cast<int32_t>(rest / c);
        s.remainder = static_cast<int32_t>(rest % c);
    }
    return s;
}

wlr_box TabBar::span(int32_t start, int32_t extent) const {
    return horizontal() ? wlr_box{start, 0, extent, style_.thickness} : wlr_box{0, start, style_.thickness, extent};
}

int TabBar::zoomed(int value) const { return zoomedLength(value, geometry_.zoom); }

wlr_box TabBar::layoutBox() const {
    if (!drawn() || !tree_->node.parent) return {};
    int lx = 0, ly = 0;
    // The parent's coordinates are used because localBox already holds the tree's own offset. The
    // call fails when the parent or an ancestor is disabled, so a hidden bar yields an empty box.
    if (!wlr_scene_node_coords(&tree_->node.parent->node, &lx, &ly)) return {};
    wlr_box box = localBox();
    box.x += lx;
    box.y += ly;
    return box;
}

size_t TabBar::labelCount() const {
    return static_cast<size_t>(std::count_if(slots_.begin(), slots_.end(), [](const Slot& s) { return s.label; }));
}

void TabBar::clearSlot(Slot& slot) {
    if (slot.fill) wlr_scene_node_destroy(&slot.fill->node);
    if (slot.label) wlr_scene_node_destroy(&slot.label->node);
    // Null pointers make paintSlot create fresh nodes if the slot is used again.
    slot = {};
}

void TabBar::paintSlot(Slot& slot, const wlr_box& box, const std::array<float, 4>& fill,
                       const std::array<float, 4>& text, const std::string& label, int32_t inset, TitleAlign align) {
    if (!slot.fill) slot.fill = makeRect(tree_, false);
    placeZoomedRect(slot.fill, box, geometry_.zoom);
    // Limited by the rectangle's size after zooming, so the corners of a small slot cannot
    // overlap.
    const int radius = std::min({zoomed(style_.cornerRadius), slot.fill->height / 2, slot.fill->width / 2});
    wlr_scene_rect_set_corner_radius(slot.fill, std::max(radius, 0));
    setRectColor(slot.fill, fill, fill[3] * alpha_);

    // The image belongs to the cache and may go with a later label call, so it is used up before
    // this method returns. The scale is rounded up, 1.25 to 2, and the destination size below
    // brings the image back to its zoomed size.
    const TextBufferResult* image =
        label.empty() ? nullptr
                      : labelCache_->label({.text = label,
                                            .color = text,
                                            .font = style_.font,
                                            .width = box.width - 2 * inset,
                                            .scale = std::max(std::ceil(static_cast<double>(geometry_.scale)), 1.0)});
    if (!image) {
        if (slot.label) wlr_scene_node_destroy(&slot.label->node);
        slot.label = nullptr;
        return;
    }
    if (!slot.label) slot.label = makeLabelNode(tree_);
    if (!slot.label) return;
    wlr_scene_buffer_set_buffer(slot.label, image->buffer);
    wlr_scene_node_place_above(&slot.label->node, &slot.fill->node);
    wlr_scene_buffer_set_dest_size(slot.label, std::max(1, zoomed(image->width)), std::max(1, zoomed(image->height)));
    wlr_scene_buffer_set_opacity(slot.label, alpha_);
    // In a slot 100 wide at x 10 with inset 8, a label 60 wide starts at 18 on the left, 30
    // centred and 42 on the right. A label too wide for the slot starts at its edge or inset
    // instead of left of it.
    int px = box.x + inset;
    if (align == TitleAlign::Center)
        px = box.width - image->width < 2 ? box.x : box.x + std::max(0, (box.width - image->width) / 2);
    else if (align == TitleAlign::Right)
        px = box.x + std::max(inset, box.width - inset - image->width);
    const int py = box.height - image->height < 2 ? box.y : box.y + (box.height - image->height) / 2;
    wlr_scene_node_set_position(&slot.label->node, zoomed(px), zoomed(py));
}

void TabBar::redraw() {
    if (!drawn()) {
        wlr_scene_node_set_enabled(&tree_->node, false);
        return;
    }
    const wlr_box box = localBox();
    wlr_scene_node_set_position(&tree_->node, zoomed(box.x), zoomed(box.y));
    const Strip s = strip();
    // Surplus slots are cleared before they are popped, as shrinking the vector alone would leave
    // their nodes in the tree. Slots belong to positions, not to entries, so each one kept is
    // repainted in full.
    while (slots_.size() > s.count) {
        clearSlot(slots_.back());
        slots_.pop_back();
    }
    slots_.resize(s.count);
    const bool titles = style_.look == TabBarLook::Titles;
    for (uint64_t i = 0; i < s.count; ++i) {
        const uint64_t index = s.first + i;
        const TabBarEntry& entry = model_.entries[index];
        const wlr_box slotBox = s.length < 1 ? span(0, 0) : span(s.offset + tabStart(s, i), tabExtent(s, i));
        const bool selected = index == model_.selected;
        const auto& fill = selected ? (focused_ ? style_.active : style_.activeUnfocused)
                                    : (entry.urgent ? style_.urgent : style_.background);
        const auto& text = selected ? (focused_ ? style_.activeText : style_.activeUnfocusedText)
                                    : (entry.urgent ? style_.urgentText : style_.text);
        paintSlot(slots_[i], slotBox, fill, text, titles ? entry.title : std::string(), style_.padding,
                  style_.titleAlign);
    }
    // Zero both when all tabs fit and when the bar is too short for buttons.
    if (s.button == 0) {
        clearSlot(backButton_);
        clearSlot(forwardButton_);
    } else {
        const bool across = horizontal();
        paintSlot(backButton_, span(0, s.button), style_.background, style_.text, titles ? (across ? "‹" : "▴") : "", 0,
                  TitleAlign::Center);
        paintSlot(forwardButton_, span(s.length - s.button, s.button), style_.background, style_.text,
                  titles ? (across ? "›" : "▾") : "", 0, TitleAlign::Center);
    }
    wlr_scene_node_set_enabled(&tree_->node, true);
}

TabBarHit TabBar::pointAt(double x, double y) const {
    if (!drawn()) return {};
    const double a = horizontal() ? x : y;
    const double c = horizontal() ? y : x;
    if (c < 0 || c >= style_.thickness) return {};
    const Strip s = strip();
    if (s.length <= 0 || a < 0 || a >= s.length || s.count == 0) return {};
    double along = a;
    if (s.count < model_.entries.size()) {
        if (s.button > 0 && a < s.button) return {2, 0};
        if (s.button > 0 && a >= s.length - s.button) return {3, 0};
        along = a - s.offset;
        // The gap between the back button and the first tab hits nothing; the check on the area
        // does the same before the forward button.
        if (along < 0) return {};
    }
    if (along >= s.area) return {};
    return {1, s.first + tabUnder(s, along)};
}

TabBarDrop TabBar::dropAt(double x, double y) const {
    const Strip s = strip();
    const uint64_t n = model_.entries.size();
    double along = horizontal() ? x : y;
    if (s.count < n && s.length > 0) along -= s.offset;
    int32_t start = 0;
    // By default the window goes behind the last visible tab, which also covers a bar without
    // length.
    uint64_t j = s.count;
    if (s.count == 0 || s.length <= 0) {
        start = s.offset + (s.count > 0 ? s.area : 0);
    } else {
        // The tab under the clamped point; before its centre the window
        // goes in front of it, else behind it.
        const uint64_t i = tabUnder(s, std::clamp(along, 0.0, static_cast<double>(s.area - 1)));
        const double centre = tabStart(s, i) + tabExtent(s, i) / 2.0;
        // With the 101 long strip above, x 20 is past the first tab's centre at 16.5, so j is 1
        // and start is 35 - 1 = 34.
        j = along < centre ? i : i + 1;
        if (j == 0)
            start = s.offset;
        else if (j < s.count)
            start = s.offset + tabStart(s, j) - style_.tabGap / 2;
        else
            start = s.offset + s.area;
    }
    constexpr int32_t kMarker = 6;
    // Centred on start but kept inside the bar: 34 gives 31, and 0 stays 0.
    const int32_t marker = s.length <= kMarker ? 0 : std::clamp(start - kMarker / 2, 0, s.length - kMarker);
    return {std::min(s.first + j, n), span(marker, kMarker)};
}

int32_t TabBar::tabStart(const Strip& s, uint64_t i) {
    return static_cast<int32_t>(i) * (s.quotient + s.gap) + static_cast<int32_t>(std::min<uint64_t>(i, s.remainder));
}

int32_t TabBar::tabExtent(const Strip& s, uint64_t i) {
    return s.quotient + (i < static_cast<uint64_t>(s.remainder) ? 1 : 0);
}

uint64_t TabBar::tabUnder(const Strip& s, double along) {
    // Each end includes the gap after the tab, so a point in a gap counts for the tab before it.
    // In the same strip the first end is 35, and x 34 still gives tab 0.
    uint64_t i = 0;
    for (; i + 1 < s.count; ++i) {
        const double end = static_cast<double>((i + 1) * (s.quotient + s.gap) + std::min<uint64_t>(i + 1, s.remainder));
        if (along < end) break;
    }
    return i;
}

} // namespace halvoren
