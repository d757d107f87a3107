// "brivelwc config validate" and "config schema --json" over the rule lists.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli_run.hpp"
#include "json_text.hpp"

using namespace halvoren::test;
using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

// FIXTURE_DIR comes from the build, so the tests find the files from any working directory.
const std::string kFixtures = std::string(FIXTURE_DIR) + "/rule_lists";

// Each test passes a home directory of its own, so no run meets files left by another.
ProcessResult run(std::vector<std::string> args, const TempDir& home) { return runBrivelwc(std::move(args), home); }

TEST(RulesCli, TheFixtureWithEveryKeyValidates) {
    TempDir home;
    std::string file = kFixtures + "/all_keys.toml";
    auto result = run({"config", "validate", "-c", file}, home);
    // The error output is attached, so a failure shows which key was refused.
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "config: ok (" + file + ")\n");
}

TEST(RulesCli, TheFixtureWithWrongValuesDoesNot) {
    TempDir home;
    // With --json the diagnostics go to standard output as a document, and they must be there even
    // though the command ends with status 1.
    auto result = run({"config", "validate", "--json", "-c", kFixtures + "/wrong_values.toml"}, home);
    EXPECT_EQ(result.status, 1);
    auto document = halvoren::test::parseJson(result.out);
    EXPECT_FALSE(document["valid"]);
    std::vector<std::string> found;
    for (const auto& d : document["diagnostics"]) found.push_back(d["message"]);
    EXPECT_THAT(found, Contains("scratchpad[0].name must be a string"));
    EXPECT_THAT(found,
                Contains("invalid regex in window_rule[0].match.xdg_tag: missing closing parenthesis at offset 1"));
}

// A title pattern whose match key is misspelt is no rule for every window.
TEST(RulesCli, AMisspeltMatchIsNamed) {
    TempDir home;
    // Without its match table this rule would have no conditions, and an opacity of 0 would then
    // hide every window. The whole entry therefore has to be dropped, not just the unknown table.
    home.write("config.toml", "[[window_rule]]\nopacity = 0\n[window_rule.mach]\ntitle = \"Picture-in-Picture\"\n");
    auto result = run({"config", "validate", "-c", home.file("config.toml")}, home);
    EXPECT_EQ(result.status, 1);
    // Two messages are due: one at 1:1, where the entry starts, saying that the rule is ignored,
    // and one at 3:1 for the misspelt table itself. The newline in each expected text makes sure
    // that the message ends there.
    EXPECT_THAT(result.err, HasSubstr("config.toml:1:1: ignoring window_rule[0] (unknown table window_rule[0].mach in "
                                      "place of match)\n"));
    EXPECT_THAT(result.err, HasSubstr("config.toml:3:1: unknown key window_rule[0].mach\n"));
}

TEST(RulesCli, TheSchemaDescribesTheLists) {
    TempDir home;
    auto result = run({"config", "schema", "--json"}, home);
    ASSERT_EQ(result.status, 0) << result.err;
    // Options are indexed by path, so the checks do not depend on the order in which they are
    // printed.
    std::map<std::string, nlohmann::json> byPath;
    for (const auto& o : halvoren::test::parseJson(result.out)["options"]) byPath[o["path"]] = o;
    for (const char* path : {"scratchpad", "scratchpad[].name", "window_rule", "window_rule[].match.app_id",
                             "window_rule[].default_position.anchor", "window_rule[].window_effect", "layer_rule",
                             "layer_rule[].match.layer", "security_context_rule[].allow_globals"})
        EXPECT_TRUE(byPath.contains(path)) << path;
    EXPECT_EQ(byPath["window_rule"]["type"], "array_of_tables");
    EXPECT_EQ(byPath["window_rule[].match.app_id"]["type"], "string_or_string_array");
    EXPECT_EQ(byPath["window_rule[].match.app_id"]["format"], "regex");
    // The key also takes a name; the limit of 64 concerns a workspace given as a number.
    EXPECT_EQ(byPath["window_rule[].default_workspace"]["max"], 64);
}

} // namespace
