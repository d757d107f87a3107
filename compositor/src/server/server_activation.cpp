// Activation and launch tokens: the record kept with every xdg-activation
// token, the launch origin a compositor-issued token carries to the window
// of the launched program, and the policy that answers activation requests
// with focus, the urgent mark, a wait for the mapping, or nothing.

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/wlr_color.hpp"

extern "C" {
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_seat.h>
#include <wlr/types/wlr_xdg_activation_v1.h>
#include <wlr/types/wlr_xdg_shell.h>
}

#include "app/listener.hpp"
#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "config/rule_resolution.hpp"
#include "input/seat.hpp"
#include "output/output.hpp"
#include "scratchpad/scratchpad_manager.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/layer_surface.hpp"
#include "view/view.hpp"
#include "view/view_registry.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"server"};
// An environment this large or larger is not searched.
constexpr size_t kEnvironmentReadLimit = 1048576;

// Log arguments go through this because formatting a null C string as text is undefined; an app id
// that is not set then prints as an empty string.
const char* orEmpty(const char* text) { return text ? text : ""; }

} // namespace

// The record kept as an activation token's user data, freed with it.
struct ActivationTokenInfo {
    // Lets the static destroy handler get back to the server, since that handler is given nothing
    // but the listener.
    Server* server = nullptr;
    // Steady clock, so a change of the wall clock can't stretch or shrink the age that
    // claimLaunchOrigin subtracts from the token timeout.
    std::chrono::steady_clock::time_point created;
    bool compositorIssued = false;
    bool inputBacked = false;
    // Stays false for compositor-issued tokens and for those without both seat and surface; only a
    // match allows the pointer drop in claimLaunchOrigin.
    bool pointerSerialMatch = false;
    // Set by the first claim and never cleared, so one token places at most one window.
    bool claimed = false;
    // The launched process for compositor-issued tokens, 0 for client tokens. completeIpcLaunch
    // rejects peers of 0 or below, so 0 can never match there.
    int pid = 0;
    // The workspace the launch came from. Null when no origin was found and again after a claim;
    // its workspace pointer can be null too, so both are tested before use.
    std::shared_ptr<WorkspaceLaunchAnchor> anchor;
    std::string scratchpadName;
    // A copy of the token's name, with which the destroy handler finds the window that still waits
    // for this launch. Empty when the token had no name, and then no window is searched for.
    std::string tokenText;
    // This and workspaceId only feed the placement log line; the placement itself goes by the
    // anchor.
    std::string outputName;
    std::string workspaceId;
    wl_listener destroy{};

    // A client token counts only when it names both a seat and a surface. The result stands in for
    // the configured focus default when no window rule decides, and is handed on with deferred
    // activations.
    bool trusted() const { return compositorIssued || inputBacked; }
};

namespace {

// Null for a null token and for one without a record, so callers test the result before reading
// it.
ActivationTokenInfo* infoOf(const wlr_xdg_activation_token_v1* token) {
    return token ? static_cast<ActivationTokenInfo*>(token->data) : nullptr;
}

int64_t ageMs(const ActivationTokenInfo& info) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - info.created)
        .count();
}

// The window of a surface: through popups to their toplevel, else the
// registered window whose xdg toplevel is that of the surface's root.
View* windowOfSurface(Server& server, wlr_surface* surface) {
    if (!surface) return nullptr;
    if (View* view = View::fromSurface(surface)) return view;
    // A subsurface has no toplevel role of its own, so the lookup has to climb to the root surface
    // first.
    wlr_surface* root = wlr_surface_get_root_surface(surface);
    wlr_xdg_toplevel* toplevel = root ? wlr_xdg_toplevel_try_from_wlr_surface(root) : nullptr;
    if (!toplevel) return nullptr;
    for (const auto& view : server.views->entries())
        if (view && view->toplevel == toplevel) return view.get();
    return nullptr;
}

