/*
 * Runs the server inside the test process on a headless backend, starts client programs against it
 * and waits for states a test can rely on. The test's own calls drive the server's event loop, and
 * the waits come down to dispatchUntil(), which alternates a condition check with a short
 * dispatch(). Longer waits such as settle(), drawn() and caughtUp() chain smaller ones. Programs
 * from spawn() are tracked by pid so that the destructor can end them, while programs the server
 * started are found through /proc. The environment, the configuration store and the count of live
 * compositors are process-wide, so fixtures in one process share them.
 */
#include "live_compositor.hpp"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "server/scene.hpp"

extern "C" {
#include <wlr/backend.h>
#include <wlr/backend/headless.h>
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_seat.h>
#include <wlr/types/wlr_xdg_shell.h>
#include <wlr/util/box.h>
}

#include "app/listener.hpp"
#include "config/config_store.hpp"
#include "config/rule_records.hpp"
#include "input/seat.hpp"
#include "ipc/ipc_server.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "view/view_registry.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"

// Every program linking this fixture runs the server's renderer and text:
// Mesa, fontconfig and pango keep allocations until exit, and wlroots never
// frees the group list it makes for a tablet-protocol pad.
extern "C" __attribute__((used)) const char* __lsan_default_suppressions() {
    // LeakSanitizer looks this function up by name. The string holds one pattern per line, each
    // matched against the function, file and module names in an allocation's stack.
    return "leak:libfontconfig\nleak:libpango\nleak:libEGL_mesa.so\nleak:libgallium\nleak:libLLVM\nleak:libglapi\nleak:libGLESv2\n"
           "leak:wlr_tablet_pad_create\n";
}

namespace halvoren::test {
namespace {

// Returns the child's pid without waiting for it, so the caller has to reap it. argv needs at
// least the program name, since args[0] is what gets looked up in PATH.
pid_t launch(const std::vector<std::string>& argv, const std::string& outputPath) {
    // In a process group of its own, with no signal blocked (the server's
    // signal sources block theirs), its output in the file or nowhere.
    // Spawned without copying the test program's page tables.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // Group 0 makes the child the leader of a new group whose id is its own pid. That is why the
    // callers can signal kill(-pid) and reach the programs it started in that group as well.
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDWR, 0);
    if (outputPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_RDWR, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_RDWR, 0);
    } else {
        // Only standard output goes to the file. Standard error stays that of the test program, so
        // a caller that wants both has to merge them in the command, as msg() does.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    }
    // The pointers borrow the strings in argv, which outlive the spawn call. The closing null ends
    // the list for exec.
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawnError = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawnError == 0) return pid;
    // A program that cannot be executed is a child that ends with 127, as
    // from a shell.
    pid = fork();
    if (pid == 0) _exit(127);
    return pid;
}

// The children of this process: programs the compositor started itself (a
// spawn action, autostart) besides the clients a test started.
int liveCompositors = 0;

// The children of this process, with the state letter of each.
std::vector<std::pair<pid_t, char>> ownChildrenWithStates() {
    std::vector<std::pair<pid_t, char>> children;
    const std::string self = std::to_string(getpid());
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::ranges::all_of(name, [](char c) { return c >= '0' && c <= '9'; })) continue;
        // "pid (comm) state ppid ...": the command name may hold spaces and
        // parentheses. A process that ends meanwhile reads as nothing.
        std::string stat(512, '\0');
        // A process can end between the directory listing and this open or read. Such an entry is
        // skipped rather than treated as an error.
        const int fd = open((entry.path() / "stat").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        const ssize_t got = read(fd, stat.data(), stat.size());
        close(fd);
        if (got <= 0) continue;
        stat.resize(size_t(got));
        // Searching from the end finds the parenthesis that closes the name, even if the name
        // holds some itself: "42 (a) b) S 7" leaves " S 7", so the state is S and the parent 7.
        const size_t commEnd = stat.rfind(')');
        if (commEnd == std::string::npos) continue;
        std::istringstream rest(stat.substr(commEnd + 1));
        std::string state, parent;
        rest >> state >> parent;
        if (parent == self) children.emplace_back(pid_t(std::stoi(name)), state.empty() ? '?' : state[0]);
    }
    return children;
}

