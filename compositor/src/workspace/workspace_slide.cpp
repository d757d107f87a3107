// The interactive slide between the workspaces of an output: a swipe moves
// the active workspace's view along the output's workspace axis and settles
// on a neighbour or back where it began. The switch it settles on happens at
// once; only the view offset follows the fingers.

#include <cmath>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output_layout.h>
}

#include "config/config_store.hpp"
#include "config/workspace_resolution.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

void setViewOffset(Workspace* workspace, int x, int y) {
    if (!workspace) return;
    for (wlr_scene_tree* tree : {workspace->rootTree, workspace->fullscreenTree})
        if (tree) wlr_scene_node_set_position(&tree->node, x, y);
}

} // namespace

int WorkspaceGroup::workspaceAxis() const {
    return static_cast<int>(resolveWorkspaceAxis(config(), output.identity()));
}

bool WorkspaceGroup::slideBegin(bool withPrevious, bool withNext) {
    if (!active || !output.wlrOutput) return false;
    wlr_box box{};
    wlr_output_layout_get_box(server.outputLayout, output.wlrOutput, &box);
    const int extent = workspaceAxis() == 1 ? box.width : box.height;
    if (extent <= 0) return false;
    slideFinish();
    slideState_.origin = active;
    slideState_.previousSide = withPrevious && active->index > 0 ? workspaceAt(active->index - 1) : nullptr;
    slideState_.nextSide = withNext ? workspaceAt(active->index + 1) : nullptr;
    slideState_.extent = extent;
    slideApply(0.0);
    return true;
}

void WorkspaceGroup::slideApply(double progress) {
    if (!slideState_.origin) return;
    slideState_.progress = progress;
    const int shift = static_cast<int>(std::lround(-progress * slideState_.extent));
    if (workspaceAxis() == 1)
        setViewOffset(slideState_.origin, shift, 0);
    else
        setViewOffset(slideState_.origin, 0, shift);
    output.scheduleFullFrame();
}

void WorkspaceGroup::slideSettle(int direction, double) {
    Workspace* target = direction < 0 ? slideState_.previousSide : direction > 0 ? slideState_.nextSide : nullptr;
    slideFinish();
    if (target) activate(target, true);
}

void WorkspaceGroup::slideFinish() {
    setViewOffset(slideState_.origin, 0, 0);
    if (slideState_.origin) output.scheduleFullFrame();
    slideState_ = {};
}

} // namespace halvoren
