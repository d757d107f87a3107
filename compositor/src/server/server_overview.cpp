// The server as the overview's host: the outputs it presents, the trees it
// hides while it shows them itself, focus, the cursor and the control
// channel; and the routing of keys and pointer events to the open overview.

#include "overview/overview.hpp"

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_cursor.h>
// The layer shell header has a struct field called namespace, a keyword in C++. The macro renames
// it for this include and has to be undone before any C++ header that opens a namespace.
#define namespace namespace_
#include <wlr/types/wlr_layer_shell_v1.h>
#undef namespace
#include <wlr/types/wlr_keyboard.h>
#include <wlr/types/wlr_output_layout.h>
#include <wlr/types/wlr_seat.h>
}

#include "color/color_manager.hpp"
#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "input/gestures.hpp"
#include "input/seat.hpp"
#include "ipc/ipc_server.hpp"
#include "keybinds/keybind.hpp"
#include "output/output.hpp"
#include "scratchpad/scratchpad_manager.hpp"
#include "server/close_snapshot.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/hint_rect.hpp"
#include "view/layer_surface.hpp"
#include "view/view.hpp"
#include "view/view_registry.hpp"
#include "workspace/workspace_group.hpp"
#include "xwayland/xwayland.hpp"

namespace halvoren {

// The server owns the overview and gestures borrow a plain pointer to it, so both are set together
// here and let go together in destroyOverview.
void Server::createOverview() {
    overview = std::make_unique<Overview>(*this);
    if (gestures) gestures->overview = overview.get();
}

void Server::destroyOverview() {
    // Cleared before the reset, so that gestures never hold a pointer to a freed overview.
    if (gestures && gestures->overview == overview.get()) gestures->overview = nullptr;
    overview.reset();
}

// The list includes disabled outputs. Its pointers are borrowed and hold good only until the
// output is removed.
std::vector<Output*> Server::overviewOutputs() {
    std::vector<Output*> list;
    for (const auto& output : outputs) list.push_back(output.get());
    return list;
}

wlr_box Server::overviewOutputBox(const Output& output) { return output.layoutBox(); }

Output* Server::overviewPreferredOutput() { return outputFromWlr(preferredOutput()); }

Output* Server::overviewOutputAt(double x, double y) {
    return outputFromWlr(wlr_output_layout_output_at(outputLayout, x, y));
}

bool Server::overviewClientDragActive() { return seat && seat->wlrSeat->drag; }

// Interactive moves and resizes end through the cursor before the overview
// takes the pointer; the held strip drag of a mouse binding is one of them.
void Server::overviewEndPointerGrab() {
    if (cursor) cursor->resetMode();
}

void Server::overviewResetWheelAccumulation() {
    if (cursor) cursor->resetWheelAccumulation();
}

// Every shown scratchpad goes at once as the overview opens.
void Server::overviewHideScratchpads() {
    if (scratchpads) scratchpads->hideAll();
}

Server::SwitchHandover Server::overviewTakeWorkspaceSwitch() {
    // Without gestures there is no switch to take over, and the caller gets a default handover.
    if (!gestures) return {};
    const Gestures::SwitchPick pick = gestures->pickSwitchForOverview();
    return {pick.group, pick.workspace, pick.offset, pick.velocity};
}

// Swaps the desktop for the overview's own trees. The window trees and the overview trees are
// switched in opposite directions by the same flag, so both are not left showing at once.
void Server::setOverviewDesktopHidden(DesktopHiding hiding) {
    const auto [hidden, panels] = hiding;
    for (wlr_scene_tree* tree : {workspaceTree, fullscreenTree})
        if (tree) wlr_scene_node_set_enabled(&tree->node, !hidden);
    // The bottom layer goes only when both flags are set: hidden without panels keeps it in view,
    // and with hidden false it is shown whatever panels says.
    if (bottomLayerTree) wlr_scene_node_set_enabled(&bottomLayerTree->node, !(hidden && panels));
    if (overviewTree) wlr_scene_node_set_enabled(&overviewTree->node, hidden);
    if (overviewBackdropTree) wlr_scene_node_set_enabled(&overviewBackdropTree->node, hidden);
}

// Pinned windows have their own switch because setOverviewDesktopHidden leaves their tree alone.
void Server::setOverviewPinnedShown(bool shown) {
    if (pinnedTree) wlr_scene_node_set_enabled(&pinnedTree->node, shown);
}

// Collects the mapped layer surfaces of two layers for the overview to draw. Layer 0 comes before
// layer 1, and within a layer the scene's child order is kept, which runs from bottom to top.
std::vector<OverviewHost::DesktopEntry> Server::overviewDesktopSurfaces(const Output& output) {
    std::vector<DesktopEntry> found;
    for (unsigned layer : {0u, 1u}) {
        wlr_scene_tree* tree = output.layerTree(layer);
        if (!tree) continue;
        wlr_scene_node* child;
        wl_list_for_each(child, &tree->children, link) {
            if (child->type != WLR_SCENE_NODE_TREE || !child->enabled) continue;
            for (const auto& layerSurface : layerSurfaces) {
                // The scene child does not say which layer surface it belongs to, so it is found
                // by comparing node addresses.
                if (!layerSurface->mapped || !layerSurface->sceneLayer ||
                    &layerSurface->sceneLayer->tree->node != child)
                    continue;
                wlr_surface* surface = layerSurface->layerSurface->surface;
                // A surface without a buffer or with an empty size has nothing to draw and is left
                // out.
                if (surface->buffer && surface->current.width > 0 && surface->current.height > 0)
                    found.push_back({surface, layerSurface->sceneLayer->tree});
                break;
            }
        }
    }
    return found;
}

void Server::overviewApplySurfaceColor(wlr_surface* surface, wlr_scene_buffer* buffer) {
    if (colorManager) colorManager->applySurfaceDescriptionToBuffer(surface, buffer);
}

const pixman_region32* Server::overviewSurfaceShape(wlr_surface* surface) {
    return xwayland ? xwayland->surfaceShape(surface) : nullptr;
}

void Server::setOverviewPinnedOpacity(float alpha) {
    if (!views) return;
    // Views whose placement root is not pinned are set to 1 on each call. With alpha 0.4, a pinned
    // window and the children placed with it get 0.4 and all others 1.
    for (const auto& view : views->entries()) view->setOverviewOpacity(view->placementRoot()->pinned() ? alpha : 1.0f);
}

void Server::overviewFocus(View* view, FocusReason reason) {
    if (focusManager) focusManager->focusView(view, reason);
}

void Server::overviewRefocus() {
    if (focusManager) focusManager->refocus();
}

void Server::overviewSettleFocusChrome() {
    if (!views) return;
    for (const auto& view : views->entries()) view->settleFocusChrome();
}

void Server::overviewClearKeyboardFocus() {
    if (focusManager) focusManager->clearKeyboardFocus();
}

void Server::overviewClearPointerFocus() {
    if (!cursor) return;
    cursor->clearPointerFocus();
    cursor->clearConstraint();
}

void Server::overviewDeactivateWindows() {
    if (focusManager) focusManager->deactivateViews(nullptr);
}

void Server::overviewSetCursorImage(const char* name) {
    if (cursor) cursor->setCompositorCursor(name);
}

void Server::overviewWarpCursorTo(View& view) {
    // Focus may have gone elsewhere or been refused, so the cursor follows only if the seat's
    // focused window is the one that takes input for this view's root.
    if (cursor && seatFocusedWindow(*this) == view.placementRoot()->inputDelegate()) cursor->warpToView(view);
}

void Server::overviewStopEdgeScroll() {
    if (cursor) cursor->handleDataDragEnded();
}

bool Server::overviewBeginPointerScroll(double x, double y) { return gestures && gestures->beginPointerScroll(x, y); }

void Server::overviewUpdatePointerScroll(double dx, double dy, uint32_t timeMs) {
    if (gestures) gestures->updatePointerScroll(dx, dy, timeMs);
}

void Server::overviewEndPointerScroll(bool cancelled, uint32_t timeMs) {
    if (gestures) gestures->endPointerScroll(cancelled, timeMs);
}

bool Server::overviewCursorFollowsFocus() { return config().input.cursor.followsFocus; }

// Runs an action as if it were bound to a key, but with no arguments: all fields of the binding
// except the action keep their defaults.
bool Server::overviewRunAction(KeybindAction action) {
    Keybind binding;
    binding.action = action;
    return executeAction(binding, nullptr, nullptr);
}

void Server::notifyOverviewChanged() {
    if (ipc) ipc->notifyOverviewChanged();
}

void Server::overviewScheduleFrame(Output& output) {
    if (output.wlrOutput) wlr_output_schedule_frame(output.wlrOutput);
}

void Server::overviewLiveWindowsChanged() { scheduleSuspensionSync(); }

void Server::overviewReconcileWorkspaces() {
    // An output may have no workspace group, and is then skipped.
    for (const auto& output : outputs)
        if (output->workspaceGroup) output->workspaceGroup->reconcileDynamic();
}

void Server::overviewApplyDrop(View& view, Workspace& workspace, const DropTarget& target,
                               const std::optional<DropColumnWidth>& width) {
    applyDrop(*this, view, workspace, target, width, false);
}

// Plays the close animation for a window shown in the overview and confines it to the output it
// was on.
void Server::overviewAnimateClose(Output& output, wlr_scene_tree* root) {
    const uint64_t id = animateCloseSnapshot(&output, root, {}, 0, {});
    // What hung over a neighbouring output stays off it.
    const wlr_box bounds = output.layoutBox();
    // An id of 0 means no snapshot was made. An output with an empty box gives no usable bounds,
    // so its snapshot runs unconfined.
    if (id == 0 || bounds.width <= 0 || bounds.height <= 0) return;
    for (const auto& snapshot : closeSnapshots)
        if (snapshot->id == id) snapshot->setBounds(bounds);
}

std::unique_ptr<HintRect> Server::overviewCreateHint(wlr_scene_tree* parent) {
    return std::make_unique<HintRect>(*this, parent);
}

// The overview gives up the keyboard as soon as it starts to close, while overviewActive stays
// true until it is no longer open. Use this one for key routing and the other for whether it is
// still on screen.
bool Server::overviewHoldsKeyboard() const { return overview && overview->isOpen() && !overview->isClosing(); }

bool Server::overviewActive() const { return overview && overview->isOpen(); }

// Gives the overview the keys nobody else takes. Returning false leaves the key to the caller, as
// happens when a surface has keyboard focus.
bool Server::offerOverviewKeys(std::span<const uint32_t> keysyms, uint32_t modifiers) {
    if (!overviewHoldsKeyboard() || seatFocusedSurface()) return false;
    // Caps Lock and Num Lock do not count as held modifiers.
    if (modifiers & ~uint32_t(WLR_MODIFIER_CAPS | WLR_MODIFIER_MOD2)) return false;
    // One key press can carry several keysyms; the first one the overview handles ends the search.
    for (uint32_t keysym : keysyms)
        if (overview->handleFallbackKey(keysym)) return true;
    return false;
}

// Unlike the keyboard, the pointer stays with the overview while it closes. A client's drag and
// drop keeps its pointer events, and under the lock the overview gets none.
bool Server::overviewTakesPointer() const {
    return overview && overview->isOpen() && !locked && !(seat && seat->wlrSeat->drag);
}

// activateSessionLock calls this after setting locked, so overviewTakesPointer is already false
// while the overview closes.
void Server::forceCloseOverview() {
    if (overview) overview->forceClose();
}

} // namespace halvoren