std::vector<pid_t> ownChildren() {
    std::vector<pid_t> children;
    for (const auto& [pid, state] : ownChildrenWithStates()) children.push_back(pid);
    return children;
}

// Waits for one frame of an output: done once the output has handled it, or
// has gone.
class FrameWatch {
public:
    explicit FrameWatch(wlr_output* output) {
        frame_.connect<&FrameWatch::handleFrame>(&output->events.frame, this);
        // An output that goes away counts as done too, or a wait for its frame would run into the
        // timeout.
        destroy_.connect<&FrameWatch::handleFrame>(&output->events.destroy, this);
    }
    bool done() const { return done_; }

private:
    // Linked after the output's own listener, this runs once its frame has.
    void handleFrame() {
        done_ = true;
        // Both listeners are unlinked at the first event, so neither stays in the signal lists of
        // an output that is being destroyed.
        frame_.disconnect();
        destroy_.disconnect();
    }

    Listener frame_;
    Listener destroy_;
    bool done_ = false;
};

// Tells when an xdg surface is destroyed.
class SurfaceWatch {
public:
    explicit SurfaceWatch(wlr_xdg_surface* surface) {
        destroy_.connect<&SurfaceWatch::handleDestroy>(&surface->events.destroy, this);
    }
    bool gone() const { return gone_; }

private:
    void handleDestroy() {
        gone_ = true;
        destroy_.disconnect();
    }

    Listener destroy_;
    bool gone_ = false;
};

// Gives nothing while the child still runs. A normal end gives the exit code, and an end by signal
// gives 128 plus its number as in a shell, so SIGKILL (9) reads as 137. The status can be
// collected only once, so callers must keep the value they get.
std::optional<int> reaped(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) != pid) return std::nullopt;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

} // namespace

// wlroots numbers headless outputs from one counter for the whole process, so a throwaway output
// on a backend of its own reveals where it stands. If that output is HEADLESS-3, the result is 4.
// Each call uses up a number itself, so the answer holds only until another headless output is
// created.
int nextHeadlessNumber() {
    wl_event_loop* loop = wl_event_loop_create();
    wlr_backend* backend = wlr_headless_backend_create(loop);
    wlr_output* output = wlr_headless_add_output(backend, 16, 16);
    int number = 0;
    std::sscanf(output->name, "HEADLESS-%d", &number);
    wlr_backend_destroy(backend);
    wl_event_loop_destroy(loop);
    return number + 1;
}

std::string headlessName(int number) { return "HEADLESS-" + std::to_string(number); }

bool haveProgram(const std::string& name) {
    const char* path = getenv("PATH");
    std::string paths = path ? path : "";
    size_t start = 0;
    // With "/bin:/usr/bin" (13 characters) the first pass takes 0 to 4 and the second 5 to 13;
    // start then becomes 14 and the loop ends. Clamping end to the size handles the last entry,
    // which has no colon after it.
    while (start <= paths.size()) {
        const size_t end = std::min(paths.find(':', start), paths.size());
        if (access((paths.substr(start, end - start) + "/" + name).c_str(), X_OK) == 0) return true;
        start = end + 1;
    }
    return false;
}

void loadConfigWithoutAnimations(const std::string& file) {
    loadConfig(file.c_str());
    // Set after the load, so that the file cannot turn the animations back on.
    configStore().config.animation.enabled = false;
}

