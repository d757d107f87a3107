// A workspace: construction and teardown, window membership, attachment to
// the layout, focus bookkeeping and the queries the rest asks of it.

#include "workspace/workspace.hpp"

#include <algorithm>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_ext_workspace_v1.h>
#include <wlr/types/wlr_output_layout.h>
}

#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "input/gestures.hpp"
#include "layout/dwindle_layout.hpp"
#include "layout/master_stack_layout.hpp"
#include "layout/scrolling_layout.hpp"
#include "layout/view_constraints.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "ui/tab_presenter.hpp"
#include "view/view_registry.hpp"
#include "workspace/named_columns.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

// The layout says what kind it is; the workspace's mode field is not asked.
bool layoutIs(const std::unique_ptr<Layout>& layout, LayoutMode kind) { return layout && layout->mode() == kind; }

// The window floats only because its workspace was in the stacking layout:
// leaving that layout tiles it again (a pinned one stays above).
bool floatsForStacking(const View& view) {
    return view.stackingFloat && !view.tiled && view.mapped && !view.placementRoot()->pinned();
}

} // namespace

Workspace::Workspace(WorkspaceGroup& group, wlr_ext_workspace_handle_v1* handle, std::string id, std::string name,
                     size_t index, bool declared, ResolvedLayoutConfig settings)
    : group(&group), handle(handle), id(std::move(id)), name(std::move(name)), index(index), declared(declared),
      launchAnchor(std::make_shared<WorkspaceLaunchAnchor>()), config(std::move(settings)) {
    mode = config.mode;
    launchAnchor->workspace = this;
    installLayout(createLayout(mode));
    tabPresenter = std::make_unique<TabPresenter>(*this);
    if (handle) {
        handle->data = this;
        if (group.handle) wlr_ext_workspace_handle_v1_set_group(handle, group.handle);
        wlr_ext_workspace_handle_v1_set_name(handle, this->name.c_str());
        const uint32_t coordinate = static_cast<uint32_t>(index);
        wlr_ext_workspace_handle_v1_set_coordinates(handle, &coordinate, 1);
    }
    rootTree = wlr_scene_tree_create(group.output.workspaceTree);
    shadowPoolTree = wlr_scene_tree_create(rootTree);
    tiledTree = wlr_scene_tree_create(rootTree);
    floatingTree = wlr_scene_tree_create(rootTree);
    fullscreenTree = wlr_scene_tree_create(group.output.fullscreenTree);
}

Workspace::~Workspace() {
    // Grabs and gestures working on this workspace end before it goes.
    if (group->server.cursor) group->server.cursor->forgetWorkspace(*this);
    if (group->server.gestures) group->server.gestures->forgetWorkspace(*this);
    launchAnchor->workspace = nullptr;
    motionEntries.clear();
    discardCloseSnapshots();
    Server& server = group->server;
    for (View* view : views) {
        view->setSceneParent(view->scheduledFullscreen() ? server.fullscreenTree : server.workspaceTree);
        view->detachWorkspace();
    }
    // The windows are off the workspace first, so that none asks it to arrange.
    tabPresenter->releaseAll();
    views.clear();
    if (rootTree) wlr_scene_node_destroy(&rootTree->node);
    if (fullscreenTree) wlr_scene_node_destroy(&fullscreenTree->node);
    rootTree = fullscreenTree = nullptr;
    if (handle) {
        if (handle->data == this) handle->data = nullptr;
        wlr_ext_workspace_handle_v1_destroy(handle);
    }
    handle = nullptr;
}

void Workspace::installLayout(std::unique_ptr<Layout> next) {
    layout = std::move(next);
    ++layoutGeneration;
    layout->config = &config;
    layout->constraints = viewLayoutConstraints;
}

ScrollingLayout* Workspace::scrollingLayout() {
    return layoutIs(layout, LayoutMode::Scrolling) ? static_cast<ScrollingLayout*>(layout.get()) : nullptr;
}

