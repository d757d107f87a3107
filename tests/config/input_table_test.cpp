// The [input] table: its keys, the device rules with their name, duplicate
// and keyboard-layout checks, acceleration profiles and scroll factors.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "load_fixture.hpp"

using namespace halvoren;
using halvoren::test::ConfigLoad;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

class InputTable : public ConfigLoad {
protected:
    const Config::Input& input() const { return loaded().input; }
    bool failed() const {
        for (const auto& d : configDiagnostics())
            if (d.severity == ConfigDiagnostic::Error) return true;
        return false;
    }
};

TEST_F(InputTable, AFileWithoutItKeepsEveryDefault) {
    EXPECT_THAT(load("[input]\n[input.focus]\n"), IsEmpty());
    EXPECT_EQ(input(), Config::Input{});
    EXPECT_EQ(input().touchpad.tap, true);
    EXPECT_FALSE(input().touchpad.naturalScroll);
    EXPECT_EQ(input().mouse.scrollWheelStep, 60);
    EXPECT_THAT(input().devices, IsEmpty());
}

TEST_F(InputTable, FlagsTextsAndNumbers) {
    auto found = load(R"([input]
middle_click_paste = false
[input.keyboard]
numlock_toggle = 1
layout = 3
repeat_rate = 5000
repeat_delay = 250.0
[input.touchpad]
natural_scroll = false
sensitivity = 1
[input.mouse]
sensitivity = inf
scroll_wheel_step = 1e12
[input.focus]
follows_mouse_max_scroll = -1
[input.cursor]
theme = ""
)");
    EXPECT_THAT(found, ElementsAreArray({"ignoring input.keyboard.numlock_toggle (expected boolean)",
                                         "ignoring input.keyboard.layout (expected string)",
                                         "input.keyboard.repeat_rate = 5000 out of range, clamped to 1000",
                                         "input.mouse.sensitivity = inf out of range, clamped to 1",
                                         "input.mouse.scroll_wheel_step = 1000000000000 out of range, clamped to 1000",
                                         "input.focus.follows_mouse_max_scroll = -1 out of range, clamped to 0"}));
    EXPECT_FALSE(input().middleClickPaste);
    EXPECT_FALSE(input().keyboard.numlockToggle);
    EXPECT_EQ(input().keyboard.layout, "");
    EXPECT_EQ(input().keyboard.repeatRate, 1000);
    EXPECT_EQ(input().keyboard.repeatDelay, 250);
    EXPECT_EQ(input().touchpad.naturalScroll, false);
    EXPECT_EQ(input().touchpad.sensitivity, 1.0);
    EXPECT_EQ(input().mouse.sensitivity, 1.0);
    EXPECT_EQ(input().mouse.scrollWheelStep, 1000);
    EXPECT_EQ(input().focus.followsMouseMaxScroll, 0.0);
}

TEST_F(InputTable, WordsAreMatchedByTheirCaseMode) {
    auto found = load(R"([input]
window_drag_toggle = "Pinned"
mod_right_double_click = "maximize"
[input.keyboard]
track_layout = "Window"
[input.touchpad]
drag_lock = "STICKY"
scroll_method = "Two_Finger"
tap_button_map = 3
[input.mouse]
scroll_button = "mouseback"
)");
    EXPECT_THAT(
        found,
        ElementsAreArray(
            {R"(ignoring input.window_drag_toggle "Pinned" (expected "none", "floating", or "pinned"))",
             R"(ignoring input.keyboard.track_layout "Window" (expected "global" or "window"))",
             R"(ignoring input.touchpad.tap_button_map (expected "left_right_middle" or "left_middle_right"))"}));
    EXPECT_EQ(input().windowDragToggle, WindowDragToggle::None);
    EXPECT_EQ(input().modRightDoubleClick, ModRightDoubleClick::Maximize);
    EXPECT_EQ(input().keyboard.trackLayout, TrackLayout::Global);
    EXPECT_EQ(input().touchpad.dragLock, DragLock::Sticky);
    EXPECT_EQ(input().touchpad.scrollMethod, ScrollMethod::TwoFinger);
    EXPECT_FALSE(input().touchpad.tapButtonMap);
    EXPECT_EQ(input().mouse.scrollButton, 275u);
}

TEST_F(InputTable, SubTablesThatAreNoTables) {
    auto found = load("[input]\nkeyboard = \"us\"\ntouchpad = 1\n");
    EXPECT_THAT(found, ElementsAreArray(
                           {"ignoring input.keyboard (expected table)", "ignoring input.touchpad (expected table)"}));
    EXPECT_EQ(input(), Config::Input{});
}

