// The windows of an output that goes away are carried to another output, into
// stand-ins of the workspaces they lived on, and each remembers its home: the
// output's connector name, the workspace and its place in the layout. When
// every usable output is full they join an ordinary workspace there, whose
// own tiled windows remember that workspace's arrangement as hosts. Their
// return is in displaced_restore.cpp.

#include "server/displaced_windows.hpp"

#include <algorithm>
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

std::string text(const char* value) { return value ? value : ""; }

// One workspace of the output that goes, while its windows are carried off.
struct Evacuation {
    // A share of the workspace's launch anchor: the workspace is not tidied
    // away while its windows leave it.
    std::shared_ptr<WorkspaceLaunchAnchor> anchor;
    std::shared_ptr<const DisplacedWorkspace> record;
    ResolvedLayoutConfig settings;
    std::optional<LayoutMode> modeOverride;
    LayoutCapture capture;
    std::vector<View*> windows;
    View* focused = nullptr;
};

bool pinned(const View* view) { return view->placementRoot()->pinned(); }

// Records where each window of the workspace belongs; windows that already
// have a home keep their first one. With `hostOnly` only the windows of the
// layout get one, marked as a host record: they stay, and the record keeps
// the arrangement the workspace had before guests arrived.
std::shared_ptr<const DisplacedWorkspace> recordDisplacedHomes(Server& server, Workspace& workspace, Output& output,
                                                               bool hostOnly) {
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
    const LayoutCapture capture = captureDisplacedLayout(workspace);
    for (const auto& entry : server.views->entries()) {
        View* view = entry.get();
        if (!view || view->attachParent || view->workspace != &workspace || view->displacedHome) continue;
        const auto member = std::find_if(capture.members.begin(), capture.members.end(),
                                         [&](const LayoutMember& candidate) { return candidate.view == view; });
        const bool inLayout = member != capture.members.end();
        if (!inLayout && hostOnly) continue;
        if (!view->tiled) view->rememberFloatingPosition();
        auto home = std::make_shared<DisplacedHome>();
        home->outputName = record->originName;
        home->workspaceName = record->name;
        home->workspaceIndex = record->index;
        home->workspaceDeclared = record->declared;
        home->namedColumnPending = view->namedColumnPending();
        if (workspace.modeOverridden) home->modeOverride = workspace.modeOverride;
        home->configGeneration = generation;
        home->hostRecord = hostOnly;
        home->workspace = record;
        if (!view->tiled && box.width > 0 && box.height > 0)
            home->relativePosition = {double(view->layoutTargetX() - box.x) / box.width,
                                      double(view->layoutTargetY() - box.y) / box.height};
        if (inLayout) {
            home->snapshot = capture.snapshot;
            home->memberOrdinal = member->slot;
        }
        view->displacedHome = std::move(home);
    }
    return record;
}

// A window that held a host record now leaves with its output: the record
// becomes its real home.
void leaveAsHost(View& view) {
    if (!view.displacedHome || !view.displacedHome->hostRecord) return;
    auto home = std::make_shared<DisplacedHome>(*view.displacedHome);
    home->hostRecord = false;
    view.displacedHome = std::move(home);
}

} // namespace

bool displacedOutputUsable(const Output& output) {
    return output.enabled && output.wlrOutput && output.wlrOutput->enabled && output.workspaceGroup;
}

LayoutCapture captureDisplacedLayout(const Workspace& workspace) {
    if (const ScrollingLayout* scrolling = workspace.scrollingLayout())
        return scrolling->captureStateForViewport(workspace.scrollViewportExtent());
    return workspace.layout->captureState();
}

Workspace* firstOrdinaryWorkspace(WorkspaceGroup& group) {
    if (group.active && !group.active->displaced) return group.active;
    for (const auto& workspace : group.workspaces)
        if (!workspace->displaced) return workspace.get();
    return nullptr;
}

Workspace* Server::displacedWorkspaceDestination(const std::shared_ptr<const DisplacedWorkspace>& record,
                                                 Output* preferred, Output* excluded) {
    if (!record) return nullptr;
    if (preferred && preferred != excluded && displacedOutputUsable(*preferred))
        if (Workspace* found = preferred->workspaceGroup->displacedDestination(record)) return found;
    for (const auto& output : outputs) {
        if (!output || output.get() == preferred || output.get() == excluded || !displacedOutputUsable(*output))
            continue;
        if (Workspace* found = output->workspaceGroup->displacedDestination(record)) return found;
    }
    if (preferred && preferred != excluded && preferred->wlrOutput && preferred->wlrOutput->enabled &&
        preferred->workspaceGroup) {
        kLog.warn("all enabled outputs reached the workspace limit; merging displaced workspace {} from {}",
                  record->name, record->originName);
        return firstOrdinaryWorkspace(*preferred->workspaceGroup);
    }
    return nullptr;
}

void Server::refreshDisplacedWorkspace(Workspace& workspace) {
    if (!workspace.displaced) return;
    const DisplacedWorkspace& record = *workspace.displaced;
    // A window that is away still counts on the arrangement its home holds.
    for (const auto& entry : views->entries()) {
        const View* view = entry.get();
        if (view && !view->mapped && view->displacedHome && view->displacedHome->snapshot &&
            view->displacedHome->matches(record))
            return;
    }
    const LayoutCapture capture = captureDisplacedLayout(workspace);
    const uint64_t generation = configStore().generation;
    for (const LayoutMember& member : capture.members) {
        View* view = member.view;
        if (!view || !view->mapped || !view->displacedHome || !view->displacedHome->matches(record)) continue;
        auto home = std::make_shared<DisplacedHome>(*view->displacedHome);
        home->snapshot = capture.snapshot;
        home->memberOrdinal = member.slot;
        home->modeOverride = workspace.modeOverridden ? std::optional(workspace.modeOverride) : std::nullopt;
        home->configGeneration = generation;
        home->namedColumnPending = view->namedColumnPending();
        view->displacedHome = std::move(home);
    }
}

