/*
 * Checks how a scale, theme name and cursor size become XSETTINGS values, and how those values are
 * laid out as bytes. The parameterized cases look at the result of xsettingsFor alone. The
 * encoding tests pass that result through encodeXsettings and read the bytes back with decode, so
 * a change of the format has to be made in decode as well.
 */
#include "xwayland/xsettings.hpp"

#include <cstring>
#include <map>
#include <string>
#include <variant>

#include <gtest/gtest.h>

namespace halvoren {
namespace {

// The first two fields are the inputs, the other four the expected results.
struct ValuesCase {
    double scale;
    int cursorSize;
    int32_t factor;
    int32_t xftDpi;
    int32_t unscaledDpi;
    int32_t cursorThemeSize;
};

class XsettingsValuesTest : public ::testing::TestWithParam<ValuesCase> {};

TEST_P(XsettingsValuesTest, FollowTheScale) {
    const ValuesCase& c = GetParam();
    const XsettingsValues values = xsettingsFor(c.scale, "Adwaita", c.cursorSize);
    EXPECT_EQ(values.windowScalingFactor, c.factor);
    EXPECT_EQ(values.xftDpi, c.xftDpi);
    EXPECT_EQ(values.unscaledDpi, c.unscaledDpi);
    EXPECT_EQ(values.cursorThemeSize, c.cursorThemeSize);
    EXPECT_EQ(values.cursorThemeName, "Adwaita");
}

// The factor is the whole part of the scale, never below 1, and unscaledDpi is xftDpi divided by
// it. At 2.5, xftDpi is 98304 * 2.5 = 245760, unscaledDpi 245760 / 2 = 122880 and the cursor 32 *
// 2.5 = 80. A scale of 0.5 gives the values of 1.0.
INSTANTIATE_TEST_SUITE_P(Scales, XsettingsValuesTest,
                         ::testing::Values(ValuesCase{0.5, 24, 1, 98304, 98304, 24},
                                           ValuesCase{1.0, 24, 1, 98304, 98304, 24},
                                           ValuesCase{1.5, 24, 1, 147456, 147456, 36},
                                           ValuesCase{2.0, 24, 2, 196608, 98304, 48},
                                           ValuesCase{2.5, 32, 2, 245760, 122880, 80}));

// A reader of the property format, independent of the writer.
struct Decoded {
    uint32_t serial = 0;
    std::map<std::string, std::variant<int32_t, std::string>> settings;
    std::map<std::string, uint32_t> changedAt;
    bool ok = false;
};

// Every early return leaves ok false, with the fields read so far still filled in, so callers
// check ok first.
Decoded decode(const std::vector<uint8_t>& bytes) {
    Decoded out;
    size_t at = 0;
    auto u32 = [&](uint32_t& value) {
        if (at + 4 > bytes.size()) return false;
        // Little-endian. The top byte is widened to unsigned before the shift, as 24 places could
        // reach the sign bit of an int.
        value = bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
        at += 4;
        return true;
    };
    auto padded = [&](size_t length, std::string& text) {
        if (at + length > bytes.size()) return false;
        text.assign(reinterpret_cast<const char*>(bytes.data() + at), length);
        // Text is padded to a multiple of four: 7 bytes take up 8. The padding has to lie within
        // the buffer too.
        at += (length + 3) & ~size_t(3);
        return at <= bytes.size();
    };
    if (bytes.size() < 12 || bytes[0] != 0) return out;
    at = 4;
    uint32_t count = 0;
    if (!u32(out.serial) || !u32(count)) return out;
    for (uint32_t i = 0; i < count; ++i) {
        // Each setting starts with a type byte, a skipped byte and a 16-bit name length.
        if (at + 4 > bytes.size()) return out;
        const uint8_t type = bytes[at];
        const size_t nameLength = bytes[at + 2] | bytes[at + 3] << 8;
        at += 4;
        std::string name;
        uint32_t changed = 0;
        if (!padded(nameLength, name) || !u32(changed)) return out;
        out.changedAt[name] = changed;
        uint32_t value = 0;
        if (!u32(value)) return out;
        // For type 0 the word is the value itself, otherwise the length of the text that follows.
        if (type == 0) {
            out.settings[name] = static_cast<int32_t>(value);
        } else {
            std::string text;
            if (!padded(value, text)) return out;
            out.settings[name] = text;
        }
    }
    // Bytes left over after the last setting count as an error.
    out.ok = at == bytes.size();
    return out;
}

TEST(XsettingsEncoding, CarriesEverySettingWithTheSerial) {
    const XsettingsValues values = xsettingsFor(2.0, "Breeze_", 24);
    const std::vector<uint8_t> bytes = encodeXsettings(7, values);
    // 12 bytes of header, 36 + 28 + 20 + 32 for the four integers and 40 for the theme name.
    EXPECT_EQ(bytes.size(), 168u);
    const Decoded decoded = decode(bytes);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.serial, 7u);
    EXPECT_EQ(std::get<int32_t>(decoded.settings.at("Gdk/WindowScalingFactor")), 2);
    EXPECT_EQ(std::get<int32_t>(decoded.settings.at("Gdk/UnscaledDPI")), 98304);
    EXPECT_EQ(std::get<int32_t>(decoded.settings.at("Xft/DPI")), 196608);
    EXPECT_EQ(std::get<int32_t>(decoded.settings.at("Gtk/CursorThemeSize")), 48);
    EXPECT_EQ(std::get<std::string>(decoded.settings.at("Gtk/CursorThemeName")), "Breeze_");
    for (const auto& [name, serial] : decoded.changedAt) EXPECT_EQ(serial, 7u) << name;
}

TEST(XsettingsEncoding, AnEmptyThemeLeavesItsSettingOut) {
    const std::vector<uint8_t> bytes = encodeXsettings(1, xsettingsFor(1.0, "", 24));
    // The 168 bytes of the full set less the 40 of the theme setting.
    EXPECT_EQ(bytes.size(), 128u);
    const Decoded decoded = decode(bytes);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.settings.size(), 4u);
    EXPECT_FALSE(decoded.settings.contains("Gtk/CursorThemeName"));
}

TEST(XsettingsEncoding, ValuesCompareByEveryField) {
    const XsettingsValues base = xsettingsFor(1.0, "a", 24);
    EXPECT_EQ(base, xsettingsFor(1.0, "a", 24));
    EXPECT_NE(base, xsettingsFor(1.0, "b", 24));
    EXPECT_NE(base, xsettingsFor(1.0, "a", 32));
    EXPECT_NE(base, xsettingsFor(2.0, "a", 24));
}

} // namespace
} // namespace halvoren
