// A window's commits, its membership of a workspace, its keyboard focus
// plumbing, and the watches on its surfaces that keep its content type.

#include <algorithm>
#include <memory>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_seat.h>
#include <wlr/types/wlr_subcompositor.h>
#include <wlr/types/wlr_xdg_shell.h>
}

#include "input/seat.hpp"
#include "output/output.hpp"
#include "overview/overview.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/layer_surface.hpp"
#include "view/view.hpp"
#include "view/view_rules.hpp"
#include "workspace/displaced_workspace.hpp"
#include "workspace/rule_workspace_lookups.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {

struct View::SurfaceWatch {
    View* view = nullptr;
    wlr_surface* surface = nullptr;
    wlr_subsurface* subsurface = nullptr;
    uint8_t contentType = 0;
    Listener commit;
    Listener newSubsurface;
    Listener subsurfaceDestroy;
    Listener destroy;

    void handleCommit() { view->syncContentType(surface); }
    void handleNewSubsurface(void* data) {
        auto* sub = static_cast<wlr_subsurface*>(data);
        view->watchViewSurfaceTree(sub->surface, sub);
        view->syncContentType(nullptr);
    }
    void handleSubsurfaceDestroy() {
        subsurface = nullptr;
        subsurfaceDestroy.disconnect();
        view->syncContentType(nullptr);
    }
    void handleDestroy() { view->removeWatch(this); }
};

// First configure and commits ------------------------------------------------

void View::handleCommit(bool initial) {
    syncSurfaceTreeOffset();
    // Single-window captures show the window geometry, not the client's
    // shadows (the surfaces' tree is the first child; menus follow it).
    if (toplevel && captureSurfaceTree && !wl_list_empty(&captureSurfaceTree->children)) {
        wlr_scene_node* surfaces = wl_container_of(captureSurfaceTree->children.next, surfaces, link);
        const wlr_box geometry = geometryBox();
        wlr_scene_subsurface_tree_set_clip(surfaces, &geometry);
    }
    syncXwaylandShape();
    if (initial || openingConfigurePending()) firstConfigure();
    perCommitRefresh();
    // A window that leaves fullscreen gives the keyboard back to a launcher
    // that holds it exclusively.
    const bool leftFullscreen = fullscreenMemory_.noteCommit(currentFullscreen());
    if (leftFullscreen && mapped)
        if (LayerSurface* layer = server.focusManager->exclusiveKeyboardLayer()) layer->focus();
}

void View::perCommitRefresh() {
    // The size committed is placed against the edges a resize keeps, before
    // the answer to the last size asked ends the resize's anchor.
    if (floating_.resizeEdges()) anchorFloatingResize();
    if (toplevel && toplevel->base->initialized)
        floating_.retireSizeRequestIfSettled(toplevel->base->current.configure_serial);
    else if (xwaylandSurface)
        retireFloatingSizeRequest();
    settleTiledSizeRequest();
    if (mapped && !tiled && !scheduledFullscreen()) {
        adoptFloatingClientSize();
        if (!sizePresentationActive()) syncFloatingSurfaceClip();
    }
    settleClientMaximizeGate();
    if (mapped && onActiveWorkspace_) {
        if (workspace && (workspace->active || !tiled))
            workspace->syncViewPresentation(this);
        else if (!workspace && inScratchpad_)
            syncOwnedPresentation();
    }
    updateForeignState();
    // A committed fullscreen change may change the output's HDR wish.
    if (Output* output = mapped ? currentOutput() : nullptr) output->updateHdr();
    // An X11 client hears of the geometry its commit left it in.
    if (xwaylandSurface && mapped) syncXwaylandConfigure();
    const wlr_box content = committedContentBox();
    if (content.width != committedContentSize.first || content.height != committedContentSize.second) {
        committedContentSize = {content.width, content.height};
        if (mapped) {
            if (!presentedScaled_) updateBorderGeometry();
            announce(StateChange::Listed);
            // A tiled window that took its width from its content keeps the
            // layout in step with what it finally chose.
            if (workspace) workspace->markArrange(true);
            // Dialogs stay centred over a parent that changed size, or
            // over which they changed size.
            layoutAttachments();
            if (attachParent) attachParent->layoutAttachments();
        }
    }
    if (mapped) updateSurfaceEffects();
}

// Workspace membership -------------------------------------------------------

