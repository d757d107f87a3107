// Touchpad swipes, pinches and holds: what the compositor takes for itself
// (workspace switches, strip scrolling, the overview) and what it forwards
// to the client under the pointer.

#include "input/gestures.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

#include <libinput.h>

#include "server/scene.hpp"

extern "C" {
#include <wlr/backend/libinput.h>
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_pointer.h>
#include <wlr/types/wlr_pointer_gestures_v1.h>
}

#include "app/listener.hpp"
#include "input/cursor.hpp"
#include "input/input_time.hpp"
#include "input/seat.hpp"
#include "layout/scrolling_layout.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

// Touchpad units per workspace of a switch and per full overview progress.
constexpr double kUnitsPerStep = 300.0;
// Motion after which a three-finger swipe decides what it does.
constexpr double kDecisionDistance = 16.0;
// Must stay equal to the default `limit` of the rubber functions in the header: positions are
// banded with that default, while settle velocities are damped with this constant.
constexpr double kRubberLimit = 0.05;
// Share of the motion that still shows right past an edge; further out the share shrinks towards
// zero.
constexpr double kRubberSlope = 0.5;
// The overview's navigation source for touchpad swipes.
constexpr int kTouchpadNavigation = 1;

// +1 with natural scrolling on or not offered, −1 when it is offered and off.
int32_t naturalScrollSign(wlr_input_device* device) {
    if (!device || !wlr_input_device_is_libinput(device)) return 1;
    libinput_device* handle = wlr_libinput_get_device_handle(device);
    if (!handle || !libinput_device_config_scroll_has_natural_scroll(handle)) return 1;
    return libinput_device_config_scroll_get_natural_scroll_enabled(handle) ? 1 : -1;
}

// Rounded to the nearest whole step, halves away from zero.
int roundedStep(double value) { return static_cast<int>(std::round(value)); }

} // namespace

// Past an edge the result nears `limit` without reaching it. With lo 0, hi 1 and limit 0.05,
// position 1.1 is 0.1 beyond: 0.1 * 0.5 / 0.05 = 1, so half the limit is added and 1.025 comes
// out.
double gestureRubberBand(double position, double lo, double hi, double limit) {
    const double clamped = std::clamp(position, lo, hi);
    const double beyond = position - clamped;
    if (beyond == 0.0) return position;
    // A limit of zero is a hard stop, and leaving here also keeps the division below from dividing
    // by zero.
    if (limit <= 0.0) return clamped;
    const double sign = beyond > 0 ? 1.0 : -1.0;
    return clamped + sign * limit * (1.0 - 1.0 / (1.0 + std::abs(beyond) * kRubberSlope / limit));
}

double gestureRubberSlope(double position, double lo, double hi, double limit) {
    const double beyond = std::abs(position - std::clamp(position, lo, hi));
    if (beyond == 0.0 || limit <= 0.0) return 1.0;
    const double damping = 1.0 + beyond * kRubberSlope / limit;
    return kRubberSlope / (damping * damping);
}

// Dividing by kUnitsPerStep turns touchpad units into steps, the unit of the positions: a tracker
// velocity of 600 inside the range becomes 2 steps per second.
double gestureSettleVelocity(const SwipeTracker& tracker, double position, double lo, double hi) {
    return tracker.velocity() / kUnitsPerStep * gestureRubberSlope(position, lo, hi, kRubberLimit);
}

// Reads the cursor from the server, so `server.cursor` and its wlr_cursor must exist before the
// gestures are built.
Gestures::Gestures(Server& server) : server_(server) {
    wlr_cursor* cursor = server.cursor->wlrCursor;
    connectListeners({
        {&swipeBeginListener_, onSwipeBegin, &cursor->events.swipe_begin},
        {&swipeUpdateListener_, onSwipeUpdate, &cursor->events.swipe_update},
        {&swipeEndListener_, onSwipeEnd, &cursor->events.swipe_end},
        {&pinchBeginListener_, onPinchBegin, &cursor->events.pinch_begin},
        {&pinchUpdateListener_, onPinchUpdate, &cursor->events.pinch_update},
        {&pinchEndListener_, onPinchEnd, &cursor->events.pinch_end},
        {&holdBeginListener_, onHoldBegin, &cursor->events.hold_begin},
        {&holdEndListener_, onHoldEnd, &cursor->events.hold_end},
    });
}

