// The settings of [input] reach libinput when a mouse or touchpad is plugged
// in and again on every reload that changes input; what the compositor asks
// libinput to set is read from a stand-in for the device's libinput side.
// A touchpad's scroll factor scales what clients are sent.

#include <gtest/gtest.h>

#include <libinput.h>

#include <map>

#include "live_compositor.hpp"

#include "../input/libinput_fake.hpp"
#include "config/config_store.hpp"
#include "input/cursor.hpp"
#include "input/device_settings.hpp"
#include "server/server.hpp"
#include "test_pointer.hpp"
#include "view/view.hpp"

using namespace halvoren;
using halvoren::test::FakeLibinputDevice;
using halvoren::test::LiveCompositor;
using S = LibinputSetting;
using Q = LibinputQuery;

namespace {

// Hands the compositor a view of a fake that the test keeps.
class SharedDevice : public LibinputDevice {
public:
    // The compositor side owns this wrapper and may destroy it at any time. Since it holds only a
    // reference, the fake and its recorded writes outlive it and stay readable by the test.
    explicit SharedDevice(FakeLibinputDevice& fake) : fake_(fake) {}
    double query(LibinputQuery what) const override { return fake_.query(what); }
    bool set(LibinputSetting what, double value) override { return fake_.set(what, value); }
    CalibrationMatrix defaultCalibration() const override { return fake_.defaultCalibration(); }
    void setCalibration(const CalibrationMatrix& matrix) override { fake_.setCalibration(matrix); }
    CustomAccelResult applyCustomAccel(double step, std::span<const double> points) override {
        return fake_.applyCustomAccel(step, points);
    }

private:
    FakeLibinputDevice& fake_;
};

// SetUp starts a compositor on kFirst with no touchpad yet. Each test plugs one in under the name
// "test touchpad", which is what ties it to pad, and then compares the values recorded there.
class PointerDevices : public ::testing::Test {
protected:
    void SetUp() override {
        // The defaults here, two-finger scrolling and the adaptive profile, differ from the "edge"
        // and "flat" of kFirst. That lets a test tell a configured value from a return to the
        // default.
        pad.answers = {{Q::TapFingerCount, 2},
                       {Q::SendEventsModes, LIBINPUT_CONFIG_SEND_EVENTS_DISABLED},
                       {Q::NaturalScrollAvailable, 1},
                       {Q::ScrollMethods, LIBINPUT_CONFIG_SCROLL_2FG | LIBINPUT_CONFIG_SCROLL_EDGE},
                       {Q::ScrollDefaultMethod, LIBINPUT_CONFIG_SCROLL_2FG},
                       {Q::AccelAvailable, 1},
                       {Q::AccelProfiles, LIBINPUT_CONFIG_ACCEL_PROFILE_FLAT | LIBINPUT_CONFIG_ACCEL_PROFILE_ADAPTIVE},
                       {Q::AccelDefaultProfile, LIBINPUT_CONFIG_ACCEL_PROFILE_ADAPTIVE}};
        // Installed before the compositor starts, so that devices are looked up here from the
        // beginning. Any other name, or none at all, yields a handle marked as libinput but with
        // no device behind it, so nothing about it is recorded in pad.
        setLibinputDeviceSourceForTesting([this](wlr_input_device* device) {
            LibinputHandle handle;
            handle.libinput = true;
            if (device->name && std::string(device->name) == "test touchpad")
                handle.device = std::make_unique<SharedDevice>(pad);
            return handle;
        });
        dir.write("config.toml", kFirst);
        const std::string file = dir.file("config.toml");
        // The path is captured by value because the local string ends with SetUp.
        compositor = std::make_unique<LiveCompositor>([file] { test::loadConfigWithoutAnimations(file); });
    }
    void TearDown() override {
        // The pointer was made on the compositor's server, so it goes first. The source goes last:
        // its lambda captures this fixture and must not remain installed once the fixture is gone.
        touchpad.reset();
        compositor.reset();
        setLibinputDeviceSourceForTesting({});
    }

    void reload(const std::string& text) {
        // Forgets the writes of the plug-in or of an earlier reload, so that what a test reads
        // afterwards was caused by this reload alone.
        pad.writes.clear();
        dir.write("config.toml", text);
        compositor->server().handleConfigReload(reloadConfig());
    }

    static constexpr const char* kFirst = R"([input.touchpad]
tap = true
natural_scroll = true
accel_profile = "flat"
sensitivity = 0.5
scroll_method = "edge"
scroll_factor = { vertical = 0.5 }
)";

