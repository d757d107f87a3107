// The first command a user types: the run helper starts the compositor with
// a "-s" command that opens a terminal and takes a screenshot, and Ctrl-C
// (SIGINT) stops it with status 0.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <glob.h>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "compositor_process.hpp"

extern char** environ;

using namespace halvoren::test;

namespace {

using Clock = std::chrono::steady_clock;

// Wraps the text for the shell: a quote inside ends the string, adds an escaped quote and starts
// the string again, so it's becomes 'it'\''s'.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// glob reports a pattern without matches as an error, so a host with no such device, or no
// /dev/dri at all, counts as having none.
bool hostHasRenderNode() {
    glob_t found{};
    const bool any = glob("/dev/dri/renderD*", 0, nullptr, &found) == 0 && found.gl_pathc > 0;
    globfree(&found);
    return any;
}

// tools/run-compositor as a user starts it from a shell, its output in a file.
class RunHelper {
public:
    // The given variables are laid over the inherited environment, where an empty optional removes
    // the name. The strings and arrays are built before fork, which leaves the child with plain
    // system calls until execve.
    RunHelper(const std::vector<std::string>& args, const std::map<std::string, std::optional<std::string>>& env,
              const std::string& logPath)
        : logPath_(logPath) {
        std::map<std::string, std::string> merged;
        for (char** e = environ; *e; ++e) {
            std::string entry = *e;
            auto eq = entry.find('=');
            if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
        }
        for (const auto& [name, value] : env) {
            if (value)
                merged[name] = *value;
            else
                merged.erase(name);
        }
        std::vector<std::string> envText, argv = {RUN_COMPOSITOR};
        for (const auto& [name, value] : merged) envText.push_back(name + "=" + value);
        argv.insert(argv.end(), args.begin(), args.end());
        // These arrays point into envText and argv, so they are filled once both are complete; a
        // later push_back there could move the strings.
        std::vector<char*> envp, argp;
        for (auto& e : envText) envp.push_back(e.data());
        envp.push_back(nullptr);
        for (auto& a : argv) argp.push_back(a.data());
        argp.push_back(nullptr);
        // Close-on-exec drops this descriptor in the started program, while the copies dup2 makes
        // on 1 and 2 stay open.
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid_ = fork();
        if (pid_ == 0) {
            int devNull = open("/dev/null", O_RDONLY);
            dup2(devNull, 0);
            dup2(log, 1);
            dup2(log, 2);
            execve(argp[0], argp.data(), envp.data());
            // Reached when execve fails; _exit ends the child without running the test program's
            // exit handlers, and 127 is the shell's status for a command not found.
            _exit(127);
        }
        close(log);
    }
    ~RunHelper() {
        if (running()) stop(SIGKILL);
    }

