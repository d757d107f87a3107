// A window coming on screen: its opening rules resolved and recorded, its
// place decided by its opening plan (with its parent, on a workspace, in a
// scratchpad), its opening states applied, its launch settled, whether it
// takes the keyboard, and its opening begun.

#include <algorithm>
#include <array>
#include <optional>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_xdg_shell.h>
}

#include "config/config_store.hpp"
#include "config/rule_resolution.hpp"
#include "effects/view_effects.hpp"
#include "input/seat.hpp"
#include "input/toplevel_drag.hpp"
#include "output/output.hpp"
#include "overview/overview.hpp"
#include "scratchpad/scratchpad_manager.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/opening_plan.hpp"
#include "view/view.hpp"
#include "view/view_rules.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {

bool View::intoScratchpad(MapPlacement placed) {
    return placed == MapPlacement::Scratchpad || placed == MapPlacement::LaunchScratchpad;
}

void View::handleMap() {
    if (mapped) return;
    mapBegun_ = true;
    syncContentType(rootSurface());
    // An X11 window has no initial configure: its first one is sent now.
    if (xwaylandSurface) handleCommit(true);
    mapped = true;
    const std::pair<int32_t, int32_t> initialSize = opening_.takeInitialConfiguredSize();
    // Launch placement may have put the window on a workspace held back for it.
    if (workspace) workspace->group->restoreLaunchWorkspace(*workspace);
    // The effects are chosen afresh by the rules applied below.
    effects->resetSlots();
    tiledBox = {};
    announce(StateChange::Listed);
    server.scheduleIpcWorkspacesEvent();

    const ResolvedWindowRule opening = resolveOpeningOnMap();
    const OpeningPlan plan = planOpening(openingFacts(), opening);
    tiled = plan.tiled;
    // A modal dialog attaches to its parent before it is placed anywhere.
    reconcileAttachment();
    const MapPlacement placed = placeOnMap(opening, plan, initialSize);
    snapRuleOpacityOnMap(opening);
    applyStatesOnMap(opening, placed);
    const bool outOfSight = settleLaunchOnMap(plan, placed);
    updateForeignIdentity();
    updateForeignState();
    enterForeignOutput();
    focusOnOpening(intoScratchpad(placed), outOfSight);
    if (transientParent()) raiseToTop();
    beginOpeningOnMap(plan);
    announceMap(plan, placed);
}

// The opening rules are resolved once, from the identity and state the
// window maps with, and recorded with what they were resolved from.
ResolvedWindowRule View::resolveOpeningOnMap() {
    recordOpeningRuleInputs(looksTiled() && !passiveXwaylandUtility());
    const ResolvedWindowRule opening = resolveOpeningRules();
    rules->openingRuleHistory.clear();
    // Rules that match titles wait for the first title the mapped window
    // sets: a client often maps with a stand-in and names itself after.
    // Without them a window that maps without an app id waits for it.
    rules->openingIdentitySettled = !anyWindowRuleHasTitlePattern(config()) && appId();
    rules->openingContentTypeSettled = contentType != 0 || !anyWindowRuleHasContentTypeCondition(config());
    rules->openingRules = opening;
    opening_.setOpeningColumn(opening.defaultScrollingColumn, opening.defaultScrollingColumnOrder);
    opening_.setOpeningColumnDisplay(opening.defaultColumnDisplay);
    presentedBox.width = geometryBox().width;
    presentedBox.height = geometryBox().height;
    return opening;
}

// A window comes on screen at the opacity its opening rules give it,
// whatever it had when it last unmapped; the dynamic rules go on from there.
void View::snapRuleOpacityOnMap(const ResolvedWindowRule& opening) {
    if (!opening.opacity) return;
    const double value = std::clamp(*opening.opacity, 0.0, 1.0);
    opacity.snap(value);
    rules->appliedOpacity = value;
    setFadeAlpha(fadeAlpha);
}

// What the opening plan reads of the window.
OpeningFacts View::openingFacts() const {
    OpeningFacts facts;
    facts.launched = launchPlacementActive_;
    facts.launchScratchpad = launchScratchpad;
    facts.onWorkspace = workspace != nullptr;
    facts.launchWorkspace = launchWorkspace() != nullptr;
    facts.dragged =
        toplevel && server.seat && server.seat->toplevelDrag && server.seat->toplevelDrag->attached(toplevel);
    facts.passive = passiveXwaylandUtility();
    facts.looksTiled = looksTiled();
    return facts;
}

// The opening states, then the rules' states for a window placed the
// ordinary way, and the decorations they leave it.
void View::applyStatesOnMap(const ResolvedWindowRule& opening, MapPlacement placed) {
    applyOpeningStates();
    if (placed == MapPlacement::Workspace) {
        // The fullscreen its client asks for, as its first configure told
        // it; the maximize it asks for is honoured with the rules' modes. A
        // dialog follows its parent and a scratchpad member floats.
        if (requestedFullscreen()) setFullscreen(true, FullscreenExitLayout::Arrange);
        applyOpeningRuleStates(opening, false);
    } else if (intoScratchpad(placed)) {
        // A scratchpad member takes the rules' edge maximize and fullscreen
        // too, as its first configure told it; pinning and maximize are a
        // workspace window's.
        if (opening.defaultMaximizeToEdges == true) setMaximizedToEdges(true, Transition::Animated);
        if (opening.defaultFullscreen == true) setFullscreen(true);
    }
    if (!attachParent) settleOpeningAloneState();
    openingRuleSizeAsked_ = {0, 0};
    rules->openingRuleHistory.push_back(opening);
    syncMinimizeEligibility();
    showDecorations(!scheduledFullscreen() && !maximizedToEdges);
}

