// The overview's life: opening, the zoom progress and its animation,
// closing onto a chosen window, and the hooks through which the rest of the
// compositor keeps the presentation current.

#include "overview/overview.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

#include "server/scene.hpp"

#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "effects/effect_registry.hpp"
#include "output/output.hpp"
#include "overview/overview_host.hpp"
#include "view/focus_manager.hpp"
#include "view/hint_rect.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"overview"};

// Cut to 32 bits, the count wraps after 2^32 ms, about 49.7 days, so it serves for differences
// between near times and not as an absolute time.
uint32_t steadyNowMs() {
    using namespace std::chrono;
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool overviewAnimated() {
    const Config& cfg = config();
    return cfg.animation.enabled && cfg.animation.overview.enabled;
}

} // namespace

// Registration lasts as long as the object, not just while the overview is open.
Overview::Overview(OverviewHost& host) : host_(host) {
    progressAnimation_.snap(0.0);
    host_.registerOverviewAnimatable(this);
}

// teardown() calls into the host, and for an overview still open it also restores the desktop
// through it, so the host must outlive this object.
Overview::~Overview() {
    host_.unregisterOverviewAnimatable(this);
    progressAnimation_.snap(0.0);
    teardown();
    dropHint_.reset();
}

// Read from the configuration at each call, so a changed zoom takes effect with the next layout.
// The clamp keeps the settled zoom above zero and below full size whatever is configured.
double Overview::settledZoomValue() { return std::clamp(config().overview.zoom, 0.1, 0.75); }

// Gone by a tenth of the way: progress 0.05 gives 1 - 0.5 = 0.5, and 0.1 or more gives 0. The
// clamp also covers progress below 0, which stays at 1.
float Overview::desktopChromeAlpha() const { return std::clamp(1.0f - float(progress_) / 0.1f, 0.0f, 1.0f); }

double Overview::zoom() const { return 1.0 - (1.0 - settledZoomValue()) * progress_; }

bool Overview::hasActiveAnimations() const {
    if (progressAnimation_.running || (dropHint_ && dropHint_->hasActiveAnimations())) return true;
    return std::ranges::any_of(outputs_, [](const auto& state) { return state->rowAnimation.running; });
}

void Overview::notify() { host_.notifyOverviewChanged(); }

void Overview::scheduleFrames() const {
    for (const auto& state : outputs_)
        if (state->output) host_.overviewScheduleFrame(*state->output);
}

Workspace* Overview::preferredWorkspace() const {
    Output* output = host_.overviewPreferredOutput();
    return output && output->workspaceGroup ? output->workspaceGroup->active : nullptr;
}

// Null when there is no preferred output, when it has no workspace group or active workspace, or
// when that workspace has no focused window.
View* Overview::liveTargetView() const {
    Workspace* workspace = preferredWorkspace();
    return workspace ? workspace->focused : nullptr;
}

// Opening ----------------------------------------------------------------------

bool Overview::beginPresentation() {
    // An overview already open counts as success and is left untouched. The two refusals below
    // come before anything is changed.
    if (open_) return true;
    if (host_.overviewSessionLocked()) return false;
    if (host_.overviewClientDragActive()) {
        kLog.debug("overview open ignored during active client drag");
        return false;
    }
    host_.overviewEndPointerGrab();
    // A switch the fingers are still making continues in the strip.
    const OverviewHost::SwitchHandover handover = host_.overviewTakeWorkspaceSwitch();
    for (Output* output : host_.overviewOutputs()) {
        WorkspaceGroup* group = output->workspaceGroup.get();
        if (!group) continue;
        group->slideFinish();
        if (group->active) group->active->arrange(false);
    }
    if (handover.group && handover.workspace) handover.group->activate(handover.workspace, false);
    buildState();
    // With no output to show, this gives up while open_ is still false, so the scratchpads stay
    // and nobody is notified. The pointer grab and the slides have ended by then, and that is not
    // undone.
    if (outputs_.empty()) return false;
    host_.overviewResetWheelAccumulation();
    // Only an overview that opens hides the scratchpads.
    host_.overviewHideScratchpads();
    closeTarget_ = nullptr;
    open_ = true;
    closing_ = false;
    // At progress 0 zoom() is 1.0, so the presentation starts at the size of the desktop. The
    // caller moves it on: open() with an animation, gestureUpdate() with the fingers.
    progress_ = progressTarget_ = 0.0;
    pointerOutput_ = host_.overviewPreferredOutput();
    notify();
    // Hidden workspaces get current positions for their previews.
    for (Output* output : host_.overviewOutputs())
        if (output->workspaceGroup)
            for (const auto& workspace : output->workspaceGroup->workspaces) workspace->arrange(false);
    if (OutputState* state = handover.group && handover.workspace ? stateFor(&handover.group->output) : nullptr) {
        const double index = double(handover.workspace->index);
        // The strip picks the switch up where it stood: workspace 2 with an offset of -0.3 puts
        // the row at 1.7, and it then runs on to 2 with the velocity handed over.
        state->rowAnimation.snap(index + handover.offset);
        animateRow(*state, index, handover.velocity);
    }
    assignShortcuts();
    host_.setOverviewDesktopHidden({.hidden = true, .panels = config().overview.workspace_wallpaper});
    wlr_scene_node_set_enabled(&sceneTree_->node, true);
    host_.overviewClearKeyboardFocus();
    activateLiveTarget();
    host_.overviewClearPointerFocus();
    applyProgress();
    for (const auto& state : outputs_) state->output->markBlurBackgroundDirty();
    kLog.debug("overview opened on {} output(s)", outputs_.size());
    return true;
}

