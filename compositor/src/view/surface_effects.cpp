// The blur behind a client surface and its drop shadow, kept in step with the surface.

#include "view/surface_effects.hpp"

#include <algorithm>
#include <cmath>

#include "scene/fx_effects.h"

extern "C" {
#include <wlr/types/wlr_compositor.h>
}

#include "config/config_store.hpp"

namespace halvoren {
namespace {

// Without the clamp the cast would wrap: 70000 would become 4464, where it now gives 65535, and a
// negative radius gives 0.
uint16_t clampRadius(int value) { return static_cast<uint16_t>(std::clamp(value, 0, 65535)); }

fx_corner_radii uniform(int radius) {
    const uint16_t r = clampRadius(radius);
    return {r, r, r, r};
}

// What the walk below carries through its `void*`, since a lambda passed as a C callback cannot
// capture.
struct FirstBuffer {
    wlr_surface* surface;
    wlr_scene_buffer* found;
};

// The first buffer node in a tree that shows the surface.
wlr_scene_buffer* firstSurfaceBuffer(wlr_scene_tree* tree, wlr_surface* surface) {
    FirstBuffer search{surface, nullptr};
    wlr_scene_node_for_each_buffer(
        &tree->node,
        [](wlr_scene_buffer* buffer, int, int, void* data) {
            auto* state = static_cast<FirstBuffer*>(data);
            // The walk cannot be stopped early, so the buffers after the first match are passed
            // over.
            if (state->found) return;
            wlr_scene_surface* scene = wlr_scene_surface_try_from_buffer(buffer);
            if (scene && scene->surface == state->surface) state->found = buffer;
        },
        &search);
    return search.found;
}

void setShadowColor(wlr_scene_shadow* shadow, const std::array<float, 4>& color, float alpha) {
    // Only the fourth component is scaled: a colour alpha of 0.6 at an opacity of 0.5 gives 0.3.
    const float wanted[4] = {color[0], color[1], color[2], color[3] * alpha};
    if (!std::equal(wanted, wanted + 4, shadow->color)) wlr_scene_shadow_set_color(shadow, wanted);
}

// One of the two shadow nodes: `sigma` pixels of softness around a box of
// W x H that starts at (x, y) and is cut out of the shadow.
void placeShadow(wlr_scene_shadow* shadow, int x, int y, int sigma, int boxWidth, int boxHeight, int radius,
                 const std::array<float, 4>& color, float alpha) {
    wlr_scene_node_set_position(&shadow->node, x, y);
    if (shadow->width != boxWidth + 2 * sigma || shadow->height != boxHeight + 2 * sigma)
        wlr_scene_shadow_set_size(shadow, boxWidth + 2 * sigma, boxHeight + 2 * sigma);
    if (shadow->blur_sigma != static_cast<float>(sigma))
        wlr_scene_shadow_set_blur_sigma(shadow, static_cast<float>(sigma));
    setShadowColor(shadow, color, alpha);
    if (shadow->corner_radius != radius) wlr_scene_shadow_set_corner_radius(shadow, radius);
    const auto& offset = config().appearance.shadow;
    // The hole is relative to the node and takes the offset back out, so the shadow moves while
    // the hole stays on the box. With sigma 20, offset 8, inset 1 and a title bar of 30, `update`
    // puts the node at y = 8 - 1 - 20 - 30 = -51; the hole starts 20 - 8 = 12 below that, at -39,
    // but the box starts at -31 only when the offset is counted once: callers must build x and y
    // from this same configured offset.
    const clipped_region hole{{sigma - offset.offset_x, sigma - offset.offset_y, boxWidth, boxHeight}, uniform(radius)};
    if (!wlr_box_equal(&hole.area, &shadow->clipped_region.area) ||
        !fx_corner_radii_eq(hole.corner_radii, shadow->clipped_region.corner_radii))
        wlr_scene_shadow_set_clipped_region(shadow, hole);
    wlr_scene_node_set_enabled(&shadow->node, true);
}

// The ambient shadow's share of the alpha. `update` and `recolor` both apply it, and must agree or
// the shadow would change strength between them.
constexpr float kAmbientAlpha = 0.55f;

// The arguments of `presentSurfaceBuffers` for its walk. The geometry is in unstretched surface
// coordinates; `fx` and `fy` are the stretch applied to it.
struct BufferWalk {
    wlr_surface* surface;
    wlr_box geometry;
    double fx;
    double fy;
    fx_corner_radii radii;
    // Where the tree lies in its parent: the walk's coordinates count it.
    int treeX;
    int treeY;
};

// A subsurface keeps its place and size; where it covers a corner of the
// window's box it is rounded with it.
void roundSubsurfaceBuffer(wlr_scene_buffer* buffer, int lx, int ly, const BufferWalk& w) {
    const wlr_box& g = w.geometry;
    const auto scaled = [](double v) { return static_cast<int>(std::lround(v)); };
    // The window's box as seen from the buffer's own corner. With the geometry at (0, 0), the tree
    // at (100, 50) and the buffer met at (140, 80), the box starts at (-40, -30), so the buffer is
    // rounded only where it reaches a corner of that box.
    const wlr_box corners{g.x - (lx - w.treeX), g.y - (ly - w.treeY), scaled(g.width * w.fx),
                          scaled(g.height * w.fy)};
    wlr_scene_buffer_set_corner_box(buffer, &corners);
    wlr_scene_buffer_set_corner_radii(buffer, w.radii);
}

} // namespace

// Stretches, places and rounds the buffer of `surface` itself, and only rounds those of its
// subsurfaces. Buffers of a surface with another root, such as a popup, are left alone.
void presentSurfaceBuffers(wlr_scene_tree* tree, wlr_surface* surface, const wlr_box& geometry, double fx, double fy,
                           fx_corner_radii radii) {
    if (!tree || !surface) return;
    BufferWalk walk{surface, geometry, fx, fy, radii, tree->node.x, tree->node.y};
    wlr_scene_node_for_each_buffer(
        &tree->node,
        [](wlr_scene_buffer* buffer, int lx, int ly, void* data) {
            const auto* w = static_cast<const BufferWalk*>(data);
            wlr_scene_surface* scene = wlr_scene_surface_try_from_buffer(buffer);
            if (!scene) return;
            if (scene->surface != w->surface) {
                if (wlr_surface_get_root_surface(scene->surface) == w->surface)
                    roundSubsurfaceBuffer(buffer, lx, ly, *w);
                return;
            }
            // The scene surface keeps a stretched size across the client's
            // commits, so that a commit damages only what the client drew;
            // unstretched (even while it shows nothing), it follows the
            // sizes the client commits.
            const bool stretched = w->fx != 1.0 || w->fy != 1.0;
            if (!stretched) wlr_scene_surface_set_dest_size(scene, 0, 0);
            int sw = 0, sh = 0;
            wlr_scene_surface_get_size(scene, &sw, &sh);
            // A clipped surface shows only its clip box, from the clip's origin.
            int ox = 0, oy = 0;
            if (!wlr_box_empty(&scene->clip)) {
                ox = scene->clip.x;
                oy = scene->clip.y;
                // What remains right of the clip's origin limits the width too: a surface 1000
                // wide, clipped from 20 with a width of 990, shows 980.
                sw = std::min(sw - ox, scene->clip.width);
                sh = std::min(sh - oy, scene->clip.height);
            }
            if (sw <= 0 || sh <= 0) return;
            const wlr_box& g = w->geometry;
            const auto scaled = [](double v) { return static_cast<int>(std::lround(v)); };
            // At least one pixel is kept, because a size of 0 is what the unstretched case above
            // passes to drop the fixed size.
            if (stretched)
                wlr_scene_surface_set_dest_size(scene, std::max(1, scaled(sw * w->fx)),
                                                std::max(1, scaled(sh * w->fy)));
            // The stretch is anchored at the geometry's corner, which stays put. With g.x = 10, ox
            // = 0 and fx = 0.5 the buffer moves to 5, and the corner box below starts 5 into it,
            // again at 10.
            wlr_scene_node_set_position(&buffer->node, scaled(g.x + (ox - g.x) * w->fx),
                                        scaled(g.y + (oy - g.y) * w->fy));
            const wlr_box corners{scaled((g.x - ox) * w->fx), scaled((g.y - oy) * w->fy), scaled(g.width * w->fx),
                                  scaled(g.height * w->fy)};
            wlr_scene_buffer_set_corner_box(buffer, &corners);
            wlr_scene_buffer_set_corner_radii(buffer, w->radii);
        },
        &walk);
}

bool surfaceTransparent(wlr_surface* surface, const wlr_box& box) {
    if (!surface) return true;
    pixman_box32_t rect{box.x, box.y, box.x + box.width, box.y + box.height};
    // The box is in surface coordinates and must lie wholly inside the opaque region to count as
    // opaque; a region that covers it in part still makes it transparent. A missing surface counts
    // as transparent.
    return pixman_region32_contains_rectangle(&surface->opaque_region, &rect) != PIXMAN_REGION_IN;
}

// Brings the blur node in line with the options and the box, creating it when first needed and
// destroying it when not. An opaque surface needs a blur only when it is drawn with an opacity
// below 1. Most setters run only on a difference, so an unchanged blur is not touched on each
// commit.
void SurfaceBlur::update(wlr_scene_tree* tree, wlr_scene_tree* maskTree, wlr_surface* surface, const wlr_box& box,
                         const wlr_box& geometryBox, fx_corner_radii radii, const SurfaceBlurOptions& options,
                         float opacity) {
    const auto& settings = config().appearance.blur;
    const bool needed = tree && box.width > 0 && box.height > 0 && settings.enabled && options.allowed &&
                        options.enabled && (opacity < 1.0f || surfaceTransparent(surface, geometryBox));
    if (!needed) {
        hide();
        return;
    }
    // Going between no alpha threshold and some threshold takes a new node: 0 to 0.2 rebuilds it,
    // while 0.2 to 0.5 only sets the new value below.
    if (node_ && ignoresAlpha_ != (options.ignoreAlpha > 0)) hide();
    if (!node_) {
        node_ = wlr_scene_blur_create(tree, box.width, box.height);
        if (!node_) return;
        // New nodes are placed on top of their siblings, where the blur would cover the surface.
        wlr_scene_node_lower_to_bottom(&node_->node);
        ignoresAlpha_ = options.ignoreAlpha > 0;
    }
    // The surface may have no buffer node in the tree yet, so the search is repeated at each
    // update until a source is set.
    if (!wlr_scene_blur_get_transparency_mask_source(node_))
        if (wlr_scene_buffer* source = firstSurfaceBuffer(maskTree ? maskTree : tree, surface))
            wlr_scene_blur_set_transparency_mask_source(node_, source);
    if (node_->ignore_alpha != options.ignoreAlpha) wlr_scene_blur_set_ignore_alpha(node_, options.ignoreAlpha);
    // The rules' choice goes before the configured one. It is kept in a member because `setLive`
    // must combine it with `live_` without having the options.
    optimized_ = options.optimized.value_or(settings.optimized);
    const bool bottomOnly = optimized_ && !live_;
    if (node_->should_only_blur_bottom_layer != bottomOnly)
        wlr_scene_blur_set_should_only_blur_bottom_layer(node_, bottomOnly);
    wlr_scene_node_set_enabled(&node_->node, true);
    wlr_scene_node_set_position(&node_->node, box.x, box.y);
    if (node_->width != box.width || node_->height != box.height) wlr_scene_blur_set_size(node_, box.width, box.height);
    if (!fx_corner_radii_eq(node_->corner_radii, radii)) wlr_scene_blur_set_corner_radii(node_, radii);
    // `setAlpha` may have been called while there was no node; a new one catches up here.
    if (node_->alpha != alpha_) wlr_scene_blur_set_alpha(node_, alpha_);
    // This comes last, as the cut is computed from the node's position and its mask source, both
    // set above.
    cutToMask();
}

// A mask that shows only part of its buffer (an X11 window's shape) has the
// blur behind that part alone.
void SurfaceBlur::cutToMask() {
    wlr_scene_buffer* mask = wlr_scene_blur_get_transparency_mask_source(node_);
    const pixman_region32_t* shown = mask ? wlr_scene_node_get_clip_region(&mask->node) : nullptr;
    // Without a clip region on the mask, one left from an earlier shape must be cleared from the
    // blur.
    if (!shown) {
        wlr_scene_node_set_clip_region(&node_->node, nullptr);
        return;
    }
    int maskX = 0, maskY = 0, blurX = 0, blurY = 0;
    wlr_scene_node_coords(&mask->node, &maskX, &maskY);
    wlr_scene_node_coords(&node_->node, &blurX, &blurY);
    pixman_region32_t cut;
    pixman_region32_init(&cut);
    if (pixman_region32_copy(&cut, shown)) {
        // The region is relative to the mask and has to become relative to the blur: a mask at
        // (110, 60) over a blur at (100, 50) shifts it by (10, 10). The shift is made on a copy,
        // as the original belongs to the mask's node.
        pixman_region32_translate(&cut, maskX - blurX, maskY - blurY);
        wlr_scene_node_set_clip_region(&node_->node, &cut);
    }
    pixman_region32_fini(&cut);
}

void SurfaceBlur::setAlpha(float alpha) {
    if (alpha == alpha_) return;
    alpha_ = alpha;
    if (node_) wlr_scene_blur_set_alpha(node_, alpha);
}

void SurfaceBlur::setLive(bool live) {
    live_ = live;
    // A live blur is never limited to the bottom layer, whatever `optimized_` says. Without a node
    // the flag waits for `update`.
    if (node_) wlr_scene_blur_set_should_only_blur_bottom_layer(node_, optimized_ && !live_);
}

void SurfaceBlur::hide() {
    // The node is destroyed, not switched off, but the alpha and the live flag stay in the object
    // and are applied to the next node.
    if (node_) wlr_scene_node_destroy(&node_->node);
    node_ = nullptr;
}

// Destroying a scene tree destroys its children, so the shadow must go before the tree that holds
// its nodes, unless its pointers were cleared first.
SurfaceShadow::~SurfaceShadow() {
    if (ambient_) wlr_scene_node_destroy(&ambient_->node);
    if (primary_) wlr_scene_node_destroy(&primary_->node);
}

void SurfaceShadow::setAnimationSource(wlr_scene_node* source) {
    if (!primary_) return;
    if (!source) {
        wlr_scene_shadow_set_animation_source(primary_, nullptr, nullptr);
        return;
    }
    // The source's picture is cast by the configured offset; the renderer
    // adds where the shadow node lies from the source.
    const auto& settings = config().appearance.shadow;
    int sx = 0, sy = 0, ox = 0, oy = 0;
    wlr_scene_node_coords(&primary_->node, &sx, &sy);
    wlr_scene_node_coords(source, &ox, &oy);
    // The node's distance from the source is subtracted because the renderer adds it back. With an
    // offset of 4, the shadow at 80 and the source at 100, this gives 4 - (-20) = 24, and adding
    // -20 leaves 4. The result holds for the positions at the time of the call.
    const wlr_box offset{settings.offset_x - (sx - ox), settings.offset_y - (sy - oy), 0, 0};
    wlr_scene_shadow_set_animation_source(primary_, source, &offset);
}

void SurfaceShadow::update(wlr_scene_tree* tree, int width, int height, int inset, int radius, int titleBarHeight) {
    const auto& settings = config().appearance.shadow;
    const std::array<float, 4>& color = config().colors.shadow;
    // The override, when set, decides in place of the configured switch.
    if (!enabledOverride_.value_or(settings.enabled) || color[3] <= 0.0f || width <= 0 || height <= 0 || !tree) {
        hide();
        return;
    }
    const int s = std::max(settings.softness, 0);
    const int boxWidth = width + 2 * inset;
    const int boxHeight = height + titleBarHeight + 2 * inset;
    // The ambient shadow has a quarter of the softness but at least 2: 40 gives 10, 12 gives 3,
    // and 0 still gives 2.
    const int a = s > 11 ? s / 4 : 2;
    if (!primary_) {
        const float initial[4] = {color[0], color[1], color[2], color[3] * alpha_};
        // The node starts without a size; `placeShadow` gives it one below.
        primary_ = wlr_scene_shadow_create(tree, 0, 0, radius, initial, static_cast<float>(s));
        if (!primary_) return;
        wlr_scene_node_lower_to_bottom(&primary_->node);
    }
    if (!ambient_) {
        const float initial[4] = {color[0], color[1], color[2], color[3] * alpha_ * kAmbientAlpha};
        ambient_ = wlr_scene_shadow_create(tree, 0, 0, radius, initial, static_cast<float>(a));
        // Placing it needs the primary node, which the return above guarantees. If the ambient
        // node cannot be made, the primary is still shown and the next update tries again.
        if (ambient_) wlr_scene_node_place_above(&ambient_->node, &primary_->node);
    }
    // The tree's origin is the content's corner, with the title bar above it, so only y takes the
    // bar's height off.
    placeShadow(primary_, settings.offset_x - inset - s, settings.offset_y - inset - s - titleBarHeight, s, boxWidth,
                boxHeight, radius, color, alpha_);
    if (ambient_)
        placeShadow(ambient_, settings.offset_x - inset - a, settings.offset_y - inset - a - titleBarHeight, a,
                    boxWidth, boxHeight, radius, color, alpha_ * kAmbientAlpha);
}

void SurfaceShadow::setAlpha(float alpha) {
    if (alpha == alpha_) return;
    alpha_ = alpha;
    recolor();
}

// Reads the configured colour anew, so it serves a changed colour as well as a changed alpha,
// without placing the nodes again.
void SurfaceShadow::recolor() {
    const std::array<float, 4>& color = config().colors.shadow;
    if (primary_) setShadowColor(primary_, color, alpha_);
    if (ambient_) setShadowColor(ambient_, color, alpha_ * kAmbientAlpha);
}

void SurfaceShadow::hide() {
    // Unlike the blur's, these nodes are kept while hidden, with their stacking order;
    // `placeShadow` switches them on again.
    if (primary_) wlr_scene_node_set_enabled(&primary_->node, false);
    if (ambient_) wlr_scene_node_set_enabled(&ambient_->node, false);
}

} // namespace halvoren
