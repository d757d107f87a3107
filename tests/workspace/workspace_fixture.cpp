/*
 * Drives a live compositor for the workspace tests and reads its state back as JSON. A test first
 * calls one of the start methods, which create the compositor the other helpers use. Actions then
 * go through msg, with act expecting success and failure expecting an error. The state helpers
 * build on query and windowEntry and ask again on each call, so results are snapshots. Opened
 * terminals are kept with their process ids so that close can stop the right one.
 */
#include "workspace_fixture.hpp"

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "config/config_store.hpp"
#include "config/rule_records.hpp"
#include "input/cursor.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "workspace/workspace_group.hpp"

using json = nlohmann::json;

namespace halvoren::test {

void WorkspaceFixture::start(const std::function<void()>& prepare) {
    // The skip returns from this function only, so compositor stays null and a caller that goes on
    // must check it first.
    if (!haveProgram("foot")) GTEST_SKIP() << "foot is not installed";
    compositor = std::make_unique<LiveCompositor>(prepare);
}

void WorkspaceFixture::startWithWorkspaces(const std::vector<std::string>& names) {
    start([] { configStore().config.layout.mode = LayoutMode::Scrolling; });
    if (!compositor) return;
    compositor->declareWorkspaces(names);
}

View* WorkspaceFixture::open() {
    pid_t pid = 0;
    View* view = compositor->openFocused({"foot", "-o", "main.initial-window-size-pixels=600x400"}, &pid);
    if (view) terminals.emplace_back(view, pid);
    return view;
}

// A view that is not in terminals is ignored. The mapped count is taken before the stop, so with
// three windows mapped the wait ends at two.
void WorkspaceFixture::close(View* view) {
    for (auto it = terminals.begin(); it != terminals.end(); ++it) {
        if (it->first != view) continue;
        const size_t before = compositor->mappedViews().size();
        compositor->stop(it->second);
        terminals.erase(it);
        compositor->dispatchUntil([&] { return compositor->mappedViews().size() + 1 == before; });
        return;
    }
}

ProcessResult WorkspaceFixture::msg(const std::vector<std::string>& words) { return compositor->msg(words); }

// A failed expectation is not fatal: the test goes on after reporting the first word and the
// reply.
void WorkspaceFixture::act(const std::vector<std::string>& words) {
    const ProcessResult result = msg(words);
    EXPECT_EQ(result.status, 0) << words.front() << ": " << result.out;
}

// Trims the reply to its bare message, so "error: unknown workspace: nope" and a newline become
// "unknown workspace: nope".
std::string WorkspaceFixture::failure(const std::vector<std::string>& words) {
    const ProcessResult result = msg(words);
    EXPECT_NE(result.status, 0) << words.front() << " succeeded";
    std::string text = result.out;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    constexpr std::string_view kPrefix = "error: ";
    if (text.starts_with(kPrefix)) text.erase(0, kPrefix.size());
    return text;
}

json WorkspaceFixture::query(const std::string& command) { return compositor->query(command); }

json WorkspaceFixture::windowEntry(const View* view) { return compositor->windowEntry(view); }

// Joins the two listings by workspace id; a window without a workspace gives an empty object.
json WorkspaceFixture::workspaceOf(const View* view) {
    const json window = windowEntry(view);
    for (const json& entry : query("workspaces"))
        if (window.contains("workspace") && entry["id"] == window["workspace"]) return entry;
    return json::object();
}

std::vector<json> WorkspaceFixture::workspacesOn(const std::string& output) {
    std::vector<json> list;
    for (const json& entry : query("workspaces"))
        if (entry["output"] == output) list.push_back(entry);
    return list;
}

std::string WorkspaceFixture::activeOn(const std::string& output) {
    for (const json& entry : workspacesOn(output))
        if (entry["active"] == true) return entry["name"];
    return {};
}

// With no focused window object the answer is an empty string.
std::string WorkspaceFixture::focusedId() {
    const json window = query("focused-window");
    return window.is_object() ? window.value("id", "") : "";
}

} // namespace halvoren::test

namespace halvoren::test {

std::string WorkspaceFixture::firstOutput() { return compositor->server().outputs.front()->wlrOutput->name; }

Output* WorkspaceFixture::output(const std::string& name) {
    for (const auto& candidate : compositor->server().outputs)
        if (candidate->wlrOutput && name == candidate->wlrOutput->name) return candidate.get();
    return nullptr;
}

// The asserts return from this helper only; the calling test goes on after a failure.
void WorkspaceFixture::plug(const std::string& name, const std::string& mode) {
    const ProcessResult created = compositor->run({BRIVELWC_BIN, "output-create", name, mode});
    ASSERT_EQ(created.status, 0) << created.out;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return output(name) != nullptr; }));
}

void WorkspaceFixture::unplug(const std::string& name) {
    const ProcessResult destroyed = compositor->run({BRIVELWC_BIN, "output-destroy", name});
    ASSERT_EQ(destroyed.status, 0) << destroyed.out;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return output(name) == nullptr; }));
}

// The name must belong to a present output. A box at x 800 and 800 wide puts the pointer at x
// 1200.
void WorkspaceFixture::pointTo(const std::string& name) {
    const wlr_box box = output(name)->layoutBox();
    compositor->server().cursor->warpTo(box.x + box.width / 2.0, box.y + box.height / 2.0);
}

std::string WorkspaceFixture::outputOf(const View* view) { return windowEntry(view).value("output", ""); }

} // namespace halvoren::test
