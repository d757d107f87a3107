// What "config schema" says about the DRM policy, the output rules, the
// layout options and the workspace rules, and the two fixtures that use every
// one of their keys: once with good values, once with a refused value each.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include <toml++/toml.hpp>

#include "config/registry.hpp"
#include "load_fixture.hpp"
#include "schema_fixtures.hpp"
#include "schema_lookup.hpp"
#include "text_patterns.hpp"

using namespace halvoren;
using halvoren::test::ConfigLoad;
using registry::Json;
using registry::KeyDescription;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

// Asks the registry for its descriptions of four tables, holds them against expected rows, and
// then uses the same descriptions to judge two TOML fixtures. described() feeds both halves: some
// tests look up single entries or compare the order of whole groups, while fixedKeys() reduces the
// list to the keys that carry a value, each of which must occur in both fixtures. The fixture
// tests compare the loader's messages and the resulting Config with a separate toml++ parse of the
// same file. A key added to one of these tables therefore fails here until both fixtures use it.
const std::string kFixtures = std::string(FIXTURE_DIR) + "/output_layout_sections";

// Limits described(), and through it fixedKeys(), to these top-level tables, so the fixtures need
// no keys from other tables.
const std::set<std::string> kTables = {"drm", "output", "layout", "workspace"};

// Builds a new list on each call. A caller that takes references into the list through entry() has
// to store it in a variable first.
std::vector<KeyDescription> described() { return halvoren::test::describedTables(kTables); }

// Returns the prefix itself and all that lies below it, in the order of the description list,
// which the order test relies on.
std::vector<std::string> pathsUnder(const std::string& prefix) {
    std::vector<std::string> paths;
    // The character after the prefix must be '.' or '[', so that "output" would not pick up a
    // sibling such as "output_x". The '[' case is what lets "workspace" find "workspace[].name".
    for (const auto& d : described())
        if (d.path == prefix || d.path.starts_with(prefix + ".") || d.path.starts_with(prefix + "["))
            paths.push_back(d.path);
    return paths;
}

// The result is a reference obtained through `list`, so the list must stay alive as long as the
// result is used.
const KeyDescription& entry(const std::vector<KeyDescription>& list, const std::string& path) {
    return halvoren::test::schemaEntry(list, path);
}

