#pragma once
// What the window action handlers share: where an action's target comes
// from (the focus manager's queries), the error text they write, and the two follow-ups after a change of
// focus or of the scene (the pointer following focus, hover focus being
// re-evaluated under a motionless pointer).

#include <string>
#include <string_view>

// The action's targets: activeWorkspace, focusedWindow, scratchpadHoldsFocus
// and focusedScratchpadWindow.
#include "view/focus_manager.hpp"

namespace halvoren {

class Server;
class View;
class Workspace;

// Writes the failure text when the caller asked for one.
inline void setActionError(std::string* error, std::string_view text) {
    if (error) error->assign(text);
}

// With input.cursor.follows_focus, no open overview and a window, warps the
// pointer to it; whether it warped.
bool maybeWarpCursorToWindow(Server& server, View* view);
// With `changed` and input.focus.follows_mouse, marks hover focus stale so
// the next pointer evaluation looks at what is under it now.
void invalidateHoverFocusAfterSceneChange(Server& server, bool changed);

// Focuses a window the way keyboard navigation does and lets the pointer
// follow; nothing for null.
void focusFromAction(Server& server, View* view);

} // namespace halvoren
