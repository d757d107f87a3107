/*
 * Keeps every capture session in one list together with the zones, keyboards and client peers they
 * draw on. A session reaches this common state through its owner pointer, and a single active
 * pointer decides which session is capturing, so two can never be active at once. A session counts
 * as open only after a start request and an approval, and stops counting once closed. Wayland and
 * libeis objects are held as plain pointers beside containers that clean up after themselves.
 */
#pragma once
// The state behind InputCapture, shared by its session handling and its
// input routing.

#include <map>
#include <set>
#include <string>
#include <utility>

#include <libeis.h>
#include <wayland-server-core.h>

#include "eis/input_capture.hpp"

namespace halvoren {

struct InputCapture::Impl {
    struct Session;

    // One captured keyboard of a session, mirroring one seat keyboard.
    struct KeyboardDevice {
        wlr_keyboard* keyboard = nullptr;
        eis_device* device = nullptr;
        std::string keymap;
        std::set<uint32_t> pressedKeys;
    };

    // A client's permission peers, one per scope ("" is the client itself).
    struct Peer {
        // Linked into a list by address, so the peer must not move while it is attached; the map
        // of peers holds it by pointer for that reason.
        wl_listener destroy{};
        Impl* owner = nullptr;
        wl_client* client = nullptr;
        // The transparent comparison allows lookups by string view without building a string.
        std::map<std::string, uint64_t, std::less<>> scopes;
    };

    struct Session {
        Impl* owner = nullptr;
        wl_resource* resource = nullptr;
        uint64_t id = 0;
        uint32_t startSerial = 0;
        uint32_t capabilities = 0;
        // Starts at 0 while zoneSerial starts at 1, so a new session does not match the current
        // zones until this is set.
        uint32_t acknowledgedZoneSerial = 0;
        uint32_t activationId = 0;
        uint32_t persistMode = 0;
        uint64_t peer = 0;
        std::string appId;
        std::string scope;
        std::string restoreToken;
        std::string grantId;
        bool startRequested = false;
        bool authorizationPending = false;
        bool approved = false;
        bool closed = false;
        bool enabled = false;
        bool barrierOverflow = false;
        bool eisConnected = false;
        // Bindings are tracked apart from capabilities: one pointer capability stands against
        // separate flags for motion, buttons and scrolling.
        bool keyboardBound = false;
        bool pointerBound = false;
        bool buttonBound = false;
        bool scrollBound = false;
        // Session has no destructor of its own, so destroying one does not release these handles;
        // that has to happen beforehand.
        eis* context = nullptr;
        eis_client* eisClient = nullptr;
        eis_seat* eisSeat = nullptr;
        eis_device* pointer = nullptr;
        wl_event_source* eventSource = nullptr;
        // Held by value, so adding or removing an entry can invalidate references to the others,
        // such as the one sendHeldKeys takes.
        std::vector<KeyboardDevice> keyboards;
        std::set<uint32_t> pressedButtons;
        // Where each absolute device pointed last while this session was active.
        std::map<const void*, std::pair<double, double>> absolutePositions;
        std::vector<InputCaptureBarrier> barriers;
        std::vector<InputCaptureBarrier> pendingBarriers;

        bool capturesKeyboard() const { return (capabilities & kCaptureKeyboard) != 0; }
        bool capturesPointer() const { return (capabilities & kCapturePointer) != 0; }
        // Compares addresses only, so owner must be set before this is called.
        bool isActive() const { return owner->active == this; }
        // Closing wins over the other two flags, which may both still be set.
        bool open() const { return startRequested && approved && !closed; }

        void approve(const InputCaptureGrant& grant);
        void close();
        void connect(uint32_t serial);
        void deactivate(bool notify);
        void disarm();
        void endCapture();
        void createPointer();
        void addKeyboard(wlr_keyboard* keyboard);
        void removeDevices();
        void removeKeyboardDevice(size_t index);
        void sendHeldKeys(KeyboardDevice& device);
        void handleEvent(eis_event* event);
    };

    explicit Impl(InputCaptureHost& h) : host(h), permissions(InputCapturePermissions::defaultPath()) {}

    // A reference, so the host must outlive this object.
    InputCaptureHost& host;
    wl_global* global = nullptr;
    std::function<void(uint64_t, std::string_view, uint32_t)> authorize;
    std::function<void(uint64_t)> authorizationCancelled;
    std::function<void(bool)> activeChanged;
    // Points into sessions without owning, and is null while nothing is captured; it must not
    // outlast the session it names.
    Session* active = nullptr;
    uint64_t lastSessionId = 0;
    uint32_t lastActivationId = 0;
    uint32_t zoneSerial = 1;
    std::vector<InputCaptureZone> zones;
    std::vector<wlr_keyboard*> keyboards;
    // Owned through pointers so that a session keeps its address when the list grows, which active
    // relies on.
    std::vector<std::unique_ptr<Session>> sessions;
    std::vector<wl_resource*> managerResources;
    InputCapturePermissions permissions;
    uint64_t lastPeerId = 0;
    std::map<wl_client*, std::unique_ptr<Peer>> peers;

    bool possible() const { return host.capturePossible(); }
    Session* findSession(uint64_t id);
    uint64_t permissionPeer(wl_client* client, std::string_view scope, bool create);
    void forgetPermissionScope(wl_client* client, std::string_view scope);
    void destroySession(Session* session);
};

// The libeis device's name for the keymap text of a keyboard; empty
// without one.
std::string keymapText(wlr_keyboard* keyboard);

} // namespace halvoren
