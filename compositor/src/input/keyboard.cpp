// A keyboard device: construction and configuration, the key path and the
// modifier path.

#include "input/keyboard.hpp"

#include <algorithm>
#include <span>

#include "server/scene.hpp"

#include "input/wlr_input_method.hpp"

#include <libinput.h>
#include <xkbcommon/xkbcommon-keysyms.h>

extern "C" {
#include <wlr/backend/libinput.h>
#include <wlr/interfaces/wlr_keyboard.h>
#include <wlr/types/wlr_keyboard.h>
#include <wlr/types/wlr_seat.h>
#include <wlr/types/wlr_virtual_keyboard_v1.h>
#include <wlr/util/log.h>
}

#include "app/logger.hpp"
#include "eis/eis.hpp"
#include "eis/input_capture.hpp"
#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "input/input_method_relay.hpp"
#include "input/keyboard_state.hpp"
#include "input/seat.hpp"
#include "input/xkb_names.hpp"
#include "keybinds/binding_match.hpp"
#include "overview/overview.hpp"
#include "server/server.hpp"
#include "view/view.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"keyboard"};

bool isModifierKeysym(xkb_keysym_t keysym) { return keysym >= 0xFFE1 && keysym <= 0xFFEE; }

// Ctrl+Alt+Escape ends a capture, and so does a terminal switch (which the
// check itself carries out).
bool endsCapture(Server& server, std::span<const uint32_t> keysyms, uint32_t modifiers) {
    constexpr uint32_t kStop = WLR_MODIFIER_CTRL | WLR_MODIFIER_ALT;
    if ((modifiers & kStop) == kStop && std::ranges::find(keysyms, uint32_t(XKB_KEY_Escape)) != keysyms.end())
        return true;
    bool terminal = false;
    for (uint32_t keysym : keysyms) terminal = server.handleVtSwitch(keysym, modifiers) || terminal;
    return terminal;
}

} // namespace

Keyboard::Keyboard(Server& server, wlr_input_device* device)
    : server(server), wlrKeyboard(wlr_keyboard_from_input_device(device)) {
    synthetic = wlr_input_device_get_virtual_keyboard(device) != nullptr || EisInput::ownsDevice(device);
    deviceName = device->name ? device->name : "";
    if (synthetic && server.inputMethodRelay) server.inputMethodRelay->canonicalizeOwnedKeyboardKeymap(wlrKeyboard);
    applyConfig();
    modifiersListener_.connect<&Keyboard::handleModifiers>(&wlrKeyboard->events.modifiers, this);
    keyListener_.connect<&Keyboard::handleKey>(&wlrKeyboard->events.key, this);
    destroyListener_.connect<&Keyboard::handleDestroy>(&device->events.destroy, this);
}

Keyboard::~Keyboard() {
    if (repeatTimer) wl_event_source_remove(repeatTimer);
    repeatTimer = nullptr;
}

void Keyboard::applyConfig() {
    cancelRepeat();
    if (synthetic) return;
    const Config::Input& input = config().input;
    const Config::Input::Device* device = input.findDevice(deviceName);
    const bool enabled = device && device->enabled ? *device->enabled : true;

    wlr_input_device* base = &wlrKeyboard->base;
    if (wlr_input_device_is_libinput(base)) {
        if (libinput_device* handle = wlr_libinput_get_device_handle(base);
            handle && !libinput_device_has_capability(handle, LIBINPUT_DEVICE_CAP_POINTER) &&
            !libinput_device_has_capability(handle, LIBINPUT_DEVICE_CAP_TOUCH) &&
            !libinput_device_has_capability(handle, LIBINPUT_DEVICE_CAP_TABLET_TOOL) &&
            !libinput_device_has_capability(handle, LIBINPUT_DEVICE_CAP_TABLET_PAD)) {
            if (libinput_device_config_send_events_get_modes(handle) & LIBINPUT_CONFIG_SEND_EVENTS_DISABLED)
                libinput_device_config_send_events_set_mode(handle, enabled ? LIBINPUT_CONFIG_SEND_EVENTS_ENABLED
                                                                            : LIBINPUT_CONFIG_SEND_EVENTS_DISABLED);
            else if (!enabled)
                kLog.warn("input: '{}' cannot be disabled", deviceName);
        }
    }

    const XkbNames names = resolveXkbNames(input.keyboard, device, server.systemXkbNames);
    const int rate = device && device->repeatRate ? *device->repeatRate : input.keyboard.repeatRate;
    const int delay = device && device->repeatDelay ? *device->repeatDelay : input.keyboard.repeatDelay;

    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap = context ? keymapFromNames(context, names) : nullptr;
    if (!keymap) {
        wlr_log(WLR_ERROR, "failed to create keyboard keymap");
    } else {
        applyingState = true;
        const bool applied = setKeyboardKeymapPreservingState(wlrKeyboard, keymap);
        applyingState = false;
        if (!applied) wlr_log(WLR_ERROR, "failed to apply keyboard keymap");
    }
    if (keymap) xkb_keymap_unref(keymap);
    if (context) xkb_context_unref(context);
    wlr_keyboard_set_repeat_info(wlrKeyboard, rate, delay);
    lastLayout = wlrKeyboard->xkb_state ? xkb_state_serialize_layout(wlrKeyboard->xkb_state, XKB_STATE_LAYOUT_EFFECTIVE)
                                        : 0xFFFFFFFF;
}