const ScrollingLayout* Workspace::scrollingLayout() const {
    return layoutIs(layout, LayoutMode::Scrolling) ? static_cast<const ScrollingLayout*>(layout.get()) : nullptr;
}

DwindleLayout* Workspace::dwindleLayout() {
    return layoutIs(layout, LayoutMode::Dwindle) ? static_cast<DwindleLayout*>(layout.get()) : nullptr;
}

MasterStackLayout* Workspace::masterStackLayout() {
    return layoutIs(layout, LayoutMode::Master) ? static_cast<MasterStackLayout*>(layout.get()) : nullptr;
}

// Membership -----------------------------------------------------------------

void Workspace::addView(View* view, bool attach, LayoutAttachOrigin origin, bool reconcile) {
    if (!view || std::find(views.begin(), views.end(), view) != views.end()) return;
    // A workspace held back for a pending launch comes back with its window.
    group->restoreLaunchWorkspace(*this);
    views.push_back(view);
    group->server.scheduleIpcWorkspacesEvent();
    updateUrgent();
    if (view->placementRoot()->pinned())
        view->setSceneParent(group->output.pinnedTree);
    else
        view->setSceneParent(view->scheduledFullscreen() ? fullscreenTree : (view->tiled ? tiledTree : floatingTree));
    syncFloatingStack(view);
    applyVisibility();
    if (attach || mode == LayoutMode::Stacking) layoutAttach(view, std::nullopt, std::nullopt, origin);
    // A window that floated only because its last workspace was a stacking
    // one is tiled again here, as leaving that layout tiles it.
    if (attach && mode != LayoutMode::Stacking) tileStackingFloat(*view);
    markArrange(true);
    // An unmapped newcomer leaves the workspace empty: it is not reconciled
    // away under the window.
    if (reconcile && view->mapped) group->reconcileDynamic();
}

View* Workspace::removeView(View* view, bool reconcile) {
    if (!view) return nullptr;
    tabPresenter->released(view);
    Server& server = group->server;
    if (!view->placementRoot()->pinned())
        view->setSceneParent(view->scheduledFullscreen() ? server.fullscreenTree : server.workspaceTree);
    View* replacement = nullptr;
    const bool wasFocused = focused == view;
    if (wasFocused) {
        replacement = focusReplacementForRemoval(view);
        if (ScrollingLayout* scrolling = scrollingLayout())
            scrolling->noteRemovalOfFocusedColumn(layout->columnOf(view));
        focused = replacement;
        server.scheduleIpcWorkspacesEvent();
    }
    detachFromLayout(view);
    view->resumeTiledOpening();
    for (std::optional<LayoutCapture>& parked : parkedLayouts)
        if (parked) std::erase_if(parked->members, [&](const LayoutMember& member) { return member.view == view; });
    if (std::erase(views, view) > 0) server.scheduleIpcWorkspacesEvent();
    updateUrgent();
    std::erase(floatingOrder, view);
    forgetShowDesktopFocus(view);
    if (wasFocused)
        setFocusedView(replacement);
    else
        restackFloatingViews();
    ensureFocusedVisible();
    markArrange(true);
    // The reconciliation may remove this workspace: nothing of it is used
    // afterwards.
    if (reconcile) group->reconcileDynamic();
    return replacement;
}

void Workspace::adoptPinnedViews(Workspace& other) {
    if (&other == this) return;
    std::vector<View*> pinnedViews;
    for (View* view : other.views)
        if (view->placementRoot()->pinned()) pinnedViews.push_back(view);
    for (View* view : pinnedViews) view->followPinnedTo(*this);
}

