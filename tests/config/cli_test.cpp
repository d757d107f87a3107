// "brivelwc config validate" and "config schema" run as the program itself.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <nlohmann/json.hpp>

#include "cli_run.hpp"
#include "json_text.hpp"

using namespace halvoren::test;
using ::testing::EndsWith;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

namespace {

// Put in front of fixture names and in place of "@", so that the expected paths match the ones
// handed to the program.
const std::string kFixtures = FIXTURE_DIR;

ProcessResult run(std::vector<std::string> args, const TempDir& home) { return runBrivelwc(std::move(args), home); }

std::string fixture(const std::string& name) { return kFixtures + "/" + name; }

// One invalid configuration with the output of both modes. The texts keep their "@" until the test
// runs, when expand puts in the real directory.
struct Expected {
    std::string name; // the file given with -c, below the fixtures
    std::string text; // the command's own lines on standard error ("@" stands for the fixtures)
    std::string json; // the line on standard output with --json
};

// Replaces one "@" per round until none is left: "@/a (from @/b)" takes two rounds. Each search
// starts again at the front, so this relies on a fixture path that has no "@" of its own.
std::string expand(std::string text) {
    for (size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, kFixtures);
    return text;
}

// Holds no state; it names the suite and sets the parameter type for the instantiation below.
class Validate : public ::testing::TestWithParam<Expected> {};

TEST_P(Validate, PrintsItsDiagnostics) {
    const auto& e = GetParam();
    // Holds both runs, so neither can pick up a configuration from the machine.
    TempDir home;
    std::string file = fixture(e.name);
    auto text = run({"config", "validate", "-c", file}, home);
    // Warnings fail validation just as errors do. In out_of_range the zoom of 5 is clamped to 0.75
    // and reported as a warning, and the status is still 1.
    EXPECT_EQ(text.status, 1);
    // In text mode the diagnostics go to standard error, so standard output has to stay empty.
    EXPECT_EQ(text.out, "");
    // Only the end is compared, because other log lines may come before the command's own. The
    // JSON below is compared whole, as nothing else may share standard output with it.
    EXPECT_THAT(text.err, EndsWith(expand(e.text))) << text.err;
    auto json = run({"config", "validate", "--json", "-c", file}, home);
    EXPECT_EQ(json.status, 1);
    EXPECT_EQ(json.out, expand(e.json) + "\n");
}

// The cases cover errors and warnings, and diagnostics with a position as well as without one,
// where file, line and column are null. The raw strings need the delimiter j: the text for
// missing_include holds a closing parenthesis followed by a quote, which would end a plain raw
// string early.
INSTANTIATE_TEST_SUITE_P(
    Fixtures, Validate,
    ::testing::Values(
        Expected{
            "syntax_error/config.toml",
            "error: @/syntax_error/config.toml:3:12: Error while parsing value: could not determine value type\n"
            "configuration invalid\n",
            R"j({"diagnostics":[{"column":12,"file":"@/syntax_error/config.toml","line":3,"message":"Error while parsing value: could not determine value type","severity":"error"}],"path":"@/syntax_error/config.toml","valid":false})j"},
        Expected{
            "unknown_key/config.toml",
            "warning: @/unknown_key/config.toml:1:1: unknown key frobnicate\nconfiguration invalid\n",
            R"j({"diagnostics":[{"column":1,"file":"@/unknown_key/config.toml","line":1,"message":"unknown key frobnicate","severity":"warning"}],"path":"@/unknown_key/config.toml","valid":false})j"},
        Expected{
            "out_of_range/config.toml",
            "warning: @/out_of_range/config.toml:2:8: overview.zoom = 5 out of range, clamped to 0.75\n"
            "configuration invalid\n",
            R"j({"diagnostics":[{"column":8,"file":"@/out_of_range/config.toml","line":2,"message":"overview.zoom = 5 out of range, clamped to 0.75","severity":"warning"}],"path":"@/out_of_range/config.toml","valid":false})j"},
        Expected{
            "missing_include/config.toml",
            "warning: @/missing_include/config.toml:1:18: include not found: @/missing_include/missing.toml "
            "(from @/missing_include/config.toml)\nconfiguration invalid\n",
            R"j({"diagnostics":[{"column":18,"file":"@/missing_include/config.toml","line":1,"message":"include not found: @/missing_include/missing.toml (from @/missing_include/config.toml)","severity":"warning"}],"path":"@/missing_include/config.toml","valid":false})j"},
        Expected{
            "bad_include_keys/config.toml",
            "error: @/bad_include_keys/config.toml:2:8: unknown key include.file\n"
            "error: @/bad_include_keys/config.toml:3:22: include.optional.files must be an array of strings\n"
            "error: @/bad_include_keys/config.toml:3:43: unknown key include.optional.also\n"
            "configuration invalid\n",
            R"j({"diagnostics":[{"column":8,"file":"@/bad_include_keys/config.toml","line":2,"message":"unknown key include.file","severity":"error"},{"column":22,"file":"@/bad_include_keys/config.toml","line":3,"message":"include.optional.files must be an array of strings","severity":"error"},{"column":43,"file":"@/bad_include_keys/config.toml","line":3,"message":"unknown key include.optional.also","severity":"error"}],"path":"@/bad_include_keys/config.toml","valid":false})j"},
        Expected{
            "directory.toml",
            "error: cannot inspect config file @/directory.toml: not a regular file\nconfiguration invalid\n",
            R"j({"diagnostics":[{"column":null,"file":null,"line":null,"message":"cannot inspect config file @/directory.toml: not a regular file","severity":"error"}],"path":"@/directory.toml","valid":false})j"},
        Expected{
            "no_such_file.toml", "error: config file not found: @/no_such_file.toml\nconfiguration invalid\n",
            R"j({"diagnostics":[{"column":null,"file":null,"line":null,"message":"config file not found: @/no_such_file.toml","severity":"error"}],"path":"@/no_such_file.toml","valid":false})j"}));

TEST(ValidateCli, AnIncludeCycleIsReportedOnce) {
    TempDir home;
    // The message names the resolved path, while the "path" member repeats the argument as given.
    // The two can differ, for example when the fixture directory is reached through a symbolic
    // link, so they are built separately.
    std::string cycle = fs::weakly_canonical(fixture("include_cycle/config.toml")).string();
    auto r = run({"config", "validate", "-j", "-c", fixture("include_cycle/config.toml")}, home);
    EXPECT_EQ(r.status, 1);
    // Comparing the whole line shows that there is exactly one diagnostic; a second report of the
    // cycle would add another entry to the array.
    EXPECT_EQ(
        r.out,
        R"({"diagnostics":[{"column":null,"file":null,"line":null,"message":"include cycle or duplicate skipped: )" +
            cycle + R"(","severity":"warning"}],"path":")" + fixture("include_cycle/config.toml") +
            R"(","valid":false})" + "\n");
    auto text = run({"config", "validate", "-c", fixture("include_cycle/config.toml")}, home);
    EXPECT_THAT(text.err,
                EndsWith("warning: include cycle or duplicate skipped: " + cycle + "\nconfiguration invalid\n"));
}

