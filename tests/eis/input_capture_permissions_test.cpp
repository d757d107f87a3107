// The remembered input-capture grants: the file's strict format, its
// permissions, the lock shared with other processes, and saves that leave
// the old or the new grants behind whenever the writer dies.

#include <csignal>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "eis/input_capture_permissions.hpp"
#include "process.hpp"

namespace halvoren {
namespace {

namespace fs = std::filesystem;

// Runs the grant store against real files in a temporary directory, from issuing a grant through
// restoring and revoking it to the bytes left on disk. Grants of persist mode 2 go to the file,
// those of mode 1 stay in memory bound to a peer, and mode 0 is not stored. Results are checked
// through the store, through a second store on the same path and as raw text. Forked children play
// the other process that holds the lock or dies amid a save.
const std::string kId(32, 'a');
const std::string kToken(64, 'b');

class Permissions : public ::testing::Test {
protected:
    fs::path file() const { return fs::path(dir.path()) / "state" / "brivel" / "input-capture-permissions.json"; }

    // The explicit chmod makes the mode exact whatever the umask; without 0600 the store would
    // refuse the file for its mode and hide the fault a test is after.
    void writeFile(const std::string& text, mode_t mode = 0600) const {
        fs::create_directories(file().parent_path());
        std::ofstream(file(), std::ios::trunc) << text;
        chmod(file().c_str(), mode);
    }

    static std::string grant(const std::string& id, const std::string& token, const std::string& application = "app",
                             unsigned capabilities = 3) {
        // nlohmann::json keeps object members sorted by name and dump() adds no spaces, so the
        // text can be compared byte for byte with what the store writes.
        return nlohmann::json{
            {"application", application}, {"capabilities", capabilities}, {"id", id}, {"token", token}}
            .dump();
    }

    // An empty argument gives the file as it stands once its last persistent grant has gone.
    static std::string document(const std::string& grants) { return "{\"grants\":[" + grants + "],\"version\":1}\n"; }

