// The pointer in the open overview: a click on a card or a preview closes
// onto it, a middle click asks a card's window to close, and a card dragged
// by more than 10 pixels carries its window to the spot of the workspace's
// layout it is let go over (a floating one to the place it is let go at).

#include "overview/overview.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include <linux/input-event-codes.h>

#include "server/scene.hpp"

#include "config/config_store.hpp"
#include "layout/layout.hpp"
#include "output/output.hpp"
#include "overview/overview_host.hpp"
#include "view/focus_manager.hpp"
#include "view/hint_rect.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

// Measured in a straight line from the press point; handleMotion() compares squares, so no root is
// taken.
constexpr double kDragThreshold = 10.0;

// The left and top edges belong to the box, the right and bottom ones do not, so two boxes that
// touch never both claim a point. A box from 0 with width 100 takes 99.9 but not 100, and a box
// without width or height takes nothing.
bool contains(const wlr_box& box, double x, double y) {
    return x >= box.x && y >= box.y && x < box.x + box.width && y < box.y + box.height;
}

} // namespace

// Hit tests --------------------------------------------------------------------

Overview::Card* Overview::cardAt(double x, double y) const {
    // Both lists are walked from the back, so where cards overlap the one later in the list wins.
    for (auto state = outputs_.rbegin(); state != outputs_.rend(); ++state) {
        PreviewMetrics metrics;
        if (!previewMetrics(**state, zoom(), metrics)) continue;
        for (auto card = (*state)->cards.rbegin(); card != (*state)->cards.rend(); ++card) {
            // A card that has no scene tree, or whose node is disabled, cannot be hit.
            if (!(*card)->tree || !(*card)->tree->node.enabled) continue;
            wlr_box hit = (*card)->box;
            // Cards count only where they lie within their own output, and one entirely outside it
            // is skipped. The dragged card is exempt, as it follows the pointer across outputs:
            // the test short-circuits and leaves its whole box in place.
            if (card->get() != dragCard_ && !wlr_box_intersection(&hit, &(*card)->box, &metrics.outputBox)) continue;
            if (contains(hit, x, y)) return card->get();
        }
    }
    return nullptr;
}

// Returns the workspace whose preview holds the point, or null on a gap or outside every output's
// strip. Both out pointers may be null and are written only on a hit, so callers must preset them.
// Presses ask for the bare previews, while a drag sets both reach flags to get larger drop areas.
Workspace* Overview::workspaceAtPoint(double x, double y, OutputState** stateOut, size_t* indexOut,
                                      PreviewReach reach) const {
    const auto [extendScrolling, extendEnds] = reach;
    for (const auto& state : outputs_) {
        PreviewMetrics metrics;
        WorkspaceGroup* group = state->output->workspaceGroup.get();
        if (!group || state->backgrounds.empty() || !previewMetrics(*state, zoom(), metrics) ||
            !contains(metrics.outputBox, x, y))
            continue;
        const wlr_box& out = metrics.outputBox;
        const bool horizontal = metrics.axis == 1;
        const size_t count = state->backgrounds.size();
        for (size_t i = 0; i < count; ++i) {
            Workspace* workspace = group->workspaceAt(i);
            // The count comes from the backgrounds, not from the group, so an index may have no
            // workspace behind it.
            if (!workspace) continue;
            wlr_box box = previewBox(metrics, state->rowAnimation.current, i);
            // A scrolling workspace's columns reach across the whole output.
            if (extendScrolling && workspace->scrollingLayout()) {
                if (horizontal) {
                    box.y = out.y;
                    box.height = out.height;
                } else {
                    box.x = out.x;
                    box.width = out.width;
                }
            }
            // The first and last previews reach the output's edges along the strip.
            if (extendEnds && i == 0) {
                // The size has to grow before the origin moves, since it is worked out from the
                // old origin. With the output at 0 and a preview at 300 of width 800, the width
                // becomes 1100 and x becomes 0: the far edge stays at 1100.
                if (horizontal) {
                    box.width += box.x - out.x;
                    box.x = out.x;
                } else {
                    box.height += box.y - out.y;
                    box.y = out.y;
                }
            }
            // This starts from the origin the step above may have moved, so a sole preview, both
            // first and last, ends up covering the whole length of the output.
            if (extendEnds && i + 1 == count) {
                if (horizontal)
                    box.width = out.x + out.width - box.x;
                else
                    box.height = out.y + out.height - box.y;
            }
            if (!contains(box, x, y)) continue;
            if (stateOut) *stateOut = state.get();
            if (indexOut) *indexOut = i;
            return workspace;
        }
    }
    return nullptr;
}

