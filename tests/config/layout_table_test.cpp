// [layout] and its tables per layout: the keys, their words and ranges, the
// extent presets and the fullscreen-exit scope.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "config/fields/layout_tables.hpp"
#include "json_text.hpp"
#include "read_tables.hpp"

using namespace halvoren;
using halvoren::test::TableRead;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// The case tables below depend on read() starting from a default record each time: "width = 3"
// comes last among the layout cases and still expects a whole Config::Layout{}, though earlier
// cases changed the gap, the struts and the tabs.
class LayoutSection : public TableRead {
protected:
    // A reference into the record that read() fills, so a check on it belongs after the read it is
    // about.
    const Config::Layout& layout() const { return record.layout; }
};

using Presets = std::vector<double>;
// These are compared with ==, without a tolerance, so the thirds are written as divisions and not
// as rounded decimals such as 0.333.
const Presets kDefaultPresets{1.0 / 3.0, 1.0 / 2.0, 2.0 / 3.0};
// The common tail of the scope messages. "none" is not among the words: no scope is written as an
// empty array.
const std::string kScopes = "\"tiled\", \"floating\", \"pinned\", or \"all\"";

TEST_F(LayoutSection, NoTableOrEmptyTablesKeepTheDefaults) {
    // A table header without keys has to behave like no text at all: it reports nothing and
    // changes nothing.
    for (const char* text : {"", "[layout]\n[layout.struts]\n[layout.scrolling]\n[layout.dwindle]\n[layout.master]\n"
                                 "[layout.stacking]\n[layout.tabs]\n"}) {
        EXPECT_THAT(read(text), IsEmpty());
        // Comparing with a fresh Config::Layout shows only that reading changed nothing, since a
        // changed default would alter both sides. The lines after it pin the default values
        // themselves.
        EXPECT_EQ(layout(), Config::Layout{});
        EXPECT_EQ(layout().mode, LayoutMode::Stacking);
        EXPECT_EQ(layout().gap, 8);
        EXPECT_EQ(layout().extent_presets, kDefaultPresets);
        EXPECT_EQ(layout().new_exits_fullscreen, FullscreenExitScope::None);
        // False means not given. A file cannot set a value that looks like this, because fractions
        // below 0.1 are clamped up to 0.1.
        EXPECT_FALSE(layout().scrolling.default_extent_fraction);
    }
}

