// A window leaving the screen: its keyboard focus handed on (and, with
// focus following the pointer, to the window that comes to lie under a
// resting pointer), its layout, scratchpad, attachments and taskbar output
// given up and everything decided at mapping reset. The window stays a
// member of its workspace, so that mapping it again brings it back there.
// Also the end of its role.

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_foreign_toplevel_management_v1.h>
#include <wlr/types/wlr_seat.h>
#include <wlr/types/wlr_xdg_shell.h>
}

#include "config/config_store.hpp"
#include "effects/effect_registry.hpp"
#include "effects/view_effects.hpp"
#include "input/cursor.hpp"
#include "input/seat.hpp"
#include "input/toplevel_drag.hpp"
#include "layout/layout.hpp"
#include "layout/scrolling_layout.hpp"
#include "output/output.hpp"
#include "overview/overview.hpp"
#include "scratchpad/scratchpad_manager.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/surface_effects.hpp"
#include "view/view.hpp"
#include "view/view_rules.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

// Each part forgets for the next mapping through its own call.
template <typename... Parts>
void forgetEachForNextMapping(Parts&... parts) {
    (parts.forgetForNextMapping(), ...);
}

bool boxContains(const wlr_box& box, double x, double y) {
    return box.width > 0 && box.height > 0 && x >= box.x && x < box.x + box.width && y >= box.y &&
           y < box.y + box.height;
}

} // namespace

// Whether the focus of a closing window goes to the window the pointer
// rests on once the layout has closed the gap: only for the focused tiled
// window of a shown workspace under a still pointer with focus following it.
bool View::focusFollowsPointerAfterUnmap() const {
    Cursor* cursor = server.cursor.get();
    const wlr_seat* seat = server.seat ? server.seat->wlrSeat : nullptr;
    if (!workspace || workspace->focused != this || !workspace->active || !tiled || shellParentRequested())
        return false;
    if (!config().input.focus.followsMouse || server.locked || server.focusManager->exclusiveKeyboardLayer())
        return false;
    if ((server.overview && server.overview->isOpen()) || !cursor || !cursor->wlrCursor || !cursor->isPassthrough())
        return false;
    if (!seat || seat->drag || seat->pointer_state.button_count != 0) return false;
    if (View::fromSurface(server.seatFocusedSurface()) != this) return false;
    const double x = cursor->wlrCursor->x;
    const double y = cursor->wlrCursor->y;
    wlr_surface* surface = nullptr;
    double sx = 0, sy = 0;
    LayerSurface* layer = nullptr;
    const View* under = server.focusManager->viewAt(x, y, &surface, &sx, &sy, &layer);
    return !layer && under == this && boxContains(presentedBox, x, y);
}

void View::focusWindowUnderPointer(Workspace& at, double x, double y) {
    at.flushArrange();
    for (const Column& column : at.layout->columns()) {
        for (View* view : column.rows) {
            if (!view || !view->mapped || !view->tiled || !boxContains(at.presentedTiledBox(view), x, y)) continue;
            if (view != at.focused) server.focusManager->focusView(view, FocusReason::PointerHover);
            return;
        }
    }
}

// The steps of an unmapping, in this order: the attached dialogs are
// handed on, the states that only a mapped window has are dropped, the
// window leaves its scratchpad and the overview, the workspace's focus
// moves on while the window still counts as shown, the presentation
// settles, the scene tree is hidden, outputs and the control socket learn
// of it, the layout closes the gap, the keyboard is handed on, and the
// window is reset for its next mapping.
//
// A step ends only what must be over before the steps after it run:
// dropMappedStatesForUnmap the pin, the region and urgency (through the
// operations that end them, for their effects) and the maximize; the
// scratchpad step the minimize, once the close animation has asked whether
// the window showed; settlePresentationForUnmap the opening and the
// animations; leaveLayoutForUnmap the window's target and boxes in its
// layout. Whatever is only forgotten is left to resetForNextMapping, the
// one list at the end, and written nowhere else.
void View::handleUnmap(bool closing) {
    if (!mapped) return;
    if (server.seat && server.seat->toplevelDrag) server.seat->toplevelDrag->unmapped(this);
    const bool hadKeyboard = rootSurface() && server.seatFocusedSurface() == rootSurface();
    Output* output = currentOutput();
    handOnAttachmentsForUnmap();
    const bool refocusUnderPointer = focusFollowsPointerAfterUnmap();
    const double pointerX = server.cursor && server.cursor->wlrCursor ? server.cursor->wlrCursor->x : 0.0;
    const double pointerY = server.cursor && server.cursor->wlrCursor ? server.cursor->wlrCursor->y : 0.0;

    dropMappedStatesForUnmap();
    Output* scratchpadOutput = leaveScratchpadAndOverviewForUnmap(closing);
    moveWorkspaceFocusForUnmap();
    settlePresentationForUnmap();
    hideSceneForUnmap();
    announceUnmap(output);
    leaveLayoutForUnmap();

    // Focus follows the pointer to the window that now lies under it; else
    // a window that still holds the keyboard hands it on.
    if (refocusUnderPointer && workspace) focusWindowUnderPointer(*workspace, pointerX, pointerY);
    const View* stillFocused = View::fromSurface(server.seatFocusedSurface());
    if (hadKeyboard && stillFocused && stillFocused->placementRoot() == this) {
        server.notifyKeyboardClearFocus();
        server.focusManager->refocus(workspace ? &workspace->group->output
                                               : (scratchpadOutput ? scratchpadOutput : output));
    }

    resetForNextMapping();
}

