#pragma once
// Explicit synchronisation of client commits: a commit waits for its acquire
// point; the release points of buffers that will never be drawn (superseded
// in the queue) and of buffers an unmapping commit leaves are signalled.
// Each helper only listens for new surfaces; the per-surface records live as
// long as their surfaces.

#include <wayland-server-core.h>

struct wlr_compositor;

namespace halvoren {

class SyncobjAcquireBarrier {
public:
    explicit SyncobjAcquireBarrier(wlr_compositor* compositor);
    ~SyncobjAcquireBarrier();
    SyncobjAcquireBarrier(const SyncobjAcquireBarrier&) = delete;
    SyncobjAcquireBarrier& operator=(const SyncobjAcquireBarrier&) = delete;
    static void onNewSurface(wl_listener* listener, void* data);

private:
    wl_listener newSurface_{};
};

class SyncobjUnmapRelease {
public:
    explicit SyncobjUnmapRelease(wlr_compositor* compositor);
    ~SyncobjUnmapRelease();
    SyncobjUnmapRelease(const SyncobjUnmapRelease&) = delete;
    SyncobjUnmapRelease& operator=(const SyncobjUnmapRelease&) = delete;
    static void onNewSurface(wl_listener* listener, void* data);

private:
    wl_listener newSurface_{};
};

class SyncobjSupersededRelease {
public:
    explicit SyncobjSupersededRelease(wlr_compositor* compositor);
    ~SyncobjSupersededRelease();
    SyncobjSupersededRelease(const SyncobjSupersededRelease&) = delete;
    SyncobjSupersededRelease& operator=(const SyncobjSupersededRelease&) = delete;
    static void onNewSurface(wl_listener* listener, void* data);

private:
    wl_listener newSurface_{};
};

} // namespace halvoren
