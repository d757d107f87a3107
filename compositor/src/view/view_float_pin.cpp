// Minimizing and restoring a window, the change between tiled and
// floating (including the float a stacking workspace imposes) and pinning
// a window above every workspace of its output.

#include <algorithm>
#include <cmath>
#include <tuple>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_foreign_toplevel_management_v1.h>
#include <wlr/types/wlr_xdg_shell.h>
}

#include "xwayland/wlr_xwayland.hpp"

#include "app/logger.hpp"
#include "input/cursor.hpp"
#include "layout/layout.hpp"
#include "layout/scrolling_layout.hpp"
#include "output/output.hpp"
#include "overview/overview.hpp"
#include "scratchpad/scratchpad_manager.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "view/view_rules.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"view"};
constexpr uint32_t kAllEdges = WLR_EDGE_TOP | WLR_EDGE_BOTTOM | WLR_EDGE_LEFT | WLR_EDGE_RIGHT;
// The opening offset of a window floated without a remembered position.
constexpr int32_t kFloatOffset = 50;

// Each minimize takes the next value; the first minimized window gets 1.
uint64_t nextMinimizeSerial = 0;

const char* appIdOr(const View& view) { return view.appId() ? view.appId() : "?"; }

// Which maximize of another tile counts: any, or only the maximize of the
// column (one to the edges covers the output, and the column beneath it
// keeps the width it has).
enum class TileMaximize : uint8_t { Any = 0, OfTheColumn = 1 };

// Whether a tile of the column other than `except` is maximized as
// `counted` says, which holds the column at its full width.
bool otherTileMaximized(const Column& column, const View* except, TileMaximize counted) {
    return std::any_of(column.rows.begin(), column.rows.end(), [&](const View* row) {
        return row && row != except && row->tiled && row->scheduledMaximized() &&
               (counted == TileMaximize::Any || !row->maximizedToEdges);
    });
}

} // namespace

// Minimize -------------------------------------------------------------------

bool View::minimizable() const { return mapped && !attachParent && !tiled && !pinned() && !inScratchpad_ && workspace; }

void View::setMinimized(bool value) {
    if (minimized == value) return;
    View* focusedNow = seatFocusedWindow(server);
    const bool hadKeyboard = focusedNow && focusedNow->placementRoot() == this;
    minimized = value;
    if (value) minimizeSerial = ++nextMinimizeSerial;
    applyShownToScene();
    // Taskbars and the X11 client see the window minimized and back.
    if (foreignHandle) wlr_foreign_toplevel_handle_v1_set_minimized(foreignHandle, value);
    if (xwaylandSurface) wlr_xwayland_surface_set_minimized(xwaylandSurface, value);
    announce(StateChange::Shown);
    if (server.cursor) server.cursor->hoverFocusStale = true;
    if (value && workspace && workspace->focused == this) {
        View* replacement = workspace->focusReplacementForRemoval(this);
        if (!replacement)
            workspace->setFocusedView(nullptr);
        else if (workspace->active && !server.locked)
            server.focusManager->focusView(replacement, FocusReason::Directional);
        else
            workspace->setFocusedView(replacement);
    }
    if (value && hadKeyboard) {
        View* still = seatFocusedWindow(server);
        if (still && still->placementRoot() == this) {
            server.focusManager->clearKeyboardFocus();
            server.focusManager->refocus(workspace ? &workspace->group->output : nullptr);
        }
    }
}

bool View::requestMinimize() {
    if (minimized) return true;
    if (!minimizable() || inFullscreen()) return false;
    // A window the pointer is moving or resizing stays where the grab has it.
    if (server.cursor && (server.cursor->isDraggingView(this) || server.cursor->isResizingView(this))) return false;
    setMinimized(true);
    return true;
}

void View::syncMinimizeEligibility() {
    if (!mapped) return;
    if (minimized && !minimizable()) setMinimized(false);
    // The title bar offers the minimize only while it can be used.
    syncTitleBarButtons();
    if (!toplevel || !toplevel->base->initialized || wl_resource_get_version(toplevel->resource) < 5) return;
    uint32_t caps = WLR_XDG_TOPLEVEL_WM_CAPABILITIES_MAXIMIZE | WLR_XDG_TOPLEVEL_WM_CAPABILITIES_FULLSCREEN;
    if (minimizable()) caps |= WLR_XDG_TOPLEVEL_WM_CAPABILITIES_MINIMIZE;
    if (caps != wmCapabilities_) {
        wmCapabilities_ = caps;
        wlr_xdg_toplevel_set_wm_capabilities(toplevel, caps);
    }
}

