// The compositor's end of the control socket: accepting connections, reading requests and writing replies.

#include "ipc/ipc_server.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <wayland-server-core.h>

#include "app/logger.hpp"
#include "ipc/ipc_commands.hpp"
#include "ipc/ipc_connection.hpp"
#include "ipc/ipc_handlers.hpp"
#include "ipc/ipc_json.hpp"
#include "ipc/ipc_socket.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"ipc"};

// Finished JSON without the line end, which prepareResponse adds.
constexpr std::string_view kMalformedRequest = R"({"err":"malformed request"})";
constexpr std::string_view kRequestTooLong = R"({"err":"request too long"})";

// Sent prefixes of a write buffer are dropped once they grow past this, so
// a subscriber that keeps up only slowly does not hold every line it got.
constexpr size_t kWriteCompactBytes = 65536;

// strerror may reuse its buffer, so the text is copied. Callers pass errno as the argument, before
// a later call can change it.
std::string errorText(int error) { return std::strerror(error); }

bool hasLine(const std::string& buffer) { return buffer.find('\n') != std::string::npos; }

// Goes through ipcDump because the text can hold characters that need escaping, such as quotes in
// a command name sent by the client.
std::string errorReply(std::string text) { return ipcDump(nlohmann::json{{"err", std::move(text)}}); }

// Only the user the compositor runs as may drive it: the socket can spawn
// programs and replace the configuration.
bool peerIsOwnUser(int fd, uid_t& peerUid) {
    // The kernel fills these in for the peer, so the client cannot choose them.
    struct ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 || length != sizeof credentials) {
        // Marks credentials that could not be read; acceptConnections logs this value as -1.
        peerUid = uid_t(-1);
        return false;
    }
    peerUid = credentials.uid;
    return credentials.uid == geteuid();
}

} // namespace

// The default for hosts without table commands: the empty result makes runTableCommand answer
// "unknown command".
std::optional<nlohmann::json> IpcHost::runCommand(const IpcCommandSpec&, std::span<const std::string>) {
    return std::nullopt;
}

// A socket that cannot be opened is logged and not thrown, so the object then exists without a
// listener and can still take connections through adoptConnection.
Ipc::Ipc(IpcHost& host, const std::string& socketName) : host_(host) { openSocket(socketName); }

// The event sources hold plain pointers to this object and to its connections, so they are removed
// before either is freed. Connections are closed directly here, without removeConnection, so the
// host gets no screencast update during teardown.
Ipc::~Ipc() {
    if (listenSource_) wl_event_source_remove(listenSource_);
    listenSource_ = nullptr;
    if (listenFd_ >= 0) close(listenFd_);
    listenFd_ = -1;
    for (auto& connection : connections_) closeConnection(*connection);
    connections_.clear();
    if (!socketPath_.empty()) unlink(socketPath_.c_str());
}

// Every failure closes the descriptor on the spot and returns. listenFd_ is set only once
// everything has worked, so the destructor does not close a descriptor a second time.
void Ipc::openSocket(const std::string& socketName) {
    const char* runtimeDir = getenv("XDG_RUNTIME_DIR");
    if (!runtimeDir || !*runtimeDir) {
        kLog.error("XDG_RUNTIME_DIR not set, IPC socket disabled");
        return;
    }
    socketPath_ = ipcSocketPath(runtimeDir, socketName);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        kLog.error("failed to create IPC socket: {}", errorText(errno));
        return;
    }
    // bind fails if the path already exists, as it does when an earlier process ended without
    // removing its socket.
    unlink(socketPath_.c_str());
    sockaddr_un address;
    if (!ipcSocketAddress(socketPath_, address)) {
        kLog.error("IPC socket path too long");
        close(fd);
        return;
    }
    // The file is created owner-only at bind; the chmod below covers kernels
    // that ignore the mode of an unbound socket.
    fchmod(fd, S_IRUSR | S_IWUSR);
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        kLog.error("failed to bind IPC socket: {}", errorText(errno));
        close(fd);
        return;
    }
    chmod(socketPath_.c_str(), S_IRUSR | S_IWUSR);
    if (listen(fd, 4) != 0) {
        kLog.error("failed to listen on IPC socket: {}", errorText(errno));
        close(fd);
        unlink(socketPath_.c_str());
        return;
    }
    // The loop keeps the plain this pointer, so the object must stay at its address until the
    // source is removed.
    listenSource_ = wl_event_loop_add_fd(host_.eventLoop(), fd, WL_EVENT_READABLE, onListenReadable, this);
    if (!listenSource_) {
        kLog.error("failed to register IPC event source");
        close(fd);
        unlink(socketPath_.c_str());
        return;
    }
    listenFd_ = fd;
    kLog.info("IPC listening on {}", socketPath_);
}

