#pragma once
// The program's own client of the control socket: one connection, one
// request, and the reply or the event stream printed. Each entry point
// returns the process exit status, 0 on success and 1 on any failure, and
// reports a failure as one "error: " line on standard error.

#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ipc/ipc_commands.hpp"

namespace halvoren {

int runIpcCommand(const IpcCommandSpec& row, std::span<const std::string> args, bool json);
int runIpcAction(std::span<const std::string> words, bool json);
int runIpcSubscribe(const std::vector<std::string>& events);

// The socket path chosen from the environment: BRIVEL_COMPOSITOR_SOCKET,
// then the path of the compositor of WAYLAND_DISPLAY in XDG_RUNTIME_DIR,
// then BRIVEL_SOCKET.
std::optional<std::string> ipcSocketPathFromEnvironment();

// A connected socket, or -1 after its error line was printed.
int connectToCompositor();

// The request line: compact text with the launch token of the environment.
// Throws when a text of the request is not valid UTF-8.
std::string requestPayload(nlohmann::json request);

int exchange(const nlohmann::json& request, int timeoutSeconds, IpcCommandPrinter printer, bool json);

} // namespace halvoren
