// The configuration watcher on a bare event loop over a temporary
// directory: which file-system changes call back, and when.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include <wayland-server-core.h>

#include "config/config_store.hpp"
#include "config/config_watcher.hpp"
#include "process.hpp"

using namespace halvoren;
using halvoren::test::TempDir;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

namespace {

// Long enough for a loaded machine; a test that passes never waits it out.
constexpr milliseconds kDeadline{10000};
// How long a test listens for a callback that must not come.
constexpr milliseconds kQuiet{1000};

// The callback just counts and stamps the time, so a test reads what happened from calls and
// lastCall after it has dispatched the loop itself. The count is never reset within a test: a
// second change is awaited with waitForCalls(2), not 1.
class Watcher : public ::testing::Test {
protected:
    void SetUp() override {
        loop = wl_event_loop_create();
        ASSERT_NE(loop, nullptr);
        watcher = std::make_unique<ConfigWatcher>(loop, [this] {
            ++calls;
            lastCall = Clock::now();
        });
        ASSERT_TRUE(watcher->active());
    }
    void TearDown() override {
        // The watcher was built on the loop, so it goes first; in the other order it would outlive
        // the loop it was given. The store is reset because a test may have loaded a configuration
        // into it, which the next test must not inherit.
        watcher.reset();
        wl_event_loop_destroy(loop);
        detail::resetConfigStoreForTesting();
    }

    // Dispatches until `count` callbacks came or the deadline passed.
    bool waitForCalls(int count) {
        // The 50 ms timeout on each dispatch brings control back on an idle loop, so the deadline
        // gets checked.
        const auto end = Clock::now() + kDeadline;
        while (calls < count && Clock::now() < end) wl_event_loop_dispatch(loop, 50);
        // More callbacks than asked for also pass here, which is why tests of an exact number
        // follow up with listen().
        return calls >= count;
    }
    // Dispatches for a while; returns the callbacks that came meanwhile.
    int listen(milliseconds period = kQuiet) {
        const int before = calls;
        const auto end = Clock::now() + period;
        while (Clock::now() < end) wl_event_loop_dispatch(loop, 50);
        return calls - before;
    }
    void watch(std::vector<fs::path> files) { watcher->watch(files); }

    // An editor's save: a temporary file renamed over the target.
    void saveByRename(const std::string& name, const std::string& text) {
        // Writing the new text beside the target keeps the rename inside one directory, where it
        // replaces the old file in a single step. The path then leads to a new file, not to the
        // old one with new contents.
        dir.write(name + ".swp", text);
        fs::rename(dir.file(name + ".swp"), dir.file(name));
    }
    // The temporary stream closes at the end of the statement, so the text is written out before
    // the caller dispatches.
    void append(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::app) << text; }

    TempDir dir{"brivel-watch"};
    wl_event_loop* loop = nullptr;
    std::unique_ptr<ConfigWatcher> watcher;
    int calls = 0;
    Clock::time_point lastCall;
};

TEST_F(Watcher, ASaveByRenameCallsBackOnceAfterTheDebounce) {
    dir.write("config.toml", "a = 1\n");
    watch({dir.file("config.toml")});
    // Taken before the save, so the measured span cannot come out shorter than the real wait
    // between change and callback.
    const auto saved = Clock::now();
    saveByRename("config.toml", "a = 2\n");
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_GE(lastCall - saved, milliseconds(ConfigWatcher::kDebounceMs));
    EXPECT_EQ(listen(), 0);
}

TEST_F(Watcher, ABurstOfChangesCallsBackOnce) {
    dir.write("config.toml", "");
    watch({dir.file("config.toml")});
    // Nothing dispatches between these changes, so they are pending together when waitForCalls()
    // first runs the loop.
    for (int i = 0; i < 5; ++i) append(dir.file("config.toml"), "# more\n");
    fs::permissions(dir.file("config.toml"), fs::perms::owner_read | fs::perms::owner_write);
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(listen(), 0);
}

TEST_F(Watcher, ASiblingFileIsIgnored) {
    dir.write("config.toml", "");
    watch({dir.file("config.toml")});
    dir.write("notes.txt", "x");
    saveByRename("other.toml", "y");
    EXPECT_EQ(listen(), 0);
    // The watch still works afterwards.
    append(dir.file("config.toml"), "#\n");
    EXPECT_TRUE(waitForCalls(1));
}

TEST_F(Watcher, AMissingDirectoryIsPickedUpOnceCreated) {
    const std::string file = dir.file("brivelwc/config.toml");
    watch({file});
    // The new directory is still empty: its appearance alone has to call back, before the file
    // exists.
    fs::create_directory(dir.file("brivelwc"));
    ASSERT_TRUE(waitForCalls(1));
    // The server renews the watch after every reload.
    watch({file});
    dir.write("brivelwc/config.toml", "");
    EXPECT_TRUE(waitForCalls(2));
}

TEST_F(Watcher, SeveralMissingLevelsAreFollowedDownward) {
    const std::string file = dir.file("a/b/config.toml");
    watch({file});
    fs::create_directories(dir.file("a/b"));
    ASSERT_TRUE(waitForCalls(1));
    watch({file});
    dir.write("a/b/config.toml", "");
    EXPECT_TRUE(waitForCalls(2));
}

