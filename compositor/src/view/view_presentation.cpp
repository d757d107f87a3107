// How a window's state becomes what is shown: the animated position of a
// floating window, the opening fade and inset, the rule opacity, and the
// size a window is drawn at while its workspace's layout motion carries it.

#include <algorithm>
#include <cmath>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_xdg_shell.h>
}

#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "effects/effect_registry.hpp"
#include "input/cursor.hpp"
#include "layout/box_area.hpp"
#include "overview/overview.hpp"
#include "server/server.hpp"
#include "ui/ssd_frame.hpp"
#include "ui/view_chrome.hpp"
#include "view/surface_effects.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"view"};
// How far below its place a fullscreen or floating window starts to slide in.
constexpr int32_t kSlideOpeningOffset = 60;

} // namespace

bool View::hasActiveAnimations() const {
    return positionAnimating() || sizeAnimating() || fade.running || focusChromeAnimating() || opacity.running ||
           blurAmount.running || modalShadeLevel.running || dragPhysics.live;
}

bool View::tickAnimations(double now) {
    // A resize grab on the workspace shows the sizes the pointer gives: a
    // size animation, layout motion or opening under way ends at once.
    if (workspace && server.cursor && server.cursor->isResizingWorkspace(workspace) &&
        (sizeAnimating() || layoutMotionActive_ || openingActive())) {
        openingScale = 1.0;
        openingOffset = 0;
        cancelSizeAnimation();
        workspace->syncViewPresentation(this);
    }
    bool moving = false;
    const bool presenting = sizePresentationActive();
    if (positionAnimating()) {
        positionX.tick(now);
        positionY.tick(now);
        positionX.finishSpringTail(1);
        positionY.finishSpringTail(1);
        if (fullscreenTile()) {
            applyFullscreenLayout();
        } else {
            const auto [width, height] = floatingPresentedSize();
            wlr_box box{static_cast<int>(std::lround(positionX.current)),
                        static_cast<int>(std::lround(positionY.current)), width, height};
            placePresentedBox(openingInsetBox(box));
        }
        moving = positionAnimating();
        // An X11 client learns its final place once.
        if (!moving && xwaylandSurface && mapped) syncXwaylandConfigure();
    }
    if (sizeAnimating()) {
        animatedWidth.tick(now);
        animatedHeight.tick(now);
        animatedWidth.finishSpringTail(1);
        animatedHeight.finishSpringTail(1);
        // A window that became tiled or fullscreen is shown by its layout
        // now; a tile growing to fullscreen goes on.
        const bool growingTile = tiled && scheduledFullscreen();
        if (!mapped || (tiled && !growingTile) || (!tiled && scheduledFullscreen())) {
            animatedWidth.snap(animatedWidth.to);
            animatedHeight.snap(animatedHeight.to);
        }
        if (mapped && !tiled) presentFloatingHome();
        if (mapped && growingTile) applyFullscreenLayout();
        moving = moving || sizeAnimating();
    }
    if (fade.running) {
        fade.tick(now);
        const double a = std::clamp(fade.current, 0.0, 1.0);
        const bool slide = !plainFade_ && config().animation.windows_in.style == "slide";
        if (!fade.running) {
            openingScale = 1.0;
            openingOffset = 0;
        }
        setFadeAlpha(static_cast<float>(slide ? std::sqrt(a) : a));
        if (mapped) presentHome();
        moving = moving || fade.running;
    }
    moving = tickFocusChrome(now) || moving;
    if (opacity.running || blurAmount.running) {
        opacity.tick(now);
        blurAmount.tick(now);
        setFadeAlpha(fadeAlpha);
        updateSurfaceEffects();
        // Translucent now (or opaque again), a fullscreen window drops its
        // backdrop (or takes it up again).
        if (mapped && scheduledFullscreen()) applyFullscreenLayout();
        moving = moving || opacity.running || blurAmount.running;
    }
    if (modalShadeLevel.running) {
        modalShadeLevel.tick(now);
        syncModalShade();
        moving = moving || modalShadeLevel.running;
    }
    moving = tickDragPhysics(now) || moving;
    // Shown at its own size again: a floating client larger than it was
    // asked is held to the asked size.
    if (presenting && !sizePresentationActive() && mapped && !tiled) syncFloatingSurfaceClip();
    if (moving || animationSlotsBound_) syncAnimationSlots();
    return moving;
}

