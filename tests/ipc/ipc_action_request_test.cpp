/*
 * Checks the translation between key-binding actions and the JSON requests of the control channel,
 * in both directions. Action texts are parsed to a Keybind, written as a request and compared with
 * exact JSON, or read back and compared with the original binding. Hand-written requests then
 * probe the reader's limits, with the full error text expected for each refusal. The last test
 * passes requests through the command handler to a recording host, to see which actions run and
 * what the reply says.
 */
#include <gtest/gtest.h>

#include <string>

#include "ipc/ipc_action_request.hpp"
#include "ipc/ipc_handlers.hpp"
#include "ipc/ipc_json.hpp"
#include "keybinds/action_catalogue.hpp"
#include "keybinds/action_string.hpp"

using namespace halvoren;
using nlohmann::json;

namespace {

// A text that does not parse is recorded as a failure, but the test goes on with whatever the
// binding then holds, so later mismatches for the same text may only be a consequence.
Keybind parsed(std::string_view text) {
    Keybind binding{};
    EXPECT_TRUE(parseAction(text, binding)) << text;
    return binding;
}

// Takes the route of a client: action text to Keybind, to JSON, to the string that would be sent.
std::string written(std::string_view text) { return ipcDump(actionRequest(parsed(text))); }

// Returns the reader's reason for rejecting a request. If the request is accepted after all, the
// expectation here fails and names it.
std::string refusal(const std::string& request) {
    std::string error;
    auto binding = actionFromRequest(ipcParse(request), error);
    EXPECT_FALSE(binding) << request;
    return error;
}

TEST(ActionRequest, WriterOutput) {
    // The expected strings have no spaces and list their members alphabetically, the order in
    // which nlohmann::json keeps object keys by default. Options that were not given are left out
    // instead of being written as null. A workspace position is written as a number (`3`) and a
    // name as a string (`"web"`), while a window id stays a string even when it consists of
    // digits.
    const std::pair<const char*, const char*> cases[] = {
        {"window-move-to top_left 10 20",
         R"({"action":"window-move-to","anchor":"top_left","cmd":"action","x":10,"y":20})"},
        {"workspace-set-layout toggle scrolling dwindle",
         R"({"action":"workspace-set-layout","cmd":"action","cycle":["scrolling","dwindle"],"layout":"toggle"})"},
        {"workspace-set-layout toggle", R"({"action":"workspace-set-layout","cmd":"action","layout":"toggle"})"},
        {"window-modify-primary-extent 0.1", R"({"action":"window-modify-primary-extent","cmd":"action","delta":0.1})"},
        {"window-set-primary-extent 0.5", R"({"action":"window-set-primary-extent","cmd":"action","fraction":0.5})"},
        {"session-quit", R"({"action":"session-quit","cmd":"action"})"},
        {"session-quit skip-confirmation", R"({"action":"session-quit","cmd":"action","skip_confirmation":true})"},
        {"workspace-switch 3 --output DP-1",
         R"({"action":"workspace-switch","cmd":"action","output":"DP-1","workspace":3})"},
        {"workspace-switch web", R"({"action":"workspace-switch","cmd":"action","workspace":"web"})"},
        {"workspace-move-to-output DP-2",
         R"({"action":"workspace-move-to-output","cmd":"action","destination":"DP-2"})"},
        {"effect-window-cycle calm --window 3",
         R"({"action":"effect-window-cycle","cmd":"action","pool":"calm","window":"3"})"},
        {"effect-screen-set crt --output DP-1",
         R"({"action":"effect-screen-set","cmd":"action","effect":"crt","output":"DP-1"})"},
        {"effect-cursor-cycle", R"({"action":"effect-cursor-cycle","cmd":"action"})"},
        {"window-close", R"({"action":"window-close","cmd":"action"})"},
        {"column-set-display tabbed", R"({"action":"column-set-display","cmd":"action","display":"tabbed"})"},
        {"window-set-region top_left", R"({"action":"window-set-region","cmd":"action","region":"top_left"})"},
        {"spawn foot --server", R"({"action":"spawn","cmd":"action","command":"foot --server"})"},
    };
    for (auto [text, request] : cases) EXPECT_EQ(written(text), request) << text;
    // A default binding has no action to name, so only the command member remains.
    EXPECT_EQ(ipcDump(actionRequest(Keybind{})), R"({"cmd":"action"})");
}

// What the client writes reads back as the same action and argument.
TEST(ActionRequest, EveryWrittenRequestReadsBack) {
    // Covers the argument forms beyond those of the writer test: negative and explicitly signed
    // numbers, quoted spawn arguments, a destination together with an output, and toggles with and
    // without a list of layouts.
    const char* texts[] = {
        "spawn foot -e 'sh -c x'",
        "submap resize",
        "window-set-secondary-extent 2",
        "workspace-switch 64",
        "column-move-to-workspace dev --output HDMI-A-1",
        "workspace-move-to-output DP-2 3 --output DP-1",
        "workspace-move-to-output DP-2 web",
        "output-toggle DP-1",
        "dpms-off",
        "scratchpad-toggle term",
        "window-focus 7f3a",
        "window-kill",
        "window-modify-width-left -0.25",
        "workspace-set-layout master",
        "workspace-set-layout toggle master stacking dwindle",
        "window-set-region bottom_right",
        "column-set-display normal",
        "column-focus-tab -1",
        "session-quit",
        "effect-border-set glow --window 9",
        "effect-border-cycle",
        "effect-screen-cycle moods --output DP-1",
        "effect-cursor-set trail",
        "output-sdr-white 203 --output DP-1",
        "window-move-to center -5 7 --window 2",
        "window-move-by -10 +20",
        "window-toggle-floating",
    };
    for (const char* text : texts) {
        Keybind binding = parsed(text);
        std::string error;
        // Goes through the dumped text and the parser instead of handing over the JSON value
        // directly, so number formatting and string escaping are part of the check.
        auto back = actionFromRequest(ipcParse(ipcDump(actionRequest(binding))), error);
        // Has to be fatal, because the next line dereferences the optional.
        ASSERT_TRUE(back) << text << ": " << error;
        EXPECT_EQ(*back, binding) << text;
    }
}

TEST(ActionRequest, ReaderRefusals) {
    // Apart from a missing or unknown action, each message starts with `invalid arguments for` and
    // the action's name. Several cases sit just outside a limit: 65 and 0 for positions 1 to 64,
    // and 4294967296, which is 2 to the power of 32, for the tab index. `2.0` is refused as an
    // index because the parser stores it as a floating-point number. An empty `cycle` is still
    // refused without `toggle`, so its presence counts and not its length.
    const std::pair<std::string, std::string> cases[] = {
        {R"({"cmd":"action"})", "missing \"action\""},
        {R"({"cmd":"action","action":5})", "missing \"action\""},
        {R"({"cmd":"action","action":"nope"})", "unknown action: nope"},
        {R"({"cmd":"action","action":"window-close","x":1})",
         "invalid arguments for window-close: unknown field \"x\""},
        {R"({"cmd":"action","action":"window-focus","window":""})",
         "invalid arguments for window-focus: \"window\" must be a non-empty string"},
        {R"({"cmd":"action","action":"window-focus"})", "invalid arguments for window-focus: missing \"window\""},
        {R"({"cmd":"action","action":"window-close","window":""})",
         "invalid arguments for window-close: \"window\" must be a non-empty string"},
        {R"({"cmd":"action","action":"column-focus-tab","index":2.0})",
         "invalid arguments for column-focus-tab: \"index\" must be an integer"},
        {R"({"cmd":"action","action":"column-focus-tab","index":4294967296})",
         "invalid arguments for column-focus-tab: \"index\" is out of range"},
        {R"({"cmd":"action","action":"column-focus-tab","index":0})",
         "invalid arguments for column-focus-tab: \"index\" must not be 0"},
        {R"({"cmd":"action","action":"workspace-switch","workspace":65})",
         "invalid arguments for workspace-switch: \"workspace\" position must be 1 to 64"},
        {R"({"cmd":"action","action":"workspace-switch","workspace":0})",
         "invalid arguments for workspace-switch: \"workspace\" position must be 1 to 64"},
        {R"({"cmd":"action","action":"workspace-switch","workspace":1.5})",
         "invalid arguments for workspace-switch: \"workspace\" must be a position number or a non-empty name"},
        {R"({"cmd":"action","action":"workspace-move-to-output","destination":"DP-1","output":"DP-2"})",
         "invalid arguments for workspace-move-to-output: missing \"workspace\""},
        {R"({"cmd":"action","action":"window-set-primary-extent","fraction":4.5})",
         "invalid arguments for window-set-primary-extent: \"fraction\" must be 0.1 to 4"},
        {R"({"cmd":"action","action":"window-set-primary-extent","fraction":"1"})",
         "invalid arguments for window-set-primary-extent: \"fraction\" must be a number"},
        {R"({"cmd":"action","action":"window-modify-primary-extent","delta":0})",
         "invalid arguments for window-modify-primary-extent: \"delta\" must be non-zero and within -0.9 to 0.9"},
        {R"({"cmd":"action","action":"workspace-set-layout","layout":"toggle","cycle":["master"]})",
         "invalid arguments for workspace-set-layout: \"cycle\" must list two or more distinct layouts"},
        {R"({"cmd":"action","action":"workspace-set-layout","layout":"toggle","cycle":["master","master"]})",
         "invalid arguments for workspace-set-layout: \"cycle\" must list two or more distinct layouts"},
        {R"({"cmd":"action","action":"workspace-set-layout","layout":"master","cycle":[]})",
         "invalid arguments for workspace-set-layout: \"cycle\" needs \"layout\": \"toggle\""},
        {R"({"cmd":"action","action":"workspace-set-layout","layout":"grid"})",
         "invalid arguments for workspace-set-layout: unknown layout \"grid\""},
        {R"({"cmd":"action","action":"session-quit","skip_confirmation":null})",
         "invalid arguments for session-quit: \"skip_confirmation\" must be a boolean"},
        {R"({"cmd":"action","action":"effect-window-cycle","pool":"off"})",
         "invalid arguments for effect-window-cycle: \"pool\" cannot be off"},
        {R"({"cmd":"action","action":"submap","submap":"disable"})",
         "invalid arguments for submap: \"submap\" may not contain ']' or be 'disable'"},
        {R"({"cmd":"action","action":"submap","submap":"a]"})",
         "invalid arguments for submap: \"submap\" may not contain ']' or be 'disable'"},
        {R"({"cmd":"action","action":"window-move-to","anchor":"middle","x":1,"y":2})",
         "invalid arguments for window-move-to: unknown anchor \"middle\""},
        {R"({"cmd":"action","action":"window-set-region","region":"nowhere"})",
         "invalid arguments for window-set-region: unknown region \"nowhere\""},
        {R"({"cmd":"action","action":"column-set-display","display":"grid"})",
         "invalid arguments for column-set-display: \"display\" must be normal or tabbed"},
        {R"({"cmd":"action","action":"output-sdr-white","nits":50})",
         "invalid arguments for output-sdr-white: \"nits\" must be 80 to 1000"},
    };
    for (const auto& [request, error] : cases) EXPECT_EQ(refusal(request), error) << request;
}