LiveCompositor::LiveCompositor(const std::function<void()>& prepare) {
    // A launched program can start programs of its own (sh -c runs its
    // command as a child): orphans come to this process, so that the last
    // compositor finds and ends them too.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    // The environment has to be in place before the server is created, since wlroots reads these
    // variables when it makes its backend and renderer. Launched programs inherit it too.
    setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
    setenv("HOME", dir_.path().c_str(), 1);
    setenv("WLR_BACKENDS", "headless", 1);
    setenv("WLR_LIBINPUT_NO_DEVICES", "1", 1);
    setenv("WLR_RENDERER_FORCE_SOFTWARE", "1", 1);
    // Left set, these could point the server or its clients at the session the tests are run from.
    for (const char* name : {"WAYLAND_DISPLAY", "WAYLAND_SOCKET", "DISPLAY", "NOTIFY_SOCKET", "BRIVEL_SOCKET"})
        unsetenv(name);
    detail::resetConfigStoreForTesting();
    // Changes land in one frame unless a test turns the animations on.
    configStore().config.animation.enabled = false;
    // Runs after the reset, so its settings survive, and before the server exists, so the start
    // already sees them. It may turn animations on, but the cheatsheet setting below overrides
    // whatever it chose.
    if (prepare) prepare();
    // The start-up cheatsheet would cover the windows the tests look at.
    configStore().config.general.show_cheatsheet = false;
    server_ = new Server();
    if (!server_->start(nullptr)) throw std::runtime_error("the server did not start");
    // Started once the outputs have drawn and the work the start queued has run.
    if (!dispatchFrame() || !dispatchQueued()) throw std::runtime_error("the server did not settle after its start");
    ++liveCompositors;
}

// Returns an empty string on success and a non-empty message otherwise. The server hears of the
// reload only if the new configuration was applied.
std::string LiveCompositor::reloadWith(const std::string& text) {
    dir_.write("reload.toml", text);
    std::string error;
    const ConfigReloadResult result = replaceConfig(dir_.file("reload.toml"), error);
    if (!result.applied) return error.empty() ? "the configuration was not applied" : error;
    server_->handleConfigReload(result);
    return {};
}

namespace {

// Appends to the configuration first and reconciles last, so that the workspace group sees the
// output rule and the layouts together. The server must have at least one output. Entries are
// added, not replaced, so a second call leaves the earlier rule in the list.
void declareFirstOutputWorkspaces(Server& server, OutputRule::Workspaces workspaces,
                                  const std::vector<LiveCompositor::WorkspaceLayout>& layouts) {
    Output& output = *server.outputs.front();
    Config& config = configStore().config;
    OutputRule rule;
    rule.name = output.wlrOutput->name;
    rule.workspaces = std::move(workspaces);
    config.output.push_back(rule);
    for (const LiveCompositor::WorkspaceLayout& layout : layouts) {
        WorkspaceConfig workspace;
        workspace.index = layout.index;
        workspace.layout.mode = layout.mode;
        config.workspace.push_back(workspace);
    }
    output.workspaceGroup->reconcileInventory();
}

} // namespace

void LiveCompositor::declareWorkspaces(uint64_t count, const std::vector<WorkspaceLayout>& layouts) {
    declareFirstOutputWorkspaces(*server_, count, layouts);
}

void LiveCompositor::declareWorkspaces(const std::vector<std::string>& names) {
    declareFirstOutputWorkspaces(*server_, names, {});
}

// Lets a test watch the server go while its clients still run; the destructor ends those later.
// The null pointer makes the destructor's delete do nothing, but calls that use server_, such as
// dispatch(), are not allowed after this.
void LiveCompositor::destroyServer() {
    delete server_;
    server_ = nullptr;
}

LiveCompositor::~LiveCompositor() {
    // All groups are signalled before the first blocking wait, so the clients end side by side.
    // They are gone before the server is deleted.
    for (pid_t pid : clients_) ::kill(-pid, SIGKILL);
    for (pid_t pid : clients_) waitpid(pid, nullptr, 0);
    delete server_;
    // What the compositor started goes with the last one: a program left
    // running could hold the test runner's output open after the test ended.
    // Ending a shell hands its children to this process, so this goes on
    // until none is left.
    if (--liveCompositors == 0) {
        // The sweep cannot tell which compositor a child belongs to, so it would also hit the
        // programs of another one still alive; hence the count. Each round picks up the orphans
        // that the previous round's kills handed over, and the limit keeps the teardown finite.
        for (int round = 0; round < 16; ++round) {
            const std::vector<pid_t> children = ownChildren();
            if (children.empty()) break;
            for (pid_t pid : children) ::kill(pid, SIGKILL);
            for (pid_t pid : children) waitpid(pid, nullptr, 0);
        }
    }
    detail::resetConfigStoreForTesting();
}

