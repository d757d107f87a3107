// The compositor as a user starts it on this machine: headless, software
// rendering, a runtime directory of its own, with real clients.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <map>
#include <sstream>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "compositor_process.hpp"
#include "text_patterns.hpp"

using namespace halvoren::test;

namespace {

// Every line "NAME=VALUE" of an `env` dump.
std::map<std::string, std::string> parseEnvironment(const std::string& text) {
    std::map<std::string, std::string> env;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        auto eq = line.find('=');
        // Splits at the first '=', so values keep any further ones. Lines without '=' are skipped.
        if (eq != std::string::npos) env[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return env;
}

// interface name -> version, from wayland-info's listing.
std::map<std::string, int> parseGlobals(const std::string& text) {
    std::map<std::string, int> globals;
    // For an interface listed several times, as wl_output is with several outputs, the last row
    // wins.
    for (const auto& row : searchAllPatterns(text, R"(interface: '([a-z0-9_]+)',\s+version:\s+(\d+))"))
        globals[row[1]] = std::stoi(row[2]);
    return globals;
}

// A datagram socket standing in for the service manager's notification socket.
class NotifySocket {
public:
    explicit NotifySocket(const std::string& path) : path_(path) {
        fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address starts out zeroed and the last byte is never written, so the path stays
        // terminated even if it had to be cut.
        strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
        // A constructor cannot use ASSERT, so the result is kept and the tests check it before
        // they start a compositor.
        bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    }
    ~NotifySocket() {
        close(fd_);
        unlink(path_.c_str());
    }
    bool bound() const { return bound_; }
    // The next datagram, or empty after the timeout.
    std::string receive(int timeoutMs) {
        pollfd pfd{fd_, POLLIN, 0};
        // Anything but one ready descriptor, be it a timeout or an error, counts as no message.
        if (poll(&pfd, 1, timeoutMs) != 1) return {};
        char buffer[256];
        // One recv takes one whole datagram, which carries no terminator, so the string is built
        // from the returned length.
        ssize_t got = recv(fd_, buffer, sizeof(buffer), 0);
        return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string();
    }

private:
    std::string path_;
    int fd_ = -1;
    bool bound_ = false;
};

// Log lines that must appear in this order.
void expectInOrder(const std::string& log, const std::vector<std::string>& lines) {
    size_t at = 0;
    for (const auto& line : lines) {
        size_t found = log.find(line, at);
        // A failed ASSERT leaves this helper, not the test that called it: the caller goes on with
        // its next statement.
        ASSERT_NE(found, std::string::npos) << "missing, or out of order: " << line << "\n" << log;
        // The next search starts behind this match, so a line cannot be matched twice and a later
        // one cannot be found earlier in the log.
        at = found + line.size();
    }
}

// A backdrop colour and an environment table, which the tests below look for.
constexpr const char* kBackdropConfig =
    "[colors]\nbackdrop = \"#336699\"\n\n[environment]\nBRIVEL_TEST_VALUE = \"it's here\"\n";

// Starting a compositor is slow, so the tests of this suite share one process. Each must leave it
// as it found it, for example by destroying the outputs it made. The test that stops it is defined
// last, which is the order googletest runs tests in unless told to shuffle.
class RunningCompositor : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        CompositorProcess::Options options;
        options.config = kBackdropConfig;
        // The dump is written under another name and then renamed. A rename within a directory is
        // atomic, so waitForFile cannot return while the file is half written.
        options.args = {
            "-s",
            "env > \"$XDG_RUNTIME_DIR/env.tmp\" && mv \"$XDG_RUNTIME_DIR/env.tmp\" \"$XDG_RUNTIME_DIR/startup.env\""};
        compositor = new CompositorProcess(options);
        ASSERT_TRUE(compositor->waitForFile(compositor->runtimeDir() + "/startup.env")) << compositor->log();
    }
    static void TearDownTestSuite() {
        // The destructor kills the process if it is still running, which it is when the stopping
        // test was filtered out.
        delete compositor;
        compositor = nullptr;
    }
    static CompositorProcess* compositor;
};