// The listeners are members linked into the cursor's signals; each one connected in the
// constructor must be unlinked here, or the signal would keep a pointer into freed memory.
Gestures::~Gestures() {
    for (wl_listener* listener : {&swipeBeginListener_, &swipeUpdateListener_, &swipeEndListener_, &pinchBeginListener_,
                                  &pinchUpdateListener_, &pinchEndListener_, &holdBeginListener_, &holdEndListener_})
        removeListener(*listener);
}

// wl_container_of computes the object from the address of the embedded listener, so `member` must
// be the very listener the constructor connects to `callback`, and `type` the event struct that
// signal carries.
#define HALVOREN_GESTURE_CALLBACK(callback, member, handler, type)                                                     \
    void Gestures::callback(wl_listener* listener, void* data) {                                                       \
        Gestures* self = wl_container_of(listener, self, member);                                                      \
        self->handler(*static_cast<const type*>(data));                                                                \
    }
HALVOREN_GESTURE_CALLBACK(onSwipeBegin, swipeBeginListener_, handleSwipeBegin, wlr_pointer_swipe_begin_event)
HALVOREN_GESTURE_CALLBACK(onSwipeUpdate, swipeUpdateListener_, handleSwipeUpdate, wlr_pointer_swipe_update_event)
HALVOREN_GESTURE_CALLBACK(onSwipeEnd, swipeEndListener_, handleSwipeEnd, wlr_pointer_swipe_end_event)
HALVOREN_GESTURE_CALLBACK(onPinchBegin, pinchBeginListener_, handlePinchBegin, wlr_pointer_pinch_begin_event)
HALVOREN_GESTURE_CALLBACK(onPinchUpdate, pinchUpdateListener_, handlePinchUpdate, wlr_pointer_pinch_update_event)
HALVOREN_GESTURE_CALLBACK(onPinchEnd, pinchEndListener_, handlePinchEnd, wlr_pointer_pinch_end_event)
HALVOREN_GESTURE_CALLBACK(onHoldBegin, holdBeginListener_, handleHoldBegin, wlr_pointer_hold_begin_event)
HALVOREN_GESTURE_CALLBACK(onHoldEnd, holdEndListener_, handleHoldEnd, wlr_pointer_hold_end_event)
#undef HALVOREN_GESTURE_CALLBACK

// Swipes ---------------------------------------------------------------------

void Gestures::handleSwipeBegin(const wlr_pointer_swipe_begin_event& event) {
    server_.notifyInputActivity();
    server_.modifierTap.cancel();
    // Under the lock a running gesture is dropped without a word to the client, and the new swipe
    // is not started.
    if (server_.locked) {
        silentCancel();
        return;
    }
    // A pointer drag shares the Scroll state with the touchpad. A swipe that begins meanwhile is
    // ignored, and the update and end handlers test the source as well, so its events cannot move
    // or finish the drag.
    if (state_ == State::Scroll && source_ != ScrollSource::Touchpad) return;
    // Something is still running although a new swipe begins; it is ended as cancelled so that its
    // trackers and pointers do not leak into this one.
    if (state_ != State::Idle) cancelActive();

    wlr_seat* seat = server_.seat->wlrSeat;
    // Taken only when an overview exists. Without one, a four-finger swipe falls through to the
    // client like any other count.
    if (event.fingers == 4 && overview) {
        overview->cancelNavigation();
        state_ = State::OverviewToggle;
        accX_ = accY_ = 0.0;
        // The starting point of the progress: the updates add 1.0 when the overview was open, and
        // a cancel returns to this value.
        overviewWasOpen_ = overview->isOpen();
        overviewTracker_.reset();
        return;
    }
    // Three fingers never reach the client, not even when the swipe turns out to do nothing. The
    // scroll direction is read once here and holds for the whole swipe.
    if (event.fingers == 3) {
        naturalSign_ = naturalScrollSign(&event.pointer->base);
        if (overviewOpen()) {
            overview->beginNavigation(&event.pointer->base, kTouchpadNavigation, server_.cursor->wlrCursor->x,
                                      server_.cursor->wlrCursor->y);
            state_ = State::OverviewNavigation;
        } else {
            // What the swipe does stays open until decideSwipe has seen enough motion.
            state_ = State::Undecided;
        }
        boundOutput_ = nullptr;
        accX_ = accY_ = 0.0;
        return;
    }
    state_ = State::Forwarded;
    wlr_pointer_gestures_v1_send_swipe_begin(server_.pointerGestures, seat, event.time_msec, event.fingers);
}

