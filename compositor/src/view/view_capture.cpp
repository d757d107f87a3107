// A window and screen capture: the private scene that single-window
// captures show (a second copy of the window's surfaces), the capture
// source made from it, and the protection that keeps a window whose rules
// block capture, and every dialog under it, out of screenshots and casts.

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_ext_image_capture_source_v1.h>
#include <wlr/types/wlr_xdg_shell.h>
}

#include "scene/capture_exclusion.h"
#include "scene/capture_source.h"
#include "app/logger.hpp"
#include "color/color_manager.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "view/view_registry.hpp"
#include "xwayland/wlr_xwayland.hpp"
#include "xwayland/xwayland.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"view"};

// The window of the client-declared parent, mapped or not.
View* declaredParent(const View& view) {
    wlr_surface* parentSurface = nullptr;
    if (view.xwaylandSurface && view.xwaylandSurface->parent) parentSurface = view.xwaylandSurface->parent->surface;
    if (view.toplevel && view.toplevel->parent) parentSurface = view.toplevel->parent->base->surface;
    return parentSurface ? View::fromSurface(parentSurface) : nullptr;
}

} // namespace

void View::createCaptureScene() {
    captureScene = wlr_scene_create();
    if (!captureScene) return;
    // Captured surfaces are drawn with their own colour descriptions too.
    if (server.colorManager && !server.colorManager->registerScene(captureScene)) {
        kLog.error("failed to register window capture color resolver");
        wlr_scene_node_destroy(&captureScene->tree.node);
        captureScene = nullptr;
        return;
    }
    captureScene->restack_xwayland_surfaces = false;
    if (toplevel)
        captureSurfaceTree = wlr_scene_xdg_surface_create(&captureScene->tree, toplevel->base);
    else if (wlr_surface* surface = rootSurface())
        captureSurfaceTree = wlr_scene_subsurface_tree_create(&captureScene->tree, surface);
}

void View::destroyCaptureScene() {
    captureSourceDestroyListener_.disconnect();
    captureSource = nullptr;
    if (captureScene) wlr_scene_node_destroy(&captureScene->tree.node);
    captureScene = nullptr;
    captureSurfaceTree = nullptr;
}

void View::adoptCaptureSource(wlr_ext_image_capture_source_v1* source) {
    captureSourceDestroyListener_.disconnect();
    captureSource = source;
    captureSourceDestroyListener_.connect<&View::handleCaptureSourceDestroy>(&source->events.destroy, this);
}

void View::handleCaptureSourceDestroy() {
    captureSourceDestroyListener_.disconnect();
    captureSource = nullptr;
    // Whether the window is a capture target is a rule condition.
    if (mapped) refreshStateRuleEffects();
}

bool View::captureProtected() const {
    const View* at = this;
    // A parent cycle never ends: a walk that uses up every window counts as protected.
    for (size_t steps = server.views->entries().size(); steps > 0; --steps) {
        if (at->captureBlocked_) return true;
        at = declaredParent(*at);
        if (!at) return false;
    }
    return true;
}

void View::refreshCaptureProtection() {
    if (captureProtected() == captureExcluded_) return;
    for (const auto& entry : server.views->entries()) {
        View* view = entry.get();
        if (!view) continue;
        const bool protect = view->captureProtected();
        if (protect == view->captureExcluded_) continue;
        view->captureExcluded_ = protect;
        if (view->rootTree) brivelfx_scene_node_set_capture_excluded(&view->rootTree->node, protect);
        if (protect && view->captureSource) brivelfx_scene_capture_source_revoke(view->captureSource);
    }
    // Menus and tooltips of X11 windows follow the window they belong to.
    if (server.xwayland) server.xwayland->refreshCaptureProtection();
    for (const auto& output : server.outputs) output->scheduleFullFrame();
}

} // namespace halvoren
