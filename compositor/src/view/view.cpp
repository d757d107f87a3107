// The window object: construction and teardown, the owner tag, the per-role
// operations of an xdg toplevel, geometry and scene placement.

#include "ui/view_chrome.hpp"
#include "ui/ssd_frame.hpp"
#include "ui/tab_presenter.hpp"
#include "view/view.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "server/scene.hpp"
#include "scene/capture_exclusion.h"
#include "scene/capture_source.h"

extern "C" {
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_ext_foreign_toplevel_list_v1.h>
#include <wlr/types/wlr_output_layout.h>
#include <wlr/types/wlr_xdg_shell.h>
}

#include "xwayland/wlr_xwayland.hpp"

#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "effects/view_effects.hpp"
#include "output/output.hpp"
#include "overview/overview.hpp"
#include "scratchpad/scratchpad_manager.hpp"
#include "server/server.hpp"
#include "view/surface_effects.hpp"
#include "view/view_rules.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"
#include "xwayland/outputs.hpp"

namespace halvoren {
namespace {

// Builds a window around an xdg toplevel or an X11 surface and gives its callers one set of
// operations for both. Construction tags the root and surface trees with the window, and lookups
// from a surface or scene node find it again through those tags. Scheduled state lives in the
// toplevel for xdg and in the window's own fields for X11, which is why the role methods branch on
// xwaylandSurface. Placement subtracts the geometry offset to get tree positions. Visibility is
// derived from several flags, and a change to one reaches the scene only through
// applyShownToScene.
constexpr Logger kLog{"view"};

// The window geometry within the extents of the surface tree. wlroots clips
// the client's geometry to them, but in int arithmetic that wraps for values
// near the limits (a hostile client's), which leaves offsets of two billion
// pixels that overflow every position computed from them.
wlr_box containedGeometry(const wlr_box& geometry, wlr_surface* surface) {
    wlr_box extents{};
    wlr_surface_get_extents(surface, &extents);
    const int64_t x1 = std::max<int64_t>(geometry.x, extents.x);
    const int64_t y1 = std::max<int64_t>(geometry.y, extents.y);
    // The sums are made in 64 bits: x 2147483000 with width 1000 ends at 2147484000, past the int
    // limit. Once cut to the extents, a box from 20 to 2020 over a surface from 0 to 800 becomes x
    // 20, width 780.
    const int64_t x2 = std::min<int64_t>(int64_t(geometry.x) + geometry.width, int64_t(extents.x) + extents.width);
    const int64_t y2 = std::min<int64_t>(int64_t(geometry.y) + geometry.height, int64_t(extents.y) + extents.height);
    // A geometry that is empty or misses the surface tree altogether gives way to the whole
    // extents.
    if (x2 <= x1 || y2 <= y1) return extents;
    return {int(x1), int(y1), int(x2 - x1), int(y2 - y1)};
}

} // namespace

// Reads the magic through the pointer, so whatever is stored in the data of a node that is looked
// up must be null or point to readable memory at least as large as the tag's header. The pointer
// must have been stored as a SceneNode*, since the cast from void* adjusts nothing.
SceneNode* sceneNodeTag(void* data) {
    auto* tag = static_cast<SceneNode*>(data);
    if (!tag || tag->magic != SceneNode::kMagic) return nullptr;
    return tag;
}

// Starts at the node itself and climbs to the scene root, passing over nodes without a valid tag,
// so a hit on a buffer deep in a window's tree yields the window. Null when nothing on the way is
// tagged.
SceneNode* nearestSceneNodeTag(wlr_scene_node* node) {
    for (wlr_scene_node* at = node; at; at = at->parent ? &at->parent->node : nullptr)
        if (SceneNode* tag = sceneNodeTag(at->data)) return tag;
    return nullptr;
}

View::View(Server& server, wlr_xdg_toplevel* toplevel)
    : SceneNode(SceneNodeKind::View), server(server), toplevel(toplevel) {
    initCommon();
}

View::View(Server& server, wlr_xwayland_surface* surface)
    : SceneNode(SceneNodeKind::View), server(server), xwaylandSurface(surface) {
    initCommon();
}

// Shared by both constructors, which have set exactly one of toplevel and xwaylandSurface. The
// root surface must exist already, because its signals are connected without a null check.
void View::initCommon() {
    installViewSizeFacts();
    server.registerAnimatable(this);
    wlr_surface* surface = rootSurface();
    mapListener_.connect<&View::handleMap>(&surface->events.map, this);
    unmapListener_.connect<&View::handleUnmapSignal>(&surface->events.unmap, this);
    rootSurfaceDestroyListener_.connect<&View::handleRootSurfaceDestroy>(&surface->events.destroy, this);

    effects = std::make_unique<ViewEffects>(server, *this);
    rules = std::make_unique<ViewRuleMemory>();
    rootTree = wlr_scene_tree_create(server.workspaceTree);
    brivelfx_scene_node_set_capture_excluded(&rootTree->node, false);
    if (toplevel) {
        surfaceTree = wlr_scene_xdg_surface_create(rootTree, toplevel->base);
        // fromSurface starts from this pointer and reads the tag of the tree it names; the
        // destructor clears it.
        toplevel->base->data = surfaceTree;
    } else {
        surfaceTree = wlr_scene_tree_create(rootTree);
        wlr_scene_subsurface_tree_create(surfaceTree, surface);
        setXwaylandSurfaceData(surfaceTree);
    }
    // Cast to the base first: sceneNodeTag turns the void pointer back into a SceneNode*, not a
    // View*.
    rootTree->node.data = static_cast<SceneNode*>(this);
    surfaceTree->node.data = static_cast<SceneNode*>(this);
    applyShownToScene();
    createShadowTree();
    createCaptureScene();
    fade.snap(1.0);
    opacity.snap(1.0);
    blurAmount.snap(0.0);
    focusDim.snap(1.0);
    if (xwaylandSurface) applyXwaylandScale(xwaylandRegionAtSurface().scale);

    notifyOutputScale();
    watchViewSurfaceTree(surface, nullptr);
    // Listeners run in the order they were connected. The scene helpers above connected theirs to
    // this signal first, so the surface nodes have taken in a commit before the window handles it.
    commitListener_.connect<&View::handleCommitSignal>(&surface->events.commit, this);
    if (toplevel)
        wireXdgListeners();
    else
        wireXwaylandListeners();

    createForeignHandles();
}

// Connects the toplevel's requests and property changes. The capability mask at the end only takes
// bits away, and editing the scheduled state directly sends nothing by itself: the reduced set
// goes out with the next configure.
void View::wireXdgListeners() {
    roleDestroyListener_.connect<&View::roleDestroyed>(&toplevel->events.destroy, this);
    requestMaximizeListener_.connect<&View::handleRequestMaximize>(&toplevel->events.request_maximize, this);
    requestFullscreenListener_.connect<&View::handleRequestFullscreen>(&toplevel->events.request_fullscreen, this);
    requestMinimizeListener_.connect<&View::handleRequestMinimize>(&toplevel->events.request_minimize, this);
    requestMoveListener_.connect<&View::handleXdgRequestMove>(&toplevel->events.request_move, this);
    requestResizeListener_.connect<&View::handleXdgRequestResize>(&toplevel->events.request_resize, this);
    setTitleListener_.connect<&View::handleTitleChanged>(&toplevel->events.set_title, this);
    setAppIdListener_.connect<&View::handleAppIdChanged>(&toplevel->events.set_app_id, this);
    setParentListener_.connect<&View::handleSetParent>(&toplevel->events.set_parent, this);
    // Minimizing is offered only once the mapped window can be minimized
    // (syncMinimizeEligibility), and there is no window menu.
    toplevel->scheduled.wm_capabilities &=
        uint32_t(WLR_XDG_TOPLEVEL_WM_CAPABILITIES_MAXIMIZE | WLR_XDG_TOPLEVEL_WM_CAPABILITIES_FULLSCREEN);
    wmCapabilities_ = toplevel->scheduled.wm_capabilities;
}

// Takes the window apart from the outside in: what refers to it or calls back into it goes first,
// the scene nodes last. Steps that still use the trees, such as giving up attachments and chrome,
// have to stay ahead of the root tree's destruction.
View::~View() {
    effects.reset();
    server.unregisterAnimatable(this);
    // An event source left in the loop would fire with a pointer to the destroyed window. The
    // pointer is nulled so that the source cannot be removed twice.
    if (maximizeAcceptSource) wl_event_source_remove(maximizeAcceptSource);
    maximizeAcceptSource = nullptr;
    if (effectSelectionIdle) wl_event_source_remove(effectSelectionIdle);
    effectSelectionIdle = nullptr;
    clearViewSurfaceWatches();
    clearLaunchPlacement(LaunchOutcome::Abandoned);
    releaseDialog();
    forgetAttachments();
    setWorkspace(nullptr, true);
    // Cleared only while it still names this window's tree, so that fromSurface finds no window
    // here once the tree is gone.
    if (toplevel && toplevel->base && toplevel->base->data == surfaceTree) toplevel->base->data = nullptr;
    setXwaylandSurfaceData(nullptr);
    removeRoleListeners();
    // Not among the listeners removeRoleListeners handles, so it is disconnected on its own.
    rootSurfaceDestroyListener_.disconnect();
    destroyForeignHandles();
    destroyCaptureScene();
    dropChrome();
    // The effect nodes live in the root tree, a pooled shadow's tree comes home first.
    shadowTreeDestroy_.disconnect();
    poolShadow(nullptr, 0, 0, false);
    // Must precede the destruction of the root tree, or a later hide() would reach a node that was
    // destroyed along with it.
    blur.reset();
    shadow.reset();
    // Destroying a tree destroys every node below it, so the pointers to the nodes inside are
    // cleared rather than destroyed one by one.
    if (rootTree) wlr_scene_node_destroy(&rootTree->node);
    rootTree = nullptr;
    surfaceTree = nullptr;
    fullscreenBackdrop = nullptr;
}

// Goes through the listeners of both roles whichever the window has, so disconnect must accept a
// listener that was never connected. A new role listener has to be added to this list, or it
// outlives the teardown.
void View::removeRoleListeners() {
    for (Listener* listener :
         {&mapListener_, &unmapListener_, &commitListener_, &roleDestroyListener_, &requestMaximizeListener_,
          &requestFullscreenListener_, &requestMinimizeListener_, &requestMoveListener_, &requestResizeListener_,
          &setTitleListener_, &setAppIdListener_, &setParentListener_, &xwaylandRequestConfigureListener_,
          &xwaylandRequestActivateListener_, &xwaylandSetHintsListener_, &xwaylandShapeChangedListener_,
          &xwaylandSetDecorationsListener_})
        listener->disconnect();
}

// Climbs from a popup to its parent until it reaches a toplevel or an X11 surface: a submenu leads
// to its menu, and that to the window. A subsurface is neither role nor popup and gives null, so
// callers must pass its root surface. Null also results for a toplevel whose data is not set.
View* View::fromSurface(wlr_surface* surface) {
    while (surface) {
        if (wlr_xdg_toplevel* toplevel = wlr_xdg_toplevel_try_from_wlr_surface(surface)) {
            auto* tree = static_cast<wlr_scene_tree*>(toplevel->base->data);
            // The tag's kind is checked as well, because the static_cast to View is valid for that
            // kind alone.
            SceneNode* tag = tree ? sceneNodeTag(tree->node.data) : nullptr;
            return tag && tag->kind == SceneNodeKind::View ? static_cast<View*>(tag) : nullptr;
        }
        if (wlr_xwayland_surface* xsurface = wlr_xwayland_surface_try_from_wlr_surface(surface)) {
            auto* tree = static_cast<wlr_scene_tree*>(xsurface->data);
            SceneNode* tag = tree ? sceneNodeTag(tree->node.data) : nullptr;
            return tag && tag->kind == SceneNodeKind::View ? static_cast<View*>(tag) : nullptr;
        }
        wlr_xdg_popup* popup = wlr_xdg_popup_try_from_wlr_surface(surface);
        if (!popup) return nullptr;
        surface = popup->parent;
    }
    return nullptr;
}

// Role -----------------------------------------------------------------------

wlr_surface* View::rootSurface() const {
    // Null while the X11 window has no wl_surface associated with it; callers have to check.
    if (xwaylandSurface) return xwaylandSurface->surface;
    return toplevel && toplevel->base ? toplevel->base->surface : nullptr;
}

const char* View::title() const {
    if (xwaylandSurface) return xwaylandSurface->title;
    return toplevel ? toplevel->title : nullptr;
}

const char* View::appId() const {
    if (xwaylandSurface) return xwaylandSurface->class_;
    return toplevel ? toplevel->app_id : nullptr;
}

bool View::scheduledFullscreen() const {
    return xwaylandSurface ? x11ScheduledFullscreen_ : toplevel && toplevel->scheduled.fullscreen;
}

bool View::scheduledMaximized() const {
    return xwaylandSurface ? x11ScheduledMaximized_ : toplevel && toplevel->scheduled.maximized;
}

bool View::scheduledActivated() const {
    return xwaylandSurface ? x11ScheduledActivated_ : toplevel && toplevel->scheduled.activated;
}

// X11 has no acknowledgement to wait for, so the state last sent counts as current. For xdg this
// lags behind scheduledFullscreen until the client has acknowledged the configure and committed.
bool View::currentFullscreen() const {
    return xwaylandSurface ? x11ScheduledFullscreen_ : toplevel && toplevel->current.fullscreen;
}

bool View::currentMaximized() const {
    return xwaylandSurface ? x11ScheduledMaximized_ : toplevel && toplevel->current.maximized;
}

// Holds through both transitions: on entering, scheduled is already true while current is not; on
// leaving it is the other way round.
bool View::inFullscreen() const { return scheduledFullscreen() || currentFullscreen(); }

bool View::inMaximize() const { return scheduledMaximized() || floating_.floatingMaximized(); }

bool View::requestedMaximized() const {
    // A window maximized in one direction only does not count as maximized.
    if (xwaylandSurface) return xwaylandSurface->maximized_vert && xwaylandSurface->maximized_horz;
    return toplevel && toplevel->requested.maximized;
}

bool View::requestedFullscreen() const {
    if (xwaylandSurface) return xwaylandSurface->fullscreen;
    return toplevel && toplevel->requested.fullscreen;
}

void View::setActivatedState(bool activated) {
    if (xwaylandSurface) {
        x11ScheduledActivated_ = activated;
        if (activated) wlr_xwayland_surface_set_minimized(xwaylandSurface, false);
        wlr_xwayland_surface_activate(xwaylandSurface, activated);
        return;
    }
    // A configure may be scheduled only after the toplevel's initial commit. An earlier call is
    // dropped, not remembered, so the state has to be sent again later; the other senders here
    // follow the same rule.
    if (toplevel && toplevel->base->initialized) wlr_xdg_toplevel_set_activated(toplevel, activated);
}

void View::sendFullscreenState(bool fullscreen) {
    if (xwaylandSurface) {
        x11ScheduledFullscreen_ = fullscreen;
        // Acceptance belongs to one sent state, so each new one starts without it, even when the
        // value is the same.
        x11FullscreenClientSizeAccepted_ = false;
        wlr_xwayland_surface_set_fullscreen(xwaylandSurface, fullscreen);
    } else if (toplevel && toplevel->base->initialized) {
        wlr_xdg_toplevel_set_fullscreen(toplevel, fullscreen);
    }
    refreshDecorationState();
}

void View::sendMaximizedState(bool maximized) {
    if (xwaylandSurface) {
        x11ScheduledMaximized_ = maximized;
        wlr_xwayland_surface_set_maximized(xwaylandSurface, maximized, maximized);
    } else if (toplevel && toplevel->base->initialized) {
        wlr_xdg_toplevel_set_maximized(toplevel, maximized);
    }
    refreshDecorationState();
}

void View::setMaximizedState(bool maximized) {
    // The setter writes the scheduled state at once, so comparing before and after shows whether
    // anything changed. A toplevel that is not initialized drops the request, and nothing is
    // announced. sendMaximizedState alone never announces.
    const bool before = scheduledMaximized();
    sendMaximizedState(maximized);
    if (scheduledMaximized() != before) announce(StateChange::Listed);
}

void View::setTiledState(uint32_t edges) {
    if (toplevel && toplevel->base->initialized) wlr_xdg_toplevel_set_tiled(toplevel, edges);
}

void View::requestClose() {
    if (xwaylandSurface) wlr_xwayland_surface_close(xwaylandSurface);
    if (toplevel) wlr_xdg_toplevel_send_close(toplevel);
}

bool View::configureSettled(uint32_t serial) const {
    if (xwaylandSurface || !toplevel) return true;
    // The signed difference survives the wrap of the serial counter: current 5 against serial
    // 4294967294 gives 7, settled; current 10 against 12 gives -2, still waiting.
    return static_cast<int32_t>(toplevel->base->current.configure_serial - serial) >= 0;
}

// Records a size as scheduled without sending it: the xdg fields are written directly, which
// schedules no configure. For X11 the sent box takes the surface's actual size, in X11 units,
// while the scheduled size is the one passed in.
void View::adoptScheduledSize(int32_t width, int32_t height) {
    if (xwaylandSurface) {
        x11ScheduledSize = {width, height};
        x11SentBox.width = xwaylandSurface->width;
        x11SentBox.height = xwaylandSurface->height;
        return;
    }
    if (!toplevel) return;
    toplevel->scheduled.width = width;
    toplevel->scheduled.height = height;
}

bool View::shellParentRequested() const {
    if (xwaylandSurface) return xwaylandSurface->parent != nullptr;
    return toplevel && toplevel->parent != nullptr;
}

bool View::roleInitialized() const { return xwaylandSurface || (toplevel && toplevel->base->initialized); }

bool View::openingConfigurePending() const { return toplevel && toplevel->base->initial_commit; }

// A width or height of 0 from an xdg toplevel leaves that dimension to the client, so targetBox
// puts the geometry's size in its place.
std::pair<int32_t, int32_t> View::scheduledSize() const {
    if (xwaylandSurface) return x11ScheduledSize;
    if (!toplevel) return {0, 0};
    return {toplevel->scheduled.width, toplevel->scheduled.height};
}

// Returns the serial to hand to configureSettled, or 0 when there is none to wait for: X11 sends
// no serial, and a toplevel before its initial commit is sent nothing.
uint32_t View::configureSize(int32_t width, int32_t height) {
    if (xwaylandSurface) {
        sendXwaylandConfigure(width, height);
        return 0;
    }
    if (!toplevel || !toplevel->base->initialized) return 0;
    return wlr_xdg_toplevel_set_size(toplevel, width, height);
}

// An X11 window has its origin at 0, 0 and its size converted to layout units; an xdg geometry may
// start inside the buffer, so callers must not assume a zero origin.
wlr_box View::geometryBox() const {
    if (xwaylandSurface)
        return {0, 0, xToLayoutLength(xwaylandSurface->width), xToLayoutLength(xwaylandSurface->height)};
    if (!toplevel) return {};
    return containedGeometry(toplevel->base->geometry, toplevel->base->surface);
}

// The window's trees begin at its root surface; the xdg scene tree begins at
// the window geometry, from which popups are placed, and holds the surfaces
// moved back by the geometry offset. Put at that offset it shows the root
// surface where the window's tree begins, so that a client whose geometry
// starts inside its buffer (a title bar of its own above the main surface, a
// shadow around it) is drawn and hit-tested inside its border.
void View::syncSurfaceTreeOffset() {
    if (!toplevel || !surfaceTree) return;
    const wlr_box geometry = geometryBox();
    // With the geometry at 20, 30 the xdg tree sits at 20, 30 and holds its surfaces at -20, -30,
    // which puts the root surface at 0, 0 of the window's tree.
    wlr_scene_node_set_position(&surfaceTree->node, geometry.x, geometry.y);
}

SizeHints View::sizeHints() const {
    if (xwaylandSurface) return xwaylandSizeHints();
    SizeHints hints;
    if (!toplevel) return hints;
    const wlr_xdg_toplevel_state& state = toplevel->current;
    hints.minWidth = std::max(state.min_width, 1);
    hints.minHeight = std::max(state.min_height, 1);
    // In the result 0 means no maximum. A maximum below the minimum is raised to it: minimum 300
    // with maximum 200 gives 300 for both, so the range is never inverted.
    hints.maxWidth = state.max_width <= 0 ? 0 : std::max(state.max_width, hints.minWidth);
    hints.maxHeight = state.max_height <= 0 ? 0 : std::max(state.max_height, hints.minHeight);
    return hints;
}

void View::forEachSurface(SurfaceIterator iterator, void* data) const {
    if (xwaylandSurface && xwaylandSurface->surface)
        wlr_surface_for_each_surface(xwaylandSurface->surface, iterator, data);
    if (toplevel) wlr_xdg_surface_for_each_surface(toplevel->base, iterator, data);
}

bool View::looksTiled() const {
    // The order decides: a window opening with a parent floats even when it asks for fullscreen,
    // and the fullscreen request outranks fixed size hints.
    if (openingParented()) return false;
    if (xwaylandSurface) return xwaylandLooksTiled();
    if (!toplevel) return false;
    if (toplevel->requested.fullscreen) return true;
    const wlr_xdg_toplevel_state& state = toplevel->current;
    // A window that cannot be resized in one direction is a dialog or a
    // splash screen.
    const bool fixedWidth = state.max_width > 0 && state.max_width == state.min_width;
    // Minimum and maximum height both 300 is fixed; both 0 means no limits were set and is not.
    const bool fixedHeight = state.max_height > 0 && state.max_height == state.min_height;
    return !fixedWidth && !fixedHeight;
}

int View::pid() const {
    if (xwaylandSurface) return xwaylandSurface->pid > 0 ? xwaylandSurface->pid : -1;
    return surfaceClientPid(rootSurface());
}

View* View::shellParent() const {
    wlr_surface* parentSurface = nullptr;
    if (xwaylandSurface && xwaylandSurface->parent) parentSurface = xwaylandSurface->parent->surface;
    if (toplevel && toplevel->parent) parentSurface = toplevel->parent->base->surface;
    View* parent = fromSurface(parentSurface);
    // An unmapped parent counts as none, and so does the window itself, which would otherwise
    // become its own parent. A null surface passes through fromSurface as null.
    return parent && parent != this && parent->mapped ? parent : nullptr;
}

std::string View::foreignId() const {
    return extForeignHandle && extForeignHandle->identifier ? extForeignHandle->identifier : "";
}

// Geometry and scene ---------------------------------------------------------

// An attached window's tree hangs in its parent's, offset from where the
// parent's tree begins.
int View::treeLayoutX() const {
    if (!rootTree) return 0;
    // Follows the chain of attachments up: a parent's tree at 100 and a child's node at 30 give
    // 130.
    return attachParent ? attachParent->treeLayoutX() + rootTree->node.x : rootTree->node.x;
}

int View::treeLayoutY() const {
    if (!rootTree) return 0;
    return attachParent ? attachParent->treeLayoutY() + rootTree->node.y : rootTree->node.y;
}

int View::layoutX() const { return rootTree ? treeLayoutX() + geometryBox().x : 0; }

int View::layoutY() const { return rootTree ? treeLayoutY() + geometryBox().y : 0; }

void View::placeTreeAt(int x, int y) {
    if (!rootTree) return;
    const wlr_box geometry = geometryBox();
    // The inverse of layoutX and layoutY for a window that is not attached: asked for 500, 400
    // with the geometry at 20, 30, the tree goes to 480, 370 and the visible corner lands on 500,
    // 400.
    wlr_scene_node_set_position(&rootTree->node, x - geometry.x, y - geometry.y);
}

// Where the window is to end up, not where an animation shows it now. A fullscreen window takes
// its output's box, one held by a workspace its tile, and any other the stored target with the
// scheduled size.
wlr_box View::targetBox() const {
    if (scheduledFullscreen()) {
        if (Output* output = currentOutput(); output && output->layoutBox().width > 0) return output->layoutBox();
    }
    if (workspace && workspace->holds(this)) {
        // Brings a pending arrangement up to date first, otherwise the tile returned could be a
        // stale one.
        workspace->flushArrange();
        // Still true here when no output box was found above; such a window has no tile to report
        // and falls through to the stored target.
        if (!scheduledFullscreen()) return workspace->presentedTiledBox(this);
    }
    const wlr_box geometry = geometryBox();
    const auto [width, height] = scheduledSize();
    return {targetX_, targetY_, width > 0 ? width : geometry.width, height > 0 ? height : geometry.height};
}

void View::setLayoutTarget(int x, int y) {
    targetX_ = x;
    targetY_ = y;
    positionTargetSet_ = true;
}

void View::setPosition(int x, int y) {
    // An attached window is placed by its parent.
    if (attachParent) return;
    // Target, animated values and scene node all move together, so the window jumps and no running
    // animation pulls it back to an older place.
    setLayoutTarget(x, y);
    positionX.snap(x);
    positionY.snap(y);
    placeTreeAt(x, y);
    // Follows the tree's move, because a pooled shadow lives outside the root tree and does not
    // move with it.
    mirrorPooledShadow();
    presentedBox.x = x;
    presentedBox.y = y;
    // While a floating window opens, the inset box of the opening animation is presented instead
    // of the full one.
    if (openingActive() && !tiled) {
        const wlr_box geometry = geometryBox();
        placePresentedBox(openingInsetBox({x, y, geometry.width, geometry.height}));
    } else {
        layoutAttachments();
    }
    // X11 clients place their own menus from where they believe they are.
    if (xwaylandSurface && mapped) syncXwaylandConfigure();
    announce(StateChange::Presented);
}

void View::presentTiledBox(const wlr_box& box) {
    // Keeps the full tile; only the presented box is inset while the window opens.
    tiledBox = box;
    placePresentedBox(openingInsetBox(box));
    if (xwaylandSurface && mapped) syncXwaylandConfigure();
}

void View::requestTiledSize(int32_t width, int32_t height) {
    // Read before the request goes out, so the record keeps the size the window had beforehand,
    // even if sending changes the geometry at once.
    const wlr_box geometry = geometryBox();
    tiledSizeRequest = {configureSize(width, height), width, height, geometry.width, geometry.height};
    tiledSizeRequestPending_ = true;
}

// The output of the placement root's workspace, else of its scratchpad,
// else the one under its centre.
Output* View::currentOutput() const {
    const View* root = placementRoot();
    if (root->workspace) return &root->workspace->group->output;
    if (server.scratchpads)
        if (Output* output = server.scratchpads->outputFor(root)) return output;
    if (!root->rootTree) return server.outputFromWlr(server.preferredOutput());
    const wlr_box geometry = root->geometryBox();
    if (server.outputLayout)
        if (wlr_output* at = wlr_output_layout_output_at(server.outputLayout, root->layoutX() + geometry.width / 2,
                                                         root->layoutY() + geometry.height / 2))
            return server.outputFromWlr(at);
    return server.outputFromWlr(server.preferredOutput());
}

// Unlike currentOutput, this does not guess from the position or fall back to the preferred
// output. With no workspace, scratchpad or remembered output name it returns null, and callers
// must handle that.
Output* View::openingOutput() const {
    const View* root = placementRoot();
    if (root->workspace) return &root->workspace->group->output;
    if (server.scratchpads)
        if (Output* output = server.scratchpads->outputFor(root)) return output;
    const std::string& name = opening_.openingOutputName();
    return name.empty() ? nullptr : server.outputFromName(name);
}

void View::setInScratchpad(bool member) {
    if (member == inScratchpad_) return;
    inScratchpad_ = member;
    // A scratchpad member's border and state rules are its own.
    setBorderFocused(borderFocused_);
    refreshStateRuleEffects();
    if (mapped) announce(StateChange::Listed);
}

wlr_scene_tree* View::homeTree() const {
    if (workspace) {
        // Fullscreen is tested before tiled, so a tiled window leaves the tiled tree for as long
        // as it is fullscreen.
        if (scheduledFullscreen()) return workspace->fullscreenTree;
        return tiled ? workspace->tiledTree : workspace->floatingTree;
    }
    if (scheduledFullscreen()) return server.fullscreenTree;
    if (inScratchpad_) return server.scratchpadTree;
    return server.workspaceTree;
}

void View::setSceneParent(wlr_scene_tree* parent) {
    // A null parent leaves the tree where it is; the shadow pool and the X11 configure are brought
    // up to date regardless.
    if (rootTree && parent && rootTree->node.parent != parent) wlr_scene_node_reparent(&rootTree->node, parent);
    syncShadowPool();
    if (xwaylandSurface && mapped) syncXwaylandConfigure();
}

bool View::shown() const { return shownIn(placeShown()); }

bool View::shownWherePlaced() const { return mapped && placementRoot()->shown(); }

// Takes the state of the place as an argument so that sceneShown can ask whether the window would
// show if its workspace did.
bool View::shownIn(bool placeShown) const { return mapped && placeShown && !keptHidden(); }

bool View::placeShown() const { return onActiveWorkspace_ || pinned(); }

bool View::keptHidden() const { return withdrawn() || tabHidden; }

bool View::withdrawn() const { return minimized; }

// Leaves out tabHidden on purpose to the caller's view: a window behind another tab is not shown,
// yet it is reachable.
bool View::reachable() const { return mapped && placeShown() && !withdrawn(); }

bool View::sceneShown() const {
    if (opening_.openingWaitsForLayout()) return false;
    if (shown()) return true;
    // These keep a window drawn after its workspace stopped being active. On an inactive workspace
    // shown() is false, but a sliding window passes shownIn(true); a minimized or tab-hidden one
    // still stays off.
    const bool leaving = slidingWithWorkspace_ || dragPresented || fadingOutOfScratchpad_;
    return leaving && shownIn(true);
}

// Has to run after any change to what sceneShown reads, since nothing else in these methods
// switches the root node on or off.
void View::applyShownToScene() {
    if (!rootTree) return;
    wlr_scene_node_set_enabled(&rootTree->node, sceneShown());
    mirrorPooledShadow();
    server.updateIdleInhibit();
    server.scheduleSuspensionSync();
    // Automatic HDR follows the shown fullscreen windows of an output.
    if (mapped && !server.stopping && inFullscreen())
        if (Output* output = currentOutput()) output->updateHdr();
}

void View::setOnActiveWorkspace(bool active) {
    if (active == onActiveWorkspace_) return;
    onActiveWorkspace_ = active;
    // A pinned window shows whichever workspace is shown; the flag waits
    // for the pin to end, which tells of itself.
    if (pinning_.pinned()) return;
    followActiveWorkspace();
    if (mapped) announce(StateChange::Listed);
}

void View::followActiveWorkspace() {
    applyShownToScene();
    if (!mapped) return;
    // Only takes focus marks away. Becoming active again does not restore them here.
    if (!onActiveWorkspace_) {
        setForeignActivated(false);
        setBorderFocused(false);
    }
    if (Output* output = currentOutput()) output->updateHdr();
}

// The reference must be to one of the flags sceneShown reads. An unchanged value costs no scene
// update.
void View::changeShownInput(bool& input, bool value) {
    if (input == value) return;
    input = value;
    applyShownToScene();
}

void View::setSlidingWithWorkspace(bool sliding) { changeShownInput(slidingWithWorkspace_, sliding); }

void View::setFadingOutOfScratchpad(bool fading) { changeShownInput(fadingOutOfScratchpad_, fading); }

bool View::presented() const {
    int x = 0, y = 0;
    // The coordinates are discarded; what counts is the return value, true only when the node and
    // all its ancestors are enabled.
    return rootTree && wlr_scene_node_coords(&rootTree->node, &x, &y);
}

void View::notifyOutputScale() {
    Output* output = currentOutput();
    if (!output || !rootSurface()) return;
    if (captureSource) brivelfx_scene_capture_source_set_scale(captureSource, output->wlrOutput->scale);
    forEachSurface(Output::notifySurfaceScaleIter, output);
    // The frame and the tab bar draw their text and icons for the scale.
    if (const auto [width, height] = chromeAttachmentSize; width > 0 && height > 0)
        layoutChromeAttachment(width, height);
}

void View::unconstrainPopup(wlr_xdg_popup* popup) {
    Output* output = currentOutput();
    if (!popup || !rootTree || !output) return;
    // An output with an empty usable area falls back to its whole box, and if that is empty too
    // the popup stays as the client placed it.
    wlr_box area = output->usableArea();
    if (area.width <= 0 || area.height <= 0) area = output->layoutBox();
    if (area.width <= 0 || area.height <= 0) return;
    int lx = 0, ly = 0;
    if (!wlr_scene_node_coords(&rootTree->node, &lx, &ly)) return;
    const wlr_box geometry = geometryBox();
    // In the root surface's coordinates; it begins where the window's tree does.
    wlr_box box{area.x - lx, area.y - ly, area.width, area.height};
    // A tiled window's popups are kept within its own width, so they do not cover the tiles beside
    // it; vertically they may use the whole area. With the area at 1920, 30 and the tree at 2000,
    // 100, the box starts at y -70 and its x becomes the geometry's.
    if (tiled) {
        box.x = geometry.x;
        box.width = geometry.width;
    }
    wlr_xdg_popup_unconstrain_from_box(popup, &box);
}

void View::scheduleFrame() {
    if (Output* output = currentOutput(); output && output->wlrOutput) wlr_output_schedule_frame(output->wlrOutput);
}

void View::setUrgent(bool value) {
    if (urgent == value) return;
    urgent = value;
    if (workspace) {
        workspace->updateUrgent();
        workspace->tabPresenter->memberChanged(this);
    }
    announce(StateChange::Listed);
}

// Client-declared extras -----------------------------------------------------

void View::setXdgTag(std::string tag) {
    if (xdgTag && *xdgTag == tag) return;
    xdgTag = std::move(tag);
    announce(StateChange::Listed);
    // An unmapped window only stores the tag.
    if (mapped) applyDynamicRules(nullptr);
}

void View::setXdgDecorationPreference(std::optional<bool> serverSide) {
    // No preference and an explicit false are different values, so withdrawing a preference still
    // refreshes the title bar.
    if (serverSide == xdgDecorationPreference) return;
    xdgDecorationPreference = serverSide;
    refreshTitleBar();
}

void View::setLegacyDecorationPreference(std::optional<bool> serverSide) {
    if (serverSide == legacyDecorationPreference) return;
    legacyDecorationPreference = serverSide;
    refreshTitleBar();
}

// Listeners ------------------------------------------------------------------

void View::handleUnmapSignal() { handleUnmap(true); }

// The surface is freed after this signal, so the listener must leave its list now.
void View::handleRootSurfaceDestroy() { rootSurfaceDestroyListener_.disconnect(); }

void View::handleCommitSignal() { handleCommit(false); }

void View::handleTitleChanged() { handleIdentityChanged(false); }

void View::handleAppIdChanged() { handleIdentityChanged(true); }

// The first identity a mapped window receives may still place it by the
// opening rules; every later change only re-applies the dynamic ones.
void View::handleIdentityChanged(bool appIdChanged) {
    if (appIdChanged) kLog.debug("app_id='{}'", appId() ? appId() : "");
    // Rules matching the new identity may allow or forbid attachment.
    struct Reconcile {
        View& view;
        // Runs on every way out of the handler, after whichever rules were applied, so attachment
        // is judged by their outcome.
        ~Reconcile() {
            view.reconcileAttachment();
            view.reconcileDialogAttachments();
        }
    } reconcile{*this};
    updateForeignIdentity();
    if (workspace) workspace->tabPresenter->memberChanged(this);
    syncSsdFrame();
    if (!mapped) return;
    // The app id often arrives before the title. If some rule matches titles, settling on the app
    // id alone would use up the one opening pass before that rule could match.
    const bool waitsForTitle = appIdChanged && anyWindowRuleHasTitlePattern(config());
    // Without title patterns the first app id settles the identity; with them, the first non-null
    // title does. A title cleared to null never settles it.
    if (rules->openingIdentitySettled || waitsForTitle || (!appIdChanged && !title())) {
        applyDynamicRules(nullptr);
        return;
    }
    // Set before the rules run, so the opening pass happens once; an unmapped window returned
    // earlier and has not used it up.
    rules->openingIdentitySettled = true;
    rules->openingInputs.appId = appId() ? std::optional<std::string>(appId()) : std::nullopt;
    rules->openingInputs.title = title() ? std::optional<std::string>(title()) : std::nullopt;
    applyWindowRules();
}

} // namespace halvoren
