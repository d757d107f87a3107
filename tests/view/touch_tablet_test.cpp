// Touch screens and drawing tablets the machine lacks, made in the test
// process: weston-simple-touch and weston-tablet get their events through
// the seat and the tablet protocol, a touch focuses the window it lands on,
// a pen over a surface without tablet support drives the pointer, and touch
// screens, tablets and pads find their outputs and partners.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>

#include <linux/input-event-codes.h>

#include "live_compositor.hpp"
#include "server/scene.hpp"
#include "tab_point.hpp"
#include "test_devices.hpp"
#include "touch_tablet_devices.hpp"

extern "C" {
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_output_layout.h>
#include <wlr/types/wlr_seat.h>
}

#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "input/seat.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "server/touch_tablet_devices.hpp"
#include "ui/tab_presenter.hpp"
#include "view/focus_manager.hpp"
#include "view/layer_surface.hpp"
#include "view/view.hpp"
#include "workspace/workspace.hpp"

using namespace halvoren;
using halvoren::test::LiveCompositor;
using halvoren::test::TestTablet;
using halvoren::test::TestTabletPad;
using halvoren::test::TestTouch;

namespace {

// Lines of a client's protocol log that carry an event of an interface.
size_t eventCount(const std::string& log, const std::string& interface, const std::string& event) {
    // A received event is logged like "wl_touch#21.down(...)", while a request the client sends
    // has "->" before it and is skipped. The "#", the dot and the bracket pin down whole names, so
    // "motion" does not match a longer event name that merely starts with it.
    std::istringstream in(log);
    size_t count = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find(interface + "#") != std::string::npos && line.find("." + event + "(") != std::string::npos &&
            line.find("->") == std::string::npos)
            ++count;
    return count;
}

// The fraction of the whole layout at which a layout point lies.
std::pair<double, double> layoutFraction(Server& server, double x, double y) {
    // Passing no output gives the box around all outputs. With a layout 1280 wide starting at 0, x
    // = 640 becomes 0.5. A device lands on the point again only while it is mapped to the whole
    // layout; one mapped to a single output would read the fraction against that output.
    wlr_box box{};
    wlr_output_layout_get_box(server.outputLayout, nullptr, &box);
    return {(x - box.x) / box.width, (y - box.y) / box.height};
}

// The centre of a window in layout coordinates.
std::pair<double, double> centreOf(const View& view) {
    // The position comes from the layout's target and the size from the window's geometry. Tests
    // that touch the result let the window settle first, so that it really stands there.
    const wlr_box box = view.geometryBox();
    return {view.layoutTargetX() + box.width / 2.0, view.layoutTargetY() + box.height / 2.0};
}

// Gives each test a compositor of its own in the scrolling layout. Devices are locals of the test
// bodies, so they are unplugged before the fixture lets go of the compositor.
class TouchAndTablets : public ::testing::Test {
protected:
    void SetUp() override {
        compositor = std::make_unique<LiveCompositor>([] {
            Config& cfg = configStore().config;
            cfg.layout.mode = LayoutMode::Scrolling;
        });
    }

    Server& server() { return compositor->server(); }

    // Starts a client with its protocol log in `log` and waits for its window.
    View* openLogged(const std::string& program, const std::string& appId, const std::string& log) {
        // The client's protocol trace goes to standard error, hence the redirection. With exec the
        // client takes the shell's place, so the spawned process is the client itself.
        compositor->spawn({"sh", "-c", "WAYLAND_DEBUG=client exec " + program + " 2>" + log});
        View* view = nullptr;
        // A window may have no app id or title yet; null becomes an empty string, which can be
        // searched.
        auto names = [](const char* text) { return std::string(text ? text : ""); };
        compositor->dispatchUntil([&] {
            // Matches part of the app id or of the title, since some demos are only recognisable
            // by their title. The loop does not stop at a match, so with several the last one
            // wins.
            for (View* candidate : compositor->mappedViews())
                if (names(candidate->appId()).find(appId) != std::string::npos ||
                    names(candidate->title()).find(appId) != std::string::npos)
                    view = candidate;
            return view != nullptr;
        });
        // On a timeout the mapped windows and the start of the log go into the failure, and null
        // is returned. ADD_FAILURE does not end the test, so callers have to check the result.
        if (!view) {
            for (View* candidate : compositor->mappedViews())
                ADD_FAILURE() << "mapped: " << names(candidate->appId()) << " / " << names(candidate->title());
            ADD_FAILURE() << test::readFile(log).substr(0, 3000);
        }
        return view;
    }

