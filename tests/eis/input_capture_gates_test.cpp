// When input capture may begin and what ends it: a crossing that something
// else holds the pointer or keyboard for does not activate, virtual pointers
// never feed a capture, keys stay with the side that saw them pressed,
// focus waits for the capture to end, and a terminal switch, a lock or a
// question on the prompt suspend a running capture.

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include "server/scene.hpp"

extern "C" {
#include <wlr/backend/session.h>
#include <wlr/types/wlr_keyboard.h>
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_output_layout.h>
#include <wlr/types/wlr_seat.h>
}

#include "app/listener.hpp"
#include "config/config_store.hpp"
#include "capture_fixture.hpp"
#include "input/input_method_relay.hpp"
#include "input/keyboard.hpp"
#include "input/seat.hpp"
#include "output/output.hpp"
#include "overview/overview.hpp"
#include "view/view.hpp"

namespace halvoren {
namespace {

class CaptureGates : public test::CaptureLive {
protected:
    // A window that logs its keyboard events to `path`, once it has the
    // keyboard focus.
    bool openKeyLog(const std::string& path) {
        compositor->spawn({KEYBOARD_CLIENT, "log"}, path);
        return compositor->dispatchUntil([&] { return count(path, "enter") > 0; });
    }
    size_t zoneChanges() const {
        std::istringstream in(test::readFile(report));
        size_t found = 0;
        for (std::string line; std::getline(in, line);) found += line.starts_with("zones_changed ");
        return found;
    }
    // A binding of the main modifier and a key, added to the live bindings.
    static void bind(uint32_t keysym, KeybindAction action, ActionArgument argument = {}) {
        Keybind& binding = configStore().config.keybinds.emplace_back();
        binding.usesMod = true;
        binding.keysym = keysym;
        binding.action = action;
        binding.argument = std::move(argument);
    }
    // The capture client ends the capture when A is pressed.
    void releaseWithA() {
        keyboard->tap(KEY_A);
        ASSERT_TRUE(waitFor("released")) << test::readFile(report);
        ASSERT_FALSE(capture().active());
    }
};

// A seat session the server follows, as the DRM backend would give it.
class FakeSeatSession {
public:
    explicit FakeSeatSession(Server& server) : server_(server) {
        wl_signal_init(&session_.events.active);
        session_.active = true;
        server.session = &session_;
        server.sessionActiveListener_.notify = Server::onSessionActive;
        wl_signal_add(&session_.events.active, &server.sessionActiveListener_);
    }
    ~FakeSeatSession() {
        removeListener(server_.sessionActiveListener_);
        server_.session = nullptr;
    }
    void setActive(bool active) {
        session_.active = active;
        wl_signal_emit_mutable(&session_.events.active, nullptr);
    }

private:
    Server& server_;
    wlr_session session_{};
};

TEST_F(CaptureGates, ACrossingActivatesOnlyWhenNothingElseHoldsThePointer) {
    ASSERT_NO_FATAL_FAILURE(arm());
    ASSERT_TRUE(openKeyLog(compositor->dir().file("keys")));
    View* window = compositor->focusedView();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return window->geometryBox().width > 0; }));
    ASSERT_EQ(server().modKey(), uint32_t(WLR_MODIFIER_LOGO));
    Cursor& cursor = *server().cursor;

    struct Case {
        const char* what;
        std::function<void()> hold;
        std::function<void()> letGo;
    };
    const Case cases[] = {
        {"a window drag",
         [&] {
             const wlr_box box = window->targetBox();
             cursor.warpTo(box.x + 40, box.y + box.height / 2);
             keyboard->key(KEY_LEFTMETA, true);
             mouse->button(BTN_LEFT, true);
             ASSERT_FALSE(cursor.isPassthrough()) << "the window moves with the pointer";
         },
         [&] {
             mouse->button(BTN_LEFT, false);
             keyboard->key(KEY_LEFTMETA, false);
         }},
        {"a held button",
         [&] {
             cursor.warpTo(40, 300);
             mouse->button(BTN_LEFT, true);
         },
         [&] { mouse->button(BTN_LEFT, false); }},
        {"the open overview",
         [&] {
             ASSERT_EQ(compositor->msg({"overview-open"}).status, 0);
             ASSERT_TRUE(compositor->dispatchUntil([&] { return server().overview->isOpen(); }));
             cursor.warpTo(40, 300);
         },
         [&] {
             ASSERT_EQ(compositor->msg({"overview-close"}).status, 0);
             ASSERT_TRUE(compositor->dispatchUntil([&] { return !server().overview->isOpen(); }));
         }},
        {"the quit question",
         [&] {
             ASSERT_EQ(compositor->msg({"session-quit"}).status, 0);
             ASSERT_TRUE(server().quitConfirmShown());
             cursor.warpTo(40, 300);
         },
         [&] {
             keyboard->tap(KEY_ESC);
             ASSERT_FALSE(server().quitConfirmShown());
         }},
        {"the cheatsheet",
         [&] {
             ASSERT_EQ(compositor->msg({"cheatsheet-open"}).status, 0);
             ASSERT_TRUE(server().cheatsheetVisible());
             cursor.warpTo(40, 300);
         },
         [&] { ASSERT_EQ(compositor->msg({"cheatsheet-close"}).status, 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(c.hold());
        crossLeftEdge();
        ASSERT_TRUE(compositor->dispatchQueued());
        EXPECT_FALSE(capture().active());
        EXPECT_EQ(cursorX(), 0.0) << "the pointer stops at the edge";
        ASSERT_NO_FATAL_FAILURE(c.letGo());
    }
    ASSERT_TRUE(answered(true)) << test::readFile(report);
    EXPECT_FALSE(reported("activated 1 1")) << test::readFile(report);

    // With nothing held the same crossing captures.
    cross();
    EXPECT_TRUE(waitFor("activated 1 1")) << test::readFile(report);
    EXPECT_TRUE(capture().active());
}

// wlrctl is a virtual pointer: it moves the cursor across the barrier
// without a capture, and moves nothing while one runs.
TEST_F(CaptureGates, AVirtualPointerNeverReachesTheCapture) {
    if (!test::haveProgram("wlrctl")) GTEST_SKIP() << "wlrctl is not installed";
    ASSERT_NO_FATAL_FAILURE(arm());
    server().cursor->warpTo(40, 300);
    EXPECT_EQ(compositor->run({"wlrctl", "pointer", "move", "-100", "0"}).status, 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return cursorX() == 0.0; })) << cursorX();
    EXPECT_FALSE(capture().active());

    cross();
    ASSERT_TRUE(waitFor("activated 1 1")) << test::readFile(report);
    EXPECT_EQ(compositor->run({"wlrctl", "pointer", "move", "25", "0"}).status, 0);
    EXPECT_EQ(compositor->run({"wlrctl", "pointer", "click"}).status, 0);
    mouse->move(7, 0);
    EXPECT_TRUE(waitFor("motion 7 0")) << test::readFile(report);
    EXPECT_FALSE(reported("motion 25 0")) << test::readFile(report);
    EXPECT_EQ(count("activated 1 1"), 1u);
    EXPECT_DOUBLE_EQ(cursorX(), 0.0);
    EXPECT_TRUE(capture().active());
}

