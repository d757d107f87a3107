/*
 * Pins the values that a freshly built Config holds, so that a changed default fails here. Most
 * tests build their own Config, change nothing and compare members straight away; no text is
 * parsed and no state passes from one test to the next. The last two go further: one fills the
 * device list by hand to probe the lookup, the other alters a single colour channel to show that
 * equality notices it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "config/config.hpp"
#include "config/fields/leaf_fields.hpp"

using namespace halvoren;
using registry::formatColor;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

TEST(ConfigDefaults, ListsStartEmpty) {
    Config c;
    EXPECT_THAT(c.keybinds, IsEmpty());
    EXPECT_THAT(c.output, IsEmpty());
    EXPECT_THAT(c.windowRules, IsEmpty());
    EXPECT_THAT(c.layerRules, IsEmpty());
    EXPECT_THAT(c.securityContextRules, IsEmpty());
    EXPECT_THAT(c.scratchpads, IsEmpty());
    EXPECT_THAT(c.workspace, IsEmpty());
    EXPECT_THAT(c.general.autostart, IsEmpty());
    EXPECT_THAT(c.environment, IsEmpty());
    EXPECT_THAT(c.drm.ignored_devices, IsEmpty());
    EXPECT_THAT(c.drm.ignored_pci_addresses, IsEmpty());
    EXPECT_THAT(c.input.devices, IsEmpty());
    EXPECT_THAT(c.effects.presets, IsEmpty());
}

TEST(ConfigDefaults, HotCornersAreOffWithHalfASecondAndNoAction) {
    Config c;
    // Walks the four corners by address, so the expectations read the members of c itself and hold
    // for each corner alike.
    for (const auto* corner :
         {&c.hot_corners.top_left, &c.hot_corners.top_right, &c.hot_corners.bottom_left, &c.hot_corners.bottom_right}) {
        EXPECT_FALSE(corner->enabled);
        EXPECT_EQ(corner->delay_ms, 500);
        EXPECT_FALSE(corner->action);
    }
}

TEST(ConfigDefaults, Palette) {
    Config c;
    EXPECT_EQ(formatColor(c.colors.warning), "#f5c96bff");
    EXPECT_EQ(c.colors.warning, c.colors.accent_secondary);
    // An alpha of 7f is 127, one step below the 80 (128) of the insert hint. A default of 0.5
    // would be rendered as 80, so the two are not interchangeable.
    EXPECT_EQ(formatColor(c.colors.shadow), "#0000007f");
    EXPECT_EQ(formatColor(c.colors.insert_hint), "#7fc8ff80");
    EXPECT_EQ(formatColor(c.colors.title_bar.minimize), "#ffd166ff");
    EXPECT_EQ(formatColor(c.colors.overview.background_tint), "#10101430");
    EXPECT_EQ(formatColor(c.colors.tab_bar.active_unfocused_text), "#e8e8eaff");
    EXPECT_EQ(formatColor(c.colors.border.outer), "#1a1a1fff");
}

TEST(ConfigDefaults, Appearance) {
    Config c;
    const auto& bar = c.appearance.title_bar;
    EXPECT_EQ(bar.mode, TitleBarMode::Off);
    EXPECT_THAT(bar.buttons, ElementsAre(TitleBarButton::Minimize, TitleBarButton::Maximize, TitleBarButton::Close));
    EXPECT_EQ(bar.button_position, TitleBarButtonSide::Right);
    EXPECT_EQ(bar.button_glyph, TitleBarButtonGlyph::Hover);
    EXPECT_EQ(bar.font, "sans 10");
    EXPECT_EQ(c.appearance.tab_bar.title_format, "{title}");
    // Compared without tolerance against a double literal: 1.1 held as a float would not be equal
    // to it.
    EXPECT_EQ(c.appearance.blur.saturation, 1.1);
    EXPECT_EQ(c.appearance.corner_radius, 10);
}

TEST(ConfigDefaults, Animation) {
    Config c;
    const auto& a = c.animation;
    EXPECT_TRUE(a.enabled && a.windows_in.enabled && a.workspaces.enabled && a.overview.enabled &&
                a.scratchpad.enabled && a.dialogs.enabled && a.border.enabled && a.windows_opacity.enabled);
    EXPECT_FALSE(a.dim_unfocused.enabled);
    EXPECT_FALSE(a.layers.enabled);
    EXPECT_FALSE(a.windows_drag.physics);
    for (const auto* curve : {&a.curve, &a.dialogs.curve, &a.dim_unfocused.curve, &a.layers.curve}) {
        EXPECT_TRUE(curve->is(Easing::EaseOutCubic));
        // The spring numbers are set even while the curve is an easing. The extra parentheses keep
        // the commas inside the braces from being taken as macro argument separators.
        EXPECT_EQ(curve->spring, (SpringConfig{0.75, 100, 1}));
    }
    // Stiffness is left out of this loop because it is not the same throughout: windows_out has
    // 1400 and overview.workspace_curve 1000.
    for (const auto* curve : {&a.windows_in.curve, &a.windows_out.curve, &a.windows_move.curve, &a.windows_resize.curve,
                              &a.workspaces.curve, &a.overview.curve, &a.overview.workspace_curve, &a.scratchpad.curve,
                              &a.border.curve, &a.windows_opacity.curve}) {
        EXPECT_TRUE(curve->isSpring());
        EXPECT_EQ(curve->spring.damping, 1.0);
        EXPECT_EQ(curve->spring.mass, 1.0);
        EXPECT_EQ(curve->x1, 0.05);
        EXPECT_EQ(curve->y2, 1.05);
    }
    EXPECT_EQ(a.windows_out.curve.spring.stiffness, 1400);
    EXPECT_EQ(a.overview.workspace_curve.spring.stiffness, 1000);
    EXPECT_EQ(a.workspaces.style, "slide");
    EXPECT_EQ(a.windows_out.scale, 0.8);
    EXPECT_EQ(a.duration_ms, 250);
}

TEST(ConfigDefaults, InputAndLayout) {
    Config c;
    EXPECT_TRUE(c.input.touchpad.enabled);
    EXPECT_EQ(c.input.touchpad.tap, true);
    EXPECT_FALSE(c.input.touchpad.naturalScroll || c.input.touchpad.tapAndDrag || c.input.touchpad.accelProfile ||
                 c.input.touchpad.scrollFactor || c.input.mouse.scrollButton || c.input.focus.followsMouseMaxScroll ||
                 c.input.tablet.calibrationMatrix);
    EXPECT_EQ(c.input.keyboard.repeatRate, 25);
    EXPECT_EQ(c.input.keyboard.repeatDelay, 600);
    EXPECT_EQ(c.input.mouse.scrollWheelStep, 60);
    EXPECT_EQ(c.input.cursor.size, 24);
    EXPECT_EQ(c.input.dragEdgeScroll.maxSpeed, 1500.0);
    EXPECT_EQ(c.layout.mode, LayoutMode::Stacking);
    EXPECT_EQ(c.layout.gap, 8);
    // Elements are compared with == and in order, so the thirds are written as divisions; 0.333
    // would not match.
    EXPECT_THAT(c.layout.extent_presets, ElementsAre(1.0 / 3.0, 0.5, 2.0 / 3.0));
    EXPECT_EQ(c.layout.master.default_width_fraction, 0.55);
    EXPECT_EQ(c.overview.shortcut_keys, "1234567890");
}

TEST(ConfigInput, FindDeviceIsExactAndTakesTheFirst) {
    Config c;
    // Both entries share a name, and the repeat rates 1 and 2 tell which of them the lookup
    // returned.
    c.input.devices.push_back({.name = "Touchpad", .repeatRate = 1});
    c.input.devices.push_back({.name = "Touchpad", .repeatRate = 2});
    // Has to stop the test on null, because the next expectation dereferences the result.
    ASSERT_NE(c.input.findDevice("Touchpad"), nullptr);
    EXPECT_EQ(c.input.findDevice("Touchpad")->repeatRate, 1);
    EXPECT_EQ(c.input.findDevice("touchpad"), nullptr);
    EXPECT_EQ(c.input.findDevice(""), nullptr);
}

TEST(ConfigDefaults, TwoDefaultsAreEqualTableByTable) {
    Config a, b;
    EXPECT_EQ(a.colors, b.colors);
    EXPECT_EQ(a.animation, b.animation);
    EXPECT_EQ(a.input, b.input);
    EXPECT_EQ(a.layout, b.layout);
    // One 8-bit step on one channel, about 0.004, is enough to make the palettes unequal.
    b.colors.background[0] += 1.0f / 255.0f;
    EXPECT_NE(a.colors, b.colors);
}

} // namespace
