// The drop hint: one rounded rectangle in the "insert_hint" colour whose
// box and opacity are animated values ticked with the other animations.

#include "view/hint_rect.hpp"

#include <algorithm>
#include <cmath>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "config/config_store.hpp"
#include "output/output.hpp"
#include "server/server.hpp"

namespace halvoren {
namespace {

// Draws the drop hint as one scene rect whose opacity, position and size are animated values.
// show() makes the nodes when they are missing, chooses between a snap and a glide, and writes the
// values to the scene through applyState(). After that tickAnimations() advances them and writes
// them again when one has moved. hideImmediate() only disables the node, so the same nodes serve
// the next show().
constexpr int kFadeInMs = 100;
constexpr int kGlideMs = 75;

} // namespace

HintRect::HintRect(Server& server, wlr_scene_tree* parent) : server(server), parentTree(parent) {
    server.registerAnimatable(this);
}

HintRect::~HintRect() {
    server.unregisterAnimatable(this);
    hideImmediate();
    if (tree) wlr_scene_node_destroy(&tree->node);
}

// Without its nodes (the scene could not make them) the hint shows nothing
// and is tried again when next shown.
void HintRect::ensureScene() {
    if (tree || !parentTree) return;
    tree = wlr_scene_tree_create(parentTree);
    if (!tree) return;
    const float clear[4]{0, 0, 0, 0};
    rect = wlr_scene_rect_create(tree, 1, 1, clear);
    if (!rect) {
        wlr_scene_node_destroy(&tree->node);
        tree = nullptr;
        return;
    }
    // Keeps the rect out of the scene's hit tests, so the pointer still finds what lies under the
    // hint.
    rect->accepts_input = false;
    wlr_scene_node_set_enabled(&tree->node, false);
}

void HintRect::snapGeometry(const wlr_box& box) {
    x.snap(box.x);
    y.snap(box.y);
    width.snap(box.width);
    height.snap(box.height);
}

void HintRect::retargetGeometry(const wlr_box& box) {
    x.retarget(box.x, kGlideMs, Easing::EaseOutCubic);
    y.retarget(box.y, kGlideMs, Easing::EaseOutCubic);
    width.retarget(box.width, kGlideMs, Easing::EaseOutCubic);
    height.retarget(box.height, kGlideMs, Easing::EaseOutCubic);
}

void HintRect::show(Output* on, const wlr_box& box, int cornerRadius) {
    if (box.width < 1 || box.height < 1) {
        hideImmediate();
        return;
    }
    ensureScene();
    if (!tree) return;
    wlr_scene_rect_set_corner_radius(rect, std::max(0, cornerRadius));
    // A hidden hint appears directly at its box and only fades in; gliding from its last place
    // would show a stale position.
    if (!shown) {
        wlr_scene_node_set_enabled(&tree->node, true);
        snapGeometry(box);
        alpha.snap(0.0);
        alpha.retarget(1.0, kFadeInMs, Easing::EaseOutCubic);
        shown = true;
    } else if (on != output) {
        snapGeometry(box);
    } else if (!wlr_box_equal(&box, &targetBox)) {
        // Compared with the target, not the drawn box, so repeated calls with the same box during
        // a drag do not restart a running glide.
        retargetGeometry(box);
    }
    targetBox = box;
    output = on;
    // Writes the values now rather than at the next tick, so a newly enabled node does not show
    // its old box or opacity.
    applyState();
    wlr_scene_node_raise_to_top(&tree->node);
    if (output && output->wlrOutput) wlr_output_schedule_frame(output->wlrOutput);
}

void HintRect::hideImmediate() {
    alpha.snap(0.0);
    if (tree) wlr_scene_node_set_enabled(&tree->node, false);
    shown = false;
    output = nullptr;
}

wlr_box HintRect::currentBox() const {
    // Rounds to whole pixels and keeps each side at least 1: a width of 0.3 rounds to 0 and is
    // returned as 1.
    return {static_cast<int>(std::lround(x.current)), static_cast<int>(std::lround(y.current)),
            std::max(1, static_cast<int>(std::lround(width.current))),
            std::max(1, static_cast<int>(std::lround(height.current)))};
}

void HintRect::applyState() {
    if (!tree || !rect) return;
    const wlr_box shown = currentBox();
    wlr_scene_node_set_position(&tree->node, shown.x, shown.y);
    wlr_scene_rect_set_size(rect, shown.width, shown.height);
    const Color colour = config().colors.insert_hint;
    const float* c = colour.data();
    const float a = static_cast<float>(std::clamp(alpha.current, 0.0, 1.0)) * c[3];
    // The scene takes premultiplied colour. With the fade at 0.5, a colour alpha of 0.5 and red
    // 0.8, a is 0.25 and red becomes 0.2.
    const float premultiplied[4]{c[0] * a, c[1] * a, c[2] * a, a};
    wlr_scene_rect_set_color(rect, premultiplied);
}

bool HintRect::tickAnimations(double nowMs) {
    bool moved = false;
    // tick() stands left of || on purpose: the other way round, the first value that moved would
    // keep the later ones from being ticked.
    for (AnimatedValue* value : {&alpha, &x, &y, &width, &height}) moved = value->tick(nowMs) || moved;
    if (moved) applyState();
    return hasActiveAnimations();
}

bool HintRect::hasActiveAnimations() const {
    return alpha.running || x.running || y.running || width.running || height.running;
}

} // namespace halvoren
