// Fullscreen and maximize of a window: the transitions the actions, the
// mapping and the client's own requests go through, keeping the layout,
// the scene placement and the state told to the client in step.

#include <algorithm>
#include <cmath>

#include <pixman.h>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_alpha_modifier_v1.h>
#include <wlr/types/wlr_xdg_shell.h>
}

#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "layout/layout.hpp"
#include "layout/scrolling_layout.hpp"
#include "output/output.hpp"
#include "scratchpad/scratchpad_manager.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/layer_surface.hpp"
#include "view/surface_effects.hpp"
#include "view/view.hpp"
#include "view/view_rules.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"
#include "xwayland/wlr_xwayland.hpp"
#include "xwayland/xwayland.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"view"};
// How long a parked unfullscreen request of a deactivated window is honoured.
constexpr auto kDeferredUnfullscreenWindow = std::chrono::nanoseconds(750'000'000);

const char* appIdOr(const View& view) { return view.appId() ? view.appId() : "?"; }

// A layer surface on the window's output that holds the keyboard without
// taking keyboard focus any more (a launcher the window now covers) hands
// it to the window going fullscreen.
void takeKeyboardFromRefusingLayer(View& view) {
    Server& server = view.server;
    if (!view.reachable() || !server.focusManager) return;
    const LayerSurface* layer = LayerSurface::fromSurface(server.seatFocusedSurface());
    if (!layer || layer->output() != view.currentOutput() || layer->acceptsKeyboard()) return;
    server.focusManager->focusView(&view, FocusReason::Startup);
}

} // namespace

void View::reassertRoleState() {
    // X11 writes the state a client wishes for before the window manager
    // decides: the state the compositor keeps is written back.
    if (xwaylandSurface) {
        wlr_xwayland_surface_set_fullscreen(xwaylandSurface, x11ScheduledFullscreen_);
        wlr_xwayland_surface_set_maximized(xwaylandSurface, x11ScheduledMaximized_, x11ScheduledMaximized_);
        return;
    }
    if (toplevel && toplevel->base->initialized) wlr_xdg_surface_schedule_configure(toplevel->base);
}

// Fullscreen -----------------------------------------------------------------

wlr_box View::fullscreenArea() const {
    const Output* output = workspace ? &workspace->group->output : currentOutput();
    if (!output) output = server.outputFromWlr(server.preferredOutput());
    return output ? output->layoutBox() : wlr_box{};
}

wlr_box View::fullscreenLayoutBox() const {
    if (workspace) {
        const wlr_box box = workspace->fullscreenTargetBox(this);
        if (box.width > 0 && box.height > 0) return box;
    }
    return fullscreenArea();
}

bool View::fullscreenTile() const { return scheduledFullscreen() && tiled && workspace && workspace->holds(this); }