    // A window's client maps it before it asks for the seat's touch (it does
    // so once told of the seat's capabilities): touches are for it only once
    // the seat holds that touch object.
    bool waitForTouchObject(View& view) {
        // The window's own surface leads to its client connection, so another client's touch
        // object cannot satisfy the wait.
        wl_client* client = wl_resource_get_client(view.rootSurface()->resource);
        return compositor->dispatchUntil([&] {
            // Looked up anew on every pass: there is no seat client until the client has bound the
            // seat, and its touch list stays empty until it asks for a touch object.
            wlr_seat_client* seatClient = wlr_seat_client_for_wl_client(server().seat->wlrSeat, client);
            return seatClient && !wl_list_empty(&seatClient->touches);
        });
    }

    View* openFoot() { return compositor->openFocused({"foot", "-o", "main.initial-window-size-pixels=500x400"}); }

    // weston's tablet demo, once it has been told of the tablet.
    View* openTabletDemo(const std::string& log) {
        // The tablet must be plugged in before this is called, because the wait below blocks until
        // the client has logged it.
        View* view = openLogged("weston-tablet", "Tablet Demo", log);
        if (!view) return nullptr;
        if (!waitForLog(log, [](const std::string& text) { return text.find("tablet_added") != std::string::npos; })) {
            ADD_FAILURE() << test::readFile(log);
            return nullptr;
        }
        return compositor->settle(*view) ? view : nullptr;
    }

    // Reads the whole log again on every pass while the compositor keeps running, as the client
    // gets no further unless it is served. Conditions therefore look at totals since the client
    // started, not at what is new.
    bool waitForLog(const std::string& log, const std::function<bool(const std::string&)>& condition) {
        return compositor->dispatchUntil([&] { return condition(test::readFile(log)); });
    }

    // Declared before the compositor and so destroyed after it: the directory with the logs
    // outlasts the compositor that started the clients.
    test::TempDir dir{"brivel-touch"};
    std::unique_ptr<LiveCompositor> compositor;
};

// The second window takes the focus before the touch, so that only the touch can explain the focus
// coming back to the first.
TEST_F(TouchAndTablets, ATouchReachesTheClientUnderItAndFocusesItsWindow) {
    for (const char* program : {"weston-simple-touch", "foot"})
        if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
    TestTouch screen(server(), "test touchscreen");
    // Checked without dispatching: the constructor's announcement has already updated the seat.
    EXPECT_TRUE(server().seat->wlrSeat->capabilities & WL_SEAT_CAPABILITY_TOUCH);

    const std::string log = dir.file("simple-touch.log");
    View* touched = openLogged("weston-simple-touch", "simple-touch", log);
    ASSERT_TRUE(touched && waitForTouchObject(*touched));
    View* other = openFoot();
    ASSERT_TRUE(other && compositor->dispatchUntil([&] { return compositor->focusedView() == other; }));
    // Opening the second window can shift the first one, so its centre is taken only once it is
    // still.
    ASSERT_TRUE(compositor->settle(*touched));

    const auto [cx, cy] = centreOf(*touched);
    const auto [fx, fy] = layoutFraction(server(), cx, cy);
    screen.down(0, fx, fy);
    // Waits for the focus with the finger still down: it moves on the press, not on the release.
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == touched; }));
    screen.motion(0, fx + 0.01, fy + 0.01);
    screen.up(0);
    EXPECT_TRUE(waitForLog(log, [](const std::string& text) {
        // Down and up must arrive exactly once, which also rules out duplicates; motion may be
        // sent more often.
        return eventCount(text, "wl_touch", "down") == 1 && eventCount(text, "wl_touch", "motion") >= 1 &&
               eventCount(text, "wl_touch", "up") == 1;
    })) << test::readFile(log).substr(0, 4000);
    // The touch never moved the pointer.
    EXPECT_EQ(eventCount(test::readFile(log), "wl_pointer", "motion"), 0u);
}

