#pragma once
// The private door of the input emulation server: an anonymous listening
// socket, reachable only as /proc/<compositor>/fd/<fd()>, that admits the
// processes its peer check accepts and relays each of them, bytes and
// passed descriptors alike, to a fresh connection of the libeis context.

#include <functional>
#include <memory>

struct wl_event_loop;

namespace halvoren {

class EisSocket {
public:
    using Authenticate = std::function<bool(int pid)>;
    using BackendFd = std::function<int()>;

    EisSocket(wl_event_loop* loop, Authenticate authenticate, BackendFd backendFd);
    ~EisSocket();
    EisSocket(const EisSocket&) = delete;
    EisSocket& operator=(const EisSocket&) = delete;

    // The path-only descriptor of the socket; -1 when set-up failed.
    int fd() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace halvoren
