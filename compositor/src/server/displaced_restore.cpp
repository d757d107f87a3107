// Windows that wait away from their home output go back once an output of
// that connector name is usable again: into their home workspaces, tiled ones
// in the arrangement they had there, floating ones at the same place on the
// output, and the workspace that was active there becomes active again. A
// workspace that took in guests gets its own arrangement back once they have
// gone. Requests are gathered into one pass per turn of the event loop.

#include <algorithm>
#include <cmath>
#include <span>
#include <vector>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "layout/box_area.hpp"
#include "layout/layout.hpp"
#include "layout/scrolling_layout.hpp"
#include "output/output.hpp"
#include "scratchpad/scratchpad_manager.hpp"
#include "server/displaced_windows.hpp"
#include "server/server.hpp"
#include "view/floating_geometry.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "view/view_registry.hpp"
#include "workspace/displaced_workspace.hpp"
#include "workspace/rule_workspace_lookups.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"server"};

// A window with a home as one pass sorts and walks them; `output` is the
// home output when it is ready.
struct HomeBound {
    View* view = nullptr;
    std::shared_ptr<const DisplacedHome> home;
    Output* output = nullptr;
};

// The windows of one group whose homes hold the same layout snapshot.
struct SnapshotCandidate {
    std::shared_ptr<const LayoutSnapshot> snapshot;
    std::vector<const HomeBound*> windows;
};

// A scrolling workspace rebuilt from a snapshot: its viewport is placed once
// the pass is over.
struct RestoredViewport {
    std::shared_ptr<const LayoutSnapshot> snapshot;
    Workspace* workspace = nullptr;
    bool exact = false;
};

bool workspaceExists(const Server& server, const Workspace* workspace) {
    for (const auto& output : server.outputs)
        if (output->workspaceGroup)
            for (const auto& candidate : output->workspaceGroup->workspaces)
                if (candidate.get() == workspace) return true;
    return false;
}

// Guests first, then the host records of the same output; homes of outputs
// that are not there come last.
bool homesBefore(const HomeBound& a, const HomeBound& b) {
    const bool readyA = a.output != nullptr;
    if (readyA != (b.output != nullptr)) return readyA;
    if (readyA && a.home->hostRecord != b.home->hostRecord) return !a.home->hostRecord;
    if (a.home->outputName != b.home->outputName) return a.home->outputName < b.home->outputName;
    if (a.home->workspaceIndex != b.home->workspaceIndex) return a.home->workspaceIndex < b.home->workspaceIndex;
    return a.home->workspaceName < b.home->workspaceName;
}

