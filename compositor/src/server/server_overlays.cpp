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

// The bound actions that answer a question yes, by kind: the quit action
// the quit question, a screencast target action the screencast question.
// The consent questions take keys only.
constexpr KeybindAction kConfirmingActions[][4] = {
    {KeybindAction::SessionQuit},
    {KeybindAction::ScreencastSetOutput, KeybindAction::ScreencastSetWindow, KeybindAction::ScreencastFollowWindow,
     KeybindAction::ScreencastFollowOutput},
    {},
    {},
};

bool bindingConfirms(QuitConfirm::Kind kind, KeybindAction action) {
    const auto& actions = kConfirmingActions[static_cast<size_t>(kind)];
    return action != KeybindAction::None && std::ranges::find(actions, action) != std::end(actions);
}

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
    if (!configBanner) return;
    std::vector<ConfigDiagnostic> diagnostics = configDiagnostics();
    // Otherwise X11 programs would fail to start without a word.
    if (config().general.xwayland && !xwayland)
        diagnostics.push_back({ConfigDiagnostic::Warning,
                               "general.xwayland is enabled, but the Xwayland server could not be created; X11 "
                               "applications will not work",
                               "", 0, 0});
    configBanner->show(diagnostics);
}

void Server::askToQuit() {
    if (!quitConfirm) return;
    quitConfirm->show(QuitConfirm::Kind::Quit);
    kLog.info("asking whether to quit");
}

void Server::overlayPromptShowing() {
    // The user must be able to answer: a running capture ends first.
    if (inputCapture && inputCapture->active()) inputCapture->suspend();
}

bool Server::quitConfirmShown() const { return quitConfirm && quitConfirm->shown(); }

bool Server::cheatsheetVisible() const { return cheatsheet && cheatsheet->visible(); }

bool Server::configBannerShown() const { return configBanner && configBanner->shown(); }

void Server::dismissCheatsheetAfter(KeybindAction ran) {
    constexpr KeybindAction kOwnActions[] = {KeybindAction::CheatsheetToggle, KeybindAction::CheatsheetOpen,
                                             KeybindAction::CheatsheetClose};
    if (cheatsheetVisible() && std::ranges::find(kOwnActions, ran) == std::end(kOwnActions)) cheatsheet->hide();
}

bool Server::consentQuestionShown() const {
    return quitConfirmShown() && (quitConfirm->kind() == QuitConfirm::Kind::InputEmulation ||
                                  quitConfirm->kind() == QuitConfirm::Kind::InputCapture);
}

void Server::answerConfirmation(std::span<const uint32_t> keysyms, uint32_t rawKeysym, uint32_t modifiers,
                                bool synthetic) {
    if (!quitConfirmShown()) return;
    const QuitConfirm::Kind kind = quitConfirm->kind();
    // Return and keypad Enter differ only in bit 7.
    const bool enter =
        std::ranges::any_of(keysyms, [](uint32_t keysym) { return (keysym & ~0x80u) == XKB_KEY_Return; });
    // R remembers a capture grant, when the session asked for that, and only
    // from a real keyboard.
    const bool rememberable = !synthetic && kind == QuitConfirm::Kind::InputCapture &&
                              (quitConfirm->approvalMode() == 1 || quitConfirm->approvalMode() == 2);
    const bool remember = !enter && rememberable && std::ranges::any_of(keysyms, [](uint32_t keysym) {
        return keysym == XKB_KEY_r || keysym == XKB_KEY_R;
    });
    bool confirmed = enter || remember;
    for (size_t i = 0; !confirmed && i < keysyms.size(); ++i)
        if (const Keybind* binding = matchKeybind(keysyms[i], rawKeysym, modifiers))
            confirmed = bindingConfirms(kind, binding->action);
    if (!confirmed) {
        dismissConfirmation();
        return;
    }
    switch (kind) {
    case QuitConfirm::Kind::Quit:
        dismissConfirmation();
        requestSessionExit();
        break;
    case QuitConfirm::Kind::ScreencastTarget: confirmScreenCastDynamic(); break;
    case QuitConfirm::Kind::InputEmulation: confirmInputEmulation(); break;
    case QuitConfirm::Kind::InputCapture: confirmInputCapture(remember); break;
    }
}

} // namespace halvoren