// A wobbling window also animates on the outputs its bent picture reaches.
bool View::animatesOn(const Output* output) const {
    return output && (currentOutput() == output || (dragPhysics.live && dragPhysicsOn(output)));
}

// Position --------------------------------------------------------------------

void View::animateTo(int x, int y) {
    // An attached window is placed by its parent.
    if (attachParent) return;
    const auto& animation = config().animation;
    // A fullscreen tile glides from the corner of the box it is shown in.
    const bool glidingTile = fullscreenTile();
    const bool animated = mapped && positionTargetSet_ && onActiveWorkspace_ && animation.enabled &&
                          animation.windows_move.enabled && animation.windows_move.duration_ms > 0 &&
                          (!scheduledFullscreen() || glidingTile);
    const int fromX = glidingTile ? presentedBox.x : layoutX();
    const int fromY = glidingTile ? presentedBox.y : layoutY();
    if (!animated || (x == fromX && y == fromY && !positionAnimating())) {
        setPosition(x, y);
        return;
    }
    if (!positionX.running) positionX.snap(fromX);
    if (!positionY.running) positionY.snap(fromY);
    setLayoutTarget(x, y);
    positionX.retarget(x, animation.windows_move.duration_ms, animation.windows_move.curve);
    positionY.retarget(y, animation.windows_move.duration_ms, animation.windows_move.curve);
    scheduleFrame();
}

void View::cancelPositionAnimation() {
    positionX.snap(layoutTargetX());
    positionY.snap(layoutTargetY());
}

// Opening ---------------------------------------------------------------------

// Whether a configured effect draws the opening; it then draws it alone.
static bool openingEffect() {
    const EffectRegistry* registry = effectRegistry();
    return registry && registry->animationEffect(AnimationEvent::WindowsIn);
}

// Whether the opening animates, by [animation] and [animation.windows_in]:
// the style "none" leaves a configured effect to run.
static bool openingAnimates() {
    const auto& animation = config().animation;
    const auto& in = animation.windows_in;
    return animation.enabled && in.enabled && in.duration_ms > 0 && (in.style != "none" || openingEffect());
}

void View::beginOpening() {
    const auto& in = config().animation.windows_in;
    openingScale = 1.0;
    openingOffset = 0;
    plainFade_ = false;
    if (!openingAnimates()) {
        fade.snap(1.0);
        setFadeAlpha(1.0f);
        return;
    }
    fade.snap(0.0);
    fade.retarget(1.0, in.duration_ms, in.curve);
    // A configured effect is the whole opening: the style adds no motion.
    const bool styled = !openingEffect();
    if (styled && in.style == "popin") {
        openingScale = std::clamp(in.scale, 0.0, 1.0);
    } else if (styled && in.style == "zoom") {
        openingScale = 0.5;
    } else if (styled && in.style == "slide" && scheduledFullscreen()) {
        openingOffset = kSlideOpeningOffset;
    } else if (styled && in.style == "slide" && !tiled && mapped && !attachParent) {
        // A floating window slides up into its place.
        positionX.snap(layoutTargetX());
        positionY.snap(layoutTargetY() + kSlideOpeningOffset);
        positionY.retarget(layoutTargetY(), in.duration_ms, in.curve);
    }
    setFadeAlpha(0.0f);
    if (scheduledFullscreen()) applyFullscreenLayout();
    scheduleFrame();
}

void View::deferTiledOpening() {
    if (!mapped || opening_.openingWaitsForLayout()) return;
    opening_.defer();
    fade.snap(0.0);
    setFadeAlpha(0.0f);
    applyShownToScene();
    syncAnimationSlots();
}

void View::resumeTiledOpening() {
    if (!opening_.resume()) return;
    if (!mapped) return;
    beginOpening();
    applyShownToScene();
    syncAnimationSlots();
}

bool View::openingWouldWaitForLayout() const {
    return openingAnimates() && tiled && !layoutFullscreen() && workspace && workspace->layout &&
           workspace->layout->columnOf(this) >= 0;
}

