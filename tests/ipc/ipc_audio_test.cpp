/*
 * Tests the audio feed of the control socket from two sides: the parser that turns one JSON
 * request into a spectrum, and a running server reached through its socket. A feed runs in lock
 * step: the producer sends one frame line, waits for the ok line and only then sends the next.
 * Whether a feed ends by a pause, a refused frame or a locked session, the last spectrum the host
 * records is all zeros. The host's state is read and changed through server.thread().call, and its
 * list of received spectra is what the tests judge by.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include <unistd.h>

#include "ipc/ipc_handlers.hpp"
#include "ipc/ipc_json.hpp"
#include "ipc_test_support.hpp"

using namespace halvoren;
using namespace halvoren::test;
using nlohmann::json;

namespace {

json frame(double value = 0.5) {
    return {{"cmd", "effect-audio"}, {"version", 2}, {"bands", std::vector<double>(64, value)}};
}

std::string frameLine(double value = 0.5) { return ipcDump(frame(value)) + "\n"; }

TEST(AudioSpectrum, AcceptsExactlyTheVersionTwoFrame) {
    auto spectrum = IpcCommands::parseAudioSpectrum(frame(0.25));
    ASSERT_TRUE(spectrum);
    for (size_t i = 0; i < kAudioBands; ++i) EXPECT_EQ((*spectrum)[i], 0.25f);
    // The slot after the bands holds 1 for an accepted frame, so even a frame whose bands are all
    // zero differs from the all-zero spectrum that ends a feed.
    EXPECT_EQ((*spectrum)[kAudioBands], 1.0f);

    // Each case starts from a fresh valid frame and makes one change, so a refusal can only be due
    // to that change.
    auto with = [](auto change) {
        json request = frame();
        change(request);
        return request;
    };
    // The band count is exact (63 and 65 both fail), values must lie within 0 to 1, and an extra
    // key is refused as firmly as a missing one. The version must be an integer: 2.0 fails
    // although it equals 2.
    const json refused[] = {
        with([](json& r) { r["bands"].erase(0); }),
        with([](json& r) { r["bands"].push_back(0); }),
        with([](json& r) { r["bands"][3] = 1.5; }),
        with([](json& r) { r["bands"][3] = -0.1; }),
        with([](json& r) { r["bands"][3] = "0.5"; }),
        with([](json& r) { r["bands"][3] = true; }),
        with([](json& r) { r["version"] = 1; }),
        with([](json& r) { r["version"] = 2.0; }),
        with([](json& r) { r["version"] = "2"; }),
        with([](json& r) { r["cmd"] = "audio"; }),
        with([](json& r) { r["launch_token"] = "t"; }),
        with([](json& r) { r.erase("bands"); }),
        json::array(),
    };
    for (const auto& request : refused) EXPECT_FALSE(IpcCommands::parseAudioSpectrum(request)) << request;
    // Integers are fine as band values, both ends of the range are included, and an unsigned
    // version counts as an integer too.
    EXPECT_TRUE(IpcCommands::parseAudioSpectrum(with([](json& r) {
        r["bands"][0] = 0;
        r["bands"][1] = 1u;
        r["version"] = 2u;
    })));
}

class AudioFeed : public ::testing::Test {
protected:
    ServerFixture server;
    std::vector<AudioSpectrum> audio() {
        return server.thread().call([&] { return server.host().audio; });
    }
    static bool silent(const AudioSpectrum& s) {
        for (float v : s)
            if (v != 0.0f) return false;
        return true;
    }
    int producer() { return connectTo(server.socketPath()); }
};

TEST_F(AudioFeed, ProducerFeedsUntilItFallsSilent) {
    int fd = producer();
    std::string pending;
    for (double value : {0.5, 0.75}) {
        sendText(fd, frameLine(value));
        EXPECT_EQ(readLine(fd, pending), R"({"ok":true})");
        // 0.5 and 0.75 are exact in binary, so the floats can be compared without a tolerance.
        EXPECT_EQ(audio().back()[0], float(value));
        EXPECT_EQ(audio().back()[kAudioBands], 1.0f);
    }
    // Another producer waits its turn.
    EXPECT_EQ(roundTrip(server.socketPath(), frameLine()), "{\"err\":\"audio producer already connected\"}\n");
    // 250 ms without a frame ends the feed.
    EXPECT_TRUE(closedByPeer(fd, 2000));
    EXPECT_TRUE(silent(audio().back()));
    close(fd);
    // The feed's place is free again once the server has closed the first producer.
    int next = producer();
    sendText(next, frameLine());
    EXPECT_EQ(readLine(next, pending), R"({"ok":true})");
    close(next);
}

TEST_F(AudioFeed, RefusedFramesEndTheFeed) {
    struct Case {
        std::string lines;
        std::string reply;
    };
    // Trailing spaces leave the JSON valid, so only the length of 5000 can be the reason for
    // refusal.
    std::string padded = ipcDump(frame());
    padded.resize(5000, ' ');
    const Case cases[] = {
        {frameLine() + frameLine(), R"({"err":"audio request sent before the previous reply"})"},
        {"not json\n", R"({"err":"malformed audio request"})"},
        {ipcDump({{"cmd", "windows"}}) + "\n", R"({"err":"malformed audio request"})"},
        // The producer's lines are short: a longer one closes without a reply.
        {padded + "\n", ""},
    };
    for (const auto& c : cases) {
        int fd = producer();
        std::string pending;
        // One accepted frame makes this connection the active producer, so the next lines are
        // judged as part of a running feed.
        sendText(fd, frameLine());
        ASSERT_EQ(readLine(fd, pending), R"({"ok":true})");
        sendText(fd, c.lines);
        EXPECT_EQ(readToEnd(fd), c.reply.empty() ? "" : c.reply + "\n") << c.lines;
        EXPECT_TRUE(silent(audio().back()));
        close(fd);
        // The next case would be turned away as a second producer if this connection still
        // counted.
        ASSERT_TRUE(server.waitForConnections(0));
    }
}

TEST_F(AudioFeed, NewProducerThatDoesNotWaitNeverFeeds) {
    EXPECT_EQ(roundTrip(server.socketPath(), frameLine() + frameLine()),
              "{\"err\":\"audio request sent before the previous reply\"}\n");
    // Before a first frame is accepted the general error text applies, not the audio one, and an
    // overlong line still gets a reply.
    EXPECT_EQ(roundTrip(server.socketPath(), "not json\n"), "{\"err\":\"malformed request\"}\n");
    std::string padded = ipcDump(frame());
    padded.resize(5000, ' ');
    EXPECT_EQ(roundTrip(server.socketPath(), padded + "\n"), "{\"err\":\"audio request too long\"}\n");
    // No feed began, so there is not even a closing silent spectrum.
    EXPECT_TRUE(audio().empty());
}

TEST_F(AudioFeed, RefusedWhileLockedAndOnSubscribers) {
    int fd = producer();
    std::string pending;
    sendText(fd, frameLine());
    ASSERT_EQ(readLine(fd, pending), R"({"ok":true})");
    server.thread().call([&] { server.host().audioOpen = false; });
    sendText(fd, frameLine());
    EXPECT_EQ(readToEnd(fd), "{\"err\":\"audio unavailable while the session is locked or inactive\"}\n");
    EXPECT_TRUE(silent(audio().back()));
    close(fd);
    server.thread().call([&] { server.host().audioOpen = true; });

    int subscriber = producer();
    sendText(subscriber, "{\"cmd\":\"subscribe\",\"events\":[\"theme\"]}\n");
    EXPECT_EQ(readLine(subscriber, pending), "");
    sendText(subscriber, frameLine());
    EXPECT_EQ(readLine(subscriber, pending), R"({"err":"audio not allowed on this connection"})");
    close(subscriber);
}

} // namespace
