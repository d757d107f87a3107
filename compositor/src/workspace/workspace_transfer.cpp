// Workspaces that cross outputs: a workspace the user moves to another
// output, and the stand-ins that hold the windows of an output that went away
// until it returns.

#include <algorithm>
#include <vector>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_ext_workspace_v1.h>
#include <wlr/types/wlr_output.h>
}

#include "config/config_store.hpp"
#include "config/workspace_resolution.hpp"
#include "input/cursor.hpp"
#include "input/gestures.hpp"
#include "layout/layout.hpp"
#include "output/output.hpp"
#include "overview/overview.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "view/view_registry.hpp"
#include "workspace/displaced_workspace.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

bool boundToLaunch(const Workspace& workspace) {
    // The workspace holds one reference to its anchor itself, so a count of 2 or more means
    // something else still holds it.
    return workspace.launchAnchor &&
           (workspace.launchAnchor.use_count() > 1 || workspace.launchAnchor->pendingViews != 0);
}

size_t limit() { return static_cast<size_t>(kMaxWorkspacesPerOutput); }

} // namespace

ResolvedLayoutConfig displacedWorkspaceLayout(const DisplacedWorkspace& record) {
    const ConfigStore& store = configStore();
    // A saved layout counts until the layout settings change. A record of generation 7 is used as
    // it is while layoutGeneration is 5; once that is 8, the layout is resolved anew for the
    // output the record came from.
    if (record.savedLayout && record.configGeneration >= store.layoutGeneration) return *record.savedLayout;
    const OutputIdentity origin{record.originName, record.originMake, record.originModel, record.originSerial};
    ResolvedLayoutConfig settings = record.declared
                                        ? resolveWorkspaceLayout(config(), origin, record.name, record.index)
                                        : resolveUnnamedWorkspaceLayout(config(), origin, record.index);
    // Without a saved layout, the mode override holds only for the very same config generation.
    if (!record.savedLayout && record.configGeneration == store.generation && record.modeOverride)
        settings.mode = *record.modeOverride;
    return settings;
}

// Called by WorkspaceGroup::transferTo while the workspace is in neither group's list. Everything
// tied to the old output ends before group changes, because usableArea and the trees depend on the
// output.
void Workspace::transferTo(WorkspaceGroup& target) {
    // Grabs and gestures working on the workspace end: the pointer stays on
    // the output the workspace leaves.
    Server& server = target.server;
    if (server.cursor) server.cursor->forgetWorkspace(*this);
    if (server.gestures) server.gestures->forgetWorkspace(*this);
    endSwitchTransition();
    endLayoutMotion();
    discardCloseSnapshots();
    // Floating windows keep their places relative to the usable area, which
    // is the target output's once the trees have moved; so do the boxes
    // they go back to.
    const wlr_box from = usableArea();
    for (View* view : views) {
        view->cancelPositionAnimation();
        // Remembered against the old usable area and applied again in the second loop, once the
        // new one holds.
        view->rememberFloatingPosition();
        view->setDisplacedHome(nullptr);
    }
    displaced.reset();
    transferred = true;
    group = &target;
    if (handle) wlr_ext_workspace_handle_v1_set_group(handle, target.handle);
    if (rootTree && target.output.workspaceTree) wlr_scene_node_reparent(&rootTree->node, target.output.workspaceTree);
    if (fullscreenTree && target.output.fullscreenTree)
        wlr_scene_node_reparent(&fullscreenTree->node, target.output.fullscreenTree);
    const wlr_box to = usableArea();
    for (View* view : views) {
        view->carrySavedBoxes(from, to);
        view->restoreFloatingPosition(true);
    }
    // Goes through the whole registry and matches by placement root, so it also reaches views that
    // take their workspace from another view. Unmapped ones learn the scale but do not enter the
    // output.
    for (const auto& entry : server.views->entries()) {
        View* view = entry.get();
        if (!view || view->placementRoot()->workspace != this) continue;
        view->notifyOutputScale();
        if (!view->mapped) continue;
        view->enterForeignOutput(&target.output);
        view->syncMinimizeEligibility();
    }
    // The windows tell of their new output once the group has put the
    // workspace in its place (WorkspaceGroup::transferTo).
    server.scheduleIpcWorkspacesEvent();
    markArrange(false);
}

