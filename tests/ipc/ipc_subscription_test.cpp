/*
 * Checks the event stream that a client gets after subscribing. Tests place an event in the test
 * host's table on the server's loop thread, tell the server that its kind changed, and read the
 * resulting lines from real socket connections. They cover the first answer, the order of events
 * and dropped repeats, and what happens to a subscriber that stops reading or overflows during its
 * own request. Callbacks in the host let a request cause events while it is still being handled.
 */
#include <gtest/gtest.h>

#include <string>

#include <unistd.h>

#include "ipc/ipc_json.hpp"
#include "ipc_test_support.hpp"

using namespace halvoren;
using namespace halvoren::test;
using nlohmann::json;

namespace {

// Indices into the host's event table. Their order matters to the tests, as the first answer lists
// kinds by index and not in the order requested.
constexpr size_t kTheme = 0, kOverview = 1, kKeyboardLayout = 2, kWindows = 3;

class Subscriptions : public ::testing::Test {
protected:
    ServerFixture server;

    // A client connection that closes itself when the test ends. Text read beyond the current line
    // waits in pending, so the same object must be used for all reads of a connection.
    struct Subscriber {
        int fd = -1;
        std::string pending;
        std::optional<std::string> line(int timeoutMs = 3000) { return readLine(fd, pending, timeoutMs); }
        ~Subscriber() {
            if (fd >= 0) close(fd);
        }
    };