void LiveCompositor::dispatch(int ms) {
    wl_event_loop* loop = wl_display_get_event_loop(server_->display);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The body runs at least once, even for 0 ms. Flushing first lets clients see the pending
    // events and answer them during the dispatch, which waits up to 5 ms for something to happen.
    do {
        wl_display_flush_clients(server_->display);
        wl_event_loop_dispatch(loop, 5);
    } while (std::chrono::steady_clock::now() < end);
    // Sends what the last round queued, so that clients are not left waiting until the next call.
    wl_display_flush_clients(server_->display);
}

bool LiveCompositor::dispatchUntil(const std::function<bool()>& condition, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The condition is checked before the clock: one that already holds succeeds without
    // dispatching, even with a zero timeout, and one that comes true in the last dispatch still
    // counts.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        dispatch(10);
    }
    return true;
}

bool LiveCompositor::dispatchQueued(int timeoutMs) {
    wl_event_loop* loop = wl_display_get_event_loop(server_->display);
    bool ran = false;
    // Idle sources run in the order they were added, so once this one has run, those queued before
    // it have run too.
    wl_event_source* last = wl_event_loop_add_idle(loop, [](void* data) { *static_cast<bool*>(data) = true; }, &ran);
    if (!last) return false;
    // An idle source goes by itself once it has run.
    if (!dispatchUntil([&] { return ran; }, timeoutMs)) {
        // The source points at ran on this stack frame, so after a timeout it must be removed
        // before the function returns.
        wl_event_source_remove(last);
        return false;
    }
    return true;
}

bool LiveCompositor::dispatchFrame(int timeoutMs) {
    std::vector<std::unique_ptr<FrameWatch>> watches;
    for (const auto& output : server_->outputs) {
        if (!output->wlrOutput || !output->wlrOutput->enabled) continue;
        watches.push_back(std::make_unique<FrameWatch>(output->wlrOutput));
        // Asks for a frame even if nothing on the output has changed; an idle output might
        // otherwise not produce one.
        wlr_output_schedule_frame(output->wlrOutput);
    }
    return dispatchUntil([&] { return std::ranges::all_of(watches, &FrameWatch::done); }, timeoutMs);
}

// Unlike dispatchFrame(), this requests nothing and waits for a frame that something else causes.
// With no enabled output there is nothing to watch, and it succeeds at once.
bool LiveCompositor::nextFrame(int timeoutMs) {
    std::vector<std::unique_ptr<FrameWatch>> watches;
    for (const auto& output : server_->outputs)
        if (output->wlrOutput && output->wlrOutput->enabled)
            watches.push_back(std::make_unique<FrameWatch>(output->wlrOutput));
    return dispatchUntil([&] { return std::ranges::all_of(watches, &FrameWatch::done); }, timeoutMs);
}

// Waits on the server's own loop until a timer of ms has fired. ms must be above zero, because
// zero disarms a Wayland timer. timeoutMs is a margin on top: 200 with a margin of 1000 gives up
// after about 1200 ms.
bool LiveCompositor::dispatchPast(int ms, int timeoutMs) {
    wl_event_loop* loop = wl_display_get_event_loop(server_->display);
    bool fired = false;
    wl_event_source* timer = wl_event_loop_add_timer(
        loop,
        [](void* data) {
            *static_cast<bool*>(data) = true;
            return 0;
        },
        &fired);
    if (!timer) return false;
    wl_event_source_timer_update(timer, ms);
    const bool passed = dispatchUntil([&] { return fired; }, ms + timeoutMs);
    // Removed on both outcomes, since the timer holds the address of the local fired.
    wl_event_source_remove(timer);
    return passed;
}

