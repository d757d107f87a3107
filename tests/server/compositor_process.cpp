/*
 * Starts the compositor as a child process in temporary directories and lets tests watch, stop and
 * query it. The constructor prepares the config file, environment and arguments before it forks,
 * and the child's output goes to a log file that is read again on each query. The exit status can
 * be collected from the kernel just once, so it is stored on first sight and the waiting and
 * stopping methods all go through that stored value. Clients are run with an environment that
 * points them at this compositor and not at the session the tests run in.
 */
#include "compositor_process.hpp"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace halvoren::test {
namespace {

using Clock = std::chrono::steady_clock;

// Splits at the first '=', so a value may contain more of them: "A=b=c" gives A with "b=c".
// Entries without '=' are dropped.
std::map<std::string, std::string> currentEnvironment() {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        auto eq = entry.find('=');
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    return env;
}

// Nothing is special to the shell inside single quotes except the quote itself. It is written by
// closing the text, adding an escaped quote and opening again: it's becomes 'it'\''s'.
std::string shellQuoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

std::string withoutStartupCheatsheet(std::string config) {
    constexpr std::string_view kGeneral = "[general]\n";
    constexpr std::string_view kOff = "show_cheatsheet = false\n";
    // A plain text search: any mention of the key, even in a TOML comment, leaves the
    // configuration as it is.
    if (config.find("show_cheatsheet") != std::string::npos) return config;
    // The key goes directly under the header, since further down it could land in another table.
    if (const size_t at = config.find(kGeneral); at != std::string::npos)
        return config.insert(at + kGeneral.size(), kOff);
    // Without a final newline the new header would be glued to the last line of the text.
    if (!config.ends_with('\n')) config += '\n';
    return config + "\n" + std::string(kGeneral) + std::string(kOff);
}

std::string findProgram(const std::string& name) {
    const char* path = getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos) end = dirs.size();
        std::string candidate = dirs.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        // Steps over the colon. For "/usr/bin:/bin" (13 characters) start goes 0, 9, 14, and 14
        // ends the loop.
        start = end + 1;
    }
    return {};
}

