// The screencast target: a screencast tool on the control channel follows the
// target that the screencast actions move.

#include "screen_capture_fixture.hpp"

namespace {

// One control-channel connection: requests out, reply and event lines in.
class Channel {
public:
    // Leaves fd_ at -1 when BRIVEL_SOCKET is unset or the connection fails, so callers ask
    // connected() before they send. The socket does not block, because the compositor is
    // dispatched from this same thread: a blocking read would stop the loop that has to produce
    // the answer.
    explicit Channel(LiveCompositor& compositor) : compositor_(compositor) {
        const char* path = getenv("BRIVEL_SOCKET");
        if (!path) return;
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        snprintf(address.sun_path, sizeof(address.sun_path), "%s", path);
        if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~Channel() {
        if (fd_ >= 0) close(fd_);
    }

    bool connected() const { return fd_ >= 0; }

    // True only when the whole line went out in one send. MSG_NOSIGNAL turns a closed peer into a
    // false return instead of a SIGPIPE that would end the test program.
    bool sendLine(const json& value) {
        const std::string line = value.dump() + "\n";
        return send(fd_, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size());
    }

    // Sends a request and returns its reply line.
    json request(const json& value) {
        // A null value stands for a failed send or a timeout. The reply is the first line without
        // an "event" key, and events that arrive ahead of it are taken out of the buffer, so a
        // test reads the events it cares about before its next request.
        if (!sendLine(value)) return nullptr;
        std::string reply;
        if (!nextLine(reply, [](const json& parsed) { return !parsed.contains("event"); })) return nullptr;
        return halvoren::test::parseJson(reply);
    }

    // The data of the next screencast event.
    json nextScreenCastEvent() {
        std::string line;
        if (!nextLine(line, [](const json& parsed) { return parsed.value("event", "") == "screencast"; }))
            return nullptr;
        return halvoren::test::parseJson(line)["data"];
    }

private:
    bool nextLine(std::string& out, const std::function<bool(const json&)>& wanted) {
        // Runs as the condition of dispatchUntil, so the compositor gets to work between two
        // tries, for up to ten seconds. Bytes stay in buffer_ across calls: if one recv brings two
        // lines and the first is wanted, the second is still there for the next call, and half a
        // line waits for its rest.
        return compositor_.dispatchUntil([&] {
            char chunk[4096];
            ssize_t n;
            while ((n = recv(fd_, chunk, sizeof chunk, 0)) > 0) buffer_.append(chunk, size_t(n));
            size_t end;
            while ((end = buffer_.find('\n')) != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                // With exceptions off, a line that is not JSON comes back as a discarded value and
                // is passed over.
                json parsed = json::parse(line, nullptr, false);
                if (!parsed.is_discarded() && wanted(parsed)) {
                    out = line;
                    return true;
                }
                skipped_.push_back(line);
            }
            return false;
        }, 10000);
    }

    // Held by reference, so the compositor has to outlive the channel.
    LiveCompositor& compositor_;
    int fd_ = -1;
    std::string buffer_;
    std::vector<std::string> skipped_;
};

class ScreenCast : public ScreenCapture {
protected:
    test::ProcessResult msg(const std::vector<std::string>& words) { return compositor->msg(words); }

    // A screencast tool: subscribed to the target and declaring its session.
    std::unique_ptr<Channel> startScreenCast() {
        auto channel = std::make_unique<Channel>(*compositor);
        if (!channel->connected()) return nullptr;
        // A subscription is answered with the current target.
        if (!channel->sendLine({{"cmd", "subscribe"}, {"events", {"screencast"}}})) return nullptr;
        // Taking this first event here keeps it from being mistaken for the result of a test's
        // first change. The fallback 99 makes an event without a serial fail the comparison, as
        // the serials in these tests stay far below it.
        const json current = channel->nextScreenCastEvent();
        if (current.value("serial", uint64_t(99)) != server().screenCastTarget.serial) return nullptr;
        if (channel->request({{"cmd", "screencast-session"}, {"active", true}}) != json{{"ok", nullptr}})
            return nullptr;
        return channel;
    }