// Key path -------------------------------------------------------------------

// One key event with what the key path decides by: its keysyms, the raw
// shortcut keysym and the modifiers held.
struct Keyboard::KeyEvent {
    uint32_t time = 0;
    uint32_t keycode = 0;
    uint32_t state = 0;
    bool pressed = false;
    std::span<const uint32_t> keysyms;
    uint32_t rawKeysym = 0;
    bool modifierKey = false;
    uint32_t modifiers = 0;
};

// The order is the policy: programs that type do not type into a capture
// nor answer a consent question; an active capture takes what it captures;
// then a release, any other state, and a press, which may answer an open
// question, run a binding, switch terminals or steer the overview before
// it reaches the client.
void Keyboard::handleKey(void* data) {
    auto* event = static_cast<wlr_keyboard_key_event*>(data);
    const bool pressed = event->state == WL_KEYBOARD_KEY_STATE_PRESSED;
    InputCapture* capture = server.inputCapture.get();
    const bool keyboardCaptured = capture && (capture->capabilities() & kCaptureKeyboard);
    // Programs that type do not type into a capture.
    if (synthetic && keyboardCaptured) {
        swallowKey(event->keycode, pressed);
        return;
    }
    server.rememberKeyboardInputSource(*this);
    if (pressed)
        server.notifyInputActivity();
    else
        server.notifyIdleActivity();

    const KeyEvent key = describeKey(*event);
    // Nor do they answer a question about who may drive or take the input.
    if (synthetic && server.consentQuestionShown()) {
        swallowKey(key.keycode, key.pressed);
        return;
    }
    if (capture && capture->active() && offerKeyToCapture(*capture, keyboardCaptured, key)) return;

    if (key.state == WL_KEYBOARD_KEY_STATE_RELEASED) {
        handleKeyRelease(key);
        return;
    }
    if (!key.pressed) {
        deliver(key.time, key.keycode, key.state);
        return;
    }
    handleKeyPress(key);
}

// A swallowed press takes its release along.
void Keyboard::swallowKey(uint32_t keycode, bool pressed) {
    if (pressed)
        consumedKeycodes.insert(keycode);
    else
        consumedKeycodes.erase(keycode);
}

Keyboard::KeyEvent Keyboard::describeKey(const wlr_keyboard_key_event& event) const {
    KeyEvent key;
    key.time = event.time_msec;
    key.keycode = event.keycode;
    key.state = event.state;
    key.pressed = event.state == WL_KEYBOARD_KEY_STATE_PRESSED;
    const xkb_keysym_t* keysyms = nullptr;
    int count = 0;
    if (wlrKeyboard->xkb_state) {
        count = xkb_state_key_get_syms(wlrKeyboard->xkb_state, event.keycode + 8, &keysyms);
        const xkb_layout_index_t layout = xkb_state_key_get_layout(wlrKeyboard->xkb_state, event.keycode + 8);
        key.rawKeysym = rawShortcutKeysym(wlrKeyboard->keymap, event.keycode + 8, layout);
    }
    key.keysyms = std::span<const uint32_t>(keysyms, size_t(count));
    key.modifierKey = count > 0 && isModifierKeysym(keysyms[0]);
    key.modifiers = server.keyboardModifiers(true);
    return key;
}

// An active capture: Ctrl+Alt+Escape or a terminal switch suspends it, and
// a keyboard it captures types into it. True when the key went no further.
bool Keyboard::offerKeyToCapture(InputCapture& capture, bool keyboardCaptured, const KeyEvent& key) {
    cancelRepeat();
    if (!synthetic && key.pressed && endsCapture(server, key.keysyms, key.modifiers)) {
        capture.suspend();
        consumedKeycodes.insert(key.keycode);
        return true;
    }
    // Without a capture possible any more, the compositor takes the key.
    if (!synthetic && keyboardCaptured && capture.captureKey(wlrKeyboard, key.keycode, key.pressed)) {
        swallowKey(key.keycode, key.pressed);
        return true;
    }
    return false;
}