// Finds the gap in front of a preview; the index it reports is the place a new workspace would
// take, so 0 is the space before the first preview. The space after the last preview is not a gap
// here. The out values are written only on a hit, and only groups marked dynamic take part.
WorkspaceGroup* Overview::workspaceGapAt(double x, double y, size_t* indexOut, wlr_box* hintOut) const {
    for (const auto& state : outputs_) {
        PreviewMetrics metrics;
        WorkspaceGroup* group = state->output->workspaceGroup.get();
        // A new workspace must stay within the limit of 64.
        if (!group || !group->dynamic || group->workspaces.size() > 63 || !previewMetrics(*state, zoom(), metrics))
            continue;
        // The group and its backgrounds can differ in length, so only indexes found in both are
        // used.
        const size_t count = std::min(group->workspaces.size(), state->backgrounds.size());
        const bool horizontal = metrics.axis == 1;
        const wlr_box& out = metrics.outputBox;
        for (size_t i = 0; i < count; ++i) {
            const wlr_box preview = previewBox(metrics, state->rowAnimation.current, i);
            wlr_box gap = preview;
            if (horizontal) {
                // The gap begins where the previous preview ends, or at the output's edge for the
                // first one. A previous preview at 100 with width 800 and the next at 940 give a
                // start of 900 and a width of 40.
                const int32_t start =
                    i == 0 ? out.x : previewBox(metrics, state->rowAnimation.current, i - 1).x + metrics.previewWidth;
                gap.x = start;
                gap.width = preview.x - start;
            } else {
                const int32_t start =
                    i == 0 ? out.y : previewBox(metrics, state->rowAnimation.current, i - 1).y + metrics.previewHeight;
                gap.y = start;
                gap.height = preview.y - start;
            }
            wlr_box hit;
            // A first preview scrolled past the output's edge gives a negative size and so has no
            // gap. The rest is cut to the output, so a point on a neighbouring output cannot
            // match.
            if (gap.width <= 0 || gap.height <= 0 || !wlr_box_intersection(&hit, &gap, &out) || !contains(hit, x, y))
                continue;
            if (indexOut) *indexOut = i;
            if (hintOut) {
                const int32_t extent = horizontal ? hit.width : hit.height;
                // The bar takes a third of the visible gap, at most 18, and is centred in it: a
                // gap of 40 gives a bar of 13 set in by 13, a gap of 60 one of 18. Below 12 it
                // stays at 4 to remain visible.
                const int32_t thickness = extent < 12 ? 4 : std::min(extent / 3, 18);
                *hintOut = hit;
                if (horizontal) {
                    hintOut->x = hit.x + (hit.width - thickness) / 2;
                    hintOut->width = thickness;
                } else {
                    hintOut->y = hit.y + (hit.height - thickness) / 2;
                    hintOut->height = thickness;
                }
            }
            return group;
        }
    }
    return nullptr;
}

// Buttons and motion -----------------------------------------------------------