void Overview::open() {
    if (open_) {
        host_.overviewHideScratchpads();
        closing_ = false;
        notify();
        closeTarget_ = nullptr;
        if (progress_ >= 1.0 && progressTarget_ >= 1.0) return;
    } else if (!beginPresentation()) {
        return;
    }
    startAnimation(1.0, false, 0.0);
}

// progressAnimation_ carries the share of the way covered, from 0 to 1, and not the progress
// itself; tickAnimations() maps it back through progressFrom_ and progressTarget_. Closing from
// 0.8, a share of 0.25 gives 0.8 + (0 - 0.8) * 0.25 = 0.6. Starting from the current progress_
// keeps an interrupted run from jumping.
void Overview::startAnimation(double target, bool closing, double velocity) {
    closing_ = closing;
    notify();
    progressTarget_ = target;
    progressFrom_ = progress_;
    if (overviewAnimated()) {
        const auto& timeline = config().animation.overview;
        progressAnimation_.snap(0.0);
        if (timeline.curve.isSpring()) {
            const double span = target - progressFrom_;
            // The velocity comes in units of progress and must be rescaled to the 0 to 1 run:
            // closing from 0.5 with velocity -1.0 gives -1.0 / -0.5 = 2.0, positive because it
            // points towards the target. A zero span falls back to 0 to avoid the division.
            progressAnimation_.settleSpring(1.0, timeline.curve.spring, span != 0.0 ? velocity / span : 0.0);
        } else {
            progressAnimation_.retarget(1.0, timeline.duration_ms, timeline.curve);
        }
        scheduleFrames();
        return;
    }
    // Without animation the end is reached inside this call, so a closing overview has already
    // been torn down when startAnimation() returns.
    progressAnimation_.snap(1.0);
    progress_ = target;
    // Rows go to their ends first, because finishAnimation() hands rows that are still running on
    // as workspace slides.
    for (const auto& state : outputs_) state->rowAnimation.snap(state->rowAnimation.to);
    finishAnimation();
}