// Checks chosen rows in detail, not the full set: output.<name>.tearing, for one, has no row here
// and is covered by the order test.
TEST(OutputLayoutSchema, Entries) {
    auto list = described();
    // The columns are path, type, minimum, maximum, allowed words separated by spaces, format and
    // default, with {} where there is none. The default is JSON text, so a string carries its own
    // quotes: R"("vertical")" against a bare 8. A key can use both range and words:
    // output.<name>.workspaces takes a count from 1 to 64 or "dynamic". The workspace[].layout
    // rows repeat the types and ranges of [layout] but have no default, because an override that
    // is not given has no value.
    static constexpr halvoren::test::ExpectedEntry kEntries[] = {
        {"drm", "table", {}, {}, {}, {}, {}},
        {"drm.ignored_devices", "string_array", {}, {}, {}, "path", {}},
        {"drm.ignored_pci_addresses", "string_array", {}, {}, {}, "pci_address", {}},
        {"output", "map", {}, {}, {}, {}, {}},
        {"output.<name>", "table", {}, {}, {}, {}, {}},
        {"output.<name>.enabled", "bool", {}, {}, {}, {}, "true"},
        {"output.<name>.focus_at_startup", "bool", {}, {}, {}, {}, "false"},
        {"output.<name>.direct_scanout", "bool", {}, {}, {}, {}, "true"},
        {"output.<name>.screen_effect", "string", {}, {}, {}, "effect", {}},
        {"output.<name>.screen_cast_effect", "string", {}, {}, {}, "effect", {}},
        {"output.<name>.layout", "table", {}, {}, {}, {}, {}},
        {"output.<name>.layout.scrolling", "table", {}, {}, {}, {}, {}},
        {"output.<name>.layout.scrolling.default_extent_fraction", "float", 0.1, 4.0, {}, {}, {}},
        {"output.<name>.min_workspaces", "int", 1, 64, {}, {}, "1"},
        {"output.<name>.cyclic_workspaces", "bool", {}, {}, {}, {}, "false"},
        {"output.<name>.workspace_axis", "enum", {}, {}, "vertical horizontal", {}, R"("vertical")"},
        {"output.<name>.workspaces", "int_or_string_array", 1, 64, "dynamic", {}, R"("dynamic")"},
        {"output.<name>.mode", "string", {}, {}, {}, "output_mode", {}},
        {"output.<name>.position", "int_array", -100000, 100000, {}, {}, {}},
        {"output.<name>.scale", "float", 0.25, 4.0, {}, {}, {}},
        {"output.<name>.vrr", "enum", {}, {}, "disabled always fullscreen", {}, R"("disabled")"},
        {"output.<name>.hdr", "enum", {}, {}, "off on auto fullscreen", {}, R"("off")"},
        {"output.<name>.sdr_white", "float", 80, 1000, {}, {}, "203.0"},
        {"output.<name>.sdr_transfer", "enum", {}, {}, "gamma22 srgb", {}, R"("gamma22")"},
        {"output.<name>.bit_depth", "int", 8, 10, {}, {}, "8"},
        {"output.<name>.transform",
         "enum",
         {},
         {},
         "normal 90 180 270 flipped flipped-90 flipped-180 flipped-270",
         {},
         {}},
        {"layout", "table", {}, {}, {}, {}, {}},
        {"layout.mode", "enum", {}, {}, "scrolling dwindle master stacking", {}, R"("stacking")"},
        {"layout.gap", "int", 0, 500, {}, {}, "8"},
        {"layout.struts", "table", {}, {}, {}, {}, {}},
        {"layout.struts.bottom", "int", -65535, 65535, {}, {}, "0"},
        {"layout.extent_presets", "float_array", 0.1, 4.0, {}, {}, R"([0.3333333333333333, 0.5, 0.6666666666666666])"},
        {"layout.new_exits_fullscreen", "enum_or_array", {}, {}, "tiled floating pinned all", {}, "[]"},
        {"layout.client_maximize", "enum", {}, {}, "column edges", {}, R"("column")"},
        {"layout.scrolling.default_extent_fraction", "float", 0.1, 4.0, {}, {}, {}},
        {"layout.scrolling.center_underfull_strip", "bool", {}, {}, {}, {}, "true"},
        {"layout.scrolling.center_focused", "enum", {}, {}, "never always on_overflow", {}, R"("never")"},
        {"layout.dwindle.new_toward_cursor", "bool", {}, {}, {}, {}, "false"},
        {"layout.master.position", "enum", {}, {}, "left right center", {}, R"("left")"},
        {"layout.master.default_width_fraction", "float", 0.1, 0.9, {}, {}, "0.55"},
        {"layout.master.new_on_top", "bool", {}, {}, {}, {}, "true"},
        {"layout.stacking.drop_zones", "bool", {}, {}, {}, {}, "true"},
        {"layout.tabs.default_display", "enum", {}, {}, "normal tabbed", {}, R"("normal")"},
        {"layout.tabs.new_tab_position", "enum", {}, {}, "end after_active", {}, R"("end")"},
        {"layout.tabs.scroll_switches_tabs", "bool", {}, {}, {}, {}, "true"},
        {"workspace", "array_of_tables", {}, {}, {}, {}, {}},
        {"workspace[].name", "string", {}, {}, {}, {}, {}},
        {"workspace[].output", "string", {}, {}, {}, {}, {}},
        {"workspace[].index", "int", 1, 64, {}, {}, {}},
        {"workspace[].layout", "table", {}, {}, {}, {}, {}},
        {"workspace[].layout.mode", "enum", {}, {}, "scrolling dwindle master stacking", {}, {}},
        {"workspace[].layout.gap", "int", 0, 500, {}, {}, {}},
        {"workspace[].layout.struts", "table", {}, {}, {}, {}, {}},
        {"workspace[].layout.struts.left", "int", -65535, 65535, {}, {}, {}},
        {"workspace[].layout.extent_presets", "float_array", 0.1, 4.0, {}, {}, {}},
        {"workspace[].layout.new_exits_fullscreen", "enum_or_array", {}, {}, "tiled floating pinned all", {}, {}},
        {"workspace[].layout.tabs", "table", {}, {}, {}, {}, {}},
        {"workspace[].layout.tabs.middle_click_closes", "bool", {}, {}, {}, {}, {}},
        {"workspace[].layout.master.default_width_fraction", "float", 0.1, 0.9, {}, {}, {}},
    };
    halvoren::test::expectEntries(list, kEntries);
}

