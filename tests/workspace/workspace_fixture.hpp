#pragma once
// Real terminals on the headless compositor, driven through `brivelwc msg`
// and checked through `windows --json` and `workspaces --json`.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "live_compositor.hpp"

namespace halvoren {
class Output;
} // namespace halvoren

namespace halvoren::test {

class WorkspaceFixture : public ::testing::Test {
protected:
    // Skips without foot; `prepare` may change the configuration first.
    void start(const std::function<void()>& prepare = {});
    // Starts with the scrolling layout and an output rule that gives the
    // first output these workspaces.
    void startWithWorkspaces(const std::vector<std::string>& names);

    // Opens a terminal and waits until it is mapped and focused.
    View* open();
    // Closes a terminal opened by `open` and waits until it is gone.
    void close(View* view);

    // The reply's error text folded into `out`.
    ProcessResult msg(const std::vector<std::string>& words);
    // An action that must succeed.
    void act(const std::vector<std::string>& words);
    // The error text of an action that must fail.
    std::string failure(const std::vector<std::string>& words);

    nlohmann::json query(const std::string& command);
    // The workspaces entry of `windows --json` for a window, and the
    // `workspaces --json` entry it names.
    nlohmann::json windowEntry(const View* view);
    nlohmann::json workspaceOf(const View* view);
    // The workspaces of one output, in order.
    std::vector<nlohmann::json> workspacesOn(const std::string& output);
    // The name of the active workspace of an output.
    std::string activeOn(const std::string& output);
    std::string focusedId();
    // The name of the output the compositor started with.
    std::string firstOutput();

    // Outputs by name; plugging makes a virtual output and waits for it,
    // unplugging destroys one and waits until it is gone.
    Output* output(const std::string& name);
    void plug(const std::string& name, const std::string& mode = "800x600");
    void unplug(const std::string& name);
    // The output under the pointer is the current one.
    void pointTo(const std::string& name);
    std::string outputOf(const View* view);

    std::unique_ptr<LiveCompositor> compositor;
    std::vector<std::pair<View*, pid_t>> terminals;
};

} // namespace halvoren::test