void Keyboard::handleKeyRelease(const KeyEvent& key) {
    if (repeatArmed && repeatKeycode == key.keycode) cancelRepeat();
    std::optional<Keybind> tap = server.releaseModifierTap(this, key.keycode);
    if (consumedKeycodes.erase(key.keycode) == 0) deliver(key.time, key.keycode, key.state);
    // The tap's action runs after its release was delivered or swallowed.
    if (tap) server.executeAction(*tap, nullptr, nullptr);
}

void Keyboard::handleKeyPress(const KeyEvent& key) {
    if (!key.modifierKey && !key.keysyms.empty() && server.cursor) server.cursor->noteTyping();
    if (!server.inputMethodRelay || !server.inputMethodRelay->ownsKeyboard(wlrKeyboard))
        server.armModifierTap(this, key.keycode, key.keysyms, key.modifiers);
    cancelRepeat();
    bool terminal = false;
    for (uint32_t keysym : key.keysyms) terminal = server.handleVtSwitch(keysym, key.modifiers) || terminal;
    // An open question takes the next key that is not a modifier.
    if (server.quitConfirmShown() && !key.modifierKey) {
        answerQuestion(key, terminal);
        return;
    }
    if (runBinding(key, terminal)) return;
    if (terminal) {
        dismissCheatsheet(key, KeybindAction::None);
        consumedKeycodes.insert(key.keycode);
        server.forgetConsumedKeycodes();
        return;
    }
    // Letters, Return, Escape and the arrows that no binding took steer the open overview.
    if (server.offerOverviewKeys(key.keysyms, key.modifiers)) {
        dismissCheatsheet(key, KeybindAction::None);
        consumedKeycodes.insert(key.keycode);
        return;
    }
    dismissCheatsheet(key, KeybindAction::None);
    deliver(key.time, key.keycode, key.state);
}

// The cheatsheet stays up for modifiers and its own actions only; this
// runs after the bound action.
void Keyboard::dismissCheatsheet(const KeyEvent& key, KeybindAction ran) {
    if (!key.modifierKey) server.dismissCheatsheetAfter(ran);
}

// The answering key never reaches a client.
void Keyboard::answerQuestion(const KeyEvent& key, bool terminal) {
    server.answerConfirmation(key.keysyms, key.rawKeysym, key.modifiers, synthetic);
    dismissCheatsheet(key, KeybindAction::None);
    consumedKeycodes.insert(key.keycode);
    if (terminal) server.forgetConsumedKeycodes();
}

// The first keysym with a binding runs it; true when one did.
bool Keyboard::runBinding(const KeyEvent& key, bool terminal) {
    for (uint32_t keysym : key.keysyms) {
        // Consumed while the action runs: a keyboard enter made by the
        // action leaves the key out of the pressed keys it reports.
        consumedKeycodes.insert(key.keycode);
        if (std::optional<Keybind> binding = server.handleKeybind(keysym, key.rawKeysym, key.modifiers)) {
            armRepeat(*binding, key.keycode);
            dismissCheatsheet(key, binding->action);
            consumedKeycodes.insert(key.keycode);
            if (terminal) server.forgetConsumedKeycodes();
            return true;
        }
        consumedKeycodes.erase(key.keycode);
    }
    return false;
}

void Keyboard::prepareInputCapture(bool captureEnded) {
    cancelRepeat();
    std::span<const uint32_t> held(wlrKeyboard->keycodes, wlrKeyboard->num_keycodes);
    if (captureEnded) {
        // Keys pressed into the capture are released into nothing.
        consumedKeycodes.insert(held.begin(), held.end());
        return;
    }
    wlr_input_method_keyboard_grab_v2* grab = activeInputMethodGrab();
    if (!grab) return;
    wlr_input_method_keyboard_grab_v2_set_keyboard(grab, wlrKeyboard);
    for (uint32_t keycode : held)
        if (!consumedKeycodes.contains(keycode))
            wlr_input_method_keyboard_grab_v2_send_key(grab, 0, keycode, WL_KEYBOARD_KEY_STATE_RELEASED);
    wlr_keyboard_modifiers none{};
    wlr_input_method_keyboard_grab_v2_send_modifiers(grab, &none);
}