// Advances the hint, the zoom and the rows before one common layout, so a frame never mixes old
// and new values. The result tells whether any of them still needs frames.
bool Overview::tickAnimations(double nowMs) {
    // The drop hint fades in and glides with the overview's own frames.
    bool busy = dropHint_ && dropHint_->tickAnimations(nowMs);
    const bool advanced = progressAnimation_.tick(nowMs);
    if (advanced) {
        if (progressAnimation_.running && progressAnimation_.springMode) {
            double extent = 0;
            for (const auto& state : outputs_) {
                const wlr_box box = host_.overviewOutputBox(*state->output);
                extent = std::max({extent, double(box.width), double(box.height)});
            }
            const double factor = progressTarget_ < progressFrom_ ? 0.5 : 1.6;
            // The spring's tail is judged by the length the run covers, measured on the longest
            // output side. With a settled zoom of 0.5, a full run and a side of 1920, opening
            // passes 0.5 * 1920 * 1.6 = 1536 and closing 0.5 * 1920 * 0.5 = 480.
            progressAnimation_.finishSpringTail(
                std::ceil((1.0 - settledZoomValue()) * std::abs(progressTarget_ - progressFrom_) * extent * factor));
        }
        progress_ = progressFrom_ + (progressTarget_ - progressFrom_) * progressAnimation_.current;
    }
    bool rowAdvanced = false;
    for (const auto& state : outputs_) {
        if (!state->rowAnimation.tick(nowMs)) continue;
        rowAdvanced = true;
        PreviewMetrics metrics;
        // For a row the length is one step of the strip: the preview's width or height, depending
        // on the axis, plus the gap. Without metrics the spring runs on untrimmed.
        if (state->rowAnimation.running && state->rowAnimation.springMode && previewMetrics(*state, zoom(), metrics))
            state->rowAnimation.finishSpringTail((metrics.axis == 1 ? metrics.previewWidth : metrics.previewHeight) +
                                                 metrics.gap);
        busy = busy || state->rowAnimation.running;
    }
    if (advanced || rowAdvanced || layoutDirty_) applyProgress();
    layoutDirty_ = false;
    // Running effects read their clock on every frame.
    if (open_) {
        const EffectRegistry* registry = effectRegistry();
        if (registry && !registry->instances().empty()) syncCardEffects();
    }
    bindOverviewEffect();
    // Must stay behind the steps above: a finished close runs teardown(), which destroys the
    // output states they walk through.
    if (advanced && !progressAnimation_.running) finishAnimation();
    return progressAnimation_.running || busy;
}

// The "overview" animation effect draws on each output's strip, driven by
// the zoom while it runs and by the row's slide otherwise.
void Overview::bindOverviewEffect() {
    EffectRegistry* registry = effectRegistry();
    if (!registry) return;
    // Passed anew at each tick, since a close can begin or be turned around between two frames.
    const float direction = closing_ ? -1.0f : 1.0f;
    for (const auto& state : outputs_) {
        if (!state->root) continue;
        const AnimatedValue& driver = progressAnimation_.running ? progressAnimation_ : state->rowAnimation;
        registry->bindAnimationEffect(&state->root->node, AnimationEvent::Overview, driver, direction);
    }
}

void Overview::applyProgress() {
    if (shortcutsDirty_) {
        // Cleared before the update, so a request raised while it runs is kept for the next layout
        // instead of being lost.
        shortcutsDirty_ = false;
        updateShortcutAssignments();
    }
    for (const auto& state : outputs_) layoutOutput(*state);
    // Pinned windows get no card; they fade out over the first tenth.
    const float alpha = desktopChromeAlpha();
    // teardown() sets pinned windows back to shown and opaque; a layout on a closed overview must
    // not write over that.
    if (open_) {
        host_.setOverviewPinnedOpacity(alpha);
        host_.setOverviewPinnedShown(alpha > 0.0f);
    }
    scheduleFrames();
}

void Overview::finishAnimation() {
    // An opening run ends with a last layout at its final progress; what follows is for closing
    // alone.
    if (!closing_) {
        applyProgress();
        return;
    }
    // Taken out and cleared before teardown(), so that no close target is left over for the next
    // opening, while the locals still serve the focus and the warp at the end.
    View* target = closeTarget_;
    const bool warp = warpOnClose_;
    closeTarget_ = nullptr;
    warpOnClose_ = false;
    // Rows still moving go on as workspace slides, at most one workspace away.
    struct MovingRow {
        WorkspaceGroup* group;
        double offset;
        double velocity;
    };
    // Collected before teardown(), which destroys the row animations these values come from.
    std::vector<MovingRow> moving;
    for (const auto& state : outputs_) {
        WorkspaceGroup* group = state->output ? state->output->workspaceGroup.get() : nullptr;
        const AnimatedValue& row = state->rowAnimation;
        if (group && row.running && row.from != row.to)
            moving.push_back({group, std::clamp(row.current - row.to, -1.0, 1.0), row.velocity});
    }
    teardown();
    for (Output* output : host_.overviewOutputs())
        if (output->workspaceGroup && output->workspaceGroup->active)
            output->workspaceGroup->active->markArrange(false);
    for (const MovingRow& row : moving) {
        // The sign tells which side the slide comes from. A group that refuses to begin one is
        // skipped, and its row's movement ends with the overview.
        if (!row.group->slideBegin(row.offset < 0.0, row.offset > 0.0)) continue;
        row.group->slideApply(row.offset);
        row.group->slideSettle(0, row.velocity);
    }
    // Comes after teardown(): with open_ false, onFocusChanged() returns at once should this
    // change of focus reach it.
    restoreFocus(target);
    if (target && warp && target->mapped) host_.overviewWarpCursorTo(*target);
}

