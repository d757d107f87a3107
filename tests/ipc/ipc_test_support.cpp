/*
 * Runs an event loop on a worker thread, puts the server under test on it, and gives the tests
 * socket clients and a scripted server to talk through. Work reaches the loop thread through a
 * mutex-guarded queue and an eventfd, whose callback drains the queue in order. The fixture
 * depends on order: directory first, then loop, then server, and the server is destroyed on the
 * loop thread before that thread is joined. Client reads poll with a limit on each wait, so a
 * silent peer ends a read instead of hanging the test.
 */
#include "ipc_test_support.hpp"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <wayland-server-core.h>

namespace halvoren::test {

LoopThread::LoopThread() {
    loop_ = wl_event_loop_create();
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (!loop_ || wakeFd_ < 0) throw std::runtime_error("cannot create the event loop");
    wakeSource_ = wl_event_loop_add_fd(loop_, wakeFd_, WL_EVENT_READABLE, onWake, this);
    // Started last, because the thread uses the loop and its wake source at once. The dispatch
    // waits without limit, so changing stop_ has an effect only together with a wake.
    thread_ = std::thread([this] {
        while (!stop_) wl_event_loop_dispatch(loop_, -1);
    });
}

LoopThread::~LoopThread() {
    // Setting the flag as queued work also wakes the dispatch, so the loop condition is tested
    // right after.
    call([this] { stop_ = true; });
    thread_.join();
    wl_event_source_remove(wakeSource_);
    close(wakeFd_);
    wl_event_loop_destroy(loop_);
}

void LoopThread::post(std::function<void()> work) {
    {
        // The work is queued before the write, so the wake it causes finds it there.
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(work));
    }
    uint64_t one = 1;
    ssize_t ignored = write(wakeFd_, &one, sizeof one);
    (void)ignored;
}

int LoopThread::onWake(int fd, uint32_t, void* data) {
    auto* self = static_cast<LoopThread*>(data);
    uint64_t count;
    // Resets the counter, or the descriptor would stay readable and the loop would spin. Three
    // posts may arrive as one wake with a count of 3, which is why the whole queue is drained
    // below.
    ssize_t ignored = read(fd, &count, sizeof count);
    (void)ignored;
    for (;;) {
        std::function<void()> work;
        {
            // The lock ends before work() runs, so other threads can queue more meanwhile.
            std::lock_guard lock(self->mutex_);
            if (self->queue_.empty()) break;
            work = std::move(self->queue_.front());
            self->queue_.pop_front();
        }
        work();
    }
    return 0;
}

std::optional<nlohmann::json> TestHost::eventData(size_t kind) {
    ++eventRequests;
    auto found = events.find(kind);
    if (found == events.end()) return std::nullopt;
    return found->second;
}

void TestHost::executeAction(const Keybind& binding, std::string& error) {
    if (onAction) onAction(binding, error);
}

void TestHost::setScreenCastActive(bool active) {
    screenCast.push_back(active);
    if (onScreenCast) onScreenCast(active);
}

