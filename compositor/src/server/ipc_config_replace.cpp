// "config-replace <path>": the running compositor switches to another
// configuration file, which later reloads and the watcher then follow.

#include <filesystem>

#include <nlohmann/json.hpp>

#include "config/config_change.hpp"
#include "config/config_store.hpp"
#include "ipc/ipc_handlers.hpp"
#include "server/server.hpp"

namespace halvoren {

nlohmann::json IpcCommands::configReplace(Server& server, std::span<const std::string> args) {
    if (args.size() != 1 || args[0].empty()) return {{"err", "usage: config-replace <path>"}};
    const std::filesystem::path path(args[0]);
    if (!path.has_root_directory()) return {{"err", "path must be an absolute path"}};
    std::string error;
    const ConfigReloadResult result = replaceConfig(path, error);
    if (!result.applied) return {{"err", error.empty() ? "config replace failed" : error}};
    server.handleConfigReload(result);
    return {{"ok", nullptr}};
}

} // namespace halvoren
