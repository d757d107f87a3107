// "input-capture-permissions" and "input-capture-revoke": the remembered
// grants of input-capture clients, listed and withdrawn.

#include <algorithm>

#include <nlohmann/json.hpp>

#include "eis/input_capture.hpp"
#include "ipc/ipc_handlers.hpp"
#include "server/server.hpp"

namespace halvoren {

using json = nlohmann::json;

// Lists the remembered input-capture grants and withdraws them by id. Both commands work through
// server.inputCapture, which may be null: the listing then succeeds with an empty array, while a
// revocation reports an error.
json IpcCommands::inputCapturePermissions(Server& server, std::span<const std::string>) {
    json grants = json::array();
    if (server.inputCapture) {
        for (const InputCapturePermission& grant : server.inputCapture->permissions())
            grants.push_back({{"application", grant.application},
                              {"capabilities", grant.capabilities},
                              {"id", grant.id},
                              {"persist_mode", grant.persistMode}});
    }
    return json{{"ok", std::move(grants)}};
}

json IpcCommands::inputCaptureRevoke(Server& server, std::span<const std::string> args) {
    // Whitespace anywhere in the argument is refused, so "a b" sent as one argument gets the usage
    // text and never reaches revokePermission.
    const auto separator = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    if (args.size() != 1 || args[0].empty() || std::ranges::any_of(args[0], separator))
        return json{{"err", "usage: input-capture-revoke <id|all>"}};
    // The null test comes first, so an absent input-capture object and a revocation that returns
    // false end in the same error text below.
    if (server.inputCapture && server.inputCapture->revokePermission(args[0])) return json{{"ok", true}};
    return json{{"err", "unable to revoke input capture permission (invalid id or state write failed)"}};
}

} // namespace halvoren
