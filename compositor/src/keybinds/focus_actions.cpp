// Handlers of the actions that move keyboard focus between windows and tabs
// and scroll the strip of the scrolling layout.

#include <algorithm>
#include <variant>

#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "keybinds/action_handlers.hpp"
#include "keybinds/action_support.hpp"
#include "keybinds/keybind.hpp"
#include "layout/scrolling_layout.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "ui/tab_presenter.hpp"
#include "view/focus_manager.hpp"
#include "view/view_registry.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

using TargetQuery = View* (*)(Workspace & workspace, const Keybind& binding);

// The ordered and directional focus actions share one frame: a scratchpad
// holding focus or a missing workspace leave focus alone, and the target is
// focused as keyboard navigation does.
bool focusTarget(Server& server, const Keybind& binding, TargetQuery query) {
    if (scratchpadHoldsFocus(server)) return true;
    Workspace* workspace = activeWorkspace(server);
    if (!workspace) return true;
    // The query may yield null, as actionColumnFocusTab does without a tab argument;
    // focusFromAction receives that null as it is.
    focusFromAction(server, query(*workspace, binding));
    return true;
}

// Scrolls the strip of the active workspace by `multiplier` wheel steps.
void scrollStrip(Server& server, int direction, int multiplier) {
    Workspace* workspace = activeWorkspace(server);
    if (!workspace || !workspace->group->output.wlrOutput) return;
    ScrollingLayout* scrolling = workspace->scrollingLayout();
    // Only a workspace with a scrolling layout has a strip; on others the action does nothing.
    if (!scrolling) return;
    const int step = config().input.mouse.scrollWheelStep * multiplier;
    const int extent = workspace->scrollViewportExtent();
    // The furthest offset still fills the viewport: a strip of 3000 in a viewport of 1920 scrolls
    // to at most 1080, and one of 1200 fits, so its maximum is 0.
    const int maximum = std::max(0, scrolling->totalWidth(extent) - extent);
    const double current = scrolling->scroll();
    // With a maximum of 1080 and a step of 120, 1000 goes to 1080 rather than 1120, and 50 goes
    // back to 0 rather than -70.
    const double next = std::min<double>(std::max(0.0, current + direction * step), maximum);
    // At either end the clamp returns the bound itself, so the exact comparison holds and no new
    // arrangement is requested.
    if (next == current) return;
    scrolling->setScroll(next, false);
    workspace->markArrange(true);
    // The windows move while the pointer stays still, which matters only when focus follows the
    // mouse.
    if (config().input.focus.followsMouse) workspace->scrolledUnderPointer = true;
}

// Wheel steps while a window is dragged into the layout scroll the strip
// under it, twice as far as a scroll step, and leave focus alone.
bool draggingWithWheel(const Server& server, const Keybind& binding) {
    // Key bindings of the same actions still move focus during a drag, because their wheel field
    // is None.
    return binding.wheel != WheelDirection::None && server.cursor && server.cursor->isDraggingIntoLayout();
}

// Step is a template parameter because the lambda must convert to the plain function pointer
// TargetQuery, which a capturing lambda cannot do. The other step handlers rely on the same thing.
template <int Step>
bool actionFocusAdjacent(Server& server, const Keybind& binding, std::string*) {
    // Tested before focusTarget, so a wheel step during a drag scrolls even while a scratchpad
    // holds the focus.
    if (draggingWithWheel(server, binding)) {
        scrollStrip(server, Step, 2);
        return true;
    }
    return focusTarget(server, binding,
                       [](Workspace& workspace, const Keybind&) { return workspace.focusAdjacent(Step); });
}

template <int Step>
bool actionFocusVertical(Server& server, const Keybind& binding, std::string*) {
    return focusTarget(server, binding,
                       [](Workspace& workspace, const Keybind&) { return workspace.focusVertical(Step); });
}

template <int Step>
bool actionFocusCycle(Server& server, const Keybind& binding, std::string*) {
    return focusTarget(server, binding,
                       [](Workspace& workspace, const Keybind&) { return workspace.cycleFocusTarget(Step); });
}

bool actionFocusFirstColumn(Server& server, const Keybind& binding, std::string*) {
    return focusTarget(server, binding,
                       [](Workspace& workspace, const Keybind&) { return workspace.focusFirstColumn(); });
}

bool actionFocusLastColumn(Server& server, const Keybind& binding, std::string*) {
    return focusTarget(server, binding,
                       [](Workspace& workspace, const Keybind&) { return workspace.focusLastColumn(); });
}

template <int Step>
bool actionColumnFocusTabStep(Server& server, const Keybind& binding, std::string*) {
    return focusTarget(server, binding,
                       [](Workspace& workspace, const Keybind&) { return workspace.tabPresenter->stepTarget(Step); });
}

