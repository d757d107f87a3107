// Event subscriptions of the control channel: subscribing, the current state of a kind and broadcasts.

#include <algorithm>
#include <bit>

#include <nlohmann/json.hpp>
#include <wayland-server-core.h>

#include "app/logger.hpp"
#include "ipc/ipc_connection.hpp"
#include "ipc/ipc_json.hpp"
#include "ipc/ipc_server.hpp"
#include "ipc/ipc_socket.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"ipc"};

constexpr std::string_view kMalformedRequest = R"({"err":"malformed request"})";

} // namespace

std::optional<nlohmann::json> Ipc::currentEvent(size_t kind) {
    auto data = host_.eventData(kind);
    if (!data) return std::nullopt;
    nlohmann::json event = nlohmann::json::object();
    event["data"] = std::move(*data);
    event["event"] = kIpcEventNames[kind];
    return event;
}

std::string Ipc::subscribe(Connection& connection, const nlohmann::json& request) {
    auto events = request.find("events");
    if (events == request.end() || !events->is_array() || events->empty()) return std::string(kMalformedRequest);
    uint16_t mask = 0;
    for (const auto& element : *events) {
        if (!element.is_string()) return std::string(kMalformedRequest);
        const auto& name = element.get_ref<const std::string&>();
        auto found = std::ranges::find(kIpcEventNames, std::string_view(name));
        if (found == kIpcEventNames.end())
            return ipcDump(nlohmann::json{{"err", "unknown subscription event: " + name}});
        mask |= uint16_t(1u << (found - kIpcEventNames.begin()));
    }
    connection.subscriptions |= mask;
    if (connection.timer) wl_event_source_remove(connection.timer);
    connection.timer = nullptr;
    std::string answer;
    for (size_t kind = 0; kind < kIpcEventNames.size(); ++kind) {
        if (!(mask & (1u << kind))) continue;
        auto event = currentEvent(kind);
        if (!event) continue;
        if (!answer.empty()) answer += '\n';
        answer += ipcDump(*event);
    }
    return answer;
}

void Ipc::broadcastEvent(uint16_t kindBit, const nlohmann::json& event) {
    if (kindBit == 0) return;
    size_t kind = size_t(std::countr_zero(kindBit));
    if (kind >= kIpcEventNames.size()) return;
    std::string line = ipcDump(event);
    line += '\n';
    if (lastEvents_[kind] == line) return;
    lastEvents_[kind] = line;
    uint16_t bit = uint16_t(1u << kind);
    std::vector<Connection*> dropped;
    for (const auto& owned : connections_) {
        Connection& connection = *owned;
        if (!(connection.subscriptions & bit)) continue;
        if (connection.replyPending) {
            size_t queued = connection.writeBuffer.size() - connection.writeOffset;
            if (queued + line.size() > kIpcQueueLimit) {
                kLog.warn("subscriber fd {} is not draining ({} bytes queued), disconnecting", connection.fd, queued);
                dropped.push_back(&connection);
                continue;
            }
            connection.writeBuffer += line;
        } else {
            connection.writeBuffer = line;
            connection.writeOffset = 0;
            connection.replyPending = true;
        }
        if (!setMask(connection, WL_EVENT_READABLE | WL_EVENT_WRITABLE)) dropped.push_back(&connection);
    }
    for (Connection* connection : dropped) removeConnection(connection);
}

void Ipc::notifyKind(size_t kind) {
    auto event = currentEvent(kind);
    if (event) broadcastEvent(uint16_t(1u << kind), *event);
}

void Ipc::notifyThemeChanged() { notifyKind(0); }
void Ipc::notifyOverviewChanged() { notifyKind(1); }
void Ipc::notifyKeyboardLayoutChanged() { notifyKind(2); }
void Ipc::notifyWindowsChanged() { notifyKind(3); }
void Ipc::notifyWorkspacesChanged() { notifyKind(4); }
void Ipc::notifySubmapChanged() { notifyKind(5); }
void Ipc::notifyScreenCastChanged() { notifyKind(6); }
void Ipc::notifyLayersChanged() { notifyKind(7); }
void Ipc::notifyOutputsChanged() { notifyKind(8); }

} // namespace halvoren