// Null when the output is null, has no workspace group, or the group has no active workspace;
// callers treat that as having no origin.
Workspace* activeWorkspaceOf(Output* output) {
    return output && output->workspaceGroup ? output->workspaceGroup->active : nullptr;
}

// Two null surfaces do not count as the same, otherwise an empty focus would match a missing
// surface.
bool sameRoot(wlr_surface* a, wlr_surface* b) {
    return a && b && wlr_surface_get_root_surface(a) == wlr_surface_get_root_surface(b);
}

} // namespace

// Looks up one variable in the environment the process was started with, as procfs shows it. The
// result is empty when the process is gone, its file can't be read, or the name is absent; a
// variable set to nothing gives an empty string instead, which the caller has to test separately.
std::optional<std::string> processEnvironmentValue(int pid, std::string_view name) {
    if (pid < 1) return std::nullopt;
    const std::string path = "/proc/" + std::to_string(pid) + "/environ";
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return std::nullopt;
    std::string content(kEnvironmentReadLimit, '\0');
    const size_t length = std::fread(content.data(), 1, content.size(), file);
    std::fclose(file);
    // A completely filled buffer can't be told from a truncated one, so it is dropped rather than
    // searched with a possibly cut last entry.
    if (length == 0 || length >= kEnvironmentReadLimit) return std::nullopt;
    content.resize(length);
    // The equals sign is part of the prefix so that a search for "AB" does not match "ABC=1".
    const std::string prefix = std::string(name) + "=";
    size_t start = 0;
    // Entries are separated by NUL bytes. Searching "A=1\0B=2\0" for B: start 0 and end 3 give
    // "A=1", then start 4 and end 7 give "B=2", which returns "2". The first match wins.
    while (start < content.size()) {
        size_t end = content.find('\0', start);
        // The last entry may lack its closing NUL; it then runs to the end of the content, and the
        // next start lies past the end and stops the loop.
        if (end == std::string::npos) end = content.size();
        const std::string_view entry(content.data() + start, end - start);
        if (entry.starts_with(prefix)) return std::string(entry.substr(prefix.size()));
        start = end + 1;
    }
    return std::nullopt;
}

// Launch tokens -------------------------------------------------------------

LaunchToken Server::createLaunchToken() {
    // The result stays empty without the activation global or when the token can't be created. A
    // token made here has no record until trackLaunchToken attaches one, and without a record no
    // window can claim it.
    LaunchToken launch;
    if (!xdgActivation) return launch;
    launch.token = wlr_xdg_activation_token_v1_create(xdgActivation);
    if (!launch.token) return launch;
    if (const char* name = wlr_xdg_activation_token_v1_get_name(launch.token)) launch.text = name;
    return launch;
}

// Destroying a tracked token also runs onActivationTokenDestroy, which frees the record and
// cancels a waiting window. The handle is cleared afterwards, so a second call does nothing.
void Server::destroyLaunchToken(LaunchToken& launch) {
    if (launch.token) wlr_xdg_activation_token_v1_destroy(launch.token);
    launch = {};
}

// Separate from creation because the pid is only known once the program runs. The origin is read
// at this moment too, so it reflects the preferred output at the time of this call.
void Server::trackLaunchToken(LaunchToken& launch, pid_t pid) {
    if (launch.token) trackActivationToken(launch.token, true, pid);
}

void Server::connectActivation() {
    if (!xdgActivation) return;
    newActivationTokenListener_.notify = onNewActivationToken;
    wl_signal_add(&xdgActivation->events.new_token, &newActivationTokenListener_);
    requestActivateListener_.notify = onRequestActivate;
    wl_signal_add(&xdgActivation->events.request_activate, &requestActivateListener_);
}