void Workspace::setActive(bool value) {
    if (active == value) return;
    active = value;
    if (handle) wlr_ext_workspace_handle_v1_set_active(handle, value);
    applyVisibility();
    syncCloseSnapshots();
    if (value) {
        // Pinned windows follow the active workspace.
        for (size_t i = 0; Workspace* other = group->workspaceAt(i); ++i) adoptPinnedViews(*other);
        markArrange(false);
        group->output.updateVrr();
        group->output.updateHdr();
        // A window dragged over this output now snaps to this workspace's regions.
        if (!group->server.stopping && group->server.cursor) group->server.cursor->refreshDropZonePreview();
    }
    group->server.scheduleIpcWorkspacesEvent();
}

void Workspace::rename(std::string newName, size_t newIndex, bool newDeclared) {
    bool changed = false;
    if (newName != name) {
        name = std::move(newName);
        if (handle) wlr_ext_workspace_handle_v1_set_name(handle, name.c_str());
        changed = true;
    }
    if (newDeclared != declared) {
        declared = newDeclared;
        changed = true;
    }
    if (newIndex != index) {
        index = newIndex;
        if (handle) {
            const uint32_t coordinate = static_cast<uint32_t>(index);
            wlr_ext_workspace_handle_v1_set_coordinates(handle, &coordinate, 1);
        }
        changed = true;
    }
    if (changed) group->server.scheduleIpcWorkspacesEvent();
}

// Layout attachment ----------------------------------------------------------

void Workspace::layoutAttach(View* view, std::optional<double> widthFraction, std::optional<int> widthPixels,
                             LayoutAttachOrigin origin) {
    if (!view || !view->mapped || !view->tiled || layout->columnOf(view) >= 0) return;
    // A new or moved window may take the others out of fullscreen.
    const bool arriving = origin == LayoutAttachOrigin::Mapped || origin == LayoutAttachOrigin::Moved;
    if (mode == LayoutMode::Stacking) {
        // Every window of a stacking workspace floats: a new one where it
        // opens, any other at its floating size beside its tile.
        if (origin == LayoutAttachOrigin::Mapped)
            view->floatOnStackingOpening();
        else
            view->floatForStackingLayout();
        if (arriving) exitFullscreenForIncomingView(view);
        return;
    }
    if (arriving) exitFullscreenForIncomingView(view);
    ScrollingLayout* scrolling = scrollingLayout();
    // A window whose rules name a column joins it, or opens it when no
    // window of that name is here yet.
    const std::optional<std::string>& name = view->openingColumnName();
    const AttachPlace place =
        attachPlace(view, name ? std::optional<std::string_view>(*name) : std::nullopt, view->openingColumnOrder());
    const bool joined = insertAt(*layout, view, place);
    view->enterLayoutColumn(scrolling != nullptr, joined);
    if (origin == LayoutAttachOrigin::Mapped && view->openingColumnDisplay())
        if (TabbedContainers* tabs = layout->tabbedContainers())
            tabs->setTabbed(view, *view->openingColumnDisplay() == ColumnDisplay::Tabbed);
    if (scrolling && !joined) {
        const int column = layout->columnOf(view);
        const int extent = scrollViewportExtent();
        if (widthPixels) {
            scrolling->setWidthFromPixels(column, extent, *widthPixels);
        } else if (widthFraction) {
            scrolling->setWidthFraction(column, *widthFraction);
        } else if (config.defaultExtentFraction) {
            scrolling->setWidthFraction(column, *config.defaultExtentFraction);
        } else if (!view->scheduledMaximized()) {
            // The width the window drew for itself; a maximized window drew
            // the width of its maximize, which its column would then keep
            // when the maximize ends: its column keeps the layout's width.
            const wlr_box geometry = view->geometryBox();
            const int size = scrolling->vertical() ? geometry.height : geometry.width;
            if (size > 0) scrolling->setWidthFromPixels(column, extent, std::min(extent, size));
        }
    }
    markArrange(true);
}

Workspace::AttachPlace Workspace::attachPlace(const View* view, std::optional<std::string_view> name,
                                              std::optional<int32_t> order) const {
    return AttachPlace{name, order, layoutAttachIndex(view), newWindowPointer()};
}

