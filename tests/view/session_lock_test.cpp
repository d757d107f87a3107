// The session lock with real lockers on the headless server: swaylock's
// colour on screen, keys for the locker only, a killed locker leaving the
// session locked behind the blank, a new locker taking over, an in-tree
// locker that unlocks, a second locker refused, outputs added while locked,
// and the control socket's audio feed refused while locked.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <sstream>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "live_compositor.hpp"
#include "ppm_image.hpp"
#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_seat.h>
#include <wlr/types/wlr_session_lock_v1.h>
}

#include "input/seat.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "server/session_lock.hpp"
#include "view/view.hpp"

using namespace halvoren;
using halvoren::test::Image;
using halvoren::test::LiveCompositor;
using halvoren::test::readPpm;

namespace {

constexpr uint32_t kFootBackground = 0x242424;
constexpr uint32_t kBlank = 0x000000;

class SessionLockTest : public ::testing::Test {
protected:
    // The programs are checked before the compositor starts. A skip here also keeps the test body
    // from running, so no test meets the empty pointer.
    void SetUp() override {
        for (const char* program : {"foot", "wtype", "grim"})
            if (!test::haveProgram(program)) GTEST_SKIP() << program << " is not installed";
        compositor = std::make_unique<LiveCompositor>();
    }

    Server& server() { return compositor->server(); }

    // A terminal that writes the first line typed into it to `typed`.
    View* startTerminal(const std::string& typed) {
        // The shell writes the file only after a Return has reached it, so an empty read means
        // that no complete line got through to the terminal.
        compositor->spawn({"foot", "sh", "-c", "read line; echo \"$line\" > " + typed});
        View* view = nullptr;
        // Being mapped is not enough: the tests type right afterwards or check where the focus
        // goes, so the window must hold the keyboard first.
        compositor->dispatchUntil([&] {
            auto mapped = compositor->mappedViews();
            view = mapped.empty() ? nullptr : mapped.front();
            return view && compositor->focusedView() == view;
        });
        return view;
    }

    // The lock object exists from the moment a locker asks, while locked() turns true later, so
    // both are checked.
    bool waitLocked() {
        return compositor->dispatchUntil([&] { return server().sessionLock && server().sessionLock->locked(); });
    }

    // The conversion gives null for a surface that is not a lock surface, so a focused window
    // counts as false just like no focus at all.
    bool lockSurfaceHasKeyboard() {
        wlr_surface* focused = server().seat->wlrSeat->keyboard_state.focused_surface;
        return focused && wlr_session_lock_surface_v1_try_from_wlr_surface(focused);
    }