CompositorProcess* RunningCompositor::compositor = nullptr;

TEST_F(RunningCompositor, LogsItsStartLines) {
    // The start-up command can finish before the last start line is written.
    ASSERT_TRUE(compositor->waitForLog("[main] jemalloc: narenas=")) << compositor->log();
    expectInOrder(compositor->log(),
                  {"[main] starting brivelwc version=0.1.0 commit=", "[server] mod key: Super (native session)",
                   "[server] running on WAYLAND_DISPLAY=wayland-0", "[main] jemalloc: narenas="});
}

TEST_F(RunningCompositor, StartupCommandRunsInTheSessionEnvironment) {
    auto env = parseEnvironment(readFile(compositor->runtimeDir() + "/startup.env"));
    EXPECT_EQ(env["WAYLAND_DISPLAY"], "wayland-0");
    EXPECT_EQ(env["BRIVEL_SOCKET"], compositor->runtimeDir() + "/brivelwc-wayland-0.sock");
    EXPECT_EQ(env["XDG_CURRENT_DESKTOP"], "brivel");
    EXPECT_EQ(env["XDG_SESSION_DESKTOP"], "brivel");
    EXPECT_EQ(env["XDG_SESSION_TYPE"], "wayland");
    EXPECT_EQ(env["XCURSOR_SIZE"], "24");
    // The apostrophe and the space show that the value reaches the command unaltered by any shell
    // quoting.
    EXPECT_EQ(env["BRIVEL_TEST_VALUE"], "it's here");
    // Xwayland is on by default: its display is ":" and a number.
    EXPECT_EQ(env["DISPLAY"].rfind(':', 0), 0u) << env["DISPLAY"];
    EXPECT_EQ(env["DISPLAY"].find_first_not_of("0123456789", 1), std::string::npos) << env["DISPLAY"];
    // These describe one particular launch or connection, so programs started later must not
    // inherit them. They are tested with count, since looking a name up with env[...] would create
    // it.
    for (const char* absent : {"WAYLAND_SOCKET", "NOTIFY_SOCKET", "LIBEI_SOCKET", "XDG_ACTIVATION_TOKEN",
                               "DESKTOP_STARTUP_ID", "BRIVEL_LAUNCH_TOKEN"})
        EXPECT_EQ(env.count(absent), 0u) << absent;
}

