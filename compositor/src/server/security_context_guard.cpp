// wlroots makes a security-context listener from whatever descriptors a
// client sends with create_listener. When the listening descriptor is not a
// socket it refuses the request but keeps both descriptors open for good;
// when the close descriptor is something that never hangs up (an eventfd, a
// datagram or listening socket) the listener, with both descriptors, lives as
// long as the compositor. Either way a client can use up the compositor's
// descriptors. The library cannot be patched here, so create_listener passes
// a filter first: it checks the descriptors as the protocol asks and bounds
// the listeners alive at once, refusing with invalid_listen_fd and closing
// both descriptors, and hands what passes to wlroots unchanged. A listener is
// counted until its close descriptor hangs up (wlroots ends it then), or
// until its context object goes without having been committed.

#include "server/security_context_guard.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

extern "C" {
#include <wlr/types/wlr_security_context_v1.h>
}

#include "app/listener.hpp"
#include "app/logger.hpp"
#include "security-context-v1-protocol.h"
#include "server/request_filter.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"server"};

constexpr std::string_view kContextInterface = "wp_security_context_v1";

int socketOption(int fd, int option) {
    int value = 0;
    socklen_t length = sizeof(value);
    if (getsockopt(fd, SOL_SOCKET, option, &value, &length) != 0) return -1;
    return value;
}

class SecurityContextGuard;

// One listening socket a client handed over for security contexts (what
// the protocol calls a listener), from the accepted create_listener until
// its close descriptor hangs up, or until its context object goes
// uncommitted.
struct ContextSocket {
    ContextSocket(SecurityContextGuard& owner, wl_client* client) : guard(owner), creator(client) {}
    ~ContextSocket() {
        if (closeWatch) wl_event_source_remove(closeWatch);
    }
    ContextSocket(const ContextSocket&) = delete;
    ContextSocket& operator=(const ContextSocket&) = delete;

    void handleContextDestroy();

    SecurityContextGuard& guard;
    wl_client* creator;             // null once that client is gone
    wl_resource* context = nullptr; // null once the context object is gone
    Listener contextDestroy;
    wl_event_source* closeWatch = nullptr;
    bool committed = false;
};

// A client that handed over sockets, watched so that its sockets forget it.
struct SocketCreator {
    SocketCreator(SecurityContextGuard& owner, wl_client* watched) : guard(owner), client(watched) {}
    SocketCreator(const SocketCreator&) = delete;
    SocketCreator& operator=(const SocketCreator&) = delete;

    void handleDestroy();

    SecurityContextGuard& guard;
    wl_client* client;
    Listener destroy;
};

class SecurityContextGuard {
public:
    SecurityContextGuard(wl_display* display, wlr_security_context_manager_v1* manager)
        : loop_(wl_display_get_event_loop(display)),
          createFilter_(display, "wp_security_context_manager_v1", "create_listener", filterCreateListener, this),
          commitFilter_(display, "wp_security_context_v1", "commit", filterCommit, this) {
        commit_.connect<&SecurityContextGuard::handleCommit>(&manager->events.commit, this);
        managerDestroy_.connect<&SecurityContextGuard::handleManagerDestroy>(&manager->events.destroy, this);
    }

    SecurityContextGuard(const SecurityContextGuard&) = delete;
    SecurityContextGuard& operator=(const SecurityContextGuard&) = delete;

    void forgetCreator(SocketCreator* creator) {
        for (auto& socket : sockets_)
            if (socket->creator == creator->client) socket->creator = nullptr;
        std::erase_if(creators_, [creator](const auto& held) { return held.get() == creator; });
    }

    // The socket's context object is gone: wlroots dropped its listener
    // with it unless it was committed.
    void handleContextDestroy(ContextSocket* socket) {
        socket->contextDestroy.disconnect();
        socket->context = nullptr;
        if (!socket->committed) end(socket);
    }

private:
    static void filterCreateListener(void* data, wl_resource* manager, const void* handlers, wl_argument* args) {
        static_cast<SecurityContextGuard*>(data)->handleCreateListener(
            manager, *static_cast<const struct wp_security_context_manager_v1_interface*>(handlers), args);
    }

    static void filterCommit(void* data, wl_resource* context, const void* handlers, wl_argument*) {
        auto* self = static_cast<SecurityContextGuard*>(data);
        self->committing_ = self->socketOf(context);
        static_cast<const struct wp_security_context_v1_interface*>(handlers)->commit(wl_resource_get_client(context),
                                                                                      context);
        self->committing_ = nullptr;
    }

    // wlroots accepted the commit that is under way.
    void handleCommit() {
        if (committing_) committing_->committed = true;
    }

    void handleManagerDestroy() { delete this; }

    static int onCloseHangUp(int, uint32_t, void* data) {
        auto* socket = static_cast<ContextSocket*>(data);
        socket->guard.end(socket);
        return 0;
    }

    // The socket whose context object this is, if the guard keeps one.
    ContextSocket* socketOf(const wl_resource* context) const {
        const auto found =
            std::ranges::find_if(sockets_, [context](const auto& socket) { return socket->context == context; });
        return found == sockets_.end() ? nullptr : found->get();
    }

