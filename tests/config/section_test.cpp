/*
 * Feeds short TOML texts to the typed getters of Section and checks two results: the value left in
 * the caller's variable and the messages added to a diagnostics vector. A Section takes a table, a
 * path prefix for its messages and the vector it reports to. Most checks enclose the Section in an
 * inner block and read the vector after it, so that whatever the Section adds at the end of its
 * life, such as unknown keys, is in the list. A rejected value leaves the variable as it was; one
 * out of range is clamped and reported.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "config/section.hpp"
#include "config_test_support.hpp"

using namespace halvoren;
using halvoren::test::messages;
using halvoren::test::parseText;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

struct Reading {
    std::vector<ConfigDiagnostic> diagnostics;
};

// Reads `key` of a one-key table "[t] key = <value>" through the getter.
template <typename Read>
std::vector<std::string> readOne(const std::string& value, Read read) {
    // The value goes in as raw TOML, so a string case brings its own quotes: "\"5\"" becomes k =
    // "5". The key sits at the root of the document; the t in t.k comes only from the prefix given
    // to the Section.
    auto doc = parseText("k = " + value + "\n");
    std::vector<ConfigDiagnostic> diagnostics;
    {
        Section section(doc, "t", diagnostics);
        read(section);
    }
    // Read after the block has ended the Section, so messages added by its destructor are counted
    // too.
    return messages(diagnostics);
}

// An empty stored means that the getter must not write to its target at all.
struct IntegerCase {
    const char* value;
    // Both bounds are inclusive: 10 in the range 0 to 10 is stored without a warning.
    int min, max;
    std::optional<int> stored;
    const char* warning; // empty: none
};

class SectionInteger : public ::testing::TestWithParam<IntegerCase> {};

TEST_P(SectionInteger, AcceptsConvertsAndClamps) {
    const auto& c = GetParam();
    // Starts empty, so a rejected value can be told from a stored 0.
    std::optional<int> out;
    auto warnings = readOne(c.value, [&](Section& s) { s.integer("k", c.min, c.max, out); });
    EXPECT_EQ(out, c.stored) << c.value;
    // Tests the first character, which is the terminating zero for "". The pointer itself must not
    // be null.
    if (*c.warning)
        EXPECT_THAT(warnings, ElementsAre(c.warning)) << c.value;
    else
        EXPECT_THAT(warnings, IsEmpty()) << c.value;
}

// Whole floats and booleans convert: 2.0 gives 2, and false gives 0, which the minimum of 1 then
// raises to 1. 5000000000 does not fit a 32-bit int, so clamping has to come before narrowing.
// 1e12 still fits 64 bits and is clamped to 10, but 1e19 exceeds the largest 64-bit signed
// integer, about 9.22e18, and is rejected as no integer.
INSTANTIATE_TEST_SUITE_P(
    Values, SectionInteger,
    ::testing::ValuesIn(std::vector<IntegerCase>{
        IntegerCase{"7", 0, 10, 7, ""}, IntegerCase{"2.0", 0, 10, 2, ""}, IntegerCase{"true", 0, 10, 1, ""},
        IntegerCase{"false", 1, 10, 1, "t.k = 0 out of range, clamped to 1"},
        IntegerCase{"2.5", 0, 10, std::nullopt, "ignoring t.k (expected integer)"},
        IntegerCase{"1e19", 0, 10, std::nullopt, "ignoring t.k (expected integer)"},
        IntegerCase{"nan", 0, 10, std::nullopt, "ignoring t.k (expected integer)"},
        IntegerCase{"\"5\"", 0, 10, std::nullopt, "ignoring t.k (expected integer)"},
        IntegerCase{"[1]", 0, 10, std::nullopt, "ignoring t.k (expected integer)"},
        IntegerCase{"5000000000", 1, 10000, 10000, "t.k = 5000000000 out of range, clamped to 10000"},
        IntegerCase{"5000000000", -2147483647 - 1, 2147483647, 2147483647,
                    "t.k = 5000000000 out of range, clamped to 2147483647"},
        IntegerCase{"1e12", 0, 10, 10, "t.k = 1000000000000 out of range, clamped to 10"},
        IntegerCase{"-3", 0, 10, 0, "t.k = -3 out of range, clamped to 0"}, IntegerCase{"10", 0, 10, 10, ""}}));

struct RealCase {
    const char* value;
    double min, max;
    std::optional<double> stored;
    const char* warning;
};

class SectionReal : public ::testing::TestWithParam<RealCase> {};

TEST_P(SectionReal, AcceptsConvertsAndClamps) {
    const auto& c = GetParam();
    std::optional<double> out;
    auto warnings = readOne(c.value, [&](Section& s) { s.real("k", c.min, c.max, out); });
    // An exact comparison: the getter must hand over the parsed value or the bound itself, without
    // rounding.
    EXPECT_EQ(out, c.stored) << c.value;
    if (*c.warning)
        EXPECT_THAT(warnings, ElementsAre(c.warning)) << c.value;
    else
        EXPECT_THAT(warnings, IsEmpty()) << c.value;
}

// 9007199254740993 is 2^53 + 1, which no double can represent, so it is rejected, while 2^53 is
// stored. Infinity can be ordered and is clamped to the upper bound; nan cannot and is rejected.
// Unlike the integer getter, this one refuses true.
INSTANTIATE_TEST_SUITE_P(Values, SectionReal,
                         ::testing::ValuesIn(std::vector<RealCase>{
                             RealCase{"7", 0, 10, 7.0, ""}, RealCase{"0.25", 0, 1, 0.25, ""},
                             RealCase{"true", 0, 1, std::nullopt, "ignoring t.k (expected number)"},
                             RealCase{"nan", 0, 1, std::nullopt, "ignoring t.k (expected number)"},
                             RealCase{"9007199254740993", 0, 1e300, std::nullopt, "ignoring t.k (expected number)"},
                             RealCase{"9007199254740992", 0, 1e300, 9007199254740992.0, ""},
                             RealCase{"inf", 0, 1, 1.0, "t.k = inf out of range, clamped to 1"},
                             RealCase{"-2.5", -1, 1, -1.0, "t.k = -2.5 out of range, clamped to -1"},
                             RealCase{"1e20", 0, 0.05, 0.05, "t.k = 1e+20 out of range, clamped to 0.05"},
                             RealCase{"\"x\"", 0, 1, std::nullopt, "ignoring t.k (expected number)"}}));

TEST(Section, TextBooleanColorAndTheirRejections) {
    // An optional target shows that "" is stored as a value and not treated as absent.
    std::optional<std::string> text;
    EXPECT_THAT(readOne("\"\"", [&](Section& s) { s.text("k", text); }), IsEmpty());
    EXPECT_EQ(text, "");
    std::string plain = "keep";
    EXPECT_THAT(readOne("3", [&](Section& s) { s.text("k", plain); }), ElementsAre("ignoring t.k (expected string)"));
    EXPECT_EQ(plain, "keep");

    // No conversion from numbers here: 1 is refused, although the integer getter takes true as 1.
    bool flag = false;
    EXPECT_THAT(readOne("1", [&](Section& s) { s.boolean("k", flag); }),
                ElementsAre("ignoring t.k (expected boolean)"));
    EXPECT_THAT(readOne("true", [&](Section& s) { s.boolean("k", flag); }), IsEmpty());
    EXPECT_TRUE(flag);

    Color color{};
    EXPECT_THAT(readOne("\"#00ff0080\"", [&](Section& s) { s.color("k", color); }), IsEmpty());
    EXPECT_FLOAT_EQ(color[0], 0.0f);
    EXPECT_FLOAT_EQ(color[1], 1.0f);
    // The last pair is the alpha: hex 80 is 128, and 128 / 255 is about 0.50196.
    EXPECT_NEAR(color[3], 0.50196, 1e-5);
    // A string that is no color is quoted in the message, a value of another kind is not. Neither
    // may change a channel.
    Color before = color;
    EXPECT_THAT(readOne("\"red\"", [&](Section& s) { s.color("k", color); }),
                ElementsAre("ignoring t.k (invalid color 'red')"));
    EXPECT_THAT(readOne("5", [&](Section& s) { s.color("k", color); }),
                ElementsAre("ignoring t.k (expected color string)"));
    EXPECT_EQ(color, before);
}

// A successful read replaces the list, so "old" is gone after the first one.
TEST(Section, StringLists) {
    std::vector<std::string> list{"old"};
    EXPECT_THAT(readOne("[\"a\", \"\", \"b\"]", [&](Section& s) { s.strings("k", list); }),
                ElementsAre("ignoring empty t.k entry"));
    EXPECT_THAT(list, ElementsAreArray({"a", "b"}));
    // One element of the wrong kind rejects the whole array, whereas an empty string costs only
    // its own entry.
    EXPECT_THAT(readOne("[\"x\", 1]", [&](Section& s) { s.strings("k", list); }),
                ElementsAre("ignoring t.k (expected array of strings)"));
    EXPECT_THAT(list, ElementsAreArray({"a", "b"}));
    EXPECT_THAT(readOne("\"x\"", [&](Section& s) { s.strings("k", list); }),
                ElementsAre("ignoring t.k (expected array of strings)"));
    // An empty array is a valid value and clears the list.
    EXPECT_THAT(readOne("[]", [&](Section& s) { s.strings("k", list); }), IsEmpty());
    EXPECT_THAT(list, IsEmpty());
}

// On the third line x is at column 3, the equals sign at 5 and the opening quote at 9, so the
// column is that of the value and not of the key.
TEST(Section, DiagnosticsCarryThePositionOfTheValue) {
    auto doc = parseText("a = 1\n[t]\n  x =   \"s\"\n", "/cfg/main.toml");
    std::vector<ConfigDiagnostic> diagnostics;
    {
        Section root(doc, "", diagnostics);
        const toml::table* t = root.nestedTable("t");
        ASSERT_NE(t, nullptr);
        Section section(*t, root.qualified("t"), diagnostics);
        int x = 0;
        section.integer("x", 0, 1, x);
        // Without this, a would be left over as an unknown key and the count below would be 2.
        root.claim("a");
    }
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_EQ(diagnostics[0].message, "ignoring t.x (expected integer)");
    EXPECT_EQ(diagnostics[0].file, "/cfg/main.toml");
    EXPECT_EQ(diagnostics[0].line, 3u);
    EXPECT_EQ(diagnostics[0].column, 9u);
    EXPECT_EQ(diagnostics[0].severity, ConfigDiagnostic::Warning);
}

// The bad value comes first because it is reported during the read. The unread keys follow sorted
// by name, bar before foo, although the text has foo first.
TEST(Section, UnknownKeysInKeyOrderAfterTheReadsAndOnlyOnce) {
    auto doc = parseText("foo = 1\nbar = 2\nbaz = \"x\"\n");
    std::vector<ConfigDiagnostic> diagnostics;
    {
        Section section(doc, "general", diagnostics);
        bool b = false;
        section.boolean("baz", b); // wrong kind: reported once, as a bad value
        EXPECT_FALSE(section.allKeysKnown());
    }
    EXPECT_THAT(messages(diagnostics), ElementsAreArray({"ignoring general.baz (expected boolean)",
                                                         "unknown key general.bar", "unknown key general.foo"}));
}

TEST(Section, FreeformAndAllKeysKnown) {
    auto doc = parseText("foo = 1\n");
    std::vector<ConfigDiagnostic> diagnostics;
    {
        Section section(doc, "", diagnostics);
        // Accepts whatever keys the table has, so the unread foo is not reported.
        section.freeform();
    }
    EXPECT_THAT(diagnostics, IsEmpty());
    auto empty = parseText("");
    Section none(empty, "", diagnostics);
    EXPECT_TRUE(none.allKeysKnown());
    Section claimed(doc, "", diagnostics);
    claimed.claim("foo");
    EXPECT_TRUE(claimed.allKeysKnown());
    // An empty prefix adds no leading dot.
    EXPECT_EQ(claimed.qualified("x"), "x");
}

// A null result has two meanings: a is present but no table, which warns, and c is absent, which
// does not.
TEST(Section, NestedTableWarnsOnOtherKinds) {
    auto doc = parseText("a = 3\n[b]\n");
    std::vector<ConfigDiagnostic> diagnostics;
    {
        Section section(doc, "animation", diagnostics);
        EXPECT_EQ(section.nestedTable("a"), nullptr);
        EXPECT_NE(section.nestedTable("b"), nullptr);
        EXPECT_EQ(section.nestedTable("c"), nullptr);
    }
    EXPECT_THAT(messages(diagnostics), ElementsAre("ignoring animation.a (expected table)"));
}

TEST(Section, AbsentKeysLeaveMembersAndReportNothing) {
    auto doc = parseText("");
    std::vector<ConfigDiagnostic> diagnostics;
    int i = 4;
    double d = 0.5;
    std::string s = "s";
    std::optional<bool> b;
    {
        Section section(doc, "t", diagnostics);
        // The range applies only to values that are read: i stays 4 although the limits are 0 and
        // 1.
        section.integer("i", 0, 1, i).real("d", 0, 1, d).text("s", s).boolean("b", b);
    }
    EXPECT_EQ(i, 4);
    EXPECT_EQ(d, 0.5);
    EXPECT_EQ(s, "s");
    EXPECT_FALSE(b);
    EXPECT_THAT(diagnostics, IsEmpty());
}

} // namespace
