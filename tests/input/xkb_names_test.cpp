/*
 * Checks how the four XKB names of a keyboard are chosen from the device entry, the general
 * keyboard settings and the system, and how keymaps and layout groups are found from names. A
 * device entry overrides the keyboard settings field by field, and the system names step in as a
 * whole set only if the outcome is entirely empty. The layout tests read the group names from the
 * keymap itself instead of spelling them out.
 */
#include <gtest/gtest.h>

#include "input/xkb_names.hpp"
#include "xkb_fixture.hpp"

using namespace halvoren;
using halvoren::test::keymapOf;

namespace {

// No field is empty, so any system value that leaks into a result shows up in the comparison. The
// order is layout, variant, options, model.
const XkbNames kSystem{"de", "nodeadkeys", "caps:escape", "pc105"};

Config::Input::Keyboard keyboardNaming(std::string layout, std::string variant = {}) {
    Config::Input::Keyboard k;
    k.layout = std::move(layout);
    k.variant = std::move(variant);
    return k;
}

TEST(ResolveXkbNames, SystemNamesOnlyWhenNothingIsNamed) {
    Config::Input::Keyboard none;
    EXPECT_EQ(resolveXkbNames(none, nullptr, kSystem), kSystem);
    EXPECT_EQ(resolveXkbNames(keyboardNaming("us"), nullptr, kSystem), (XkbNames{"us", "", "", ""}));
    // A partly filled set never takes the rest from the system.
    EXPECT_EQ(resolveXkbNames(keyboardNaming("", "dvorak"), nullptr, kSystem), (XkbNames{"", "dvorak", "", ""}));
}

TEST(ResolveXkbNames, DeviceEntriesOverrideKeyByKey) {
    Config::Input::Keyboard keyboard = keyboardNaming("us", "intl");
    keyboard.options = "compose:ralt";
    Config::Input::Device device;
    device.layout = "fr";
    // Only the layout is set on the device; the variant and options are inherited from the
    // keyboard settings.
    EXPECT_EQ(resolveXkbNames(keyboard, &device, kSystem), (XkbNames{"fr", "intl", "compose:ralt", ""}));
    // Setting an empty string differs from leaving the field unset: it clears the inherited
    // "intl".
    device.variant = "";
    device.model = "pc104";
    EXPECT_EQ(resolveXkbNames(keyboard, &device, kSystem), (XkbNames{"fr", "", "compose:ralt", "pc104"}));

    // A device that names only a layout ignores the system names.
    Config::Input::Device layoutOnly;
    layoutOnly.layout = "ru";
    EXPECT_EQ(resolveXkbNames(Config::Input::Keyboard{}, &layoutOnly, kSystem), (XkbNames{"ru", "", "", ""}));

    // An empty value is an override too: here it empties everything.
    Config::Input::Device blank;
    blank.layout = "";
    // The device empties the only name given, so nothing is named any more and the system set
    // applies.
    EXPECT_EQ(resolveXkbNames(keyboardNaming("us"), &blank, kSystem), kSystem);
}

TEST(UsesSystemXkbNames, AnyKeyboardThatWouldNameNothing) {
    Config::Input input;
    // With no device entries the general keyboard settings decide alone.
    EXPECT_TRUE(usesSystemXkbNames(input));
    input.keyboard = keyboardNaming("us");
    EXPECT_FALSE(usesSystemXkbNames(input));
    Config::Input::Device named;
    named.name = "a";
    named.layout = "fr";
    input.devices.push_back(named);
    EXPECT_FALSE(usesSystemXkbNames(input));
    Config::Input::Device blank;
    blank.name = "b";
    blank.layout = "";
    input.devices.push_back(blank);
    // Device "a" still resolves to "fr", but "b" clears the inherited "us" and ends up without
    // names; one such device is enough.
    EXPECT_TRUE(usesSystemXkbNames(input));
}

TEST(KeymapFromNames, BuildsFromXkbDataAndRejectsUnknownLayouts) {
    EXPECT_NE(keymapOf("us"), nullptr);
    EXPECT_NE(keymapOf("ru,us", "", "grp:alt_shift_toggle"), nullptr);
    EXPECT_EQ(keymapOf("no-such-layout"), nullptr);
    // A missing context gives a null keymap, the same result as an unknown layout.
    EXPECT_EQ(keymapFromNames(nullptr, XkbNames{"us", "", "", ""}), nullptr);
}

TEST(LayoutGroupNamed, ExactNamesOnly) {
    auto keymap = keymapOf("ru,us");
    ASSERT_NE(keymap, nullptr);
    const char* russian = xkb_keymap_layout_get_name(keymap.get(), 0);
    const char* english = xkb_keymap_layout_get_name(keymap.get(), 1);
    ASSERT_NE(russian, nullptr);
    ASSERT_NE(english, nullptr);
    EXPECT_EQ(layoutGroupNamed(keymap.get(), russian), 0u);
    EXPECT_EQ(layoutGroupNamed(keymap.get(), english), 1u);
    // Neither a prefix nor a trailing space is accepted as the name.
    EXPECT_EQ(layoutGroupNamed(keymap.get(), std::string(english).substr(0, 3)), std::nullopt);
    EXPECT_EQ(layoutGroupNamed(keymap.get(), std::string(english) + " "), std::nullopt);
    EXPECT_EQ(layoutGroupNamed(keymap.get(), ""), std::nullopt);
    EXPECT_EQ(layoutGroupNamed(nullptr, english), std::nullopt);
}

TEST(MatchingLayoutGroup, FollowsTheOtherKeyboardsLayoutByName) {
    auto first = keymapOf("us,ru");
    auto second = keymapOf("ru,us");
    auto french = keymapOf("fr");
    ASSERT_TRUE(first && second && french);
    // Group 0 of "us,ru" is the English layout, which is group 1 of "ru,us"; the index changes
    // while the layout stays the same.
    EXPECT_EQ(matchingLayoutGroup(second.get(), first.get(), 0), 1u);
    EXPECT_EQ(matchingLayoutGroup(second.get(), first.get(), 1), 0u);
    EXPECT_EQ(matchingLayoutGroup(french.get(), first.get(), 0), std::nullopt);
    // The other keymap has only groups 0 and 1, so there is no name to look for.
    EXPECT_EQ(matchingLayoutGroup(second.get(), first.get(), 2), std::nullopt);
    EXPECT_EQ(matchingLayoutGroup(nullptr, first.get(), 0), std::nullopt);
    EXPECT_EQ(matchingLayoutGroup(second.get(), nullptr, 0), std::nullopt);
}

} // namespace
