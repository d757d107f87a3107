// Rule patterns: the compiled expressions (search and whole-text matching,
// letter case, texts clients make as long as they like) and the reader that
// turns a pattern key into them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "config/fields/rule_patterns.hpp"
#include "load_fixture.hpp"

using namespace halvoren;
using halvoren::test::ConfigLoad;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Checks the expressions that rules match with, and the reader that makes them from a
// configuration key. The first half compiles patterns directly and tries the search and the
// whole-text match on each text, including texts far longer than usual. The second half goes
// through load() with a rule that has the pattern as a condition, then looks at the stored sources
// and their compiled forms, which lie side by side in the same order. A pattern that does not
// compile throws in this helper, so a mistake in a test table fails with the pattern's text.
RuleRegex compiled(std::string_view source) {
    auto regex = RuleRegex::compile(source);
    if (!regex) throw std::runtime_error("does not compile: " + std::string(source));
    return *regex;
}

// --- the compiled expression ----------------------------------------------

struct MatchCase {
    // Views and not C strings, because one of the texts holds a NUL byte that would end a C string
    // early.
    std::string_view pattern;
    std::string_view text;
    bool found;   // anywhere in the text
    bool matches; // the whole text
};

TEST(RuleRegex, SearchFindsAnywhereWholeMatchNeedsEverything) {
    using namespace std::string_view_literals;
    // The two answers can differ for one pattern. In "ab", a search for "a|ab" is content with the
    // first "a", while the whole-text match must go back and try "ab". An empty pattern is found
    // in any text but matches only an empty one as a whole. Lengths count bytes: "caf\xc3\xa9" has
    // four letters but five bytes, so it fits {5} and not {4}, and a text cut in the middle of a
    // letter is still matched.
    for (const auto& c : std::vector<MatchCase>{
             {"fire", "firefox", true, false},
             {"fox", "firefox", true, false},
             {"firefox", "firefox", true, true},
             {"^org\\.gnome\\.Nautilus$", "org.gnome.Nautilus", true, true},
             {"^org\\.gnome\\.Nautilus$", "org.gnome.Nautilus.Preview", false, false},
             {"^org\\.gnome\\.Nautilus$", "orgXgnome.Nautilus", false, false},
             {"org.gnome", "orgXgnome", true, true},
             {"firefox|chromium", "chromium-browser", true, false},
             {"firefox|chromium", "chromium", true, true},
             // The whole-text match tries the other alternatives too.
             {"a|ab", "ab", true, true},
             {"(?:ab)+", "ababab", true, true},
             {"", "anything", true, false},
             {"", "", true, true},
             {"x", "", false, false},
             // Letter case counts.
             {"Firefox", "firefox", false, false},
             {"firefox", "Firefox", false, false},
             {"[Ff]irefox", "Firefox", true, true},
             // "." stops at line ends, "$" only at the very end.
             {"a.c", "a\nc", false, false},
             {"a.c", "a\rc", false, false},
             {"a.c", "a c", true, true},
             {"foo$", "foo\n", false, false},
             {"^bar", "foo\nbar", false, false},
             // ECMAScript escapes and classes.
             {"\\x41\\u0042", "AB", true, true},
             {"\\d+", "tab 12", true, false},
             {"\\bterm\\b", "a term here", true, false},
             {"\\bterm\\b", "terminal", false, false},
             {"[^]", "x", true, true},
             {"[]", "x", false, false},
             {"(?=.*mpv)video", "video mpv", true, false},
             {"(a)?b\\1", "b", true, true},
             // Bytes: the UTF-8 of a text is matched as written.
             {"caf\xc3\xa9", "le caf\xc3\xa9", true, false},
             {"^.{5}$", "caf\xc3\xa9", true, true},
             {"^.{4}$", "caf\xc3\xa9", false, false},
             {"^.{5}$", "cafe\xc3", true, true},
             // A text with a NUL byte is matched whole.
             {"a\\x00b", "a\0b"sv, true, true},
         }) {
        RuleRegex regex = compiled(c.pattern);
        EXPECT_EQ(regex.search(c.text), c.found) << c.pattern << " in " << c.text;
        EXPECT_EQ(regex.matchesWhole(c.text), c.matches) << c.pattern << " on " << c.text;
    }
}

// Reasons are compared word for word, offsets included, because they go into the messages that
// users see. The last pattern tries to switch on UTF mode from within; that is refused, so
// matching stays on bytes.
TEST(RuleRegex, BadPatternsSayWhy) {
    for (const auto& [pattern, reason] : std::vector<std::pair<std::string_view, std::string_view>>{
             {"(", "missing closing parenthesis at offset 1"},
             {"[a-", "missing terminating ] for character class at offset 3"},
             {"a**", "quantifier does not follow a repeatable item at offset 3"},
             {"x{3,1}", "numbers out of order in {} quantifier at offset 5"},
             {"(?<n>a)\\k<m>", "reference to non-existent subpattern at offset 10"},
             {"(*UTF)x", "using UTF is disabled by the application at offset 6"},
         }) {
        auto regex = RuleRegex::compile(pattern);
        // Must stop the test here: there is an error to ask for only when compiling failed.
        ASSERT_FALSE(regex) << pattern;
        EXPECT_EQ(regex.error(), reason) << pattern;
    }
}

