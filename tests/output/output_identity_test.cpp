/*
 * Checks how an output is recognised, by its connector name or by a descriptor joined from its
 * three other identity parts, and how a remembered on/off choice finds its display again. The name
 * tests are plain tables over stateless functions. The override tests build on them and are
 * sequences: each remember or resolve call can change the stored entries, so later expectations
 * depend on the calls before them. An entry may follow a display to another connector only while
 * its descriptor singles that display out.
 */
#include <gtest/gtest.h>

#include <string>

#include "output/output_identity.hpp"

using namespace halvoren;

namespace {

// The bytes of "[" and "{" differ by 0x20, just as "A" and "a" do, so folding by that bit alone
// would wrongly make them equal.
TEST(OutputNames, CompareWithAsciiCaseFolded) {
    struct Case {
        std::string a, b;
        bool equal;
    } cases[] = {
        {"DP-1", "dp-1", true},
        {"HDMI-A-1", "HDMI-A-10", false},
        {"", "", true},
        {"\xc3\x89", "\xc3\xa9", false}, // no Unicode folding
        {"\xc3\x89", "\xc3\x89", true},
        {"eDP-1", "EDP-1", true},
        {"[", "{", false}, // only capital letters fold
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a + " / " + c.b);
        EXPECT_EQ(outputNamesEqual(c.a, c.b), c.equal);
    }
}

