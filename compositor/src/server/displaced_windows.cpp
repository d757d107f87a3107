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
        if (!view || view->attachParent || view->workspace != &workspace || view->displacedHome()) continue;
        const auto member = std::find_if(capture.members.begin(), capture.members.end(),
                                         [&](const LayoutMember& candidate) { return candidate.view == view; });
        const bool inLayout = member != capture.members.end();
        if (!inLayout && hostOnly) continue;
        if (!view->tiled) view->rememberFloatingPosition();
        auto home = std::make_shared<DisplacedHome>(record);
        home->namedColumnPending = view->namedColumnPending();
        home->columnFounder = view->columnFounder();
        // The workspace as it is now, which a stand-in's record may not be.
        home->modeOverride = workspace.modeOverridden ? std::optional(workspace.modeOverride) : std::nullopt;
        home->configGeneration = generation;
        home->hostRecord = hostOnly;
        if (!view->tiled && box.width > 0 && box.height > 0)
            home->relativePosition = {double(view->layoutTargetX() - box.x) / box.width,
                                      double(view->layoutTargetY() - box.y) / box.height};
        if (inLayout) {
            home->snapshot = capture.snapshot;
            home->memberOrdinal = member->slot;
        }
        view->setDisplacedHome(std::move(home));
    }
    return record;
}

// A window that held a host record now leaves with its output: the record
// becomes its real home.
void leaveAsHost(View& view) {
    if (!view.displacedHome() || !view.displacedHome()->hostRecord) return;
    view.rewriteDisplacedHome([](DisplacedHome& home) { home.hostRecord = false; });
}

// Carries the windows of an output that goes to other outputs, workspace by
// workspace, in the order of the output's workspaces.
class OutputEvacuation {
public:
    OutputEvacuation(Server& server, Output& removed, Output* fallback)
        : server_(server), removed_(removed), fallback_(fallback), group_(*removed.workspaceGroup),
          fallbackWorkspace_(fallback && fallback->workspaceGroup ? fallback->workspaceGroup->active : nullptr) {}
    void run();

private:
    // The workspace the output shows, to be shown again when it comes back;
    // an output's first record stays until then.
    void rememberActiveWorkspace();
    // The workspaces that hold windows, each with the homes of its windows
    // recorded: every home is recorded before the first window moves.
    std::vector<Evacuation> planEvacuations();
    void carry(const Evacuation& entry);
    // The fallback's active workspace for a workspace of pinned windows,
    // else a stand-in of it on another output (or an ordinary workspace
    // there when every output is full); null when no output can take it.
    Workspace* destinationOf(const Evacuation& entry);
    // Gives a stand-in the workspace's layout and arrangement; true when the
    // layout took the arrangement.
    bool prepareStandIn(Workspace& standIn, const Evacuation& entry);
    // The first ordinary workspace that takes guests remembers its own
    // arrangement, to have it back once they have gone.
    void recordHostsOnce(Workspace& destination);
    // Pinned windows to the fallback's active workspace, the others to the
    // destination; a floating window lands at the same fractions of the
    // output it now is on.
    void moveWindows(const Evacuation& entry, Workspace* destination, bool restored);
    // The stand-in takes the workspace's focused window and places its strip.
    void settleStandIn(Workspace& standIn, const Evacuation& entry, bool restored);
    // The groups on both sides settle, the scratchpads follow, and the
    // window that had focus there has it again.
    void finish(View* hadFocus);

    Server& server_;
    Output& removed_;
    Output* fallback_;
    WorkspaceGroup& group_;
    Workspace* fallbackWorkspace_;
    // Shares of the launch anchors of the workspaces that take the windows
    // in: they stay put while they fill.
    std::vector<std::shared_ptr<WorkspaceLaunchAnchor>> receiving_;
    bool hostsRecorded_ = false;
};

void OutputEvacuation::run() {
    group_.invalidateLaunchReservations();
    rememberActiveWorkspace();
    View* hadFocus = group_.active ? group_.active->focused : nullptr;
    std::vector<Evacuation> evacuations = planEvacuations();
    // Emptied workspaces stay put while the group is evacuated.
    const bool dynamic = group_.dynamic;
    group_.dynamic = false;
    // So do the workspaces that take the windows in, while they fill: a
    // pinned window that joins the fallback workspace first reconciles the
    // fallback's group while a stand-in made for its neighbours is empty.
    if (fallbackWorkspace_) receiving_.push_back(fallbackWorkspace_->launchAnchor);
    for (const Evacuation& entry : evacuations) carry(entry);
    evacuations.clear();
    receiving_.clear();
    group_.dynamic = dynamic;
    finish(hadFocus);
}

void OutputEvacuation::rememberActiveWorkspace() {
    const Workspace* active = group_.active;
    if (!active || active->displaced || !removed_.wlrOutput || !removed_.wlrOutput->name) return;
    const std::string name = removed_.wlrOutput->name;
    auto& remembered = server_.lastActiveWorkspaces;
    const bool known = std::any_of(remembered.begin(), remembered.end(),
                                   [&](const Server::LastActiveWorkspace& entry) { return entry.outputName == name; });
    if (!known) remembered.push_back({name, active->name, active->index, active->declared});
}