void Server::reassignOutputViews(Output* removed, Output* fallback) {
    if (!removed || removed == fallback) return;
    Workspace* fallbackWorkspace = fallback && fallback->workspaceGroup ? fallback->workspaceGroup->active : nullptr;
    if (!removed->workspaceGroup) {
        if (scratchpads) scratchpads->moveOutput(removed, fallback);
        return;
    }
    WorkspaceGroup& group = *removed->workspaceGroup;
    group.invalidateLaunchReservations();
    if (group.active && !group.active->displaced && removed->wlrOutput && removed->wlrOutput->name) {
        const std::string name = removed->wlrOutput->name;
        const bool known = std::any_of(lastActiveWorkspaces.begin(), lastActiveWorkspaces.end(),
                                       [&](const LastActiveWorkspace& entry) { return entry.outputName == name; });
        if (!known)
            lastActiveWorkspaces.push_back({name, group.active->name, group.active->index, group.active->declared});
    }
    View* hadFocus = group.active ? group.active->focused : nullptr;

    std::vector<View*> leaving;
    for (const auto& entry : views->entries()) {
        View* view = entry.get();
        if (view && !view->attachParent && view->workspace && view->workspace->group == &group)
            leaving.push_back(view);
    }
    // Every home is recorded before the first window moves.
    std::vector<Evacuation> evacuations;
    for (const auto& owned : group.workspaces) {
        Workspace& workspace = *owned;
        refreshDisplacedWorkspace(workspace);
        Evacuation entry;
        entry.anchor = workspace.launchAnchor;
        entry.record = recordDisplacedHomes(*this, workspace, *removed, false);
        entry.settings = workspace.config;
        if (workspace.modeOverridden) entry.modeOverride = workspace.modeOverride;
        entry.capture = captureDisplacedLayout(workspace);
        for (View* view : leaving)
            if (view->workspace == &workspace) entry.windows.push_back(view);
        entry.focused = workspace.focused;
        if (!entry.windows.empty()) evacuations.push_back(std::move(entry));
    }

    // Emptied workspaces stay put while the group is evacuated.
    const bool dynamic = group.dynamic;
    group.dynamic = false;
    // So do the workspaces that take the windows in, while they fill: a
    // pinned window that joins the fallback workspace first reconciles the
    // fallback's group while a stand-in made for its neighbours is empty.
    std::vector<std::shared_ptr<WorkspaceLaunchAnchor>> receiving;
    if (fallbackWorkspace) receiving.push_back(fallbackWorkspace->launchAnchor);
    bool hostsRecorded = false;
    for (Evacuation& entry : evacuations) {
        const bool allPinned = std::all_of(entry.windows.begin(), entry.windows.end(), pinned);
        Workspace* destination =
            allPinned ? fallbackWorkspace : displacedWorkspaceDestination(entry.record, fallback, removed);
        if (destination) receiving.push_back(destination->launchAnchor);
        const bool standIn = destination && destination->displaced;
        bool restored = false;
        if (standIn) {
            if (!(entry.settings == destination->config)) destination->applyLayoutConfig(entry.settings);
            if (entry.modeOverride) destination->overrideLayoutMode(*entry.modeOverride);
            if (entry.capture.snapshot) {
                // Pinned windows go to the fallback workspace, not into the
                // stand-in's layout.
                std::vector<LayoutMember> members;
                for (const LayoutMember& member : entry.capture.members)
                    if (member.view && !pinned(member.view)) members.push_back(member);
                restored = destination->layout->restoreState(*entry.capture.snapshot, members);
            }
        } else if (destination && !hostsRecorded) {
            // The first ordinary workspace that takes guests remembers its
            // own arrangement, to have it back once they have gone.
            hostsRecorded = true;
            recordDisplacedHomes(*this, *destination, destination->group->output, true);
        }
        for (View* view : entry.windows) {
            leaveAsHost(*view);
            const bool isPinned = pinned(view);
            Workspace* target = isPinned ? fallbackWorkspace : destination;
            const bool attach = !restored || (isPinned && target != destination);
            const bool floating = !view->tiled;
            // Without a target the window waits on no workspace, with its home.
            view->setWorkspace(target, attach);
            if (target && floating) view->restoreFloatingPosition(false);
        }
        if (standIn) {
            if (entry.focused && entry.focused->workspace == destination) destination->setFocusedView(entry.focused);
            // The strip is placed by the saved focused column: the new
            // output's viewport is another one.
            ScrollingLayout* scrolling = restored ? destination->scrollingLayout() : nullptr;
            if (scrolling)
                scrolling->restoreSnapshotViewport(*entry.capture.snapshot, destination->scrollViewportExtent(), false);
            destination->markArrange(false);
        }
    }
    evacuations.clear();
    receiving.clear();
    group.dynamic = dynamic;

    if (fallback && fallback->workspaceGroup) {
        fallback->workspaceGroup->refreshWorkspaceMetadata();
        fallback->workspaceGroup->reconcileDynamic();
    }
    if (scratchpads) scratchpads->moveOutput(removed, fallback);
    group.reconcileDynamic();
    group.flushArrange();
    if (hadFocus && hadFocus->workspace && focusManager) focusManager->focusView(hadFocus, FocusReason::Directional);
    scheduleIpcWindowsEvent();
    scheduleIpcWorkspacesEvent();
}

} // namespace halvoren
