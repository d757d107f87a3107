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

using IpcCommandHandler = nlohmann::ordered_json (*)(Server&, std::span<const std::string>);
using IpcCommandPrinter = void (*)(const nlohmann::ordered_json&);

struct IpcCommandSpec {
    std::string_view name;
    std::string_view usage;
    std::string_view description;
    IpcCommandGroup group;
    bool takesArguments;
    IpcCommandHandler handler; // null until the state it serves exists
    IpcCommandPrinter printer;
    uint32_t timeoutSeconds;
};

std::span<const IpcCommandSpec> ipcCommands();
const IpcCommandSpec* findIpcCommand(std::string_view name);

} // namespace halvoren