    // A child can be reaped once, so the first successful waitpid stores its status and later
    // calls answer from that. A death by signal becomes 128 plus its number, 137 for SIGKILL.
    bool running() {
        if (status_) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return false;
        }
        return true;
    }
    bool waitForFile(const std::string& path, int timeoutMs) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        // An early exit of the helper ends the wait too, and the check after the loop catches a
        // file made just before that exit or the deadline.
        while (Clock::now() < deadline && running()) {
            if (access(path.c_str(), F_OK) == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return access(path.c_str(), F_OK) == 0;
    }
    // Sends the signal; the exit status, -1 when it did not end in time.
    int stop(int signal, int timeoutMs = 60000) {
        // No signal goes to a process already reaped, whose pid may belong to another by now.
        if (running()) kill(pid_, signal);
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (running()) {
            if (Clock::now() >= deadline) {
                kill(pid_, SIGKILL);
                // Blocking here reaps the killed child; with status_ set below, the destructor
                // does not signal it again.
                waitpid(pid_, nullptr, 0);
                status_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return *status_;
    }
    std::string log() const { return readFile(logPath_); }
    std::string firstLine() const {
        const std::string text = log();
        return text.substr(0, text.find('\n'));
    }

private:
    std::string logPath_;
    pid_t pid_ = -1;
    // Empty until the child is reaped or stop gives up on it; running() takes a value to mean it
    // has ended.
    std::optional<int> status_;
};

// Share of pixels of a binary PPM screenshot (as grim writes it) that differ
// from its top-left one; 0 when it cannot be read.
double shareUnlikeCorner(const std::string& ppm) {
    std::istringstream in(ppm);
    std::string magic;
    int width = 0, height = 0, maxValue = 0;
    in >> magic >> width >> height >> maxValue;
    // Skips the one whitespace byte after the header, so that tellg gives the offset of the first
    // pixel.
    in.get();
    const auto offset = static_cast<size_t>(in.tellg());
    if (magic != "P6" || maxValue != 255 || width <= 0 || height <= 0 ||
        ppm.size() < offset + size_t(width) * size_t(height) * 3)
        return 0;
    const char* pixels = ppm.data() + offset;
    int differing = 0, total = 0;
    // Samples every fourth pixel of every fourth row: a 1280 by 720 image gives 320 * 180 = 57600
    // samples.
    for (int y = 0; y < height; y += 4)
        for (int x = 0; x < width; x += 4) {
            const char* p = pixels + (size_t(y) * size_t(width) + size_t(x)) * 3;
            ++total;
            if (p[0] != pixels[0] || p[1] != pixels[1] || p[2] != pixels[2]) ++differing;
        }
    return double(differing) / total;
}

class RunCommand : public ::testing::Test {
protected:
    void SetUp() override {
        if (findProgram("foot").empty() || findProgram("grim").empty()) GTEST_SKIP() << "foot or grim is missing";
    }

    // The README's "-s" command, waiting for the terminal's window instead of
    // a fixed three seconds; the screenshot appears whole under `shot`.
    std::string terminalAndScreenshot(const std::string& shot) const {
        const std::string cli = quoted(BRIVELWC_BIN);
        // waitForFile polls for the final name, so grim writes to a temporary one and mv runs
        // after grim has succeeded.
        return "foot & until " + cli + " windows --json | grep -q '\"foot\"'; do sleep 0.2; done; grim -t ppm " +
               quoted(shot + ".tmp") + " && mv " + quoted(shot + ".tmp") + " " + quoted(shot);
    }

    std::map<std::string, std::optional<std::string>> userEnv() const {
        // An empty optional makes RunHelper drop the variable, so the session and renderer
        // settings of whoever runs the tests do not reach the helper.
        return {{"WAYLAND_DISPLAY", std::nullopt},
                {"WAYLAND_SOCKET", std::nullopt},
                {"DISPLAY", std::nullopt},
                {"WLR_BACKENDS", std::nullopt},
                {"WLR_RENDERER_FORCE_SOFTWARE", std::nullopt},
                {"WLR_RENDERER_ALLOW_SOFTWARE", std::nullopt},
                {"XDG_RUNTIME_DIR", runtime.path()},
                {"HOME", home.path()},
                {"BRIVEL_RUN_BIN", BRIVELWC_BIN}};
    }

    // The directories outlive the RunHelper, which is a local of the test body, so its destructor
    // has run before these members are destroyed.
    TempDir runtime{"brivel-run-runtime"};
    TempDir home{"brivel-run-home"};
    TempDir out{"brivel-run-out"};
};

TEST_F(RunCommand, ShowsATerminalInTheScreenshotAndStopsOnCtrlC) {
    const std::string shot = out.file("desktop.ppm");
    RunHelper run({"-s", terminalAndScreenshot(shot)}, userEnv(), out.file("run.log"));
    ASSERT_TRUE(run.waitForFile(shot, 120000)) << run.log();
    const std::string first = run.firstLine();
    EXPECT_EQ(first.rfind("run-compositor: headless", 0), 0u) << run.log();
    // Without a render node the reason is known in advance; elsewhere the rest of the first line
    // depends on the host.
    if (!hostHasRenderNode()) {
        EXPECT_NE(first.find("software rendering (no session to nest in, no usable DRM render node)"),
                  std::string::npos)
            << first;
    }
    // The terminal covers a good part of the output, the backdrop the rest.
    const double share = shareUnlikeCorner(readFile(shot));
    EXPECT_GT(share, 0.1) << "the screenshot shows no terminal";
    EXPECT_LT(share, 0.95) << "the screenshot shows no backdrop";
    EXPECT_EQ(run.stop(SIGINT), 0) << run.log();
    // The log is read again after the stop, as leak reports are written at exit.
    EXPECT_EQ(run.log().find("Sanitizer"), std::string::npos) << run.log();
}

TEST_F(RunCommand, InASessionWithoutAGpuPathItSaysWhyAndStartsHeadless) {
    if (hostHasRenderNode()) GTEST_SKIP() << "this host has a DRM render node";
    // The parent session: a compositor on software rendering, which offers
    // no dma-buf path.
    CompositorProcess parent({});
    ASSERT_TRUE(parent.waitForLog("running on WAYLAND_DISPLAY=wayland-0")) << parent.log();
    const std::string shot = out.file("nested.ppm");
    auto env = userEnv();
    // A client looks for wayland-0 inside XDG_RUNTIME_DIR, so both have to point at the parent.
    env["WAYLAND_DISPLAY"] = "wayland-0";
    env["XDG_RUNTIME_DIR"] = parent.runtimeDir();
    RunHelper run({"-s", terminalAndScreenshot(shot)}, env, out.file("run.log"));
    ASSERT_TRUE(run.waitForFile(shot, 120000)) << run.log();
    EXPECT_EQ(run.firstLine().rfind("run-compositor: headless with software rendering (cannot nest in the Wayland "
                                    "session wayland-0: no usable DRM render node to pass frames to it)",
                                    0),
              0u)
        << run.log();
    EXPECT_GT(shareUnlikeCorner(readFile(shot)), 0.1) << "the screenshot shows no terminal";
    EXPECT_EQ(run.stop(SIGINT), 0) << run.log();
    EXPECT_TRUE(parent.running());
}

} // namespace