// Builds the record, works out the origin, then ties the record to the token. The record is a
// plain allocation whose only delete is in onActivationTokenDestroy, so the destroy listener must
// be attached for each one.
void Server::trackActivationToken(wlr_xdg_activation_token_v1* token, bool compositorIssued, int pid) {
    auto* info = new ActivationTokenInfo;
    info->server = this;
    info->created = std::chrono::steady_clock::now();
    info->compositorIssued = compositorIssued;
    info->pid = pid;
    if (!compositorIssued) {
        info->inputBacked = token->seat && token->surface;
        // Compared now because the seat's grab serial moves on with later presses. If the grab
        // serial is 812, a token with serial 812 matches; one that still carries 812 after a press
        // with serial 815 does not. The inputBacked test comes first and guards the seat pointer.
        info->pointerSerialMatch = info->inputBacked && token->serial == token->seat->pointer_state.grab_serial;
    }
    if (const char* name = wlr_xdg_activation_token_v1_get_name(token)) info->tokenText = name;

    // The origin: the workspace, and the scratchpad when one is shown there
    // or holds the window the launch came from.
    Workspace* origin = nullptr;
    auto shownScratchpad = [&](const Output* output) {
        return scratchpads ? std::string(scratchpads->activeOn(output)) : std::string();
    };
    // A compositor-issued token has no source surface to go by, so the active workspace of the
    // preferred output is taken, with the scratchpad shown there.
    if (compositorIssued) {
        Output* preferred = outputFromWlr(preferredOutput());
        origin = activeWorkspaceOf(preferred);
        info->scratchpadName = shownScratchpad(preferred);
    } else if (info->inputBacked) {
        if (View* source = windowOfSurface(*this, token->surface)) {
            if (scratchpads) info->scratchpadName = std::string(scratchpads->nameFor(source));
            View* root = source->placementRoot();
            // A pinned window, or one without a workspace, gives no workspace of its own to launch
            // into, so the active one on its current output is used. The placement root is asked
            // rather than the source itself.
            origin = root->pinned() || !root->workspace ? activeWorkspaceOf(source->currentOutput()) : root->workspace;
        } else if (LayerSurface* layer = LayerSurface::fromSurface(token->surface); layer && layer->output()) {
            origin = activeWorkspaceOf(layer->output());
            info->scratchpadName = shownScratchpad(layer->output());
        }
    }
    // Without an origin the anchor stays null, and claimLaunchOrigin later refuses the token. A
    // client token that names no seat or no surface always ends up this way.
    if (origin) {
        info->anchor = origin->launchAnchor;
        info->workspaceId = origin->id;
        if (origin->group->output.wlrOutput) info->outputName = origin->group->output.wlrOutput->name;
    }
    token->data = info;
    info->destroy.notify = onActivationTokenDestroy;
    wl_signal_add(&token->events.destroy, &info->destroy);
}

// Tokens reported by this signal are recorded as client tokens with pid 0; compositor-issued ones
// get their record through trackLaunchToken.
void Server::onNewActivationToken(wl_listener* listener, void* data) {
    Server* self = wl_container_of(listener, self, newActivationTokenListener_);
    auto* token = static_cast<wlr_xdg_activation_token_v1*>(data);
    self->trackActivationToken(token, false, 0);
    View* source = windowOfSurface(*self, token->surface);
    wlr_seat* seat = self->seat ? self->seat->wlrSeat : nullptr;
    kLog.debug("xdg-activation token serial={} seat={} source_surface={} source_pid={} source_app_id='{}' "
               "app_id_hint='{}' source_mapped={} source_visible={} source_keyboard_focused={} "
               "source_pointer_focused={}",
               token->serial, static_cast<void*>(token->seat), static_cast<void*>(token->surface),
               surfaceClientPid(token->surface), source ? orEmpty(source->appId()) : "", orEmpty(token->app_id),
               source && source->mapped, source && source->placementRoot()->shown(),
               source && seat && sameRoot(seat->keyboard_state.focused_surface, token->surface),
               source && seat && sameRoot(seat->pointer_state.focused_surface, token->surface));
}