TEST_F(InputTable, CalibrationMatrix) {
    struct Case {
        std::string value;
        bool stored;
    };
    for (const auto& c : std::vector<Case>{{"[1, 0, 0, 0, 1, 0]", true},
                                           {"[0.5, 0, 0.25, 0, 1.5, -0.5]", true},
                                           {"[1, 0, 0, 0, 1]", false},
                                           {"[1, 0, 0, 0, 1, 0, 0]", false},
                                           {"[1, 0, 0, 0, 1, \"0\"]", false},
                                           {"[1, 0, 0, 0, 1, inf]", false},
                                           {"[1, 0, 0, 0, 1, nan]", false},
                                           {"[1, 0, 0, 0, 1, 1e300]", false},
                                           {"[1, 0, 0, 0, 1, 9007199254740993]", false},
                                           {"\"1 0 0 0 1 0\"", false}}) {
        auto found = load("[input.tablet]\ncalibration_matrix = " + c.value + "\n");
        if (c.stored) {
            EXPECT_THAT(found, IsEmpty()) << c.value;
            ASSERT_TRUE(input().tablet.calibrationMatrix) << c.value;
        } else {
            EXPECT_THAT(found, ElementsAre("input.tablet.calibration_matrix must be an array of 6 finite numbers"))
                << c.value;
            EXPECT_FALSE(input().tablet.calibrationMatrix) << c.value;
        }
    }
    load("[input.tablet]\ncalibration_matrix = [0.5, 0, 0.25, 0, 1.5, -0.5]\n");
    EXPECT_THAT(*input().tablet.calibrationMatrix, ElementsAre(0.5f, 0.0f, 0.25f, 0.0f, 1.5f, -0.5f));
}

// --- acceleration profiles and scroll factors ---------------------------------

TEST_F(InputTable, AccelerationProfiles) {
    const std::string path = "input.mouse.accel_profile";
    const std::string invalid = R"( (expected "flat", "adaptive", or "custom <step> <points...>"))";
    struct Case {
        std::string value; // TOML
        std::string message;
        std::optional<AccelProfile> profile;
    };
    for (const auto& c : std::vector<Case>{
             {R"("FLAT")", "", AccelProfile{AccelProfile::Flat, 0, {}}},
             {R"("Adaptive")", "", AccelProfile{AccelProfile::Adaptive, 0, {}}},
             {R"("  flat	")", "", AccelProfile{AccelProfile::Flat, 0, {}}},
             {R"("custom 1 0 1")", "", AccelProfile{AccelProfile::Custom, 1, {0, 1}}},
             {R"("Custom 0.5 0 0.5 1.5 3")", "", AccelProfile{AccelProfile::Custom, 0.5, {0, 0.5, 1.5, 3}}},
             {R"("flat 1")", "invalid " + path + R"( "flat 1")" + invalid, {}},
             {R"("adaptive x")", "invalid " + path + R"( "adaptive x")" + invalid, {}},
             {R"("custom 1 2")", "invalid " + path + R"( "custom 1 2")" + invalid, {}},
             {R"(" smooth ")", "invalid " + path + R"( " smooth ")" + invalid, {}},
             {R"("custom 1 0 x")", R"(invalid number "x" in )" + path, {}},
             {R"("custom 1 0 +1")", R"(invalid number "+1" in )" + path, {}},
             {R"("custom 1 0 1e400")", R"(invalid number "1e400" in )" + path, {}},
             {R"("custom 1 0 inf")", R"(invalid number "inf" in )" + path, {}},
             {R"("custom 1 0 0x10")", R"(invalid number "0x10" in )" + path, {}},
             {R"("custom 0 x 2")", R"(invalid number "x" in )" + path, {}},
             {R"("custom 0 1 2")", path + " custom step must be greater than zero", {}},
             {R"("custom -1 1 2")", path + " custom step must be greater than zero", {}},
             {R"("custom 1 -0.5 1")", path + " custom points must be non-negative", {}},
             {"1", path + " must be a string", {}},
             {"true", path + " must be a string", {}},
             {"[\"flat\"]", path + " must be a string", {}},
             {R"("")", path + " cannot be empty", {}},
             {R"("   ")", path + " cannot be empty", {}},
         }) {
        auto found = load("[input.mouse]\naccel_profile = " + c.value + "\n");
        if (c.message.empty())
            EXPECT_THAT(found, IsEmpty()) << c.value;
        else
            EXPECT_THAT(found, ElementsAre(c.message)) << c.value;
        EXPECT_EQ(input().mouse.accelProfile, c.profile) << c.value;
    }
}