// Assigning a new expression to the first object must leave the copy alone. Sharing is possible
// only because the compiled form is not changed through one of its owners.
TEST(RuleRegex, CopiesShareTheCompiledForm) {
    RuleRegex first = compiled("^kitty$");
    RuleRegex second = first;
    first = compiled("^foot$");
    EXPECT_TRUE(second.search("kitty"));
    EXPECT_FALSE(second.search("foot"));
    EXPECT_TRUE(first.search("foot"));
}

// A client can set a title of any length: no pattern may crash or stall on
// it. Each of these patterns backtracks badly or scans the rest of the text
// from every start position.
TEST(RuleRegex, AMebibyteTitleNeitherCrashesNorStalls) {
    // 1,048,576 letters without a "c", "e" or "b", so patterns that require one of these must fail
    // here after trying every way to get there.
    const std::string title(1 << 20, 'a');
    // The same text with a "c" at its very end, the worst place for patterns that have to run
    // through everything before it.
    const std::string ending = title + "c";
    const auto start = std::chrono::steady_clock::now();
    for (std::string_view pattern :
         {"(a|b)*c", "(a|b)*(c|e)", "(a+)+(c|e)", "(.*)*(c|e)", "(?:a|aa)*(c|e)", "[ab]*(c|e)",
          "(?:[ab]*x|[ab]*y)*(c|e)", "(?:a|b){0,20}(c|e)", "^(a|a)*$", "(a*)*b", "(?=[ab]*(c|e))", "^.*c$"}) {
        RuleRegex regex = compiled(pattern);
        for (const std::string* text : {&title, &ending}) {
            // The answers are ignored on purpose: for texts of this size only the time and the
            // survival of the process are checked.
            regex.search(*text);
            regex.matchesWhole(*text);
        }
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    // One limit for all the work: twelve patterns on two texts, each searched and matched whole,
    // make 48 calls. It is wide enough for slow machines, yet catastrophic backtracking would
    // exceed it.
    EXPECT_LT(elapsed, std::chrono::seconds(30));
}

// Only a leading part of a very long text is examined. "Firefox" begins at byte 8 and is found,
// while " private" comes after more than a million dashes and is not.
TEST(RuleRegex, AHugeTextIsSearchedFromItsStart) {
    std::string title = "Mozilla Firefox " + std::string(1 << 20, '-') + " private";
    EXPECT_TRUE(compiled("Firefox").search(title));
    EXPECT_TRUE(compiled("^Mozilla").search(title));
    // Far beyond the first kilobytes nothing is looked at, and the cut is no
    // end of the text.
    EXPECT_FALSE(compiled("private").search(title));
    // The examined part ends in a dash, so this would be true if the cut counted as the end of the
    // text.
    EXPECT_FALSE(compiled("-$").search(title));
    // The pattern could cover every byte, but a whole-text match cannot be claimed for a text that
    // was not read to its end.
    EXPECT_FALSE(compiled("^Mozilla.*").matchesWhole(title));
    // A short text of the same kind is read whole.
    std::string shorter = "Mozilla Firefox " + std::string(1000, '-') + " private";
    // 16 + 1000 + 8 = 1024 bytes, still short enough for "$" to see the real end.
    EXPECT_TRUE(compiled("private$").search(shorter));
    EXPECT_TRUE(compiled("^Mozilla.*private").matchesWhole(shorter));
}

// --- the reader -------------------------------------------------------------

class PatternKeys : public ConfigLoad {
protected:
    // Loads one window rule whose app_id is `value`, and gives back what the
    // load said.
    std::vector<std::string> appId(const std::string& value) {
        // The value is pasted in as TOML source, so callers supply their own quotes or brackets.
        // It stands on the third line of the text, which the position checks below rely on.
        return load("[[window_rule]]\nopacity = 0.5\nmatch.app_id = " + value + "\n");
    }
    // Uses at(), so a rule that was dropped gives an exception and not a read past the end. The
    // reference is good until the next load.
    const RegexPatterns& loadedAppId() const { return loaded().windowRules.at(0).appId; }
};

TEST_F(PatternKeys, AcceptedValues) {
    struct Case {
        std::string value;
        std::vector<std::string> sources;
    };
    // Values are kept exactly as written: repeated patterns, spaces and empty strings all stay. An
    // empty array gives no patterns and an empty string gives one, yet the rule is kept in both
    // cases.
    for (const auto& c : std::vector<Case>{
             {R"("^org\\.gnome\\.Nautilus$")", {"^org\\.gnome\\.Nautilus$"}},
             {R"(["firefox", "chromium"])", {"firefox", "chromium"}},
             {"[]", {}},
             {R"("")", {""}},
             {R"(["", "kitty"])", {"", "kitty"}},
             {R"(["kitty", "kitty"])", {"kitty", "kitty"}},
             {R"(" spaced ")", {" spaced "}},
         }) {
        EXPECT_THAT(appId(c.value), IsEmpty()) << c.value;
        ASSERT_EQ(loaded().windowRules.size(), 1u) << c.value;
        EXPECT_EQ(loadedAppId().sources, c.sources) << c.value;
        // Code that walks both lists by index needs them to have the same length.
        EXPECT_EQ(loadedAppId().regexes.size(), c.sources.size()) << c.value;
    }
}

TEST_F(PatternKeys, TheCompiledFormFollowsTheSources) {
    appId(R"(["^org\\.gnome\\.Nautilus$", "^foot$"])");
    const RegexPatterns& patterns = loadedAppId();
    // Stops before the indexing below if a pattern was lost.
    ASSERT_EQ(patterns.regexes.size(), 2u);
    EXPECT_TRUE(patterns.regexes[0].search("org.gnome.Nautilus"));
    EXPECT_FALSE(patterns.regexes[0].search("org.gnome.NautilusX"));
    EXPECT_TRUE(patterns.regexes[1].search("foot"));
    EXPECT_FALSE(patterns.regexes[1].search("Foot"));
}

// A pattern that cannot be used takes the whole rule with it. Without its condition the rule would
// apply to windows it was not written for.
TEST_F(PatternKeys, RejectedValuesDropTheRule) {
    struct Case {
        std::string value;
        std::string message;
        uint32_t column; // where the warning points
    };
    const uint32_t value = 15; // the column after "match.app_id = "
    // A wrong element is pointed at directly: in ["a", 2, "b"] the 2 stands 6 characters into the
    // value. A regex that fails to compile is reported at the start of the value, even when it is
    // the second element. The offset in the message counts within the pattern itself, so "(x"
    // gives 2.
    for (const auto& c : std::vector<Case>{
             {"5", "ignoring window_rule[0].match.app_id (expected string or array of strings)", value},
             {"true", "ignoring window_rule[0].match.app_id (expected string or array of strings)", value},
             {"{ a = 1 }", "ignoring window_rule[0].match.app_id (expected string or array of strings)", value},
             {R"(["a", 2, "b"])", "ignoring window_rule[0].match.app_id (expected array of strings)", value + 6},
             {R"(["a", ["b"]])", "ignoring window_rule[0].match.app_id (expected array of strings)", value + 6},
             {R"("(unclosed")", "invalid regex in window_rule[0].match.app_id: missing closing parenthesis at offset 9",
              value},
             {R"(["firefox", "(x"])",
              "invalid regex in window_rule[0].match.app_id: missing closing parenthesis at offset 2", value},
         }) {
        EXPECT_THAT(appId(c.value), ElementsAre(c.message)) << c.value;
        EXPECT_THAT(loaded().windowRules, IsEmpty()) << c.value;
        ASSERT_EQ(configDiagnostics().size(), 1u);
        EXPECT_EQ(configDiagnostics()[0].line, 3u) << c.value;
        // The constant counts the characters before the value, while columns start at 1, so a
        // plain value is reported at column 16 and the bad element at 22.
        EXPECT_EQ(configDiagnostics()[0].column, c.column + 1) << c.value;
        EXPECT_EQ(configDiagnostics()[0].severity, ConfigDiagnostic::Warning);
    }
}

// The same messages and the same outcome as for a window rule, only under another path. One bad
// pattern drops the rule although "waybar" beside it is fine, and an empty string is accepted as a
// pattern.
TEST_F(PatternKeys, ALayerNamespaceUsesTheSameReader) {
    EXPECT_THAT(load("[[layer_rule]]\nblur = true\nmatch.namespace = [\"waybar\", \"(\"]\n"),
                ElementsAre("invalid regex in layer_rule[0].match.namespace: missing closing parenthesis at offset 1"));
    EXPECT_THAT(loaded().layerRules, IsEmpty());
    EXPECT_THAT(load("[[layer_rule]]\nblur = true\nmatch.namespace = [\"waybar\", \"\"]\n"), IsEmpty());
    ASSERT_EQ(loaded().layerRules.size(), 1u);
    EXPECT_THAT(loaded().layerRules[0].namespacePattern.sources, ElementsAreArray({"waybar", ""}));
}

// The schema marks the key as a regex so that tools can tell it from plain text. It has no
// default, since an absent condition is not the same as an empty pattern, and no range, as it is
// not a number.
TEST(PatternKeySchema, IsAStringOrArrayOfRegexWithoutDefault) {
    registry::KeyDescription d = regexPatternDescription();
    EXPECT_EQ(d.type, "string_or_string_array");
    EXPECT_EQ(d.format, "regex");
    EXPECT_TRUE(d.defaultValue.is_null());
    EXPECT_FALSE(d.min || d.max);
}

} // namespace
