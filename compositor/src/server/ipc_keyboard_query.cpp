// "keyboard-layouts": the layouts of the keyboard the compositor follows and
// the active one; the keyboard_layout event carries the same data.

#include <nlohmann/json.hpp>

#include "ipc/ipc_handlers.hpp"
#include "server/server.hpp"

namespace halvoren {

using json = nlohmann::json;

json IpcCommands::keyboardLayouts(Server& server, std::span<const std::string>) {
    const std::optional<KeyboardLayoutState> state = server.keyboardLayoutState();
    if (!state) return json{{"err", "no keyboard"}};
    return json{{"ok", json{{"names", state->names}, {"current_index", state->active}}}};
}

} // namespace halvoren
