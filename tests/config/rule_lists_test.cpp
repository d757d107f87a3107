// [[layer_rule]], [[security_context_rule]] and [[scratchpad]], and the
// two helpers they are built with: the array-of-tables field and the test
// for undeclared keys.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "config/fields/factories.hpp"
#include "config/fields/rule_list_fields.hpp"
#include "config/fields/rule_tables.hpp"
#include "json_text.hpp"
#include "load_fixture.hpp"

using namespace halvoren;
using halvoren::test::ConfigLoad;
using halvoren::test::messages;
using halvoren::test::parseText;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
using ::testing::SizeIs;

namespace {

// Checks how arrays of tables become rule lists, first the shared list field alone and then the
// three real lists. The helper tests parse a small text and call the field's read directly, with
// an accept step that records what it was shown. The RuleLists tests send a whole configuration
// text through load(), which gives back the messages in order, and then look at loaded() for what
// became live. Most of them are tables of cases that pair a text with its exact messages and with
// what is kept, so the order of the messages is part of what is tested.
class RuleLists : public ConfigLoad {};

// --- the helpers ----------------------------------------------------------------

struct Item {
    int size = 0;
    // Lets the matchers compare whole entries by value.
    bool operator==(const Item&) const = default;
};
struct Holder {
    std::vector<Item> items;
};

// The list is a static because callers get a reference to it and it has to outlive the fields
// built on it. The size is wrapped in strict(), so a value that has to be clamped still arrives,
// but the read of the entry counts as not ok.
const registry::Fields<Item>& itemFields() {
    static const registry::Fields<Item> fields{registry::strict(registry::integer("size", 0, 9, &Item::size))};
    return fields;
}

struct ListRead {
    Holder holder;
    std::vector<ConfigDiagnostic> diagnostics;
    std::vector<std::string> verdicts; // what the accept step saw, in order
};

// Reads the text with a list field whose accept step notes each call and then decides. The step
// writes into the result by reference, which works because it only runs during the read below.
ListRead readItems(std::string_view text, registry::Shape shape) {
    ListRead result;
    auto document = parseText(text);
    auto field = registry::rules<Holder, Item>(
        "item", &Holder::items, itemFields(), shape,
        [&result](Section& entry, const toml::node&, Item& item, Holder& holder, registry::ReadContext&, bool ok) {
            // The count of items is taken before the entry is added, which shows that the accept
            // step runs first and that a rejected entry never enters the list.
            result.verdicts.push_back(
                std::format("{} ok={} size={} before={}", entry.path(), ok, item.size, holder.items.size()));
            // Size 5 is refused although it was read without fault, to prove that the accept step
            // has the last word and does not merely pass on the ok flag.
            return ok && item.size != 5;
        });
    registry::ReadContext context;
    Section root(document, "", result.diagnostics);
    // The read reports success even when entries were dropped or the value was no array; the
    // diagnostics carry that information.
    EXPECT_TRUE(field.read(root, result.holder, context));
    return result;
}

// Of five entries two survive. The number 2 is no table and never reaches the accept step; 12 is
// clamped to 9 and arrives with ok=false; 5 is refused by the step itself. The index in a path is
// the position in the text, so the last entry is item[4] although only one item was kept before
// it.
TEST(RuleListField, ReadsEveryTableAndLetsTheAcceptStepJudge) {
    auto r = readItems("item = [{ size = 1 }, 2, { size = 12, colour = 1 }, { size = 5 }, { size = 3 }]\n",
                       registry::Shape::Lenient);
    EXPECT_THAT(r.holder.items, ElementsAre(Item{1}, Item{3}));
    EXPECT_THAT(r.verdicts, ElementsAreArray({"item[0] ok=true size=1 before=0", "item[2] ok=false size=9 before=1",
                                              "item[3] ok=true size=5 before=1", "item[4] ok=true size=3 before=1"}));
    EXPECT_THAT(messages(r.diagnostics),
                ElementsAreArray({"ignoring item[1] (expected table)", "item[2].size = 12 out of range, clamped to 9",
                                  "unknown key item[2].colour"}));
    EXPECT_EQ(r.diagnostics[0].severity, ConfigDiagnostic::Warning);
}

// The shape changes only the wording and the severity, not what is kept. Each shape is tried with
// a single table, a plain number and an array whose element is no table.
TEST(RuleListField, TheShapeDecidesWarningOrError) {
    for (auto [shape, severity, notArray, notTable] :
         {std::tuple{registry::Shape::Lenient, ConfigDiagnostic::Warning,
                     "ignoring item (expected [[item]] array of tables)", "ignoring item[0] (expected table)"},
          std::tuple{registry::Shape::Strict, ConfigDiagnostic::Error, "item must be a [[item]] array of tables",
                     "item[0] must be a table"}}) {
        for (auto [text, message] : {std::pair{"[item]\nsize = 1\n", notArray}, std::pair{"item = 3\n", notArray},
                                     std::pair{"item = [\"x\"]\n", notTable}}) {
            auto r = readItems(text, shape);
            EXPECT_THAT(r.holder.items, IsEmpty());
            ASSERT_THAT(r.diagnostics, SizeIs(1)) << text;
            EXPECT_EQ(r.diagnostics[0].message, message);
            EXPECT_EQ(r.diagnostics[0].severity, severity);
        }
    }
    // An empty array is a correct list even under the strict shape: no diagnostic, and the accept
    // step has nothing to judge.
    auto empty = readItems("item = []\n", registry::Shape::Strict);
    EXPECT_THAT(empty.diagnostics, IsEmpty());
    EXPECT_THAT(empty.verdicts, IsEmpty());
}

// Built without an accept step, which the field allows. The description has one row for the list
// and one for each key of an entry, with [] in the path in place of an index.
TEST(RuleListField, DescribesTheListThenOneEntry) {
    auto field = registry::rules<Holder, Item>("item", &Holder::items, itemFields(), registry::Shape::Lenient);
    std::vector<registry::KeyDescription> rows;
    // The holder carries an item of size 7 so that a default taken from the record would show up
    // as 7 and not as 0.
    field.describe(Holder{{Item{7}}}, "item", rows);
    ASSERT_THAT(rows, SizeIs(2));
    EXPECT_EQ(rows[0].path, "item");
    EXPECT_EQ(rows[0].type, "array_of_tables");
    // A list has no single default value to print, so the schema gets null.
    EXPECT_TRUE(rows[0].defaultValue.is_null());
    EXPECT_EQ(rows[1].path, "item[].size");
    EXPECT_EQ(rows[1].defaultValue, 0); // a fresh entry, not the record's
}

// Every key of the table must be declared, but a declared key may be absent, so the empty table
// passes even with no fields at all. Case and length both count: "Size" and "sizes" are not
// "size".
TEST(DeclaresAll, ComparesKeysExactly) {
    EXPECT_TRUE(registry::declaresAll(itemFields(), parseText("size = 1\n")));
    EXPECT_TRUE(registry::declaresAll(itemFields(), parseText("")));
    EXPECT_TRUE(registry::declaresAll(registry::Fields<Item>{}, parseText("")));
    EXPECT_FALSE(registry::declaresAll(registry::Fields<Item>{}, parseText("size = 1\n")));
    EXPECT_FALSE(registry::declaresAll(itemFields(), parseText("Size = 1\n")));
    EXPECT_FALSE(registry::declaresAll(itemFields(), parseText("size = 1\nsizes = 2\n")));
}

// A strict field returns false when its own read produced a diagnostic. Here the number given for
// "second" is no boolean and fails that field, while "first" has been read and keeps its value.
TEST(StrictFields, OnlyTheirOwnDiagnosticsCount) {
    struct Pair {
        std::optional<bool> first;
        std::optional<bool> second;
    };
    static const registry::Fields<Pair> inner{registry::strict(registry::boolean("first", &Pair::first)),
                                              registry::strict(registry::boolean("second", &Pair::second))};
    std::vector<ConfigDiagnostic> diagnostics;
    registry::ReadContext context;
    Pair pair;
    auto document = parseText("[t]\nfirst = true\nsecond = 1\n");
    // The section is given the inner table together with its path, and the document stays alive
    // beside it for as long as the table is read.
    Section table(*document["t"].as_table(), "t", diagnostics);
    EXPECT_TRUE(inner[0].read(table, pair, context));
    EXPECT_FALSE(inner[1].read(table, pair, context));
    // An error that a read made without returning false counts too.
    auto erring = registry::strict(
        registry::step<Pair>([](Section& s, Pair&, registry::ReadContext&) { s.error(s.table(), "broken"); }));
    EXPECT_FALSE(erring.read(table, pair, context));
    EXPECT_EQ(pair.first, true);
}

// --- layer rules ------------------------------------------------------------------

TEST_F(RuleLists, LayerRules) {
    // The messages must match in full and in order; kept is the number of rules in the live
    // configuration afterwards.
    struct Case {
        std::string text;
        std::vector<std::string> messages;
        size_t kept;
    };
    // A condition with an unusable value drops the whole rule, as with layer = "Top", which fails
    // on its capital letter. A bad action such as blur = "yes" costs only that key, and an unknown
    // key only brings a warning. An entry that is no table is skipped while its neighbours stay:
    // of three entries, two are kept.
    for (const auto& c : std::vector<Case>{
             {"", {}, 0},
             {"layer_rule = \"waybar\"\n", {"ignoring layer_rule (expected [[layer_rule]] array of tables)"}, 0},
             {"layer_rule = [{ blur = true }, \"x\", { blur = false }]\n",
              {"ignoring layer_rule[1] (expected table)"},
              2},
             {"[[layer_rule]]\nblur = true\n", {}, 1},
             {"[[layer_rule]]\nblur = true\nmatch = { layer = \"Top\" }\n",
              {"ignoring layer_rule[0].match.layer \"Top\" (expected \"background\", \"bottom\", \"top\", or "
               "\"overlay\")"},
              0},
             {"[[layer_rule]]\nblur = true\nmatch = { at_startup = 1 }\n",
              {"ignoring layer_rule[0].match.at_startup (expected boolean)"},
              0},
             {"[[layer_rule]]\nmatch = { namespace = 3 }\n",
              {"ignoring layer_rule[0].match.namespace (expected string or array of strings)"},
              0},
             // Unlike a window rule, a layer rule whose match is no table stays,
             // without conditions.
             {"[[layer_rule]]\nblur = true\nmatch = \"waybar\"\n",
              {"ignoring layer_rule[0].match (expected table)"},
              1},
             {"[[layer_rule]]\nblur = \"yes\"\nmatch.namespace = \"waybar\"\n",
              {"ignoring layer_rule[0].blur (expected boolean)"},
              1},
             {"[[layer_rule]]\nopacity = 0.5\nmatch.namesapce = \"waybar\"\n",
              {"unknown key layer_rule[0].opacity", "unknown key layer_rule[0].match.namesapce"},
              1},
             {"[[layer_rule]]\nblur_ignore_alpha = 2\n",
              {"layer_rule[0].blur_ignore_alpha = 2 out of range, clamped to 1"},
              1},
         }) {
        EXPECT_EQ(load(c.text), c.messages) << c.text;
        EXPECT_THAT(loaded().layerRules, SizeIs(c.kept)) << c.text;
        // Even a dropped rule is only a warning, so the load goes through and the count above is
        // taken from the live configuration.
        EXPECT_FALSE(loadHadErrors()) << c.text;
    }
}

// Every key is set in the first rule and none in the second, so both the stored values and the
// untouched defaults are covered.
TEST_F(RuleLists, ALayerRuleHoldsWhatItSets) {
    // The -1 lies below the range and becomes 0 with a warning. The rule itself stays.
    EXPECT_THAT(load(R"([[layer_rule]]
match = { namespace = ["^waybar$", "rofi"], layer = "overlay", at_startup = true }
blur = true
blur_popups = false
blur_ignore_alpha = -1
blur_optimized = true
[[layer_rule]]
)"),
                ElementsAre("layer_rule[0].blur_ignore_alpha = -1 out of range, clamped to 0"));
    ASSERT_THAT(loaded().layerRules, SizeIs(2));
    // A reference into the live configuration, to be used only until the next load.
    const LayerRule& r = loaded().layerRules[0];
    EXPECT_THAT(r.namespacePattern.sources, ElementsAreArray({"^waybar$", "rofi"}));
    // Each source has its own compiled expression.
    EXPECT_THAT(r.namespacePattern.regexes, SizeIs(2));
    EXPECT_EQ(r.layer, LayerShellLayer::Overlay);
    EXPECT_EQ(r.atStartup, true);
    EXPECT_EQ(r.blur, true);
    EXPECT_EQ(r.blurPopups, false);
    EXPECT_EQ(r.blurIgnoreAlpha, 0.0);
    EXPECT_EQ(r.blurOptimized, true);
    // A rule table without any key is accepted and equals a default-constructed rule.
    EXPECT_EQ(loaded().layerRules[1], LayerRule{});
}

// --- security-context rules ---------------------------------------------------------

TEST_F(RuleLists, SecurityContextRules) {
    // This message follows whenever no usable entry is left, whether the key is absent, the array
    // is empty or its entries were all refused.
    const std::string empty = "ignoring security_context_rule (allow_globals is empty)";
    // Given once for a rule, however often the name occurs in it.
    const std::string nested =
        "ignoring wp_security_context_manager_v1 in security_context_rule.allow_globals (nested contexts stay "
        "blocked)";
    struct Case {
        std::string text;
        std::vector<std::string> messages;
        std::vector<std::vector<std::string>> kept; // allow_globals of the accepted rules
    };
    const std::string rule = "[[security_context_rule]]\n";
    // These rules are stricter than layer rules: an unknown key, also inside match, drops the
    // rule, and so does a match that is no table. A misspelt condition therefore cannot leave a
    // rule that applies more widely than written. The refused interface name is compared with its
    // letter case, so the "WP_" spelling passes as an ordinary name. Where both the list and a
    // pattern are bad, both messages appear in one load.
    for (const auto& c : std::vector<Case>{
             {"security_context_rule = 1\n",
              {"ignoring security_context_rule (expected [[security_context_rule]] array of tables)"},
              {}},
             {rule + "allow_globals = [\"zwlr_layer_shell_v1\"]\n", {}, {{"zwlr_layer_shell_v1"}}},
             {rule + "allow_globals = [\"wp_security_context_manager_v1\"]\n", {nested, empty}, {}},
             {rule +
                  "allow_globals = [\"wp_security_context_manager_v1\", \"a\", \"wp_security_context_manager_v1\"]\n",
              {nested},
              {{"a"}}},
             {rule + "allow_globals = [\"WP_security_context_manager_v1\"]\n",
              {},
              {{"WP_security_context_manager_v1"}}},
             {rule + "match.app_id = \"x\"\n", {empty}, {}},
             {rule + "allow_globals = []\n", {empty}, {}},
             {rule + "allow_globals = [\"a\"]\nallow_global = [\"b\"]\n",
              {"ignoring security_context_rule (unknown key)", "unknown key security_context_rule[0].allow_global"},
              {}},
             {rule + "allow_globals = [\"a\"]\nmatch = { app-id = \"x\" }\n",
              {"ignoring security_context_rule (unknown key in match)",
               "unknown key security_context_rule[0].match.app-id"},
              {}},
             {rule + "allow_globals = [\"a\"]\nmatch = \"flatpak\"\n",
              {"ignoring security_context_rule[0].match (expected table)"},
              {}},
             {rule + "allow_globals = [\"a\"]\nmatch = { app_id = \"\" }\n",
              {"ignoring security_context_rule[0].match.app_id (expected non-empty string or array of strings)"},
              {}},
             {rule + "allow_globals = [\"a\"]\nmatch = { sandbox_engine = [] }\n",
              {"ignoring security_context_rule[0].match.sandbox_engine (expected non-empty string or array of "
               "strings)"},
              {}},
             {rule + "allow_globals = []\nmatch = { app_id = \"(\" }\n",
              {empty,
               "invalid regex in security_context_rule[0].match.app_id: missing closing parenthesis at offset 1"},
              {}},
             {rule +
                  "allow_globals = [\"a\", \"\"]\nmatch = { sandbox_engine = \"flatpak\", app_id = [\"\", \"b\"] }\n",
              {"ignoring empty security_context_rule[0].allow_globals entry"},
              {{"a"}}},
         }) {
        EXPECT_EQ(load(c.text), c.messages) << c.text;
        std::vector<std::vector<std::string>> kept;
        // Collects the lists themselves, not just their number, so the test also sees which
        // entries were filtered out of a rule that stayed.
        for (const auto& r : loaded().securityContextRules) kept.push_back(r.allowGlobals);
        EXPECT_EQ(kept, c.kept) << c.text;
        EXPECT_FALSE(loadHadErrors()) << c.text;
    }
}

// The text is a raw string, so the doubled backslashes reach the TOML parser, which turns each
// pair into one. The stored source is what the regex compiler gets.
TEST_F(RuleLists, ASecurityContextRuleKeepsItsPatterns) {
    EXPECT_THAT(load(R"([[security_context_rule]]
match = { sandbox_engine = "org.flatpak", app_id = ["^org\\.mozilla\\.", "chromium"] }
allow_globals = ["zwlr_screencopy_manager_v1", "zwlr_layer_shell_v1"]
)"),
                IsEmpty());
    ASSERT_THAT(loaded().securityContextRules, SizeIs(1));
    const SecurityContextRule& r = loaded().securityContextRules[0];
    EXPECT_THAT(r.sandboxEngine.sources, ElementsAre("org.flatpak"));
    EXPECT_THAT(r.appId.sources, ElementsAreArray({"^org\\.mozilla\\.", "chromium"}));
    ASSERT_THAT(r.sandboxEngine.regexes, SizeIs(1));
    EXPECT_TRUE(r.sandboxEngine.regexes[0].matchesWhole("org.flatpak"));
    // A search would find the pattern inside this longer name; the whole-text match refuses it
    // because of the ".extra" at the end.
    EXPECT_FALSE(r.sandboxEngine.regexes[0].matchesWhole("org.flatpak.extra"));
    EXPECT_THAT(r.allowGlobals, ElementsAreArray({"zwlr_screencopy_manager_v1", "zwlr_layer_shell_v1"}));
}

// --- scratchpads --------------------------------------------------------------------

TEST_F(RuleLists, Scratchpads) {
    // The names are those the list reader accepts by itself. When failed is set they do not become
    // live, so the two outcomes are checked separately below.
    struct Case {
        std::string text;
        std::vector<std::string> messages;
        std::vector<std::string> names;
        bool failed;
    };
    const std::string pad = "[[scratchpad]]\n";
    // The shape and the name are held to errors, the other keys only to warnings. The reserved
    // name is compared exactly, so "Default" and "default2" are allowed. For duplicates the first
    // one wins: of term, music, term, term the first two stay, and entries 2 and 3 each get their
    // own error.
    for (const auto& c : std::vector<Case>{
             {"", {}, {}, false},
             {"[scratchpad]\nname = \"term\"\n", {"scratchpad must be a [[scratchpad]] array of tables"}, {}, true},
             {"scratchpad = [\"term\", { name = \"music\" }]\n", {"scratchpad[0] must be a table"}, {"music"}, true},
             {pad + "spawn_when_empty = \"foot\"\n", {"scratchpad[0] must set name"}, {}, true},
             {pad + "name = 5\n", {"scratchpad[0].name must be a string"}, {}, true},
             {pad + "name = \"\"\n", {"scratchpad[0].name must not be empty"}, {}, true},
             {pad + "name = \"default\"\n",
              {"scratchpad[0].name 'default' is reserved for the implicit scratchpad"},
              {},
              true},
             {pad + "name = \"Default\"\n" + pad + "name = \"default2\"\n", {}, {"Default", "default2"}, false},
             {pad + "name = \"term\"\n" + pad + "name = \"music\"\n" + pad + "name = \"term\"\n" + pad +
                  "name = \"term\"\n",
              {"scratchpad[2].name duplicates scratchpad name 'term'",
               "scratchpad[3].name duplicates scratchpad name 'term'"},
              {"term", "music"},
              true},
             {pad + "name = \"term\"\nspawn_when_empty = 3\nproportional_size = \"yes\"\ncolour = 1\n",
              {"ignoring scratchpad[0].spawn_when_empty (expected string)",
               "ignoring scratchpad[0].proportional_size (expected boolean)", "unknown key scratchpad[0].colour"},
              {"term"},
              false},
         }) {
        EXPECT_EQ(load(c.text), c.messages) << c.text;
        EXPECT_EQ(loadHadErrors(), c.failed) << c.text;
        // A load with an error is not taken: the defaults stay.
        EXPECT_EQ(loaded().scratchpads.empty(), c.failed || c.names.empty()) << c.text;
        // What the list itself accepted.
        Config read;
        // Parses the same text a second time and runs only the scratchpad reader on it, since
        // after a failed load its result cannot be seen in the live configuration.
        auto document = parseText(c.text);
        std::vector<ConfigDiagnostic> diagnostics;
        // The context points to the same Config that the read fills.
        registry::ReadContext context{&read};
        {
            Section root(document, "", diagnostics);
            // Neither the return value nor the diagnostics are checked here: load() has already
            // compared the messages for this text.
            scratchpadTable().read(root, read, context);
        }
        std::vector<std::string> names;
        for (const auto& scratchpad : read.scratchpads) names.push_back(scratchpad.name);
        // The order counts too: accepted scratchpads stay in the order of the text.
        EXPECT_EQ(names, c.names) << c.text;
    }
}

// The second scratchpad sets only its name, which shows the values of the omitted keys: an empty
// command and false.
TEST_F(RuleLists, AScratchpadHoldsWhatItSets) {
    EXPECT_THAT(load("[[scratchpad]]\nname = \"term\"\nspawn_when_empty = \"foot --app-id term\"\n"
                     "proportional_size = true\n[[scratchpad]]\nname = \"music\"\n"),
                IsEmpty());
    ASSERT_THAT(loaded().scratchpads, SizeIs(2));
    EXPECT_EQ(loaded().scratchpads[0], (ScratchpadConfig{"term", "foot --app-id term", true}));
    EXPECT_EQ(loaded().scratchpads[1], (ScratchpadConfig{"music", "", false}));
}

} // namespace
