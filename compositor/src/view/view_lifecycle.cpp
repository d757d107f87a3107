// A window's life: the first configure that predicts how it opens, mapping
// onto a workspace with focus, later commits, unmapping and the end of its
// role; and the watches on its surfaces that keep its content type.

#include <algorithm>
#include <optional>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_subcompositor.h>
#include <wlr/types/wlr_xdg_shell.h>
}

#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "config/rule_resolution.hpp"
#include "config/workspace_resolution.hpp"
#include "effects/effect_registry.hpp"
#include "effects/view_effects.hpp"
#include "input/seat.hpp"
#include "input/toplevel_drag.hpp"
#include "layout/layout.hpp"
#include "output/output.hpp"
#include "scratchpad/scratchpad_manager.hpp"
#include "scratchpad/scratchpad_rules.hpp"
#include "overview/overview.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/surface_effects.hpp"
#include "view/view.hpp"
#include "view/view_rules.hpp"
#include "workspace/displaced_workspace.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"
#include "workspace/rule_workspace_lookups.hpp"
#include "xwayland/outputs.hpp"
#include "xwayland/wlr_xwayland.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"view"};
constexpr uint32_t kAllEdges = WLR_EDGE_TOP | WLR_EDGE_BOTTOM | WLR_EDGE_LEFT | WLR_EDGE_RIGHT;

// The workspace a window opening now would land on: the active workspace of
// the preferred output's group.
Workspace* openingWorkspace(Server& server) { return activeWorkspace(server); }

void onWatchedSubsurfaceDestroy(wl_listener* listener, void* data);

} // namespace

struct View::SurfaceWatch {
    View* view = nullptr;
    wlr_surface* surface = nullptr;
    wlr_subsurface* subsurface = nullptr;
    uint8_t contentType = 0;
    wl_listener commit{};
    wl_listener newSubsurface{};
    wl_listener subsurfaceDestroy{};
    wl_listener destroy{};
};

namespace {

void onWatchedSubsurfaceDestroy(wl_listener* listener, void*) {
    View::SurfaceWatch* self = wl_container_of(listener, self, subsurfaceDestroy);
    self->subsurface = nullptr;
    removeListener(self->subsurfaceDestroy);
    self->view->syncContentType(nullptr);
}

} // namespace

// First configure and commits ------------------------------------------------

void View::handleCommit(bool initial) {
    syncXwaylandShape();
    if (initial || openingConfigurePending()) firstConfigure();
    perCommitRefresh();
}