// All refusals come before the first change, so a false result leaves both groups as they were.
// The error pointer may be null, and a transfer to the same group succeeds without doing anything.
bool WorkspaceGroup::transferTo(Workspace& workspace, WorkspaceGroup& target, std::string* error) {
    auto setError = [&](const char* text) {
        if (error) *error = text;
        return false;
    };
    auto it = std::find_if(workspaces.begin(), workspaces.end(),
                           [&](const auto& candidate) { return candidate.get() == &workspace; });
    if (it == workspaces.end()) return setError("no workspace to transfer");
    if (&target == this) return true;
    if (target.workspaceTotal() >= limit()) return setError("output workspace limit reached");
    // A stand-in counts: the name would name two declared workspaces there.
    if (workspace.declared && std::any_of(target.workspaces.begin(), target.workspaces.end(), [&](const auto& other) {
            return other->declared && other->name == workspace.name;
        }))
        return setError("output already has a workspace with that name");

    // A switch still sliding on either output ends here: its workspaces are
    // about to change places.
    slideFinish();
    target.slideFinish();
    // The workspace goes right after the target's active one: active at index 2 gives 3, and no
    // active one gives 0.
    size_t insertAt = 0;
    for (size_t i = 0; i < target.workspaces.size(); ++i)
        if (target.workspaces[i].get() == target.active) insertAt = i + 1;
    // The group that loses a declared workspace notes its name once, and the target drops it from
    // its own notes. A workspace that moves away and back is thus no longer listed as gone.
    if (workspace.declared) {
        if (std::find(transferredNames.begin(), transferredNames.end(), workspace.name) == transferredNames.end())
            transferredNames.push_back(workspace.name);
        std::erase(target.transferredNames, workspace.name);
    }

    // Out of this group first, so that no reconciliation here touches it.
    workspace.setActive(false);
    // Taken now because the erase invalidates the iterator. The workspace reference stays valid,
    // since only its unique_ptr moves.
    const size_t position = static_cast<size_t>(it - workspaces.begin());
    std::unique_ptr<Workspace> moving = std::move(*it);
    workspaces.erase(it);
    // The neighbour lookup below needs at least one entry.
    if (workspaces.empty()) appendDynamicWorkspace();
    if (previous == &workspace) previous = nullptr;
    // The workspace before it takes over, or the new first one if it was the first: from position
    // 2 of 3, index 1 becomes active.
    if (active == &workspace) {
        // The workspace that leaves does not become the previous one.
        Workspace& neighbour = *workspaces[position > 0 ? std::min(position - 1, workspaces.size() - 1) : 0];
        active = nullptr;
        if (previous == &neighbour) previous = nullptr;
        makeActive(neighbour);
    }
    // Pinned windows stay on this output.
    if (active) active->adoptPinnedViews(workspace);

    workspace.transferTo(target);
    // Clamped again, because the index was worked out before the steps above.
    insertAt = std::min(insertAt, target.workspaces.size());
    target.workspaces.insert(target.workspaces.begin() + static_cast<long>(insertAt), std::move(moving));
    target.makeActive(workspace);

    for (WorkspaceGroup* group : {this, &target}) {
        group->refreshWorkspaceMetadata();
        group->reconcileDynamic();
        group->output.updateVrr();
        group->output.updateHdr();
        if (group->output.wlrOutput) wlr_output_schedule_frame(group->output.wlrOutput);
    }
    if (server.overview && server.overview->isOpen()) {
        server.overview->onWorkspaceInventoryChanged(this);
        server.overview->onWorkspaceInventoryChanged(&target);
    }
    // Loops over a copy, so a call that changes the workspace's view list does not upset the
    // iteration.
    for (View* view : std::vector<View*>(workspace.views)) view->noteWorkspaceTransferred();
    if (server.cursor) server.cursor->clearConstraint();
    server.scheduleDisplacedViewRestore();
    return true;
}

Workspace* WorkspaceGroup::displacedDestination(const std::shared_ptr<const DisplacedWorkspace>& record) {
    if (!record || !output.wlrOutput) return nullptr;
    for (const auto& workspace : workspaces)
        if (workspace->displaced && workspace->displaced->sameKey(*record)) return workspace.get();
    if (workspaceTotal() >= limit()) return nullptr;
    const size_t count = workspaces.size();
    auto created = createConfiguredWorkspace(record->declared ? record->name : std::to_string(count + 1),
                                             record->declared, count, displacedWorkspaceLayout(*record));
    created->displaced = record;
    const ConfigStore& store = configStore();
    // The same generation test as in displacedWorkspaceLayout, so that the override and the layout
    // go stale together.
    const bool keepsOverride = record->savedLayout ? record->configGeneration >= store.layoutGeneration
                                                   : record->configGeneration == store.generation;
    if (keepsOverride && record->modeOverride) {
        created->modeOverride = *record->modeOverride;
        created->modeOverridden = true;
    }
    workspaces.push_back(std::move(created));
    return workspaces.back().get();
}

