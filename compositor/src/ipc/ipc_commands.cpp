// The lookup of a named command in the control channel's command table.

#include "ipc/ipc_commands.hpp"

#include <nlohmann/json.hpp>

#include "ipc/ipc_handlers.hpp"
#include "ipc/ipc_printers.hpp"

namespace halvoren {
namespace {

using G = IpcCommandGroup;

// Holds the named commands in one constant table and finds a row by its name. A row joins both
// ends of the channel: the server side uses its handler, while the client uses its printer, its
// timeout and the flag that decides whether "args" is sent. Values are matched to the fields of
// IpcCommandSpec by position, so a new row must keep their order. A null printer means that
// success prints nothing unless JSON output was asked for.
constexpr IpcCommandSpec kIpcCommands[] = {
    {"input-capture-permissions", "", "list remembered input capture grants", G::Inspect, false,
     IpcCommands::inputCapturePermissions, nullptr, 2},
    {"input-capture-revoke", "<id|all>", "forget capture permission and stop sessions using it", G::Control, true,
     IpcCommands::inputCaptureRevoke, nullptr, 2},
    {"output-create", "<name> [mode]", "create a virtual output (optional mode, as 1920x1080@60)", G::Control, true,
     IpcCommands::outputCreate, printOutputName, 2},
    {"output-destroy", "<name>", "destroy a virtual output", G::Control, true, IpcCommands::outputDestroy, nullptr, 2},
    {"config-replace", "<path>", "load and watch a different config file", G::Control, true, IpcCommands::configReplace,
     nullptr, 2},
    {"effects", "", "inspect effect presets, pools, and owner selections", G::Inspect, false, IpcCommands::effects,
     printEffects, 2},
    {"windows", "", "list windows (app id and title)", G::Inspect, false, IpcCommands::windows, printWindows, 2},
    {"focused-window", "", "print the focused window (app id and title)", G::Inspect, false, IpcCommands::focusedWindow,
     printWindowRow, 2},
    {"workspaces", "", "list workspaces and their layouts", G::Inspect, false, IpcCommands::workspaces, printWorkspaces,
     2},
    {"submap", "", "show the active keybind submap", G::Inspect, false, IpcCommands::submap, printSubmap, 2},
    {"layers", "", "list layer-shell surfaces", G::Inspect, false, IpcCommands::layers, printLayers, 2},
    {"outputs", "", "list outputs and modes", G::Inspect, false, IpcCommands::outputs, printOutputs, 2},
    {"color", "", "show color-management state", G::Inspect, false, IpcCommands::color, printColor, 2},
    {"tearing", "", "show tearing-control state", G::Inspect, false, IpcCommands::tearing, printTearing, 2},
    {"keyboard-layouts", "", "list keyboard layouts", G::Inspect, false, IpcCommands::keyboardLayouts,
     printKeyboardLayouts, 2},
};

} // namespace

// The span refers to the static table, so it stays valid for the whole run and keeps the rows in
// table order.
std::span<const IpcCommandSpec> ipcCommands() { return kIpcCommands; }

// The match is exact and case-sensitive, and the first row with the name wins. The pointer leads
// into the static table and must not be freed. A name without a row, such as "subscribe", gives
// null, so callers must check the result.
const IpcCommandSpec* findIpcCommand(std::string_view name) {
    for (const auto& row : kIpcCommands)
        if (row.name == name) return &row;
    return nullptr;
}

} // namespace halvoren