    // Takes a new shot on each try until one satisfies `ready`, as the screen may lag behind the
    // server's state. A failed grim or an empty image counts as not ready, so `ready` can read
    // pixels. The last shot read stays in `image` for further checks.
    bool screenshotUntil(const std::function<bool(const Image&)>& ready, Image& image,
                         const std::vector<std::string>& extra = {}) {
        const std::string shot = compositor->dir().file("shot.ppm");
        std::vector<std::string> argv{"grim", "-t", "ppm"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        argv.push_back(shot);
        return compositor->dispatchUntil([&] {
            if (compositor->run(argv).status != 0) return false;
            image = readPpm(shot);
            return image.width > 0 && ready(image);
        });
    }

    // Every pixel of a row and a column through the middle has this colour.
    static bool uniform(const Image& image, uint32_t colour) {
        // Steps of seven keep this cheap: a 1280x720 shot is checked at 183 points across and 103
        // down. A window that covers the middle of the output breaks the run of equal pixels.
        for (int x = 0; x < image.width; x += 7)
            if (image.at(x, image.height / 2) != colour) return false;
        for (int y = 0; y < image.height; y += 7)
            if (image.at(image.width / 2, y) != colour) return false;
        return true;
    }

    std::unique_ptr<LiveCompositor> compositor;
};

TEST_F(SessionLockTest, SwaylockCoversTheOutputAndAKilledLockerLeavesTheBlank) {
    if (!test::haveProgram("swaylock")) GTEST_SKIP() << "swaylock is not installed";
    const std::string typed = compositor->dir().file("typed");
    View* foot = startTerminal(typed);
    ASSERT_NE(foot, nullptr);

    const pid_t locker = compositor->spawn({"swaylock", "-c", "ff0000"});
    ASSERT_TRUE(waitLocked());
    EXPECT_TRUE(server().locked);
    Image image;
    EXPECT_TRUE(screenshotUntil([](const Image& shot) { return shot.at(100, 100) == 0xff0000; }, image));
    // A second point near the opposite corner of the 1280x720 output shows that the colour covers
    // the screen and not just a part of it.
    EXPECT_EQ(image.at(1200, 700), 0xff0000u);
    // Locked does not yet mean focused. Keys sent before the lock surface has the keyboard would
    // reach nobody, and the check on the terminal would prove nothing.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return lockSurfaceHasKeyboard(); }));

    // Typed keys go to the locker, not to the terminal behind it: keys sent
    // to the terminal would have reached it before the configure of a round
    // trip. What its shell read is looked at again at the end.
    EXPECT_EQ(compositor->run({"wtype", "-s", "1500", "x", "-k", "Return"}).status, 0);
    ASSERT_TRUE(compositor->dispatchQueued());
    ASSERT_TRUE(compositor->roundTrip(*foot));
    EXPECT_EQ(test::readFile(typed), "");

    // Killed, the locker leaves the blank and the session locked.
    compositor->kill(locker);
    // Two separate states: sessionLock is the living locker and goes with it, while `locked`
    // belongs to the session and outlasts it. Only an unlock request clears the second.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !server().sessionLock; }));
    EXPECT_TRUE(server().locked);
    EXPECT_TRUE(screenshotUntil([](const Image& shot) { return uniform(shot, kBlank); }, image));
    EXPECT_EQ(compositor->run({"wtype", "-s", "1000", "y", "-k", "Return"}).status, 0);
    ASSERT_TRUE(compositor->dispatchQueued());
    ASSERT_TRUE(compositor->roundTrip(*foot));
    EXPECT_EQ(test::readFile(typed), "");
    // With no locker there is nothing that should get keys, and a focused window would receive
    // them unseen behind the blank.
    EXPECT_EQ(compositor->focusedView(), nullptr);

    // A new locker takes the lock over.
    compositor->spawn({"swaylock", "-c", "ff0000"});
    // The lock object was gone after the kill, so this can only be satisfied by the new locker.
    ASSERT_TRUE(waitLocked());
    EXPECT_TRUE(screenshotUntil([](const Image& shot) { return shot.at(100, 100) == 0xff0000; }, image));
    EXPECT_EQ(test::readFile(typed), "");
}

TEST_F(SessionLockTest, AnInTreeLockerGetsTheKeysAndItsUnlockShowsTheWindowsAgain) {
    const std::string typed = compositor->dir().file("typed");
    View* foot = startTerminal(typed);
    ASSERT_NE(foot, nullptr);

    const std::string out = compositor->dir().file("locker");
    const pid_t locker = compositor->spawn({LOCK_CLIENT, "00ff00", "500", "after-key"}, out);
    // Waits for the client's own report and not the server's flag, so the locked event is known to
    // have reached the locker.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return test::readFile(out).find("locked\n") != std::string::npos; }));
    EXPECT_TRUE(server().locked);
    Image image;
    EXPECT_TRUE(screenshotUntil([](const Image& shot) { return uniform(shot, 0x00ff00); }, image));

    EXPECT_EQ(compositor->run({"wtype", "-s", "1000", "x"}).status, 0);
    // The key has to show up in the locker's output, which proves where it went. It is also what
    // makes this locker unlock.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return test::readFile(out).find("key x\n") != std::string::npos; }));

    // The status is an empty optional until the process has ended, which never equals 0, so this
    // waits for the exit and accepts only a successful one.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->exitStatus(locker) == std::optional<int>(0); }));
    EXPECT_NE(test::readFile(out).find("unlocked\n"), std::string::npos);
    EXPECT_FALSE(server().locked);
    // The point (640, 360) is the middle of the 1280x720 output, where the terminal's own
    // background must show again.
    EXPECT_TRUE(screenshotUntil([](const Image& shot) { return shot.at(640, 360) == kFootBackground; }, image));
    // The terminal has the keyboard back and never saw the locker's key.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() == foot; }));
    // The word has no x in it, so the x typed at the locker can be told apart: "ok" passes the
    // last check, "xok" would fail it.
    EXPECT_EQ(compositor->run({"wtype", "-s", "1000", "ok", "-k", "Return"}).status, 0);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !test::readFile(typed).empty(); }));
    EXPECT_EQ(test::readFile(typed).find('x'), std::string::npos) << test::readFile(typed);
}

