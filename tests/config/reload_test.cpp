// Loading, reloading and replacing the live configuration: what becomes
// live, what is kept after a failure, and how the generations move.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "config/config_store.hpp"
#include "config_test_support.hpp"
#include "keybinds/default_keybinds.hpp"
#include "process.hpp"

using namespace halvoren;
using halvoren::test::messages;
using halvoren::test::ScopedEnv;
using halvoren::test::TempDir;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
namespace fs = std::filesystem;

namespace {

// Drives loading, reloading and replacing through real files in a temporary directory, and after
// each step checks the process-wide store and the result that was handed back. A test writes a
// file, makes it live with start(), then changes the disk and calls reloadConfig or replaceConfig;
// the files must be written before the call, since that is when they are read. The store is shared
// by every test in the process, so the fixture resets it on both sides of each one. ReloadDefaults
// runs the same steps without a named file, with the search directories pointed into the temporary
// directory.
const char* kBroken = "[general]\nxwayland = false\n[appearance\n";

class Reload : public ::testing::Test {
protected:
    // The exact generation numbers below count from this reset; a commit left over from an earlier
    // test would shift them all.
    void SetUp() override { detail::resetConfigStoreForTesting(); }
    void TearDown() override { detail::resetConfigStoreForTesting(); }

    // Loads the file as an explicitly named path. Calling it again within a test counts as one
    // more commit, not as a fresh start.
    void start(const std::string& text) {
        dir.write("config.toml", text);
        loadConfig(dir.file("config.toml").c_str());
    }
    uint64_t generation() const { return configStore().generation; }
    uint64_t layoutGeneration() const { return configStore().layoutGeneration; }
    // Compares paths as written, without resolving anything. Included files are therefore asked
    // for in their weakly canonical form and the root in the form it was given.
    bool hasWatch(const std::string& path) const {
        const auto& paths = configWatchPaths();
        return std::find(paths.begin(), paths.end(), fs::path(path)) != paths.end();
    }