namespace {

std::string makeRuntimeDir() {
    std::string pattern = "/tmp/brivel-ipc.XXXXXX";
    // mkdtemp replaces the six X's in place, so pattern holds the real directory name afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

} // namespace

ServerFixture::ServerFixture() : runtimeDir_(makeRuntimeDir()) {
    setenv("XDG_RUNTIME_DIR", runtimeDir_.c_str(), 1);
    host_.loop = thread_.loop();
    thread_.call([this] { ipc_ = std::make_unique<Ipc>(host_, "wayland-test"); });
}

ServerFixture::~ServerFixture() {
    // Must come while the loop thread still runs, since it goes through call(). A test that
    // already stopped the server is fine: resetting an empty pointer does nothing.
    stopServer();
    std::string command = "rm -rf '" + runtimeDir_ + "'";
    int ignored = std::system(command.c_str());
    (void)ignored;
}

// Each check is a round trip to the loop thread. The count must match exactly, so passing 0 waits
// until all connections are gone.
bool ServerFixture::waitForConnections(size_t count, std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (connections() == count) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

int connectTo(const std::string& path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

void sendText(int fd, std::string_view text) {
    while (!text.empty()) {
        // MSG_NOSIGNAL makes a closed peer an error return rather than a SIGPIPE that ends the
        // test process.
        ssize_t sent = send(fd, text.data(), text.size(), MSG_NOSIGNAL);
        if (sent <= 0) return;
        text.remove_prefix(size_t(sent));
    }
}

namespace {

// Waits for readability; false on time-out.
bool waitReadable(int fd, int timeoutMs) {
    struct pollfd p{fd, POLLIN, 0};
    int n;
    do n = poll(&p, 1, timeoutMs);
    while (n < 0 && errno == EINTR);
    return n > 0;
}

} // namespace

std::string readToEnd(int fd, int timeoutMs) {
    std::string all;
    char buffer[65536];
    while (waitReadable(fd, timeoutMs)) {
        ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        all.append(buffer, size_t(got));
    }
    return all;
}

// Bytes past the newline stay in pending for the next call: "a\nb" returns "a" and keeps "b". Pass
// the same string for the same socket each time.
std::optional<std::string> readLine(int fd, std::string& pending, int timeoutMs) {
    char buffer[65536];
    for (;;) {
        auto newline = pending.find('\n');
        if (newline != std::string::npos) {
            std::string line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            return line;
        }
        if (!waitReadable(fd, timeoutMs)) return std::nullopt;
        ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) return std::nullopt;
        pending.append(buffer, size_t(got));
    }
}

bool closedByPeer(int fd, int timeoutMs) {
    if (!waitReadable(fd, timeoutMs)) return false;
    // Peeking leaves a waiting byte unread for a later read.
    char byte;
    return recv(fd, &byte, 1, MSG_PEEK) == 0;
}

std::string roundTrip(const std::string& path, std::string_view request) {
    int fd = connectTo(path);
    if (fd < 0) return "<no connection>";
    sendText(fd, request);
    std::string reply = readToEnd(fd);
    close(fd);
    return reply;
}

} // namespace halvoren::test

namespace halvoren::test {

FakeServer::FakeServer(const std::string& path, std::string reply, int holdMs)
    : path_(path), reply_(std::move(reply)), holdMs_(holdMs) {
    listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    unlink(path.c_str());
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(listenFd_, 8) != 0)
        throw std::runtime_error("cannot listen at " + path);
    stopFd_ = eventfd(0, EFD_CLOEXEC);
    thread_ = std::thread([this] { serve(); });
}

FakeServer::~FakeServer() {
    uint64_t one = 1;
    // Nothing reads this eventfd, so it stays readable and ends whichever poll in serve() comes
    // next.
    ssize_t ignored = write(stopFd_, &one, sizeof one);
    (void)ignored;
    thread_.join();
    close(listenFd_);
    close(stopFd_);
    unlink(path_.c_str());
}

std::vector<std::string> FakeServer::requests() {
    std::lock_guard lock(mutex_);
    return requests_;
}

void FakeServer::serve() {
    for (;;) {
        struct pollfd fds[2] = {{listenFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) return;
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::string pending;
        auto line = readLine(fd, pending, 3000);
        {
            // Recorded before the reply goes out, so a client holding its reply finds its request
            // in requests().
            std::lock_guard lock(mutex_);
            requests_.push_back(line.value_or("<nothing>"));
        }
        if (holdMs_ > 0) {
            struct pollfd stop{stopFd_, POLLIN, 0};
            if (poll(&stop, 1, holdMs_) > 0) {
                close(fd);
                return;
            }
        }
        sendText(fd, reply_);
        close(fd);
    }
}

} // namespace halvoren::test
