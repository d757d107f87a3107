// Misbehaving clients against the compositor on the headless backend: fixed
// sequences that once crashed or leaked, then many short-lived clients
// sending seeded random requests, alone and beside Xwayland with X11 windows
// open. The compositor must stay up, the bystanders' windows must stay
// mapped, every descriptor the clients handed over must be closed once they
// have gone, and the compositor must stop cleanly afterwards (in the
// sanitizer build: without a report).

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "compositor_process.hpp"
#include "text_patterns.hpp"

using namespace halvoren::test;

namespace {

// The bystanders: a foot terminal, and beside Xwayland an xterm and a
// managed window of the in-tree X11 client.
constexpr const char* kBystander = "bystander";
constexpr const char* kXtermBystander = "xbystander";
constexpr const char* kX11Bystander = "xconfigured";
// Requests each random client sends (fewer when the compositor ends it sooner).
constexpr int kRequestsPerClient = 200;
// Descriptors the compositor may open for good while the clients run (the
// first use of a protocol may open a file once).
constexpr size_t kDescriptorSlack = 8;

unsigned long envNumber(const char* name, unsigned long fallback) {
    const char* value = getenv(name);
    return value && *value ? std::strtoul(value, nullptr, 10) : fallback;
}

std::string logTail(const std::string& log, size_t bytes = 6000) {
    return log.size() > bytes ? "...\n" + log.substr(log.size() - bytes) : log;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count() /
           1000.0;
}

class HostileClients : public ::testing::Test {
protected:
    void SetUp() override { startCompositor(false); }

    // The compositor with the foot bystander, and with `x11` Xwayland
    // started by an xterm and the in-tree X11 client's window beside it.
    void startCompositor(bool x11) {
        if (findProgram("foot").empty()) GTEST_SKIP() << "foot is not installed";
        if (x11)
            for (const char* program : {"Xwayland", "xterm"})
                if (findProgram(program).empty()) GTEST_SKIP() << program << " is not installed";
        std::string command = std::string("foot -a ") + kBystander;
        if (x11)
            command += std::string(" & xterm -class ") + kXtermBystander + " & " + X11_CLIENT + " configures " +
                       kX11Bystander + " >/dev/null";
        CompositorProcess::Options options;
        options.args = {"-s", command};
        compositor = std::make_unique<CompositorProcess>(options);
        bystanders = {kBystander};
        if (x11) bystanders.insert(bystanders.end(), {kXtermBystander, kX11Bystander});
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (!missingBystander().empty() && compositor->running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_EQ(missingBystander(), "") << logTail(compositor->log());
        if (x11) {
            const std::string log = compositor->log();
            const std::smatch found = [&] {
                std::smatch match;
                std::regex_search(log, match, std::regex("Xwayland listening on DISPLAY=(:[0-9]+)"));
                return match;
            }();
            ASSERT_FALSE(found.empty()) << logTail(log);
            display = found[1];
        }
    }

    void TearDown() override {
        // BRIVEL_HOSTILE_LOG names a file that keeps the whole log of a
        // compositor whose test failed.
        if (const char* keep = getenv("BRIVEL_HOSTILE_LOG"); keep && *keep && compositor && HasFailure())
            std::ofstream(keep) << compositor->log();
        if (!compositor || !compositor->running()) return;
        EXPECT_EQ(compositor->stop(SIGTERM), 0) << logTail(compositor->log());
        const std::string log = compositor->log();
        EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
        EXPECT_EQ(log.find("runtime error:"), std::string::npos) << log;
    }

    size_t openDescriptors() const {
        std::error_code error;
        size_t count = 0;
        for (std::filesystem::directory_iterator it("/proc/" + std::to_string(compositor->pid()) + "/fd", error), end;
             !error && it != end; it.increment(error))
            ++count;
        return count;
    }

    // Once the hostile clients have gone, the compositor lets go of what they
    // handed over; it may take a moment to see every disconnection.
    void expectDescriptorsBack(size_t before, const std::string& after) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        size_t now = openDescriptors();
        while (now > before + kDescriptorSlack && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            now = openDescriptors();
        }
        std::cout << "compositor descriptors: " << before << " before, " << now << " after " << after << std::endl;
        EXPECT_LE(now, before + kDescriptorSlack) << "descriptors left open after " << after;
    }

    // The first bystander whose window is not listed, or empty.
    std::string missingBystander() const {
        ProcessResult result = compositor->runClient({BRIVELWC_BIN, "windows", "--json"});
        for (const std::string& appId : bystanders)
            if (result.status != 0 || !searchPattern(result.out, R"re("app_id"\s*:\s*")re" + appId + "\""))
                return appId;
        return {};
    }

    void expectBystandersShown(const std::string& after) {
        const std::string missing = missingBystander();
        EXPECT_EQ(missing, "") << "the window of " << missing << " is gone after " << after << "\n"
                               << logTail(compositor->log());
    }

    // Runs one hostile client; empty when the compositor came through unharmed.
    std::string runHostile(const std::vector<std::string>& argv, const std::string& replay,
                           unsigned long* sent = nullptr) {
        std::map<std::string, std::optional<std::string>> env;
        if (!display.empty()) env["DISPLAY"] = display;
        ProcessResult result = compositor->runClient(argv, env);
        if (sent && result.out.rfind("sent ", 0) == 0) *sent += std::strtoul(result.out.c_str() + 5, nullptr, 10);
        if (!compositor->running()) return "the compositor died during " + replay + "\n" + logTail(compositor->log());
        if (result.status == 128 + SIGALRM || result.status == 128 + SIGKILL)
            return "the compositor stopped answering " + replay;
        if (result.status != 0)
            return "the client ended with status " + std::to_string(result.status) + " in " + replay + "\n" +
                   result.err + "\n" + logTail(compositor->log());
        return {};
    }

