// What the settings of [input] ask libinput to set on mice, touchpads and
// tablets, and what they warn about.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <libinput.h>

#include "../app/log_capture.hpp"
#include "config/config_store.hpp"
#include "libinput_fake.hpp"

using namespace halvoren;
using halvoren::test::FakeLibinputDevice;
using Q = LibinputQuery;
using S = LibinputSetting;

namespace {

// A bit mask, as libinput reports scroll methods, so one answer can offer several methods at once.
// It is the touchpad's answer to Q::ScrollMethods.
constexpr uint32_t kAllScroll =
    LIBINPUT_CONFIG_SCROLL_2FG | LIBINPUT_CONFIG_SCROLL_EDGE | LIBINPUT_CONFIG_SCROLL_ON_BUTTON_DOWN;

// Each call builds a fresh device, so a case can change answers or refusals without touching
// another case. The default speed is 0.25 rather than 0, so a test can tell a written device
// default from a plain zero.
FakeLibinputDevice mouse() {
    FakeLibinputDevice device;
    device.answers = {
        {Q::SendEventsModes, LIBINPUT_CONFIG_SEND_EVENTS_DISABLED},
        {Q::NaturalScrollAvailable, 1},
        {Q::LeftHandedAvailable, 1},
        {Q::ScrollMethods, LIBINPUT_CONFIG_SCROLL_ON_BUTTON_DOWN},
        {Q::ScrollDefaultMethod, LIBINPUT_CONFIG_SCROLL_NO_SCROLL},
        {Q::ScrollMethod, LIBINPUT_CONFIG_SCROLL_NO_SCROLL},
        {Q::AccelAvailable, 1},
        {Q::AccelProfiles, LIBINPUT_CONFIG_ACCEL_PROFILE_FLAT | LIBINPUT_CONFIG_ACCEL_PROFILE_ADAPTIVE |
                               LIBINPUT_CONFIG_ACCEL_PROFILE_CUSTOM},
        {Q::AccelDefaultProfile, LIBINPUT_CONFIG_ACCEL_PROFILE_ADAPTIVE},
        {Q::AccelDefaultSpeed, 0.25},
    };
    return device;
}

// Starts from the mouse answers and overwrites or adds the ones below. Left-handed mode, natural
// scrolling and the acceleration answers, including the 0.25 default speed, stay as mouse() set
// them.
FakeLibinputDevice touchpad() {
    FakeLibinputDevice device = mouse();
    // A count above zero is what gets the device the touchpad section.
    // ClickpadWithoutTapFingersIsAMouse sets it to 0 and gets the mouse section.
    device.answers[Q::TapFingerCount] = 3;
    // Tapping is off by default on the device, so a written 1 can only come from the
    // configuration.
    device.answers[Q::TapDefault] = 0;
    device.answers[Q::SendEventsModes] =
        LIBINPUT_CONFIG_SEND_EVENTS_DISABLED | LIBINPUT_CONFIG_SEND_EVENTS_DISABLED_ON_EXTERNAL_MOUSE;
    device.answers[Q::DwtAvailable] = 1;
    device.answers[Q::DwtDefault] = 1;
    device.answers[Q::ClickMethods] =
        LIBINPUT_CONFIG_CLICK_METHOD_BUTTON_AREAS | LIBINPUT_CONFIG_CLICK_METHOD_CLICKFINGER;
    device.answers[Q::ClickDefaultMethod] = LIBINPUT_CONFIG_CLICK_METHOD_BUTTON_AREAS;
    device.answers[Q::ScrollMethods] = kAllScroll;
    device.answers[Q::ScrollDefaultMethod] = LIBINPUT_CONFIG_SCROLL_2FG;
    device.answers[Q::ScrollMethod] = LIBINPUT_CONFIG_SCROLL_2FG;
    device.answers[Q::ScrollDefaultButton] = 274;
    return device;
}

// A rule with only its name set. It applies when the name equals the one given to
// applyPointerConfig, so the cases below use "pad".
Config::Input::Device rule(const std::string& name) {
    Config::Input::Device device;
    device.name = name;
    return device;
}

// One row of the table. The device is a function, not a value, so that it is built when the test
// runs; configure fills the global configuration before that, and expect looks at the writes the
// fake recorded.
struct Case {
    const char* name;
    std::function<FakeLibinputDevice()> device;
    std::function<void(Config::Input&)> configure;
    std::function<void(const FakeLibinputDevice&)> expect;
    const char* warning; // a line the log must hold, or null for none at all
};

// The configuration store is global and shared by every test in the program. Resetting it on both
// sides keeps the rules a case pushes from reaching the next case or another suite.
class DeviceSettings : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { detail::resetConfigStoreForTesting(); }
    void TearDown() override { detail::resetConfigStoreForTesting(); }
};