void View::handleRequestMinimize() {
    if (!mapped) return;
    requestMinimize();
}

// Floating and tiling --------------------------------------------------------

// The order of the early returns: a tiling that inserts into a stacking
// layout only marks the window as floating there; an unmapped window, or
// one whose role is not initialised, changes nothing; a window that floats
// already (or is tiled already, or lives in a scratchpad, for a tiling)
// stays as it is.
void View::setFloating(bool floatIt, Focus focus, TilePlacement placement) {
    if (!floatIt && placement == TilePlacement::Insert && workspace && workspace->mode == LayoutMode::Stacking) {
        stackingFloat = true;
        return;
    }
    if (!mapped || !roleInitialized()) return;
    // The maximize, the fullscreen, the minimize and the pin the change
    // ends or takes up again are told with it, once.
    const NoticeBatch batch(*this);
    // Floating or tiling changes who is alone in the layout.
    struct AloneRefresh {
        View& view;
        ~AloneRefresh() { refreshAloneRuleStates(view.server, view.workspace); }
    } aloneRefresh{*this};
    kLog.debug("set_floating '{}' [{}] -> {} (tiled={}, pinned={}, fs={})", appIdOr(*this), static_cast<void*>(this),
               floatIt, tiled, pinned(), scheduledFullscreen());
    bool unpinned = false;
    if (floatIt) {
        if (!tiled) return;
        floatFromTiling(focus);
    } else {
        if (tiled || inScratchpad_) return;
        unpinned = pinning_.pinned();
        tileFromFloating(focus, placement);
    }
    syncMinimizeEligibility();
    // A tiling that ends a pin is the end of the pin to the overview, which
    // gives the window its card and its opacity back.
    if (unpinned)
        settlePinChange();
    else
        announce(StateChange::Floating);
}

// A tiled window floats at its restore size, near where it was tiled; a
// fullscreen one leaves fullscreen and takes it up again once tiled.
void View::floatFromTiling(Focus focus) {
    stackingFloat = false;
    setMaximizedToEdges(false, Transition::Instant);
    floating_.setFloatingMaximized(false);
    // A size still presented for the tile (a growth into fullscreen, a
    // layout motion, one held for the client) ends where the client is.
    cancelSizeAnimation();
    if (inFullscreen()) {
        setFullscreen(false, FullscreenExitLayout::Mark);
        fullscreenMemory_.setRefullscreenOnTile(true);
    }
    auto [width, height] = floatingRestoreSize();
    const FloatingPoint origin = leaveTilingForFloat();
    placeFloatedWindow(origin, width, height);
    if (workspace) workspace->syncViewPresentation(this);
    if (focus == Focus::Take) server.focusManager->focusView(this, FocusReason::Startup);
}

// The window leaves its column (whose width a scrolling layout keeps for
// its return) for the floating tree; the origin of its tiled box.
FloatingPoint View::leaveTilingForFloat() {
    FloatingPoint origin{layoutTargetX(), layoutTargetY()};
    const int column = workspace ? workspace->layout->columnOf(this) : -1;
    if (column >= 0) {
        workspace->flushArrange();
        const wlr_box box = workspace->layout->targetBox(this);
        origin = {box.x, box.y};
    }
    if (!workspace) {
        tiled = false;
        return origin;
    }
    // The full width another tile's maximize holds the column at is not
    // this window's: it keeps the width the column has beneath it, and the
    // column stays at the full width for the tile that stays.
    const ScrollingLayout* strip = column >= 0 ? workspace->scrollingLayout() : nullptr;
    const bool heldByOther = strip && strip->fullWidthToggled(column) &&
                             otherTileMaximized(strip->columns()[column], this, TileMaximize::Any);
    if (strip)
        floating_.saveColumnWidth(std::nullopt,
                                  heldByOther ? strip->widthBeneathFullWidth(column) : strip->widthFraction(column));
    if (column >= 0 && workspace->layout->isFullWidth(column)) {
        if (!heldByOther) workspace->layout->clearFullWidthState(column);
        setMaximizedState(false);
    }
    workspace->layoutDetach(this, false);
    tiled = false;
    setSceneParent(workspace->floatingTree);
    workspace->syncFloatingStack(this);
    return origin;
}

