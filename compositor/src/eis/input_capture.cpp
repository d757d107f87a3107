// The manager global and the life of a capture session: persistence wishes,
// start and authorisation, remembered grants, zones and barriers, the libei
// connection, enabling and closing.

#include "eis/input_capture.hpp"

#include <algorithm>
#include <unistd.h>

#include "app/logger.hpp"
#include "brivel-input-capture-v1-protocol.h"
#include "eis/input_capture_impl.hpp"

namespace halvoren {
namespace {

// Serves a Wayland global through which clients create capture sessions, and carries each session
// from its start request to its teardown. A start either restores a remembered grant or goes to
// the authorize callback, whose answer comes back through authorizeSession(); an approved session
// can then fetch zones, commit barriers, connect over libei and be enabled. Destroying the
// session's resource frees it through destroySession(), while close() ends its work but leaves the
// object in the list. A changed output layout gives zoneSerial a new value, which voids the
// barriers and obliges clients to fetch the zones again.
constexpr Logger kLog{"input-capture"};
constexpr int kVersion = 2;
constexpr size_t kMaxSessions = 16;
constexpr size_t kMaxPendingBarriers = 256;
constexpr size_t kMaxText = 256;
constexpr size_t kMaxToken = 4096;
constexpr size_t kTokenLength = 64;

using Session = InputCapture::Impl::Session;

Session* sessionFrom(wl_resource* resource) { return static_cast<Session*>(wl_resource_get_user_data(resource)); }

// Answers under the serial that sessionStart() stored, so startSerial must be set first. Status 0
// goes out on approval, 1 when the answer was no or capture is no longer possible, and 2 on other
// failures.
void sendStarted(Session& s, uint32_t status, uint32_t capabilities) {
    brivel_input_capture_session_v1_send_started(s.resource, s.startSerial, status, capabilities);
}

void sessionDestroy(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

// Has to come before start, because sessionStart() reads all three values. A late call, a mode
// above 2 or an over-long text closes the session instead of being ignored.
void sessionSetPersistence(wl_client*, wl_resource* resource, uint32_t mode, const char* token, const char* scope) {
    Session& s = *sessionFrom(resource);
    if (s.startRequested || mode > 2 || !token || !scope || strlen(token) > kMaxToken || strlen(scope) > kMaxText) {
        if (!s.closed) s.close();
        return;
    }
    s.persistMode = mode;
    s.restoreToken = strlen(token) == kTokenLength ? token : "";
    s.scope = scope;
}

// Accepts one start per session. A refusal in the first test leaves startRequested as it was and
// answers with the request's own serial, since startSerial may still belong to an earlier start.
void sessionStart(wl_client* client, wl_resource* resource, uint32_t serial, const char* appId, uint32_t caps) {
    Session& s = *sessionFrom(resource);
    InputCapture::Impl& impl = *s.owner;
    if (s.startRequested || s.closed || !impl.possible() || !impl.authorize || !appId || strlen(appId) > kMaxText ||
        (caps & kCaptureCapabilities) == 0) {
        brivel_input_capture_session_v1_send_started(resource, serial, 2, 0);
        return;
    }
    s.startRequested = true;
    s.startSerial = serial;
    // Unknown capability bits are dropped silently; the request was refused above only if no known
    // bit remained.
    s.capabilities = caps & kCaptureCapabilities;
    s.appId = appId;
    s.peer = impl.permissionPeer(client, "", true);
    if (!s.restoreToken.empty()) {
        // Looks the scope's peer up without creating it, so that a peer made for this attempt can
        // be told from one that existed before and only the former is forgotten when no grant is
        // restored.
        const uint64_t existing = impl.permissionPeer(client, s.scope, false);
        // Mode 1 uses the scope's peer and creates it if needed, mode 0 uses it only if it already
        // exists, and otherwise the peer already in s.peer stays.
        uint64_t chosen = s.peer;
        bool created = false;
        if (s.persistMode == 1) {
            chosen = impl.permissionPeer(client, s.scope, true);
            created = existing == 0;
        } else if (s.persistMode == 0 && existing != 0) {
            chosen = existing;
        }
        const std::optional<InputCaptureGrant> grant =
            impl.permissions.restore(s.restoreToken, s.appId, s.capabilities, s.persistMode, chosen);
        s.restoreToken.clear();
        if (grant) {
            s.peer = chosen;
            s.approve(*grant);
            return;
        }
        if (created) impl.forgetPermissionScope(client, s.scope);
    }
    // Set before the callback runs, because authorizeSession() ignores a session that is not
    // pending and the answer may come from within the callback.
    s.authorizationPending = true;
    const uint64_t id = s.id;
    impl.authorize(id, s.appId.empty() ? std::string_view("unidentified application") : std::string_view(s.appId),
                   s.persistMode);
}

void sessionGetZones(wl_client*, wl_resource* resource, uint32_t serial) {
    Session& s = *sessionFrom(resource);
    InputCapture::Impl& impl = *s.owner;
    if (!s.open() || !impl.possible()) {
        brivel_input_capture_session_v1_send_zones_done(resource, serial, 2, impl.zoneSerial);
        return;
    }
    for (const InputCaptureZone& zone : impl.zones)
        brivel_input_capture_session_v1_send_zone(resource, serial, zone.width, zone.height, zone.x, zone.y);
    // Records which layout the client was given. sessionCommitBarriers() refuses a commit unless
    // this serial, the one the client passes and the current one are all equal.
    s.acknowledgedZoneSerial = impl.zoneSerial;
    brivel_input_capture_session_v1_send_zones_done(resource, serial, 0, impl.zoneSerial);
}

void sessionClearBarriers(wl_client*, wl_resource* resource) {
    Session& s = *sessionFrom(resource);
    s.endCapture();
    s.pendingBarriers.clear();
    s.barriers.clear();
    s.barrierOverflow = false;
}

void sessionAddBarrier(wl_client*, wl_resource* resource, uint32_t id, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    Session& s = *sessionFrom(resource);
    // The 257th barrier is not stored but noted as an overflow, which makes the next commit refuse
    // the whole set rather than accept a part of it.
    if (s.pendingBarriers.size() < kMaxPendingBarriers)
        s.pendingBarriers.push_back({id, x1, y1, x2, y2});
    else
        s.barrierOverflow = true;
}

// Replaces the committed barriers with the pending ones, ending a running capture first. The
// pending set is used up either way, so after a refusal the client has to add its barriers again.
void sessionCommitBarriers(wl_client*, wl_resource* resource, uint32_t serial, uint32_t zoneSerial) {
    Session& s = *sessionFrom(resource);
    InputCapture::Impl& impl = *s.owner;
    s.endCapture();
    s.barriers.clear();
    const bool refused = !s.open() || !impl.possible() || s.barrierOverflow || zoneSerial != impl.zoneSerial ||
                         zoneSerial != s.acknowledgedZoneSerial;
    for (const InputCaptureBarrier& barrier : s.pendingBarriers) {
        // Each barrier with a repeated id fails: of the ids 1, 2 and 2 only 1 can be accepted, and
        // barrier_failed goes out twice for 2. Such single failures leave the final status at 0.
        const bool unique =
            std::ranges::count_if(s.pendingBarriers, [&](const auto& other) { return other.id == barrier.id; }) == 1;
        if (!refused && unique && validInputCaptureBarrier(impl.zones, barrier))
            s.barriers.push_back(barrier);
        else
            brivel_input_capture_session_v1_send_barrier_failed(resource, serial, barrier.id);
    }
    s.pendingBarriers.clear();
    s.barrierOverflow = false;
    brivel_input_capture_session_v1_send_barriers_done(resource, serial, refused ? 2 : 0);
}

void sessionConnectEis(wl_client*, wl_resource* resource, uint32_t serial) { sessionFrom(resource)->connect(serial); }

void sessionEnable(wl_client*, wl_resource* resource, uint32_t serial) {
    Session& s = *sessionFrom(resource);
    // eisConnected is set when the descriptor is handed out, not when the libei handshake is done,
    // so enabling can succeed before the client has a seat or devices.
    const bool ok = s.open() && s.owner->possible() && s.eisConnected;
    if (ok) s.enabled = true;
    brivel_input_capture_session_v1_send_result(resource, serial, ok ? 0 : 2);
}

// Disabling and releasing act on an approved, open session only; a session
// still waiting for the user's answer, or one the user refused, is refused.
void sessionDisable(wl_client*, wl_resource* resource, uint32_t serial) {
    Session& s = *sessionFrom(resource);
    if (!s.open()) {
        brivel_input_capture_session_v1_send_result(resource, serial, 2);
        return;
    }
    s.deactivate(false);
    // Cleared directly and not through disarm(), which would also send a disabled event; here the
    // client asked for the change and gets the result instead.
    s.enabled = false;
    brivel_input_capture_session_v1_send_result(resource, serial, 0);
}

void sessionRelease(wl_client*, wl_resource* resource, uint32_t serial, uint32_t activationId, uint32_t warp,
                    wl_fixed_t fx, wl_fixed_t fy) {
    Session& s = *sessionFrom(resource);
    InputCapture::Impl& impl = *s.owner;
    if (!s.open()) {
        brivel_input_capture_session_v1_send_result(resource, serial, 2);
        return;
    }
    // An outdated activationId is not an error: the activation it names is over, so a current one
    // is left alone and the reply is still 0.
    if (s.isActive() && activationId == s.activationId) {
        const double x = wl_fixed_to_double(fx), y = wl_fixed_to_double(fy);
        const auto inside = [&](const InputCaptureZone& z) {
            // Zones are half-open: one at x 1920 with width 1920 covers 1920 up to, but not
            // including, 3840, where a neighbour may begin. The sum is taken in 64 bits so that it
            // cannot overflow.
            return z.x <= x && x < double(int64_t(z.x) + z.width) && z.y <= y && y < double(int64_t(z.y) + z.height);
        };
        if (warp != 0 && std::ranges::any_of(impl.zones, inside)) impl.host.captureWarp(x, y);
        s.deactivate(false);
    }
    brivel_input_capture_session_v1_send_result(resource, serial, 0);
}

const struct brivel_input_capture_session_v1_interface kSessionImpl = {
    .destroy = sessionDestroy,
    .start = sessionStart,
    .get_zones = sessionGetZones,
    .clear_barriers = sessionClearBarriers,
    .add_barrier = sessionAddBarrier,
    .commit_barriers = sessionCommitBarriers,
    .connect_eis = sessionConnectEis,
    .enable = sessionEnable,
    .disable = sessionDisable,
    .release = sessionRelease,
    .set_persistence = sessionSetPersistence,
};

void onSessionResourceDestroy(wl_resource* resource) {
    Session* s = sessionFrom(resource);
    s->owner->destroySession(s);
}

InputCapture::Impl* implFrom(wl_resource* resource) {
    return static_cast<InputCapture::Impl*>(wl_resource_get_user_data(resource));
}

void managerDestroy(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }

void managerCreateSession(wl_client* client, wl_resource* resource, uint32_t id) {
    InputCapture::Impl& impl = *implFrom(resource);
    // Counts the sessions of all clients together, including closed ones whose resource still
    // exists. The protocol error disconnects the client that goes over the limit.
    if (impl.sessions.size() >= kMaxSessions) {
        wl_resource_post_error(resource, BRIVEL_INPUT_CAPTURE_MANAGER_V1_ERROR_TOO_MANY_SESSIONS,
                               "too many input capture sessions");
        return;
    }
    auto session = std::make_unique<Session>();
    session->owner = &impl;
    session->resource =
        wl_resource_create(client, &brivel_input_capture_session_v1_interface, wl_resource_get_version(resource), id);
    if (!session->resource) {
        wl_client_post_no_memory(client);
        return;
    }
    session->id = ++impl.lastSessionId;
    // The resource keeps a raw pointer, which stays valid when the vector grows because that moves
    // the unique_ptr and not the session.
    wl_resource_set_implementation(session->resource, &kSessionImpl, session.get(), onSessionResourceDestroy);
    impl.sessions.push_back(std::move(session));
}

// Expires what is tied to the scope's peer, forgets the scope so that a later use gets a new id,
// and closes the sessions running under the old one. close() leaves its entry in the list, so the
// loop may call it while iterating.
void managerExpireScope(wl_client* client, wl_resource* resource, const char* scope) {
    InputCapture::Impl& impl = *implFrom(resource);
    if (!scope || strlen(scope) > kMaxText) return;
    const uint64_t peer = impl.permissionPeer(client, scope, false);
    if (peer == 0) return;
    impl.permissions.expirePeer(peer);
    impl.forgetPermissionScope(client, scope);
    for (const auto& session : impl.sessions)
        if (session->peer == peer && !session->closed) session->close();
}

const struct brivel_input_capture_manager_v1_interface kManagerImpl = {
    .destroy = managerDestroy,
    .create_session = managerCreateSession,
    .expire_scope = managerExpireScope,
};

void onManagerResourceDestroy(wl_resource* resource) { std::erase(implFrom(resource)->managerResources, resource); }

void bindManager(wl_client* client, void* data, uint32_t version, uint32_t id) {
    wl_resource* resource = wl_resource_create(client, &brivel_input_capture_manager_v1_interface, int(version), id);
    if (!resource) {
        wl_client_post_no_memory(client);
        return;
    }
    auto* impl = static_cast<InputCapture::Impl*>(data);
    wl_resource_set_implementation(resource, &kManagerImpl, impl, onManagerResourceDestroy);
    impl->managerResources.push_back(resource);
}

// Handles the queued events until none is left. handleEvent() may close the session in between,
// and this loop still reads from its context afterwards, which is why close() must not release it.
int onSessionEvents(int, uint32_t, void* data) {
    auto* s = static_cast<Session*>(data);
    eis_dispatch(s->context);
    while (eis_event* event = eis_get_event(s->context)) {
        s->handleEvent(event);
        eis_event_unref(event);
    }
    return 0;
}

} // namespace

// Sessions ---------------------------------------------------------------------

void Session::approve(const InputCaptureGrant& grant) {
    approved = true;
    grantId = grant.id;
    // The grant goes out before started, so the client holds its token by the time it learns of
    // the success. A resource of version 1 is not sent the event, though the session starts all
    // the same.
    if (grant.persistMode != 0 && wl_resource_get_version(resource) >= 2)
        brivel_input_capture_session_v1_send_grant(resource, startSerial, grant.persistMode, grant.token.c_str());
    sendStarted(*this, 0, capabilities);
}

void Session::disarm() {
    // Only the change from enabled to disabled is reported, so repeated calls give the client a
    // single event.
    if (!enabled) return;
    enabled = false;
    brivel_input_capture_session_v1_send_disabled(resource);
}

void Session::endCapture() {
    deactivate(true);
    disarm();
}

void Session::removeKeyboardDevice(size_t index) {
    // Erasing moves the later entries down, so the loops that call this run from the back.
    eis_device_remove(keyboards[index].device);
    eis_device_unref(keyboards[index].device);
    keyboards.erase(keyboards.begin() + ptrdiff_t(index));
}

void Session::removeDevices() {
    while (!keyboards.empty()) removeKeyboardDevice(keyboards.size() - 1);
    if (pointer) {
        eis_device_remove(pointer);
        eis_device_unref(pointer);
        pointer = nullptr;
    }
    pressedButtons.clear();
}

// Ends the session for good but keeps the object, its resource, the libeis context and the event
// source, since it can be called from onSessionEvents() and from loops over the sessions.
// destroySession() releases those later.
void Session::close() {
    if (closed) return;
    endCapture();
    // Set before the callback and the libeis calls below, so that a nested close() returns at
    // once.
    closed = true;
    if (authorizationPending) {
        authorizationPending = false;
        if (owner->authorizationCancelled) owner->authorizationCancelled(id);
        // A start request that still waits gets its answer here; with authorizationPending
        // cleared, a later authorizeSession() does nothing.
        sendStarted(*this, 2, 0);
    }
    removeDevices();
    if (eisSeat) {
        eis_seat_set_user_data(eisSeat, nullptr);
        eis_seat_remove(eisSeat);
        eisSeat = eis_seat_unref(eisSeat);
    }
    if (eisClient) {
        eis_client_set_user_data(eisClient, nullptr);
        eis_client_disconnect(eisClient);
        eisClient = eis_client_unref(eisClient);
    }
    keyboardBound = pointerBound = buttonBound = scrollBound = false;
    brivel_input_capture_session_v1_send_closed(resource);
}

// Creates a libeis context for this session alone and hands its client end to the Wayland client.
// The members are set only after every step worked; a failure releases what was made so far and
// answers 2.
void Session::connect(uint32_t serial) {
    if (!open() || !owner->possible() || eisConnected) {
        brivel_input_capture_session_v1_send_result(resource, serial, 2);
        return;
    }
    eis* ctx = eis_new(this);
    int fd = -1;
    wl_event_source* source = nullptr;
    if (ctx && eis_setup_backend_fd(ctx) == 0 && (fd = eis_backend_fd_add_client(ctx)) >= 0)
        source = wl_event_loop_add_fd(wl_display_get_event_loop(owner->host.captureDisplay()), eis_get_fd(ctx),
                                      WL_EVENT_READABLE, onSessionEvents, this);
    if (!source) {
        if (fd >= 0) ::close(fd);
        if (ctx) eis_unref(ctx);
        brivel_input_capture_session_v1_send_result(resource, serial, 2);
        return;
    }
    context = ctx;
    eventSource = source;
    eisConnected = true;
    // Sending duplicates the descriptor, so the local one is closed right after; it would stay
    // open in the compositor otherwise.
    brivel_input_capture_session_v1_send_eis_fd(resource, serial, fd);
    ::close(fd);
    brivel_input_capture_session_v1_send_result(resource, serial, 0);
}

// The connect event is handled apart from the others because eisClient is not set until then;
// later events count only when they come from that one client.
void Session::handleEvent(eis_event* event) {
    eis_client* client = eis_event_get_client(event);
    const eis_event_type type = eis_event_get_type(event);
    if (type == EIS_EVENT_CLIENT_CONNECT) {
        if (closed || eisClient) {
            if (client) eis_client_disconnect(client);
            return;
        }
        if (!client) {
            close();
            return;
        }
        // Captured input flows from the compositor to this client, so one that connects as a
        // sender is disconnected and the session closed.
        if (eis_client_is_sender(client)) {
            eis_client_disconnect(client);
            close();
            return;
        }
        eisClient = eis_client_ref(client);
        eis_client_set_user_data(client, this);
        eis_client_connect(client);
        eisSeat = eis_client_new_seat(client, "Brivel capture");
        if (!eisSeat) {
            close();
            return;
        }
        eis_seat_set_user_data(eisSeat, this);
        if (capturesKeyboard()) eis_seat_configure_capability(eisSeat, EIS_DEVICE_CAP_KEYBOARD);
        if (capturesPointer()) {
            eis_seat_configure_capability(eisSeat, EIS_DEVICE_CAP_POINTER);
            eis_seat_configure_capability(eisSeat, EIS_DEVICE_CAP_BUTTON);
            eis_seat_configure_capability(eisSeat, EIS_DEVICE_CAP_SCROLL);
        }
        eis_seat_add(eisSeat);
        return;
    }
    if (closed || !client || client != eisClient) return;
    switch (type) {
    case EIS_EVENT_CLIENT_DISCONNECT: close(); break;
    case EIS_EVENT_SEAT_BIND: {
        // A new bind replaces all devices, so a running capture ends first. A session that is
        // enabled but not capturing stays enabled.
        if (isActive()) endCapture();
        removeDevices();
        keyboardBound = capturesKeyboard() && eis_event_seat_has_capability(event, EIS_DEVICE_CAP_KEYBOARD);
        pointerBound = capturesPointer() && eis_event_seat_has_capability(event, EIS_DEVICE_CAP_POINTER);
        // Buttons and scrolling are part of the pointer device, so binding them without the
        // pointer has no effect. The flags must be set before createPointer(), which reads them.
        buttonBound = pointerBound && eis_event_seat_has_capability(event, EIS_DEVICE_CAP_BUTTON);
        scrollBound = pointerBound && eis_event_seat_has_capability(event, EIS_DEVICE_CAP_SCROLL);
        createPointer();
        for (wlr_keyboard* keyboard : owner->keyboards) addKeyboard(keyboard);
        break;
    }
    case EIS_EVENT_DEVICE_CLOSED: {
        endCapture();
        eis_device* device = eis_event_get_device(event);
        if (device && device == pointer) {
            eis_device_remove(pointer);
            pointer = eis_device_unref(pointer);
            pressedButtons.clear();
            break;
        }
        for (size_t i = keyboards.size(); i-- > 0;)
            if (keyboards[i].device == device) removeKeyboardDevice(i);
        break;
    }
    default: break;
    }
}

// Called on a seat bind and after a layout change. Without zones no pointer is made, and
// updateOutputs() tries again once there are some.
void Session::createPointer() {
    InputCapture::Impl& impl = *owner;
    if (!eisSeat || !pointerBound || pointer || impl.zones.empty()) return;
    eis_device* device = eis_seat_new_device(eisSeat);
    if (!device) return;
    eis_device_configure_type(device, EIS_DEVICE_TYPE_VIRTUAL);
    eis_device_configure_name(device, "Brivel captured pointer");
    eis_device_configure_capability(device, EIS_DEVICE_CAP_POINTER);
    if (buttonBound) eis_device_configure_capability(device, EIS_DEVICE_CAP_BUTTON);
    if (scrollBound) eis_device_configure_capability(device, EIS_DEVICE_CAP_SCROLL);
    // Region offsets are unsigned, while zones may lie left of or above the origin, so the layout
    // is shifted to begin at 0. Zones at x -1920 and 0 give minX -1920 and the offsets 0 and 1920.
    int64_t minX = INT64_MAX, minY = INT64_MAX;
    for (const InputCaptureZone& zone : impl.zones) {
        minX = std::min<int64_t>(minX, zone.x);
        minY = std::min<int64_t>(minY, zone.y);
    }
    const auto abandon = [&](const char* message) {
        kLog.error("{}", message);
        eis_device_remove(device);
        eis_device_unref(device);
    };
    for (const InputCaptureZone& zone : impl.zones) {
        const int64_t ox = zone.x - minX, oy = zone.y - minY;
        // Tested in 64 bits, before the casts below could cut the offset.
        if (ox + zone.width > UINT32_MAX || oy + zone.height > UINT32_MAX)
            return abandon("input capture layout exceeds EI region coordinates");
        eis_region* region = eis_device_new_region(device);
        if (!region) return abandon("failed to allocate an input capture EI region");
        eis_region_set_offset(region, uint32_t(ox), uint32_t(oy));
        eis_region_set_size(region, zone.width, zone.height);
        eis_region_set_physical_scale(region, zone.scale);
        eis_region_add(region);
        eis_region_unref(region);
    }
    // The device is added after its regions are complete, and pointer is set last, so a device
    // given up halfway is never seen by the other methods.
    eis_device_add(device);
    eis_device_resume(device);
    pointer = device;
}

// The implementation --------------------------------------------------------------

InputCapture::Impl::Session* InputCapture::Impl::findSession(uint64_t id) {
    for (const auto& session : sessions)
        if (session->id == id) return session.get();
    return nullptr;
}

namespace {

// Lets what was tied to any of the client's scopes expire when the client goes away. The listener
// is unlinked first, because erasing the entry frees the Peer that contains it.
void onPeerClientDestroy(wl_listener* listener, void*) {
    InputCapture::Impl::Peer* peer = wl_container_of(listener, peer, destroy);
    InputCapture::Impl* owner = peer->owner;
    wl_list_remove(&peer->destroy.link);
    for (const auto& [scope, id] : peer->scopes) owner->permissions.expirePeer(id);
    owner->peers.erase(peer->client);
}

} // namespace

// Maps a client and a scope to the id that grants and sessions are tied to, and returns 0 if there
// is none and create is false. Ids count up, so after forgetPermissionScope() the same scope gets
// a new one and does not match what belonged to the old. One destroy listener serves all scopes of
// a client.
uint64_t InputCapture::Impl::permissionPeer(wl_client* client, std::string_view scope, bool create) {
    auto found = peers.find(client);
    if (found != peers.end()) {
        const auto entry = found->second->scopes.find(scope);
        if (entry != found->second->scopes.end()) return entry->second;
    }
    if (!create) return 0;
    if (found == peers.end()) {
        auto peer = std::make_unique<Peer>();
        peer->owner = this;
        peer->client = client;
        peer->destroy.notify = onPeerClientDestroy;
        wl_client_add_destroy_listener(client, &peer->destroy);
        found = peers.emplace(client, std::move(peer)).first;
    }
    const uint64_t id = ++lastPeerId;
    found->second->scopes.emplace(std::string(scope), id);
    return id;
}

void InputCapture::Impl::forgetPermissionScope(wl_client* client, std::string_view scope) {
    const auto found = peers.find(client);
    if (found == peers.end()) return;
    const auto entry = found->second->scopes.find(scope);
    if (entry != found->second->scopes.end()) found->second->scopes.erase(entry);
}

// Runs while the resource is being destroyed, so unlike close() it sends neither started nor
// closed. It also works after close(), which has nulled the seat and client but left the context
// and event source to be released here.
void InputCapture::Impl::destroySession(Session* s) {
    s->deactivate(false);
    if (s->authorizationPending) {
        s->authorizationPending = false;
        if (authorizationCancelled) authorizationCancelled(s->id);
    }
    // Removed before the context is released, since its callback dispatches that context.
    if (s->eventSource) wl_event_source_remove(s->eventSource);
    s->removeDevices();
    if (s->eisSeat) {
        eis_seat_set_user_data(s->eisSeat, nullptr);
        eis_seat_remove(s->eisSeat);
        eis_seat_unref(s->eisSeat);
    }
    if (s->eisClient) {
        eis_client_set_user_data(s->eisClient, nullptr);
        eis_client_disconnect(s->eisClient);
        eis_client_unref(s->eisClient);
    }
    if (s->context) eis_unref(s->context);
    std::erase_if(sessions, [s](const auto& entry) { return entry.get() == s; });
}

// InputCapture -------------------------------------------------------------------

InputCapture::InputCapture(InputCaptureHost& host) : impl_(std::make_unique<Impl>(host)) {
    impl_->global = wl_global_create(host.captureDisplay(), &brivel_input_capture_manager_v1_interface, kVersion,
                                     impl_.get(), bindManager);
    if (!impl_->global) kLog.error("failed to create the input capture global");
    updateOutputs();
}

InputCapture::~InputCapture() {
    // Stops new bindings first. Destroying a resource then runs its destroy handler, which takes
    // the entry off its list, and that is what ends the two loops below.
    if (impl_->global) wl_global_destroy(impl_->global);
    while (!impl_->sessions.empty()) wl_resource_destroy(impl_->sessions.back()->resource);
    while (!impl_->managerResources.empty()) wl_resource_destroy(impl_->managerResources.back());
    // Clients can outlive this object; a listener left in their lists would later be called in
    // freed memory.
    for (const auto& [client, peer] : impl_->peers) wl_list_remove(&peer->destroy.link);
    impl_->peers.clear();
}

void InputCapture::setAuthorize(std::function<void(uint64_t, std::string_view, uint32_t)> authorize) {
    impl_->authorize = std::move(authorize);
}

void InputCapture::setAuthorizationCancelled(std::function<void(uint64_t)> cancelled) {
    impl_->authorizationCancelled = std::move(cancelled);
}

void InputCapture::setActiveChanged(std::function<void(bool)> changed) { impl_->activeChanged = std::move(changed); }

// Gives the answer to a start that sessionStart() left waiting. An unknown id, a second answer or
// one that comes after close() is ignored.
void InputCapture::authorizeSession(uint64_t id, Answer answer) {
    const bool allow = answer != Answer::Refuse;
    const bool remember = answer == Answer::AllowAndRemember;
    Session* s = impl_->findSession(id);
    if (!s || !s->authorizationPending) return;
    s->authorizationPending = false;
    // possible() is asked again because conditions may have changed while the user was deciding.
    if (!allow || !impl_->possible()) {
        s->approved = false;
        sendStarted(*s, 1, 0);
        return;
    }
    if (!remember) {
        s->approve({});
        return;
    }
    // With mode 0 there is nothing to remember under, so the start fails with 2 instead of turning
    // into a plain approval.
    if (s->persistMode == 0) {
        sendStarted(*s, 2, 0);
        return;
    }
    wl_client* client = wl_resource_get_client(s->resource);
    bool created = false;
    if (s->persistMode == 1) {
        created = impl_->permissionPeer(client, s->scope, false) == 0;
        // The session takes on the scope's peer, by which managerExpireScope() finds the sessions
        // to close. Whether it existed is asked first, because after this call it does in any
        // case.
        s->peer = impl_->permissionPeer(client, s->scope, true);
    }
    const std::optional<InputCaptureGrant> grant =
        impl_->permissions.issue(s->appId, s->capabilities, s->persistMode, s->peer);
    if (grant) {
        s->approve(*grant);
        return;
    }
    if (s->persistMode == 1 && created) impl_->forgetPermissionScope(client, s->scope);
    kLog.error("unable to save input capture permission; capture was not started");
    sendStarted(*s, 2, 0);
}

std::vector<InputCapturePermission> InputCapture::permissions() { return impl_->permissions.list(); }

bool InputCapture::revokePermission(std::string_view key) {
    const bool revoked = impl_->permissions.revoke(key);
    const bool all = key == "all";
    // A session approved without a remembered grant has no grantId to match and keeps running,
    // even for the key "all".
    for (const auto& session : impl_->sessions)
        if (!session->closed && !session->grantId.empty() && (all || session->grantId == key)) session->close();
    return revoked;
}

void InputCapture::updateOutputs() {
    std::vector<InputCaptureZone> next = impl_->host.captureOutputs();
    // Sorting makes the comparison below independent of the order in which the host lists its
    // outputs, so a mere reordering does not end captures.
    std::ranges::sort(next, [](const InputCaptureZone& a, const InputCaptureZone& b) {
        return std::tie(a.x, a.y, a.width, a.height, a.scale) < std::tie(b.x, b.y, b.width, b.height, b.scale);
    });
    if (next == impl_->zones) return;
    impl_->zones = std::move(next);
    const uint32_t old = impl_->zoneSerial;
    // Wraps from 4294967295 to 1 and so skips 0.
    impl_->zoneSerial = old == UINT32_MAX ? 1 : old + 1;
    for (const auto& session : impl_->sessions) {
        // Barriers and pointer regions describe the old layout, so both go, and the pointer is
        // rebuilt for sessions that have it bound. Capture needs newly fetched zones, a new commit
        // and another enable; the keyboards stay as they are.
        session->endCapture();
        session->barriers.clear();
        if (session->pointer) {
            eis_device_remove(session->pointer);
            session->pointer = eis_device_unref(session->pointer);
        }
        session->pressedButtons.clear();
        session->createPointer();
        // Only a session the user approved has zones to fetch again.
        if (session->open()) brivel_input_capture_session_v1_send_zones_changed(session->resource, old);
    }
}

} // namespace halvoren
