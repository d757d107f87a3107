// The compositor's own overlays on their layers of the scene: the keybinding
// cheatsheet, the configuration banner and the confirmation prompt, their
// output and their answers.

#include <algorithm>
#include <cmath>

#include <xkbcommon/xkbcommon-keysyms.h>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_output_layout.h>
}

#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "eis/input_capture.hpp"
#include "server/server.hpp"
#include "ui/cheatsheet.hpp"
#include "ui/config_banner.hpp"
#include "ui/quit_confirm.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"server"};

} // namespace

bool Server::overlayOutput(wlr_box* box, float* scale) const {
    wlr_output* output = preferredOutput();
    if (!output || !outputLayout) return false;
    wlr_output_layout_get_box(outputLayout, output, box);
    *scale = output->scale;
    return true;
}

wl_event_loop* Server::overlayEventLoop() const { return wl_display_get_event_loop(display); }

void Server::createOverlays() {
    if (!cheatsheet && cheatsheetTree) cheatsheet = std::make_unique<Cheatsheet>(*this, cheatsheetTree);
    if (!configBanner && bannerTree) configBanner = std::make_unique<ConfigBanner>(*this, bannerTree);
    if (!quitConfirm && quitConfirmTree) quitConfirm = std::make_unique<QuitConfirm>(*this, quitConfirmTree);
}

void Server::relayoutOverlays(Dirty mask) {
    if ((mask & RelayoutCheatsheet) && cheatsheet) cheatsheet->relayout();
    if ((mask & RelayoutBanner) && configBanner) configBanner->relayout();
    if ((mask & RelayoutQuitConfirm) && quitConfirm) quitConfirm->relayout();
}

void Server::showConfigDiagnostics() {
    if (configBanner) configBanner->show(configDiagnostics());
}

void Server::askToQuit() {
    if (!quitConfirm) return;
    if (inputCapture) inputCapture->suspend();
    quitConfirm->show(QuitConfirm::Kind::Quit);
    kLog.info("asking whether to quit");
}

bool Server::answerQuitConfirmByClick() {
    if (!quitConfirmShown()) return false;
    dismissConfirmation();
    return true;
}

bool Server::quitConfirmShown() const { return quitConfirm && quitConfirm->shown(); }

bool Server::cheatsheetVisible() const { return cheatsheet && cheatsheet->visible(); }

bool Server::configBannerShown() const { return configBanner && configBanner->shown(); }

void Server::dismissCheatsheetAfter(KeybindAction ran) {
    constexpr KeybindAction kOwnActions[] = {KeybindAction::CheatsheetToggle, KeybindAction::CheatsheetOpen,
                                             KeybindAction::CheatsheetClose};
    if (cheatsheetVisible() && std::ranges::find(kOwnActions, ran) == std::end(kOwnActions)) cheatsheet->hide();
}

bool Server::answerQuitConfirm(uint32_t keysym, bool pressed, bool synthetic) {
    if (!pressed || !quitConfirmShown()) return false;
    const bool confirmed = keysym == XKB_KEY_Return || keysym == XKB_KEY_KP_Enter;
    const QuitConfirm::Kind kind = quitConfirm->kind();
    // A program that types through a virtual keyboard must not grant
    // itself or another program input emulation or capture.
    if (synthetic && (kind == QuitConfirm::Kind::InputEmulation || kind == QuitConfirm::Kind::InputCapture))
        return true;
    if (confirmed && kind == QuitConfirm::Kind::ScreencastTarget) {
        confirmScreenCastDynamic();
        return true;
    }
    if (confirmed && kind == QuitConfirm::Kind::InputEmulation) {
        confirmInputEmulation();
        return true;
    }
    if (kind == QuitConfirm::Kind::InputCapture && (confirmed || keysym == XKB_KEY_r || keysym == XKB_KEY_R)) {
        confirmInputCapture(!confirmed);
        return true;
    }
    dismissConfirmation();
    if (confirmed && kind == QuitConfirm::Kind::Quit) requestSessionExit();
    return true;
}

} // namespace halvoren