TEST(OutputLayoutSchema, EntriesComeInReadingOrder) {
    // ElementsAreArray compares length and order, so a key that is added, dropped or moved fails
    // here. A table stands directly before its own keys, as "output.<name>.layout" does before its
    // scrolling table.
    EXPECT_THAT(pathsUnder("output"), ElementsAreArray({"output",
                                                        "output.<name>",
                                                        "output.<name>.enabled",
                                                        "output.<name>.focus_at_startup",
                                                        "output.<name>.tearing",
                                                        "output.<name>.direct_scanout",
                                                        "output.<name>.screen_effect",
                                                        "output.<name>.screen_cast_effect",
                                                        "output.<name>.layout",
                                                        "output.<name>.layout.scrolling",
                                                        "output.<name>.layout.scrolling.default_extent_fraction",
                                                        "output.<name>.min_workspaces",
                                                        "output.<name>.cyclic_workspaces",
                                                        "output.<name>.workspace_axis",
                                                        "output.<name>.workspaces",
                                                        "output.<name>.mode",
                                                        "output.<name>.position",
                                                        "output.<name>.scale",
                                                        "output.<name>.vrr",
                                                        "output.<name>.hdr",
                                                        "output.<name>.sdr_white",
                                                        "output.<name>.sdr_transfer",
                                                        "output.<name>.bit_depth",
                                                        "output.<name>.transform"}));
    // Only the global table matches: the override paths start with "workspace[]", not with
    // "layout".
    EXPECT_THAT(pathsUnder("layout.master"),
                ElementsAreArray({"layout.master", "layout.master.position", "layout.master.default_width_fraction",
                                  "layout.master.new_on_top", "layout.master.new_becomes_master"}));
    EXPECT_THAT(pathsUnder("drm"), ElementsAreArray({"drm", "drm.ignored_devices", "drm.ignored_pci_addresses"}));
    // The overrides offer exactly the keys of [layout], in the same order.
    std::vector<std::string> global, overrides;
    for (const auto& p : pathsUnder("layout")) global.push_back(p);
    // 12 is the length of "workspace[].": nine letters, two brackets and a dot.
    // "workspace[].layout.gap" becomes "layout.gap" and can be compared with the global path.
    for (const auto& p : pathsUnder("workspace[].layout")) overrides.push_back(p.substr(12));
    EXPECT_EQ(overrides, global);
    // The comparison above would also hold for two empty lists; the fixed size rules that out and
    // has to be raised with each new layout key.
    EXPECT_EQ(global.size(), 32u); // 25 keys and 7 tables
    // The 4 are workspace itself and its name, output and index. The layout table is already
    // counted in `global`, so the total is 4 + 32 = 36.
    EXPECT_THAT(pathsUnder("workspace").size(), 4u + global.size());
}