void View::setWorkspace(Workspace* target, bool attach, LayoutAttachOrigin origin) {
    Output* oldOutput = workspace ? &workspace->group->output : nullptr;
    Workspace* old = workspace;
    if (!target) {
        if (!workspace) return;
        clearRegionState();
        workspace = nullptr;
        old->removeView(this, true);
        if (pinned()) setSceneParent(server.pinnedTree);
        setSlidingWithWorkspace(false);
        setOnActiveWorkspace(true);
    } else {
        if (inScratchpad_) return;
        if (pinned() && !target->active && target->group->active && target->group->active->active)
            target = target->group->active;
        // A window that arrives on a stand-in belongs where the stand-in's
        // workspace was.
        if (!pinned() && !displacedHome_ && target->displaced) {
            displacedHome_ = std::make_shared<const DisplacedHome>(target->displaced);
            server.scheduleDisplacedViewRestore();
        }
        if (target == workspace) return;
        // Halves and quarters are a stacking workspace's.
        if (target->mode != LayoutMode::Stacking) clearRegionState();
        // On another output, before the new workspace's layout may take the
        // window in with its maximize.
        if (old && oldOutput != &target->group->output) carrySavedBoxes(old->usableArea(), target->usableArea());
        // The old workspace may go away with its last window; its output stays.
        if (old) {
            workspace = nullptr;
            old->removeView(this, old->group != target->group);
        }
        workspace = target;
        target->addView(this, attach, origin, true);
    }
    notifyOutputScale();
    if (!mapped) return;
    // A floating arrival takes the place its rules left pending.
    if (!tiled && workspace && pendingFloatingPlacement()) applyPendingFloatingPlacement();
    if (workspace)
        enterForeignOutput();
    else
        leaveForeignOutput();
    syncMinimizeEligibility();
    refreshAloneRuleStates(server, old);
    if (workspace) refreshAloneRuleStates(server, workspace);
    // The window's old and new outputs decide variable refresh and HDR again.
    for (Output* output : {oldOutput, workspace ? &workspace->group->output : nullptr}) {
        if (!output) continue;
        output->updateVrr();
        output->updateHdr();
    }
    // The control socket and an open overview hear of the move once; an
    // unmapped window is in neither.
    announce(StateChange::Workspace);
}

bool View::attachToAvailableWorkspace(const ResolvedWindowRule& rule, LayoutAttachOrigin origin) {
    WorkspaceGroup* group =
        windowRuleWorkspaceGroup(server, rule.defaultOutput, rule.defaultWorkspace, activeGroup(server));
    Workspace* target = windowRuleWorkspace(server, group, rule.defaultOutput, rule.defaultWorkspace);
    if (!target) return false;
    setWorkspace(target, false, origin);
    if (workspace != target) return false;
    workspace->layoutAttach(this, rule.defaultScrollingExtent, rule.defaultScrollingExtentPx, origin);
    return true;
}

void View::moveToWorkspace(Workspace* target, bool attach, LayoutAttachOrigin origin) {
    // Moved on purpose: the window no longer waits to go home.
    const bool hadHome = displacedHome_ != nullptr;
    displacedHome_.reset();
    setWorkspace(target, attach, origin);
    if (hadHome) server.scheduleDisplacedViewRestore();
}

void View::rewriteDisplacedHome(const std::function<void(DisplacedHome&)>& change) {
    if (!displacedHome_) return;
    auto home = std::make_shared<DisplacedHome>(*displacedHome_);
    change(*home);
    displacedHome_ = std::move(home);
}

void View::returnFromDisplacement(Workspace& target, bool namedColumnWaiting) {
    setWorkspace(&target, false);
    opening_.restoreNamedColumnWait(namedColumnWaiting);
}

void View::noteWorkspaceTransferred() {
    if (mapped) announce(StateChange::Workspace);
}

void View::detachWorkspace() {
    workspace = nullptr;
    if (!mapBegun_ && launchPlacementActive_) clearLaunchPlacement(LaunchOutcome::Abandoned);
    // Its opening inset belonged to the workspace it was shown on.
    openingScale = 1.0;
    openingOffset = 0;
    setSlidingWithWorkspace(false);
    setOnActiveWorkspace(true);
}

// Focus ----------------------------------------------------------------------