void View::applyFullscreenLayout() {
    if (!scheduledFullscreen()) return;
    // The output's size; the place moves along the strip with the column.
    const wlr_box target = fullscreenLayoutBox();
    if (target.width <= 0 || target.height <= 0) return;
    if (scheduledSize() != std::pair<int32_t, int32_t>{target.width, target.height})
        configureSize(target.width, target.height);
    // A tile shown at its fullscreen size whose column moved glides with the
    // strip to where the column puts it now; a tile still growing into
    // fullscreen or opening is placed there by its growth or its opening.
    const bool shownFullscreen = !sizeAnimating() && !openingActive() && presentedBox.width == target.width &&
                                 presentedBox.height == target.height;
    if (fullscreenTile() && shownFullscreen && positioned() &&
        (target.x != layoutTargetX() || target.y != layoutTargetY()))
        animateTo(target.x, target.y);
    // A tile gliding there with its column is shown on its way.
    wlr_box box = target;
    if (positionAnimating() && fullscreenTile()) {
        box.x = static_cast<int>(std::lround(positionX.current));
        box.y = static_cast<int>(std::lround(positionY.current));
    }
    // Opening: the inset of the opening style takes the box.
    if (openingActive()) {
        setLayoutTarget(target.x, target.y);
        placePresentedBox(openingInsetBox(box));
        syncFullscreenBackdrop({}, 0, 0);
        return;
    }
    // Growing from its tile: the size shown so far, centred on the box as a
    // window smaller than its output is, without the backdrop yet.
    if (tiled && sizeAnimating()) {
        const int width = std::clamp(static_cast<int>(std::lround(animatedWidth.current)), 1, box.width);
        const int height = std::clamp(static_cast<int>(std::lround(animatedHeight.current)), 1, box.height);
        setLayoutTarget(target.x, target.y);
        placePresentedBox({box.x + (box.width - width) / 2, box.y + (box.height - height) / 2, width, height});
        syncFullscreenBackdrop({}, 0, 0);
        return;
    }
    resetPresentedScale();
    // A window that stays smaller than its output is centred in it.
    const wlr_box geometry = geometryBox();
    const int offsetX = geometry.width > 0 ? (box.width - geometry.width) / 2 : 0;
    const int offsetY = geometry.height > 0 ? (box.height - geometry.height) / 2 : 0;
    setLayoutTarget(target.x, target.y);
    placeTreeAt(box.x + offsetX, box.y + offsetY);
    mirrorPooledShadow();
    presentedBox = box;
    syncFullscreenBackdrop(box, offsetX, offsetY);
    // Dialogs and their shade are centred over the box, not over the
    // window's own smaller content.
    syncModalShade();
    layoutAttachments();
}

bool View::fullscreenOpaque() const {
    // A shaped X11 window lets what lies behind it show outside its shape,
    // whatever the configuration says of fullscreen windows.
    if (xwaylandSurface && server.xwayland) {
        wlr_surface* surface = rootSurface();
        if (const pixman_region32_t* shape = surface ? server.xwayland->surfaceShape(surface) : nullptr) {
            pixman_box32_t whole{0, 0, surface->current.width, surface->current.height};
            if (pixman_region32_contains_rectangle(const_cast<pixman_region32_t*>(shape), &whole) != PIXMAN_REGION_IN)
                return false;
        }
    }
    if (config().appearance.opaque_fullscreen) return true;
    if (opacity.current < 1.0) return false;
    wlr_surface* surface = rootSurface();
    if (!surface) return true;
    if (const wlr_alpha_modifier_surface_v1_state* alpha = wlr_alpha_modifier_v1_get_surface_state(surface);
        alpha && alpha->multiplier < 1.0)
        return false;
    const wlr_box geometry = geometryBox();
    if (geometry.width <= 0 || geometry.height <= 0) return true;
    return !surfaceTransparent(surface, geometry);
}

// The backdrop covers the fullscreen area behind the window, placed in the
// window's tree so that it moves, hides and is captured with it.
void View::syncFullscreenBackdrop(const wlr_box& area, int offsetX, int offsetY) {
    if (!rootTree) return;
    const bool wanted = scheduledFullscreen() && area.width > 0 && area.height > 0 && fullscreenOpaque();
    if (!wanted) {
        if (fullscreenBackdrop) wlr_scene_node_set_enabled(&fullscreenBackdrop->node, false);
        return;
    }
    const Color color = config().colors.backdrop;
    if (!fullscreenBackdrop) {
        fullscreenBackdrop = wlr_scene_rect_create(rootTree, 0, 0, color.data());
        if (!fullscreenBackdrop) return;
        wlr_scene_rect_set_corner_radius(fullscreenBackdrop, 0);
    }
    const wlr_box geometry = geometryBox();
    stackBelowContent();
    wlr_scene_node_set_position(&fullscreenBackdrop->node, geometry.x - offsetX, geometry.y - offsetY);
    wlr_scene_rect_set_size(fullscreenBackdrop, area.width, area.height);
    wlr_scene_rect_set_color(fullscreenBackdrop, color.data());
    wlr_scene_node_set_enabled(&fullscreenBackdrop->node, true);
}