bool actionColumnFocusTab(Server& server, const Keybind& binding, std::string*) {
    // The binding comes in as a parameter, since a lambda without captures cannot reach the outer
    // one.
    return focusTarget(server, binding, [](Workspace& workspace, const Keybind& bound) -> View* {
        const auto* tab = std::get_if<TabIndexArg>(&bound.argument);
        return tab ? workspace.tabPresenter->indexTarget(tab->index) : nullptr;
    });
}

bool actionFocusSwitchFloating(Server& server, const Keybind&, std::string*) {
    if (scratchpadHoldsFocus(server)) return true;
    Workspace* workspace = activeWorkspace(server);
    if (!workspace) return true;
    const View* current = workspace->focused;
    // The search looks for the opposite kind: from a floating window it wants a tiled one, and
    // from a tiled window, or with nothing focused, a floating one.
    const bool wantTiled = current && !current->tiled;
    for (const auto& entry : server.views->entries()) {
        View* view = entry.get();
        // Only mapped placement roots of the active workspace qualify. The first match in registry
        // order is taken, and without a match the focus stays where it is.
        if (!ViewRegistry::isPlacementRoot(entry) || view == current || !view->mapped || view->withdrawn() ||
            view->placementRoot()->workspace != workspace || view->tiled != wantTiled)
            continue;
        focusFromAction(server, view);
        break;
    }
    return true;
}

bool actionWindowFocusLast(Server& server, const Keybind&, std::string*) {
    View* focused = focusedWindow(server);
    // The loop looks at placement roots only, so the focused window is reduced to its root as
    // well; otherwise a focused child window would let its own root pass as a different window.
    const View* current = focused ? focused->placementRoot() : nullptr;
    for (const auto& entry : server.views->entries()) {
        View* view = entry.get();
        // Any workspace will do, not just the active one, but a window without a workspace is
        // passed over. The first match wins, so the result depends on the order in which the
        // registry keeps its entries.
        if (!ViewRegistry::isPlacementRoot(entry) || view == current || !view->mapped || view->withdrawn() ||
            !view->workspace)
            continue;
        // This goes to the focus manager directly instead of through focusFromAction, so the
        // cursor warp is requested separately, after the focus call.
        server.focusManager->focusView(view, FocusReason::ForeignActivation);
        maybeWarpCursorToWindow(server, view);
        break;
    }
    return true;
}

template <int Direction>
bool actionLayoutScroll(Server& server, const Keybind& binding, std::string*) {
    // The binding's action scrolls the strip whether or not a window is being dragged; a wheel
    // step during a drag only doubles the distance. Focus and scratchpads are not consulted.
    scrollStrip(server, Direction, draggingWithWheel(server, binding) ? 2 : 1);
    return true;
}

// Only checks that the binding is on a mouse button and does no scrolling itself. Unlike the other
// handlers here, it returns false when it reports an error.
bool actionLayoutScrollDrag(Server&, const Keybind& binding, std::string* error) {
    if (binding.button != 0) return true;
    setActionError(error, "layout-scroll-drag requires a mouse-button binding");
    return false;
}

// The strip has one axis, so Up shares the handler of Left and Down that of Right. The sign in the
// template argument is the direction: -1 goes towards the start of the strip, 1 towards its end.
constexpr ActionSlot kFocusActions[] = {
    {KeybindAction::WindowFocusLeft, actionFocusAdjacent<-1>},
    {KeybindAction::WindowFocusRight, actionFocusAdjacent<1>},
    {KeybindAction::WindowFocusUp, actionFocusVertical<-1>},
    {KeybindAction::WindowFocusDown, actionFocusVertical<1>},
    {KeybindAction::WindowFocusPrevious, actionFocusCycle<-1>},
    {KeybindAction::WindowFocusNext, actionFocusCycle<1>},
    {KeybindAction::ColumnFocusFirst, actionFocusFirstColumn},
    {KeybindAction::ColumnFocusLast, actionFocusLastColumn},
    {KeybindAction::ColumnFocusTabPrevious, actionColumnFocusTabStep<-1>},
    {KeybindAction::ColumnFocusTabNext, actionColumnFocusTabStep<1>},
    {KeybindAction::ColumnFocusTab, actionColumnFocusTab},
    {KeybindAction::WindowFocusSwitchFloating, actionFocusSwitchFloating},
    {KeybindAction::WindowFocusLast, actionWindowFocusLast},
    {KeybindAction::LayoutScrollLeft, actionLayoutScroll<-1>},
    {KeybindAction::LayoutScrollUp, actionLayoutScroll<-1>},
    {KeybindAction::LayoutScrollRight, actionLayoutScroll<1>},
    {KeybindAction::LayoutScrollDown, actionLayoutScroll<1>},
    {KeybindAction::LayoutScrollDrag, actionLayoutScrollDrag},
};

} // namespace

void registerFocusActions(ActionHandlerTable& table) { table.add(kFocusActions); }

} // namespace halvoren
