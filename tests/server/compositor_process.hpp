#pragma once
// A brivelwc started on the headless backend with software rendering, in a
// runtime directory and home of its own, for tests that talk to it as real
// clients do.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "process.hpp"

namespace halvoren::test {

// The configuration text with show_cheatsheet = false added to its
// [general] table (made when missing), unless it sets show_cheatsheet.
std::string withoutStartupCheatsheet(std::string config);

class CompositorProcess {
public:
    struct Options {
        std::vector<std::string> args;
        // Set (a value) or removed (nullopt) on top of the headless defaults.
        std::map<std::string, std::optional<std::string>> env;
        // Written to $HOME/.config/brivelwc/config.toml when not empty, with
        // show_cheatsheet = false unless `cheatsheet` is set: the start-up
        // cheatsheet would cover the middle of the screen.
        std::string config;
        bool cheatsheet = false;
        // Runs the compositor through "/bin/sh -c 'export SYSTEMD_EXEC_PID=$$; exec ...'".
        bool asDirectService = false;
    };

    explicit CompositorProcess(Options options);
    ~CompositorProcess();
    CompositorProcess(const CompositorProcess&) = delete;
    CompositorProcess& operator=(const CompositorProcess&) = delete;

    // Waits until the log holds `text`; false after the timeout or when the process ended.
    bool waitForLog(const std::string& text, int timeoutMs = 60000);
    bool waitForFile(const std::string& path, int timeoutMs = 60000);
    // Sends the signal and waits for the exit status (128 + signal when killed by one).
    int stop(int signal, int timeoutMs = 60000);
    // Waits for the process to end by itself.
    int wait(int timeoutMs = 60000);
    bool running();

    std::string log() const;
    pid_t pid() const { return pid_; }
    const std::string& runtimeDir() const { return runtime_.path(); }
    const std::string& home() const { return home_.path(); }
    // The environment a client of this compositor runs with.
    std::map<std::string, std::optional<std::string>> clientEnv() const;
    // Runs a client program (found on PATH) against the compositor.
    ProcessResult runClient(const std::vector<std::string>& argv,
                            std::map<std::string, std::optional<std::string>> extraEnv = {}) const;

private:
    TempDir runtime_{"brivel-runtime"};
    TempDir home_{"brivel-home"};
    std::string logPath_;
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// The absolute path of a program on PATH, or empty.
std::string findProgram(const std::string& name);

struct Pixel {
    int r, g, b;
};

// The pixel at (x, y) of a binary PPM (P6, 8 bits per channel), as grim
// writes it; `widthOut` receives the image's width.
std::optional<Pixel> ppmPixel(const std::string& data, int x, int y, int* widthOut = nullptr);

} // namespace halvoren::test