// A token goes (claimed, completed, timed out, or by its client): its
// record goes with it, and a window still waiting for its launch stops.
void Server::onActivationTokenDestroy(wl_listener* listener, void*) {
    ActivationTokenInfo* info = wl_container_of(listener, info, destroy);
    Server* self = info->server;
    // The text and the group are taken out before the record is deleted, as both are needed
    // afterwards. The group must also be read before the anchor is let go.
    const std::string text = std::move(info->tokenText);
    WorkspaceGroup* group = info->anchor && info->anchor->workspace ? info->anchor->workspace->group : nullptr;
    info->anchor.reset();
    removeListener(info->destroy);
    delete info;
    // During shutdown the record is still freed, but windows and workspace groups are left alone.
    if (self->stopping) return;
    if (!text.empty() && self->views)
        for (const auto& view : self->views->entries())
            if (view && view->cancelLaunchOrigin(text)) break;
    // A workspace kept only for this launch may go now.
    if (group) group->reconcileDynamic();
}

// Hands the token's origin to a window, once. Returns true only if the window accepted it; a token
// without a record, already claimed, or without an anchor returns false and changes nothing.
bool Server::claimLaunchOrigin(View& view, wlr_xdg_activation_token_v1* token) {
    ActivationTokenInfo* info = infoOf(token);
    if (!info || info->claimed || !info->anchor) return false;
    // Marked before the outcome is known, so a claim that ends without an assignment still uses up
    // the token.
    info->claimed = true;
    std::shared_ptr<WorkspaceLaunchAnchor> anchor = info->anchor;
    WorkspaceGroup* recorded = anchor->workspace ? anchor->workspace->group : nullptr;
    std::string outputName = info->outputName;
    std::string workspaceId = info->workspaceId;

    // A launch by a click follows the pointer to another output, unless it
    // came from a scratchpad.
    bool pointerDrop = false;
    WorkspaceGroup* dropGroup = nullptr;
    wlr_surface* root = view.rootSurface();
    // The surface behind the token and the new window must belong to the same client, so a click
    // that starts another program keeps the recorded origin.
    if (info->scratchpadName.empty() && info->pointerSerialMatch && token->surface && root &&
        token->surface->resource && root->resource &&
        wl_resource_get_client(token->surface->resource) == wl_resource_get_client(root->resource)) {
        Output* preferred = outputFromWlr(preferredOutput());
        Workspace* active = activeWorkspaceOf(preferred);
        // Only a different group redirects the launch. With the click recorded on output A and
        // output B now preferred, B's active workspace replaces the origin; if A is still
        // preferred, the recorded workspace stays, even if A has switched workspaces since.
        if (active && active->group != recorded) {
            anchor = active->launchAnchor;
            workspaceId = active->id;
            if (preferred->wlrOutput) outputName = preferred->wlrOutput->name;
            pointerDrop = true;
            dropGroup = active->group;
        }
    }

    uint32_t remaining = 0;
    if (const uint32_t timeout = xdgActivation ? xdgActivation->token_timeout_msec : 0) {
        // The window gets what is left of the token's lifetime. With a timeout of 30000 ms and an
        // age of 12000 ms, 18000 remain; at an age of 30005 the difference is -5 and becomes 1. So
        // 0 is passed on only when no timeout is set.
        const int64_t left = static_cast<int64_t>(timeout) - ageMs(*info);
        remaining = static_cast<uint32_t>(std::max<int64_t>(left, 1));
    }
    const char* name = wlr_xdg_activation_token_v1_get_name(token);
    // Without a name or with the recorded workspace gone, the window is not asked at all and the
    // claim counts as not assigned.
    const bool assigned =
        name && anchor->workspace && view.assignLaunchOrigin(name, anchor, remaining, info->scratchpadName);
    info->anchor.reset();
    // The launch no longer holds its workspace; the window does, if assigned.
    if (!stopping) {
        if (recorded) recorded->reconcileDynamic();
        if (dropGroup && dropGroup != recorded) dropGroup->reconcileDynamic();
    }
    kLog.debug("launch placement output='{}' workspace='{}' scratchpad='{}' target_app_id='{}' pointer_drop={} "
               "assigned={}",
               outputName, workspaceId, info->scratchpadName, orEmpty(view.appId()), pointerDrop, assigned);
    return assigned;
}

