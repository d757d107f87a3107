// What "config schema" says about the rule lists, and the two fixtures that
// use every one of their keys: once with good values, once with a refused
// value per key.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include <toml++/toml.hpp>

#include "config/config_schema.hpp"
#include "config/registry.hpp"
#include "schema_fixtures.hpp"
#include "text_patterns.hpp"

using namespace halvoren;
using halvoren::test::ConfigLoad;
using registry::Json;
using registry::KeyDescription;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::UnorderedElementsAreArray;

namespace {

const std::string kFixtures = std::string(FIXTURE_DIR) + "/rule_lists";
// A set is walked in sorted order, with layer_rule first and window_rule last, which is not the
// reading order. Tests that check order therefore ask for one list at a time.
const std::set<std::string> kLists = {"scratchpad", "window_rule", "layer_rule", "security_context_rule"};

std::vector<KeyDescription> described(const std::string& list) { return halvoren::test::describedTables({list}); }

// The order of the rows is kept, since the callers compare it as well as the names.
std::vector<std::string> paths(const std::vector<KeyDescription>& rows) {
    std::vector<std::string> out;
    for (const auto& d : rows) out.push_back(d.path);
    return out;
}

// The order of the fields is part of what is promised here, not just their presence, so moving a
// list in the registry has to be a deliberate change.
TEST(RulesSchema, TheListsStandInReadingOrder) {
    std::vector<std::string> roots;
    for (const auto& field : configFields()) roots.emplace_back(field.key);
    // Gives the position of a key among the top-level fields; a key that is not there gets the
    // number of fields, one past the last position.
    auto at = [&](std::string_view key) { return std::find(roots.begin(), roots.end(), key) - roots.begin(); };
    EXPECT_LT(at("overview"), at("scratchpad"));
    EXPECT_LT(at("scratchpad"), at("hot_corners"));
    EXPECT_LT(at("screencast"), at("window_rule"));
    // Equality with the next position means that the three rule lists stand directly together,
    // while the checks above allow other fields in between.
    EXPECT_EQ(at("layer_rule"), at("window_rule") + 1);
    EXPECT_EQ(at("security_context_rule"), at("layer_rule") + 1);
}

TEST(RulesSchema, WindowRuleRows) {
    const std::string r = "window_rule[].";
    // A table has a row of its own, placed before the rows of its keys. The same holds for the
    // sizes and the position further down, so a new key must be added to this list at the place
    // where it is described.
    std::vector<std::string> expected{"window_rule", "window_rule[].match"};
    // clang-format off
    for (const char* key : {"app_id", "title", "xdg_tag", "content_type", "is_focused", "is_floating",
                            "is_maximized_to_edges", "is_pinned", "is_scratchpad", "is_alone", "is_only_window",
                            "is_dialog", "is_cast_target", "at_startup"})
        expected.push_back(r + "match." + key);
    for (const char* key :
         {"default_floating", "default_fullscreen", "default_maximize_to_edges", "default_maximize", "default_focused",
          "default_pinned", "focus_on_activate", "attach_to_parent", "confine_pointer", "allow_shortcuts_inhibit",
          "background_render", "block_capture", "tearing", "blur", "blur_popups", "blur_optimized", "opacity",
          "blur_ignore_alpha", "border_color_focused", "border_color_unfocused", "border_color_outer", "title_bar",
          "title_bar_buttons", "border_width", "outer_border_width", "corner_radius", "shadow", "border_effect",
          "window_effect", "default_floating_size", "default_floating_size.width", "default_floating_size.height",
          "default_floating_size_px", "default_floating_size_px.width", "default_floating_size_px.height", "vrr", "hdr",
          "default_output", "default_position", "default_position.x", "default_position.y",
          "default_position.anchor", "default_scrolling_extent_px", "default_scrolling_extent", "default_workspace",
          "default_scratchpad", "default_scrolling_column", "default_scrolling_column_order",
          "default_column_display"})
        expected.push_back(r + key);
    // clang-format on
    auto rows = described("window_rule");
    EXPECT_THAT(paths(rows), ElementsAreArray(expected));
    // The sum is 2 rows for the list and its match table, 14 conditions and 49 rows for the
    // settings, tables among them.
    EXPECT_THAT(rows, SizeIs(65));
    // Only the anchor has a default.
    for (const auto& d : rows)
        EXPECT_EQ(d.defaultValue.is_null(), d.path != "window_rule[].default_position.anchor") << d.path;
}

// Spot checks on the details of single rows. The tests on paths cover which keys exist; this one
// covers their types, limits, names, formats and defaults.
TEST(RulesSchema, RowsOfTheKeys) {
    std::vector<KeyDescription> rows;
    // The rows of the four lists go into one vector, so that the table below can name keys from
    // any of them.
    for (const auto& list : kLists)
        for (auto& d : described(list)) rows.push_back(std::move(d));
    // The columns are path, type, lowest and highest value, allowed names, format, and the default
    // as JSON text. Empty braces mean that the row has nothing there, which differs from R"("")",
    // a default that is the empty string. For default_workspace the limits 1 and 64 belong to the
    // number form. The column order spans the whole range of a 32-bit int, so negative orders are
    // allowed.
    static constexpr halvoren::test::ExpectedEntry kEntries[] = {
        {"window_rule", "array_of_tables", {}, {}, {}, {}, {}},
        {"window_rule[].match", "table", {}, {}, {}, {}, {}},
        {"window_rule[].match.app_id", "string_or_string_array", {}, {}, {}, "regex", {}},
        {"window_rule[].match.content_type", "enum", {}, {}, "none photo video game", {}, {}},
        {"window_rule[].match.at_startup", "bool", {}, {}, {}, {}, {}},
        {"window_rule[].opacity", "float", 0, 1, {}, {}, {}},
        {"window_rule[].border_color_outer", "color", {}, {}, {}, {}, {}},
        {"window_rule[].title_bar", "enum", {}, {}, "on negotiated forced off", {}, {}},
        {"window_rule[].title_bar_buttons", "string_array", {}, {}, "minimize maximize close", {}, {}},
        {"window_rule[].corner_radius", "int", 0, 100, {}, {}, {}},
        {"window_rule[].border_effect", "string", {}, {}, {}, "effect", {}},
        {"window_rule[].window_effect", "string", {}, {}, {}, "effect", {}},
        {"window_rule[].default_floating_size", "table", {}, {}, {}, {}, {}},
        {"window_rule[].default_floating_size.height", "float", 0.1, 1, {}, {}, {}},
        {"window_rule[].default_floating_size_px.width", "int", 1, 100000, {}, {}, {}},
        {"window_rule[].vrr", "enum", {}, {}, "disabled always fullscreen", {}, {}},
        {"window_rule[].hdr", "enum", {}, {}, "off on auto fullscreen", {}, {}},
        {"window_rule[].default_output", "string", {}, {}, {}, {}, {}},
        {"window_rule[].default_position", "table", {}, {}, {}, {}, {}},
        {"window_rule[].default_position.y", "int", -100000, 100000, {}, {}, {}},
        {"window_rule[].default_position.anchor",
         "enum",
         {},
         {},
         "top_left top_right bottom_left bottom_right top bottom left right center",
         {},
         R"("center")"},
        {"window_rule[].default_scrolling_extent_px", "int", 1, 100000, {}, {}, {}},
        {"window_rule[].default_scrolling_extent", "float", 0.1, 4, {}, {}, {}},
        {"window_rule[].default_workspace", "int_or_string", 1, 64, {}, {}, {}},
        {"window_rule[].default_scratchpad", "string", {}, {}, {}, {}, {}},
        {"window_rule[].default_scrolling_column", "string", {}, {}, {}, {}, {}},
        {"window_rule[].default_scrolling_column_order", "int", -2147483648.0, 2147483647.0, {}, {}, {}},
        {"window_rule[].default_column_display", "enum", {}, {}, "normal tabbed", {}, {}},
        {"layer_rule[].match.namespace", "string_or_string_array", {}, {}, {}, "regex", {}},
        {"layer_rule[].match.layer", "enum", {}, {}, "background bottom top overlay", {}, {}},
        {"layer_rule[].blur_ignore_alpha", "float", 0, 1, {}, {}, {}},
        {"security_context_rule[].match.sandbox_engine", "string_or_string_array", {}, {}, {}, "regex", {}},
        {"security_context_rule[].allow_globals", "string_array", {}, {}, {}, {}, "[]"},
        {"scratchpad", "array_of_tables", {}, {}, {}, {}, {}},
        {"scratchpad[].name", "string", {}, {}, {}, {}, {}},
        {"scratchpad[].spawn_when_empty", "string", {}, {}, {}, {}, R"("")"},
        {"scratchpad[].proportional_size", "bool", {}, {}, {}, {}, "false"},
    };
    halvoren::test::expectEntries(rows, kEntries);
}

TEST(RulesSchema, TheOtherListsRows) {
    EXPECT_THAT(paths(described("layer_rule")),
                ElementsAreArray({"layer_rule", "layer_rule[].match", "layer_rule[].match.namespace",
                                  "layer_rule[].match.layer", "layer_rule[].match.at_startup", "layer_rule[].blur",
                                  "layer_rule[].blur_popups", "layer_rule[].blur_ignore_alpha",
                                  "layer_rule[].blur_optimized"}));
    // No key of a layer rule has a default. Unset has to remain distinct from any value, because
    // folding leaves the value of an earlier rule alone only where the later one is unset.
    for (const auto& d : described("layer_rule")) EXPECT_TRUE(d.defaultValue.is_null()) << d.path;
    EXPECT_THAT(paths(described("security_context_rule")),
                ElementsAreArray({"security_context_rule", "security_context_rule[].match",
                                  "security_context_rule[].match.sandbox_engine",
                                  "security_context_rule[].match.app_id", "security_context_rule[].allow_globals"}));
    // The scratchpad list has no match table: its entries define something and are not conditions
    // on a window or surface.
    EXPECT_THAT(paths(described("scratchpad")),
                ElementsAreArray({"scratchpad", "scratchpad[].name", "scratchpad[].spawn_when_empty",
                                  "scratchpad[].proportional_size"}));
}

TEST(RulesSchema, ThePrintedSchemaListsTheEntryKeys) {
    const halvoren::test::PrintedSchema option;
    EXPECT_EQ(option("window_rule")["type"], "array_of_tables");
    EXPECT_EQ(option("window_rule[].match.title")["format"], "regex");
    // A key without a default has no such member in the printed form, not even a null one, so a
    // reader can tell the two situations apart by presence alone.
    EXPECT_FALSE(option("window_rule[].match.title").contains("default"));
    // The limit has to be printed as 64 and not 64.0, since it bounds a whole number.
    EXPECT_TRUE(option("window_rule[].default_workspace")["max"].is_number_integer());
    EXPECT_EQ(option("window_rule[].default_position.anchor")["default"], "center");
    EXPECT_EQ(option("scratchpad[].proportional_size")["default"], false);
    // An empty array is a real default and is printed, unlike the missing one for the title above.
    EXPECT_EQ(option("security_context_rule[].allow_globals")["default"], Json::array());
    // The summary counts 60 keys where the full description has 65 rows. The five left out are the
    // tables: the list itself, match, the two floating sizes and default_position.
    EXPECT_THAT(configSchemaSummary(registry::describeConfig(Config{})),
                testing::HasSubstr("window_rule                  60\n"));
}

// --- the two fixtures ---------------------------------------------------------

// Every described key of the lists, as a path into the first entry.
std::vector<std::string> fixedKeys() {
    // Tables are left out, as they hold no value of their own. The empty brackets become the index
    // of the first entry, so "window_rule[].match.title" turns into "window_rule[0].match.title",
    // the form the diagnostics use. Both fixtures are checked against this list, so a newly
    // described key needs a good value in one and a wrong one in the other.
    std::vector<std::string> keys;
    for (const auto& list : kLists)
        for (const auto& d : described(list))
            if (!halvoren::test::isContainerType(d.type))
                keys.push_back(halvoren::test::replacePattern(d.path, R"(\[\])", "[0]"));
    return keys;
}

class Fixtures : public halvoren::test::FixtureLoad {
protected:
    // The base class gets the directory once, and the tests then name only the file.
    Fixtures() : FixtureLoad(kFixtures) {}
};

TEST_F(Fixtures, EveryKeyWithAGoodValueIsClean) {
    // What comes back are the diagnostics, so even a single warning about a good value fails the
    // test.
    EXPECT_THAT(loadFixture("all_keys.toml"), IsEmpty());
    // Loading cleanly proves little if a key is missing from the file. This check makes the
    // fixture fall behind visibly when the schema grows.
    halvoren::test::expectEveryKeyIn(fixture("all_keys.toml"), fixedKeys());

    const Config& c = loaded();
    // The sizes are asserted, not just expected, because the lines below read element 0 of each
    // list and must not run on an empty one.
    ASSERT_THAT(c.scratchpads, SizeIs(1));
    ASSERT_THAT(c.windowRules, SizeIs(1));
    ASSERT_THAT(c.layerRules, SizeIs(1));
    ASSERT_THAT(c.securityContextRules, SizeIs(1));
    const WindowRule& w = c.windowRules[0];
    EXPECT_THAT(w.title.sources, ElementsAreArray({"Telegram", "Signal"}));
    EXPECT_EQ(w.atStartup, true);
    EXPECT_EQ(w.defaultScratchpad, "term");
    EXPECT_EQ(w.defaultWorkspace, WorkspaceSelector{WorkspaceName{"chat"}});
    EXPECT_EQ(w.defaultPosition, (WindowPosition{40, -40, WindowPositionAnchor::BottomRight}));
    // The fixture gives the height in both forms, and the record read from the file keeps both.
    // Only resolveWindowRules treats them as one setting, when it folds the rules for a window.
    EXPECT_EQ(w.defaultFloatingHeightPx, 800);
    EXPECT_EQ(w.defaultFloatingHeight, 0.75);
    EXPECT_EQ(w.borderEffect, "off");
    // The order is compared too: Close comes before Minimize here, although the schema names
    // minimize first.
    EXPECT_EQ(w.titleBarButtons, (std::vector{TitleBarButton::Close, TitleBarButton::Minimize}));
    EXPECT_EQ(c.layerRules[0].layer, LayerShellLayer::Top);
    EXPECT_THAT(c.securityContextRules[0].allowGlobals, SizeIs(2));
    EXPECT_TRUE(c.scratchpads[0].proportionalSize);
}

// Each key must be named in exactly one diagnostic, so a wrong value is neither passed over in
// silence nor reported twice.
TEST_F(Fixtures, EveryKeyWithAWrongValueIsReportedOnce) {
    auto found = loadFixture("wrong_values.toml");
    halvoren::test::expectEveryKeyIn(fixture("wrong_values.toml"), fixedKeys());
    // What remains are the messages that name no single key but follow from the refused values: a
    // position left without its required x and y, and a grant list with nothing in it.
    std::vector<std::string> rest = halvoren::test::expectEachNamedOnce(found, fixedKeys());
    EXPECT_THAT(rest, UnorderedElementsAreArray(std::vector<std::string>{
                          "ignoring window_rule[0].default_position (x and y are required integers)",
                          "ignoring security_context_rule (allow_globals is empty)",
                      }));
    // The scratchpad's name is an error: the file is not taken.
    EXPECT_THAT(loaded().scratchpads, IsEmpty());
    // The window rules are gone along with the scratchpads, because an error refuses the file as a
    // whole and not just the list it is in.
    EXPECT_THAT(loaded().windowRules, IsEmpty());
}

TEST_F(Fixtures, TheWrongValuesWithoutTheScratchpad) {
    // Without the failing scratchpad the warnings alone leave a load that is
    // taken: what each list keeps.
    std::string text;
    {
        std::ifstream in(fixture("wrong_values.toml"));
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The count of 8 is the length of "name = 5", so exactly that text is replaced. It must be the
    // first such text in the fixture. If it is no longer there, find gives npos and replace
    // throws, so the test cannot go on with an unchanged file.
    text.replace(text.find("name = 5"), 8, "name = \"pad\"");
    load(text);
    // Many values in the text are still wrong, but the rest are warnings. This must hold before
    // the lists are looked at, or their being empty would say nothing about the single rules.
    EXPECT_FALSE(loadHadErrors());
    // The window rule's match is broken and the security-context rule grants
    // nothing; the layer rule's match is broken too.
    EXPECT_THAT(loaded().windowRules, IsEmpty());
    EXPECT_THAT(loaded().layerRules, IsEmpty());
    EXPECT_THAT(loaded().securityContextRules, IsEmpty());
    ASSERT_THAT(loaded().scratchpads, SizeIs(1));
    // The entry survives with its name, while its two refused values fall back to the defaults in
    // the schema: an empty spawn_when_empty and false for proportional_size. A wrong optional
    // value costs a scratchpad that value only, whereas a broken match costs a rule its whole
    // entry.
    EXPECT_EQ(loaded().scratchpads[0], (ScratchpadConfig{"pad", "", false}));
}

} // namespace