// The launch was honoured when the window landed where it was launched
// from; it is out of sight when that is not what the user now looks at.
// Either way the launch placement is over; the answer is whether the
// window opened out of sight.
bool View::settleLaunchOnMap(const OpeningPlan& plan, MapPlacement placed) {
    bool honoured = false;
    bool outOfSight = false;
    if (plan.followsLaunch) {
        const bool launchScratchpadPlaced = placed == MapPlacement::LaunchScratchpad;
        honoured = intoScratchpad(placed) ? launchScratchpadPlaced : workspace && workspace->id == launchWorkspaceId;
        Output* preferred = server.outputFromWlr(server.preferredOutput());
        if (honoured && launchScratchpadPlaced)
            outOfSight =
                !server.scratchpads || server.scratchpads->nameFor(this) != server.scratchpads->activeOn(preferred);
        else if (honoured)
            outOfSight = !preferred || !preferred->workspaceGroup || workspace != preferred->workspaceGroup->active;
    }
    if (launchPlacementActive_) clearLaunchPlacement(honoured ? LaunchOutcome::Honoured : LaunchOutcome::Abandoned);
    return outOfSight;
}

// A window a client's drag brings in shows at once under the pointer; a
// window its layout holds in a column opens where the layout puts it; one
// that maps where nobody looks keeps its fade and opens unseen.
void View::beginOpeningOnMap(const OpeningPlan& plan) {
    if (plan.dragged) {
        fade.snap(1.0);
        setFadeAlpha(1.0f);
    } else if (onActiveWorkspace_) {
        if (openingWouldWaitForLayout())
            deferTiledOpening();
        else
            beginOpening();
    }
    applyShownToScene();
}

// The rest of the compositor learns of the window: its output, its
// workspace, the dynamic and alone rules, a client's drag, the X11 client
// and the overview.
void View::announceMap(const OpeningPlan& plan, MapPlacement placed) {
    if (Output* output = currentOutput()) output->updateHdr();
    if (displacedHome_) server.scheduleDisplacedViewRestore();
    if (workspace) workspace->markArrange(true);
    applyDynamicRules(nullptr);
    syncMinimizeEligibility();
    updateSurfaceEffects();
    refreshAloneRuleStates(server, workspace);
    // A window a client's drag carries follows the pointer from now on.
    if (plan.dragged) server.seat->toplevelDrag->mapped(this, !intoScratchpad(placed) && plan.tiledByRule);
    // The X11 client learns where it was placed.
    if (xwaylandSurface) resyncXwaylandGeometry();
    if (server.overview) server.overview->onViewMapped(this);
    // A window placed before it mapped now occupies its workspace.
    if (workspace) workspace->group->reconcileDynamic();
}