// Shows which defaults follow the Config passed to describeConfig: values of the fixed [layout]
// table do, while those of named or repeated entries come from an untouched rule.
TEST(OutputLayoutSchema, TheDescribedConfigurationGivesTheDefaults) {
    Config config;
    config.layout.new_exits_fullscreen = FullscreenExitScope::All;
    // This key has no default in the plain schema, so the 0.5 found below can only come from this
    // assignment.
    config.layout.scrolling.default_extent_fraction = 0.5;
    // The rule differs from the normal bit depth of 8 on purpose. If describeConfig read its
    // defaults from the first output rule, the check below would see 10.
    config.output.push_back(OutputRule{.name = "DP-1", .bit_depth = 10});
    config.workspace.push_back(WorkspaceConfig{.name = "web", .index = 3});
    auto list = registry::describeConfig(config);
    // The default is an array even for a single scope, in line with the empty array that stands
    // for no scope.
    EXPECT_EQ(entry(list, "layout.new_exits_fullscreen").defaultValue, Json::array({"all"}));
    EXPECT_EQ(entry(list, "layout.scrolling.default_extent_fraction").defaultValue, 0.5);
    // Rules in the configuration change nothing.
    EXPECT_EQ(entry(list, "output.<name>.bit_depth").defaultValue, 8);
    // The rule above has index 3, yet the description keeps a null default: an index belongs to
    // one rule and is not a value that others inherit.
    EXPECT_TRUE(entry(list, "workspace[].index").defaultValue.is_null());
}

TEST(OutputLayoutSchema, ThePrintedSchemaOmitsAbsentDefaults) {
    // Used like a function: each call takes a schema path and gives the JSON object printed for
    // it.
    const halvoren::test::PrintedSchema find;
    // A default that is null in the description is left out of the printed object altogether, so
    // the test is for the member and not for a null value.
    EXPECT_FALSE(find("output.<name>.transform").contains("default"));
    EXPECT_EQ(find("output.<name>.workspaces")["default"], "dynamic");
    EXPECT_EQ(find("output.<name>.workspaces")["min"], 1);
    // JSON numbers compare by value, so 1.0 would pass the line above. The type check makes sure
    // that the limit of a count prints as an integer.
    EXPECT_TRUE(find("output.<name>.workspaces")["min"].is_number_integer());
    EXPECT_EQ(find("output.<name>.bit_depth")["default"], 8);
    // The range is printed for the override as for [layout], but the global default of 8 is not,
    // since an override without a gap does not mean 8.
    EXPECT_FALSE(find("workspace[].layout.gap").contains("default"));
    EXPECT_EQ(find("workspace[].layout.gap")["max"], 500);
    EXPECT_FALSE(find("layout.scrolling.default_extent_fraction").contains("default"));
    EXPECT_EQ(find("layout.extent_presets")["min"], 0.1);
    EXPECT_FALSE(find("drm").contains("default"));
    EXPECT_EQ(find("drm.ignored_pci_addresses")["format"], "pci_address");
}

// --- the two fixtures ---------------------------------------------------------

// Whether some table of the document has the schema path: "<name>" stands
// for any entry of a map, "x[]" for any element of an array of tables.
bool present(const toml::node& node, std::vector<std::string> parts, size_t at = 0) {
    // `at` counts the parts already matched. When none is left, the node reached is the one asked
    // for, whatever its type.
    if (at == parts.size()) return true;
    // Parts remain, so the node has to be a table. A plain value at this point, as in `drm = 5`,
    // ends the search.
    const toml::table* table = node.as_table();
    if (!table) return false;
    const std::string& part = parts[at];
    if (part == "<name>") {
        // One matching entry is enough, so a fixture may spread the output keys over several
        // outputs. The search goes back to the next entry when the rest of the path is not found
        // in this one.
        for (const auto& [key, value] : *table)
            if (present(value, parts, at + 1)) return true;
        return false;
    }
    if (part.ends_with("[]")) {
        // Drops the two brackets, so "workspace[]" looks up "workspace". get_as gives null both
        // for a missing key and for a value of another type, and either counts as absent.
        const toml::array* array = table->get_as<toml::array>(part.substr(0, part.size() - 2));
        if (!array) return false;
        // Trying each element matters for workspace rules: a valid one sets only one of name and
        // index, so a clean fixture needs at least two elements to show both keys.
        for (const auto& element : *array)
            if (present(element, parts, at + 1)) return true;
        return false;
    }
    const toml::node* child = table->get(part);
    // get() gives null for a missing key, and && stops before it is dereferenced.
    return child && present(*child, parts, at + 1);
}