void Gestures::handleSwipeUpdate(const wlr_pointer_swipe_update_event& event) {
    server_.notifyInputActivity();
    if (server_.locked) {
        silentCancel();
        return;
    }
    // The state set at the begin or by decideSwipe picks the receiver. In Idle the rest of a
    // dropped swipe is swallowed.
    switch (state_) {
    case State::Forwarded:
        wlr_pointer_gestures_v1_send_swipe_update(server_.pointerGestures, server_.seat->wlrSeat, event.time_msec,
                                                  event.dx, event.dy);
        break;
    case State::Undecided: decideSwipe(event.dx, event.dy, event.time_msec); break;
    case State::Scroll:
        // `vertical_` describes the strip being scrolled, so only the motion along the strip
        // counts.
        if (source_ == ScrollSource::Touchpad) updateScroll(vertical_ ? event.dy : event.dx, event.time_msec);
        break;
    case State::Switch: {
        Output* preferred = server_.outputFromWlr(server_.preferredOutput());
        WorkspaceGroup* group = preferred ? preferred->workspaceGroup.get() : nullptr;
        // The slide may have ended, or the preferred output may have changed, since the last
        // event. Only a slide that still runs on the same group follows the fingers.
        if (group && group == switchGroup_ && group->switchRunning()) {
            updateSwitch(axis_ == 1 ? event.dx : event.dy, event.time_msec);
        } else {
            // Otherwise the slide is finished at once and the remaining motion of this swipe is
            // ignored.
            if (switchGroup_) switchGroup_->slideFinish();
            boundOutput_ = nullptr;
            switchGroup_ = nullptr;
            state_ = State::Idle;
        }
        break;
    }
    case State::OverviewToggle: {
        if (!overview) {
            state_ = State::Idle;
            break;
        }
        // Upward motion has a negative dy, so it is negated to make up mean open. From closed, 150
        // units up give 0.5; from open, 150 units down give 1.0 - 0.5 = 0.5.
        overviewTracker_.push(-event.dy, event.time_msec);
        const double progress = overviewTracker_.total() / kUnitsPerStep + (overviewWasOpen_ ? 1.0 : 0.0);
        overview->gestureUpdate(gestureRubberBand(progress, 0.0, 1.0));
        break;
    }
    case State::OverviewNavigation:
        // An overview that closes under the fingers ends the navigation; what is left of the swipe
        // does nothing.
        if (overviewOpen() && !overview->isClosing()) {
            overview->updateNavigation(-event.dx * naturalSign_, -event.dy * naturalSign_, event.time_msec);
        } else {
            if (overview) overview->cancelNavigation();
            state_ = State::Idle;
        }
        break;
    case State::Idle: break;
    }
}

