// The windows of an output that goes away are carried to another output, into
// stand-ins of the workspaces they lived on, and each remembers its home: the
// output's connector name, the workspace and its place in the layout. When an
// output of that name is usable again they are put back.

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "layout/layout.hpp"
#include "layout/scrolling_layout.hpp"
#include "output/output.hpp"
#include "scratchpad/scratchpad_manager.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "view/view_registry.hpp"
#include "workspace/displaced_workspace.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"server"};

bool usable(const Output& output) {
    return output.enabled && output.wlrOutput && output.wlrOutput->enabled && output.workspaceGroup;
}

std::string text(const char* value) { return value ? value : ""; }

LayoutCapture captureLayout(const Workspace& workspace) {
    if (const ScrollingLayout* scrolling = workspace.scrollingLayout())
        return scrolling->captureStateForViewport(workspace.scrollViewportExtent());
    return workspace.layout->captureState();
}

// Records where each window of the workspace belongs; windows that already
// have a home keep their first one.
std::shared_ptr<const DisplacedWorkspace> recordDisplacedHomes(Server& server, Workspace& workspace, Output& output) {
    std::shared_ptr<const DisplacedWorkspace> record = workspace.displaced;
    const uint64_t generation = configStore().generation;
    if (!record) {
        auto made = std::make_shared<DisplacedWorkspace>();
        if (output.wlrOutput) {
            made->originName = text(output.wlrOutput->name);
            made->originMake = text(output.wlrOutput->make);
            made->originModel = text(output.wlrOutput->model);
            made->originSerial = text(output.wlrOutput->serial);
        }
        made->name = workspace.name;
        made->index = workspace.index;
        made->declared = workspace.declared;
        made->configGeneration = generation;
        if (workspace.modeOverridden) made->modeOverride = workspace.modeOverride;
        if (workspace.transferred) made->savedLayout = workspace.config;
        record = std::move(made);
    }
    const wlr_box box = output.layoutBox();
    const LayoutCapture capture = captureLayout(workspace);
    for (const auto& entry : server.views->entries()) {
        View* view = entry.get();
        if (view->workspace != &workspace || view->displacedHome) continue;
        if (!view->tiled) view->rememberFloatingPosition();
        auto home = std::make_shared<DisplacedHome>();
        home->outputName = record->originName;
        home->workspaceName = record->name;
        home->workspaceIndex = record->index;
        home->workspaceDeclared = record->declared;
        if (workspace.modeOverridden) home->modeOverride = workspace.modeOverride;
        home->configGeneration = generation;
        home->workspace = record;
        home->namedColumnPending = view->namedColumnPending;
        if (!view->tiled && box.width > 0 && box.height > 0)
            home->relativePosition = {double(view->layoutTargetX() - box.x) / box.width,
                                      double(view->layoutTargetY() - box.y) / box.height};
        for (const LayoutMember& member : capture.members)
            if (member.view == view) {
                home->snapshot = capture.snapshot;
                home->memberOrdinal = member.slot;
            }
        view->displacedHome = std::move(home);
    }
    return record;
}

// A column width the window's rules gave while it was away from its home:
// pixels win over a fraction.
void applyPendingColumnWidth(Workspace& target, View& view, const DisplacedHome& home) {
    if (!home.pendingColumnPixels && !home.pendingColumnFraction) return;
    ScrollingLayout* scrolling = target.scrollingLayout();
    const int column = scrolling ? scrolling->columnOf(&view) : -1;
    if (!view.openingColumnName || column < 0) return;
    if (home.pendingColumnPixels)
        scrolling->setWidthFromPixels(column, target.scrollViewportExtent(), *home.pendingColumnPixels);
    else
        scrolling->setWidthFraction(column, *home.pendingColumnFraction);
    target.markArrange(false);
}

Workspace* ordinaryWorkspace(WorkspaceGroup& group) {
    if (group.active && !group.active->displaced) return group.active;
    for (const auto& workspace : group.workspaces)
        if (!workspace->displaced) return workspace.get();
    return nullptr;
}

// The workspace of a home on its returning output, made when it is missing.
Workspace* homeWorkspace(WorkspaceGroup& group, const DisplacedHome& home) {
    if (home.workspace && home.workspace->savedLayout) return group.restoreTransferredWorkspace(*home.workspace);
    if (home.workspaceDeclared) return group.workspaceNamed(home.workspaceName);
    if (group.dynamic)
        while (home.workspaceIndex >= group.workspaces.size())
            if (!group.insertDynamicWorkspace(group.workspaces.size())) break;
    Workspace* found = group.workspaceAt(home.workspaceIndex);
    if (group.dynamic && found && (found->declared || found->displaced))
        found = group.insertDynamicWorkspace(home.workspaceIndex);
    return found;
}