// A key held as the capture begins is released into the capture; one
// pressed into the capture and released after it ends reaches no window.
TEST_F(CaptureGates, KeysStayWithTheSideThatSawThemPressed) {
    ASSERT_NO_FATAL_FAILURE(arm());
    const std::string log = compositor->dir().file("keys");
    ASSERT_TRUE(openKeyLog(log));
    keyboard->key(KEY_B, true);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return count(log, "key 48 1") == 1; })) << test::readFile(log);

    cross();
    ASSERT_TRUE(waitFor("activated 1 1")) << test::readFile(report);
    EXPECT_TRUE(waitFor("key 48 1")) << "the held key goes on in the capture: " << test::readFile(report);
    keyboard->key(KEY_B, false);
    EXPECT_TRUE(waitFor("key 48 0")) << test::readFile(report);

    // A goes down in the capture, which ends on it; it comes up afterwards.
    keyboard->key(KEY_A, true);
    ASSERT_TRUE(waitFor("released")) << test::readFile(report);
    ASSERT_FALSE(capture().active());
    keyboard->key(KEY_A, false);
    keyboard->tap(KEY_C);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return count(log, "key 46 0") == 1; })) << test::readFile(log);

    EXPECT_EQ(test::readFile(log), "enter\nkey 48 1\nleave\nenter\nkey 46 1\nkey 46 0\n")
        << "no stray press or release of B or A";
}