// Gives the workspace that a record with a saved layout returns to, reusing a fitting one before
// creating another. Returns nullptr if there is no saved layout or output, or no room.
Workspace* WorkspaceGroup::restoreTransferredWorkspace(const DisplacedWorkspace& record) {
    if (!record.savedLayout || !output.wlrOutput) return nullptr;
    Workspace* candidate = record.declared ? workspaceNamed(record.name) : workspaceAt(record.index);
    if (candidate && !candidate->displaced && (record.declared || (candidate->transferred && !candidate->declared)))
        return candidate;
    if (workspaceTotal() >= limit()) return nullptr;
    // An index past the end is clamped: index 5 in a list of three inserts at 3, under the name
    // "4" if undeclared.
    const size_t index = std::min<size_t>(record.index, workspaces.size());
    auto created = createConfiguredWorkspace(record.declared ? record.name : std::to_string(index + 1), record.declared,
                                             index, displacedWorkspaceLayout(record));
    created->transferred = true;
    if (record.modeOverride && record.configGeneration >= configStore().layoutGeneration) {
        created->modeOverride = *record.modeOverride;
        created->modeOverridden = true;
    }
    Workspace* result = created.get();
    workspaces.insert(workspaces.begin() + static_cast<long>(index), std::move(created));
    // Inserting in the middle shifts the workspaces after it, so their metadata must be brought up
    // to date.
    refreshWorkspaceMetadata();
    return result;
}

bool WorkspaceGroup::pruneDisplacedWorkspaces() {
    bool removed = false;
    // Counts down so that removing an entry does not move those still to be visited.
    for (size_t i = workspaces.size(); i-- > 0;) {
        Workspace* candidate = workspaces[i].get();
        if (!candidate->displaced || !candidate->views.empty() || boundToLaunch(*candidate)) continue;
        // Read before the removal, after which candidate must not be used.
        const bool wasActive = candidate == active;
        destroyWorkspaceAt(i);
        removed = true;
        if (!wasActive) continue;
        Workspace* next = nullptr;
        for (const auto& workspace : workspaces)
            if (!workspace->displaced) {
                next = workspace.get();
                break;
            }
        if (!next)
            for (const auto& workspace : workspaces)
                if (!workspace->views.empty() || boundToLaunch(*workspace)) {
                    next = workspace.get();
                    break;
                }
        if (next) makeActive(*next);
    }
    return removed;
}

// Holders of an old anchor find its workspace null from now on, and the fresh anchor starts with
// the workspace as its only owner.
void WorkspaceGroup::invalidateLaunchReservations() {
    for (const auto& workspace : workspaces) {
        if (workspace->launchAnchor) workspace->launchAnchor->workspace = nullptr;
        workspace->launchAnchor = std::make_shared<WorkspaceLaunchAnchor>();
        workspace->launchAnchor->workspace = workspace.get();
    }
    heldBack.clear();
}

// Launch reservations ----------------------------------------------------------

void WorkspaceGroup::holdBackWorkspaceAt(size_t index) {
    if (index >= workspaces.size()) return;
    Workspace* held = workspaces[index].get();
    // The slide ends first, because slideState would otherwise go on pointing at a workspace
    // outside the list.
    if (held == slideState.origin || held == slideState.previousSide || held == slideState.nextSide) slideFinish();
    if (previous == held) previous = nullptr;
    // No successor is chosen here, so the group has no active workspace until the caller sets one.
    if (active == held) active = nullptr;
    if (held->handle) {
        // The handle is hidden and detached but kept, so that restoreLaunchWorkspace can show the
        // same one again.
        wlr_ext_workspace_handle_v1_set_hidden(held->handle, true);
        wlr_ext_workspace_handle_v1_set_group(held->handle, nullptr);
    }
    heldBack.push_back(std::move(workspaces[index]));
    workspaces.erase(workspaces.begin() + static_cast<long>(index));
    server.scheduleIpcWorkspacesEvent();
}

// Does nothing for a workspace that is not held back, so a repeated call has no effect.
void WorkspaceGroup::restoreLaunchWorkspace(Workspace& workspace) {
    auto it =
        std::find_if(heldBack.begin(), heldBack.end(), [&](const auto& held) { return held.get() == &workspace; });
    if (it == heldBack.end()) return;
    std::unique_ptr<Workspace> owned = std::move(*it);
    heldBack.erase(it);
    // The workspace returns to its old index, or to the end if the list has shrunk: index 4 in a
    // list of two becomes 2.
    const size_t position = std::min(workspace.index, workspaces.size());
    workspaces.insert(workspaces.begin() + static_cast<long>(position), std::move(owned));
    refreshWorkspaceMetadata();
    if (workspace.handle) {
        // The handle joins its group before it is shown, the reverse of the order used when
        // holding it back.
        if (handle) wlr_ext_workspace_handle_v1_set_group(workspace.handle, handle);
        wlr_ext_workspace_handle_v1_set_hidden(workspace.handle, false);
    }
    server.scheduleIpcWorkspacesEvent();
    if (server.overview && server.overview->isOpen()) server.overview->onWorkspaceInventoryChanged(this);
}

} // namespace halvoren
