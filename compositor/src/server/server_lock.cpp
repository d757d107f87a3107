// The locked state of the session: accepting a locker, covering every output
// with the blank, and leaving the locked state again on unlock.

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_output_layout.h>
#include <wlr/types/wlr_seat.h>
#include <wlr/types/wlr_session_lock_v1.h>
}

#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "effects/effect_registry.hpp"
#include "effects/output_effects.hpp"
#include "input/seat.hpp"
#include "output/output.hpp"
#include "input/cursor.hpp"
#include "eis/eis.hpp"
#include "server/server.hpp"
#include "server/session_lock.hpp"
#include "ui/cheatsheet.hpp"
#include "ui/quit_confirm.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"server"};

} // namespace

void Server::connectSessionLock() {
    newSessionLockListener_.notify = onNewSessionLock;
    wl_signal_add(&sessionLockManager->events.new_lock, &newSessionLockListener_);
}

void Server::onNewSessionLock(wl_listener* listener, void* data) {
    Server* self = wl_container_of(listener, self, newSessionLockListener_);
    self->beginSessionLock(static_cast<wlr_session_lock_v1*>(data));
}

void Server::beginSessionLock(wlr_session_lock_v1* lock) {
    // Even a refused locker ends a capture, and a capture question with it.
    suspendInputCapture();
    if (sessionLock) {
        kLog.info("denying session lock; one is already active");
        wlr_session_lock_v1_destroy(lock);
        return;
    }
    sessionLock = std::make_unique<SessionLock>(*this, lock);
    updateDrmLeaseState();
    sessionLock->start();
}

void Server::activateSessionLock(SessionLock* lock) {
    if (lock != sessionLock.get()) return;
    if (!locked) {
        lockFocusOutputName.clear();
        if (View* view = seatFocusedWindow(*this))
            if (Workspace* workspace = view->placementRoot()->workspace)
                if (wlr_output* output = workspace->group->output.wlrOutput) lockFocusOutputName = output->name;
        // A program whose emulation question shows is let go unanswered
        // first: the user chose nothing, so nothing is remembered of it and
        // it is asked about again after the unlock. The rest of what is
        // asked is refused.
        if (eisInput) eisInput->setSessionLocked(true);
        dismissConfirmation();
        if (inputCapture) inputCapture->suspend();
        // Locked before anything lets go of the keyboard: what closes from
        // here on (the overview) hands it to no window.
        locked = true;
        // Nothing of the effects animates behind the lock.
        effectRegistry->setSuspended(true);
        effectRegistry->applyOutputEffects();
        modifierTap.cancel();
        forceCloseOverview();
        // Nothing the compositor asks or shows stays above the locker.
        if (cheatsheet) cheatsheet->hide();
        if (quitConfirm) quitConfirm->hide();
        // A window the pointer carries or resizes is let go where it is, not
        // dropped by a release under the lock.
        if (cursor) {
            cursor->resetMode();
            cursor->clearConstraint();
        }
        if (focusManager) focusManager->clearNormalFocus();
        updateIdleInhibit();
    }
    updateLockBlank();
    setLockBlankEnabled(true);
}

void Server::unlockSession() {
    locked = false;
    if (eisInput) eisInput->setSessionLocked(false);
    updateDrmLeaseState();
    updateIdleInhibit();
    setLockBlankEnabled(false);
    Output* output = nullptr;
    if (!lockFocusOutputName.empty()) output = outputFromName(lockFocusOutputName);
    lockFocusOutputName.clear();
    if (focusManager) focusManager->refocus(output);
    for (const auto& entry : outputs) entry->scheduleFullFrame();
    effectRegistry->setSuspended(false);
    effectRegistry->applyOutputEffects();
    for (const auto& entry : outputs)
        if (entry->effects && entry->effects->effectEligible() != 0) entry->effects->scheduleEffectFrame();
}

void Server::removeSessionLock(SessionLock* lock) {
    if (lock != sessionLock.get()) return;
    sessionLock.reset();
    if (!locked) wlr_scene_node_set_enabled(&lockTree->node, false);
    updateDrmLeaseState();
}

void Server::updateLockBlank() {
    if (!lockBlankRect) return;
    wlr_box box{};
    wlr_output_layout_get_box(outputLayout, nullptr, &box);
    if (box.width <= 0 || box.height <= 0) return;
    Color color = config().colors.backdrop;
    color[3] = 1.0f;
    wlr_scene_rect_set_color(lockBlankRect, color.data());
    wlr_scene_rect_set_size(lockBlankRect, box.width, box.height);
    wlr_scene_node_set_position(&lockBlankRect->node, box.x, box.y);
}

void Server::setLockBlankEnabled(bool enabled) {
    wlr_scene_node_set_enabled(&lockTree->node, enabled);
    wlr_scene_node_set_enabled(&lockBlankRect->node, enabled);
    if (enabled) raiseLockTree();
}

void Server::raiseLockTree() { wlr_scene_node_raise_to_top(&lockTree->node); }

void Server::lockOutputAdded(Output& output) {
    updateLockBlank();
    raiseLockTree();
    if (locked) output.scheduleFullFrame();
    if (sessionLock) sessionLock->outputsChanged();
}

void Server::lockOutputRemoved(Output& output) {
    if (sessionLock) sessionLock->forgetOutput(output.wlrOutput);
}

void Server::lockOutputsChanged() {
    updateLockBlank();
    if (sessionLock) sessionLock->outputsChanged();
}

void Server::lockOutputCommitted(Output& output, uint32_t sequence) {
    if (sessionLock) sessionLock->handleOutputCommit(output, sequence);
}

void Server::lockOutputPresented(Output& output, uint32_t sequence, bool presented) {
    if (sessionLock) sessionLock->handleOutputPresent(output, sequence, presented);
}

void Server::lockOutputStateChanged(Output& output) {
    updateLockBlank();
    if (sessionLock) sessionLock->handleOutputStateChanged(output);
}

void Server::confineInputToLock() {
    if (!locked || !seat) return;
    wlr_seat* wlrSeat = seat->wlrSeat;
    if (wlr_seat_keyboard_has_grab(wlrSeat)) wlr_seat_keyboard_end_grab(wlrSeat);
    if (wlr_seat_pointer_has_grab(wlrSeat)) wlr_seat_pointer_end_grab(wlrSeat);
    if (wlrSeat->keyboard_state.focused_surface && !lockSurfaceFor(wlrSeat->keyboard_state.focused_surface))
        notifyKeyboardClearFocus();
    if (wlrSeat->pointer_state.focused_surface && !lockSurfaceFor(wlrSeat->pointer_state.focused_surface))
        wlr_seat_pointer_clear_focus(wlrSeat);
}

LockSurface* Server::lockSurfaceFor(wlr_surface* surface) const {
    if (!surface) return nullptr;
    wlr_session_lock_surface_v1* lockSurface = wlr_session_lock_surface_v1_try_from_wlr_surface(surface);
    return lockSurface ? static_cast<LockSurface*>(lockSurface->data) : nullptr;
}

} // namespace halvoren