// The floated window's size fits the usable area's height; its place is
// the one its rules gave, else the remembered one, else an offset from
// where it was tiled, kept on the usable area.
void View::placeFloatedWindow(FloatingPoint origin, int32_t width, int32_t height) {
    const wlr_box area = floatingUsableArea();
    const SizeHints hints = sizeHints();
    if (area.height > 0) {
        int32_t cap = area.height - 2 * borderInset() - titleBarHeight();
        cap = std::max(cap, hints.minHeight);
        if (hints.maxHeight > 0) cap = std::min(cap, hints.maxHeight);
        height = std::min(height, std::max(cap, 1));
    }
    // The size and place the rules gave while the window was tiled.
    std::tie(width, height) = takePendingFloatingSize(area, {width, height});
    if (width > 0 && std::pair<int32_t, int32_t>{width, height} != scheduledSize()) requestFloatingSize(width, height);
    // The window grows or shrinks from its tile to its floating size.
    beginResizeAnimation(width, height, false);
    FloatingPoint p{origin.x + kFloatOffset, origin.y + kFloatOffset};
    if (std::optional<FloatingPoint> pending = takePendingFloatingPosition(area, width, height))
        p = *pending;
    else if (std::optional<FloatingPoint> remembered = floating_.geometry().restoredOrigin(area))
        p = *remembered;
    if (area.width > 0 && area.height > 0 && width > 0 && height > 0) {
        const int32_t allowance = borderInset();
        p.x = std::max(std::min(p.x, area.x + area.width - allowance - width), area.x + allowance);
        p.y = std::max(std::min(p.y, area.y + area.height - allowance - height), area.y + allowance);
        floating_.rememberPositionFraction(p, area);
    }
    animateTo(p.x, p.y);
}

// A floating window tiles: it stops being minimized, snapped, maximized
// and pinned, goes back under its home tree into the layout (unless the
// caller inserts it), and takes up fullscreen or its saved column width.
void View::tileFromFloating(Focus focus, TilePlacement placement) {
    if (minimized) setMinimized(false);
    stackingFloat = false;
    clearRegionState();
    setMaximizedToEdges(false, Transition::Instant);
    floating_.setFloatingMaximized(false);
    if (pinning_.pinned()) unpinToFloating(Unpin::Forget);
    const bool refullscreen = takeRefullscreenForTile();
    floating_.rememberPositionFraction({layoutTargetX(), layoutTargetY()}, floatingUsableArea());
    floating_.dropSizeRequest();
    tiled = true;
    pinning_.forgetSuspendedPin();
    if (refullscreen) setFullscreen(true, FullscreenExitLayout::Arrange);
    if (workspace) {
        setSceneParent(homeTree());
        workspace->syncFloatingStack(this);
    }
    setTiledState(kAllEdges);
    setMaximizedState(false);
    if (workspace && placement == TilePlacement::Insert)
        workspace->layoutAttach(this, std::nullopt, std::nullopt, LayoutAttachOrigin::Internal);
    if (focus == Focus::Take) server.focusManager->focusView(this, FocusReason::Startup);
    if (refullscreen) {
        if (workspace && placement == TilePlacement::Insert) {
            workspace->snapVisible(this);
            workspace->markArrange(false);
        }
    } else {
        restoreSavedColumnWidth();
    }
}

// Whether the window goes back to fullscreen once tiled (it left
// fullscreen when it floated). A window that is not fullscreen keeps its
// floating size for when it floats again.
bool View::takeRefullscreenForTile() {
    if (inFullscreen()) {
        fullscreenMemory_.setRefullscreenOnTile(false);
        return false;
    }
    const bool refullscreen = fullscreenMemory_.takeRefullscreenOnTile();
    const wlr_box geometry = geometryBox();
    if (geometry.width > 0 && geometry.height > 0)
        floating_.setRestoreSize({true, 0, 0, geometry.width, geometry.height});
    return refullscreen;
}

