// The remains of closed windows: a detached copy of what the window showed,
// faded (and shrunk or slid, by the window-close style) until the animation
// ends, then destroyed by the server's animation tick.

#include <algorithm>
#include <cmath>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "animation/animated_value.hpp"
#include "config/config_store.hpp"
#include "effects/effect_registry.hpp"
#include "output/output.hpp"
#include "server/close_snapshot.hpp"
#include "view/border_ring.hpp"

namespace halvoren {

namespace {

// Rounds to the nearest integer, with halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int rounded(double v) { return static_cast<int>(std::lround(v)); }

} // namespace

// Takes over `root` and `shadowTree`, which the destructor destroys. Without a clip tree of its
// own the content is clipped at the root, and `shadowTree` may be null.
Server::CloseSnapshot::CloseSnapshot(Server& server, uint64_t id, Output* output, wlr_scene_tree* root,
                                     const wlr_box& box, int titleInset, CloseSnapshotRing ring,
                                     wlr_scene_tree* clipTree, wlr_scene_tree* shadowTree)
    : server(server), id(id), root(root), clipTree(clipTree ? clipTree : root), shadowTree(shadowTree), output(output),
      box(box), titleInset(titleInset), ring(ring) {
    presentX = root->node.x;
    presentY = root->node.y;
    // The effects the picture carries keep what they need while it lives.
    requirements = wlr_scene_node_effect_requirements(&root->node);
    // Kept in a member so that the destructor releases exactly what was retained here, even if the
    // nodes have changed by then.
    if (EffectRegistry* registry = server.effectRegistry.get()) registry->retainRequirements(requirements);
    // The content shows no more than the window's box.
    if (box.width > 0 && box.height > 0) {
        const wlr_box clip{0, 0, box.width, box.height};
        // The member is meant here, not the parameter of the same name, which may be null. A clip
        // on the root goes through setRootClip() so that it can later be combined with the bounds.
        if (this->clipTree == root)
            setRootClip(&clip);
        else
            wlr_scene_tree_set_clip(this->clipTree, &clip);
    }
    // The original values are recorded before any animation step. Each frame is computed from them
    // and not from the frame before, so neither fading nor rounding adds up.
    record(&root->node);
    if (shadowTree) record(&shadowTree->node);
}

Server::CloseSnapshot::~CloseSnapshot() {
    // Leaves the registry first, so that no tick can reach an object whose nodes are being
    // destroyed.
    server.unregisterAnimatable(this);
    if (EffectRegistry* registry = server.effectRegistry.get()) registry->releaseRequirements(requirements);
    if (shadowTree) wlr_scene_node_destroy(&shadowTree->node);
    if (root) wlr_scene_node_destroy(&root->node);
    // Marked once the nodes are gone, so the blurred background is drawn again without the
    // picture.
    if (onBackgroundLayer && output) output->markBlurBackgroundDirty();
}

// Progress runs from 1 (the whole picture) down to 0 (gone). A style other than the three named
// below leaves just the fade.
void Server::CloseSnapshot::start(const CloseSnapshotOverrides& settings) {
    event_ = settings.event;
    // True only with an output, which is why tickAnimations() can use `output` without a check of
    // its own.
    onBackgroundLayer = output && root->node.parent == output->layerTree(0);
    progress.snap(1.0);
    progress.retarget(0.0, settings.durationMs, settings.curve);
    // A configured effect draws the whole close; the style is not applied.
    const EffectRegistry* registry = server.effectRegistry.get();
    if (registry && registry->animationEffect(event_)) return;
    if (settings.style == "slide") {
        slide.snap(0.0);
        // The picture moves down by up to 80 while it fades, as present() adds this value to y.
        slide.retarget(80.0, settings.durationMs, settings.curve);
    } else if (settings.style == "popin") {
        // The size the picture ends at, relative to the window. The clamp keeps it from vanishing
        // altogether or growing.
        scale = std::clamp(settings.scale, 0.1, 1.0);
    } else if (settings.style == "zoom") {
        scale = 0.5;
    }
}

// Advances the values, then writes opacity and colours from the recorded originals and lets
// present() do the geometry. Once the animation has ended it returns before drawing, and
// reapCloseSnapshots() can then remove the snapshot.
bool Server::CloseSnapshot::tickAnimations(double now) {
    progress.tick(now);
    slide.tick(now);
    // A lifecycle program (a configured effect, or the built-in fade) draws
    // the picture as one and does the fading: surfaces that overlap inside
    // it never show through one another, as they would faded one by one.
    EffectRegistry* registry = server.effectRegistry.get();
    const bool composited = registry && registry->lifecycleEffect(event_);
    if (composited) registry->bindAnimationEffect(&root->node, event_, progress, -1.0f);
    if (!hasActiveAnimations()) return false;
    const double p = std::clamp(progress.current, 0.0, 1.0);
    // Both ends differ only after start() has chosen the slide style, so this tells that style
    // from the others.
    const bool slides = slide.from != slide.to;
    // The square root keeps a sliding picture visible for longer: at a progress of 0.25 it is
    // still at half opacity. When a program draws the picture the factor stays 1, or it would be
    // faded twice.
    const float f = composited ? 1.0f : static_cast<float>(slides ? std::sqrt(p) : p);
    for (const Buffer& b : buffers) wlr_scene_buffer_set_opacity(b.node, std::clamp(f * b.opacity, 0.0f, 1.0f));
    for (const Rect& r : rects) {
        // All four channels are scaled, as premultiplied colours need.
        const float c[4] = {r.color[0] * f, r.color[1] * f, r.color[2] * f, r.color[3] * f};
        wlr_scene_rect_set_color(r.node, c);
    }
    for (const Border& b : borders) {
        float inner[4], outer[4];
        for (int i = 0; i < 4; ++i) {
            inner[i] = b.inner[i] * f;
            outer[i] = b.outer[i] * f;
        }
        wlr_scene_border_set_colors(b.node, inner, outer);
    }
    // The shadow lies outside what an effect draws: it fades with the
    // progress in every case.
    const float shade = static_cast<float>(slides ? std::sqrt(p) : p);
    for (const Shadow& s : shadows) {
        // For a shadow just the alpha is scaled; its colour channels stay as recorded.
        const float c[4] = {s.color[0], s.color[1], s.color[2], s.color[3] * shade};
        wlr_scene_shadow_set_color(s.node, c);
    }
    for (const Blur& b : blurs) wlr_scene_blur_set_alpha(b.node, f * b.alpha);
    present();
    if (onBackgroundLayer) output->markBlurBackgroundDirty();
    return hasActiveAnimations();
}

// Puts the picture where its owner last asked, with the current shrink and slide applied. Both the
// tick and presentCloseSnapshot() end here, so a moved picture does not wait for the next frame.
void Server::CloseSnapshot::present() {
    if (!shown) {
        // Hidden, the picture's effect keeps its time but draws nothing; a
        // picture without one is simply switched off.
        const wlr_box nothing{};
        const bool animated = wlr_scene_node_set_animation_output_clip(&root->node, &nothing);
        wlr_scene_node_set_enabled(&root->node, animated);
        if (shadowTree) wlr_scene_node_set_enabled(&shadowTree->node, false);
        return;
    }
    int w = std::max(box.width, 1), h = std::max(box.height, 1);
    int x = presentX, y = presentY;
    const bool shrinking = scale < 1.0 && box.width > 0 && box.height > 0;
    if (shrinking) {
        const double t = 1.0 - std::clamp(progress.current, 0.0, 1.0);
        // Runs from 1 to `scale` as the progress falls. With a scale of 0.5 at half progress s is
        // 0.75, so an 800x600 box becomes 600x450 and moves by 100 and 75 to stay centred.
        const double s = 1.0 + (scale - 1.0) * t;
        w = std::max(rounded(box.width * s), 1);
        h = std::max(rounded(box.height * s), 1);
        x += (box.width - w) / 2;
        y += (box.height - h) / 2;
    }
    y += rounded(slide.current);
    wlr_scene_node_set_position(&root->node, x, y);
    // Takes away the empty output clip that the hidden case sets.
    wlr_scene_node_set_animation_output_clip(&root->node, nullptr);
    wlr_scene_node_set_enabled(&root->node, true);
    if (shadowTree) {
        wlr_scene_node_set_position(&shadowTree->node, x, y);
        wlr_scene_node_set_enabled(&shadowTree->node, true);
    }
    if (shrinking)
        shrink(w, h);
    else
        unshrink();
    // The bounds are fixed in the parent's coordinates, so the clip relative to the root must be
    // worked out again after each move. It comes after the node is enabled above, because it may
    // switch the node off again.
    if (bounds_) applyRootClip();
}

// Limits the picture to an area that stays put while the picture moves or shrinks.
void Server::CloseSnapshot::setBounds(const wlr_box& bounds) {
    bounds_ = bounds;
    applyRootClip();
}

// Remembers the picture's own clip apart from the bounds, so either can change without losing the
// other. Null removes it.
void Server::CloseSnapshot::setRootClip(const wlr_box* clip) {
    rootClip_ = clip ? std::optional<wlr_box>(*clip) : std::nullopt;
    applyRootClip();
}

// Gives the root the overlap of its own clip and the bounds, or whichever of the two is set. The
// bounds are first moved into the root's coordinates: bounds at x 100 with the root at x 140 start
// at -40.
void Server::CloseSnapshot::applyRootClip() {
    if (!bounds_) {
        wlr_scene_tree_set_clip(root, rootClip_ ? &*rootClip_ : nullptr);
        return;
    }
    // The bounds are in the coordinates of root's parent.
    const wlr_box local{bounds_->x - root->node.x, bounds_->y - root->node.y, bounds_->width, bounds_->height};
    wlr_box clip = local;
    if (rootClip_ && !wlr_box_intersection(&clip, &*rootClip_, &local)) clip = {};
    // With no overlap nothing may be drawn, so the node is switched off instead of being given an
    // empty clip.
    if (wlr_box_empty(&clip)) {
        wlr_scene_node_set_enabled(&root->node, false);
        return;
    }
    wlr_scene_tree_set_clip(root, &clip);
}

// Without shrinking no ring clip is needed. If the content is clipped at the root itself, that
// clip is the window's box and has to stay.
void Server::CloseSnapshot::unshrink() {
    if (clipTree != root) setRootClip(nullptr);
    if (shadowTree) wlr_scene_tree_set_clip(shadowTree, nullptr);
}

// Walks the tree depth first and keeps the starting values of each node that fades or shrinks.
// Positions are relative to the node's parent, and other node types are passed over.
void Server::CloseSnapshot::record(wlr_scene_node* node) {
    switch (node->type) {
    case WLR_SCENE_NODE_TREE: {
        wlr_scene_tree* tree = wlr_scene_tree_from_node(node);
        wlr_scene_node* child;
        wl_list_for_each(child, &tree->children, link) record(child);
        break;
    }
    case WLR_SCENE_NODE_BUFFER: {
        wlr_scene_buffer* b = wlr_scene_buffer_from_node(node);
        // A buffer without a destination size is drawn at its own size, so that size is taken as
        // the one to scale from. Without a buffer either, it is 0.
        const int width = b->dst_width > 0 ? b->dst_width : (b->buffer ? b->buffer->width : 0);
        const int height = b->dst_height > 0 ? b->dst_height : (b->buffer ? b->buffer->height : 0);
        buffers.push_back({b, b->opacity, node->x, node->y, width, height, b->corner_radii, b->corner_box});
        break;
    }
    case WLR_SCENE_NODE_RECT: {
        wlr_scene_rect* r = wlr_scene_rect_from_node(node);
        rects.push_back({r,
                         {r->color[0], r->color[1], r->color[2], r->color[3]},
                         node->x,
                         node->y,
                         r->width,
                         r->height,
                         r->corner_radii.top_left});
        break;
    }
    case WLR_SCENE_NODE_BORDER: {
        wlr_scene_border* b = wlr_scene_border_from_node(node);
        // Colours are enough here, because shrink() computes the border's geometry from the ring
        // and not from the old node.
        borders.push_back({b,
                           {b->inner_color[0], b->inner_color[1], b->inner_color[2], b->inner_color[3]},
                           {b->outer_color[0], b->outer_color[1], b->outer_color[2], b->outer_color[3]}});
        break;
    }
    case WLR_SCENE_NODE_BLUR: {
        wlr_scene_blur* b = wlr_scene_blur_from_node(node);
        blurs.push_back({b, b->alpha, node->x, node->y, b->width, b->height, b->corner_radii});
        break;
    }
    case WLR_SCENE_NODE_SHADOW: {
        wlr_scene_shadow* s = wlr_scene_shadow_from_node(node);
        shadows.push_back({s,
                           {s->color[0], s->color[1], s->color[2], s->color[3]},
                           node->x,
                           node->y,
                           s->width,
                           s->height,
                           s->clipped_region});
        break;
    }
    default: break;
    }
}

// Lays the whole picture out for a content size of w by h, starting from the recorded values. The
// box must not be empty, as it is divided by; present() checks that before calling.
void Server::CloseSnapshot::shrink(int w, int h) {
    const double sx = double(w) / box.width, sy = double(h) / box.height;
    // Corners take the smaller of the two factors, so they stay round and fit the shorter side.
    const double m = std::min(sx, sy);
    auto radius = [m](int r) { return static_cast<uint16_t>(std::clamp(rounded(r * m), 0, 65535)); };
    const int b1 = ring.borderWidth, b2 = ring.outerBorderWidth;
    // The border keeps its full width until both sides of it no longer fit, then narrows. With
    // widths of 4 and 6 a shorter side of 20 still gives 1, and one of 10 gives 0.5, so widths of
    // 2 and 3.
    const double k = b1 + b2 >= 1 ? std::clamp(std::min(w, h) / (2.0 * (b1 + b2)), 0.0, 1.0) : 1.0;
    const int inner = rounded(b1 * k), outer = rounded(b2 * k);
    // The title bar lies above the content, outside the box, and shrinks with the height: an inset
    // of 30 at half height becomes 15.
    const int t = box.height > 0 ? rounded(titleInset * double(h) / box.height) : 0;
    const BorderRing shrunk =
        makeBorderRing(w, h + t, rounded(ring.radius * k), inner, outer, rounded(ring.padding * k));

    // Nothing of the picture is drawn outside its ring (its box with the
    // title bar when it has no border), nor beyond what an effect reaches.
    wlr_box clip = !borders.empty() && inner + outer > 0 ? wlr_box{shrunk.x, shrunk.y - t, shrunk.width, shrunk.height}
                                                         : wlr_box{0, -t, w, h + t};
    // An effect may draw beyond the picture, so the clip grows by its reach on all four sides.
    const int reach = wlr_scene_node_animation_expand(&root->node);
    clip = {clip.x - reach, clip.y - reach, clip.width + 2 * reach, clip.height + 2 * reach};
    setRootClip(&clip);

    for (const Buffer& b : buffers) {
        wlr_scene_node_set_position(&b.node->node, rounded(b.x * sx), rounded(b.y * sy));
        // At least one pixel is kept, since a destination size of 0 would mean the buffer's own
        // size again.
        wlr_scene_buffer_set_dest_size(b.node, std::max(rounded(b.width * sx), 1), std::max(rounded(b.height * sy), 1));
        // The content's rounded corners shrink with it.
        if (!wlr_box_empty(&b.cornerBox)) {
            const wlr_box corners{rounded(b.cornerBox.x * sx), rounded(b.cornerBox.y * sy),
                                  rounded(b.cornerBox.width * sx), rounded(b.cornerBox.height * sy)};
            wlr_scene_buffer_set_corner_box(b.node, &corners);
        }
        wlr_scene_buffer_set_corner_radii(b.node, {radius(b.radii.top_left), radius(b.radii.top_right),
                                                   radius(b.radii.bottom_right), radius(b.radii.bottom_left)});
    }
    for (const Rect& r : rects) {
        wlr_scene_node_set_position(&r.node->node, rounded(r.x * sx), rounded(r.y * sy));
        wlr_scene_rect_set_size(r.node, std::max(rounded(r.width * sx), 1), std::max(rounded(r.height * sy), 1));
        // The title bar across the top keeps round top corners only.
        const uint16_t corner = radius(r.radius);
        // Recognised by its recorded place and size: it starts one inset above the content and
        // spans the full width of the box.
        const bool titleBar = titleInset > 0 && r.y == -titleInset && r.width == box.width;
        wlr_scene_rect_set_corner_radii(r.node, titleBar ? fx_corner_radii{corner, corner, 0, 0}
                                                         : fx_corner_radii{corner, corner, corner, corner});
    }
    for (const Blur& b : blurs) {
        wlr_scene_node_set_position(&b.node->node, rounded(b.x * sx), rounded(b.y * sy));
        wlr_scene_blur_set_size(b.node, std::max(rounded(b.width * sx), 1), std::max(rounded(b.height * sy), 1));
        wlr_scene_blur_set_corner_radii(b.node, {radius(b.radii.top_left), radius(b.radii.top_right),
                                                 radius(b.radii.bottom_right), radius(b.radii.bottom_left)});
    }
    // When both are the same tree, the ring clip set above has to remain, and a content clip here
    // would replace it.
    if (clipTree != root) {
        const wlr_box content{0, 0, w, h};
        wlr_scene_tree_set_clip(clipTree, &content);
    }
    for (const Border& b : borders) {
        wlr_scene_node_set_enabled(&b.node->node, inner + outer > 0);
        // The ring was laid out for the content and title bar together, so it is moved up by the
        // title bar's height.
        wlr_scene_node_set_position(&b.node->node, shrunk.x, shrunk.y - t);
        const clipped_region hole{{shrunk.holeX, shrunk.holeY, shrunk.holeWidth, shrunk.holeHeight}, shrunk.holeRadii};
        wlr_scene_border_set_geometry(b.node, shrunk.width, shrunk.height, inner, outer, hole, shrunk.seamRadii,
                                      shrunk.outerRadii);
    }
    if (shadowTree) wlr_scene_tree_set_clip(shadowTree, nullptr);
    // A shadow loses the same number of pixels as the window, not the same share, so its margin
    // stays constant. When a box goes from 800 to 600, a shadow 860 wide becomes 660 and still
    // reaches 60 beyond it. The hole cut out for the window shrinks likewise.
    const int dw = w - box.width, dh = h - box.height;
    for (const Shadow& s : shadows) {
        wlr_scene_shadow_set_size(s.node, std::max(s.width + dw, 0), std::max(s.height + dh, 0));
        clipped_region region = s.clip;
        region.area.width = std::max(region.area.width + dw, 0);
        region.area.height = std::max(region.area.height + dh, 0);
        wlr_scene_shadow_set_clipped_region(s.node, region);
    }
}

// Takes ownership of both trees whatever the outcome: they go to a snapshot, or are destroyed
// before it returns 0. Otherwise the result is the id that presentCloseSnapshot() and
// closeSnapshotAlive() take.
uint64_t Server::animateCloseSnapshot(Output* output, wlr_scene_tree* root, const wlr_box& box, int titleInset,
                                      CloseSnapshotRing ring, const CloseSnapshotOverrides* overrides,
                                      wlr_scene_tree* clipTree, wlr_scene_tree* shadowTree) {
    if (!root) {
        if (shadowTree) wlr_scene_node_destroy(&shadowTree->node);
        return 0;
    }
    auto discard = [&] {
        if (shadowTree) wlr_scene_node_destroy(&shadowTree->node);
        wlr_scene_node_destroy(&root->node);
        return uint64_t{0};
    };
    const auto& animation = config().animation;
    const auto& out = animation.windows_out;
    // Given overrides take the place of the configuration, including its switches, so such a close
    // is animated even with window animations turned off.
    if (!overrides && (!animation.enabled || !out.enabled)) return discard();
    const CloseSnapshotOverrides settings = overrides ? *overrides
                                                      : CloseSnapshotOverrides{out.duration_ms, out.curve, out.style,
                                                                               out.scale, AnimationEvent::WindowsOut};
    if (settings.durationMs <= 0) return discard();
    const uint64_t id = nextCloseSnapshotId++;
    auto snapshot =
        std::make_unique<CloseSnapshot>(*this, id, output, root, box, titleInset, ring, clipTree, shadowTree);
    snapshot->start(settings);
    // Registered after start(), so the first tick finds the animation already running. The
    // destructor takes it out again.
    registerAnimatable(snapshot.get());
    closeSnapshots.push_back(std::move(snapshot));
    // Asks for a frame, so the animation gets going on an output where nothing else is changing.
    if (output && output->wlrOutput) wlr_output_schedule_frame(output->wlrOutput);
    return id;
}

// Stores the place and visibility for the coming ticks and applies them at once. An id whose
// snapshot has already ended matches nothing and is ignored.
void Server::presentCloseSnapshot(uint64_t id, int x, int y, bool shown) {
    for (const auto& snapshot : closeSnapshots) {
        if (snapshot->id != id) continue;
        snapshot->presentX = x;
        snapshot->presentY = y;
        snapshot->shown = shown;
        snapshot->present();
    }
}

bool Server::closeSnapshotAlive(uint64_t id) const {
    return std::any_of(closeSnapshots.begin(), closeSnapshots.end(), [id](const auto& s) { return s->id == id; });
}

// Ends the animations of one output at once, or those of all outputs when `output` is null.
void Server::dropCloseSnapshots(const Output* output) {
    std::erase_if(closeSnapshots, [output](const auto& s) { return !output || s->output == output; });
}

// Destroys the snapshots whose animation has ended and tells whether there were any.
bool Server::reapCloseSnapshots() {
    return std::erase_if(closeSnapshots, [](const auto& s) { return !s->hasActiveAnimations(); }) > 0;
}

} // namespace halvoren
