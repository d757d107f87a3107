#pragma once
// The named control and query commands of the control channel: one table
// read by the server, the command-line client and the help text.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace halvoren {

class Server;

enum class IpcCommandGroup : uint32_t { Control = 0, Inspect = 1, TestHarness = 2 };

// Server side: the whole reply object, {"ok": ...} or {"err": ...}.
using IpcCommandHandler = nlohmann::json (*)(Server&, std::span<const std::string>);
// Client side: writes the reply's "ok" value to standard output as text.
using IpcCommandPrinter = void (*)(const nlohmann::json&);

struct IpcCommandSpec {
    std::string_view name;
    std::string_view usage;
    std::string_view description;
    IpcCommandGroup group;
    bool takesArguments;
    IpcCommandHandler handler; // null until the state it serves exists
    IpcCommandPrinter printer; // null for commands without a text form
    uint32_t timeoutSeconds;
};

std::span<const IpcCommandSpec> ipcCommands();
const IpcCommandSpec* findIpcCommand(std::string_view name);

} // namespace halvoren