void View::cancelOpening() {
    const bool was = openingActive();
    fade.snap(1.0);
    openingScale = 1.0;
    openingOffset = 0;
    // An opening that waited for its layout waits no more: the window's
    // tree follows the rule again.
    const bool waited = opening_.resume();
    setFadeAlpha(1.0f);
    if (waited) applyShownToScene();
    if (was && mapped) presentHome();
}

void View::animateFadeTo(double target, int durationMs, const AnimationCurve& curve) {
    if (!fade.running) fade.snap(fadeAlpha);
    openingScale = 1.0;
    openingOffset = 0;
    plainFade_ = true;
    fade.retarget(target, durationMs, curve);
    scheduleFrame();
}

void View::cancelFadeAnimation() {
    fade.snap(1.0);
    openingScale = 1.0;
    openingOffset = 0;
    setFadeAlpha(1.0f);
}

bool View::openingActive() const {
    return fade.running && fade.to > fade.from && (openingScale < 1.0 || openingOffset != 0);
}

wlr_box View::openingInsetBox(const wlr_box& box) const {
    if (!openingActive()) return {box.x, box.y, std::max(box.width, 1), std::max(box.height, 1)};
    const double p = std::clamp(fade.current, 0.0, 1.0);
    const double s0 = openingScale;
    double s = 1.0;
    if (s0 <= 0) {
        s = p;
    } else if (p < 1.0) {
        s = std::min((1.0 - s0) * p + s0, 1.0);
    }
    const int w = static_cast<int>(std::lround(box.width * s));
    const int h = static_cast<int>(std::lround(box.height * s));
    // A slide opening starts lower and rises into the box.
    const int drop = static_cast<int>(std::lround(openingOffset * (1.0 - p)));
    return {box.x + (box.width - w) / 2, box.y + (box.height - h) / 2 + drop, std::max(w, 1), std::max(h, 1)};
}

// Where the window belongs now, through its opening inset.
void View::presentHome() {
    if (scheduledFullscreen()) {
        applyFullscreenLayout();
        return;
    }
    if (tiled && workspace && workspace->holds(this)) {
        if (!layoutMotionActive_ && hasArea(tiledBox)) presentTiledBox(tiledBox);
        return;
    }
    presentFloatingHome();
}

void View::presentFloatingHome() {
    if (positionAnimating() || scheduledFullscreen()) return;
    const auto [width, height] = floatingPresentedSize();
    placePresentedBox(openingInsetBox({layoutTargetX(), layoutTargetY(), width, height}));
}

std::pair<int32_t, int32_t> View::floatingPresentedSize() const {
    if (sizeAnimating())
        return {std::max(1, static_cast<int32_t>(std::lround(animatedWidth.current))),
                std::max(1, static_cast<int32_t>(std::lround(animatedHeight.current)))};
    const wlr_box geometry = geometryBox();
    return {geometry.width, geometry.height};
}

bool View::sizeGrabTracksPointer() const {
    return server.cursor && (server.cursor->isResizingView(this) || server.cursor->isResizingWorkspace(workspace));
}

bool View::sizeGrabActive() const {
    return server.cursor && (server.cursor->isDraggingView(this) || sizeGrabTracksPointer());
}

// Without `force` a window of no workspace and no scratchpad, and a
// fullscreen one, keeps its size presentation as it is; with it (the
// layouts' fullscreen) only the visibility and the sizes are asked.
void View::beginResizeAnimation(int32_t width, int32_t height, bool force) {
    const auto& animation = config().animation;
    const auto& resize = animation.windows_resize;
    if (!mapped) return;
    if (!onActiveWorkspace_ && !(server.overview && server.overview->isOpen() && workspace)) return;
    if (!force && ((!workspace && !inScratchpad_) || inFullscreen())) return;
    if (width < 1 || height < 1 || presentedBox.width < 1 || presentedBox.height < 1) return;
    // A size the pointer gives is shown as it comes.
    if (sizeGrabTracksPointer()) return;
    const auto [shownWidth, shownHeight] =
        tiled ? std::pair<int32_t, int32_t>{presentedBox.width, presentedBox.height} : floatingPresentedSize();
    if (shownWidth == width && shownHeight == height) return;
    // Already on its way there: the running animation goes on.
    if (sizeAnimating() && std::lround(animatedWidth.to) == width && std::lround(animatedHeight.to) == height) return;
    if (!animation.enabled || !resize.enabled || resize.duration_ms <= 0) {
        animatedWidth.snap(width);
        animatedHeight.snap(height);
        return;
    }
    // A running dimension goes on from where it is unless it left the size shown.
    if (!animatedWidth.running || std::lround(animatedWidth.current) != shownWidth) animatedWidth.snap(shownWidth);
    if (!animatedHeight.running || std::lround(animatedHeight.current) != shownHeight)
        animatedHeight.snap(shownHeight);
    animatedWidth.retarget(width, resize.duration_ms, resize.curve);
    animatedHeight.retarget(height, resize.duration_ms, resize.curve);
    scheduleFrame();
}

