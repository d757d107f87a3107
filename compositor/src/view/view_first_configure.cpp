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
#include "view/opening_plan.hpp"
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

// What the first configure predicts of the mapping: the rules (and, for a
// window alone in its layout, the alone rules) it opens with, the
// scratchpad, workspace and output it goes to, whether it tiles, and the
// states it opens in.
struct View::OpeningForecast {
    bool passive = false;
    ResolvedWindowRule rule;
    ResolvedWindowRule effective;
    // Where the mapping will put it, as the rules and the launch have it.
    OpeningPlan plan;
    // The scratchpad it asks for exists.
    bool intoScratchpad = false;
    bool predictTiled = false;
    Workspace* target = nullptr;
    Output* output = nullptr;
    // The global layout configuration, when no workspace will hold the window.
    std::optional<ResolvedLayoutConfig> global;
    bool fullscreen = false;
    bool toEdges = false;
    bool maximized = false;

    const ResolvedLayoutConfig& layoutConfig() const { return target ? target->config : *global; }
};

void View::firstConfigure() {
    if (!toplevel && !xwaylandSurface) return;
    opening_.setInitialConfiguredSize({0, 0});
    rules->openingAloneState = 0;
    OpeningForecast forecast;
    forecast.passive = passiveXwaylandUtility();
    // The rules this window would open with, resolved as the mapping will:
    // for the window tiled when it looks so.
    recordOpeningRuleInputs(looksTiled() && !forecast.passive);
    forecast.rule = resolveOpeningRules();
    forecast.plan = planOpening(openingFacts(), forecast.rule);
    forecastOpeningScratchpad(forecast);
    forecastOpeningTiling(forecast);
    forecastOpeningWorkspace(forecast);
    opening_.setOpeningOutputName(forecast.output && forecast.output->wlrOutput ? forecast.output->wlrOutput->name
                                                                                : std::string());
    forecastOpeningAloneRules(forecast);
    forecastOpeningStates(forecast);

    const SizeHints hints = sizeHints();
    setTiledState(forecast.predictTiled || config().appearance.prefer_no_csd ? kAllEdges : 0);
    if (forecast.fullscreen)
        configureOpeningFullscreen(forecast);
    else if (!forecast.predictTiled)
        configureOpeningFloating(forecast, hints);
    else
        configureOpeningTiled(forecast, hints);
    // The initial commit must be answered even when nothing changed.
    if (toplevel && toplevel->base->initialized) wlr_xdg_surface_schedule_configure(toplevel->base);
}

// The scratchpad it goes into: the one the plan asks for, when it exists.
void View::forecastOpeningScratchpad(OpeningForecast& forecast) const {
    const ScratchpadManager* scratchpads = server.scratchpads.get();
    forecast.intoScratchpad = forecast.plan.scratchpadFrom != OpeningScratchpad::None && scratchpads &&
                              scratchpads->hasScratchpad(forecast.plan.scratchpad);
}

// Tiled or floating as the plan says, and a scratchpad member floats; a
// passive X11 utility window stays where its client put it.
void View::forecastOpeningTiling(OpeningForecast& forecast) {
    if (forecast.passive) {
        const XwaylandRegion region = xwaylandRegionAtSurface();
        setPosition(region.toLayoutX(xwaylandSurface->x), region.toLayoutY(xwaylandSurface->y));
    }
    forecast.predictTiled = forecast.plan.tiled && !forecast.intoScratchpad;
}

// The workspace and output it will open on, and the layout configuration
// that will place it; a stacking layout floats it.
void View::forecastOpeningWorkspace(OpeningForecast& forecast) const {
    const ResolvedWindowRule& rule = forecast.rule;
    Workspace* target = nullptr;
    if (forecast.plan.workspace == OpeningWorkspace::Current)
        target = workspace;
    else if (forecast.plan.workspace == OpeningWorkspace::Launch)
        target = launchWorkspace();
    WorkspaceGroup* group = target ? target->group : nullptr;
    if (!target) {
        group = windowRuleWorkspaceGroup(server, rule.defaultOutput, rule.defaultWorkspace, activeGroup(server));
        target = windowRuleWorkspace(server, group, rule.defaultOutput, rule.defaultWorkspace);
    }
    forecast.target = target;
    forecast.output = target ? &target->group->output : (group ? &group->output : nullptr);
    if (forecast.intoScratchpad)
        forecast.output = server.scratchpads->presentationOutput(forecast.plan.scratchpad, forecast.output);
    if (!target) forecast.global = resolveGlobalLayout(config());
    if (forecast.layoutConfig().mode == LayoutMode::Stacking) forecast.predictTiled = false;
}