    std::string outputName() { return server().outputs.front()->wlrOutput->name; }
};

TEST_F(ScreenCast, TheFirstChangeAsksAndLaterChangesApplyAtOnce) {
    View* plain = open("plain");
    ASSERT_NE(plain, nullptr);
    auto cast = startScreenCast();
    ASSERT_NE(cast, nullptr);
    EXPECT_TRUE(server().screenCastActive);

    // The question comes up; the target stays.
    ASSERT_EQ(msg({"screencast-set-output", outputName()}).status, 0);
    EXPECT_TRUE(server().screenCastQuestionShown());
    // The serial counts applied changes, not requests, so it stays at 0 while the question is
    // open.
    EXPECT_EQ(server().screenCastTarget.serial, 0u);
    EXPECT_EQ(server().screenCastTarget.kind, ScreenCastCommandKind::Clear);

    // Enter accepts it.
    EXPECT_TRUE(server().answerQuitConfirm(XKB_KEY_Return, true));
    EXPECT_FALSE(server().screenCastQuestionShown());
    EXPECT_EQ(cast->nextScreenCastEvent(), (json{{"kind", "output"}, {"output", outputName()}, {"serial", 1}}));

    struct Step {
        std::vector<std::string> words;
        json data;
    };
    // The steps share one screencast and build on each other: each applied change raises the
    // serial by one, from 2 up to 7. The second screencast-set-window names no window and gets the
    // focused one, which is the only window open.
    const Step steps[] = {
        {{"screencast-follow-window"}, {{"kind", "follow_window"}, {"serial", 2}}},
        {{"screencast-set-window", plain->foreignId()},
         {{"identifier", plain->foreignId()}, {"kind", "window"}, {"serial", 3}}},
        {{"screencast-follow-output"}, {{"kind", "follow_output"}, {"serial", 4}}},
        {{"screencast-follow-stop"}, {{"kind", "follow_stop"}, {"serial", 5}}},
        {{"screencast-set-window"}, {{"identifier", plain->foreignId()}, {"kind", "window"}, {"serial", 6}}},
        {{"screencast-clear"}, {{"kind", "clear"}, {"serial", 7}}},
    };
    for (const Step& step : steps) {
        const test::ProcessResult result = msg(step.words);
        EXPECT_EQ(result.status, 0) << step.words.front() << result.out << result.err;
        EXPECT_FALSE(server().screenCastQuestionShown()) << step.words.front();
        // Each step takes its own event off the channel, so a missing or doubled event shows up as
        // a wrong serial here or in the next step.
        EXPECT_EQ(cast->nextScreenCastEvent(), step.data) << step.words.front();
    }
}

TEST_F(ScreenCast, RequestsWithoutAScreencastOrATargetFail) {
    struct Case {
        std::vector<std::string> words;
        const char* error;
    };
    // No screencast is declared and no window is open in this test. The unknown names are still
    // reported as unknown, so a named target is looked up before the screencast is asked for.
    const Case cases[] = {
        {{"screencast-follow-window"}, "no active screencast"},
        {{"screencast-set-output"}, "no active screencast"},
        {{"screencast-set-output", "NOWHERE-9"}, "unknown output: NOWHERE-9"},
        {{"screencast-set-window", "no-such-window"}, "unknown window: no-such-window"},
        {{"screencast-set-window"}, "no focused window"},
    };
    for (const Case& c : cases) {
        const test::ProcessResult result = msg(c.words);
        EXPECT_NE((result.out + result.err).find(c.error), std::string::npos)
            << c.words.front() << ": " << result.out << result.err;
    }
    // Clearing and stopping need no screencast.
    EXPECT_EQ(msg({"screencast-clear"}).status, 0);
    // One, not six: the five failed requests left the serial alone, and the clear raised it even
    // though nothing had been set.
    EXPECT_EQ(server().screenCastTarget.serial, 1u);
}

TEST_F(ScreenCast, AskingAgainAppliesTheNewestAndClearingDenies) {
    auto cast = startScreenCast();
    ASSERT_NE(cast, nullptr);
    ASSERT_EQ(msg({"screencast-follow-window"}).status, 0);
    ASSERT_TRUE(server().screenCastQuestionShown());
    // The same question asked again counts as yes, for the newest request.
    ASSERT_EQ(msg({"screencast-follow-output"}).status, 0);
    // Serial 1 belongs to the second request; the first was replaced while it waited and never got
    // a serial or an event.
    EXPECT_EQ(cast->nextScreenCastEvent(), (json{{"kind", "follow_output"}, {"serial", 1}}));

    // A new screencast asks again; clearing while asked denies the change.
    ASSERT_EQ(cast->request({{"cmd", "screencast-session"}, {"active", false}}), (json{{"ok", nullptr}}));
    // Ending the session also ends the consent given in it, which is why the next follow request
    // has to ask again.
    EXPECT_FALSE(server().screenCastActive);
    ASSERT_EQ(cast->request({{"cmd", "screencast-session"}, {"active", true}}), (json{{"ok", nullptr}}));
    ASSERT_EQ(msg({"screencast-follow-window"}).status, 0);
    ASSERT_TRUE(server().screenCastQuestionShown());
    ASSERT_EQ(msg({"screencast-clear"}).status, 0);
    EXPECT_FALSE(server().screenCastQuestionShown());
    // With nothing pending, no later answer can bring the denied target back. The clear itself is
    // applied and takes serial 2.
    EXPECT_FALSE(server().pendingScreenCastTarget);
    EXPECT_EQ(cast->nextScreenCastEvent(), (json{{"kind", "clear"}, {"serial", 2}}));

    // A closed connection ends the declaration.
    cast.reset();
    // The compositor learns of the closed socket only while it dispatches, so the flag is waited
    // for and not read at once.
    EXPECT_TRUE(compositor->dispatchUntil([&] { return !server().screenCastActive; }));
}

class UnconfirmedScreenCast : public ScreenCast {
    std::string configText() override { return "[screencast]\ndisable_dynamic_confirmation = true\n"; }
};

TEST_F(UnconfirmedScreenCast, ChangesNeverAsk) {
    auto cast = startScreenCast();
    ASSERT_NE(cast, nullptr);
    // Without a name the command falls back to the output, here the only one, and serial 1 arrives
    // with no key pressed.
    ASSERT_EQ(msg({"screencast-set-output"}).status, 0);
    EXPECT_FALSE(server().screenCastQuestionShown());
    EXPECT_EQ(cast->nextScreenCastEvent(), (json{{"kind", "output"}, {"output", outputName()}, {"serial", 1}}));
}

} // namespace
