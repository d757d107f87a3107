// The control commands that create and destroy virtual outputs.

#include "server/ipc_output_commands.hpp"

#include <nlohmann/json.hpp>

#include "ipc/ipc_handlers.hpp"
#include "server/server.hpp"

namespace halvoren {

// Creates and destroys virtual outputs on request. Creation first runs the argument parser, which
// has external linkage and needs no server, and calls the server only if parsing succeeds. Errors
// travel as text, and creation treats an empty text as success.
bool parseOutputCreateArgs(std::span<const std::string> args, std::string& name, std::optional<OutputMode>& mode,
                           std::string& error) {
    if (args.empty() || args.size() > 2 || args[0].empty()) {
        error = "usage: output-create <name> [mode]";
        return false;
    }
    name = args[0];
    // Clears whatever the caller passed in, so an empty mode afterwards means that none was given.
    mode.reset();
    if (args.size() == 2) {
        OutputMode parsed;
        if (!parseOutputMode(args[1], parsed)) {
            error = "invalid mode: " + args[1] + " (use WIDTHxHEIGHT[@HZ])";
            return false;
        }
        mode = parsed;
    }
    return true;
}

nlohmann::json IpcCommands::outputCreate(Server& server, std::span<const std::string> args) {
    std::string name;
    std::optional<OutputMode> mode;
    std::string error;
    // The name is overwritten with the one createHeadlessOutput returns, and that is what the
    // reply carries. Parser and server share the error string, so one test below covers both.
    if (parseOutputCreateArgs(args, name, mode, error)) name = server.createHeadlessOutput(name, mode, error);
    if (!error.empty()) return {{"err", error}};
    return {{"ok", name}};
}

nlohmann::json IpcCommands::outputDestroy(Server& server, std::span<const std::string> args) {
    if (args.size() != 1 || args[0].empty()) return {{"err", "usage: output-destroy <name>"}};
    std::string error;
    if (!server.destroyOutput(args[0], error)) return {{"err", error}};
    return {{"ok", nullptr}};
}

} // namespace halvoren