bool Workspace::insertAt(Layout& into, View* view, const AttachPlace& place) {
    if (place.column && into.mode() == LayoutMode::Scrolling) {
        auto& scrolling = static_cast<ScrollingLayout&>(into);
        if (const auto joined = namedScrollingColumnPlacement(scrolling, view, *place.column, place.order)) {
            joinNamedScrollingColumn(scrolling, view, *joined);
            return true;
        }
    }
    const int index = static_cast<int>(place.index);
    if (place.toward && into.mode() == LayoutMode::Dwindle)
        static_cast<DwindleLayout&>(into).insertViewToward(view, index, place.toward->first, place.toward->second);
    else
        into.insertView(view, index);
    return false;
}

std::optional<std::pair<double, double>> Workspace::newWindowPointer() const {
    // A new dwindle window takes the half of the focused leaf nearer the
    // pointer when the pointer is on this active workspace's output. In the
    // overview the pointer points at previews, not at this workspace.
    if (mode != LayoutMode::Dwindle || !config.newTowardCursor || !active || group->server.overviewActive())
        return std::nullopt;
    const Cursor* cursor = group->server.cursor.get();
    if (!cursor || !cursor->wlrCursor) return std::nullopt;
    const double x = cursor->wlrCursor->x;
    const double y = cursor->wlrCursor->y;
    const wlr_box box = group->output.layoutBox();
    if (x < box.x || x >= box.x + box.width || y < box.y || y >= box.y + box.height) return std::nullopt;
    return std::pair{x, y};
}

size_t Workspace::layoutAttachIndex(const View* view) const {
    if (focused && layout->columnOf(focused) >= 0) return static_cast<size_t>(layout->columnOf(focused)) + 1;
    for (const auto& entry : group->server.views->entries()) {
        const View* other = entry.get();
        if (!ViewRegistry::isPlacementRoot(entry) || other == view || !other->mapped || !other->tiled ||
            other->workspace != this)
            continue;
        const int column = layout->columnOf(other);
        if (column >= 0) return static_cast<size_t>(column) + 1;
    }
    return layout->columns().size();
}

void Workspace::detachFromLayout(View* view) {
    if (layout->columnOf(view) < 0) return;
    ScrollingLayout* scrolling = scrollingLayout();
    const int extent = scrollViewportExtent();
    const double shift = scrolling ? scrolling->scrollShiftForColumnRemoval(layout->columnOf(view), extent) : 0.0;
    layout->removeView(view);
    // Out of the layout it is in no tab group: the presenter shows it again
    // and forgets it, so that no later arrangement touches it.
    tabPresenter->released(view);
    releaseLayoutMotion(view);
    if (!scrolling) return;
    if (shift != 0.0) scrolling->setScroll(scrolling->scroll() - shift, false);
    scrolling->reevaluateAfterRemoval(focused ? layout->columnOf(focused) : -1, extent);
}

void Workspace::layoutDetach(View* view, bool animate) {
    detachFromLayout(view);
    // An opening that waited for the layout to place the window goes on
    // where the window goes now.
    view->resumeTiledOpening();
    clampScrollToRange();
    markArrange(animate);
}

// Layout settings ------------------------------------------------------------