// Called from the C event loop, which exceptions must not pass through, so they are caught and
// logged here.
int Ipc::onListenReadable(int, uint32_t, void* data) {
    auto* ipc = static_cast<Ipc*>(data);
    try {
        ipc->acceptConnections();
    } catch (const std::exception& e) {
        kLog.error("failed to accept IPC connection: {}", e.what());
    }
    return 0;
}

// Takes all waiting connections in one go and ends at EAGAIN, which relies on the listening socket
// being non-blocking. A refused peer is closed and does not stop the loop.
void Ipc::acceptConnections() {
    for (;;) {
        // Accepted sockets do not inherit these flags from the listener on Linux. Without them a
        // read could block the compositor, and spawned programs would inherit the descriptor.
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                kLog.warn("failed to accept IPC connection: {}", errorText(errno));
            return;
        }
        uid_t peerUid;
        if (!peerIsOwnUser(fd, peerUid)) {
            // uid_t is unsigned, so the marker would otherwise print as 4294967295.
            kLog.warn("refused IPC connection of uid {}", peerUid == uid_t(-1) ? -1 : int64_t(peerUid));
            close(fd);
            continue;
        }
        addConnection(fd);
    }
}

// Takes over a descriptor that is already connected and gives it the flags accept4 sets for
// others. Non-blocking mode is essential, as readRequest receives until the socket reports EAGAIN.
void Ipc::adoptConnection(int fd) {
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    addConnection(fd);
}

// Owns the descriptor from here on: if registering fails, it is closed along with whatever was set
// up.
void Ipc::addConnection(int fd) {
    auto connection = std::make_unique<Connection>();
    connection->ipc = this;
    connection->fd = fd;
    wl_event_loop* loop = host_.eventLoop();
    // The callbacks get the address of the Connection itself. It lives behind a unique_ptr, so it
    // stays put when connections_ grows.
    connection->fdSource = wl_event_loop_add_fd(loop, fd, WL_EVENT_READABLE, onConnectionEvent, connection.get());
    if (connection->fdSource) connection->timer = wl_event_loop_add_timer(loop, onConnectionTimeout, connection.get());
    // The timer is created only after the descriptor's source, so a missing timer stands for a
    // failure of either step.
    if (!connection->timer || wl_event_source_timer_update(connection->timer, kIpcConnectionTimeoutMs) != 0) {
        kLog.warn("failed to register IPC connection");
        closeConnection(*connection);
        return;
    }
    connections_.push_back(std::move(connection));
}

// The connection may be freed by the time the handler returns, so nothing is read from it
// afterwards.
int Ipc::onConnectionEvent(int, uint32_t mask, void* data) {
    auto* connection = static_cast<Connection*>(data);
    connection->ipc->handleConnectionEvent(*connection, mask);
    return 0;
}

int Ipc::onConnectionTimeout(void* data) {
    auto* connection = static_cast<Connection*>(data);
    Ipc* ipc = connection->ipc;
    // A compositor kept busy past the deadline may not have read a request
    // that arrived in time: what is already waiting is served, once. A
    // client that only trickles bytes still goes at the next deadline.
    char next = 0;
    // MSG_PEEK leaves the byte in the socket for readRequest to fetch. Only a result above zero
    // counts, so a closed or silent peer gets no grace. A busy connection is not entered a second
    // time.
    if (!connection->deadlineGraceUsed && !connection->busy &&
        recv(connection->fd, &next, 1, MSG_PEEK | MSG_DONTWAIT) > 0) {
        // Set before serving, since the connection may no longer exist afterwards.
        connection->deadlineGraceUsed = true;
        ipc->handleConnectionEvent(*connection, WL_EVENT_READABLE);
        // Ownership is tested by comparing addresses, without touching the object, and must come
        // first because the call above may have freed it.
        if (!ipc->ownsConnection(connection) || !connection->timer) return 0;
        // A reply that is still going out gets one more full period; in the other cases the
        // connection is removed below.
        if (connection->replyPending && wl_event_source_timer_update(connection->timer, kIpcConnectionTimeoutMs) == 0)
            return 0;
    }
    ipc->removeConnection(connection);
    return 0;
}

