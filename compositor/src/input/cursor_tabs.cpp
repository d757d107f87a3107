// The pointer on tab bars: a click picks a tab and picks its window up, so
// that a drag takes it off the bar or along it; a middle click may close
// one, the scroll buttons and the wheel step through the tabs.

#include <cmath>

#include <linux/input-event-codes.h>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_output_layout.h>
#include <wlr/types/wlr_pointer.h>
}

#include "input/cursor.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "ui/tab_presenter.hpp"
#include "view/focus_manager.hpp"
#include "view/layer_surface.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

// The layer-shell layers below the windows: background 0, bottom 1.
constexpr unsigned kBottomLayer = 1;

} // namespace

// The bars lie above the background and bottom layers and below the windows
// and the top layers: over nothing, or over a wallpaper or a desktop of
// those two layers, a point is the bars' to take; over anything else it
// goes to what is there.
bool Cursor::tabBarsTakeInputOver(const View* view, wlr_surface* surface) {
    if (view) return false;
    if (!surface) return true;
    const LayerSurface* layer = LayerSurface::fromSurface(surface);
    return layer && layer->layer() <= kBottomLayer;
}

Workspace* Cursor::workspaceUnderPointer() const {
    wlr_output* at = wlr_output_layout_output_at(server.outputLayout, wlrCursor->x, wlrCursor->y);
    Output* output = at ? server.outputFromWlr(at) : nullptr;
    if (!output || !output->workspaceGroup) return nullptr;
    return output->workspaceGroup->active;
}

bool Cursor::pressTabBar(uint32_t button) {
    Workspace* workspace = workspaceUnderPointer();
    if (!workspace) return false;
    const std::optional<TabHit> hit = workspace->tabPresenter->tabAt(wlrCursor->x, wlrCursor->y);
    if (!hit || !hit->view) return false;
    const bool exclusive = server.focusManager->exclusiveKeyboardLayer() != nullptr;
    if (hit->kind == 1) {
        if (button == BTN_LEFT && !exclusive) {
            server.focusManager->focusView(hit->view, FocusReason::PointerPress);
            // The window waits for 10 px of motion before it leaves the bar;
            // the release ends the move, so the press is not swallowed.
            if (beginMove(hit->view, BTN_LEFT, false)) return true;
        } else if (button == BTN_MIDDLE && !exclusive && hit->view->workspace &&
                   hit->view->workspace->config.middleClickCloses) {
            hit->view->requestClose();
        }
        consumeButton(button);
        return true;
    }
    consumeButton(button);
    if (button == BTN_LEFT && !exclusive)
        if (View* next = workspace->tabPresenter->cycleFrom(hit->view, hit->kind == 2 ? -1 : 1))
            server.focusManager->focusView(next, FocusReason::PointerPress);
    return true;
}

bool Cursor::scrollTabBar(const wlr_pointer_axis_event* event, size_t axis) {
    wlr_surface* surface = nullptr;
    double sx = 0, sy = 0;
    if (!tabBarsTakeInputOver(server.focusManager->viewAt(wlrCursor->x, wlrCursor->y, &surface, &sx, &sy), surface))
        return false;
    Workspace* workspace = workspaceUnderPointer();
    if (!workspace) return false;
    const std::optional<TabHit> hit = workspace->tabPresenter->tabAt(wlrCursor->x, wlrCursor->y);
    if (!hit || !hit->view || !hit->view->workspace || !hit->view->workspace->config.scrollSwitchesTabs) return false;
    double& accumulated = wheelAccumulation[axis];
    accumulated += wheelStep(*event);
    while (std::abs(accumulated) >= 1.0) {
        const int sign = accumulated > 0 ? 1 : -1;
        accumulated -= sign;
        if (View* next = hit->view->workspace->tabPresenter->stepFrom(hit->view, sign))
            server.focusManager->focusView(next, FocusReason::PointerPress);
    }
    return true;
}

} // namespace halvoren
