// The effects drawn with a window's content: rounded corners of the
// client's buffer, a background blur behind content that can be seen
// through, and the drop shadow around the window and its chrome.

#include <algorithm>

#include "server/scene.hpp"

#include "config/config_store.hpp"
#include "ui/ssd_frame.hpp"
#include "view/border_ring.hpp"
#include "view/surface_effects.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"

namespace halvoren {

// Turns the rules, the configuration and the window's state into corner radii, blur options and a
// shadow, and applies them to scene trees that are created on first use. updateSurfaceEffects does
// this for the content size; everything it draws hangs on the window being mapped. The shadow tree
// lies either under the window's root or in its workspace's pool, and shadowPooled_ tells which,
// and so which coordinates its position is in.
int32_t View::configuredCornerRadius() const {
    return std::max(ruleCornerRadius.value_or(config().appearance.corner_radius), 0);
}

int32_t View::effectiveCornerRadius() const {
    if (scheduledFullscreen() || maximizedToEdges) return 0;
    return configuredCornerRadius();
}

// With decoration the content lies inside the borders, so it takes the radius of the ring's hole
// rather than the outer one.
int32_t View::contentCornerRadius() const {
    const int32_t r = effectiveCornerRadius();
    if (r <= 0 || !decorated()) return r;
    const BorderRing ring = makeBorderRing(1, 1, r, borderWidth, outerBorderWidth, 0);
    return ring.holeRadii.top_left;
}

// The title bar sits on the content's top edge, its own top corners
// rounded: the content meets it with square corners.
fx_corner_radii View::contentCornerRadii() const {
    // The clamp comes before the narrowing, as 65536 would wrap to 0. A radius of 12 under a title
    // bar gives {0, 0, 12, 12}.
    const auto r = static_cast<uint16_t>(std::clamp(contentCornerRadius(), 0, 65535));
    const uint16_t top = titleBarHeight() > 0 ? 0 : r;
    return {top, top, r, r};
}

// Both ends of the animation count: a fade from 0 to 1 has blur enabled at its first step, and one
// from 1 to 0 keeps it until the current value reaches 0.
SurfaceBlurOptions View::blurOptions() const {
    return {.ignoreAlpha = static_cast<float>(ruleBlurIgnoreAlpha.value_or(0.0)),
            .enabled = blurAmount.current > 0.0 || blurAmount.to > 0.0,
            .allowed = true,
            .optimized = ruleBlurOptimized};
}

SurfaceBlurOptions View::popupBlurOptions() const {
    return {.ignoreAlpha = static_cast<float>(ruleBlurIgnoreAlpha.value_or(0.0)),
            .enabled = ruleBlurPopups.value_or(false),
            .allowed = true,
            .optimized = ruleBlurOptimized};
}

// While the window is presented scaled, the effects follow the size on screen instead of the size
// the client committed.
void View::updateSurfaceEffects() {
    if (presentedScaled_) {
        updateSurfaceEffects(presentedBox.width, presentedBox.height);
        return;
    }
    const wlr_box content = committedContentBox();
    updateSurfaceEffects(content.width, content.height);
}

void View::updateSurfaceEffects(int32_t width, int32_t height) {
    if (!mapped || !rootTree || !surfaceTree) {
        if (blur) blur->hide();
        if (shadow) shadow->hide();
        return;
    }
    const wlr_box geometry = geometryBox();
    if (!effectsTree) {
        effectsTree = wlr_scene_tree_create(rootTree);
        if (!effectsTree) return;
    }
    // The shadow tree is made before the stacking, so that a new one is put in its place in the
    // same pass.
    if (!shadowTree) createShadowTree();
    stackBelowContent();
    wlr_scene_node_set_position(&effectsTree->node, geometry.x, geometry.y);
    const int32_t radius = contentCornerRadius();
    const fx_corner_radii radii = contentCornerRadii();
    // This call passes a scale of 1.0, so it is skipped while the window is presented scaled.
    if (!presentedScaled_) presentSurfaceBuffers(surfaceTree, rootSurface(), geometry, 1.0, 1.0, radii);

    if (!shadowTree) return;
    if (shadowPooled_)
        mirrorPooledShadow();
    else
        wlr_scene_node_set_position(&shadowTree->node, geometry.x, geometry.y);
    if (!shadow) shadow = std::make_unique<SurfaceShadow>();
    shadow->setEnabled(ruleShadow);
    // A window that covers its output, or the usable area up to the panels,
    // casts no shadow over them.
    if (scheduledFullscreen() || maximizedToEdges) {
        shadow->hide();
    } else {
        const int32_t inset = borderInset();
        // With a border inset the shadow takes the outer radius, without one that of the content.
        shadow->update(shadowTree, width, height, inset, inset > 0 ? effectiveCornerRadius() : radius,
                       titleBarHeight());
        shadow->setAlpha(shadowOpacity());
        shadow->setAnimationSource(&surfaceTree->node);
    }

    if (!blur) blur = std::make_unique<SurfaceBlur>();
    const SurfaceBlurOptions options = blurOptions();
    if (ssdFrame) {
        ssdFrame->setBlurOptions(options);
        ssdFrame->setAlphas(chromeAlpha(), blurAlpha());
    }
    blur->setAlpha(blurAlpha());
    blur->update(effectsTree, surfaceTree, rootSurface(), {0, 0, width, height}, geometry, radii, options,
                 effectiveOpacity());
}

// The shadow pool ---------------------------------------------------------------

void View::createShadowTree() {
    if (shadowTree || !rootTree) return;
    shadowTree = wlr_scene_tree_create(rootTree);
    if (!shadowTree) return;
    wlr_scene_node_lower_to_bottom(&shadowTree->node);
    // The tree can be destroyed along with a pool it does not own, so the pointer has to be
    // cleared from the destroy event.
    shadowTreeDestroy_.connect<&View::handleShadowTreeDestroy>(&shadowTree->node.events.destroy, this);
}

// The tree went with a tree it was lent to: its nodes are gone with it.
void View::handleShadowTreeDestroy() {
    shadowTreeDestroy_.disconnect();
    if (shadow) shadow->reset();
    // With the pointer null, the next updateSurfaceEffects makes a fresh tree, which starts under
    // the root and hence unpooled.
    shadowTree = nullptr;
    shadowPooled_ = false;
}

// Lends the shadow to the pool only while the root lies directly in the workspace's tiled tree,
// and takes it back otherwise. A root at (100, 50) with geometry at (8, 8) puts the pooled shadow
// at (108, 58).
void View::syncShadowPool() {
    if (!rootTree) return;
    const bool inTiledLayer = workspace && workspace->tiledTree && rootTree->node.parent == workspace->tiledTree;
    if (!inTiledLayer) {
        poolShadow(nullptr, 0, 0, false);
        return;
    }
    const wlr_box geometry = geometryBox();
    poolShadow(workspace->shadowPoolTree, rootTree->node.x + geometry.x, rootTree->node.y + geometry.y,
               rootTree->node.enabled);
}

// A null pool means taking the shadow back, which does nothing if it was not lent.
void View::poolShadow(wlr_scene_tree* poolTree, int x, int y, bool enabled) {
    if (!shadowTree) return;
    if (poolTree) {
        if (shadowTree->node.parent != poolTree) wlr_scene_node_reparent(&shadowTree->node, poolTree);
        wlr_scene_node_set_position(&shadowTree->node, x, y);
        wlr_scene_node_set_enabled(&shadowTree->node, enabled);
        shadowPooled_ = true;
        return;
    }
    if (!shadowPooled_ || !rootTree) return;
    wlr_scene_node_reparent(&shadowTree->node, rootTree);
    // Cleared before the restacking, because stackBelowContent passes over a pooled shadow and
    // would leave the reparented tree above the content.
    shadowPooled_ = false;
    stackBelowContent();
    const wlr_box geometry = geometryBox();
    wlr_scene_node_set_position(&shadowTree->node, geometry.x, geometry.y);
    // Under the root the shadow is hidden with it again, so the enabled state copied for the pool
    // must not linger.
    wlr_scene_node_set_enabled(&shadowTree->node, true);
}

// Does nothing for a shadow under the root, which moves with its parent.
void View::setShadowPosition(int x, int y) {
    if (shadowPooled_ && shadowTree) wlr_scene_node_set_position(&shadowTree->node, x, y);
}

void View::setShadowEnabled(bool enabled) {
    if (shadowPooled_ && shadowTree) wlr_scene_node_set_enabled(&shadowTree->node, enabled);
}

// The root tree sits in the tiled layer, beside the pool: its position in
// the layer is the pool's too.
void View::mirrorPooledShadow() {
    // Position and enabled state are copied by hand because a pooled shadow inherits neither from
    // the root.
    if (!shadowPooled_ || !rootTree) return;
    const wlr_box geometry = geometryBox();
    setShadowPosition(rootTree->node.x + geometry.x, rootTree->node.y + geometry.y);
    setShadowEnabled(rootTree->node.enabled);
}

} // namespace halvoren
