#pragma once
// One accepted connection of the control-channel server (private to it).

#include <cstddef>
#include <cstdint>
#include <string>

#include "ipc/ipc_server.hpp"

struct wl_event_source;

namespace halvoren {

struct Ipc::Connection {
    Ipc* ipc = nullptr;
    int fd = -1;
    std::string readBuffer;  // bytes received and not yet taken as a request
    std::string writeBuffer; // reply and event text still to be sent
    size_t writeOffset = 0;  // bytes at the front of writeBuffer already sent
    wl_event_source* fdSource = nullptr;
    wl_event_source* timer = nullptr; // removed once the connection subscribes
    bool replyPending = false;
    bool screenCast = false;
    uint16_t subscriptions = 0;
    // Set while the event loop's callback for this connection runs: a
    // removal requested meanwhile only closes it, and the record is freed
    // when the callback is done with it.
    bool busy = false;
    bool dropped = false;
    // The deadline passed once with a request waiting unread (see onConnectionTimeout).
    bool deadlineGraceUsed = false;
    // The rest of a refused over-long line is skipped up to its newline.
    bool skippingLine = false;
};

} // namespace halvoren