void View::applySeatFocus(SeatFocus focus) {
    const auto [giveKeyboard, raise] = focus;
    if (!placeShown() || !acceptsKeyboardFocus()) return;
    server.focusManager->deactivateViews(this);
    if (raise) raiseToTop();
    if (!scheduledActivated())
        setActivatedState(true);
    else
        reclaimXwaylandFocus();
    setBorderFocused(true);
    setForeignActivated(true);
    wlr_surface* surface = rootSurface();
    if (!giveKeyboard || !surface || server.seatFocusedSurface() == surface) return;
    // A menu's grab would keep the keyboard from the window; a drag holds it
    // until it drops.
    if (wlr_seat* seat = server.seat ? server.seat->wlrSeat : nullptr;
        seat && !seat->drag && wlr_seat_keyboard_has_grab(seat))
        wlr_seat_keyboard_end_grab(seat);
    server.notifyKeyboardEnter(surface, KeyboardGrab::ThroughGrab);
}

// Surface watches ------------------------------------------------------------

void View::watchViewSurface(wlr_surface* surface, wlr_subsurface* subsurface) {
    if (!surface) return;
    for (SurfaceWatch* watch : surfaceWatches_) {
        if (watch->surface != surface) continue;
        if (!watch->subsurface && subsurface) {
            watch->subsurface = subsurface;
            watch->subsurfaceDestroy.connect<&SurfaceWatch::handleSubsurfaceDestroy>(&subsurface->events.destroy,
                                                                                     watch);
        }
        return;
    }
    auto* watch = new SurfaceWatch;
    watch->view = this;
    watch->surface = surface;
    watch->subsurface = subsurface;
    watch->contentType = static_cast<uint8_t>(server.surfaceContentType(surface));
    watch->commit.connect<&SurfaceWatch::handleCommit>(&surface->events.commit, watch);
    watch->newSubsurface.connect<&SurfaceWatch::handleNewSubsurface>(&surface->events.new_subsurface, watch);
    if (subsurface)
        watch->subsurfaceDestroy.connect<&SurfaceWatch::handleSubsurfaceDestroy>(&subsurface->events.destroy, watch);
    watch->destroy.connect<&SurfaceWatch::handleDestroy>(&surface->events.destroy, watch);
    surfaceWatches_.push_back(watch);
}

void View::watchViewSurfaceTree(wlr_surface* surface, wlr_subsurface* subsurface) {
    if (!surface) return;
    watchViewSurface(surface, subsurface);
    wlr_subsurface* child;
    wl_list_for_each(child, &surface->current.subsurfaces_below, current.link)
        watchViewSurfaceTree(child->surface, child);
    wl_list_for_each(child, &surface->current.subsurfaces_above, current.link)
        watchViewSurfaceTree(child->surface, child);
}

void View::removeWatch(SurfaceWatch* watch) {
    std::erase(surfaceWatches_, watch);
    delete watch;
}

void View::clearViewSurfaceWatches() {
    while (!surfaceWatches_.empty()) removeWatch(surfaceWatches_.back());
}

void View::syncContentType(wlr_surface* changed) {
    if (changed) {
        for (SurfaceWatch* watch : surfaceWatches_)
            if (watch->surface == changed)
                watch->contentType = static_cast<uint8_t>(server.surfaceContentType(changed));
    }
    struct Walk {
        View* view;
        uint8_t result;
    } walk{this, 0};
    if (wlr_surface* root = rootSurface()) {
        wlr_surface_for_each_surface(
            root,
            [](wlr_surface* surface, int, int, void* data) {
                auto* walk = static_cast<Walk*>(data);
                for (SurfaceWatch* watch : walk->view->surfaceWatches_) {
                    if (watch->surface != surface) continue;
                    const uint8_t type = watch->contentType;
                    if (type >= 1 && type <= 3 && (walk->result < 1 || walk->result > 3 || walk->result < type))
                        walk->result = type;
                }
            },
            &walk);
    }
    if (walk.result == contentType) return;
    contentType = walk.result;
    announce(StateChange::Listed);
    if (!mapped) return;
    // The first content type of a window that mapped without one may still
    // decide its opening rules; later ones only the dynamic rules.
    if (!rules->openingContentTypeSettled && contentType != 0) {
        rules->openingContentTypeSettled = true;
        rules->openingInputs.contentType = contentType;
        applyWindowRules();
    } else {
        applyDynamicRules(nullptr);
    }
}

} // namespace halvoren
