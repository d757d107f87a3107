// Emulated input from a real libei sender through the private socket:
// nothing reaches a window before the user allowed it at the prompt, and
// the user's answer is remembered by application name; a seat or device
// that libeis cannot make costs only that sender or that device.

#include <csignal>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <libeis.h>
#include <linux/input-event-codes.h>

#include "eis/eis.hpp"
#include "live_compositor.hpp"
#include "server/server.hpp"
#include "test_devices.hpp"
#include "ui/quit_confirm.hpp"

// libeis stands in for an allocation that fails: while a count below is
// above zero, the server's next call of that kind gets nothing, as it would
// when libeis runs out of memory. Every other call goes on to libeis.
namespace {

int gSeatsToFail = 0;
int gDevicesToFail = 0;
int gRegionsToFail = 0;
// The seats the server made for its clients.
int gSeatsMade = 0;

template <typename Function>
Function libeis(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

bool takeFailure(int& count) {
    if (count <= 0) return false;
    --count;
    return true;
}

} // namespace

extern "C" eis_seat* eis_client_new_seat(eis_client* client, const char* name) {
    static const auto next = libeis<eis_seat* (*)(eis_client*, const char*)>("eis_client_new_seat");
    if (takeFailure(gSeatsToFail)) return nullptr;
    ++gSeatsMade;
    return next(client, name);
}

extern "C" eis_device* eis_seat_new_device(eis_seat* seat) {
    static const auto next = libeis<eis_device* (*)(eis_seat*)>("eis_seat_new_device");
    return takeFailure(gDevicesToFail) ? nullptr : next(seat);
}

extern "C" eis_region* eis_device_new_region(eis_device* device) {
    static const auto next = libeis<eis_region* (*)(eis_device*)>("eis_device_new_region");
    return takeFailure(gRegionsToFail) ? nullptr : next(device);
}

namespace halvoren {
namespace {

using test::LiveCompositor;

class EmulatedInput : public ::testing::Test {
protected:
    void SetUp() override {
        if (!test::haveProgram("foot")) GTEST_SKIP() << "foot is not installed";
        compositor = std::make_unique<LiveCompositor>();
        Server& server = compositor->server();
        ASSERT_NE(server.eisInput, nullptr) << "no input emulation server";
        ASSERT_GE(server.eisInput->socketFd(), 0);
        // The senders here stand in for the Xwayland server.
        server.eisInput->setAuthenticate([this](int pid) { return pid == admitted; });
        keyboard = std::make_unique<test::TestKeyboard>(server, "user keyboard");
    }

    void TearDown() override {
        gSeatsToFail = gDevicesToFail = gRegionsToFail = gSeatsMade = 0;
        keyboard.reset();
        compositor.reset();
    }

    std::string socketPath() const {
        return "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(compositor->server().eisInput->socketFd());
    }

    // A terminal that appends every line typed into it to `typed`.
    void openTerminal() {
        typed = compositor->dir().file("typed");
        ASSERT_NE(compositor->openFocused(
                      {"foot", "-a", "eis-target", "sh", "-c", "while read l; do echo \"$l\" >> " + typed + "; done"}),
                  nullptr);
    }

    pid_t startSender(const std::string& name, const std::string& output, bool absolute = false) {
        std::vector<std::string> argv{EI_SENDER, socketPath(), name, "hello"};
        if (absolute) argv.push_back("absolute");
        const pid_t pid = compositor->spawn(argv, output);
        admitted = pid;
        return pid;
    }

    bool promptAsks() {
        const QuitConfirm* prompt = compositor->server().quitConfirm.get();
        return prompt && prompt->shown() && prompt->kind() == QuitConfirm::Kind::InputEmulation;
    }

    bool typedHello() const { return ("\n" + test::readFile(typed)).find("\nhello\n") != std::string::npos; }

    // Pings the server from a connected sender and waits for the answer:
    // the sender has then heard, and reported, all the server sent before.
    bool pingedBack(pid_t sender, const std::string& report) {
        const size_t before = lineCount(report, "pong");
        return ::kill(sender, SIGUSR1) == 0 &&
               compositor->dispatchUntil([&] { return lineCount(report, "pong") > before; });
    }
    static size_t lineCount(const std::string& path, const std::string& line) {
        std::istringstream in(test::readFile(path));
        size_t count = 0;
        for (std::string read; std::getline(in, read);) count += read == line;
        return count;
    }

