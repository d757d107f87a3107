// Handlers of the keyboard actions: the next layout and the user's switch
// of shortcut inhibition for the focused surface.

#include "keybinds/action_handlers.hpp"
#include "server/server.hpp"

namespace halvoren {
namespace {

bool actionKeyboardLayoutNext(Server& server, const Keybind&, std::string*) { return server.cycleKeyboardLayout(); }

bool actionShortcutsInhibitToggle(Server& server, const Keybind&, std::string* error) {
    if (!server.toggleKeyboardShortcutsInhibit() && error)
        *error = "keyboard shortcuts inhibition requires an unlocked focused surface";
    return true;
}

constexpr ActionSlot kKeyboardActions[] = {
    {KeybindAction::KeyboardLayoutNext, actionKeyboardLayoutNext},
    {KeybindAction::ShortcutsInhibitToggle, actionShortcutsInhibitToggle},
};

} // namespace

void registerKeyboardActions(ActionHandlerTable& table) { table.add(kKeyboardActions); }

} // namespace halvoren
