// Keyboard-shortcut inhibition: the protocol's inhibitors, whether the
// window rules let them take effect, and the user's toggle for the focused
// surface.

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_keyboard_shortcuts_inhibit_v1.h>
#include <wlr/types/wlr_seat.h>
}

#include "app/listener.hpp"
#include "app/logger.hpp"
#include "input/seat.hpp"
#include "server/input_devices.hpp"
#include "server/server.hpp"
#include "view/view.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"server"};

} // namespace

void Server::connectShortcutsInhibitors() {
    newShortcutsInhibitorListener_.notify = onNewShortcutsInhibitor;
    wl_signal_add(&shortcutsInhibitManager->events.new_inhibitor, &newShortcutsInhibitorListener_);
}

void Server::onNewShortcutsInhibitor(wl_listener* listener, void* data) {
    Server* self = wl_container_of(listener, self, newShortcutsInhibitorListener_);
    self->handleNewShortcutsInhibitor(static_cast<wlr_keyboard_shortcuts_inhibitor_v1*>(data));
}

void Server::handleNewShortcutsInhibitor(wlr_keyboard_shortcuts_inhibitor_v1* inhibitor) {
    auto record = std::make_unique<ShortcutsInhibitorRecord>();
    record->server = this;
    record->inhibitor = inhibitor;
    record->destroyListener.notify = onShortcutsInhibitorDestroy;
    wl_signal_add(&inhibitor->events.destroy, &record->destroyListener);
    shortcutsInhibitors.push_back(std::move(record));
    refreshKeyboardShortcutsInhibitors();
    kLog.debug("keyboard shortcuts inhibitor {}", inhibitor->active ? "activated" : "blocked by window rule");
}

void Server::onShortcutsInhibitorDestroy(wl_listener* listener, void*) {
    ShortcutsInhibitorRecord* record = wl_container_of(listener, record, destroyListener);
    Server* self = record->server;
    std::erase_if(self->shortcutsInhibitors, [record](const auto& entry) { return entry.get() == record; });
    kLog.debug("keyboard shortcuts inhibitor removed");
}

bool Server::clientShortcutsInhibitAllowed(wlr_surface* surface) const {
    if (!surface) return true;
    View* view = View::fromSurface(wlr_surface_get_root_surface(surface));
    return !view || view->allowsShortcutsInhibit();
}

bool Server::keyboardShortcutsInhibited() const {
    if (!seat) return false;
    wlr_surface* focused = seat->wlrSeat->keyboard_state.focused_surface;
    if (!locked && manualShortcutsInhibit.enabled(focused)) return true;
    if (!focused) return false;
    // The window's rule is asked only when one of its inhibitors is active:
    // every key press asks this, and most windows hold none.
    for (const auto& record : shortcutsInhibitors) {
        const wlr_keyboard_shortcuts_inhibitor_v1* inhibitor = record->inhibitor;
        if (inhibitor->active && inhibitor->seat == seat->wlrSeat && inhibitor->surface == focused)
            return clientShortcutsInhibitAllowed(focused);
    }
    return false;
}

void Server::refreshKeyboardShortcutsInhibitors() {
    for (const auto& record : shortcutsInhibitors) {
        wlr_keyboard_shortcuts_inhibitor_v1* inhibitor = record->inhibitor;
        const bool active = record->wanted && clientShortcutsInhibitAllowed(inhibitor->surface);
        if (active && !inhibitor->active) wlr_keyboard_shortcuts_inhibitor_v1_activate(inhibitor);
        if (!active && inhibitor->active) wlr_keyboard_shortcuts_inhibitor_v1_deactivate(inhibitor);
    }
}

bool Server::toggleKeyboardShortcutsInhibit() {
    wlr_surface* focused = seat ? seat->wlrSeat->keyboard_state.focused_surface : nullptr;
    if (!focused || locked) return false;
    const bool was = keyboardShortcutsInhibited();
    manualShortcutsInhibit.disable(focused);
    bool clientCanTakeOver = false;
    for (const auto& record : shortcutsInhibitors) {
        if (record->inhibitor->seat != seat->wlrSeat || record->inhibitor->surface != focused) continue;
        record->wanted = !was;
        clientCanTakeOver = clientShortcutsInhibitAllowed(focused);
    }
    refreshKeyboardShortcutsInhibitors();
    if (!was && !clientCanTakeOver) manualShortcutsInhibit.enable(focused);
    return true;
}

} // namespace halvoren
