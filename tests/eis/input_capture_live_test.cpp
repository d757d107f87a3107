// Input capture end to end: a client on the capture protocol, allowed at
// the prompt, puts a barrier on the screen's left edge; the mouse crossing
// it hands pointer and keyboard input to the client's libei receiver, and
// the client's release gives them back.

#include <csignal>
#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <linux/input-event-codes.h>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_output_layout.h>
}

#include "capture_fixture.hpp"
#include "eis/input_capture.hpp"
#include "input/cursor.hpp"
#include "server/server.hpp"
#include "touch_tablet_devices.hpp"
#include "ui/quit_confirm.hpp"

namespace halvoren {
namespace {

using InputCaptureLive = test::CaptureLive;

TEST_F(InputCaptureLive, CrossingTheBarrierCapturesUntilRelease) {
    ASSERT_NO_FATAL_FAILURE(activate());
    EXPECT_DOUBLE_EQ(cursorX(), 0.0) << "held at the crossing";
    Cursor& cursor = *compositor->server().cursor;
    EXPECT_TRUE(cursor.cursorHidden) << "the captured pointer shows no image";

    // The pointer's motion reaches the receiver, not the screen.
    mouse->move(25, 0);
    EXPECT_TRUE(waitFor("motion 25 0")) << test::readFile(report);
    EXPECT_DOUBLE_EQ(cursorX(), 0.0);
    EXPECT_TRUE(cursor.cursorHidden);

    // So do the keys; the client releases on the first one.
    keyboard->tap(KEY_A);
    EXPECT_TRUE(waitFor("key 30 1")) << test::readFile(report);
    EXPECT_TRUE(waitFor("released")) << test::readFile(report);
    EXPECT_FALSE(capture().active());
    EXPECT_DOUBLE_EQ(cursorX(), 640.0) << "warped to the zone's centre";
    EXPECT_FALSE(cursor.cursorHidden);

    // Afterwards the pointer moves the cursor again.
    mouse->move(30, 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return cursorX() == 670.0; })) << cursorX();
}

TEST_F(InputCaptureLive, AnAbsolutePointerSendsItsMovesAsDifferences) {
    ASSERT_NO_FATAL_FAILURE(activate());
    test::TestTouchpad absolute(compositor->server(), "absolute pointer");
    wlr_box layout{};
    wlr_output_layout_get_box(compositor->server().outputLayout, nullptr, &layout);
    ASSERT_EQ(layout.width, 1280);
    // Its first point only marks where it stands; the next goes out as the
    // difference, and the cursor stays where capture holds it.
    absolute.moveTo(0.5, 0.5);
    absolute.moveTo(0.5 + 32.0 / layout.width, 0.5);
    EXPECT_TRUE(waitFor("motion 32 0")) << test::readFile(report);
    EXPECT_FALSE(reported("motion 640 0")) << test::readFile(report);
    EXPECT_DOUBLE_EQ(cursorX(), 0.0);
    EXPECT_TRUE(compositor->server().inputCapture->active());
}

// An absolute device's last point belongs to the capture it was made in:
// the next capture starts afresh instead of sending the distance since.
TEST_F(InputCaptureLive, AnAbsolutePointerStartsAfreshInEveryCapture) {
    ASSERT_NO_FATAL_FAILURE(activate());
    test::TestTouchpad absolute(server(), "absolute pointer");
    constexpr double kPixel = 1.0 / 1280;
    absolute.moveTo(0.5, 0.5);
    absolute.moveTo(0.5 + 32 * kPixel, 0.5);
    ASSERT_TRUE(waitFor("motion 32 0")) << test::readFile(report);
    keyboard->tap(KEY_A);
    ASSERT_TRUE(waitFor("released")) << test::readFile(report);

    cross();
    ASSERT_TRUE(waitFor("activated 2 1")) << test::readFile(report);
    absolute.moveTo(0.5 + 232 * kPixel, 0.5);
    absolute.moveTo(0.5 + 242 * kPixel, 0.5);
    EXPECT_TRUE(waitFor("motion 10 0")) << test::readFile(report);
    EXPECT_FALSE(reported("motion 200 0")) << "a point from the first capture: " << test::readFile(report);
}

TEST_F(InputCaptureLive, TouchEndsTheCapture) {
    ASSERT_NO_FATAL_FAILURE(activate());
    test::TestTouch touch(compositor->server(), "touch screen");
    touch.down(0, 0.5, 0.5);
    touch.up(0);
    EXPECT_FALSE(compositor->server().inputCapture->active());
    EXPECT_TRUE(waitFor("deactivated")) << test::readFile(report);
    EXPECT_TRUE(waitFor("disabled")) << test::readFile(report);
    const double before = cursorX();
    mouse->move(30, 0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return cursorX() == before + 30.0; })) << cursorX();
}

