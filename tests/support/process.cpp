/*
 * Runs a child with its standard streams on pipes: the input is written first, then both outputs
 * are polled until they end or time runs out, and the child is reaped last. The remaining helpers
 * give tests and benchmarks their surroundings: a temporary directory tied to an object's
 * lifetime, whole-file reading and the environment of a headless run.
 */
#include "process.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace halvoren::test {
namespace {

int64_t monotonicMs() {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

} // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
    int outPipe[2], errPipe[2], inPipe[2];
    // Close-on-exec leaves the child just the copies made at 0, 1 and 2. If it inherited the write
    // end of its own input pipe, it would never see end of input.
    if (pipe2(outPipe, O_CLOEXEC) || pipe2(errPipe, O_CLOEXEC) || pipe2(inPipe, O_CLOEXEC))
        throw std::runtime_error("pipe failed");
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        auto eq = entry.find('=');
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [name, value] : options.env) {
        if (value)
            env[name] = *value;
        else
            env.erase(name);
    }
    std::vector<std::string> envText;
    for (const auto& [name, value] : env) envText.push_back(name + "=" + value);
    std::vector<char*> envp, args;
    // These pointers lead into `envText`, as those in `args` lead into `argCopy`, so neither
    // vector may change before the spawn.
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> argCopy = argv;
    for (auto& a : argCopy) args.push_back(a.data());
    args.push_back(nullptr);

    // Spawned without copying the caller's page tables: a test program is
    // large (all the more so with the sanitizers) and often has renderer
    // threads running, which makes every fork and the copy-on-write after
    // it expensive.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    pid_t pid = -1;
    // There is no search through PATH: the first argument must be a usable path, and `argv` must
    // not be empty.
    const int spawnError = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0) {
        // A program that cannot be executed ends as a shell's would.
        for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1], inPipe[0], inPipe[1]}) close(fd);
        ProcessResult failed;
        failed.status = 127;
        failed.err = std::string(args[0]) + ": " + strerror(spawnError) + "\n";
        return failed;
    }
    // The parent's copies of the child's ends must go, or reading the outputs would never reach
    // end of file.
    close(outPipe[1]);
    close(errPipe[1]);
    close(inPipe[0]);
    if (!options.input.empty()) {
        ssize_t ignored = write(inPipe[1], options.input.data(), options.input.size());
        (void)ignored;
    }
    // Closed even when there was no input, so that a child reading its standard input sees the end
    // instead of waiting.
    close(inPipe[1]);

    ProcessResult result;
    struct pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    int open = 2;
    int64_t deadline = monotonicMs() + options.timeoutMs;
    bool killed = false;
    while (open > 0) {
        int left = int(deadline - monotonicMs());
        if (left <= 0 && !killed) {
            kill(pid, SIGKILL);
            killed = true;
        }
        // After the kill, output already in the pipes is still collected. A full second of silence
        // then ends the loop, since a grandchild may hold the pipes open.
        int n = poll(fds, 2, killed ? 1000 : left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (killed) break;
            continue;
        }
        for (int i = 0; i < 2; ++i) {
            // A hang-up counts as readable, because `read` must still fetch the remaining bytes
            // and then the end of file. A finished pipe has fd -1, which `poll` ignores.
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[8192];
            ssize_t got = read(fds[i].fd, buf, sizeof buf);
            if (got <= 0) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            } else {
                (i == 0 ? result.out : result.err).append(buf, size_t(got));
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed at the deadline reports 128 + 9 = 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

TempDir::TempDir(const std::string& stem) {
    // `mkdtemp` replaces the six X characters in place, so `pattern` holds the real path
    // afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / (stem + ".XXXXXX")).string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    // The overload with an error code is used because an exception must not leave a destructor.
    std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& content) const {
    auto full = std::filesystem::path(path_) / name;
    // Allows names with subdirectories, such as "a/b".
    std::filesystem::create_directories(full.parent_path());
    std::ofstream(full, std::ios::binary) << content;
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as an empty string.
    return {std::istreambuf_iterator<char>(in), {}};
}

void setHeadlessBenchEnvironment(const std::string& runtimeDir, const std::string& home, bool client) {
    // Changes the calling process's own environment, replacing existing values.
    setenv("XDG_RUNTIME_DIR", runtimeDir.c_str(), 1);
    setenv("HOME", home.c_str(), 1);
    setenv("WLR_BACKENDS", "headless", 1);
    setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
    setenv("WLR_RENDERER_FORCE_SOFTWARE", "1", 1);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    unsetenv("DISPLAY");
    if (client)
        setenv("WAYLAND_DISPLAY", "wayland-0", 1);
    else
        unsetenv("WAYLAND_DISPLAY");
}

} // namespace halvoren::test