// Opacity ---------------------------------------------------------------------

float View::effectiveOpacity() const {
    double o = (scheduledFullscreen() && config().appearance.opaque_fullscreen) ? 1.0 : opacity.current;
    // An opening drawn by its effect program fades there, not here.
    if (!fadeComposited()) o *= fadeAlpha;
    return static_cast<float>(std::clamp(o * dragOpacity * overviewOpacity * focusDim.current, 0.0, 1.0));
}

// The shadow lies outside the surface tree, where an opening's effect
// program does not reach: it fades here.
float View::shadowOpacity() const { return fadeComposited() ? effectiveOpacity() * fadeAlpha : effectiveOpacity(); }

void View::applyEffectiveOpacity() {
    if (!rootTree) return;
    if (!wlr_scene_node_set_surface_opacity(&rootTree->node, effectiveOpacity())) {
        kLog.error("failed to store compositor surface opacity");
        if (wlr_surface* surface = rootSurface()) wl_resource_post_no_memory(surface->resource);
    }
}

void View::setFadeAlpha(float alpha) {
    fadeAlpha = std::clamp(alpha, 0.0f, 1.0f);
    applyEffectiveOpacity();
    applyBorderColors();
    if (shadow) shadow->setAlpha(shadowOpacity());
    if (blur) blur->setAlpha(blurAlpha());
    if (chromeAttachment) chromeAttachment->setAlpha(chromeAlpha());
    if (ssdFrame) ssdFrame->setAlphas(chromeAlpha(), blurAlpha());
}

float View::chromeAlpha() const { return (fadeComposited() ? 1.0f : fadeAlpha) * dragOpacity * overviewOpacity; }

float View::blurAlpha() const {
    return static_cast<float>(
        std::clamp(fadeAlpha * overviewOpacity * std::clamp(blurAmount.current, 0.0, 1.0), 0.0, 1.0));
}

void View::setOverviewOpacity(float alpha) {
    alpha = std::clamp(alpha, 0.0f, 1.0f);
    if (alpha == overviewOpacity) return;
    overviewOpacity = alpha;
    setFadeAlpha(fadeAlpha);
}

void View::animateRuleOpacity(double target, double blurTarget, bool focusChange) {
    const auto& animation = config().animation;
    const auto& timeline = animation.windows_opacity;
    // A change of focus travels over the opacity timeline; any other change
    // of the rules takes effect at once.
    const bool animate = focusChange && mapped && animation.enabled && timeline.enabled && timeline.duration_ms > 0;
    const double now = static_cast<double>(server.animationClockMsec());
    for (auto [value, to] : {std::pair{&opacity, target}, std::pair{&blurAmount, blurTarget}}) {
        if (value->to == to) continue;
        if (animate) {
            value->tick(now);
            value->retarget(to, timeline.duration_ms, timeline.curve);
            value->tick(now);
        } else {
            value->snap(to);
        }
    }
    if (animate) scheduleFrame();
    applyEffectiveOpacity();
    updateSurfaceEffects();
}

// Presented size ----------------------------------------------------------------

void View::placePresentedBox(const wlr_box& box) {
    // An attached window hangs in its parent's tree, where only the
    // parent's attachment layout places it.
    if (attachParent) {
        attachParent->layoutAttachments();
        return;
    }
    placeTreeAt(box.x, box.y);
    presentPlacedBox(box);
}