// Cancelling applies to the client's whole touch sequence, not to one finger: two points go down,
// one id is cancelled, and both points must be gone with a single cancel event in the log.
TEST_F(TouchAndTablets, ACancelEndsTheClientsTouches) {
    if (!test::haveProgram("weston-simple-touch")) GTEST_SKIP() << "weston-simple-touch is not installed";
    TestTouch screen(server(), "test touchscreen");
    const std::string log = dir.file("simple-touch.log");
    View* touched = openLogged("weston-simple-touch", "simple-touch", log);
    ASSERT_TRUE(touched && waitForTouchObject(*touched));
    ASSERT_TRUE(compositor->settle(*touched));
    const auto [cx, cy] = centreOf(*touched);
    const auto [fx, fy] = layoutFraction(server(), cx, cy);
    screen.down(0, fx, fy);
    screen.down(1, fx + 0.02, fy);
    screen.cancel(0);
    // Read straight after the cancel, since the handler ran within the emitting call.
    EXPECT_EQ(wl_list_length(&server().seat->wlrSeat->touch_state.touch_points), 0);
    EXPECT_TRUE(waitForLog(log, [](const std::string& text) {
        return eventCount(text, "wl_touch", "down") == 2 && eventCount(text, "wl_touch", "cancel") == 1;
    }));
}

// Point 7 never went down, so its motion and its release must neither create a point on the seat
// nor upset it.
TEST_F(TouchAndTablets, TouchMotionOfAnUnknownPointIsDropped) {
    TestTouch screen(server(), "test touchscreen");
    screen.motion(7, 0.5, 0.5);
    screen.up(7);
    ASSERT_TRUE(compositor->dispatchQueued());
    EXPECT_EQ(wl_list_length(&server().seat->wlrSeat->touch_state.touch_points), 0);
}

// The inner block unplugs the only touch screen at its end. The capability and the device list are
// then checked at once, with no dispatching between.
TEST_F(TouchAndTablets, TheSeatLosesTouchWithTheLastTouchScreen) {
    {
        TestTouch screen(server(), "test touchscreen");
        EXPECT_TRUE(server().seat->wlrSeat->capabilities & WL_SEAT_CAPABILITY_TOUCH);
    }
    EXPECT_FALSE(server().seat->wlrSeat->capabilities & WL_SEAT_CAPABILITY_TOUCH);
    EXPECT_TRUE(server().touchDevices.empty());
}

TEST_F(TouchAndTablets, WhileLockedATouchReachesNoWindow) {
    for (const char* program : {"swaylock", "foot"})
        if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
    TestTouch screen(server(), "test touchscreen");
    const std::string log = dir.file("foot.log");
    View* view = openLogged("foot", "foot", log);
    ASSERT_TRUE(view);
    compositor->spawn({"swaylock", "-c", "ff0000"});
    // Inside the window, away from the middle where the locker draws its
    // indicator in a surface of its own.
    const double cx = view->layoutTargetX() + 20, cy = view->layoutTargetY() + 20;
    // Locked, and the lock screen shown where the touch lands.
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        // Reset on every pass, so that a surface found earlier cannot answer for this one.
        wlr_surface* surface = nullptr;
        double sx = 0, sy = 0;
        // Only the surface is of interest, not the returned view. The locked flag alone would be
        // too early: the lock surface must also be what lies under the point.
        server().focusManager->viewAt(cx, cy, &surface, &sx, &sy);
        return server().locked && server().lockSurfaceFor(surface);
    }));

    const auto [fx, fy] = layoutFraction(server(), cx, cy);
    screen.down(0, fx, fy);
    // The locker binds no touch: the point has nobody to go to.
    EXPECT_EQ(wlr_seat_touch_get_point(server().seat->wlrSeat, 0), nullptr);
    // The release belongs to a point the seat never held, so it must reach nobody either.
    screen.up(0);
    // The window's client has read all it was sent, a touch with the rest.
    ASSERT_TRUE(compositor->roundTrip(*view));
    // A count of zero means something only after the round trip above; before it, a wrongly sent
    // event could still be on its way.
    EXPECT_EQ(eventCount(test::readFile(log), "wl_touch", "down"), 0u);
}

