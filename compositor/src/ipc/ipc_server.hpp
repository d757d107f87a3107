#pragma once
// The compositor's end of the control channel: the listening socket, every
// open connection, the requests read from them and the replies and events
// written back. Everything runs on the host's event loop.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ipc/ipc_events.hpp"
#include "ipc/ipc_host.hpp"

struct wl_event_source;

namespace halvoren {

class Ipc {
public:
    static constexpr const auto& kEventNames = kIpcEventNames;

    // Opens the control socket for the Wayland socket of that name. Failures
    // are logged and leave a server without a socket.
    Ipc(IpcHost& host, const std::string& socketName);
    ~Ipc();
    Ipc(const Ipc&) = delete;
    Ipc& operator=(const Ipc&) = delete;

    void notifyThemeChanged();
    void notifyOverviewChanged();
    void notifyKeyboardLayoutChanged();
    void notifyWindowsChanged();
    void notifyWorkspacesChanged();
    void notifySubmapChanged();
    void notifyScreenCastChanged();
    void notifyLayersChanged();
    void notifyOutputsChanged();

    // Sends one {"event", "data"} object to the subscribers of its kind.
    void broadcastEvent(uint16_t kindBit, const nlohmann::json& event);

    const std::string& socketPath() const { return socketPath_; }
    bool listening() const { return listenFd_ >= 0; }
    size_t connectionCount() const { return connections_.size(); }
    // Reply and event bytes accepted for sending and not yet sent.
    size_t queuedBytes() const;

    // Serves an already connected stream socket as if it had been accepted;
    // takes ownership of the descriptor.
    void adoptConnection(int fd);

private:
    struct Connection;

    static int onListenReadable(int fd, uint32_t mask, void* data);
    static int onConnectionEvent(int fd, uint32_t mask, void* data);
    static int onConnectionTimeout(void* data);

    void openSocket(const std::string& socketName);
    void acceptConnections();
    void addConnection(int fd);
    void handleConnectionEvent(Connection& connection, uint32_t mask);
    bool serveConnection(Connection& connection, uint32_t mask);
    bool readRequest(Connection& connection);
    std::optional<std::string> handleRequest(Connection& connection, std::string_view line);
    std::optional<std::string> dispatchRequest(Connection& connection, const nlohmann::json& request, size_t lineBytes);
    std::string runTableCommand(std::string_view name, const nlohmann::json& request);
    std::string subscribe(Connection& connection, const nlohmann::json& request);
    std::string audioFrame(Connection& connection, const nlohmann::json& request, size_t lineBytes);
    void prepareResponse(Connection& connection, std::string reply);
    bool writeResponse(Connection& connection);
    bool setMask(Connection& connection, uint32_t mask);
    void closeConnection(Connection& connection);
    void removeConnection(Connection* connection);
    bool ownsConnection(const Connection* connection) const;
    void dropAudioOwner();
    void refreshScreenCastActive();
    std::optional<nlohmann::json> currentEvent(size_t kind);
    void notifyKind(size_t kind);

    IpcHost& host_;
    std::string socketPath_;
    Connection* audioOwner_ = nullptr;
    int listenFd_ = -1;
    wl_event_source* listenSource_ = nullptr;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::array<std::string, kIpcEventNames.size()> lastEvents_;
};

} // namespace halvoren