// A window tiled into a scrolling layout gets back the column width it
// had when it floated, unless it joined a named column another window
// opened: that column keeps its width. Either way the column's full width
// follows the maximize of its tiles, as the window comes in unmaximized: a
// full width no other tile's maximize holds (one this window left behind,
// or one the column kept while the window was away) ends, giving the
// column its own width back, and one another tile's maximize holds stays
// above the width set here. A window that comes back maximized makes it
// full again as it maximizes.
void View::restoreSavedColumnWidth() {
    ScrollingLayout* scrolling = workspace ? workspace->scrollingLayout() : nullptr;
    if (!scrolling) return;
    const int column = workspace->layout->columnOf(this);
    if (column < 0) return;
    const bool ownColumn = !openingColumnName() || opening_.columnFounder();
    if (ownColumn && floating_.savedColumnWidthPx())
        scrolling->setWidthFromPixels(column, workspace->scrollViewportExtent(), *floating_.savedColumnWidthPx());
    else if (ownColumn && floating_.savedColumnWidth())
        scrolling->setWidthFraction(column, *floating_.savedColumnWidth());
    floating_.forgetSavedColumnWidth();
    const Column& strip = scrolling->columns()[column];
    if (scrolling->fullWidthToggled(column) ? !otherTileMaximized(strip, this, TileMaximize::Any)
                                            : otherTileMaximized(strip, this, TileMaximize::OfTheColumn))
        scrolling->toggleFullWidth(column);
    workspace->markArrange(true);
}

void View::toggleFloating(Focus focus) {
    if (!mapped || !roleInitialized()) return;
    // A maximized window keeps its maximize across: one change.
    const NoticeBatch batch(*this);
    const bool maximized = inMaximize();
    if (!maximized || scheduledFullscreen()) {
        setFloating(tiled, focus, TilePlacement::Insert);
        return;
    }
    const bool edges = maximizedToEdges;
    if (tiled) {
        setMaximizedToEdges(false, Transition::Instant);
        setMaximized(false, Transition::Instant);
        if (!floating_.geometry().restoreSize.valid && workspace && workspace->holds(this)) {
            workspace->flushArrange();
            const wlr_box box = workspace->layout->targetBox(this);
            const SizeHints hints = sizeHints();
            if (box.width > 0 && box.height > 0)
                floating_.setRestoreSize(
                    {true, 0, 0, std::max(box.width, hints.minWidth), std::max(box.height, hints.minHeight)});
        }
        setFloating(true, focus, TilePlacement::Insert);
        if (tiled) return;
        const auto [w, h] = scheduledSize();
        requestFloatingSize(w, h);
        if (edges)
            setMaximizedToEdges(true, Transition::Animated);
        else
            setMaximized(true, Transition::Animated);
        return;
    }
    const RestoreBox kept = floating_.maximizeRestore();
    if (!floating_.savedColumnWidthPx() && !floating_.savedColumnWidth() && workspace && workspace->scrollingLayout() &&
        !workspace->config.defaultExtentFraction && kept.valid) {
        const bool vertical = workspace->config.scrollOrientation == kStripVertical;
        floating_.saveColumnWidth(std::min(vertical ? kept.height : kept.width, workspace->scrollViewportExtent()),
                                  std::nullopt);
    }
    setFloating(false, focus, TilePlacement::Insert);
    if (!tiled) return;
    if (kept.valid) {
        floating_.setRestoreSize({true, 0, 0, kept.width, kept.height});
        floating_.rememberPositionFraction({kept.x, kept.y}, floatingUsableArea());
    }
    floating_.forgetMaximizeRestore();
    if (edges)
        setMaximizedToEdges(true, Transition::Animated);
    else
        setMaximized(true, Transition::Animated);
}

void View::floatForStackingLayout() {
    if (tiled && mapped) {
        const NoticeBatch batch(*this);
        const bool wasFullscreen = inFullscreen();
        const RestoreBox keep = floating_.fullscreenRestore();
        toggleFloating(Focus::Keep);
        if (wasFullscreen) {
            setFullscreen(true, FullscreenExitLayout::Arrange);
            floating_.setFullscreenRestore(keep);
        }
    }
    stackingFloat = true;
}

void View::adoptStackingLayoutFloat() {
    if (floatInPlaceForStacking()) announce(StateChange::Floating);
}

void View::floatOnStackingOpening() { floatInPlaceForStacking(); }

bool View::floatInPlaceForStacking() {
    const bool wasTiled = tiled;
    tiled = false;
    stackingFloat = true;
    resumeTiledOpening();
    if (workspace) {
        setSceneParent(inFullscreen() ? workspace->fullscreenTree : workspace->floatingTree);
        workspace->syncFloatingStack(this);
    }
    return wasTiled;
}

