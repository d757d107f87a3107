// Clients that take the keyboard for themselves: a window holding a
// keyboard-shortcuts inhibitor (the in-tree keyboard client) with the toggle
// action and the window rule, and an in-tree input method composing text
// for foot and for a text field of the keyboard client, with its popup.

#include <gtest/gtest.h>

#include <linux/input-event-codes.h>
#include <format>
#include <sstream>

#include "live_compositor.hpp"
#include "test_devices.hpp"

extern "C" {
#include <wlr/types/wlr_keyboard.h>
#include <wlr/types/wlr_output_layout.h>
#include <wlr/types/wlr_xdg_shell.h>
#include <xkbcommon/xkbcommon-keysyms.h>
}

#include "config/config_store.hpp"
#include "input/input_method_relay.hpp"
#include "server/server.hpp"
#include "view/view.hpp"

using namespace halvoren;
using halvoren::test::LiveCompositor;
using halvoren::test::TestKeyboard;

namespace {

// Each test starts a compositor in its own process, adds a keyboard to it and runs helper clients
// that write what they receive to files. Keys go in through the test keyboard, and results come
// back as lines of those files, as the line count of the file the bound command appends to, or
// straight from the server's objects. Since everything runs asynchronously, the tests wait for a
// line or state with dispatchUntil before they check that something else did not happen.
bool contains(const std::string& path, const std::string& text) {
    return test::readFile(path).find(text) != std::string::npos;
}

// Compares whole lines, since a plain search for "active" would also succeed on "inactive".
bool hasLine(const std::string& path, const std::string& line) {
    std::istringstream in(test::readFile(path));
    for (std::string next; std::getline(in, next);)
        if (next == line) return true;
    return false;
}

// A last line without a newline counts too, and empty text gives 0.
size_t lineCount(const std::string& path) {
    std::istringstream in(test::readFile(path));
    size_t count = 0;
    for (std::string line; std::getline(in, line);) ++count;
    return count;
}

// Holds the compositor, its keyboard and the directory of the output files. A test calls start
// itself, so that it can change the configuration first.
class TextInput : public ::testing::Test {
protected:
    void start(const std::function<void(Config&)>& prepare = {}) {
        compositor = std::make_unique<LiveCompositor>([&] {
            Config& cfg = configStore().config;
            cfg.layout.mode = LayoutMode::Scrolling;
            cfg.input.keyboard.layout = "us";
            Keybind binding;
            binding.modifiers = WLR_MODIFIER_LOGO;
            binding.keysym = XKB_KEY_q;
            binding.action = KeybindAction::Spawn;
            // Appends one line per run, so the line count of the file is the number of times the
            // binding ran.
            binding.argument = SpawnArg{"echo ran >> " + dir.file("bound")};
            cfg.keybinds = {binding};
            // Runs last, so a test can override any of the settings above.
            if (prepare) prepare(cfg);
        });
        // Made after the compositor, as it announces itself through the running server's backend.
        keyboard = std::make_unique<TestKeyboard>(compositor->server(), "keyboard");
    }
    void TearDown() override {
        // The keyboard goes first, while the server that listens to it still exists.
        keyboard.reset();
        compositor.reset();
    }
    // Starts the keyboard client; its lines go to a file of the mode's name.
    std::string runClient(const std::vector<std::string>& args, pid_t* pid = nullptr) {
        // The counter runs over all modes, so two clients of one mode never share a file: "im"
        // followed by "text" gives im1 and text2.
        const std::string output = dir.file(args.front() + std::to_string(++clients_));
        std::vector<std::string> argv{KEYBOARD_CLIENT};
        argv.insert(argv.end(), args.begin(), args.end());
        const pid_t started = compositor->spawn(argv, output);
        if (pid) *pid = started;
        return output;
    }
    // Waits for exactly this many windows and then for the first in the list to have the focus.
    // Returns null when either wait fails, so callers assert on it.
    View* awaitWindow(size_t count) {
        if (!compositor->dispatchUntil([&] { return compositor->mappedViews().size() == count; })) return nullptr;
        View* view = compositor->mappedViews().front();
        if (!compositor->dispatchUntil([&] { return compositor->focusedView() == view; })) return nullptr;
        return view;
    }
    void chord() {
        // The modifier is held around the tap, so that it is in force when Q arrives.
        keyboard->key(KEY_LEFTMETA, true);
        keyboard->tap(KEY_Q);
        keyboard->key(KEY_LEFTMETA, false);
    }
    int msg(const std::string& action) { return compositor->run({BRIVELWC_BIN, "msg", action}).status; }
    // The runs of the bound chord, once every one started has ended.
    size_t boundRuns() {
        // Without this wait a count of 0 could just mean that the command has not written yet.
        EXPECT_TRUE(compositor->settlePrograms());
        return lineCount(dir.file("bound"));
    }