// Cuts a schema path at its dots and leaves brackets attached: "workspace[].index" gives
// "workspace[]" and "index", the form that present() expects. Output names with dots in them do no
// harm, because schema paths hold "<name>" in their place.
std::vector<std::string> split(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '.') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    // The last part has no dot after it, so the loop leaves it in `part`. Without this line the
    // key itself would be lost and present() would be satisfied with the table around it.
    parts.push_back(part);
    return parts;
}

// Leaves out the container entries, which hold keys and have no value of their own to be right or
// wrong. What remains is the list that each fixture has to cover.
std::vector<std::string> fixedKeys() {
    std::vector<std::string> keys;
    for (const auto& d : described())
        if (!halvoren::test::isContainerType(d.type)) keys.push_back(d.path);
    return keys;
}

class Fixtures : public halvoren::test::FixtureLoad {
protected:
    // Hands the directory to the base class, so that loadFixture() takes bare file names. The
    // direct toml++ parses in the tests have to add kFixtures themselves.
    Fixtures() : FixtureLoad(kFixtures) {}
};

TEST_F(Fixtures, EveryKeyWithAGoodValueIsClean) {
    EXPECT_THAT(loadFixture("all_keys.toml"), IsEmpty());
    // The file is parsed a second time because the loaded Config cannot tell a key that was
    // written from one left at its default.
    auto table = toml::parse_file(kFixtures + "/all_keys.toml");
    for (const auto& key : fixedKeys()) EXPECT_TRUE(present(table, split(key))) << key << " is not in the fixture";

    // No message does not yet mean that a value was stored, so samples follow from each table.
    // They mostly differ from the defaults: the mode is Scrolling, for example, where the default
    // is stacking.
    const Config& c = loaded();
    EXPECT_THAT(c.drm.ignored_devices, ElementsAreArray({"/dev/dri/card1", "/dev/dri/by-path/pci-0000:03:00.0-card"}));
    EXPECT_THAT(c.drm.ignored_pci_addresses, ElementsAreArray({"0000:0a:00.0", "0000:00:02.1"}));
    EXPECT_EQ(c.layout.mode, LayoutMode::Scrolling);
    EXPECT_THAT(c.layout.extent_presets, ElementsAre(0.25, 0.5, 0.75, 1.0));
    EXPECT_EQ(c.layout.new_exits_fullscreen, static_cast<FullscreenExitScope>(3));
    EXPECT_EQ(c.layout.struts, (LayoutStruts{10, 20, -5, 0}));
    EXPECT_EQ(c.layout.master.position, MasterPosition::Center);
    EXPECT_EQ(c.layout.tabs.default_display, ColumnDisplay::Tabbed);

    // Fatal on a mismatch, since the lines below index into the vector.
    ASSERT_EQ(c.output.size(), 3u);
    // Entries come in byte order of their names, not in file order. "DP-1" precedes "Dell Inc.
    // ..." because 'P' (0x50) is less than 'e' (0x65).
    const OutputRule& dp = c.output[0];
    EXPECT_EQ(dp.name, "DP-1");
    // The third number is the refresh rate in thousandths of a hertz, so 143912 stands for 143.912
    // Hz.
    EXPECT_EQ(dp.mode, (OutputMode{2560, 1440, 143912}));
    // The transform is stored as its position in the list of allowed words, counted from 0: normal
    // is 0, 270 is 3, flipped is 4, and so flipped-90 is 5.
    EXPECT_EQ(dp.transform, 5);
    EXPECT_EQ(dp.hdr, HdrMode::Auto);
    EXPECT_EQ(dp.bit_depth, 10);
    EXPECT_EQ(dp.min_workspaces, 3);
    // "off" is kept as a name. It differs from an unset effect.
    EXPECT_EQ(dp.screen_effect, "off");
    EXPECT_EQ(dp.layout.scrolling.default_extent_fraction, 0.75);
    EXPECT_EQ(c.output[1].name, "Dell Inc. DELL U2720Q 8TVXK13");
    EXPECT_EQ(c.output[1].position, (std::pair{2048, -200}));
    // uint64_t picks the count alternative of the workspace inventory; the other alternative is a
    // list of names.
    EXPECT_EQ(c.output[2].workspaces, (decltype(OutputRule::workspaces){uint64_t{4}}));

    ASSERT_EQ(c.workspace.size(), 3u);
    const WorkspaceLayoutOverrides& mail = c.workspace[0].layout;
    EXPECT_EQ(mail.mode, LayoutMode::Master);
    // A gap of 0 is a value that was given and must stay distinct from a gap that was not, which
    // is the case for workspace[1] below.
    EXPECT_EQ(mail.gap, 0);
    EXPECT_EQ(mail.new_exits_fullscreen, FullscreenExitScope::All);
    EXPECT_EQ(mail.struts.bottom, 4);
    EXPECT_EQ(mail.tabs.middle_click_closes, false);
    EXPECT_EQ(c.workspace[1].index, 4);
    EXPECT_EQ(c.workspace[1].layout.mode, LayoutMode::Dwindle);
    // Loading does not copy values from [layout] into a rule: an override that was not written
    // stays empty.
    EXPECT_FALSE(c.workspace[1].layout.gap);
    // A rule that sets no layout key must equal a default-constructed set of overrides, which
    // covers its nested tables as well.
    EXPECT_EQ(c.workspace[2].layout, WorkspaceLayoutOverrides{});
}

