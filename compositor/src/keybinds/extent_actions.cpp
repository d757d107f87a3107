// Handlers of the actions that size the focused window: its primary and
// secondary extent set, changed and cycled through the presets, and one
// edge moved. A scratchpad window is sized as the floating window it is;
// anything else is left to the active workspace's layout.

#include <variant>

#include "keybinds/action_handlers.hpp"
#include "keybinds/action_support.hpp"
#include "keybinds/keybind.hpp"
#include "view/focus_manager.hpp"
#include "workspace/workspace.hpp"

namespace halvoren {
namespace {

using ValueOperation = bool (*)(Workspace& workspace, double value);
using StepOperation = bool (*)(Workspace& workspace, int step);

// With a FractionArg, gives its value to the workspace operation. A focused
// scratchpad window keeps the workspace out of it; scratchpad windows are
// sized with their floating geometry.
template <ValueOperation Run>
bool actionExtentValue(Server& server, const Keybind& binding, std::string*) {
    const auto* fraction = std::get_if<FractionArg>(&binding.argument);
    if (focusedScratchpadWindow(server)) return true;
    Workspace* workspace = activeWorkspace(server);
    if (!workspace || !fraction) return true;
    invalidateHoverFocusAfterSceneChange(server, Run(*workspace, fraction->value));
    return true;
}

template <StepOperation Run, int Step>
bool actionExtentStep(Server& server, const Keybind&, std::string*) {
    if (focusedScratchpadWindow(server)) return true;
    Workspace* workspace = activeWorkspace(server);
    if (!workspace) return true;
    invalidateHoverFocusAfterSceneChange(server, Run(*workspace, Step));
    return true;
}

bool setWidth(Workspace& workspace, double value) { return workspace.setFocusedWidth(value); }
bool setHeight(Workspace& workspace, double value) { return workspace.setFocusedHeight(value); }
bool modifyWidth(Workspace& workspace, double value) { return workspace.modifyFocusedWidth(value); }
bool modifyHeight(Workspace& workspace, double value) { return workspace.modifyFocusedHeight(value); }
template <uint32_t Edge>
bool resizeEdge(Workspace& workspace, double value) { return workspace.resizeFocusedEdge(Edge, value); }
bool cycleWidth(Workspace& workspace, int step) { return workspace.cycleFocusedWidth(step); }
bool cycleHeight(Workspace& workspace, int step) { return workspace.cycleFocusedHeight(step); }

// wlroots edge bits: top 1, bottom 2, left 4, right 8.
constexpr ActionSlot kExtentActions[] = {
    {KeybindAction::WindowSetPrimaryExtent, actionExtentValue<setWidth>},
    {KeybindAction::WindowSetSecondaryExtent, actionExtentValue<setHeight>},
    {KeybindAction::WindowModifyPrimaryExtent, actionExtentValue<modifyWidth>},
    {KeybindAction::WindowModifySecondaryExtent, actionExtentValue<modifyHeight>},
    {KeybindAction::WindowCyclePrimaryExtent, actionExtentStep<cycleWidth, 1>},
    {KeybindAction::WindowCyclePrimaryExtentBack, actionExtentStep<cycleWidth, -1>},
    {KeybindAction::WindowCycleSecondaryExtent, actionExtentStep<cycleHeight, 1>},
    {KeybindAction::WindowCycleSecondaryExtentBack, actionExtentStep<cycleHeight, -1>},
    {KeybindAction::WindowModifyWidthLeft, actionExtentValue<resizeEdge<4>>},
    {KeybindAction::WindowModifyWidthRight, actionExtentValue<resizeEdge<8>>},
    {KeybindAction::WindowModifyHeightUp, actionExtentValue<resizeEdge<1>>},
    {KeybindAction::WindowModifyHeightDown, actionExtentValue<resizeEdge<2>>},
};

} // namespace

void registerExtentActions(ActionHandlerTable& table) { table.add(kExtentActions); }

} // namespace halvoren
