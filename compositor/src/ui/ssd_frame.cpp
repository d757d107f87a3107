// The title bar and resize frame drawn around a window that does not decorate itself.

#include "ui/ssd_frame.hpp"

#include <algorithm>
#include <cmath>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_buffer.h>
}

#include "config/config_store.hpp"
#include "ui/scene_paint.hpp"
#include "ui/tab_label_cache.hpp"

namespace halvoren {
namespace {

// Keeps a window's title bar, buttons, resize strips and blur in step with a small stored state.
// Setters store a value and call the refresh it needs: redraw for what changes the layout or the
// label, updateColors for pointer, maximize and alpha state, updateBlur for blur settings. A
// redraw with a bar ends in updateColors, which ends in updateBlur, because icons and blur copy
// positions and sizes from the rects. Coordinates are relative to the window's content, with the
// bar at negative y, and are zoomed on their way to the scene.
constexpr std::array<TitleBarButton, 3> kButtonOrder{TitleBarButton::Close, TitleBarButton::Maximize,
                                                     TitleBarButton::Minimize};

SsdFramePart partOf(TitleBarButton button) {
    switch (button) {
    case TitleBarButton::Close: return SsdFramePart::Close;
    case TitleBarButton::Maximize: return SsdFramePart::Maximize;
    case TitleBarButton::Minimize: return SsdFramePart::Minimize;
    }
    return SsdFramePart::None;
}

float luminance(const std::array<float, 4>& c) { return 0.2126f * c[0] + 0.7152f * c[1] + 0.0722f * c[2]; }

// The button colours of [colors.title_bar]: background, glyph, glyph under the pointer.
struct ButtonColors {
    std::array<float, 4> background;
    std::array<float, 4> glyph;
    std::array<float, 4> glyphHover;
};

ButtonColors buttonColors(TitleBarButton button) {
    const auto& c = config().colors.title_bar;
    switch (button) {
    case TitleBarButton::Close: return {c.close, c.close_glyph, c.close_glyph_hover};
    case TitleBarButton::Maximize: return {c.maximize, c.maximize_glyph, c.maximize_glyph_hover};
    case TitleBarButton::Minimize: return {c.minimize, c.minimize_glyph, c.minimize_glyph_hover};
    }
    return {};
}

bool glyphVisible(TitleBarButtonGlyph mode, bool active) {
    return mode == TitleBarButtonGlyph::Always || (mode == TitleBarButtonGlyph::Hover && active);
}

} // namespace

SsdFrame::SsdFrame(wlr_scene_tree* parent, std::shared_ptr<TabLabelCache> cache, wlr_scene_tree* edgeParent)
    : labelCache_(std::move(cache)) {
    tree_ = wlr_scene_tree_create(parent);
    wlr_scene_tree* edges = edgeParent ? edgeParent : parent;
    edgeTree_ = wlr_scene_tree_create(edges);
    // Nodes can be reordered only among siblings, hence the parent test. The strips go below the
    // window's tree so that its own nodes are hit first where they overlap.
    if (edgeParent && parent->node.parent == edgeParent) wlr_scene_node_place_below(&edgeTree_->node, &parent->node);
    titleRect_ = makeRect(tree_, true);
    // Highlight and separator take no input, so the pointer reaches the title rect beneath them.
    highlightRect_ = makeRect(tree_, false);
    separatorRect_ = makeRect(tree_, false);
    closeRect_ = makeRect(tree_, true);
    maximizeRect_ = makeRect(tree_, true);
    minimizeRect_ = makeRect(tree_, true);
    for (auto& rect : edgeRects_) rect = makeRect(edgeTree_, true);
    wlr_scene_node_set_enabled(&tree_->node, false);
    wlr_scene_node_set_enabled(&edgeTree_->node, false);
}

SsdFrame::~SsdFrame() {
    // The blur node hangs in the parent of tree_, not in tree_, so it has to be destroyed
    // separately; the label and icon nodes go with tree_.
    if (blur_) wlr_scene_node_destroy(&blur_->node);
    wlr_scene_node_destroy(&edgeTree_->node);
    wlr_scene_node_destroy(&tree_->node);
    // These are the locks updateButtonIcon took for itself; the nodes have already released
    // theirs.
    for (wlr_buffer* buffer : iconBuffers_)
        if (buffer) wlr_buffer_unlock(buffer);
}

void SsdFrame::layout(const ViewChromeGeometry& geometry) {
    if (geometry == geometry_) return;
    geometry_ = geometry;
    redraw();
}

void SsdFrame::setFocused(bool focused) {
    if (focused == focused_) return;
    focused_ = focused;
    redraw();
}

void SsdFrame::setTitle(std::string_view title) {
    if (title == title_) return;
    title_ = std::string(title);
    redraw();
}

void SsdFrame::setButtons(std::span<const TitleBarButton> buttons) {
    // Order counts as well as content: the same buttons in another order are laid out again.
    if (std::equal(buttons.begin(), buttons.end(), buttons_.begin(), buttons_.end())) return;
    buttons_.assign(buttons.begin(), buttons.end());
    redraw();
}

void SsdFrame::setResizable(bool resizable) {
    if (resizable == resizable_) return;
    resizable_ = resizable;
    redraw();
}

void SsdFrame::setMaximizeEnabled(bool enabled) {
    if (enabled == maximizeEnabled_) return;
    maximizeEnabled_ = enabled;
    updateColors();
}

void SsdFrame::setMaximized(bool maximized) {
    if (maximized == maximized_) return;
    maximized_ = maximized;
    updateColors();
}

void SsdFrame::setHovered(SsdFramePart part) {
    if (part == hovered_) return;
    hovered_ = part;
    updateColors();
}

void SsdFrame::setPressed(SsdFramePart part) {
    if (part == pressed_) return;
    pressed_ = part;
    updateColors();
}

void SsdFrame::setAlphas(float frame, float blur) {
    // Clamped before the comparison, so that 1.4 after 1.0 counts as no change.
    frame = std::clamp(frame, 0.0f, 1.0f);
    blur = std::clamp(blur, 0.0f, 1.0f);
    if (frame == alpha_ && blur == blurAlpha_) return;
    alpha_ = frame;
    blurAlpha_ = blur;
    updateColors();
}

void SsdFrame::setBlurOptions(const SurfaceBlurOptions& options) {
    blurOptions_ = options;
    updateBlur();
}

void SsdFrame::setBlurLive(bool live) {
    blurLive_ = live;
    updateBlur();
}

SsdFrameHit SsdFrame::pointAt(double x, double y) const {
    if (preview_ || geometry_.hidden) return {};
    // Either tree may be enabled alone: a window without a bar can still have its strips, and one
    // that cannot be resized has only its bar.
    if (!tree_->node.enabled && !edgeTree_->node.enabled) return {};
    return ssdFramePointAt(geometry_.width, geometry_.height, geometry_.titleBarHeight, geometry_.borderInset,
                           resizable_, config().appearance.title_bar.button_position, visibleButtons(), x, y);
}

std::unique_ptr<ViewChromeAttachment> SsdFrame::makePreview(wlr_scene_tree* parent) const {
    if (!parent) return nullptr;
    auto preview = std::make_unique<SsdFrame>(parent, labelCache_, nullptr);
    // Set before the first sync, because redraw reads it to switch off the strips and pointer
    // input.
    preview->preview_ = true;
    syncPreview(*preview);
    return preview;
}

// Carries over title, buttons, window state and blur options, but not geometry, alphas or pointer
// state. An attachment of another class is left alone.
void SsdFrame::syncPreview(ViewChromeAttachment& target) const {
    auto* preview = dynamic_cast<SsdFrame*>(&target);
    if (!preview) return;
    preview->setTitle(title_);
    preview->setButtons(buttons_);
    preview->setResizable(resizable_);
    preview->setMaximizeEnabled(maximizeEnabled_);
    preview->setMaximized(maximized_);
    preview->setFocused(focused_);
    // The copy blurs behind its title bar as the window's rules allow.
    preview->setBlurOptions(blurOptions_);
}

void SsdFrame::snapshot(wlr_scene_tree* target) const {
    if (!target || !tree_->node.enabled) return;
    // Children of tree_ are placed relative to it, so its position is added to put the copies in
    // the coordinates of its parent.
    const int tx = tree_->node.x, ty = tree_->node.y;
    if (blur_ && blur_->node.enabled) {
        if (wlr_scene_blur* copy = wlr_scene_blur_create(target, blur_->width, blur_->height)) {
            wlr_scene_node_lower_to_bottom(&copy->node);
            wlr_scene_blur_set_corner_radii(copy, blur_->corner_radii);
            wlr_scene_blur_set_alpha(copy, blur_->alpha);
            wlr_scene_blur_set_should_only_blur_bottom_layer(copy, blur_->should_only_blur_bottom_layer);
            // The blur is a sibling of tree_, so its position already counts from the parent and
            // gets no offset.
            wlr_scene_node_set_position(&copy->node, blur_->node.x, blur_->node.y);
        }
    }
    // Listed from bottom to top, as each copy is created above the last; label and icons follow
    // for the same reason.
    for (wlr_scene_rect* rect : {titleRect_, highlightRect_, closeRect_, maximizeRect_, minimizeRect_}) {
        if (!rect || !rect->node.enabled) continue;
        wlr_scene_rect* copy = wlr_scene_rect_create(target, rect->width, rect->height, rect->color);
        if (!copy) continue;
        copy->accepts_input = false;
        wlr_scene_rect_set_corner_radii(copy, rect->corner_radii);
        wlr_scene_node_set_position(&copy->node, rect->node.x + tx, rect->node.y + ty);
    }
    auto copyBuffer = [&](wlr_scene_buffer* from) {
        if (!from || !from->node.enabled || !from->buffer) return;
        wlr_scene_buffer* copy = makeLabelNode(target);
        if (!copy) return;
        // The new node takes its own lock on the image, so the picture survives a later redraw or
        // the end of the frame.
        wlr_scene_buffer_set_buffer(copy, from->buffer);
        if (from->dst_width > 0 && from->dst_height > 0)
            wlr_scene_buffer_set_dest_size(copy, from->dst_width, from->dst_height);
        wlr_scene_buffer_set_opacity(copy, from->opacity);
        wlr_scene_node_set_position(&copy->node, from->node.x + tx, from->node.y + ty);
    };
    copyBuffer(titleLabel_);
    for (wlr_scene_buffer* icon : iconNodes_) copyBuffer(icon);
}

wlr_scene_node* SsdFrame::edgeNode() const { return &edgeTree_->node; }

bool SsdFrame::contains(const wlr_scene_node* node) const {
    // Walks up to the root; the blur node is outside both trees and is therefore not found. Null
    // gives false.
    for (; node; node = node->parent ? &node->parent->node : nullptr)
        if (node == &tree_->node || node == &edgeTree_->node) return true;
    return false;
}

std::span<const TitleBarButton> SsdFrame::visibleButtons() const {
    const auto& bar = config().appearance.title_bar;
    // Buttons with neither glyph nor background could not be seen, so layout and hit testing both
    // get an empty list.
    if (bar.button_glyph == TitleBarButtonGlyph::Never && !bar.button_background) return {};
    return buttons_;
}

wlr_scene_rect* SsdFrame::buttonRect(TitleBarButton button) const {
    switch (button) {
    case TitleBarButton::Close: return closeRect_;
    case TitleBarButton::Maximize: return maximizeRect_;
    case TitleBarButton::Minimize: return minimizeRect_;
    }
    return nullptr;
}

int SsdFrame::zoomed(int value) const { return zoomedLength(value, geometry_.zoom); }

void SsdFrame::placeRect(wlr_scene_rect* rect, int x, int y, int width, int height) {
    placeZoomedRect(rect, {x, y, width, height}, geometry_.zoom);
}

void SsdFrame::redraw() {
    const int w = geometry_.width;
    const int h = geometry_.height;
    const int t = geometry_.titleBarHeight;
    const int b = geometry_.borderInset;
    const int r = geometry_.cornerRadius;
    if (geometry_.hidden || w < 1 || h < 1) {
        wlr_scene_node_set_enabled(&tree_->node, false);
        wlr_scene_node_set_enabled(&edgeTree_->node, false);
        updateBlur();
        return;
    }
    const bool edgesOn = resizable_ && !preview_;
    wlr_scene_node_set_enabled(&tree_->node, t > 0);
    wlr_scene_node_set_enabled(&edgeTree_->node, edgesOn);
    wlr_scene_node_set_position(&tree_->node, zoomed(geometry_.x), zoomed(geometry_.y));
    wlr_scene_node_set_position(&edgeTree_->node, zoomed(geometry_.x), zoomed(geometry_.y));

    // The strips reach 6 beyond the border. With w 800, h 600, t 30 and b 2 they are 8 thick: the
    // top one is 816 x 8 at (-8, -38), the left one 8 x 630 at (-8, -30). Top and bottom strips
    // cover the corners.
    const int e = b + 6;
    const std::array<wlr_box, 4> edgeBoxes{{
        {-e, -t - e, w + 2 * e, e},
        {-e, h, w + 2 * e, e},
        {-e, -t, e, h + t},
        {w, -t, e, h + t},
    }};
    for (size_t i = 0; i < edgeRects_.size(); ++i) {
        placeRect(edgeRects_[i], edgeBoxes[i].x, edgeBoxes[i].y, edgeBoxes[i].width, edgeBoxes[i].height);
        edgeRects_[i]->accepts_input = !preview_;
        wlr_scene_node_set_enabled(&edgeRects_[i]->node, edgesOn);
    }
    if (t <= 0) {
        updateBlur();
        return;
    }

    placeRect(titleRect_, 0, -t, w, t);
    titleRect_->accepts_input = !preview_;
    placeRect(highlightRect_, 0, -t, w, t >= 6 ? t / 3 : 1);
    wlr_scene_node_place_above(&highlightRect_->node, &titleRect_->node);
    placeRect(separatorRect_, 0, -1, w, 1);

    // The radius is r * r / (r + b), rounded to nearest and at least 1, so r 10 and b 2 give 106 /
    // 12 = 8. Only the top corners are rounded, as the bar's lower edge meets the window.
    const int u = r > 0 ? std::max(1, (r * r + (r + b) / 2) / (r + b)) : 0;
    const auto top = static_cast<uint16_t>(std::clamp(zoomed(u), 0, 65535));
    const fx_corner_radii topRadii{top, top, 0, 0};
    wlr_scene_rect_set_corner_radii(titleRect_, topRadii);
    wlr_scene_rect_set_corner_radii(highlightRect_, topRadii);

    const auto& bar = config().appearance.title_bar;
    const TitleBarLayout slots = titleBarLayout(w, t, bar.button_position, visibleButtons());
    const int buttonRadius = bar.button_corner_radius < 0 ? r : bar.button_corner_radius;
    for (TitleBarButton button : kButtonOrder) {
        wlr_scene_rect* rect = buttonRect(button);
        const TitleBarSlot& slot = slots.buttons[static_cast<size_t>(button)];
        if (!slot.present) {
            wlr_scene_node_set_enabled(&rect->node, false);
            continue;
        }
        placeRect(rect, slot.x, slot.y - t, slot.width, slot.height);
        rect->accepts_input = !preview_;
        // Capped at half the width, the widest curve the slot can hold: a radius of 14 on a slot
        // 20 wide becomes 10.
        wlr_scene_rect_set_corner_radius(rect, std::min(zoomed(buttonRadius), zoomed(slot.width) / 2));
        // On a narrow window a slot can run past the bar and is then hidden whole: x 790 and width
        // 20 end at 810, beyond a w of 800.
        wlr_scene_node_set_enabled(&rect->node, slot.x >= 0 && slot.x + slot.width <= w);
    }

    const auto& colors = config().colors.title_bar;
    // The image stays the cache's, so it is not dropped here. It is rendered at a whole scale,
    // 1.25 becoming 2, and shown at the size set below.
    const TextBufferResult* label =
        labelCache_->label({.text = title_,
                            .color = focused_ ? colors.text : colors.text_unfocused,
                            .font = bar.font,
                            .width = slots.title.width,
                            .scale = std::max(std::ceil(static_cast<double>(geometry_.scale)), 1.0)});
    if (label) {
        if (!titleLabel_) titleLabel_ = makeLabelNode(tree_);
        if (titleLabel_) {
            wlr_scene_buffer_set_buffer(titleLabel_, label->buffer);
            // A new node starts on top of the tree; this puts it just above the highlight, under
            // the separator and the buttons.
            wlr_scene_node_place_above(&titleLabel_->node, &highlightRect_->node);
            // A destination of 0 would mean the image's own size, hence the minimum of 1.
            wlr_scene_buffer_set_dest_size(titleLabel_, std::max(1, zoomed(label->width)),
                                           std::max(1, zoomed(label->height)));
            // Centred in the bar: t 30 and a label 18 high give 6 - 30 = -24.
            wlr_scene_node_set_position(&titleLabel_->node, zoomed(slots.title.x), zoomed((t - label->height) / 2 - t));
        }
    } else if (titleLabel_) {
        wlr_scene_node_destroy(&titleLabel_->node);
        titleLabel_ = nullptr;
    }
    updateColors();
}

void SsdFrame::updateColors() {
    const auto& colors = config().colors;
    const auto& bar = config().appearance.title_bar;
    const std::array<float, 4> bg = focused_ ? colors.title_bar.background : colors.title_bar.background_unfocused;
    // setRectColor ignores the fourth component, so the colour's own alpha is multiplied in here.
    setRectColor(titleRect_, bg, alpha_ * bg[3]);

    const float k = luminance(bg) < 0.5f ? 0.1f : 0.06f;
    std::array<float, 4> light = bg;
    // Moves each channel towards white: 0.2 on a dark bar becomes 0.2 + 0.8 * 0.1 = 0.28.
    for (int i = 0; i < 3; ++i) light[i] += (1.0f - light[i]) * k;
    setRectColor(highlightRect_, light, 0.55f * bg[3] * alpha_);

    const std::array<float, 4> line = focused_ ? colors.border.focused : colors.border.unfocused;
    setRectColor(separatorRect_, line, 0.55f * line[3] * alpha_);

    // A hovered button moves towards white on a dark bar and towards black on a light one: a
    // channel at 0.5 becomes 0.6 or 0.4, and a press then takes it to 0.8 of that.
    const float contrast = luminance(bg) < 0.5f ? 1.0f : 0.0f;
    for (TitleBarButton button : kButtonOrder) {
        const ButtonColors c = buttonColors(button);
        const SsdFramePart part = partOf(button);
        const bool enabled = button != TitleBarButton::Maximize || maximizeEnabled_;
        const bool hovered = enabled && hovered_ == part;
        const bool pressed = enabled && pressed_ == part;
        // A disabled maximize button shows its plain glyph and reacts only by showing it.
        const bool showing = hovered_ == part || pressed_ == part;
        std::array<float, 4> rgb = c.background;
        float factor = enabled ? 0.85f : 0.35f;
        if (hovered) {
            for (int i = 0; i < 3; ++i) rgb[i] += (contrast - rgb[i]) * 0.2f;
            factor = 1.0f;
        }
        if (pressed)
            for (int i = 0; i < 3; ++i) rgb[i] *= 0.8f;
        // With backgrounds off the rect is fully transparent but stays enabled: it still takes the
        // pointer and gives the icon its place.
        setRectColor(buttonRect(button), rgb, bar.button_background ? factor * alpha_ * rgb[3] : 0.0f);
        const bool active = enabled ? (hovered || pressed) : showing;
        const std::array<float, 4>& glyph = enabled && active ? c.glyphHover : c.glyph;
        // Alpha goes in as opacity, apart from the colour, so a fade does not render the icon
        // anew.
        updateButtonIcon(button, glyph, enabled ? alpha_ : 0.35f * alpha_, glyphVisible(bar.button_glyph, active));
    }
    if (titleLabel_) wlr_scene_buffer_set_opacity(titleLabel_, alpha_);
    updateBlur();
}

void SsdFrame::updateBlur() {
    const auto& settings = config().appearance.blur;
    const auto& colors = config().colors.title_bar;
    const std::array<float, 4>& bg = focused_ ? colors.background : colors.background_unfocused;
    // An opaque bar would hide the blur, and one fainter than ignoreAlpha goes without: a
    // background alpha of 0.8 is blurred with ignoreAlpha 0.5 but not with 0.9. ignoreAlpha is
    // held against the colour alone, so fading the frame does not drop the blur.
    const bool wanted = tree_->node.enabled && settings.enabled && blurOptions_.allowed && blurOptions_.enabled &&
                        alpha_ * bg[3] < 1.0f && bg[3] >= blurOptions_.ignoreAlpha;
    if (!wanted) {
        if (blur_) wlr_scene_node_destroy(&blur_->node);
        blur_ = nullptr;
        return;
    }
    if (!blur_) {
        blur_ = wlr_scene_blur_create(tree_->node.parent, titleRect_->width, titleRect_->height);
        if (!blur_) return;
        wlr_scene_node_lower_to_bottom(&blur_->node);
    }
    wlr_scene_node_set_enabled(&blur_->node, true);
    wlr_scene_node_set_position(&blur_->node, titleRect_->node.x + tree_->node.x, titleRect_->node.y + tree_->node.y);
    if (blur_->width != titleRect_->width || blur_->height != titleRect_->height)
        wlr_scene_blur_set_size(blur_, titleRect_->width, titleRect_->height);
    if (!fx_corner_radii_eq(blur_->corner_radii, titleRect_->corner_radii))
        wlr_scene_blur_set_corner_radii(blur_, titleRect_->corner_radii);
    // An unset option falls back to the configuration; a live blur is never limited to the bottom
    // layer.
    const bool bottomOnly = blurOptions_.optimized.value_or(settings.optimized) && !blurLive_;
    if (blur_->should_only_blur_bottom_layer != bottomOnly)
        wlr_scene_blur_set_should_only_blur_bottom_layer(blur_, bottomOnly);
    if (blur_->alpha != blurAlpha_) wlr_scene_blur_set_alpha(blur_, blurAlpha_);
}

void SsdFrame::updateButtonIcon(TitleBarButton button, const std::array<float, 4>& color, float alpha, bool visible) {
    const size_t i = static_cast<size_t>(button);
    wlr_scene_rect* rect = buttonRect(button);
    // The node and its image are kept, so showing the glyph again needs no rendering if nothing
    // changed.
    if (!visible || !rect->node.enabled || !tree_->node.enabled) {
        if (iconNodes_[i]) wlr_scene_node_set_enabled(&iconNodes_[i]->node, false);
        return;
    }
    const double s = std::max(static_cast<double>(geometry_.scale), 1.0);
    int p = static_cast<int>(std::ceil(titleBarButtonDiameter(geometry_.titleBarHeight) * s));
    // At a fractional scale the icon is rendered twice as large and scaled down: a diameter of 16
    // at 1.5 gives 24, then 48, while at 2 it stays 32.
    if (s != std::floor(s)) p *= 2;
    const bool restore = button == TitleBarButton::Maximize && maximized_;
    const bool same = iconNodes_[i] && iconSizes_[i] == p && iconColors_[i] == color && iconRestore_[i] == restore;
    if (!same) {
        wlr_buffer* image = renderTitleBarIcon(button, p, color, restore);
        // On failure the earlier icon and its stored size and colour stay untouched, so the next
        // update tries again.
        if (!image) return;
        if (!iconNodes_[i]) iconNodes_[i] = makeLabelNode(tree_);
        if (!iconNodes_[i]) {
            wlr_buffer_drop(image);
            return;
        }
        wlr_scene_buffer_set_buffer(iconNodes_[i], image);
        // This lock is for iconBuffers_; with it held, the drop below ends the renderer's
        // reference without freeing the image. The old image is unlocked only after the node has
        // let go of it.
        wlr_buffer_lock(image);
        if (iconBuffers_[i]) wlr_buffer_unlock(iconBuffers_[i]);
        iconBuffers_[i] = image;
        wlr_buffer_drop(image);
        iconSizes_[i] = p;
        iconColors_[i] = color;
        iconRestore_[i] = restore;
    }
    wlr_scene_buffer_set_dest_size(iconNodes_[i], rect->width, rect->height);
    wlr_scene_buffer_set_opacity(iconNodes_[i], alpha);
    wlr_scene_node_set_position(&iconNodes_[i]->node, rect->node.x, rect->node.y);
    wlr_scene_node_set_enabled(&iconNodes_[i]->node, true);
}

} // namespace halvoren