TEST_F(LayoutSection, KeysWithTheirValues) {
    // The text goes below a [layout] header, so a dotted key such as struts.left reaches the
    // subtable. Since each case looks at different members, it brings a predicate instead of an
    // expected value.
    struct Case {
        std::string text;
        std::vector<std::string> messages;
        std::function<bool(const Config::Layout&)> holds;
    };
    // Two kinds of bad value are told apart. A number out of range is clamped to the nearer limit
    // and used, so gap = 600 gives 500 and gap = -1 gives 0. A wrong type or an unknown word is
    // ignored and the default stays; words are case-sensitive, so "Dwindle" leaves Stacking.
    const std::vector<Case> cases{
        {"mode = \"dwindle\"", {}, [](auto& l) { return l.mode == LayoutMode::Dwindle; }},
        {"mode = \"Dwindle\"",
         {"ignoring layout.mode \"Dwindle\" (expected \"scrolling\", \"dwindle\", \"master\", or \"stacking\")"},
         [](auto& l) { return l.mode == LayoutMode::Stacking; }},
        {"gap = 600", {"layout.gap = 600 out of range, clamped to 500"}, [](auto& l) { return l.gap == 500; }},
        {"gap = -1", {"layout.gap = -1 out of range, clamped to 0"}, [](auto& l) { return l.gap == 0; }},
        {"struts.left = -70000\nstruts.top = 12",
         {"layout.struts.left = -70000 out of range, clamped to -65535"},
         [](auto& l) { return l.struts == LayoutStruts{-65535, 0, 12, 0}; }},
        {"struts = 4", {"ignoring layout.struts (expected table)"}, [](auto& l) { return l.struts == LayoutStruts{}; }},
        {"client_maximize = \"edges\"", {}, [](auto& l) { return l.client_maximize == ClientMaximize::Edges; }},
        {"client_maximize = \"Edges\"",
         {"ignoring layout.client_maximize \"Edges\" (expected \"column\" or \"edges\")"},
         [](auto& l) { return l.client_maximize == ClientMaximize::Column; }},
        {"scrolling.default_extent_fraction = 0.05",
         {"layout.scrolling.default_extent_fraction = 0.05 out of range, clamped to 0.1"},
         [](auto& l) { return l.scrolling.default_extent_fraction == 0.1; }},
        {"scrolling.default_extent_fraction = 2",
         {},
         [](auto& l) { return l.scrolling.default_extent_fraction == 2.0; }},
        {"scrolling.center_focused = \"Always\"",
         {"ignoring layout.scrolling.center_focused \"Always\" (expected \"never\", \"always\", or \"on_overflow\")"},
         [](auto& l) { return l.scrolling.center_focused == CenterFocusedColumn::Never; }},
        {"scrolling.center_focused = \"on_overflow\"",
         {},
         [](auto& l) { return l.scrolling.center_focused == CenterFocusedColumn::OnOverflow; }},
        {"scrolling.center_underfull_strip = false\nscrolling.center_on_overview_select = true",
         {},
         [](auto& l) { return !l.scrolling.center_underfull_strip && l.scrolling.center_on_overview_select; }},
        {"master.default_width_fraction = 1",
         {"layout.master.default_width_fraction = 1 out of range, clamped to 0.9"},
         [](auto& l) { return l.master.default_width_fraction == 0.9; }},
        {"master.default_width_fraction = \"wide\"",
         {"ignoring layout.master.default_width_fraction (expected number)"},
         [](auto& l) { return l.master.default_width_fraction == 0.55; }},
        {"master.position = \"top\"",
         {"ignoring layout.master.position \"top\" (expected \"left\", \"right\", or \"center\")"},
         [](auto& l) { return l.master.position == MasterPosition::Left; }},
        {"master.position = \"center\"\nmaster.new_on_top = false\nmaster.new_becomes_master = true",
         {},
         [](auto& l) {
             return l.master.position == MasterPosition::Center && !l.master.new_on_top && l.master.new_becomes_master;
         }},
        {"dwindle.preserve_split = true\ndwindle.new_toward_cursor = true",
         {},
         [](auto& l) { return l.dwindle.preserve_split && l.dwindle.new_toward_cursor; }},
        {"stacking.drop_zone = false",
         {"unknown key layout.stacking.drop_zone"},
         [](auto& l) { return l.stacking.drop_zones; }},
        {"stacking.drop_zones = false", {}, [](auto& l) { return !l.stacking.drop_zones; }},
        {"tabs.new_tab_position = 1",
         {"ignoring layout.tabs.new_tab_position (expected \"end\" or \"after_active\")"},
         [](auto& l) { return l.tabs.new_tab_position == NewTabPosition::End; }},
        {"tabs.wrap_focus = \"no\"",
         {"ignoring layout.tabs.wrap_focus (expected boolean)"},
         [](auto& l) { return l.tabs.wrap_focus; }},
        {"tabs = true",
         {"ignoring layout.tabs (expected table)"},
         [](auto& l) { return l.tabs == Config::Layout::Tabs{}; }},
        {"tabs.default_display = \"tabbed\"\ntabs.new_tab_position = \"after_active\"\ntabs.middle_click_closes = true\n"
         "tabs.scroll_switches_tabs = false",
         {},
         [](auto& l) {
             // "end" is the default position, as the rejected value 1 above shows, so AfterActive
             // can only come from the word in the text.
             return l.tabs.default_display == ColumnDisplay::Tabbed &&
                    l.tabs.new_tab_position == NewTabPosition::AfterActive && l.tabs.middle_click_closes &&
                    !l.tabs.scroll_switches_tabs;
         }},
        {"width = 3", {"unknown key layout.width"}, [](auto& l) { return l == Config::Layout{}; }},
    };
    for (const auto& c : cases) {
        // The messages are compared as a whole list, so an additional message fails a case just as
        // a lacking one does.
        EXPECT_EQ(read("[layout]\n" + c.text + "\n"), c.messages) << c.text;
        EXPECT_TRUE(c.holds(layout())) << c.text;
        // Each() also holds for an empty list, so this line serves the cases without messages too.
        // For the others it says that a bad layout value is a warning and not an error.
        EXPECT_THAT(severities(), testing::Each(ConfigDiagnostic::Warning)) << c.text;
    }
    // Here layout itself is the value of the wrong type, which cannot be written below a [layout]
    // header, so this check stands outside the table.
    EXPECT_THAT(read("layout = 1\n"), ElementsAre("ignoring layout (expected table)"));
}