    bool watches(const wl_client* client) const {
        return std::ranges::any_of(creators_, [client](const auto& creator) { return creator->client == client; });
    }

    size_t aliveFrom(const wl_client* client) const {
        return std::ranges::count_if(sockets_, [client](const auto& socket) { return socket->creator == client; });
    }

    const char* boundProblem(const wl_client* client) const {
        if (sockets_.size() >= kMaxSecurityContextListeners) return "too many security-context listeners";
        if (aliveFrom(client) >= kMaxSecurityContextListenersPerClient)
            return "too many security-context listeners from this client";
        return nullptr;
    }

    void handleCreateListener(wl_resource* manager, const struct wp_security_context_manager_v1_interface& wlroots,
                              wl_argument* args) {
        wl_client* client = wl_resource_get_client(manager);
        const uint32_t id = args[0].n;
        const int listenFd = args[1].h;
        const int closeFd = args[2].h;
        const char* problem = securityContextListenFdProblem(listenFd);
        if (!problem) problem = securityContextCloseFdProblem(closeFd);
        if (!problem) problem = boundProblem(client);
        if (problem) {
            pid_t pid = 0;
            wl_client_get_credentials(client, &pid, nullptr, nullptr);
            kLog.debug("refused a security-context listener of process {}: {}", pid, problem);
            close(listenFd);
            close(closeFd);
            wl_resource_post_error(manager, WP_SECURITY_CONTEXT_MANAGER_V1_ERROR_INVALID_LISTEN_FD, "%s", problem);
            return;
        }

        // The watch holds a descriptor of its own: wlroots owns closeFd from here on.
        auto socket = std::make_unique<ContextSocket>(*this, client);
        socket->closeWatch = wl_event_loop_add_fd(loop_, closeFd, 0, onCloseHangUp, socket.get());
        wlroots.create_listener(client, manager, id, listenFd, closeFd);

        wl_resource* context = wl_client_get_object(client, id);
        if (!socket->closeWatch || !context || wl_resource_get_class(context) != kContextInterface) return;
        socket->context = context;
        socket->contextDestroy.connectThrough<&ContextSocket::handleContextDestroy>(
            socket.get(), [context](wl_listener* bare) { wl_resource_add_destroy_listener(context, bare); });
        if (!watches(client)) {
            auto creator = std::make_unique<SocketCreator>(*this, client);
            creator->destroy.connectThrough<&SocketCreator::handleDestroy>(
                creator.get(), [client](wl_listener* bare) { wl_client_add_destroy_listener(client, bare); });
            creators_.push_back(std::move(creator));
        }
        sockets_.push_back(std::move(socket));
    }

    // The record goes, and with it its watch and its listener of the
    // context object.
    void end(ContextSocket* socket) {
        if (committing_ == socket) committing_ = nullptr;
        std::erase_if(sockets_, [socket](const auto& held) { return held.get() == socket; });
    }

    wl_event_loop* loop_;
    RequestFilter createFilter_;
    RequestFilter commitFilter_;
    Listener commit_;
    Listener managerDestroy_;
    std::vector<std::unique_ptr<ContextSocket>> sockets_;
    std::vector<std::unique_ptr<SocketCreator>> creators_;
    ContextSocket* committing_ = nullptr; // the context whose commit wlroots is handling
};

void ContextSocket::handleContextDestroy() { guard.handleContextDestroy(this); }

void SocketCreator::handleDestroy() { guard.forgetCreator(this); }

} // namespace

const char* securityContextListenFdProblem(int fd) {
    struct stat status{};
    if (fstat(fd, &status) != 0 || !S_ISSOCK(status.st_mode) || socketOption(fd, SO_DOMAIN) != AF_UNIX ||
        socketOption(fd, SO_TYPE) != SOCK_STREAM || socketOption(fd, SO_ACCEPTCONN) != 1)
        return "listen_fd is not a listening Unix stream socket";
    return nullptr;
}

const char* securityContextCloseFdProblem(int fd) {
    struct stat status{};
    if (fstat(fd, &status) != 0) return "close_fd is not open";
    if (S_ISFIFO(status.st_mode)) return nullptr;
    const int type = S_ISSOCK(status.st_mode) ? socketOption(fd, SO_TYPE) : -1;
    if ((type != SOCK_STREAM && type != SOCK_SEQPACKET) || socketOption(fd, SO_ACCEPTCONN) != 0)
        return "close_fd cannot hang up: it is neither a pipe nor a stream socket end";
    return nullptr;
}

wlr_security_context_manager_v1* createGuardedSecurityContextManager(wl_display* display) {
    if (!RequestFilter::canRun()) {
        kLog.error("the security-context manager is not offered: its listeners' descriptors cannot be checked");
        return nullptr;
    }
    wlr_security_context_manager_v1* manager = wlr_security_context_manager_v1_create(display);
    if (manager) new SecurityContextGuard(display, manager);
    return manager;
}

} // namespace halvoren