void View::presentPlacedBox(const wlr_box& box) {
    const wlr_box geometry = geometryBox();
    mirrorPooledShadow();
    presentedBox = box;
    const bool scaled = (sizePresentationActive() || sizeGrabTracksPointer()) && hasArea(geometry) &&
                        (box.width != geometry.width || box.height != geometry.height);
    if (scaled) {
        applyPresentedScale(box.width, box.height);
        updateBorderGeometry(box.width, box.height);
        updateSurfaceEffects(box.width, box.height);
    } else if (presentedScaled_) {
        resetPresentedScale();
        updateBorderGeometry();
        updateSurfaceEffects();
    }
    layoutAttachments();
    announce(StateChange::Presented);
}

void View::applyPresentedScale(int32_t width, int32_t height) {
    const wlr_box geometry = geometryBox();
    if (!surfaceTree || !hasArea(geometry) || !rootSurface()) return;
    presentedScaled_ = true;
    presentSurfaceBuffers(surfaceTree, rootSurface(), geometry, double(width) / geometry.width,
                          double(height) / geometry.height, contentCornerRadii());
}

void View::resetPresentedScale() {
    if (!presentedScaled_) return;
    presentedScaled_ = false;
    if (!surfaceTree || !rootSurface()) return;
    presentSurfaceBuffers(surfaceTree, rootSurface(), geometryBox(), 1.0, 1.0, contentCornerRadii());
}

void View::cancelSizeAnimation() {
    if (!layoutMotionActive_ && !layoutMotionHeld_ && !sizeAnimating()) return;
    if (workspace) workspace->releaseLayoutMotion(this);
    layoutMotionActive_ = layoutMotionHeld_ = false;
    const wlr_box content = committedContentBox();
    animatedWidth.snap(content.width);
    animatedHeight.snap(content.height);
    resetPresentedScale();
    updateBorderGeometry();
    updateSurfaceEffects();
}

void View::beginLayoutMotion(float phase) {
    layoutMotionActive_ = true;
    layoutMotionPhase = phase;
    layoutMotionHeld_ = false;
}

void View::completeLayoutMotion(const wlr_box& box) {
    if (!layoutMotionActive_ && !layoutMotionHeld_) return;
    layoutMotionActive_ = false;
    // The client has not drawn the size it was asked for yet: its old
    // picture stays stretched to the new box until it does.
    layoutMotionHeld_ = !settleTiledSizeRequest();
    presentTiledBox(box);
}

void View::endLayoutMotion() {
    if (!layoutMotionActive_ && !layoutMotionHeld_) return;
    layoutMotionActive_ = layoutMotionHeld_ = false;
    if (scheduledFullscreen()) {
        // A tile made fullscreen on its way stays where the fullscreen layout
        // has it, and its X11 client hears that place now.
        applyFullscreenLayout();
        if (xwaylandSurface && mapped) syncXwaylandConfigure();
    } else if (tiled && workspace && workspace->holds(this) && hasArea(tiledBox)) {
        presentTiledBox(tiledBox);
    } else if (presentedScaled_) {
        resetPresentedScale();
        updateBorderGeometry();
        updateSurfaceEffects();
    }
    syncAnimationSlots();
}

bool View::settleTiledSizeRequest() {
    if (!tiledSizeRequestPending_) return true;
    const wlr_box geometry = geometryBox();
    const TiledSizeRequest& asked = tiledSizeRequest;
    const bool requested = geometry.width == asked.width && geometry.height == asked.height;
    bool settled = false;
    if (xwaylandSurface) {
        // An X11 client answers with a commit only: any new size counts.
        settled = requested || geometry.width != asked.widthBefore || geometry.height != asked.heightBefore;
    } else if (toplevel) {
        // Acknowledged the configure that asked for the size, and drawn it.
        settled = configureSettled(asked.serial) && requested;
    } else {
        settled = true;
    }
    if (!settled) return false;
    tiledSizeRequestPending_ = false;
    if (layoutMotionHeld_) {
        layoutMotionHeld_ = false;
        if (tiled && workspace && workspace->holds(this) && hasArea(tiledBox)) presentTiledBox(tiledBox);
    }
    return true;
}

} // namespace halvoren