// Places a window by the token text in its process environment, without waiting for an activation
// request. Child processes can inherit the same text, but only the first claim succeeds, so
// further windows are not placed by it.
void Server::assignLaunchOriginFromEnvironment(View& view) {
    if (!xdgActivation || view.pid() <= 0) return;
    const std::optional<std::string> text = processEnvironmentValue(view.pid(), "BRIVEL_LAUNCH_TOKEN");
    if (!text || text->empty()) return;
    wlr_xdg_activation_token_v1* token = wlr_xdg_activation_v1_find_token(xdgActivation, text->c_str());
    ActivationTokenInfo* info = infoOf(token);
    // Only compositor-issued tokens are accepted by this route; the text of a client token found
    // in the environment is ignored.
    if (info && info->compositorIssued) claimLaunchOrigin(view, token);
}

// Ends a launch that was answered over IPC, so its token need not wait for a window. The peer must
// be the very process the token was issued for, and a token a window has claimed is left in place.
void Server::completeIpcLaunch(std::string_view text, int peerPid) {
    if (peerPid <= 0 || text.empty() || !xdgActivation) return;
    // The lookup takes a NUL-terminated string, which a string_view does not guarantee.
    const std::string copy(text);
    wlr_xdg_activation_token_v1* token = wlr_xdg_activation_v1_find_token(xdgActivation, copy.c_str());
    const ActivationTokenInfo* info = infoOf(token);
    if (info && info->compositorIssued && !info->claimed && info->pid == peerPid)
        wlr_xdg_activation_token_v1_destroy(token);
}

// Activation requests --------------------------------------------------------

namespace {

// What an activation request is answered with.
enum class ActivationAction : uint8_t { None, Defer, Urgent, Focus };

// Indexed by the numeric value of ActivationAction, so the order must follow the enum: Focus is 3
// and gives "focus". A new action needs its name at the same position.
constexpr const char* kActivationActionNames[] = {"none", "defer", "urgent", "focus"};

} // namespace

void Server::onRequestActivate(wl_listener* listener, void* data) {
    Server* self = wl_container_of(listener, self, requestActivateListener_);
    self->handleRequestActivate(*static_cast<wlr_xdg_activation_v1_request_activate_event*>(data));
}