    std::unique_ptr<LiveCompositor> compositor;
    std::unique_ptr<test::TestKeyboard> keyboard;
    std::string typed;
    pid_t admitted = -1;
};

TEST_F(EmulatedInput, TypesIntoTheTerminalOnlyAfterConsent) {
    openTerminal();
    const std::string report = compositor->dir().file("sender");
    const pid_t sender = startSender("remote\x01helper", report);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return promptAsks(); }));
    EXPECT_NE(compositor->server().quitConfirm->markup().find("remote?helper"), std::string::npos);
    EXPECT_EQ(compositor->server().pendingEmulationApp, "remote\x01helper");

    // While the question shows, the server has made the client no seat (it
    // makes one at the answer, at once) and nothing is typed. The client is
    // not connected yet: there is no round trip with it to wait for.
    ASSERT_TRUE(compositor->dispatchQueued());
    EXPECT_EQ(gSeatsMade, 0);
    EXPECT_EQ(test::readFile(report), "");
    EXPECT_FALSE(typedHello());

    // A program typing through a virtual keyboard cannot answer for the user.
    if (test::haveProgram("wtype")) {
        EXPECT_EQ(compositor->run({"wtype", "-k", "Return"}).status, 0);
        ASSERT_TRUE(compositor->dispatchQueued());
        EXPECT_TRUE(promptAsks());
        EXPECT_EQ(test::readFile(report), "");
    }

    keyboard->tap(KEY_ENTER);
    EXPECT_FALSE(promptAsks());
    EXPECT_TRUE(compositor->dispatchUntil([&] { return typedHello(); })) << test::readFile(typed);
    EXPECT_NE(test::readFile(report).find("typing"), std::string::npos);

    // The answer holds for the name: a second sender of that name is let in
    // without a question.
    compositor->kill(sender);
    const std::string second = compositor->dir().file("second");
    startSender("remote\x01helper", second);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return test::readFile(second).find("typing") != std::string::npos; }));
    EXPECT_FALSE(promptAsks());
}

TEST_F(EmulatedInput, ARefusedOrUnansweredSenderTypesNothing) {
    openTerminal();
    const std::string report = compositor->dir().file("sender");
    const pid_t sender = startSender("intruder", report);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return promptAsks(); }));
    keyboard->tap(KEY_ESC);
    EXPECT_FALSE(promptAsks());
    std::optional<int> status;
    EXPECT_TRUE(compositor->dispatchUntil([&] { return (status = compositor->exitStatus(sender)).has_value(); }));
    EXPECT_EQ(status, 3) << test::readFile(report);
    EXPECT_EQ(test::readFile(report), "disconnected\n");
    EXPECT_TRUE(compositor->server().deniedEmulationApps.contains("intruder"));

    // The refusal is remembered: the same name is turned away without asking.
    const std::string again = compositor->dir().file("again");
    const pid_t next = startSender("intruder", again);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->exitStatus(next).has_value(); }));
    EXPECT_FALSE(promptAsks());

    // A sender that leaves while asked takes its question with it and
    // leaves no answer behind.
    const pid_t leaving = startSender("leaving", compositor->dir().file("leaving"));
    ASSERT_TRUE(compositor->dispatchUntil([&] { return promptAsks(); }));
    compositor->kill(leaving);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return !promptAsks(); }));
    EXPECT_FALSE(compositor->server().deniedEmulationApps.contains("leaving"));
    EXPECT_FALSE(compositor->server().grantedEmulationApps.contains("leaving"));
    EXPECT_FALSE(typedHello());
}

// A lock while the question shows takes the question away unanswered: the
// sender is let go, nothing is remembered of its name, and after the unlock
// the next sender of that name is asked about again.
TEST_F(EmulatedInput, ALockCancelsTheQuestionWithoutAnAnswer) {
    const std::string report = compositor->dir().file("sender");
    const pid_t sender = startSender("interrupted", report);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return promptAsks(); }));

    // The locker unlocks 200 ms after the lock is confirmed.
    const pid_t locker = compositor->spawn({LOCK_CLIENT, "00ff00", "200"});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->server().locked; }));
    EXPECT_FALSE(promptAsks());
    EXPECT_EQ(compositor->server().pendingEmulationClient, 0u);
    std::optional<int> status;
    EXPECT_TRUE(compositor->dispatchUntil([&] { return (status = compositor->exitStatus(sender)).has_value(); }));
    EXPECT_EQ(status, 3) << test::readFile(report);
    EXPECT_EQ(test::readFile(report), "disconnected\n");
    EXPECT_FALSE(compositor->server().deniedEmulationApps.contains("interrupted"));
    EXPECT_FALSE(compositor->server().grantedEmulationApps.contains("interrupted"));

    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->exitStatus(locker).has_value(); }));
    ASSERT_FALSE(compositor->server().locked);
    startSender("interrupted", compositor->dir().file("again"));
    EXPECT_TRUE(compositor->dispatchUntil([&] { return promptAsks(); }));
    EXPECT_EQ(compositor->server().pendingEmulationApp, "interrupted");
}