void View::setFullscreen(bool fullscreen, FullscreenExitLayout layout) {
    // The maximize to the edges it suspends or takes up again, the pin, the
    // floating box: one change, told once.
    const NoticeBatch batch(*this);
    fullscreenMemory_.dropDeferredUnfullscreen();
    const bool wasFullscreen = inFullscreen();
    const bool rehover =
        !fullscreen && mapped && onActiveWorkspace_ && wasFullscreen && config().input.focus.followsMouse;
    kLog.debug("set_fullscreen '{}' [{}] -> {} (tiled={}, ws_active={})", appIdOr(*this), static_cast<void*>(this),
               fullscreen, tiled, workspace && workspace->active);
    // Fullscreen suspends a pin and takes it up again when it ends.
    bool pinChanged = false;
    if (fullscreen) {
        if (maximizedToEdges) {
            setMaximizedToEdges(false, Transition::Instant);
            fullscreenMemory_.setRestoreEdgesAfterFullscreen(true);
        }
        if (!tiled && !wasFullscreen) {
            const auto [w, h] = floatingSize();
            floating_.setFullscreenRestore({w > 0 && h > 0, layoutTargetX(), layoutTargetY(), w, h});
        }
        pinChanged = pinning_.pinned();
        if (pinChanged) unpinToFloating(Unpin::ForFullscreen);
        floating_.dropSizeRequest();
        // A resize under way (a maximize growing) ends where it is shown.
        cancelSizeAnimation();
        sendFullscreenState(true);
        if (workspace) workspace->syncFloatingStack(this);
        // Drawn at the opacity of a fullscreen window (opaque, as configured).
        setFadeAlpha(fadeAlpha);
        setSceneParent(homeTree());
        raiseToTop();
        // A tile is laid out by its workspace's arrangement, which lets it
        // grow from where it is shown now. Any other window goes to the
        // output's corner, where a glide under way ends.
        if (!tiled || !workspace || !workspace->holds(this)) {
            applyFullscreenLayout();
            cancelPositionAnimation();
        }
        if (workspace) {
            workspace->snapVisible(this);
            workspace->arrange(true);
        }
    } else {
        const bool restore = !tiled && floating_.fullscreenRestore().valid;
        fullscreenMemory_.setCompositorFullscreen(false);
        fullscreenMemory_.setRefullscreenOnTile(false);
        sendFullscreenState(false);
        syncFullscreenBackdrop({}, 0, 0);
        if (workspace) workspace->syncFloatingStack(this);
        // Drawn at the opacity of its rules again.
        setFadeAlpha(fadeAlpha);
        setSceneParent(homeTree());
        if (!tiled && workspace)
            workspace->restackFloatingViews();
        else
            raiseToTop();
        if (restore) {
            // Back to the former box, travelling there.
            const RestoreBox& back = floating_.fullscreenRestore();
            requestFloatingSize(back.width, back.height);
            // The client still draws the output's size until it answers:
            // the size travels back from there all the same.
            beginResizeAnimation(back.width, back.height, true);
            animateTo(back.x, back.y);
        } else if (tiled) {
            floating_.forgetFullscreenRestore();
        }
        const bool arrangeNow = layout == FullscreenExitLayout::Arrange;
        if (fullscreenMemory_.takeRestoreEdgesAfterFullscreen()) {
            if (arrangeNow) {
                setMaximizedToEdges(true, Transition::Animated);
                if (tiled && workspace) {
                    workspace->snapVisible(this);
                    workspace->arrange(true);
                }
            } else if (tiled && workspace) {
                workspace->markArrange(true);
            }
        } else if (tiled && workspace) {
            if (arrangeNow) {
                workspace->snapVisible(this);
                workspace->arrange(true);
            } else {
                workspace->markArrange(true);
            }
        } else if (!restore) {
            placeInUsableArea(std::nullopt, std::nullopt);
        }
        pinChanged = pinning_.takeSuspendedPin();
        if (pinChanged) applyPinnedState();
        if (workspace && !tiled) workspace->syncViewPresentation(this);
    }
    if (Output* output = workspace ? &workspace->group->output : nullptr) {
        output->markDirty(ArrangeWorkspaces);
        output->updateVrr();
        output->updateHdr();
    }
    if (fullscreen) takeKeyboardFromRefusingLayer(*this);
    // A scratchpad member goes back into its scratchpad's presentation.
    if (inScratchpad_ && server.scratchpads) server.scratchpads->restorePresentation(this);
    if (rehover && server.cursor) server.cursor->hoverFocusStale = true;
    // A pin suspended or taken up again is the change an open overview
    // hears of too (the window gets a card among those of its workspace
    // while it is fullscreen, and loses it when pinned again); otherwise it
    // hears of the fullscreen change, which lays its cards and their labels
    // out again. The windows event follows either kind.
    // Fullscreen suspends a pin and a maximize to the edges: rules on those
    // states follow at once.
    if (pinChanged) {
        settlePinChange();
    } else {
        refreshStateRuleEffects();
        announce(StateChange::Fullscreen);
    }
}

