// The windows of an output that is switched off join the active workspace of
// another lit output.

#include "server/displaced_views.hpp"

#include <vector>

#include "output/output.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {

void reassignOutputViews(Server& server, Output& from, Output* to) {
    if (!to || to == &from || !from.workspaceGroup || !to->workspaceGroup) return;
    Workspace* target = to->workspaceGroup->active;
    if (!target) return;
    std::vector<View*> moving;
    for (const auto& workspace : from.workspaceGroup->workspaces)
        for (View* view : workspace->views)
            if (!view->inScratchpad) moving.push_back(view);
    for (View* view : moving) view->moveToWorkspace(target, true, LayoutAttachOrigin::Moved);
    if (!moving.empty()) {
        target->markArrange(false);
        server.scheduleIpcWorkspacesEvent();
    }
}

} // namespace halvoren