wlr_input_method_keyboard_grab_v2* Keyboard::activeInputMethodGrab() const {
    if (server.locked || !server.inputMethodRelay) return nullptr;
    return server.inputMethodRelay->grabForKeyboard(wlrKeyboard);
}

// A delivered key leaves at once: the connection would otherwise be written
// only when the loop turn ends, after a frame built in the same turn.
void Keyboard::deliver(uint32_t time, uint32_t keycode, uint32_t state) {
    if (wlr_input_method_keyboard_grab_v2* grab = activeInputMethodGrab()) {
        wlr_input_method_keyboard_grab_v2_set_keyboard(grab, wlrKeyboard);
        wlr_input_method_keyboard_grab_v2_send_key(grab, time, keycode, state);
        wl_client_flush(wl_resource_get_client(grab->resource));
        return;
    }
    // The open overview keeps unfocused keys from every client.
    if (server.overview && server.overview->isOpen() && !server.seatFocusedSurface()) return;
    server.confineInputToLock();
    wlr_seat* seat = server.seat->wlrSeat;
    wlr_seat_set_keyboard(seat, wlrKeyboard);
    wlr_seat_keyboard_notify_key(seat, time, keycode, state);
    if (wlr_seat_client* focused = seat->keyboard_state.focused_client) wl_client_flush(focused->client);
}

// This keyboard's modifiers to the input method's grab, else to the client.
void Keyboard::sendModifiers() {
    if (wlr_input_method_keyboard_grab_v2* grab = activeInputMethodGrab()) {
        wlr_input_method_keyboard_grab_v2_set_keyboard(grab, wlrKeyboard);
        wlr_input_method_keyboard_grab_v2_send_modifiers(grab, &wlrKeyboard->modifiers);
        return;
    }
    server.confineInputToLock();
    wlr_seat* seat = server.seat->wlrSeat;
    wlr_seat_set_keyboard(seat, wlrKeyboard);
    wlr_seat_keyboard_notify_modifiers(seat, &wlrKeyboard->modifiers);
}

void Keyboard::handleModifiers() {
    wlr_seat* seat = server.seat->wlrSeat;
    if (server.inputCapture && (server.inputCapture->capabilities() & kCaptureKeyboard)) {
        // A captured keyboard's modifiers go to the capture client alone.
        if (!applyingState && !server.syncingKeyboardLocks() && !synthetic) server.rememberKeyboardInputSource(*this);
        if (!synthetic) server.inputCapture->captureModifiers(wlrKeyboard);
        return;
    }
    if (applyingState || server.syncingKeyboardLocks()) {
        // An echo of a layout, keymap or lock change made here.
        server.refreshKeyboardLeds();
        if (wlr_seat_get_keyboard(seat) != wlrKeyboard) return;
        if (wlr_input_method_keyboard_grab_v2* grab = activeInputMethodGrab()) {
            wlr_input_method_keyboard_grab_v2_set_keyboard(grab, wlrKeyboard);
            wlr_input_method_keyboard_grab_v2_send_modifiers(grab, &wlrKeyboard->modifiers);
        } else {
            wlr_seat_keyboard_notify_modifiers(seat, &wlrKeyboard->modifiers);
        }
        server.seat->notifyPointerModifiers(false);
        return;
    }
    server.rememberKeyboardInputSource(*this);
    cancelRepeat();
    server.notifyIdleActivity();
    sendModifiers();
    if (!synthetic && server.eisInput) server.eisInput->updateModifiers(wlrKeyboard->modifiers);
    if (wlr_seat_get_keyboard(seat) == wlrKeyboard) server.seat->notifyPointerModifiers(false);
    // The main modifier turns the pointer into a move or resize handle.
    if (server.cursor) server.cursor->refreshInteractiveCursor();
    notifyLayoutIfChanged();
}

void Keyboard::handleDestroy() {
    if (repeatTimer) wl_event_source_remove(repeatTimer);
    repeatTimer = nullptr;
    repeatArmed = false;
    server.modifierTap.cancel();
    server.removeKeyboard(this);
}

// Repeat ---------------------------------------------------------------------

void Keyboard::armRepeat(const Keybind& binding, uint32_t keycode) {
    if (!repeatsWhileHeld(binding)) {
        cancelRepeat();
        return;
    }
    const int32_t rate = wlrKeyboard->repeat_info.rate;
    const int32_t delay = wlrKeyboard->repeat_info.delay;
    if (rate <= 0 || delay <= 0) {
        cancelRepeat();
        return;
    }
    repeatBind = binding;
    repeatKeycode = keycode;
    repeatIntervalMs = std::max<uint32_t>(1, static_cast<uint32_t>(1000 / rate));
    if (!repeatTimer)
        repeatTimer = wl_event_loop_add_timer(wl_display_get_event_loop(server.display), onRepeatTimer, this);
    if (!repeatTimer) return;
    wl_event_source_timer_update(repeatTimer, delay);
    repeatArmed = true;
}

