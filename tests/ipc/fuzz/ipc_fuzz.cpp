// Feeds arbitrary bytes to one connection of the control-channel server, as
// a client on the other end of a socket would send them, and reads back
// whatever the server writes until it closes the connection.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <wayland-server-core.h>

#include "app/logger.hpp"
#include "ipc/ipc_host.hpp"
#include "ipc/ipc_server.hpp"
#include "keybinds/keybind.hpp"

namespace {

using namespace halvoren;

// A compositor whose events carry texts that are not valid UTF-8 and whose
// actions broadcast an event from inside the request.
struct FuzzHost : IpcHost {
    wl_event_loop* loop = nullptr;
    Ipc* ipc = nullptr;
    unsigned actions = 0;

    wl_event_loop* eventLoop() override { return loop; }
    std::optional<nlohmann::json> eventData(size_t kind) override {
        if (kind == 2) return std::nullopt;
        return nlohmann::json{{"kind", kind}, {"actions", actions}, {"title", "t\xff\xc3"}};
    }
    void executeAction(const Keybind& binding, std::string& error) override {
        ++actions;
        if (ipc) ipc->notifySubmapChanged();
        if (binding.action == KeybindAction::WindowClose) error = "no focused window";
    }
};

struct Harness {
    wl_event_loop* loop = wl_event_loop_create();
    FuzzHost host;
    Harness() {
        host.loop = loop;
        detail::setLogConsoleForTesting(fopen("/dev/null", "w"));
        unsetenv("XDG_RUNTIME_DIR"); // no listening socket: connections are handed over
    }
};

void drain(int fd) {
    char buffer[65536];
    while (recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Harness harness;
    Ipc ipc(harness.host, "wayland-fuzz");
    harness.host.ipc = &ipc;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return 0;
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    ipc.adoptConnection(fds[0]);

    size_t offset = 0;
    for (int round = 0; round < 100000 && ipc.connectionCount() > 0; ++round) {
        if (offset < size) {
            ssize_t sent = send(fds[1], data + offset, size - offset, MSG_NOSIGNAL);
            if (sent > 0) offset += size_t(sent);
            if (sent < 0 && errno != EAGAIN) offset = size;
            if (offset == size) shutdown(fds[1], SHUT_WR);
        } else if (round == 0) {
            shutdown(fds[1], SHUT_WR);
        }
        wl_event_loop_dispatch(harness.loop, 0);
        drain(fds[1]);
    }
    close(fds[1]);
    harness.host.ipc = nullptr;
    return 0;
}