TEST_F(TouchAndTablets, BesideAnExclusiveKeyboardLayerATouchLeavesTheFocusAlone) {
    if (!test::haveProgram("weston-simple-touch")) GTEST_SKIP() << "weston-simple-touch is not installed";
    TestTouch screen(server(), "test touchscreen");
    // A test keyboard is plugged in beside the screen, as this test is about who holds the
    // keyboard focus.
    test::TestKeyboard keyboard(server(), "test keyboard");
    const std::string log = dir.file("simple-touch.log");
    View* touched = openLogged("weston-simple-touch", "simple-touch", log);
    ASSERT_TRUE(touched && waitForTouchObject(*touched));
    const std::string panel = dir.file("panel");
    // A launcher in the middle of the overlay layer that takes the keyboard.
    const pid_t launcher =
        compositor->spawn({LAYER_CLIENT, "launcher", "3", "0", "0", "200", "100", "00ff00", "1"}, panel);
    // If the wait fails, the launcher's output and exit status are shown; -1 stands for no status,
    // as when it is still running.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server().focusManager->exclusiveKeyboardLayer() != nullptr; }))
        << test::readFile(panel) << " " << compositor->exitStatus(launcher).value_or(-1);
    // Remembered as a surface, because the launcher is a layer surface and not a window. The check
    // below makes sure the window does not already have the focus, or the final comparison would
    // prove nothing.
    wlr_surface* focused = server().seatFocusedSurface();
    ASSERT_NE(View::fromSurface(focused), touched);
    // Where the window stands once it is still: the touch lands below the
    // launcher, on the window.
    ASSERT_TRUE(compositor->settle(*touched));

    const auto [cx, cy] = centreOf(*touched);
    const auto [fx, fy] = layoutFraction(server(), cx, cy + 100);
    screen.down(0, fx, fy);
    screen.up(0);
    // The window must still get its touch; only the focus is withheld. Waiting for the event first
    // also ensures that the touch has been dealt with before the focus is compared.
    EXPECT_TRUE(waitForLog(log, [](const std::string& text) { return eventCount(text, "wl_touch", "down") == 1; }));
    EXPECT_EQ(server().seatFocusedSurface(), focused);
}

// Touching the bar is for the compositor alone: it selects a window without any client seeing the
// touch.
TEST_F(TouchAndTablets, ATouchOnATabPicksItsWindow) {
    if (!test::haveProgram("foot")) GTEST_SKIP() << "foot is not installed";
    TestTouch screen(server(), "test touchscreen");
    View* first = openFoot();
    View* second = openFoot();
    ASSERT_TRUE(first && second);
    // The order matters: the first action brings the second window into the first one's column,
    // and only then is there a column of two to show as tabs.
    for (const char* action : {"window-consume-left", "column-toggle-tabbed"})
        ASSERT_EQ(compositor->msg({action}).status, 0) << action;
    // The second window has to be the focused one, so that picking the first one's tab is a
    // visible change.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == second; }));
    ASSERT_TRUE(compositor->settle(*second->workspace));

    // Find the other window's tab on the bar.
    Workspace* workspace = second->workspace;
    // Empty if no tab for the window is found. The point is in layout coordinates, so it still has
    // to be turned into fractions for the screen.
    const std::optional<std::pair<double, double>> tab = test::tabPoint(server(), *workspace, first);
    ASSERT_TRUE(tab);
    const auto [fx, fy] = layoutFraction(server(), tab->first, tab->second);
    screen.down(0, fx, fy);
    screen.up(0);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == first; }));
    // The bar took the touch: no client holds a point.
    EXPECT_EQ(wl_list_length(&server().seat->wlrSeat->touch_state.touch_points), 0);
}

// One arrangement of outputs and settings, with the output a touch screen must end up on.
struct MappingCase {
    const char* name;
    // Created in addition to the output the compositor starts with, so the whole layout is more
    // than these.
    std::vector<std::string> outputs;
    // What the device itself names as its output; null when it names none.
    const char* reported;
    // The configured output name; empty when nothing is configured.
    const char* configured;
    const char* expected; // null: the whole layout
};

// The order of precedence is the configured output, then the one the device reports, then a sole
// built-in panel, and otherwise the whole layout. A missing reported output falls through to the
// panel, but a missing configured one does not: with eDP-1 present and reported, configuring DP-9
// still gives the whole layout.
const MappingCase kMappingCases[] = {
    {"the only built-in panel takes a screen without an output", {"eDP-1"}, nullptr, "", "eDP-1"},
    {"two built-in panels leave it unmapped", {"eDP-1", "DSI-1"}, nullptr, "", nullptr},
    {"the reported output wins", {"eDP-1", "HDMI-A-1"}, "HDMI-A-1", "", "HDMI-A-1"},
    {"an absent reported output falls back to the panel", {"eDP-1"}, "HDMI-A-1", "", "eDP-1"},
    {"the configuration wins over the device", {"eDP-1", "HDMI-A-1"}, "eDP-1", "HDMI-A-1", "HDMI-A-1"},
    {"a configured absent output unmaps it", {"eDP-1"}, "eDP-1", "DP-9", nullptr},
    {"LVDS without a number is no panel", {"LVDS"}, nullptr, "", nullptr},
    {"LVDS-1 is a panel", {"LVDS-1"}, nullptr, "", "LVDS-1"},
};