    TempDir dir{"brivel-reload"};
};

// With nothing committed before, there is no earlier configuration to compare against, so even an
// empty file reports every change and every effect. The root is set by hand here so that the very
// first commit is a reloadConfig whose result can be examined.
TEST_F(Reload, TheFirstCommitSetsEveryFlag) {
    dir.write("config.toml", "");
    ConfigStore& store = configStore();
    store.setRootPath(dir.file("config.toml"), true);
    ConfigReloadResult first = reloadConfig();
    EXPECT_TRUE(first.applied);
    EXPECT_EQ(first.change, ConfigChange::everything());
    EXPECT_EQ(first.effects, ConfigEffects::everything());
    EXPECT_EQ(generation(), 1u);
    EXPECT_EQ(layoutGeneration(), 1u);
}

// The generation counts commits, while layoutGeneration holds the generation of the last commit
// that affected layouts. Over the four commits here they run 1/1, 2/1, 3/1 and 4/4.
TEST_F(Reload, GenerationsMoveWithEveryCommit) {
    start("[general]\nxwayland = false\n");
    ASSERT_EQ(generation(), 1u);
    ASSERT_EQ(layoutGeneration(), 1u);

    // An unchanged file is committed again: nothing differs, the generation still grows.
    ConfigReloadResult same = reloadConfig();
    EXPECT_TRUE(same.applied);
    EXPECT_EQ(same.change.summary(), "");
    EXPECT_EQ(same.effects.summary(), "");
    EXPECT_EQ(generation(), 2u);
    EXPECT_EQ(layoutGeneration(), 1u);

    // A change that does not touch layouts leaves their generation.
    start("[general]\nxwayland = true\n");
    EXPECT_EQ(generation(), 3u);
    EXPECT_EQ(layoutGeneration(), 1u);

    // This text no longer sets xwayland, yet only appearance is reported as changed: the key falls
    // back to its default, which equals the value committed just before.
    dir.write("config.toml", "[appearance]\nborder_width = 4\n");
    ConfigReloadResult wider = reloadConfig();
    EXPECT_TRUE(wider.applied);
    EXPECT_EQ(wider.change.summary(), "appearance");
    EXPECT_TRUE(wider.effects.workspaceLayout);
    EXPECT_EQ(generation(), 4u);
    // It jumps from 1 to 4 because it takes over the current generation instead of counting up by
    // one.
    EXPECT_EQ(layoutGeneration(), 4u);
    EXPECT_EQ(config().appearance.border_width, 4);
}

// The root file is valid by itself and only its include is broken. One bad file fails the whole
// attempt, so the 9 from the root does not become live either.
TEST_F(Reload, AFailedReloadKeepsTheConfigurationButShowsWhy) {
    start("[appearance]\nborder_width = 6\n");
    const auto before = configStore().watchPaths;
    dir.write("config.toml", "include.files = [\"extra.toml\"]\n[appearance]\nborder_width = 9\n");
    dir.write("extra.toml", kBroken);
    ConfigReloadResult result = reloadConfig();
    EXPECT_FALSE(result.applied);
    EXPECT_EQ(result.change, ConfigChange{});
    EXPECT_EQ(result.effects, ConfigEffects{});
    EXPECT_EQ(config().appearance.border_width, 6);
    EXPECT_EQ(generation(), 1u);
    EXPECT_EQ(configRootPath(), fs::path(dir.file("config.toml")));
    ASSERT_FALSE(configDiagnostics().empty());
    EXPECT_EQ(configDiagnostics()[0].severity, ConfigDiagnostic::Error);
    // The diagnostic names the included file, not the root that pulled it in, and gives its
    // canonical path.
    EXPECT_EQ(fs::path(configDiagnostics()[0].file), fs::weakly_canonical(dir.file("extra.toml")));
    // The files of the failed attempt are the ones watched from now on.
    EXPECT_TRUE(hasWatch(fs::weakly_canonical(dir.file("extra.toml")).string()));
    EXPECT_THAT(halvoren::test::takeLog(), HasSubstr("config reload failed; keeping previous configuration"));
}

// Only errors block a commit. The 900 is clamped to 100 with a warning, and the warning stays
// readable next to the new configuration.
TEST_F(Reload, AWarningOnlyFileIsCommittedWithItsWarnings) {
    start("");
    dir.write("config.toml", "[appearance]\nborder_width = 900\n");
    EXPECT_TRUE(reloadConfig().applied);
    EXPECT_EQ(config().appearance.border_width, 100);
    EXPECT_THAT(messages(configDiagnostics()), ElementsAre(HasSubstr("out of range")));
}

// A file named explicitly has no fallback, so its absence is an error and the old values stay.
TEST_F(Reload, AnExplicitFileDeletedKeepsThePrevious) {
    start("[appearance]\nborder_width = 6\n");
    fs::remove(dir.file("config.toml"));
    EXPECT_FALSE(reloadConfig().applied);
    EXPECT_THAT(messages(configDiagnostics()), ElementsAre("config file not found: " + dir.file("config.toml")));
    EXPECT_EQ(config().appearance.border_width, 6);
    // This flag is for a search that found no file, not for a named file that has gone.
    EXPECT_FALSE(configFileMissing());
}

// The part before the syntax error is valid but none of it is used: the border is the default 2,
// not 6. At startup there is no previous configuration to keep, so the defaults are committed as
// generation 1.
TEST_F(Reload, StartingOnABrokenFileRunsOnTheDefaultsWithBuiltInBindings) {
    start(std::string("[appearance]\nborder_width = 6\n[colors]\nbackground = \"#ffffff\"\n") + kBroken);
    EXPECT_EQ(config().appearance.border_width, 2);
    EXPECT_EQ(config().keybinds, defaultKeybinds());
    EXPECT_EQ(generation(), 1u);
    ASSERT_EQ(configDiagnostics().size(), 1u);
    EXPECT_EQ(configDiagnostics()[0].severity, ConfigDiagnostic::Error);
}

TEST_F(Reload, AReplacementIsWatchedAndReloadedFromThenOn) {
    start("");
    dir.write("other/main.toml", "include.files = [\"inc.toml\"]\n[appearance]\nborder_width = 7\n");
    dir.write("other/inc.toml", "");
    std::string error;
    ConfigReloadResult result = replaceConfig(dir.file("other/main.toml"), error);
    EXPECT_TRUE(result.applied);
    EXPECT_EQ(error, "");
    EXPECT_EQ(config().appearance.border_width, 7);
    EXPECT_EQ(configRootPath(), fs::path(dir.file("other/main.toml")));
    EXPECT_TRUE(configStore().explicitPath);
    // With an explicit root there is no list of places to search, so later reloads cannot drift
    // back to a default location.
    EXPECT_THAT(configStore().candidates, IsEmpty());
    EXPECT_TRUE(hasWatch(dir.file("other/main.toml")));
    EXPECT_TRUE(hasWatch(fs::weakly_canonical(dir.file("other/inc.toml")).string()));
    // The watch list is replaced, not extended: edits to the old root no longer matter.
    EXPECT_FALSE(hasWatch(dir.file("config.toml")));
    EXPECT_EQ(generation(), 2u);

    dir.write("other/main.toml", "[appearance]\nborder_width = 8\n");
    EXPECT_TRUE(reloadConfig().applied);
    EXPECT_EQ(config().appearance.border_width, 8);

    // The replaced file is the root now: deleting it is a failed reload.
    fs::remove(dir.file("other/main.toml"));
    EXPECT_FALSE(reloadConfig().applied);
    EXPECT_THAT(messages(configDiagnostics()), ElementsAre("config file not found: " + dir.file("other/main.toml")));
    EXPECT_EQ(config().appearance.border_width, 8);
}

// Differs from a failed reload, which publishes its diagnostics and watches the files it tried. A
// failed replacement reports only through the error text and leaves the store as it was.
TEST_F(Reload, AFailedReplacementLeavesNoTrace) {
    // 300 is out of range and clamped to 100, which leaves one warning in the store, so there is
    // something that the failed replacement could have overwritten.
    start("[appearance]\nborder_width = 300\n");
    const auto diagnostics = configStore().diagnostics;
    const auto watchPaths = configStore().watchPaths;
    ASSERT_EQ(diagnostics.size(), 1u);

    dir.write("bad.toml", "[general]\nxwayland = false\nx = [1,\n");
    std::string error;
    ConfigReloadResult result = replaceConfig(dir.file("bad.toml"), error);
    EXPECT_FALSE(result.applied);
    EXPECT_THAT(error, ::testing::StartsWith(dir.file("bad.toml") + ":"));
    // Errors found while reading a file come as text that ends in a line break; the message for a
    // missing file below has none.
    EXPECT_TRUE(error.ends_with("\n"));
    EXPECT_EQ(configStore().diagnostics.size(), diagnostics.size());
    EXPECT_EQ(configDiagnostics()[0].message, diagnostics[0].message);
    EXPECT_EQ(configStore().watchPaths, watchPaths);
    EXPECT_EQ(configRootPath(), fs::path(dir.file("config.toml")));
    EXPECT_EQ(generation(), 1u);
    EXPECT_EQ(config().appearance.border_width, 100);

    // Emptied first, so that the exact comparison below sees nothing of the previous failure.
    error.clear();
    EXPECT_FALSE(replaceConfig(dir.file("missing.toml"), error).applied);
    EXPECT_EQ(error, "config file not found: " + dir.file("missing.toml"));
    EXPECT_EQ(configStore().watchPaths, watchPaths);
}

TEST_F(Reload, AnErrorAtAPositionIsWrittenWithIt) {
    start("");
    dir.write("bad.toml", "a = 1\nb = 2\nc = 3\n    = 4\n");
    std::string error;
    ASSERT_FALSE(replaceConfig(dir.file("bad.toml"), error).applied);
    EXPECT_THAT(error, ::testing::StartsWith(dir.file("bad.toml") + ":4:5: "));
}

// Lets the search for a default file run for real, but inside the temporary directory, so a
// configuration on the developer's machine cannot influence the result.
class ReloadDefaults : public Reload {
protected:
    void SetUp() override {
        Reload::SetUp();
        configHome.emplace("XDG_CONFIG_HOME", dir.file("home"));
        configDirs.emplace("XDG_CONFIG_DIRS", dir.file("etc"));
    }
    std::string userFile() const { return dir.file("home/brivelwc/config.toml"); }
    std::string systemFile() const { return dir.file("etc/brivelwc/config.toml"); }