bool sameGroup(const DisplacedHome& a, const DisplacedHome& b) {
    return a.sameWorkspace(b) && a.hostRecord == b.hostRecord;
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

// Windows with host records never left their workspace: it stays theirs
// while it is an ordinary workspace of their output, even when workspaces
// before it have come or gone since and its position is another.
Workspace* hostWorkspace(WorkspaceGroup& group, std::span<const HomeBound> hosts) {
    for (const HomeBound& entry : hosts) {
        Workspace* workspace = entry.view->workspace;
        if (workspace && workspace->group == &group && !workspace->displaced) return workspace;
    }
    return nullptr;
}

// The workspace to make active again on a returning output.
Workspace* rememberedWorkspace(WorkspaceGroup& group, const Server::LastActiveWorkspace& record) {
    Workspace* found = nullptr;
    if (record.declared) {
        found = group.workspaceNamed(record.workspaceName);
    } else if (group.dynamic) {
        while (record.index >= group.workspaces.size())
            if (!group.insertDynamicWorkspace(group.workspaces.size())) break;
        found = group.workspaceAt(record.index);
        if (found && (found->declared || found->displaced)) {
            found = group.insertDynamicWorkspace(record.index);
            if (!found) found = group.active;
        }
    }
    if (!found && !group.workspaces.empty())
        found = group.workspaceAt(std::min<size_t>(record.index, group.workspaces.size() - 1));
    if (found && found->displaced) found = firstOrdinaryWorkspace(group);
    return found;
}

// A column width the window's rules gave while it was away from its home:
// pixels win over a fraction.
void applyPendingColumnWidth(Workspace& target, View& view, const DisplacedHome& home) {
    if (!home.pendingColumnPixels && !home.pendingColumnFraction) return;
    ScrollingLayout* scrolling = target.scrollingLayout();
    const int column = scrolling ? scrolling->columnOf(&view) : -1;
    if (!view.openingColumnName() || column < 0) return;
    if (home.pendingColumnPixels)
        scrolling->setWidthFromPixels(column, target.scrollViewportExtent(), *home.pendingColumnPixels);
    else
        scrolling->setWidthFraction(column, *home.pendingColumnFraction);
    target.markArrange(false);
}

// A mapped window on no workspace goes where its rules send it, else to the
// active workspace of the preferred output.
bool attachToAvailableWorkspace(Server& server, View& view, WorkspaceGroup& preferred) {
    const ResolvedWindowRule& rules = view.resolvedRules();
    Workspace* target = nullptr;
    if (rules.defaultOutput || rules.defaultWorkspace)
        target = windowRuleWorkspace(
            server, windowRuleWorkspaceGroup(server, rules.defaultOutput, rules.defaultWorkspace, &preferred),
            rules.defaultOutput, rules.defaultWorkspace);
    if (!target) target = preferred.active;
    if (!target) return false;
    const std::optional<double> extent = rules.defaultScrollingExtent;
    const std::optional<int32_t> extentPx = rules.defaultScrollingExtentPx;
    view.setWorkspace(target, false);
    if (view.workspace != target) return false;
    target->layoutAttach(&view, extent, extentPx, LayoutAttachOrigin::Internal);
    return true;
}

class RestorationPass {
public:
    RestorationPass(Server& server, Output& preferred) : server_(server), preferred_(preferred) {}

    void run();

private:
    void restoreGroup(std::span<const HomeBound> group);
    // Windows whose output is still away; true when the group goes on into
    // the stand-in left in `target`.
    bool placeAway(std::span<const HomeBound> group, Workspace*& target);
    // The tiled windows back into the arrangement most of them share.
    void rebuild(std::span<const HomeBound> group, Workspace& target, const SnapshotCandidate& best);
    void settle(std::span<const HomeBound> group, Workspace& target, Output* homeOutput);
    void placeUnplacedWindows();
    void reactivateWorkspaces();

    Server& server_;
    Output& preferred_;
    uint64_t restored_ = 0;
    bool activated_ = false;
    std::vector<RestoredViewport> viewports_;

    // State of the group being restored.
    bool decideHomes_ = false;
    bool snapshotConsidered_ = false;
    bool sharedUnmapped_ = false;
    const HomeBound* bestHome_ = nullptr;
    std::shared_ptr<const LayoutSnapshot> bestSnapshot_;
    std::vector<View*> placed_;
};

void RestorationPass::run() {
    for (const auto& output : server_.outputs)
        if (output->workspaceGroup)
            for (size_t i = 0; i < output->workspaceGroup->workspaces.size(); ++i)
                server_.refreshDisplacedWorkspace(*output->workspaceGroup->workspaces[i]);

    std::vector<HomeBound> bound;
    for (const auto& entry : server_.views->entries()) {
        View* view = entry.get();
        if (!view || !view->displacedHome()) continue;
        Output* output = server_.outputFromName(view->displacedHome()->outputName);
        bound.push_back({view, view->displacedHome(), output && output->workspaceGroup ? output : nullptr});
    }
    std::stable_sort(bound.begin(), bound.end(), homesBefore);
    for (size_t first = 0; first < bound.size();) {
        size_t end = first + 1;
        while (end < bound.size() && sameGroup(*bound[end].home, *bound[first].home)) ++end;
        restoreGroup(std::span<const HomeBound>(bound).subspan(first, end - first));
        first = end;
    }

    // Stand-ins emptied by the moves go.
    for (const auto& output : server_.outputs)
        if (output->workspaceGroup) output->workspaceGroup->reconcileDynamic();
    if (server_.scratchpads) restored_ += server_.scratchpads->restoreDisplaced(&preferred_);
    placeUnplacedWindows();
    reactivateWorkspaces();

    if (restored_ > 0) {
        kLog.info("restored {} displaced windows", restored_);
        server_.refreshSurfaceScales();
    }
    if ((restored_ > 0 || activated_) && server_.focusManager) server_.focusManager->refocus();
    for (const RestoredViewport& entry : viewports_) {
        if (!workspaceExists(server_, entry.workspace) || entry.workspace->mode != entry.snapshot->mode()) continue;
        if (ScrollingLayout* scrolling = entry.workspace->scrollingLayout())
            scrolling->restoreSnapshotViewport(*entry.snapshot, entry.workspace->scrollViewportExtent(), entry.exact);
        entry.workspace->markArrange(false);
    }
    if (restored_ > 0 || activated_) {
        server_.scheduleIpcWindowsEvent();
        server_.scheduleIpcWorkspacesEvent();
    }
}

void RestorationPass::restoreGroup(std::span<const HomeBound> group) {
    const DisplacedHome& key = *group.front().home;
    Output* homeOutput = group.front().output;
    decideHomes_ = homeOutput != nullptr;
    snapshotConsidered_ = false;
    sharedUnmapped_ = false;
    bestHome_ = nullptr;
    bestSnapshot_.reset();
    placed_.clear();

    Workspace* target = nullptr;
    bool fallback = false;
    if (!homeOutput) {
        if (!placeAway(group, target)) return;
        homeOutput = &target->group->output;
    } else {
        WorkspaceGroup& homeGroup = *homeOutput->workspaceGroup;
        target = key.hostRecord ? hostWorkspace(homeGroup, group) : nullptr;
        if (!target) target = homeWorkspace(homeGroup, key);
        if (!target || target->displaced) {
            target = firstOrdinaryWorkspace(homeGroup);
            if (!target) return;
            fallback = true;
        }
    }

    if (!fallback) {
        std::vector<SnapshotCandidate> candidates;
        for (const HomeBound& entry : group) {
            if (!entry.view->tiled || !entry.home->snapshot) continue;
            auto found = std::find_if(candidates.begin(), candidates.end(), [&](const SnapshotCandidate& candidate) {
                return candidate.snapshot == entry.home->snapshot;
            });
            if (found == candidates.end()) found = candidates.insert(candidates.end(), {entry.home->snapshot, {}});
            found->windows.push_back(&entry);
        }
        const SnapshotCandidate* best = nullptr;
        for (const SnapshotCandidate& candidate : candidates)
            if (!best || candidate.windows.size() > best->windows.size() ||
                (candidate.windows.size() == best->windows.size() &&
                 candidate.snapshot->memberCount() > best->snapshot->memberCount()))
                best = &candidate;
        if (!best) {
            snapshotConsidered_ = true;
        } else {
            const LayoutMode mode = best->snapshot->mode();
            const DisplacedHome& bestHome = *best->windows.front()->home;
            // The override the workspace had is taken again while the
            // configuration is the one it was recorded under.
            if (target->mode != mode && bestHome.modeOverride == mode &&
                bestHome.configGeneration == configStore().generation)
                target->overrideLayoutMode(mode);
            if (target->mode != mode) {
                snapshotConsidered_ = true;
            } else {
                bestHome_ = best->windows.front();
                bestSnapshot_ = best->snapshot;
                rebuild(group, *target, *best);
            }
        }
    }
    settle(group, *target, homeOutput);
}

bool RestorationPass::placeAway(std::span<const HomeBound> group, Workspace*& target) {
    Workspace* active = preferred_.workspaceGroup->active;
    for (const HomeBound& entry : group) {
        View* view = entry.view;
        if (!view->pinned() || view->workspace || !active) continue;
        view->setWorkspace(active, true);
        view->restoreFloatingPosition(false);
        ++restored_;
    }
    const bool waiting = std::any_of(group.begin(), group.end(), [](const HomeBound& entry) {
        return !entry.view->pinned() && !entry.view->workspace;
    });
    if (!waiting) return false;
    const DisplacedHome& key = *group.front().home;
    Workspace* destination =
        key.workspace ? server_.displacedWorkspaceDestination(key.workspace, &preferred_, nullptr) : active;
    if (!destination) return false;
    if (destination->displaced) {
        target = destination;
        return true;
    }
    // An ordinary workspace (every output is full): the windows wait there
    // with their homes.
    for (const HomeBound& entry : group) {
        View* view = entry.view;
        if (view->workspace) continue;
        const bool floating = !view->tiled;
        view->setWorkspace(destination, true);
        if (floating) view->restoreFloatingPosition(false);
        ++restored_;
    }
    return false;
}

void RestorationPass::rebuild(std::span<const HomeBound> group, Workspace& target, const SnapshotCandidate& best) {
    sharedUnmapped_ = std::any_of(group.begin(), group.end(), [&](const HomeBound& entry) {
        return !entry.view->mapped && entry.view->displacedHome() &&
               entry.view->displacedHome()->snapshot == best.snapshot;
    });
    std::vector<LayoutMember> members;
    for (const HomeBound* entry : best.windows) {
        View* view = entry->view;
        view->returnFromDisplacement(target, entry->home->namedColumnPending);
        placed_.push_back(view);
        if (view->workspace == &target && view->mapped && view->tiled)
            members.push_back({entry->home->memberOrdinal, view});
    }
    if (members.empty()) return;

    // The layout is rebuilt from nothing; what it held besides joins after.
    std::vector<View*> former;
    for (const Column& column : target.layout->columns())
        for (View* row : column.rows)
            if (row && row->workspace == &target && std::find(former.begin(), former.end(), row) == former.end())
                former.push_back(row);
    for (View* view : former) target.layoutDetach(view, false);
    const bool accepted = target.layout->restoreState(*best.snapshot, members);
    for (View* view : former)
        if (view->workspace == &target && view->mapped && view->tiled)
            target.layoutAttach(view, std::nullopt, std::nullopt, LayoutAttachOrigin::Internal);
    if (!accepted) {
        for (const LayoutMember& member : members)
            target.layoutAttach(member.view, std::nullopt, std::nullopt, LayoutAttachOrigin::Internal);
    } else {
        if (target.scrollingLayout())
            viewports_.push_back(
                {best.snapshot, &target, best.windows.front()->home->configGeneration == configStore().generation});
        target.markArrange(false);
    }
    for (const HomeBound* entry : best.windows)
        if (entry->view->workspace == &target) applyPendingColumnWidth(target, *entry->view, *entry->home);
    restored_ += members.size();
}

void RestorationPass::settle(std::span<const HomeBound> group, Workspace& target, Output* homeOutput) {
    const DisplacedHome& key = *group.front().home;
    // Host records stay while guests of other outputs are still here.
    const bool keepHosts = bestHome_ && bestHome_->home->hostRecord &&
                           std::any_of(target.views.begin(), target.views.end(), [&](const View* view) {
                               return view->displacedHome() && view->displacedHome()->outputName != key.outputName;
                           });
    const wlr_box box = homeOutput ? homeOutput->layoutBox() : wlr_box{};
    for (const HomeBound& entry : group) {
        View* view = entry.view;
        const std::shared_ptr<const DisplacedHome> copy = view->displacedHome();
        if (decideHomes_ && copy) {
            const DisplacedHome& home = *copy;
            const bool keep =
                (keepHosts && home.hostRecord) || (sharedUnmapped_ && bestSnapshot_ && home.snapshot == bestSnapshot_);
            // An unmapped window keeps a home whose arrangement this
            // workspace can still take, to be rebuilt when it maps.
            const bool waits =
                !view->mapped && snapshotConsidered_ && home.snapshot && home.snapshot->mode() == target.mode;
            if (!keep && !waits) view->setDisplacedHome(nullptr);
        }
        if (std::find(placed_.begin(), placed_.end(), view) != placed_.end()) continue;

        const bool floating = !view->tiled;
        const bool moved = view->workspace != &target;
        if (moved) view->setWorkspace(&target, true);
        if (copy) applyPendingColumnWidth(target, *view, *copy);
        if (floating) {
            if (copy && copy->relativePosition && homeOutput && hasArea(box)) {
                view->cancelPositionAnimation();
                const FloatingPoint point{
                    box.x + static_cast<int32_t>(std::lround(box.width * copy->relativePosition->first)),
                    box.y + static_cast<int32_t>(std::lround(box.height * copy->relativePosition->second))};
                const wlr_box area = view->floatingUsableArea();
                const auto [width, height] = view->floatingSize();
                const FloatingPoint origin = hasArea(area) && width > 0 && height > 0
                                                 ? grabbableOrigin(point, width, height, area, view->titleBarHeight())
                                                 : point;
                view->setPosition(origin.x, origin.y);
            } else if (moved) {
                view->restoreFloatingPosition(true);
            }
        }
        if (moved) ++restored_;
    }
}

void RestorationPass::placeUnplacedWindows() {
    WorkspaceGroup& group = *preferred_.workspaceGroup;
    if (!group.active) return;
    std::vector<View*> unplaced;
    for (const auto& entry : server_.views->entries()) {
        View* view = entry.get();
        if (view && !view->attachParent && view->mapped && !view->workspace && !view->inScratchpad())
            unplaced.push_back(view);
    }
    for (View* view : unplaced) {
        if (!attachToAvailableWorkspace(server_, *view, group)) continue;
        if (!view->tiled) {
            if (view->positioned())
                view->restoreFloatingPosition(false);
            else
                view->placeInUsableArea(std::nullopt, std::nullopt);
            if (view->workspace) view->workspace->syncViewPresentation(view);
        }
        ++restored_;
    }
}

void RestorationPass::reactivateWorkspaces() {
    auto& records = server_.lastActiveWorkspaces;
    for (auto it = records.begin(); it != records.end();) {
        Output* output = server_.outputFromName(it->outputName);
        Workspace* workspace =
            output && output->workspaceGroup ? rememberedWorkspace(*output->workspaceGroup, *it) : nullptr;
        if (!workspace) {
            ++it;
            continue;
        }
        output->workspaceGroup->activate(workspace, false);
        it = records.erase(it);
        activated_ = true;
    }
}

} // namespace

void Server::scheduleDisplacedViewRestore() {
    if (stopping || displacedRestoreIdle_ || !display) return;
    displacedRestoreIdle_ = wl_event_loop_add_idle(wl_display_get_event_loop(display), onDisplacedRestoreIdle, this);
    if (!displacedRestoreIdle_) kLog.error("failed to register displaced window restore idle source");
}

void Server::onDisplacedRestoreIdle(void* data) {
    auto* self = static_cast<Server*>(data);
    // A request made during the pass asks for one more.
    self->displacedRestoreIdle_ = nullptr;
    self->restoreDisplacedViews();
}

void Server::restoreDisplacedViews() {
    Output* preferred = outputFromWlr(preferredOutput());
    if (!preferred || !displacedOutputUsable(*preferred)) return;
    RestorationPass(*this, *preferred).run();
}

} // namespace halvoren