TEST_F(RunningCompositor, WaylandInfoListsTheGlobalsWithTheirVersions) {
    auto result = compositor->runClient({"wayland-info"});
    ASSERT_EQ(result.status, 0) << result.err;
    auto globals = parseGlobals(result.out);
    // Versions must match exactly, so a raised version needs a change here as well. Globals that
    // are not in the list do not fail the test, apart from the three named at its end.
    const std::map<std::string, int> expected = {
        {"wl_shm", 2},
        {"wl_compositor", 5},
        {"wl_subcompositor", 1},
        {"wl_data_device_manager", 3},
        {"zwp_primary_selection_device_manager_v1", 1},
        {"wp_security_context_manager_v1", 1},
        {"wp_viewporter", 1},
        {"wp_fractional_scale_manager_v1", 1},
        {"wp_presentation", 2},
        {"wp_tearing_control_manager_v1", 1},
        {"wp_content_type_manager_v1", 1},
        {"ext_data_control_manager_v1", 1},
        {"zwlr_data_control_manager_v1", 2},
        {"zxdg_output_manager_v1", 3},
        {"zwlr_gamma_control_manager_v1", 1},
        {"xdg_wm_base", 6},
        {"zxdg_exporter_v2", 1},
        {"zxdg_importer_v2", 1},
        {"xdg_wm_dialog_v1", 1},
        {"xdg_toplevel_tag_manager_v1", 1},
        {"xdg_toplevel_drag_manager_v1", 1},
        {"zxdg_decoration_manager_v1", 1},
        {"org_kde_kwin_server_decoration_manager", 1},
        {"zwlr_layer_shell_v1", 4},
        {"zwlr_foreign_toplevel_manager_v1", 3},
        {"ext_foreign_toplevel_list_v1", 1},
        {"ext_foreign_toplevel_image_capture_source_manager_v1", 1},
        {"ext_workspace_manager_v1", 1},
        {"ext_session_lock_manager_v1", 1},
        {"zwp_relative_pointer_manager_v1", 1},
        {"zwp_pointer_constraints_v1", 1},
        {"zwp_pointer_gestures_v1", 3},
        {"zwp_virtual_keyboard_manager_v1", 1},
        {"zwlr_virtual_pointer_manager_v1", 2},
        {"zwp_tablet_manager_v2", 1},
        {"ext_idle_notifier_v1", 2},
        {"zwp_idle_inhibit_manager_v1", 1},
        {"zwp_keyboard_shortcuts_inhibit_manager_v1", 1},
        {"zwlr_screencopy_manager_v1", 3},
        {"zwlr_export_dmabuf_manager_v1", 1},
        {"ext_output_image_capture_source_manager_v1", 1},
        {"ext_image_copy_capture_manager_v1", 1},
        {"zwlr_output_manager_v1", 4},
        {"xdg_activation_v1", 1},
        {"wl_output", 4},
    };
    for (const auto& [name, version] : expected) {
        auto it = globals.find(name);
        // A missing global ends the test, because the iterator is used on the next line. Wrong
        // versions are collected over the whole loop.
        ASSERT_NE(it, globals.end()) << name << " is missing\n" << result.out;
        EXPECT_EQ(it->second, version) << name;
    }
    // Software rendering has no DRM device: no buffer-sharing globals of a GPU.
    for (const char* absent : {"zwp_linux_dmabuf_v1", "wl_drm", "wp_linux_drm_syncobj_manager_v1"})
        EXPECT_EQ(globals.count(absent), 0u) << absent;
}

TEST_F(RunningCompositor, GrimCapturesTheConfiguredBackdrop) {
    auto result = compositor->runClient({"grim", "-t", "ppm", "-"});
    ASSERT_EQ(result.status, 0) << result.err;
    int width = 0;
    // The centre of the 1280x720 output, where the backdrop #336699 must show unchanged in all
    // three channels.
    auto pixel = ppmPixel(result.out, 640, 360, &width);
    ASSERT_TRUE(pixel) << "not a PPM image of the output";
    EXPECT_EQ(width, 1280);
    EXPECT_EQ(pixel->r, 0x33);
    EXPECT_EQ(pixel->g, 0x66);
    EXPECT_EQ(pixel->b, 0x99);
}

TEST_F(RunningCompositor, GrimCapturesTheWholeOutput) {
    auto result = compositor->runClient({"grim", "-t", "ppm", "-"});
    ASSERT_EQ(result.status, 0) << result.err;
    int width = 0;
    // The last pixel, in the bottom right corner. ppmPixel returns nothing for a smaller image or
    // for one whose data is cut short, so this also shows that the capture is complete.
    ASSERT_TRUE(ppmPixel(result.out, 1279, 719, &width)) << "not a PPM image of the output";
    EXPECT_EQ(width, 1280);
}

