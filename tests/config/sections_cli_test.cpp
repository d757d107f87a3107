// "brivelwc config validate" and "config schema --json" over the tables of
// the palette, effects, animation, appearance, overview, hot corners,
// general, environment, events, workspaces and screencast.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli_run.hpp"

using namespace halvoren::test;
using ::testing::HasSubstr;

namespace {

const std::string kFixtures = std::string(FIXTURE_DIR) + "/general_sections";

ProcessResult run(std::vector<std::string> args, const TempDir& home) { return runClient(std::move(args), home); }

TEST(SectionsCli, TheFixtureWithEveryKeyValidates) {
    TempDir home;
    std::string file = kFixtures + "/all_keys.toml";
    auto result = run({"config", "validate", "-c", file}, home);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "config: ok (" + file + ")\n");
}

TEST(SectionsCli, TheFixtureWithWrongValuesDoesNot) {
    TempDir home;
    std::string file = kFixtures + "/wrong_values.toml";
    auto result = run({"config", "validate", "--json", "-c", file}, home);
    EXPECT_EQ(result.status, 1);
    auto document = nlohmann::json::parse(result.out);
    EXPECT_FALSE(document["valid"]);
    EXPECT_GT(document["diagnostics"].size(), 200u);
    EXPECT_THAT(document["diagnostics"][0]["message"].get<std::string>(),
                HasSubstr("colors.background (invalid color '#12345')"));
}

TEST(SectionsCli, TheSchemaDescribesTheTables) {
    TempDir home;
    auto result = run({"config", "schema", "--json"}, home);
    ASSERT_EQ(result.status, 0) << result.err;
    auto options = nlohmann::json::parse(result.out)["options"];
    std::map<std::string, nlohmann::json> byPath;
    for (const auto& o : options) byPath[o["path"]] = o;
    for (const char* path : {"colors.title_bar.close_glyph_hover", "effects.pool.<name>.selection",
                             "animation.springs.<name>.stiffness", "animation.windows_drag.physics",
                             "appearance.tab_bar.overflow", "overview.shortcut_keys", "hot_corners.bottom_right.action",
                             "general.autostart", "environment.<name>", "events.lid_open", "workspaces.back_and_forth",
                             "screencast.disable_dynamic_confirmation"})
        EXPECT_TRUE(byPath.contains(path)) << path;
    EXPECT_EQ(byPath["appearance.tab_bar.overflow"]["values"], nlohmann::json::parse(R"(["scroll", "shrink"])"));
    EXPECT_EQ(byPath["hot_corners.bottom_right.action"]["format"], "action");
    EXPECT_FALSE(byPath["hot_corners.bottom_right.action"].contains("default"));
    EXPECT_EQ(byPath["animation.windows_drag.damping"]["min"], 1.0);
}

} // namespace