// Closing ----------------------------------------------------------------------

void Overview::beginClose(View* view, double velocity, bool warp) {
    // While a close is running, a second one is ignored and cannot replace the window chosen first
    // or its warp.
    if (!open_ || closing_) return;
    host_.overviewResetWheelAccumulation();
    // A running navigation settles where the fingers sent it.
    if (navigationOutput_) endNavigation(false, steadyNowMs(), navigationSource_);
    endDrag(false);
    hideDropHint();
    clearPresses();
    closeTarget_ = view;
    warpOnClose_ = warp && view && host_.overviewCursorFollowsFocus();
    for (const auto& state : outputs_) {
        WorkspaceGroup* group = state->output->workspaceGroup.get();
        // Sends each row to its group's active workspace, the one the desktop shows once the zoom
        // is back at 1.0. A row left at a workspace merely browsed to would make the picture jump
        // at the end.
        if (group && group->active) animateRow(*state, double(group->active->index), 0.0);
    }
    startAnimation(0.0, true, velocity);
}

void Overview::close() { beginClose(nullptr, 0.0, false); }

// While closing, a toggle counts as opening and turns the zoom around.
void Overview::toggle() {
    if (!open_ || closing_)
        open();
    else
        close();
}

// Activation and focus come before beginClose(), while closing_ is still false. During a close,
// onWorkspaceActivated() and onFocusChanged() drop the close target, so the other order could lose
// the window just chosen.
void Overview::closeToWorkspace(Workspace* workspace, View* view, bool warp) {
    if (!open_ || closing_) return;
    if (workspace && workspace->group->active != workspace) workspace->group->activate(workspace, false);
    if (view && view->mapped) {
        host_.overviewFocus(view, FocusReason::PointerPress);
        View* root = view->placementRoot();
        // Looked up on the placement root, since the chosen view may be a dialog attached to
        // another window. Centring happens only where that workspace's configuration asks for it.
        if (root->workspace && root->workspace->config.centerOnOverviewSelect) root->workspace->centerFocusedColumn();
    }
    beginClose(view, 0.0, warp);
}

// The fingers replace any animation: the zoom follows progress as given, without a clamp, and the
// rows stop where they are. On a closed overview the first positive progress opens it, and if that
// is refused the next update tries again. An update during a close cancels the close.
void Overview::gestureUpdate(double progress) {
    if (!open_) {
        if (progress <= 0.0) return;
        if (!beginPresentation()) return;
        gestureDriven_ = true;
    }
    progressAnimation_.snap(0.0);
    for (const auto& state : outputs_) state->rowAnimation.snap(state->rowAnimation.current);
    closing_ = false;
    notify();
    progress_ = progressTarget_ = progress;
    applyProgress();
}

// Both ways hand the fingers' velocity to the animation. An abandoned gesture closes without a
// target, so the host picks the focus afterwards.
void Overview::gestureEnd(bool commit, double velocity) {
    if (!open_) return;
    gestureDriven_ = false;
    if (commit)
        startAnimation(1.0, false, velocity);
    else
        beginClose(nullptr, velocity, false);
}

// Closes within the call, without a zoom and without passing rows on as slides.
void Overview::forceClose() {
    if (!open_) return;
    progressAnimation_.snap(0.0);
    for (const auto& state : outputs_) state->rowAnimation.snap(state->rowAnimation.current);
    // The drag has to end before teardown(), which merely forgets the dragged card.
    endDrag(false);
    closeTarget_ = nullptr;
    teardown();
    restoreFocus(nullptr);
}

