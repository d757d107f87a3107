/*
 * Declares the lock-screen objects: a SessionLock holds the protocol's lock object and owns one
 * LockSurface for each entry in its list, and each LockSurface is a scene node that refers back to
 * its lock. Progress is kept in a three-step state and a separate unlocked flag, and both queries
 * read the two together. The outputs report commits, presentations and changes through the handle
 * functions, and per-output records carry the frame sequence and its progress. Protocol events and
 * the deadline arrive through static callbacks.
 */
#pragma once
// One screen-locker request of the ext-session-lock protocol and its
// surfaces. The locker hears "locked" only once every active output has
// presented a frame with the lock in place; a locker that brings no surfaces
// within the deadline is locked behind the blank alone.

#include <cstdint>
#include <memory>
#include <vector>

#include <wayland-server-core.h>

#include "view/scene_node.hpp"

struct wlr_output;
struct wlr_scene_tree;
struct wlr_session_lock_surface_v1;
struct wlr_session_lock_v1;
struct wlr_surface;

namespace halvoren {

class Output;
class Server;
class SessionLock;

inline constexpr int kLockSurfaceDeadlineMs = 3000;

class LockSurface final : public SceneNode {
public:
    LockSurface(SessionLock& lock, wlr_session_lock_surface_v1* surface);
    ~LockSurface();
    LockSurface(const LockSurface&) = delete;
    LockSurface& operator=(const LockSurface&) = delete;

    wlr_surface* surface() const;
    wlr_output* output() const;
    void configure();
    void focus();

    // A plain reference to the owner: the lock holds this object in its surfaces list, so the
    // surface must not outlive it.
    SessionLock& lock;
    wlr_session_lock_surface_v1* lockSurface = nullptr;
    wlr_scene_tree* tree = nullptr;
    bool mapped = false;
    // No real output size equals UINT32_MAX, so "no size yet" stays distinct from every size, 0
    // included.
    uint32_t lastWidth = UINT32_MAX;
    uint32_t lastHeight = UINT32_MAX;

private:
    static void onMap(wl_listener* listener, void* data);
    static void onUnmap(wl_listener* listener, void* data);
    static void onDestroy(wl_listener* listener, void* data);
    static void onOutputCommit(wl_listener* listener, void* data);
    void removeListeners();

    // Listeners are linked into wlroots signals by address, so the object must stay where it was
    // built; this is why copying is deleted.
    wl_listener map_{};
    wl_listener unmap_{};
    wl_listener destroy_{};
    wl_listener outputCommit_{};
};

class SessionLock {
public:
    enum class State : uint8_t { Waiting = 0, Presenting = 1, Locked = 2 };

    SessionLock(Server& server, wlr_session_lock_v1* lock);
    ~SessionLock();
    SessionLock(const SessionLock&) = delete;
    SessionLock& operator=(const SessionLock&) = delete;

    void start();
    // Once unlocked is set, both this and locked() answer false, whatever step the state had
    // reached.
    bool presenting() const { return state == State::Presenting && !unlocked; }
    bool locked() const { return state == State::Locked && !unlocked; }

    // Hooks of the outputs: frames committed and presented, state changes,
    // outputs coming and going.
    void handleOutputCommit(Output& output, uint32_t sequence);
    void handleOutputPresent(Output& output, uint32_t sequence, bool presented);
    void handleOutputStateChanged(Output& output);
    void forgetOutput(wlr_output* output);
    void outputsChanged();

    void focusMappedSurface();
    void surfaceMapped(LockSurface& surface);
    void surfaceUnmapped();
    void removeSurface(LockSurface* surface);
    bool outputActive(const Output& output) const;

    Server& server;
    wlr_session_lock_v1* wlrLock = nullptr;
    wlr_scene_tree* tree = nullptr;
    wl_event_source* deadline = nullptr;
    State state = State::Waiting;
    bool unlocked = false;
    // Held by pointer so that growth of the vector moves only the pointers and never the surfaces
    // with their linked listeners.
    std::vector<std::unique_ptr<LockSurface>> surfaces;

    // Sequence 0 could be a real number, so the two flags, not the sequence, tell how far the
    // output's frame has come.
    struct Presentation {
        wlr_output* output = nullptr;
        uint32_t sequence = 0;
        bool committed = false;
        bool presented = false;
    };
    std::vector<Presentation> presentations;

private:
    bool surfacesReady() const;
    void beginPresenting(bool timedOut);
    void syncOutputPresentations();
    void maybeSendLocked();
    Presentation* record(wlr_output* output);
    void handleNewSurface(wlr_session_lock_surface_v1* surface);
    void handleUnlock();
    void handleDestroy();
    void removeListeners();
    static int onDeadline(void* data);
    static void onNewSurface(wl_listener* listener, void* data);
    static void onUnlock(wl_listener* listener, void* data);
    static void onDestroy(wl_listener* listener, void* data);

    wl_listener newSurface_{};
    wl_listener unlock_{};
    wl_listener destroy_{};
};

} // namespace halvoren
