// The desktop inside every workspace preview: live copies of the output's
// wallpapers and panels (its background and bottom layer surfaces), scaled
// with the preview and kept in step with the surfaces the output shows.

#include "overview/overview.hpp"

#include <cmath>

#include "server/scene.hpp"

#include "config/config_store.hpp"
#include "output/output.hpp"

namespace halvoren {

void Overview::refreshDesktop(OutputState& state) {
    std::vector<OverviewHost::DesktopSurface> found;
    if (config().overview.workspace_wallpaper && state.output) found = host_.overviewDesktopSurfaces(*state.output);
    auto sameSurfaces = [&] {
        if (found.size() != state.desktopSurfaces.size()) return false;
        for (size_t i = 0; i < found.size(); ++i)
            if (found[i].surface != state.desktopSurfaces[i].surface) return false;
        for (const WorkspaceBackground& background : state.backgrounds)
            if (background.tree && background.mirrors.size() != found.size()) return false;
        return true;
    };
    if (sameSurfaces()) {
        state.desktopSurfaces = std::move(found);
        return;
    }
    clearDesktop(state);
    state.desktopSurfaces = std::move(found);
    for (WorkspaceBackground& background : state.backgrounds) {
        if (!background.tree) continue;
        for (const auto& desktop : state.desktopSurfaces)
            if (!addMirror(background.mirrors, background.tree, desktop.surface, nullptr))
                background.mirrors.push_back(std::make_unique<CardMirror>());
    }
}

void Overview::clearDesktop(OutputState& state) {
    for (WorkspaceBackground& background : state.backgrounds) clearMirrors(background.mirrors);
    state.desktopSurfaces.clear();
}

// Each copy sits in its preview where the surface sits on the output.
void Overview::layoutDesktopMirrors(OutputState& state, const PreviewMetrics& metrics, double row) {
    const double z = metrics.zoom;
    for (size_t i = 0; i < state.backgrounds.size(); ++i) {
        const wlr_box preview = previewBox(metrics, row, i);
        const auto& mirrors = state.backgrounds[i].mirrors;
        for (size_t j = 0; j < mirrors.size() && j < state.desktopSurfaces.size(); ++j) {
            wlr_scene_tree* tree = mirrors[j]->tree;
            if (!tree) continue;
            int x = 0, y = 0;
            wlr_scene_node_coords(&state.desktopSurfaces[j].node->node, &x, &y);
            // The scale counts surface units per scene unit.
            wlr_scene_subsurface_tree_set_scale(&tree->node, 1.0 / z);
            wlr_scene_node_set_position(&tree->node, preview.x + int(std::lround((x - metrics.outputBox.x) * z)),
                                        preview.y + int(std::lround((y - metrics.outputBox.y) * z)));
        }
    }
}

} // namespace halvoren
