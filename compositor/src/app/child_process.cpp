// Child processes: the SIGCHLD reaper and its report of early deaths, forking, the shell runner and PATH lookup.

#include "app/child_process.hpp"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstring>
#include <deque>

#include <fcntl.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <wayland-server-core.h>

#include "app/child_environment.hpp"
#include "app/fd_limit.hpp"
#include "app/logger.hpp"

extern "C" int brivelCloseRange(unsigned int first, unsigned int last, unsigned int flags) {
    return int(syscall(SYS_close_range, first, last, flags));
}

namespace halvoren {
namespace {

constexpr Logger kLog{"child"};

constexpr size_t kMaxWatchedChildren = 64;
constexpr int64_t kStartupWindowNs = 4'999'999'999;

struct ChildWatch {
    pid_t pid;
    int64_t registeredAt; // steady clock, nanoseconds
    std::string label;
};

std::deque<ChildWatch> gChildWatch;

int64_t steadyNowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
detail::ChildWatchClock gClock = steadyNowNs;
int gReportFd = -1;
detail::CloseRangeCall gCloseRange = brivelCloseRange;

// The reaper pipe lives for the whole process; its read end is a source on
// whichever loop it was last installed on.
volatile int gReaperWriteFd = -1;
int gReaperReadFd = -1;
wl_event_source* gReaperSource = nullptr;
wl_listener gLoopDestroy;

void onSigchld(int) {
    int saved = errno;
    char byte = 0;
    ssize_t ignored = write(gReaperWriteFd, &byte, 1); // a full pipe already has a byte pending
    (void)ignored;
    errno = saved;
}

void writeAll(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t n = write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text.remove_prefix(size_t(n));
    }
}

void reportIfStartupFailure(const std::string& label, int64_t elapsed, int status) {
    if (label.empty() || elapsed > kStartupWindowNs) return;
    std::string reason;
    if (WIFEXITED(status)) {
        if (WEXITSTATUS(status) == 0) return;
        reason = formatText("exit status {}", WEXITSTATUS(status));
    } else if (WIFSIGNALED(status)) {
        const char* description = strsignal(WTERMSIG(status));
        reason = formatText("killed by signal {} ({})", WTERMSIG(status), description ? description : "unknown");
    } else {
        return;
    }
    writeAll(gReportFd >= 0 ? gReportFd : STDERR_FILENO,
             "brivelwc: '" + label + "' exited during startup (" + reason + ")\n");
}

void reapChildren() {
    char buffer[64];
    while (read(gReaperReadFd, buffer, sizeof buffer) > 0) {
    }
    for (;;) {
        int status = 0;
        pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid < 1) break;
        auto it =
            std::find_if(gChildWatch.begin(), gChildWatch.end(), [&](const ChildWatch& w) { return w.pid == pid; });
        if (it == gChildWatch.end()) continue;
        std::string label = std::move(it->label);
        int64_t elapsed = gClock() - it->registeredAt;
        gChildWatch.erase(it);
        reportIfStartupFailure(label, elapsed, status);
    }
}

int onReaperReadable(int, uint32_t, void*) {
    reapChildren();
    return 0;
}

void onReaperLoopDestroy(wl_listener* listener, void*) {
    wl_list_remove(&listener->link);
    wl_list_init(&listener->link);
    if (gReaperSource) wl_event_source_remove(gReaperSource);
    gReaperSource = nullptr;
}

} // namespace

bool installChildReaper(wl_event_loop* loop) {
    if (gReaperReadFd < 0) {
        int fds[2];
        if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
            kLog.error("failed to create the child reaper pipe: {}", strerror(errno));
            return false;
        }
        gReaperReadFd = fds[0];
        gReaperWriteFd = fds[1];
    }
    if (gReaperSource) onReaperLoopDestroy(&gLoopDestroy, nullptr);
    gReaperSource = wl_event_loop_add_fd(loop, gReaperReadFd, WL_EVENT_READABLE, onReaperReadable, nullptr);
    if (!gReaperSource) {
        kLog.error("failed to watch the child reaper pipe: {}", strerror(errno));
        return false;
    }
    gLoopDestroy.notify = onReaperLoopDestroy;
    wl_event_loop_add_destroy_listener(loop, &gLoopDestroy);

    struct sigaction action = {};
    action.sa_handler = onSigchld;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
    if (sigaction(SIGCHLD, &action, nullptr) != 0) {
        kLog.error("failed to install the SIGCHLD handler: {}", strerror(errno));
        return false;
    }
    // Children that ended before the handler existed.
    onSigchld(SIGCHLD);
    return true;
}

void watchChildForStartupFailure(pid_t pid, std::string_view label) {
    if (pid < 1) return;
    gChildWatch.push_back({pid, gClock(), std::string(label)});
    while (gChildWatch.size() > kMaxWatchedChildren) gChildWatch.pop_front();
}

void ignoreBrokenPipes() {
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    if (sigaction(SIGPIPE, &action, nullptr) != 0) kLog.error("failed to ignore SIGPIPE: {}", strerror(errno));
}

