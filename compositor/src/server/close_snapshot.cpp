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

int rounded(double v) { return static_cast<int>(std::lround(v)); }

} // namespace

Server::CloseSnapshot::CloseSnapshot(Server& server, uint64_t id, Output* output, wlr_scene_tree* root,
                                     const wlr_box& box, int titleInset, CloseSnapshotRing ring)
    : server(server), id(id), root(root), output(output), box(box), titleInset(titleInset), ring(ring) {
    presentX = root->node.x;
    presentY = root->node.y;
    // The effects the picture carries keep what they need while it lives.
    requirements = wlr_scene_node_effect_requirements(&root->node);
    if (EffectRegistry* registry = server.effectRegistry.get()) registry->retainRequirements(requirements);
    record(&root->node);
}

Server::CloseSnapshot::~CloseSnapshot() {
    server.unregisterAnimatable(this);
    if (EffectRegistry* registry = server.effectRegistry.get()) registry->releaseRequirements(requirements);
    if (root) wlr_scene_node_destroy(&root->node);
    if (onBackgroundLayer && output) output->markBlurBackgroundDirty();
}

void Server::CloseSnapshot::start(const CloseSnapshotOverrides& settings) {
    event_ = settings.event;
    onBackgroundLayer = output && root->node.parent == output->layerTree(0);
    progress.snap(1.0);
    progress.retarget(0.0, settings.durationMs, settings.curve);
    // A configured effect draws the whole close; the style is not applied.
    const EffectRegistry* registry = server.effectRegistry.get();
    if (registry && registry->animationEffect(event_)) return;
    if (settings.style == "slide") {
        slide.snap(0.0);
        slide.retarget(80.0, settings.durationMs, settings.curve);
    } else if (settings.style == "popin") {
        scale = std::clamp(settings.scale, 0.1, 1.0);
    } else if (settings.style == "zoom") {
        scale = 0.5;
    }
}

bool Server::CloseSnapshot::tickAnimations(double now) {
    progress.tick(now);
    slide.tick(now);
    // A configured effect draws the close and does the fading; the built-in
    // fade stays an opacity, which costs no pass of its own.
    EffectRegistry* registry = server.effectRegistry.get();
    const bool composited = registry && registry->animationEffect(event_);
    if (composited) registry->bindAnimationEffect(&root->node, event_, progress, -1.0f);
    if (!hasActiveAnimations()) return false;
    const double p = std::clamp(progress.current, 0.0, 1.0);
    const bool slides = slide.from != slide.to;
    const float f = composited ? 1.0f : static_cast<float>(slides ? std::sqrt(p) : p);
    for (const Buffer& b : buffers) wlr_scene_buffer_set_opacity(b.node, std::clamp(f * b.opacity, 0.0f, 1.0f));
    for (const Rect& r : rects) {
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
    for (const Shadow& s : shadows) {
        const float c[4] = {s.color[0], s.color[1], s.color[2], s.color[3] * f};
        wlr_scene_shadow_set_color(s.node, c);
    }
    for (const Blur& b : blurs) wlr_scene_blur_set_alpha(b.node, f * b.alpha);
    present();
    if (onBackgroundLayer) output->markBlurBackgroundDirty();
    return hasActiveAnimations();
}

void Server::CloseSnapshot::present() {
    if (!shown) {
        wlr_scene_node_set_enabled(&root->node, false);
        return;
    }
    int w = std::max(box.width, 1), h = std::max(box.height, 1);
    int x = presentX, y = presentY;
    const bool shrinking = scale < 1.0 && box.width > 0 && box.height > 0;
    if (shrinking) {
        const double t = 1.0 - std::clamp(progress.current, 0.0, 1.0);
        const double s = 1.0 + (scale - 1.0) * t;
        w = std::max(rounded(box.width * s), 1);
        h = std::max(rounded(box.height * s), 1);
        x += (box.width - w) / 2;
        y += (box.height - h) / 2;
    }
    y += rounded(slide.current);
    wlr_scene_node_set_position(&root->node, x, y);
    wlr_scene_node_set_enabled(&root->node, true);
    if (shrinking) shrink(w, h);
}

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
        const int width = b->dst_width > 0 ? b->dst_width : (b->buffer ? b->buffer->width : 0);
        const int height = b->dst_height > 0 ? b->dst_height : (b->buffer ? b->buffer->height : 0);
        buffers.push_back({b, b->opacity, node->x, node->y, width, height});
        break;
    }
    case WLR_SCENE_NODE_RECT: {
        wlr_scene_rect* r = wlr_scene_rect_from_node(node);
        rects.push_back({r, {r->color[0], r->color[1], r->color[2], r->color[3]}, node->x, node->y, r->width,
                         r->height});
        break;
    }
    case WLR_SCENE_NODE_BORDER: {
        wlr_scene_border* b = wlr_scene_border_from_node(node);
        borders.push_back({b,
                           {b->inner_color[0], b->inner_color[1], b->inner_color[2], b->inner_color[3]},
                           {b->outer_color[0], b->outer_color[1], b->outer_color[2], b->outer_color[3]}});
        break;
    }
    case WLR_SCENE_NODE_BLUR: {
        wlr_scene_blur* b = wlr_scene_blur_from_node(node);
        blurs.push_back({b, b->alpha, node->x, node->y, b->width, b->height});
        break;
    }
    case WLR_SCENE_NODE_SHADOW: {
        wlr_scene_shadow* s = wlr_scene_shadow_from_node(node);
        shadows.push_back({s, {s->color[0], s->color[1], s->color[2], s->color[3]}, node->x, node->y, s->width,
                           s->height, s->clipped_region});
        break;
    }
    default: break;
    }
}

