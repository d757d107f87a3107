// Whether a requested output state asks for more than the output has, and
// the bookkeeping of direct scan-out.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "server/wlr_color.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "output/direct_scanout.hpp"
#include "server/server.hpp"

using namespace halvoren;

namespace {

struct MatchCase {
    const char* name;
    std::function<void(wlr_output_state&, wlr_output_mode* current, wlr_output_mode* other)> stage;
    bool matches;
};

TEST(OutputStateMatch, OnlyWhatTheStateCommitsIsCompared) {
    wlr_output_mode current{}, other{};
    current.width = other.width = 1920;
    current.height = other.height = 1080;
    current.refresh = 60000;
    other.refresh = 144000;
    wlr_output output;
    std::memset(&output, 0, sizeof(output));
    output.current_mode = &current;
    output.width = 1920;
    output.height = 1080;
    output.refresh = 60000;
    output.scale = 1.0f;
    output.transform = WL_OUTPUT_TRANSFORM_NORMAL;
    output.adaptive_sync_status = WLR_OUTPUT_ADAPTIVE_SYNC_DISABLED;

    const MatchCase cases[] = {
        {"nothing but enablement", [](auto& s, auto*, auto*) { wlr_output_state_set_enabled(&s, false); }, true},
        {"the current mode", [](auto& s, auto* c, auto*) { wlr_output_state_set_mode(&s, c); }, true},
        {"another mode", [](auto& s, auto*, auto* o) { wlr_output_state_set_mode(&s, o); }, false},
        {"a custom mode over a fixed one",
         [](auto& s, auto*, auto*) { wlr_output_state_set_custom_mode(&s, 1920, 1080, 60000); }, false},
        {"scale 1.001 rounds to the same 1/256", [](auto& s, auto*, auto*) { wlr_output_state_set_scale(&s, 1.001f); },
         true},
        {"scale 1.004 does not", [](auto& s, auto*, auto*) { wlr_output_state_set_scale(&s, 1.004f); }, false},
        {"another transform", [](auto& s, auto*, auto*) { wlr_output_state_set_transform(&s, WL_OUTPUT_TRANSFORM_90); },
         false},
        {"adaptive sync it does not have",
         [](auto& s, auto*, auto*) { wlr_output_state_set_adaptive_sync_enabled(&s, true); }, false},
        {"adaptive sync off as it is",
         [](auto& s, auto*, auto*) { wlr_output_state_set_adaptive_sync_enabled(&s, false); }, true},
    };
    for (const MatchCase& c : cases) {
        wlr_output_state state;
        wlr_output_state_init(&state);
        c.stage(state, &current, &other);
        EXPECT_EQ(outputStateMatchesCurrentBackend(state, output), c.matches) << c.name;
        wlr_output_state_finish(&state);
    }

    // A custom mode matches an output without a fixed mode of that very size.
    output.current_mode = nullptr;
    wlr_output_state state;
    wlr_output_state_init(&state);
    wlr_output_state_set_custom_mode(&state, 1920, 1080, 60000);
    EXPECT_TRUE(outputStateMatchesCurrentBackend(state, output));
    wlr_output_state_set_custom_mode(&state, 1920, 1080, 59000);
    EXPECT_FALSE(outputStateMatchesCurrentBackend(state, output));
    wlr_output_state_finish(&state);
}

TEST(DirectScanout, ReasonsFollowTheSceneStatusAndUnknownOnesAreNamed) {
    EXPECT_EQ(directScanoutReason(0), "");
    EXPECT_EQ(directScanoutReason(2), "no_candidate");
    EXPECT_EQ(directScanoutReason(5), "color_conversion");
    EXPECT_EQ(directScanoutReason(13), "debug_damage");
    EXPECT_EQ(directScanoutReason(14), "unknown");
    EXPECT_EQ(directScanoutReason(-1), "unknown");
}

TEST(DirectScanout, EveryCommitCountsAndOnlyAChangeIsReported) {
    DirectScanoutTracker tracker;
    DirectScanoutState on{true, "", "id-1", "game", "Level 1"};
    DirectScanoutState off; // no candidate
    EXPECT_FALSE(tracker.record(off, 1));
    EXPECT_TRUE(tracker.record(on, 2));
    EXPECT_FALSE(tracker.record(on, 3));
    DirectScanoutState other = on;
    other.identifier = "id-2";
    EXPECT_TRUE(tracker.record(other, 4));
    EXPECT_EQ(tracker.commits, 4u);
    EXPECT_EQ(tracker.scanoutCommits, 3u);
    EXPECT_EQ(tracker.commitSeq, 4u);
    EXPECT_EQ(tracker.current, other);
}

} // namespace