// Attached dialogs go to this window's parent, or become windows of their
// own; a dialog that goes hands the keyboard back to its parent.
void View::handOnAttachmentsForUnmap() {
    releaseAttachments();
    if (!attachParent) return;
    const View* focusedNow = View::fromSurface(server.seatFocusedSurface());
    View* root = placementRoot();
    unlinkAttachment();
    if (focusedNow == this) server.focusManager->focusView(root, FocusReason::Directional);
}

// Urgency, maximizing, regions and pinning end with the mapping; a pinned
// window goes back under its workspace's floating tree. What fullscreen
// left to restore, and the float a stacking layout gave, are forgotten by
// the reset at the end.
void View::dropMappedStatesForUnmap() {
    setUrgent(false);
    floating_.setFloatingMaximized(false);
    maximizedToEdges = false;
    clearRegionState();
    if (pinning_.pinned()) unpinToFloating(Unpin::Forget);
}

// A scratchpad member leaves it; the output of that scratchpad, where the
// focus goes back to, is returned. The overview forgets the window, a
// closing window starts its close animation (the open overview animates
// its card out instead) and a minimized one is no longer minimized: only
// now, since the close animation plays only for a window that showed. The
// tree follows the rule when hideSceneForUnmap applies it.
Output* View::leaveScratchpadAndOverviewForUnmap(bool closing) {
    Output* scratchpadOutput = server.scratchpads ? server.scratchpads->outputFor(this) : nullptr;
    if (server.scratchpads) server.scratchpads->remove(this);
    if (server.overview) server.overview->onViewUnmapped(this, closing);
    if (closing && !(server.overview && server.overview->isOpen())) beginCloseAnimation();
    if (minimized) {
        minimized = false;
        if (foreignHandle) wlr_foreign_toplevel_handle_v1_set_minimized(foreignHandle, false);
    }
    return scratchpadOutput;
}

// The workspace's focus moves on while the window still counts as shown.
void View::moveWorkspaceFocusForUnmap() {
    if (!workspace) return;
    workspace->forgetShowDesktopFocus(this);
    if (workspace->focused != this) return;
    if (View* replacement = workspace->focusReplacementForRemoval(this)) {
        if (ScrollingLayout* scrolling = workspace->scrollingLayout())
            scrolling->noteRemovalOfFocusedColumn(workspace->layout->columnOf(this));
        if (workspace->active && !server.locked)
            server.focusManager->focusView(replacement, FocusReason::Directional);
        else
            workspace->setFocusedView(replacement);
    } else {
        workspace->setFocusedView(nullptr);
    }
}

// The next mapping starts without a running presentation.
void View::settlePresentationForUnmap() {
    cancelOpening();
    positionX.snap(positionX.to);
    positionY.snap(positionY.to);
    // The rules' opacity is applied afresh at the next mapping: the window
    // is back at 1 and the rules' memory of it with it.
    opacity.snap(1.0);
    rules->appliedOpacity = 1.0;
    blurAmount.snap(0.0);
    layoutMotionActive_ = layoutMotionHeld_ = false;
    resetPresentedScale();
    if (blur) blur->hide();
    if (shadow) shadow->hide();
    dropChrome();
}

// The window stops being mapped and its tree is hidden; a fullscreen window
// goes back under its home tree first.
void View::hideSceneForUnmap() {
    const bool fullscreen = inFullscreen();
    mapped = false;
    if (fullscreen && rootTree)
        setSceneParent(workspace ? (tiled ? workspace->tiledTree : workspace->floatingTree) : server.workspaceTree);
    applyShownToScene();
    if (workspace) workspace->syncFloatingStack(this);
    effects->clear();
    // What actions set on the window ends with the mapping.
    effects->resetSlots();
    if (EffectRegistry* registry = effectRegistry()) registry->prepare(server.renderer);
}

// Idle inhibition, suspension, the window's output and the control socket
// learn that the window is gone.
void View::announceUnmap(Output* output) {
    server.updateIdleInhibit();
    server.scheduleSuspensionSync();
    if (output && !server.stopping) {
        output->forgetHdrView(this);
        output->updateVrr();
        output->updateHdr();
    }
    announce(StateChange::Listed);
    server.scheduleIpcWorkspacesEvent();
}

// The layout closes the gap; the window stays a member of the workspace.
// Its taskbar output and the server's references go, and a pointer grab on
// it (or on nothing) ends.
void View::leaveLayoutForUnmap() {
    positionTargetSet_ = false;
    tiledBox = {};
    tiledSizeRequest = {};
    tiledSizeRequestPending_ = false;
    committedContentSize = {0, 0};
    if (workspace) workspace->layoutDetach(this, tiled);
    leaveForeignOutput();
    setForeignActivated(false);
    server.forgetView(this);
    if (Cursor* cursor = server.cursor.get();
        cursor && !cursor->isPassthrough() && (!cursor->grabbedView() || cursor->grabbedView() == this))
        cursor->resetMode();
}

// The next mapping starts from a clean state: every part of the window's
// state forgets what this mapping decided, each by its own call (which
// also forgets what fullscreen left to restore), and so do the focus
// chrome, the tiling and the float of a stacking layout, the launch's
// activation token and the client maximize gate's idle.
void View::resetForNextMapping() {
    forgetEachForNextMapping(pinning_, fullscreenMemory_, clientMaximize_, opening_, floating_, region_, *rules);
    tiled = true;
    stackingFloat = false;
    borderFocused_ = false;
    focusDim.snap(1.0);
    if (!workspace) setOnActiveWorkspace(true);
    launchActivationToken.reset();
    if (maximizeAcceptSource) wl_event_source_remove(maximizeAcceptSource);
    maximizeAcceptSource = nullptr;
    refreshAloneRuleStates(server, workspace);
    // Windows that share its home may wait for it no longer.
    if (displacedHome_) server.scheduleDisplacedViewRestore();
    if (workspace) workspace->group->reconcileDynamic();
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

} // namespace halvoren