    // Declared before the compositor and so destroyed after it, as programs it started write their
    // files here.
    test::TempDir dir{"brivel-text-input"};
    std::unique_ptr<LiveCompositor> compositor;
    std::unique_ptr<TestKeyboard> keyboard;
    int clients_ = 0;
};

TEST_F(TextInput, AnInhibitingWindowGetsTheChordUntilTheUserTogglesIt) {
    start();
    const std::string out = runClient({"inhibit"});
    ASSERT_NE(awaitWindow(1), nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return hasLine(out, "active"); }));
    EXPECT_TRUE(compositor->server().keyboardShortcutsInhibited());
    chord();
    // Waiting for the key to arrive first gives the check for no binding run below its meaning.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return hasLine(out, "key q"); })) << test::readFile(out);
    EXPECT_EQ(boundRuns(), 0u);

    // Toggled off: the binding runs and the client's inhibitor is inactive.
    ASSERT_EQ(msg("shortcuts-inhibit-toggle"), 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return hasLine(out, "inactive"); }));
    chord();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return lineCount(dir.file("bound")) == 1; }));
    // Toggled on again, the client's inhibitor takes over once more.
    ASSERT_EQ(msg("shortcuts-inhibit-toggle"), 0);
    // Asks the server, because the file already holds an "active" line from the start of the test
    // and would prove nothing.
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->server().keyboardShortcutsInhibited(); }));
    // The inhibition comes from the client's own inhibitor again, not from one set by hand for
    // this surface.
    EXPECT_FALSE(compositor->server().manualShortcutsInhibit.enabled(compositor->server().seatFocusedSurface()));
}

TEST_F(TextInput, AWindowRuleForbidsTheInhibitorAndTheToggleInhibitsByHand) {
    start([](Config& cfg) {
        WindowRule rule;
        std::string error;
        ASSERT_TRUE(rule.appId.assign({"^inhibitor$"}, error)) << error;
        rule.allowShortcutsInhibit = false;
        cfg.windowRules = {rule};
    });
    const std::string out = runClient({"inhibit"});
    View* view = awaitWindow(1);
    ASSERT_NE(view, nullptr);
    // The client has read all it was sent, an activation with the rest.
    ASSERT_TRUE(compositor->roundTrip(*view));
    EXPECT_FALSE(hasLine(out, "active"));
    chord();
    // The binding running is the sign that the chord was handled by the compositor.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return lineCount(dir.file("bound")) == 1; }));
    EXPECT_FALSE(hasLine(out, "key q"));

    // With the client's inhibitor forbidden, the same action now turns inhibition on by hand.
    ASSERT_EQ(msg("shortcuts-inhibit-toggle"), 0);
    EXPECT_TRUE(compositor->server().keyboardShortcutsInhibited());
    chord();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return hasLine(out, "key q"); }));
    // Still the one run from before: the second chord went to the client.
    EXPECT_EQ(boundRuns(), 1u);
    // While the session is locked the toggle is refused.
    compositor->server().locked = true;
    EXPECT_NE(msg("shortcuts-inhibit-toggle"), 0);
    compositor->server().locked = false;
    // Also shows that the refused toggle changed nothing. Had it switched the inhibition off, this
    // one would switch it on again and the check below would fail.
    ASSERT_EQ(msg("shortcuts-inhibit-toggle"), 0);
    EXPECT_FALSE(compositor->server().keyboardShortcutsInhibited());
}