// Returns all state to that of a closed overview. It also runs on one that never opened, from the
// destructor, and therefore checks the scene tree and separates what only a real opening has
// changed.
void Overview::teardown() {
    host_.overviewResetWheelAccumulation();
    cancelNavigation();
    clearPresses();
    hideDropHint();
    for (const auto& state : outputs_) {
        destroyState(*state);
        if (state->output) host_.overviewScheduleFrame(*state->output);
    }
    outputs_.clear();
    if (sceneTree_) wlr_scene_node_set_enabled(&sceneTree_->node, false);
    // Remembered because open_ is cleared just below, before the question is asked.
    const bool wasOpen = open_;
    pointerOutput_ = nullptr;
    // Cleared before the host is called further down, so hooks reached from those calls return
    // early instead of working on states already destroyed.
    open_ = closing_ = false;
    progress_ = progressTarget_ = 0.0;
    shortcutInput_.clear();
    dragCard_ = nullptr;
    dropTarget_ = {};
    dropGapGroup_ = nullptr;
    layoutDirty_ = gestureDriven_ = false;
    shortcutAssignments_.clear();
    shortcutLabelCount_ = 0;
    // From here on, only what beginPresentation() changed on the host's side is undone.
    if (!wasOpen) return;
    host_.setOverviewDesktopHidden({.hidden = false, .panels = false});
    host_.setOverviewPinnedShown(true);
    host_.setOverviewPinnedOpacity(1.0f);
    notify();
    host_.overviewReconcileWorkspaces();
}

// A view that is null or no longer mapped cannot take the focus; the host then chooses.
void Overview::restoreFocus(View* view) {
    if (view && view->mapped)
        host_.overviewFocus(view, FocusReason::PointerPress);
    else
        host_.overviewRefocus();
    // Borders and dims do not animate in after the overview.
    host_.overviewSettleFocusChrome();
}

void Overview::activateLiveTarget() {
    // The target is made active without keyboard focus and without being raised, as opening has
    // just taken the keyboard away from the windows. With no target, none is left looking active.
    if (View* target = liveTargetView())
        target->placementRoot()->inputDelegate()->applySeatFocus({.giveKeyboard = false, .raise = false});
    else
        host_.overviewDeactivateWindows();
}

bool Overview::presentsLive(const View* view) const {
    if (!open_ || !view || view->keptHidden()) return false;
    return findCard(view) != nullptr;
}

// Hooks ------------------------------------------------------------------------

void Overview::onViewMapped(View* view) {
    if (!open_ || !view || !view->mapped || view->placementRoot()->pinned()) return;
    // A dialog gets no card of its own; the card of its placement root is refreshed to include it.
    if (view->attachParent) {
        onViewAttachmentsChanged(view->placementRoot());
        return;
    }
    OutputState* state = stateForWorkspace(view->workspace);
    if (state && !findCard(view) && createCard(*state, view, view->workspace->index)) {
        relayout(*state);
        assignShortcuts();
    }
}

// Lets go of everything that may point at the window or its card, such as the close target,
// presses, drag and drop target, before dropCard() removes the card. A pointer added to this class
// needs the same treatment here.
void Overview::onViewUnmapped(View* view, bool keepSnapshot) {
    if (!open_ || !view) return;
    forgetShortcut(view);
    if (closeTarget_ == view) closeTarget_ = nullptr;
    if (leftPressCard_ && leftPressCard_->view == view) leftPressCard_ = nullptr;
    if (middlePressCard_ && middlePressCard_->view == view) middlePressCard_ = nullptr;
    if (dragCard_ && dragCard_->view == view) {
        hideDropHint();
        dragCard_ = nullptr;
        dropTarget_ = {};
        dragSourceColumn_ = dragSourceRow_ = -1;
        dragColumnWidth_.reset();
        // The rest of its tab group stays where the group was.
        if (!dragLiftedTabs_.members.empty()) landTabGroup(*view, std::exchange(dragLiftedTabs_, {}), true);
        host_.overviewSetCursorImage(nullptr);
    } else {
        // A hidden tab travelling with the dragged card goes without it.
        std::erase(dragLiftedTabs_.members, view);
    }
    // A drop target never names a window that is gone.
    if (dropTarget_.tabAnchor == view || dropTarget_.splitTarget == view) {
        hideDropHint();
        dropTarget_ = {};
    }
    if (view->attachParent) {
        // A dialog leaves its parent's card; the parent keeps its own.
        if (Card* card = findCard(view->placementRoot())) {
            removeCardSurfaces(*card, view, true);
            if (card->state) relayout(*card->state);
        }
        return;
    }
    // The workspace picks the window that keeps its focus when it removes
    // this one; the overview only lets the card go.
    OutputState* state = stateForWorkspace(view->placementRoot()->workspace);
    // The snapshot needs the card's content and so must precede dropCard().
    if (Card* card = findCard(view); card && keepSnapshot) snapshotCardForClose(*card);
    dropCard(view);
    if (state) relayout(*state);
    assignShortcuts();
}

