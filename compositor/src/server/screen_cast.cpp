// The screencast target the desktop portal reads: the actions and the
// control channel change it, and the first change during a running
// screencast waits until the user confirms it on the prompt.

#include "server/screen_cast.hpp"

#include <nlohmann/json.hpp>

#include "server/wlr_color.hpp"

extern "C" {
#include <wlr/types/wlr_ext_foreign_toplevel_list_v1.h>
#include <wlr/types/wlr_output.h>
}

#include "config/config_store.hpp"
#include "ipc/ipc_server.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "ui/quit_confirm.hpp"
#include "view/view.hpp"

namespace halvoren {
namespace {

// Keeps the screencast target and decides when a change may reach it. Requests for a window, an
// output or following go through requestScreenCastCommand, which applies them at once, parks them
// in pendingScreenCastTarget behind the prompt, or refuses them. confirmScreenCastDynamic applies
// the parked target, and that one yes holds until the screencast starts or stops. Clearing and
// ending the following skip the question. Every change ends in applyScreenCastTarget, which raises
// the serial and then notifies the control channel.
constexpr const char* kScreenCastKindNames[] = {
    "clear", "output", "window", "follow_window", "follow_output", "follow_stop",
};

void setError(std::string* error, const char* text) {
    if (error) *error = text;
}

} // namespace

nlohmann::json screenCastEventData(const ScreenCastTarget& target) {
    nlohmann::json data = nlohmann::json::object();
    if (target.kind == ScreenCastCommandKind::SetWindow) data["identifier"] = target.name;
    // The enum value is the index into the name table, so the two must keep the same order and
    // length.
    data["kind"] = kScreenCastKindNames[static_cast<size_t>(target.kind)];
    if (target.kind == ScreenCastCommandKind::SetOutput) data["output"] = target.name;
    data["serial"] = target.serial;
    return data;
}

bool Server::screenCastQuestionShown() const {
    // The prompt is shared with other questions, so being shown is not enough; its kind must match
    // as well.
    return quitConfirm && quitConfirm->shown() && quitConfirm->kind() == QuitConfirm::Kind::ScreencastTarget;
}

void Server::applyScreenCastTarget(ScreenCastCommandKind kind, std::string name) {
    screenCastTarget.kind = kind;
    screenCastTarget.name = std::move(name);
    // Raised even if the same target is chosen again, so repeated requests can be told apart, and
    // before the notification so that it finds the new number.
    ++screenCastTarget.serial;
    if (ipc) ipc->notifyScreenCastChanged();
}

// True means the request was accepted, which may only mean that the question is now on screen.
bool Server::requestScreenCastCommand(ScreenCastCommandKind kind, std::string name, std::string* error) {
    if (!screenCastActive) {
        setError(error, "no active screencast");
        return false;
    }
    if (config().screencast.disable_dynamic_confirmation || screenCastConfirmed) {
        // A question can still be up if the setting changed meanwhile; closing it drops its parked
        // target, which could otherwise replace this one later.
        if (screenCastQuestionShown()) dismissConfirmation();
        applyScreenCastTarget(kind, std::move(name));
        return true;
    }
    if (!quitConfirm || locked) {
        setError(error, "screencast target change confirmation is unavailable");
        return false;
    }
    if (!quitConfirm->shown()) {
        // The 0 is never published: applying takes only kind and name and counts up the live
        // serial.
        pendingScreenCastTarget = ScreenCastTarget{kind, std::move(name), 0};
        quitConfirm->show(QuitConfirm::Kind::ScreencastTarget);
        return true;
    }
    if (screenCastQuestionShown()) {
        // Asking again while the question is up counts as the answer yes.
        pendingScreenCastTarget = ScreenCastTarget{kind, std::move(name), 0};
        // The newest request wins: with output A parked, a request for window B applies B.
        confirmScreenCastDynamic();
        return true;
    }
    setError(error, "another confirmation is active");
    return false;
}

bool Server::setScreenCastOutput(Output& output, std::string* error) {
    return requestScreenCastCommand(ScreenCastCommandKind::SetOutput, output.wlrOutput->name, error);
}

bool Server::setScreenCastWindow(View& view, std::string* error) {
    if (!view.extForeignHandle || !view.extForeignHandle->identifier) {
        setError(error, "window has no capture identifier");
        return false;
    }
    return requestScreenCastCommand(ScreenCastCommandKind::SetWindow, view.extForeignHandle->identifier, error);
}

bool Server::followScreenCastWindow(std::string* error) {
    return requestScreenCastCommand(ScreenCastCommandKind::FollowWindow, {}, error);
}

bool Server::followScreenCastOutput(std::string* error) {
    return requestScreenCastCommand(ScreenCastCommandKind::FollowOutput, {}, error);
}

// Needs neither a running screencast nor a confirmation.
void Server::clearScreenCastTarget() {
    if (screenCastQuestionShown()) dismissConfirmation();
    applyScreenCastTarget(ScreenCastCommandKind::Clear, {});
}

void Server::stopFollowingScreenCast() {
    if (screenCastQuestionShown()) dismissConfirmation();
    applyScreenCastTarget(ScreenCastCommandKind::FollowStop, {});
}

void Server::confirmScreenCastDynamic() {
    if (!screenCastActive || !pendingScreenCastTarget) {
        dismissConfirmation();
        return;
    }
    ScreenCastTarget pending = std::move(*pendingScreenCastTarget);
    // Moving the value out leaves the optional engaged, so it is emptied explicitly.
    pendingScreenCastTarget.reset();
    screenCastConfirmed = true;
    if (quitConfirm) quitConfirm->hide();
    applyScreenCastTarget(pending.kind, std::move(pending.name));
}

void Server::dismissConfirmation() {
    refusePendingConsent();
    if (!quitConfirm) return;
    // Must come before hide, since afterwards the question no longer counts as shown and the
    // parked target would stay.
    if (screenCastQuestionShown()) pendingScreenCastTarget.reset();
    quitConfirm->hide();
}

void Server::setScreenCastActive(bool active) {
    // Repeating the current state changes nothing, so a confirmation already given survives it.
    if (active == screenCastActive) return;
    screenCastActive = active;
    screenCastConfirmed = false;
    pendingScreenCastTarget.reset();
    if (screenCastQuestionShown()) quitConfirm->hide();
}

} // namespace halvoren
