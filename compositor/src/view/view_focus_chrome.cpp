// The focus chrome of a window: its border travels to the focused or the
// unfocused colour along the [animation.border] timeline, and an unfocused
// window dims along [animation.dim_unfocused]. The first application after
// a configuration refresh jumps, so reloading never animates anything in.

#include "server/scene.hpp"

#include "config/config_store.hpp"
#include "ui/scene_paint.hpp"
#include "ui/ssd_frame.hpp"
#include "ui/view_chrome.hpp"
#include "view/view.hpp"

namespace halvoren {
namespace {

// The opacity factor of a window's focus state: dimming off leaves every
// window at 1.
double focusDimTarget(bool focused, bool mapped) {
    const auto& animation = config().animation;
    if (focused || !mapped || !animation.enabled || !animation.dim_unfocused.enabled) return 1.0;
    return 1.0 - animation.dim_unfocused.dim;
}

} // namespace

void View::setBorderFocused(bool focused) {
    const bool changed = focused != borderFocused_;
    if (!changed && borderFocusKnown_) {
        updateBorderColor(false);
        return;
    }
    borderFocused_ = focused;
    if (ssdFrame) ssdFrame->setFocused(focused);
    if (chromeAttachment) chromeAttachment->setFocused(focused);

    const auto& animation = config().animation;
    const auto& dim = animation.dim_unfocused;
    const bool dimming = animation.enabled && dim.enabled;
    const double target = focusDimTarget(focused, mapped);
    if (changed && mapped && dimming && borderFocusKnown_ && dim.duration_ms > 0) {
        if (target != focusDim.to || !focusDim.running) {
            focusDim.retarget(target, dim.duration_ms, dim.curve);
            scheduleFrame();
        }
    } else {
        focusDim.snap(target);
    }
    borderFocusKnown_ = true;
    setFadeAlpha(fadeAlpha);

    // The rules that match the focus state also recolour the border.
    if (changed && mapped)
        applyDynamicRules(nullptr);
    else
        updateBorderColor(changed);
}

void View::updateBorderColor(bool animate) {
    const AnimatedColor::Rgba& target = borderFocused_ ? borderColors[0] : borderColors[1];
    const AnimatedColor::Rgba& outerTarget = borderColors[2];
    const auto& animation = config().animation;
    const auto& timeline = animation.border;
    if (!mapped || !animation.enabled || !timeline.enabled || timeline.duration_ms <= 0 || borderInset() <= 0) {
        borderColor.snap(target);
        outerBorderColor.snap(outerTarget);
    } else {
        bool retargeted = false;
        if (animate || borderColor.running) {
            if (animate || borderColor.to != target) {
                borderColor.retarget(target, timeline.duration_ms, timeline.curve);
                retargeted = true;
            }
        } else {
            borderColor.snap(target);
        }
        if ((animate || outerBorderColor.running) && outerBorderColor.to != outerTarget) {
            outerBorderColor.retarget(outerTarget, timeline.duration_ms, timeline.curve);
            retargeted = true;
        } else if (!animate && !outerBorderColor.running) {
            outerBorderColor.snap(outerTarget);
        }
        if (retargeted) scheduleFrame();
    }
    applyBorderColors();
}

// The border node gets the current colours at the window's opacity.
void View::applyBorderColors() {
    if (!border) return;
    float inner[4], outer[4];
    const float alpha = effectiveOpacity();
    premultipliedColor(inner, borderColor.current(), alpha);
    premultipliedColor(outer, outerBorderColor.current(), alpha);
    wlr_scene_border_set_colors(border, inner, outer);
}

bool View::focusChromeAnimating() const { return borderColor.running || outerBorderColor.running || focusDim.running; }

// The dim first, then the colours: both only while they run.
bool View::tickFocusChrome(double now) {
    bool moving = false;
    if (focusDim.tick(now)) {
        setFadeAlpha(fadeAlpha);
        moving = focusDim.running;
    }
    const bool inner = borderColor.tick(now);
    const bool outer = outerBorderColor.tick(now);
    if (inner || outer) applyBorderColors();
    return moving || borderColor.running || outerBorderColor.running;
}

// Everything the focus moves ends where it was heading: the overview hands
// focus back without animating the chrome in.
void View::settleFocusChrome() {
    if (!focusChromeAnimating() && !opacity.running && !blurAmount.running) return;
    borderColor.snap(borderColor.to);
    outerBorderColor.snap(outerBorderColor.to);
    focusDim.snap(focusDim.to);
    opacity.snap(opacity.to);
    blurAmount.snap(blurAmount.to);
    setFadeAlpha(fadeAlpha);
    updateSurfaceEffects();
    syncAnimationSlots();
}

} // namespace halvoren
