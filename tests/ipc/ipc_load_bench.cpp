// Load on the control socket: 1,000 requests one after another, then 50
// clients at once with 20 requests each. Every reply is checked; the median
// and the slowest round trips (connect to close) are printed.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <format>
#include <string>
#include <thread>
#include <vector>

#include "ipc_test_support.hpp"
#include "keybinds/keybind.hpp"

using namespace halvoren;
using namespace halvoren::test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSequential = 1000;
constexpr int kClients = 50;
// 50 clients with 20 requests each make 1000, the same total as the sequential phase.
constexpr int kRequestsPerClient = 20;

struct Request {
    std::string line;
    std::string reply;
};

// Three kinds of request in turn: an action, a declaration and a command
// this server cannot serve.
Request requestNumber(int n) {
    switch (n % 3) {
    case 0:
        // The workspace stays within 1 to 64: request 63 asks for 64 and request 66 for 3.
        return {std::format(R"({{"action":"workspace-switch","cmd":"action","workspace":{}}})", n % 64 + 1) + "\n",
                "{\"ok\":null}\n"};
    case 1: return {"{\"active\":false,\"cmd\":\"screencast-session\"}\n", "{\"ok\":null}\n"};
    default:
        // The number is part of the name and comes back in the error, so a reply that reached the
        // wrong client would be noticed.
        return {std::format(R"({{"cmd":"nope-{}"}})", n) + "\n",
                std::format(R"({{"err":"unknown command: nope-{}"}})", n) + "\n"};
    }
}

// One round trip in microseconds, or -1 when the reply was wrong.
double roundTrip(const std::string& path, int n) {
    Request request = requestNumber(n);
    auto start = Clock::now();
    // The qualification is needed: inside this namespace the plain name finds only the function
    // being defined, which takes a number instead of a line.
    std::string reply = halvoren::test::roundTrip(path, request.line);
    auto took = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    if (reply != request.reply) {
        std::fprintf(stderr, "request %d: expected %s got %s", n, request.reply.c_str(), reply.c_str());
        return -1;
    }
    return took;
}

// Takes the times by value because it sorts them, and needs at least one. With 1000 entries the
// median is the one at index 500 and p99 the one at index 990. Wrong replies, stored as -1, sort
// to the front and fail the phase.
bool report(const char* phase, std::vector<double> times, double wallMs) {
    bool correct = std::ranges::none_of(times, [](double t) { return t < 0; });
    std::ranges::sort(times);
    double median = times[times.size() / 2];
    double p99 = times[times.size() * 99 / 100];
    std::printf("%-32s %5zu requests, %s, median %.1f us, p99 %.1f us, max %.1f us, %.0f ms in all\n", phase,
                times.size(), correct ? "all replies correct" : "WRONG REPLIES", median, p99, times.back(), wallMs);
    return correct;
}

} // namespace

int main() {
    ServerFixture server;
    std::atomic<int> actions{0};
    server.thread().call([&] { server.host().onAction = [&](const Keybind&, std::string&) { ++actions; }; });
    const std::string path = server.socketPath();

    std::vector<double> sequential;
    auto start = Clock::now();
    for (int n = 0; n < kSequential; ++n) sequential.push_back(roundTrip(path, n));
    double sequentialMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();

    // Sized before any thread starts, and each client appends only to its own list, so no lock is
    // needed.
    std::vector<std::vector<double>> perClient(kClients);
    std::atomic<int> ready{0};
    std::vector<std::thread> clients;
    start = Clock::now();
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            // Each client spins until all 50 have arrived, so that their requests overlap. The
            // wall time includes starting the threads.
            ++ready;
            while (ready < kClients) std::this_thread::yield();
            for (int i = 0; i < kRequestsPerClient; ++i)
                perClient[c].push_back(roundTrip(path, c * kRequestsPerClient + i));
        });
    }
    for (auto& client : clients) client.join();
    double concurrentMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::vector<double> concurrent;
    for (auto& times : perClient) concurrent.insert(concurrent.end(), times.begin(), times.end());

    bool ok = report("sequential", sequential, sequentialMs);
    // report stands before && so that the second phase is printed even when the first one failed.
    ok = report(std::format("{} concurrent clients", kClients).c_str(), concurrent, concurrentMs) && ok;
    int expectedActions = 0;
    // Mirrors the choice in requestNumber: 0 to 999 holds 334 multiples of three, so both phases
    // together expect 668 actions.
    for (int n = 0; n < kSequential; ++n) expectedActions += n % 3 == 0;
    for (int n = 0; n < kClients * kRequestsPerClient; ++n) expectedActions += n % 3 == 0;
    if (actions != expectedActions) {
        std::printf("ran %d actions, expected %d\n", actions.load(), expectedActions);
        ok = false;
    }
    if (server.connections() != 0) {
        std::printf("%zu connections left open\n", server.connections());
        ok = false;
    }
    return ok ? 0 : 1;
}
