// "brivelwc config validate" and "config schema --json" over the tables of
// the palette, effects, animation, appearance, overview, hot corners,
// general, environment, events, workspaces, screencast, input and keybinds.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli_run.hpp"
#include "json_text.hpp"

using namespace halvoren::test;
using ::testing::HasSubstr;

namespace {

const std::string kFixtures = std::string(FIXTURE_DIR) + "/general_sections";
const std::string kInputFixtures = std::string(FIXTURE_DIR) + "/input_keybinds";

// Each test passes its own TempDir, so no file written by one test is seen through the home of
// another.
ProcessResult run(std::vector<std::string> args, const TempDir& home) { return runBrivelwc(std::move(args), home); }

// The output is compared as a whole, so one extra line fails the test even when the exit status is
// 0. The path must come back just as it was given.
TEST(SectionsCli, TheFixturesWithEveryKeyValidate) {
    TempDir home;
    for (const std::string& file : {kFixtures + "/all_keys.toml", kInputFixtures + "/all_keys.toml"}) {
        auto result = run({"config", "validate", "-c", file}, home);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, "config: ok (" + file + ")\n");
    }
}

TEST(SectionsCli, TheFixtureWithWrongValuesDoesNot) {
    TempDir home;
    std::string file = kFixtures + "/wrong_values.toml";
    // With --json the report goes to standard output even when validation fails, so it can be
    // parsed despite the status of 1.
    auto result = run({"config", "validate", "--json", "-c", file}, home);
    EXPECT_EQ(result.status, 1);
    auto document = halvoren::test::parseJson(result.out);
    EXPECT_FALSE(document["valid"]);
    // A lower bound, so wrong values can be added to the fixture without touching this line.
    EXPECT_GT(document["diagnostics"].size(), 200u);
    // Depends on the order of the diagnostics: the bad color has to stay the first one reported.
    EXPECT_THAT(document["diagnostics"][0]["message"].get<std::string>(),
                HasSubstr("colors.background (invalid color '#12345')"));
}

TEST(SectionsCli, TheSchemaDescribesTheTables) {
    TempDir home;
    auto result = run({"config", "schema", "--json"}, home);
    // Stops here on failure, since the output would not be worth parsing.
    ASSERT_EQ(result.status, 0) << result.err;
    auto options = halvoren::test::parseJson(result.out)["options"];
    std::map<std::string, nlohmann::json> byPath;
    // Indexed by path for the lookups below. If a path occurred twice, the later entry would win.
    for (const auto& o : options) byPath[o["path"]] = o;
    // <name> is literal text in the schema and stands for a key chosen by the user. The check uses
    // contains because operator[] would insert a null entry for a path that is not there and hide
    // its absence.
    for (const char* path :
         {"colors.title_bar.close_glyph_hover", "effects.pool.<name>.selection", "animation.springs.<name>.stiffness",
          "animation.windows_drag.physics", "appearance.tab_bar.overflow", "overview.shortcut_keys",
          "hot_corners.bottom_right.action", "general.autostart", "environment.<name>", "events.lid_open",
          "workspaces.back_and_forth", "screencast.disable_dynamic_confirmation"})
        EXPECT_TRUE(byPath.contains(path)) << path;
    // JSON arrays compare element by element, so the order of the values counts as well.
    EXPECT_EQ(byPath["appearance.tab_bar.overflow"]["values"], halvoren::test::parseJson(R"(["scroll", "shrink"])"));
    EXPECT_EQ(byPath["hot_corners.bottom_right.action"]["format"], "action");
    // The key must be left out altogether; a default of null would fail too.
    EXPECT_FALSE(byPath["hot_corners.bottom_right.action"].contains("default"));
    EXPECT_EQ(byPath["animation.windows_drag.damping"]["min"], 1.0);
}

// Warnings are skipped and the list of errors is compared whole, so a second error fails the test
// just as a missing one does. The index in device[0] counts from zero.
TEST(SectionsCli, TheInputFixtureWithWrongValuesHasOneError) {
    TempDir home;
    std::string file = kInputFixtures + "/wrong_values.toml";
    auto result = run({"config", "validate", "--json", "-c", file}, home);
    EXPECT_EQ(result.status, 1);
    auto document = halvoren::test::parseJson(result.out);
    EXPECT_FALSE(document["valid"]);
    std::vector<std::string> errors;
    for (const auto& d : document["diagnostics"])
        if (d["severity"] == "error") errors.push_back(d["message"]);
    EXPECT_EQ(errors, std::vector<std::string>{"input.device[0].name must be a non-empty string"});
}

TEST(SectionsCli, AnUnknownKeyboardLayoutIsReported) {
    TempDir home;
    home.write("config.toml", "[input.keyboard]\nlayout = \"nosuchlayout\"\n");
    auto result = run({"config", "validate", "--json", "-c", home.file("config.toml")}, home);
    // Any diagnostic makes the file invalid for the validator; the warning
    // alone would not keep the compositor from applying it.
    EXPECT_EQ(result.status, 1);
    auto document = halvoren::test::parseJson(result.out);
    EXPECT_FALSE(document["valid"]);
    // Must hold before the first element is used below.
    ASSERT_EQ(document["diagnostics"].size(), 1u);
    const auto& d = document["diagnostics"][0];
    EXPECT_EQ(d["severity"], "warning");
    EXPECT_EQ(
        d["message"],
        "ignoring input.keyboard layout='nosuchlayout' variant='' options='' model='' (invalid XKB configuration)");
    EXPECT_EQ(d["line"], 1);
}

TEST(SectionsCli, TheSchemaDescribesInputAndKeybinds) {
    TempDir home;
    auto result = run({"config", "schema", "--json"}, home);
    ASSERT_EQ(result.status, 0) << result.err;
    std::map<std::string, nlohmann::json> byPath;
    for (const auto& o : halvoren::test::parseJson(result.out)["options"]) byPath[o["path"]] = o;
    // Paths mark two kinds of repetition: [] for the elements of an array of tables, <name> for
    // the keys of a map.
    for (const char* path : {"input.keyboard.track_layout", "input.touchpad.scroll_factor.vertical",
                             "input.device[].name", "input.cursor.hide_timeout_ms", "keybinds.<name>.submap"})
        EXPECT_TRUE(byPath.contains(path)) << path;
    EXPECT_EQ(byPath["input.device"]["type"], "array_of_tables");
    EXPECT_EQ(byPath["keybinds"]["type"], "map");
    // A binding may be written as a plain string or as a table with fields such as submap and
    // cooldown_ms.
    EXPECT_EQ(byPath["keybinds.<name>"]["type"], "string_or_table");
    EXPECT_EQ(byPath["keybinds.<name>.cooldown_ms"]["max"], 3600000);
    EXPECT_EQ(byPath["input.mouse.scroll_button"]["values"],
              halvoren::test::parseJson(R"(["MouseLeft", "MouseRight", "MouseMiddle", "MouseBack", "MouseForward"])"));
}

} // namespace
