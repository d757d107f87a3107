// Input capture end to end: a client on the capture protocol, allowed at
// the prompt, puts a barrier on the screen's left edge; a virtual pointer
// (wlrctl) crossing it hands pointer and keyboard input to the client's
// libei receiver, and the client's release gives them back.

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

#include "eis/input_capture.hpp"
#include "input/cursor.hpp"
#include "live_compositor.hpp"
#include "server/server.hpp"
#include "test_devices.hpp"
#include "touch_tablet_devices.hpp"
#include "ui/quit_confirm.hpp"

namespace halvoren {
namespace {

using test::LiveCompositor;

class InputCaptureLive : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::haveProgram("wlrctl")) GTEST_SKIP() << "wlrctl is not installed";
        compositor = std::make_unique<LiveCompositor>();
        keyboard = std::make_unique<test::TestKeyboard>(compositor->server(), "user keyboard");
        report = compositor->dir().file("capture");
    }

    void TearDown() override {
        keyboard.reset();
        compositor.reset();
    }

    bool reported(const std::string& line) const {
        return ("\n" + test::readFile(report)).find("\n" + line + "\n") != std::string::npos;
    }
    bool waitFor(const std::string& line) {
        return compositor->dispatchUntil([&] { return reported(line); });
    }
    bool promptAsks() const {
        const QuitConfirm* prompt = compositor->server().quitConfirm.get();
        return prompt && prompt->shown() && prompt->kind() == QuitConfirm::Kind::InputCapture;
    }
    double cursorX() { return compositor->server().cursor->wlrCursor->x; }
    void movePointer(int dx) {
        EXPECT_EQ(compositor->run({"wlrctl", "pointer", "move", std::to_string(dx), "0"}).status, 0);
    }

    void capture();

    std::unique_ptr<LiveCompositor> compositor;
    std::unique_ptr<test::TestKeyboard> keyboard;
    std::string report;
};

// Allowed at the prompt, armed, and activated by the pointer crossing the
// left edge.
void InputCaptureLive::capture() {
    compositor->spawn({CAPTURE_CLIENT, "Remote desk"}, report);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return promptAsks(); })) << test::readFile(report);
    EXPECT_NE(compositor->server().quitConfirm->markup().find("Remote desk"), std::string::npos);
    keyboard->tap(KEY_ENTER);
    ASSERT_TRUE(waitFor("started 0"));
    ASSERT_TRUE(waitFor("barriers 0")) << test::readFile(report);
    ASSERT_TRUE(waitFor("enabled 0")) << test::readFile(report);
    ASSERT_TRUE(waitFor("bound")) << test::readFile(report);
    compositor->server().cursor->warpTo(40, 300);
    movePointer(-100);
    ASSERT_TRUE(waitFor("activated 1 1")) << test::readFile(report);
    EXPECT_TRUE(compositor->server().inputCapture->active());
}

TEST_F(InputCaptureLive, CrossingTheBarrierCapturesUntilRelease) {
    ASSERT_NO_FATAL_FAILURE(capture());
    InputCapture& capture = *compositor->server().inputCapture;
    EXPECT_DOUBLE_EQ(cursorX(), 0.0) << "held at the crossing";
    Cursor& cursor = *compositor->server().cursor;
    EXPECT_TRUE(cursor.cursorHidden) << "the captured pointer shows no image";

    // The pointer's motion reaches the receiver, not the screen.
    movePointer(25);
    EXPECT_TRUE(waitFor("motion 25 0")) << test::readFile(report);
    EXPECT_DOUBLE_EQ(cursorX(), 0.0);
    EXPECT_TRUE(cursor.cursorHidden);

    // So do the keys; the client releases on the first one.
    keyboard->tap(KEY_A);
    EXPECT_TRUE(waitFor("key 30 1")) << test::readFile(report);
    EXPECT_TRUE(waitFor("released")) << test::readFile(report);
    EXPECT_FALSE(capture.active());
    EXPECT_DOUBLE_EQ(cursorX(), 640.0) << "warped to the zone's centre";
    EXPECT_FALSE(cursor.cursorHidden);

    // Afterwards the pointer moves the cursor again.
    movePointer(30);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return cursorX() == 670.0; })) << cursorX();
}

TEST_F(InputCaptureLive, AnAbsolutePointerSendsItsMovesAsDifferences) {
    ASSERT_NO_FATAL_FAILURE(capture());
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

TEST_F(InputCaptureLive, TouchEndsTheCapture) {
    ASSERT_NO_FATAL_FAILURE(capture());
    test::TestTouch touch(compositor->server(), "touch screen");
    touch.down(0, 0.5, 0.5);
    touch.up(0);
    EXPECT_FALSE(compositor->server().inputCapture->active());
    EXPECT_TRUE(waitFor("deactivated")) << test::readFile(report);
    EXPECT_TRUE(waitFor("disabled")) << test::readFile(report);
    const double before = cursorX();
    movePointer(30);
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
    compositor->server().cursor->warpTo(40, 300);
    movePointer(-100);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return cursorX() == 0.0; }));
    EXPECT_FALSE(compositor->server().inputCapture->active());
    EXPECT_FALSE(reported("enabled 0"));
}

} // namespace
} // namespace halvoren