// Runs one row: fill the configuration, build the device, apply, then check first the writes and
// then the log. An ASSERT that fails inside expect leaves only that lambda, so the log is still
// checked.
TEST_P(DeviceSettings, WritesWhatTheConfigurationAsks) {
    const Case& c = GetParam();
    c.configure(configStore().config.input);
    FakeLibinputDevice device = c.device();
    // Must exist before the settings are applied, or the warnings would be logged before anything
    // captures them.
    test::LogCapture log;
    applyPointerConfig(device, "pad");
    c.expect(device);
    // Without an expected warning, no text with the "input:" prefix may appear at all, so an
    // unexpected warning fails the case even when every write is right.
    if (c.warning)
        EXPECT_TRUE(log.contains(c.warning)) << log.text();
    else
        EXPECT_EQ(log.text().find("input:"), std::string::npos) << log.text();
}

// The name of a row becomes part of the test name, so it must be unique and hold only letters,
// digits and underscores.
const Case kCases[] = {
    {"TouchpadDefaultsAndSectionValues", touchpad,
     [](Config::Input& input) {
         input.touchpad.naturalScroll = true;
         input.touchpad.tapButtonMap = TapButtonMap::LeftMiddleRight;
     },
     [](const FakeLibinputDevice& d) {
         // Written although nothing in the configuration asks for it, so a device that was
         // disabled earlier is switched on again.
         EXPECT_EQ(d.written(S::SendEventsMode), LIBINPUT_CONFIG_SEND_EVENTS_ENABLED);
         EXPECT_EQ(d.written(S::Tap), 1); // the section's default is on
         EXPECT_EQ(d.written(S::TapButtonMap), LIBINPUT_CONFIG_TAP_MAP_LMR);
         EXPECT_EQ(d.written(S::NaturalScroll), 1);
         EXPECT_EQ(d.written(S::Dwt), 1);
         EXPECT_EQ(d.written(S::ClickMethod), LIBINPUT_CONFIG_CLICK_METHOD_BUTTON_AREAS);
         EXPECT_EQ(d.written(S::ScrollMethod), LIBINPUT_CONFIG_SCROLL_2FG);
         EXPECT_EQ(d.written(S::AccelProfile), LIBINPUT_CONFIG_ACCEL_PROFILE_ADAPTIVE);
         // No sensitivity is configured, so the device's own default speed is written.
         EXPECT_EQ(d.written(S::AccelSpeed), 0.25);
     },
     nullptr},
    {"DisabledRuleWritesNothingElse", touchpad,
     [](Config::Input& input) {
         input.devices.push_back(rule("pad"));
         input.devices.back().enabled = false;
     },
     [](const FakeLibinputDevice& d) {
         // Stops here if anything besides the send events mode was written: a disabled device gets
         // no further settings, not even the section's defaults.
         ASSERT_EQ(d.writes.size(), 1u);
         EXPECT_EQ(d.written(S::SendEventsMode), LIBINPUT_CONFIG_SEND_EVENTS_DISABLED);
     },
     nullptr},
    {"DeviceThatCannotBeDisabled",
     [] {
         FakeLibinputDevice d = touchpad();
         // Without the DISABLED bit in the mask the device cannot be switched off. The rule then
         // leads to a warning and no write at all.
         d.answers[Q::SendEventsModes] = 0;
         return d;
     },
     [](Config::Input& input) {
         input.devices.push_back(rule("pad"));
         input.devices.back().enabled = false;
     },
     [](const FakeLibinputDevice& d) { EXPECT_TRUE(d.writes.empty()); }, "input: 'pad' cannot be disabled"},
    {"RemovedNaturalScrollRestoresTheDefault",
     [] {
         FakeLibinputDevice d = mouse();
         // The configuration stays empty, yet 1 must be written. Leaving the setting alone would
         // keep the value of a configuration line that has since been removed.
         d.answers[Q::NaturalScrollDefault] = 1;
         return d;
     },
     [](Config::Input&) {}, [](const FakeLibinputDevice& d) { EXPECT_EQ(d.written(S::NaturalScroll), 1); }, nullptr},
    {"ScrollLockWithoutButtonOnATouchpad", touchpad,
     [](Config::Input& input) {
         input.devices.push_back(rule("pad"));
         // The lock is asked for without a scroll button. The device's default button 274 is still
         // written, the lock is written as 0, and the warning names the missing key.
         input.devices.back().scrollButtonLock = true;
     },
     [](const FakeLibinputDevice& d) {
         EXPECT_EQ(d.written(S::ScrollButton), 274);
         EXPECT_EQ(d.written(S::ScrollButtonLock), 0);
     },
     "input: 'pad' ignores input.device.scroll_button_lock because input.mouse.scroll_button is not set"},
    {"MouseScrollButtonKeepsOnButtonDown", mouse, [](Config::Input& input) { input.mouse.scrollButton = 274; },
     [](const FakeLibinputDevice& d) {
         EXPECT_EQ(d.written(S::ScrollButton), 274);
         EXPECT_EQ(d.written(S::ScrollMethod), LIBINPUT_CONFIG_SCROLL_ON_BUTTON_DOWN);
         // Exactly one write: the device's default, no scrolling, must not be written before or
         // after the method that the button needs.
         EXPECT_EQ(d.writesOf(S::ScrollMethod), 1u);
     },
     nullptr},
    {"CustomProfileGetsNoSpeed", mouse,
     [](Config::Input& input) {
         input.mouse.accelProfile = AccelProfile{AccelProfile::Custom, 2.0, {0.0, 1.0, 3.0}};
         // Set on purpose so that the missing speed write below is due to the custom profile and
         // not to an unset sensitivity. It is dropped without a warning.
         input.mouse.sensitivity = 0.5;
     },
     [](const FakeLibinputDevice& d) {
         ASSERT_TRUE(d.customAccel);
         EXPECT_EQ(d.customAccel->first, 2.0);
         EXPECT_EQ(d.customAccel->second, (std::vector<double>{0.0, 1.0, 3.0}));
         EXPECT_EQ(d.writesOf(S::AccelSpeed), 0u);
     },
     nullptr},
    {"FlatProfileWithSpeedFromTheFirstOfTwoRules", mouse,
     [](Config::Input& input) {
         input.devices.push_back(rule("pad"));
         input.devices.back().accelProfile = AccelProfile{AccelProfile::Flat, 0, {}};
         input.devices.back().sensitivity = -0.5;
         // A second rule with the same name. The first match wins, so -0.5 is written and 0.9 is
         // not.
         input.devices.push_back(rule("pad"));
         input.devices.back().sensitivity = 0.9;
     },
     [](const FakeLibinputDevice& d) {
         EXPECT_EQ(d.written(S::AccelProfile), LIBINPUT_CONFIG_ACCEL_PROFILE_FLAT);
         EXPECT_EQ(d.written(S::AccelSpeed), -0.5);
     },
     nullptr},
    {"ClickpadWithoutTapFingersIsAMouse",
     [] {
         FakeLibinputDevice d = touchpad();
         d.answers[Q::TapFingerCount] = 0;
         return d;
     },
     [](Config::Input& input) { input.touchpad.naturalScroll = true; },
     [](const FakeLibinputDevice& d) {
         EXPECT_EQ(d.writesOf(S::Tap), 0u);
         EXPECT_EQ(d.written(S::NaturalScroll), 0); // the mouse section does not set it
     },
     nullptr},
    {"UnsupportedScrollMethod",
     [] {
         FakeLibinputDevice d = touchpad();
         // Only two-finger scrolling is offered, so edge scrolling is refused before any write.
         // The device's default method is not written in its place either.
         d.answers[Q::ScrollMethods] = LIBINPUT_CONFIG_SCROLL_2FG;
         return d;
     },
     [](Config::Input& input) { input.touchpad.scrollMethod = ScrollMethod::Edge; },
     [](const FakeLibinputDevice& d) { EXPECT_EQ(d.writesOf(S::ScrollMethod), 0u); },
     "input: 'pad' does not support the edge scroll method"},
    {"RefusedTapIsReportedWithItsKey",
     [] {
         FakeLibinputDevice d = touchpad();
         // The fake still records a refused write, which is why expect can find the 0. The warning
         // names input.device.tap because the value came from a rule, not from the touchpad
         // section.
         d.refused.insert(S::Tap);
         return d;
     },
     [](Config::Input& input) {
         input.devices.push_back(rule("pad"));
         input.devices.back().tap = false;
     },
     [](const FakeLibinputDevice& d) { EXPECT_EQ(d.written(S::Tap), 0); },
     "input: failed to apply input.device.tap to 'pad'"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DeviceSettings, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Applies the settings twice to the same device, so the second half shows that a removed matrix is
// replaced and not just left in place. No fixture is used here, so the test resets the store
// itself.
TEST(TabletSettings, CalibrationFromTheConfigurationOrTheDefault) {
    detail::resetConfigStoreForTesting();
    FakeLibinputDevice device;
    device.answers = {{Q::SendEventsModes, LIBINPUT_CONFIG_SEND_EVENTS_DISABLED},
                      {Q::LeftHandedAvailable, 1},
                      {Q::CalibrationHasMatrix, 1}};
    // The six values are the top two rows of the matrix: x becomes 0.5 * x + 0.25, so 0 maps to
    // 0.25 and 1 to 0.75, the middle half of the area. Halves and quarters are exact in a float,
    // so comparing for equality works.
    configStore().config.input.tablet.calibrationMatrix = CalibrationMatrix{0.5f, 0, 0.25f, 0, 0.5f, 0.25f};
    configStore().config.input.tablet.leftHanded = true;
    applyTabletConfig(device, "tablet");
    EXPECT_EQ(device.calibration, (CalibrationMatrix{0.5f, 0, 0.25f, 0, 0.5f, 0.25f}));
    EXPECT_EQ(device.written(S::LeftHanded), 1);
    EXPECT_EQ(device.written(S::SendEventsMode), LIBINPUT_CONFIG_SEND_EVENTS_ENABLED);

    configStore().config.input.tablet.calibrationMatrix.reset();
    // Differs from the configured matrix, so the comparison below fails if the earlier calibration
    // survives.
    device.defaultMatrix = {1, 0, 0.1f, 0, 1, 0.2f};
    applyTabletConfig(device, "tablet");
    EXPECT_EQ(device.calibration, device.defaultMatrix);
    detail::resetConfigStoreForTesting();
}

} // namespace
