// The dim and blur backdrop under a shown scratchpad, its per-output fade,
// the fade-outs of hidden members and the animation settings after a reload.

#include "scratchpad/scratchpad_manager.hpp"

#include "server/scene.hpp"

#include <algorithm>
#include <utility>

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "config/config_store.hpp"
#include "output/output.hpp"
#include "scratchpad/scratchpad_host.hpp"
#include "view/view.hpp"

namespace halvoren {
namespace {

// Below this the backdrop is off.
constexpr double kBackdropOff = 0.001;

} // namespace

wlr_scene_rect* ScratchpadManager::dimRectFor(Output* output) {
    Backdrop& backdrop = backdrops_[output];
    if (!backdrop.dim) {
        const float black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        backdrop.dim = wlr_scene_rect_create(sceneTree_, 1, 1, black);
        wlr_scene_node_lower_to_bottom(&backdrop.dim->node);
        wlr_scene_node_set_enabled(&backdrop.dim->node, false);
    }
    return backdrop.dim;
}

wlr_scene_blur* ScratchpadManager::blurNodeFor(Output* output) {
    Backdrop& backdrop = backdrops_[output];
    if (!backdrop.blur && !backdrop.blurTried) {
        backdrop.blurTried = true;
        backdrop.blur = wlr_scene_blur_create(sceneTree_, 1, 1);
        if (backdrop.blur) {
            wlr_scene_node_lower_to_bottom(&backdrop.blur->node);
            wlr_scene_node_set_enabled(&backdrop.blur->node, false);
        }
    }
    return backdrop.blur;
}

void ScratchpadManager::updateDimAndBlur(Output* output) {
    if (!output || !sceneTree_) return;
    const auto& cfg = config();
    const double dim = cfg.animation.scratchpad.dim;
    const bool blur = cfg.animation.scratchpad.blur && cfg.appearance.blur.enabled;
    auto found = backdrops_.find(output);
    const double p = found == backdrops_.end() ? 0.0 : static_cast<float>(found->second.progress.current);
    const wlr_box box = output->layoutBox();

    wlr_scene_rect* rect = dimRectFor(output);
    if (p <= kBackdropOff || dim <= 0.0) {
        wlr_scene_node_set_enabled(&rect->node, false);
    } else {
        wlr_scene_node_set_position(&rect->node, box.x, box.y);
        wlr_scene_rect_set_size(rect, box.width, box.height);
        const float color[4] = {0.0f, 0.0f, 0.0f, static_cast<float>(std::min(1.0, p * dim))};
        wlr_scene_rect_set_color(rect, color);
        wlr_scene_node_set_enabled(&rect->node, true);
    }
    wlr_scene_blur* blurNode = blurNodeFor(output);
    if (!blurNode) return;
    if (p <= kBackdropOff || !blur) {
        wlr_scene_node_set_enabled(&blurNode->node, false);
        return;
    }
    wlr_scene_node_set_position(&blurNode->node, box.x, box.y);
    wlr_scene_blur_set_size(blurNode, box.width, box.height);
    wlr_scene_blur_set_corner_radius(blurNode, 0);
    wlr_scene_blur_set_alpha(blurNode, static_cast<float>(std::min(1.0, p)));
    wlr_scene_node_set_enabled(&blurNode->node, true);
}

void ScratchpadManager::retargetBackdrop(Output* output, bool visible, bool animate) {
    if (!output) return;
    AnimatedValue& progress = backdrops_[output].progress;
    const double target = visible ? 1.0 : 0.0;
    const auto& timeline = config().animation.scratchpad;
    if (animate && fadesEnabled() && (progress.running || progress.current != target)) {
        progress.retarget(target, timeline.duration_ms, timeline.curve);
        output->scheduleFullFrame();
    } else {
        progress.snap(target);
    }
    updateDimAndBlur(output);
}

bool ScratchpadManager::tickAnimations(double nowMs) {
    bool moving = false;
    for (auto& [output, backdrop] : backdrops_) {
        if (!backdrop.progress.tick(nowMs)) continue;
        updateDimAndBlur(output);
        if (backdrop.dim) host_.bindBackdropEffect(&backdrop.dim->node, backdrop.progress);
        if (backdrop.blur) host_.bindBackdropEffect(&backdrop.blur->node, backdrop.progress);
        moving = true;
    }
    // A member whose fade has ended is hidden once it has left the list.
    std::vector<View*> faded;
    std::erase_if(fadingOut_, [&faded](View* view) {
        if (view->effectiveOpacity() > kGoneOpacity) return false;
        faded.push_back(view);
        return true;
    });
    for (View* view : faded) view->setFadingOutOfScratchpad(false);
    return moving || !fadingOut_.empty();
}

bool ScratchpadManager::hasActiveAnimations() const {
    return !fadingOut_.empty() || std::any_of(backdrops_.begin(), backdrops_.end(),
                                              [](const auto& item) { return item.second.progress.running; });
}

bool ScratchpadManager::animatesOn(const Output* output) const {
    auto found = backdrops_.find(const_cast<Output*>(output));
    if (found != backdrops_.end() && found->second.progress.running) return true;
    return std::any_of(fadingOut_.begin(), fadingOut_.end(),
                       [&](const View* view) { return outputFor(view) == output; });
}

void ScratchpadManager::applyConfig() {
    if (fadesEnabled()) {
        for (auto& [output, backdrop] : backdrops_) updateDimAndBlur(output);
        return;
    }
    for (auto& [output, backdrop] : backdrops_) {
        backdrop.progress.snap(visibleOn(output) ? 1.0 : 0.0);
        updateDimAndBlur(output);
    }
    for (View* view : std::exchange(fadingOut_, {})) view->setFadingOutOfScratchpad(false);
    for (const Entry& entry : entries_) {
        if (!entry.view) continue;
        const Scratchpad* scratchpad = findScratchpad(entry.scratchpad);
        const bool shown = scratchpad && presents(*scratchpad, entry.view);
        entry.view->cancelFadeAnimation();
        entry.view->setFadeAlpha(shown ? 1.0f : 0.0f);
    }
}

void ScratchpadManager::hideMemberAtOnce(View* view) {
    dropFadingOut(view);
    view->cancelFadeAnimation();
    view->setFadeAlpha(0.0f);
}

} // namespace halvoren