// Ctrl+Alt+Escape ends the capture from the user's side; the Escape reaches
// neither the capture nor, when it comes up, the window.
TEST_F(CaptureGates, CtrlAltEscapeEndsTheCapture) {
    ASSERT_NO_FATAL_FAILURE(arm());
    const std::string log = compositor->dir().file("keys");
    ASSERT_TRUE(openKeyLog(log));
    cross();
    ASSERT_TRUE(waitFor("activated 1 1")) << test::readFile(report);
    keyboard->key(KEY_LEFTCTRL, true);
    keyboard->key(KEY_LEFTALT, true);
    keyboard->key(KEY_ESC, true);
    EXPECT_FALSE(capture().active());
    EXPECT_TRUE(waitFor("deactivated")) << test::readFile(report);
    EXPECT_TRUE(waitFor("disabled")) << test::readFile(report);
    keyboard->key(KEY_ESC, false);
    keyboard->key(KEY_LEFTALT, false);
    keyboard->key(KEY_LEFTCTRL, false);
    keyboard->tap(KEY_C);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return count(log, "key 46 0") == 1; })) << test::readFile(log);
    EXPECT_FALSE(reported("key 1 1")) << test::readFile(report);
    EXPECT_EQ(count(log, "key 1 0") + count(log, "key 1 1"), 0u) << test::readFile(log);
}

// An input method that grabs the keyboard hears the keys it was sent go up
// when the capture takes the keyboard; the capture has them from there.
TEST_F(CaptureGates, AnInputMethodHearsHeldKeysGoUpWhenTheCaptureBegins) {
    ASSERT_NO_FATAL_FAILURE(arm());
    const std::string grab = compositor->dir().file("grab");
    compositor->spawn({KEYBOARD_CLIENT, "grab"}, grab);
    ASSERT_TRUE(compositor->dispatchUntil(
        [&] { return server().inputMethodRelay->grabForKeyboard(&keyboard->keyboard) != nullptr; }));
    keyboard->key(KEY_B, true);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return count(grab, "grab key 48") == 1; })) << test::readFile(grab);

    cross();
    ASSERT_TRUE(waitFor("activated 1 1")) << test::readFile(report);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return count(grab, "grab release 48") == 1; })) << test::readFile(grab);
    EXPECT_TRUE(waitFor("key 48 1")) << test::readFile(report);
    keyboard->key(KEY_B, false);
    EXPECT_TRUE(waitFor("key 48 0")) << test::readFile(report);
    EXPECT_EQ(count(grab, "grab release 48"), 1u) << test::readFile(grab);
}

// A bound key held as the capture begins stops repeating its action.
TEST_F(CaptureGates, ABoundKeyStopsRepeatingWhenTheCaptureBegins) {
    ASSERT_NO_FATAL_FAILURE(arm());
    bind(XKB_KEY_r, KeybindAction::Spawn, SpawnArg{"true"});
    Keyboard* user = nullptr;
    for (const auto& entry : server().keyboards)
        if (entry->wlrKeyboard == &keyboard->keyboard) user = entry.get();
    ASSERT_NE(user, nullptr);
    keyboard->key(KEY_LEFTMETA, true);
    keyboard->key(KEY_R, true);
    ASSERT_TRUE(user->repeatArmed) << "Mod+r repeats while held";

    cross();
    ASSERT_TRUE(waitFor("activated 1 1")) << test::readFile(report);
    EXPECT_FALSE(user->repeatArmed);
    EXPECT_TRUE(waitFor("key 125 1")) << "the held modifier goes on in the capture";
    EXPECT_FALSE(reported("key 19 1")) << "a key a binding took stays out of it";
    keyboard->key(KEY_R, false);
    keyboard->key(KEY_LEFTMETA, false);
}

