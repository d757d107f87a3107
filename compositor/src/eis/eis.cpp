// The libei server for emulated input: allowed clients' devices as emulated keyboards and pointers of the seat.

#include "eis/eis.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include <libeis.h>
#include <wayland-server-core.h>
#include <xkbcommon/xkbcommon.h>

#include "server/wlr_color.hpp"

extern "C" {
#include <wlr/interfaces/wlr_keyboard.h>
#include <wlr/interfaces/wlr_pointer.h>
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_keyboard.h>
#include <wlr/types/wlr_output_layout.h>
#include <wlr/types/wlr_pointer.h>
}

#include "app/logger.hpp"
#include "eis/eis_host.hpp"
#include "eis/eis_socket.hpp"
#include "xwayland/outputs.hpp"

namespace halvoren {
namespace {

// Carries emulated input from a connecting client to wlroots events: a client that announces
// itself is listed, waits for a verdict through authorizeClient, and then gets a seat. Binding
// capabilities on that seat creates its devices, whose libeis events the Device methods turn into
// keyboard and pointer events. Config and output changes are flagged and handled together in one
// idle callback, which recreates the affected devices. Each device remembers what it holds down,
// so that keys and buttons can be released when emulation stops, the session locks, a prompt
// appears or the device goes.
constexpr Logger kLog{"eis"};

// Used twice: offered on every new seat, and checked one by one when a client binds, so a
// capability left out here can be neither offered nor bound.
constexpr eis_device_capability kCapabilities[] = {EIS_DEVICE_CAP_POINTER, EIS_DEVICE_CAP_POINTER_ABSOLUTE,
                                                   EIS_DEVICE_CAP_KEYBOARD, EIS_DEVICE_CAP_SCROLL,
                                                   EIS_DEVICE_CAP_BUTTON};
// The addresses of these two tables mark the emulated devices: ownsDevice compares a device's impl
// pointer with them.
const wlr_keyboard_impl kKeyboardImpl = {.name = "brivel-eis", .led_update = nullptr};
const wlr_pointer_impl kPointerImpl = {.name = "brivel-eis"};

// Presses beyond these counts are dropped, which bounds what one device can hold down at once.
constexpr size_t kMaxHeldKeys = 32;
constexpr size_t kMaxHeldButtons = 16;
// Key codes run from 0 to 767 and button codes from 256 to 767; anything outside is ignored.
constexpr uint32_t kMaxKey = 767;
constexpr uint32_t kFirstButton = 256;

// Monotonic milliseconds, computed in 64 bits and then cut to the 32 bits wlroots events carry: 5
// s and 250000000 ns give 5250. The value wraps to 0 after about 49.7 days.
uint32_t nowMsec() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint32_t(int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
}

// The extents of the whole layout, as the null output asks for. A null layout gives a box of zero
// size, which callers must check before dividing by it.
wlr_box layoutBox(wlr_output_layout* layout) {
    wlr_box box{};
    if (layout) wlr_output_layout_get_box(layout, nullptr, &box);
    return box;
}

} // namespace

struct EisInput::Impl {
    struct Client;
    // One libeis device paired with the wlroots keyboard or pointer it drives. It can't be copied
    // because the libeis user data and the wlroots events point at its address; the client keeps
    // it in a unique_ptr, so that address stays put when the vector grows.
    struct Device {
        Impl* impl = nullptr;
        Client* client = nullptr;
        eis_device* device = nullptr;
        wlr_pointer pointer{};
        wlr_keyboard keyboard{};
        // Set once the matching wlroots object is initialised, so the destructor finishes just
        // what was set up. An absolute pointer has both isPointer and isAbsolute.
        bool isPointer = false;
        bool isKeyboard = false;
        bool isAbsolute = false;
        // True between a start and a stop from the client; input events outside that span are
        // ignored.
        bool emulating = false;
        // Tells the destructor whether the device was announced to the client and so has to be
        // removed there, or failed during setup and just needs its reference dropped.
        bool added = false;
        // Codes whose press was passed on and whose release is still due.
        std::set<uint32_t> heldKeys;
        std::set<uint32_t> heldButtons;
        // Scroll gathered since the last frame; frame() sends the sums and resets them.
        double scrollDx = 0, scrollDy = 0;
        int32_t discreteDx = 0, discreteDy = 0;
        bool stopX = false, stopY = false;