Workspace* displacedWorkspaceDestination(Server& server, const std::shared_ptr<const DisplacedWorkspace>& record,
                                         Output* preferred, Output* excluded) {
    if (preferred && preferred != excluded && usable(*preferred))
        if (Workspace* found = preferred->workspaceGroup->displacedDestination(record)) return found;
    for (const auto& output : server.outputs) {
        if (output.get() == preferred || output.get() == excluded || !usable(*output)) continue;
        if (Workspace* found = output->workspaceGroup->displacedDestination(record)) return found;
    }
    if (preferred && preferred != excluded && preferred->wlrOutput && preferred->wlrOutput->enabled &&
        preferred->workspaceGroup) {
        kLog.warn("all enabled outputs reached the workspace limit; merging displaced workspace {} from {}",
                  record->name, record->originName);
        return ordinaryWorkspace(*preferred->workspaceGroup);
    }
    return nullptr;
}

} // namespace

void Server::reassignOutputViews(Output* removed, Output* fallback) {
    if (!removed || removed == fallback || !removed->workspaceGroup) return;
    Workspace* fallbackWorkspace =
        fallback && fallback->workspaceGroup ? fallback->workspaceGroup->active : nullptr;
    WorkspaceGroup& group = *removed->workspaceGroup;
    group.invalidateLaunchReservations();
    if (group.active && !group.active->displaced && removed->wlrOutput && removed->wlrOutput->name) {
        const std::string name = removed->wlrOutput->name;
        const bool known = std::any_of(lastActiveWorkspaces.begin(), lastActiveWorkspaces.end(),
                                       [&](const LastActiveWorkspace& entry) { return entry.outputName == name; });
        if (!known)
            lastActiveWorkspaces.push_back({name, group.active->name, group.active->index, group.active->declared});
    }
    // Emptied workspaces stay put while the group is evacuated.
    const bool dynamic = group.dynamic;
    group.dynamic = false;
    std::vector<Workspace*> evacuated;
    for (const auto& workspace : group.workspaces) evacuated.push_back(workspace.get());
    View* hadFocus = nullptr;
    for (Workspace* member : evacuated) {
        const bool present = std::any_of(group.workspaces.begin(), group.workspaces.end(),
                                         [&](const auto& entry) { return entry.get() == member; });
        if (!present || member->views.empty()) continue;
        Workspace& workspace = *member;
        if (workspace.focused) hadFocus = hadFocus ? hadFocus : (workspace.active ? workspace.focused : nullptr);
        auto record = recordDisplacedHomes(*this, workspace, *removed);
        const bool allPinned = std::all_of(workspace.views.begin(), workspace.views.end(),
                                           [](const View* view) { return view->placementRoot()->pinned; });
        Workspace* destination =
            allPinned ? fallbackWorkspace : displacedWorkspaceDestination(*this, record, fallback, removed);
        if (destination && destination->displaced) {
            ResolvedLayoutConfig settings = workspace.config;
            if (!(settings == destination->config)) destination->applyLayoutConfig(std::move(settings));
            if (workspace.modeOverridden) destination->overrideLayoutMode(workspace.modeOverride);
        }
        if (destination) {
            workspace.handOverWindows(*destination, fallbackWorkspace);
            continue;
        }
        // Nowhere to go: the windows wait on no workspace, with their homes.
        const std::vector<View*> waiting = workspace.views;
        for (View* view : waiting) view->setWorkspace(nullptr, false);
    }
    group.dynamic = dynamic;
    if (fallback && fallback->workspaceGroup) {
        fallback->workspaceGroup->refreshWorkspaceMetadata();
        fallback->workspaceGroup->reconcileDynamic();
    }
    if (scratchpads) scratchpads->moveOutput(removed, fallback);
    if (hadFocus && hadFocus->workspace && focusManager) focusManager->focusView(hadFocus, FocusReason::Directional);
    scheduleIpcWindowsEvent();
    scheduleIpcWorkspacesEvent();
}

void Server::scheduleDisplacedViewRestore() {
    if (stopping || displacedRestoreIdle_ || !display) return;
    displacedRestoreIdle_ = wl_event_loop_add_idle(
        wl_display_get_event_loop(display),
        [](void* data) {
            auto* self = static_cast<Server*>(data);
            self->displacedRestoreIdle_ = nullptr;
            self->restoreDisplacedViews();
        },
        this);
    if (!displacedRestoreIdle_) kLog.error("failed to register displaced window restore idle source");
}