CompositorProcess::CompositorProcess(Options options) {
    // A runtime directory must be accessible to its owner alone under the XDG base directory
    // specification.
    chmod(runtime_.path().c_str(), 0700);
    logPath_ = runtime_.file("compositor.log");
    if (!options.config.empty()) {
        std::filesystem::create_directories(home_.path() + "/.config/brivelwc");
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the compositor starts.
        std::ofstream(home_.path() + "/.config/brivelwc/config.toml")
            << (options.cheatsheet ? options.config : withoutStartupCheatsheet(options.config));
    }

    auto env = currentEnvironment();
    // Left in place, these would tie the compositor to the session running the tests:
    // XDG_CONFIG_HOME, for one, takes precedence over the .config directory in the temporary home.
    for (const char* name : {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY", "NOTIFY_SOCKET", "SYSTEMD_EXEC_PID",
                             "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "BRIVEL_SOCKET"})
        env.erase(name);
    env["XDG_RUNTIME_DIR"] = runtime_.path();
    env["HOME"] = home_.path();
    env["WLR_BACKENDS"] = "headless";
    env["WLR_LIBINPUT_NO_DEVICES"] = "1";
    env["WLR_RENDERER_FORCE_SOFTWARE"] = "1";
    // Applied last, so a test can override the headless defaults and also bring back a name erased
    // above, such as NOTIFY_SOCKET.
    for (const auto& [name, value] : options.env) {
        if (value)
            env[name] = *value;
        else
            env.erase(name);
    }
    std::vector<std::string> envText;
    for (const auto& [name, value] : env) envText.push_back(name + "=" + value);

    std::vector<std::string> argv;
    if (options.asDirectService) {
        // The process id is not known before the fork, so the shell fills it in: $$ is its own id,
        // and exec keeps that id for the compositor. The variable then names the compositor
        // itself, as it does for a process started directly by systemd.
        std::string command = "export SYSTEMD_EXEC_PID=$$; exec " + shellQuoted(BRIVELWC_BIN);
        for (const auto& arg : options.args) command += " " + shellQuoted(arg);
        argv = {"/bin/sh", "-c", command};
    } else {
        argv = {BRIVELWC_BIN};
        argv.insert(argv.end(), options.args.begin(), options.args.end());
    }

    // These arrays point into the strings of envText and argv, which must not be changed or
    // destroyed before execve.
    std::vector<char*> envp, args;
    for (auto& e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);

    // Close-on-exec applies to this descriptor but not to the copies made by dup2, so the
    // compositor holds the log as its output and error streams alone.
    int logFd = open(logPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (logFd < 0) throw std::runtime_error("cannot create the compositor log");
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    // The child makes plain system calls and nothing else. Memory is allocated before the fork,
    // because another thread of the test process could have held the allocator's lock at that
    // moment.
    if (pid_ == 0) {
        int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, 0);
        dup2(logFd, 1);
        dup2(logFd, 2);
        execve(args[0], args.data(), envp.data());
        // Reached when execve fails. _exit skips the exit handlers and buffered output inherited
        // from the test process, and 127 is the shell's status for a command that was not found.
        _exit(127);
    }
    close(logFd);
}

CompositorProcess::~CompositorProcess() {
    // The process has to be gone before the members are destroyed, since its runtime directory and
    // home are removed with them.
    if (running()) stop(SIGKILL, 5000);
}

// Does more than look: a child that has ended is reaped here and its status kept, so later calls
// answer from status_ and do not wait for the same pid again.
bool CompositorProcess::running() {
    if (status_) return false;
    int status = 0;
    pid_t got = waitpid(pid_, &status, WNOHANG);
    if (got == pid_) {
        // Follows the shell's convention: death by SIGKILL (9) gives 137.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return false;
    }
    return true;
}

bool CompositorProcess::waitForLog(const std::string& text, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        if (log().find(text) != std::string::npos) return true;
        // The text may have been written between the search above and the end of the process, so
        // the log is read once more.
        if (!running()) return log().find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool CompositorProcess::waitForFile(const std::string& path, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < deadline) {
        if (access(path.c_str(), F_OK) == 0) return true;
        // As with the log, the file may have appeared just before the process ended.
        if (!running()) return access(path.c_str(), F_OK) == 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

int CompositorProcess::wait(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (running()) {
        if (Clock::now() >= deadline) {
            kill(pid_, SIGKILL);
            int status = 0;
            waitpid(pid_, &status, 0);
            // Marks a timeout: -1 cannot be an exit code (0 to 255) or 128 plus a signal.
            status_ = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return *status_;
}

int CompositorProcess::stop(int signal, int timeoutMs) {
    // The check also reaps a process that has already ended, so no signal goes to a pid that may
    // since belong to another process. The stored status is then returned.
    if (running()) kill(pid_, signal);
    return wait(timeoutMs);
}

std::string CompositorProcess::log() const {
    // The console colours its level and tag.
    static const std::regex colour("\x1b\\[[0-9;]*m");
    // Without the colour codes tests can search for text such as "[main] starting" that spans a
    // coloured tag and its message.
    return std::regex_replace(readFile(logPath_), colour, "");
}

std::map<std::string, std::optional<std::string>> CompositorProcess::clientEnv() const {
    // A new runtime directory has no other sockets, so the display is named wayland-0.
    // WAYLAND_SOCKET is removed because libwayland prefers it to the display name, and DISPLAY so
    // that a client cannot turn to an X server.
    return {{"XDG_RUNTIME_DIR", runtime_.path()},
            {"WAYLAND_DISPLAY", "wayland-0"},
            {"BRIVEL_SOCKET", runtime_.path() + "/brivelwc-wayland-0.sock"},
            {"DISPLAY", std::nullopt},
            {"WAYLAND_SOCKET", std::nullopt}};
}

ProcessResult CompositorProcess::runClient(const std::vector<std::string>& argv,
                                           std::map<std::string, std::optional<std::string>> extraEnv) const {
    ProcessOptions options;
    options.env = clientEnv();
    // Entries of the caller win over the defaults, and nullopt removes a variable.
    for (auto& [name, value] : extraEnv) options.env[name] = value;
    // Generous: a sanitizer build on a loaded machine draws its first frame slowly.
    options.timeoutMs = 60000;
    std::vector<std::string> resolved = argv;
    // A name containing a slash is used as a path and not searched for.
    if (!resolved.empty() && resolved[0].find('/') == std::string::npos) resolved[0] = findProgram(resolved[0]);
    return runProcess(resolved, options);
}

std::optional<Pixel> ppmPixel(const std::string& data, int x, int y, int* widthOut) {
    std::istringstream in(data);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    if (magic != "P6" || maxValue != 255 || x >= width || y >= height) return std::nullopt;
    // Exactly one whitespace byte separates the header from the pixels. Skipping more would
    // swallow pixels whose value happens to be a whitespace character.
    in.get();
    // Rows follow each other without padding, 3 bytes per pixel. For the header "P6\n1280
    // 720\n255\n" (16 bytes), pixel (640, 360) starts at 16 + (360 * 1280 + 640) * 3 = 1384336.
    const size_t offset = static_cast<size_t>(in.tellg()) + (static_cast<size_t>(y) * width + x) * 3;
    if (offset + 3 > data.size()) return std::nullopt;
    if (widthOut) *widthOut = width;
    // char may be signed: without the cast 0x99 would come out as -103 instead of 153.
    return Pixel{static_cast<unsigned char>(data[offset]), static_cast<unsigned char>(data[offset + 1]),
                 static_cast<unsigned char>(data[offset + 2])};
}

} // namespace halvoren::test