bool Overview::handleButton(uint32_t button, bool pressed, double x, double y, uint32_t timeMs) {
    // A press only records what was hit; closing, dropping and asking a window to close happen on
    // release. The result is true on every path, also for buttons that do nothing and while the
    // overview is closing.
    if (pressed) {
        cancelNavigation();
        if (!open_ || closing_) return true;
        Card* card = cardAt(x, y);
        // A press on no card names the workspace whose preview it hit.
        constexpr PreviewReach kPreviewOnly{.scrolling = false, .ends = false};
        if (button == BTN_MIDDLE) {
            clearMiddlePress();
            // Set after clearMiddlePress(), so that nothing of an earlier press mixes with this
            // one.
            middlePressCard_ = card;
            Workspace* hit = card && card->view ? card->view->placementRoot()->workspace
                                                : workspaceAtPoint(x, y, nullptr, nullptr, kPreviewOnly);
            // Null when the press hit neither a card with a workspace nor a preview.
            middlePressOutput_ = hit ? &hit->group->output : nullptr;
            // A middle drag measures its steps from here, with nothing carried over from the last
            // one.
            middleLastPoint_[0] = x;
            middleLastPoint_[1] = y;
            middleStepAccumulator_ = 0.0;
            middlePressed_ = true;
        } else if (button == BTN_LEFT) {
            leftPressCard_ = card;
            // At most one of the two press targets is set: a card hides the workspace under it.
            leftPressWorkspace_ = card ? nullptr : workspaceAtPoint(x, y, nullptr, nullptr, kPreviewOnly);
            leftPressPoint_[0] = x;
            leftPressPoint_[1] = y;
        }
        return true;
    }
    if (!open_ || closing_) return true;
    if (button == BTN_MIDDLE) {
        Card* card = middlePressCard_;
        // A middle press that turned into a scroll is no click and must not close the window. Card
        // and click are read before clearMiddlePress(), so the decision below does not depend on
        // what that call leaves behind.
        const bool click = middlePressed_ && !middleDragging_;
        // A scroll that ran settles where it was let go.
        if (middlePointerScroll_) {
            host_.overviewEndPointerScroll(false, timeMs);
            middlePointerScroll_ = false;
        }
        clearMiddlePress();
        // The card stays until the window really unmaps.
        if (click && card && card->view && card->view->mapped) card->view->requestClose();
        return true;
    }
    if (button != BTN_LEFT) return true;
    // Tested before the click, since a press that became a drag must not also close the overview.
    if (dragCard_) {
        endDrag(true);
        return true;
    }
    Card* card = leftPressCard_;
    // The workspace may have gone between press and release, so the stored pointer is checked
    // against the live rows before it is used. The release point itself is not tested again: the
    // click goes to what was pressed.
    Workspace* workspace =
        leftPressWorkspace_ && workspaceRowAlive(leftPressWorkspace_) ? leftPressWorkspace_ : nullptr;
    leftPressCard_ = nullptr;
    leftPressWorkspace_ = nullptr;
    // If the pressed card's window has unmapped since, nothing happens, because no workspace was
    // recorded alongside the card.
    if (card && card->view && card->view->mapped)
        closeToWorkspace(card->view->placementRoot()->workspace, card->view, false);
    else if (workspace)
        closeToWorkspace(workspace, workspace->focused, false);
    return true;
}

void Overview::handleMotion(double x, double y, uint32_t timeMs) {
    if (!open_ || closing_) return;
    Output* output = host_.overviewOutputAt(x, y);
    // Entering another output can change which target is live, so it is worked out again before
    // any drag is handled.
    if (output != pointerOutput_) {
        pointerOutput_ = output;
        activateLiveTarget();
        applyProgress();
    }
    // The middle button comes first: while it is held, a dragged card does not follow the pointer.
    if (middlePressed_) {
        handleMiddleDrag(x, y, timeMs);
        return;
    }
    if (dragCard_) {
        updateDrag(x, y);
        return;
    }
    // Only a press on a card can become a drag; one on an empty preview stays a click however far
    // the pointer moves.
    if (!leftPressCard_) return;
    const double dx = x - leftPressPoint_[0], dy = y - leftPressPoint_[1];
    // A move of 6 by 8 gives 36 + 64 = 100, which is not below 100, so exactly 10 pixels already
    // start the drag.
    if (dx * dx + dy * dy < kDragThreshold * kDragThreshold) return;
    beginDrag();
    // beginDrag() may decline, hence the check. When it accepts, the card jumps to the pointer at
    // once instead of waiting for the next motion.
    if (dragCard_) updateDrag(x, y);
}

// Forgets pending presses only; a drag under way has to be finished through endDrag().
void Overview::clearPresses() {
    leftPressCard_ = nullptr;
    leftPressWorkspace_ = nullptr;
    clearMiddlePress();
}

// Dragging ---------------------------------------------------------------------