    // Optional because they are filled in SetUp. As members they last until the fixture is
    // destroyed, so the variables hold for the whole test body.
    std::optional<ScopedEnv> configHome, configDirs;
};

TEST_F(ReloadDefaults, AFileCreatedLaterIsPickedUp) {
    loadConfig(nullptr);
    ASSERT_TRUE(configFileMissing());
    dir.write("home/brivelwc/config.toml", "[appearance]\nborder_width = 5\n");
    ConfigReloadResult result = reloadConfig();
    EXPECT_TRUE(result.applied);
    EXPECT_FALSE(configFileMissing());
    EXPECT_EQ(configRootPath(), fs::path(userFile()));
    EXPECT_EQ(config().appearance.border_width, 5);
}

// Each reload walks the candidates again, so a user file that appears later takes over from the
// system file already in use.
TEST_F(ReloadDefaults, TheUserFileWinsOnceItExists) {
    dir.write("etc/brivelwc/config.toml", "[appearance]\nborder_width = 3\n");
    loadConfig(nullptr);
    EXPECT_EQ(configRootPath(), fs::path(systemFile()));
    EXPECT_FALSE(configStore().explicitPath);

    dir.write("home/brivelwc/config.toml", "[appearance]\nborder_width = 5\n");
    EXPECT_TRUE(reloadConfig().applied);
    EXPECT_EQ(configRootPath(), fs::path(userFile()));
    EXPECT_EQ(config().appearance.border_width, 5);

    // Every file gone: the defaults become live.
    fs::remove(userFile());
    fs::remove(systemFile());
    ConfigReloadResult gone = reloadConfig();
    // Without an explicit path, having no file is a valid state: the reload succeeds with the
    // defaults, where a missing explicit file would fail it.
    EXPECT_TRUE(gone.applied);
    EXPECT_TRUE(configFileMissing());
    EXPECT_EQ(config().appearance.border_width, 2);
    EXPECT_EQ(config().keybinds, defaultKeybinds());
}

// The places to look are worked out once, at the load. A reload goes through that stored list and
// does not read the environment again.
TEST_F(ReloadDefaults, TheCandidatesOfTheStartAreKept) {
    loadConfig(nullptr);
    // A later environment does not move the configuration elsewhere.
    ScopedEnv elsewhere("XDG_CONFIG_HOME", dir.file("elsewhere"));
    dir.write("elsewhere/brivelwc/config.toml", "[appearance]\nborder_width = 9\n");
    reloadConfig();
    EXPECT_EQ(config().appearance.border_width, 2);
    // The root is the user's path even though no such file exists.
    EXPECT_EQ(configRootPath(), fs::path(userFile()));
}

} // namespace