        Device() = default;
        Device(const Device&) = delete;
        Device& operator=(const Device&) = delete;
        ~Device();
        void release();
        void frame();
        void axis(wl_pointer_axis orientation, double delta, int32_t discrete, bool stop, uint32_t time);
        void key(uint32_t code, bool pressed, uint32_t time);
        void button(uint32_t code, bool pressed, uint32_t time);
    };
    // A connected client, listed from its connect event on, even before it is allowed. Its address
    // is the libeis user data, so it too is not copyable and lives behind a unique_ptr.
    struct Client {
        uint64_t id = 0;
        eis_client* client = nullptr;
        eis_seat* seat = nullptr;
        bool authorized = false;
        // Bit mask of what the client bound last; 0 until the first bind, so being authorized
        // alone creates no device.
        uint32_t capabilities = 0;
        std::vector<std::unique_ptr<Device>> devices;

        Client() = default;
        Client(const Client&) = delete;
        Client& operator=(const Client&) = delete;
        ~Client();
        bool bound(eis_device_capability capability) const { return (capabilities & capability) != 0; }
    };

    EisInput* owner = nullptr;
    EisHost& host;
    eis* context = nullptr;
    wl_event_source* eisSource = nullptr;
    // The pending idle callback, null when none is queued.
    wl_event_source* updateSource = nullptr;
    std::unique_ptr<EisSocket> socket;
    // Stays -1 unless initialize() got the socket and the event source working.
    int socketFd = -1;
    uint64_t lastClientId = 0;
    bool sessionLocked = false;
    bool tearingDown = false;
    bool keyboardsDirty = false;
    bool outputsDirty = false;
    std::function<bool(int)> authenticate;
    std::function<void(uint64_t, std::string_view)> authorize;
    std::function<void(uint64_t)> authorizationCancelled;
    std::vector<std::unique_ptr<Client>> clients;