TEST_F(LayoutSection, ExtentPresets) {
    const std::string rejected = "ignoring layout.extent_presets (expected non-empty array of numbers)";
    struct Case {
        std::string value;
        std::vector<std::string> messages;
        Presets presets;
    };
    // The list comes out sorted with duplicates kept: [2, 0.5, 0.5] gives 0.5, 0.5, 2. Elements
    // are clamped to 0.1 to 4, infinities included, but one element that is no usable number
    // rejects the list and the defaults stay. 9007199254740992 is 2^53 and still an exact double,
    // so it is clamped; the next integer has no exact double and is rejected. In [8, true] the 8
    // is still reported although the list is dropped.
    for (const auto& c : std::vector<Case>{
             {"[2, 0.5, 0.5]", {}, {0.5, 0.5, 2.0}},
             {"[0.05, 5]",
              {"layout.extent_presets = 0.05 out of range, clamped to 0.1",
               "layout.extent_presets = 5 out of range, clamped to 4"},
              {0.1, 4.0}},
             {"[]", {rejected}, kDefaultPresets},
             {"0.5", {rejected}, kDefaultPresets},
             {"[0.5, \"x\"]", {rejected}, kDefaultPresets},
             {"[nan]", {rejected}, kDefaultPresets},
             {"[9007199254740993]", {rejected}, kDefaultPresets},
             {"[9007199254740992]", {"layout.extent_presets = 9007199254740992 out of range, clamped to 4"}, {4.0}},
             {"[inf]", {"layout.extent_presets = inf out of range, clamped to 4"}, {4.0}},
             {"[-inf, 1]", {"layout.extent_presets = -inf out of range, clamped to 0.1"}, {0.1, 1.0}},
             // In file order: the array begins before its elements.
             {"[8, true]", {rejected, "layout.extent_presets = 8 out of range, clamped to 4"}, kDefaultPresets},
         }) {
        EXPECT_EQ(read("[layout]\nextent_presets = " + c.value + "\n"), c.messages) << c.value;
        EXPECT_EQ(layout().extent_presets, c.presets) << c.value;
    }
}

TEST_F(LayoutSection, ARejectedPresetListIsReportedAtTheArray) {
    read("[layout]\nextent_presets = [\n  0.5,\n  \"x\",\n]\n");
    // An ASSERT, because the next line indexes the list and must not run on an empty one.
    ASSERT_EQ(configStore().diagnostics.size(), 1u);
    EXPECT_EQ(configStore().diagnostics[0].line, 2u);
    read("[layout]\nextent_presets = [\n  0.5,\n  7,\n]\n");
    ASSERT_EQ(configStore().diagnostics.size(), 1u);
    EXPECT_EQ(configStore().diagnostics[0].line, 4u);
}

TEST_F(LayoutSection, TheFullscreenExitScope) {
    // The message for an array entry does not quote the entry, so the number 3 and the word
    // "Pinned" yield the same text. A lone string that is wrong is quoted.
    const std::string entry = "ignoring layout.new_exits_fullscreen entry (expected " + kScopes + ")";
    struct Case {
        std::string value;
        std::vector<std::string> messages;
        // The sum of the scope bits: tiled is 1, floating 2 and pinned 4, so tiled with pinned is
        // 5 and all is 7.
        uint8_t scope;
    };
    // Unlike the extent presets, a bad entry costs only itself: ["tiled", 3, "Pinned"] reports two
    // entries and keeps tiled, which is 1. Entries are combined as bits, so naming "tiled" beside
    // "all" still gives 7.
    for (const auto& c : std::vector<Case>{
             {"\"floating\"", {}, 2},
             {"\"all\"", {}, 7},
             {"[\"tiled\", \"pinned\"]", {}, 5},
             {"[\"all\", \"tiled\"]", {}, 7},
             {"[\"tiled\", 3, \"Pinned\"]", {entry, entry}, 1},
             {"[]", {}, 0},
             {"[\"none\"]", {entry}, 0},
             {"\"Tiled\"", {"ignoring layout.new_exits_fullscreen \"Tiled\" (expected " + kScopes + ")"}, 0},
             {"3",
              {"ignoring layout.new_exits_fullscreen (expected a string or an array of strings, each " + kScopes + ")"},
              0},
         }) {
        EXPECT_EQ(read("[layout]\nnew_exits_fullscreen = " + c.value + "\n"), c.messages) << c.value;
        EXPECT_EQ(static_cast<uint8_t>(layout().new_exits_fullscreen), c.scope) << c.value;
    }
}

TEST_F(LayoutSection, TheScopeAsTheSchemaShowsIt) {
    // Goes from bits back to words. 3 is 1 + 2 and lists two words, 0 gives an empty array, and
    // the full set 7 shrinks to the single word "all" instead of listing three.
    auto scope = [](uint8_t bits) { return fullscreenExitScopeJson(static_cast<FullscreenExitScope>(bits)); };
    EXPECT_EQ(scope(0), registry::Json::array());
    EXPECT_EQ(scope(3), halvoren::test::parseOrderedJson(R"(["tiled", "floating"])"));
    EXPECT_EQ(scope(5), halvoren::test::parseOrderedJson(R"(["tiled", "pinned"])"));
    EXPECT_EQ(scope(7), halvoren::test::parseOrderedJson(R"(["all"])"));
}

TEST_F(LayoutSection, RecordsCompareMemberByMember) {
    Config::Layout a, b;
    EXPECT_EQ(a, b);
    b.scrolling.default_extent_fraction = 0.5;
    EXPECT_NE(a, b);
    // Levels the first difference again. Without this, the last check would pass because of the
    // fraction and say nothing about wrap_focus, which is true by default.
    a.scrolling.default_extent_fraction = 0.5;
    b.tabs.wrap_focus = false;
    EXPECT_NE(a, b);
}

} // namespace