void Overview::onViewWorkspaceChanged(View* view) {
    // The outcome depends on two questions, whether the window has a card and whether its
    // workspace is on a shown output. With both the card is kept or moved, with only a card it
    // goes, with only an output it is created, and with neither just the shortcuts are assigned
    // again.
    if (!open_ || !view || !view->mapped) return;
    View* root = view->placementRoot();
    if (root->pinned()) {
        onViewPinnedChanged(view);
        return;
    }
    Card* card = findCard(view);
    Workspace* workspace = root->workspace;
    OutputState* target = stateForWorkspace(workspace);
    if (card && target) {
        // Within one output, this new index and the layout below are all that a move needs.
        card->workspaceIndex = workspace->index;
        OutputState* from = card->state;
        if (from != target) {
            auto found = std::ranges::find_if(from->cards, [&](const auto& owned) { return owned.get() == card; });
            if (found == from->cards.end()) {
                // Not among the cards of the output it names: it is made anew
                // on the target rather than moved.
                kLog.warn("card of '{}' missing from the output it names; made anew",
                          view->appId() ? view->appId() : "?");
                rebuildCard(view);
                assignShortcuts();
                return;
            }
            // Ownership is taken out before the erase, which would otherwise destroy the card
            // still in use here.
            std::unique_ptr<Card> moved = std::move(*found);
            from->cards.erase(found);
            // A shadow in the old output's shadow layer stays behind.
            destroyCardShadow(*card);
            card->state = target;
            wlr_scene_node_reparent(&card->tree->node, target->root);
            target->cards.push_back(std::move(moved));
            // The old output closes the gap here; the new one is laid out below, together with the
            // case where the output stays the same.
            relayout(*from);
        }
        relayout(*target);
    } else if (card) {
        // Its workspace is on no output the overview shows: the card goes,
        // and the presses on it with it.
        OutputState* from = card->state;
        dropCard(view);
        if (from) relayout(*from);
    } else if (target && workspace) {
        createCard(*target, view, workspace->index);
        relayout(*target);
    }
    assignShortcuts();
}

void Overview::onViewPinnedChanged(View* view) {
    if (!open_ || !view || !view->mapped) return;
    View* root = view->placementRoot();
    // A window pinned meanwhile joins the fade at its present value, which is 0 from a tenth of
    // the zoom on; one that is unpinned becomes opaque again.
    view->setOverviewOpacity(root->pinned() ? desktopChromeAlpha() : 1.0f);
    Card* card = findCard(view);
    // Found before the card may be dropped, because the layout at the end still needs it.
    OutputState* state = card ? card->state : stateForWorkspace(root->workspace);
    if (root->pinned()) {
        // A drop never lands on or beside a window that left the strip.
        if (dropTarget_.tabAnchor == view || dropTarget_.splitTarget == view) {
            hideDropHint();
            dropTarget_ = {};
        }
        if (!card) return;
        if (leftPressCard_ == card) leftPressCard_ = nullptr;
        // A middle drag elsewhere goes on; one on this card ends with it.
        if (middlePressCard_ == card) clearMiddlePress();
        if (dragCard_ == card) endDrag(false);
        forgetShortcut(view);
        dropCard(view);
    } else if (!card && state && root->workspace) {
        createCard(*state, view, root->workspace->index);
    }
    if (state) relayout(*state);
    assignShortcuts();
}

void Overview::onViewFloatingChanged(View* view) {
    if (!open_ || !view || !view->mapped || view->placementRoot()->pinned()) return;
    rebuildCard(view);
    assignShortcuts();
}

void Overview::onViewAttachmentsChanged(View* view) {
    if (!open_ || !view) return;
    Card* card = findCard(view->placementRoot());
    if (!card || !card->state) return;
    // The dialogs' copies are made again where the dialogs are now.
    removeCardSurfaces(*card, card->view, false);
    syncCardSurfaces(card);
    relayout(*card->state);
}

void Overview::onViewPresentationChanged(View* view) {
    if (!open_ || !view) return;
    // Laid out once at the next tick, however often the window moves until then.
    if (OutputState* state = stateForWorkspace(view->placementRoot()->workspace)) {
        // Only marks the layout; tickAnimations() carries it out and clears the mark.
        layoutDirty_ = true;
        host_.overviewScheduleFrame(*state->output);
    }
}

// Compares addresses and never looks into the workspace, so it can be asked about one that has
// already been destroyed.
bool Overview::workspaceRowAlive(const Workspace* workspace) const {
    for (const auto& state : outputs_) {
        WorkspaceGroup* group = state->output->workspaceGroup.get();
        if (!group) continue;
        for (const auto& owned : group->workspaces)
            if (owned.get() == workspace) return true;
    }
    return false;
}