    // Changes the stored event without telling the server, which is how a test prepares what a new
    // subscriber finds.
    void setEvent(size_t kind, json data) {
        server.thread().call([&] { server.host().events[kind] = std::move(data); });
    }
    // Stores the event and announces it within a single call, so the loop cannot run anything in
    // between. Announcements are made for overview and windows; for other kinds this just stores
    // the data.
    void notify(size_t kind, json data) {
        server.thread().call([&] {
            server.host().events[kind] = std::move(data);
            if (kind == kOverview) server.ipc().notifyOverviewChanged();
            if (kind == kWindows) server.ipc().notifyWindowsChanged();
        });
    }
    // Subscribes and returns the answer's first line.
    std::optional<std::string> subscribe(Subscriber& s, const std::string& events) {
        s.fd = connectTo(server.socketPath());
        sendText(s.fd, R"({"cmd":"subscribe","events":)" + events + "}\n");
        return s.line();
    }
};

TEST_F(Subscriptions, AnswerHoldsTheCurrentEventOfEachKindInKindOrder) {
    setEvent(kTheme, {{"accent_primary", "#FF0000FF"}});
    setEvent(kOverview, {{"open", false}});
    Subscriber s;
    // Overview is asked for first and twice, yet theme comes first and overview once.
    EXPECT_EQ(subscribe(s, R"(["overview","theme","overview"])"),
              R"({"data":{"accent_primary":"#FF0000FF"},"event":"theme"})");
    EXPECT_EQ(s.line(), R"({"data":{"open":false},"event":"overview"})");
    EXPECT_EQ(s.line(200), std::nullopt);
    EXPECT_EQ(server.connections(), 1u);
}

TEST_F(Subscriptions, KindWithoutAnEventGivesAnEmptyAnswerAndStaysOpen) {
    Subscriber s;
    EXPECT_EQ(subscribe(s, R"(["keyboard_layout"])"), "");
    // Waits 1.5 seconds, longer than the one second after which a quiet connection without a
    // subscription is closed.
    EXPECT_FALSE(closedByPeer(s.fd, 1500)) << "subscribers never time out";
    EXPECT_EQ(server.connections(), 1u);
    setEvent(kKeyboardLayout, {{"current_index", 0}, {"names", {"us"}}});
    server.thread().call([&] { server.ipc().notifyKeyboardLayoutChanged(); });
    EXPECT_EQ(s.line(), R"({"data":{"current_index":0,"names":["us"]},"event":"keyboard_layout"})");
}

TEST_F(Subscriptions, EventsArriveInOrderAndRepeatsAreNotSent) {
    Subscriber s;
    EXPECT_EQ(subscribe(s, R"(["windows"])"), "");
    // Four announcements give three lines, because the second 2 equals the line sent before it.
    for (int n : {1, 2, 2, 3}) notify(kWindows, json::array({n}));
    notify(kOverview, {{"open", true}}); // not subscribed
    EXPECT_EQ(s.line(), R"({"data":[1],"event":"windows"})");
    EXPECT_EQ(s.line(), R"({"data":[2],"event":"windows"})");
    EXPECT_EQ(s.line(), R"({"data":[3],"event":"windows"})");
    EXPECT_EQ(s.line(200), std::nullopt);

    // Repeats are measured against the last line broadcast, also for a new subscriber.
    Subscriber late;
    EXPECT_EQ(subscribe(late, R"(["windows"])"), R"({"data":[3],"event":"windows"})");
    // The newcomer has just received 3 as its first answer. This repeat is not broadcast, so the
    // next line it reads is 4.
    notify(kWindows, json::array({3}));
    notify(kWindows, json::array({4}));
    EXPECT_EQ(late.line(), R"({"data":[4],"event":"windows"})");
}

TEST_F(Subscriptions, SubscriberCanSendFurtherRequests) {
    Subscriber s;
    EXPECT_EQ(subscribe(s, R"(["windows"])"), "");
    // A second subscription adds a kind on the same connection. Its answer is an empty line again,
    // as no overview event is stored yet.
    sendText(s.fd, "{\"cmd\":\"subscribe\",\"events\":[\"overview\"]}\n");
    EXPECT_EQ(s.line(), "");
    notify(kOverview, {{"open", true}});
    EXPECT_EQ(s.line(), R"({"data":{"open":true},"event":"overview"})");
    sendText(s.fd, "{\"cmd\":\"nope\"}\n");
    EXPECT_EQ(s.line(), R"({"err":"unknown command: nope"})");
}

TEST_F(Subscriptions, SubscriberThatDoesNotReadIsDroppedAndOthersAreServed) {
    Subscriber stuck, reader;
    EXPECT_EQ(subscribe(stuck, R"(["windows"])"), "");
    EXPECT_EQ(subscribe(reader, R"(["windows"])"), "");
    // Forty events of 64 KiB come to about 2.5 MiB, which the stuck client never reads. The other
    // client reads after each event, so its queue stays short.
    const std::string filler(64 * 1024, 'x');
    for (int n = 0; n < 40; ++n) {
        notify(kWindows, json::array({n, filler}));
        auto line = reader.line();
        ASSERT_TRUE(line) << n;
        EXPECT_EQ(*line, ipcDump({{"data", json::array({n, filler})}, {"event", "windows"}}));
    }
    EXPECT_TRUE(server.waitForConnections(1));
    EXPECT_FALSE(readToEnd(stuck.fd).empty()) << "what was sent before the drop arrives, then the end";
}

// A subscriber whose own request makes its queue overflow is dropped while
// that request is still being handled; it must be freed only afterwards.
TEST_F(Subscriptions, SubscriberDroppedDuringItsOwnRequest) {
    Subscriber s;
    EXPECT_EQ(subscribe(s, R"(["overview"])"), "");
    server.thread().call([&] {
        server.host().onScreenCast = [&](bool) {
            // The two fillers differ because an identical second event would be held back as a
            // repeat. Both are queued inside the handler, before the loop can write any of the 400
            // KiB.
            for (char fill : {'a', 'b'}) {
                server.host().events[kOverview] = {{"pad", std::string(200 * 1024, fill)}};
                server.ipc().notifyOverviewChanged();
            }
        };
    });
    sendText(s.fd, "{\"cmd\":\"screencast-session\",\"active\":true}\n");
    EXPECT_EQ(readToEnd(s.fd), "") << "closed without the reply";
    EXPECT_TRUE(server.waitForConnections(0));
    // Losing the subscriber also ends the screencast it had declared, so the last value is false.
    EXPECT_EQ(server.thread().call([&] { return server.host().screenCast.back(); }), false);
    // Removes the callback first, or the following request would send the large events again.
    server.thread().call([&] { server.host().onScreenCast = nullptr; });
    EXPECT_EQ(roundTrip(server.socketPath(), "{\"cmd\":\"screencast-session\",\"active\":false}\n"), "{\"ok\":null}\n");
}

TEST_F(Subscriptions, EventOwnRequestCausesGoesOutAheadOfTheReply) {
    Subscriber s;
    EXPECT_EQ(subscribe(s, R"(["overview"])"), "");
    server.thread().call([&] {
        server.host().onScreenCast = [&](bool active) {
            // The event is queued while the request is being handled and the reply after it, which
            // fixes the order read below.
            server.host().events[kOverview] = {{"open", active}};
            server.ipc().notifyOverviewChanged();
        };
    });
    sendText(s.fd, "{\"cmd\":\"screencast-session\",\"active\":true}\n");
    EXPECT_EQ(s.line(), R"({"data":{"open":true},"event":"overview"})");
    EXPECT_EQ(s.line(), R"({"ok":null})");
}

TEST_F(Subscriptions, InvalidUtf8FromClientsIsReplaced) {
    setEvent(kWindows, json::array({{{"title", "bad\xff\xfe title"}}}));
    Subscriber s;
    // Each of the two bad bytes becomes its own replacement character, three bytes long in UTF-8,
    // and the rest of the title survives.
    EXPECT_EQ(subscribe(s, R"(["windows"])"),
              "{\"data\":[{\"title\":\"bad\xEF\xBF\xBD\xEF\xBF\xBD title\"}],\"event\":\"windows\"}");
    // A lead byte with no continuation after it is replaced as well, here in a broadcast instead
    // of the first answer.
    notify(kWindows, json::array({{{"app_id", "\xc3"}}}));
    EXPECT_EQ(s.line(), "{\"data\":[{\"app_id\":\"\xEF\xBF\xBD\"}],\"event\":\"windows\"}");
    EXPECT_EQ(server.connections(), 1u);
}

} // namespace