// Reuses the fixture's compositor but not its tests. Only the parameter interface is added,
// because the fixture already brings the ::testing::Test base and a second one would be ambiguous.
class TouchMapping : public TouchAndTablets, public ::testing::WithParamInterface<MappingCase> {};

TEST_P(TouchMapping, FollowsTheRules) {
    const MappingCase& c = GetParam();
    // Set before the screen is plugged in, so that the mapping made on arrival sees it too.
    configStore().config.input.touch.mapToOutput = c.configured;
    for (const std::string& name : c.outputs) {
        std::string error;
        // The call returns the name the output was given; a different one would make the
        // expectations below meaningless.
        ASSERT_EQ(server().createHeadlessOutput(name, OutputMode{800, 600, 0}, error), name) << error;
    }
    ASSERT_TRUE(compositor->dispatchFrame());
    TestTouch screen(server(), "test touchscreen", c.reported);
    // Asks for the mapping explicitly, so the result reflects the outputs and the configuration as
    // they stand now.
    server().remapTouches();

    // Either the named output's box or, with no output passed, the box around the whole layout.
    wlr_box expected{};
    if (c.expected) {
        Output* output = server().outputFromName(c.expected);
        ASSERT_TRUE(output) << c.name;
        wlr_output_layout_get_box(server().outputLayout, output->wlrOutput, &expected);
    } else {
        wlr_output_layout_get_box(server().outputLayout, nullptr, &expected);
    }
    double x = 0, y = 0;
    // The mapping is not read directly but seen through its effect: the cursor says where the
    // middle of the device lands. On an output at x = 1280 that is 800 wide, the middle is x =
    // 1680.
    wlr_cursor_absolute_to_layout_coords(server().cursor->wlrCursor, &screen.touch.base, 0.5, 0.5, &x, &y);
    EXPECT_DOUBLE_EQ(x, expected.x + expected.width / 2.0) << c.name;
    EXPECT_DOUBLE_EQ(y, expected.y + expected.height / 2.0) << c.name;
}

// Without this the parameterised test has no cases to run. The cases are numbered 0 to 7 in table
// order, and the failure messages add their descriptions.
INSTANTIATE_TEST_SUITE_P(Touch, TouchMapping, ::testing::ValuesIn(kMappingCases));

// A complete stroke in the order a real pen makes it: near the surface, tip down, drag, tip up,
// away. The client must see it through the tablet protocol.
TEST_F(TouchAndTablets, APenDrawsIntoATabletClient) {
    if (!test::haveProgram("weston-tablet")) GTEST_SKIP() << "weston-tablet is not installed";
    TestTablet tablet(server(), "test tablet");
    const std::string log = dir.file("tablet.log");
    View* view = openTabletDemo(log);
    ASSERT_TRUE(view);

    const auto [cx, cy] = centreOf(*view);
    const auto [fx, fy] = layoutFraction(server(), cx, cy);
    tablet.proximity(true, fx, fy);
    tablet.tip(true);
    // Only x and the pressure are marked as changed, as when a tablet reports just the axes that
    // moved.
    tablet.move(fx + 0.02, NAN, 0.5);
    tablet.tip(false);
    tablet.proximity(false, fx + 0.02, fy);
    EXPECT_TRUE(waitForLog(log, [](const std::string& text) {
        return eventCount(text, "zwp_tablet_tool_v2", "proximity_in") == 1 &&
               eventCount(text, "zwp_tablet_tool_v2", "down") == 1 &&
               eventCount(text, "zwp_tablet_tool_v2", "motion") >= 2 &&
               eventCount(text, "zwp_tablet_tool_v2", "pressure") >= 1 &&
               eventCount(text, "zwp_tablet_tool_v2", "up") == 1 &&
               eventCount(text, "zwp_tablet_tool_v2", "proximity_out") == 1;
    })) << test::readFile(log).substr(0, 6000);
    // The pen warped the cursor, keeping the y it left out.
    EXPECT_NEAR(server().cursor->wlrCursor->y, cy, 1.0);
    // The tip must not be turned into a mouse click as well when the client understands tablets.
    EXPECT_EQ(eventCount(test::readFile(log), "wl_pointer", "button"), 0u);
}