// Queued work runs first, as it may be what starts an arrangement. The timeout applies to each
// step separately, so the whole call can take about twice timeoutMs.
bool LiveCompositor::settle(const Workspace& workspace, int timeoutMs) {
    return dispatchQueued(timeoutMs) && dispatchUntil([&] { return arrangedAndStill(workspace); }, timeoutMs);
}

bool LiveCompositor::settle(const View& view, int timeoutMs) {
    // A view without a workspace has no layout to wait for, so only its configure counts.
    if (view.workspace && !settle(*view.workspace, timeoutMs)) return false;
    return dispatchUntil([&] { return !view.configureOutstanding(); }, timeoutMs);
}

bool LiveCompositor::eventsSent(int timeoutMs) {
    return dispatchQueued(timeoutMs) && dispatchUntil([this] { return server_->ipc->queuedBytes() == 0; }, timeoutMs);
}

// Sends a fresh configure and waits until the client has committed a state that acknowledges it,
// which shows that it has handled the events sent before. False if the surface is not initialized,
// the client goes away or time runs out.
bool LiveCompositor::roundTrip(const View& view, int timeoutMs) {
    if (!view.toplevel || !view.toplevel->base->initialized) return false;
    wlr_xdg_surface* surface = view.toplevel->base;
    const uint32_t serial = wlr_xdg_surface_schedule_configure(surface);
    // A client that goes meanwhile takes its window with it.
    SurfaceWatch watch(surface);
    // gone() comes first because the surface must not be read once destroyed. The signed
    // difference survives the serial wrapping round: with serial 4294967295 and a current serial
    // of 1 it is 2, which counts as reached, while 4 against 5 gives -1 and keeps waiting.
    return dispatchUntil(
               [&] { return watch.gone() || static_cast<int32_t>(surface->current.configure_serial - serial) >= 0; },
               timeoutMs) &&
           !watch.gone();
}

bool LiveCompositor::drawn(const View& view, int timeoutMs) {
    return settle(view, timeoutMs) && dispatchUntil([&] { return drawnAsAsked(view); }, timeoutMs);
}

bool LiveCompositor::caughtUp(const View& view, int timeoutMs) {
    // The order matters: the client's answer can change the layout, the layout then has to settle,
    // and only a frame after that shows the result.
    return roundTrip(view, timeoutMs) && settle(view, timeoutMs) && dispatchFrame(timeoutMs);
}

bool drawnAsAsked(const View& view) {
    if (!view.toplevel || view.configureOutstanding()) return false;
    const auto [width, height] = view.scheduledSize();
    const wlr_box geometry = view.geometryBox();
    // A scheduled 0 leaves that dimension to the client, so any value passes: 800x0 accepts a
    // geometry of 800x613 but not 790x613.
    return (width == 0 || geometry.width == width) && (height == 0 || geometry.height == height);
}

bool arrangedAndStill(const Workspace& workspace) {
    if (workspace.arrangePending || workspace.switching || workspace.layoutMotionActive()) return false;
    // The area is compared only on an active workspace; an inactive one may hold an older arranged
    // area and still count as still.
    if (workspace.active) {
        const wlr_box area = workspace.usableArea();
        if (!wlr_box_equal(&area, &workspace.arrangedArea)) return false;
    }
    return std::ranges::none_of(workspace.views, [](const View* view) {
        return view && view->mapped && (view->hasActiveAnimations() || view->sizePresentationActive());
    });
}

bool LiveCompositor::startedProgramsEnded() const {
    return std::ranges::all_of(ownChildrenWithStates(), [this](const std::pair<pid_t, char>& child) {
        // A zombie has ended and merely awaits its wait call, so it counts as ended. Programs from
        // spawn() are exempt, since the test itself decides how long they run.
        return child.second == 'Z' || std::ranges::find(clients_, child.first) != clients_.end();
    });
}

bool LiveCompositor::settlePrograms(int timeoutMs) {
    return dispatchQueued(timeoutMs) && dispatchUntil([this] { return startedProgramsEnded(); }, timeoutMs);
}

pid_t LiveCompositor::spawn(const std::vector<std::string>& argv, const std::string& outputPath) {
    const pid_t pid = launch(argv, outputPath);
    clients_.push_back(pid);
    return pid;
}

