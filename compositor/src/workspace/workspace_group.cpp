// The workspaces of one output: their order, the active and previous one, and the ext-workspace group.

#include "workspace/workspace_group.hpp"

#include <format>

#include "server/scene.hpp"

#include "scene/fx_effects.h"

extern "C" {
#include <wlr/types/wlr_ext_workspace_v1.h>
#include <wlr/types/wlr_output.h>
}

#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "config/workspace_resolution.hpp"
#include "effects/effect_registry.hpp"
#include "input/cursor.hpp"
#include "workspace/displaced_workspace.hpp"
#include "output/output.hpp"
#include "overview/overview.hpp"
#include "server/server.hpp"
#include "ui/tab_presenter.hpp"
#include "view/focus_manager.hpp"

namespace halvoren {
namespace {

// Owns the ordered workspaces of one output, decides which is active and keeps the protocol
// handles, the sliding switch and the overview in step with that. Requests come in through select,
// which calls activate; that either starts a slide, carried on by tickAnimations, or switches at
// once through makeActive. On a dynamic output reconcileDynamic follows when the switch is
// complete, so a running slide keeps its workspaces until it ends. Each workspace's index has to
// match its position in the vector, because slide direction, moves and layout lookup rely on it.
// The active, previous and slide pointers are not owning and must be cleared before a workspace is
// destroyed.
constexpr Logger kLog{"workspace"};
// Workspace handles offer activate and deactivate; remove and assign are not offered.
constexpr uint32_t kWorkspaceCapabilities = 3;
constexpr uint32_t kGroupCapabilities = 1;

// Falls back to a fixed word when there is no wlr output or its name is null or empty, so log
// lines and workspace ids have a usable prefix.
std::string outputIdentityName(const Output& output) {
    return output.wlrOutput && output.wlrOutput->name && *output.wlrOutput->name ? output.wlrOutput->name : "output";
}

} // namespace

WorkspaceGroup::WorkspaceGroup(Server& server, Output& output) : server(server), output(output) {
    server.registerAnimatable(this);
    if (server.workspaceManager) {
        handle = wlr_ext_workspace_group_handle_v1_create(server.workspaceManager, kGroupCapabilities);
        if (handle) {
            handle->data = this;
            if (output.wlrOutput) wlr_ext_workspace_group_handle_v1_output_enter(handle, output.wlrOutput);
        }
    }
    // The output rules and [[workspace]] rules give the workspaces the output
    // starts with; a dynamic output without named ones starts with its first.
    ResolvedWorkspaces initial = resolveWorkspacesForOutput(config(), output.identity());
    dynamic = initial.dynamic;
    omittedDeclarations = initial.dropped;
    if (omittedDeclarations != 0)
        kLog.error("{} named workspace declarations matching {} exceed the output limit and were omitted",
                   omittedDeclarations, outputIdentityName(output));
    for (auto& workspace : initial.workspaces)
        appendWorkspace(std::move(workspace.name), workspace.declared, std::move(workspace.layout));
    // Guarantees at least one workspace, which the front() call below depends on.
    if (workspaces.empty()) appendWorkspace("1", false, layoutForSlot("1", false, 0));
    // Nothing is active yet, so this switches directly despite the animate flag, and previous
    // stays null.
    activate(workspaces.front().get(), true);
    kLog.info("workspace group for {} with {} workspaces", outputIdentityName(output), workspaces.size());
}

// Slide state and the active and previous pointers are emptied before the workspaces go, so
// nothing reached from a workspace's destructor finds a dangling one. The group handle outlives
// the workspaces and is destroyed after them.
WorkspaceGroup::~WorkspaceGroup() {
    server.unregisterAnimatable(this);
    slideState = {};
    active = previous = nullptr;
    if (handle && output.wlrOutput) wlr_ext_workspace_group_handle_v1_output_leave(handle, output.wlrOutput);
    while (!workspaces.empty()) workspaces.pop_back();
    heldBack.clear();
    if (handle) {
        if (handle->data == this) handle->data = nullptr;
        wlr_ext_workspace_group_handle_v1_destroy(handle);
    }
    handle = nullptr;
    server.scheduleIpcWorkspacesEvent();
}

bool WorkspaceGroup::tickAnimations(double nowMs) {
    bool moved = false;
    // The tick stands left of the || so that it runs for each workspace; the other way round, the
    // first one that moved would stop the rest from advancing.
    for (size_t i = 0; i < workspaces.size(); ++i) moved = workspaces[i]->tickLayoutMotion(nowMs) || moved;
    if (slideState.origin && slide.running) {
        slide.tick(nowMs);
        slide.finishSpringTail(std::max(slideState.extent, 1.0));
        slideApply(slide.current);
        bindSlideEffect();
        // While the slide runs, the caller is told to keep ticking. Once it stops, the slide is
        // closed first and the dynamic workspaces are reconciled after, since that may change the
        // list the slide pointed into. The final tick still reports movement so that the end state
        // gets drawn.
        if (slide.running) return true;
        slideFinish();
        reconcileDynamic();
        moved = true;
    }
    return moved;
}

// A sliding switch draws the workspaces' animation effect over the
// output's workspaces; any other style leaves the slot empty.
void WorkspaceGroup::bindSlideEffect() {
    EffectRegistry* registry = effectRegistry();
    if (!registry || !output.workspaceTree) return;
    wlr_scene_node* node = &output.workspaceTree->node;
    if (config().animation.workspaces.style == "slide")
        registry->bindAnimationEffect(node, AnimationEvent::Workspaces, slide, 0.0f);
    else
        wlr_scene_node_set_animation(node, static_cast<uint32_t>(AnimationEvent::Workspaces), nullptr, nullptr);
}

// Uses the same slide condition as tickAnimations, so the two agree on whether a switch is still
// under way.
bool WorkspaceGroup::hasActiveAnimations() const {
    if (slideState.origin && slide.running) return true;
    for (const auto& workspace : workspaces)
        if (workspace->layoutMotionActive()) return true;
    return false;
}

Workspace* WorkspaceGroup::workspaceAt(size_t index) const {
    return index < workspaces.size() ? workspaces[index].get() : nullptr;
}

// Only a dynamic output clamps: with three workspaces, index 7 gives the third there and null on a
// fixed output.
Workspace* WorkspaceGroup::workspaceAtClamped(size_t index) const {
    if (Workspace* found = workspaceAt(index)) return found;
    return dynamic && !workspaces.empty() ? workspaces.back().get() : nullptr;
}

Workspace* WorkspaceGroup::workspaceNamed(std::string_view name) const {
    // A workspace of this output wins over stand-ins; of two stand-ins with
    // the name, neither is the one meant.
    Workspace* standIn = nullptr;
    size_t standIns = 0;
    for (const auto& workspace : workspaces) {
        // Undeclared workspaces are named after their position, so they are not matched by name:
        // asking for "2" does not find the unnamed second workspace.
        if (!workspace->declared || workspace->name != name) continue;
        if (!workspace->displaced) return workspace.get();
        standIn = workspace.get();
        ++standIns;
    }
    return standIns == 1 ? standIn : nullptr;
}

Workspace* WorkspaceGroup::workspaceFromHandle(wlr_ext_workspace_handle_v1* wanted) const {
    for (const auto& workspace : workspaces)
        if (workspace->handle == wanted) return workspace.get();
    return nullptr;
}

ResolvedLayoutConfig WorkspaceGroup::layoutForSlot(std::string_view name, bool declared, size_t index) const {
    if (declared) return resolveWorkspaceLayout(config(), output.identity(), name, index);
    return resolveUnnamedWorkspaceLayout(config(), output.identity(), index);
}

// Tries numbers until one is free across the workspaces and held-back workspaces of all groups, as
// a workspace elsewhere may already carry an id with this prefix. With prefix DP-1 and the counter
// at 3, it tries DP-1:3 and, if that is taken, DP-1:4. The counter moves on at each try, so this
// group does not offer the same number twice.
std::string WorkspaceGroup::nextWorkspaceId() {
    const std::string prefix = outputIdentityName(output);
    for (;;) {
        std::string id = formatText("{}:{}", prefix, idCounter++);
        bool taken = false;
        for (const auto& other : server.outputs) {
            if (!other->workspaceGroup) continue;
            for (const auto& workspace : other->workspaceGroup->workspaces) taken = taken || workspace->id == id;
            for (const auto& workspace : other->workspaceGroup->heldBack) taken = taken || workspace->id == id;
        }
        if (!taken) return id;
    }
}

std::unique_ptr<Workspace> WorkspaceGroup::createConfiguredWorkspace(std::string name, bool declared, size_t index,
                                                                     ResolvedLayoutConfig settings) {
    // Stays null when the server has no workspace manager; the workspace is created all the same.
    // The id is lent to the handle before it is moved into the workspace.
    wlr_ext_workspace_handle_v1* workspaceHandle = nullptr;
    std::string id = nextWorkspaceId();
    if (server.workspaceManager)
        workspaceHandle =
            wlr_ext_workspace_handle_v1_create(server.workspaceManager, id.c_str(), kWorkspaceCapabilities);
    server.scheduleIpcWorkspacesEvent();
    return std::make_unique<Workspace>(*this, workspaceHandle, std::move(id), std::move(name), index, declared,
                                       std::move(settings));
}

// Returns null once the output's limit is reached, so callers that use the result must check it.
// The size read before the push becomes the new workspace's index.
Workspace* WorkspaceGroup::appendWorkspace(std::string name, bool declared, ResolvedLayoutConfig settings) {
    if (workspaceTotal() >= kMaxWorkspacesPerOutput) return nullptr;
    workspaces.push_back(createConfiguredWorkspace(std::move(name), declared, workspaces.size(), std::move(settings)));
    return workspaces.back().get();
}

void WorkspaceGroup::destroyWorkspaceAt(size_t index) {
    if (index >= workspaces.size()) return;
    Workspace* doomed = workspaces[index].get();
    // A slide that involves this workspace has to end before the object goes, as the slide state
    // holds plain pointers to it.
    if (doomed == slideState.origin || doomed == slideState.previousSide || doomed == slideState.nextSide)
        slideFinish();
    if (previous == doomed) previous = nullptr;
    if (active == doomed) active = nullptr;
    // The workspace is taken out of the vector before it is destroyed, so code run by its
    // destructor sees a list without it. Closing the gap leaves later workspaces with stale
    // indices until they are renumbered, as refreshWorkspaceMetadata does.
    std::unique_ptr<Workspace> owned = std::move(workspaces[index]);
    workspaces.erase(workspaces.begin() + static_cast<long>(index));
    owned.reset();
    server.scheduleIpcWorkspacesEvent();
}

// Settings are chosen in a fixed order: a transferred workspace keeps its own if the caller allows
// it, a displaced one uses the layout derived from its displacement record, and the rest follow
// the rules for their name and position. Only refreshLayouts passes false, so there a transferred
// workspace gives up the settings it brought.
ResolvedLayoutConfig WorkspaceGroup::workspaceLayout(const Workspace& workspace, size_t index,
                                                     bool keepTransferred) const {
    if (keepTransferred && workspace.transferred) return workspace.config;
    if (workspace.displaced) return displacedWorkspaceLayout(*workspace.displaced);
    return layoutForSlot(workspace.name, workspace.declared, index);
}

void WorkspaceGroup::activate(Workspace* workspace, bool animate) {
    if (!workspace || workspace->group != this || workspace == active) return;
    restoreLaunchWorkspace(*workspace);
    // The pointer stays where a client holds it: a workspace shown on another
    // output, as when an output arrives, leaves that client shown. A choice
    // of the user's lets it go (select); a window that leaves the screen
    // loses its hold at the pointer's next motion.
    slideFinish();
    const auto& animation = config().animation;
    // Behind an open overview, whose strip shows the switch, it is made at once.
    const bool overviewOpen = server.overview && server.overview->isOpen();
    // Without an active workspace there is nothing to slide away from. If no slide geometry is
    // available either, control falls through to the immediate switch below.
    if (animate && active && animation.enabled && animation.workspaces.enabled && !server.locked && !overviewOpen)
        if (const std::optional<SlideGeometry> geometry = slideGeometry()) {
            // The workspace comes in from the side it lies on, neighbour or not.
            const int direction = active->index < workspace->index ? 1 : -1;
            (direction > 0 ? slideState.nextSide : slideState.previousSide) = workspace;
            startSlide(*geometry, 0.0);
            active->beginSwitchTransition();
            workspace->beginSwitchTransition();
            slideApply(0);
            // The workspace becomes active here, as at the end of a swipe.
            slideSettle(direction, 0);
            // Reconciliation is left to tickAnimations at the end of the slide, so the workspaces
            // on screen are not renumbered or removed in mid-motion.
            return;
        }
    makeActive(*workspace);
    kLog.debug("activate workspace {} on {}", workspace->name, outputIdentityName(output));
    // The overview's strip sets off towards the workspace before the
    // reconciliation renumbers the workspaces under it.
    if (server.overview) server.overview->onWorkspaceActivated(this);
    reconcileDynamic();
}

// The old workspace is switched off before the new one is switched on, and becomes previous only
// if there was one.
void WorkspaceGroup::makeActive(Workspace& workspace) {
    if (active) {
        previous = active;
        active->setActive(false);
    }
    active = &workspace;
    workspace.setActive(true);
}

void WorkspaceGroup::select(Workspace* workspace) {
    if (!workspace || workspace->group != this) return;
    Workspace* target = workspace;
    // With back_and_forth on, choosing the workspace already shown goes back to the last one: on 2
    // after coming from 1, selecting 2 again shows 1.
    if (workspace == active && config().workspaces.back_and_forth && previous && previous != active) target = previous;
    activate(target, true);
    // Also when the workspace was shown already: the choice lets the
    // pointer go.
    if (server.cursor) server.cursor->clearConstraint();
    server.focusManager->refocus(&output);
}

void WorkspaceGroup::deactivate(Workspace* workspace) {
    if (!workspace || workspace != active) return;
    Workspace* replacement = workspaceAt(0);
    // The first workspace takes over, or the second when the first is the one being left. A lone
    // workspace has no replacement, and the output is then left with no active workspace.
    if (replacement == workspace) replacement = workspaceAt(1);
    if (replacement) {
        activate(replacement, false);
    } else {
        workspace->setActive(false);
        active = nullptr;
    }
    if (server.cursor) server.cursor->clearConstraint();
    server.focusManager->refocus(&output);
}

void WorkspaceGroup::flushArrange() {
    for (size_t i = 0; i < workspaces.size(); ++i) workspaces[i]->flushArrange();
}

void WorkspaceGroup::refreshLayouts() {
    for (const auto& workspace : workspaces) {
        // Drops a layout mode set on the workspace itself, so the configured mode applies again.
        // The metadata refresh and workspace moves keep such an override instead.
        workspace->modeOverridden = false;
        ResolvedLayoutConfig settings = workspaceLayout(*workspace, workspace->index, false);
        // Unchanged settings arrange nothing: the tab bars take up the
        // appearance they are drawn with (labels, overflow) here.
        if (settings == workspace->config)
            workspace->tabPresenter->sync();
        else
            workspace->applyLayoutConfig(std::move(settings));
    }
}

bool WorkspaceGroup::moveActiveWorkspace(int step) {
    if (!active || workspaces.size() < 2 || step == 0 || !output.wlrOutput) return false;
    // Signed arithmetic lets a step off the front show up as a negative number: from 0 with step
    // -1 gives -1, which the range check rejects.
    const long long from = static_cast<long long>(active->index);
    const long long to = from + step;
    if (to < 0 || to >= static_cast<long long>(workspaces.size())) return false;
    if (dynamic) {
        // The empty sentinels keep their places.
        const Workspace& first = *workspaces.front();
        const Workspace& last = *workspaces.back();
        if (step < 1 && to == 0 && config().workspaces.empty_above && !first.declared && !first.occupied())
            return false;
        if (step > 0 && to == static_cast<long long>(workspaces.size()) - 1 && !last.declared && !last.occupied())
            return false;
    }
    // A switch under way ends before the workspaces change places.
    slideFinish();
    // The two workspaces trade places and those between stay put: step 2 from index 0 swaps 0 and
    // 2 and leaves 1 alone.
    std::swap(workspaces[static_cast<size_t>(from)], workspaces[static_cast<size_t>(to)]);
    if (dynamic) {
        // On a dynamic output the reconciliation takes over after the swap, so the renumbering
        // below serves fixed outputs only.
        reconcileDynamic();
        return true;
    }
    for (long long position : {from, to}) {
        Workspace& moved = *workspaces[static_cast<size_t>(position)];
        const size_t index = static_cast<size_t>(position);
        // Declared names travel with their workspace, while unnamed ones take the number of their
        // new place: an unnamed workspace "2" moved to index 2 becomes "3".
        std::string name = moved.declared ? moved.name : std::to_string(index + 1);
        ResolvedLayoutConfig settings = workspaceLayout(moved, index, true);
        // The override is put into the settings before they are compared, otherwise the move would
        // undo a mode set on this workspace.
        if (moved.modeOverridden) settings.mode = moved.modeOverride;
        if (!(settings == moved.config)) moved.applyLayoutConfig(std::move(settings));
        moved.rename(std::move(name), index, moved.declared);
    }
    // An open overview shows the workspaces in their new order.
    if (server.overview) server.overview->onWorkspaceInventoryChanged(this);
    return true;
}

// Brings names, indices and layouts back in line with vector positions after the list has changed.
// If the second of three unnamed workspaces is gone, the one at index 1 still says "3" with index
// 2 and becomes "2" with index 1. Layouts are applied and names changed only where they differ,
// which spares untouched workspaces a new arrangement.
void WorkspaceGroup::refreshWorkspaceMetadata() {
    for (size_t i = 0; i < workspaces.size(); ++i) {
        Workspace& workspace = *workspaces[i];
        std::string name = workspace.declared ? workspace.name : std::to_string(i + 1);
        ResolvedLayoutConfig settings = workspaceLayout(workspace, i, true);
        if (workspace.modeOverridden) settings.mode = workspace.modeOverride;
        if (!(settings == workspace.config)) workspace.applyLayoutConfig(std::move(settings));
        if (name != workspace.name || i != workspace.index) workspace.rename(std::move(name), i, workspace.declared);
    }
    // The previous workspace must differ from the active one, or going back would lead nowhere.
    if (previous == active) previous = nullptr;
    if (server.overview) server.overview->onWorkspaceInventoryChanged(this);
}

} // namespace halvoren
