// The run-time side of input capture: activation when the pointer crosses a
// barrier, forwarding of keyboard and pointer input to the active session's
// libei client, the end of a capture, and the captured keyboards.

#include <algorithm>
#include <cmath>

#include <sys/mman.h>

#include "server/wlr_color.hpp"

extern "C" {
#include <wlr/types/wlr_keyboard.h>
}

#include "brivel-input-capture-v1-protocol.h"
#include "eis/input_capture_impl.hpp"

namespace halvoren {
namespace {

using Session = InputCapture::Impl::Session;

// wl_fixed_t holds 24.8 fixed point in 32 bits: 1.5 becomes 384. The upper bound times 256 is
// 2147483647, the largest value that fits. A NaN would pass through the clamp, so callers check
// for finite values first.
wl_fixed_t toFixed(double v) {
    const double clamped = std::clamp(v, -8388608.0, 8388607.99609375);
    return wl_fixed_t(std::lround(clamped * 256.0));
}

void sendModifiers(eis_device* device, const wlr_keyboard_modifiers& m) {
    eis_device_keyboard_send_xkb_modifiers(device, m.depressed, m.latched, m.locked, m.group);
}

} // namespace

// xkbcommon returns an allocated string that the caller must free, hence the copy. An empty result
// stands for no keyboard, no keymap or a failed conversion.
std::string keymapText(wlr_keyboard* keyboard) {
    if (!keyboard || !keyboard->keymap) return {};
    char* text = xkb_keymap_get_as_string(keyboard->keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    if (!text) return {};
    std::string copy(text);
    free(text);
    return copy;
}

// Keys already down when the capture starts are pressed on the client's device as well. Recording
// them in pressedKeys lets captureKey forward their release later. Keys the host reports as
// consumed are left out.
void Session::sendHeldKeys(KeyboardDevice& device) {
    eis_device_start_emulating(device.device, activationId);
    for (size_t i = 0; i < device.keyboard->num_keycodes; ++i) {
        const uint32_t key = device.keyboard->keycodes[i];
        if (owner->host.captureKeyConsumed(device.keyboard, key) || device.pressedKeys.contains(key)) continue;
        device.pressedKeys.insert(key);
        eis_device_keyboard_key(device.device, key, true);
    }
    eis_device_frame(device.device, eis_now(context));
    sendModifiers(device.device, device.keyboard->modifiers);
}

void Session::deactivate(bool notify) {
    if (!isActive()) return;
    for (KeyboardDevice& device : keyboards) {
        // The set is emptied while the loop runs over its old contents, so each key is released
        // once and the next capture starts with none held.
        for (uint32_t key : std::exchange(device.pressedKeys, {})) eis_device_keyboard_key(device.device, key, false);
        eis_device_frame(device.device, eis_now(context));
        eis_device_keyboard_send_xkb_modifiers(device.device, 0, 0, 0, 0);
        eis_device_stop_emulating(device.device);
    }
    if (pointer) {
        for (uint32_t button : std::exchange(pressedButtons, {}))
            if (buttonBound) eis_device_button_button(pointer, button, false);
        if (scrollBound) eis_device_scroll_stop(pointer, true, true);
        eis_device_frame(pointer, eis_now(context));
        eis_device_stop_emulating(pointer);
    }
    // Covers a session without a pointer device, where the loop above did not run.
    pressedButtons.clear();
    // Cleared before the callback, so that active() already answers false inside it.
    owner->active = nullptr;
    // An absolute device's point from this capture means nothing to the next.
    absolutePositions.clear();
    if (owner->activeChanged) owner->activeChanged(false);
    if (notify) brivel_input_capture_session_v1_send_deactivated(resource, activationId);
}

void Session::addKeyboard(wlr_keyboard* keyboard) {
    if (!eisSeat || !keyboardBound || !keyboard->keymap || keyboard->keymap_fd < 0) return;
    // A second call for the same keyboard does nothing, which lets updateKeymap offer it to each
    // session again.
    if (std::ranges::any_of(keyboards, [&](const KeyboardDevice& d) { return d.keyboard == keyboard; })) return;
    eis_device* device = eis_seat_new_device(eisSeat);
    if (!device) return;
    eis_device_configure_type(device, EIS_DEVICE_TYPE_VIRTUAL);
    eis_device_configure_name(device, "Brivel captured keyboard");
    eis_device_configure_capability(device, EIS_DEVICE_CAP_KEYBOARD);
    eis_keymap* keymap = eis_device_new_keymap(device, EIS_KEYMAP_TYPE_XKB, keyboard->keymap_fd, keyboard->keymap_size);
    if (!keymap) {
        eis_device_unref(device);
        return;
    }
    // libei takes the keymap as part of the device's setup, so it has to be added before the
    // device is announced. Events can flow only after the resume.
    eis_keymap_add(keymap);
    eis_keymap_unref(keymap);
    eis_device_add(device);
    eis_device_resume(device);
    keyboards.push_back({keyboard, device, keymapText(keyboard), {}});
    // A keyboard that appears in the middle of a capture joins it at once. It is stored first
    // because sendHeldKeys records the pressed keys in the stored entry.
    if (isActive()) sendHeldKeys(keyboards.back());
}

bool InputCapture::active() const { return impl_->active != nullptr; }

uint32_t InputCapture::capabilities() const { return impl_->active ? impl_->active->capabilities : 0; }

void InputCapture::suspend() {
    for (const auto& session : impl_->sessions) {
        session->endCapture();
        // A client still waiting for an answer to its start request gets one here. The flag is
        // cleared before the callback, so a nested call would not cancel the same request twice.
        if (session->authorizationPending) {
            session->authorizationPending = false;
            if (impl_->authorizationCancelled) impl_->authorizationCancelled(session->id);
            brivel_input_capture_session_v1_send_started(session->resource, session->startSerial, 1, 0);
        }
    }
}

// libei gets relative motion, so absolute points become differences from the same device's last
// point: (100, 50) followed by (130, 40) sends (30, -10). Without a pointer capture, the
// difference from the cursor position goes to captureMotion, which may start one.
bool InputCapture::captureAbsoluteMotion(double x, double y, double targetX, double targetY, bool mayActivate,
                                         const void* device) {
    if (!std::isfinite(targetX) || !std::isfinite(targetY)) return false;
    if (!impl_->possible()) {
        suspend();
        return false;
    }
    Session* s = impl_->active;
    if (!s || !s->capturesPointer()) {
        const bool consumed = captureMotion(x, y, targetX - x, targetY - y, mayActivate);
        // Reached with a capture only when this very motion started it. Storing the point lets the
        // next one be measured from here.
        if (consumed && impl_->active) impl_->active->absolutePositions[device] = {targetX, targetY};
        return consumed;
    }
    // Bounds the map. A device whose entry is dropped loses one motion at most, since its next
    // point only marks a new start.
    constexpr size_t kMaxAbsoluteDevices = 64;
    auto last = s->absolutePositions.find(device);
    if (last != s->absolutePositions.end()) {
        if (s->pointer)
            eis_device_pointer_motion(s->pointer, targetX - last->second.first, targetY - last->second.second);
        last->second = {targetX, targetY};
        return true;
    }
    // A device's first point since the activation or a relative motion
    // only marks where it stands.
    if (s->absolutePositions.size() >= kMaxAbsoluteDevices) s->absolutePositions.erase(s->absolutePositions.begin());
    s->absolutePositions[device] = {targetX, targetY};
    return true;
}

// The entries are keyed by address, so a new device allocated at the same address would otherwise
// continue from the old one's point.
void InputCapture::forgetAbsoluteDevice(const void* device) {
    for (const auto& session : impl_->sessions) session->absolutePositions.erase(device);
}

// True means the motion is consumed and the cursor must not follow it. The capture methods for
// motion, buttons, scrolling and keys all check possible() and suspend before they forward
// anything.
bool InputCapture::captureMotion(double x, double y, double dx, double dy, bool mayActivate) {
    // The sums are checked too, because two finite values can add up to infinity and the target is
    // sent to the client.
    for (double v : {x, y, dx, dy, x + dx, y + dy})
        if (!std::isfinite(v)) return false;
    if (!impl_->possible()) {
        suspend();
        return false;
    }
    if (Session* s = impl_->active) {
        if (!s->capturesPointer()) return false;
        // Relative motion moves the pointer away from the stored absolute points, and a difference
        // taken from them would be wrong.
        s->absolutePositions.clear();
        if (s->pointer) eis_device_pointer_motion(s->pointer, dx, dy);
        return true;
    }
    if (!mayActivate) return false;
    Session* winner = nullptr;
    InputCaptureCrossing best;
    for (const auto& session : impl_->sessions) {
        Session& s = *session;
        if (!s.enabled || !s.open() || !s.eisClient || !s.eisSeat) continue;
        // A session takes part only when its client has bound what it asked to capture. Otherwise
        // the input would be swallowed without reaching anyone.
        if ((s.capturesKeyboard() && !s.keyboardBound) || (s.capturesPointer() && !s.pointer)) continue;
        const std::optional<InputCaptureCrossing> crossing =
            inputCaptureCrossing(impl_->zones, s.barriers, x, y, dx, dy);
        // The smaller fraction lies earlier on the path: with crossings at 0.2 and 0.6 the session
        // at 0.2 wins. On a tie the earlier session in the list keeps it.
        if (crossing && (!winner || crossing->fraction < best.fraction)) {
            winner = &s;
            best = *crossing;
        }
    }
    if (!winner) return false;
    Session& s = *winner;
    // The cursor stops on the barrier while the client learns the full target: from x 100 with dx
    // 40 and fraction 0.25 it is warped to 110, and the activated event carries 140.
    impl_->host.captureWarp(x + best.fraction * dx, y + best.fraction * dy);
    impl_->active = &s;
    // Wraps from the largest value to 1, so no activation carries the id 0. The id must be set
    // before the event and the emulation start, which both pass it on.
    impl_->lastActivationId = impl_->lastActivationId == UINT32_MAX ? 1 : impl_->lastActivationId + 1;
    s.activationId = impl_->lastActivationId;
    if (impl_->activeChanged) impl_->activeChanged(true);
    brivel_input_capture_session_v1_send_activated(s.resource, s.activationId, toFixed(x + dx), toFixed(y + dy),
                                                   best.barrier);
    if (s.pointer) eis_device_start_emulating(s.pointer, s.activationId);
    for (Impl::KeyboardDevice& device : s.keyboards) s.sendHeldKeys(device);
    // A session that captures only the keyboard is active from here on, yet the pointer motion
    // stays with the compositor.
    return s.capturesPointer();
}

bool InputCapture::captureButton(uint32_t button, bool pressed) {
    if (!impl_->possible()) {
        suspend();
        return false;
    }
    Session* s = impl_->active;
    if (!s || !s->capturesPointer()) return false;
    // Consumed although nothing is sent: the pointer belongs to the capture even when the client
    // has not bound buttons.
    if (!s->pointer || !s->buttonBound) return true;
    // Only real changes are sent. The release of a button pressed before the capture finds nothing
    // to erase, and a repeated press inserts nothing.
    if (pressed ? s->pressedButtons.insert(button).second : s->pressedButtons.erase(button) > 0)
        eis_device_button_button(s->pointer, button, pressed);
    return true;
}

bool InputCapture::captureAxis(uint32_t orientation, double delta, int32_t discrete) {
    if (!impl_->possible()) {
        suspend();
        return false;
    }
    Session* s = impl_->active;
    if (!s || !s->capturesPointer()) return false;
    if (!s->pointer || !s->scrollBound || !std::isfinite(delta)) return true;
    const bool horizontal = orientation == 1;
    if (delta != 0) eis_device_scroll_delta(s->pointer, horizontal ? delta : 0, horizontal ? 0 : delta);
    if (discrete != 0) eis_device_scroll_discrete(s->pointer, horizontal ? discrete : 0, horizontal ? 0 : discrete);
    // An axis event with neither distance nor steps marks the end of scrolling on that axis.
    if (delta == 0 && discrete == 0) eis_device_scroll_stop(s->pointer, horizontal, !horizontal);
    return true;
}

// Closes the group of motion, button and scroll events sent before it; those methods send no frame
// of their own.
bool InputCapture::captureFrame() {
    if (!impl_->possible()) {
        suspend();
        return false;
    }
    Session* s = impl_->active;
    if (!s || !s->capturesPointer()) return false;
    if (s->pointer) eis_device_frame(s->pointer, eis_now(s->context));
    return true;
}

bool InputCapture::captureKey(wlr_keyboard* keyboard, uint32_t key, bool pressed) {
    if (!impl_->possible()) {
        suspend();
        return false;
    }
    Session* s = impl_->active;
    if (!s || !s->capturesKeyboard()) return false;
    const auto device = std::ranges::find_if(s->keyboards, [&](const auto& d) { return d.keyboard == keyboard; });
    // A keyboard without a device in this session is still consumed, so its keys don't reach the
    // compositor's own windows during the capture.
    if (device == s->keyboards.end()) return true;
    if (pressed ? device->pressedKeys.insert(key).second : device->pressedKeys.erase(key) > 0) {
        eis_device_keyboard_key(device->device, key, pressed);
        // Framed here because captureFrame covers only the pointer device.
        eis_device_frame(device->device, eis_now(s->context));
    }
    return true;
}

bool InputCapture::captureModifiers(wlr_keyboard* keyboard) {
    if (!impl_->possible()) {
        suspend();
        return false;
    }
    Session* s = impl_->active;
    if (!s || !s->capturesKeyboard()) return false;
    for (const Impl::KeyboardDevice& device : s->keyboards)
        if (device.keyboard == keyboard) sendModifiers(device.device, keyboard->modifiers);
    return true;
}

void InputCapture::addKeyboard(wlr_keyboard* keyboard) {
    if (!keyboard || std::ranges::find(impl_->keyboards, keyboard) != impl_->keyboards.end()) return;
    impl_->keyboards.push_back(keyboard);
    for (const auto& session : impl_->sessions) session->addKeyboard(keyboard);
}

void InputCapture::removeKeyboard(wlr_keyboard* keyboard) {
    for (const auto& session : impl_->sessions) {
        // Runs from the back, so entries still to be visited keep their indexes when a later one
        // goes.
        for (size_t i = session->keyboards.size(); i-- > 0;) {
            if (session->keyboards[i].keyboard != keyboard) continue;
            session->endCapture();
            session->removeKeyboardDevice(i);
        }
    }
    std::erase(impl_->keyboards, keyboard);
}

void InputCapture::updateKeymap(wlr_keyboard* keyboard) {
    if (std::ranges::find(impl_->keyboards, keyboard) == impl_->keyboards.end()) return;
    const std::string text = keymapText(keyboard);
    for (const auto& session : impl_->sessions) {
        const auto device =
            std::ranges::find_if(session->keyboards, [&](const auto& d) { return d.keyboard == keyboard; });
        if (device != session->keyboards.end()) {
            // An unchanged keymap leaves the device and a running capture alone. An empty text
            // can't prove that, so the device is then replaced. It can't be updated in place,
            // since its keymap is fixed once announced.
            if (!text.empty() && device->keymap == text) continue;
            session->endCapture();
            session->removeKeyboardDevice(size_t(device - session->keyboards.begin()));
        }
        // Also reaches a session that had no device for this keyboard, for example because it had
        // no keymap when it was first added.
        session->addKeyboard(keyboard);
    }
}

} // namespace halvoren
