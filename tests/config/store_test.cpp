/*
 * Checks how the configuration file is located and what the store keeps about a load. The lookup
 * tests set environment variables, compare the ordered list of candidates and then let the
 * selection pick from real files in a temporary directory. The store tests work on one store
 * shared by the whole process, either through its own methods or through loadConfig, and read the
 * results back through the free functions. Because that store outlives a test, the Store fixture
 * resets it before and after each one.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "config/config_lookup.hpp"
#include "config/config_store.hpp"
#include "config/diagnostics.hpp"
#include "config_test_support.hpp"
#include "keybinds/default_keybinds.hpp"
#include "process.hpp"

using namespace halvoren;
using halvoren::test::messages;
using halvoren::test::ScopedEnv;
using halvoren::test::TempDir;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

namespace {

// Compares spelling: two fs::path values are equal even if one has a doubled slash, their strings
// are not.
std::vector<std::string> strings(const std::vector<fs::path>& paths) {
    std::vector<std::string> out;
    for (const auto& p : paths) out.push_back(p.string());
    return out;
}

// An empty optional means that the variable is not set, which is a different case from one set to
// "".
struct LookupCase {
    std::optional<std::string> product, configHome, home, configDirs;
    // Highest priority first. It must not be empty, since the test takes its front as the user's
    // own file.
    std::vector<std::string> candidates;
};

class Lookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(Lookup, Candidates) {
    const auto& c = GetParam();
    // Each of these needs a name, because an unnamed temporary would be destroyed before the
    // lookup runs.
    ScopedEnv product("BRIVEL_PRODUCT", c.product);
    ScopedEnv configHome("XDG_CONFIG_HOME", c.configHome);
    ScopedEnv home("HOME", c.home);
    ScopedEnv dirs("XDG_CONFIG_DIRS", c.configDirs);
    EXPECT_EQ(strings(defaultConfigCandidates()), c.candidates);
    EXPECT_EQ(userConfigPath().string(), c.candidates.front());
}

const std::string kData = "/usr/local/share/brivelwc/config.toml";

// XDG_CONFIG_HOME beats HOME, and an empty variable counts as unset. Without either, the path is
// relative to the working directory. In "::/a::/b:" the empty parts are skipped, leaving /a and /b
// in place of /etc/xdg, while "rel" is kept as it is. Only the exact product name brivel-go
// changes the directory; brivel-gox, Brivel-Go and "" get the usual one.
INSTANTIATE_TEST_SUITE_P(
    Environments, Lookup,
    ::testing::ValuesIn(std::vector<LookupCase>{
        LookupCase{{}, "/xdg", "/home/u", {}, {"/xdg/brivelwc/config.toml", "/etc/xdg/brivelwc/config.toml", kData}},
        LookupCase{{}, "/xdg/", "/home/u", {}, {"/xdg/brivelwc/config.toml", "/etc/xdg/brivelwc/config.toml", kData}},
        LookupCase{
            {}, "", "/home/u", "", {"/home/u/.config/brivelwc/config.toml", "/etc/xdg/brivelwc/config.toml", kData}},
        LookupCase{{}, {}, {}, {}, {".config/brivelwc/config.toml", "/etc/xdg/brivelwc/config.toml", kData}},
        LookupCase{{}, {}, "", {}, {".config/brivelwc/config.toml", "/etc/xdg/brivelwc/config.toml", kData}},
        LookupCase{{},
                   {},
                   "/h",
                   "::/a::/b:",
                   {"/h/.config/brivelwc/config.toml", "/a/brivelwc/config.toml", "/b/brivelwc/config.toml", kData}},
        LookupCase{{}, {}, "/h", "rel", {"/h/.config/brivelwc/config.toml", "rel/brivelwc/config.toml", kData}},
        LookupCase{"brivel-go",
                   {},
                   "/h",
                   {},
                   {"/h/.config/brivelwc-go/config.toml", "/etc/xdg/brivelwc-go/config.toml",
                    "/usr/local/share/brivelwc-go/config.toml"}},
        LookupCase{
            "brivel-gox", {}, "/h", {}, {"/h/.config/brivelwc/config.toml", "/etc/xdg/brivelwc/config.toml", kData}},
        LookupCase{
            "Brivel-Go", {}, "/h", {}, {"/h/.config/brivelwc/config.toml", "/etc/xdg/brivelwc/config.toml", kData}},
        LookupCase{"", {}, "/h", {}, {"/h/.config/brivelwc/config.toml", "/etc/xdg/brivelwc/config.toml", kData}}}));

TEST(Lookup, SelectionTakesTheFirstThingThatIsThere) {
    TempDir dir;
    std::vector<fs::path> candidates{dir.file("user/config.toml"), dir.file("sys/config.toml"),
                                     dir.file("data/config.toml")};
    // With no file present the first candidate is still returned, with exists false, so the caller
    // has a path to work with.
    auto none = selectDefaultConfig(candidates);
    EXPECT_EQ(none.path, candidates[0]);
    EXPECT_FALSE(none.exists);
    EXPECT_EQ(none.candidates, candidates);

    // Only the last candidate exists now, so the two before it must be passed over.
    dir.write("data/config.toml", "");
    auto data = selectDefaultConfig(candidates);
    EXPECT_EQ(data.path, candidates[2]);
    EXPECT_TRUE(data.exists);

    fs::create_directories(candidates[0]); // a directory counts: reading it reports why it is unusable
    EXPECT_EQ(selectDefaultConfig(candidates).path, candidates[0]);

    // A file in place of a directory along the way is ENOTDIR: skipped.
    dir.write("file", "");
    auto notDir = selectDefaultConfig({dir.file("file/config.toml"), candidates[2]});
    EXPECT_EQ(notDir.path, candidates[2]);
}

struct HomeCase {
    std::optional<std::string> product;
    std::vector<std::string> present; // below the temporary HOME
    // Also filled in when nothing exists; it is then the user's file, the first candidate.
    std::string selected;             // below it too
    bool exists;
};

class LookupInHome : public ::testing::TestWithParam<HomeCase> {};

TEST_P(LookupInHome, SelectsTheFirstExistingCandidate) {
    const auto& c = GetParam();
    TempDir home;
    ScopedEnv homeVar("HOME", home.path());
    ScopedEnv configHome("XDG_CONFIG_HOME", std::nullopt);
    // Two directories, so the cases can show that etc, listed first, wins over opt.
    ScopedEnv dirs("XDG_CONFIG_DIRS", home.path() + "/etc:" + home.path() + "/opt");
    ScopedEnv product("BRIVEL_PRODUCT", c.product);
    for (const auto& file : c.present) home.write(file, "");
    auto selection = selectDefaultConfig(defaultConfigCandidates());
    EXPECT_EQ(selection.path, fs::path(home.path()) / c.selected);
    EXPECT_EQ(selection.exists, c.exists);
    // The user's file, the two from XDG_CONFIG_DIRS and the one below /usr/local/share, listed
    // whether they exist or not.
    EXPECT_EQ(selection.candidates.size(), 4u);
}

// The order in which the files are created does not matter: opt is written before etc, and etc is
// selected. With brivel-go the plain brivelwc directories are not consulted, so the last case
// finds nothing. A case with exists false also needs the candidate below /usr/local/share to be
// absent on the machine.
INSTANTIATE_TEST_SUITE_P(
    Trees, LookupInHome,
    ::testing::ValuesIn(std::vector<HomeCase>{
        HomeCase{{}, {}, ".config/brivelwc/config.toml", false},
        HomeCase{{}, {"opt/brivelwc/config.toml"}, "opt/brivelwc/config.toml", true},
        HomeCase{{}, {"opt/brivelwc/config.toml", "etc/brivelwc/config.toml"}, "etc/brivelwc/config.toml", true},
        HomeCase{
            {}, {"etc/brivelwc/config.toml", ".config/brivelwc/config.toml"}, ".config/brivelwc/config.toml", true},
        HomeCase{"brivel-go",
                 {".config/brivelwc/config.toml", "etc/brivelwc-go/config.toml"},
                 "etc/brivelwc-go/config.toml",
                 true},
        HomeCase{"brivel-go", {".config/brivelwc/config.toml"}, ".config/brivelwc-go/config.toml", false}}));

// The user's path is worked out afresh and also becomes the only candidate, so the result does not
// come back with an empty list.
TEST(Lookup, AnEmptyListSelectsTheUserFile) {
    ScopedEnv configHome("XDG_CONFIG_HOME", "/nowhere-brivel");
    auto selection = selectDefaultConfig({});
    EXPECT_EQ(selection.path, fs::path("/nowhere-brivel/brivelwc/config.toml"));
    EXPECT_FALSE(selection.exists);
    EXPECT_EQ(selection.candidates, std::vector<fs::path>{selection.path});
}

class Store : public ::testing::Test {
protected:
    // Resetting first drops what other tests in the process left behind; the reset in TearDown
    // keeps this test's state from those that follow.
    void SetUp() override { detail::resetConfigStoreForTesting(); }
    void TearDown() override { detail::resetConfigStoreForTesting(); }
};

ConfigDiagnostic diag(std::string file, uint32_t line, uint32_t column, std::string message) {
    ConfigDiagnostic d;
    d.file = std::move(file);
    d.line = line;
    d.column = column;
    d.message = std::move(message);
    return d;
}

// The empty file name sorts first, then a, ab and b. Within a the order is 1:2, 1:5, 1:5, 2:1, and
// the two entries at 1:5 keep the order in which they were added.
TEST_F(Store, DiagnosticsSortByFileLineAndColumnStably) {
    auto& store = configStore();
    for (auto d : {diag("b", 1, 1, "b1"), diag("a", 2, 1, "a2"), diag("", 0, 0, "none"), diag("a", 1, 5, "a15"),
                   diag("a", 1, 5, "a15 again"), diag("ab", 0, 0, "ab"), diag("a", 1, 2, "a12")})
        store.addDiagnostic(d);
    store.sortDiagnostics();
    EXPECT_THAT(messages(store.diagnostics), ElementsAreArray({"none", "a12", "a15", "a15 again", "a2", "ab", "b1"}));
}

// The added /a//config.toml equals /a/config.toml as a path and is dropped. Paths that are kept
// retain their spelling, so /b//config.toml still has its double slash.
TEST_F(Store, WatchPathsHoldNoDuplicates) {
    auto& store = configStore();
    store.beginLoad({"/a/config.toml", "/b//config.toml"});
    store.addWatchPath("/a//config.toml");
    store.addWatchPath("/c.toml");
    EXPECT_THAT(strings(store.watchPaths), ElementsAreArray({"/a/config.toml", "/b//config.toml", "/c.toml"}));
}

TEST_F(Store, EmitDiagRecordsWhatItIsGiven) {
    toml::source_region withPath;
    withPath.begin = {3, 4};
    withPath.path = std::make_shared<const std::string>("/x.toml");
    // Its path pointer stays null, which must give an empty file name and not a crash.
    toml::source_region withoutPath;
    withoutPath.begin = {5, 6};
    warnAt(withPath, "w {}", 1);
    errorAt(withoutPath, "e {}", "two");
    warnNoSrc("n");
    // Each call both logs and records. The log puts file, line and column before the message only
    // if there is a path; otherwise the message directly follows the bracket.
    std::string log = halvoren::test::takeLog();
    EXPECT_NE(log.find("/x.toml:3:4: w 1\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] e two\n"), std::string::npos) << log;
    const auto& d = configDiagnostics();
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].file, "/x.toml");
    EXPECT_EQ(d[0].line, 3u);
    EXPECT_EQ(d[0].message, "w 1");
    EXPECT_EQ(d[1].severity, ConfigDiagnostic::Error);
    EXPECT_EQ(d[1].file, "");
    // The position is recorded even when the file is not known, although the log leaves it out.
    EXPECT_EQ(d[1].column, 6u);
    EXPECT_EQ(d[2].line, 0u);
    EXPECT_EQ(d[2].column, 0u);
}

TEST_F(Store, StartingWithoutAnyFileRunsOnTheDefaults) {
    TempDir home;
    ScopedEnv configHome("XDG_CONFIG_HOME", home.path());
    // Replaces the system directories with one that does not exist, which makes three candidates:
    // user, none and data.
    ScopedEnv dirs("XDG_CONFIG_DIRS", home.path() + "/none");
    loadConfig(nullptr);
    const auto& store = configStore();
    EXPECT_THAT(configDiagnostics(), IsEmpty());
    // A missing file is flagged but gives no diagnostic, because no particular file was asked for.
    EXPECT_TRUE(configFileMissing());
    EXPECT_FALSE(store.explicitPath);
    EXPECT_EQ(configRootPath(), fs::path(home.path()) / "brivelwc/config.toml");
    EXPECT_EQ(store.candidates.size(), 3u);
    // All candidates are watched although none exists, so a file created later in one of these
    // places can be noticed.
    EXPECT_EQ(configWatchPaths(), store.candidates);
    EXPECT_EQ(store.generation, 1u);
    EXPECT_EQ(store.layoutGeneration, 1u);
    EXPECT_EQ(config().keybinds, defaultKeybinds());
    // Keeps the comparison above from passing with two empty lists.
    EXPECT_FALSE(config().keybinds.empty());
}

// The default bindings arrive with a load, even one that finds no file; a store just reset has
// none.
TEST_F(Store, BeforeTheFirstLoadThereAreNoBindings) {
    EXPECT_THAT(config().keybinds, IsEmpty());
    EXPECT_EQ(configStore().generation, 0u);
}

// Naming a file turns its absence into an error, and no lookup takes place, so the candidates stay
// empty.
TEST_F(Store, AnExplicitFileThatIsMissingIsAnError) {
    TempDir dir;
    loadConfig(dir.file("nope.toml").c_str());
    EXPECT_THAT(messages(configDiagnostics()), ElementsAre("config file not found: " + dir.file("nope.toml")));
    EXPECT_EQ(configDiagnostics()[0].severity, ConfigDiagnostic::Error);
    EXPECT_TRUE(configFileMissing());
    EXPECT_TRUE(configStore().explicitPath);
    EXPECT_THAT(configStore().candidates, IsEmpty());
}

TEST_F(Store, ADirectoryIsNotAConfigFile) {
    TempDir dir;
    loadConfig(dir.path().c_str());
    EXPECT_THAT(messages(configDiagnostics()),
                ElementsAre("cannot inspect config file " + dir.path() + ": not a regular file"));
    // The path exists, so this is a different failure from a missing file.
    EXPECT_FALSE(configFileMissing());
}

TEST_F(Store, TheFilesReadAreWatched) {
    TempDir dir;
    dir.write("config.toml", "include.files = [\"a.toml\"]\ninclude.optional.files = [\"b.toml\"]\n");
    dir.write("a.toml", "");
    loadConfig(dir.file("config.toml").c_str());
    EXPECT_THAT(configDiagnostics(), IsEmpty());
    // The main file is listed as given, the included ones in canonical form. The optional b.toml
    // does not exist but is watched all the same, and weakly_canonical is used because it accepts
    // such a path.
    EXPECT_THAT(strings(configWatchPaths()),
                ElementsAre(dir.file("config.toml"), fs::weakly_canonical(dir.file("a.toml")).string(),
                            fs::weakly_canonical(dir.file("b.toml")).string()));
    EXPECT_FALSE(configHasMissingIncludes());
    dir.write("config.toml", "include.files = [\"gone.toml\"]\n");
    loadConfig(dir.file("config.toml").c_str());
    // A missing file counts here only if it is required: b.toml above did not set the flag,
    // gone.toml does.
    EXPECT_TRUE(configHasMissingIncludes());
    EXPECT_EQ(configStore().generation, 2u);
}

} // namespace