void View::firstConfigure() {
    if (!toplevel && !xwaylandSurface) return;
    // A passive X11 utility window stays where its client put it.
    const bool passive = passiveXwaylandUtility();
    if (passive) {
        const XwaylandRegion region = xwaylandRegionAtSurface();
        setPosition(region.toLayoutX(xwaylandSurface->x), region.toLayoutY(xwaylandSurface->y));
    }
    // The rules this window would open with decide whether it floats, and
    // the workspace they or its launch name predicts its tile.
    const bool wasTiled = tiled;
    tiled = looksTiled() && !passive;
    recordOpeningRuleInputs();
    const ResolvedWindowRule rule = resolveOpeningRules();
    tiled = wasTiled;
    const bool floating = passive || !openingRulesTile(rule);
    Workspace* target = workspace ? workspace : launchWorkspace();
    if (!target && (rule.defaultOutput || rule.defaultWorkspace))
        target = windowRuleWorkspace(
            server, windowRuleWorkspaceGroup(server, rule.defaultOutput, rule.defaultWorkspace, activeGroup(server)),
            rule.defaultOutput, rule.defaultWorkspace);
    if (!target) target = openingWorkspace(server);
    // Without a workspace yet, the configuration's global layout predicts the placement.
    std::optional<ResolvedLayoutConfig> global;
    if (!target) global = resolveGlobalLayout(config());
    const LayoutMode mode = target ? target->mode : global->mode;
    const bool predictTiled = !floating && mode != LayoutMode::Stacking;

    if (!predictTiled) {
        setTiledState(config().appearance.prefer_no_csd ? kAllEdges : 0);
        // A floating size the rules give is asked for from the start.
        const Output* output = target ? &target->group.output : server.outputFromWlr(server.preferredOutput());
        const wlr_box area = output ? output->usableArea() : wlr_box{};
        const SizeHints hints = sizeHints();
        const int32_t width = ruleFloatingExtent(rule.defaultFloatingWidthPx, rule.defaultFloatingWidth, area.width,
                                                 hints.minWidth, hints.maxWidth);
        const int32_t height = ruleFloatingExtent(rule.defaultFloatingHeightPx, rule.defaultFloatingHeight,
                                                  area.height, hints.minHeight, hints.maxHeight);
        configureSize(width, height);
    } else {
        setTiledState(kAllEdges);
        LayoutSize size;
        std::optional<LayoutSize> inNamedColumn;
        if (target && rule.defaultScrollingColumn)
            inNamedColumn = target->initialNamedScrollingColumnSize(this, target->tiledArea(), *rule.defaultScrollingColumn,
                                                                    rule.defaultScrollingColumnOrder, false);
        if (inNamedColumn) {
            size = *inNamedColumn;
        } else if (target) {
            size = target->layout->initialSize(target->tiledArea(), false, std::nullopt, std::nullopt,
                                               target->focused);
        } else {
            std::unique_ptr<Layout> fresh = createLayout(global->mode);
            fresh->config = &*global;
            Output* output = server.outputFromWlr(server.preferredOutput());
            wlr_box area = output ? output->usableArea() : wlr_box{};
            size = fresh->initialSize(applyLayoutStruts(area, global->struts), false, std::nullopt, std::nullopt,
                                      nullptr);
        }
        const SizeHints hints = sizeHints();
        if (size.width > 0) {
            size.width = std::max(size.width, hints.minWidth);
            if (hints.maxWidth > 0) size.width = std::min(size.width, hints.maxWidth);
        }
        if (size.height > 0) {
            size.height = std::max(size.height, hints.minHeight);
            if (hints.maxHeight > 0) size.height = std::min(size.height, hints.maxHeight);
        }
        configureSize(size.width, size.height);
    }
    // The initial commit must be answered even when nothing changed.
    if (toplevel && toplevel->base->initialized) wlr_xdg_surface_schedule_configure(toplevel->base);
}