// Checks coverage and count for each key; the exact wording is left to the next test.
TEST_F(Fixtures, EveryKeyWithAWrongValueIsReportedOnce) {
    auto found = loadFixture("wrong_values.toml");
    auto table = toml::parse_file(kFixtures + "/wrong_values.toml");
    // Messages name the entries "output.DP-1" and "workspace[0]".
    std::vector<std::string> general;
    // Brings messages to the form of schema paths, so that the keys from fixedKeys() can be
    // searched in them: "ignoring output.DP-1.vrr ..." becomes "ignoring output.<name>.vrr ...".
    // Both patterns escape their special characters, as '[' and '.' have a meaning of their own in
    // a regular expression.
    for (const auto& m : found)
        general.push_back(
            halvoren::test::replacePattern(halvoren::test::replacePattern(m, R"(workspace\[0\])", "workspace[]"),
                                           R"(output\.DP-1\.)", "output.<name>."));
    for (const auto& key : fixedKeys()) {
        // Without this check a key missing from the fixture would show up only as a count of 0,
        // which looks the same as a wrong value that was accepted in silence.
        EXPECT_TRUE(present(table, split(key))) << key << " is not in the fixture";
        // The count depends on namesKey() matching whole keys. "layout.gap" is also the tail of
        // "workspace[].layout.gap", and both are reported in this file, so a plain substring
        // search would find two.
        auto count = std::count_if(general.begin(), general.end(),
                                   [&](const std::string& m) { return halvoren::test::namesKey(m, key); });
        EXPECT_EQ(count, 1) << key;
    }
    // 500 is what layout.gap = 600 is clamped to. Clamping alone is a warning, but the file also
    // has errors, and those keep even its usable values from being applied.
    EXPECT_FALSE(loaded().layout.gap == 500) << "a file with errors must not take effect";
}