// Pinning --------------------------------------------------------------------

void View::followPinnedTo(Workspace& active) {
    if (workspace == &active) return;
    if (workspace) workspace->removeView(this, false);
    workspace = &active;
    active.addView(this, false, LayoutAttachOrigin::Internal, false);
    announce(StateChange::Listed);
}

void View::setPinned(bool pin, Focus focus) {
    if (!mapped || !roleInitialized()) return;
    // With the floating or the tiling it takes.
    const NoticeBatch batch(*this);
    if (pin) {
        if (inFullscreen() || pinning_.pinned()) return;
        pinning_.rememberOrigin(tiled);
        if (tiled) setFloating(true, Focus::Keep, TilePlacement::Insert);
        applyPinnedState();
        if (workspace && !workspace->active && workspace->group->active && workspace->group->active->active)
            setWorkspace(workspace->group->active, true);
        if (focus == Focus::Take) server.focusManager->focusView(this, FocusReason::Startup);
    } else {
        if (!pinning_.pinned()) return;
        // Back on its workspace first, shown as that workspace is, then, when
        // it was pinned from its layout, into the layout again (a stacking
        // workspace keeps it floating), which tells of the tiling; the end
        // of the pin is told after it.
        const bool retile = pinning_.pinnedFromTiled();
        unpinToFloating(Unpin::Forget);
        if (retile) setFloating(false, focus, TilePlacement::Insert);
        if (workspace && !tiled) workspace->syncViewPresentation(this);
    }
    settlePinChange();
}

// Every change of the pin, made or ended or held off by fullscreen, ends
// here once the window is where the change put it: the outputs decide
// what they render again, the workspace arranges, the rules on the pinned
// state follow, and the control socket and the overview hear of it.
void View::settlePinChange() {
    server.scheduleSuspensionSync();
    if (workspace) workspace->markArrange(true);
    refreshStateRuleEffects();
    announce(StateChange::Pinned);
}

void View::togglePinned() { setPinned(!pinning_.pinned(), Focus::Keep); }

void View::unpinToFloating(Unpin how) {
    if (how == Unpin::ForFullscreen)
        pinning_.suspendForFullscreen();
    else
        pinning_.unpin();
    if (!workspace) {
        applyShownToScene();
        return;
    }
    setSceneParent(workspace->floatingTree);
    workspace->syncFloatingStack(this);
    // Shown as its workspace is from now on, which the flag kept following
    // while the window was pinned.
    followActiveWorkspace();
}

// Parent changes ---------------------------------------------------------------

void View::recordOpeningParentRequest(bool requested) { opening_.recordParentRequest(requested && !mapped); }

bool View::openingParented() const { return shellParentRequested() || opening_.openingParentRequest(); }

// A new parent may call for attaching the window to it, for letting go, or
// for joining the parent's shown scratchpad.
void View::handleSetParent() {
    refreshCaptureProtection();
    if (xwaylandSurface) server.focusManager->xwaylandHintsChanged(this);
    if (mapped) {
        reconcileAttachment();
        refreshStateRuleEffects();
        if (mapped && !attachParent) {
            if (inheritScratchpadFromParent(tiled)) {
                placeInUsableArea(anchorOf(rules->openingRules.defaultPosition), std::nullopt);
                if (server.scratchpads) server.scratchpads->syncViewPresentation(this, false);
            }
            raiseToTop();
        }
    }
    announce(StateChange::Listed);
}

void View::applyPinnedState() {
    pinning_.pin();
    if (minimized) setMinimized(false);
    restorePinnedSceneParent();
    if (workspace) {
        workspace->syncFloatingStack(this);
        workspace->syncViewPresentation(this);
    }
    scheduleFrame();
}

void View::restorePinnedSceneParent() {
    if (!pinned()) return;
    if (server.pinnedTree && server.fullscreenTree)
        wlr_scene_node_place_above(&server.pinnedTree->node, &server.fullscreenTree->node);
    Output* output = currentOutput();
    setSceneParent(output && output->pinnedTree ? output->pinnedTree : server.pinnedTree);
    if (mapped) applyShownToScene();
    server.scheduleSuspensionSync();
    raiseToTop();
}

} // namespace halvoren
