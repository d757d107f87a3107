// The server side of bindings: the configured binding that answers a key, a
// button or a wheel step in the active submap, the one entry point every
// action runs through, the modifiers of all keyboards and terminal switches.

#include "server/scene.hpp"

extern "C" {
#include <wlr/backend/session.h>
#include <wlr/types/wlr_keyboard.h>
#include <wlr/util/log.h>
}

#include "config/config_store.hpp"
#include "input/keyboard.hpp"
#include "input/input_method_relay.hpp"
#include "keybinds/action_handlers.hpp"
#include "output/output.hpp"
#include "overview/overview.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {

const Keybind* Server::matchKeybind(uint32_t keysym, uint32_t rawKeysym, uint32_t modifiers) const {
    return matchKeyBinding(config().keybinds, dispatcher.context(modKey(), locked, keyboardShortcutsInhibited()),
                           keysym, rawKeysym, modifiers);
}

std::optional<Keybind> Server::handleKeybind(uint32_t keysym, uint32_t rawKeysym, uint32_t modifiers) {
    return dispatcher.handleKey(config().keybinds, dispatcher.context(modKey(), locked, keyboardShortcutsInhibited()),
                                keysym, rawKeysym, modifiers);
}

std::optional<Keybind> Server::handleMouseBind(uint32_t button, uint32_t modifiers, bool* ran) {
    return dispatcher.handleMouse(config().keybinds, dispatcher.context(modKey(), locked, false), button, modifiers,
                                  ran);
}

bool Server::handleWheelBind(WheelDirection direction, uint32_t modifiers) {
    return dispatcher.handleWheel(config().keybinds, dispatcher.context(modKey(), locked, false), direction, modifiers);
}

bool Server::executeAction(const Keybind& binding, std::string* error, bool* cooldownRefused) {
    return dispatcher.execute(binding, error, cooldownRefused);
}

// The overview sees every action before it runs, but never takes one.
void Server::actionStarting(KeybindAction action) {
    if (overview) overview->handleKeybindAction(action);
}

void Server::executeAction(const Keybind& binding, std::string& error) { executeAction(binding, &error, nullptr); }

bool Server::handlesAction(KeybindAction action) const { return actionHandlerFor(action) != nullptr; }

bool Server::runAction(const Keybind& binding, std::string* error) {
    ActionHandler handler = actionHandlerFor(binding.action);
    return handler && handler(*this, binding, error);
}

// An action can change who is alone, or the only window, on a workspace
// without telling the other windows there (a pin takes the pinned window
// out of their count). Every workspace it marked for arranging gives its
// windows' rules that state now, before the frame and without waiting for
// a change of focus.
void Server::refreshPendingAloneRules() {
    for (const auto& output : outputs) {
        WorkspaceGroup* group = output->workspaceGroup.get();
        if (!group) continue;
        for (size_t i = 0; i < group->workspaces.size(); ++i) {
            Workspace* workspace = group->workspaceAt(i);
            if (workspace && workspace->arrangePending) workspace->refreshAloneRuleStates();
        }
    }
}

uint32_t Server::keyboardModifiers(bool whileCaptured) const {
    // Modifiers held into a capture of the keyboard are the capture's: the
    // pointer paths see none of them.
    if (!whileCaptured && keyboardCaptured()) return 0;
    uint32_t mask = 0;
    for (const auto& keyboard : keyboards) {
        if (!keyboard->wlrKeyboard) continue;
        if (inputMethodRelay && inputMethodRelay->ownsKeyboard(keyboard->wlrKeyboard)) continue;
        mask |= wlr_keyboard_get_modifiers(keyboard->wlrKeyboard);
    }
    return mask;
}

void Server::armModifierTap(const void* keyboard, unsigned keycode, std::span<const uint32_t> keysyms,
                            unsigned modifiers) {
    // The press that interrupts a tap never arms one of its own.
    if (modifierTap.cancelForKeyPress()) return;
    const unsigned keyBits = modifierTapBits(keysyms);
    if (keyBits == 0) return;
    const BindingContext context = dispatcher.context(modKey(), locked, keyboardShortcutsInhibited());
    for (const Keybind& binding : config().keybinds) {
        if (!binding.modifierOnly || !keyBindingInScope(binding, context)) continue;
        if (!modifierTapPressMatches(modifiers, keyBits, requiredModifiers(binding, context.modKey))) continue;
        modifierTap.arm(binding, keyboard, keycode);
        return;
    }
}

std::optional<Keybind> Server::releaseModifierTap(const void* keyboard, unsigned keycode) {
    std::optional<Keybind> binding = modifierTap.release(keyboard, keycode);
    if (!binding) return std::nullopt;
    // The session may have been locked or shortcuts inhibited while the key was held.
    if (locked && !binding->allowWhenLocked) return std::nullopt;
    if (!binding->allowWhenInhibited && keyboardShortcutsInhibited()) return std::nullopt;
    return binding;
}

bool Server::handleVtSwitch(uint32_t keysym, uint32_t modifiers) {
    if (!session) return false;
    const std::optional<unsigned> terminal = terminalForKey(keysym, modifiers);
    if (!terminal) return false;
    if (inputCapture) inputCapture->suspend();
    if (!wlr_session_change_vt(session, *terminal)) wlr_log(WLR_ERROR, "failed to switch to VT %u", *terminal);
    return true;
}

} // namespace halvoren
