// Input devices as the backend and clients announce them: keyboards become
// Keyboard objects, pointers are attached to the cursor, virtual keyboards
// wait for their keymap; activity is reported to the idle notifier.

#include <algorithm>

#include "server/scene.hpp"

extern "C" {
#include <wlr/backend.h>
#include <wlr/types/wlr_idle_notify_v1.h>
#include <wlr/types/wlr_input_device.h>
#include <wlr/types/wlr_keyboard.h>
#include <wlr/types/wlr_seat.h>
#include <wlr/types/wlr_tablet_v2.h>
#include <wlr/types/wlr_virtual_keyboard_v1.h>
#include <wlr/types/wlr_virtual_pointer_v1.h>
}

#include "app/logger.hpp"
#include "eis/eis.hpp"
#include "eis/input_capture.hpp"
#include "input/cursor.hpp"
#include "input/device_settings.hpp"
#include "input/gestures.hpp"
#include "input/input_method_relay.hpp"
#include "input/keyboard.hpp"
#include "input/keyboard_leds.hpp"
#include "input/seat.hpp"
#include "server/input_devices.hpp"
#include "server/server.hpp"
#include "server/touch_tablet_devices.hpp"
#include "view/view.hpp"

namespace halvoren {
namespace {

// Turns announced devices into records that the server owns and routes activity to the idle
// notifier. Backend devices are sorted by type, while virtual keyboards and pointers come in
// through signals of their own. Records for pointers hold a destroy listener that erases them from
// their list, so a record lives as long as its device or until teardown. The keyboard and touch
// lists also decide what the seat advertises, so capabilities are recomputed after they change.
constexpr Logger kLog{"server"};

} // namespace

// Builds the input objects and only then connects the device signals, because the handlers use the
// cursor and the seat without checking for null. A device announced earlier would reach
// addPointer() with no cursor to attach to.
void Server::createInputObjects() {
    cursor = std::make_unique<Cursor>(*this);
    seat = std::make_unique<Seat>(*this);
    // The pointer is there before any pointing device: clients may ask for
    // it at once.
    updateSeatCapabilities();
    // After the seat: toolkits ask for the tablet seat of the seats they
    // know when they bind the tablet manager.
    tabletManager = wlr_tablet_v2_create(display);
    gestures = std::make_unique<Gestures>(*this);
    inputMethodRelay = std::make_unique<InputMethodRelay>(*this);
    // The predicate runs later, whenever the LEDs code asks, so it looks at the relay afresh. It
    // is false for keyboards the relay owns and true for all keyboards while there is no relay.
    keyboardLeds = std::make_unique<KeyboardLeds>(wl_display_get_event_loop(display), [this](wlr_keyboard* keyboard) {
        return !inputMethodRelay || !inputMethodRelay->ownsKeyboard(keyboard);
    });
    connectShortcutsInhibitors();
    // The pads follow the keyboard first, then the layer surfaces.
    padFocusListener_.notify = onPadKeyboardFocusChange;
    // Listeners of a Wayland signal run in the order they were added, so swapping these two
    // registrations would also swap who reacts to a focus change first.
    wl_signal_add(&seat->wlrSeat->keyboard_state.events.focus_change, &padFocusListener_);
    layerKeyboardFocusListener_.notify = onLayerKeyboardFocusChange;
    wl_signal_add(&seat->wlrSeat->keyboard_state.events.focus_change, &layerKeyboardFocusListener_);
    newInputListener_.notify = onNewInput;
    wl_signal_add(&backend->events.new_input, &newInputListener_);
    // The manager is missing where its keymaps could not be checked.
    if (virtualKeyboardManager) {
        newVirtualKeyboardListener_.notify = onNewVirtualKeyboard;
        wl_signal_add(&virtualKeyboardManager->events.new_virtual_keyboard, &newVirtualKeyboardListener_);
    }
    newVirtualPointerListener_.notify = onNewVirtualPointer;
    wl_signal_add(&virtualPointerManager->events.new_virtual_pointer, &newVirtualPointerListener_);
}

// The keyboards, then every other device record; virtual pointers go with
// their clients.
void Server::destroyInputDevices() {
    // A tap in progress remembers which keyboard it was pressed on, so it is dropped before the
    // keyboards go.
    modifierTap.cancel();
    keyboards.clear();
    // Both point into the keyboards list without owning anything and would dangle after the clear.
    layoutSource = lastKeyboardSource = nullptr;
    shortcutsInhibitors.clear();
    manualShortcutsInhibit.clear();
    layoutMemory.clear();
    pointers.clear();
    touchDevices.clear();
    tabletPads.clear();
    tablets.clear();
    switches.clear();
}

void Server::onNewInput(wl_listener* listener, void* data) {
    Server* self = wl_container_of(listener, self, newInputListener_);
    self->handleNewInput(static_cast<wlr_input_device*>(data));
}

void Server::handleNewInput(wlr_input_device* device) {
    switch (device->type) {
    case WLR_INPUT_DEVICE_KEYBOARD: addKeyboard(device); break;
    case WLR_INPUT_DEVICE_POINTER: addPointer(device); break;
    case WLR_INPUT_DEVICE_SWITCH: addSwitch(device); break;
    case WLR_INPUT_DEVICE_TOUCH: addTouch(device); break;
    case WLR_INPUT_DEVICE_TABLET: addTablet(device); break;
    case WLR_INPUT_DEVICE_TABLET_PAD: addTabletPad(device); break;
    default: break;
    }
    // Runs for each announced device, including types the switch ignores; the result depends on
    // the lists and not on this device.
    updateSeatCapabilities();
}

// Keeps a record for a backend pointer until the device is destroyed. The record is heap
// allocated, so the address of its listener stays fixed when the vector grows or the unique_ptr
// moves.
void Server::addPointer(wlr_input_device* device) {
    auto record = std::make_unique<PointerDevice>();
    record->server = this;
    record->device = device;
    record->destroy.notify = [](wl_listener* listener, void*) {
        PointerDevice* self = wl_container_of(listener, self, destroy);
        // The listener is linked into the device's signal, so it must be unlinked before the erase
        // below frees the memory it sits in.
        removeListener(self->destroy);
        Server* server = self->server;
        // The capture drops its reference to the device first. A capture that holds the pointer is
        // then suspended, whichever pointer was unplugged.
        if (server->inputCapture) {
            server->inputCapture->forgetAbsoluteDevice(self->device);
            if (server->inputCapture->capabilities() & kCapturePointer) server->inputCapture->suspend();
        }
        std::erase_if(server->pointers, [self](const auto& entry) { return entry.get() == self; });
    };
    wl_signal_add(&device->events.destroy, &record->destroy);
    applyPointerConfig(device);
    cursor->attachInputDevice(device);
    pointers.push_back(std::move(record));
}

void Server::onNewVirtualKeyboard(wl_listener* listener, void* data) {
    Server* self = wl_container_of(listener, self, newVirtualKeyboardListener_);
    self->handleNewVirtualKeyboard(data);
}

// A virtual keyboard is created before its client sends a keymap. One that already has a keymap is
// added right away; otherwise a pending record waits for the first keymap or for the keyboard's
// destruction, whichever comes first.
void Server::handleNewVirtualKeyboard(void* data) {
    auto* keyboard = static_cast<wlr_virtual_keyboard_v1*>(data);
    if (keyboard->keyboard.keymap) {
        addKeyboard(&keyboard->keyboard.base);
        updateSeatCapabilities();
        return;
    }
    auto* pending = new PendingVirtualKeyboard;
    pending->server = this;
    pending->keyboard = keyboard;
    pending->keymap.notify = [](wl_listener* listener, void*) {
        PendingVirtualKeyboard* self = wl_container_of(listener, self, keymap);
        // A keymap signal that leaves no keymap set keeps the record waiting.
        if (!self->keyboard->keyboard.keymap) return;
        // Server and device are read out before release(), so nothing after it touches the pending
        // record.
        Server* server = self->server;
        wlr_input_device* device = &self->keyboard->keyboard.base;
        self->release();
        server->addKeyboard(device);
        server->updateSeatCapabilities();
    };
    wl_signal_add(&keyboard->keyboard.events.keymap, &pending->keymap);
    pending->destroy.notify = [](wl_listener* listener, void*) {
        PendingVirtualKeyboard* self = wl_container_of(listener, self, destroy);
        self->release();
    };
    wl_signal_add(&keyboard->keyboard.base.events.destroy, &pending->destroy);
}

void Server::onNewVirtualPointer(wl_listener* listener, void* data) {
    Server* self = wl_container_of(listener, self, newVirtualPointerListener_);
    self->handleNewVirtualPointer(data);
}

// Virtual pointers get a list of their own instead of joining pointers. Membership in that list is
// how physicalInputDevice() tells them from real ones, so the record has to exist for as long as
// the device does.
void Server::handleNewVirtualPointer(void* data) {
    auto* event = static_cast<wlr_virtual_pointer_v1_new_pointer_event*>(data);
    auto record = std::make_unique<VirtualPointerDevice>();
    record->server = this;
    record->pointer = event->new_pointer;
    record->destroy.notify = [](wl_listener* listener, void*) {
        VirtualPointerDevice* self = wl_container_of(listener, self, destroy);
        removeListener(self->destroy);
        std::erase_if(self->server->virtualPointers, [self](const auto& entry) { return entry.get() == self; });
    };
    wl_signal_add(&event->new_pointer->pointer.base.events.destroy, &record->destroy);
    cursor->attachInputDevice(&event->new_pointer->pointer.base);
    virtualPointers.push_back(std::move(record));
}

// True for a device that is neither null, nor owned by the EIS side, nor listed as a virtual
// pointer. Events without a device therefore count as not physical, and the input capture code
// will not feed them to a capture.
bool Server::physicalInputDevice(const wlr_input_device* device) const {
    if (!device || EisInput::ownsDevice(device)) return false;
    return std::ranges::none_of(virtualPointers,
                                [device](const auto& entry) { return &entry->pointer->pointer.base == device; });
}

// Only keyboards and touch are passed on, as the pointer does not depend on devices. Does nothing
// until the seat exists, and counts virtual keyboards like real ones.
void Server::updateSeatCapabilities() {
    if (seat) seat->updateCapabilities(!keyboards.empty(), !touchDevices.empty());
}

void Server::notifyIdleActivity() {
    if (idleNotifier && seat) wlr_idle_notifier_v1_notify_activity(idleNotifier, seat->wlrSeat);
}

// Wakes outputs as well as resetting the idle timers. Events taken by a capture call
// notifyIdleActivity() directly and so leave the outputs alone.
void Server::notifyInputActivity() {
    wakeDpmsOutputs();
    notifyIdleActivity();
}

} // namespace halvoren