TEST_F(RunningCompositor, OutputManagementClientsSeeTheOutput) {
    auto result = compositor->runClient({"wlr-randr"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("HEADLESS-1"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Enabled: yes"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Position: 0,0"), std::string::npos) << result.out;
}

TEST_F(RunningCompositor, VirtualOutputsComeAndGoThroughTheCommandLine) {
    // A fresh compositor's first frame compiles the software renderer's
    // shaders and can hold the loop longer than a command waits for its
    // reply: the commands start once a frame has been captured.
    ASSERT_EQ(compositor->runClient({"grim", "-t", "ppm", "-"}).status, 0);
    // The compositor's own binary serves as the client here: with a command word it sends a
    // request to the running compositor.
    auto created = compositor->runClient({BRIVELWC_BIN, "output-create", "t1", "800x600@60"});
    ASSERT_EQ(created.status, 0) << created.err << compositor->log();
    EXPECT_EQ(created.out, "t1\n");
    auto listed = compositor->runClient({"wlr-randr"});
    // The quote after the name restricts the match to the line that introduces the output, where
    // wlr-randr prints its name followed by a quoted description.
    EXPECT_NE(listed.out.find("t1 \""), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("800x600 px, 60.000000 Hz (current)"), std::string::npos) << listed.out;
    auto captured = compositor->runClient({"grim", "-o", "t1", "-t", "ppm", "-"});
    ASSERT_EQ(captured.status, 0) << captured.err;
    int width = 0;
    // The last pixel of an 800x600 image, so the capture has the full size of the new output.
    EXPECT_TRUE(ppmPixel(captured.out, 799, 599, &width)) << "not a PPM image of the output";
    EXPECT_EQ(width, 800);

    // Creation ignores letter case; destruction does not.
    const std::pair<std::vector<std::string>, std::string> refused[] = {
        {{"output-create", "T1"}, "error: output already exists: T1\n"},
        {{"output-create", "my:out"}, "error: invalid output name: my:out (use letters, digits, '-', '_' and '.')\n"},
        {{"output-create", "t2", "1920X1080"}, "error: invalid mode: 1920X1080 (use WIDTHxHEIGHT[@HZ])\n"},
        {{"output-create", "a", "b", "c"}, "error: usage: output-create <name> [mode]\n"},
        {{"output-destroy", "T1"}, "error: unknown output: T1\n"},
    };
    for (const auto& [words, error] : refused) {
        std::vector<std::string> argv{BRIVELWC_BIN};
        argv.insert(argv.end(), words.begin(), words.end());
        auto result = compositor->runClient(argv);
        EXPECT_EQ(result.status, 1) << words[0] << " " << words[1];
        // Compared as a whole, so any additional output on the error stream fails the test too.
        EXPECT_EQ(result.err, error);
    }

    auto destroyed = compositor->runClient({BRIVELWC_BIN, "output-destroy", "t1"});
    ASSERT_EQ(destroyed.status, 0) << destroyed.err;
    EXPECT_EQ(destroyed.out, "");
    listed = compositor->runClient({"wlr-randr"});
    // The output is gone from the listing, while the one from the start is still there.
    EXPECT_EQ(listed.out.find("t1 \""), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("HEADLESS-1"), std::string::npos) << listed.out;
}

TEST_F(RunningCompositor, TheControlSocketListens) {
    // The exit status is left unchecked, and the test looks at the connection alone.
    auto result = compositor->runClient({BRIVELWC_BIN, "outputs"});
    // The request reaches the compositor; what it answers depends on the command handlers.
    EXPECT_EQ(result.err.find("cannot connect"), std::string::npos) << result.err;
    EXPECT_EQ(access((compositor->runtimeDir() + "/brivelwc-wayland-0.sock").c_str(), F_OK), 0);
}

// Has to stay the last test of this suite, since the shared process is gone afterwards. The
// tear-down copes with that: the stored status keeps the destructor from sending a signal.
TEST_F(RunningCompositor, ZzSigtermStopsItInOrder) {
    ASSERT_TRUE(compositor->running());
    // 0 means the compositor handled the signal and exited by itself. Death by the signal would
    // give 128 + 15 = 143.
    EXPECT_EQ(compositor->stop(SIGTERM), 0);
    const std::string log = compositor->log();
    expectInOrder(log, {"[server] received signal 15, shutting down", "[main] shutting down"});
    // LeakSanitizer reports when the process exits, so the log is read after the stop.
    EXPECT_EQ(log.find("ERROR: LeakSanitizer"), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR: AddressSanitizer"), std::string::npos) << log;
    // The compositor removes its control socket on the way out. The temporary directory still
    // exists here, so the file is not missing for that reason.
    EXPECT_EQ(access((compositor->runtimeDir() + "/brivelwc-wayland-0.sock").c_str(), F_OK), -1);
}

TEST(Compositor, SigintStopsIt) {
    CompositorProcess compositor({});
    // Waits for the end of the start-up. A signal that came before the handlers were installed
    // would end the process with 128 + 2 = 130.
    ASSERT_TRUE(compositor.waitForLog("jemalloc:")) << compositor.log();
    EXPECT_EQ(compositor.stop(SIGINT), 0);
    const std::string log = compositor.log();
    expectInOrder(log, {"[server] received signal 2, shutting down", "[main] shutting down"});
    EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
}

// The signals a process ignores, from the SigIgn line of its status.
unsigned long long ignoredSignals(const std::string& status) {
    const size_t at = status.find("SigIgn:");
    // 0 also means that no signal is ignored, so a caller expecting a clear bit has to check first
    // that the line is there.
    if (at == std::string::npos) return 0;
    // Skips the 7 characters of "SigIgn:". stoull passes over the tab that follows and stops at
    // the end of the line.
    return std::stoull(status.substr(at + 7), nullptr, 16);
}

// A peer that closes its end (the X server dropping a connection, a client
// that stops reading a transfer) makes a write fail instead of ending the
// compositor, while the programs it starts get the default back, so that
// their pipelines end as they do everywhere else.
TEST(Compositor, IgnoresBrokenPipesButItsProgramsDoNot) {
    CompositorProcess::Options options;
    // An ignored signal stays ignored across exec, so grep reading its own status shows what the
    // compositor handed to the programs it starts.
    options.args = {"-s", "grep SigIgn /proc/self/status > \"$XDG_RUNTIME_DIR/sig.tmp\" && "
                          "mv \"$XDG_RUNTIME_DIR/sig.tmp\" \"$XDG_RUNTIME_DIR/child.sig\""};
    CompositorProcess compositor(options);
    ASSERT_TRUE(compositor.waitForFile(compositor.runtimeDir() + "/child.sig")) << compositor.log();
    // Bit n - 1 of the mask stands for signal n: SIGPIPE is 13, so the bit is 1 << 12 = 0x1000.
    const unsigned long long pipe = 1ull << (SIGPIPE - 1);
    const std::string own = readFile("/proc/" + std::to_string(compositor.pid()) + "/status");
    EXPECT_NE(ignoredSignals(own) & pipe, 0u) << own;
    const std::string child = readFile(compositor.runtimeDir() + "/child.sig");
    ASSERT_NE(child.find("SigIgn:"), std::string::npos) << child;
    EXPECT_EQ(ignoredSignals(child) & pipe, 0u) << child;
}

// Whether the compositor has mapped a library whose file name starts with `name`.
bool mapsLibrary(pid_t pid, const std::string& name) {
    // The slash ties the name to the start of a file name, and the open end lets a version follow,
    // as in libcairo.so.2.
    return readFile("/proc/" + std::to_string(pid) + "/maps").find("/" + name) != std::string::npos;
}

TEST(Compositor, LoadsTheTextLibrariesWhenItFirstDrawsText) {
    // The config must not be empty: the cheatsheet is switched off in the file the constructor
    // writes, and an empty text writes none.
    CompositorProcess plain({.config = "[general]\n"});
    ASSERT_TRUE(plain.waitForLog("jemalloc:")) << plain.log();
    EXPECT_FALSE(mapsLibrary(plain.pid(), "libpango-1.0.so"));
    EXPECT_FALSE(mapsLibrary(plain.pid(), "libcairo.so"));
    EXPECT_EQ(plain.stop(SIGTERM), 0);

    // The start-up cheatsheet is drawn before the start is logged as done.
    CompositorProcess withText({.config = "[general]\nshow_cheatsheet = true\n", .cheatsheet = true});
    ASSERT_TRUE(withText.waitForLog("jemalloc:")) << withText.log();
    EXPECT_TRUE(mapsLibrary(withText.pid(), "libpango-1.0.so"));
    EXPECT_TRUE(mapsLibrary(withText.pid(), "libcairo.so"));
    EXPECT_EQ(withText.log().find("cannot load the text libraries"), std::string::npos) << withText.log();
    EXPECT_EQ(withText.stop(SIGTERM), 0);
}

// A user service manager that takes every environment it is given.
std::string fakeSystemctlPath(const TempDir& dir) {
    // Appends its arguments to a file named calls next to the script, one line per call, which the
    // test reads later.
    dir.write("systemctl", "#!/bin/sh\necho \"$@\" >> \"$(dirname \"$0\")/calls\"\nexit 0\n");
    chmod(dir.file("systemctl").c_str(), 0755);
    // Placed in front of the existing PATH, so this script is found before an installed systemctl
    // while the other programs stay available.
    return dir.path() + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");
}

TEST(Compositor, ReportsReadinessAsADirectServiceAndRefusesUnscopedLaunches) {
    // The test is about a missing systemd-run. The extended PATH would still lead to an installed
    // one.
    if (!findProgram("systemd-run").empty()) GTEST_SKIP() << "systemd-run is installed";
    TempDir bin("brivel-bin");
    CompositorProcess::Options options;
    options.asDirectService = true;
    options.env["PATH"] = fakeSystemctlPath(bin);
    options.args = {"-s", "touch \"$XDG_RUNTIME_DIR/launched\""};
    TempDir socketDir("brivel-notify");
    // Bound before the compositor starts, so the message cannot be sent before there is a socket
    // to take it.
    NotifySocket notify(socketDir.file("notify"));
    ASSERT_TRUE(notify.bound());
    options.env["NOTIFY_SOCKET"] = socketDir.file("notify");
    CompositorProcess compositor(options);
    EXPECT_EQ(notify.receive(60000), "READY=1") << compositor.log();
    // The refusal is logged instead of the command being run without a scope. Waiting for it also
    // ensures that the launch was attempted before the file is looked for below.
    ASSERT_TRUE(compositor.waitForLog("cannot launch application because systemd scope isolation is unavailable"))
        << compositor.log();
    EXPECT_EQ(compositor.stop(SIGTERM), 0);
    // Checked after the process has ended, when it can no longer start the command.
    EXPECT_EQ(access((compositor.runtimeDir() + "/launched").c_str(), F_OK), -1);
    const std::string calls = readFile(bin.file("calls"));
    EXPECT_NE(calls.find("--user import-environment WAYLAND_DISPLAY DISPLAY XDG_CURRENT_DESKTOP"), std::string::npos)
        << calls;
    EXPECT_EQ(calls.find("brivelwc-session.target"), std::string::npos) << calls;
}

TEST(Compositor, ANotifyServiceWhoseEnvironmentCannotBePublishedDoesNotStart) {
    TempDir socketDir("brivel-notify");
    NotifySocket notify(socketDir.file("notify"));
    ASSERT_TRUE(notify.bound());
    CompositorProcess::Options options;
    options.asDirectService = true;
    options.env["NOTIFY_SOCKET"] = socketDir.file("notify");
    if (!findProgram("systemctl").empty()) GTEST_SKIP() << "systemctl is installed";
    CompositorProcess compositor(options);
    // No signal is sent: the compositor has to give up by itself.
    EXPECT_EQ(compositor.wait(), 1);
    const std::string log = compositor.log();
    expectInOrder(log, {"[server] session environment synchronization failed: ", "[main] failed to start server"});
    // No waiting needed: the process has ended, so a message it had sent would already be queued
    // in the socket.
    EXPECT_EQ(notify.receive(0), "");
}

// The start-up line names the configured main modifier, in either kind of session.
TEST(Compositor, TheStartLineNamesTheConfiguredModifier) {
    struct Case {
        bool nested;
        const char* line;
    };
    for (const Case c : {Case{false, "[server] mod key: Alt (native session)"},
                         Case{true, "[server] mod key: Ctrl (nested session)"}}) {
        CompositorProcess::Options options;
        // An empty value is enough for a nested session: being set is what counts. The constructor
        // erases the inherited variable, so the other case runs without it. The headless backend
        // is used in both.
        if (c.nested) options.env["WAYLAND_DISPLAY"] = "";
        options.config = c.nested ? "[general]\nmod_key = \"Ctrl\"\n" : "[general]\nmod_key = \"Alt\"\n";
        CompositorProcess compositor(options);
        EXPECT_TRUE(compositor.waitForLog(c.line)) << compositor.log();
        // Stopped only once it has started, with its signal handlers in place.
        EXPECT_TRUE(compositor.waitForLog("[main] jemalloc: narenas=")) << compositor.log();
        EXPECT_EQ(compositor.stop(SIGTERM), 0) << compositor.log();
    }
}

TEST(Compositor, OutsideAServiceReportsNothingAndLaunchesThroughTheShell) {
    TempDir socketDir("brivel-notify");
    NotifySocket notify(socketDir.file("notify"));
    ASSERT_TRUE(notify.bound());
    CompositorProcess::Options options;
    options.env["NOTIFY_SOCKET"] = socketDir.file("notify");
    // Process 1 is not the compositor, so the variable does not mark it as the service's own
    // process, unlike with asDirectService. The notification socket must then stay unused even
    // though it is named in the environment.
    options.env["SYSTEMD_EXEC_PID"] = "1";
    options.args = {
        "-s", "env > \"$XDG_RUNTIME_DIR/env.tmp\" && mv \"$XDG_RUNTIME_DIR/env.tmp\" \"$XDG_RUNTIME_DIR/launched\""};
    CompositorProcess compositor(options);
    ASSERT_TRUE(compositor.waitForFile(compositor.runtimeDir() + "/launched")) << compositor.log();
    // The command has already run by now, so readiness would have been due. The 200 ms leave room
    // for a late message.
    EXPECT_EQ(notify.receive(200), "");
    auto env = parseEnvironment(readFile(compositor.runtimeDir() + "/launched"));
    // The compositor was started with this variable and has to keep it from the programs it
    // launches.
    EXPECT_EQ(env.count("NOTIFY_SOCKET"), 0u);
    EXPECT_EQ(compositor.stop(SIGTERM), 0);
}

TEST(Compositor, NestedSessionUsesAltAndStillExportsTheEnvironmentTable) {
    CompositorProcess::Options options;
    options.env["WAYLAND_DISPLAY"] = "";
    options.config = kBackdropConfig;
    options.args = {
        "-s", "env > \"$XDG_RUNTIME_DIR/env.tmp\" && mv \"$XDG_RUNTIME_DIR/env.tmp\" \"$XDG_RUNTIME_DIR/launched\""};
    CompositorProcess compositor(options);
    ASSERT_TRUE(compositor.waitForFile(compositor.runtimeDir() + "/launched")) << compositor.log();
    // The config sets no mod_key, so this is the default of a nested session; the native one in
    // the shared suite uses Super.
    EXPECT_NE(compositor.log().find("[server] mod key: Alt (nested session)"), std::string::npos) << compositor.log();
    auto env = parseEnvironment(readFile(compositor.runtimeDir() + "/launched"));
    EXPECT_EQ(env["BRIVEL_TEST_VALUE"], "it's here");
    // The program gets the compositor's own display and not the empty value the compositor was
    // started with.
    EXPECT_EQ(env["WAYLAND_DISPLAY"], "wayland-0");
    EXPECT_EQ(compositor.stop(SIGTERM), 0);
}

TEST(Compositor, ABackendThatCannotBeBuiltEndsWithStatusOne) {
    CompositorProcess::Options options;
    // Replaces the headless default set by the constructor, as entries of options.env are applied
    // last.
    options.env["WLR_BACKENDS"] = "no-such-backend";
    CompositorProcess compositor(options);
    EXPECT_EQ(compositor.wait(), 1);
    const std::string log = compositor.log();
    EXPECT_NE(log.find("[main] failed to create wlr_backend"), std::string::npos) << log;
    // The failed start has to release what it had set up: a leak or memory error report would
    // contain this word.
    EXPECT_EQ(log.find("Sanitizer"), std::string::npos) << log;
}

} // namespace