bool Ipc::ownsConnection(const Connection* connection) const {
    return std::ranges::any_of(connections_, [&](const auto& owned) { return owned.get() == connection; });
}

// While busy is set, removeConnection only marks the connection, so the handlers below can go on
// using the reference. The flag must be cleared before the removal at the end, or the object would
// stay in the list.
void Ipc::handleConnectionEvent(Connection& connection, uint32_t mask) {
    // Stays false if an exception cuts the work short, so a failed connection is removed.
    bool keep = false;
    connection.busy = true;
    try {
        keep = serveConnection(connection, mask);
    } catch (const std::exception& e) {
        kLog.error("IPC connection failed: {}", e.what());
    }
    connection.busy = false;
    if (!keep || connection.dropped) removeConnection(&connection);
}

// Returns false when the connection should go. Requests are answered one at a time: the next is
// not taken up until the reply to the last has been sent in full.
bool Ipc::serveConnection(Connection& connection, uint32_t mask) {
    if (mask & WL_EVENT_ERROR) return false;
    // A hangup counts as readable, because a request sent just before it may still wait in the
    // socket; recv reports the end afterwards.
    bool readable = mask & (WL_EVENT_READABLE | WL_EVENT_HANGUP);
    if (connection.replyPending) {
        if (!writeResponse(connection)) return false;
        // Lines already in the read buffer have left the socket, so no readable event will
        // announce them. They are served now that the reply is out.
        if (connection.replyPending || !hasLine(connection.readBuffer)) return true;
    } else if (!readable && !hasLine(connection.readBuffer)) {
        return true;
    }
    do {
        // Handling a request can remove this very connection, which closes its descriptor, so the
        // mark is checked before writing.
        if (!readRequest(connection) || connection.dropped) return false;
        if (connection.replyPending) {
            if (!writeResponse(connection)) return false;
            // The socket is full. writeResponse has asked for a writable event, and serving
            // resumes from there.
            if (connection.replyPending) return true;
        }
    } while (hasLine(connection.readBuffer));
    return true;
}