TEST(ActionRequest, ReaderAcceptances) {
    // Records a failure if the request is refused and then returns a default binding, so no empty
    // optional is dereferenced. The requests below omit `cmd`, which the reader does not ask for.
    auto read = [](const std::string& request) {
        std::string error;
        auto binding = actionFromRequest(ipcParse(request), error);
        EXPECT_TRUE(binding) << request << ": " << error;
        return binding.value_or(Keybind{});
    };
    // Negative tab indexes are valid; the refusals above exclude 0.
    EXPECT_EQ(std::get<TabIndexArg>(read(R"({"action":"column-focus-tab","index":-1})").argument).index, -1);
    // 64 is the highest position that is accepted.
    auto ws = std::get<WorkspaceArg>(read(R"({"action":"workspace-switch","workspace":64})").argument);
    EXPECT_EQ(std::get<WorkspaceIndex>(ws.workspace).index, 64u);
    // The JSON type decides, not the content: the string `"2"` is a workspace name, while the
    // number 2 would be a position.
    ws = std::get<WorkspaceArg>(read(R"({"action":"workspace-switch","workspace":"2"})").argument);
    EXPECT_EQ(std::get<WorkspaceName>(ws.workspace).name, "2");
    // Both ends of the range 0.1 to 4 belong to it. Only acceptance is checked, inside `read`.
    for (const char* fraction : {"4", "0.1"})
        read(std::string(R"({"action":"window-set-primary-extent","fraction":)") + fraction + "}");
    // Leaving the member out means the same as sending false.
    for (auto [member, skip] :
         {std::pair{"", false}, {R"(,"skip_confirmation":false)", false}, {R"(,"skip_confirmation":true)", true}})
        EXPECT_EQ(std::get<QuitArg>(read(std::string(R"({"action":"session-quit")") + member + "}").argument)
                      .skipConfirmation,
                  skip);
    // `pool` and `window` may be missing from these actions, whereas `window-focus` is refused
    // without its window.
    read(R"({"action":"effect-window-cycle"})");
    read(R"({"action":"window-close"})");
    // Everything but the action and its argument is the default binding.
    Keybind binding = read(R"({"action":"window-focus-left"})");
    // Compares the complete binding, so a reader that set some other field would fail here.
    EXPECT_EQ(binding, (Keybind{.action = KeybindAction::WindowFocusLeft}));
    binding = read(R"({"action":"window-close","window":"w1"})");
    EXPECT_EQ(binding, (Keybind{.action = KeybindAction::WindowClose, .argument = WindowIdArg{"w1"}}));
}

