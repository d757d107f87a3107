// Which protocol globals each client may see. Clients of a security context
// (sandboxed ones) see a fixed set and what the security-context rules grant
// them, never the security-context manager itself; the decoration and
// primary-selection globals follow two switches taken when a client connects.

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <wayland-server-core.h>

extern "C" {
#include <wlr/types/wlr_security_context_v1.h>
#include <wlr/types/wlr_xdg_shell.h>
}

#include "app/listener.hpp"
#include "config/config_store.hpp"
#include "config/rule_resolution.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "view/view_registry.hpp"
#include "xwayland/xwayland.hpp"

namespace halvoren {
namespace {

// Exact interface names a sandboxed client gets without the rules being asked. A name listed here
// still goes through the later checks in filterGlobal, so the primary-selection and the two
// decoration managers stay hidden while their switch is off.
constexpr std::string_view kAllowedSecurityContextGlobals[] = {
    "wl_shm",
    "wl_drm",
    "zwp_linux_dmabuf_v1",
    "wp_linux_drm_syncobj_manager_v1",
    "wl_compositor",
    "wl_subcompositor",
    "wl_data_device_manager",
    "zwp_primary_selection_device_manager_v1",
    "wp_viewporter",
    "wp_fractional_scale_manager_v1",
    "wp_presentation",
    "wp_tearing_control_manager_v1",
    "wp_content_type_manager_v1",
    "wl_output",
    "wp_color_manager_v1",
    "xdg_wm_base",
    "xdg_toplevel_tag_manager_v1",
    "xdg_toplevel_drag_manager_v1",
    "zxdg_exporter_v2",
    "xdg_wm_dialog_v1",
    "zxdg_decoration_manager_v1",
    "org_kde_kwin_server_decoration_manager",
    "zwp_relative_pointer_manager_v1",
    "zwp_pointer_constraints_v1",
    "zwp_pointer_gestures_v1",
    "zwp_tablet_manager_v2",
    "zwp_idle_inhibit_manager_v1",
    "zwp_keyboard_shortcuts_inhibit_manager_v1",
    "xdg_activation_v1",
    "wl_seat",
    "wp_cursor_shape_manager_v1",
    "zwp_text_input_manager_v3",
};

// Compared before the rules are looked up, so a rule that grants this name has no effect.
constexpr std::string_view kSecurityContextManager = "wp_security_context_manager_v1";

// What one client may see, decided when it connected; the rule grants are
// looked up once, the first time a sandboxed client needs them.
struct ClientGlobalPolicy {
    // Ties the policy to its client: it frees the policy when the client goes, and findPolicy gets
    // from it back to the policy.
    wl_listener destroy{};
    bool decorationsAllowed = true;
    bool primarySelectionAllowed = true;
    // Unset means not looked up yet; an empty list means the rules granted nothing, and is not
    // looked up again.
    std::optional<std::vector<std::string>> ruleGlobals;
};

// The listener lives inside the policy, so it has to be unlinked before the memory goes.
void onClientGlobalPolicyDestroy(wl_listener* listener, void*) {
    ClientGlobalPolicy* policy = wl_container_of(listener, policy, destroy);
    removeListener(policy->destroy);
    delete policy;
}

// The client's destruction is what frees the policy; callers only borrow the pointer. Both
// switches are copied, so a later config change does not reach a client that already has its
// policy.
ClientGlobalPolicy* makePolicy(wl_client* client) {
    auto* policy = new ClientGlobalPolicy;
    policy->decorationsAllowed = config().appearance.prefer_no_csd;
    policy->primarySelectionAllowed = config().input.middleClickPaste;
    // This function's address is also the key findPolicy searches by, so each policy must use it.
    policy->destroy.notify = onClientGlobalPolicyDestroy;
    wl_client_add_destroy_listener(client, &policy->destroy);
    return policy;
}

// Null when the client has no policy yet. The cast is there because libwayland takes a non-const
// client even for a lookup.
ClientGlobalPolicy* findPolicy(const wl_client* client) {
    wl_listener* listener = wl_client_get_destroy_listener(const_cast<wl_client*>(client), onClientGlobalPolicyDestroy);
    if (!listener) return nullptr;
    ClientGlobalPolicy* policy = wl_container_of(listener, policy, destroy);
    return policy;
}

} // namespace

void Server::installGlobalFilter() {
    clientCreatedListener_.notify = onClientCreated;
    wl_display_add_client_created_listener(display, &clientCreatedListener_);
    wl_display_set_global_filter(display, filterGlobal, this);
}

void Server::onClientCreated(wl_listener*, void* data) { makePolicy(static_cast<wl_client*>(data)); }

// Null without a manager as well as for a client outside any security context; filterGlobal
// handles both as not sandboxed.
const wlr_security_context_v1_state* Server::clientSecurityContext(const wl_client* client) const {
    if (!securityContextManager) return nullptr;
    return wlr_security_context_manager_v1_lookup_client(securityContextManager, client);
}

// Looks at an xdg_toplevel's set_parent before wlroots handles it: wlroots
// tells of a parent that changed, not of a request that named none.
void Server::onProtocolMessage(void* data, wl_protocol_logger_type type, const wl_protocol_logger_message* message) {
    // The logger reports events and requests of every interface, so most messages should drop out
    // here, before any string is compared. The argument count also makes the read of arguments[0]
    // below valid.
    if (type != WL_PROTOCOL_LOGGER_REQUEST || !message || !message->resource || !message->message ||
        message->arguments_count != 1 || !message->arguments)
        return;
    if (std::strcmp(wl_resource_get_class(message->resource), "xdg_toplevel") != 0 ||
        std::strcmp(message->message->name, "set_parent") != 0)
        return;
    auto* self = static_cast<Server*>(data);
    wlr_xdg_toplevel* toplevel = wlr_xdg_toplevel_from_resource(message->resource);
    if (!toplevel || !self->views) return;
    for (const auto& view : self->views->entries()) {
        if (view && view->toplevel == toplevel) {
            // A null object is a request that names no parent; it is recorded too, as false.
            view->recordOpeningParentRequest(message->arguments[0].o != nullptr);
            return;
        }
    }
}

// libwayland asks this when it announces a global and again when a client binds it, so the answers
// have to agree; the switches and grants kept in the policy see to that.
bool Server::filterGlobal(const wl_client* client, const wl_global* global, void* data) {
    const wl_interface* interface = wl_global_get_interface(global);
    if (!interface || !interface->name) return true;
    const std::string_view name = interface->name;
    auto* self = static_cast<Server*>(data);
    ClientGlobalPolicy* policy = findPolicy(client);
    // Covers a client that connected before the listener was installed; its switches are read now.
    if (!policy) policy = makePolicy(const_cast<wl_client*>(client));

    // For a sandboxed client, wl_shm is in the fixed set and skips the rules, ending at the last
    // return with true; zwlr_layer_shell_v1 is not, and gets there only if a rule grants it.
    if (const wlr_security_context_v1_state* context = self->clientSecurityContext(client)) {
        const bool fixed =
            std::ranges::find(kAllowedSecurityContextGlobals, name) != std::end(kAllowedSecurityContextGlobals);
        if (!fixed) {
            if (name == kSecurityContextManager) return false;
            if (!policy->ruleGlobals)
                policy->ruleGlobals = securityContextRuleGlobals(config(), context->sandbox_engine, context->app_id);
            if (std::ranges::find(*policy->ruleGlobals, name) == policy->ruleGlobals->end()) return false;
        }
    }

    // Without Xwayland this name falls through to the final return and is shown, while
    // xwayland_shell_v1 is then hidden from everyone.
    if (name == "zxdg_output_manager_v1" && self->xwayland)
        return self->xwayland->advertiseOutputManager(client, global);
    if (name == "xwayland_shell_v1") return self->xwayland && self->xwayland->advertiseShell(client);
    if (name == "zwp_primary_selection_device_manager_v1") return policy->primarySelectionAllowed;
    if (name == "zxdg_decoration_manager_v1" || name == "org_kde_kwin_server_decoration_manager")
        return policy->decorationsAllowed;
    return true;
}

} // namespace halvoren