// A rule that comes to forbid the inhibitor as the window's state changes
// turns the inhibitor off at once, and back on when it no longer applies.
TEST_F(TextInput, ARuleThatComesToForbidTheInhibitorTurnsItOff) {
    start([](Config& cfg) {
        WindowRule rule;
        std::string error;
        ASSERT_TRUE(rule.appId.assign({"^inhibitor$"}, error)) << error;
        // Limits the rule to floating windows. The window opens as a tile, so its inhibitor is
        // active at first.
        rule.isFloating = true;
        rule.allowShortcutsInhibit = false;
        cfg.windowRules = {rule};
    });
    const std::string out = runClient({"inhibit"});
    View* view = awaitWindow(1);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return hasLine(out, "active"); })) << test::readFile(out);

    ASSERT_EQ(compositor->msg({"window-toggle-floating"}).status, 0);
    ASSERT_FALSE(view->tiled);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return hasLine(out, "inactive"); })) << test::readFile(out);
    chord();
    EXPECT_TRUE(compositor->dispatchUntil([&] { return lineCount(dir.file("bound")) == 1; }));

    ASSERT_EQ(compositor->msg({"window-toggle-floating"}).status, 0);
    ASSERT_TRUE(view->tiled);
    // The first "active" line stays in the file, so only a second one shows that the inhibitor
    // came back.
    EXPECT_TRUE(compositor->dispatchUntil([&] {
        std::istringstream in(test::readFile(out));
        size_t active = 0;
        for (std::string line; std::getline(in, line);) active += line == "active";
        return active == 2;
    })) << test::readFile(out);
    EXPECT_TRUE(compositor->server().keyboardShortcutsInhibited());
}

TEST_F(TextInput, TheToggleWithoutFocusFailsWithItsMessage) {
    start();
    // No window is open, so nothing has the focus. The shell joins the error stream to the output,
    // so the message is found whichever of the two it is written to.
    const test::ProcessResult result =
        compositor->run({"sh", "-c", std::string(BRIVELWC_BIN) + " msg shortcuts-inhibit-toggle 2>&1"});
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.out.find("keyboard shortcuts inhibition requires an unlocked focused surface"), std::string::npos)
        << result.out;
}

TEST_F(TextInput, AnInputMethodTypesIntoFoot) {
    if (!test::haveProgram("foot")) GTEST_SKIP() << "foot is not installed";
    start();
    const std::string typed = dir.file("typed");
    const std::string im = runClient({"im", "hello"});
    // The shell in foot reads one line and writes it to the file, which makes the typed text
    // visible to the test.
    compositor->spawn({"foot", "sh", "-c", "read l; echo \"$l\" > " + typed});
    View* foot = awaitWindow(1);
    ASSERT_NE(foot, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return hasLine(im, "activate"); })) << test::readFile(im);
    // A second input method is turned away.
    pid_t second = 0;
    const std::string refused = runClient({"im", "other"}, &second);
    // Once the client has exited, its output is complete and can be checked without another wait.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->exitStatus(second).has_value(); }));
    EXPECT_TRUE(hasLine(refused, "unavailable"));

    // The committed text is in foot's line once foot has read all it was
    // sent; Return ends it.
    ASSERT_TRUE(compositor->roundTrip(*foot));
    keyboard->tap(KEY_ENTER);
    // Waits for the newline, not just the file: the redirection creates it empty before echo
    // writes.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return contains(typed, "\n"); }));
    EXPECT_EQ(test::readFile(typed), "hello\n");
}

TEST_F(TextInput, AnInputMethodThatGrabsTheKeyboardGetsTheKeys) {
    start();
    const std::string grab = runClient({"grab"});
    // The grab must be in place before the key is pressed, or the key would go straight to the
    // window.
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        InputMethodRelay& relay = *compositor->server().inputMethodRelay;
        return relay.grabForKeyboard(&keyboard->keyboard) != nullptr;
    }));
    runClient({"text"});
    ASSERT_NE(awaitWindow(1), nullptr);
    keyboard->tap(KEY_A);
    // The client prints evdev codes: KEY_A is 30, and below KEY_B is 48 and KEY_Q is 16.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return hasLine(grab, "grab key 30"); })) << test::readFile(grab);
    // A bound chord still runs its binding instead of reaching the grab.
    chord();
    ASSERT_TRUE(compositor->dispatchUntil([&] { return lineCount(dir.file("bound")) == 1; }));
    // A key after the chord reaches the grab, behind anything the chord sent.
    keyboard->tap(KEY_B);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return hasLine(grab, "grab key 48"); })) << test::readFile(grab);
    // Only meaningful after the wait for B, which was sent later than the Q of the chord.
    EXPECT_FALSE(hasLine(grab, "grab key 16"));
}