TEST_F(Watcher, AnEditedSymlinkTargetIsSeen) {
    dir.write("real/target.toml", "");
    dir.write("real/other.toml", "");
    fs::create_directory(dir.file("conf"));
    // Link and target lie in different directories, so the append below changes nothing in conf.
    fs::create_symlink(dir.file("real/target.toml"), dir.file("conf/config.toml"));
    watch({dir.file("conf/config.toml")});

    append(dir.file("real/target.toml"), "#\n");
    ASSERT_TRUE(waitForCalls(1));

    // Pointing the link elsewhere is a change as well.
    fs::remove(dir.file("conf/config.toml"));
    // No watch() came after the first callback, so the earlier watch has to notice the new link
    // too.
    fs::create_symlink(dir.file("real/other.toml"), dir.file("conf/config.toml"));
    ASSERT_TRUE(waitForCalls(2));
}

TEST_F(Watcher, ARelativeSymlinkTargetIsSeen) {
    dir.write("conf/real.toml", "");
    // A relative link target counts from the link's own directory, here conf, not from the working
    // directory.
    fs::create_symlink("real.toml", dir.file("conf/config.toml"));
    watch({dir.file("conf/config.toml")});
    append(dir.file("conf/real.toml"), "#\n");
    EXPECT_TRUE(waitForCalls(1));
}

TEST_F(Watcher, ARepointedDirectoryLinkIsSeen) {
    dir.write("one/config.toml", "");
    dir.write("two/config.toml", "");
    fs::create_directory_symlink(dir.file("one"), dir.file("current"));
    watch({dir.file("current/config.toml")});

    append(dir.file("one/config.toml"), "#\n");
    ASSERT_TRUE(waitForCalls(1));

    // Renaming acts on the link itself. Neither one nor two changes, so the switch shows in the
    // directory that holds the link.
    fs::rename(dir.file("current"), dir.file("old"));
    fs::create_directory_symlink(dir.file("two"), dir.file("current"));
    EXPECT_TRUE(waitForCalls(2));
}

TEST_F(Watcher, ADeletedAndRecreatedFileIsSeen) {
    dir.write("config.toml", "");
    watch({dir.file("config.toml")});
    fs::remove(dir.file("config.toml"));
    ASSERT_TRUE(waitForCalls(1));
    watch({dir.file("config.toml")});
    dir.write("config.toml", "a = 1\n");
    EXPECT_TRUE(waitForCalls(2));
}

TEST_F(Watcher, ARemovedDirectoryIsSeen) {
    dir.write("conf/config.toml", "");
    watch({dir.file("conf/config.toml")});
    fs::remove_all(dir.file("conf"));
    EXPECT_TRUE(waitForCalls(1));
}

TEST_F(Watcher, AnIncludeIsWatchedLikeTheMainFile) {
    dir.write("config.toml", "include.files = [\"parts/extra.toml\"]\n");
    dir.write("parts/extra.toml", "");
    // The load has to come first, because the paths taken below depend on the includes it found.
    loadConfig(dir.file("config.toml").c_str());
    watch(configWatchPaths());

    append(dir.file("parts/extra.toml"), "# edited\n");
    ASSERT_TRUE(waitForCalls(1));
    saveByRename("parts/extra.toml", "[general]\nxwayland = false\n");
    ASSERT_TRUE(waitForCalls(2));
    EXPECT_EQ(listen(), 0);
}

TEST_F(Watcher, FilesNoLongerListedAreNotWatched) {
    dir.write("a/config.toml", "");
    dir.write("b/config.toml", "");
    watch({dir.file("a/config.toml"), dir.file("b/config.toml")});
    // A new list replaces the previous one instead of adding to it, so a/config.toml drops out.
    watch({dir.file("b/config.toml")});
    append(dir.file("a/config.toml"), "#\n");
    EXPECT_EQ(listen(), 0);
    // Shows that the silence above came from the shorter list and not from a dead watcher.
    append(dir.file("b/config.toml"), "#\n");
    EXPECT_TRUE(waitForCalls(1));
}

TEST_F(Watcher, TheWatchedNamesIncludeLinksAndMissingDirectories) {
    fs::create_directory(dir.file("real"));
    fs::create_directory_symlink(dir.file("real"), dir.file("link"));
    watch({dir.file("link/sub/config.toml")});
    const auto& names = watcher->watchedFiles();
    // The temporary directory may itself be reached through a link, so the resolved name is built
    // on its canonical path.
    const fs::path base = fs::weakly_canonical(dir.path());
    EXPECT_TRUE(names.contains(fs::path(dir.file("link/sub/config.toml"))));
    EXPECT_TRUE(names.contains(fs::path(dir.file("link"))));
    EXPECT_TRUE(names.contains(fs::path(dir.file("link/sub"))));
    // With link followed to real, the same missing file has a second name, listed beside the one
    // as written.
    EXPECT_TRUE(names.contains(base / "real/sub/config.toml"));
}

} // namespace
