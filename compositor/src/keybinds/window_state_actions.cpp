// Handlers of the actions that change a window's state: closing and killing
// it, minimizing and restoring, maximizing, fullscreen, floating, pinning,
// centring, moving a floating window and its snap regions, focus by id.

#include "keybinds/action_handlers.hpp"

namespace halvoren {

void registerWindowStateActions(ActionHandlerTable&) {}

} // namespace halvoren