// Keys of programs that type (wtype) neither reach a capture of the
// keyboard nor run bindings while it lasts.
TEST_F(CaptureGates, AVirtualKeyboardTypesNothingIntoACapture) {
    if (!test::haveProgram("wtype")) GTEST_SKIP() << "wtype is not installed";
    bind(XKB_KEY_o, KeybindAction::OverviewToggle);
    ASSERT_NO_FATAL_FAILURE(activate());
    // x first: a fresh virtual keyboard may lose its first key.
    EXPECT_EQ(compositor->run({"wtype", "x", "-M", "logo", "-k", "o", "-m", "logo"}).status, 0);
    keyboard->tap(KEY_C);
    ASSERT_TRUE(waitFor("key 46 0")) << test::readFile(report);
    EXPECT_FALSE(reported("key 45 1")) << test::readFile(report);
    EXPECT_FALSE(reported("key 24 1")) << test::readFile(report);
    EXPECT_FALSE(server().overview->isOpen()) << "Mod+o ran during the capture";

    // Once it ends the same keys open the overview.
    ASSERT_NO_FATAL_FAILURE(releaseWithA());
    for (int attempt = 0; attempt < 5 && !server().overview->isOpen(); ++attempt) {
        EXPECT_EQ(compositor->run({"wtype", "x", "-M", "logo", "-k", "o", "-m", "logo"}).status, 0);
        compositor->dispatchUntil([&] { return server().overview->isOpen(); }, 3000);
    }
    EXPECT_TRUE(server().overview->isOpen());
}

// While the capture holds the keyboard, a window that opens and takes the
// focus gets the keyboard only when the capture ends.
TEST_F(CaptureGates, KeyboardFocusWaitsForTheCaptureToEnd) {
    ASSERT_NO_FATAL_FAILURE(arm());
    const std::string first = compositor->dir().file("first");
    ASSERT_TRUE(openKeyLog(first));
    cross();
    ASSERT_TRUE(waitFor("activated 1 1")) << test::readFile(report);
    EXPECT_EQ(server().seatFocusedSurface(), nullptr);

    const std::string second = compositor->dir().file("second");
    const std::vector<View*> before = compositor->mappedViews();
    compositor->spawn({KEYBOARD_CLIENT, "log"}, second);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->mappedViews().size() > before.size(); }));
    View* opened = nullptr;
    for (View* view : compositor->mappedViews())
        if (std::ranges::find(before, view) == before.end()) opened = view;
    // The new window's client has read all it was sent, a keyboard enter
    // with the rest.
    ASSERT_TRUE(opened && compositor->roundTrip(*opened));
    EXPECT_EQ(server().seatFocusedSurface(), nullptr);
    EXPECT_EQ(count(second, "enter"), 0u) << test::readFile(second);

    ASSERT_NO_FATAL_FAILURE(releaseWithA());
    EXPECT_TRUE(compositor->dispatchUntil([&] { return count(second, "enter") == 1; })) << test::readFile(second);
}

// Switching to another terminal suspends a running capture and refuses a
// question that waits on the prompt; back on this terminal the client may
// arm again.
TEST_F(CaptureGates, ATerminalSwitchSuspendsTheCapture) {
    FakeSeatSession session(server());
    ASSERT_NO_FATAL_FAILURE(activate());
    session.setActive(false);
    EXPECT_FALSE(capture().active());
    EXPECT_TRUE(waitFor("deactivated")) << test::readFile(report);
    EXPECT_TRUE(waitFor("disabled")) << test::readFile(report);
    session.setActive(true);

    const std::string asking = compositor->dir().file("asking");
    compositor->spawn({CAPTURE_CLIENT, "Second desk"}, asking);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return promptAsks(); })) << test::readFile(asking);
    session.setActive(false);
    EXPECT_FALSE(server().quitConfirmShown());
    EXPECT_TRUE(compositor->dispatchUntil([&] { return count(asking, "started 1") == 1; })) << test::readFile(asking);
    session.setActive(true);

    ::kill(client, SIGUSR1);
    ASSERT_TRUE(waitFor("enabled 0", 2)) << test::readFile(report);
    cross();
    EXPECT_TRUE(waitFor("activated 2 1")) << test::readFile(report);
}