    // Every fixed sequence of the client, one client each.
    void expectFixedSequencesHarmless(const std::string& client) {
        ProcessResult list = runProcess({client, "--list"});
        ASSERT_EQ(list.status, 0);
        std::istringstream names(list.out);
        std::string name;
        int cases = 0;
        const size_t before = openDescriptors();
        while (std::getline(names, name)) {
            if (name.empty()) continue;
            ++cases;
            const std::string failure = runHostile({client, "--case", name}, "case " + name);
            ASSERT_TRUE(failure.empty()) << failure;
            // What the case set off may still be under way: the bystanders
            // are asked for after each.
            ASSERT_EQ(missingBystander(), "") << "after case " << name << "\n" << logTail(compositor->log());
        }
        EXPECT_GE(cases, 1);
        expectBystandersShown("the fixed sequences");
        expectDescriptorsBack(before, "the fixed sequences");
    }

    // Seeded clients one after another: `clients` of them from the seed in
    // `seedVariable`, or as many as `secondsVariable` seconds take when set.
    // With `eachClient` the bystanders are asked for after every client (the
    // X11 ones can take another's window with them only through the X server).
    void expectSeedsHarmless(const std::string& client, const std::string& what, unsigned long defaultClients,
                             bool eachClient = false) {
        const std::string prefix = "BRIVEL_HOSTILE" + what;
        const unsigned long firstSeed = envNumber((prefix + "_SEED").c_str(), 1);
        const unsigned long seconds = envNumber((prefix + "_SECONDS").c_str(), 0);
        const unsigned long clients = seconds ? ~0ul : envNumber((prefix + "_CLIENTS").c_str(), defaultClients);
        const std::string requests = std::to_string(kRequestsPerClient);
        std::cout << "hostile clients: from seed " << firstSeed << ", up to " << requests << " requests each"
                  << std::endl;
        const auto start = std::chrono::steady_clock::now();
        const size_t before = openDescriptors();
        unsigned long sent = 0;
        unsigned long seed = firstSeed;
        for (; seed - firstSeed < clients && (!seconds || secondsSince(start) < seconds); ++seed) {
            const std::string replay = "seed " + std::to_string(seed) + " (replay: " + client + " --seed " +
                                       std::to_string(seed) + " --requests " + requests + " --trace)";
            const std::string failure =
                runHostile({client, "--seed", std::to_string(seed), "--requests", requests}, replay, &sent);
            ASSERT_TRUE(failure.empty()) << failure;
            if (eachClient)
                ASSERT_EQ(missingBystander(), "") << "after " << replay << "\n" << logTail(compositor->log());
        }
        const std::string range = "seeds " + std::to_string(firstSeed) + " to " + std::to_string(seed - 1);
        std::cout << "hostile clients: " << seed - firstSeed << " clients (" << range << ") sent " << sent
                  << " requests in " << secondsSince(start) << " s" << std::endl;
        expectBystandersShown(range);
        expectDescriptorsBack(before, range);
    }

    std::unique_ptr<CompositorProcess> compositor;
    std::vector<std::string> bystanders;
    // The X server's display once Xwayland is up.
    std::string display;
};

// The same with an xterm and the in-tree X11 client's window open: the
// window manager of Xwayland listens to the seat too.
class HostileClientsBesideX11 : public HostileClients {
protected:
    void SetUp() override { startCompositor(true); }
};

TEST_F(HostileClients, FixedSequencesLeaveTheCompositorAndTheBystanderAlone) {
    expectFixedSequencesHarmless(HOSTILE_CLIENT);
}

TEST_F(HostileClients, SeededRandomRequestsLeaveTheCompositorAndTheBystanderAlone) {
    // BRIVEL_HOSTILE_SEED and BRIVEL_HOSTILE_CLIENTS (or _SECONDS) pick
    // another run; the default one is the same every time.
    expectSeedsHarmless(HOSTILE_CLIENT, "", 400);
}

TEST_F(HostileClientsBesideX11, FixedSequencesLeaveTheCompositorAndTheX11WindowsAlone) {
    expectFixedSequencesHarmless(HOSTILE_CLIENT);
}

TEST_F(HostileClientsBesideX11, SeededRandomRequestsLeaveTheCompositorAndTheX11WindowsAlone) {
    // BRIVEL_HOSTILE_BESIDE_X11_SEED, _CLIENTS or _SECONDS pick another run.
    expectSeedsHarmless(HOSTILE_CLIENT, "_BESIDE_X11", 150);
}

TEST_F(HostileClientsBesideX11, FixedX11SequencesLeaveTheCompositorAndTheWindowsAlone) {
    expectFixedSequencesHarmless(HOSTILE_X11_CLIENT);
}

TEST_F(HostileClientsBesideX11, SeededRandomX11RequestsLeaveTheCompositorAndTheWindowsAlone) {
    // BRIVEL_HOSTILE_X11_SEED, _CLIENTS or _SECONDS pick another run.
    expectSeedsHarmless(HOSTILE_X11_CLIENT, "_X11", 40, true);
}

} // namespace