TEST(ValidateCli, AValidFileTree) {
    TempDir home;
    std::string file = fixture("valid/config.toml");
    auto text = run({"config", "validate", "-c", file}, home);
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out, "config: ok (" + file + ")\n");
    // A valid file leaves standard error empty, so the answer on standard output is all that a
    // script sees.
    EXPECT_EQ(text.err, "");
    // Here the flag comes after the file, while the tests above put it in front; both orders have
    // to work.
    auto json = run({"config", "validate", "-c", file, "--json"}, home);
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out, "{\"diagnostics\":[],\"path\":\"" + file + "\",\"valid\":true}\n");
}

// The example configuration the cheatsheet sends new users to.
TEST(ValidateCli, TheExampleConfigurationHasNoDiagnostic) {
    TempDir home;
    const std::string file = EXAMPLE_CONFIG;
    auto text = run({"config", "validate", "-c", file}, home);
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out, "config: ok (" + file + ")\n");
    // Would catch a mere warning in the example, for instance after an option it uses has been
    // renamed.
    EXPECT_EQ(text.err, "");
    auto json = run({"config", "validate", "--json", "-c", file}, home);
    EXPECT_EQ(json.status, 0);
    EXPECT_EQ(json.out, "{\"diagnostics\":[],\"path\":\"" + file + "\",\"valid\":true}\n");
}

