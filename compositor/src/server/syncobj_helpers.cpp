// Explicit synchronisation of commits: waiting for acquire points and signalling release points.

#include "server/syncobj_helpers.hpp"

#include <algorithm>
#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

#include "server/scene.hpp"

extern "C" {
#include <wlr/render/drm_syncobj.h>
#include <wlr/types/wlr_buffer.h>
#include <wlr/types/wlr_compositor.h>
}

#include "app/listener.hpp"

namespace halvoren {
namespace {

// A point without a fence submitted yet counts as not signalled.
constexpr uint32_t kWaitForSubmit = 2;

// The flag says that the commit touched the buffer, which includes attaching a null one. Callers
// that need a real buffer test the pointer as well.
bool commitsBuffer(const wlr_surface_state& state) { return state.committed & WLR_SURFACE_STATE_BUFFER; }

wl_event_loop* clientLoop(wlr_surface* surface) {
    return wl_display_get_event_loop(wl_client_get_display(wl_resource_get_client(surface->resource)));
}

// One armed wait, shared by the barrier and the superseded release. The owner is the per-surface
// record, whose type only the matching callback knows, and seq names the commit the wait belongs
// to. It lives behind a unique_ptr because wlroots keeps the address of the inner waiter.
struct AcquireWaiter {
    wlr_drm_syncobj_timeline_waiter waiter{};
    void* owner;
    uint32_t seq = 0;
};

// Arms a wait on a point; null when it cannot be armed.
std::unique_ptr<AcquireWaiter> armWaiter(void* owner, wlr_drm_syncobj_timeline* timeline, uint64_t point,
                                         wl_event_loop* loop, wlr_drm_syncobj_timeline_ready_callback callback) {
    auto waiter = std::make_unique<AcquireWaiter>();
    waiter->owner = owner;
    // On failure nothing was armed, so the struct can simply be freed. After success
    // wlr_drm_syncobj_timeline_waiter_finish must run before the struct is freed.
    if (!wlr_drm_syncobj_timeline_waiter_init(&waiter->waiter, timeline, point, 0, loop, callback)) return nullptr;
    return waiter;
}

AcquireWaiter* waiterOf(wlr_drm_syncobj_timeline_waiter* waiter) {
    AcquireWaiter* self = wl_container_of(waiter, self, waiter);
    return self;
}

// Acquire barrier ------------------------------------------------------------

struct AcquireBarrierSurface {
    wlr_surface* surface;
    wl_event_loop* eventLoop;
    std::list<std::unique_ptr<AcquireWaiter>> waiters;
    wl_listener clientCommit{};
    wl_listener destroy{};
};

void onAcquireSignalled(wlr_drm_syncobj_timeline_waiter* raw) {
    AcquireWaiter* waiter = waiterOf(raw);
    auto* record = static_cast<AcquireBarrierSurface*>(waiter->owner);
    // Read before the entry is removed below, because that frees the waiter.
    const uint32_t seq = waiter->seq;
    wlr_drm_syncobj_timeline_waiter_finish(raw);
    record->waiters.remove_if([&](const auto& entry) { return entry.get() == waiter; });
    // Comes last: unlocking may apply the cached commit at once and run other listeners, by which
    // time the record no longer lists this waiter.
    wlr_surface_unlock_cached(record->surface, seq);
}

// Runs on client_commit, while the new state is still pending, which is the last moment to lock
// it. A locked commit goes to the surface's cached queue and stays there until onAcquireSignalled
// unlocks it by its sequence number.
void onBarrierCommit(wl_listener* listener, void*) {
    AcquireBarrierSurface* record = wl_container_of(listener, record, clientCommit);
    wlr_surface* surface = record->surface;
    if (!commitsBuffer(surface->pending) || !surface->pending.buffer) return;
    uint64_t point = 0;
    wlr_drm_syncobj_timeline* timeline =
        brivelfx_linux_drm_syncobj_state_acquire_point(surface, &surface->pending, &point);
    if (!timeline) return;
    bool signalled = false;
    // A point already signalled needs no wait, and a failed check lets the commit through rather
    // than holding it with nothing to release it.
    if (!wlr_drm_syncobj_timeline_check(timeline, point, kWaitForSubmit, &signalled) || signalled) return;
    std::unique_ptr<AcquireWaiter> waiter = armWaiter(record, timeline, point, record->eventLoop, onAcquireSignalled);
    if (!waiter) return;
    // The lock is taken only after arming succeeded, so a failed waiter cannot leave a commit
    // locked forever. The callback comes from the event loop, after this handler has returned, so
    // it finds seq filled in.
    waiter->seq = wlr_surface_lock_pending(surface);
    record->waiters.push_back(std::move(waiter));
}

// Each waiter left here still holds a lock on a cached commit, so both are undone in pairs before
// the record and its waiters are freed.
void onBarrierSurfaceDestroy(wl_listener* listener, void*) {
    AcquireBarrierSurface* record = wl_container_of(listener, record, destroy);
    for (auto& waiter : record->waiters) {
        wlr_drm_syncobj_timeline_waiter_finish(&waiter->waiter);
        wlr_surface_unlock_cached(record->surface, waiter->seq);
    }
    removeListener(record->clientCommit);
    removeListener(record->destroy);
    delete record;
}

// Unmap release --------------------------------------------------------------

struct UnmapReleaseSurface {
    wlr_surface* surface;
    wlr_buffer* heldBuffer = nullptr;
    wlr_drm_syncobj_timeline* heldTimeline = nullptr;
    uint64_t heldPoint = 0;
    wl_listener clientCommit{};
    wl_listener destroy{};
    wl_listener bufferRelease{};
    wl_listener bufferDestroy{};
};

// Ends the hold without signalling and gives back the timeline reference. Does nothing when no
// hold exists, so callers need not check first.
void dropHold(UnmapReleaseSurface& record) {
    if (!record.heldBuffer) return;
    removeListener(record.bufferRelease);
    removeListener(record.bufferDestroy);
    wlr_drm_syncobj_timeline_unref(record.heldTimeline);
    record.heldBuffer = nullptr;
    record.heldTimeline = nullptr;
    record.heldPoint = 0;
}

// Signals before dropping, because dropHold gives up the timeline reference and clears the point.
void releaseHold(UnmapReleaseSurface& record) {
    if (!record.heldBuffer) return;
    wlr_drm_syncobj_timeline_signal(record.heldTimeline, record.heldPoint);
    dropHold(record);
}

void onHeldBufferRelease(wl_listener* listener, void*) {
    UnmapReleaseSurface* record = wl_container_of(listener, record, bufferRelease);
    releaseHold(*record);
}

// A destroyed buffer can no longer be read, so this counts as a release; it also unlinks the
// listeners before the buffer's memory goes away.
void onHeldBufferDestroy(wl_listener* listener, void*) {
    UnmapReleaseSurface* record = wl_container_of(listener, record, bufferDestroy);
    releaseHold(*record);
}

void onUnmapCommit(wl_listener* listener, void*) {
    UnmapReleaseSurface* record = wl_container_of(listener, record, clientCommit);
    wlr_surface* surface = record->surface;
    // A commit that leaves the buffer alone changes nothing here, so an existing hold stays.
    if (!commitsBuffer(surface->pending)) return;
    dropHold(*record);
    // Only a null attachment goes further. The surface must also still show a buffer, otherwise
    // there is none to give back.
    if (surface->pending.buffer) return;
    if (!surface->buffer) return;
    uint64_t point = 0;
    // Asked before the commit is applied, while the surface's current state is still the one that
    // brought the shown buffer, so the point found is that buffer's.
    wlr_drm_syncobj_timeline* timeline = brivelfx_linux_drm_syncobj_release_point(surface, &point);
    if (!timeline) return;
    // The hold can outlast the surface state the timeline came from, so it takes a reference of
    // its own, which dropHold returns.
    record->heldTimeline = wlr_drm_syncobj_timeline_ref(timeline);
    record->heldPoint = point;
    record->heldBuffer = &surface->buffer->base;
    record->bufferRelease.notify = onHeldBufferRelease;
    wl_signal_add(&record->heldBuffer->events.release, &record->bufferRelease);
    record->bufferDestroy.notify = onHeldBufferDestroy;
    wl_signal_add(&record->heldBuffer->events.destroy, &record->bufferDestroy);
}

void onUnmapSurfaceDestroy(wl_listener* listener, void*) {
    UnmapReleaseSurface* record = wl_container_of(listener, record, destroy);
    dropHold(*record);
    removeListener(record->clientCommit);
    removeListener(record->destroy);
    delete record;
}

// Superseded release ---------------------------------------------------------

struct WaiterCount {
    uint32_t seq;
    uint32_t count;
};

// The release points of queued commits, and what was already done for each commit. All decisions
// are made in one idle pass over the cached queue; commits and finished waits only schedule that
// pass. Each key of recordedReleasePoints holds one timeline reference, however many points are
// listed under it.
struct SupersededReleaseSurface {
    wlr_surface* surface;
    wl_event_loop* eventLoop;
    wl_event_source* idleSource = nullptr;
    std::vector<uint32_t> releasedSeqs;
    std::unordered_map<wlr_drm_syncobj_timeline*, std::vector<uint64_t>> recordedReleasePoints;
    std::list<std::unique_ptr<AcquireWaiter>> waiters;
    std::vector<WaiterCount> waiterCounts;
    wl_listener clientCommit{};
    wl_listener destroy{};
};

void onSupersededIdle(void* data);

// A non-null idleSource means a pass is already due, so several commits in one loop turn share a
// single pass. Being deferred, the pass sees the queue after the commit has been cached or
// applied.
void scheduleIdle(SupersededReleaseSurface& record) {
    if (!record.idleSource) record.idleSource = wl_event_loop_add_idle(record.eventLoop, onSupersededIdle, &record);
}

// Signals no release point itself: the queue may have changed since the wait was armed, so the
// pass judges it afresh.
void onAcquireReady(wlr_drm_syncobj_timeline_waiter* raw) {
    AcquireWaiter* waiter = waiterOf(raw);
    auto* record = static_cast<SupersededReleaseSurface*>(waiter->owner);
    wlr_drm_syncobj_timeline_waiter_finish(raw);
    record->waiters.remove_if([&](const auto& entry) { return entry.get() == waiter; });
    scheduleIdle(*record);
}

// Wakes the pass when a locked commit's acquire point is ready, as its lock may be gone by then.
// At most one wait per commit is active at a time.
void armSupersededWait(SupersededReleaseSurface& record, wlr_surface_state& state) {
    if (std::ranges::any_of(record.waiters, [&](const auto& w) { return w->seq == state.seq; })) return;
    auto count = std::ranges::find_if(record.waiterCounts, [&](const WaiterCount& c) { return c.seq == state.seq; });
    if (count == record.waiterCounts.end()) {
        record.waiterCounts.push_back({state.seq, 0});
        count = record.waiterCounts.end() - 1;
    }
    // Allows two waits per commit. A commit can stay locked for other reasons after its fence has
    // signalled; without the limit the wait would fire at once, schedule a pass and be armed again
    // without end.
    if (count->count > 1) return;
    uint64_t point = 0;
    wlr_drm_syncobj_timeline* timeline = brivelfx_linux_drm_syncobj_state_acquire_point(record.surface, &state, &point);
    if (!timeline) return;
    std::unique_ptr<AcquireWaiter> waiter = armWaiter(&record, timeline, point, record.eventLoop, onAcquireReady);
    if (!waiter) return;
    waiter->seq = state.seq;
    ++count->count;
    record.waiters.push_back(std::move(waiter));
}

// Signals the release point of a queued commit whose buffer a later one replaces. releasedSeqs
// keeps it from being signalled again while it stays in the queue.
void releaseSuperseded(SupersededReleaseSurface& record, wlr_surface_state& state) {
    if (std::ranges::find(record.releasedSeqs, state.seq) != record.releasedSeqs.end()) return;
    uint64_t point = 0;
    wlr_drm_syncobj_timeline* timeline = brivelfx_linux_drm_syncobj_state_release_point(record.surface, &state, &point);
    if (!timeline) return;
    // Example: with 5 and 7 recorded on one timeline, a superseded 7 is left alone while 5 is
    // listed. Once 5 has signalled, a later pass removes it from the list and 7 can go out. The
    // commit's own point does not block it, as the comparison is strict.
    auto recorded = record.recordedReleasePoints.find(timeline);
    // Signalling a point signals every earlier one, whose buffer may be in use.
    if (recorded != record.recordedReleasePoints.end() &&
        std::ranges::any_of(recorded->second, [&](uint64_t p) { return p < point; }))
        return;
    // A failed signal leaves the commit unmarked, so a later pass can try again.
    if (!wlr_drm_syncobj_timeline_signal(timeline, point)) return;
    record.releasedSeqs.push_back(state.seq);
    if (recorded != record.recordedReleasePoints.end())
        std::erase_if(recorded->second, [&](uint64_t p) { return p <= point; });
}

bool cachedSeq(wlr_surface* surface, uint32_t seq) {
    wlr_surface_state* state;
    wl_list_for_each(state, &surface->cached, cached_state_link) if (state->seq == seq) return true;
    return false;
}

// First forgets what is settled, then walks the queue. The cleanup has to come first, because
// points that have signalled since the last pass would otherwise still block releaseSuperseded.
void onSupersededIdle(void* data) {
    auto* record = static_cast<SupersededReleaseSurface*>(data);
    wlr_surface* surface = record->surface;
    // An idle source runs once and the event loop frees it afterwards. Keeping the pointer would
    // stop every later pass and leave a dangling source to remove on destruction.
    record->idleSource = nullptr;
    // Entries matter only while their commit is queued; dropping the others keeps both lists as
    // short as the queue.
    std::erase_if(record->releasedSeqs, [&](uint32_t seq) { return !cachedSeq(surface, seq); });
    std::erase_if(record->waiterCounts, [&](const WaiterCount& c) { return !cachedSeq(surface, c.seq); });
    for (auto it = record->recordedReleasePoints.begin(); it != record->recordedReleasePoints.end();) {
        std::erase_if(it->second, [&](uint64_t point) {
            bool signalled = false;
            return wlr_drm_syncobj_timeline_check(it->first, point, kWaitForSubmit, &signalled) && signalled;
        });
        // The last point of a timeline is gone, so the reference taken in onSupersededCommit goes
        // back. The erase returns the next iterator, hence no increment in this branch.
        if (it->second.empty()) {
            wlr_drm_syncobj_timeline_unref(it->first);
            it = record->recordedReleasePoints.erase(it);
        } else {
            ++it;
        }
    }
    // The surface wraps the client's buffer, so the source is compared. A commit that attaches the
    // buffer already on display must not have it released, as it is still in use.
    const wlr_buffer* current = surface->buffer ? surface->buffer->source : nullptr;
    auto bringsNewBuffer = [&](const wlr_surface_state& s) {
        return commitsBuffer(s) && s.buffer && s.buffer != current;
    };
    // The latest commit seen that brings a new buffer and that nothing has replaced yet. Example
    // with unlocked commits A, B and C, each with a new buffer: B releases A, C releases B, and C
    // remains the candidate. An unlocked commit without a buffer change leaves the candidate
    // alone.
    wlr_surface_state* candidate = nullptr;
    wlr_surface_state* state;
    wl_list_for_each(state, &surface->cached, cached_state_link) {
        if (state->cached_state_locks > 0) {
            // A locked commit may hold the queue for a while, and the candidate before it may be
            // shown meanwhile. So nothing is released here; the wait brings the pass back later.
            if (candidate) armSupersededWait(*record, *state);
            candidate = bringsNewBuffer(*state) ? state : nullptr;
        } else if (commitsBuffer(*state)) {
            if (candidate) releaseSuperseded(*record, *candidate);
            candidate = bringsNewBuffer(*state) ? state : nullptr;
        }
    }
}

void onSupersededCommit(wl_listener* listener, void*) {
    SupersededReleaseSurface* record = wl_container_of(listener, record, clientCommit);
    wlr_surface* surface = record->surface;
    // Records the release point while the state is pending, so that releaseSuperseded knows of
    // every earlier point still open on the timeline.
    if (commitsBuffer(surface->pending)) {
        uint64_t point = 0;
        if (wlr_drm_syncobj_timeline* timeline =
                brivelfx_linux_drm_syncobj_state_release_point(surface, &surface->pending, &point)) {
            auto [it, inserted] = record->recordedReleasePoints.try_emplace(timeline);
            // Only a new key takes a reference, which matches the single unref when the key is
            // removed.
            if (inserted) wlr_drm_syncobj_timeline_ref(timeline);
            it->second.push_back(point);
        }
    }
    // Scheduled for commits without a buffer as well, since any commit can change the queue.
    scheduleIdle(*record);
}

void onSupersededSurfaceDestroy(wl_listener* listener, void*) {
    SupersededReleaseSurface* record = wl_container_of(listener, record, destroy);
    // The pending pass carries a pointer to this record and must not run after it is deleted. The
    // waiters are finished for the same reason.
    if (record->idleSource) wl_event_source_remove(record->idleSource);
    for (auto& waiter : record->waiters) wlr_drm_syncobj_timeline_waiter_finish(&waiter->waiter);
    for (auto& [timeline, points] : record->recordedReleasePoints) wlr_drm_syncobj_timeline_unref(timeline);
    removeListener(record->clientCommit);
    removeListener(record->destroy);
    delete record;
}

// Works for any record with clientCommit and destroy listeners. The handlers find the record
// through the listener's address, so the record must not move; each is allocated with new and
// deleted by its own destroy handler.
template <typename Record>
void attach(Record* record, wlr_surface* surface, wl_notify_func_t commit, wl_notify_func_t destroy) {
    record->clientCommit.notify = commit;
    wl_signal_add(&surface->events.client_commit, &record->clientCommit);
    record->destroy.notify = destroy;
    wl_signal_add(&surface->events.destroy, &record->destroy);
}

void listenForSurfaces(wl_listener& listener, wlr_compositor* compositor, wl_notify_func_t notify) {
    listener.notify = notify;
    wl_signal_add(&compositor->events.new_surface, &listener);
}

} // namespace

SyncobjAcquireBarrier::SyncobjAcquireBarrier(wlr_compositor* compositor) {
    listenForSurfaces(newSurface_, compositor, onNewSurface);
}

// Stops only the watch for new surfaces; records already attached keep working without the helper,
// as they hold no pointer to it.
SyncobjAcquireBarrier::~SyncobjAcquireBarrier() { removeListener(newSurface_); }

void SyncobjAcquireBarrier::onNewSurface(wl_listener*, void* data) {
    auto* surface = static_cast<wlr_surface*>(data);
    auto* record = new AcquireBarrierSurface{surface, clientLoop(surface), {}};
    attach(record, surface, onBarrierCommit, onBarrierSurfaceDestroy);
}

SyncobjUnmapRelease::SyncobjUnmapRelease(wlr_compositor* compositor) {
    listenForSurfaces(newSurface_, compositor, onNewSurface);
}

SyncobjUnmapRelease::~SyncobjUnmapRelease() { removeListener(newSurface_); }

void SyncobjUnmapRelease::onNewSurface(wl_listener*, void* data) {
    auto* surface = static_cast<wlr_surface*>(data);
    auto* record = new UnmapReleaseSurface{surface};
    attach(record, surface, onUnmapCommit, onUnmapSurfaceDestroy);
}

SyncobjSupersededRelease::SyncobjSupersededRelease(wlr_compositor* compositor) {
    listenForSurfaces(newSurface_, compositor, onNewSurface);
}

SyncobjSupersededRelease::~SyncobjSupersededRelease() { removeListener(newSurface_); }

void SyncobjSupersededRelease::onNewSurface(wl_listener*, void* data) {
    auto* surface = static_cast<wlr_surface*>(data);
    auto* record = new SupersededReleaseSurface{surface, clientLoop(surface)};
    attach(record, surface, onSupersededCommit, onSupersededSurfaceDestroy);
}

} // namespace halvoren