// Pins the full text and order of the messages. A new key in the fixture needs its line at the
// right place in the list.
TEST_F(Fixtures, TheMessagesOfTheWrongValues) {
    const std::string modes = "\"scrolling\", \"dwindle\", \"master\", or \"stacking\"";
    const std::string scopes = "\"tiled\", \"floating\", \"pinned\", or \"all\"";
    const std::string transforms =
        "\"normal\", \"90\", \"180\", \"270\", \"flipped\", \"flipped-90\", \"flipped-180\", or \"flipped-270\"";
    // The order is drm, layout, output.DP-1, workspace[0]; inside each, the direct keys come
    // first, then unknown keys, then the nested tables. Three forms recur. A number outside its
    // range is "clamped" and names the limit used. A string that is not an allowed word is quoted,
    // as with "Dwindle", which fails on its capital letter alone. A value of the wrong type is not
    // repeated; only the expected type or words are given. Keys with rules of their own use "must"
    // or "invalid".
    const std::vector<std::string> expected{
        "drm.ignored_devices must be an absolute path (got \"dev/dri/card1\")",
        "invalid drm.ignored_pci_addresses entry \"0000:01:00.8\" (expected domain:bus:slot.function, for example "
        "0000:01:00.0)",
        "unknown key drm.ignored_device",
        "ignoring layout.mode \"Dwindle\" (expected " + modes + ")",
        "layout.gap = 600 out of range, clamped to 500",
        "ignoring layout.extent_presets (expected non-empty array of numbers)",
        "ignoring layout.new_exits_fullscreen (expected a string or an array of strings, each " + scopes + ")",
        "ignoring layout.client_maximize \"Edges\" (expected \"column\" or \"edges\")",
        "unknown key layout.width",
        "layout.struts.left = -70000 out of range, clamped to -65535",
        "ignoring layout.struts.right (expected integer)",
        "ignoring layout.struts.top (expected integer)",
        "ignoring layout.struts.bottom (expected integer)",
        "layout.scrolling.default_extent_fraction = 0.05 out of range, clamped to 0.1",
        "ignoring layout.scrolling.center_underfull_strip (expected boolean)",
        "ignoring layout.scrolling.center_focused \"Always\" (expected \"never\", \"always\", or \"on_overflow\")",
        "ignoring layout.scrolling.center_on_overview_select (expected boolean)",
        "ignoring layout.dwindle.preserve_split (expected boolean)",
        "ignoring layout.dwindle.new_toward_cursor (expected boolean)",
        "ignoring layout.master.position \"top\" (expected \"left\", \"right\", or \"center\")",
        "layout.master.default_width_fraction = 1 out of range, clamped to 0.9",
        "ignoring layout.master.new_on_top (expected boolean)",
        "ignoring layout.master.new_becomes_master (expected boolean)",
        "ignoring layout.stacking.drop_zones (expected boolean)",
        "ignoring layout.tabs.default_display \"Tabbed\" (expected \"normal\" or \"tabbed\")",
        "ignoring layout.tabs.new_tab_position (expected \"end\" or \"after_active\")",
        "ignoring layout.tabs.wrap_focus (expected boolean)",
        "ignoring layout.tabs.scroll_switches_tabs (expected boolean)",
        "ignoring layout.tabs.middle_click_closes (expected boolean)",
        "ignoring output.DP-1.enabled (expected boolean)",
        "ignoring output.DP-1.focus_at_startup (expected boolean)",
        "ignoring output.DP-1.tearing (expected boolean)",
        "ignoring output.DP-1.direct_scanout (expected boolean)",
        "ignoring output.DP-1.screen_effect (expected string)",
        "ignoring output.DP-1.screen_cast_effect (expected string)",
        "output.DP-1.min_workspaces = 0 out of range, clamped to 1",
        "ignoring output.DP-1.cyclic_workspaces (expected boolean)",
        "ignoring output.DP-1.workspace_axis \"Horizontal\" (expected \"vertical\" or \"horizontal\")",
        "output.DP-1.workspaces must be an integer from 1 to 64",
        "ignoring output.DP-1.mode (expected \"WIDTHxHEIGHT\" or \"WIDTHxHEIGHT@HZ\")",
        "ignoring output.DP-1.position (expected [x, y] integers)",
        "output.DP-1.scale = 5 out of range, clamped to 4",
        "ignoring output.DP-1.vrr \"Always\" (expected \"disabled\", \"always\", or \"fullscreen\")",
        "ignoring output.DP-1.hdr \"ON\" (expected \"off\", \"on\", \"auto\", or \"fullscreen\")",
        "output.DP-1.sdr_white = 50 out of range, clamped to 80",
        "ignoring output.DP-1.sdr_transfer \"sRGB\" (expected \"gamma22\" or \"srgb\")",
        "ignoring output.DP-1.bit_depth (expected 8 or 10)",
        "ignoring output.DP-1.transform (expected " + transforms + ")",
        "unknown key output.DP-1.colour",
        "output.DP-1.layout.scrolling.default_extent_fraction = 0.05 out of range, clamped to 0.1",
        "workspace[0] must set exactly one of name or index",
        "workspace[0].name must be a string",
        "workspace[0].output must not be empty",
        "workspace[0].index must be an integer from 1 to 64",
        "unknown key workspace[0].colour",
        "ignoring workspace[0].layout.mode \"Master\" (expected " + modes + ")",
        "ignoring workspace[0].layout.gap (expected integer)",
        "ignoring workspace[0].layout.extent_presets (expected non-empty array of numbers)",
        "ignoring workspace[0].layout.new_exits_fullscreen \"Tiled\" (expected " + scopes + ")",
        "ignoring workspace[0].layout.client_maximize (expected \"column\" or \"edges\")",
        "workspace[0].layout.struts.left = 70000 out of range, clamped to 65535",
        "ignoring workspace[0].layout.struts.right (expected integer)",
        "ignoring workspace[0].layout.struts.top (expected integer)",
        "ignoring workspace[0].layout.struts.bottom (expected integer)",
        "workspace[0].layout.scrolling.default_extent_fraction = 5 out of range, clamped to 4",
        "ignoring workspace[0].layout.scrolling.center_underfull_strip (expected boolean)",
        "ignoring workspace[0].layout.scrolling.center_focused \"sometimes\" (expected \"never\", \"always\", or "
        "\"on_overflow\")",
        "ignoring workspace[0].layout.scrolling.center_on_overview_select (expected boolean)",
        "ignoring workspace[0].layout.dwindle.preserve_split (expected boolean)",
        "ignoring workspace[0].layout.dwindle.new_toward_cursor (expected boolean)",
        "ignoring workspace[0].layout.master.position \"Left\" (expected \"left\", \"right\", or \"center\")",
        "ignoring workspace[0].layout.master.default_width_fraction (expected number)",
        "ignoring workspace[0].layout.master.new_on_top (expected boolean)",
        "ignoring workspace[0].layout.master.new_becomes_master (expected boolean)",
        "ignoring workspace[0].layout.stacking.drop_zones (expected boolean)",
        "ignoring workspace[0].layout.tabs.default_display \"stacked\" (expected \"normal\" or \"tabbed\")",
        "ignoring workspace[0].layout.tabs.new_tab_position \"End\" (expected \"end\" or \"after_active\")",
        "ignoring workspace[0].layout.tabs.wrap_focus (expected boolean)",
        "ignoring workspace[0].layout.tabs.scroll_switches_tabs (expected boolean)",
        "ignoring workspace[0].layout.tabs.middle_click_closes (expected boolean)"};
    // Not UnorderedElementsAre: the order of the messages is part of what is checked.
    EXPECT_THAT(loadFixture("wrong_values.toml"), ::testing::ElementsAreArray(expected));
}

} // namespace
