/*
 * Tests the logger through a fixture that gives it a fake clock, a temporary file as console and a
 * fresh cache directory, and tests the capping of long messages by direct calls. A fixture test
 * logs, then reads the console file back or closes the logger and reads the log file. The size
 * limit is tested by writing a log of a chosen size before initLogFile. Redirection of the
 * standard streams is tested in forked children, because it changes the descriptors of the whole
 * process.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/logger.hpp"

using namespace halvoren;
namespace fs = std::filesystem;

namespace {

// Nanoseconds. Time stands still unless a test adds to it, so repeat counting does not depend on
// how fast the test runs.
int64_t gFakeNow = 0;
int64_t fakeClock() { return gFakeNow; }

// A final newline yields no extra empty line: "a\nb\n" gives two lines, and an empty text gives
// none.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A file that cannot be opened reads as an empty string, so a comparison with "" holds for a
// missing file as well as for an empty one.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Strips the time stamp: everything up to the first "] " after the level.
std::string afterStamp(const std::string& line) {
    // The stamp holds digits, '-', ':', '.' and a space but no bracket, so the first '[' opens the
    // level. A line without a bracket comes back whole.
    auto pos = line.find('[');
    return pos == std::string::npos ? line : line.substr(pos);
}

class LoggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        detail::resetLoggerForTesting();
        gFakeNow = 1'000'000'000'000;
        detail::setLogClockForTesting(fakeClock);
        console = tmpfile();
        detail::setLogConsoleForTesting(console);
        // The process id and the test's name keep tests that run at the same time in separate
        // directories.
        dir = fs::temp_directory_path() / ("brivel-logger-" + std::to_string(getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The log files are then expected under dir/brivel.
        setenv("XDG_CACHE_HOME", dir.c_str(), 1);
    }
    void TearDown() override {
        // The reset comes first, while the console and the log directory still exist. The console
        // is detached before it is closed, and the directory goes last, once the log file in it is
        // closed.
        detail::resetLoggerForTesting();
        detail::setLogConsoleForTesting(nullptr);
        detail::setLogClockForTesting(nullptr);
        fclose(console);
        fs::remove_all(dir);
    }
    std::vector<std::string> consoleLines() {
        fflush(console);
        rewind(console);
        std::string text;
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, console)) > 0) text.append(buf, n);
        return splitLines(text);
    }
    std::vector<std::string> fileLines() {
        // The log is closed from here on: a test that wants to log to the file again has to call
        // initLogFile again.
        detail::resetLoggerForTesting(); // flushes and closes
        return splitLines(readFile(dir / "brivel" / "brivel.log"));
    }

    FILE* console = nullptr;
    fs::path dir;
};

constexpr const char* kTag = "test";
constexpr const char* kOtherTag = "other";

// The console stamp "hh:mm:ss.mmm" takes 12 characters, so substr(12) starts at the space before
// the level. A null tag leaves out the tag's brackets altogether, and the debug message is missing
// from the two lines.
TEST_F(LoggerTest, ConsoleLineFormat) {
    detail::logMessage(Warning, kTag, "hello");
    detail::logMessage(Info, nullptr, "untagged");
    detail::logMessage(Debug, kTag, "not on console");
    auto lines = consoleLines();
    ASSERT_EQ(lines.size(), 2u);
    // "%02d:%02d:%02d.%03ld [%s]" with a coloured level and a blue tag.
    ASSERT_GE(lines[0].size(), 13u);
    EXPECT_EQ(lines[0][2], ':');
    EXPECT_EQ(lines[0][5], ':');
    EXPECT_EQ(lines[0][8], '.');
    EXPECT_EQ(lines[0].substr(12), " [\033[33mWRN\033[0m] [\033[34mtest\033[0m] hello");
    EXPECT_EQ(lines[1].substr(12), " [\033[32mINF\033[0m] untagged");
}

// The date adds "YYYY-MM-DD " to the console's stamp: 11 + 12 = 23 characters, with the point
// before the milliseconds at index 19. Level and tag carry no colour codes here.
TEST_F(LoggerTest, FileLineFormatIncludesDebug) {
    initLogFile();
    detail::logMessage(Debug, kTag, "debug text");
    detail::logMessage(Error, kTag, "error text");
    auto lines = fileLines();
    ASSERT_EQ(lines.size(), 2u);
    // "%04d-%02d-%02d %02d:%02d:%02d.%03ld [%s]"
    EXPECT_EQ(lines[0][4], '-');
    EXPECT_EQ(lines[0][10], ' ');
    EXPECT_EQ(lines[0][19], '.');
    EXPECT_EQ(lines[0].substr(23), " [DBG] [test] debug text");
    EXPECT_EQ(lines[1].substr(23), " [ERR] [test] error text");
}

TEST_F(LoggerTest, RepeatsWithinASecondAreCounted) {
    initLogFile();
    // Logged at 0, 100, 200, 300 and 400 ms: the first is written and the other four are counted.
    // The different text at 500 ms brings out the count before its own line.
    for (int i = 0; i < 5; ++i) {
        detail::logMessage(Warning, kTag, "same");
        gFakeNow += 100'000'000;
    }
    detail::logMessage(Warning, kTag, "different");
    auto lines = fileLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(afterStamp(lines[0]), "[WRN] [test] same");
    EXPECT_EQ(afterStamp(lines[1]), "[WRN] [test] last message repeated 4 times");
    EXPECT_EQ(afterStamp(lines[2]), "[WRN] [test] different");
}

TEST_F(LoggerTest, SteadyRepeatIsWrittenAboutOncePerSecond) {
    initLogFile();
    // The message at 500 ms is counted. The one at 1000 ms is a full second after the written one,
    // so the count of 1 is written and then the message itself. The same happens at 2000 and 3000
    // ms, which makes seven lines with nothing left to count at the end.
    for (int i = 0; i <= 6; ++i) { // every 500 ms for three seconds
        detail::logMessage(Info, kTag, "tick");
        gFakeNow += 500'000'000;
    }
    auto lines = fileLines();
    std::vector<std::string> expected = {
        "[INF] [test] tick", "[INF] [test] last message repeated 1 times",
        "[INF] [test] tick", "[INF] [test] last message repeated 1 times",
        "[INF] [test] tick", "[INF] [test] last message repeated 1 times",
        "[INF] [test] tick",
    };
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(afterStamp(lines[i]), expected[i]) << i;
}

// The clock does not move and the text stays the same, so a change of level or tag is all that
// keeps these three from being counted as repeats.
TEST_F(LoggerTest, OtherLevelOrTagIsNoRepeat) {
    initLogFile();
    detail::logMessage(Info, kTag, "x");
    detail::logMessage(Warning, kTag, "x");
    detail::logMessage(Warning, kOtherTag, "x");
    auto lines = fileLines();
    ASSERT_EQ(lines.size(), 3u);
}

TEST(LogCap, Cases) {
    struct Case {
        size_t prefix, length;
        bool truncated;
    };
    // Prefix and message together may fill 8191 bytes: 30 + 8161 fits, 30 + 8162 is cut. The last
    // case is the exception: a prefix that leaves no room at all reports a cut even for an empty
    // message.
    const Case cases[] = {
        {30, 8191 - 30, false}, {30, 8191 - 29, true}, {0, 8191, false},
        {8190, 1, false},       {8190, 2, true},       {8191, 0, true},
    };
    for (const auto& c : cases) {
        std::string text(c.length, 'a');
        auto capped = detail::capMessageForLine(text, c.prefix);
        EXPECT_EQ(capped.truncated, c.truncated) << c.prefix << "+" << c.length;
        EXPECT_LE(c.prefix + capped.text().size(), detail::kLogLineLimit);
    }
}

TEST(LogCap, MarkerAndUtf8Boundary) {
    std::string text;
    while (text.size() < 10000) text += "\xc3\xa9"; // é
    auto capped = detail::capMessageForLine(text, 1);
    ASSERT_TRUE(capped.truncated);
    auto out = std::string(capped.text());
    EXPECT_LE(out.size() + 1, detail::kLogLineLimit);
    // 5000 characters of two bytes make the 10000 in the marker, which gives the length before the
    // cut.
    std::string marker = " ... [truncated, original=10000 bytes]";
    ASSERT_TRUE(out.ends_with(marker));
    std::string kept = out.substr(0, out.size() - marker.size());
    EXPECT_EQ(kept.size() % 2, 0u) << "a character was split";
    // A prefix of 1 leaves 8190 bytes. The marker takes 38, and the 8152 before it hold 4076 whole
    // characters, so nothing is lost here. With a marker of odd length one more byte would go,
    // which the remainder accounts for.
    EXPECT_EQ(out.size(), 8190u - (8190u - marker.size()) % 2);
}

// With 10 bytes of room even the short marker is cut off. With 30, the marker with the original
// length (36 bytes for a text of 100) does not fit, so the short one stands alone and no message
// text is kept before it.
TEST(LogCap, RoomSmallerThanMarker) {
    std::string text(100, 'b');
    auto small = detail::capMessageForLine(text, 8191 - 10);
    EXPECT_EQ(small.text(), " ... [trun");
    auto medium = detail::capMessageForLine(text, 8191 - 30);
    EXPECT_EQ(medium.text(), " ... [truncated]");
}

TEST_F(LoggerTest, OversizedLogIsRotatedAtStart) {
    fs::create_directories(dir / "brivel");
    std::ofstream(dir / "brivel" / "brivel.log.1") << "old backup\n";
    {
        // The inner scope closes the stream, so the whole size is on disk before initLogFile looks
        // at it.
        std::ofstream big(dir / "brivel" / "brivel.log");
        // One byte more than 1 MiB, the smallest size that is rotated at start.
        big << std::string(1048577, 'x');
    }
    initLogFile();
    detail::logMessage(Info, kTag, "fresh");
    auto lines = fileLines();
    ASSERT_EQ(lines.size(), 1u);
    // This size shows that the big log became the backup and replaced the old one.
    EXPECT_EQ(fs::file_size(dir / "brivel" / "brivel.log.1"), 1048577u);
}

TEST_F(LoggerTest, LogOfExactlyOneMebibyteIsKeptAtStart) {
    fs::create_directories(dir / "brivel");
    {
        std::ofstream big(dir / "brivel" / "brivel.log");
        big << std::string(1048576, 'x');
    }
    // Nothing is logged between opening and closing, so the size has to stay exactly as written.
    initLogFile();
    detail::resetLoggerForTesting();
    EXPECT_FALSE(fs::exists(dir / "brivel" / "brivel.log.1"));
    EXPECT_EQ(fs::file_size(dir / "brivel" / "brivel.log"), 1048576u);
}

TEST_F(LoggerTest, LineThatWouldPassTheLimitStartsTheNewFile) {
    fs::create_directories(dir / "brivel");
    {
        std::ofstream big(dir / "brivel" / "brivel.log");
        // Leaves 20 bytes below the limit, while the message with its stamp, level, tag and
        // newline needs 60. The old log is moved away before the line is written, so the line is
        // not split between two files.
        big << std::string(1048576 - 20, 'x');
    }
    initLogFile();
    detail::logMessage(Warning, kTag, "this line does not fit");
    auto lines = fileLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(afterStamp(lines[0]), "[WRN] [test] this line does not fit");
    EXPECT_EQ(fs::file_size(dir / "brivel" / "brivel.log.1"), 1048576u - 20);
}

// These messages have a cut of their own, at 1023 characters and without a marker, far below the
// line limit. Their tag is "wlr".
TEST_F(LoggerTest, WlrootsMessagesAreCutAndMapped) {
    initLogFile();
    wlr_log_init(WLR_INFO, wlrLogHandler);
    std::string longText(2000, 'w');
    _wlr_log(WLR_ERROR, "%s", longText.c_str());
    _wlr_log(WLR_DEBUG, "dropped at info verbosity");
    _wlr_log(WLR_INFO, "info %d", 7);
    auto lines = fileLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(afterStamp(lines[0]), "[ERR] [wlr] " + std::string(1023, 'w'));
    EXPECT_EQ(afterStamp(lines[1]), "[INF] [wlr] info 7");
}

TEST_F(LoggerTest, NoDirectoryMeansConsoleOnly) {
    unsetenv("XDG_CACHE_HOME");
    const char* home = getenv("HOME");
    std::string savedHome = home ? home : "";
    unsetenv("HOME");
    initLogFile();
    detail::logMessage(Warning, kTag, "console only");
    // Later tests in this process need HOME again; XDG_CACHE_HOME is set anew by each SetUp.
    if (!savedHome.empty()) setenv("HOME", savedHome.c_str(), 1);
    EXPECT_EQ(consoleLines().size(), 1u);
    EXPECT_FALSE(fs::exists(dir / "brivel"));
}

// Runs `body` in a child whose standard output and error are `stdoutFd`
// and `stderrFd`; returns the child's exit status.
template <typename Body>
int inChildWithStreams(int stdoutFd, int stderrFd, Body body) {
    // Empties the stdio buffers before the fork. Otherwise the child would inherit pending output
    // and write it a second time when it flushes.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        if (dup2(stdoutFd, STDOUT_FILENO) < 0 || dup2(stderrFd, STDERR_FILENO) < 0) _exit(100);
        // Drops the console file inherited from the fixture, so that messages reach the child's
        // own standard error.
        detail::setLogConsoleForTesting(nullptr);
        // _exit keeps the child from running on into the rest of the test program. It does not
        // flush stdio, so a body that prints has to flush by itself.
        _exit(body());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The bodies return 0 or 1, so 100 means that the streams could not be set up and 200 that the
    // child did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
}

// A pseudo-terminal, so that the child's streams are terminals.
struct Terminal {
    Terminal() {
        // O_NOCTTY keeps the test from taking the new terminal as its controlling terminal.
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0)
            slave = open(ptsname(master), O_RDWR | O_NOCTTY);
    }
    ~Terminal() {
        if (slave >= 0) close(slave);
        if (master >= 0) close(master);
    }
    // Stays -1 when a step fails; tests check slave before they use it.
    int master = -1, slave = -1;
};

// What the descriptor points to, such as "/dev/null", or an empty string when the link cannot be
// read.
std::string streamTarget(int fd) {
    std::error_code error;
    return fs::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string();
}

TEST_F(LoggerTest, TerminalOutputGoesToItsOwnFile) {
    Terminal terminal;
    ASSERT_GE(terminal.slave, 0);
    int status = inChildWithStreams(terminal.slave, terminal.slave, [] {
        initLogFile();
        detail::logMessage(Warning, kTag, "to the terminal file");
        // Text written past the logger has to land in the same file, since the descriptor itself
        // is redirected.
        fputs("plain output\n", stdout);
        fflush(stdout);
        return isatty(STDOUT_FILENO) || isatty(STDERR_FILENO) ? 1 : 0;
    });
    EXPECT_EQ(status, 0);
    std::string text = readFile(dir / "brivel" / "brivel-stderr.log");
    EXPECT_NE(text.find(" to the terminal file\n"), std::string::npos) << text;
    EXPECT_NE(text.find("plain output\n"), std::string::npos) << text;
}

TEST_F(LoggerTest, StreamsThatAreNoTerminalsStayAsTheyAre) {
    Terminal terminal;
    ASSERT_GE(terminal.slave, 0);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    // A service manager's journal: standard error is a pipe, standard
    // output a terminal; only the terminal is redirected.
    int status = inChildWithStreams(terminal.slave, pipeFds[1], [] {
        std::string before = streamTarget(STDERR_FILENO);
        initLogFile();
        detail::logMessage(Warning, kTag, "to the journal");
        return streamTarget(STDERR_FILENO) == before && !isatty(STDOUT_FILENO) ? 0 : 1;
    });
    // The parent's copy of the write end has to go, or the read loop below would never see the end
    // of the pipe. The child has already exited by now, so what it writes must fit into the pipe's
    // buffer.
    close(pipeFds[1]);
    EXPECT_EQ(status, 0);
    std::string journal;
    char buf[512];
    for (ssize_t n; (n = read(pipeFds[0], buf, sizeof buf)) > 0;) journal.append(buf, size_t(n));
    close(pipeFds[0]);
    EXPECT_NE(journal.find(" to the journal\n"), std::string::npos) << journal;
    EXPECT_EQ(readFile(dir / "brivel" / "brivel-stderr.log"), "");
}

TEST_F(LoggerTest, WithoutADirectoryTerminalOutputIsDropped) {
    Terminal terminal;
    ASSERT_GE(terminal.slave, 0);
    int status = inChildWithStreams(terminal.slave, terminal.slave, [] {
        // Changed in the child alone, so nothing has to be restored in the parent.
        unsetenv("XDG_CACHE_HOME");
        unsetenv("HOME");
        initLogFile();
        return streamTarget(STDOUT_FILENO) == "/dev/null" && streamTarget(STDERR_FILENO) == "/dev/null" ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(fs::exists(dir / "brivel"));
}

} // namespace