// Stands in for the compositor: it notes each binding it is asked to run and answers with the
// preset `refusal`. While that is empty, the action counts as successful.
struct RecordingHost : IpcHost {
    std::string refusal;
    std::vector<Keybind> ran;
    wl_event_loop* eventLoop() override { return nullptr; }
    std::optional<json> eventData(size_t) override { return std::nullopt; }
    void executeAction(const Keybind& binding, std::string& error) override {
        // Recorded before the answer is set, so an action that the host turns down still counts as
        // run.
        ran.push_back(binding);
        error = refusal;
    }
};

TEST(ActionRequest, ReplyCarriesTheActionsReason) {
    RecordingHost host;
    // An empty error from the host becomes a reply with `ok` and a null value.
    EXPECT_EQ(ipcDump(IpcCommands::action(host, {{"cmd", "action"}, {"action", "window-close"}})), R"({"ok":null})");
    host.refusal = "no focused window";
    EXPECT_EQ(ipcDump(IpcCommands::action(host, {{"cmd", "action"}, {"action", "window-close"}})),
              R"({"err":"no focused window"})");
    // The extra field is rejected by the reader before the host is asked. The reply therefore
    // carries the reader's reason, although the host is still set to answer `no focused window`.
    EXPECT_EQ(ipcDump(IpcCommands::action(host, {{"cmd", "action"}, {"action", "window-close"}, {"x", 1}})),
              R"({"err":"invalid arguments for window-close: unknown field \"x\""})");
    // Three requests were made: the first two reached the host, including the one it turned down,
    // and the third did not.
    EXPECT_EQ(host.ran.size(), 2u) << "a refused request runs nothing";
}

} // namespace