TEST_F(TouchAndTablets, APenOverATabletClientShowsTheCursorItSetsForTheTool) {
    if (!test::haveProgram("weston-tablet")) GTEST_SKIP() << "weston-tablet is not installed";
    TestTablet tablet(server(), "test tablet");
    const std::string log = dir.file("tablet.log");
    View* view = openTabletDemo(log);
    ASSERT_TRUE(view);
    // The pointer may already show the window's own pointer cursor; the
    // tool's cursor is a surface of its own.
    Cursor& cursor = *server().cursor;
    // Null when no client has set a cursor, in which case any cursor surface set later counts as
    // new.
    const wlr_surface* pointerCursor = cursor.clientCursorSet ? cursor.clientCursorSurface : nullptr;

    const auto [cx, cy] = centreOf(*view);
    const auto [fx, fy] = layoutFraction(server(), cx, cy);
    tablet.proximity(true, fx, fy);
    // Setting a cursor is a request from the client, which eventCount would skip, so the text is
    // searched directly. If "proximity_in" is missing, the inner search yields npos, the outer one
    // starts past the end and finds nothing, and the condition stays false.
    ASSERT_TRUE(waitForLog(log, [](const std::string& text) {
        return text.find("zwp_tablet_tool_v2", text.find("proximity_in")) != std::string::npos &&
               text.find(".set_cursor(") != std::string::npos;
    })) << test::readFile(log).substr(0, 6000);
    // The log shows the request as the client sends it; the compositor handles it later, so its
    // own state needs a wait of its own.
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        return cursor.clientCursorSet && cursor.clientCursorSurface && cursor.clientCursorSurface != pointerCursor;
    }));
    tablet.proximity(false, fx, fy);
}

// Pen input is translated for clients that know only a mouse: the lower stylus button becomes the
// right button (273), the second one the middle button (274), and the tip the left button (272).
TEST_F(TouchAndTablets, APenOverASurfaceWithoutTabletSupportDrivesThePointer) {
    if (!test::haveProgram("foot")) GTEST_SKIP() << "foot is not installed";
    TestTablet tablet(server(), "test tablet");
    const std::string log = dir.file("foot.log");
    View* view = openLogged("foot", "foot", log);
    ASSERT_TRUE(view && compositor->settle(*view));

    const auto [cx, cy] = centreOf(*view);
    const auto [fx, fy] = layoutFraction(server(), cx, cy);
    tablet.proximity(true, fx, fy);
    tablet.move(fx + 0.01, fy);
    tablet.button(BTN_STYLUS, true);
    tablet.button(BTN_STYLUS, false);
    tablet.button(BTN_STYLUS2, true);
    tablet.button(BTN_STYLUS2, false);
    // Never lifted with tip(false): the only thing that can end this press is the pen leaving.
    tablet.tip(true);
    // Lifting the pen away in the middle of a press releases the button.
    tablet.proximity(false, fx + 0.01, fy);
    // Six button events are three presses and three releases, the last of them caused by the pen
    // leaving.
    EXPECT_TRUE(waitForLog(log, [](const std::string& text) {
        return text.find("wl_pointer#") != std::string::npos && eventCount(text, "wl_pointer", "button") >= 6;
    })) << test::readFile(log).substr(0, 4000);
    const std::string text = test::readFile(log);
    // Each piece is the end of a logged button event: the button code, then 1 for pressed or 0 for
    // released. Counting alone would not show that each button was both pressed and let go.
    for (const char* pressed : {", 273, 1)", ", 273, 0)", ", 274, 1)", ", 274, 0)", ", 272, 1)", ", 272, 0)"})
        EXPECT_NE(text.find(pressed), std::string::npos) << pressed;
    // The seat must hold no button afterwards; one left pressed would keep later pointer input
    // tied to that press.
    EXPECT_EQ(server().seat->wlrSeat->pointer_state.button_count, 0u);
}

