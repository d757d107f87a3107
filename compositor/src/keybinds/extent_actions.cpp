// Handlers of the actions that size the focused window: its primary and
// secondary extent set, changed and cycled through the presets, and one
// edge moved. A scratchpad window is sized as the floating window it is, in
// fractions of its usable area; anything else is left to the active
// workspace, which sizes floating windows the same way.

#include <algorithm>
#include <optional>
#include <variant>
#include <vector>

#include "config/config_store.hpp"
#include "keybinds/action_handlers.hpp"
#include "keybinds/action_support.hpp"
#include "keybinds/keybind.hpp"
#include "output/output.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

using ValueOperation = bool (*)(Workspace& workspace, double value);
using StepOperation = bool (*)(Workspace& workspace, int step);
using FloatingValueOperation = void (*)(View& window, double value);
using FloatingStepOperation = void (*)(View& window, int step);

// The placement root of the focused scratchpad window, which is sized as a
// floating window; null when no scratchpad window has the focus.
View* focusedScratchpadRoot(Server& server) {
    View* window = focusedScratchpadWindow(server);
    return window ? window->placementRoot() : nullptr;
}

// With a FractionArg, gives its value to the floating operation on a focused
// scratchpad window, else to the workspace operation. A focused scratchpad
// window keeps the workspace out of it.
template <ValueOperation Run, FloatingValueOperation Floating>
bool actionExtentValue(Server& server, const Keybind& binding, std::string*) {
    const auto* fraction = std::get_if<FractionArg>(&binding.argument);
    if (focusedScratchpadWindow(server)) {
        View* root = focusedScratchpadRoot(server);
        if (root && fraction) Floating(*root, fraction->value);
        return true;
    }
    Workspace* workspace = activeWorkspace(server);
    if (!workspace || !fraction) return true;
    invalidateHoverFocusAfterSceneChange(server, Run(*workspace, fraction->value));
    return true;
}

template <StepOperation Run, FloatingStepOperation Floating, int Step>
bool actionExtentStep(Server& server, const Keybind&, std::string*) {
    if (focusedScratchpadWindow(server)) {
        if (View* root = focusedScratchpadRoot(server)) Floating(*root, Step);
        return true;
    }
    Workspace* workspace = activeWorkspace(server);
    if (!workspace) return true;
    invalidateHoverFocusAfterSceneChange(server, Run(*workspace, Step));
    return true;
}

constexpr double kMinFraction = 0.1;

// The larger of the minimum and the value first, then at most the whole area.
double clampedFraction(double value) { return std::min(std::max(value, kMinFraction), 1.0); }

template <bool Horizontal>
void setFloating(View& window, double value) {
    const double fraction = clampedFraction(value);
    if (Horizontal)
        window.resizeFloatingFractions(fraction, std::nullopt);
    else
        window.resizeFloatingFractions(std::nullopt, fraction);
}

template <bool Horizontal>
void modifyFloating(View& window, double delta) {
    if (const std::optional<double> current = window.floatingFraction(Horizontal))
        setFloating<Horizontal>(window, *current + delta);
}

template <uint32_t Edge>
void resizeFloatingEdge(View& window, double delta) {
    window.resizeFloatingEdge(Edge, delta);
}

// The presets of the active workspace on the window's output, else the
// configured ones.
const std::vector<double>& scratchpadPresets(const View& window) {
    if (Output* output = window.currentOutput())
        if (output->workspaceGroup && output->workspaceGroup->active)
            return output->workspaceGroup->active->config.extentPresets;
    return config().layout.extent_presets;
}

template <bool Horizontal>
void cycleScratchpadSize(View& window, int direction) {
    window.cycleFloatingExtent(Horizontal, scratchpadPresets(window), direction);
}

bool setWidth(Workspace& workspace, double value) { return workspace.setFocusedWidth(value); }
bool setHeight(Workspace& workspace, double value) { return workspace.setFocusedHeight(value); }
bool modifyWidth(Workspace& workspace, double value) { return workspace.modifyFocusedWidth(value); }
bool modifyHeight(Workspace& workspace, double value) { return workspace.modifyFocusedHeight(value); }
template <uint32_t Edge>
bool resizeEdge(Workspace& workspace, double value) {
    return workspace.resizeFocusedEdge(Edge, value);
}
bool cycleWidth(Workspace& workspace, int step) { return workspace.cycleFocusedWidth(step); }
bool cycleHeight(Workspace& workspace, int step) { return workspace.cycleFocusedHeight(step); }

// wlroots edge bits: top 1, bottom 2, left 4, right 8.
constexpr ActionSlot kExtentActions[] = {
    {KeybindAction::WindowSetPrimaryExtent, actionExtentValue<setWidth, setFloating<true>>},
    {KeybindAction::WindowSetSecondaryExtent, actionExtentValue<setHeight, setFloating<false>>},
    {KeybindAction::WindowModifyPrimaryExtent, actionExtentValue<modifyWidth, modifyFloating<true>>},
    {KeybindAction::WindowModifySecondaryExtent, actionExtentValue<modifyHeight, modifyFloating<false>>},
    {KeybindAction::WindowCyclePrimaryExtent, actionExtentStep<cycleWidth, cycleScratchpadSize<true>, 1>},
    {KeybindAction::WindowCyclePrimaryExtentBack, actionExtentStep<cycleWidth, cycleScratchpadSize<true>, -1>},
    {KeybindAction::WindowCycleSecondaryExtent, actionExtentStep<cycleHeight, cycleScratchpadSize<false>, 1>},
    {KeybindAction::WindowCycleSecondaryExtentBack, actionExtentStep<cycleHeight, cycleScratchpadSize<false>, -1>},
    {KeybindAction::WindowModifyWidthLeft, actionExtentValue<resizeEdge<4>, resizeFloatingEdge<4>>},
    {KeybindAction::WindowModifyWidthRight, actionExtentValue<resizeEdge<8>, resizeFloatingEdge<8>>},
    {KeybindAction::WindowModifyHeightUp, actionExtentValue<resizeEdge<1>, resizeFloatingEdge<1>>},
    {KeybindAction::WindowModifyHeightDown, actionExtentValue<resizeEdge<2>, resizeFloatingEdge<2>>},
};

} // namespace

void registerExtentActions(ActionHandlerTable& table) { table.add(kExtentActions); }

} // namespace halvoren