void Overview::beginDrag() {
    // The press is used up even if the window is gone, so later motion does not try again.
    Card* card = leftPressCard_;
    leftPressCard_ = nullptr;
    leftPressWorkspace_ = nullptr;
    if (!card || !card->view || !card->view->mapped) return;
    dragCard_ = card;
    dragPoint_[0] = leftPressPoint_[0];
    dragPoint_[1] = leftPressPoint_[1];
    // Taken from the press point, not from where the threshold was passed, so the spot that was
    // grabbed stays under the pointer. A press at 510 on a card at 400 keeps an offset of 110.
    dragGrabOffset_[0] = leftPressPoint_[0] - card->box.x;
    dragGrabOffset_[1] = leftPressPoint_[1] - card->box.y;
    View* view = card->view;
    dragSourceWorkspace_ = view->placementRoot()->workspace;
    // A column of -1 means the window held no place in a layout, as with a floating one, and
    // returnDraggedWindow() then leaves it alone.
    dragSourceColumn_ = dragSourceRow_ = -1;
    dragColumnWidth_.reset();
    dropTarget_ = {};
    dropGapGroup_ = nullptr;
    // The window leaves its layout while it travels, the rest of its tab
    // group with it; the others close the gap.
    if (Workspace* source = dragSourceWorkspace_; source && view->tiled && source->layout) {
        dragLiftedTabs_ = liftTabGroup(*source, *view);
        // Column, row and width must be read before layoutDetach(), because afterwards the layout
        // no longer holds the window. They are what returnDraggedWindow() needs to undo the lift.
        dragSourceColumn_ = source->layout->columnOf(view);
        dragSourceRow_ = source->layout->rowOf(view);
        dragColumnWidth_ = captureDropColumnWidth(*source, *view);
        if (dragSourceColumn_ >= 0) source->layoutDetach(view, false);
    }
    // Above every preview and card of every output.
    wlr_scene_node_reparent(&card->tree->node, sceneTree_);
    wlr_scene_node_raise_to_top(&card->tree->node);
    PreviewMetrics metrics;
    if (card->state && previewMetrics(*card->state, zoom(), metrics))
        layoutCard(*card, metrics, card->state->rowAnimation.current, liveTargetView());
    host_.overviewSetCursorImage("grabbing");
}

void Overview::updateDrag(double x, double y) {
    if (!dragCard_) return;
    dragPoint_[0] = x;
    dragPoint_[1] = y;
    dragCard_->box.x = int32_t(std::lround(x - dragGrabOffset_[0]));
    dragCard_->box.y = int32_t(std::lround(y - dragGrabOffset_[1]));
    wlr_scene_node_set_position(&dragCard_->tree->node, dragCard_->box.x, dragCard_->box.y);
    wlr_box bar{};
    // Gaps are tried before previews because workspaceAtPoint() is asked below to stretch the
    // first preview to the output's edge, which would swallow the gap in front of it.
    if ((dropGapGroup_ = workspaceGapAt(x, y, &dropGapIndex_, &bar))) {
        // Only one kind of target may be set at a time, as endDrag() prefers the gap.
        dropTarget_ = {};
        showWorkspaceInsertHint(&dropGapGroup_->output, bar);
        scheduleFrames();
        return;
    }
    OutputState* state = nullptr;
    size_t index = 0;
    Workspace* workspace = workspaceAtPoint(x, y, &state, &index, {.scrolling = true, .ends = true});
    dropTarget_ = {};
    dropTarget_.workspace = workspace;
    PreviewMetrics metrics;
    // Over no preview the target keeps a null workspace, so letting go here sends the window back.
    if (!workspace || !state || !previewMetrics(*state, zoom(), metrics)) {
        hideDropHint();
        scheduleFrames();
        return;
    }
    const double row = state->rowAnimation.current;
    View* view = dragCard_->view;
    if (view && view->tiled) {
        // The point in the workspace's own coordinates, as if it were shown.
        const wlr_box preview = previewBox(metrics, row, index);
        // Undoes the preview's scale and offset. With zoom 0.5, the output at 0 and the preview at
        // 480, a pointer at 720 is 240 into the preview and so 480 into the workspace.
        const double wx = (x - preview.x) / metrics.zoom + metrics.outputBox.x;
        const double wy = (y - preview.y) / metrics.zoom + metrics.outputBox.y;
        const bool scrolling = workspace->scrollingLayout() != nullptr;
        dropTarget_ = computeDropTarget(*workspace, wx, wy, view,
                                        {.clipHint = !scrolling, .edgeZones = false, .openStripEnds = scrolling});
    } else {
        // A floating window takes no column, so the index is just one past the last, and no hint
        // box is computed.
        dropTarget_.index = workspace->layout ? int32_t(workspace->layout->columns().size()) : 0;
    }
    showDropHint(dropTarget_.hint, metrics, row, index, state->output);
    scheduleFrames();
}

