// Misbehaving clients against the compositor on the headless backend: fixed
// sequences that once crashed or leaked, then many short-lived clients
// sending seeded random requests. The compositor must stay up, a bystander's
// window must stay mapped, every descriptor the clients handed over must be
// closed once they have gone, and the compositor must stop cleanly
// afterwards (in the sanitizer build: without a report).

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "compositor_process.hpp"
#include "text_patterns.hpp"

using namespace halvoren::test;

namespace {

constexpr const char* kBystander = "bystander";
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

class HostileClients : public ::testing::Test {
protected:
    void SetUp() override {
        if (findProgram("foot").empty()) GTEST_SKIP() << "foot is not installed";
        CompositorProcess::Options options;
        options.args = {"-s", std::string("foot -a ") + kBystander};
        compositor = std::make_unique<CompositorProcess>(options);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!bystanderShown() && compositor->running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(bystanderShown()) << logTail(compositor->log());
    }

    void TearDown() override {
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

    bool bystanderShown() const {
        ProcessResult result = compositor->runClient({BRIVELWC_BIN, "windows", "--json"});
        return result.status == 0 && searchPattern(result.out, R"re("app_id"\s*:\s*"bystander")re");
    }

    // Runs one hostile client; empty when the compositor came through unharmed.
    std::string runHostile(const std::vector<std::string>& args, const std::string& replay,
                           unsigned long* sent = nullptr) {
        std::vector<std::string> argv = {HOSTILE_CLIENT};
        argv.insert(argv.end(), args.begin(), args.end());
        ProcessResult result = compositor->runClient(argv);
        if (sent && result.out.rfind("sent ", 0) == 0) *sent += std::strtoul(result.out.c_str() + 5, nullptr, 10);
        if (!compositor->running()) return "the compositor died during " + replay + "\n" + logTail(compositor->log());
        if (result.status == 128 + SIGALRM || result.status == 128 + SIGKILL)
            return "the compositor stopped answering " + replay;
        if (result.status != 0)
            return "the client ended with status " + std::to_string(result.status) + " in " + replay + "\n" +
                   result.err;
        return {};
    }

    std::unique_ptr<CompositorProcess> compositor;
};

TEST_F(HostileClients, FixedSequencesLeaveTheCompositorAndTheBystanderAlone) {
    ProcessResult list = runProcess({HOSTILE_CLIENT, "--list"});
    ASSERT_EQ(list.status, 0);
    std::istringstream names(list.out);
    std::string name;
    int cases = 0;
    const size_t before = openDescriptors();
    while (std::getline(names, name)) {
        if (name.empty()) continue;
        ++cases;
        const std::string failure = runHostile({"--case", name}, "case " + name);
        ASSERT_TRUE(failure.empty()) << failure;
    }
    EXPECT_GE(cases, 1);
    EXPECT_TRUE(bystanderShown()) << "the bystander's window is gone\n" << logTail(compositor->log());
    expectDescriptorsBack(before, "the fixed sequences");
}

TEST_F(HostileClients, SeededRandomRequestsLeaveTheCompositorAndTheBystanderAlone) {
    // BRIVEL_HOSTILE_SEED and BRIVEL_HOSTILE_CLIENTS pick another run; the
    // default one is the same every time.
    const unsigned long firstSeed = envNumber("BRIVEL_HOSTILE_SEED", 1);
    const unsigned long clients = envNumber("BRIVEL_HOSTILE_CLIENTS", 400);
    const std::string requests = std::to_string(kRequestsPerClient);
    std::cout << "hostile clients: seeds " << firstSeed << " to " << firstSeed + clients - 1 << ", up to " << requests
              << " requests each" << std::endl;
    const auto start = std::chrono::steady_clock::now();
    const size_t before = openDescriptors();
    unsigned long sent = 0;
    for (unsigned long seed = firstSeed; seed < firstSeed + clients; ++seed) {
        const std::string replay = "seed " + std::to_string(seed) + " (replay: hostile_client --seed " +
                                   std::to_string(seed) + " --requests " + requests + " --trace)";
        const std::string failure = runHostile({"--seed", std::to_string(seed), "--requests", requests}, replay, &sent);
        ASSERT_TRUE(failure.empty()) << failure;
    }
    const auto seconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count() /
        1000.0;
    std::cout << "hostile clients: " << clients << " clients sent " << sent << " requests in " << seconds << " s"
              << std::endl;
    EXPECT_TRUE(bystanderShown()) << "the bystander's window is gone after seeds " << firstSeed << " to "
                                  << firstSeed + clients - 1 << "\n"
                                  << logTail(compositor->log());
    expectDescriptorsBack(before,
                          "seeds " + std::to_string(firstSeed) + " to " + std::to_string(firstSeed + clients - 1));
}

} // namespace
