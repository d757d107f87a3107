// "brivelwc config validate" and "config schema --json" over the DRM policy,
// output rule, layout and workspace-rule tables.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include <nlohmann/json.hpp>

#include "cli_run.hpp"
#include "json_text.hpp"

using namespace halvoren::test;
using nlohmann::json;

namespace {

// Runs the command line tool with argument lists and a fresh TempDir per test, then judges exit
// status and output text. JSON output is parsed and its array of objects is turned into a map
// keyed by message or by path, so the checks do not depend on the order in which the tool lists
// things.
const std::string kFixtures = std::string(FIXTURE_DIR) + "/output_layout_sections";

ProcessResult run(std::vector<std::string> args, const TempDir& home) { return runBrivelwc(std::move(args), home); }

TEST(OutputLayoutCli, TheFixtureWithEveryKeyValidates) {
    TempDir home;
    std::string file = kFixtures + "/all_keys.toml";
    auto result = run({"config", "validate", "-c", file}, home);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "config: ok (" + file + ")\n");
}

TEST(OutputLayoutCli, TheFixtureWithWrongValuesDoesNot) {
    TempDir home;
    std::string file = kFixtures + "/wrong_values.toml";
    auto result = run({"config", "validate", "--json", "-c", file}, home);
    EXPECT_EQ(result.status, 1);
    auto document = halvoren::test::parseJson(result.out);
    EXPECT_FALSE(document["valid"]);
    std::map<std::string, json> byMessage;
    // Two diagnostics with the same message would share one slot, the later replacing the earlier.
    for (const auto& d : document["diagnostics"]) byMessage[d["message"]] = d;
    const json& drm = byMessage["unknown key drm.ignored_device"];
    EXPECT_EQ(drm["severity"], "error");
    EXPECT_EQ(drm["line"], 7);
    const json& gap = byMessage["layout.gap = 600 out of range, clamped to 500"];
    EXPECT_EQ(gap["severity"], "warning");
    EXPECT_EQ(gap["line"], 11);
    // With the line written as `gap = 600`, column 7 counted from 1 is the first digit of the
    // value.
    EXPECT_EQ(gap["column"], 7);
    // A message that was not reported gives a null entry here, which cannot equal "error", so the
    // check fails.
    EXPECT_EQ(byMessage["output.DP-1.workspaces must be an integer from 1 to 64"]["severity"], "error");
    EXPECT_EQ(byMessage["workspace[0].name must be a string"]["severity"], "error");
}

TEST(OutputLayoutCli, TheSchemaDescribesTheTables) {
    TempDir home;
    auto result = run({"config", "schema", "--json"}, home);
    ASSERT_EQ(result.status, 0) << result.err;
    std::map<std::string, json> byPath;
    for (const auto& o : halvoren::test::parseJson(result.out)["options"]) byPath[o["path"]] = o;
    // These contains() checks must run before the [] lookups below, because [] inserts an empty
    // entry for a missing path.
    for (const char* path :
         {"drm", "drm.ignored_devices", "output", "output.<name>", "output.<name>.transform",
          "output.<name>.layout.scrolling.default_extent_fraction", "layout.tabs.middle_click_closes",
          "layout.struts.left", "workspace", "workspace[].index", "workspace[].layout.master.position"})
        EXPECT_TRUE(byPath.contains(path)) << path;
    EXPECT_EQ(byPath["output"]["type"], "map");
    EXPECT_EQ(byPath["workspace"]["type"], "array_of_tables");
    EXPECT_EQ(byPath["output.<name>.workspaces"]["values"], halvoren::test::parseJson(R"(["dynamic"])"));
    // An empty set of scopes is a real default and prints as [], unlike the override below, which
    // has no default member.
    EXPECT_EQ(byPath["layout.new_exits_fullscreen"]["default"], json::array());
    EXPECT_EQ(byPath["layout.mode"]["default"], "stacking");
    EXPECT_FALSE(byPath["workspace[].layout.mode"].contains("default"));
    EXPECT_EQ(byPath["drm.ignored_devices"]["format"], "path");
}

} // namespace
