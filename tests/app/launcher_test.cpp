/*
 * Launches real child processes through launchCommand and checks what they receive: environment,
 * descriptor limit, open descriptors and activation token. A fake host supplies the display names
 * and tokens and records which process each token was tied to. Children write what they see into
 * files in a temporary directory, and a test waits for the child before it reads them. The fixture
 * fills the process environment with stale values first, so a missing variable in a child means
 * the launch removed it. The later tests cover launches through systemd scopes and the report
 * about a command that fails at start-up.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wayland-server-core.h>

#include "app/application_scope.hpp"
#include "app/child_process.hpp"
#include "app/fd_limit.hpp"
#include "app/launcher.hpp"
#include "app/logger.hpp"
#include "log_capture.hpp"
#include "process.hpp"

using namespace halvoren;
using halvoren::test::LogCapture;
using halvoren::test::readFile;
using halvoren::test::TempDir;

namespace {

// Stands in for the compositor. Tests change its public fields between launches to alter what the
// next child should see, and read the counters and the tracked list afterwards.
class FakeHost : public LaunchHost {
public:
    std::string socket = "wayland-test";
    std::optional<std::string> xwayland;
    bool canIssueTokens = true;
    int created = 0;
    int destroyed = 0;
    std::vector<std::pair<std::string, pid_t>> tracked;

    std::string_view socketName() const override { return socket; }
    const char* xwaylandDisplayName() const override { return xwayland ? xwayland->c_str() : nullptr; }
    LaunchToken createLaunchToken() override {
        // Counts requests, including those that yield no token, so zero proves that the launcher
        // never asked. The first token issued by a new host is "token-1".
        ++created;
        if (!canIssueTokens) return {};
        return {nullptr, "token-" + std::to_string(created)};
    }
    void destroyLaunchToken(LaunchToken&) override { ++destroyed; }
    void trackLaunchToken(LaunchToken& token, pid_t pid) override { tracked.emplace_back(token.text, pid); }
};

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
}

// The NAME=VALUE lines of `env` output, as a lookup.
std::optional<std::string> variable(const std::string& envText, const std::string& name) {
    // The "=" belongs to the prefix so that a longer variable name with the same beginning does
    // not match. For "DISPLAY=:3" the name has 7 characters and the value starts at index 8,
    // giving ":3". A variable that is set but empty gives an empty string, not nullopt.
    for (const auto& line : lines(envText))
        if (line.starts_with(name + "=")) return line.substr(name.size() + 1);
    return std::nullopt;
}

// Blocks until the child ends and reaps it, so it works once per pid. The result is the exit
// status, or 128 plus the signal number if a signal ended the child (signal 9 gives 137), or -1 if
// waitpid fails.
int waitFor(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class LauncherTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Give the test process a soft limit below its hard one, then raise
        // it as the compositor does: children must see the low one again.
        struct rlimit limit;
        getrlimit(RLIMIT_NOFILE, &limit);
        // Lowering is needed only when both limits are equal, since otherwise the soft limit
        // already differs from the raised one. With a hard limit of 512 or less the limits stay as
        // they are.
        if (limit.rlim_cur == limit.rlim_max && limit.rlim_max > 512) {
            limit.rlim_cur = 512;
            setrlimit(RLIMIT_NOFILE, &limit);
        }
        // Read again so that the recorded value is the one really in force, even if setrlimit
        // failed. It has to be recorded before the raise below.
        getrlimit(RLIMIT_NOFILE, &limit);
        originalSoftLimit = limit.rlim_cur;
        raiseFileDescriptorLimit();
    }

    void SetUp() override {
        wlr_log_init(WLR_DEBUG, wlrLogHandler);
        // What the compositor's own environment may hold and children must not see.
        setenv("WAYLAND_SOCKET", "7", 1);
        setenv("LIBEI_SOCKET", "/run/eis", 1);
        setenv("DISPLAY", ":99", 1);
        setenv("XDG_ACTIVATION_TOKEN", "stale", 1);
        setenv("DESKTOP_STARTUP_ID", "stale", 1);
        setenv("BRIVEL_LAUNCH_TOKEN", "stale", 1);
        // The counterpart to the stale values: it must reach the child, which shows that the
        // environment is filtered rather than emptied.
        setenv("BRIVEL_TEST_INHERITED", "kept", 1);
    }
    void TearDown() override {
        for (const char* name : {"WAYLAND_SOCKET", "LIBEI_SOCKET", "DISPLAY", "XDG_ACTIVATION_TOKEN",
                                 "DESKTOP_STARTUP_ID", "BRIVEL_LAUNCH_TOKEN", "BRIVEL_TEST_INHERITED"})
            unsetenv(name);
    }

    // Launches a command that writes its environment to a file and waits for it.
    std::string environmentOfLaunch(bool withToken, pid_t* launched = nullptr) {
        // Each launch writes to its own file (env-1, env-2), so a second launch in the same test
        // cannot be checked against the first one's output.
        std::string out = dir.file("env-" + std::to_string(++launches));
        pid_t pid = launchCommand(host, scopes, ("env > " + out).c_str(), nullptr, withToken);
        EXPECT_GT(pid, 0);
        if (launched) *launched = pid;
        EXPECT_EQ(waitFor(pid), 0);
        return readFile(out);
    }

    // Static because the suite set-up runs once, before any fixture object exists.
    static inline rlim_t originalSoftLimit = 0;
    TempDir dir;
    FakeHost host;
    ApplicationScopeSettings scopes;
    int launches = 0;
};

TEST_F(LauncherTest, ChildSeesTheCompositorsDisplayVariables) {
    std::string env = environmentOfLaunch(false);
    EXPECT_EQ(variable(env, "WAYLAND_DISPLAY"), "wayland-test");
    EXPECT_EQ(variable(env, "DISPLAY"), std::nullopt); // no Xwayland
    EXPECT_EQ(variable(env, "WAYLAND_SOCKET"), std::nullopt);
    EXPECT_EQ(variable(env, "LIBEI_SOCKET"), std::nullopt);
    EXPECT_EQ(variable(env, "XDG_ACTIVATION_TOKEN"), std::nullopt);
    EXPECT_EQ(variable(env, "DESKTOP_STARTUP_ID"), std::nullopt);
    EXPECT_EQ(variable(env, "BRIVEL_LAUNCH_TOKEN"), std::nullopt);
    EXPECT_EQ(variable(env, "BRIVEL_TEST_INHERITED"), "kept");
    // A launch without a token must not even ask the host for one.
    EXPECT_EQ(host.created, 0);

    host.xwayland = ":3";
    env = environmentOfLaunch(false);
    EXPECT_EQ(variable(env, "DISPLAY"), ":3");
}

TEST_F(LauncherTest, TokenReachesTheChildAndIsTracked) {
    pid_t pid = 0;
    std::string env = environmentOfLaunch(true, &pid);
    EXPECT_EQ(variable(env, "XDG_ACTIVATION_TOKEN"), "token-1");
    EXPECT_EQ(variable(env, "DESKTOP_STARTUP_ID"), "token-1");
    EXPECT_EQ(variable(env, "BRIVEL_LAUNCH_TOKEN"), "token-1");
    ASSERT_EQ(host.tracked.size(), 1u);
    // The token must be tied to the very pid that launchCommand returned.
    EXPECT_EQ(host.tracked[0], std::make_pair(std::string("token-1"), pid));

    // A host that cannot issue one launches without.
    host.canIssueTokens = false;
    env = environmentOfLaunch(true);
    EXPECT_EQ(variable(env, "XDG_ACTIVATION_TOKEN"), std::nullopt);
    EXPECT_EQ(host.tracked.size(), 1u);
}

TEST_F(LauncherTest, ChildGetsTheOriginalDescriptorLimit) {
    std::string out = dir.file("limit");
    // Without -H or -S the shell prints its soft limit, which is the value recorded in the suite
    // set-up.
    pid_t pid = launchCommand(host, scopes, ("ulimit -n > " + out).c_str(), nullptr, false);
    ASSERT_EQ(waitFor(pid), 0);
    EXPECT_EQ(readFile(out), std::to_string(originalSoftLimit) + "\n");
}

TEST_F(LauncherTest, RunsThroughTheShellOutsideAService) {
    // A systemd-run on PATH is not used unless the compositor is a direct service.
    dir.write("bin/systemd-run", "#!/bin/sh\necho used > \"$(dirname \"$0\")/used\"\n");
    chmod(dir.file("bin/systemd-run").c_str(), 0755);
    std::string out = dir.file("shell");
    LogCapture log;
    pid_t pid = launchCommand(host, scopes, ("echo \"$0\" > " + out).c_str(), "shell-check", false);
    ASSERT_EQ(waitFor(pid), 0);
    EXPECT_EQ(readFile(out), "/bin/sh\n");
    EXPECT_FALSE(std::ifstream(dir.file("bin/used")).good());
    EXPECT_TRUE(log.contains("spawned 'shell-check' on WAYLAND_DISPLAY=wayland-test"));
}

TEST_F(LauncherTest, LeavesInheritedDescriptorsOutsideAScope) {
    // A descriptor made by dup does not carry the close-on-exec flag, so it survives into the
    // shell unless the launcher closes it. The scope test below expects the opposite result.
    int fd = dup(0); // not close-on-exec
    std::string out = dir.file("fd");
    pid_t pid =
        launchCommand(host, scopes, ("[ -e /proc/self/fd/" + std::to_string(fd) + " ] && echo open > " + out).c_str(),
                      nullptr, false);
    ASSERT_EQ(waitFor(pid), 0);
    EXPECT_EQ(readFile(out), "open\n");
    close(fd);
}

TEST_F(LauncherTest, NothingStartsBeforeTheSocketExists) {
    host.socket.clear();
    LogCapture log;
    EXPECT_EQ(launchCommand(host, scopes, "true", nullptr, true), 0);
    // A token was requested, yet none was created, so the socket check has to come before the
    // token request.
    EXPECT_EQ(host.created, 0);
    EXPECT_TRUE(log.contains("cannot spawn before the Wayland socket exists"));
}

TEST_F(LauncherTest, ADirectServiceWithoutSystemdRunRefusesLaunches) {
    // prepareApplicationScopes is not called here, so no systemd-run path has been set.
    scopes.directService = true;
    std::string out = dir.file("refused");
    // Every attempt gets a fresh capture, so the message has to appear for the second refusal too,
    // not just once.
    for (int i = 0; i < 2; ++i) {
        LogCapture log;
        EXPECT_EQ(launchCommand(host, scopes, ("touch " + out).c_str(), "refused", true), 0);
        EXPECT_TRUE(log.contains("cannot launch application because systemd scope isolation is unavailable"));
    }
    EXPECT_EQ(host.created, 0);
    // Refused launches use up no scope number; the counter still has its starting value.
    EXPECT_EQ(scopes.scopeCounter, 1u);
    // There is no pid to wait for, so a wrongly started child gets a tenth of a second to create
    // the file.
    usleep(100000);
    EXPECT_FALSE(std::ifstream(out).good());
}

TEST_F(LauncherTest, ADirectServiceLaunchesIntoNumberedScopes) {
    // A stand-in systemd-run that records its arguments, its environment and
    // whether an inherited descriptor reached it, then runs the command.
    int inherited = dup(0);
    // The files are named after the script's own pid, which equals the pid launchCommand returns,
    // so the checks below can find them. The loop at the end drops everything up to "--", and exec
    // then keeps the same process, so waiting on that pid also waits for the command.
    std::string script = "#!/bin/sh\n"
                         "out=\"$(dirname \"$0\")/../run-$$\"\n"
                         "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$out.args\"\n"
                         "env > \"$out.env\"\n"
                         "if [ -e /proc/self/fd/" +
                         std::to_string(inherited) +
                         " ]; then echo open; else echo closed; fi > \"$out.fd\"\n"
                         "while [ \"$1\" != -- ]; do shift; done; shift; exec \"$@\"\n";
    dir.write("bin/systemd-run", script);
    chmod(dir.file("bin/systemd-run").c_str(), 0755);
    setenv("XDG_RUNTIME_DIR", "/run/user/kept", 1);
    {
        std::string path = dir.file("bin");
        std::string savedPath = getenv("PATH") ? getenv("PATH") : "";
        setenv("PATH", path.c_str(), 1);
        scopes.directService = true;
        // Two values are in play: the scope tool itself must run with "/run/user/kept", the
        // process's value at this moment, while the configured one must be handed to the
        // application through --setenv.
        prepareApplicationScopes(scopes, std::vector<EnvironmentEntry>{{"XDG_RUNTIME_DIR", "/run/user/configured"}},
                                 "brivelwc.service");
        setenv("PATH", savedPath.c_str(), 1);
    }
    ASSERT_FALSE(scopes.systemdRunPath.empty());
    // Our own value changes after start-up; the scope tool must get the kept one.
    setenv("XDG_RUNTIME_DIR", "/run/user/changed", 1);

    LogCapture log;
    std::vector<pid_t> pids;
    for (int i = 0; i < 2; ++i) {
        pid_t pid = launchCommand(host, scopes, ("echo ran > " + dir.file("ran-" + std::to_string(i))).c_str(), nullptr,
                                  i == 1);
        ASSERT_GT(pid, 0);
        pids.push_back(pid);
        ASSERT_EQ(waitFor(pid), 0);
    }
    setenv("XDG_RUNTIME_DIR", "/run/user/0", 1);
    close(inherited);
    // Numbering starts at 1, so two launches take 1 and 2 and leave 3 as the next.
    EXPECT_EQ(scopes.scopeCounter, 3u);
    EXPECT_TRUE(log.contains("launch requested for 'echo ran > "));

    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        std::string run = dir.file("run-" + std::to_string(pids[i]));
        auto args = lines(readFile(run + ".args"));
        // The pid in the unit name is that of the launching process, not of the child; the number
        // after it tells the scopes apart. For pid 4321 the first launch gives
        // "app-brivel-4321-1.scope".
        std::string unit = "--unit=app-brivel-" + std::to_string(getpid()) + "-" + std::to_string(i + 1) + ".scope";
        std::vector<std::string> expected = {"--user",
                                             "--scope",
                                             "--quiet",
                                             "--no-ask-password",
                                             "--collect",
                                             "--expand-environment=no",
                                             "--slice=app.slice",
                                             "--description=Brivel application",
                                             unit,
                                             "--property=PartOf=brivelwc-session.target",
                                             "--property=BindsTo=brivelwc.service",
                                             "--property=After=brivelwc.service",
                                             "--setenv=XDG_RUNTIME_DIR=/run/user/configured",
                                             "--",
                                             "/bin/sh",
                                             "-c",
                                             "echo ran > " + dir.file("ran-" + std::to_string(i))};
        EXPECT_EQ(args, expected);
        std::string env = readFile(run + ".env");
        EXPECT_EQ(variable(env, "XDG_RUNTIME_DIR"), "/run/user/kept");
        EXPECT_EQ(variable(env, "WAYLAND_DISPLAY"), "wayland-test");
        EXPECT_EQ(variable(env, "DISPLAY"), std::nullopt);
        // Only the second launch asked for a token, and it is the host's first, hence "token-1".
        EXPECT_EQ(variable(env, "BRIVEL_LAUNCH_TOKEN"), i == 1 ? std::optional<std::string>("token-1") : std::nullopt);
        EXPECT_EQ(readFile(run + ".fd"), "closed\n");
        EXPECT_EQ(readFile(dir.file("ran-" + std::to_string(i))), "ran\n");
    }
}

TEST_F(LauncherTest, AnEmptyCommandEndsQuietly) {
    // A null command still starts a child, which ends with status 0; it is not refused with pid 0
    // as the earlier cases are.
    pid_t pid = launchCommand(host, scopes, nullptr, nullptr, true);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(waitFor(pid), 0);
}

TEST_F(LauncherTest, AMissingAutostartCommandIsReported) {
    wl_event_loop* loop = wl_event_loop_create();
    // The reaper has to be in place before the launch, as this test waits through the event loop.
    // Calling waitFor here would take the exit status away from it.
    ASSERT_TRUE(installChildReaper(loop));
    int report[2];
    // Non-blocking, so that if no report arrives the read below fails at once instead of hanging,
    // and the text compares as empty.
    ASSERT_EQ(pipe2(report, O_CLOEXEC | O_NONBLOCK), 0);
    detail::setChildReportFdForTesting(report[1]);

    const char* command = "brivel-no-such-program --flag";
    pid_t pid = launchCommand(host, scopes, command, command, false);
    ASSERT_GT(pid, 0);
    // Bounds the wait: the loop ends when the child is no longer watched or after ten seconds, in
    // dispatch steps of at most 100 ms.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto isWatched = [&] {
        auto pids = detail::watchedChildrenForTesting();
        return std::find(pids.begin(), pids.end(), pid) != pids.end();
    };
    while (isWatched() && std::chrono::steady_clock::now() < deadline) wl_event_loop_dispatch(loop, 100);
    char buffer[256];
    ssize_t n = read(report[0], buffer, sizeof buffer);
    std::string text = n > 0 ? std::string(buffer, size_t(n)) : "";
    // The shell itself starts properly, and 127 is its status for a command it cannot find.
    EXPECT_EQ(text, "brivelwc: 'brivel-no-such-program --flag' exited during startup (exit status 127)\n");

    // Reset before the pipe closes, so that no later report goes to a descriptor number that is
    // closed or reused.
    detail::setChildReportFdForTesting(-1);
    close(report[0]);
    close(report[1]);
    wl_event_loop_destroy(loop);
}

} // namespace
