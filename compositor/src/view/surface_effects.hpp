#pragma once
// Effect nodes kept in step with a client surface: one background blur under
// a surface that can be seen through, and a drop shadow of two shadow nodes
// around it. They own their nodes but not the tree the nodes live in.

#include <optional>

#include "server/scene.hpp"
#include "view/surface_blur_options.hpp"

struct wlr_surface;

namespace halvoren {

// Draws the buffer nodes under `tree` that show `surface` scaled by (fx, fy)
// with the geometry origin kept in place (1, 1 restores them), the corners
// of the geometry box rounded by `radii`; its subsurfaces keep their place
// and size and are rounded at the same corners.
void presentSurfaceBuffers(wlr_scene_tree* tree, wlr_surface* surface, const wlr_box& geometry, double fx, double fy,
                           fx_corner_radii radii);

// True unless the surface's committed opaque region wholly contains the box.
bool surfaceTransparent(wlr_surface* surface, const wlr_box& box);

class SurfaceBlur {
public:
    SurfaceBlur() = default;
    ~SurfaceBlur() { hide(); }
    SurfaceBlur(const SurfaceBlur&) = delete;
    SurfaceBlur& operator=(const SurfaceBlur&) = delete;

    // Makes, adjusts or removes the blur node at the bottom of `tree` for
    // `box` (tree coordinates); geometryBox decides whether the surface is
    // seen through, opacity is the surface's current opacity; the surface's
    // first buffer in maskTree masks the blur with its alpha.
    void update(wlr_scene_tree* tree, wlr_scene_tree* maskTree, wlr_surface* surface, const wlr_box& box,
                const wlr_box& geometryBox, fx_corner_radii radii, const SurfaceBlurOptions& options, float opacity);
    void setAlpha(float alpha);
    void setLive(bool live);
    void hide();
    // Forgets the node without destroying it (its tree is gone).
    void reset() { node_ = nullptr; }
    wlr_scene_blur* node() const { return node_; }

private:
    void cutToMask();

    wlr_scene_blur* node_ = nullptr;
    bool ignoresAlpha_ = false;
    bool optimized_ = true;
    bool live_ = false;
    float alpha_ = 1.0f;
};

class SurfaceShadow {
public:
    SurfaceShadow() = default;
    ~SurfaceShadow();
    SurfaceShadow(const SurfaceShadow&) = delete;
    SurfaceShadow& operator=(const SurfaceShadow&) = delete;

    // The shadow of a box of w x h with a border of `inset` and a title bar
    // of `titleBarHeight` above it, at the bottom of `tree`.
    void update(wlr_scene_tree* tree, int width, int height, int inset, int radius, int titleBarHeight);
    void setEnabled(std::optional<bool> enabled) { enabledOverride_ = enabled; }
    void setAlpha(float alpha);
    // The shadow follows the animation slots of `source` (the node its
    // surface is drawn in): a deformed picture casts a deformed shadow.
    void setAnimationSource(wlr_scene_node* source);
    void hide();
    // Forgets the nodes without destroying them (their tree is gone).
    void reset() { primary_ = ambient_ = nullptr; }
    wlr_scene_shadow* primary() const { return primary_; }

private:
    void recolor();

    wlr_scene_shadow* primary_ = nullptr;
    wlr_scene_shadow* ambient_ = nullptr;
    float alpha_ = 1.0f;
    std::optional<bool> enabledOverride_;
};

} // namespace halvoren