void View::toggleFullscreen() {
    if (!roleInitialized()) return;
    // An X11 client could leave a fullscreen it never asked for at once.
    fullscreenMemory_.setCompositorFullscreen(xwaylandSurface && !scheduledFullscreen());
    setFullscreen(!scheduledFullscreen(), FullscreenExitLayout::Arrange);
}

void View::handleRequestFullscreen() {
    if (!roleInitialized()) return;
    const bool requested = requestedFullscreen();
    kLog.debug("request_fullscreen '{}' [{}]: {}", appIdOr(*this), static_cast<void*>(this), requested);
    // An attached dialog follows its parent.
    if (attachParent) {
        reassertRoleState();
        return;
    }
    if (!mapped) {
        // Asked before the first buffer, the wish is answered as a first
        // configure answers a new window that asks for it: with the state
        // and size it will open in, which the mapping applies.
        if (requested && !scheduledFullscreen() && toplevel) {
            handleCommit(true);
            return;
        }
        reassertRoleState();
        return;
    }
    if (requested) {
        fullscreenMemory_.dropDeferredUnfullscreen();
        if (!scheduledFullscreen()) {
            setFullscreen(true, FullscreenExitLayout::Arrange);
            return;
        }
    } else if (scheduledFullscreen() && fullscreenMemory_.compositorFullscreen()) {
        kLog.debug("request_fullscreen denied for compositor-owned X11 '{}'", appIdOr(*this));
    } else if (scheduledFullscreen() && scheduledActivated()) {
        setFullscreen(false, FullscreenExitLayout::Arrange);
        return;
    } else if (scheduledFullscreen()) {
        fullscreenMemory_.deferUnfullscreen(std::chrono::steady_clock::now());
        kLog.debug("request_fullscreen parked for deactivated '{}'", appIdOr(*this));
    } else {
        fullscreenMemory_.dropDeferredUnfullscreen();
    }
    reassertRoleState();
}

void View::applyDeferredUnfullscreen() {
    const auto waited = fullscreenMemory_.takeDeferredUnfullscreen(std::chrono::steady_clock::now());
    if (!waited) return;
    if (*waited > kDeferredUnfullscreenWindow || !roleInitialized() || !inFullscreen()) return;
    kLog.debug("deferred unfullscreen applied on activation for '{}'", appIdOr(*this));
    setFullscreen(false, FullscreenExitLayout::Arrange);
}

// Maximize -------------------------------------------------------------------

