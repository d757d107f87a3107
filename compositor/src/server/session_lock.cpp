// A screen locker's lock and its surfaces: locking once every output showed the lock, and the blank.

#include "server/session_lock.hpp"

#include <algorithm>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_output_layout.h>
#include <wlr/types/wlr_seat.h>
#include <wlr/types/wlr_session_lock_v1.h>
}

#include "app/listener.hpp"
#include "app/logger.hpp"
#include "input/seat.hpp"
#include "output/output.hpp"
#include "server/server.hpp"

namespace halvoren {
namespace {

// Takes a screen locker's lock through Waiting, Presenting and Locked. While waiting, the client
// has until a deadline to map a surface on every active output. beginPresenting then shows the
// lock tree, and each active output must commit a frame and see that same frame presented before
// the client is told that the session is locked. A LockSurface sizes and places one client surface
// and reports its mapping to the SessionLock, which picks the surface that gets the keyboard.
// Output changes can complete or restart these steps.
constexpr Logger kLog{"lock"};

} // namespace

// Lock surfaces ---------------------------------------------------------------

LockSurface::LockSurface(SessionLock& lock, wlr_session_lock_surface_v1* surface)
    : SceneNode(SceneNodeKind::LockSurface), lock(lock), lockSurface(surface) {
    surface->data = this;
    if (lock.tree) tree = wlr_scene_subsurface_tree_create(lock.tree, surface->surface);
    // Stored as the base type, because a void pointer must be read back as the type it was stored
    // as.
    if (tree)
        tree->node.data = static_cast<SceneNode*>(this);
    else
        kLog.error("failed to create lock surface scene tree");
    map_.notify = onMap;
    wl_signal_add(&surface->surface->events.map, &map_);
    unmap_.notify = onUnmap;
    wl_signal_add(&surface->surface->events.unmap, &unmap_);
    destroy_.notify = onDestroy;
    wl_signal_add(&surface->events.destroy, &destroy_);
    if (surface->output) {
        outputCommit_.notify = onOutputCommit;
        wl_signal_add(&surface->output->events.commit, &outputCommit_);
    }
    // The client may not attach a buffer before it has acknowledged a first configure, so one is
    // sent right away.
    configure();
}

LockSurface::~LockSurface() {
    removeListeners();
    // lockSurface is already null if the client's object went first; see onDestroy.
    if (lockSurface && lockSurface->data == this) lockSurface->data = nullptr;
}

void LockSurface::removeListeners() {
    for (wl_listener* listener : {&map_, &unmap_, &destroy_, &outputCommit_}) removeListener(*listener);
}

wlr_surface* LockSurface::surface() const { return lockSurface ? lockSurface->surface : nullptr; }

wlr_output* LockSurface::output() const { return lockSurface ? lockSurface->output : nullptr; }

// Runs at construction and on every output commit. The effective resolution includes scale and
// transform, so a 3840x2160 output at scale 2 asks for 1920x1080. Comparing with the last size
// sent avoids a configure for each frame, while the position is refreshed even if the size is
// unchanged.
void LockSurface::configure() {
    wlr_output* wlrOutput = output();
    if (!wlrOutput) return;
    int width = 0, height = 0;
    wlr_output_effective_resolution(wlrOutput, &width, &height);
    if (width > 0 && height > 0 &&
        (static_cast<uint32_t>(width) != lastWidth || static_cast<uint32_t>(height) != lastHeight)) {
        wlr_session_lock_surface_v1_configure(lockSurface, width, height);
        lastWidth = width;
        lastHeight = height;
    }
    if (!tree) return;
    if (wlr_output_layout_output* placed = wlr_output_layout_get(lock.server.outputLayout, wlrOutput))
        wlr_scene_node_set_position(&tree->node, placed->x, placed->y);
}

void LockSurface::focus() {
    wlr_surface* target = surface();
    if (!target) return;
    wlr_seat* seat = lock.server.seat->wlrSeat;
    // A keyboard grab, such as a popup's, would hold back keys from the lock, so it is ended.
    // After that the enter is sent even if the surface already had the focus; without a grab that
    // case returns early.
    if (wlr_seat_keyboard_has_grab(seat))
        wlr_seat_keyboard_end_grab(seat);
    else if (seat->keyboard_state.focused_surface == target)
        return;
    lock.server.notifyKeyboardEnter(target, KeyboardGrab::ThroughGrab);
    lock.server.refreshOutputPolicies();
}

void LockSurface::onMap(wl_listener* listener, void*) {
    LockSurface* self = wl_container_of(listener, self, map_);
    // Set before the call, since surfacesReady reads it to decide whether presenting can begin.
    self->mapped = true;
    self->lock.surfaceMapped(*self);
}

void LockSurface::onUnmap(wl_listener* listener, void*) {
    LockSurface* self = wl_container_of(listener, self, unmap_);
    self->mapped = false;
    self->lock.surfaceUnmapped();
}

void LockSurface::onDestroy(wl_listener* listener, void*) {
    LockSurface* self = wl_container_of(listener, self, destroy_);
    self->removeListeners();
    // The client's object is going away; with this null the destructor and the accessors no longer
    // touch it.
    self->lockSurface = nullptr;
    self->tree = nullptr;
    // Frees self, so nothing may follow this call.
    self->lock.removeSurface(self);
}

void LockSurface::onOutputCommit(wl_listener* listener, void*) {
    LockSurface* self = wl_container_of(listener, self, outputCommit_);
    self->configure();
}

// The lock -------------------------------------------------------------------

SessionLock::SessionLock(Server& server, wlr_session_lock_v1* lock) : server(server), wlrLock(lock) {
    lock->data = this;
    tree = wlr_scene_tree_create(server.lockTree);
    if (tree)
        wlr_scene_node_set_enabled(&tree->node, false);
    else
        kLog.error("failed to create session lock scene tree");
    newSurface_.notify = onNewSurface;
    wl_signal_add(&lock->events.new_surface, &newSurface_);
    unlock_.notify = onUnlock;
    wl_signal_add(&lock->events.unlock, &unlock_);
    destroy_.notify = onDestroy;
    wl_signal_add(&lock->events.destroy, &destroy_);
    kLog.info("session lock requested");
}

SessionLock::~SessionLock() {
    if (deadline) wl_event_source_remove(deadline);
    deadline = nullptr;
    removeListeners();
    // The surfaces' scene trees are children of this lock's tree, so their owners go before it is
    // destroyed.
    surfaces.clear();
    if (tree) wlr_scene_node_destroy(&tree->node);
    tree = nullptr;
    if (wlrLock && wlrLock->data == this) wlrLock->data = nullptr;
}

void SessionLock::removeListeners() {
    for (wl_listener* listener : {&newSurface_, &unlock_, &destroy_}) removeListener(*listener);
}

// Defines which outputs the lock must cover. One that is disabled, powered off or without a size
// shows nothing and holds nothing up.
bool SessionLock::outputActive(const Output& output) const {
    return output.enabled && !output.poweredOff && output.wlrOutput && output.wlrOutput->enabled &&
           output.wlrOutput->width > 0 && output.wlrOutput->height > 0;
}

// True also when no output is active, so start() then goes straight to presenting.
bool SessionLock::surfacesReady() const {
    for (const auto& output : server.outputs) {
        if (!outputActive(*output)) continue;
        const bool covered = std::ranges::any_of(
            surfaces, [&](const auto& surface) { return surface->mapped && surface->output() == output->wlrOutput; });
        if (!covered) return false;
    }
    return true;
}

void SessionLock::start() {
    if (surfacesReady()) {
        beginPresenting(false);
        return;
    }
    deadline = wl_event_loop_add_timer(wl_display_get_event_loop(server.display), onDeadline, this);
    // Without a working timer a client that never maps its surfaces could delay the lock
    // indefinitely, so the blank is used at once.
    if (!deadline || wl_event_source_timer_update(deadline, kLockSurfaceDeadlineMs) != 0) {
        kLog.error("failed to arm session lock surface deadline; using secure blank immediately");
        beginPresenting(true);
    }
}

int SessionLock::onDeadline(void* data) {
    static_cast<SessionLock*>(data)->beginPresenting(true);
    return 0;
}

void SessionLock::beginPresenting(bool timedOut) {
    // The deadline and the last surface mapping can both lead here; the state check lets only the
    // first through.
    if (state != State::Waiting || !wlrLock) return;
    // A timeout of 0 disarms the timer; the destructor removes the source.
    if (deadline) wl_event_source_timer_update(deadline, 0);
    if (timedOut) kLog.warn("lock surfaces were not ready after {} ms; using the secure blank", kLockSurfaceDeadlineMs);
    state = State::Presenting;
    if (tree) wlr_scene_node_set_enabled(&tree->node, true);
    server.activateSessionLock(this);
    syncOutputPresentations();
    // Only a commit made from now on counts as showing the lock, so each output is asked for a
    // frame.
    for (const auto& entry : presentations)
        if (Output* output = server.outputFromWlr(entry.output)) output->scheduleFullFrame();
    focusMappedSurface();
    // With no active output there is nothing to wait for, and the confirmation goes out here.
    maybeSendLocked();
}

// Brings the records in line with the active outputs: stale ones are dropped, new ones start
// uncommitted, and the rest keep their progress.
void SessionLock::syncOutputPresentations() {
    std::erase_if(presentations, [&](const Presentation& entry) {
        Output* output = server.outputFromWlr(entry.output);
        return !output || !outputActive(*output);
    });
    for (const auto& output : server.outputs) {
        if (!outputActive(*output) || record(output->wlrOutput)) continue;
        presentations.push_back({.output = output->wlrOutput});
    }
}

// The pointer leads into the vector and is invalid after syncOutputPresentations, so callers sync
// first and look up afterwards.
SessionLock::Presentation* SessionLock::record(wlr_output* output) {
    for (auto& entry : presentations)
        if (entry.output == output) return &entry;
    return nullptr;
}

void SessionLock::handleOutputCommit(Output& output, uint32_t sequence) {
    if (state != State::Presenting || !outputActive(output)) return;
    syncOutputPresentations();
    Presentation* entry = record(output.wlrOutput);
    if (!entry || entry->presented) return;
    // A later commit replaces the sequence awaited. After commits 7 and 8 the report for 7 is
    // ignored and the one for 8 counts.
    entry->sequence = sequence;
    entry->committed = true;
}

void SessionLock::handleOutputPresent(Output& output, uint32_t sequence, bool presented) {
    if (state != State::Presenting) return;
    Presentation* entry = record(output.wlrOutput);
    if (!entry || !entry->committed || entry->presented || entry->sequence != sequence) return;
    if (presented) {
        entry->presented = true;
        maybeSendLocked();
        return;
    }
    // The frame was never shown, so the output starts over with a new one.
    entry->committed = false;
    output.scheduleFullFrame();
}

void SessionLock::maybeSendLocked() {
    if (state != State::Presenting || !wlrLock) return;
    // Outputs that went away or were switched off are dropped first, so they cannot hold up the
    // confirmation.
    syncOutputPresentations();
    if (!std::ranges::all_of(presentations, [](const Presentation& entry) { return entry.presented; })) return;
    wlr_session_lock_v1_send_locked(wlrLock);
    // Leaving Presenting ensures that the confirmation is sent only once.
    state = State::Locked;
    kLog.info("session is locked");
}

void SessionLock::handleOutputStateChanged(Output& output) {
    switch (state) {
    case State::Waiting:
        // Switching an output off can complete the set: with two outputs and only one covered,
        // losing the uncovered one makes the lock ready.
        if (surfacesReady()) beginPresenting(false);
        return;
    case State::Presenting:
        syncOutputPresentations();
        if (Presentation* entry = record(output.wlrOutput)) {
            // What this output showed before the change no longer counts, so it must commit and
            // present again.
            entry->committed = entry->presented = false;
            output.scheduleFullFrame();
        }
        // Matters when this output became inactive and was the last one awaited.
        maybeSendLocked();
        focusMappedSurface();
        return;
    case State::Locked: focusMappedSurface(); return;
    }
}

void SessionLock::forgetOutput(wlr_output* output) {
    std::erase_if(presentations, [output](const Presentation& entry) { return entry.output == output; });
}

void SessionLock::outputsChanged() {
    switch (state) {
    case State::Waiting:
        if (surfacesReady()) beginPresenting(false);
        return;
    case State::Presenting:
        syncOutputPresentations();
        // An output with a commit pending is left alone; handleOutputPresent asks for another
        // frame if that one is not shown.
        for (const auto& entry : presentations)
            if (!entry.committed && !entry.presented)
                if (Output* output = server.outputFromWlr(entry.output)) output->scheduleFullFrame();
        maybeSendLocked();
        focusMappedSurface();
        return;
    case State::Locked: focusMappedSurface(); return;
    }
}

void SessionLock::focusMappedSurface() {
    // After the unlock, surfaces still going away must not pull the keyboard back to the lock.
    if (unlocked) return;
    for (const auto& surface : surfaces) {
        if (!surface->mapped) continue;
        Output* output = server.outputFromWlr(surface->output());
        if (!output || !outputActive(*output)) continue;
        surface->focus();
        return;
    }
    // With no surface able to take the keys, the focus is cleared so it does not stay with its
    // former holder.
    server.notifyKeyboardClearFocus();
    server.refreshOutputPolicies();
}

void SessionLock::surfaceMapped(LockSurface& surface) {
    if (state == State::Waiting && surfacesReady()) beginPresenting(false);
    // beginPresenting above may just have changed the state, so it is tested afresh. A surface
    // that maps after the deadline also gets its focus here.
    if (presenting() || locked()) surface.focus();
    server.updateIdleInhibit();
}

void SessionLock::surfaceUnmapped() {
    if (presenting() || locked()) focusMappedSurface();
    server.updateIdleInhibit();
}

void SessionLock::removeSurface(LockSurface* surface) {
    // Destroys the LockSurface. The focus search comes afterwards so that it cannot choose the one
    // being removed.
    std::erase_if(surfaces, [surface](const auto& entry) { return entry.get() == surface; });
    if (presenting() || locked()) focusMappedSurface();
}

void SessionLock::onNewSurface(wl_listener* listener, void* data) {
    SessionLock* self = wl_container_of(listener, self, newSurface_);
    self->handleNewSurface(static_cast<wlr_session_lock_surface_v1*>(data));
}

void SessionLock::handleNewSurface(wlr_session_lock_surface_v1* surface) {
    kLog.debug("lock surface output={}", surface->output ? surface->output->name : "(none)");
    surfaces.push_back(std::make_unique<LockSurface>(*this, surface));
}

void SessionLock::onUnlock(wl_listener* listener, void*) {
    SessionLock* self = wl_container_of(listener, self, unlock_);
    self->handleUnlock();
}

void SessionLock::handleUnlock() {
    // Set before the server call so that focus changes during the unlock are ignored;
    // handleDestroy also reads it to tell a normal end from a lost client.
    unlocked = true;
    kLog.info("session unlocked");
    server.unlockSession();
}

void SessionLock::onDestroy(wl_listener* listener, void*) {
    SessionLock* self = wl_container_of(listener, self, destroy_);
    self->handleDestroy();
}

void SessionLock::handleDestroy() {
    removeListeners();
    if (wlrLock) wlrLock->data = nullptr;
    // With this null, beginPresenting and maybeSendLocked return early and cannot use the dead
    // object.
    wlrLock = nullptr;
    surfaces.clear();
    // Losing the client is not an unlock: this path does not call unlockSession.
    if (!unlocked) {
        if (server.locked)
            kLog.warn("session lock client destroyed while locked; keeping session locked");
        else
            kLog.info("session lock client destroyed before lock confirmation");
    }
    // Kept last, as the server may free this object here.
    server.removeSessionLock(this);
}

} // namespace halvoren
