// Attached windows and modal dialogs: a dialog hangs in its parent's scene
// tree, centred over it, moves and hides with it, takes its keyboard input
// and shades it while attached.

#include <algorithm>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_xdg_dialog_v1.h>
#include <wlr/types/wlr_xdg_shell.h>
}

#include "config/config_store.hpp"
#include "output/output.hpp"
#include "overview/overview.hpp"
#include "scratchpad/scratchpad_manager.hpp"
#include "server/server.hpp"
#include "ui/scene_paint.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "view/view_registry.hpp"
#include "view/view_rules.hpp"
#include "workspace/workspace.hpp"

namespace halvoren {
namespace {

constexpr uint32_t kAllEdges = WLR_EDGE_TOP | WLR_EDGE_BOTTOM | WLR_EDGE_LEFT | WLR_EDGE_RIGHT;

wl_client* clientOf(const View& view) {
    return view.toplevel && view.toplevel->resource ? wl_resource_get_client(view.toplevel->resource) : nullptr;
}

// The offset of a child of size `size` centred over a parent of `span` at
// `start`, kept inside the area with the child's border inset.
int centredOffset(int start, int span, int size, int inset, int areaStart, int areaSpan) {
    int offset = (span - size) / 2;
    if (areaSpan > 0 && start < areaStart + areaSpan && areaStart < start + span) {
        int at = std::min(start + offset, areaStart + areaSpan - inset - size);
        at = std::max(at, areaStart + inset);
        offset = at - start;
    }
    return offset;
}

} // namespace

View* View::placementRoot() {
    View* view = this;
    while (view->attachParent) view = view->attachParent;
    return view;
}

const View* View::placementRoot() const {
    const View* view = this;
    while (view->attachParent) view = view->attachParent;
    return view;
}

View* View::inputDelegate() {
    View* view = this;
    while (!view->attachments.empty()) view = view->attachments.back();
    return view;
}

bool View::wantsAttach() {
    if (!mapped || !toplevel || !config().general.attach_modal_dialogs) return false;
    View* parent = shellParent();
    if (!parent || !parent->toplevel) return false;
    for (const View* ancestor = parent; ancestor; ancestor = ancestor->attachParent)
        if (ancestor == this) return false;
    // Either window's rules may forbid it; neither can force it.
    std::optional<bool> allowed = resolvedRules().attachToParent;
    if (!allowed) allowed = parent->resolvedRules().attachToParent;
    if (allowed == false) return false;
    if (dialog && dialog->modal) return true;
    return clientOf(*this) != clientOf(*parent);
}

void View::reconcileAttachment() {
    View* parent = wantsAttach() ? shellParent() : nullptr;
    if (parent && attachParent != parent)
        attach(parent);
    else if (!parent && attachParent)
        detach();
}

void View::reconcileDialogAttachments() {
    const auto& rules = config().windowRules;
    if (std::ranges::none_of(rules, [](const WindowRule& rule) { return rule.attachToParent.has_value(); })) return;
    std::vector<View*> children;
    for (const auto& entry : server.views->entries())
        if (entry.get() != this && entry->mapped && entry->shellParent() == this) children.push_back(entry.get());
    for (View* child : children) child->reconcileAttachment();
}

void View::giveUpPlacement() {
    if (inFullscreen()) setFullscreen(false);
    // Its pin ends as every pin does, and the window is shown as its
    // workspace is until it leaves it.
    const bool unpinned = pinning_.pinned();
    if (unpinned) unpinToFloating(Unpin::Forget);
    setWorkspace(nullptr, false);
    displacedHome_.reset();
    if (tiled) {
        tiled = false;
        setTiledState(config().appearance.prefer_no_csd ? kAllEdges : 0);
    }
    if (scheduledMaximized()) sendMaximizedState(false);
    floating_.setFloatingMaximized(false);
    maximizedToEdges = false;
    fullscreenMemory_.setRestoreEdgesAfterFullscreen(false);
    // The alone state its first configure gave it, and a move of its own
    // under way, are over: its parent places it from now on.
    rules->openingAloneState = 0;
    cancelPositionAnimation();
    if (unpinned) settlePinChange();
}

void View::attach(View* parent) {
    if (!parent || parent == this) return;
    View* focused = seatFocusedWindow(server);
    const bool focusFollows =
        focused && (focused->placementRoot() == parent->placementRoot() || focused->placementRoot() == placementRoot());
    // An attached window follows its parent, in a scratchpad or not.
    if (server.scratchpads) server.scratchpads->remove(this);
    if (attachParent)
        unlinkAttachment();
    else
        giveUpPlacement();

    attachParent = parent;
    parent->attachments.push_back(this);
    if (!parent->attachmentTree) parent->attachmentTree = wlr_scene_tree_create(parent->rootTree);
    setSceneParent(parent->attachmentTree);
    setOnActiveWorkspace(true);
    applyShownToScene();

    parent->layoutAttachments();
    parent->retargetModalShade();
    parent->announce(StateChange::Attachments);
    notifyOutputScale();
    enterForeignOutput();
    announce(StateChange::Listed);
    syncMinimizeEligibility();
    if (placementRoot()->minimized) placementRoot()->setMinimized(false);
    // The dialog now shows where its parent does.
    if (Output* output = currentOutput()) {
        output->updateVrr();
        output->updateHdr();
    }
    if (focusFollows) server.focusManager->focusView(placementRoot(), FocusReason::Directional);
}

View* View::unlinkAttachment() {
    View* parent = attachParent;
    if (!parent) return nullptr;
    // Where the attachment layout put it (its box without an opening inset).
    const int x = layoutTargetX();
    const int y = layoutTargetY();
    std::erase(parent->attachments, this);
    attachParent = nullptr;
    setSceneParent(server.workspaceTree);
    setPosition(x, y);
    parent->layoutAttachments();
    parent->retargetModalShade();
    parent->announce(StateChange::Attachments);
    return parent;
}

void View::detach() {
    if (!attachParent) return;
    const bool wasFocused = seatFocusedWindow(server) == this;
    View* root = placementRoot();
    Workspace* home = root->workspace;
    unlinkAttachment();
    if (home) {
        setWorkspace(home, false);
    } else if (!takeParentScratchpad(root)) {
        setOnActiveWorkspace(true);
    }
    rememberFloatingPosition();
    if (workspace) workspace->syncViewPresentation(this);
    raiseToTop();
    if (wasFocused) server.focusManager->focusView(this, FocusReason::Directional);
    syncMinimizeEligibility();
}

// A dialog leaving a scratchpad window stays in that window's scratchpad.
bool View::takeParentScratchpad(const View* root) {
    ScratchpadManager* scratchpads = server.scratchpads.get();
    if (!scratchpads) return false;
    ScratchpadManager::AutomaticAdmission admission;
    admission.homeOutput = root->currentOutput();
    admission.refocusOutput = scratchpads->outputFor(root);
    admission.tiled = false;
    admission.replaceHome = true;
    return scratchpads->assignFromParent(this, root, admission);
}

void View::releaseAttachments() {
    const std::vector<View*> children = attachments;
    for (View* child : children) {
        if (attachParent)
            child->attach(attachParent);
        else
            child->detach();
    }
}

void View::forgetAttachments() {
    if (attachParent) {
        std::erase(attachParent->attachments, this);
        attachParent->retargetModalShade();
        attachParent = nullptr;
    }
    // Their scene trees hang in ours: they leave it before it goes.
    for (View* child : attachments) {
        child->attachParent = nullptr;
        child->setSceneParent(server.workspaceTree);
    }
    attachments.clear();
}

void View::layoutAttachments() {
    if (attachments.empty()) return;
    stackAboveContent();
    wlr_box area{};
    if (Output* output = currentOutput()) area = scheduledFullscreen() ? output->layoutBox() : output->usableArea();
    const wlr_box parentBox = presentedBox;
    // Where this window's tree begins in the layout: its content need not
    // begin where its presented box does (a fullscreen window smaller than
    // its output is centred in the output's box).
    const int originX = treeLayoutX();
    const int originY = treeLayoutY();
    for (View* child : attachments) {
        const wlr_box geometry = child->geometryBox();
        const int inset = child->borderInset();
        const int ox = centredOffset(parentBox.x, parentBox.width, geometry.width, inset, area.x, area.width);
        const int oy = centredOffset(parentBox.y, parentBox.height, geometry.height, inset, area.y, area.height);
        child->setLayoutTarget(parentBox.x + ox, parentBox.y + oy);
        // An opening dialog grows from the middle of its box.
        const wlr_box shown =
            child->openingInsetBox({parentBox.x + ox, parentBox.y + oy, geometry.width, geometry.height});
        // Inside the parent's tree, whose origin is where its buffer begins.
        if (child->rootTree)
            wlr_scene_node_set_position(&child->rootTree->node, shown.x - geometry.x - originX,
                                        shown.y - geometry.y - originY);
        child->presentPlacedBox(shown);
    }
    syncModalShade();
}

// The shade fades in with the first attached window and out with the last.
void View::retargetModalShade() {
    const double target = attachments.empty() ? 0.0 : 1.0;
    if ((modalShadeLevel.to > 0.5) == (target > 0.5)) return syncModalShade();
    const auto& animation = config().animation;
    if (animation.enabled && animation.dialogs.enabled && animation.dialogs.duration_ms > 0 && mapped) {
        modalShadeLevel.retarget(target, animation.dialogs.duration_ms, animation.dialogs.curve);
        scheduleFrame();
    } else {
        modalShadeLevel.snap(target);
    }
    syncModalShade();
}

void View::syncModalShade() {
    const double alpha = std::clamp(modalShadeLevel.current * config().animation.dialogs.dim, 0.0, 1.0);
    if (!modalShade && alpha <= 0.0) return;
    if (!rootTree) return;
    if (!modalShade) {
        modalShade = makeRect(rootTree, false);
        if (!modalShade) return;
    }
    stackAboveContent();
    const float colour[4] = {0.0f, 0.0f, 0.0f, static_cast<float>(alpha)};
    wlr_scene_rect_set_color(modalShade, colour);
    // Over the whole presented box, wherever the content lies in it.
    wlr_scene_node_set_position(&modalShade->node, presentedBox.x - treeLayoutX(), presentedBox.y - treeLayoutY());
    wlr_scene_rect_set_size(modalShade, std::max(presentedBox.width, 0), std::max(presentedBox.height, 0));
    wlr_scene_rect_set_corner_radius(modalShade, cornerRadius);
    wlr_scene_node_set_enabled(&modalShade->node, alpha > 0.0);
}

double View::modalShadeAlpha() const {
    if (!modalShade || !modalShade->node.enabled) return 0.0;
    return modalShade->color[3];
}

void View::setDialog(wlr_xdg_dialog_v1* object) {
    releaseDialog();
    dialog = object;
    if (!dialog) return;
    dialogSetModalListener_.connect<&View::reconcileAttachment>(&dialog->events.set_modal, this);
    dialogDestroyListener_.connect<&View::handleDialogDestroy>(&dialog->events.destroy, this);
    reconcileAttachment();
}

void View::releaseDialog() {
    if (!dialog) return;
    dialogSetModalListener_.disconnect();
    dialogDestroyListener_.disconnect();
    dialog = nullptr;
}

void View::handleDialogDestroy() {
    releaseDialog();
    reconcileAttachment();
}

} // namespace halvoren