// Handles at most one request, taking a buffered line before receiving more. True means the
// connection may stay, also when nothing complete has arrived yet; false means it should be
// closed.
bool Ipc::readRequest(Connection& connection) {
    for (;;) {
        auto newline = connection.readBuffer.find('\n');
        if (newline != std::string::npos) {
            std::string line = connection.readBuffer.substr(0, newline);
            // The line is copied and removed, newline included, before it is handled, so the
            // buffer already starts at the next request.
            connection.readBuffer.erase(0, newline + 1);
            auto reply = handleRequest(connection, line);
            if (reply && !connection.dropped) prepareResponse(connection, std::move(*reply));
            return true;
        }
        char piece[kIpcReadPiece];
        ssize_t received = recv(connection.fd, piece, sizeof piece, 0);
        if (received > 0) {
            std::string_view bytes(piece, size_t(received));
            // Still inside a refused line: everything up to its newline is thrown away. After "cd"
            // without a newline the skipping goes on; after "cd\nef" the buffer starts with "ef".
            if (connection.skippingLine) {
                auto end = bytes.find('\n');
                if (end == std::string_view::npos) return true;
                bytes.remove_prefix(end + 1);
                connection.skippingLine = false;
            }
            connection.readBuffer.append(bytes);
            if (&connection == audioOwner_) {
                // For the audio connection the limit covers the whole buffer, and going over it
                // closes the connection without a reply.
                if (connection.readBuffer.size() > kIpcAudioLineLimit) return false;
                continue;
            }
            auto end = connection.readBuffer.find('\n');
            // Only the first line is measured, so several short requests sent together may exceed
            // the limit in sum. A line of exactly kIpcRequestLimit bytes is still accepted.
            size_t lineBytes = end == std::string::npos ? connection.readBuffer.size() : end;
            if (lineBytes > kIpcRequestLimit) {
                prepareResponse(connection, std::string(kRequestTooLong));
                // Nothing of the refused line is kept: a subscriber stays
                // connected and goes on with the line after it.
                if (end == std::string::npos) {
                    connection.readBuffer.clear();
                    connection.skippingLine = true;
                } else {
                    connection.readBuffer.erase(0, end + 1);
                }
                return true;
            }
            continue;
        }
        // The peer has finished sending. Text left without a newline is treated as a last request,
        // so a client may end its request by shutting down its sending side.
        if (received == 0) {
            if (connection.readBuffer.empty()) return false;
            std::string line = std::move(connection.readBuffer);
            // A moved-from string has unspecified content. Emptying it makes the next read at end
            // of stream return false instead of handling the text again.
            connection.readBuffer.clear();
            auto reply = handleRequest(connection, line);
            if (reply && !connection.dropped) prepareResponse(connection, std::move(*reply));
            return true;
        }
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// Sorts out audio frames first, then takes the launch token off the request before passing it on.
// An empty result means no reply is sent.
std::optional<std::string> Ipc::handleRequest(Connection& connection, std::string_view line) {
    nlohmann::json request = ipcParse(line);
    // Counts the newline that was cut off.
    size_t lineBytes = line.size() + 1;
    if (&connection == audioOwner_) return dispatchRequest(connection, request, lineBytes);
    if (request.is_object()) {
        auto cmd = request.find("cmd");
        if (cmd != request.end() && *cmd == "effect-audio") return dispatchRequest(connection, request, lineBytes);
    }
    std::string token;
    if (request.is_object()) {
        auto member = request.find("launch_token");
        if (member != request.end()) {
            if (!member->is_string()) return std::string(kMalformedRequest);
            token = member->get<std::string>();
            // Erased after the copy, as erasing ends the iterator's validity, and before
            // dispatching, so the commands do not see the token.
            request.erase(member);
        }
    }
    auto reply = dispatchRequest(connection, request, lineBytes);
    // The launch is completed after the command has run, which may have closed the connection and
    // set fd to -1. The process id comes from the kernel, not from the request.
    if (!token.empty() && connection.fd >= 0) {
        struct ucred credentials{};
        socklen_t length = sizeof credentials;
        if (getsockopt(connection.fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0)
            host_.completeIpcLaunch(token, credentials.pid);
    }
    return reply;
}

std::optional<std::string> Ipc::dispatchRequest(Connection& connection, const nlohmann::json& request,
                                                size_t lineBytes) {
    // Once a connection owns the audio, each of its lines is a frame, even one that did not parse,
    // so this precedes the check for an object.
    if (&connection == audioOwner_) return audioFrame(connection, request, lineBytes);
    if (!request.is_object()) return std::string(kMalformedRequest);
    auto cmd = request.find("cmd");
    if (cmd != request.end() && *cmd == "effect-audio") return audioFrame(connection, request, lineBytes);
    if (cmd == request.end() || !cmd->is_string()) return std::string(kMalformedRequest);
    const auto& name = cmd->get_ref<const std::string&>();
    if (name == "screencast-session") {
        auto active = request.find("active");
        if (active == request.end() || !active->is_boolean()) return std::string(kMalformedRequest);
        // The mark belongs to the connection and ends with it. An ordinary connection closes after
        // its reply, so the mark outlasts the reply only on one with subscriptions or on the audio
        // owner.
        connection.screenCast = active->get<bool>();
        refreshScreenCastActive();
        return R"({"ok":null})";
    }
    if (name == "action") return ipcDump(IpcCommands::action(host_, request));
    if (name == "subscribe") return subscribe(connection, request);
    return runTableCommand(name, request);
}

std::string Ipc::runTableCommand(std::string_view name, const nlohmann::json& request) {
    const IpcCommandSpec* row = findIpcCommand(name);
    std::vector<std::string> words;
    if (row && row->takesArguments) {
        auto args = request.find("args");
        if (args == request.end() || !args->is_array()) return std::string(kMalformedRequest);
        // All words are checked before the command runs, so one that is not a string refuses the
        // request with nothing done. Arguments sent to a command that takes none are ignored.
        for (const auto& word : *args) {
            if (!word.is_string()) return std::string(kMalformedRequest);
            words.push_back(word.get<std::string>());
        }
    }
    // A command whose state this compositor does not have is answered as
    // one it does not know.
    std::optional<nlohmann::json> reply = row ? host_.runCommand(*row, words) : std::nullopt;
    if (!reply) return errorReply("unknown command: " + std::string(name));
    return ipcDump(*reply);
}

void Ipc::prepareResponse(Connection& connection, std::string reply) {
    // Events queued while the request was handled go out ahead of the reply.
    if (!connection.replyPending) {
        connection.writeBuffer.clear();
        connection.writeOffset = 0;
    }
    // With "A\n" still pending, a reply "B" makes the buffer "A\nB\n"; without pending output the
    // old buffer is dropped first.
    connection.writeBuffer += reply;
    connection.writeBuffer += '\n';
    connection.replyPending = true;
}

// Returns false both on failure and when an ordinary connection is done, as the caller closes it
// either way. When the socket is full it returns true with replyPending still set.
bool Ipc::writeResponse(Connection& connection) {
    while (connection.writeOffset < connection.writeBuffer.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error; otherwise SIGPIPE could end
        // the compositor.
        ssize_t sent = send(connection.fd, connection.writeBuffer.data() + connection.writeOffset,
                            connection.writeBuffer.size() - connection.writeOffset, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent > 0) {
            connection.writeOffset += size_t(sent);
            continue;
        }
        if (sent == 0) return false;
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            if (connection.writeOffset >= kWriteCompactBytes) {
                // With 70000 bytes queued and 65536 sent, the remaining 4464 move to the front and
                // the offset starts again at 0.
                connection.writeBuffer.erase(0, connection.writeOffset);
                connection.writeOffset = 0;
            }
            // Waiting for writable alone also stops reading, so a client that does not take its
            // replies cannot pile up further requests.
            return setMask(connection, WL_EVENT_WRITABLE);
        }
        return false;
    }
    // An ordinary connection ends with its reply.
    if (!connection.subscriptions && &connection != audioOwner_) return false;
    connection.writeBuffer.clear();
    connection.writeOffset = 0;
    connection.replyPending = false;
    return setMask(connection, WL_EVENT_READABLE);
}

// Also false once the source is gone, so callers give up a connection that was closed meanwhile.
bool Ipc::setMask(Connection& connection, uint32_t mask) {
    return connection.fdSource && wl_event_source_fd_update(connection.fdSource, mask) == 0;
}

// Each handle is reset after release, so a second call does nothing, and a connection that was
// only partly set up can be closed too.
void Ipc::closeConnection(Connection& connection) {
    if (connection.fdSource) wl_event_source_remove(connection.fdSource);
    connection.fdSource = nullptr;
    if (connection.timer) wl_event_source_remove(connection.timer);
    connection.timer = nullptr;
    if (connection.fd >= 0) close(connection.fd);
    connection.fd = -1;
}

void Ipc::removeConnection(Connection* connection) {
    // Looked up by address first, so a pointer that is no longer in the list is ignored without
    // being read.
    auto it = std::ranges::find_if(connections_, [&](const auto& owned) { return owned.get() == connection; });
    if (it == connections_.end()) return;
    if (audioOwner_ == connection) dropAudioOwner();
    closeConnection(*connection);
    if (connection->busy) {
        // Its own request is still being handled: freed once that is done.
        connection->dropped = true;
        connection->subscriptions = 0;
        connection->screenCast = false;
    } else {
        // Frees the object, so the pointer must not be used from here on.
        connections_.erase(it);
    }
    // Comes last, when the connection is erased or marked, so that it no longer counts as a
    // running screencast.
    refreshScreenCastActive();
}

size_t Ipc::queuedBytes() const {
    // Counts only what is still to be sent: a pending buffer of 100 bytes with 40 sent adds 60.
    // Buffers without pending output are skipped.
    size_t queued = 0;
    for (const auto& connection : connections_)
        if (connection->replyPending) queued += connection->writeBuffer.size() - connection->writeOffset;
    return queued;
}

void Ipc::refreshScreenCastActive() {
    // Worked out anew from all connections, so when one of two screencasts ends the state stays
    // active. The host is told on every call, even if nothing changed.
    bool active = std::ranges::any_of(connections_, [](const auto& c) { return c->screenCast && !c->dropped; });
    host_.setScreenCastActive(active);
}

} // namespace halvoren