// R at the prompt remembers the grant until revoked: it is listed, the
// client gets its restore token, and revoking it ends the running session.
TEST_F(InputCaptureLive, RevokingARememberedGrantClosesItsSession) {
    const pid_t client = compositor->spawn({CAPTURE_CLIENT, "Remote desk", "2"}, report);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return promptAsks(); }));
    EXPECT_EQ(compositor->server().quitConfirm->approvalMode(), 2u);
    keyboard->tap(KEY_R);
    ASSERT_TRUE(waitFor("started 0")) << test::readFile(report);
    EXPECT_NE(test::readFile(report).find("grant 2 "), std::string::npos);

    const test::ProcessResult listing = compositor->run({BRIVELWC_BIN, "input-capture-permissions", "--json"});
    const nlohmann::json grants = nlohmann::json::parse(listing.out, nullptr, false);
    ASSERT_TRUE(grants.is_array() && grants.size() == 1u) << listing.out;
    EXPECT_EQ(grants[0]["application"], "Remote desk");
    EXPECT_EQ(grants[0]["persist_mode"], 2);

    const std::string id = grants[0]["id"];
    EXPECT_EQ(compositor->run({BRIVELWC_BIN, "input-capture-revoke", id}).status, 0);
    EXPECT_TRUE(waitFor("closed")) << test::readFile(report);
    std::optional<int> status;
    EXPECT_TRUE(compositor->dispatchUntil([&] { return (status = compositor->exitStatus(client)).has_value(); }));
    EXPECT_EQ(status, 3);
}

// A session that asked for nothing to be remembered cannot be remembered.
TEST_F(InputCaptureLive, RememberingAOnceSessionRefusesIt) {
    compositor->spawn({CAPTURE_CLIENT, "Remote desk"}, report);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return promptAsks(); }));
    keyboard->tap(KEY_R);
    EXPECT_TRUE(waitFor("started 1")) << test::readFile(report);
    EXPECT_TRUE(compositor->server().inputCapture->permissions().empty());
}

TEST_F(InputCaptureLive, ARefusedSessionNeverCaptures) {
    compositor->spawn({CAPTURE_CLIENT, "Intruder"}, report);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return promptAsks(); }));
    keyboard->tap(KEY_ESC);
    ASSERT_TRUE(waitFor("started 1")) << test::readFile(report);
    cross();
    EXPECT_TRUE(compositor->dispatchUntil([&] { return cursorX() == 0.0; }));
    EXPECT_FALSE(compositor->server().inputCapture->active());
    EXPECT_FALSE(reported("enabled 0"));
}

// A session the user has not answered yet, and one the user refused, are
// not running: a change of the zones tells them nothing, and their disable
// and release are refused. An output made under them changes the zones;
// the answers to disable and release come after any event of that change.
TEST_F(InputCaptureLive, ASessionNotApprovedHearsOfNoZonesAndIsRefusedDisableAndRelease) {
    struct Case {
        const char* name;
        bool refuse; // the user refuses; otherwise the question stays open
    };
    const Case cases[] = {{"pending", false}, {"refused", true}};
    int outputs = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        report = compositor->dir().file(std::string("capture-") + c.name);
        client = compositor->spawn({CAPTURE_CLIENT, "Remote desk"}, report);
        ASSERT_TRUE(compositor->dispatchUntil([&] { return promptAsks(); }));
        if (c.refuse) {
            keyboard->tap(KEY_ESC);
            ASSERT_TRUE(waitFor("started 1")) << test::readFile(report);
        }
        std::string error;
        const std::string name =
            server().createHeadlessOutput("SIDE-" + std::to_string(++outputs), OutputMode{800, 600, 0}, error);
        ASSERT_FALSE(name.empty()) << error;
        // The new output's frame and its queued work have run; the answers to
        // SIGUSR2 come behind anything they told the client.
        ASSERT_TRUE(compositor->dispatchFrame() && compositor->dispatchQueued());
        ::kill(client, SIGUSR2);
        ASSERT_TRUE(waitFor("disable 2")) << test::readFile(report);
        ASSERT_TRUE(waitFor("release 2")) << test::readFile(report);
        const std::string text = test::readFile(report);
        EXPECT_EQ(text.find("zones_changed"), std::string::npos) << text;
        EXPECT_FALSE(capture().active());
        ::kill(client, SIGTERM);
        if (!c.refuse) {
            EXPECT_TRUE(compositor->dispatchUntil([&] { return !promptAsks(); }));
        }
    }
}

} // namespace
} // namespace halvoren