void Server::restoreDisplacedViews() {
    Output* preferred = outputFromWlr(preferredOutput());
    if (!preferred || !usable(*preferred)) return;
    size_t restored = 0;
    bool activated = false;

    // The windows with a home, by home output and home workspace, in
    // registry order.
    std::map<std::string, std::vector<View*>> byHome;
    for (const auto& entry : views->entries()) {
        View* view = entry.get();
        if (!view->displacedHome) continue;
        const DisplacedHome& home = *view->displacedHome;
        byHome[home.outputName + '\n' + home.workspaceName + '\n' + std::to_string(home.workspaceIndex) +
               (home.workspaceDeclared ? "d" : "n")]
            .push_back(view);
    }
    for (auto& [key, members] : byHome) {
        const std::shared_ptr<const DisplacedHome> sample = members.front()->displacedHome;
        Output* home = nullptr;
        for (const auto& output : outputs)
            if (usable(*output) && output->wlrOutput->name && sample->outputName == output->wlrOutput->name)
                home = output.get();
        if (!home) {
            // Their output is still away: windows on no workspace wait in a
            // stand-in on the preferred output.
            Workspace* standIn = displacedWorkspaceDestination(*this, sample->workspace, preferred, nullptr);
            for (View* view : members)
                if (!view->workspace && standIn && view->mapped) {
                    view->setWorkspace(standIn, true);
                    view->restoreFloatingPosition(false);
                    ++restored;
                }
            continue;
        }
        WorkspaceGroup& group = *home->workspaceGroup;
        Workspace* target = homeWorkspace(group, *sample);
        if (!target || target->displaced) target = ordinaryWorkspace(group);
        if (!target) continue;

        // The tiled windows rebuild their arrangement when the layout takes it.
        std::vector<LayoutMember> tiledMembers;
        std::vector<std::pair<View*, std::shared_ptr<const DisplacedHome>>> moved;
        for (View* view : members) {
            moved.emplace_back(view, view->displacedHome);
            if (view->workspace != target) view->setWorkspace(target, false);
            view->namedColumnPending = view->displacedHome->namedColumnPending;
            if (view->workspace == target && view->mapped && view->tiled && sample->snapshot &&
                view->displacedHome->snapshot == sample->snapshot)
                tiledMembers.push_back({view->displacedHome->memberOrdinal, view});
        }
        if (!tiledMembers.empty() && sample->snapshot && sample->snapshot->mode() == target->mode) {
            std::vector<View*> former;
            for (const Column& column : target->layout->columns())
                for (View* row : column.rows)
                    if (std::find_if(tiledMembers.begin(), tiledMembers.end(),
                                     [&](const LayoutMember& m) { return m.view == row; }) == tiledMembers.end())
                        former.push_back(row);
            for (const LayoutMember& member : tiledMembers) target->layoutDetach(member.view, false);
            for (View* view : former) target->layoutDetach(view, false);
            std::sort(tiledMembers.begin(), tiledMembers.end(),
                      [](const LayoutMember& a, const LayoutMember& b) { return a.slot < b.slot; });
            target->layout->restoreState(*sample->snapshot, tiledMembers);
            for (View* view : former) target->layoutAttach(view, std::nullopt, std::nullopt, LayoutAttachOrigin::Internal);
        }
        const wlr_box box = home->layoutBox();
        for (auto& [view, copy] : moved) {
            if (view->workspace != target) continue;
            if (view->tiled) {
                // Those the snapshot placed are in a column already.
                target->layoutAttach(view, std::nullopt, std::nullopt, LayoutAttachOrigin::Internal);
            } else if (copy->relativePosition && box.width > 0 && box.height > 0) {
                view->setPosition(box.x + static_cast<int>(std::lround(box.width * copy->relativePosition->first)),
                                  box.y + static_cast<int>(std::lround(box.height * copy->relativePosition->second)));
                view->clampFloatingPosition();
                view->rememberFloatingPosition();
            } else {
                view->restoreFloatingPosition(true);
            }
            applyPendingColumnWidth(*target, *view, *copy);
            if (view->mapped) view->displacedHome.reset();
            ++restored;
        }
        target->markArrange(false);
    }
    // Mapped windows on no workspace whose home is gone go where new windows go.
    if (Workspace* landing = preferred->workspaceGroup->active)
        for (const auto& entry : views->entries()) {
            View* view = entry.get();
            if (!view->mapped || view->workspace || view->inScratchpad || view->displacedHome) continue;
            view->setWorkspace(landing, true);
            if (!view->tiled) view->restoreFloatingPosition(false);
            ++restored;
        }
    for (auto it = lastActiveWorkspaces.begin(); it != lastActiveWorkspaces.end();) {
        Output* home = nullptr;
        for (const auto& output : outputs)
            if (usable(*output) && output->wlrOutput->name && it->outputName == output->wlrOutput->name)
                home = output.get();
        if (!home) {
            ++it;
            continue;
        }
        WorkspaceGroup& group = *home->workspaceGroup;
        DisplacedHome wanted;
        wanted.workspaceName = it->workspaceName;
        wanted.workspaceIndex = it->index;
        wanted.workspaceDeclared = it->declared;
        Workspace* workspace = homeWorkspace(group, wanted);
        if (!workspace && !group.workspaces.empty())
            workspace = group.workspaceAt(std::min<size_t>(it->index, group.workspaces.size() - 1));
        if (workspace && workspace->displaced) workspace = ordinaryWorkspace(group);
        if (!workspace) {
            ++it;
            continue;
        }
        group.activate(workspace, false);
        it = lastActiveWorkspaces.erase(it);
        activated = true;
    }
    for (const auto& output : outputs)
        if (output->workspaceGroup) output->workspaceGroup->reconcileDynamic();
    if (scratchpads) restored += scratchpads->restoreDisplaced(preferred);
    if (restored > 0) {
        kLog.info("restored {} displaced windows", restored);
        refreshSurfaceScales();
    }
    if (restored > 0 || activated) {
        if (focusManager) focusManager->refocus();
        scheduleIpcWindowsEvent();
        scheduleIpcWorkspacesEvent();
    }
}

} // namespace halvoren