// Sums the motion until one axis alone has reached the threshold: 10 across and 12 down still
// wait, 16 down decides. The deltas are summed per axis, so moving back and forth cancels out.
void Gestures::decideSwipe(double dx, double dy, uint32_t timeMs) {
    accX_ += dx;
    accY_ += dy;
    if (std::max(std::abs(accX_), std::abs(accY_)) < kDecisionDistance) return;
    Output* output = server_.outputFromWlr(server_.preferredOutput());
    WorkspaceGroup* group = output ? output->workspaceGroup.get() : nullptr;
    // With no workspace group, or with an overview that opened since the swipe began, the swipe is
    // dropped rather than forwarded, since the client never got a begin.
    if (!group || overviewOpen()) {
        state_ = State::Idle;
        return;
    }
    // Bound before anything starts, so that cancelForOutput can find the gesture if this output
    // goes away.
    boundOutput_ = output;
    axis_ = group->workspaceAxis();
    // An axis of 1 means workspaces lie side by side. With sums of 20 across and 5 down, axis 1
    // gives a switch and another axis gives a strip scroll. Equal sums count as vertical.
    const bool alongWorkspaces = (axis_ == 1) == (std::abs(accX_) > std::abs(accY_));
    if (alongWorkspaces) {
        // The neighbours are fixed for the whole swipe and bound how far it can go. At index 2 of
        // 3 workspaces there is a previous but no next one.
        const size_t index = group->active ? group->active->index : 0;
        hasPrev_ = index != 0;
        hasNext_ = index + 1 < group->workspaces.size();
        if (!group->slideBegin(hasPrev_, hasNext_)) {
            state_ = State::Idle;
            return;
        }
        switchGroup_ = group;
        // The tracker counts from zero, and `switchStart_` carries the place of a slide that was
        // already running.
        switchTracker_.reset();
        // A slide still settling is taken over where it is seen.
        switchStart_ = group->switchRunning() ? group->slidePosition() : 0.0;
        state_ = State::Switch;
        // Only the motion of this event is applied; what was summed up for the decision is not
        // replayed, so the slide does not jump by it.
        updateSwitch(axis_ == 1 ? dx : dy, timeMs);
        return;
    }
    // Motion across the workspace axis scrolls the active workspace's strip, if it has a scrolling
    // layout with at least one column. The scale grows with the viewport: an extent of 1800 gives
    // 1.5, with the sign of the scroll direction.
    Workspace* workspace = group->active;
    const ScrollingLayout* layout = workspace ? workspace->scrollingLayout() : nullptr;
    if (!layout || layout->columns().empty() ||
        !beginScroll(workspace, workspace->scrollViewportExtent() / 1200.0 * naturalSign_, ScrollSource::Touchpad))
        state_ = State::Idle;
}

// With a sign of +1, fingers moving left or up give a positive position, towards the next
// workspace: 150 units give 0.5.
void Gestures::updateSwitch(double delta, uint32_t timeMs) {
    if (state_ != State::Switch || !switchGroup_) return;
    switchTracker_.push(naturalSign_ * -delta, timeMs);
    // A missing neighbour moves that bound to 0, so the slide can only stretch. On the first
    // workspace, 300 units towards the previous one give 0.05 * (1 - 1/11), about 0.045 instead of
    // a full step.
    const double lo = hasPrev_ ? -1.0 : 0.0;
    const double hi = hasNext_ ? 1.0 : 0.0;
    switchGroup_->slideApply(gestureRubberBand(switchTracker_.total() / kUnitsPerStep + switchStart_, lo, hi));
}

// Works out where a released slide goes. The projected end picks the target, the actual position
// and velocity shape the way there.
Gestures::SwitchSettle Gestures::switchSettle(uint32_t timeMs) {
    // A zero motion at the release time tells the tracker how long the fingers rested after their
    // last move.
    switchTracker_.push(0.0, timeMs);
    const double lo = hasPrev_ ? -1.0 : 0.0;
    const double hi = hasNext_ ? 1.0 : 0.0;
    SwitchSettle settle;
    settle.position = gestureRubberBand(switchTracker_.total() / kUnitsPerStep + switchStart_, lo, hi);
    const double projected = gestureRubberBand(switchTracker_.projectedEndPos() / kUnitsPerStep + switchStart_, lo, hi);
    // The band can leave the projection slightly outside the bounds, so it is clamped before
    // rounding. A projection of 0.6 goes to 1, 0.4 returns to 0 and -0.5 goes to -1.
    settle.target = roundedStep(std::clamp(projected, lo, hi));
    settle.velocity = gestureSettleVelocity(switchTracker_, settle.position, lo, hi);
    return settle;
}

// Also reached when the slide has already stopped; then only the state is reset.
void Gestures::finishSwitch(bool cancelled, uint32_t timeMs) {
    if (switchGroup_ && switchGroup_->switchRunning()) {
        if (cancelled) {
            // A cancelled swipe returns to the workspace it started from and drops the fingers'
            // speed.
            switchGroup_->slideSettle(0, 0.0);
        } else {
            const SwitchSettle settle = switchSettle(timeMs);
            switchGroup_->slideSettle(settle.target, settle.velocity);
            // Target 0 keeps the workspace, so focus and pointer constraint stay as they are.
            if (settle.target != 0) {
                // A window that leaves the screen lets the pointer go.
                if (server_.cursor) server_.cursor->clearConstraint();
                // Needs `boundOutput_`, which is why the pointers are cleared only after this
                // block.
                server_.focusManager->refocus(boundOutput_);
            }
        }
    }
    switchGroup_ = nullptr;
    boundOutput_ = nullptr;
    state_ = State::Idle;
}

