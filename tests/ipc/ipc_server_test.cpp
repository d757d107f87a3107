/*
 * Runs an IPC server on its own loop thread and talks to it over its Unix socket as a client
 * would. Simple requests go through one helper that opens a connection per request, while tests
 * about end of stream, silence, limits or subscriptions hold the descriptor themselves. The server
 * and its test host belong to the loop, so tests read and change their state inside calls run on
 * that thread. The last test builds servers by hand in differently prepared runtime directories
 * and judges them by the socket file and the log.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/logger.hpp"
#include "ipc/ipc_socket.hpp"
#include "ipc_test_support.hpp"
#include "process.hpp"

using namespace halvoren;
using namespace halvoren::test;
using nlohmann::json;

namespace {

// The request is sent exactly as written, so it carries its own line end. The reply is stored
// without one, and the comparison adds it.
struct Case {
    std::string request;
    std::string reply;
};

class IpcServer : public ::testing::Test {
protected:
    ServerFixture server;
    // Initialized from the server, which must therefore stay declared before it.
    std::string path = server.socketPath();

    std::string ask(std::string_view request) { return roundTrip(path, request); }
};

TEST_F(IpcServer, ListensOwnerOnlyAtTheRuntimeDirectoryPath) {
    struct stat info{};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // The mask strips the file type bits and leaves the permissions. 0600 lets just the owner read
    // and write, and on Linux connecting needs write permission on the socket file.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(server.thread().call([&] { return server.ipc().socketPath(); }), path);
}

// Besides the replies, this fixes the order of the checks. Arguments are examined before it is
// known whether the command can be served: output-destroy with the number 1 in args is malformed,
// while the same command with an empty list gets as far as unknown command.
TEST_F(IpcServer, AnswersEachRequestOnceAndCloses) {
    // Text that is not valid UTF-8 is refused as malformed, but a carriage return before the
    // newline is accepted, since JSON treats it as white space. Event names are matched with their
    // case, so Windows is unknown although windows exists.
    const Case cases[] = {
        {"\n", R"({"err":"malformed request"})"},
        {"[]\n", R"({"err":"malformed request"})"},
        {"5\n", R"({"err":"malformed request"})"},
        {"{} x\n", R"({"err":"malformed request"})"},
        {"{}\n", R"({"err":"malformed request"})"},
        {"{\"cmd\":5}\n", R"({"err":"malformed request"})"},
        {"{\"cmd\":\"\xff\"}\n", R"({"err":"malformed request"})"},
        {"{\"cmd\":\"nope\"}\n", R"({"err":"unknown command: nope"})"},
        {"{\"cmd\":\"windows\",\"launch_token\":5}\n", R"({"err":"malformed request"})"},
        {"{\"cmd\":\"screencast-session\",\"launch_token\":\"\",\"active\":false}\n", R"({"ok":null})"},
        {"{\"cmd\":\"screencast-session\",\"active\":1}\n", R"({"err":"malformed request"})"},
        {"{\"cmd\":\"screencast-session\",\"active\":true}\r\n", R"({"ok":null})"},
        {"{\"cmd\":\"output-destroy\"}\n", R"({"err":"malformed request"})"},
        {"{\"cmd\":\"output-destroy\",\"args\":[1]}\n", R"({"err":"malformed request"})"},
        // Without compositor state the table commands cannot be served.
        {"{\"cmd\":\"output-destroy\",\"args\":[]}\n", R"({"err":"unknown command: output-destroy"})"},
        {"{\"cmd\":\"windows\",\"args\":[\"x\"]}\n", R"({"err":"unknown command: windows"})"},
        {"{\"cmd\":\"subscribe\"}\n", R"({"err":"malformed request"})"},
        {"{\"cmd\":\"subscribe\",\"events\":[]}\n", R"({"err":"malformed request"})"},
        {"{\"cmd\":\"subscribe\",\"events\":[\"windows\",3]}\n", R"({"err":"malformed request"})"},
        {"{\"cmd\":\"subscribe\",\"events\":[\"windows\",\"Windows\"]}\n",
         R"({"err":"unknown subscription event: Windows"})"},
        // Pipelined requests: the connection closes after the first reply.
        {"{\"cmd\":\"nope\"}\n{\"cmd\":\"other\"}\n", R"({"err":"unknown command: nope"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(ask(c.request), c.reply + "\n") << c.request;
    // The count of open connections has to return to zero, which shows that refused requests do
    // not leave theirs behind.
    EXPECT_TRUE(server.waitForConnections(0));
}

TEST_F(IpcServer, TakesUnterminatedTextAtEndOfStreamAsTheLastRequest) {
    int fd = connectTo(path);
    sendText(fd, R"({"cmd":"screencast-session","active":false})");
    // Closes the sending half alone. The server sees the end of the stream and takes the text as
    // complete, while the reply can still be read from the same descriptor.
    shutdown(fd, SHUT_WR);
    EXPECT_EQ(readToEnd(fd), "{\"ok\":null}\n");
    close(fd);
}

TEST_F(IpcServer, CollectsUpToTheRequestLimitWithoutANewline) {
    std::string request = R"({"cmd":"screencast-session","active":false})";
    // Pads with spaces, which JSON allows after a value, to exactly the limit. The request is thus
    // still valid, and its length is the one thing being tested.
    request.resize(kIpcRequestLimit, ' ');
    int fd = connectTo(path);
    sendText(fd, request);
    shutdown(fd, SHUT_WR);
    EXPECT_EQ(readToEnd(fd), "{\"ok\":null}\n");
    close(fd);

    // One byte over the limit. This time there is neither a newline nor an end of stream, so the
    // excess alone must trigger the refusal.
    request += ' ';
    fd = connectTo(path);
    sendText(fd, request);
    EXPECT_EQ(readToEnd(fd), "{\"err\":\"request too long\"}\n");
    close(fd);
}

TEST_F(IpcServer, ClosesAQuietConnectionAfterOneSecond) {
    // Taken before connecting, so the measured time cannot come out shorter than the wait of the
    // server.
    auto start = std::chrono::steady_clock::now();
    int fd = connectTo(path);
    EXPECT_EQ(readToEnd(fd, 30000), "");
    auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound sits 100 ms under the one second to allow for timer rounding, and the upper
    // one is wide so that a loaded machine does not fail the test.
    EXPECT_GE(waited, std::chrono::milliseconds(900));
    EXPECT_LT(waited, std::chrono::seconds(20));
    close(fd);
}

// The compositor can be busy past a connection's deadline; a request that
// was sent in time is still answered.
TEST_F(IpcServer, AnswersARequestThatArrivedWhileTheServerWasBusyPastTheDeadline) {
    int fd = connectTo(path);
    // The server must have accepted the connection before the hold begins. Otherwise it might do
    // so only afterwards, and the deadline would not have passed during the hold.
    ASSERT_TRUE(server.waitForConnections(1));
    // The server's loop is held up past the connection's one-second
    // deadline; the request goes once the hold has begun.
    std::atomic<bool> holding = false;
    // A second thread makes the blocking call, which leaves this one free to send while the loop
    // sleeps.
    std::thread busy([&] {
        server.thread().call([&] {
            holding = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        });
    });
    // Bounds the wait for the flag, so a loop that never gets to the call ends in a failed check
    // instead of spinning for ever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!holding && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_TRUE(holding);
    sendText(fd, "{\"cmd\":\"nope\"}\n");
    // Has to come before the end of the test in any case: the thread uses the local flag, and
    // destroying a thread that was not joined ends the program.
    busy.join();
    EXPECT_EQ(readToEnd(fd, 20000), std::string(R"({"err":"unknown command: nope"})") + "\n");
    close(fd);
    EXPECT_TRUE(server.waitForConnections(0));
}

TEST_F(IpcServer, CompletesALaunchAfterTheRequestRan) {
    // Stays empty unless the callback runs, so the final comparison with zero also proves that the
    // request reached the host.
    std::optional<size_t> launchesWhileRunning;
    server.thread().call([&] {
        server.host().onScreenCast = [&](bool) {
            // Notes how many launches were complete at the first callback, in the middle of the
            // request. Later callbacks do not overwrite the value.
            if (!launchesWhileRunning) launchesWhileRunning = server.host().launches.size();
        };
    });
    EXPECT_EQ(ask(R"({"cmd":"screencast-session","active":false,"launch_token":"tok-1"})"
                  "\n"),
              "{\"ok\":null}\n");
    auto launches = server.thread().call([&] { return server.host().launches; });
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_EQ(launches[0].first, "tok-1");
    // The client is this very process, so the process id reported with the launch must be its own.
    EXPECT_EQ(launches[0].second, getpid());
    EXPECT_EQ(server.thread().call([&] { return launchesWhileRunning; }), 0u);
}

TEST_F(IpcServer, RefusesPeersOfAnotherUser) {
    // Changing to another user needs root, so elsewhere the test is skipped rather than failed.
    if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    // Open the way to the socket so that only the peer check stands between.
    ASSERT_EQ(chmod(server.runtimeDir().c_str(), 0755), 0);
    ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    // The server's thread exists in the parent alone, so the child is purely a client. It leaves
    // through _exit, which skips the exit handlers and stream flushing it inherited.
    pid_t child = fork();
    if (child == 0) {
        // The group has to change first, because after setuid the process no longer has the right
        // to change it.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        int fd = connectTo(path);
        if (fd < 0) _exit(2);
        sendText(fd, "{\"cmd\":\"screencast-session\",\"active\":false}\n");
        _exit(readToEnd(fd).empty() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: answered, 2: could not connect, 3: could not change user";
    // Refusing the other user must not disturb the server, which still answers its own.
    EXPECT_EQ(ask("{\"cmd\":\"screencast-session\",\"active\":false}\n"), "{\"ok\":null}\n");
}

TEST_F(IpcServer, ScreencastDeclarationLastsAsLongAsTheSubscriber) {
    int fd = connectTo(path);
    std::string pending;
    sendText(fd, "{\"cmd\":\"subscribe\",\"events\":[\"windows\"]}\n");
    // An empty line is the answer when no event exists yet for the requested kind.
    EXPECT_EQ(readLine(fd, pending), "");
    sendText(fd, "{\"cmd\":\"screencast-session\",\"active\":true}\n");
    EXPECT_EQ(readLine(fd, pending), R"({"ok":null})");
    EXPECT_EQ(server.thread().call([&] { return server.host().screenCast; }), std::vector<bool>{true});
    close(fd);
    // The server notices the closed descriptor in its own time. Without waiting, the next line
    // could read the list before the closing false was added.
    ASSERT_TRUE(server.waitForConnections(0));
    EXPECT_EQ(server.thread().call([&] { return server.host().screenCast; }), (std::vector<bool>{true, false}));
}

TEST_F(IpcServer, SubscriberStaysConnectedAfterAnOverlongLine) {
    int fd = connectTo(path);
    std::string pending;
    sendText(fd, "{\"cmd\":\"subscribe\",\"events\":[\"submap\"]}\n");
    EXPECT_EQ(readLine(fd, pending), "");
    // There is no newline in this text, so the refusal comes as soon as the limit is passed and
    // the line is still unfinished.
    sendText(fd, std::string(kIpcRequestLimit + 5000, 'x'));
    EXPECT_EQ(readLine(fd, pending), R"({"err":"request too long"})");
    // The rest of the refused line is skipped; the next request is served.
    sendText(fd, std::string(3000, 'y') + "\n{\"cmd\":\"screencast-session\",\"active\":false}\n");
    // The 3000 further characters up to the newline belong to the refused line and must not
    // produce a second error, so the next line read is the reply to the valid request.
    EXPECT_EQ(readLine(fd, pending), R"({"ok":null})");
    EXPECT_EQ(server.connections(), 1u);
    close(fd);
}

// Goes through the ways the socket can fail to come up, with the longest allowed path as the
// boundary: at the limit the server listens, one byte more and it does not.
TEST(IpcSocket, SetUpProblemsLeaveTheServerWithoutASocket) {
    struct SetUp {
        std::optional<std::string> runtimeDir; // relative to a temporary directory
        size_t pathLength;                     // of the whole socket path, 0 for any
        bool listening;
        std::string logged;
    };
    // The log goes to a temporary file, which each round empties and then searches for the
    // expected message.
    FILE* log = tmpfile();
    detail::setLogConsoleForTesting(log);
    const std::string name = "wayland-x";
    const SetUp cases[] = {
        {std::nullopt, 0, false, "XDG_RUNTIME_DIR not set, IPC socket disabled"},
        {"", 0, false, "XDG_RUNTIME_DIR not set, IPC socket disabled"},
        {"ok", 0, true, "IPC listening on "},
        {"pad", kIpcMaxSocketPath, true, "IPC listening on "},
        {"pad", kIpcMaxSocketPath + 1, false, "IPC socket path too long"},
        {"missing/dir", 0, false, "failed to bind IPC socket: No such file or directory"},
    };
    for (const auto& c : cases) {
        // mkdtemp writes the final name over the X characters, which is why it is given the
        // string's own buffer.
        std::string base = "/tmp/brivel-ipc-setup.XXXXXX";
        ASSERT_TRUE(mkdtemp(base.data()));
        std::string dir;
        if (!c.runtimeDir) {
            unsetenv("XDG_RUNTIME_DIR");
        } else if (c.runtimeDir->empty()) {
            setenv("XDG_RUNTIME_DIR", "", 1);
        } else {
            dir = base + "/" + *c.runtimeDir;
            if (c.pathLength) {
                // The path made from an empty directory gives the length of everything but the
                // directory. If fixed came to 60 and 100 were wanted, 40 letters would be added to
                // the directory name.
                size_t fixed = dir.size() + ipcSocketPath("", name).size();
                dir += std::string(c.pathLength - fixed, 'd');
            }
            // Leaving this one directory out is what makes the bind fail with the system's message
            // for a missing path.
            if (*c.runtimeDir != "missing/dir") std::filesystem::create_directories(dir);
            setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        }
        std::string expectedPath = dir.empty() ? "" : ipcSocketPath(dir, name);
        if (c.pathLength) {
            ASSERT_EQ(expectedPath.size(), c.pathLength);
        }
        // A socket file left by an earlier run is no obstacle.
        if (c.listening) std::ofstream(expectedPath) << "stale";
        detail::resetLoggerForTesting();
        // Shortening the file does not move the write position. Without the rewind the next
        // message would land behind a gap of zero bytes, and without the truncation an older
        // message could satisfy the search.
        ASSERT_EQ(ftruncate(fileno(log), 0), 0);
        rewind(log);
        {
            LoopThread thread;
            TestHost host;
            host.loop = thread.loop();
            // The server is created, checked and destroyed within one call on the loop thread. Its
            // socket file must therefore exist at the check and be gone once the call returns.
            bool listening = thread.call([&] {
                Ipc ipc(host, name);
                return ipc.listening() && std::filesystem::is_socket(expectedPath);
            });
            EXPECT_EQ(listening, c.listening) << expectedPath;
        }
        fflush(log);
        // Opens the file anew through its descriptor, since a tmpfile has no name, and reads from
        // the start without moving the log's own position. The flush above brings buffered text
        // into the file first.
        EXPECT_NE(readFile("/proc/self/fd/" + std::to_string(fileno(log))).find(c.logged), std::string::npos)
            << c.logged;
        if (!expectedPath.empty()) {
            EXPECT_FALSE(std::filesystem::exists(expectedPath)) << "removed again";
        }
        std::filesystem::remove_all(base);
    }
    // Takes the logger off the file before it is closed, so that later messages do not go to a
    // dead stream.
    detail::setLogConsoleForTesting(nullptr);
    fclose(log);
}

} // namespace