TEST_F(SessionLockTest, ASecondLockerIsRefusedWhileTheFirstLives) {
    const std::string first = compositor->dir().file("first");
    compositor->spawn({LOCK_CLIENT, "0000ff"}, first);
    // The first locker must hold the lock before the second starts, or either of them could be the
    // one refused.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return test::readFile(first).find("locked\n") != std::string::npos; }));
    test::ProcessResult second = compositor->run({LOCK_CLIENT, "ffffff"});
    // The refused client reports "finished" without ever having been told "locked", and leaves
    // with status 3. The first lock must come through untouched.
    EXPECT_EQ(second.status, 3);
    EXPECT_EQ(second.out, "finished\n");
    EXPECT_TRUE(server().sessionLock && server().sessionLock->locked());
}

TEST_F(SessionLockTest, AnOutputAddedWhileLockedShowsOnlyTheBlank) {
    const std::string out = compositor->dir().file("locker");
    const pid_t locker = compositor->spawn({LOCK_CLIENT, "0000ff"}, out);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return test::readFile(out).find("locked\n") != std::string::npos; }));
    // With the locker dead, no client can cover the new output, so whatever hides it comes from
    // the compositor itself.
    compositor->kill(locker);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !server().sessionLock; }));

    const std::string first = server().outputs.front()->wlrOutput->name;
    test::ProcessResult created = compositor->run({BRIVELWC_BIN, "output-create", "LOCKTEST-1", "800x600"});
    ASSERT_EQ(created.status, 0) << created.out;
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server().outputs.size() == 2; }));
    // A window opened now maps but is drawn nowhere.
    compositor->spawn({"foot"});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !compositor->mappedViews().empty(); }));
    Image image;
    // The width tells the outputs apart: 800 for the new one, 1280 for the first. Each is captured
    // by name, as one shot of everything would not show which of them is blank.
    EXPECT_TRUE(screenshotUntil([](const Image& shot) { return shot.width == 800 && uniform(shot, kBlank); }, image,
                                {"-o", "LOCKTEST-1"}));
    EXPECT_TRUE(screenshotUntil([](const Image& shot) { return shot.width == 1280 && uniform(shot, kBlank); }, image,
                                {"-o", first}));
    EXPECT_EQ(compositor->focusedView(), nullptr);

    // A locker started now takes over, and its unlock ends the locked state.
    test::ProcessResult unlocker = compositor->run({LOCK_CLIENT, "00ff00", "200"});
    EXPECT_EQ(unlocker.status, 0);
    EXPECT_EQ(unlocker.out, "locked\nunlocked\n");
    EXPECT_FALSE(server().locked);
    // The window that was mapped during the lock gets the keyboard only now. The focus may follow
    // the unlock a little later, so it is waited for.
    EXPECT_TRUE(compositor->dispatchUntil([&] { return compositor->focusedView() != nullptr; }));
}

TEST_F(SessionLockTest, ALockerWithoutSurfacesIsLockedBehindTheBlankAfterTheDeadline) {
    const std::string typed = compositor->dir().file("typed");
    ASSERT_NE(startTerminal(typed), nullptr);
    const std::string out = compositor->dir().file("locker");
    // Taken before the locker starts, so the measured time includes its start-up. That can only
    // lengthen it, and just the lower bound is checked, so a slow machine does not fail the test.
    const auto start = std::chrono::steady_clock::now();
    compositor->spawn({LOCK_CLIENT, "-"}, out);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server().sessionLock != nullptr; }));
    // The request is in but no lock surface has come, so the session does not count as locked yet.
    // The client is told "locked" only when the wait of kLockSurfaceDeadlineMs is over.
    EXPECT_FALSE(server().locked);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return test::readFile(out).find("locked\n") != std::string::npos; }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kLockSurfaceDeadlineMs));
    EXPECT_TRUE(server().locked);
    Image image;
    EXPECT_TRUE(screenshotUntil([](const Image& shot) { return uniform(shot, kBlank); }, image));
    EXPECT_EQ(compositor->focusedView(), nullptr);
}

