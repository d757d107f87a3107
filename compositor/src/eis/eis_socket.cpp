// The private listening socket of the libei server and the relays from its peers to libeis connections.

#include "eis/eis_socket.hpp"

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <wayland-server-core.h>

#include "app/logger.hpp"

namespace halvoren {
namespace {

// Listens on a Unix stream socket whose path is unlinked before the first client is served, and
// forwards each admitted connection to a descriptor obtained from backendFd. initialize() makes
// the socket, accept() checks a peer and builds a Relay, and onReady() then drives that relay from
// the Wayland event loop. Queue i holds what was read from end i and is written to end 1 - i, so a
// slow receiver fills its queue and stops the reading at the opposite end. A failure while
// relaying destroys the whole relay with its event sources and descriptors.
constexpr Logger kLog{"eis"};

constexpr size_t kMaxRelays = 64;
constexpr size_t kQueueBytes = 65536;
constexpr size_t kQueueFds = 64;
constexpr size_t kQueuePackets = 128;
constexpr size_t kReceiveBytes = 8192;
constexpr size_t kControlBytes = 272;
// Bounds the turns of the accept, read and write loops per call, so that one busy peer cannot hold
// up the event loop; what is left over is taken up on a later dispatch.
constexpr int kPasses = 32;

} // namespace

struct EisSocket::Impl {
    // What one receive returned; destroying it closes the descriptors it holds.
    struct Packet {
        std::vector<unsigned char> bytes;
        std::vector<int> fds;
        size_t offset = 0;

        Packet() = default;
        Packet(const Packet&) = delete;
        Packet& operator=(const Packet&) = delete;
        ~Packet() { closeFds(); }
        void closeFds() {
            for (int fd : fds) ::close(fd);
            fds.clear();
        }
    };
    struct Relay;

    wl_event_loop* loop = nullptr;
    Authenticate authenticate;
    BackendFd backendFd;
    int listenFd = -1;
    int pathFd = -1;
    wl_event_source* listenSource = nullptr;
    std::vector<std::unique_ptr<Relay>> relays;

    void initialize();
    void accept();
    void end(Relay* relay);
    static int onListen(int fd, uint32_t mask, void* data);
};

struct EisSocket::Impl::Relay {
    struct Endpoint {
        Relay* relay = nullptr;
        size_t index = 0;
        int fd = -1;
        wl_event_source* source = nullptr;
        uint32_t mask = 0;
    };
    struct Queue {
        std::deque<std::unique_ptr<Packet>> packets;
        size_t bytes = 0;
        size_t fds = 0;
        bool eof = false;
        bool shut = false;

        bool empty() const { return packets.empty(); }
        // True from exactly 65536 bytes, 64 descriptors or 128 packets on, and after the end of
        // the stream. watch() then stops waiting for input on the source end; write() lifts the
        // first three by making room.
        bool blocked() const {
            return eof || bytes > kQueueBytes - 1 || fds > kQueueFds - 1 || packets.size() > kQueuePackets - 1;
        }
    };

    Impl* impl = nullptr;
    std::array<Endpoint, 2> ends;
    std::array<Queue, 2> queues;

    Relay(Impl* owner, int peer, int backend) : impl(owner) {
        for (size_t i = 0; i < 2; ++i) {
            ends[i].relay = this;
            ends[i].index = i;
        }
        ends[0].fd = peer;
        ends[1].fd = backend;
    }
    ~Relay() {
        for (Endpoint& end : ends) {
            if (end.source) wl_event_source_remove(end.source);
            if (end.fd >= 0) ::close(end.fd);
        }
    }