void Workspace::applyLayoutConfig(ResolvedLayoutConfig next) {
    const bool modeChanged = next.mode != mode;
    // A new centering policy, strip orientation or struts move the strip's
    // viewport onto the focused column again.
    const bool refocus = next.centerFocused != config.centerFocused ||
                         next.scrollOrientation != config.scrollOrientation || !(next.struts == config.struts);
    config = std::move(next);
    mode = config.mode;
    if (!modeChanged) {
        layout->config = &config;
        layout->constraints = viewLayoutConstraints;
        ScrollingLayout* scrolling = scrollingLayout();
        if (scrolling && refocus && group->output.wlrOutput) {
            const int column = focused ? layout->columnOf(focused) : -1;
            if (column >= 0)
                scrolling->reconcileFocusedColumn(column, scrollViewportExtent());
            else
                clampScrollToRange();
        }
    }
    if (modeChanged) {
        // The old arrangement is kept so that coming back to its mode puts
        // the windows where they were. The windows leave the old layout
        // before it goes; a window floated by the user (or a dialog) stays
        // floating in every layout.
        const LayoutMode previous = layout->mode();
        if (previous != LayoutMode::Stacking) parkedLayouts[static_cast<size_t>(previous)] = layout->captureState();
        if (mode == LayoutMode::Stacking) {
            // Each tile floats at its floating size beside the tile it leaves.
            std::vector<View*> held;
            for (View* view : views)
                if (view->mapped && view->tiled && layout->columnOf(view) >= 0) held.push_back(view);
            for (View* view : held) view->floatForStackingLayout();
        }
        for (View* view : views)
            if (layout->columnOf(view) >= 0) layout->removeView(view);
        motionEntries.clear();
        installLayout(createLayout(mode));
        if (mode == LayoutMode::Stacking)
            for (View* view : views)
                if (view->mapped && view->tiled) view->adoptStackingLayoutFloat();
        restoreParkedLayout();
        for (View* view : views) {
            if (!view->mapped || mode == LayoutMode::Stacking) continue;
            // The windows the old arrangement did not place join at the end.
            if (view->tiled && layout->columnOf(view) < 0)
                layout->insertView(view, static_cast<int>(layout->columns().size()));
            layoutAttach(view, std::nullopt, std::nullopt, LayoutAttachOrigin::Internal);
            view->syncMinimizeEligibility();
        }
        if (previous == LayoutMode::Stacking) tileStackingFloats();
        // The strip comes in scrolled as it was parked, or not at all: the
        // focused column is brought into view.
        if (mode == LayoutMode::Scrolling) ensureFocusedVisible();
        group->server.scheduleIpcWorkspacesEvent();
    }
    markArrange(true);
    if (!group->server.stopping && group->server.cursor) group->server.cursor->refreshDropZonePreview();
}

void Workspace::restoreParkedLayout() {
    std::optional<LayoutCapture>& parked = parkedLayouts[static_cast<size_t>(mode)];
    if (!parked || !parked->snapshot) return;
    // The windows the stacking layout floated take their old places too:
    // they are tiled again into them right after.
    std::vector<LayoutMember> members;
    for (const LayoutMember& member : parked->members)
        if (std::find(views.begin(), views.end(), member.view) != views.end() && member.view->mapped &&
            (member.view->tiled || floatsForStacking(*member.view)))
            members.push_back(member);
    layout->restoreState(*parked->snapshot, members);
    parked.reset();
}

void Workspace::tileStackingFloats() {
    const std::vector<View*> floating = floatingOrder;
    for (View* view : floating) {
        view->clearRegionState();
        tileStackingFloat(*view);
    }
}

void Workspace::tileStackingFloat(View& view) {
    // Tiled as a hand tiles a floating window: a maximized one stays
    // maximized, now at the full width of its column, and floated again it
    // takes back the size it had before its maximize.
    if (floatsForStacking(view)) view.toggleFloating(View::Focus::Keep);
}

void Workspace::overrideLayoutMode(LayoutMode next) {
    ResolvedLayoutConfig settings = config;
    settings.mode = next;
    modeOverride = next;
    modeOverridden = true;
    applyLayoutConfig(std::move(settings));
    group->server.scheduleIpcWorkspacesEvent();
}

// Floating layer and focus ---------------------------------------------------

bool Workspace::floatingLayerRaised() const {
    return floatingTree && fullscreenTree && floatingTree->node.parent == fullscreenTree;
}

