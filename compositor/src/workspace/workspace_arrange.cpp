// Arranging a workspace: the layout computes one box per tiled window, the
// windows are asked for their sizes and presented at their places.

#include <algorithm>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "output/output.hpp"
#include "server/server.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {

void Workspace::markArrange(bool animate) {
    if (!arrangePending) arrangeAnimate = animate;
    else arrangeAnimate = arrangeAnimate && animate;
    arrangePending = true;
    group.output.markDirty(ArrangeWorkspaces);
}

void Workspace::flushArrange() {
    if (arrangePending) arrange(arrangeAnimate);
}

wlr_box Workspace::tiledTargetBox(const View* view, const wlr_box& area, const Layout* from) const {
    const Layout& source = from ? *from : *layout;
    wlr_box box = source.targetBox(view);
    if (view && view->maximizedToEdges) {
        if (mode == LayoutMode::Scrolling) {
            const wlr_box inner = applyLayoutStruts(area, config.struts);
            if (config.scrollOrientation == 1) {
                box = {area.x, area.y + (box.y - inner.y), area.width, area.height};
            } else {
                box = {area.x + (box.x - inner.x), area.y, area.width, area.height};
            }
        } else {
            box = area;
        }
    }
    return box;
}

wlr_box Workspace::presentedTiledBox(const View* view, const Layout* from) const {
    return tiledTargetBox(view, usableArea(), from);
}

void Workspace::arrange(bool animate) {
    arrangePending = false;
    const wlr_box area = usableArea();
    if (area.width < 1 || area.height < 1) return;
    layout->arrange(applyLayoutStruts(area, config.struts));
    group.server.scheduleIpcWindowsEvent();

    struct SizeRequest {
        View* view;
        int32_t width;
        int32_t height;
    };
    std::vector<SizeRequest> requests;
    for (View* view : views) {
        if (!view || !view->mapped || !view->tiled || !holds(view)) continue;
        if (view->scheduledFullscreen()) {
            const wlr_box output = group.output.layoutBox();
            if (output.width > 0 && output.height > 0 &&
                view->scheduledSize() != std::pair<int32_t, int32_t>{output.width, output.height})
                view->configureSize(output.width, output.height);
            continue;
        }
        const wlr_box target = tiledTargetBox(view, area);
        int32_t width = target.width;
        int32_t height = target.height;
        if (!view->maximizedToEdges) {
            const SizeHints hints = view->sizeHints();
            width = std::max(width, hints.minWidth);
            if (hints.maxWidth > 0) width = std::min(width, hints.maxWidth);
            height = std::max(height, hints.minHeight);
            if (hints.maxHeight > 0) height = std::min(height, hints.maxHeight);
        }
        width = std::max(width, 1);
        height = std::max(height, 1);
        if (view->scheduledSize() != std::pair<int32_t, int32_t>{width, height}) requests.push_back({view, width, height});
    }
    if (active) {
        arrangedArea = area;
        for (View* view : views) {
            if (!view || !view->mapped) continue;
            if (!holds(view) || view->layoutFullscreen()) syncViewPresentation(view);
        }
        // Windows are presented at their targets at once; a timed layout
        // motion between the old and the new boxes is not drawn yet.
        (void)animate;
        for (View* view : views) {
            if (!view || !view->mapped || !view->tiled || !holds(view) || view->layoutFullscreen()) continue;
            const wlr_box target = tiledTargetBox(view, area);
            view->setLayoutTarget(target.x, target.y);
            if (target.width > 0 && target.height > 0) view->presentTiledBox(target);
        }
    }
    for (const SizeRequest& request : requests) request.view->requestTiledSize(request.width, request.height);
}

void Workspace::applyVisibility() {
    if (rootTree) wlr_scene_node_set_enabled(&rootTree->node, active);
    if (fullscreenTree) wlr_scene_node_set_enabled(&fullscreenTree->node, active);
    for (View* view : views) {
        view->setOnActiveWorkspace(active);
        if (view->mapped && view->rootTree)
            wlr_scene_node_set_enabled(&view->rootTree->node, (active || view->pinned) && !view->tabHidden &&
                                                                  !view->minimized);
    }
}

void Workspace::syncViewPresentation(View* view) {
    if (!view || !view->mapped) return;
    const bool visible = view->placementRoot()->pinned || active;
    if (view->placementRoot()->pinned || !view->tiled || !holds(view)) {
        view->setNodeEnabled(visible);
        if (view->rootTree) {
            const wlr_box geometry = view->geometryBox();
            wlr_scene_node_set_position(&view->rootTree->node, view->layoutTargetX() - geometry.x,
                                        view->layoutTargetY() - geometry.y);
        }
        return;
    }
    if (!visible) return;
    const wlr_box target = tiledTargetBox(view, usableArea());
    view->setNodeEnabled(visible);
    if (target.width > 0 && target.height > 0) view->presentTiledBox(target);
}

} // namespace halvoren