    bool watch();
    bool read(size_t i);
    bool write(size_t i);
    bool halfClose(size_t i);
    static int onReady(int fd, uint32_t mask, void* data);
};

// Derives the event masks from the queue states, so it has to run after they change. Each end
// waits to read while its own queue has room, and to write while the opposite queue holds packets.
bool EisSocket::Impl::Relay::watch() {
    for (Endpoint& end : ends) {
        const Queue& own = queues[end.index];
        const Queue& other = queues[1 - end.index];
        uint32_t mask = 0;
        if (!own.blocked()) mask |= WL_EVENT_READABLE;
        if (!other.empty()) mask |= WL_EVENT_WRITABLE;
        // Hang-up and error are reported even for an empty mask, so an end with nothing to do
        // loses its source; left in place, a closed peer would wake the loop again and again.
        if (mask == 0) {
            if (end.source) wl_event_source_remove(end.source);
            end.source = nullptr;
            end.mask = 0;
            continue;
        }
        if (!end.source) {
            end.source = wl_event_loop_add_fd(impl->loop, end.fd, mask, onReady, &end);
            if (!end.source) return false;
        } else if (mask != end.mask && wl_event_source_fd_update(end.source, mask) != 0) {
            return false;
        }
        end.mask = mask;
    }
    return true;
}

bool EisSocket::Impl::Relay::read(size_t i) {
    Queue& queue = queues[i];
    for (int pass = 0; pass < kPasses; ++pass) {
        if (queue.eof) return true;
        if (queue.blocked()) return true;
        unsigned char data[kReceiveBytes];
        alignas(cmsghdr) unsigned char control[kControlBytes];
        // Takes no more than the room left: with 60000 bytes queued the limit is 65536 - 60000 =
        // 5536, not 8192. Since blocked() was false at least one byte is asked for, so a result of
        // 0 means the end of the stream.
        iovec iov{data, std::min(kReceiveBytes, kQueueBytes - queue.bytes)};
        msghdr message{};
        message.msg_iov = &iov;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        const ssize_t got = recvmsg(ends[i].fd, &message, MSG_CMSG_CLOEXEC | MSG_DONTWAIT);
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        auto packet = std::make_unique<Packet>();
        bool bad = (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0;
        // Received descriptors are already open in this process, so they go into the packet before
        // the message is judged; a return below then closes them through the packet's destructor.
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header)) {
            if (header->cmsg_len < CMSG_LEN(0)) return false;
            if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) {
                bad = true;
                continue;
            }
            const size_t payload = header->cmsg_len - CMSG_LEN(0);
            const size_t count = payload / sizeof(int);
            for (size_t k = 0; k < count; ++k) {
                int fd;
                memcpy(&fd, CMSG_DATA(header) + k * sizeof(int), sizeof fd);
                packet->fds.push_back(fd);
            }
            if (payload % sizeof(int) != 0) bad = true;
        }
        // Descriptors can only be counted once they have arrived: 40 queued and 30 new make 70,
        // over the limit of 64, which ends the relay instead of dropping some of them.
        if (bad || queue.fds + packet->fds.size() > kQueueFds) return false;
        if (got == 0) {
            queue.eof = true;
            return true;
        }
        packet->bytes.assign(data, data + got);
        queue.bytes += size_t(got);
        queue.fds += packet->fds.size();
        queue.packets.push_back(std::move(packet));
    }
    return true;
}

// Passes the end of the stream on by closing just the sending direction of the opposite end, so
// data can still flow the other way. ENOTCONN counts as success because that end is no longer
// connected.
bool EisSocket::Impl::Relay::halfClose(size_t i) {
    Queue& queue = queues[i];
    if (queue.shut) return true;
    if (shutdown(ends[1 - i].fd, SHUT_WR) != 0 && errno != ENOTCONN) return false;
    queue.shut = true;
    return true;
}

bool EisSocket::Impl::Relay::write(size_t i) {
    Queue& queue = queues[i];
    const int fd = ends[1 - i].fd;
    for (int pass = 0; pass < kPasses; ++pass) {
        if (queue.empty()) return queue.eof ? halfClose(i) : true;
        Packet& packet = *queue.packets.front();
        iovec iov{packet.bytes.data() + packet.offset, packet.bytes.size() - packet.offset};
        msghdr message{};
        message.msg_iov = &iov;
        message.msg_iovlen = 1;
        alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(int) * kQueueFds)];
        // Descriptors travel with the first bytes sent from their packet. closeFds() empties the
        // list after that send, so the rest of a partly sent packet goes out without them and they
        // are not delivered twice.
        if (!packet.fds.empty()) {
            const size_t length = packet.fds.size() * sizeof(int);
            message.msg_control = control;
            message.msg_controllen = CMSG_SPACE(length);
            cmsghdr* header = CMSG_FIRSTHDR(&message);
            header->cmsg_level = SOL_SOCKET;
            header->cmsg_type = SCM_RIGHTS;
            header->cmsg_len = CMSG_LEN(length);
            memcpy(CMSG_DATA(header), packet.fds.data(), length);
        }
        const ssize_t sent = sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        if (sent == 0) return false;
        queue.fds -= packet.fds.size();
        packet.closeFds();
        queue.bytes -= size_t(sent);
        packet.offset += size_t(sent);
        if (packet.offset >= packet.bytes.size()) queue.packets.pop_front();
    }
    if (queue.eof && queue.empty()) return halfClose(i);
    return true;
}

