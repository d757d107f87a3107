// Handlers of the actions that choose what the screencast shares: a fixed
// output or window, following the focus, or nothing.

#include <variant>

#include "keybinds/action_handlers.hpp"
#include "keybinds/action_support.hpp"
#include "keybinds/keybind.hpp"
#include "keybinds/window_state_actions.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/view.hpp"

extern "C" {
#include <wlr/types/wlr_ext_foreign_toplevel_list_v1.h>
}

namespace halvoren {
namespace {

// Forwards the screencast actions to the Server and lists them in a constexpr table that
// registerScreenCastActions adds to the handler table. Clearing, stopping and the two follow
// actions are single calls. The two set actions first resolve a target, from the binding's
// argument or else from the preferred output or focused window. When no target is found they fill
// `error` and still return true, so the text is the only sign of that failure.
bool actionScreenCastClear(Server& server, const Keybind&, std::string*) {
    server.clearScreenCastTarget();
    return true;
}

bool actionScreenCastFollowStop(Server& server, const Keybind&, std::string*) {
    server.stopFollowingScreenCast();
    return true;
}

bool actionScreenCastFollowWindow(Server& server, const Keybind&, std::string* error) {
    return server.followScreenCastWindow(error);
}

bool actionScreenCastFollowOutput(Server& server, const Keybind&, std::string* error) {
    return server.followScreenCastOutput(error);
}

// A binding naming output "A" looks it up by name and reports "unknown output: A" when that finds
// nothing. A missing argument or an empty name takes the preferred output instead.
bool actionScreenCastSetOutput(Server& server, const Keybind& binding, std::string* error) {
    const auto* arg = std::get_if<OutputArg>(&binding.argument);
    const bool named = arg && !arg->output.empty();
    Output* output = named ? server.outputFromName(arg->output) : server.outputFromWlr(server.preferredOutput());
    if (output) return server.setScreenCastOutput(*output, error);
    setActionError(error, named ? "unknown output: " + arg->output : std::string("no focused output"));
    return true;
}

bool actionScreenCastSetWindow(Server& server, const Keybind& binding, std::string* error) {
    const auto* arg = std::get_if<WindowIdArg>(&binding.argument);
    View* view = nullptr;
    if (arg && !arg->window.empty()) {
        auto found = viewByForeignIdentifier(server, arg->window);
        // A named window that is not found ends here; it does not fall back to the focused one.
        if (!found) {
            setActionError(error, found.error());
            return true;
        }
        view = *found;
    } else {
        view = focusedWindow(server);
    }
    if (!view) {
        setActionError(error, "no focused window");
        return true;
    }
    // The lookup by id already skips windows without an identifier, but the focused window has not
    // been checked yet.
    if (!view->extForeignHandle || !view->extForeignHandle->identifier) {
        setActionError(error, "window has no capture identifier");
        return true;
    }
    return server.setScreenCastWindow(*view, error);
}

constexpr ActionSlot kScreenCastActions[] = {
    {KeybindAction::ScreencastClear, actionScreenCastClear},
    {KeybindAction::ScreencastFollowStop, actionScreenCastFollowStop},
    {KeybindAction::ScreencastFollowWindow, actionScreenCastFollowWindow},
    {KeybindAction::ScreencastFollowOutput, actionScreenCastFollowOutput},
    {KeybindAction::ScreencastSetOutput, actionScreenCastSetOutput},
    {KeybindAction::ScreencastSetWindow, actionScreenCastSetWindow},
};

} // namespace

void registerScreenCastActions(ActionHandlerTable& table) { table.add(kScreenCastActions); }

} // namespace halvoren