// Ends the drag either by dropping the window (commit) or by putting it back. It does nothing
// without a drag, so it can be called at any time.
void Overview::endDrag(bool commit) {
    if (!dragCard_) return;
    // A two-finger scroll that moved the strip under the card ends with it.
    if (navigationDevice_ && navigationSource_ == 0) endNavigation(false, pendingAxisTime_, 0);
    // Everything needed is copied to locals and the members are cleared first, so the calls below
    // already see the drag as over.
    Card* card = dragCard_;
    View* view = card->view;
    const int32_t bx = card->box.x, by = card->box.y;
    // The target workspace may have been removed since the last motion; an empty target then leads
    // to the return path.
    DropTarget target = commit && workspaceRowAlive(dropTarget_.workspace) ? dropTarget_ : DropTarget{};
    WorkspaceGroup* gapGroup = commit ? dropGapGroup_ : nullptr;
    dragCard_ = nullptr;
    dropTarget_ = {};
    dropGapGroup_ = nullptr;
    hideDropHint();
    host_.overviewSetCursorImage(nullptr);
    host_.overviewStopEdgeScroll();
    // The window went away while it was carried: there is nothing to land, only state to reset.
    if (!view || !view->mapped) {
        dragLiftedTabs_ = {};
        dragColumnWidth_.reset();
        dragSourceColumn_ = dragSourceRow_ = -1;
        dragSourceWorkspace_ = nullptr;
        settleRowsOnActiveWorkspace();
        return;
    }
    // Let go between two previews: a new workspace there takes the window
    // as its first column.
    bool dropped = false;
    if (gapGroup && stateFor(&gapGroup->output)) {
        // If no workspace could be made, dropped stays false and the window goes back.
        if (Workspace* created = gapGroup->insertDynamicWorkspace(dropGapIndex_)) {
            target = {};
            target.workspace = created;
            target.index = 0;
            // This comes before the next test of tiled, which must see the window as the stacking
            // mode leaves it.
            if (created->mode == LayoutMode::Stacking && view->tiled) view->floatForStackingLayout();
            if (view->tiled) {
                dropped = dropOnWorkspace(view, target, bx, by);
            } else {
                // A floating window keeps its place on the screen.
                view->rememberFloatingPosition();
                // The position is remembered before the move and restored after it, since the move
                // may change it.
                if (view->placementRoot()->workspace != created) view->moveToWorkspace(created, true);
                view->restoreFloatingPosition(true);
                host_.overviewFocus(view, FocusReason::DragDrop);
                dropped = true;
            }
        }
    } else if (target.workspace) {
        dropped = dropOnWorkspace(view, target, bx, by);
    }
    // Covers a cancelled drag, no target and a failed drop alike.
    if (!dropped) returnDraggedWindow(view);
    // The rest of the tab group follows only once the window has its final place, whether dropped
    // or returned. The exchange empties the member before the call.
    if (!dragLiftedTabs_.members.empty()) landTabGroup(*view, std::exchange(dragLiftedTabs_, {}), false);
    // The source fields and the width are cleared this late because dropOnWorkspace() and
    // returnDraggedWindow() read them.
    dragSourceColumn_ = dragSourceRow_ = -1;
    dragSourceWorkspace_ = nullptr;
    dragColumnWidth_.reset();
    rebuildCard(view);
    assignShortcuts();
    settleRowsOnActiveWorkspace();
}

// A tiled window joins the layout at the target; a floating one lands where
// its card was let go, scaled back to full size.
bool Overview::dropOnWorkspace(View* view, const DropTarget& target, int32_t bx, int32_t by) {
    // A false result means the window was not placed, and endDrag() then returns it.
    Workspace* workspace = target.workspace;
    if (workspace->mode == LayoutMode::Stacking && view->tiled) view->floatForStackingLayout();
    if (view->tiled) {
        if (!workspace->layout) return false;
        host_.overviewApplyDrop(*view, *workspace, target, dragColumnWidth_);
        return true;
    }
    OutputState* state = stateForWorkspace(workspace);
    PreviewMetrics metrics;
    if (!state || !previewMetrics(*state, zoom(), metrics)) return false;
    const wlr_box p = previewBox(metrics, state->rowAnimation.current, workspace->index);
    // The card's offset within the preview, divided by the zoom: a card at 700 over a preview at
    // 480 with zoom 0.5 lands 440 pixels into the output.
    const int32_t dx = int32_t(std::lround((bx - p.x) / metrics.zoom));
    const int32_t dy = int32_t(std::lround((by - p.y) / metrics.zoom));
    // Within the same workspace only the position changes, and a fullscreen window there is left
    // as it is.
    if (view->placementRoot()->workspace != workspace) {
        view->moveToWorkspace(workspace, true);
        workspace->exitFullscreenForIncomingView(view);
    }
    // Asked again because the move may have changed it; a tiled window gets its place from the
    // layout.
    if (!view->tiled) {
        view->setPosition(metrics.outputBox.x + dx, metrics.outputBox.y + dy);
        view->rememberFloatingPosition();
    }
    workspace->syncViewPresentation(view);
    return true;
}

