// The pointer on server-side frames: hover and press of the title-bar
// buttons (which act on release), title-bar double clicks, and the presses
// the frame keeps from clients.

#include <linux/input-event-codes.h>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
}

#include "input/cursor.hpp"
#include "input/double_click.hpp"
#include "server/server.hpp"
#include "ui/title_bar_geometry.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"

namespace halvoren {
namespace {

bool isButton(SsdFramePart part) {
    return part == SsdFramePart::Close || part == SsdFramePart::Maximize || part == SsdFramePart::Minimize;
}

} // namespace

void toggleMaximizeLikeClient(View& view) {
    const bool maximized = view.maximizedToEdges || view.scheduledMaximized() || view.floatingMaximized();
    view.setMaximizedLikeClientRequest(!maximized);
}

Cursor::FrameHit Cursor::frameAt(double lx, double ly) const {
    double nx = 0, ny = 0;
    // A window the pointer holds hides no frame beneath it, as it hides no
    // surface (FocusManager::viewAt).
    const View* grabbed = isPassthrough() ? nullptr : grabbedView();
    wlr_scene_node* node = wlr_scene_node_at_excluding(
        &server.scene->tree.node, lx, ly, &nx, &ny, grabbed && grabbed->rootTree ? &grabbed->rootTree->node : nullptr);
    if (!node || node->type != WLR_SCENE_NODE_RECT || server.locked) return {};
    SceneNode* tag = nearestSceneNodeTag(node);
    if (!tag || tag->kind != SceneNodeKind::View) return {};
    auto* view = static_cast<View*>(tag);
    // A window still drawn while it leaves (its workspace sliding out, its
    // scratchpad fading it out) takes no press, as its surface takes none.
    if (!view->mapped || !view->placementRoot()->placeShown() || !view->frameContains(node)) return {};
    const auto [part, edges] = view->ssdFramePointAt(lx, ly);
    if (part == 0) return {};
    return {view, part, edges};
}

void Cursor::updateFrameHover(const FrameHit& hit) {
    const auto part = static_cast<uint8_t>(isButton(static_cast<SsdFramePart>(hit.part)) ? hit.part : 0);
    if (hoveredFrameView && (hoveredFrameView != hit.view || part == 0)) hoveredFrameView->setFrameHovered(0);
    hoveredFrameView = part ? hit.view : nullptr;
    if (hoveredFrameView) hoveredFrameView->setFrameHovered(part);
    // A held frame button shows released while the pointer is off it.
    if (pressedFrameView)
        pressedFrameView->setFramePressed(
            hit.view == pressedFrameView && hit.part == pressedFramePart ? pressedFramePart : 0);
}

bool Cursor::pressFrame(uint32_t time, uint32_t button) {
    if (server.focusManager->exclusiveKeyboardLayer()) return false;
    const FrameHit hit = frameAt(wlrCursor->x, wlrCursor->y);
    if (!hit.view) return false;
    clearPointerFocus();
    consumeButton(button);
    if (button != BTN_LEFT) return true;
    View& view = *hit.view;
    const auto part = static_cast<SsdFramePart>(hit.part);
    // The buttons of a window that waits for its dialog do nothing.
    if (!view.attachments.empty() && part != SsdFramePart::TitleBar && part != SsdFramePart::ResizeEdge) return true;
    switch (part) {
    case SsdFramePart::TitleBar: {
        server.focusManager->focusView(&view, FocusReason::PointerPress);
        const double dx = wlrCursor->x - titleBarClickPoint[0];
        const double dy = wlrCursor->y - titleBarClickPoint[1];
        if (titleBarClickView == &view && time - titleBarClickTime <= kDoubleClickMs &&
            dx * dx + dy * dy <= kDoubleClickDistanceSquared) {
            titleBarClickView = nullptr;
            toggleMaximizeLikeClient(view);
        } else {
            titleBarClickView = &view;
            titleBarClickTime = time;
            titleBarClickPoint[0] = wlrCursor->x;
            titleBarClickPoint[1] = wlrCursor->y;
            // The release of a grab's button ends the grab.
            if (beginMove(&view, BTN_LEFT, true)) consumedButtons.pop_back();
        }
        return true;
    }
    case SsdFramePart::ResizeEdge:
        server.focusManager->focusView(&view, FocusReason::Grab);
        if (beginResize(&view, hit.edges, BTN_LEFT)) consumedButtons.pop_back();
        return true;
    case SsdFramePart::Maximize:
        if (!view.frameMaximizeEnabled()) return true;
        [[fallthrough]];
    case SsdFramePart::Close:
    case SsdFramePart::Minimize:
        server.focusManager->focusView(&view, FocusReason::PointerPress);
        pressedFrameView = &view;
        pressedFramePart = hit.part;
        view.setFramePressed(hit.part);
        return true;
    case SsdFramePart::None: break;
    }
    return true;
}

void Cursor::releaseFrame(uint32_t button) {
    if (button != BTN_LEFT || !pressedFrameView) return;
    View* view = pressedFrameView;
    const uint8_t part = pressedFramePart;
    pressedFrameView = nullptr;
    pressedFramePart = 0;
    view->setFramePressed(0);
    const FrameHit hit = frameAt(wlrCursor->x, wlrCursor->y);
    if (hit.view != view || hit.part != part || server.focusManager->exclusiveKeyboardLayer()) return;
    // A dialog that attached while the button was held makes the window
    // wait for it, and the buttons of a waiting window do nothing.
    if (!view->attachments.empty()) return;
    switch (static_cast<SsdFramePart>(part)) {
    case SsdFramePart::Close: view->requestClose(); break;
    case SsdFramePart::Maximize:
        if (view->frameMaximizeEnabled()) toggleMaximizeLikeClient(*view);
        break;
    case SsdFramePart::Minimize: view->requestMinimize(); break;
    default: break;
    }
}

} // namespace halvoren