void Workspace::syncFloatingLayer() {
    if (!floatingTree) return;
    auto unpinnedMapped = [](const View* view) { return view->mapped && !view->placementRoot()->pinned(); };
    if (floatingRaised && std::none_of(views.begin(), views.end(), [&](const View* view) {
            return unpinnedMapped(view) && !view->tiled && !view->scheduledFullscreen();
        }))
        floatingRaised = false;
    const bool over = floatingRaised && std::any_of(views.begin(), views.end(), [&](const View* view) {
                          return unpinnedMapped(view) && view->scheduledFullscreen();
                      });
    wlr_scene_tree* parent = over ? fullscreenTree : rootTree;
    if (parent && floatingTree->node.parent != parent) wlr_scene_node_reparent(&floatingTree->node, parent);
}

void Workspace::raiseFloatingLayer() {
    if (floatingLayerRaised()) wlr_scene_node_raise_to_top(&floatingTree->node);
}

void Workspace::syncFloatingStack(View* view) {
    if (!view || view->placementRoot()->workspace != this) return;
    const bool pinned = view->placementRoot()->pinned();
    if (view == focused && !pinned) floatingRaised = !view->tiled && !view->scheduledFullscreen();
    // A pinned window floats too: it stays in the stack of the workspace it
    // follows, where the focus cycle reaches it.
    auto it = std::find(floatingOrder.begin(), floatingOrder.end(), view);
    if (view->tiled && it != floatingOrder.end()) floatingOrder.erase(it);
    if (!view->tiled && it == floatingOrder.end()) floatingOrder.push_back(view);
    restackFloatingViews();
}

void Workspace::restackFloatingViews() {
    syncFloatingLayer();
    for (View* view : floatingOrder)
        if (!view->tiled && view->placementRoot()->workspace == this) view->raiseToTop();
    raiseFloatingLayer();
}

void Workspace::setFocusedView(View* view, FocusStacking stacking) {
    const auto [restack, lowerFloating] = stacking;
    if (view && view->placementRoot()->workspace != this) return;
    const bool changed = focused != view;
    if (changed) {
        focused = view;
        group->server.scheduleIpcWorkspacesEvent();
    }
    if (!view) {
        floatingRaised = false;
    } else if (!view->placementRoot()->pinned()) {
        if (!view->tiled && !view->scheduledFullscreen())
            floatingRaised = true;
        else if (lowerFloating)
            floatingRaised = false;
    }
    if (view && !view->tiled && restack) {
        std::erase(floatingOrder, view);
        floatingOrder.push_back(view);
        restackFloatingViews();
    } else if (restack) {
        restackFloatingViews();
    } else {
        syncFloatingLayer();
        raiseFloatingLayer();
    }
    if (changed) tabPresenter->focusChanged(view);
}

View* Workspace::focusReplacementForRemoval(const View* leaving) const {
    auto candidate = [&](View* view) {
        return view && view != leaving && view->mapped && !view->withdrawn() &&
               view->inputDelegate()->acceptsKeyboardFocus();
    };
    if (View* parent = leaving->shellParent(); candidate(parent) && parent->placementRoot()->workspace == this)
        return parent;
    const std::vector<Column>& columns = layout->columns();
    const int column = layout->columnOf(leaving);
    if (column < 0 || static_cast<size_t>(column) >= columns.size()) {
        for (const auto& entry : group->server.views->entries())
            if (ViewRegistry::isPlacementRoot(entry) && candidate(entry.get()) && entry->workspace == this)
                return entry.get();
        return nullptr;
    }
    const std::vector<View*>& rows = columns[column].rows;
    const int row = layout->rowOf(leaving);
    for (int r = row - 1; r >= 0; --r)
        if (candidate(rows[r])) return rows[r];
    for (size_t r = static_cast<size_t>(row) + 1; r < rows.size(); ++r)
        if (candidate(rows[r])) return rows[r];
    auto mostRecentIn = [&](const Column& lane) -> View* {
        for (const auto& entry : group->server.views->entries())
            if (candidate(entry.get()) && std::find(lane.rows.begin(), lane.rows.end(), entry.get()) != lane.rows.end())
                return entry.get();
        return nullptr;
    };
    for (int c = column - 1; c >= 0; --c)
        if (View* found = mostRecentIn(columns[c])) return found;
    for (size_t c = static_cast<size_t>(column) + 1; c < columns.size(); ++c)
        if (View* found = mostRecentIn(columns[c])) return found;
    auto at = std::find(views.begin(), views.end(), leaving);
    if (at == views.end()) return nullptr;
    for (auto it = std::make_reverse_iterator(at); it != views.rend(); ++it)
        if (candidate(*it)) return *it;
    for (auto it = at + 1; it != views.end(); ++it)
        if (candidate(*it)) return *it;
    return nullptr;
}