    // Declared before compositor and touchpad, hence destroyed after them, as wrappers handed to
    // the compositor refer to it.
    FakeLibinputDevice pad;
    test::TempDir dir{"brivel-pointer-devices"};
    std::unique_ptr<LiveCompositor> compositor;
    std::unique_ptr<test::TestPointer> touchpad;
};

TEST_F(PointerDevices, SettingsReachLibinputOnHotPlugAndOnReload) {
    touchpad = std::make_unique<test::TestPointer>(compositor->server(), "test touchpad");
    // Checked without dispatching any events, so the settings must be applied while the pointer is
    // being plugged in.
    EXPECT_EQ(pad.written(S::Tap), 1);
    EXPECT_EQ(pad.written(S::NaturalScroll), 1);
    EXPECT_EQ(pad.written(S::AccelProfile), LIBINPUT_CONFIG_ACCEL_PROFILE_FLAT);
    EXPECT_EQ(pad.written(S::AccelSpeed), 0.5);
    EXPECT_EQ(pad.written(S::ScrollMethod), LIBINPUT_CONFIG_SCROLL_EDGE);

    // Keys removed go back to libinput's defaults; a device rule wins.
    reload(R"([input.touchpad]
tap = false

[[input.device]]
name = "test touchpad"
natural_scroll = false
)");
    EXPECT_EQ(pad.written(S::Tap), 0);
    EXPECT_EQ(pad.written(S::NaturalScroll), 0);
    // Neither accel_profile nor scroll_method is in the new text. The expected values are the
    // defaults answered by pad, and they must be written out explicitly to replace the flat and
    // edge set before.
    EXPECT_EQ(pad.written(S::AccelProfile), LIBINPUT_CONFIG_ACCEL_PROFILE_ADAPTIVE);
    EXPECT_EQ(pad.written(S::ScrollMethod), LIBINPUT_CONFIG_SCROLL_2FG);

    // A disabled device gets nothing else.
    reload("[[input.device]]\nname = \"test touchpad\"\nenabled = false\n");
    // The count is what proves that tap, scrolling and acceleration are left alone; the next check
    // shows which write the single one is.
    ASSERT_EQ(pad.writes.size(), 1u);
    EXPECT_EQ(pad.written(S::SendEventsMode), LIBINPUT_CONFIG_SEND_EVENTS_DISABLED);
}

TEST_F(PointerDevices, AnUnpluggedDeviceIsNotConfiguredAgain) {
    touchpad = std::make_unique<test::TestPointer>(compositor->server(), "test touchpad");
    touchpad.reset();
    reload("[input.touchpad]\ntap = false\n");
    // The writes from plugging in were cleared by reload, so a single entry here would mean that
    // the reload still reached the removed device.
    EXPECT_TRUE(pad.writes.empty());
}

TEST_F(PointerDevices, ATouchpadScrollsClientsByItsScrollFactor) {
    touchpad = std::make_unique<test::TestPointer>(compositor->server(), "test touchpad");
    test::TestPointer mouse(compositor->server(), "test mouse");
    const std::string out = dir.file("wheel.out");
    compositor->spawn({CONSTRAINT_CLIENT, "wheel", "none"}, out);
    View* view = nullptr;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return (view = compositor->mappedView("wheel")) != nullptr; }));
    const wlr_box box = view->targetBox();
    // The middle of the window puts the pointer over the client. Waiting for "enter" in its output
    // matters, since axis events go to the surface that has pointer focus.
    compositor->server().cursor->warpTo(box.x + box.width / 2.0, box.y + box.height / 2.0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return test::readFile(out).find("enter") != std::string::npos; }));

    // Half the vertical delta from the touchpad, all of it sideways and from the mouse.
    touchpad->axis(WL_POINTER_AXIS_VERTICAL_SCROLL, 10, 0, WL_POINTER_AXIS_SOURCE_FINGER);
    touchpad->axis(WL_POINTER_AXIS_HORIZONTAL_SCROLL, 6, 0, WL_POINTER_AXIS_SOURCE_FINGER);
    mouse.axis(WL_POINTER_AXIS_VERTICAL_SCROLL, 15, 120, WL_POINTER_AXIS_SOURCE_WHEEL);
    // The vertical 10 becomes 10 * 0.5 = 5.0, while the horizontal 6 and the mouse's 15 arrive
    // unscaled. Matching the three lines as one string also checks their order and that nothing
    // comes between them.
    EXPECT_TRUE(compositor->dispatchUntil(
        [&] {
            const std::string text = test::readFile(out);
            return text.find("axis 0 5.0\naxis 1 6.0\naxis 0 15.0\n") != std::string::npos;
        },
        10000))
        << test::readFile(out);
}

} // namespace