// Alone in its layout, the alone rules decide the states it opens with.
void View::forecastOpeningAloneRules(OpeningForecast& forecast) {
    const ResolvedWindowRule& rule = forecast.rule;
    ResolvedWindowRule& effective = forecast.effective;
    effective = rule;
    if (!forecast.predictTiled || (forecast.target && !forecast.target->isOnlyTiledView(this))) return;
    const ResolvedWindowRule alone = resolveRulesWithAlone(true, true);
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

// The states the mapping will apply.
void View::forecastOpeningStates(OpeningForecast& forecast) const {
    const ResolvedWindowRule& effective = forecast.effective;
    const bool honour = config().general.honor_restored_maximize;
    forecast.fullscreen = effective.defaultFullscreen == true || (!forecast.intoScratchpad && requestedFullscreen());
    forecast.toEdges = effective.defaultMaximizeToEdges == true;
    forecast.maximized = (effective.defaultMaximize == true && !openingParented()) || (honour && requestedMaximized());
    if (forecast.predictTiled && forecast.maximized && honour && requestedMaximized() &&
        forecast.layoutConfig().clientMaximize == ClientMaximize::Edges)
        forecast.toEdges = true;
}

// A fullscreen opening asks for the size of the output it will show on.
void View::configureOpeningFullscreen(const OpeningForecast& forecast) {
    sendFullscreenState(true);
    Output* shown = forecast.output ? forecast.output : server.outputFromWlr(server.preferredOutput());
    const wlr_box box = shown ? shown->layoutBox() : wlr_box{};
    if (box.width > 0 && box.height > 0) configureSize(box.width, box.height);
}

// A floating opening asks for the usable area when maximized, else for the
// rules' floating size.
void View::configureOpeningFloating(const OpeningForecast& forecast, const SizeHints& hints) {
    const ResolvedWindowRule& rule = forecast.rule;
    const ResolvedWindowRule& effective = forecast.effective;
    const wlr_box area = openingUsableArea(server, forecast.output);
    if (forecast.maximized) {
        requestFloatingSize(area.width, area.height);
        sendMaximizedState(true);
    } else {
        const int32_t width = ruleFloatingExtent(rule.defaultFloatingWidthPx, rule.defaultFloatingWidth, area.width,
                                                 hints.minWidth, hints.maxWidth);
        const int32_t height = ruleFloatingExtent(rule.defaultFloatingHeightPx, rule.defaultFloatingHeight, area.height,
                                                  hints.minHeight, hints.maxHeight);
        opening_.setInitialConfiguredSize({width, height});
        requestFloatingSize(width, height);
    }
    // A column width for when the window is tiled later.
    if (effective.defaultScrollingExtentPx || effective.defaultScrollingExtent) {
        floating_.saveColumnWidth(effective.defaultScrollingExtentPx, effective.defaultScrollingExtent);
    }
}

// The size the layout will give a tiled opening: the usable area when
// maximized to its edges, else the size its named column gives it, else
// its tile maximized in a preview of the layout, else the size its layout
// gives a new window; `inNamedColumn` tells whether a named column decided
// it.
LayoutSize View::openingTiledSize(const OpeningForecast& forecast, bool& inNamedColumn) {
    const ResolvedWindowRule& rule = forecast.rule;
    const ResolvedWindowRule& effective = forecast.effective;
    inNamedColumn = false;
    if (forecast.toEdges) {
        const wlr_box area = openingUsableArea(server, forecast.output);
        return {area.width, area.height};
    }
    if (Workspace* target = forecast.target) {
        const wlr_box area = target->tiledArea();
        std::optional<LayoutSize> named;
        if (rule.defaultScrollingColumn)
            named = target->initialNamedScrollingColumnSize(this, area, *rule.defaultScrollingColumn,
                                                            rule.defaultScrollingColumnOrder, forecast.maximized);
        inNamedColumn = named.has_value();
        if (named) return *named;
        if (forecast.maximized) return target->initialMaximizedSize(this, area);
        return target->layout->initialSize(area, false, effective.defaultScrollingExtent,
                                           effective.defaultScrollingExtentPx, target->focused);
    }
    std::unique_ptr<Layout> fresh = createLayout(forecast.global->mode);
    fresh->config = &*forecast.global;
    const wlr_box area = openingUsableArea(server, server.outputFromWlr(server.preferredOutput()));
    return fresh->initialSize(applyLayoutStruts(area, forecast.global->struts), forecast.maximized,
                              effective.defaultScrollingExtent, effective.defaultScrollingExtentPx, nullptr);
}

// A tiled opening asks for its layout's size less the title bar, inside
// the client's limits.
void View::configureOpeningTiled(const OpeningForecast& forecast, const SizeHints& hints) {
    const ResolvedWindowRule& rule = forecast.rule;
    bool inNamedColumn = false;
    LayoutSize size = openingTiledSize(forecast, inNamedColumn);
    // A window that opens as a tab shows the tab bar instead of a title bar.
    const bool asTab = forecast.layoutConfig().defaultDisplay == ColumnDisplay::Tabbed
                           ? (!rule.defaultScrollingColumn || inNamedColumn)
                           : rule.defaultColumnDisplay == ColumnDisplay::Tabbed;
    const auto& bar = config().appearance.title_bar;
    if (!forecast.toEdges && !asTab && size.height > 0 && wantsTitleBar(rule.titleBar.value_or(bar.mode)))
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
    if (forecast.maximized) sendMaximizedState(true);
    // The floating size and place for when the window floats later.
    storePendingFloatingPlacement(rule, {.width = true, .height = true, .position = true});
}

} // namespace halvoren