TEST_F(InputTable, AProfileInEveryPlaceThatTakesOne) {
    auto found = load(R"([input.touchpad]
accel_profile = "flat"
[[input.device]]
name = "pad"
accel_profile = "custom 1"
)");
    EXPECT_THAT(
        found,
        ElementsAre(
            R"(invalid input.device[0].accel_profile "custom 1" (expected "flat", "adaptive", or "custom <step> <points...>"))"));
    EXPECT_EQ(input().touchpad.accelProfile->kind, AccelProfile::Flat);
    // The rule stays, without a profile.
    ASSERT_EQ(input().devices.size(), 1u);
    EXPECT_FALSE(input().devices[0].accelProfile);
}

TEST_F(InputTable, ScrollFactors) {
    using ScrollFactor = Config::Input::Touchpad::ScrollFactor;
    const std::string path = "input.touchpad.scroll_factor";
    struct Case {
        std::string value;
        std::vector<std::string> messages;
        std::optional<ScrollFactor> factor;
    };
    for (const auto& c : std::vector<Case>{
             {"2", {}, ScrollFactor{2.0, 2.0}},
             {"1", {}, ScrollFactor{1.0, 1.0}},
             {"0", {path + " = 0 out of range, clamped to 0.1"}, ScrollFactor{0.1, 0.1}},
             {"25", {path + " = 25 out of range, clamped to 10"}, ScrollFactor{10.0, 10.0}},
             {"-inf", {path + " = -inf out of range, clamped to 0.1"}, ScrollFactor{0.1, 0.1}},
             {"{ vertical = 0.5 }", {}, ScrollFactor{std::nullopt, 0.5}},
             {"{}", {}, ScrollFactor{}},
             {"{ horizontal = 20, vertical = true }",
              {path + ".horizontal = 20 out of range, clamped to 10",
               "ignoring " + path + ".vertical (expected number)"},
              ScrollFactor{10.0, std::nullopt}},
             {"{ diagonal = 1 }", {"unknown key " + path + ".diagonal"}, ScrollFactor{}},
             {"\"2\"", {"ignoring " + path + " (expected number or table)"}, std::nullopt},
             {"true", {"ignoring " + path + " (expected number or table)"}, std::nullopt},
             {"nan", {"ignoring " + path + " (expected number or table)"}, std::nullopt},
             {"9007199254740993", {"ignoring " + path + " (expected number or table)"}, std::nullopt},
         }) {
        auto found = load("[input.touchpad]\nscroll_factor = " + c.value + "\n");
        EXPECT_EQ(found, c.messages) << c.value;
        EXPECT_EQ(input().touchpad.scrollFactor, c.factor) << c.value;
    }
}

// --- device rules -------------------------------------------------------------

TEST_F(InputTable, DeviceRulesInFileOrder) {
    auto found = load(R"([[input.device]]
name = "kbd"
repeat_rate = 40
[[input.device]]
name = "KBD"
scroll_button = "MOUSEMIDDLE"
speed = 3
)");
    EXPECT_THAT(found, ElementsAre("unknown key input.device[1].speed"));
    ASSERT_EQ(input().devices.size(), 2u);
    EXPECT_EQ(input().devices[0].name, "kbd");
    EXPECT_EQ(input().devices[0].repeatRate, 40);
    EXPECT_FALSE(input().devices[0].repeatDelay);
    EXPECT_EQ(input().devices[1].name, "KBD");
    EXPECT_EQ(input().devices[1].scrollButton, 274u);
    EXPECT_EQ(input().findDevice("KBD"), &input().devices[1]);
}

TEST_F(InputTable, DeviceRuleErrorsFailTheLoad) {
    struct Case {
        std::string text;
        std::vector<std::string> messages;
    };
    for (const auto& c : std::vector<Case>{
             {"[input.device]\nname = \"kbd\"\n", {"input.device must be a [[input.device]] array of tables"}},
             {"[input]\ndevice = \"kbd\"\n", {"input.device must be a [[input.device]] array of tables"}},
             {"[input]\ndevice = [5, { name = \"kbd\" }]\n", {"input.device[0] must be a table"}},
             {"[[input.device]]\nrepeat_rate = 5\n", {"input.device[0] must set name"}},
             {"[[input.device]]\nname = \"\"\n", {"input.device[0].name must be a non-empty string"}},
             {"[[input.device]]\nname = 5\nspeed = 1\n",
              {"input.device[0].name must be a non-empty string", "unknown key input.device[0].speed"}},
             {"[[input.device]]\nname = \"kbd\"\n[[input.device]]\nname = \"kbd\"\n",
              {"input.device[1] duplicates device 'kbd'"}},
         }) {
        EXPECT_EQ(load(c.text), c.messages) << c.text;
        EXPECT_TRUE(failed()) << c.text;
    }
    // A failed load applies none of its rules, not even the good ones.
    EXPECT_THAT(input().devices, IsEmpty());
}

