#pragma once
// Request handlers of the control channel that the server runs itself. The
// ones that read the compositor take the `Server` and live beside its
// adapter (compositor/src/server/server_ipc.cpp), in compositor/src/server.

#include <optional>
#include <span>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "ipc/ipc_host.hpp"

namespace halvoren {

class Server;

struct IpcCommands {
    // Validates one audio frame {"cmd":"effect-audio","version":2,"bands":[64 values]};
    // the result is the bands followed by the readiness value 1.
    static std::optional<AudioSpectrum> parseAudioSpectrum(const nlohmann::json& request);

    // Runs an action request and gives the reply {"ok":null} or {"err":text}.
    static nlohmann::json action(IpcHost& host, const nlohmann::json& request);

    // "output-create <name> [mode]": {"ok":name} or {"err":text}.
    static nlohmann::json outputCreate(Server& server, std::span<const std::string> args);
    // "output-destroy <name>": {"ok":null} or {"err":text}.
    static nlohmann::json outputDestroy(Server& server, std::span<const std::string> args);
    // "config-replace <path>": {"ok":null} or {"err":text}.
    static nlohmann::json configReplace(Server& server, std::span<const std::string> args);
    // The window and workspace queries; each gives the whole reply.
    static nlohmann::json windows(Server& server, std::span<const std::string> args);
    static nlohmann::json focusedWindow(Server& server, std::span<const std::string> args);
    static nlohmann::json workspaces(Server& server, std::span<const std::string> args);
    static nlohmann::json submap(Server& server, std::span<const std::string> args);
    // The output and tearing queries; each gives the whole reply.
    static nlohmann::json outputs(Server& server, std::span<const std::string> args);
    static nlohmann::json tearing(Server& server, std::span<const std::string> args);
    // "color": the colour-management state of the renderer, outputs and windows.
    static nlohmann::json color(Server& server, std::span<const std::string> args);
    // "layers": the layer-shell surfaces in creation order.
    static nlohmann::json layers(Server& server, std::span<const std::string> args);
    // "effects": presets, pools and the slots of the cursor, windows and outputs.
    static nlohmann::json effects(Server& server, std::span<const std::string> args);
    // "keyboard-layouts": {"ok":{"names","current_index"}} or {"err":"no keyboard"}.
    static nlohmann::json keyboardLayouts(Server& server, std::span<const std::string> args);
    // "input-capture-permissions": {"ok":[grants]}, never an error.
    static nlohmann::json inputCapturePermissions(Server& server, std::span<const std::string> args);
    // "input-capture-revoke <id|all>": {"ok":true} or {"err":text}.
    static nlohmann::json inputCaptureRevoke(Server& server, std::span<const std::string> args);
};

} // namespace halvoren