TEST_F(TextInput, PreeditCommitAndThePopupBesideTheTextCursor) {
    start();
    pid_t imPid = 0;
    // The arguments are the text to commit, the preedit and the width and height of the popup.
    const std::string im = runClient({"im", "done", "abc", "40", "20"}, &imPid);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->server().inputMethodRelay->inputMethod; }));
    const std::string field = runClient({"text"});
    View* view = awaitWindow(1);
    ASSERT_NE(view, nullptr);
    // Text inputs are entered only while an input method runs.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return hasLine(field, "enter"); })) << test::readFile(field);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return hasLine(field, "commit done"); })) << test::readFile(field);
    // The cursor range 0 to 3 spans all three bytes of "abc".
    EXPECT_TRUE(hasLine(field, "preedit abc 0 3")) << test::readFile(field);

    // The popup hangs below the cursor rectangle (20, 30, 5, 10) of the
    // window and is told where the rectangle lies relative to it.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return contains(im, "rectangle"); })) << test::readFile(im);
    // The rectangle ends at y 30 + 10 = 40, where the popup starts, at the same x of 20. Seen from
    // the popup it therefore lies at (20 - 20, 30 - 40) = (0, -10), with its size of 5 by 10
    // unchanged.
    EXPECT_TRUE(hasLine(im, "rectangle 0 -10 5 10")) << test::readFile(im);
    InputMethodRelay& relay = *compositor->server().inputMethodRelay;
    ASSERT_EQ(relay.popups.size(), 1u);
    int viewX = 0, viewY = 0, popupX = 0, popupY = 0;
    wlr_xdg_surface* xdg = wlr_xdg_surface_try_from_wlr_surface(view->rootSurface());
    ASSERT_NE(xdg, nullptr);
    // Both positions are taken in layout coordinates, so they compare wherever the window was
    // placed.
    wlr_scene_node_coords(&static_cast<wlr_scene_tree*>(xdg->data)->node, &viewX, &viewY);
    wlr_scene_node_coords(&relay.popups.front()->sceneTree->node, &popupX, &popupY);
    EXPECT_EQ(popupX, viewX + 20);
    EXPECT_EQ(popupY, viewY + 40);

    // When the input method goes, the text field is left.
    compositor->kill(imPid);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return hasLine(field, "leave"); })) << test::readFile(field);
    EXPECT_EQ(compositor->server().inputMethodRelay->activeTextInput, nullptr);
}

TEST_F(TextInput, FocusMovingToAnotherTextFieldActivatesTheInputMethodAgain) {
    start();
    const std::string im = runClient({"im", "done"});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->server().inputMethodRelay->inputMethod; }));
    const std::string first = runClient({"text"});
    ASSERT_NE(awaitWindow(1), nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return hasLine(first, "commit done"); })) << test::readFile(first);
    const std::string second = runClient({"text"});
    // The second window has to be first in the list and hold the focus for this to succeed.
    ASSERT_NE(awaitWindow(2), nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return hasLine(second, "commit done"); })) << test::readFile(second);
    EXPECT_TRUE(hasLine(first, "leave"));
    // Compares the whole file, so a missing deactivate, a wrong order or a repeated activate fails
    // as well.
    EXPECT_EQ(test::readFile(im), "activate\ndeactivate\nactivate\n");
}

TEST_F(TextInput, APopupTooWideForTheOutputSlidesLeft) {
    start();
    wlr_box output{};
    wlr_output_layout_get_box(compositor->server().outputLayout, nullptr, &output);
    // Keeps the popup width computed below well above zero.
    ASSERT_GT(output.width, 100);
    // Leaves only 10 px to spare, while the cursor is 20 px into the window, so a popup starting
    // at the cursor would run past the right edge.
    const int width = output.width - 10;
    const std::string im = runClient({"im", "-", "-", std::to_string(width), "20"});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->server().inputMethodRelay->inputMethod; }));
    runClient({"text"});
    View* view = awaitWindow(1);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return contains(im, "rectangle"); })) << test::readFile(im);
    InputMethodRelay& relay = *compositor->server().inputMethodRelay;
    ASSERT_EQ(relay.popups.size(), 1u);
    int viewX = 0, viewY = 0, popupX = 0, popupY = 0;
    wlr_xdg_surface* xdg = wlr_xdg_surface_try_from_wlr_surface(view->rootSurface());
    wlr_scene_node_coords(&static_cast<wlr_scene_tree*>(xdg->data)->node, &viewX, &viewY);
    wlr_scene_node_coords(&relay.popups.front()->sceneTree->node, &popupX, &popupY);
    // Its right edge meets the output's; it stays below the cursor.
    EXPECT_EQ(popupX, output.x + output.width - width);
    EXPECT_EQ(popupY, viewY + 40);
    // The rectangle is told relative to where the popup ended up. With the window at x 0 and the
    // popup at 10, it lies at 0 + 20 - 10 = 10; the vertical offset stays -10, since the popup
    // slid only sideways.
    EXPECT_TRUE(hasLine(im, std::format("rectangle {} -10 5 10", viewX + 20 - popupX))) << test::readFile(im);
}

} // namespace