    test::TempDir dir{"brivel-permissions"};
};

TEST_F(Permissions, DefaultPathFollowsStateHomeThenHome) {
    const char* savedState = getenv("XDG_STATE_HOME");
    const char* savedHome = getenv("HOME");
    // setenv may invalidate what getenv returned, so the values are copied first; afterwards the
    // pointers serve just to tell a variable that was unset from one that was empty.
    const std::string state = savedState ? savedState : "";
    const std::string home = savedHome ? savedHome : "";
    setenv("XDG_STATE_HOME", "/s", 1);
    setenv("HOME", "/h", 1);
    EXPECT_EQ(InputCapturePermissions::defaultPath(), "/s/brivel/input-capture-permissions.json");
    // An empty XDG_STATE_HOME counts as unset, so the path falls back to HOME.
    setenv("XDG_STATE_HOME", "", 1);
    EXPECT_EQ(InputCapturePermissions::defaultPath(), "/h/.local/state/brivel/input-capture-permissions.json");
    unsetenv("HOME");
    unsetenv("XDG_STATE_HOME");
    EXPECT_TRUE(InputCapturePermissions::defaultPath().empty());
    savedState ? setenv("XDG_STATE_HOME", state.c_str(), 1) : unsetenv("XDG_STATE_HOME");
    savedHome ? setenv("HOME", home.c_str(), 1) : unsetenv("HOME");
}

TEST_F(Permissions, PersistentGrantCreatesAPrivateByteExactFile) {
    InputCapturePermissions store(file());
    // The arguments are application, capabilities, persist mode and peer. The quotes in the name
    // make the file comparison below cover JSON escaping too.
    const auto granted = store.issue("Remote \"desk\"", 3, 2, 7);
    ASSERT_TRUE(granted);
    EXPECT_EQ(granted->id.size(), 32u);
    EXPECT_EQ(granted->token.size(), 64u);
    EXPECT_EQ(granted->persistMode, 2u);

    struct stat st{};
    ASSERT_EQ(stat(file().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(file().parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((file().parent_path() / ".input-capture-permissions.lock").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Neither the peer nor the persist mode is written: a grant read back from the file is listed
    // as mode 2 because it is there.
    EXPECT_EQ(test::readFile(file().string()), document(grant(granted->id, granted->token, "Remote \"desk\"", 3)));

    // Another process of the user sees it; the token never leaves the store.
    InputCapturePermissions other(file());
    const auto listed = other.list();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, granted->id);
    EXPECT_EQ(listed[0].application, "Remote \"desk\"");
    EXPECT_EQ(listed[0].capabilities, 3u);
    EXPECT_EQ(listed[0].persistMode, 2u);
}

TEST_F(Permissions, InvalidFilesGrantNothing) {
    const std::string good = grant(kId, kToken);
    struct Case {
        const char* what;
        std::string text;
    };
    std::string many;
    // The ids and tokens are all different and well formed, so the count of 129 is the one reason
    // left to refuse the file.
    for (int i = 0; i < 129; ++i) {
        char id[33], token[65];
        snprintf(id, sizeof id, "%032x", i);
        snprintf(token, sizeof token, "%064x", i);
        many += std::string(i ? "," : "") + grant(id, token);
    }
    // A single bad record condemns the whole file: in the last row the good grant before it is not
    // kept either. The "fifth member" row cuts the closing brace off a valid grant to splice
    // another member in.
    const Case cases[] = {
        {"empty", ""},
        {"third member", "{\"extra\":1,\"grants\":[" + good + "],\"version\":1}"},
        {"version 2", "{\"grants\":[" + good + "],\"version\":2}"},
        {"version 1.0", "{\"grants\":[" + good + "],\"version\":1.0}"},
        {"129 grants", document(many)},
        {"upper-case digit", document(grant(std::string(31, 'a') + "A", kToken))},
        {"31-digit id", document(grant(std::string(31, 'a'), kToken))},
        {"capabilities 0", document(grant(kId, kToken, "app", 0))},
        {"capabilities 4", document(grant(kId, kToken, "app", 4))},
        {"257-byte application", document(grant(kId, kToken, std::string(257, 'x')))},
        {"fifth member", document(good.substr(0, good.size() - 1) + ",\"z\":1}")},
        {"same id twice", document(good + "," + grant(kId, std::string(64, 'c')))},
        {"same token twice", document(good + "," + grant(std::string(32, 'd'), kToken))},
        {"trailing text", document(good) + "x"},
        {"comment", "/* */" + document(good)},
        {"one good then one bad", document(good + "," + grant(std::string(32, 'e'), "short"))},
    };
    for (const Case& c : cases) {
        writeFile(c.text);
        InputCapturePermissions store(file());
        EXPECT_TRUE(store.records().empty()) << c.what;
        EXPECT_FALSE(store.load()) << c.what;
        EXPECT_FALSE(store.restore(kToken, "app", 1, 2, 1)) << c.what;
        EXPECT_TRUE(store.list().empty()) << c.what;
    }
    writeFile(document(good));
    // Without this check the empty results above would prove little. No load() comes first, so the
    // store reads the file by itself.
    EXPECT_EQ(InputCapturePermissions(file()).records().size(), 1u) << "the valid file itself";
}

TEST_F(Permissions, UnsafeFilesGrantNothing) {
    writeFile(document(grant(kId, kToken)), 0640);
    EXPECT_FALSE(InputCapturePermissions(file()).load()) << "group-readable";

    writeFile(document(grant(kId, kToken)));
    // The link's target keeps its valid text and its 0600 mode, which leaves the link itself as
    // the reason for the refusal.
    const fs::path real = file().string() + ".real";
    fs::rename(file(), real);
    fs::create_symlink(real, file());
    EXPECT_FALSE(InputCapturePermissions(file()).load()) << "symbolic link";
    // Removes the link, not its target; otherwise the next write would go through it and the load
    // would fail for the link instead of the size.
    fs::remove(file());

    // JSON allows trailing spaces, so the text stays valid and the size alone is at fault.
    writeFile(document(grant(kId, kToken, std::string(200, 'x'))) + std::string(262144, ' '));
    EXPECT_FALSE(InputCapturePermissions(file()).load()) << "larger than 256 KiB";
}

TEST_F(Permissions, RestoreTokensAreGoodForOneRestore) {
    InputCapturePermissions store(file());
    const auto granted = store.issue("app", 1, 2, 5);
    ASSERT_TRUE(granted);

    // Capabilities are bits: 3 asks for 1 and 2 where the grant holds 1. A refused restore does
    // not use up the token, which still works below.
    EXPECT_FALSE(store.restore(granted->token, "app", 3, 2, 5)) << "more than the grant allows";
    EXPECT_FALSE(store.restore(granted->token, "other", 1, 2, 5)) << "another application";

    // Peer 9 restores what peer 5 was issued: a persistent grant is not tied to a peer. The id
    // stays and the token is replaced.
    const auto again = store.restore(granted->token, "app", 1, 2, 9);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->id, granted->id);
    EXPECT_NE(again->token, granted->token);
    EXPECT_FALSE(store.restore(granted->token, "app", 1, 2, 9)) << "the old token is used up";

    // Down to while-running: out of the file, bound to the restoring peer.
    const auto running = store.restore(again->token, "app", 1, 1, 9);
    ASSERT_TRUE(running);
    EXPECT_EQ(test::readFile(file().string()), document(""));
    EXPECT_FALSE(store.restore(running->token, "app", 1, 2, 9)) << "never moves up";
    EXPECT_FALSE(store.restore(running->token, "app", 1, 1, 10)) << "another peer";

    // Restoring with mode 0 uses the grant one last time: it succeeds, but no new token is given
    // and the record is dropped.
    const auto once = store.restore(running->token, "app", 1, 0, 9);
    ASSERT_TRUE(once);
    EXPECT_TRUE(once->token.empty());
    EXPECT_TRUE(store.list().empty());
}

TEST_F(Permissions, RequestsOutsideTheLimitsAreRefused) {
    InputCapturePermissions store(file());
    EXPECT_FALSE(store.issue("app", 1, 0, 1)) << "once is not stored";
    EXPECT_FALSE(store.issue("app", 0, 1, 1));
    EXPECT_FALSE(store.issue("app", 4, 1, 1));
    EXPECT_FALSE(store.issue("app", 1, 3, 1));
    EXPECT_FALSE(store.issue("app", 1, 1, 0));
    EXPECT_FALSE(store.issue(std::string(257, 'x'), 1, 1, 1));
    EXPECT_FALSE(store.issue("bad \xff utf-8", 1, 2, 1));
    // The request with bad UTF-8 asked for mode 2, the one that is written to disk, so a missing
    // file shows that nothing was saved for it.
    EXPECT_FALSE(fs::exists(file()));
    // The limit of 128 holds for records in memory as well as for the file, and equal application
    // names still make separate records.
    for (int i = 0; i < 128; ++i) ASSERT_TRUE(store.issue("app", 2, 1, 1)) << i;
    EXPECT_FALSE(store.issue("app", 2, 1, 1)) << "129th record";
    store.expirePeer(1);
    EXPECT_TRUE(store.list().empty());
}

TEST_F(Permissions, RevokeTakesAnIdOrAll) {
    InputCapturePermissions store(file());
    const auto persistent = store.issue("a", 1, 2, 1);
    const auto running = store.issue("b", 2, 1, 1);
    ASSERT_TRUE(persistent && running);
    // An argument must be exactly "all" or 32 lower-case hex digits; anything malformed is
    // refused, whereas a well-formed id that matches nothing succeeds.
    EXPECT_FALSE(store.revoke("ALL"));
    EXPECT_FALSE(store.revoke(std::string(33, 'a')));
    EXPECT_FALSE(store.revoke(std::string(32, 'A')));
    EXPECT_TRUE(store.revoke(std::string(32, '0'))) << "unknown ids count as revoked";
    EXPECT_EQ(store.list().size(), 2u);
    EXPECT_TRUE(store.revoke(persistent->id));
    // The file is empty now, yet the while-running grant is still listed from memory.
    EXPECT_EQ(test::readFile(file().string()), document(""));
    ASSERT_EQ(store.list().size(), 1u);
    EXPECT_TRUE(store.revoke("all"));
    EXPECT_TRUE(store.list().empty());

    // "all" also replaces a file that does not load.
    writeFile("garbage");
    EXPECT_TRUE(store.revoke("all"));
    EXPECT_EQ(test::readFile(file().string()), document(""));
}

TEST_F(Permissions, AnotherProcessHoldingTheLockMakesFileWorkFailAtOnce) {
    InputCapturePermissions store(file());
    // One grant of each kind: changing the first needs the file and so the lock, changing the
    // second does not.
    const auto persistent = store.issue("a", 1, 2, 1);
    const auto running = store.issue("b", 1, 1, 1);
    ASSERT_TRUE(persistent && running);

    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        // flock belongs to the open file description, so the child opens the lock file itself. No
        // O_CREAT is needed, as the persistent issue above has already made the file.
        const int fd = open((file().parent_path() / ".input-capture-permissions.lock").c_str(), O_RDWR);
        if (fd < 0 || flock(fd, LOCK_EX) != 0) _exit(1);
        pause();
        // _exit keeps the forked child from running the fixture's teardown and the rest of the
        // tests.
        _exit(0);
    }
    // The child holds the lock once a non-blocking attempt of ours fails.
    const int probe = open((file().parent_path() / ".input-capture-permissions.lock").c_str(), O_RDWR);
    // A successful attempt is undone at once so that the child can get the lock. The wait is
    // bounded at 2000 tries of 5 ms, about 10 seconds.
    for (int i = 0; i < 2000 && flock(probe, LOCK_EX | LOCK_NB) == 0; ++i) {
        flock(probe, LOCK_UN);
        usleep(5000);
    }
    close(probe);

    EXPECT_FALSE(store.issue("c", 1, 2, 1));
    EXPECT_FALSE(store.restore(persistent->token, "a", 1, 2, 1));
    EXPECT_FALSE(store.revoke(persistent->id));
    EXPECT_FALSE(store.revoke("all"));
    // Still both: the refused "all" did not drop even the while-running grant, and "c" was not
    // added.
    EXPECT_EQ(store.list().size(), 2u) << "the records in memory";
    EXPECT_TRUE(store.restore(running->token, "b", 1, 1, 1));
    EXPECT_TRUE(store.revoke(running->id));

    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
}

TEST_F(Permissions, NoLocationKeepsWhileRunningGrantsInMemory) {
    InputCapturePermissions store({});
    EXPECT_FALSE(store.issue("a", 1, 2, 1));
    EXPECT_TRUE(store.issue("a", 1, 1, 1));
    EXPECT_EQ(store.list().size(), 1u);
    // A relative path is treated like no path: persistent grants are refused.
    InputCapturePermissions relative("relative/input-capture-permissions.json");
    EXPECT_FALSE(relative.issue("a", 1, 2, 1));
}

// The writer dies before each step of a save: the file holds the old grants
// or the new ones, never anything else, and never loses its private mode.
TEST_F(Permissions, KilledSavesLeaveTheOldOrTheNewGrants) {
    using detail::SaveStep;
    const SaveStep steps[] = {SaveStep::CreateTemporary, SaveStep::Write, SaveStep::Sync, SaveStep::Rename,
                              SaveStep::SyncDirectory};
    // Static so that the hook's lambda can read it without a capture; the forked writer inherits
    // the value set before the fork.
    static SaveStep killAt;
    for (const SaveStep at : steps) {
        fs::remove_all(file().parent_path());
        std::string before;
        {
            InputCapturePermissions store(file());
            ASSERT_TRUE(store.issue("old", 1, 2, 1));
            before = test::readFile(file().string());
        }
        killAt = at;
        const pid_t writer = fork();
        ASSERT_GE(writer, 0);
        if (writer == 0) {
            // Set in the child alone, so the parent's own stores save undisturbed.
            detail::saveStepHook = [](SaveStep step) {
                if (step == killAt) raise(SIGKILL);
            };
            InputCapturePermissions store(file());
            store.issue("new", 2, 2, 1);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(writer, &status, 0), writer);
        // A writer that never reached the step would leave through _exit(0) and fail here, so this
        // also proves that each step is run.
        ASSERT_TRUE(WIFSIGNALED(status)) << int(at);

        const std::string after = test::readFile(file().string());
        InputCapturePermissions reader(file());
        ASSERT_TRUE(reader.load()) << int(at) << ": " << after;
        const auto listed = reader.list();
        if (after == before) {
            ASSERT_EQ(listed.size(), 1u);
        } else {
            ASSERT_EQ(listed.size(), 2u) << int(at);
            EXPECT_EQ(listed[1].application, "new");
        }
        // The rename is the turning point. Killed before Rename, the new text exists only under
        // the temporary name and the old grants stay; killed before SyncDirectory, the file
        // already holds both. The comparison relies on the enumerators being declared in the order
        // of the steps.
        EXPECT_EQ(at >= SaveStep::SyncDirectory, after != before) << int(at);
        struct stat st{};
        ASSERT_EQ(stat(file().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

TEST_F(Permissions, FailedSaveLeavesNoTemporaryFile) {
    InputCapturePermissions store(file());
    ASSERT_TRUE(store.issue("a", 1, 2, 1));
    // The file's name taken by a non-empty directory makes the rename fail.
    fs::remove(file());
    fs::create_directories(file() / "inside");
    EXPECT_FALSE(store.save(store.records()));
    // The lock file shares the temporary files' prefix and is meant to stay, so it is exempt; any
    // other name with that prefix is a leftover.
    for (const auto& entry : fs::directory_iterator(file().parent_path()))
        EXPECT_EQ(entry.path().filename().string().rfind(".input-capture-", 0) == 0 &&
                      entry.path().filename() != ".input-capture-permissions.lock",
                  false)
            << entry.path();
}

} // namespace
} // namespace halvoren