// With focus following the pointer, a pen that moves within the window it is
// over does not take the keyboard back for that window, as the mouse does
// not: a panel that took the keyboard meanwhile keeps it.
TEST_F(TouchAndTablets, APenMovingWithinItsWindowLeavesTheKeyboardWhereItIs) {
    if (!test::haveProgram("weston-tablet")) GTEST_SKIP() << "weston-tablet is not installed";
    configStore().config.input.focus.followsMouse = true;
    TestTablet tablet(server(), "test tablet");
    const std::string log = dir.file("tablet.log");
    View* view = openTabletDemo(log);
    ASSERT_TRUE(view);
    const auto [cx, cy] = centreOf(*view);
    // Puts the pointer in the window before the panel appears, so that the pen later arrives where
    // the pointer already is and does not enter a new window.
    server().cursor->warpTo(cx, cy);
    ASSERT_EQ(compositor->focusedView(), view);
    // A panel in the top left corner of the overlay layer that takes the
    // keyboard when asked, which it is as it maps.
    const std::string panel = dir.file("panel");
    compositor->spawn({LAYER_CLIENT, "panel", "3", "5", "0", "200", "100", "00ff00", "2"}, panel);
    // The keyboard is with a layer surface once the focused surface resolves to one, which shows
    // that the panel has taken it from the window.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return LayerSurface::fromSurface(server().seatFocusedSurface()); }))
        << test::readFile(panel);
    wlr_surface* focused = server().seatFocusedSurface();

    const auto [fx, fy] = layoutFraction(server(), cx, cy);
    tablet.proximity(true, fx, fy);
    tablet.move(fx + 0.01, fy + 0.01);
    // The focus staying put proves something only if the pen really reached the window, so its
    // arrival in the client's log is awaited first.
    ASSERT_TRUE(waitForLog(log, [](const std::string& text) {
        return eventCount(text, "zwp_tablet_tool_v2", "proximity_in") == 1;
    })) << test::readFile(log).substr(0, 6000);
    EXPECT_EQ(server().seatFocusedSurface(), focused);
    tablet.proximity(false, fx + 0.01, fy + 0.01);
}

// Where the middle of a device's area lands in the layout.
std::pair<double, double> middleOf(Server& server, wlr_input_device* device) {
    // Shows a device's mapping by its effect: the middle of a mapped area is the middle of the box
    // it is mapped to.
    double x = 0, y = 0;
    wlr_cursor_absolute_to_layout_coords(server.cursor->wlrCursor, device, 0.5, 0.5, &x, &y);
    return {x, y};
}

// The same point worked out from a box, so that a mapping can be compared with the box it should
// cover.
std::pair<double, double> middleOf(const wlr_box& box) { return {box.x + box.width / 2.0, box.y + box.height / 2.0}; }

// A null name gives the whole layout, and so does a name no output has, since both end with a null
// output.
wlr_box outputBox(Server& server, const char* name) {
    wlr_box box{};
    Output* output = name ? server.outputFromName(name) : nullptr;
    wlr_output_layout_get_box(server.outputLayout, output ? output->wlrOutput : nullptr, &box);
    return box;
}

TEST_F(TouchAndTablets, ATabletMapsToTheConfiguredOutputOrTheWholeLayout) {
    std::string error;
    ASSERT_EQ(server().createHeadlessOutput("HDMI-A-1", OutputMode{800, 600, 0}, error), "HDMI-A-1") << error;
    ASSERT_TRUE(compositor->dispatchFrame());
    TestTablet tablet(server(), "test tablet");
    // A reference to the live configuration: changes are visible to the server, but a plugged-in
    // tablet is mapped by them only when remapTablets runs.
    Config::Input::Tablet& settings = configStore().config.input.tablet;
    // Pairs of configured and expected output. An empty name and a name that no output has both
    // leave the tablet on the whole layout.
    const std::pair<const char*, const char*> cases[] = {{"", nullptr}, {"HDMI-A-1", "HDMI-A-1"}, {"DP-7", nullptr}};
    for (const auto& [configured, expected] : cases) {
        // The same tablet goes through all the cases, so the last one also checks that an earlier
        // mapping to an output is undone.
        settings.mapToOutput = configured;
        server().remapTablets();
        EXPECT_EQ(middleOf(server(), &tablet.tablet.base), middleOf(outputBox(server(), expected))) << configured;
    }
}