// The client hears of the maximize through setMaximizedState, which tells
// of it; the end of a maximize to the edges on the way is told with it.
void View::setMaximized(bool maximized, Transition transition) {
    const NoticeBatch batch(*this);
    const bool animate = transition == Transition::Animated;
    if (tiled && workspace) {
        floating_.setFloatingMaximized(false);
        if (maximizedToEdges) setMaximizedToEdges(false, Transition::Animated);
        const int column = workspace->layout->columnOf(this);
        // A fullscreen tile's column fills the strip: its maximize is the
        // full width the column keeps beneath, for when fullscreen ends.
        const ScrollingLayout* strip = scheduledFullscreen() ? workspace->scrollingLayout() : nullptr;
        const bool fullWidth = strip ? strip->fullWidthToggled(column) : workspace->layout->isFullWidth(column);
        if (column >= 0 && fullWidth != maximized) workspace->layout->toggleFullWidth(column);
        setMaximizedState(maximized);
        workspace->reevaluateFocusedColumn();
        workspace->markArrange(animate);
        return;
    }
    floating_.setFloatingMaximized(maximized);
    // A window on no workspace moves only when a shown scratchpad holds it.
    const bool animated = animate && (workspace || (inScratchpad_ && onActiveWorkspace_));
    if (!animated) cancelSizeAnimation();
    if (!scheduledMaximized() && maximized) {
        floating_.dropSizeRequest();
        const auto [w, h] = floatingSize();
        floating_.setMaximizeRestore({w > 0 && h > 0, layoutTargetX(), layoutTargetY(), w, h});
        placeFloatingMaximized(floatingMaximizedBox(floatingUsableArea()), animated);
    } else if (maximized) {
        placeFloatingMaximized(floatingMaximizedBox(floatingUsableArea()), false);
    } else if (const RestoreBox& back = floating_.maximizeRestore(); back.valid) {
        requestFloatingSize(back.width, back.height);
        if (animated) {
            beginResizeAnimation(back.width, back.height, false);
            animateTo(back.x, back.y);
        } else {
            setPosition(back.x, back.y);
        }
        floating_.forgetMaximizeRestore();
    }
    setMaximizedState(maximized);
    if (!sizePresentationActive()) syncFloatingSurfaceClip();
    if (workspace) workspace->syncViewPresentation(this);
}

void View::placeFloatingMaximized(const wlr_box& box, bool animate) {
    if (box.width <= 0 || box.height <= 0) return;
    floating_.setPlacedMaximizedBox(box);
    configureSize(box.width, box.height);
    if (animate) {
        beginResizeAnimation(box.width, box.height, false);
        animateTo(box.x, box.y);
    } else {
        setPosition(box.x, box.y);
    }
}

void View::refitFloatingMaximized() {
    if (!mapped || tiled || !floating_.floatingMaximized() || !workspace || scheduledFullscreen()) return;
    if (server.cursor && server.cursor->isDraggingView(this)) return;
    const wlr_box box = floatingMaximizedBox(floatingUsableArea());
    if (wlr_box_equal(&box, &floating_.placedMaximizedBox())) return;
    placeFloatingMaximized(box, false);
    syncFloatingSurfaceClip();
}

void View::toggleMaximized() {
    setMaximized(tiled ? !scheduledMaximized() : !floating_.floatingMaximized(), Transition::Animated);
}

void View::toggleMaximizedToEdges() { setMaximizedToEdges(!maximizedToEdges, Transition::Animated); }

void View::setMaximizedToEdges(bool edges, Transition transition) {
    const bool animate = transition == Transition::Animated;
    if (!edges) fullscreenMemory_.setRestoreEdgesAfterFullscreen(false);
    if (!roleInitialized() || edges == maximizedToEdges) return;
    // With the fullscreen it ends and the maximize it makes or ends.
    const NoticeBatch batch(*this);
    if (edges) {
        const bool leftFullscreen = scheduledFullscreen();
        if (leftFullscreen) setFullscreen(false, FullscreenExitLayout::Mark);
        maximizedToEdges = true;
        if (tiled)
            setMaximizedState(true);
        else
            setMaximized(true, transition);
        if (workspace) {
            workspace->snapVisible(this);
            if (leftFullscreen)
                workspace->arrange(animate);
            else
                workspace->markArrange(animate);
        }
    } else {
        maximizedToEdges = false;
        if (!tiled) {
            setMaximized(false, transition);
        } else if (!workspace) {
            setMaximizedState(false);
        } else {
            const int column = workspace->layout->columnOf(this);
            setMaximizedState(!scheduledFullscreen() && column >= 0 && workspace->layout->isFullWidth(column));
        }
        if (workspace) {
            workspace->snapVisible(this);
            workspace->markArrange(animate);
        }
    }
    announce(StateChange::Listed);
    refreshStateRuleEffects();
}