// A screen locker suspends a running capture; once the session is
// unlocked the client can capture again.
TEST_F(CaptureGates, ALockSuspendsTheCapture) {
    if (!test::haveProgram("swaylock")) GTEST_SKIP() << "swaylock is not installed";
    ASSERT_NO_FATAL_FAILURE(activate());
    const pid_t locker = compositor->spawn({"swaylock", "-c", "ff0000"});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server().locked; }));
    EXPECT_FALSE(capture().active());
    EXPECT_TRUE(waitFor("deactivated")) << test::readFile(report);
    EXPECT_TRUE(waitFor("disabled")) << test::readFile(report);

    // swaylock wants a password; another locker takes over and unlocks.
    compositor->kill(locker);
    EXPECT_EQ(compositor->run({LOCK_CLIENT, "00ff00", "200"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !server().locked; }));
    ::kill(client, SIGUSR1);
    ASSERT_TRUE(waitFor("enabled 0", 2)) << test::readFile(report);
    cross();
    EXPECT_TRUE(waitFor("activated 2 1")) << test::readFile(report);
}

// The screencast question needs the keyboard: it ends a capture that holds
// it, and the user's Enter answers it.
TEST_F(CaptureGates, TheScreencastQuestionSuspendsTheCapture) {
    ASSERT_NO_FATAL_FAILURE(activate());
    // A portal's screencast runs; the user picks another output for it.
    server().setScreenCastActive(true);
    const std::string output = server().outputs.front()->wlrOutput->name;
    std::string error;
    ASSERT_TRUE(server().setScreenCastOutput(*server().outputs.front(), &error)) << error;
    EXPECT_TRUE(server().screenCastQuestionShown());
    EXPECT_FALSE(capture().active());
    EXPECT_TRUE(waitFor("deactivated")) << test::readFile(report);

    keyboard->tap(KEY_ENTER);
    EXPECT_FALSE(server().screenCastQuestionShown());
    EXPECT_EQ(server().screenCastTarget.kind, ScreenCastCommandKind::SetOutput);
    EXPECT_EQ(server().screenCastTarget.name, output);
}

// The zones follow the lit outputs, also when only an output's power
// changes; the layouts an output configuration passes through on its way
// give no zones of their own.
TEST_F(CaptureGates, ZonesFollowTheLitOutputsButNotAHalfAppliedConfiguration) {
    ASSERT_NO_FATAL_FAILURE(arm());
    std::string error;
    const std::string name = server().createHeadlessOutput("SIDE-1", OutputMode{800, 600, 0}, error);
    ASSERT_FALSE(name.empty()) << error;
    Output* side = server().outputFromName(name);
    ASSERT_NE(side, nullptr);
    auto changes = [&] { return zoneChanges(); };
    ASSERT_TRUE(compositor->dispatchUntil([&] { return changes() == 1; })) << test::readFile(report);

    side->setPowered(false);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return changes() == 2; }))
        << "a dark output is no zone: " << test::readFile(report);
    side->setPowered(true);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return changes() == 3; })) << test::readFile(report);

    server().outputConfigApplying = true;
    wlr_output_layout_add(server().outputLayout, side->wlrOutput, 3000, 0);
    ASSERT_TRUE(compositor->dispatchQueued());
    EXPECT_EQ(changes(), 3u) << test::readFile(report);
    server().outputConfigApplying = false;
    server().updateOutputManagerConfig();
    EXPECT_TRUE(compositor->dispatchUntil([&] { return changes() == 4; })) << test::readFile(report);
    ASSERT_TRUE(answered()) << test::readFile(report);
    EXPECT_EQ(changes(), 4u) << test::readFile(report);
}

} // namespace
} // namespace halvoren
