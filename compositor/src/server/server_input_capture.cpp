// The compositor's side of input capture: who may capture (asked through
// the prompt), what input is offered to it, and keyboard focus while it
// holds the keyboard.

#include <xkbcommon/xkbcommon-keysyms.h>

#include "server/scene.hpp"

extern "C" {
#include <wlr/backend/session.h>
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_keyboard.h>
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_seat.h>
}

#include "eis/eis.hpp"
#include "input/cursor.hpp"
#include "input/keyboard.hpp"
#include "input/seat.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "ui/quit_confirm.hpp"
#include "view/focus_manager.hpp"

namespace halvoren {
namespace {

// Connects the InputCapture object to the rest of the server. A request is either refused at once
// or parked as the one pending session while a prompt is shown, and the user's answer or a
// cancellation ends the wait. Once a capture is active, the offer methods hand it each pointer
// event and return true when the event is taken and must go no further. Starting and ending a
// capture also moves keyboard focus away and back. A pending id of 0 means that no request is
// waiting.
constexpr size_t kMaxApplicationName = 256;

std::string captureLabel(std::string_view app) { return app.empty() ? "Unknown application" : consentLabel(app); }

} // namespace

// The callbacks are set before any keyboard is handed over. Keyboards that exist by now are passed
// in here, and later ones arrive through addKeyboard(); synthetic ones are left out in both
// places.
void Server::startInputCapture() {
    inputCapture = std::make_unique<InputCapture>(*this);
    inputCapture->setAuthorize(
        [this](uint64_t id, std::string_view app, uint32_t mode) { requestInputCapture(id, app, mode); });
    inputCapture->setAuthorizationCancelled([this](uint64_t id) { cancelInputCapture(id); });
    inputCapture->setActiveChanged([this](bool active) { inputCaptureStateChanged(active); });
    for (const auto& keyboard : keyboards)
        if (!keyboard->synthetic) inputCapture->addKeyboard(keyboard->wlrKeyboard);
}

// Also drops a prompt still waiting for an answer, as its request could not be granted in the new
// state.
void Server::suspendInputCapture() {
    if (!inputCapture) return;
    inputCapture->suspend();
    if (pendingCaptureSession) dismissConfirmation();
}

// Without a session object there is no terminal to be switched away from, so that case counts as
// active.
bool Server::capturePossible() const { return !stopping && !locked && !sessionLock && (!session || session->active); }

std::vector<InputCaptureZone> Server::captureOutputs() const {
    std::vector<InputCaptureZone> zones;
    for (const auto& output : outputs) {
        const wlr_box box = output->layoutBox();
        // Zones describe places the pointer can be, so outputs that are switched off or have an
        // empty layout box are left out.
        if (!output->enabled || !output->wlrOutput->enabled || box.width <= 0 || box.height <= 0) continue;
        zones.push_back({box.x, box.y, uint32_t(box.width), uint32_t(box.height), double(output->wlrOutput->scale)});
    }
    return zones;
}

void Server::captureWarp(double x, double y) {
    if (cursor) wlr_cursor_warp_closest(cursor->wlrCursor, nullptr, x, y);
}

bool Server::captureKeyConsumed(wlr_keyboard* keyboard, uint32_t key) const {
    return keyboardKeyConsumed(keyboard, key);
}

void Server::requestInputCapture(uint64_t id, std::string_view app, uint32_t mode) {
    if (!inputCapture) return;
    // Only one request can wait at a time. The prompt object serves other questions too, so a
    // request arriving while any of them is shown is refused rather than queued.
    const bool refused = !capturePossible() || app.size() > kMaxApplicationName || !quitConfirm ||
                         quitConfirm->shown() || inputCapture->active();
    if (refused) {
        inputCapture->authorizeSession(id, InputCapture::Answer::Refuse);
        return;
    }
    // The id is stored before the prompt is shown. If the prompt does not come up, the request is
    // dismissed at once instead of waiting for an answer nobody can give.
    pendingCaptureSession = id;
    quitConfirm->showInputCapture(captureLabel(app), mode);
    if (!quitConfirm->shown()) dismissConfirmation();
}

void Server::confirmInputCapture(bool remember) {
    // Remembering is possible only for approval modes 1 and 2. Asking to remember in another mode,
    // such as 0, dismisses the request instead of granting it once.
    const bool rememberable = quitConfirm && quitConfirm->kind() == QuitConfirm::Kind::InputCapture &&
                              (quitConfirm->approvalMode() == 1 || quitConfirm->approvalMode() == 2);
    // The conditions are tested again because the session may have been locked or switched away
    // while the prompt was open.
    if (!pendingCaptureSession || !inputCapture || !capturePossible() || (remember && !rememberable)) {
        dismissConfirmation();
        return;
    }
    // Taking the id clears it before the prompt is hidden and the answer sent, so a cancellation
    // for this id arriving during those calls finds nothing to cancel.
    const uint64_t id = std::exchange(pendingCaptureSession, 0);
    if (quitConfirm) quitConfirm->hide();
    inputCapture->authorizeSession(id, remember ? InputCapture::Answer::AllowAndRemember : InputCapture::Answer::Allow);
}

void Server::cancelInputCapture(uint64_t id) {
    // A late cancellation for an earlier session must not close the prompt of the current one.
    if (id != pendingCaptureSession) return;
    pendingCaptureSession = 0;
    if (quitConfirm && quitConfirm->kind() == QuitConfirm::Kind::InputCapture) quitConfirm->hide();
}

void Server::inputCaptureStateChanged(bool active) {
    if (stopping) return;
    // The capabilities are stored when a capture starts because its end has to undo exactly what
    // was taken. A capture of only the pointer, for example, leaves keyboard focus untouched both
    // times.
    uint32_t capabilities = captureCapabilities;
    if (active)
        capabilities = captureCapabilities = inputCapture->capabilities();
    else
        captureCapabilities = 0;
    modifierTap.cancel();
    if (capabilities & kCaptureKeyboard) {
        for (const auto& keyboard : keyboards) keyboard->prepareInputCapture(!active);
        if (active) {
            notifyKeyboardClearFocus();
            // While locked, focus is not handed back here, so the end of a capture cannot give the
            // keyboard to a window behind the lock.
            if (seat) seat->notifyPointerModifiers(true);
        } else if (!locked) {
            if (focusManager) focusManager->refocus();
            wlr_keyboard* keyboard = seat ? wlr_seat_get_keyboard(seat->wlrSeat) : nullptr;
            if (eisInput && keyboard) eisInput->updateModifiers(keyboard->modifiers);
        }
    }
    if ((capabilities & kCapturePointer) && cursor) cursor->setInputCaptured(active);
}

bool Server::pointerCaptured() const { return inputCapture && (inputCapture->capabilities() & kCapturePointer); }

bool Server::keyboardCaptured() const { return inputCapture && (inputCapture->capabilities() & kCaptureKeyboard); }

// Only real devices feed a capture; while one holds the pointer, virtual and
// emulated pointers move nothing.
bool Server::offerPointerMotion(wlr_input_device* device, double dx, double dy) {
    if (!inputCapture || !cursor) return false;
    // An event from a virtual pointer is never passed to the capture. It is reported as taken
    // while the pointer is captured, and otherwise goes its normal way.
    if (!physicalInputDevice(device)) return pointerCaptured();
    return inputCapture->captureMotion(cursor->wlrCursor->x, cursor->wlrCursor->y, dx, dy, cursor->canCaptureInput());
}

bool Server::offerPointerAbsolute(wlr_input_device* device, double lx, double ly) {
    if (!inputCapture || !cursor) return false;
    if (!physicalInputDevice(device)) return pointerCaptured();
    return inputCapture->captureAbsoluteMotion(cursor->wlrCursor->x, cursor->wlrCursor->y, lx, ly,
                                               cursor->canCaptureInput(), device);
}

bool Server::offerPointerButton(wlr_input_device* device, uint32_t button, bool pressed) {
    if (!inputCapture) return false;
    const bool taken = physicalInputDevice(device) ? inputCapture->captureButton(button, pressed) : pointerCaptured();
    // A taken event does not go on to the normal handling, so the activity is reported here to
    // keep the session from going idle during a capture.
    if (taken) notifyIdleActivity();
    return taken;
}

bool Server::offerPointerAxis(wlr_input_device* device, uint32_t orientation, double delta, int32_t discrete) {
    if (!inputCapture) return false;
    const bool taken =
        physicalInputDevice(device) ? inputCapture->captureAxis(orientation, delta, discrete) : pointerCaptured();
    if (taken) notifyIdleActivity();
    return taken;
}

bool Server::offerPointerFrame() { return inputCapture && inputCapture->captureFrame(); }

} // namespace halvoren
