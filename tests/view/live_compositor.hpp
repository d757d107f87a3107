#pragma once
// The server in the test process on the headless backend, with real client
// programs started against it while the test runs its event loop.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include <nlohmann/json_fwd.hpp>

#include "json_text.hpp"
#include "process.hpp"

namespace halvoren {
class Server;
class View;
class Workspace;
enum class LayoutMode : uint32_t;
} // namespace halvoren

namespace halvoren::test {

class LiveCompositor {
public:
    // `prepare` may change the live configuration before the server is made.
    explicit LiveCompositor(const std::function<void()>& prepare = {});
    ~LiveCompositor();
    LiveCompositor(const LiveCompositor&) = delete;
    LiveCompositor& operator=(const LiveCompositor&) = delete;

    Server& server() { return *server_; }
    // Tears the server down while the started clients still run (the
    // destructor ends them afterwards).
    void destroyServer();
    const TempDir& dir() const { return dir_; }

    // Declares the workspaces of the first output, by number or by name, and
    // the layout of some of them by index, and has the output take them up
    // as after a reload: declared, they stay as they are while empty. The
    // headless outputs are numbered on, so the rule names the one made.
    struct WorkspaceLayout {
        int32_t index;
        LayoutMode mode;
    };
    void declareWorkspaces(uint64_t count, const std::vector<WorkspaceLayout>& layouts = {});
    void declareWorkspaces(const std::vector<std::string>& names);

    // Runs the event loop for about `ms` milliseconds.
    void dispatch(int ms);
    // Runs the event loop until the condition holds; false after the deadline.
    bool dispatchUntil(const std::function<bool()>& condition, int timeoutMs = 30000);
    // Runs the event loop until the work queued on it so far has run: the
    // idle sources that coalesce deferred work (the control socket's events,
    // restorations) run in the order they were added. False after the deadline.
    bool dispatchQueued(int timeoutMs = 30000);
    // Runs the event loop until every enabled output has run one more frame:
    // the arrangements marked so far are made and the animations ticked.
    // False after the deadline.
    bool dispatchFrame(int timeoutMs = 30000);
    // Runs the event loop until every enabled output has run its next frame
    // without asking for one: a frame the server scheduled itself. False
    // when none came by the deadline.
    bool nextFrame(int timeoutMs = 30000);
    // Runs the event loop until a timer armed now for `ms` milliseconds has
    // fired. The loop runs the timers that fall due in the order they do, so
    // a timer of the compositor's armed before this for less has run by
    // then: for a timeout nothing else marks. False after the deadline.
    bool dispatchPast(int ms, int timeoutMs = 30000);
    // Runs the event loop until the work queued so far has run and the
    // workspace is arranged and still (arrangedAndStill); false after the
    // deadline.
    bool settle(const Workspace& workspace, int timeoutMs = 30000);
    // The same for the window's workspace (when it has one), and until the
    // window's client has committed the last configure it was sent: where
    // the window is and the size it is drawn at.
    bool settle(const View& view, int timeoutMs = 30000);
    // Runs the event loop until the work queued so far has run (the control
    // socket's coalesced events among it) and the control socket has sent
    // all it accepted to send; false after the deadline.
    bool eventsSent(int timeoutMs = 30000);
    // Sends the window's client a configure of the state it has and runs the
    // loop until the client has committed it: whatever was sent to the
    // client before has reached it and been handled. False after the
    // deadline, and for a window that is no xdg toplevel.
    bool roundTrip(const View& view, int timeoutMs = 30000);
    // Settles the window and runs the event loop until it is drawnAsAsked;
    // false after the deadline (and for a client that keeps a size of its
    // own).
    bool drawn(const View& view, int timeoutMs = 30000);
    // A round trip with the window's client, then the window settled and one
    // more frame of every output: what the client asked before is handled,
    // what it was sent has reached it, and the work both queued has run, so
    // that a check can tell what did not happen. False after the deadline,
    // and for a window that is no xdg toplevel.
    bool caughtUp(const View& view, int timeoutMs = 30000);

    // Starts a client program (found on PATH) that keeps running; with an
    // output path its standard output goes to that file.
    pid_t spawn(const std::vector<std::string>& argv, const std::string& outputPath = {});
    // The exit status of a started client once it has ended (128 + signal
    // when killed); nothing while it runs.
    std::optional<int> exitStatus(pid_t pid);
    // Whether every program the compositor started itself (a spawn action,
    // autostart, a scratchpad's command) has ended: none of the children of
    // this process but the started clients runs.
    bool startedProgramsEnded() const;
    // Runs the event loop until the work queued so far has run and every
    // program the compositor started has ended; false after the deadline.
    bool settlePrograms(int timeoutMs = 30000);
    // Kills a started client at once and waits for it.
    void kill(pid_t pid);
    // Runs a client program to its end while the loop runs; the exit status
    // (128 + signal when killed) and what it wrote to standard output.
    ProcessResult run(const std::vector<std::string>& argv, int timeoutMs = 30000);
    // Ends a started client and waits for it, running the loop.
    void stop(pid_t pid);

    // The mapped windows, most recently focused first.
    std::vector<View*> mappedViews() const;
    View* focusedView() const;
    // The mapped window with this app_id, or null.
    View* mappedView(const std::string& appId) const;

    // Starts a client and waits until it maps one more window and that
    // window takes focus; null after the deadline. `pid` gets the client.
    View* openFocused(const std::vector<std::string>& argv, pid_t* pid = nullptr);

    // `brivelwc msg WORDS...` against this server; the reply's error text
    // arrives on standard error and is folded into `out`.
    ProcessResult msg(const std::vector<std::string>& words);
    // The reply of `brivelwc COMMAND --json`, discarded when it does not parse.
    nlohmann::json query(const std::string& command);
    // The entry of `windows --json` for a window; an empty object when it
    // is not listed.
    nlohmann::json windowEntry(const View* view);
    // Replaces the live configuration with `text` and applies it as a
    // reload does; the error text when it does not load, else empty.
    std::string reloadWith(const std::string& text);

private:
    TempDir dir_{"brivel-windows"};
    Server* server_ = nullptr;
    std::vector<pid_t> clients_;
};

// Whether a workspace stands as arranged and nothing of it moves: no
// arrangement pending, the shown workspace arranged in the area it has now,
// no switch sliding it, no layout motion and no window of it animating.
bool arrangedAndStill(const Workspace& workspace);

// Whether the client of an xdg toplevel has committed the last configure it
// was sent and draws at the size that configure asked (a side it left to the
// client, 0, at any).
bool drawnAsAsked(const View& view);

// Whether a program is on PATH.
bool haveProgram(const std::string& name);

// Headless outputs are numbered across the process, so a configuration that
// names the output a compositor will have asks which number comes next: the
// number the next headless output gets, read off a throwaway backend, and
// the name of the output of a number ("HEADLESS-3").
int nextHeadlessNumber();
std::string headlessName(int number);

// For a `prepare` step: loads a configuration file as the live one, with the
// animations kept off that the file's defaults would turn on.
void loadConfigWithoutAnimations(const std::string& file);

} // namespace halvoren::test