// Every surface the seat gives the keyboard to while it listens.
struct KeyboardFocusLog {
    // The callback captures nothing, as a C function pointer is needed, and finds its object from
    // the address of the listener member. The object must therefore stay where it is, which is why
    // copying is deleted.
    explicit KeyboardFocusLog(wlr_seat* seat) {
        listener.notify = [](wl_listener* l, void* data) {
            KeyboardFocusLog* self = wl_container_of(l, self, listener);
            auto* event = static_cast<wlr_seat_keyboard_focus_change_event*>(data);
            // A cleared focus is recorded too, as a null surface.
            self->entered.push_back(event->new_surface);
        };
        wl_signal_add(&seat->keyboard_state.events.focus_change, &listener);
    }
    // The listener is linked into the seat's list, so it has to leave it before this memory goes.
    // The log must not outlive the seat.
    ~KeyboardFocusLog() { wl_list_remove(&listener.link); }
    KeyboardFocusLog(const KeyboardFocusLog&) = delete;
    KeyboardFocusLog& operator=(const KeyboardFocusLog&) = delete;

    wl_listener listener{};
    // Kept for comparing addresses only; a surface may be gone by the time the list is read.
    std::vector<wlr_surface*> entered;
};

TEST_F(SessionLockTest, LockingWithTheOverviewOpenGivesNoWindowTheKeyboard) {
    const std::string typed = compositor->dir().file("typed");
    View* foot = startTerminal(typed);
    ASSERT_NE(foot, nullptr);
    ASSERT_EQ(compositor->msg({"overview-open"}).status, 0);
    // The terminal must have lost the keyboard before the log begins, so that getting it back
    // would be a change the log sees.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server().overviewActive() && !compositor->focusedView(); }));

    // The overview closes as the lock begins; the window it would have
    // given the keyboard back to stays without it.
    KeyboardFocusLog log(server().seat->wlrSeat);
    const std::string out = compositor->dir().file("locker");
    compositor->spawn({LOCK_CLIENT, "00ff00"}, out);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return test::readFile(out).find("locked\n") != std::string::npos; }));
    EXPECT_FALSE(server().overviewActive());
    EXPECT_TRUE(lockSurfaceHasKeyboard());
    // Looks at the whole history and not just the final focus, so even a brief return of the
    // keyboard to the terminal would be found.
    EXPECT_EQ(std::ranges::count(log.entered, foot->rootSurface()), 0);
}

// One request line on the control socket and its reply line.
std::string controlRequest(LiveCompositor& compositor, const std::string& line) {
    // Opens a fresh connection for each request. An empty string means no connection, a failed
    // write or no answer, and it matches none of the expected replies.
    const char* path = getenv("BRIVEL_SOCKET");
    if (!path) return {};
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    snprintf(address.sun_path, sizeof(address.sun_path), "%s", path);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
        close(fd);
        return {};
    }
    const std::string request = line + "\n";
    if (write(fd, request.data(), request.size()) != static_cast<ssize_t>(request.size())) {
        close(fd);
        return {};
    }
    std::string reply;
    compositor.dispatchUntil(
        [&] {
            // A negative count mostly means that nothing has arrived yet, so polling goes on. Zero
            // means the server closed the connection, which ends the wait with whatever was read.
            // The reply keeps its line break.
            char buffer[512];
            const ssize_t n = read(fd, buffer, sizeof(buffer));
            if (n > 0) reply.append(buffer, static_cast<size_t>(n));
            return n == 0 || reply.find('\n') != std::string::npos;
        },
        10000);
    close(fd);
    return reply;
}

TEST_F(SessionLockTest, TheAudioFeedIsRefusedWhileLocked) {
    nlohmann::json bands = nlohmann::json::array();
    // The same request is accepted first, so the refusal after locking can only come from the lock
    // and not from the shape of the data.
    for (int i = 0; i < 64; ++i) bands.push_back(0.5);
    const std::string request = nlohmann::json{{"cmd", "effect-audio"}, {"version", 2}, {"bands", bands}}.dump();
    EXPECT_EQ(controlRequest(*compositor, request), "{\"ok\":true}\n");

    const std::string out = compositor->dir().file("locker");
    compositor->spawn({LOCK_CLIENT, "0000ff"}, out);
    ASSERT_TRUE(compositor->dispatchUntil([&] { return test::readFile(out).find("locked\n") != std::string::npos; }));
    EXPECT_EQ(controlRequest(*compositor, request),
              "{\"err\":\"audio unavailable while the session is locked or inactive\"}\n");
}

} // namespace