void View::perCommitRefresh() {
    syncSurfaceOrigin();
    if (toplevel && toplevel->base->initialized)
        floating.retireSizeRequestIfSettled(toplevel->base->current.configure_serial);
    else if (xwaylandSurface)
        retireFloatingSizeRequest();
    settleTiledSizeRequest();
    if (floatingResizeEdges) anchorFloatingResize();
    if (mapped && !tiled && !scheduledFullscreen()) {
        adoptFloatingClientSize();
        if (!sizePresentationActive()) syncFloatingSurfaceClip();
    }
    settleClientMaximizeGate();
    if (mapped && onActiveWorkspace) {
        if (workspace && (workspace->active || !tiled)) workspace->syncViewPresentation(this);
    }
    updateForeignState();
    // A committed fullscreen change may change the output's HDR wish.
    if (Output* output = mapped ? currentOutput() : nullptr) output->updateHdr();
    const wlr_box content = committedContentBox();
    if (content.width != committedContentSize.first || content.height != committedContentSize.second) {
        committedContentSize = {content.width, content.height};
        if (mapped) {
            if (!presentedScaled) updateBorderGeometry();
            server.scheduleIpcWindowsEvent();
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

// Mapping --------------------------------------------------------------------

void View::handleMap() {
    if (mapped) return;
    mapBegun = true;
    syncContentType(rootSurface());
    // An X11 window has no initial configure: its first one is sent now.
    if (xwaylandSurface) handleCommit(true);
    mapped = true;
    tiledBox = {};

    server.scheduleIpcWindowsEvent();
    server.scheduleIpcWorkspacesEvent();

    // The opening rules are resolved once, from the identity and state the
    // window maps with.
    tiled = looksTiled() && !passiveXwaylandUtility();
    recordOpeningRuleInputs();
    const ResolvedWindowRule opening = resolveOpeningRules();
    rules->openingRuleHistory.clear();
    rules->openingIdentitySettled = title() || (appId() && !anyWindowRuleHasTitlePattern(config()));
    tiled = openingRulesTile(opening);
    openingColumnName = opening.defaultScrollingColumn;
    openingColumnOrder = opening.defaultScrollingColumnOrder;
    openingColumnDisplay = opening.defaultColumnDisplay;
    presentedBox.width = geometryBox().width;
    presentedBox.height = geometryBox().height;

    // Placement: a window already on a workspace joins its layout, a
    // launched one the workspace of its launch, any other the active
    // workspace of the preferred output.
    // A rule naming an output or a workspace wins over both.
    const bool launched = launchPlacementActive;
    const std::optional<double> extent = opening.defaultScrollingExtent;
    const std::optional<int> extentPx = opening.defaultScrollingExtentPx;
    const bool placedByRule = placeByOpeningRules(opening);
    if (placedByRule) {
    } else if (workspace) {
        workspace->layoutAttach(this, extent, extentPx, LayoutAttachOrigin::Mapped);
    } else if (Workspace* target = launchWorkspace() ? launchWorkspace() : openingWorkspace(server)) {
        setWorkspace(target, false, LayoutAttachOrigin::Mapped);
        if (workspace) workspace->layoutAttach(this, extent, extentPx, LayoutAttachOrigin::Mapped);
    } else {
        setOnActiveWorkspace(true);
    }
    // A window placed before it mapped now occupies its workspace.
    if (workspace) workspace->group.reconcileDynamic();
    if (displacedHome) server.scheduleDisplacedViewRestore();

    if (!tiled || !workspace || !workspace->holds(this)) {
        // Floating: centred in the usable area of its output (over its parent,
        // or cascaded on a stacking workspace).
        if (!positionTargetSet) placeInUsableArea(std::nullopt, std::nullopt);
        if (workspace) workspace->syncViewPresentation(this);
    }
    applyOpeningStates();
    applyOpeningRuleStates(opening, false);
    rules->openingRules = opening;
    rules->openingRuleHistory.push_back(opening);
    syncMinimizeEligibility();
    showDecorations(!scheduledFullscreen() && !maximizedToEdges);
    // A window its layout holds in a column opens where the layout puts it.
    if (opensDeferred())
        deferTiledOpening();
    else
        beginOpening();
    updateForeignIdentity();
    enterForeignOutput();
    if (opening.defaultScratchpad) admitByWindowRule(server, *this, *opening.defaultScratchpad);

    // The launch was honoured when the window landed where it was launched
    // from; out of sight when that is not what the user now looks at.
    const bool honoured = launched && !placedByRule && workspace && workspace->id == launchWorkspaceId;
    const bool outOfSight = honoured && workspace != activeWorkspace(server);
    if (launched) clearLaunchPlacement(!honoured, !honoured);
    focusOnOpening(outOfSight);

    // Enabling the node brings the idle inhibitors up to date.
    if (onActiveWorkspace && rootTree && !openingDeferred)
        setNodeEnabled(true);
    else
        server.updateIdleInhibit();
    server.scheduleSuspensionSync();
    if (Output* output = currentOutput()) output->updateHdr();
    if (workspace) workspace->markArrange(true);
    applyDynamicRules(nullptr);
    updateSurfaceEffects();
    settleOpeningAloneState();
    refreshAloneRuleStates(server, workspace);
    // A window a client's drag carries follows the pointer from now on.
    if (server.seat && server.seat->toplevelDrag) server.seat->toplevelDrag->mapped(this, tiled);
    // The X11 client learns where it was placed.
    if (xwaylandSurface) resyncXwaylandGeometry();
    reconcileAttachment();
    joinParentScratchpad();
    if (server.overview) server.overview->onViewMapped(this);
}

// A child window that is not attached to its shell parent joins the parent's
// scratchpad while that scratchpad is shown.
void View::joinParentScratchpad() {
    View* parent = shellParent();
    if (!server.scratchpads || !mapped || inScratchpad || attachParent || !parent) return;
    const ScratchpadManager& scratchpads = *server.scratchpads;
    ScratchpadManager::AutomaticAdmission context;
    context.homeWorkspace = workspace;
    context.homeOutput = workspace ? &workspace->group.output : currentOutput();
    context.refocusOutput = scratchpads.outputFor(parent);
    context.tiled = tiled;
    context.replaceHome = true;
    server.scratchpads->assignFromParent(this, parent, context);
}

// An activation that waited for the mapping decides between focus and the
// urgent mark; without one the window takes focus unless it opens behind a
// fullscreen window, on an inactive workspace or out of sight.
void View::focusOnOpening(bool outOfSight) {
    const bool activation = deferredActivationPending;
    deferredActivationPending = false;
    const bool trusted = deferredActivationTrusted;
    const std::optional<bool> focusOnActivate = resolvedRules().focusOnActivate;
    const std::optional<bool> defaultFocused = resolvedRules().defaultFocused;
    const bool locked = server.locked;
    if (activation && focusOnActivate.value_or(trusted || config().general.focus_on_activate)) {
        if (!locked && !outOfSight)
            server.focusManager->focusView(this, FocusReason::XdgActivation);
        else
            setUrgent(true);
        return;
    }
    if (activation && focusOnActivate == false && trusted) {
        setUrgent(true);
        return;
    }
    const bool base = (tiled || pinned || !workspace || !workspace->focused ||
                       !workspace->focused->scheduledFullscreen()) &&
                      (!workspace || workspace->active);
    if (defaultFocused.value_or(base) && !locked && !outOfSight) {
        server.focusManager->focusView(this, FocusReason::Startup);
        return;
    }
    if (activation) setUrgent(true);
}

// Unmapping and destruction --------------------------------------------------

void View::handleUnmap(bool animate) {
    if (!mapped) return;
    if (server.overview) server.overview->onViewUnmapped(this, animate);
    const bool hadKeyboard = rootSurface() && server.seatFocusedSurface() == rootSurface();
    Workspace* from = workspace;
    Output* output = currentOutput();
    // A scratchpad member leaves it; focus goes back to that scratchpad's output.
    Output* scratchpadOutput = server.scratchpads ? server.scratchpads->outputFor(this) : nullptr;
    if (server.scratchpads) server.scratchpads->remove(this);
    // The open overview animates the window's card out instead.
    if (animate && !(server.overview && server.overview->isOpen())) beginCloseAnimation();
    // The next mapping starts without a running presentation.
    cancelOpening();
    positionX.snap(positionX.to);
    positionY.snap(positionY.to);
    opacity.snap(opacity.to);
    blurAmount.snap(0.0);
    layoutMotionActive = layoutMotionHeld = false;
    resetPresentedScale();
    if (blur) blur->hide();
    if (shadow) shadow->hide();

    mapped = false;
    releaseAttachments();
    if (attachParent) unlinkAttachment();
    if (maximizeAcceptSource) wl_event_source_remove(maximizeAcceptSource);
    maximizeAcceptSource = nullptr;
    positionTargetSet = false;
    tiledSizeRequest = {};
    tiledSizeRequestPending = false;
    committedContentSize = {0, 0};
    View* next = nullptr;
    if (workspace) {
        next = workspace->removeView(this, true);
        workspace = nullptr;
    }
    if (rootTree) {
        wlr_scene_node_set_enabled(&rootTree->node, false);
        setSceneParent(server.workspaceTree);
    }
    if (server.seat && server.seat->toplevelDrag) server.seat->toplevelDrag->unmapped(this);
    server.forgetView(this);
    dropChrome();
    leaveForeignOutput();
    effects->clear();
    if (EffectRegistry* registry = effectRegistry()) registry->prepare(server.renderer);
    foreignActivated = false;
    borderFocused = false;
    focusDim.snap(1.0);
    onActiveWorkspace = true;
    tiled = true;
    // The next mapping starts from a clean state.
    minimized = false;
    pinned = pinnedFromTiled = pinnedBeforeFullscreen = false;
    stackingFloat = refullscreenOnTile = false;
    floatingMaximized = maximizedToEdges = restoreEdgesAfterFullscreen = false;
    deferredUnfullscreen = acceptClientMaximize = pendingClientMaximize = false;
    maximizeRestore = fullscreenRestore = regionRestore = {};
    regionActive = false;
    regionBox = placedMaximizedBox = {};
    floating = {};
    savedColumnWidth.reset();
    savedColumnWidthPx.reset();
    pendingFloatingWidthPx.reset();
    pendingFloatingHeightPx.reset();
    pendingFloatingWidth.reset();
    pendingFloatingHeight.reset();
    pendingFloatingPosition.reset();
    awaitingMaximizeAck = compositorFullscreen = false;
    openingColumnName.reset();
    openingColumnOrder.reset();
    columnFounder = false;

    if (hadKeyboard) {
        server.notifyKeyboardClearFocus();
        if (next && next->mapped)
            server.focusManager->focusView(next, FocusReason::Startup);
        else
            server.focusManager->refocus(from ? output : scratchpadOutput);
    }
    rules->dynamicRuleState.reset();
    rules->aloneRules = {};
    rules->aloneRulesActive = false;
    rules->aloneEffect = AloneEffect::None;
    rules->openingAloneState = 0;
    refreshAloneRuleStates(server, from);
    server.updateIdleInhibit();
    server.scheduleSuspensionSync();
    if (output && !server.stopping) {
        output->forgetHdrView(this);
        output->updateVrr();
    }
    server.scheduleIpcWindowsEvent();
    server.scheduleIpcWorkspacesEvent();
    // Windows that share its home may wait for it no longer.
    if (displacedHome) server.scheduleDisplacedViewRestore();
}

void View::roleDestroyed() {
    if (mapped) handleUnmap(false);
    clearViewSurfaceWatches();
    removeRoleListeners();
    if (toplevel && toplevel->base && toplevel->base->data == surfaceTree) toplevel->base->data = nullptr;
    setXwaylandSurfaceData(nullptr);
    // The scene tree of the xdg surface goes with the surface; ours stays
    // until the registry drops the window.
    toplevel = nullptr;
    xwaylandSurface = nullptr;
    server.removeView(this);
}

// Workspace membership -------------------------------------------------------

void View::setWorkspace(Workspace* target, bool attach, LayoutAttachOrigin origin) {
    if (!target) {
        if (!workspace) return;
        Workspace* old = workspace;
        workspace = nullptr;
        old->removeView(this, true);
        if (pinned) setSceneParent(server.pinnedTree);
        setOnActiveWorkspace(true);
        notifyOutputScale();
        if (mapped) server.scheduleIpcWindowsEvent();
        return;
    }
    if (inScratchpad) return;
    if (pinned && !target->active && target->group.active && target->group.active->active)
        target = target->group.active;
    // A window that arrives on a stand-in belongs where the stand-in's
    // workspace was.
    if (!pinned && !displacedHome && target->displaced) {
        const DisplacedWorkspace& record = *target->displaced;
        auto home = std::make_shared<DisplacedHome>();
        home->outputName = record.originName;
        home->workspaceName = record.name;
        home->workspaceIndex = record.index;
        home->workspaceDeclared = record.declared;
        home->modeOverride = record.modeOverride;
        home->configGeneration = record.configGeneration;
        home->workspace = target->displaced;
        displacedHome = std::move(home);
        server.scheduleDisplacedViewRestore();
    }
    if (target == workspace) return;
    Workspace* old = workspace;
    // The old workspace may go away with its last window; its output stays.
    Output* oldOutput = old ? &old->group.output : nullptr;
    if (old) {
        workspace = nullptr;
        old->removeView(this, &old->group != &target->group);
    }
    workspace = target;
    target->addView(this, attach, origin, true);
    notifyOutputScale();
    if (mapped) {
        if (server.overview) server.overview->onViewWorkspaceChanged(this);
        enterForeignOutput();
        refreshAloneRuleStates(server, old);
        refreshAloneRuleStates(server, target);
        // The window's old and new outputs decide variable refresh and HDR again.
        for (Output* output : {oldOutput, &target->group.output}) {
            if (!output) continue;
            output->updateVrr();
            output->updateHdr();
        }
    }
    if (mapped) server.scheduleIpcWindowsEvent();
}

void View::moveToWorkspace(Workspace* target, bool attach, LayoutAttachOrigin origin) {
    // Moved on purpose: the window no longer waits to go home.
    const bool hadHome = displacedHome != nullptr;
    displacedHome.reset();
    setWorkspace(target, attach, origin);
    if (hadHome) server.scheduleDisplacedViewRestore();
}

void View::detachWorkspace() {
    workspace = nullptr;
    if (!mapBegun && launchPlacementActive) clearLaunchPlacement(true, true);
    setOnActiveWorkspace(true);
}

// Focus ----------------------------------------------------------------------

void View::applySeatFocus(bool giveKeyboard, bool raise) {
    if ((!onActiveWorkspace && !pinned) || !acceptsKeyboardFocus()) return;
    server.focusManager->deactivateViews(this);
    if (raise) raiseToTop();
    if (!scheduledActivated())
        setActivatedState(true);
    else
        reclaimXwaylandFocus();
    applyDeferredUnfullscreen();
    setBorderFocused(true);
    setForeignActivated(true);
    wlr_surface* surface = rootSurface();
    if (giveKeyboard && surface && server.seatFocusedSurface() != surface)
        server.notifyKeyboardEnter(surface, KeyboardGrab::ThroughGrab);
}

// Surface watches ------------------------------------------------------------

void View::watchViewSurface(wlr_surface* surface, wlr_subsurface* subsurface) {
    if (!surface) return;
    for (SurfaceWatch* watch : surfaceWatches_) {
        if (watch->surface != surface) continue;
        if (!watch->subsurface && subsurface) {
            watch->subsurface = subsurface;
            watch->subsurfaceDestroy.notify = onWatchedSubsurfaceDestroy;
            wl_signal_add(&subsurface->events.destroy, &watch->subsurfaceDestroy);
        }
        return;
    }
    auto* watch = new SurfaceWatch;
    watch->view = this;
    watch->surface = surface;
    watch->subsurface = subsurface;
    watch->contentType = static_cast<uint8_t>(server.surfaceContentType(surface));
    watch->commit.notify = [](wl_listener* listener, void*) {
        SurfaceWatch* self = wl_container_of(listener, self, commit);
        self->view->syncContentType(self->surface);
    };
    wl_signal_add(&surface->events.commit, &watch->commit);
    watch->newSubsurface.notify = [](wl_listener* listener, void* data) {
        SurfaceWatch* self = wl_container_of(listener, self, newSubsurface);
        auto* sub = static_cast<wlr_subsurface*>(data);
        self->view->watchViewSurfaceTree(sub->surface, sub);
        self->view->syncContentType(nullptr);
    };
    wl_signal_add(&surface->events.new_subsurface, &watch->newSubsurface);
    watch->subsurfaceDestroy.notify = onWatchedSubsurfaceDestroy;
    if (subsurface)
        wl_signal_add(&subsurface->events.destroy, &watch->subsurfaceDestroy);
    else
        wl_list_init(&watch->subsurfaceDestroy.link);
    watch->destroy.notify = [](wl_listener* listener, void*) {
        SurfaceWatch* self = wl_container_of(listener, self, destroy);
        self->view->removeWatch(self);
    };
    wl_signal_add(&surface->events.destroy, &watch->destroy);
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
    for (wl_listener* listener : {&watch->commit, &watch->newSubsurface, &watch->subsurfaceDestroy, &watch->destroy})
        removeListener(*listener);
    std::erase(surfaceWatches_, watch);
    delete watch;
}

void View::clearViewSurfaceWatches() {
    while (!surfaceWatches_.empty()) removeWatch(surfaceWatches_.back());
}

void View::syncContentType(wlr_surface* changed) {
    if (changed) {
        for (SurfaceWatch* watch : surfaceWatches_)
            if (watch->surface == changed) watch->contentType = static_cast<uint8_t>(server.surfaceContentType(changed));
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
    server.scheduleIpcWindowsEvent();
}

} // namespace halvoren