TEST_F(InputTable, AnEmptyDeviceListReadsNothing) {
    EXPECT_THAT(load("[input]\ndevice = []\n"), IsEmpty());
    EXPECT_THAT(input().devices, IsEmpty());
}

// --- keyboard layouts against the XKB data --------------------------------------

TEST_F(InputTable, KeyboardLayoutsThatCompileAreKept) {
    EXPECT_THAT(load(R"([input.keyboard]
layout = "us,de"
variant = ",nodeadkeys"
options = "grp:alt_shift_toggle"
model = "pc105"
)"),
                IsEmpty());
    EXPECT_EQ(input().keyboard.layout, "us,de");
    EXPECT_EQ(input().keyboard.variant, ",nodeadkeys");
    EXPECT_EQ(input().keyboard.options, "grp:alt_shift_toggle");
    EXPECT_EQ(input().keyboard.model, "pc105");
}

TEST_F(InputTable, AnUnknownLayoutOrVariantClearsAllFourNames) {
    struct Case {
        std::string keys;
        std::string message;
    };
    for (
        const auto& c : std::vector<Case>{
            {"layout = \"nosuchlayout\"\n",
             "ignoring input.keyboard layout='nosuchlayout' variant='' options='' model='' (invalid XKB configuration)"},
            {"layout = \"us\"\nvariant = \"nosuchvariant\"\n",
             "ignoring input.keyboard layout='us' variant='nosuchvariant' options='' model='' (invalid XKB "
             "configuration)"},
            {"layout = \"us\"\nvariant = \"nosuchvariant\"\noptions = \"caps:escape\"\nmodel = \"pc105\"\n",
             "ignoring input.keyboard layout='us' variant='nosuchvariant' options='caps:escape' model='pc105' "
             "(invalid XKB configuration)"},
        }) {
        auto found = load("[input.keyboard]\nrepeat_rate = 30\n" + c.keys);
        EXPECT_THAT(found, ElementsAre(c.message)) << c.keys;
        const auto& keyboard = input().keyboard;
        EXPECT_TRUE(keyboard.layout.empty() && keyboard.variant.empty() && keyboard.options.empty() &&
                    keyboard.model.empty())
            << c.keys;
        EXPECT_EQ(keyboard.repeatRate, 30);
        EXPECT_FALSE(failed());
    }
}

TEST_F(InputTable, DeviceLayoutsMergeOverTheKeyboard) {
    auto found = load(R"([input.keyboard]
layout = "us"
[[input.device]]
name = "dvorak board"
variant = "dvorak"
repeat_rate = 20
[[input.device]]
name = "broken board"
variant = "nosuchvariant"
repeat_rate = 20
[[input.device]]
name = "no names"
[[input.device]]
name = "layout of its own"
layout = "de"
)");
    EXPECT_THAT(found, ElementsAre("ignoring input.device[1] layout='us' variant='nosuchvariant' options='' model='' "
                                   "(invalid XKB configuration)"));
    ASSERT_EQ(input().devices.size(), 4u);
    EXPECT_EQ(input().devices[0].variant, "dvorak");
    // The broken rule stays, without any XKB override.
    const auto& broken = input().devices[1];
    EXPECT_FALSE(broken.layout || broken.variant || broken.options || broken.model);
    EXPECT_EQ(broken.repeatRate, 20);
    EXPECT_EQ(input().devices[3].layout, "de");
}

TEST_F(InputTable, DeviceLayoutsMergeOverAKeyboardThatWasRejected) {
    auto found = load(R"([input.keyboard]
layout = "nosuchlayout"
[[input.device]]
name = "empty override"
layout = ""
[[input.device]]
name = "own layout"
layout = "fr"
)");
    EXPECT_THAT(found, ElementsAre("ignoring input.keyboard layout='nosuchlayout' variant='' options='' model='' "
                                   "(invalid XKB configuration)"));
    ASSERT_EQ(input().devices.size(), 2u);
    // Nothing to check: the empty override stays.
    EXPECT_EQ(input().devices[0].layout, "");
    EXPECT_EQ(input().devices[1].layout, "fr");
}

} // namespace
