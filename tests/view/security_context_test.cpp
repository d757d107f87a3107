// Security-context listeners that sandbox engines make: how many may be
// alive at once, for one client and for all of them, and that a listener
// ends with its engine's end of the pipe.

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "live_compositor.hpp"

#include "server/security_context_guard.hpp"

using namespace halvoren;
using halvoren::test::LiveCompositor;

namespace {

// An accepted count of -1 means the client printed no count at all, which differs from 0, the
// count of a client that was refused at its first listener.
struct FillResult {
    int accepted = -1;
    std::string refusal;
};

// Reads the client's report: "accepted 5" followed by a line "refused: error 1: too many" gives 5
// and "error 1: too many". The dot does not match a line break, so the refusal ends with its line.
FillResult parseFill(const std::string& out) {
    FillResult result;
    std::smatch match;
    if (std::regex_search(out, match, std::regex("accepted (\\d+)"))) result.accepted = std::stoi(match[1]);
    if (std::regex_search(out, match, std::regex("refused: (.*)"))) result.refusal = match[1];
    return result;
}

class SecurityContextListeners : public ::testing::Test {
protected:
    FillResult fill(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> argv = {SANDBOX_CLIENT, "--fill"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        // The client has exited by the time this returns, so its ends of the pipes are closed. A
        // bad exit status marks the test as failed but the output is still parsed.
        test::ProcessResult result = compositor.run(argv);
        EXPECT_EQ(result.status, 0) << result.out;
        return parseFill(result.out);
    }

    LiveCompositor compositor;
};

TEST_F(SecurityContextListeners, OneClientMayLeaveABoundedNumberAliveAndTheyEndWithItsPipes) {
    const FillResult first = fill();
    EXPECT_EQ(first.accepted, static_cast<int>(kMaxSecurityContextListenersPerClient));
    EXPECT_NE(first.refusal.find("error 1: too many security-context listeners from this client"), std::string::npos)
        << first.refusal;

    // The first engine's pipes went with it, and its listeners with them.
    const FillResult second = fill();
    EXPECT_EQ(second.accepted, static_cast<int>(kMaxSecurityContextListenersPerClient)) << second.refusal;
}

TEST_F(SecurityContextListeners, ContextsDestroyedBeforeTheirCommitLeaveNoListenerBehind) {
    // The engine keeps the pipes of the contexts it destroyed open.
    const FillResult result = fill({"--uncommitted", std::to_string(kMaxSecurityContextListenersPerClient)});
    // The destroyed contexts equal the whole allowance of one client, so if they still counted,
    // nothing would be accepted here.
    EXPECT_EQ(result.accepted, static_cast<int>(kMaxSecurityContextListenersPerClient)) << result.refusal;
}

TEST_F(SecurityContextListeners, AllClientsTogetherAreBounded) {
    // Each listener costs the compositor (this process) a few descriptors.
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // Raises the soft limit to eight descriptors per listener, as far as the hard limit allows.
    // The check after it skips the test when that is still too few, since running out of
    // descriptors would look like a refusal.
    if (limit.rlim_cur < 8 * kMaxSecurityContextListeners) {
        limit.rlim_cur = std::min<rlim_t>(limit.rlim_max, 8 * kMaxSecurityContextListeners);
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    if (limit.rlim_cur < 8 * kMaxSecurityContextListeners) GTEST_SKIP() << "the descriptor limit is too low";

    // The holders fill the total exactly only if the limit per client divides it: with 64 in all
    // and 16 each, four holders leave no room. The zero expected from the late client depends on
    // that.
    const size_t holders = kMaxSecurityContextListeners / kMaxSecurityContextListenersPerClient;
    std::vector<pid_t> pids;
    std::vector<std::string> outputs;
    for (size_t i = 0; i < holders; ++i) {
        outputs.push_back(compositor.dir().path() + "/holder-" + std::to_string(i));
        pids.push_back(compositor.spawn({SANDBOX_CLIENT, "--fill", "--hold"}, outputs.back()));
    }
    // A holder writes its refusal once it has reached its limit, so the late client must not start
    // before every file has one.
    auto holding = [&] {
        for (const std::string& output : outputs) {
            std::ifstream in(output);
            const std::string text{std::istreambuf_iterator<char>(in), {}};
            if (text.find("refused: ") == std::string::npos) return false;
        }
        return true;
    };
    ASSERT_TRUE(compositor.dispatchUntil(holding, 60000));
    for (const std::string& output : outputs) {
        std::ifstream in(output);
        const FillResult held = parseFill({std::istreambuf_iterator<char>(in), {}});
        EXPECT_EQ(held.accepted, static_cast<int>(kMaxSecurityContextListenersPerClient)) << output;
    }

    const FillResult late = fill();
    EXPECT_EQ(late.accepted, 0);
    EXPECT_NE(late.refusal.find("error 1: too many security-context listeners"), std::string::npos) << late.refusal;
    // The text searched for above is also the beginning of the message for one client, so this
    // check is what tells the two limits apart.
    EXPECT_EQ(late.refusal.find("from this client"), std::string::npos) << late.refusal;

    // The holders go, and with their pipes their listeners.
    for (pid_t pid : pids) compositor.kill(pid);
    FillResult after;
    // Killed holders are noticed while dispatching, so an early try may get fewer listeners. Each
    // try is a client that exits, and its own listeners go before they can fill the total.
    EXPECT_TRUE(compositor.dispatchUntil([&] {
        after = fill();
        return after.accepted == static_cast<int>(kMaxSecurityContextListenersPerClient);
    })) << after.refusal;
}

} // namespace