// Ends the switch without settling it and returns where it stands, so that the overview can carry
// on the motion. An empty pick means there was no running slide to take over.
Gestures::SwitchPick Gestures::pickSwitchForOverview() {
    if (state_ != State::Switch) return {};
    WorkspaceGroup* group = switchGroup_;
    switchGroup_ = nullptr;
    boundOutput_ = nullptr;
    if (!group || !group->switchRunning() || !group->active) {
        state_ = State::Idle;
        return {};
    }
    // No event drives this call, so the current input time stands in for the release time.
    const SwitchSettle settle = switchSettle(inputNowMs());
    state_ = State::Idle;
    // The default is a slide that falls back: the active workspace with the full position as its
    // offset.
    SwitchPick pick{group, group->active, settle.position, settle.velocity};
    const size_t index = group->active->index;
    // The bounds of the swipe date from its beginning, so the index is checked again; at index 0
    // the unsigned subtraction would wrap.
    if (settle.target < 0 && index > 0) {
        pick.workspace = group->workspaceAt(index - 1);
        pick.offset = settle.position - settle.target;
    } else if (settle.target > 0 && group->workspaceAt(index + 1)) {
        pick.workspace = group->workspaceAt(index + 1);
        // The offset is counted from the picked workspace: position 0.7 with target 1 gives the
        // next workspace at -0.3.
        pick.offset = settle.position - settle.target;
    }
    return pick;
}

void Gestures::finishOverview(bool cancelled, uint32_t timeMs) {
    state_ = State::Idle;
    if (!overview) return;
    if (cancelled) {
        // A cancel restores the state from before the swipe, at rest.
        overview->gestureEnd(overviewWasOpen_, 0.0);
        return;
    }
    overviewTracker_.push(0.0, timeMs);
    const double base = overviewWasOpen_ ? 1.0 : 0.0;
    const double projected = gestureRubberBand(overviewTracker_.projectedEndPos() / kUnitsPerStep + base, 0.0, 1.0);
    const int target = roundedStep(std::clamp(projected, 0.0, 1.0));
    const double position = gestureRubberBand(overviewTracker_.total() / kUnitsPerStep + base, 0.0, 1.0);
    overview->gestureEnd(target == 1, gestureSettleVelocity(overviewTracker_, position, 0.0, 1.0));
}

void Gestures::handleSwipeEnd(const wlr_pointer_swipe_end_event& event) {
    server_.notifyIdleActivity();
    if (server_.locked) {
        silentCancel();
        return;
    }
    // Every branch leaves the gestures Idle, except a scroll held by the pointer, which outlives
    // the end of a touchpad swipe.
    switch (state_) {
    case State::Forwarded:
        wlr_pointer_gestures_v1_send_swipe_end(server_.pointerGestures, server_.seat->wlrSeat, event.time_msec,
                                               event.cancelled);
        state_ = State::Idle;
        break;
    // The swipe ended below the decision distance; it has no effect and the client is not told.
    case State::Undecided: state_ = State::Idle; break;
    case State::Scroll:
        if (source_ == ScrollSource::Touchpad) finishScroll(event.cancelled, event.time_msec);
        break;
    case State::Switch: finishSwitch(event.cancelled, event.time_msec); break;
    case State::OverviewToggle: finishOverview(event.cancelled, event.time_msec); break;
    case State::OverviewNavigation:
        if (overview) overview->endNavigation(event.cancelled, event.time_msec, kTouchpadNavigation);
        state_ = State::Idle;
        break;
    case State::Idle: break;
    }
}

// Cancelling -----------------------------------------------------------------

void Gestures::endActive(bool sendForwardedEnd) {
    // There is no event behind this end, so a time of 0 is passed along with the cancelled flag. A
    // scroll is finished whatever its source, pointer drags included.
    switch (state_) {
    case State::Forwarded:
        // Left out for a silent cancel, which the swipe handlers use while the session is locked.
        if (sendForwardedEnd)
            wlr_pointer_gestures_v1_send_swipe_end(server_.pointerGestures, server_.seat->wlrSeat, 0, true);
        break;
    case State::Scroll: finishScroll(true, 0); break;
    case State::Switch: finishSwitch(true, 0); break;
    case State::OverviewToggle: finishOverview(true, 0); break;
    case State::OverviewNavigation:
        if (overview) overview->endNavigation(true, 0, kTouchpadNavigation);
        break;
    case State::Undecided:
    case State::Idle: break;
    }
    state_ = State::Idle;
}