std::optional<int> LiveCompositor::exitStatus(pid_t pid) {
    std::optional<int> status = reaped(pid);
    // Once reaped, the pid can be given to another process, so it must leave the list before the
    // destructor signals what is in it.
    if (status) std::erase(clients_, pid);
    return status;
}

void LiveCompositor::kill(pid_t pid) {
    ::kill(-pid, SIGKILL);
    // Blocks without running the event loop, which works because SIGKILL needs no cooperation from
    // the client.
    waitpid(pid, nullptr, 0);
    std::erase(clients_, pid);
}

// The program may need answers from the compositor in this very process, so the wait dispatches
// events; a plain blocking wait would leave both stuck. The pid is not put in clients_, so a
// program that overruns is killed and reaped here, with status 137.
ProcessResult LiveCompositor::run(const std::vector<std::string>& argv, int timeoutMs) {
    const std::string outputPath = dir_.file("client-output");
    const pid_t pid = launch(argv, outputPath);
    std::optional<int> status;
    dispatchUntil([&] { return (status = reaped(pid)).has_value(); }, timeoutMs);
    ProcessResult result;
    if (!status) {
        ::kill(-pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        result.status = 128 + SIGKILL;
    } else {
        result.status = *status;
    }
    result.out = readFile(outputPath);
    return result;
}

void LiveCompositor::stop(pid_t pid) {
    ::kill(-pid, SIGTERM);
    // The loop keeps turning so that the client can finish its exchange with the compositor while
    // it shuts down.
    dispatchUntil([&] { return reaped(pid).has_value(); }, 20000);
    std::erase(clients_, pid);
}

std::vector<View*> LiveCompositor::mappedViews() const {
    std::vector<View*> mapped;
    for (const auto& entry : server_->views->entries())
        if (entry->mapped) mapped.push_back(entry.get());
    return mapped;
}

View* LiveCompositor::focusedView() const { return seatFocusedWindow(*server_); }

View* LiveCompositor::mappedView(const std::string& appId) const {
    // appId() can be null, so it is checked before the comparison. With several matches the first
    // in registry order wins.
    for (View* view : mappedViews())
        if (view->appId() && view->appId() == appId) return view;
    return nullptr;
}

View* LiveCompositor::openFocused(const std::vector<std::string>& argv, pid_t* pid) {
    const size_t before = mappedViews().size();
    const pid_t started = spawn(argv);
    // Handed out before the waits, so the caller has the pid even when the result is null.
    if (pid) *pid = started;
    // Expects exactly one more mapped window than before, so other windows must not open or close
    // meanwhile.
    if (!dispatchUntil([&] { return mappedViews().size() == before + 1; })) return nullptr;
    View* view = mappedViews().front();
    if (!dispatchUntil([&] { return focusedView() == view; })) return nullptr;
    return view;
}

ProcessResult LiveCompositor::msg(const std::vector<std::string>& words) {
    // The binary becomes $0 and the words become "$@", so the shell does not split or expand them:
    // "a b" stays one argument. exec makes the exit status that of the binary, and 2>&1 brings
    // error messages into the captured output.
    std::vector<std::string> argv{"sh", "-c", "exec \"$0\" msg \"$@\" 2>&1", BRIVELWC_BIN};
    argv.insert(argv.end(), words.begin(), words.end());
    return run(argv);
}

nlohmann::json LiveCompositor::query(const std::string& command) {
    const ProcessResult result = run({BRIVELWC_BIN, command, "--json"});
    // With exceptions off, output that is not valid JSON gives a discarded value instead of a
    // throw; is_discarded() tells them apart.
    return nlohmann::json::parse(result.out, nullptr, false);
}

// Runs a new query on each call, so the entry is current. A window that is not listed gives an
// empty object.
nlohmann::json LiveCompositor::windowEntry(const View* view) {
    for (const nlohmann::json& entry : query("windows"))
        if (entry["id"] == view->foreignId()) return entry;
    return nlohmann::json::object();
}

} // namespace halvoren::test