// A missing file is an error only when it was asked for with -c, as in no_such_file above. Without
// -c the defaults apply, the status is 0, and the path reported is the one in the user's
// configuration directory, although nothing exists there.
TEST(ValidateCli, WithoutAnyFileTheDefaultsAreValid) {
    TempDir home;
    auto r = run({"config", "validate"}, home);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "config: ok (" + home.path() + "/config/brivelwc/config.toml)\n");
    EXPECT_THAT(r.err,
                HasSubstr("no config file found: " + home.path() + "/config/brivelwc/config.toml, using defaults"));
}

TEST(ValidateCli, TheDefaultFileIsFound) {
    TempDir home;
    // Written to the directory given as XDG_CONFIG_DIRS, with nothing in the user's own, so the
    // search has to go on to the system one. The unknown key makes the file show up in the output,
    // which proves that it was read.
    home.write("system/brivelwc/config.toml", "[frobnicate]\n");
    auto r = run({"config", "validate"}, home);
    EXPECT_EQ(r.status, 1);
    EXPECT_THAT(r.err, EndsWith("warning: " + home.path() +
                                "/system/brivelwc/config.toml:1:1: unknown key frobnicate\n"
                                "configuration invalid\n"));
}

TEST(ValidateCli, UnknownOptionsLoadNothing) {
    TempDir home;
    // An option without its value, a misspelt flag and a surplus argument. In each the last word
    // is the one at fault.
    for (auto args : std::vector<std::vector<std::string>>{{"-c"}, {"--jsonx"}, {"-c", "x", "extra"}}) {
        // The command goes in front, so args.back() still is the word that the message has to
        // name.
        args.insert(args.begin(), {"config", "validate"});
        auto r = run(args, home);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        // Compared whole: if "x" had been looked up as a file before "extra" was refused, a
        // message about it would appear here too.
        EXPECT_EQ(r.err, "error: unknown option '" + args.back() + "' for config validate\n");
    }
}

TEST(SchemaCli, SummaryAndJson) {
    TempDir home;
    auto summary = run({"config", "schema"}, home);
    EXPECT_EQ(summary.status, 0);
    EXPECT_THAT(summary.out, HasSubstr(" options in "));
    EXPECT_THAT(summary.out, HasSubstr("\n\nsection                 options\n"));
    EXPECT_EQ(summary.err, "");
    for (const char* flag : {"--json", "-j"}) {
        auto json = run({"config", "schema", flag}, home);
        EXPECT_EQ(json.status, 0);
        // Keeps the members in the order they were printed, which the next two checks need; a
        // parser that sorts keys would make them meaningless.
        auto document = halvoren::test::parseOrderedJson(json.out);
        EXPECT_EQ(document.begin().key(), "version");
        // The last member has to be the list of options, so that the short header values come
        // before the long part.
        EXPECT_EQ(document.back(), document["options"]);
        // The revision may be left out, but if it is given it must be a real one. The check with
        // contains comes first, so the lookup does not add the member to the document.
        EXPECT_FALSE(document.contains("revision") && document["revision"] == "unknown");
        std::string previous;
        for (const auto& option : document["options"]) {
            // Strictly less, so the paths are sorted and none occurs twice. The first is compared
            // with the empty string and so must not be empty.
            EXPECT_LT(previous, option["path"].get<std::string>());
            previous = option["path"];
        }
    }
}

TEST(ConfigCli, Dispatch) {
    TempDir home;
    struct Case {
        std::vector<std::string> args;
        int status;
        // Help that was asked for goes to standard output with status 0; usage shown because of a
        // mistake goes to standard error with status 1.
        bool helpOnStdout;
    };
    // The last two rows show that arguments count from the left: "x" is refused even though --help
    // follows, while --help after the accepted --json still prints the help.
    for (const auto& c : std::vector<Case>{{{"config"}, 1, false},
                                           {{"config", "--help"}, 0, true},
                                           {{"config", "-h"}, 0, true},
                                           {{"config", "frob"}, 1, false},
                                           {{"config", "schema", "--json", "x"}, 1, false},
                                           {{"config", "schema", "x", "--help"}, 1, false},
                                           {{"config", "schema", "--json", "--help"}, 0, true}}) {
        auto r = run(c.args, home);
        EXPECT_EQ(r.status, c.status) << c.args.back();
        EXPECT_THAT(c.helpOnStdout ? r.out : r.err, HasSubstr("Usage: brivelwc")) << c.args.back();
    }
    // The runs share one home, so a single check after the loop shows that none of these commands
    // left a directory in the cache.
    EXPECT_FALSE(fs::exists(home.path() + "/cache/brivel"));
}

} // namespace