void View::setMaximizedLikeClientRequest(bool maximized) {
    const bool edgesWorkspace = workspace && workspace->config.clientMaximize == ClientMaximize::Edges;
    if (maximized && ((tiled && edgesWorkspace) || maximizedToEdges))
        setMaximizedToEdges(true, Transition::Animated);
    else if (!maximized && maximizedToEdges)
        setMaximizedToEdges(false, Transition::Animated);
    else
        setMaximized(maximized, Transition::Animated);
}

void View::restoreMaximizedForMove() {
    if (inFullscreen()) return;
    if (maximizedToEdges)
        setMaximizedToEdges(false, Transition::Instant);
    else if (floating_.floatingMaximized())
        setMaximized(false, Transition::Instant);
}

void View::dropMaximizedForResize() {
    if (tiled || !roleInitialized() || !(maximizedToEdges || floating_.floatingMaximized())) return;
    fullscreenMemory_.setRestoreEdgesAfterFullscreen(false);
    floating_.forgetMaximizeRestore();
    floating_.setFloatingMaximized(false);
    maximizedToEdges = false;
    sendMaximizedState(false);
    announce(StateChange::Listed);
    refreshStateRuleEffects();
}

void View::onAcceptClientMaximizeRequests(void* data) {
    auto* view = static_cast<View*>(data);
    view->maximizeAcceptSource = nullptr;
    if (!view->mapped || view->clientMaximize_.accepts()) return;
    // A configure of the opening still on its way: the client's requests
    // count once it has acknowledged that one.
    if (view->toplevel && view->toplevel->base->initialized) {
        const wlr_xdg_surface* base = view->toplevel->base;
        if (base->configure_idle || !wl_list_empty(&base->configure_list)) {
            view->clientMaximize_.awaitAck(base->scheduled_serial);
            return;
        }
    }
    view->clientMaximize_.open();
}

void View::settleClientMaximizeGate() {
    if (!mapped) return;
    if (const std::optional<uint32_t> serial = clientMaximize_.awaitedAck(); serial && configureSettled(*serial))
        clientMaximize_.open();
    if (clientMaximize_.accepts()) clientMaximize_.setPending(false);
}

void View::handleRequestMaximize() {
    if (!roleInitialized()) return;
    // An attached dialog follows its parent.
    if (attachParent) {
        reassertRoleState();
        return;
    }
    const bool honour = config().general.honor_restored_maximize;
    if (!mapped) {
        // Honoured, the wish is answered as a first configure answers a new
        // window: with the maximized size and state it will open in.
        // Otherwise it waits for the mapping, which decides.
        if (honour && requestedMaximized()) {
            handleCommit(true);
            return;
        }
        if (requestedMaximized()) clientMaximize_.setPending(true);
        reassertRoleState();
        return;
    }
    if (!clientMaximize_.accepts()) {
        if (!honour && requestedMaximized()) clientMaximize_.setPending(false);
        reassertRoleState();
        return;
    }
    const AloneEffect alone = rules->aloneEffect;
    if (alone == AloneEffect::MaximizedToEdges || alone == AloneEffect::Maximized) {
        // An alone rule holds the window maximized: the client's wish waits.
        clientMaximize_.setPending(false);
        if (requestedMaximized() != scheduledMaximized()) sendMaximizedState(scheduledMaximized());
        reassertRoleState();
        return;
    }
    if (clientMaximize_.pending() && requestedMaximized()) {
        // An early request of the opening is answered with the present state.
        clientMaximize_.setPending(false);
        if (!scheduledMaximized()) sendMaximizedState(false);
        reassertRoleState();
        return;
    }
    clientMaximize_.setPending(false);
    setMaximizedLikeClientRequest(requestedMaximized());
    reassertRoleState();
}

void View::applyOpeningStates() {
    const bool honour = config().general.honor_restored_maximize;
    clientMaximize_.begin(honour, !honour && requestedMaximized());
    if (!honour && server.display) {
        maximizeAcceptSource =
            wl_event_loop_add_idle(wl_display_get_event_loop(server.display), onAcceptClientMaximizeRequests, this);
        if (!maximizeAcceptSource) {
            kLog.error("failed to register opening maximize idle source");
            clientMaximize_.open();
        }
    }
}

} // namespace halvoren