void resetChildSignalState() {
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    sigaction(SIGCHLD, &action, nullptr);
    // An ignored signal stays ignored across exec: a program started by the
    // compositor gets the SIGPIPE of a pipeline back.
    sigaction(SIGPIPE, &action, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
}

bool closeChildFileDescriptors() {
    if (gCloseRange(3, UINT_MAX, 0) == 0) return true;
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return false;
    if (limit.rlim_max > rlim_t(INT_MAX)) return false;
    for (int fd = 3; fd < int(limit.rlim_max); ++fd) close(fd);
    return true;
}

namespace {

constexpr size_t kChildStackSize = 256 * 1024;

// Runs in the child, on its own stack but in the caller's memory: only
// system calls from here on, nothing that allocates or writes shared state.
int childMain(void* data) {
    const auto* exec = static_cast<const ChildExec*>(data);
    restoreFileDescriptorLimit();
    if (exec->stdoutFd == STDOUT_FILENO) {
        // dup2 onto itself would keep the close-on-exec flag.
        if (fcntl(exec->stdoutFd, F_SETFD, 0) != 0) _exit(1);
    } else if (exec->stdoutFd >= 0 && dup2(exec->stdoutFd, STDOUT_FILENO) < 0) {
        _exit(1);
    }
    if (exec->closeOtherFds && !closeChildFileDescriptors()) _exit(1);
    // Signals are still blocked here, so the compositor's handlers never ran.
    resetChildSignalState();
    execve(exec->program, exec->argv, exec->envp);
    _exit(1);
}

} // namespace

pid_t startChild(const ChildExec& exec) {
    void* stack =
        mmap(nullptr, kChildStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (stack == MAP_FAILED) return -1;
    // Every signal stays blocked until the child has put its handlers back:
    // a handler of the compositor must not run on the child's stack.
    sigset_t all, previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    // CLONE_VFORK: the caller waits here until the child has executed or exited.
    pid_t pid = clone(childMain, static_cast<char*>(stack) + kChildStackSize, CLONE_VM | CLONE_VFORK | SIGCHLD,
                      const_cast<ChildExec*>(&exec));
    int saved = errno;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    munmap(stack, kChildStackSize);
    errno = saved;
    return pid;
}

bool runShellCommand(const std::string& command) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return false;
    std::string script = "( " + command + " ) >&2 && printf x";
    auto environment = ChildEnvironment::current();
    environment.unset("LIBEI_SOCKET");
    const char* argv[] = {"/bin/sh", "-c", script.c_str(), nullptr};
    ChildExec exec;
    exec.program = "/bin/sh";
    exec.argv = const_cast<char* const*>(argv);
    exec.envp = environment.envp();
    exec.stdoutFd = fds[1];
    exec.closeOtherFds = true;
    pid_t pid = startChild(exec);
    if (pid < 0) {
        int saved = errno;
        close(fds[0]);
        close(fds[1]);
        errno = saved;
        return false;
    }
    close(fds[1]);
    char marker = 0;
    ssize_t got;
    do {
        got = read(fds[0], &marker, 1);
    } while (got < 0 && errno == EINTR);
    int saved = errno;
    close(fds[0]);
    if (got == 1 && marker == 'x') return true;
    errno = got < 0 ? saved : EIO;
    return false;
}

std::string resolveExecutable(const char* name) {
    if (!name || !*name) return {};
    std::string_view program = name;
    if (program.find('/') != std::string_view::npos)
        return access(name, X_OK) == 0 ? std::string(program) : std::string();
    const char* pathValue = getenv("PATH");
    std::string_view path = pathValue ? pathValue : "/bin:/usr/bin";
    for (;;) {
        size_t colon = path.find(':');
        std::string_view element = path.substr(0, colon);
        std::string candidate = std::string(element.empty() ? "." : element) + "/" + std::string(program);
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        if (colon == std::string_view::npos) break;
        path.remove_prefix(colon + 1);
    }
    return {};
}

bool notifyServiceReady(std::string_view socketPath) {
    if (socketPath.empty()) return true;
    struct sockaddr_un address = {};
    if (socketPath.size() >= sizeof address.sun_path || (socketPath[0] != '/' && socketPath[0] != '@')) {
        errno = EINVAL;
        return false;
    }
    int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, socketPath.data(), socketPath.size());
    socklen_t length = socklen_t(offsetof(struct sockaddr_un, sun_path) + socketPath.size());
    if (socketPath[0] == '@')
        address.sun_path[0] = '\0';
    else
        length += 1;
    static constexpr char kReady[] = "READY=1";
    ssize_t sent;
    do {
        sent =
            sendto(fd, kReady, sizeof kReady - 1, MSG_NOSIGNAL, reinterpret_cast<struct sockaddr*>(&address), length);
    } while (sent < 0 && errno == EINTR);
    int saved = errno;
    close(fd);
    errno = saved;
    return sent == ssize_t(sizeof kReady - 1);
}

namespace detail {

void setChildWatchClockForTesting(ChildWatchClock clock) { gClock = clock ? clock : steadyNowNs; }
void setChildReportFdForTesting(int fd) { gReportFd = fd; }
void setCloseRangeForTesting(CloseRangeCall call) { gCloseRange = call ? call : brivelCloseRange; }

std::vector<pid_t> watchedChildrenForTesting() {
    std::vector<pid_t> pids;
    for (const auto& w : gChildWatch) pids.push_back(w.pid);
    return pids;
}

void clearWatchedChildrenForTesting() { gChildWatch.clear(); }

} // namespace detail

} // namespace halvoren