// Works in two stages: the token is first used to place a launched window, then the focus policy
// decides on an answer. Placement comes before the lock test, so a program started earlier still
// gets its origin while the session is locked.
void Server::handleRequestActivate(const wlr_xdg_activation_v1_request_activate_event& event) {
    wlr_xdg_activation_token_v1* token = event.token;
    const ActivationTokenInfo* info = infoOf(token);
    const char* name = token ? wlr_xdg_activation_token_v1_get_name(token) : nullptr;
    const bool trusted = info && info->trusted();
    View* source = token ? windowOfSurface(*this, token->surface) : nullptr;
    View* target = windowOfSurface(*this, event.surface);
    wlr_seat* wlrSeat = seat ? seat->wlrSeat : nullptr;
    const Workspace* targetWorkspace = target ? target->placementRoot()->workspace : nullptr;
    const bool workspaceActive = targetWorkspace && targetWorkspace->group->active == targetWorkspace;
    kLog.debug("xdg-activation activate age_ms={} serial={} seat={} source_surface={} source_pid={} "
               "source_app_id='{}' app_id_hint='{}' target_surface={} target_pid={} target_app_id='{}' mapped={} "
               "visible={} keyboard_focused={} pointer_focused={} workspace='{}' workspace_active={} "
               "other_workspace={} locked={}",
               info ? ageMs(*info) : -1, token ? token->serial : 0, token ? static_cast<void*>(token->seat) : nullptr,
               token ? static_cast<void*>(token->surface) : nullptr, token ? surfaceClientPid(token->surface) : -1,
               source ? orEmpty(source->appId()) : "", token ? orEmpty(token->app_id) : "",
               static_cast<void*>(event.surface), surfaceClientPid(event.surface),
               target ? orEmpty(target->appId()) : "", target && target->mapped,
               target && target->placementRoot()->shown(),
               wlrSeat && sameRoot(wlrSeat->keyboard_state.focused_surface, event.surface),
               wlrSeat && sameRoot(wlrSeat->pointer_state.focused_surface, event.surface),
               targetWorkspace ? targetWorkspace->name : std::string(), workspaceActive, !workspaceActive, locked);

    bool launchRelated = false;
    if (token && target) {
        const bool claimed = claimLaunchOrigin(*target, token);
        // The consume call stands on the left so that it runs even when the claim has just
        // succeeded; the other way round, short-circuiting would skip it.
        launchRelated = (name && target->consumeLaunchActivation(name)) || claimed;
        // A launched window that isn't mapped yet only has its activation stored, and the policy
        // below is skipped, including its window rules.
        if (launchRelated && !target->mapped) {
            target->deferActivation(trusted);
            kLog.debug("xdg-activation startup placement target_app_id='{}' mapped={} action=defer",
                       orEmpty(target->appId()), target->mapped);
            return;
        }
    }
    if (locked || !event.surface) return;
    // Narrower than windowOfSurface: a popup's surface is its own root and no toplevel, so a
    // request naming a popup finds a target above but no window here, and ends without an answer.
    wlr_surface* root = wlr_surface_get_root_surface(event.surface);
    wlr_xdg_toplevel* toplevel = root ? wlr_xdg_toplevel_try_from_wlr_surface(root) : nullptr;
    View* window = nullptr;
    for (const auto& view : views->entries())
        if (toplevel && view && view->toplevel == toplevel) window = view.get();
    if (!window) return;

    // A window rule wins in both directions: a rule of false keeps even an input-backed request
    // from taking focus. Without a rule, either the token or the general setting is enough.
    const std::optional<bool> ruled = window->resolvedRules().focusOnActivate;
    const bool focusOnActivate = ruled ? *ruled : trusted || config().general.focus_on_activate;
    bool otherWorkspace = false;
    // Judged only for launches, as the user may have moved on since. Other requests leave this
    // false and can take focus on any workspace. A scratchpad window is compared by scratchpad
    // name instead of by workspace.
    if (launchRelated && window->mapped) {
        Output* preferred = outputFromWlr(preferredOutput());
        if (scratchpads && scratchpads->contains(window))
            otherWorkspace = scratchpads->nameFor(window) != scratchpads->activeOn(preferred);
        else
            otherWorkspace = window->placementRoot()->workspace != activeWorkspaceOf(preferred);
    }

    // The order of the tests matters: an already activated window needs nothing, and an unmapped
    // one waits whatever its rules say. Example: a mapped launch window on workspace 2, with
    // workspace 3 active on the preferred output, gets Urgent even though focusOnActivate is true.
    ActivationAction action = ActivationAction::Focus;
    if (window->foreignActivated())
        action = ActivationAction::None;
    else if (!window->mapped)
        action = ActivationAction::Defer;
    else if (!focusOnActivate || otherWorkspace)
        action = ActivationAction::Urgent;
    kLog.debug("xdg-activation policy target_app_id='{}' trusted={} compositor_issued={} input_backed={} mapped={} "
               "focus_on_activate={} already_focused={} action={}",
               orEmpty(window->appId()), trusted, info && info->compositorIssued, info && info->inputBacked,
               window->mapped, focusOnActivate, window->foreignActivated(),
               kActivationActionNames[static_cast<size_t>(action)]);
    switch (action) {
    // Not quite a no-op: a window that is already activated loses its urgent mark.
    case ActivationAction::None: window->setUrgent(false); break;
    case ActivationAction::Defer: window->deferActivation(trusted); break;
    case ActivationAction::Urgent: window->setUrgent(true); break;
    case ActivationAction::Focus: focusManager->focusView(window, FocusReason::XdgActivation); break;
    }
}

} // namespace halvoren
