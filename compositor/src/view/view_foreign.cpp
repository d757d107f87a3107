// What taskbars see of a window: its wlr foreign-toplevel and ext
// foreign-toplevel-list handles kept in step with the window, and the
// activate, close and minimize requests taskbars send through them.

#include <string>

#include "server/wlr_color.hpp"

extern "C" {
#include <wlr/types/wlr_ext_foreign_toplevel_list_v1.h>
#include <wlr/types/wlr_foreign_toplevel_management_v1.h>
#include <wlr/types/wlr_xdg_shell.h>
}

#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"view"};

// A window may have no title or app id; the setters and the log line below then get an empty text
// instead of a null pointer.
const char* orEmpty(const char* text) { return text ? text : ""; }

} // namespace

// Either protocol may be absent and either handle may fail to be created, so each is set up on its
// own and the rest of the class tests its pointer before use.
void View::createForeignHandles() {
    if (server.foreignToplevelManager) {
        foreignHandle = wlr_foreign_toplevel_handle_v1_create(server.foreignToplevelManager);
        if (foreignHandle) {
            foreignHandle->data = this;
            foreignActivateListener_.connect<&View::handleForeignActivate>(&foreignHandle->events.request_activate,
                                                                           this);
            foreignCloseListener_.connect<&View::requestClose>(&foreignHandle->events.request_close, this);
            foreignMinimizeListener_.connect<&View::handleForeignMinimizeRequest>(
                &foreignHandle->events.request_minimize, this);
            foreignDestroyListener_.connect<&View::handleForeignDestroy>(&foreignHandle->events.destroy, this);
        }
    }
    if (server.foreignToplevelList) {
        wlr_ext_foreign_toplevel_handle_v1_state state{title(), appId()};
        extForeignHandle = wlr_ext_foreign_toplevel_handle_v1_create(server.foreignToplevelList, &state);
        if (extForeignHandle) {
            extForeignHandle->data = this;
            extForeignDestroyListener_.connect<&View::handleExtForeignDestroy>(&extForeignHandle->events.destroy, this);
        }
    }
    // The wlr handle is created without a title or state, so both are sent once right away.
    updateForeignIdentity();
    updateForeignState();
}

// The output is left first, while the handle still exists to send it. Listeners go before the
// destroy call, or the handle's destroy event would come back into handleForeignDestroy. Nulled
// pointers make a second call harmless.
void View::destroyForeignHandles() {
    leaveForeignOutput();
    removeForeignListeners();
    if (foreignHandle) wlr_foreign_toplevel_handle_v1_destroy(foreignHandle);
    foreignHandle = nullptr;
    // Disconnected ahead of the destroy call for the same reason as the wlr listeners.
    extForeignDestroyListener_.disconnect();
    if (extForeignHandle) wlr_ext_foreign_toplevel_handle_v1_destroy(extForeignHandle);
    extForeignHandle = nullptr;
}

void View::removeForeignListeners() {
    for (Listener* listener :
         {&foreignActivateListener_, &foreignCloseListener_, &foreignMinimizeListener_, &foreignDestroyListener_})
        listener->disconnect();
}

void View::updateForeignIdentity() {
    if (foreignHandle) {
        wlr_foreign_toplevel_handle_v1_set_title(foreignHandle, orEmpty(title()));
        wlr_foreign_toplevel_handle_v1_set_app_id(foreignHandle, orEmpty(appId()));
    }
    if (extForeignHandle) {
        wlr_ext_foreign_toplevel_handle_v1_state state{title(), appId()};
        wlr_ext_foreign_toplevel_handle_v1_update_state(extForeignHandle, &state);
    }
    // Sent even without handles, since the change of title or app id concerns more than taskbars.
    announce(StateChange::Listed);
}

// Only the wlr handle is updated; the ext list protocol carries a window's identity but no
// maximized or fullscreen state.
void View::updateForeignState() {
    if (!foreignHandle) return;
    wlr_foreign_toplevel_handle_v1_set_maximized(foreignHandle, currentMaximized());
    wlr_foreign_toplevel_handle_v1_set_fullscreen(foreignHandle, currentFullscreen());
}

void View::setForeignActivated(bool activated) {
    // Repeated calls with the same value stop here, so neither taskbars nor listeners of the
    // announcement hear of a change that didn't happen.
    if (foreignActivated_ == activated) return;
    foreignActivated_ = activated;
    if (foreignHandle) wlr_foreign_toplevel_handle_v1_set_activated(foreignHandle, activated);
    announce(StateChange::Listed);
}

// Keeps the handle on at most one output: the old one is left before the new one is entered, and
// the same output again sends nothing. A null output only leaves.
void View::enterForeignOutput(Output* output) {
    if (!foreignHandle) return;
    wlr_output* target = output ? output->wlrOutput : nullptr;
    if (target == foreignOutput) return;
    leaveForeignOutput();
    if (!target) return;
    wlr_foreign_toplevel_handle_v1_output_enter(foreignHandle, target);
    foreignOutput = target;
}

// Uses the output of the window's workspace group, and the server's preferred output for a window
// without a workspace.
void View::enterForeignOutput() {
    Output* output = workspace ? &workspace->group->output : nullptr;
    if (!output) output = server.outputFromWlr(server.preferredOutput());
    enterForeignOutput(output);
}

void View::leaveForeignOutput() {
    if (!foreignHandle || !foreignOutput) return;
    wlr_foreign_toplevel_handle_v1_output_leave(foreignHandle, foreignOutput);
    foreignOutput = nullptr;
}

// Drops the pointer without sending a leave. Otherwise a later leaveForeignOutput would hand an
// output that is gone to wlroots.
void View::forgetForeignOutput(wlr_output* output) {
    if (foreignOutput == output) foreignOutput = nullptr;
}

void View::handleForeignMinimizeRequest(void* data) {
    handleForeignMinimize(static_cast<wlr_foreign_toplevel_handle_v1_minimized_event*>(data)->minimized);
}

// Runs when the handle is destroyed from elsewhere. The listeners hang on signals inside the
// handle, so they must be unlinked before its memory goes. The output is cleared too, or a new
// handle would be taken to have entered it already.
void View::handleForeignDestroy() {
    removeForeignListeners();
    foreignHandle = nullptr;
    foreignOutput = nullptr;
}

// The ext counterpart: unlinks from the dying handle and clears the pointer so later updates skip
// it.
void View::handleExtForeignDestroy() {
    extForeignDestroyListener_.disconnect();
    extForeignHandle = nullptr;
}

void View::handleForeignActivate() {
    if (!mapped) return;
    // Serves the log line only; focusView gets the window whichever workspace is active.
    const bool otherWorkspace = workspace && workspace->group->active != workspace;
    kLog.debug("foreign-toplevel activate app_id='{}' mapped={} visible={} workspace='{}' other_workspace={}",
               orEmpty(appId()), mapped, onActiveWorkspace_, workspace ? workspace->name : std::string(),
               otherWorkspace);
    server.focusManager->focusView(this, FocusReason::ForeignActivation);
    // The open overview keeps the pointer where the user has it.
    if (config().input.cursor.followsFocus && server.cursor && !server.overviewActive())
        server.cursor->warpToView(*this);
}

// The two directions take different paths: minimizing goes through requestMinimize, while
// restoring clears the state directly. Requests for an unmapped window are dropped.
void View::handleForeignMinimize(bool minimize) {
    if (!mapped) return;
    if (minimize)
        requestMinimize();
    else
        setMinimized(false);
}

} // namespace halvoren