// A drop that lands nowhere puts a tiled window back where it was, with
// its column's width.
void Overview::returnDraggedWindow(View* view) {
    // The last condition leaves a window alone that has meanwhile gone to another workspace.
    Workspace* source = dragSourceWorkspace_;
    if (!source || !workspaceRowAlive(source) || !view->tiled || dragSourceColumn_ < 0 || !source->layout ||
        view->workspace != source)
        return;
    Layout& layout = *source->layout;
    // A window the layout already holds is not inserted twice; it only gets the arrange below.
    if (layout.columnOf(view) < 0) {
        if (source->mode == LayoutMode::Stacking) {
            source->layoutAttach(view, std::nullopt, std::nullopt, LayoutAttachOrigin{});
        } else if (dragColumnWidth_) {
            layout.insertView(view, dragSourceColumn_);
            // The index is looked up again rather than assumed to be the one asked for, so the
            // width goes to the window's actual column.
            const int column = layout.columnOf(view);
            if (column >= 0) {
                layout.setWidthFraction(column, dragColumnWidth_->fraction);
                // This is a toggle, so it relies on the newly inserted column not being full width
                // yet.
                if (dragColumnWidth_->fullWidth) layout.toggleFullWidth(column);
            }
            view->setMaximizedState(dragColumnWidth_->fullWidth);
        } else if (dragSourceRow_ < 0 || source->mode == LayoutMode::Dwindle) {
            // Without a row, or in Dwindle mode, the column index alone places the window.
            layout.insertView(view, dragSourceColumn_);
        } else {
            // A window that shared a column goes back to its old row among the others.
            layout.insertViewIntoColumn(view, dragSourceColumn_, dragSourceRow_);
        }
    }
    source->arrange(false);
}

HintRect* Overview::ensureDropHint() {
    // Made on first use and then kept; the result is null as long as there is no scene tree to put
    // it in.
    if (!dropHint_ && sceneTree_) dropHint_ = host_.overviewCreateHint(sceneTree_);
    return dropHint_.get();
}

// A drop target's hint lies in the workspace's own coordinates: it is shown
// scaled into the workspace's preview, within the output.
void Overview::showDropHint(const wlr_box& hint, const PreviewMetrics& metrics, double row, size_t index,
                           Output* output) {
    if (hint.width <= 0 || hint.height <= 0) {
        hideDropHint();
        return;
    }
    const wlr_box p = previewBox(metrics, row, index);
    const double z = metrics.zoom;
    // With zoom 0.5, the output at 0 and the preview at 480, a hint at 960 of width 960 is shown
    // at 960 with width 480. The minimum of 1 keeps a thin hint from rounding away to nothing.
    const wlr_box scaled{p.x + int32_t(std::lround((hint.x - metrics.outputBox.x) * z)),
                         p.y + int32_t(std::lround((hint.y - metrics.outputBox.y) * z)),
                         std::max(1, int32_t(std::lround(hint.width * z))),
                         std::max(1, int32_t(std::lround(hint.height * z)))};
    wlr_box shown{};
    HintRect* shownHint = nullptr;
    // The hint object is only asked for when some part of the scaled box is visible on the output.
    if (!wlr_box_intersection(&shown, &scaled, &metrics.outputBox) || !(shownHint = ensureDropHint())) {
        hideDropHint();
        return;
    }
    shownHint->show(output, shown, int32_t(std::lround(config().appearance.corner_radius * z)));
    // The card stays above the hint.
    if (dragCard_) wlr_scene_node_raise_to_top(&dragCard_->tree->node);
}

// The box comes from workspaceGapAt() and is already in screen coordinates, so unlike a drop
// target's hint it is not scaled.
void Overview::showWorkspaceInsertHint(Output* output, const wlr_box& box) {
    HintRect* shownHint = output && box.width > 0 && box.height > 0 ? ensureDropHint() : nullptr;
    if (!shownHint) {
        hideDropHint();
        return;
    }
    shownHint->show(output, box, box.height / 2);
    if (dragCard_) wlr_scene_node_raise_to_top(&dragCard_->tree->node);
}

// The object stays for the next hint; without one there is nothing to hide.
void Overview::hideDropHint() {
    if (dropHint_) dropHint_->hideImmediate();
}

} // namespace halvoren
