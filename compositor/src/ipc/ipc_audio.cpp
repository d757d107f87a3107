// The audio feed: one producer sends a spectrum per line and the shader
// effects that read audio receive it.

#include <cmath>

#include <nlohmann/json.hpp>
#include <wayland-server-core.h>

#include "ipc/ipc_connection.hpp"
#include "ipc/ipc_handlers.hpp"
#include "ipc/ipc_server.hpp"
#include "ipc/ipc_socket.hpp"

namespace halvoren {

// Checks audio frames and passes their bands to the host, with one connection at a time as
// producer. audioFrame runs parseAudioSpectrum first, then its own conditions, and claims
// audioOwner_ only when all have passed. The claim depends on the connection's timer, which every
// accepted frame sets again. A refused frame from the owner, or a timer that cannot be set, ends
// in dropAudioOwner, which also silences the effects.
std::optional<AudioSpectrum> IpcCommands::parseAudioSpectrum(const nlohmann::json& request) {
    // With exactly three members and three required lookups below, an extra key such as
    // launch_token gets the frame refused.
    if (!request.is_object() || request.size() != 3) return std::nullopt;
    auto cmd = request.find("cmd");
    if (cmd == request.end() || *cmd != "effect-audio") return std::nullopt;
    auto version = request.find("version");
    if (version == request.end() || !version->is_number_integer() || *version != 2) return std::nullopt;
    auto bands = request.find("bands");
    if (bands == request.end() || !bands->is_array() || bands->size() != kAudioBands) return std::nullopt;
    AudioSpectrum spectrum{};
    for (size_t i = 0; i < kAudioBands; ++i) {
        const auto& band = (*bands)[i];
        if (!band.is_number()) return std::nullopt;
        double value = band.get<double>();
        // NaN compares false with both bounds, so it needs its own test.
        if (std::isnan(value) || value < 0.0 || value > 1.0) return std::nullopt;
        spectrum[i] = float(value);
    }
    spectrum[kAudioBands] = 1.0f;
    return spectrum;
}

std::string Ipc::audioFrame(Connection& connection, const nlohmann::json& request, size_t lineBytes) {
    bool owner = &connection == audioOwner_;
    // A refusal ends the feed only when the owner sent the frame; a stranger's bad frame leaves
    // the running feed alone.
    auto refuse = [&](std::string_view reply) {
        if (owner) dropAudioOwner();
        return std::string(reply);
    };
    auto spectrum = IpcCommands::parseAudioSpectrum(request);
    if (!spectrum) return refuse(R"({"err":"malformed audio request"})");
    if (lineBytes > kIpcAudioLineLimit) return refuse(R"({"err":"audio request too long"})");
    if (!connection.readBuffer.empty()) return refuse(R"({"err":"audio request sent before the previous reply"})");
    if (connection.subscriptions || connection.screenCast)
        return refuse(R"({"err":"audio not allowed on this connection"})");
    if (!host_.audioAvailable())
        return refuse(R"({"err":"audio unavailable while the session is locked or inactive"})");
    // No drop is needed here, since this connection is not the owner.
    if (audioOwner_ && !owner) return R"({"err":"audio producer already connected"})";
    audioOwner_ = &connection;
    host_.setAudio(*spectrum);
    if (!connection.timer || wl_event_source_timer_update(connection.timer, kIpcAudioTimeoutMs) != 0) {
        dropAudioOwner();
        return R"({"err":"audio feed could not start"})";
    }
    return R"({"ok":true})";
}

// The value-initialised spectrum is zero throughout, including the readiness value after the
// bands.
void Ipc::dropAudioOwner() {
    audioOwner_ = nullptr;
    host_.setAudio(AudioSpectrum{});
}

} // namespace halvoren