TEST_F(TouchAndTablets, ATabletFollowsTheFocusedWindowOrOutputWhenAsked) {
    if (!test::haveProgram("foot")) GTEST_SKIP() << "foot is not installed";
    std::string error;
    ASSERT_EQ(server().createHeadlessOutput("HDMI-A-1", OutputMode{800, 600, 0}, error), "HDMI-A-1") << error;
    TestTablet tablet(server(), "test tablet");
    View* view = openFoot();
    ASSERT_TRUE(view && compositor->dispatchUntil([&] { return compositor->focusedView() == view; }));
    // The window's box is about to be the expected mapping, so it must have stopped changing.
    ASSERT_TRUE(compositor->settle(*view));
    Config::Input::Tablet& settings = configStore().config.input.tablet;

    settings.mapToFocusedWindow = true;
    server().remapTablets();
    const wlr_box geometry = view->geometryBox();
    // Built the same way as in centreOf: the target position with the geometry's size.
    const wlr_box windowBox{view->layoutTargetX(), view->layoutTargetY(), geometry.width, geometry.height};
    EXPECT_EQ(middleOf(server(), &tablet.tablet.base), middleOf(windowBox));

    // Following the window is switched off so that the output settings decide. A fixed output is
    // configured as well, yet the expected box is that of the focused output, which takes
    // precedence.
    settings.mapToFocusedWindow = false;
    settings.mapToFocusedOutput = true;
    settings.mapToOutput = "HDMI-A-1";
    server().remapTablets();
    Output* focused = server().focusedOutput();
    ASSERT_TRUE(focused);
    EXPECT_EQ(middleOf(server(), &tablet.tablet.base), middleOf(outputBox(server(), focused->wlrOutput->name)));
}

// Pairing is worked out again whenever a tablet comes or goes. The tablets are held by pointer so
// that each can be unplugged at a chosen moment while the pad stays.
TEST_F(TouchAndTablets, PadsPairWithTheirTablet) {
    auto first = std::make_unique<TestTablet>(server(), "first tablet");
    TestTabletPad pad(server(), "pad");
    ASSERT_EQ(server().tabletPads.size(), 1u);
    // With one tablet the pad pairs with it whatever its group.
    EXPECT_EQ(server().tabletPads.front()->paired, server().tablets.front().get());

    auto second = std::make_unique<TestTablet>(server(), "second tablet");
    // Two tablets and no shared device group: unpaired.
    EXPECT_EQ(server().tabletPads.front()->paired, nullptr);

    // Back to a single tablet, the pad pairs with the one that remains, although it was unpaired a
    // moment ago.
    first.reset();
    ASSERT_EQ(server().tablets.size(), 1u);
    EXPECT_EQ(server().tabletPads.front()->paired, server().tablets.front().get());
    second.reset();
    // With the last tablet gone the pairing must be cleared, or the pad would point at a destroyed
    // tablet.
    EXPECT_EQ(server().tabletPads.front()->paired, nullptr);
}

TEST_F(TouchAndTablets, APadFollowsTheKeyboardFocus) {
    if (!test::haveProgram("foot")) GTEST_SKIP() << "foot is not installed";
    // Gives the pad a tablet to pair with; as the only one, it is paired without a shared group.
    TestTablet tablet(server(), "tablet");
    test::TestKeyboard keyboard(server(), "test keyboard");
    View* view = openFoot();
    ASSERT_TRUE(view && compositor->dispatchUntil([&] { return compositor->focusedView() == view; }));
    {
        // Plugged in while a window has the keyboard, it enters that window.
        TestTabletPad pad(server(), "pad");
        // Makes sure there is a focused surface, since otherwise the comparison below could pass
        // with null on both sides.
        ASSERT_NE(server().seatFocusedSurface(), nullptr);
        EXPECT_EQ(server().tabletPads.front()->entered, server().seatFocusedSurface());
        // A second window takes the keyboard, and the pad has to leave the first surface and enter
        // the new one.
        View* next = openFoot();
        ASSERT_TRUE(next && compositor->dispatchUntil([&] { return compositor->focusedView() == next; }));
        EXPECT_EQ(server().tabletPads.front()->entered, server().seatFocusedSurface());
    }
    // The pad was unplugged at the end of the block, and the server must have dropped its entry by
    // then.
    EXPECT_TRUE(server().tabletPads.empty());
}

} // namespace