void Keyboard::cancelRepeat() {
    if (!repeatArmed) return;
    if (repeatTimer) wl_event_source_timer_update(repeatTimer, 0);
    repeatArmed = false;
}

int Keyboard::onRepeatTimer(void* data) {
    auto* self = static_cast<Keyboard*>(data);
    if (!self->repeatArmed) return 0;
    if ((self->server.locked && !self->repeatBind.allowWhenLocked) ||
        (!self->repeatBind.allowWhenInhibited && self->server.keyboardShortcutsInhibited())) {
        self->cancelRepeat();
        return 0;
    }
    self->server.notifyIdleActivity();
    // The binding is copied: the action may replace the configuration.
    const Keybind binding = self->repeatBind;
    self->server.executeAction(binding, nullptr, nullptr);
    if (self->repeatArmed && self->repeatTimer)
        wl_event_source_timer_update(self->repeatTimer, static_cast<int>(self->repeatIntervalMs));
    return 0;
}

// Layouts --------------------------------------------------------------------

void Keyboard::setLayout(uint32_t index) {
    if (synthetic || !wlrKeyboard->keymap || !wlrKeyboard->xkb_state) return;
    if (index >= xkb_keymap_num_layouts(wlrKeyboard->keymap)) return;
    if (xkb_state_serialize_layout(wlrKeyboard->xkb_state, XKB_STATE_LAYOUT_EFFECTIVE) == index) return;
    applyingState = true;
    const wlr_keyboard_modifiers& mods = wlrKeyboard->modifiers;
    wlr_keyboard_notify_modifiers(wlrKeyboard, mods.depressed, mods.latched, mods.locked, index);
    applyingState = false;
    lastLayout = xkb_state_serialize_layout(wlrKeyboard->xkb_state, XKB_STATE_LAYOUT_EFFECTIVE);
}

void Keyboard::syncLayoutFrom(const Keyboard& other) {
    if (synthetic || other.synthetic || !wlrKeyboard->keymap || !wlrKeyboard->xkb_state || !other.wlrKeyboard->keymap ||
        !other.wlrKeyboard->xkb_state)
        return;
    const uint32_t otherLayout = xkb_state_serialize_layout(other.wlrKeyboard->xkb_state, XKB_STATE_LAYOUT_EFFECTIVE);
    if (auto target = matchingLayoutGroup(wlrKeyboard->keymap, other.wlrKeyboard->keymap, otherLayout))
        setLayout(*target);
}

bool Keyboard::setLayoutByName(std::string_view name) {
    if (synthetic || !wlrKeyboard->keymap || !wlrKeyboard->xkb_state) return false;
    auto index = layoutGroupNamed(wlrKeyboard->keymap, name);
    if (!index) return false;
    setLayout(*index);
    return true;
}

void Keyboard::notifyLayoutIfChanged() {
    if (synthetic || !wlrKeyboard->keymap || !wlrKeyboard->xkb_state) return;
    const uint32_t effective = xkb_state_serialize_layout(wlrKeyboard->xkb_state, XKB_STATE_LAYOUT_EFFECTIVE);
    if (effective == lastLayout) return;
    lastLayout = effective;
    server.keyboardLayoutChanged(this);
}

bool Keyboard::cycleLayout() {
    if (synthetic || !wlrKeyboard->keymap || !wlrKeyboard->xkb_state) return false;
    const uint32_t count = xkb_keymap_num_layouts(wlrKeyboard->keymap);
    if (count < 2) return false;
    const uint32_t next = (xkb_state_serialize_layout(wlrKeyboard->xkb_state, XKB_STATE_LAYOUT_EFFECTIVE) + 1) % count;
    const wlr_keyboard_modifiers& mods = wlrKeyboard->modifiers;
    wlr_keyboard_notify_modifiers(wlrKeyboard, mods.depressed, mods.latched, mods.locked, next);
    const uint32_t effective = xkb_state_serialize_layout(wlrKeyboard->xkb_state, XKB_STATE_LAYOUT_EFFECTIVE);
    const char* name = xkb_keymap_layout_get_name(wlrKeyboard->keymap, effective);
    kLog.info("'{}' switched to layout {}/{} ({})", deviceName, effective + 1, count, name ? name : "unnamed");
    return effective == next;
}

} // namespace halvoren