// Letters, digits, "-", "_" and "." pass, even "-" alone; the empty name, blanks, tabs, slashes
// and bytes outside ASCII are refused.
TEST(OutputNames, VirtualOutputNames) {
    struct Case {
        std::string name;
        bool valid;
    } cases[] = {
        {"", false},    {"HEADLESS-2", true},   {"virt.0", true}, {"a_b", true},   {"a b", false},
        {"a/b", false}, {"caf\xc3\xa9", false}, {"t1", true},     {"x\ty", false}, {"-", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(validVirtualOutputName(c.name), c.valid);
    }
}

// An empty part becomes "Unknown" instead of vanishing, so the parts keep their positions. The
// connector does not enter the descriptor.
TEST(OutputNames, Descriptor) {
    EXPECT_EQ(outputDescriptor({"DP-1", "ACME Corp.", "", "42"}), "ACME Corp. Unknown 42");
    EXPECT_EQ(outputDescriptor({"DP-1", "", "", "X"}), "Unknown Unknown X");
    EXPECT_EQ(outputDescriptor({"DP-1", "", "", ""}), "Unknown Unknown Unknown");
}

TEST(OutputNames, MatchByConnectorOrDescriptor) {
    OutputIdentity acme{"DP-1", "ACME Corp.", "", "42"};
    OutputIdentity anonymous{"HEADLESS-1", "", "", ""};
    struct Case {
        const OutputIdentity* identity;
        std::string name;
        // 2 is a descriptor match, 1 a connector match, 0 none. The number tells the kind, not the
        // rank: a name that fits both gives 1.
        int match;
    } cases[] = {
        {&acme, "ACME Corp. Unknown 42", 2},
        {&acme, "acme corp. unknown 42", 2},
        {&acme, "ACME  Corp. Unknown 42", 0},
        {&acme, "ACME Corp. Unknown 4", 0},
        {&acme, "ACME Corp.Unknown 42 ", 0},
        {&acme, "dp-1", 1},
        {&acme, "DP-1", 1},
        {&acme, "DP-2", 0},
        {&anonymous, "headless-1", 1},
        {&anonymous, "Unknown Unknown Unknown", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(outputNameMatch(*c.identity, c.name), c.match);
    }
    // A connector match wins over a descriptor match.
    OutputIdentity odd{"A B C", "A", "B", "C"};
    EXPECT_EQ(outputNameMatch(odd, "a b c"), 1);
    // Parts with blanks are compared by position.
    OutputIdentity spaced{"DP-3", "Dell Inc.", "U2720Q", "AB 12"};
    // Splitting this name at blanks would give five words for three parts, so the word count
    // cannot decide the match.
    EXPECT_EQ(outputNameMatch(spaced, "dell inc. u2720q ab 12"), 2);
    // Without a connector name only the descriptor can match.
    OutputIdentity unnamed{"", "M", "N", "S"};
    // Two empty names compare equal, yet an empty name must not match an empty connector.
    EXPECT_EQ(outputNameMatch(unnamed, ""), 0);
    EXPECT_EQ(outputNameMatch(unnamed, "m n s"), 2);
}

TEST(EnableOverrides, FollowADisplayToAnotherConnector) {
    OutputEnableOverrides overrides;
    // nullopt means nothing was remembered, which differs from a remembered false.
    EXPECT_EQ(overrides.resolve({"DP-1", "ACME", "X1", "7"}), std::nullopt);
    overrides.remember({"DP-1", "ACME", "X1", "7"}, false);
    EXPECT_EQ(overrides.resolve({"dp-1", "acme", "x1", "7"}), false);

    // Resolving is not a pure lookup: finding the display on DP-2 also rewrites the connector of
    // its entry, which the next lines check.
    EXPECT_EQ(overrides.resolve({"DP-2", "ACME", "X1", "7"}), false);
    ASSERT_EQ(overrides.entries().size(), 1u);
    EXPECT_EQ(overrides.entries()[0].connector, "DP-2");

    // The moved entry is updated in place; a second one would make the display look like two.
    overrides.remember({"DP-2", "ACME", "X1", "7"}, true);
    ASSERT_EQ(overrides.entries().size(), 1u);
    EXPECT_TRUE(overrides.entries()[0].enabled);
    // The old connector no longer answers for the moved display.
    EXPECT_EQ(overrides.resolve({"DP-1", "Other", "Y", "1"}), std::nullopt);
}

TEST(EnableOverrides, IdenticalDisplaysAreOnlyFoundExactly) {
    OutputEnableOverrides overrides;
    overrides.remember({"DP-1", "ACME", "X1", ""}, true);
    // The same descriptor on a second connector adds an entry and marks both ambiguous, as nothing
    // can tell the two displays apart.
    overrides.remember({"DP-2", "ACME", "X1", ""}, false);
    ASSERT_EQ(overrides.entries().size(), 2u);
    EXPECT_TRUE(overrides.entries()[0].ambiguous);
    EXPECT_TRUE(overrides.entries()[1].ambiguous);
    EXPECT_EQ(overrides.resolve({"DP-1", "ACME", "X1", ""}), true);
    EXPECT_EQ(overrides.resolve({"DP-2", "ACME", "X1", ""}), false);
    // An ambiguous descriptor neither answers on a new connector nor moves an entry there.
    EXPECT_EQ(overrides.resolve({"DP-3", "ACME", "X1", ""}), std::nullopt);
    EXPECT_EQ(overrides.entries()[0].connector, "DP-1");
    EXPECT_EQ(overrides.entries()[1].connector, "DP-2");
}

TEST(EnableOverrides, AmbiguityOnceSetStays) {
    OutputEnableOverrides overrides;
    overrides.remember({"DP-1", "ACME", "X1", ""}, true);
    overrides.remember({"DP-2", "ACME", "X1", ""}, true);
    // Even when one of them is remembered again, neither follows a move.
    overrides.remember({"DP-1", "ACME", "X1", ""}, false);
    EXPECT_EQ(overrides.entries().size(), 2u);
    EXPECT_TRUE(overrides.entries()[0].ambiguous);
    // Both entries existed with the same descriptor, so the mark outlives the update of DP-1 and
    // still blocks the move.
    EXPECT_EQ(overrides.resolve({"HDMI-A-1", "ACME", "X1", ""}), std::nullopt);
}

TEST(EnableOverrides, AnonymousOutputsGoByConnectorOnly) {
    OutputEnableOverrides overrides;
    overrides.remember({"HEADLESS-1", "", "", ""}, false);
    overrides.remember({"HEADLESS-1", "", "", ""}, true);
    ASSERT_EQ(overrides.entries().size(), 1u);
    // The descriptor is stored empty, not as three times "Unknown", or all anonymous outputs would
    // pass for one display.
    EXPECT_EQ(overrides.entries()[0].descriptor, "");
    EXPECT_EQ(overrides.resolve({"headless-1", "", "", ""}), true);
    EXPECT_EQ(overrides.resolve({"HEADLESS-2", "", "", ""}), std::nullopt);
    // An entry with a descriptor never answers for an anonymous output, nor the reverse.
    overrides.remember({"DP-1", "ACME", "X1", "7"}, false);
    EXPECT_EQ(overrides.resolve({"DP-1", "", "", ""}), std::nullopt);
    EXPECT_EQ(overrides.resolve({"HEADLESS-1", "ACME", "X1", "8"}), std::nullopt);
}

} // namespace