void Gestures::cancelActive() { endActive(true); }

// Called for every swipe event under the lock; after the first call the state is Idle and the rest
// do nothing.
void Gestures::silentCancel() { endActive(false); }

void Gestures::cancelForLayoutChange() {
    // A forwarded swipe belongs to the client and does not depend on the layout, so it goes on.
    if (state_ == State::Idle || state_ == State::Forwarded) return;
    // Must run before the pointers are cleared, because finishing a switch still works on
    // `switchGroup_`.
    cancelActive();
    boundOutput_ = nullptr;
    scrollWorkspace_ = nullptr;
    switchGroup_ = nullptr;
    source_ = ScrollSource::None;
    state_ = State::Idle;
}

void Gestures::cancelForOutput(Output* output) {
    if (!output || output != boundOutput_) return;
    // A forwarded swipe and the overview toggle are not tied to an output and survive its removal.
    if (state_ != State::Undecided && state_ != State::Scroll && state_ != State::Switch &&
        state_ != State::OverviewNavigation)
        return;
    boundOutput_ = nullptr;
    scrollWorkspace_ = nullptr;
    switchGroup_ = nullptr;
    source_ = ScrollSource::None;
    state_ = State::Idle;
}

void Gestures::forgetWorkspace(const Workspace& workspace) {
    const bool scrolled = scrollWorkspace_ == &workspace;
    // Any workspace of the sliding group ends the switch, not just the active one, since it may be
    // the neighbour that is sliding in.
    const bool switched = switchGroup_ == workspace.group;
    if (!scrolled && !switched) return;
    if (switched) switchGroup_->slideFinish();
    // The state is reset only if it belongs to the scroll or the switch; the pointers below are
    // dropped in either case.
    if (state_ == State::Scroll || state_ == State::Switch) {
        boundOutput_ = nullptr;
        source_ = ScrollSource::None;
        state_ = State::Idle;
    }
    scrollWorkspace_ = nullptr;
    switchGroup_ = nullptr;
}

// Pinches and holds go to the client ------------------------------------------

void Gestures::handlePinchBegin(const wlr_pointer_pinch_begin_event& event) {
    // Pinches and holds leave `state_` alone, so they neither start nor disturb a swipe. Under the
    // lock they count as activity but are not forwarded.
    server_.notifyInputActivity();
    server_.modifierTap.cancel();
    if (!server_.locked)
        wlr_pointer_gestures_v1_send_pinch_begin(server_.pointerGestures, server_.seat->wlrSeat, event.time_msec,
                                                 event.fingers);
}

void Gestures::handlePinchUpdate(const wlr_pointer_pinch_update_event& event) {
    server_.notifyInputActivity();
    if (!server_.locked)
        wlr_pointer_gestures_v1_send_pinch_update(server_.pointerGestures, server_.seat->wlrSeat, event.time_msec,
                                                  event.dx, event.dy, event.scale, event.rotation);
}

void Gestures::handlePinchEnd(const wlr_pointer_pinch_end_event& event) {
    server_.notifyIdleActivity();
    if (!server_.locked)
        wlr_pointer_gestures_v1_send_pinch_end(server_.pointerGestures, server_.seat->wlrSeat, event.time_msec,
                                               event.cancelled);
}

void Gestures::handleHoldBegin(const wlr_pointer_hold_begin_event& event) {
    server_.notifyInputActivity();
    server_.modifierTap.cancel();
    if (!server_.locked)
        wlr_pointer_gestures_v1_send_hold_begin(server_.pointerGestures, server_.seat->wlrSeat, event.time_msec,
                                                event.fingers);
}

void Gestures::handleHoldEnd(const wlr_pointer_hold_end_event& event) {
    server_.notifyIdleActivity();
    if (!server_.locked)
        wlr_pointer_gestures_v1_send_hold_end(server_.pointerGestures, server_.seat->wlrSeat, event.time_msec,
                                              event.cancelled);
}

} // namespace halvoren