    explicit Impl(EisHost& h) : host(h) {}
    // Either source is enough to lock: the state told through setSessionLocked or the host's own
    // answer at the time of the call.
    bool locked() const { return sessionLocked || host.eisSessionLocked(); }
    void initialize();
    void handleEvent(eis_event* event);
    void handleDeviceEvent(Device& device, eis_event* event);
    // Which kinds of a client's devices are made anew.
    struct DeviceKinds {
        bool keyboard;
        bool absolute;
        bool pointer;
    };
    void rebuild(Client& client, DeviceKinds kinds);
    void createDevice(Client& client, eis_device_capability capability);
    bool setUpKeyboard(Device& device);
    bool setUpPointer(Client& client, Device& device, eis_device_capability capability);
    void removeClient(Client* client);
    void scheduleUpdate();
    Client* findClient(uint64_t id);
    static int onEvents(int fd, uint32_t mask, void* data);
    static void onUpdate(void* data);
};

EisInput::Impl::Device::~Device() {
    // Must run first, while the wlroots objects still exist to send the releases.
    release();
    if (device) {
        // Events still queued for this device now find no Device and are dropped in handleEvent
        // instead of reaching freed memory.
        eis_device_set_user_data(device, nullptr);
        if (added) eis_device_remove(device);
        eis_device_unref(device);
    }
    if (isKeyboard) wlr_keyboard_finish(&keyboard);
    if (isPointer) wlr_pointer_finish(&pointer);
}

EisInput::Impl::Client::~Client() {
    // The devices were made from the seat, so they go before it does.
    devices.clear();
    if (seat) {
        eis_seat_set_user_data(seat, nullptr);
        eis_seat_remove(seat);
        eis_seat_unref(seat);
    }
    // Cleared before the disconnect, so later events of this client are ignored by handleEvent.
    eis_client_set_user_data(client, nullptr);
    eis_client_disconnect(client);
    eis_client_unref(client);
}

// Lets go of everything held and returns the device to its idle state, pending scroll included. It
// also ends emulation, so a caller that wants the client to carry on must save and restore
// emulating.
void EisInput::Impl::Device::release() {
    // During teardown the held codes are just forgotten, and no event goes out to the rest of the
    // compositor.
    if (impl->tearingDown) {
        heldKeys.clear();
        heldButtons.clear();
        return;
    }
    const uint32_t time = nowMsec();
    // The set is emptied before the first event goes out, so a handler that comes back to this
    // device finds nothing left to release and no code is released twice.
    for (uint32_t code : std::exchange(heldKeys, {})) {
        wlr_keyboard_key_event event{
            .time_msec = time, .keycode = code, .update_state = true, .state = WL_KEYBOARD_KEY_STATE_RELEASED};
        wlr_keyboard_notify_key(&keyboard, &event);
    }
    for (uint32_t code : std::exchange(heldButtons, {})) {
        wlr_pointer_button_event event{
            .pointer = &pointer, .time_msec = time, .button = code, .state = WL_POINTER_BUTTON_STATE_RELEASED};
        wlr_pointer_notify_button(&pointer, &event);
    }
    if (isPointer) wl_signal_emit_mutable(&pointer.events.frame, &pointer);
    emulating = false;
    scrollDx = scrollDy = 0;
    discreteDx = discreteDy = 0;
    stopX = stopY = false;
}

// Sends one axis event, or none when nothing happened on that axis. A stop without movement goes
// out with a delta of 0.
void EisInput::Impl::Device::axis(wl_pointer_axis orientation, double delta, int32_t discrete, bool stop,
                                  uint32_t time) {
    if (delta == 0 && discrete == 0 && !stop) return;
    wlr_pointer_axis_event event{};
    event.pointer = &pointer;
    event.time_msec = time;
    // Decided per axis: discrete steps make it a wheel, a plain delta continuous scrolling.
    event.source = discrete != 0 ? WL_POINTER_AXIS_SOURCE_WHEEL : WL_POINTER_AXIS_SOURCE_CONTINUOUS;
    event.orientation = orientation;
    event.relative_direction = WL_POINTER_AXIS_RELATIVE_DIRECTION_IDENTICAL;
    // Clients that send just discrete steps still need a distance: 120 becomes 120 * 0.125 = 15. A
    // delta sent by the client wins over this.
    event.delta = delta != 0 ? delta : discrete * 0.125;
    event.delta_discrete = discrete;
    wl_signal_emit_mutable(&pointer.events.axis, &event);
}

// Ends a group of events. Motion, keys and buttons were passed on as they came, while scroll waits
// until here, so several scroll events in one frame merge into at most one event per axis.
void EisInput::Impl::Device::frame() {
    if (isPointer) {
        const uint32_t time = nowMsec();
        axis(WL_POINTER_AXIS_HORIZONTAL_SCROLL, scrollDx, discreteDx, stopX, time);
        axis(WL_POINTER_AXIS_VERTICAL_SCROLL, scrollDy, discreteDy, stopY, time);
        wl_signal_emit_mutable(&pointer.events.frame, &pointer);
    }
    scrollDx = scrollDy = 0;
    discreteDx = discreteDy = 0;
    stopX = stopY = false;
    // Reports the modifier state that this frame's keys led to back to the client.
    if (isKeyboard)
        eis_device_keyboard_send_xkb_modifiers(device, keyboard.modifiers.depressed, keyboard.modifiers.latched,
                                               keyboard.modifiers.locked, keyboard.modifiers.group);
}

void EisInput::Impl::Device::key(uint32_t code, bool pressed, uint32_t time) {
    if (!isKeyboard || code > kMaxKey) return;
    // A press is dropped when the code is already down or 32 are held, a release when the code is
    // not down. So a 33rd key is ignored in both directions, and presses and releases stay paired.
    if (pressed ? heldKeys.size() >= kMaxHeldKeys || heldKeys.contains(code) : !heldKeys.contains(code)) return;
    pressed ? (void)heldKeys.insert(code) : (void)heldKeys.erase(code);
    wlr_keyboard_key_event event{.time_msec = time,
                                 .keycode = code,
                                 .update_state = true,
                                 .state = pressed ? WL_KEYBOARD_KEY_STATE_PRESSED : WL_KEYBOARD_KEY_STATE_RELEASED};
    wlr_keyboard_notify_key(&keyboard, &event);
}

void EisInput::Impl::Device::button(uint32_t code, bool pressed, uint32_t time) {
    if (!isPointer || code < kFirstButton || code > kMaxKey) return;
    // The same pairing rule as for keys, with a limit of 16.
    if (pressed ? heldButtons.size() >= kMaxHeldButtons || heldButtons.contains(code) : !heldButtons.contains(code))
        return;
    pressed ? (void)heldButtons.insert(code) : (void)heldButtons.erase(code);
    wlr_pointer_button_event event{.pointer = &pointer,
                                   .time_msec = time,
                                   .button = code,
                                   .state =
                                       pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED};
    wlr_pointer_notify_button(&pointer, &event);
}

// Sets up the libeis context, the socket and the event source in turn. A failure leaves socketFd
// at -1 and the object usable but without clients; the destructor frees whatever was made.
void EisInput::Impl::initialize() {
    context = eis_new(this);
    if (!context) {
        kLog.error("failed to create input emulation backend: {}", strerror(ENOMEM));
        return;
    }
    if (const int error = eis_setup_backend_fd(context); error < 0) {
        kLog.error("failed to create input emulation backend: {}", strerror(-error));
        return;
    }
    // The callbacks read the members when they are called, so an authenticate function set after
    // construction still counts. Until one is set, and while the session is locked, the answer is
    // no.
    socket = std::make_unique<EisSocket>(
        host.eisEventLoop(), [this](int pid) { return !locked() && authenticate && authenticate(pid); },
        [this] { return eis_backend_fd_add_client(context); });
    socketFd = socket->fd();
    if (socketFd < 0) return;
    // The context's descriptor is what wakes the event loop; without this source no client event
    // would ever be handled, so a failure gives up the socket as well.
    eisSource = wl_event_loop_add_fd(host.eisEventLoop(), eis_get_fd(context), WL_EVENT_READABLE, onEvents, this);
    if (!eisSource) {
        socket.reset();
        socketFd = -1;
        kLog.error("failed to watch input emulation events");
    }
}

int EisInput::Impl::onEvents(int, uint32_t, void* data) {
    auto* self = static_cast<Impl*>(data);
    eis_dispatch(self->context);
    // One dispatch can queue several events, so the queue is drained until it returns null. Each
    // event is owned here and must be unreferenced.
    while (eis_event* event = eis_get_event(self->context)) {
        self->handleEvent(event);
        eis_event_unref(event);
    }
    return 0;
}

EisInput::Impl::Client* EisInput::Impl::findClient(uint64_t id) {
    for (const auto& client : clients)
        if (client->id == id) return client.get();
    return nullptr;
}

// Destroys the client with its devices and seat and disconnects it; the pointer is invalid
// afterwards.
void EisInput::Impl::removeClient(Client* client) {
    std::erase_if(clients, [client](const auto& entry) { return entry.get() == client; });
}

// Routes an event by type: first those of the client and its seat, then those of a device. The
// user data links libeis objects to the structs here, and a null one means the object is already
// gone.
void EisInput::Impl::handleEvent(eis_event* event) {
    eis_client* libeisClient = eis_event_get_client(event);
    if (!libeisClient) return;
    const eis_event_type type = eis_event_get_type(event);
    if (type == EIS_EVENT_CLIENT_CONNECT) {
        const char* name = eis_client_get_name(libeisClient);
        // Refused at once: clients that want to receive rather than send input, clients without a
        // name to show for the decision, and all clients while locked or while nobody can decide.
        if (locked() || !eis_client_is_sender(libeisClient) || !name || !*name || !authorize) {
            eis_client_disconnect(libeisClient);
            return;
        }
        auto client = std::make_unique<Client>();
        // Ids start at 1 and are not reused, so a late verdict can't hit a newer client.
        client->id = ++lastClientId;
        client->client = eis_client_ref(libeisClient);
        eis_client_set_user_data(libeisClient, client.get());
        const uint64_t id = client->id;
        // Listed before authorize is called, because that callback may answer right away through
        // authorizeClient, which looks the id up.
        clients.push_back(std::move(client));
        authorize(id, name);
        return;
    }
    auto* client = static_cast<Client*>(eis_client_get_user_data(libeisClient));
    if (!client) return;
    if (type == EIS_EVENT_CLIENT_DISCONNECT) {
        // Copied first, since removeClient frees the client.
        const uint64_t id = client->id;
        const bool wasAuthorized = client->authorized;
        removeClient(client);
        // Just for a client still waiting: its pending question no longer needs an answer.
        if (!wasAuthorized && authorizationCancelled) authorizationCancelled(id);
        return;
    }
    if (type == EIS_EVENT_SEAT_BIND) {
        // A bind replaces the earlier choice instead of adding to it, so a capability missing from
        // this event loses its device in the rebuild.
        client->capabilities = 0;
        for (eis_device_capability capability : kCapabilities)
            if (eis_event_seat_has_capability(event, capability)) client->capabilities |= capability;
        rebuild(*client, {.keyboard = true, .absolute = true, .pointer = true});
        return;
    }
    eis_device* libeisDevice = eis_event_get_device(event);
    auto* device = libeisDevice ? static_cast<Device*>(eis_device_get_user_data(libeisDevice)) : nullptr;
    if (!device) return;
    switch (type) {
    case EIS_EVENT_DEVICE_CLOSED:
        // Destroying the Device also releases what it held. The pointer is dead after this, hence
        // the return.
        std::erase_if(device->client->devices, [device](const auto& entry) { return entry.get() == device; });
        return;
    // Start and stop are handled before the lock and prompt checks, so the emulating state stays
    // right even while input is being dropped.
    case EIS_EVENT_DEVICE_STOP_EMULATING: device->release(); return;
    case EIS_EVENT_DEVICE_START_EMULATING:
        // Clears leftovers of an earlier run. It has to come before the assignment, because
        // release() sets emulating to false.
        device->release();
        device->emulating = true;
        return;
    default: break;
    }
    if (locked()) return;
    if (host.eisPromptShown()) {
        // While the prompt is up the client's input is dropped, its releases included, so held
        // keys are let go here. Keeping emulating lets the client go on after the prompt without a
        // new start.
        const bool emulating = device->emulating;
        device->release();
        device->emulating = emulating;
        return;
    }
    if (device->emulating) handleDeviceEvent(*device, event);
}

void EisInput::Impl::handleDeviceEvent(Device& device, eis_event* event) {
    const uint32_t time = nowMsec();
    switch (eis_event_get_type(event)) {
    case EIS_EVENT_FRAME: device.frame(); break;
    case EIS_EVENT_POINTER_MOTION: {
        double dx = eis_event_pointer_get_dx(event);
        double dy = eis_event_pointer_get_dy(event);
        if (!device.isPointer || !std::isfinite(dx) || !std::isfinite(dy)) break;
        // Relative motion arrives in X pixels and is scaled to the layout by the region under the
        // cursor: at scale 2, a dx of 10 moves the cursor by 5. Without Xwayland outputs it is
        // passed on unscaled.
        if (const XwaylandOutputs* outputs = host.eisXwaylandOutputs()) {
            wlr_cursor* cursor = host.eisCursor();
            wlr_output* output =
                cursor ? wlr_output_layout_output_at(host.eisOutputLayout(), cursor->x, cursor->y) : nullptr;
            const XwaylandRegion region =
                outputs->region(output, cursor ? int(cursor->x) : 0, cursor ? int(cursor->y) : 0);
            if (region.scale > 0) {
                dx /= region.scale;
                dy /= region.scale;
            }
        }
        wlr_pointer_motion_event motion{.pointer = &device.pointer,
                                        .time_msec = time,
                                        .delta_x = dx,
                                        .delta_y = dy,
                                        .unaccel_dx = dx,
                                        .unaccel_dy = dy};
        wl_signal_emit_mutable(&device.pointer.events.motion, &motion);
        break;
    }
    case EIS_EVENT_POINTER_MOTION_ABSOLUTE: {
        const double x = eis_event_pointer_get_absolute_x(event);
        const double y = eis_event_pointer_get_absolute_y(event);
        const wlr_box box = layoutBox(host.eisOutputLayout());
        const XwaylandOutputs* outputs = host.eisXwaylandOutputs();
        // Converting a double outside the range of int is undefined behaviour, and x and y are
        // cast just below. NaN and infinity fail here too.
        const auto inRange = [](double v) { return std::isfinite(v) && v >= double(INT_MIN) && v <= double(INT_MAX); };
        if (!device.isPointer || !inRange(x) || !inRange(y) || box.width <= 0 || box.height <= 0 || !outputs) break;
        const XwaylandRegion region = outputs->regionAtX(int(x), int(y));
        // Written as a negation so that a NaN scale is rejected as well as zero or a negative one.
        if (!(region.scale > 0)) break;
        // From X pixels to layout coordinates, then to a 0 to 1 fraction of the whole layout. With
        // xBox.x 3840, layoutBox.x 1920 and scale 2, x = 5760 gives 1920 / 2 + 1920 = 2880; in a
        // layout 3840 wide starting at 0 that is 0.75.
        const double lx = (x - region.xBox.x) / region.scale + region.layoutBox.x;
        const double ly = (y - region.xBox.y) / region.scale + region.layoutBox.y;
        wlr_pointer_motion_absolute_event motion{.pointer = &device.pointer,
                                                 .time_msec = time,
                                                 .x = (lx - box.x) / box.width,
                                                 .y = (ly - box.y) / box.height};
        wl_signal_emit_mutable(&device.pointer.events.motion_absolute, &motion);
        break;
    }
    case EIS_EVENT_BUTTON_BUTTON:
        device.button(eis_event_button_get_button(event), eis_event_button_get_is_press(event), time);
        break;
    case EIS_EVENT_SCROLL_DELTA: {
        const double sx = device.scrollDx + eis_event_scroll_get_dx(event);
        const double sy = device.scrollDy + eis_event_scroll_get_dy(event);
        // A sum that is NaN or infinite is discarded and the earlier one kept, so one bad event
        // can't spoil the frame.
        if (std::isfinite(sx)) device.scrollDx = sx;
        if (std::isfinite(sy)) device.scrollDy = sy;
        break;
    }
    case EIS_EVENT_SCROLL_STOP:
    case EIS_EVENT_SCROLL_CANCEL:
        // Once set, a stop stays until the frame, even if a later event in it stops just the other
        // axis.
        device.stopX = device.stopX || eis_event_scroll_get_stop_x(event);
        device.stopY = device.stopY || eis_event_scroll_get_stop_y(event);
        break;
    case EIS_EVENT_SCROLL_DISCRETE: {
        // Added in 64 bits and clamped, since signed 32-bit overflow is undefined: INT32_MAX plus
        // 120 stays INT32_MAX.
        const auto saturate = [](int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
        device.discreteDx = saturate(int64_t(device.discreteDx) + eis_event_scroll_get_discrete_dx(event));
        device.discreteDy = saturate(int64_t(device.discreteDy) + eis_event_scroll_get_discrete_dy(event));
        break;
    }
    case EIS_EVENT_KEYBOARD_KEY:
        device.key(eis_event_keyboard_get_key(event), eis_event_keyboard_get_key_is_press(event), time);
        break;
    default: break;
    }
}

// Destroys the chosen kinds, then makes those the client has bound. Other kinds keep running: with
// just absolute set, a held key on the keyboard stays down. Button and scroll are extras of a
// pointer, so binding them alone creates no device.
void EisInput::Impl::rebuild(Client& client, DeviceKinds kinds) {
    // Bound by position, so the names must follow the field order of DeviceKinds.
    const auto [keyboard, absolute, pointer] = kinds;
    std::erase_if(client.devices, [&](const auto& device) {
        return (keyboard && device->isKeyboard) || (absolute && device->isAbsolute) ||
               (pointer && device->isPointer && !device->isAbsolute);
    });
    if (pointer && client.bound(EIS_DEVICE_CAP_POINTER)) createDevice(client, EIS_DEVICE_CAP_POINTER);
    if (absolute && client.bound(EIS_DEVICE_CAP_POINTER_ABSOLUTE))
        createDevice(client, EIS_DEVICE_CAP_POINTER_ABSOLUTE);
    if (keyboard && client.bound(EIS_DEVICE_CAP_KEYBOARD)) createDevice(client, EIS_DEVICE_CAP_KEYBOARD);
}

bool EisInput::Impl::setUpKeyboard(Device& device) {
    eis_device_configure_name(device.device, "Brivel keyboard");
    wlr_keyboard_init(&device.keyboard, &kKeyboardImpl, "Brivel emulated keyboard");
    // Set right after the init, so that the destructor finishes the keyboard even when a later
    // step fails.
    device.isKeyboard = true;
    wlr_keyboard* source = host.eisSourceKeyboard();
    // The source keyboard's keymap comes first, together with its locks and layout group, so Caps
    // Lock or a second layout is in effect from the start. The configured keymap is the fallback.
    if (source && source->keymap) {
        wlr_keyboard_set_keymap(&device.keyboard, source->keymap);
        wlr_keyboard_notify_modifiers(&device.keyboard, 0, 0, source->modifiers.locked, source->modifiers.group);
    } else if (xkb_keymap* keymap = host.eisConfiguredKeymap()) {
        wlr_keyboard_set_keymap(&device.keyboard, keymap);
        // The reference from the host is given back here; the keyboard took its own when the
        // keymap was set.
        xkb_keymap_unref(keymap);
    }
    if (!device.keyboard.keymap) {
        kLog.error("failed to configure input emulation keyboard");
        return false;
    }
    eis_keymap* keymap = eis_device_new_keymap(device.device, EIS_KEYMAP_TYPE_XKB, device.keyboard.keymap_fd,
                                               device.keyboard.keymap_size);
    if (!keymap) {
        kLog.error("failed to configure input emulation keyboard");
        return false;
    }
    eis_keymap_add(keymap);
    eis_keymap_unref(keymap);
    // Last, so that the host never gets a keyboard without a keymap.
    host.eisAddKeyboard(&device.keyboard.base);
    return true;
}

bool EisInput::Impl::setUpPointer(Client& client, Device& device, eis_device_capability capability) {
    device.isAbsolute = capability == EIS_DEVICE_CAP_POINTER_ABSOLUTE;
    eis_device_configure_name(device.device, device.isAbsolute ? "Brivel absolute pointer" : "Brivel pointer");
    // Buttons and scroll ride on each pointer device, relative or absolute, if the client bound
    // them.
    if (client.bound(EIS_DEVICE_CAP_BUTTON)) eis_device_configure_capability(device.device, EIS_DEVICE_CAP_BUTTON);
    if (client.bound(EIS_DEVICE_CAP_SCROLL)) eis_device_configure_capability(device.device, EIS_DEVICE_CAP_SCROLL);
    if (device.isAbsolute) {
        wlr_output_layout* layout = host.eisOutputLayout();
        const wlr_box bounds = layoutBox(layout);
        // Without a layout area there is nothing to point at, so no absolute device is made. A
        // later updateOutputs tries again.
        if (bounds.width < 1 || bounds.height < 1) return false;
        wlr_output_layout_output* entry;
        wl_list_for_each(entry, &layout->outputs, link) {
            const XwaylandOutputs* outputs = host.eisXwaylandOutputs();
            if (!outputs) break;
            wlr_box box{};
            wlr_output_layout_get_box(layout, entry->output, &box);
            if (!entry->output->enabled || box.width <= 0 || box.height <= 0) continue;
            // Regions are given in X coordinates, the same space in which handleDeviceEvent looks
            // up absolute positions through regionAtX.
            const XwaylandRegion region = outputs->region(entry->output, box.x, box.y);
            eis_region* added = eis_device_new_region(device.device);
            // Without all its regions the pointer would send positions to the wrong places.
            if (!added) {
                kLog.error("failed to configure input emulation pointer");
                return false;
            }
            eis_region_set_offset(added, uint32_t(region.xBox.x), uint32_t(region.xBox.y));
            eis_region_set_size(added, uint32_t(region.xBox.width), uint32_t(region.xBox.height));
            eis_region_set_physical_scale(added, 1.0);
            eis_region_set_mapping_id(added, entry->output->name);
            eis_region_add(added);
            eis_region_unref(added);
        }
    }
    wlr_pointer_init(&device.pointer, &kPointerImpl, "Brivel emulated pointer");
    // Set after the init and not before: on the failures above the destructor must not finish a
    // pointer that was never initialised.
    device.isPointer = true;
    host.eisAddPointer(&device.pointer.base);
    return true;
}

// Needs a client with a seat. The libeis device is fully configured before it is added, because
// its name, capabilities, keymap and regions are fixed once the client hears of it.
void EisInput::Impl::createDevice(Client& client, eis_device_capability capability) {
    eis_device* libeisDevice = eis_seat_new_device(client.seat);
    if (!libeisDevice) {
        kLog.error("failed to create input emulation device");
        return;
    }
    auto device = std::make_unique<Device>();
    device->impl = this;
    device->client = &client;
    device->device = libeisDevice;
    eis_device_set_user_data(device->device, device.get());
    eis_device_configure_type(device->device, EIS_DEVICE_TYPE_VIRTUAL);
    eis_device_configure_capability(device->device, capability);
    const bool ready =
        capability == EIS_DEVICE_CAP_KEYBOARD ? setUpKeyboard(*device) : setUpPointer(client, *device, capability);
    // Dropping the unique_ptr cleans up the half-made device; added is still false, so it is not
    // removed from a client that never saw it.
    if (!ready) return;
    eis_device_add(device->device);
    device->added = true;
    // A new libeis device starts paused, and the client may not send through it until it is
    // resumed.
    eis_device_resume(device->device);
    client.devices.push_back(std::move(device));
}

// Queues at most one callback, so a burst of config and output changes leads to a single rebuild
// once the loop is idle.
void EisInput::Impl::scheduleUpdate() {
    if (updateSource || tearingDown) return;
    updateSource = wl_event_loop_add_idle(host.eisEventLoop(), onUpdate, this);
}

void EisInput::Impl::onUpdate(void* data) {
    auto* self = static_cast<Impl*>(data);
    // The flags and the source are reset before the rebuild, so a change reported during it queues
    // a new update instead of being lost.
    const bool keyboards = std::exchange(self->keyboardsDirty, false);
    const bool outputs = std::exchange(self->outputsDirty, false);
    // An idle source is freed by the event loop after it runs, so the pointer must be forgotten or
    // the destructor would remove it a second time.
    self->updateSource = nullptr;
    const DeviceKinds stale{.keyboard = keyboards, .absolute = outputs, .pointer = false};
    for (const auto& client : self->clients)
        if (client->authorized && client->seat) self->rebuild(*client, stale);
}

EisInput::EisInput(EisHost& host) : impl_(std::make_unique<Impl>(host)) {
    impl_->owner = this;
    impl_->initialize();
}

EisInput::~EisInput() {
    // The order matters: silence the releases, stop the callbacks, then drop the clients and the
    // socket while the context they use still exists.
    impl_->tearingDown = true;
    if (impl_->eisSource) wl_event_source_remove(impl_->eisSource);
    if (impl_->updateSource) wl_event_source_remove(impl_->updateSource);
    impl_->clients.clear();
    impl_->socket.reset();
    if (impl_->context) eis_unref(impl_->context);
}

int EisInput::socketFd() const { return impl_->socketFd; }

bool EisInput::ownsDevice(const wlr_input_device* device) {
    if (!device) return false;
    // The type has to be checked first, because the conversion is valid just for a device of that
    // type.
    if (device->type == WLR_INPUT_DEVICE_KEYBOARD)
        return wlr_keyboard_from_input_device(const_cast<wlr_input_device*>(device))->impl == &kKeyboardImpl;
    if (device->type == WLR_INPUT_DEVICE_POINTER)
        return wlr_pointer_from_input_device(const_cast<wlr_input_device*>(device))->impl == &kPointerImpl;
    return false;
}

void EisInput::setAuthenticate(std::function<bool(int)> authenticate) { impl_->authenticate = std::move(authenticate); }

void EisInput::setAuthorize(std::function<void(uint64_t, std::string_view)> authorize) {
    impl_->authorize = std::move(authorize);
}

void EisInput::setAuthorizationCancelled(std::function<void(uint64_t)> cancelled) {
    impl_->authorizationCancelled = std::move(cancelled);
}

// Gives the verdict on a waiting client. An unknown id is ignored, as the client may have left
// meanwhile, and so is a second verdict: refusing an already allowed client does not remove it.
void EisInput::authorizeClient(uint64_t id, bool allow) {
    Impl::Client* client = impl_->findClient(id);
    if (!client || client->authorized) return;
    // An approval that arrives while the session is locked counts as a refusal.
    if (!allow || impl_->locked()) {
        impl_->removeClient(client);
        return;
    }
    // Accepts the connection, which libeis requires before a seat can be made for the client.
    eis_client_connect(client->client);
    client->seat = eis_client_new_seat(client->client, "Brivel desktop");
    // A client without a seat could never send anything: it is let go.
    if (!client->seat) {
        kLog.error("failed to create input emulation seat");
        impl_->removeClient(client);
        return;
    }
    client->authorized = true;
    eis_seat_set_user_data(client->seat, client);
    // The capabilities must be configured before the seat is added, since that is when the client
    // learns what it may bind.
    for (eis_device_capability capability : kCapabilities) eis_seat_configure_capability(client->seat, capability);
    eis_seat_add(client->seat);
}

// Acts when the state changes, and mostly on locking: waiting clients are dropped, allowed ones
// stay connected with nothing held down. Unlocking just lets their events through again.
void EisInput::setSessionLocked(bool locked) {
    if (locked == impl_->sessionLocked) return;
    impl_->sessionLocked = locked;
    if (!locked) return;
    // The ids are collected and reported after the erase, so the callback never runs while the
    // list is being changed.
    std::vector<uint64_t> dropped;
    std::erase_if(impl_->clients, [&](const auto& client) {
        if (client->authorized) return false;
        dropped.push_back(client->id);
        return true;
    });
    for (uint64_t id : dropped)
        if (impl_->authorizationCancelled) impl_->authorizationCancelled(id);
    for (const auto& client : impl_->clients) {
        for (const auto& device : client->devices) {
            // Kept across release(), so a client that was emulating can go on after the unlock
            // without a new start.
            const bool emulating = device->emulating;
            device->release();
            device->emulating = emulating;
        }
    }
}

void EisInput::applyConfig() {
    impl_->keyboardsDirty = true;
    impl_->scheduleUpdate();
}

void EisInput::updateOutputs() {
    impl_->outputsDirty = true;
    impl_->scheduleUpdate();
}

// Brings the emulated keyboards in line with a new modifier state. Locks and group are taken over,
// so Caps Lock pressed elsewhere counts here too, while depressed and latched stay the keyboard's
// own, as they follow from its held keys.
void EisInput::updateModifiers(const wlr_keyboard_modifiers& m) {
    if (impl_->locked()) return;
    for (const auto& client : impl_->clients) {
        for (const auto& device : client->devices) {
            if (!device->isKeyboard) continue;
            wlr_keyboard& keyboard = device->keyboard;
            // Skipped when nothing differs, so an unchanged state raises no modifier event.
            if (keyboard.modifiers.locked != m.locked || keyboard.modifiers.group != m.group)
                wlr_keyboard_notify_modifiers(&keyboard, keyboard.modifiers.depressed, keyboard.modifiers.latched,
                                              m.locked, m.group);
            // The client itself is told the full state passed in, depressed and latched included.
            eis_device_keyboard_send_xkb_modifiers(device->device, m.depressed, m.latched, m.locked, m.group);
        }
    }
}

} // namespace halvoren