void Server::CloseSnapshot::shrink(int w, int h) {
    const double sx = double(w) / box.width, sy = double(h) / box.height;
    for (const Buffer& b : buffers) {
        wlr_scene_node_set_position(&b.node->node, rounded(b.x * sx), rounded(b.y * sy));
        wlr_scene_buffer_set_dest_size(b.node, std::max(rounded(b.width * sx), 1), std::max(rounded(b.height * sy), 1));
    }
    for (const Rect& r : rects) {
        wlr_scene_node_set_position(&r.node->node, rounded(r.x * sx), rounded(r.y * sy));
        wlr_scene_rect_set_size(r.node, std::max(rounded(r.width * sx), 1), std::max(rounded(r.height * sy), 1));
    }
    for (const Blur& b : blurs) {
        wlr_scene_node_set_position(&b.node->node, rounded(b.x * sx), rounded(b.y * sy));
        wlr_scene_blur_set_size(b.node, std::max(rounded(b.width * sx), 1), std::max(rounded(b.height * sy), 1));
    }
    const int b1 = ring.borderWidth, b2 = ring.outerBorderWidth;
    const double k = b1 + b2 >= 1 ? std::clamp(std::min(w, h) / (2.0 * (b1 + b2)), 0.0, 1.0) : 1.0;
    const int t = box.height > 0 ? rounded(titleInset * double(h) / box.height) : 0;
    const BorderRing shrunk =
        makeBorderRing(w, h + t, rounded(ring.radius * k), rounded(b1 * k), rounded(b2 * k), rounded(ring.padding * k));
    for (const Border& b : borders) {
        wlr_scene_node_set_position(&b.node->node, shrunk.x, shrunk.y - t);
        const clipped_region hole{{shrunk.holeX, shrunk.holeY, shrunk.holeWidth, shrunk.holeHeight},
                                  shrunk.holeRadii};
        wlr_scene_border_set_geometry(b.node, shrunk.width, shrunk.height, rounded(b1 * k), rounded(b2 * k), hole,
                                      shrunk.seamRadii, shrunk.outerRadii);
    }
    const int dw = w - box.width, dh = h - box.height;
    for (const Shadow& s : shadows) {
        wlr_scene_shadow_set_size(s.node, std::max(s.width + dw, 0), std::max(s.height + dh, 0));
        clipped_region clip = s.clip;
        clip.area.width = std::max(clip.area.width + dw, 0);
        clip.area.height = std::max(clip.area.height + dh, 0);
        wlr_scene_shadow_set_clipped_region(s.node, clip);
    }
}

uint64_t Server::animateCloseSnapshot(Output* output, wlr_scene_tree* root, const wlr_box& box, int titleInset,
                                      CloseSnapshotRing ring, const CloseSnapshotOverrides* overrides) {
    if (!root) return 0;
    const auto& animation = config().animation;
    const auto& out = animation.windows_out;
    if (!overrides && (!animation.enabled || !out.enabled)) {
        wlr_scene_node_destroy(&root->node);
        return 0;
    }
    const CloseSnapshotOverrides settings =
        overrides ? *overrides
                  : CloseSnapshotOverrides{out.duration_ms, out.curve, out.style, out.scale, AnimationEvent::WindowsOut};
    if (settings.durationMs <= 0) {
        wlr_scene_node_destroy(&root->node);
        return 0;
    }
    const uint64_t id = nextCloseSnapshotId++;
    auto snapshot = std::make_unique<CloseSnapshot>(*this, id, output, root, box, titleInset, ring);
    snapshot->start(settings);
    registerAnimatable(snapshot.get());
    closeSnapshots.push_back(std::move(snapshot));
    if (output && output->wlrOutput) wlr_output_schedule_frame(output->wlrOutput);
    return id;
}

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

void Server::dropCloseSnapshots(const Output* output) {
    std::erase_if(closeSnapshots, [output](const auto& s) { return !output || s->output == output; });
}

bool Server::reapCloseSnapshots() {
    return std::erase_if(closeSnapshots, [](const auto& s) { return !s->hasActiveAnimations(); }) > 0;
}

} // namespace halvoren