void Workspace::activateFocusedColumn() {
    ScrollingLayout* scrolling = scrollingLayout();
    if (!scrolling || !focused || !group->output.wlrOutput) return;
    scrolling->activateColumn(layout->columnOf(focused), scrollViewportExtent(), -1);
}

void Workspace::ensureFocusedVisible() {
    ScrollingLayout* scrolling = scrollingLayout();
    if (!scrolling || !focused || !group->output.wlrOutput) return;
    scrolling->ensureVisible(layout->columnOf(focused), scrollViewportExtent());
}

// Queries --------------------------------------------------------------------

bool Workspace::occupied() const {
    return std::any_of(views.begin(), views.end(),
                       [](const View* view) { return view->mapped && !view->placementRoot()->pinned(); });
}

size_t Workspace::windowCount() const {
    return static_cast<size_t>(std::count_if(
        views.begin(), views.end(), [](const View* view) { return view->mapped && !view->placementRoot()->pinned(); }));
}

bool Workspace::isOnlyTiledView(const View* view) const {
    size_t count = 0;
    for (const Column& column : layout->columns()) count += column.rows.size();
    return count == 0 || (count == 1 && layout->columnOf(view) >= 0);
}

wlr_box Workspace::usableArea() const {
    wlr_box area = group->output.usableArea();
    if (area.width < 1 || area.height < 1) area = group->output.layoutBox();
    return area;
}

wlr_box Workspace::tiledArea() const { return applyLayoutStruts(usableArea(), config.struts); }

int Workspace::scrollViewportExtent() const {
    const wlr_box area = tiledArea();
    const bool vertical = config.scrollOrientation == kStripVertical;
    return std::max(1, (vertical ? area.height : area.width) - 2 * config.outerInset);
}

void Workspace::clampScrollToRange() {
    if (ScrollingLayout* scrolling = scrollingLayout()) scrolling->clampScroll(scrollViewportExtent());
}

void Workspace::exitFullscreenForIncomingView(const View* view) {
    if (!view) return;
    const auto scope = static_cast<uint8_t>(config.newExitsFullscreen);
    const bool allowed = view->placementRoot()->pinned() ? (scope & uint8_t(FullscreenExitScope::Pinned)) != 0
                         : view->tiled
                             ? (scope & uint8_t(FullscreenExitScope::Tiled)) != 0 && mode != LayoutMode::Scrolling
                             : (scope & uint8_t(FullscreenExitScope::Floating)) != 0;
    if (!allowed) return;
    const std::vector<View*> present = views;
    for (View* other : present)
        if (other != view && other->mapped && other->layoutFullscreen()) other->setFullscreen(false);
}

void Workspace::updateUrgent() {
    const bool now = std::any_of(views.begin(), views.end(), [](const View* view) { return view->urgent; });
    if (now == urgent) return;
    urgent = now;
    if (handle) wlr_ext_workspace_handle_v1_set_urgent(handle, now);
    group->server.scheduleIpcWorkspacesEvent();
}

} // namespace halvoren
