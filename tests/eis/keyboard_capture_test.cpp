// A capture of the keyboard alone: the modifiers held into it stay with the
// capture, so the window under the pointer hears none of them and neither a
// main-modifier click binding nor a main-modifier drag runs from them; an
// input method that grabs the keyboard meanwhile is not given it; once the
// capture ends the same keys work again. A tablet's button ends a capture.

#include <memory>
#include <cstdio>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <linux/input-event-codes.h>

#include "server/scene.hpp"

#include "input/wlr_input_method.hpp"

extern "C" {
#include <wlr/types/wlr_seat.h>
}

#include "capture_fixture.hpp"
#include "touch_tablet_devices.hpp"
#include "config/config_store.hpp"
#include "input/input_method_relay.hpp"
#include "input/seat.hpp"
#include "view/view.hpp"

namespace halvoren {
namespace {

class KeyboardCapture : public test::CaptureLive {
protected:
    void SetUp() override {
        CaptureLive::SetUp();
        // A small floating window in the middle, away from the left edge the
        // capture is entered by.
        WindowRule rule;
        std::string error;
        ASSERT_TRUE(rule.appId.assign({"^(key-log|foot)$"}, error)) << error;
        rule.defaultFloating = true;
        rule.defaultFloatingWidthPx = 300;
        rule.defaultFloatingHeightPx = 200;
        configStore().config.windowRules = {rule};
        // Mod+middle click runs a command.
        Keybind& binding = configStore().config.keybinds.emplace_back();
        binding.usesMod = true;
        binding.button = BTN_MIDDLE;
        binding.action = KeybindAction::Spawn;
        binding.argument = SpawnArg{"echo ran >> " + compositor->dir().file("clicked")};
    }

    // The key-log window with its modifier states, focused.
    View* openModifierLog() {
        log = compositor->dir().file("keys");
        compositor->spawn({KEYBOARD_CLIENT, "mods"}, log);
        View* view = nullptr;
        if (!compositor->dispatchUntil([&] {
                view = compositor->mappedView("key-log");
                return view && count(log, "enter") > 0 && view->geometryBox().width > 0;
            }))
            return nullptr;
        return view;
    }
    // The modifier states the window was sent with the main modifier held.
    size_t modifiersWithLogo() const {
        std::istringstream in(test::readFile(log));
        size_t found = 0;
        for (std::string line; std::getline(in, line);) {
            unsigned depressed = 0, latched = 0, locked = 0, group = 0;
            if (std::sscanf(line.c_str(), "modifiers %u %u %u %u", &depressed, &latched, &locked, &group) == 4)
                found += (depressed & WLR_MODIFIER_LOGO) != 0;
        }
        return found;
    }
    size_t clicks() const { return count(compositor->dir().file("clicked"), "ran"); }
    void pointInto(const View& view) {
        const wlr_box box = view.targetBox();
        server().cursor->warpTo(box.x + box.width / 2.0, box.y + box.height / 2.0);
    }
    void click(uint32_t button) {
        mouse->button(button, true);
        mouse->button(button, false);
    }

    std::string log;
};

TEST_F(KeyboardCapture, ModifiersHeldIntoTheCaptureReachNeitherTheWindowNorTheBindings) {
    ASSERT_NO_FATAL_FAILURE(arm("Remote desk", {"keyboard"}));
    View* window = openModifierLog();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(server().modKey(), uint32_t(WLR_MODIFIER_LOGO));
    cross();
    ASSERT_TRUE(waitFor("activated 1 1")) << test::readFile(report);
    ASSERT_EQ(capture().capabilities(), 1u) << "the keyboard alone";
    ASSERT_TRUE(compositor->dispatchUntil([&] { return count(log, "leave") == 1; })) << test::readFile(log);

    keyboard->key(KEY_LEFTMETA, true);
    ASSERT_TRUE(waitFor("key 125 1")) << test::readFile(report);
    // The pointer enters the window and clicks in it with the main modifier
    // held on the captured keyboard.
    pointInto(*window);
    ASSERT_EQ(server().seat->wlrSeat->pointer_state.focused_surface, window->rootSurface());
    EXPECT_EQ(server().keyboardModifiers(false), 0u);
    EXPECT_EQ(server().keyboardModifiers(true) & WLR_MODIFIER_LOGO, uint32_t(WLR_MODIFIER_LOGO));
    click(BTN_SIDE);
    click(BTN_MIDDLE);
    mouse->button(BTN_LEFT, true);
    EXPECT_TRUE(server().cursor->isPassthrough()) << "a main-modifier drag began";
    mouse->move(30, 20);
    mouse->button(BTN_LEFT, false);
    // A binding's command would have run, and the window's client has read
    // all it was sent.
    ASSERT_TRUE(compositor->settlePrograms() && compositor->roundTrip(*window));
    EXPECT_EQ(clicks(), 0u) << "the main-modifier click binding ran";
    EXPECT_EQ(modifiersWithLogo(), 0u) << test::readFile(log);

    // The capture ends; the same modifier works for the compositor again.
    keyboard->key(KEY_LEFTMETA, false);
    keyboard->tap(KEY_A);
    ASSERT_TRUE(waitFor("released")) << test::readFile(report);
    ASSERT_FALSE(capture().active());
    pointInto(*window);
    keyboard->key(KEY_LEFTMETA, true);
    click(BTN_MIDDLE);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return clicks() == 1; }));
    mouse->button(BTN_LEFT, true);
    EXPECT_TRUE(server().cursor->isDraggingView(window)) << "a floating window moves at once";
    mouse->button(BTN_LEFT, false);
    keyboard->key(KEY_LEFTMETA, false);
}