// An allowed sender whose seat cannot be made is let go at once, and the
// next sender of that name is let in.
TEST_F(EmulatedInput, ASenderWithoutASeatIsLetGo) {
    openTerminal();
    gSeatsToFail = 1;
    const std::string report = compositor->dir().file("seatless");
    const pid_t sender = startSender("seatless", report);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return promptAsks(); }));
    keyboard->tap(KEY_ENTER);
    std::optional<int> status;
    EXPECT_TRUE(compositor->dispatchUntil([&] { return (status = compositor->exitStatus(sender)).has_value(); }));
    EXPECT_EQ(status, 3);
    EXPECT_EQ(test::readFile(report), "disconnected\n");
    EXPECT_EQ(gSeatsToFail, 0);

    const std::string again = compositor->dir().file("again");
    startSender("seatless", again);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return typedHello(); })) << test::readFile(again);
    EXPECT_FALSE(promptAsks());
}

// A keyboard that cannot be made leaves its sender connected without one;
// the next rebuild of the keyboards gives it one.
TEST_F(EmulatedInput, ADeviceThatCannotBeMadeIsLeftOutUntilTheNextRebuild) {
    openTerminal();
    gDevicesToFail = 1;
    const std::string report = compositor->dir().file("sender");
    const pid_t sender = startSender("deviceless", report);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return promptAsks(); }));
    keyboard->tap(KEY_ENTER);
    // The sender binds its keyboard, which the server then fails to make.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return gDevicesToFail == 0; })) << test::readFile(report);
    ASSERT_TRUE(pingedBack(sender, report)) << test::readFile(report);
    EXPECT_EQ(test::readFile(report), "seat\npong\n");
    EXPECT_FALSE(compositor->exitStatus(sender).has_value());
    EXPECT_FALSE(typedHello());

    compositor->server().eisInput->applyConfig();
    EXPECT_TRUE(compositor->dispatchUntil([&] { return typedHello(); })) << test::readFile(report);
    EXPECT_NE(test::readFile(report).find("typing"), std::string::npos);
}

// An absolute pointer one of whose regions cannot be made is left out (it
// would place the pointer wrongly); the keyboard beside it is made, and the
// next rebuild of the absolute pointers gives the sender one.
TEST_F(EmulatedInput, AnAbsolutePointerWithoutItsRegionsIsLeftOut) {
    openTerminal();
    gRegionsToFail = 1;
    const std::string report = compositor->dir().file("sender");
    const pid_t sender = startSender("regionless", report, true);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return promptAsks(); }));
    keyboard->tap(KEY_ENTER);
    EXPECT_TRUE(compositor->dispatchUntil([&] { return typedHello(); })) << test::readFile(report);
    EXPECT_EQ(gRegionsToFail, 0);
    ASSERT_TRUE(pingedBack(sender, report)) << test::readFile(report);
    EXPECT_EQ(test::readFile(report).find("absolute"), std::string::npos) << test::readFile(report);

    compositor->server().eisInput->updateOutputs();
    EXPECT_TRUE(compositor->dispatchUntil([&] { return test::readFile(report).find("absolute") != std::string::npos; }))
        << test::readFile(report);
}

TEST_F(EmulatedInput, OnlyTheAdmittedPeerReachesTheServer) {
    const std::string report = compositor->dir().file("sender");
    const pid_t sender = compositor->spawn({EI_SENDER, socketPath(), "stranger", "hello"}, report);
    // Turned away at the door: it is never asked about. (A sender that
    // misses the hang-up keeps running; the door is shut all the same.)
    compositor->dispatchUntil([&] { return compositor->exitStatus(sender).has_value(); }, 10000);
    EXPECT_FALSE(promptAsks());
    EXPECT_EQ(compositor->server().pendingEmulationClient, 0u);
    EXPECT_EQ(test::readFile(report).find("seat"), std::string::npos);

    // The socket has no name in the runtime directory.
    for (const auto& entry : std::filesystem::directory_iterator(compositor->dir().path()))
        EXPECT_EQ(entry.path().filename().string().rfind("brivel-eis.", 0), std::string::npos) << entry.path();
}

} // namespace
} // namespace halvoren
