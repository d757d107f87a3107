// Handlers of the scratchpad actions: they pick the scratchpad from the
// binding, the output under the cursor and the window; the scratchpad
// manager does the showing, hiding, admitting and restoring.

#include <optional>
#include <string_view>
#include <variant>

#include "config/config_store.hpp"
#include "keybinds/action_handlers.hpp"
#include "keybinds/action_support.hpp"
#include "keybinds/keybind.hpp"
#include "scratchpad/scratchpad_manager.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "workspace/workspace.hpp"

namespace halvoren {
namespace {

// Stands in for an empty name, but only while the configuration defines no scratchpads. It must
// still be known to the scratchpad manager like any other name.
constexpr std::string_view kImplicitScratchpad = "default";

// The scratchpad the binding names, or why there is none.
std::optional<std::string_view> scratchpadName(Server& server, const Keybind& binding, std::string* error) {
    const auto* argument = std::get_if<ScratchpadArg>(&binding.argument);
    // The manager is tested here once for all handlers: a returned name proves that
    // server.scratchpads exists, so they use it without a test of their own.
    if (!argument || !server.scratchpads) {
        setActionError(error, "scratchpad action carries no scratchpad selector");
        return std::nullopt;
    }
    std::string_view name = argument->name;
    if (name.empty()) {
        // With scratchpads configured, an empty name would be ambiguous and is refused; with none,
        // it becomes "default".
        if (!config().scratchpads.empty()) {
            setActionError(error, "scratchpad name required");
            return std::nullopt;
        }
        name = kImplicitScratchpad;
    }
    if (!server.scratchpads->hasScratchpad(name)) {
        setActionError(error, "unknown scratchpad: " + std::string(name));
        return std::nullopt;
    }
    // The view does not own its text, which may lie in the binding's argument, so the binding must
    // outlive its use.
    return name;
}

// May be null, so the handlers below test the output before they use it.
Output* preferredOutput(Server& server) { return server.outputFromWlr(server.preferredOutput()); }

// The active workspace's focused window, unless a shown scratchpad holds
// the focus while no window has it.
View* windowToAdmit(Server& server) {
    // Both conditions are needed: a shown scratchpad does not block the workspace's window as long
    // as the seat has a focused window.
    if (!seatFocusedWindow(server) && scratchpadHoldsFocus(server)) return nullptr;
    Workspace* workspace = activeWorkspace(server);
    return workspace ? workspace->focused : nullptr;
}

// The output is looked up only once the name is valid. If either is missing the result is false,
// and && keeps the empty name from being read. Only a bad name leaves a message; a missing output
// does not.
bool actionScratchpadToggle(Server& server, const Keybind& binding, std::string* error) {
    auto name = scratchpadName(server, binding, error);
    Output* output = name ? preferredOutput(server) : nullptr;
    return output && server.scratchpads->toggle(*name, output);
}

// Step is 1 for the next window and -1 for the previous one.
template <int Step>
bool actionScratchpadWindowShowStep(Server& server, const Keybind& binding, std::string* error) {
    auto name = scratchpadName(server, binding, error);
    Output* output = name ? preferredOutput(server) : nullptr;
    return output && server.scratchpads->showStep(*name, Step, output);
}

// Needs no output, unlike showing or toggling, so it does not depend on the preferred output.
bool actionScratchpadFocusNext(Server& server, const Keybind& binding, std::string* error) {
    auto name = scratchpadName(server, binding, error);
    return name && server.scratchpads->focusNext(*name);
}

bool actionRestoreFromScratchpad(Server& server, const Keybind& binding, std::string* error) {
    auto name = scratchpadName(server, binding, error);
    return name && server.scratchpads->restoreFocused(*name);
}

bool actionMoveToScratchpad(Server& server, const Keybind& binding, std::string* error) {
    auto name = scratchpadName(server, binding, error);
    Output* output = name ? preferredOutput(server) : nullptr;
    if (!output) return false;
    View* window = windowToAdmit(server);
    // Having no window to admit counts as success, so the action returns true and moves nothing.
    return !window || server.scratchpads->moveToScratchpad(window, *name, output);
}

// Sends the focused window into the named scratchpad, or back out if that scratchpad already has
// the focus.
bool actionToggleScratchpad(Server& server, const Keybind& binding, std::string* error) {
    auto name = scratchpadName(server, binding, error);
    Output* output = name ? preferredOutput(server) : nullptr;
    if (!output) return false;
    // The restore needs a focused scratchpad window and the focus in this very scratchpad. If the
    // focus is in scratchpad "a" and the binding names "b", hasFocus is false and the code goes on
    // to windowToAdmit instead.
    if (focusedScratchpadWindow(server) && server.scratchpads->hasFocus(*name))
        return server.scratchpads->restoreFocused(*name);
    View* window = windowToAdmit(server);
    return !window || server.scratchpads->moveToScratchpad(window, *name, output);
}

// The restore, move and toggle rows act on a window's membership; the others only show, hide or
// focus what a scratchpad already holds.
constexpr ActionSlot kScratchpadActions[] = {
    {KeybindAction::ScratchpadToggle, actionScratchpadToggle},
    {KeybindAction::ScratchpadWindowShowNext, actionScratchpadWindowShowStep<1>},
    {KeybindAction::ScratchpadWindowShowPrevious, actionScratchpadWindowShowStep<-1>},
    {KeybindAction::ScratchpadFocusNext, actionScratchpadFocusNext},
    {KeybindAction::WindowRestoreFromScratchpad, actionRestoreFromScratchpad},
    {KeybindAction::WindowMoveToScratchpad, actionMoveToScratchpad},
    {KeybindAction::WindowToggleScratchpad, actionToggleScratchpad},
};

} // namespace

void registerScratchpadActions(ActionHandlerTable& table) { table.add(kScratchpadActions); }

} // namespace halvoren
