/*
 * Runs the parsers for colors, output modes and environment variable names over accepted and
 * rejected texts. Both parsers return whether the text was valid and write to their output
 * argument only then, so the tests fill it beforehand and check that a failure leaves it alone.
 */
#include <gtest/gtest.h>

#include "config/value_parsers.hpp"

using namespace halvoren;

namespace {

TEST(ParseColor, AcceptsHashAndSixOrEightHexDigits) {
    Color c{};
    ASSERT_TRUE(parseColor("#ff0000", c));
    // Six digits leave out the alpha, which then becomes 1.
    EXPECT_EQ(c, (Color{1, 0, 0, 1}));
    ASSERT_TRUE(parseColor("#FF000080", c));
    EXPECT_FLOAT_EQ(c[3], 128.0f / 255.0f);
    ASSERT_TRUE(parseColor("#aBcDeF", c));
    EXPECT_FLOAT_EQ(c[0], 0xab / 255.0f);
    Color before = c;
    // Covers wrong lengths, a missing hash, letters beyond f and surrounding blanks, which are not
    // trimmed.
    for (const char* bad : {"#ff000", "ff0000ff", "#ggg000", "#ff0000ff0", "", "#", "#fff", " #ff0000", "#ff0000 "}) {
        EXPECT_FALSE(parseColor(bad, c)) << bad;
        EXPECT_EQ(c, before) << bad;
    }
}

struct ModeCase {
    const char* text;
    bool ok;
    OutputMode mode;
};

class ParseOutputMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ParseOutputMode, Table) {
    const auto& c = GetParam();
    // No valid case yields 7, 7, 7, so a write on failure would show.
    OutputMode mode{7, 7, 7};
    EXPECT_EQ(parseOutputMode(c.text, mode), c.ok) << c.text;
    OutputMode expected = c.ok ? c.mode : OutputMode{7, 7, 7};
    EXPECT_EQ(mode, expected) << c.text;
}

// The rate is stored in thousandths: 143.912 becomes 143912 and 59.9995 rounds to 60000. Numbers
// out of range are clamped: sizes to between 1 and 16384, rates to between 0 and 1000000.
// 3000000000 does not fit a 32-bit int and is rejected instead.
INSTANTIATE_TEST_SUITE_P(Cases, ParseOutputMode,
                         ::testing::Values(ModeCase{"1920x1080", true, {1920, 1080, 0}},
                                           ModeCase{"2560x1440@143.912", true, {2560, 1440, 143912}},
                                           ModeCase{"1920x1080@240000", true, {1920, 1080, 1000000}},
                                           ModeCase{"1920x1080@-5", true, {1920, 1080, 0}},
                                           ModeCase{"1920x1080@5e1", true, {1920, 1080, 50000}},
                                           ModeCase{"1920x1080@59.9995", true, {1920, 1080, 60000}},
                                           ModeCase{"0x0", true, {1, 1, 0}}, ModeCase{"-5x-5", true, {1, 1, 0}},
                                           ModeCase{"99999x1080", true, {16384, 1080, 0}}, ModeCase{"1920x", false, {}},
                                           ModeCase{"x1080", false, {}}, ModeCase{"1920x1080@", false, {}},
                                           ModeCase{"1920 x1080", false, {}}, ModeCase{"+1920x1080", false, {}},
                                           ModeCase{"1920x1080x2", false, {}}, ModeCase{"1920x1080@abc", false, {}},
                                           ModeCase{"1920x1080@inf", false, {}}, ModeCase{"1920x1080@nan", false, {}},
                                           ModeCase{"-x1080", false, {}}, ModeCase{"3000000000x1080", false, {}},
                                           ModeCase{"1920", false, {}}, ModeCase{"1920x1080@60hz", false, {}}));

TEST(EnvironmentVariableName, Table) {
    for (const char* good : {"PATH", "_x1", "a", "A_B_9"}) EXPECT_TRUE(isEnvironmentVariableName(good)) << good;
    // The bytes c3 a4 are a UTF-8 letter outside ASCII, which is not allowed in a name.
    for (const char* bad : {"", "1ABC", "A-B", "A B", "N\xc3\xa4me", "="})
        EXPECT_FALSE(isEnvironmentVariableName(bad)) << bad;
}

} // namespace
