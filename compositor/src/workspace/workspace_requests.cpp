// The requests of ext-workspace clients (pagers and bars): create, activate
// and deactivate. Assign and remove are not offered and are ignored.

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_ext_workspace_v1.h>
}

#include "output/output.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {

// Carries out the batch of requests in a client's commit event as calls on workspace groups. The
// static listener recovers the Server that holds it, and the handler walks the list in order,
// resolving each request's handle through its data pointer. A handle that resolves to nullptr
// makes its request do nothing, and the rest of the batch still runs.
WorkspaceGroup* Server::workspaceGroupFromHandle(wlr_ext_workspace_group_handle_v1* handle) const {
    return handle ? static_cast<WorkspaceGroup*>(handle->data) : nullptr;
}

// The data pointer only leads to the group, whose own lookup by handle gives the result. Data that
// is not null must therefore point at a live Workspace.
Workspace* Server::workspaceFromHandle(wlr_ext_workspace_handle_v1* handle) const {
    if (!handle || !handle->data) return nullptr;
    auto* workspace = static_cast<Workspace*>(handle->data);
    return workspace->group->workspaceFromHandle(handle);
}

void Server::onWorkspaceCommit(wl_listener* listener, void* data) {
    Server* self = wl_container_of(listener, self, workspaceCommitListener_);
    self->handleWorkspaceCommit(data);
}

void Server::handleWorkspaceCommit(void* data) {
    auto* event = static_cast<wlr_ext_workspace_v1_commit_event*>(data);
    if (!event || !event->requests) return;
    wlr_ext_workspace_v1_request* request;
    wl_list_for_each(request, event->requests, link) {
        switch (request->type) {
        case WLR_EXT_WORKSPACE_V1_REQUEST_CREATE_WORKSPACE:
            if (WorkspaceGroup* group = workspaceGroupFromHandle(request->create_workspace.group))
                group->createWorkspace();
            break;
        case WLR_EXT_WORKSPACE_V1_REQUEST_ACTIVATE:
            if (Workspace* workspace = workspaceFromHandle(request->activate.workspace)) {
                WorkspaceGroup& group = *workspace->group;
                group.activate(workspace, true);
                // Focus is worked out after the switch, so it is based on the workspace that
                // activate has left active.
                focusManager->refocus(&group.output);
            }
            break;
        case WLR_EXT_WORKSPACE_V1_REQUEST_DEACTIVATE:
            if (Workspace* workspace = workspaceFromHandle(request->deactivate.workspace))
                workspace->group->deactivate(workspace);
            break;
        default: break;
        }
    }
}

} // namespace halvoren
