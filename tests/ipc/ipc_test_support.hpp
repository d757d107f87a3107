#pragma once
// A control-channel server on its own event-loop thread, a host whose state
// the tests set, and plain socket clients.

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "ipc/ipc_host.hpp"
#include "ipc/ipc_server.hpp"

struct wl_event_loop;
struct wl_event_source;

namespace halvoren::test {

// Runs a wl_event_loop on a thread of its own; call() runs a function there
// and waits for its result, so everything of the server stays on that thread.
class LoopThread {
public:
    LoopThread();
    ~LoopThread();
    wl_event_loop* loop() const { return loop_; }

    template <typename F>
    auto call(F function) -> decltype(function()) {
        using R = decltype(function());
        std::packaged_task<R()> task(std::move(function));
        auto result = task.get_future();
        post([&task] { task(); });
        return result.get();
    }

private:
    static int onWake(int fd, uint32_t mask, void* data);
    void post(std::function<void()> work);

    wl_event_loop* loop_ = nullptr;
    int wakeFd_ = -1;
    wl_event_source* wakeSource_ = nullptr;
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// The compositor side as the tests see it. Touched on the loop thread only.
struct TestHost : IpcHost {
    wl_event_loop* loop = nullptr;
    std::map<size_t, nlohmann::json> events;
    size_t eventRequests = 0;
    std::function<void(bool)> onScreenCast;
    std::function<void(const Keybind&, std::string&)> onAction;
    bool audioOpen = true;
    std::vector<AudioSpectrum> audio;
    std::vector<bool> screenCast;
    std::vector<std::pair<std::string, int>> launches;

    wl_event_loop* eventLoop() override { return loop; }
    std::optional<nlohmann::json> eventData(size_t kind) override;
    void executeAction(const Keybind& binding, std::string& error) override;
    void completeIpcLaunch(std::string_view token, int pid) override { launches.emplace_back(token, pid); }
    void setScreenCastActive(bool active) override;
    bool audioAvailable() override { return audioOpen; }
    void setAudio(const AudioSpectrum& spectrum) override { audio.push_back(spectrum); }
};

// A server listening in a fresh runtime directory for the Wayland socket "wayland-test".
class ServerFixture {
public:
    ServerFixture();
    ~ServerFixture();
    LoopThread& thread() { return thread_; }
    TestHost& host() { return host_; }
    Ipc& ipc() { return *ipc_; }
    const std::string& runtimeDir() const { return runtimeDir_; }
    std::string socketPath() const { return runtimeDir_ + "/brivelwc-wayland-test.sock"; }
    size_t connections() {
        return thread_.call([this] { return ipc_->connectionCount(); });
    }
    // Waits until the server holds that many connections.
    bool waitForConnections(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5));
    void stopServer() {
        thread_.call([this] { ipc_.reset(); });
    }

private:
    std::string runtimeDir_;
    LoopThread thread_;
    TestHost host_;
    std::unique_ptr<Ipc> ipc_;
};

// Blocking client sockets with a receive time-out.
int connectTo(const std::string& path);
void sendText(int fd, std::string_view text);
// Everything until the peer closes (or the time-out passes).
std::string readToEnd(int fd, int timeoutMs = 20000);
// One line without its newline; nothing on end of stream or time-out.
std::optional<std::string> readLine(int fd, std::string& pending, int timeoutMs = 20000);
// Whether the peer has closed: end of stream with no data within the time.
bool closedByPeer(int fd, int timeoutMs = 20000);
// Sends a line and returns everything the server wrote before closing.
std::string roundTrip(const std::string& path, std::string_view request);

} // namespace halvoren::test

namespace halvoren::test {

// A stand-in compositor for the client: accepts connections at a path on a
// thread of its own, records each request line and answers with fixed text.
class FakeServer {
public:
    FakeServer(const std::string& path, std::string reply, int holdMs = 0);
    ~FakeServer();
    std::vector<std::string> requests();

private:
    void serve();
    std::string path_;
    std::string reply_;
    int holdMs_;
    int listenFd_ = -1;
    int stopFd_ = -1;
    std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

} // namespace halvoren::test