// Where a mapping window goes: with its parent when it is attached, else on
// the workspace the plan names (by rule, where it already was or the one of
// its launch), then possibly into a scratchpad (by rule, with its parent, or
// the one it was launched from).
View::MapPlacement View::placeOnMap(const ResolvedWindowRule& rule, const OpeningPlan& plan,
                                    std::pair<int32_t, int32_t> initialSize) {
    if (attachParent) return MapPlacement::WithParent;
    const std::optional<double> extent = rule.defaultScrollingExtent;
    const std::optional<int> extentPx = rule.defaultScrollingExtentPx;
    auto onAvailable = [&] {
        if (!attachToAvailableWorkspace(rule, LayoutAttachOrigin::Mapped)) setOnActiveWorkspace(true);
    };
    switch (plan.workspace) {
    case OpeningWorkspace::ByRule:
        if (workspace) setWorkspace(nullptr, false);
        onAvailable();
        break;
    case OpeningWorkspace::Current:
        // Mapped again on the workspace it stayed a member of, perhaps
        // floating where it was tiled before.
        setSceneParent(homeTree());
        workspace->syncFloatingStack(this);
        workspace->layoutAttach(this, extent, extentPx, LayoutAttachOrigin::Mapped);
        break;
    case OpeningWorkspace::Launch:
        setWorkspace(launchWorkspace(), false, LayoutAttachOrigin::Mapped);
        if (workspace)
            workspace->layoutAttach(this, extent, extentPx, LayoutAttachOrigin::Mapped);
        else
            onAvailable();
        break;
    }

    Output* output = workspace ? &workspace->group->output : currentOutput();
    ScratchpadManager* scratchpads = server.scratchpads.get();
    ScratchpadManager::AutomaticAdmission admission;
    admission.homeOutput = output;
    admission.homeWorkspace = workspace;
    admission.refocusOutput = output;
    admission.tiled = plan.tiledByRule;
    admission.replaceHome = true;
    MapPlacement placed = MapPlacement::Workspace;
    if (plan.scratchpadFrom == OpeningScratchpad::Rule && scratchpads && scratchpads->hasScratchpad(plan.scratchpad) &&
        scratchpads->assignAutomatic(this, plan.scratchpad, output, admission)) {
        placed = MapPlacement::Scratchpad;
        // A window that is to be focused brings its scratchpad up.
        if (rule.defaultFocused == true) scratchpads->summon(plan.scratchpad, output, this);
    } else if (inheritScratchpadFromParent(plan.tiledByRule)) {
        placed = MapPlacement::Scratchpad;
    } else if (plan.scratchpadFrom == OpeningScratchpad::Launch && launchPlacementActive_ && scratchpads &&
               scratchpads->assignAutomatic(this, plan.scratchpad, output, admission)) {
        placed = MapPlacement::LaunchScratchpad;
    } else if (rule.defaultPinned == true) {
        setPinned(true, Focus::Keep);
    }

    const std::optional<FloatingAnchor> position = anchorOf(rule.defaultPosition);
    if (placed != MapPlacement::Workspace) {
        std::optional<std::array<int, 2>> size;
        if (!tiled && !scheduledFullscreen() && !scheduledMaximized()) size = requestOpeningRuleSize(rule, initialSize);
        placeInUsableArea(position, size);
        if (scratchpads) scratchpads->syncViewPresentation(this, false);
        return placed;
    }
    if (!tiled || !workspace || !workspace->holds(this)) {
        // Floating: centred in the usable area of its output (over its parent,
        // or cascaded on a stacking workspace); the rules' size and place
        // follow with the opening states.
        if (!positionTargetSet_) placeInUsableArea(std::nullopt, std::nullopt);
        if (workspace) {
            workspace->syncViewPresentation(this);
            workspace->exitFullscreenForIncomingView(this);
        }
    }
    openingRuleSizeAsked_ = initialSize;
    return placed;
}

// The floating size the rules give, asked for unless the first configure
// already did; the size asked for, if any.
std::optional<std::array<int, 2>> View::requestOpeningRuleSize(const ResolvedWindowRule& rule,
                                                               std::pair<int32_t, int32_t> initialSize) {
    const SizeHints hints = sizeHints();
    const wlr_box area = floatingUsableArea();
    const int32_t w = ruleFloatingExtent(rule.defaultFloatingWidthPx, rule.defaultFloatingWidth, area.width,
                                         hints.minWidth, hints.maxWidth);
    const int32_t h = ruleFloatingExtent(rule.defaultFloatingHeightPx, rule.defaultFloatingHeight, area.height,
                                         hints.minHeight, hints.maxHeight);
    const wlr_box geometry = geometryBox();
    const bool heightChanged = h > 0 && h != initialSize.second;
    std::array<int, 2> size{};
    if (w > 0 && w != initialSize.first)
        size = {w, heightChanged ? h : geometry.height};
    else if (heightChanged)
        size = {geometry.width, h};
    else
        return std::nullopt;
    requestFloatingSize(size[0], size[1]);
    return size;
}

// An activation that waited for the mapping decides between focus and the
// urgent mark; without one the window takes focus unless it opens behind a
// fullscreen window, on an inactive workspace or out of sight.
void View::focusOnOpening(bool scratchpadPath, bool outOfSight) {
    const DeferredActivation deferred = std::exchange(deferredActivation_, DeferredActivation::None);
    const bool activation = deferred != DeferredActivation::None;
    const bool trusted = deferred == DeferredActivation::Trusted;
    const ResolvedWindowRule& opening = rules->openingRules;
    const std::optional<bool> focusOnActivate = resolvedRules().focusOnActivate;
    const std::optional<bool> defaultFocused = resolvedRules().defaultFocused;
    const bool locked = server.locked;
    if (activation && focusOnActivate.value_or(trusted || config().general.focus_on_activate)) {
        if (scratchpadPath && !onActiveWorkspace_)
            setUrgent(true);
        else if (!locked && !outOfSight)
            server.focusManager->focusView(this, FocusReason::XdgActivation);
        else
            setUrgent(true);
        return;
    }
    if (activation && focusOnActivate == false && trusted) {
        setUrgent(true);
        return;
    }
    bool base = true;
    if (!scratchpadPath && !pinned() && !tiled && workspace && !openingParented() && !requestedFullscreen() &&
        !scheduledFullscreen() && opening.defaultFullscreen != true)
        base = !(workspace->focused && workspace->focused->scheduledFullscreen()) && !workspace->floatingLayerRaised();
    // Focusing a window that opens on a workspace in the background
    // switches that workspace in.
    const bool shown = !scratchpadPath || onActiveWorkspace_;
    if (defaultFocused.value_or(base) && !locked && !outOfSight && shown) {
        server.focusManager->focusView(this, FocusReason::Startup);
        return;
    }
    if (activation) setUrgent(true);
}

} // namespace halvoren
