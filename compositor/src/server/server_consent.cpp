// Who may drive the user's input: the input emulation server and the user's
// answers to its questions, remembered by application name while the
// compositor runs.

#include <string>

#include <xkbcommon/xkbcommon.h>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_keyboard.h>
#include <wlr/types/wlr_seat.h>
}

#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "eis/eis.hpp"
#include "eis/input_capture.hpp"
#include "input/cursor.hpp"
#include "input/keyboard.hpp"
#include "input/seat.hpp"
#include "input/xkb_names.hpp"
#include "server/server.hpp"
#include "ui/quit_confirm.hpp"
#include "xwayland/xwayland.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"server"};
// Counted in bytes: a name of 256 may still be asked about, one of 257 is refused without a
// question.
constexpr size_t kMaxApplicationName = 256;

} // namespace

std::string consentLabel(std::string_view app) {
    std::string label(app);
    for (char& c : label)
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) c = '?';
    return label;
}

void Server::startInputEmulation() {
    eisInput = std::make_unique<EisInput>(*this);
    eisInput->setAuthenticate([this](int pid) { return xwayland && xwayland->authenticateInputPeer(pid); });
    eisInput->setAuthorize([this](uint64_t id, std::string_view app) { requestInputEmulation(id, app); });
    eisInput->setAuthorizationCancelled([this](uint64_t id) { cancelInputEmulation(id); });
}

// Either answers at once or leaves the client pending until confirmInputEmulation,
// refusePendingConsent or cancelInputEmulation clears it. While locked, even an application
// granted earlier is refused.
void Server::requestInputEmulation(uint64_t id, std::string_view app) {
    if (!eisInput) return;
    if (grantedEmulationApps.contains(app) && !locked) {
        eisInput->authorizeClient(id, true);
        return;
    }
    // Questions are not queued: one that comes while the dialog is up is refused. A refusal here
    // is not added to deniedEmulationApps, so the application may ask again.
    const bool refused = app.empty() || app.size() > kMaxApplicationName || locked ||
                         deniedEmulationApps.contains(app) || !quitConfirm || quitConfirm->shown();
    if (refused) {
        eisInput->authorizeClient(id, false);
        return;
    }
    pendingEmulationClient = id;
    pendingEmulationApp = std::string(app);
    const std::string label = consentLabel(app);
    kLog.info("input permission requested id={} app='{}'", id, label);
    quitConfirm->showInputEmulation(label);
}

void Server::confirmInputEmulation() {
    if (!pendingEmulationClient || !eisInput || locked) {
        dismissConfirmation();
        return;
    }
    // Zero means nothing is pending. Clearing the id before the dialog is hidden keeps a later
    // refusePendingConsent from denying the client just granted.
    const uint64_t id = std::exchange(pendingEmulationClient, 0);
    grantedEmulationApps.insert(pendingEmulationApp);
    kLog.info("input permission granted id={} app='{}'", id, pendingEmulationApp);
    pendingEmulationApp.clear();
    if (quitConfirm) quitConfirm->hide();
    eisInput->authorizeClient(id, true);
}

// A client other than the one being asked about leaves the question standing.
void Server::cancelInputEmulation(uint64_t id) {
    if (id != pendingEmulationClient) return;
    pendingEmulationClient = 0;
    pendingEmulationApp.clear();
    // The dialog is shared with other questions, so it is hidden only while it shows this one.
    if (quitConfirm && quitConfirm->kind() == QuitConfirm::Kind::InputEmulation) quitConfirm->hide();
}

// A capture session and an emulation client are refused independently, as both may be pending.
// Only the emulation refusal is remembered here, and it is recorded even when eisInput is gone.
void Server::refusePendingConsent() {
    if (pendingCaptureSession && inputCapture)
        inputCapture->authorizeSession(std::exchange(pendingCaptureSession, 0), InputCapture::Answer::Refuse);
    if (!pendingEmulationClient) return;
    const uint64_t id = std::exchange(pendingEmulationClient, 0);
    deniedEmulationApps.insert(pendingEmulationApp);
    kLog.info("input permission denied id={} app='{}'", id, pendingEmulationApp);
    pendingEmulationApp.clear();
    if (eisInput) eisInput->authorizeClient(id, false);
}

// The capabilities are updated after the keyboard is added, so that they take it into account.
void Server::eisAddKeyboard(wlr_input_device* device) {
    addKeyboard(device);
    updateSeatCapabilities();
}

wlr_keyboard* Server::eisSourceKeyboard() { return layoutSource ? layoutSource->wlrKeyboard : nullptr; }

xkb_keymap* Server::eisConfiguredKeymap() {
    const XkbNames names = resolveXkbNames(config().input.keyboard, nullptr, systemXkbNames);
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (!context) return nullptr;
    xkb_keymap* keymap = keymapFromNames(context, names);
    // The keymap holds its own reference to the context, so the local one can go before the keymap
    // is returned.
    xkb_context_unref(context);
    return keymap;
}

wlr_cursor* Server::eisCursor() { return cursor ? cursor->wlrCursor : nullptr; }

const XwaylandOutputs* Server::eisXwaylandOutputs() const { return xwayland ? &xwayland->outputs() : nullptr; }

} // namespace halvoren