std::vector<Evacuation> OutputEvacuation::planEvacuations() {
    std::vector<View*> leaving;
    for (const auto& entry : server_.views->entries()) {
        View* view = entry.get();
        if (view && !view->attachParent && view->workspace && view->workspace->group == &group_)
            leaving.push_back(view);
    }
    std::vector<Evacuation> evacuations;
    for (const auto& owned : group_.workspaces) {
        Workspace& workspace = *owned;
        server_.refreshDisplacedWorkspace(workspace);
        Evacuation entry;
        entry.anchor = workspace.launchAnchor;
        entry.record = recordDisplacedHomes(server_, workspace, removed_, false);
        entry.settings = workspace.config;
        if (workspace.modeOverridden) entry.modeOverride = workspace.modeOverride;
        entry.capture = captureDisplacedLayout(workspace);
        for (View* view : leaving)
            if (view->workspace == &workspace) entry.windows.push_back(view);
        entry.focused = workspace.focused;
        if (!entry.windows.empty()) evacuations.push_back(std::move(entry));
    }
    return evacuations;
}

void OutputEvacuation::carry(const Evacuation& entry) {
    Workspace* destination = destinationOf(entry);
    if (destination) receiving_.push_back(destination->launchAnchor);
    const bool standIn = destination && destination->displaced;
    bool restored = false;
    if (standIn)
        restored = prepareStandIn(*destination, entry);
    else if (destination)
        recordHostsOnce(*destination);
    moveWindows(entry, destination, restored);
    if (standIn) settleStandIn(*destination, entry, restored);
}

Workspace* OutputEvacuation::destinationOf(const Evacuation& entry) {
    if (std::all_of(entry.windows.begin(), entry.windows.end(), pinned)) return fallbackWorkspace_;
    return server_.displacedWorkspaceDestination(entry.record, fallback_, &removed_);
}

bool OutputEvacuation::prepareStandIn(Workspace& standIn, const Evacuation& entry) {
    if (!(entry.settings == standIn.config)) standIn.applyLayoutConfig(entry.settings);
    if (entry.modeOverride) standIn.overrideLayoutMode(*entry.modeOverride);
    if (!entry.capture.snapshot) return false;
    // Pinned windows go to the fallback workspace, not into the stand-in's
    // layout.
    std::vector<LayoutMember> members;
    for (const LayoutMember& member : entry.capture.members)
        if (member.view && !pinned(member.view)) members.push_back(member);
    return standIn.layout->restoreState(*entry.capture.snapshot, members);
}

void OutputEvacuation::recordHostsOnce(Workspace& destination) {
    if (hostsRecorded_) return;
    hostsRecorded_ = true;
    recordDisplacedHomes(server_, destination, destination.group->output, true);
}

void OutputEvacuation::moveWindows(const Evacuation& entry, Workspace* destination, bool restored) {
    for (View* view : entry.windows) {
        leaveAsHost(*view);
        const bool isPinned = pinned(view);
        Workspace* target = isPinned ? fallbackWorkspace_ : destination;
        const bool attach = !restored || (isPinned && target != destination);
        const bool floating = !view->tiled;
        // Without a target the window waits on no workspace, with its home.
        view->setWorkspace(target, attach);
        if (target && floating) view->restoreFloatingPosition(false);
    }
}

void OutputEvacuation::settleStandIn(Workspace& standIn, const Evacuation& entry, bool restored) {
    if (entry.focused && entry.focused->workspace == &standIn) standIn.setFocusedView(entry.focused);
    // The strip is placed by the saved focused column: the new output's
    // viewport is another one.
    ScrollingLayout* scrolling = restored ? standIn.scrollingLayout() : nullptr;
    if (scrolling) scrolling->restoreSnapshotViewport(*entry.capture.snapshot, standIn.scrollViewportExtent(), false);
    standIn.markArrange(false);
}

void OutputEvacuation::finish(View* hadFocus) {
    if (fallback_ && fallback_->workspaceGroup) {
        fallback_->workspaceGroup->refreshWorkspaceMetadata();
        fallback_->workspaceGroup->reconcileDynamic();
    }
    if (server_.scratchpads) server_.scratchpads->moveOutput(&removed_, fallback_);
    group_.reconcileDynamic();
    group_.flushArrange();
    if (hadFocus && hadFocus->workspace && server_.focusManager)
        server_.focusManager->focusView(hadFocus, FocusReason::Directional);
    server_.scheduleIpcWindowsEvent();
    server_.scheduleIpcWorkspacesEvent();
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
        if (view && !view->mapped && view->displacedHome() && view->displacedHome()->snapshot &&
            view->displacedHome()->matches(record))
            return;
    }
    const LayoutCapture capture = captureDisplacedLayout(workspace);
    const uint64_t generation = configStore().generation;
    for (const LayoutMember& member : capture.members) {
        View* view = member.view;
        if (!view || !view->mapped || !view->displacedHome() || !view->displacedHome()->matches(record)) continue;
        view->rewriteDisplacedHome([&](DisplacedHome& home) {
            home.snapshot = capture.snapshot;
            home.memberOrdinal = member.slot;
            home.modeOverride = workspace.modeOverridden ? std::optional(workspace.modeOverride) : std::nullopt;
            home.configGeneration = generation;
            home.namedColumnPending = view->namedColumnPending();
            home.columnFounder = view->columnFounder();
        });
    }
}

void Server::reassignOutputViews(Output* removed, Output* fallback) {
    if (!removed || removed == fallback) return;
    if (!removed->workspaceGroup) {
        if (scratchpads) scratchpads->moveOutput(removed, fallback);
        return;
    }
    OutputEvacuation(*this, *removed, fallback).run();
}

} // namespace halvoren