void Overview::onWorkspaceArranged(Workspace* workspace) {
    if (!open_) return;
    if (OutputState* state = stateForWorkspace(workspace)) relayout(*state);
}

void Overview::onWorkspaceActivated(WorkspaceGroup* group) {
    if (!open_ || !group || !group->active) return;
    if (navigationOutput_ == &group->output) cancelNavigation();
    OutputState* state = stateFor(&group->output);
    if (!state) return;
    const size_t index = group->active->index;
    state->activeIndex = index;
    // A row already running to this workspace keeps its motion and velocity; starting it again
    // would lose them. Returning here also keeps the close target. A row at rest goes on to the
    // code below.
    if (std::abs(state->rowAnimation.to - double(index)) < 0.001 && state->rowAnimation.running) return;
    // Another workspace activated during the close makes the chosen window void, and the host
    // picks the focus at the end.
    if (closing_) closeTarget_ = nullptr;
    animateRow(*state, double(index), 0.0);
    assignShortcuts();
}

void Overview::onWorkspaceInventoryChanged(WorkspaceGroup* group) {
    if (!open_ || !group) return;
    if (navigationOutput_ == &group->output) cancelNavigation();
    // Workspaces may have gone: nothing keeps pointing at one that did.
    if (dropTarget_.workspace && !workspaceRowAlive(dropTarget_.workspace)) {
        hideDropHint();
        dropTarget_ = {};
    }
    if (leftPressWorkspace_ && !workspaceRowAlive(leftPressWorkspace_)) leftPressWorkspace_ = nullptr;
    if (dragSourceWorkspace_ && !workspaceRowAlive(dragSourceWorkspace_)) {
        dragSourceWorkspace_ = nullptr;
        dragSourceColumn_ = dragSourceRow_ = -1;
    }
    OutputState* state = stateFor(&group->output);
    if (!state) return;
    if (group->active) {
        const size_t index = group->active->index;
        // Indices shift when workspaces come or go. If the active one moves from 2 to 3, the row
        // is shifted by +1, so the same workspace stays in view without a slide. This must precede
        // the next line, which overwrites the old index.
        state->rowAnimation.translate(double(index) - double(state->activeIndex));
        state->activeIndex = index;
    }
    syncWorkspaceRows(*state, *group);
    relayout(*state);
    assignShortcuts();
}

void Overview::onDesktopLayerChanged(Output* output) {
    if (!open_) return;
    if (OutputState* state = stateFor(output)) relayout(*state);
}

// A change of focus overrules a navigation under way and, during a close, the window that was
// chosen.
void Overview::onFocusChanged() {
    if (!open_) return;
    cancelNavigation();
    if (closing_) closeTarget_ = nullptr;
    applyProgress();
}

void Overview::onOutputRemoved(Output* output) {
    // Stands before the check for an open overview, so that navigation never keeps a pointer to a
    // removed output.
    if (navigationOutput_ == output) cancelNavigation();
    if (!open_) return;
    OutputState* state = stateFor(output);
    if (!state) return;
    // This and the following steps release what refers to the output, its group or its cards while
    // the state still exists; destroyState() comes after them.
    if (dropTarget_.workspace && stateForWorkspace(dropTarget_.workspace) == state) {
        hideDropHint();
        dropTarget_ = {};
    }
    if (dropGapGroup_ && dropGapGroup_ == output->workspaceGroup.get()) {
        hideDropHint();
        dropGapGroup_ = nullptr;
    }
    if (dragCard_ && dragCard_->state == state) endDrag(false);
    if (leftPressCard_ && leftPressCard_->state == state) leftPressCard_ = nullptr;
    // Only a middle press made on this output ends with it.
    if (middlePressOutput_ == output || (middlePressCard_ && middlePressCard_->state == state)) clearMiddlePress();
    if (pointerOutput_ == output) pointerOutput_ = nullptr;
    destroyState(*state);
    // Ends the state's life: from here its pointer must not be used any more.
    std::erase_if(outputs_, [&](const auto& owned) { return owned.get() == state; });
    // With the last output gone there is none left to schedule frames on, so the overview ends at
    // once instead of animating.
    if (outputs_.empty())
        forceClose();
    else
        assignShortcuts();
}

} // namespace halvoren