// Serves one end: sends what waits for it, reads from it, then forwards at once what was read
// instead of waiting for another wake-up. Hang-up also leads to read(), because bytes sent before
// the peer closed may still be waiting.
int EisSocket::Impl::Relay::onReady(int, uint32_t mask, void* data) {
    auto* end = static_cast<Endpoint*>(data);
    Relay* relay = end->relay;
    const size_t e = end->index;
    bool ok = (mask & WL_EVENT_ERROR) == 0;
    if (ok && (mask & WL_EVENT_WRITABLE)) ok = relay->write(1 - e);
    if (ok && (mask & (WL_EVENT_READABLE | WL_EVENT_HANGUP))) ok = relay->read(e);
    if (ok) ok = relay->write(e);
    // Both directions have passed on their end of stream, so nothing is left to relay and the
    // relay ends the same way as after a failure.
    if (ok && relay->queues[0].shut && relay->queues[1].shut) ok = false;
    if (ok) ok = relay->watch();
    // Destroys the relay together with the Endpoint that data points to, so neither may be touched
    // afterwards.
    if (!ok) relay->impl->end(relay);
    return 0;
}

void EisSocket::Impl::end(Relay* relay) {
    std::erase_if(relays, [relay](const auto& entry) { return entry.get() == relay; });
}

void EisSocket::Impl::initialize() {
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (!runtime) {
        kLog.error("XDG_RUNTIME_DIR is unavailable for input emulation");
        return;
    }
    std::string directory = std::string(runtime) + "/brivel-eis.XXXXXX";
    if (!mkdtemp(directory.data())) {
        kLog.error("failed to create private input socket directory: {}", strerror(errno));
        return;
    }
    const std::string path = directory + "/socket";
    auto removeAll = [&] {
        ::unlink(path.c_str());
        ::rmdir(directory.c_str());
    };
    int error = 0;
    listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    if (path.size() > sizeof(address.sun_path) - 1) {
        error = ENAMETOOLONG;
    } else if (listenFd < 0) {
        error = errno;
    } else {
        address.sun_family = AF_UNIX;
        memcpy(address.sun_path, path.c_str(), path.size() + 1);
        if (bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listenFd, 16) != 0)
            error = errno;
        else if ((pathFd = ::open(path.c_str(), O_PATH | O_CLOEXEC)) < 0)
            error = errno;
    }
    // Runs on success too: the listening socket works on without its name, and pathFd, opened
    // while the name existed, still refers to it. The error was saved beforehand because these
    // calls may change errno.
    removeAll();
    if (error == 0) {
        errno = 0;
        listenSource = wl_event_loop_add_fd(loop, listenFd, WL_EVENT_READABLE, onListen, this);
        if (!listenSource) error = errno ? errno : ENOMEM;
    }
    if (error != 0) {
        kLog.error("failed to create private input socket: {}", strerror(error));
        if (pathFd >= 0) ::close(pathFd);
        if (listenFd >= 0) ::close(listenFd);
        pathFd = listenFd = -1;
    }
}

int EisSocket::Impl::onListen(int, uint32_t, void* data) {
    static_cast<Impl*>(data)->accept();
    return 0;
}

void EisSocket::Impl::accept() {
    for (int attempt = 0; attempt < kPasses; ++attempt) {
        const int peer = accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (peer < 0) {
            if (errno == EINTR) continue;
            return;
        }
        ucred credentials{};
        socklen_t size = sizeof credentials;
        // The test stops at the first failure, so authenticate() is asked only about processes
        // with the compositor's effective user id and only while there is room for another relay.
        // backendFd() comes after it, so a refused peer causes no backend connection.
        const bool admitted = relays.size() < kMaxRelays &&
                              getsockopt(peer, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
                              size == sizeof credentials && credentials.pid >= 1 && credentials.uid == geteuid() &&
                              authenticate && authenticate(credentials.pid);
        const int backend = admitted && backendFd ? backendFd() : -1;
        if (backend < 0) {
            ::close(peer);
            continue;
        }
        const int flags = fcntl(backend, F_GETFL);
        if (flags < 0 || fcntl(backend, F_SETFL, flags | O_NONBLOCK) != 0 || fcntl(backend, F_SETFD, FD_CLOEXEC) != 0) {
            ::close(backend);
            ::close(peer);
            continue;
        }
        auto relay = std::make_unique<Relay>(this, peer, backend);
        // The relay owns both descriptors from its construction on; if watch() fails it is not
        // stored, and its destructor closes them.
        if (relay->watch()) relays.push_back(std::move(relay));
    }
}

EisSocket::EisSocket(wl_event_loop* loop, Authenticate authenticate, BackendFd backendFd)
    : impl_(std::make_unique<Impl>()) {
    impl_->loop = loop;
    impl_->authenticate = std::move(authenticate);
    impl_->backendFd = std::move(backendFd);
    impl_->initialize();
}

EisSocket::~EisSocket() {
    if (impl_->listenSource) wl_event_source_remove(impl_->listenSource);
    impl_->relays.clear();
    if (impl_->listenFd >= 0) ::close(impl_->listenFd);
    if (impl_->pathFd >= 0) ::close(impl_->pathFd);
}

int EisSocket::fd() const { return impl_->pathFd; }

} // namespace halvoren