// foot under the pointer, whose protocol log shows every modifier state it
// is sent, hears none held into the capture either.
TEST_F(KeyboardCapture, FootUnderThePointerHearsNoModifierHeldIntoTheCapture) {
    if (!test::haveProgram("foot")) GTEST_SKIP() << "foot is not installed";
    ASSERT_NO_FATAL_FAILURE(arm("Remote desk", {"keyboard"}));
    const std::string protocol = compositor->dir().file("foot.log");
    compositor->spawn({"sh", "-c", "WAYLAND_DEBUG=client exec foot 2>" + protocol});
    View* foot = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] {
        foot = compositor->mappedView("foot");
        return foot && compositor->focusedView() == foot && foot->geometryBox().width > 0;
    }));
    // The main modifier held by foot's client, as wl_keyboard.modifiers
    // events of its protocol log.
    auto logoStates = [&] {
        std::istringstream in(test::readFile(protocol));
        size_t found = 0;
        for (std::string line; std::getline(in, line);) {
            const size_t at = line.find(".modifiers(");
            if (line.find("wl_keyboard#") == std::string::npos || at == std::string::npos) continue;
            unsigned serial = 0, depressed = 0;
            if (std::sscanf(line.c_str() + at, ".modifiers(%u, %u", &serial, &depressed) == 2)
                found += (depressed & WLR_MODIFIER_LOGO) != 0;
        }
        return found;
    };
    cross();
    ASSERT_TRUE(waitFor("activated 1 1")) << test::readFile(report);
    keyboard->key(KEY_LEFTMETA, true);
    ASSERT_TRUE(waitFor("key 125 1")) << test::readFile(report);
    pointInto(*foot);
    ASSERT_EQ(server().seat->wlrSeat->pointer_state.focused_surface, foot->rootSurface());
    click(BTN_SIDE);
    // foot has read all it was sent, modifiers with the rest.
    ASSERT_TRUE(compositor->roundTrip(*foot));
    EXPECT_EQ(logoStates(), 0u);
    keyboard->key(KEY_LEFTMETA, false);
}

// An input method that asks for the keyboard while the capture holds it is
// not handed the keyboard.
TEST_F(KeyboardCapture, AnInputMethodGrabbingTheKeyboardMeanwhileIsNotGivenIt) {
    ASSERT_NO_FATAL_FAILURE(arm("Remote desk", {"keyboard"}));
    cross();
    ASSERT_TRUE(waitFor("activated 1 1")) << test::readFile(report);
    const std::string grab = compositor->dir().file("grab");
    compositor->spawn({KEYBOARD_CLIENT, "grab"}, grab);
    InputMethodRelay& relay = *server().inputMethodRelay;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return relay.inputMethod && relay.inputMethod->keyboard_grab; }));
    ASSERT_TRUE(compositor->dispatchQueued());
    EXPECT_EQ(relay.inputMethod->keyboard_grab->keyboard, nullptr);
    keyboard->tap(KEY_B);
    ASSERT_TRUE(waitFor("key 48 0")) << test::readFile(report);
    EXPECT_EQ(count(grab, "grab key 48"), 0u) << test::readFile(grab);
}

// A barrel button of a pen ends a running capture, as the pen's other
// events do: the user has taken up another device.
using TabletCapture = test::CaptureLive;

TEST_F(TabletCapture, APenButtonEndsTheCapture) {
    test::TestTablet tablet(server(), "user tablet");
    ASSERT_NO_FATAL_FAILURE(activate());
    tablet.button(BTN_STYLUS, true);
    EXPECT_FALSE(capture().active());
    EXPECT_TRUE(waitFor("deactivated")) << test::readFile(report);
    tablet.button(BTN_STYLUS, false);
}

// A session that is only armed is disabled as well when the user takes up a
// pen or touches the screen: its client must enable its barriers again.
struct DeviceUse {
    const char* name;
    void (*use)(test::TestTablet&, test::TestTouch&);
};
class ArmedCapture : public test::CaptureLive, public ::testing::WithParamInterface<DeviceUse> {};

TEST_P(ArmedCapture, IsDisabledWhenTheUserTakesUpAnotherDevice) {
    test::TestTablet tablet(server(), "user tablet");
    test::TestTouch touch(server(), "touch screen");
    ASSERT_NO_FATAL_FAILURE(arm());
    ASSERT_FALSE(reported("disabled"));
    GetParam().use(tablet, touch);
    EXPECT_TRUE(waitFor("disabled")) << test::readFile(report);
    EXPECT_FALSE(capture().active());
}

INSTANTIATE_TEST_SUITE_P(
    Devices, ArmedCapture,
    ::testing::Values(
        DeviceUse{"TouchDown", [](test::TestTablet&, test::TestTouch& touch) { touch.down(0, 0.5, 0.5); }},
        DeviceUse{"PenProximity", [](test::TestTablet& tablet, test::TestTouch&) { tablet.proximity(true, 0.5, 0.5); }},
        DeviceUse{"PenMotion", [](test::TestTablet& tablet, test::TestTouch&) { tablet.move(0.4, 0.4); }},
        DeviceUse{"PenTip", [](test::TestTablet& tablet, test::TestTouch&) { tablet.tip(true); }},
        DeviceUse{"PenButton", [](test::TestTablet& tablet, test::TestTouch&) { tablet.button(BTN_STYLUS, true); }}),
    [](const ::testing::TestParamInfo<DeviceUse>& info) { return std::string(info.param.name); });

} // namespace
} // namespace halvoren
