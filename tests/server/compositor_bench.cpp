// Side-by-side figures of brivelwc and weston on the same software GL:
// the time from the start of the process until a client's first roundtrip
// succeeds, and the resident memory once idle with one output and one
// terminal (foot, and weston-terminal, which also runs without a seat).
// A benchmark to run by hand, not a test:
//   build/debug/tests/server/compositor_bench [runs]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wayland-client-core.h>

#include "compositor_process.hpp"
#include "process.hpp"

using namespace halvoren::test;
using Clock = std::chrono::steady_clock;

namespace {

struct Peer {
    std::string name;
    std::vector<std::string> argv;
};

// One home for every run, as a user has: Mesa's shader cache in it is warm
// after the first start of each compositor.
const std::string& benchHome() {
    static TempDir home("bench-home");
    return home.path();
}

pid_t spawn(const std::vector<std::string>& argv, const std::string& runtimeDir, const std::string& logPath,
            bool withDisplay) {
    const std::string home = benchHome();
    pid_t pid = fork();
    if (pid != 0) return pid;
    setHeadlessBenchEnvironment(runtimeDir, home, withDisplay);
    int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(log, 1);
    dup2(log, 2);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

void stopProcess(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 500; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

// Milliseconds from the fork until a client's first roundtrip on wayland-0 succeeds.
std::optional<double> firstRoundtripMs(const Peer& peer) {
    TempDir runtime("bench-runtime");
    const auto begin = Clock::now();
    pid_t pid = spawn(peer.argv, runtime.path(), runtime.file("log"), false);
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    std::optional<double> result;
    while (Clock::now() - begin < std::chrono::seconds(30)) {
        if (wl_display* display = wl_display_connect("wayland-0")) {
            if (wl_display_roundtrip(display) >= 0)
                result = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
            wl_display_disconnect(display);
            if (result) break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stopProcess(pid);
    return result;
}

long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// Resident memory of the compositor 3 s after one client connected; nothing
// when the client did not stay (foot needs a seat, which weston's headless
// backend does not offer).
std::optional<long> idleResidentKiB(const Peer& peer, const std::string& client) {
    TempDir runtime("bench-runtime");
    pid_t compositor = spawn(peer.argv, runtime.path(), runtime.file("log"), false);
    const std::string socket = runtime.path() + "/wayland-0";
    const auto begin = Clock::now();
    while (access(socket.c_str(), F_OK) != 0 && Clock::now() - begin < std::chrono::seconds(30))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    pid_t clientPid = spawn({client}, runtime.path(), runtime.file("client.log"), true);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const bool clientStayed = waitpid(clientPid, nullptr, WNOHANG) == 0;
    long kib = residentKiB(compositor);
    if (clientStayed) stopProcess(clientPid);
    stopProcess(compositor);
    return clientStayed && kib > 0 ? std::optional<long>(kib) : std::nullopt;
}

template <typename T>
T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const std::vector<Peer> peers = {
        {"brivelwc", {BRIVELWC_BIN}},
        {"weston (gl)",
         {"weston", "--backend=headless", "--renderer=gl", "--width=1280", "--height=720", "--socket=wayland-0"}},
    };
    const std::vector<std::string> clients = {"foot", "weston-terminal"};
    std::printf("%-12s %22s %26s %26s\n", "compositor", "first roundtrip (ms)", "idle RSS, foot (MiB)",
                "idle RSS, weston-terminal");
    for (const auto& peer : peers) {
        std::vector<double> times;
        std::vector<std::vector<long>> memory(clients.size());
        firstRoundtripMs(peer); // warms the shader cache
        for (int i = 0; i < runs; ++i) {
            if (auto ms = firstRoundtripMs(peer)) times.push_back(*ms);
            for (size_t c = 0; c < clients.size(); ++c)
                if (auto kib = idleResidentKiB(peer, clients[c])) memory[c].push_back(*kib);
        }
        if (times.empty()) {
            std::printf("%-12s did not start\n", peer.name.c_str());
            continue;
        }
        std::printf("%-12s %22.0f", peer.name.c_str(), median(times));
        for (const auto& kib : memory) {
            if (kib.empty())
                std::printf(" %26s", "client did not stay");
            else
                std::printf(" %26.1f", median(kib) / 1024.0);
        }
        std::printf("\n");
    }
    return 0;
}
