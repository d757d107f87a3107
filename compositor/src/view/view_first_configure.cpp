// The first configure of a window: before its first buffer the client is
// told the size and states it will open with, predicted the way the mapping
// will place it (its rules, its launch, the scratchpad it goes into, the
// workspace and layout that will hold it, and whether it will be alone
// there).

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_xdg_shell.h>
}

#include "config/config_store.hpp"
#include "config/workspace_resolution.hpp"
#include "input/cursor.hpp"
#include "input/seat.hpp"
#include "input/toplevel_drag.hpp"
#include "layout/layout.hpp"
#include "output/output.hpp"
#include "scratchpad/scratchpad_manager.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "view/view_rules.hpp"
#include "workspace/rule_workspace_lookups.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"
#include "xwayland/outputs.hpp"
#include "xwayland/wlr_xwayland.hpp"

namespace halvoren {
namespace {

constexpr uint32_t kAllEdges = WLR_EDGE_TOP | WLR_EDGE_BOTTOM | WLR_EDGE_LEFT | WLR_EDGE_RIGHT;

// Where a window opening on an output may go: its usable area, else its
// box, else the area under the pointer.
wlr_box openingUsableArea(const Server& server, const Output* output) {
    if (output) {
        wlr_box area = output->usableArea();
        if (area.width > 0 && area.height > 0) return area;
        area = output->layoutBox();
        if (area.width > 0 && area.height > 0) return area;
    }
    const Cursor* cursor = server.cursor.get();
    const double x = cursor && cursor->wlrCursor ? cursor->wlrCursor->x : 0.0;
    const double y = cursor && cursor->wlrCursor ? cursor->wlrCursor->y : 0.0;
    return server.usableAreaAt(x, y);
}

} // namespace

void View::firstConfigure() {
    if (!toplevel && !xwaylandSurface) return;
    initialConfiguredSize = {0, 0};
    rules->openingAloneState = 0;
    const bool passive = passiveXwaylandUtility();
    // The rules this window would open with, resolved as the mapping will.
    const bool wasTiled = tiled;
    tiled = looksTiled() && !passive;
    recordOpeningRuleInputs();
    const ResolvedWindowRule rule = resolveOpeningRules();

    // The scratchpad it goes into: its rules', else its launch's unless the
    // rules place it elsewhere.
    std::string scratchpadName;
    if (rule.defaultScratchpad)
        scratchpadName = *rule.defaultScratchpad;
    else if (launchPlacementActive && !rule.defaultOutput && !rule.defaultWorkspace && rule.defaultPinned != true)
        scratchpadName = launchScratchpad;
    ScratchpadManager* scratchpads = server.scratchpads.get();
    const bool intoScratchpad = !scratchpadName.empty() && scratchpads && scratchpads->hasScratchpad(scratchpadName);
    const bool overridden =
        rule.defaultScratchpad || (launchPlacementActive && (rule.defaultOutput || rule.defaultWorkspace));

    // Tiled or floating.
    const bool dragged =
        toplevel && server.seat && server.seat->toplevelDrag && server.seat->toplevelDrag->attached(toplevel);
    bool predictTiled = false;
    if (passive) {
        // A passive X11 utility window stays where its client put it.
        const XwaylandRegion region = xwaylandRegionAtSurface();
        setPosition(region.toLayoutX(xwaylandSurface->x), region.toLayoutY(xwaylandSurface->y));
    } else if (!dragged && !intoScratchpad) {
        predictTiled = openingRulesTile(rule);
    }

    // The workspace and output it will open on.
    Workspace* target = overridden ? nullptr : (workspace ? workspace : launchWorkspace());
    WorkspaceGroup* group = target ? &target->group : nullptr;
    if (!target) {
        group = windowRuleWorkspaceGroup(server, rule.defaultOutput, rule.defaultWorkspace, activeGroup(server));
        target = windowRuleWorkspace(server, group, rule.defaultOutput, rule.defaultWorkspace);
    }
    Output* output = target ? &target->group.output : (group ? &group->output : nullptr);
    if (intoScratchpad) output = scratchpads->presentationOutput(scratchpadName, output);
    std::optional<ResolvedLayoutConfig> global;
    if (!target) global = resolveGlobalLayout(config());
    const ResolvedLayoutConfig& layoutConfig = target ? target->config : *global;
    if (layoutConfig.mode == LayoutMode::Stacking) predictTiled = false;

    // Alone in its layout, the alone rules decide the states it opens with.
    ResolvedWindowRule effective = rule;
    if (predictTiled && (!target || target->isOnlyTiledView(this))) {
        tiled = true;
        const ResolvedWindowRule alone = resolveRulesWithAlone(true);
        const bool honour = config().general.honor_restored_maximize;
        const bool aloneFullscreen = alone.defaultFullscreen == true && rule.defaultFullscreen != true;
        const bool aloneMaximize = (alone.defaultMaximize == true && rule.defaultMaximize != true) ||
                                   (alone.defaultMaximizeToEdges == true && rule.defaultMaximizeToEdges != true);
        if (aloneFullscreen && !requestedFullscreen())
            rules->openingAloneState = 1;
        else if (aloneMaximize && alone.defaultFullscreen != true && rule.defaultFullscreen != true &&
                 !requestedFullscreen() && !(honour && requestedMaximized()))
            rules->openingAloneState = 2;
        effective.defaultFullscreen = alone.defaultFullscreen;
        effective.defaultMaximizeToEdges = alone.defaultMaximizeToEdges;
        effective.defaultMaximize = alone.defaultMaximize;
        effective.defaultScrollingExtent = alone.defaultScrollingExtent;
        effective.defaultScrollingExtentPx = alone.defaultScrollingExtentPx;
    }
    tiled = wasTiled;

    // The states the mapping will apply.
    const bool honour = config().general.honor_restored_maximize;
    const bool fullscreen = effective.defaultFullscreen == true || (!intoScratchpad && requestedFullscreen());
    bool toEdges = effective.defaultMaximizeToEdges == true;
    bool maximized = (effective.defaultMaximize == true && !openingParented()) || (honour && requestedMaximized());
    if (predictTiled && maximized && honour && requestedMaximized() &&
        layoutConfig.clientMaximize == ClientMaximize::Edges)
        toEdges = true;

    const SizeHints hints = sizeHints();
    setTiledState(predictTiled || config().appearance.prefer_no_csd ? kAllEdges : 0);
    if (fullscreen) {
        setFullscreenState(true);
        Output* shown = output ? output : server.outputFromWlr(server.preferredOutput());
        const wlr_box box = shown ? shown->layoutBox() : wlr_box{};
        if (box.width > 0 && box.height > 0) configureSize(box.width, box.height);
    } else if (!predictTiled) {
        const wlr_box area = openingUsableArea(server, output);
        if (maximized) {
            requestFloatingSize(area.width, area.height);
            setMaximizedState(true);
        } else {
            const int32_t width = ruleFloatingExtent(rule.defaultFloatingWidthPx, rule.defaultFloatingWidth,
                                                     area.width, hints.minWidth, hints.maxWidth);
            const int32_t height = ruleFloatingExtent(rule.defaultFloatingHeightPx, rule.defaultFloatingHeight,
                                                      area.height, hints.minHeight, hints.maxHeight);
            initialConfiguredSize = {width, height};
            requestFloatingSize(width, height);
        }
        // A column width for when the window is tiled later.
        if (effective.defaultScrollingExtentPx || effective.defaultScrollingExtent) {
            savedColumnWidthPx = effective.defaultScrollingExtentPx;
            savedColumnWidth = effective.defaultScrollingExtent;
        }
    } else {
        LayoutSize size;
        bool inNamedColumn = false;
        if (toEdges) {
            const wlr_box area = openingUsableArea(server, output);
            size = {area.width, area.height};
        } else if (target) {
            const wlr_box area = target->tiledArea();
            std::optional<LayoutSize> named;
            if (rule.defaultScrollingColumn)
                named = target->initialNamedScrollingColumnSize(this, area, *rule.defaultScrollingColumn,
                                                                rule.defaultScrollingColumnOrder, maximized);
            inNamedColumn = named.has_value();
            size = named ? *named
                         : target->layout->initialSize(area, maximized, effective.defaultScrollingExtent,
                                                       effective.defaultScrollingExtentPx, target->focused);
        } else {
            std::unique_ptr<Layout> fresh = createLayout(global->mode);
            fresh->config = &*global;
            const wlr_box area = openingUsableArea(server, server.outputFromWlr(server.preferredOutput()));
            size = fresh->initialSize(applyLayoutStruts(area, global->struts), maximized,
                                      effective.defaultScrollingExtent, effective.defaultScrollingExtentPx, nullptr);
        }
        // A window that opens as a tab shows the tab bar instead of a title bar.
        const bool asTab = layoutConfig.defaultDisplay == ColumnDisplay::Tabbed
                               ? (!rule.defaultScrollingColumn || inNamedColumn)
                               : rule.defaultColumnDisplay == ColumnDisplay::Tabbed;
        const auto& bar = config().appearance.title_bar;
        if (!toEdges && !asTab && size.height > 0 && wantsTitleBar(rule.titleBar.value_or(bar.mode)))
            size.height = std::max(size.height - std::max(bar.height, 0), 1);
        if (size.width > 0) {
            size.width = std::max(size.width, hints.minWidth);
            if (hints.maxWidth > 0) size.width = std::min(size.width, hints.maxWidth);
        }
        if (size.height > 0) {
            size.height = std::max(size.height, hints.minHeight);
            if (hints.maxHeight > 0) size.height = std::min(size.height, hints.maxHeight);
        }
        configureSize(size.width, size.height);
        if (maximized) setMaximizedState(true);
        // The floating size and place for when the window floats later.
        storePendingFloatingPlacement(rule, true, true, true);
    }
    // The initial commit must be answered even when nothing changed.
    if (toplevel && toplevel->base->initialized) wlr_xdg_surface_schedule_configure(toplevel->base);
}

} // namespace halvoren
