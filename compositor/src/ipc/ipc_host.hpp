#pragma once
// What the control-channel server needs of the compositor it serves. The
// `Server` implements this; tests and tools run the server against their own
// implementation on a plain event loop.

#include <array>
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

struct wl_event_loop;

namespace halvoren {

struct IpcCommandSpec;
struct Keybind;

inline constexpr size_t kAudioBands = 64;
// The bands of one audio frame followed by the readiness value (1 while a
// producer feeds the effects, 0 together with all bands when it stops).
using AudioSpectrum = std::array<float, kAudioBands + 1>;

class IpcHost {
public:
    virtual ~IpcHost() = default;

    // The loop that carries the listening socket, the connections and their timers.
    virtual wl_event_loop* eventLoop() = 0;

    // Runs a command of the table (kIpcCommands) against the compositor's
    // state and gives its whole reply, {"ok": ...} or {"err": ...}. Nothing
    // when this host holds no such state (the default): the command is then
    // refused as one the server does not know.
    virtual std::optional<nlohmann::json> runCommand(const IpcCommandSpec& command, std::span<const std::string> args);

    // The data of the current event of a kind (an index of kIpcEventNames);
    // nothing when that kind has no event at the moment.
    virtual std::optional<nlohmann::json> eventData(size_t kind) = 0;

    // Runs an action as a key binding would; a failing action writes its
    // reason into the error text, which is empty on entry.
    virtual void executeAction(const Keybind& binding, std::string& error) = 0;

    // A request carrying a launch token was handled on a connection of this peer.
    virtual void completeIpcLaunch(std::string_view token, int pid) {}

    // Whether any client declares a running screencast.
    virtual void setScreenCastActive(bool active) {}

    // False while the session is locked, the compositor is stopping or its
    // seat session is inactive: the audio feed is refused then.
    virtual bool audioAvailable() { return true; }

    // Hands one audio frame (or silence) to the shader effects.
    virtual void setAudio(const AudioSpectrum& spectrum) {}
};

} // namespace halvoren
