/*
 * Checks the life of child processes: starting them with fresh signal state and descriptors,
 * reaping them through the Wayland event loop, and reporting those that fail soon after the start.
 * It also covers the lookup of programs on PATH and the readiness datagram sent to a service
 * manager. The reaper tests replace the clock and the report descriptor, so elapsed time is exact
 * and messages can be read from a pipe. Tests that would spoil the runner's own signals or limits
 * do their work in a forked child, and others put the state back by hand.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wayland-server-core.h>

#include "app/child_process.hpp"
#include "process.hpp"

using namespace halvoren;
using halvoren::test::TempDir;

namespace {

// The clock hook is a plain function without a context argument, so the current time has to live
// in a global. It counts nanoseconds.
int64_t gFakeNow = 0;
int64_t fakeClock() { return gFakeNow; }

constexpr int64_t kSecond = 1'000'000'000;

// The reaper takes a child off the watch list when it ends, so leaving the list serves as the sign
// that it was reaped.
bool watched(pid_t pid) {
    auto pids = detail::watchedChildrenForTesting();
    return std::find(pids.begin(), pids.end(), pid) != pids.end();
}

// Forks a child that ends at once: with `code`, or by `signal` when non-zero.
pid_t forkEnding(int code, int signal = 0) {
    pid_t pid = fork();
    if (pid == 0) {
        if (signal) raise(signal);
        // _exit skips the exit handlers and stdio buffers inherited from the test runner, which
        // would otherwise run or be written twice.
        _exit(code);
    }
    return pid;
}

std::string readAll(int fd) {
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, size_t(n));
    // The report pipe is non-blocking, so once it is drained read fails and ends the loop although
    // the write end is still open. An empty pipe gives an empty string.
    return text;
}

// Runs the reaper on a private event loop with a fake clock and a pipe in place of the normal
// report output. The watch list is shared by the whole process, so it is emptied before and after
// a test.
class ReaperTest : public ::testing::Test {
protected:
    void SetUp() override {
        loop = wl_event_loop_create();
        ASSERT_TRUE(installChildReaper(loop));
        // Non-blocking mode lets a test ask for reports when none were written, without hanging.
        ASSERT_EQ(pipe2(report, O_CLOEXEC | O_NONBLOCK), 0);
        detail::setChildReportFdForTesting(report[1]);
        detail::setChildWatchClockForTesting(fakeClock);
        detail::clearWatchedChildrenForTesting();
        gFakeNow = 100 * kSecond;
    }
    void TearDown() override {
        // The hooks are taken back before the pipe is closed, so a later report cannot go to a
        // closed or reused descriptor.
        detail::setChildReportFdForTesting(-1);
        detail::setChildWatchClockForTesting(nullptr);
        detail::clearWatchedChildrenForTesting();
        wl_event_loop_destroy(loop);
        close(report[0]);
        close(report[1]);
    }

    // Runs the loop until `pid` has been reaped (it leaves the watch list).
    void reap(pid_t pid) {
        // The limit uses the real clock, since the fake one stands still while the loop runs; a
        // child that is not reaped fails the test instead of blocking it.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (watched(pid) && std::chrono::steady_clock::now() < deadline) wl_event_loop_dispatch(loop, 100);
        ASSERT_FALSE(watched(pid));
    }

    // Runs the loop until `pid` is gone, watched or not.
    void reapUnwatched(pid_t pid) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // A zombie still answers kill(0); it is gone once reaped.
        while (kill(pid, 0) == 0 && std::chrono::steady_clock::now() < deadline) wl_event_loop_dispatch(loop, 100);
        // Signal 0 only checks that the process exists, so a failure here means that the zombie
        // has been collected.
        ASSERT_NE(kill(pid, 0), 0);
    }

    std::string reports() { return readAll(report[0]); }

    wl_event_loop* loop = nullptr;
    int report[2] = {-1, -1};
};

// One way for a child to end: by exit code, or by signal when that is non-zero, after elapsed
// nanoseconds on the fake clock.
struct EndCase {
    const char* name;
    const char* label;
    int code;
    int signal;
    int64_t elapsed;
    const char* reason; // null: no report
};

TEST_F(ReaperTest, ReportsAbnormalEndsWithinFiveSeconds) {
    // The signal's description comes from strsignal, as its wording depends on the C library and
    // the locale.
    std::string killed = std::string("killed by signal 9 (") + strsignal(9) + ")";
    const EndCase cases[] = {
        {"clean exit", "foo", 0, 0, 1 * kSecond, nullptr},
        {"status 127", "foo", 127, 0, 1 * kSecond, "exit status 127"},
        {"status 2 at 4.9 s", "foo", 2, 0, 4'900'000'000, "exit status 2"},
        {"last reported nanosecond", "foo", 2, 0, 4'999'999'999, "exit status 2"},
        {"five seconds", "foo", 2, 0, 5 * kSecond, nullptr},
        {"status 2 at 5.1 s", "foo", 2, 0, 5'100'000'000, nullptr},
        {"killed", "foo", 0, SIGKILL, 1 * kSecond, killed.c_str()},
        {"empty label", "", 1, 0, 1 * kSecond, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The fake clock is not reset between cases, so the elapsed time is added to wherever the
        // last case left it.
        int64_t start = gFakeNow;
        pid_t pid = forkEnding(c.code, c.signal);
        ASSERT_GT(pid, 0);
        watchChildForStartupFailure(pid, c.label);
        // The time moves on after watching and before the loop runs. The child may have ended long
        // before, but its age is judged when it is reaped: 4'999'999'999 ns is still reported,
        // 5'000'000'000 ns is not.
        gFakeNow = start + c.elapsed;
        reap(pid);
        std::string expected =
            c.reason ? std::string("brivelwc: '") + c.label + "' exited during startup (" + c.reason + ")\n" : "";
        EXPECT_EQ(reports(), expected);
    }
}

TEST_F(ReaperTest, ReapsUnwatchedChildrenQuietly) {
    pid_t pid = forkEnding(3);
    ASSERT_GT(pid, 0);
    reapUnwatched(pid);
    EXPECT_EQ(reports(), "");
}

TEST_F(ReaperTest, KeepsOnlyTheNewestSixtyFour) {
    pid_t first = forkEnding(1);
    ASSERT_GT(first, 0);
    watchChildForStartupFailure(first, "first");
    // Ids that no process can have, so that only `first` really ends.
    for (int i = 0; i < 64; ++i) watchChildForStartupFailure(INT_MAX - i, "filler");
    // With 65 children registered and room for 64, the oldest is dropped. The list keeps the order
    // of registration, so the first filler is now in front.
    auto pids = detail::watchedChildrenForTesting();
    ASSERT_EQ(pids.size(), 64u);
    EXPECT_FALSE(watched(first));
    EXPECT_EQ(pids.front(), INT_MAX);
    // Its end is reaped but not reported.
    reapUnwatched(first);
    EXPECT_EQ(reports(), "");
}

TEST_F(ReaperTest, IgnoresIdsBelowOne) {
    watchChildForStartupFailure(0, "zero");
    watchChildForStartupFailure(-5, "negative");
    EXPECT_TRUE(detail::watchedChildrenForTesting().empty());
}

// Installing again must work once the earlier loop is destroyed. The second round fails if the
// reaper still clings to the first loop, because its child would then stay on the list.
TEST(ReaperInstall, LeavesADestroyedLoopAndMovesToTheNext) {
    for (int round = 0; round < 2; ++round) {
        wl_event_loop* loop = wl_event_loop_create();
        ASSERT_TRUE(installChildReaper(loop));
        pid_t pid = forkEnding(0);
        watchChildForStartupFailure(pid, "x");
        // At most 100 turns of 50 ms, so a lost child costs about five seconds and not a hang.
        for (int i = 0; i < 100 && watched(pid); ++i) wl_event_loop_dispatch(loop, 50);
        EXPECT_FALSE(watched(pid));
        wl_event_loop_destroy(loop);
    }
}

// Child-side helpers run in a forked child whose exit status says what it saw.
int inChild(int (*body)()) {
    pid_t pid = fork();
    if (pid == 0) _exit(body());
    int status = 0;
    waitpid(pid, &status, 0);
    // Death by signal is moved above 100, so SIGKILL gives 109 and cannot be mistaken for one of
    // the small codes the bodies return.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(ChildPreparation, ResetsSignalState) {
    EXPECT_EQ(inChild([] {
                  // The child starts from a state that differs in both respects, a caught SIGCHLD
                  // and a blocked SIGUSR1. Status 1 then means that the handler survived, and 2
                  // that the mask did.
                  struct sigaction handler = {};
                  handler.sa_handler = [](int) {};
                  sigaction(SIGCHLD, &handler, nullptr);
                  sigset_t blocked;
                  sigemptyset(&blocked);
                  sigaddset(&blocked, SIGUSR1);
                  sigprocmask(SIG_BLOCK, &blocked, nullptr);
                  resetChildSignalState();
                  struct sigaction now;
                  sigaction(SIGCHLD, nullptr, &now);
                  if (now.sa_handler != SIG_DFL) return 1;
                  sigset_t mask;
                  sigprocmask(SIG_SETMASK, nullptr, &mask);
                  return sigismember(&mask, SIGUSR1) ? 2 : 0;
              }),
              0);
}

int closesDescriptorsAboveStandardOnes() {
    // dup2 makes copies without the close-on-exec flag at two widely spaced numbers, so a close
    // that stops early or relies on exec is noticed.
    if (dup2(0, 40) != 40 || dup2(0, 200) != 200) return 10;
    if (!closeChildFileDescriptors()) return 11;
    if (fcntl(0, F_GETFD) < 0 || fcntl(2, F_GETFD) < 0) return 12;
    // fcntl fails on a closed descriptor, so success here means that one was left open.
    if (fcntl(40, F_GETFD) >= 0 || fcntl(200, F_GETFD) >= 0) return 13;
    return 0;
}

TEST(ChildPreparation, ClosesInheritedDescriptors) { EXPECT_EQ(inChild(closesDescriptorsAboveStandardOnes), 0); }

TEST(ChildPreparation, FallsBackToTheHardLimitWithoutCloseRange) {
    EXPECT_EQ(inChild([] {
                  // Acts like a kernel without close_range, which forces the fallback that closes
                  // descriptors one by one.
                  detail::setCloseRangeForTesting([](unsigned, unsigned, unsigned) {
                      errno = ENOSYS;
                      return -1;
                  });
                  // A hard limit of 256 makes 255 the highest number that can be opened, and keeps
                  // the loop short. An unprivileged process cannot raise it again, another reason
                  // to do this in a child.
                  struct rlimit limit = {256, 256};
                  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 20;
                  if (dup2(0, 255) != 255) return 21;
                  // The soft limit does not bound the loop: lower it below an open descriptor.
                  limit.rlim_cur = 64;
                  setrlimit(RLIMIT_NOFILE, &limit);
                  if (!closeChildFileDescriptors()) return 22;
                  return fcntl(255, F_GETFD) >= 0 ? 23 : 0;
              }),
              0);
}

// Points standard error at a file while a shell command runs.
class StderrCapture {
public:
    // Descriptor 2 is replaced for the whole process, and commands started later inherit it.
    // Construct the object before running the command.
    StderrCapture() : path_(dir_.file("stderr")) {
        int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        saved_ = dup(2);
        dup2(fd, 2);
        close(fd);
    }
    ~StderrCapture() { restore(); }
    std::string text() {
        // Standard error is put back before the file is read, so a failed expectation on the text
        // is printed where the runner can show it.
        restore();
        return halvoren::test::readFile(path_);
    }

private:
    void restore() {
        // Both text() and the destructor come here; -1 marks the work as done, so the second call
        // does not close a descriptor number that may have been reused.
        if (saved_ < 0) return;
        dup2(saved_, 2);
        close(saved_);
        saved_ = -1;
    }
    // Must stay in front of path_, whose initialiser already uses the directory.
    TempDir dir_;
    std::string path_;
    int saved_ = -1;
};

struct ShellCase {
    const char* command;
    bool ok;
};

TEST(ShellRunner, SucceedsOnlyForCommandsThatSucceed) {
    const ShellCase cases[] = {
        {"true", true},    {"echo hello", true},       {"false", false},
        {"exit 3", false}, {"printf x; false", false}, // the command's own output never reaches the marker pipe
        {"", false},                                   // "(  )" is a syntax error
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Cleared so that the EIO expected below comes from this call and not from an earlier one.
        errno = 0;
        bool ok = runShellCommand(c.command);
        EXPECT_EQ(ok, c.ok);
        if (!ok) {
            EXPECT_EQ(errno, EIO);
        }
    }
    // Collects shells that have already ended without waiting for others, so fewer zombies are
    // left for the tests that follow.
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

TEST(ShellRunner, SendsTheCommandsOutputToStandardError) {
    StderrCapture capture;
    ASSERT_TRUE(runShellCommand("echo to-stdout; echo to-stderr >&2"));
    EXPECT_EQ(capture.text(), "to-stdout\nto-stderr\n");
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

TEST(ShellRunner, ReturnsWhenTheForegroundPartEnds) {
    // The background program keeps the command's output open, which here is
    // a file rather than the test runner's pipe.
    StderrCapture capture;
    auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(runShellCommand("sleep 3 & true"));
    // The background sleep lasts 3 s, so returning within 2.5 s shows that only the foreground
    // part was waited for.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
}

TEST(ShellRunner, HidesTheLibeiSocket) {
    setenv("LIBEI_SOCKET", "/tmp/eis", 1);
    setenv("BRIVEL_TEST_KEPT", "yes", 1);
    // The +set form expands to text even for an empty variable, so this tells removed from merely
    // emptied. The second variable shows that the rest of the environment still gets through.
    EXPECT_TRUE(runShellCommand("[ -z \"${LIBEI_SOCKET+set}\" ] && [ \"$BRIVEL_TEST_KEPT\" = yes ]"));
    unsetenv("LIBEI_SOCKET");
    unsetenv("BRIVEL_TEST_KEPT");
}

TEST(ShellRunner, ClosesInheritedDescriptors) {
    int fd = dup(0); // not close-on-exec
    ASSERT_GE(fd, 3);
    // The number is put into the command text, so the shell looks for exactly the descriptor that
    // it could have inherited.
    EXPECT_TRUE(runShellCommand("! [ -e /proc/self/fd/" + std::to_string(fd) + " ]"));
    EXPECT_TRUE(runShellCommand("[ -e /proc/self/fd/0 ]"));
    close(fd);
}

// What a program started with startChild finds: its standard output is the
// pipe given, no signal is blocked, SIGCHLD has its default action; the caller
// keeps its own mask and handler.
TEST(ChildStart, ProgramGetsAFreshSignalStateAndTheCallerKeepsItsOwn) {
    struct sigaction handler = {}, savedHandler;
    handler.sa_handler = [](int) {};
    sigaction(SIGCHLD, &handler, &savedHandler);
    sigset_t blocked, savedMask;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    sigprocmask(SIG_BLOCK, &blocked, &savedMask);

    int fds[2];
    ASSERT_EQ(pipe2(fds, O_CLOEXEC), 0);
    // The signal mask passes from the shell to grep through fork and exec, so what grep reads in
    // its own status file shows what the started program was given.
    const char* argv[] = {"/bin/sh", "-c", "grep -E '^Sig(Blk|Cgt)' /proc/self/status", nullptr};
    const char* envp[] = {"PATH=/usr/bin:/bin", nullptr};
    ChildExec exec;
    exec.program = "/bin/sh";
    exec.argv = const_cast<char* const*>(argv);
    exec.envp = const_cast<char* const*>(envp);
    exec.stdoutFd = fds[1];
    pid_t pid = startChild(exec);
    ASSERT_GT(pid, 0);
    // The parent's write end has to go, or the read loop below would never see the end of the
    // pipe.
    close(fds[1]);
    std::string output;
    char buffer[256];
    // The handler above interrupts the read when a child of an earlier test
    // (a shell started by runShellCommand) ends meanwhile.
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            output.append(buffer, size_t(n));
        else if (errno != EINTR)
            break;
    }
    close(fds[0]);
    int status = 0;
    pid_t waited;
    // The handler is installed without SA_RESTART, so SIGCHLD can interrupt this wait as well as
    // the read.
    while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    ASSERT_EQ(waited, pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The shell catches none of its own here, so the masks are all zero.
    EXPECT_NE(output.find("SigBlk:\t0000000000000000"), std::string::npos) << output;

    sigset_t mask;
    // A null new set only reads the mask. SIGUSR1 must still be blocked, and SIGTERM must not be,
    // which would betray a temporary block of more signals left behind.
    sigprocmask(SIG_SETMASK, nullptr, &mask);
    EXPECT_TRUE(sigismember(&mask, SIGUSR1));
    EXPECT_FALSE(sigismember(&mask, SIGTERM));
    struct sigaction now;
    sigaction(SIGCHLD, nullptr, &now);
    EXPECT_EQ(now.sa_handler, handler.sa_handler);

    // Signal state belongs to the whole process, so later tests would inherit the handler and the
    // blocked signal.
    sigprocmask(SIG_SETMASK, &savedMask, nullptr);
    sigaction(SIGCHLD, &savedHandler, nullptr);
}

struct ChildStartCase {
    const char* name;
    const char* program;
    bool closeOtherFds;
    int exitStatus;
};

// The probe succeeds while the extra descriptor is open. Status 1 has two sources: in the closed
// case the probe ran and found nothing, while for the missing program the child itself exits
// because exec failed.
TEST(ChildStart, ClosesDescriptorsOnlyWhenAskedAndExitsOneWhenTheProgramIsMissing) {
    int fd = dup(0); // not close-on-exec
    ASSERT_GE(fd, 3);
    const std::string probe = "[ -e /proc/self/fd/" + std::to_string(fd) + " ]";
    const ChildStartCase cases[] = {
        {"kept", "/bin/sh", false, 0},
        {"closed", "/bin/sh", true, 1},
        {"missing program", "/nonexistent/program", false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const char* argv[] = {c.program, "-c", probe.c_str(), nullptr};
        const char* envp[] = {nullptr};
        ChildExec exec;
        exec.program = c.program;
        exec.argv = const_cast<char* const*>(argv);
        exec.envp = const_cast<char* const*>(envp);
        exec.closeOtherFds = c.closeOtherFds;
        pid_t pid = startChild(exec);
        ASSERT_GT(pid, 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.exitStatus);
    }
    close(fd);
}

// Works from inside the temporary bin directory, so a PATH entry that means the current directory
// finds prog there. PATH and the working directory belong to the process and are put back
// afterwards.
class PathLookup : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write("bin/prog", "#!/bin/sh\n");
        chmod(dir.file("bin/prog").c_str(), 0755);
        // Not marked executable, so it exists but must never be returned as a program.
        dir.write("bin/plain", "data\n");
        if (const char* path = getenv("PATH")) savedPath = path;
        ASSERT_NE(getcwd(savedCwd, sizeof savedCwd), nullptr);
        ASSERT_EQ(chdir(dir.file("bin").c_str()), 0);
    }
    void TearDown() override {
        if (savedPath)
            setenv("PATH", savedPath->c_str(), 1);
        else
            unsetenv("PATH");
        EXPECT_EQ(chdir(savedCwd), 0);
    }
    TempDir dir;
    std::optional<std::string> savedPath;
    char savedCwd[4096];
};

// An empty PATH, or an empty element at the start, middle or end, stands for the current directory
// and gives "./prog". An unset PATH is different: a default list finds sh in /bin, but prog in the
// current directory stays unfound.
TEST_F(PathLookup, SearchesPathInOrder) {
    std::string bin = dir.file("bin");
    struct Case {
        const char* path; // null: PATH unset
        const char* name;
        std::string expected;
    } cases[] = {
        {nullptr, "sh", "/bin/sh"},
        {nullptr, "prog", ""},
        {"", "prog", "./prog"},
        {"/nonexistent:", "prog", "./prog"},
        {"/nonexistent", "prog", ""},
        {":/nonexistent", "prog", "./prog"},
        {"/nonexistent::/usr/bin", "prog", "./prog"},
        {nullptr, "plain", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path ? c.path : "(unset)") + " " + c.name);
        if (c.path)
            setenv("PATH", c.path, 1);
        else
            unsetenv("PATH");
        EXPECT_EQ(resolveExecutable(c.name), c.expected);
    }
    setenv("PATH", ("/nonexistent:" + bin).c_str(), 1);
    EXPECT_EQ(resolveExecutable("prog"), bin + "/prog");
    EXPECT_EQ(resolveExecutable("plain"), "");
}

TEST_F(PathLookup, NamesWithASlashAreOnlyChecked) {
    setenv("PATH", dir.file("bin").c_str(), 1);
    EXPECT_EQ(resolveExecutable("./prog"), "./prog");
    // A name with a slash is not joined to the PATH directories; it is taken relative to the
    // working directory, where no sub exists.
    EXPECT_EQ(resolveExecutable("sub/prog"), "");
    EXPECT_EQ(resolveExecutable("./plain"), "");
    EXPECT_EQ(resolveExecutable(nullptr), "");
    EXPECT_EQ(resolveExecutable(""), "");
}

// A datagram socket at `name`: a file-system path or "@abstract".
class DatagramReceiver {
public:
    explicit DatagramReceiver(const std::string& name) {
        fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        struct sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        // The name must fit into sun_path, 108 bytes on Linux, and must not be empty, since its
        // first byte is examined below.
        memcpy(address.sun_path, name.data(), name.size());
        // The length differs by kind. A path counts its final zero byte, so "/tmp/n" gives 2 + 6 +
        // 1 = 9; an abstract name must not, as a trailing zero would become part of it: "@ab"
        // gives 2 + 3 = 5.
        socklen_t length = socklen_t(offsetof(struct sockaddr_un, sun_path) + name.size());
        if (name[0] == '@')
            address.sun_path[0] = '\0'; // the abstract name is exactly the bytes after it
        else
            length += 1;
        bound_ = bind(fd_, reinterpret_cast<struct sockaddr*>(&address), length) == 0;
    }
    ~DatagramReceiver() { close(fd_); }
    // A constructor cannot use ASSERT, so the tests check here that binding worked before they
    // send.
    bool bound() const { return bound_; }
    std::string receive() {
        char buffer[64];
        // Does not wait: the datagram is already queued when a successful send returns, and a
        // missing one yields a readable marker instead of a hang.
        ssize_t n = recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT);
        return n < 0 ? std::string("<nothing>") : std::string(buffer, size_t(n));
    }

private:
    int fd_;
    bool bound_;
};

TEST(Readiness, SendsReadyToAFileSystemSocket) {
    TempDir dir;
    DatagramReceiver receiver(dir.file("notify"));
    ASSERT_TRUE(receiver.bound());
    EXPECT_TRUE(notifyServiceReady(dir.file("notify")));
    EXPECT_EQ(receiver.receive(), "READY=1");
}

TEST(Readiness, SendsReadyToAnAbstractSocket) {
    // Abstract names have no directory to keep them apart, so the process id prevents a clash
    // between parallel runs.
    std::string name = "@brivel-ready-" + std::to_string(getpid());
    DatagramReceiver receiver(name);
    ASSERT_TRUE(receiver.bound());
    EXPECT_TRUE(notifyServiceReady(name));
    EXPECT_EQ(receiver.receive(), "READY=1");
}

TEST(Readiness, RefusesBadAddresses) {
    // An empty address means that no one asked to be notified, which counts as success.
    EXPECT_TRUE(notifyServiceReady(""));
    struct Case {
        std::string path;
        int error;
    } cases[] = {
        {"/" + std::string(107, 'a'), EINVAL},
        {"relative/notify", EINVAL},
        {"/nonexistent/notify", ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        errno = 0;
        EXPECT_FALSE(notifyServiceReady(c.path));
        EXPECT_EQ(errno, c.error);
    }
}

TEST(Readiness, AcceptsTheLongestPath) {
    TempDir dir;
    std::string path = dir.path() + "/";
    // Pads the file name so that the path has 107 bytes, which with its zero byte fill sun_path
    // exactly. The temporary directory's own path has to be shorter than that.
    path += std::string(107 - path.size(), 'n');
    ASSERT_EQ(path.size(), 107u);
    DatagramReceiver receiver(path);
    ASSERT_TRUE(receiver.bound());
    EXPECT_TRUE(notifyServiceReady(path));
    EXPECT_EQ(receiver.receive(), "READY=1");
}

} // namespace
