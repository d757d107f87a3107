/*
 * Runs the format sequence against a scripted output and checks which formats, tiers and modes it
 * tries, in what order, and what it reports. FakeOutput supplies the callbacks: each one logs its
 * call as text, and the stage, test and commit steps then answer by a rule the test can replace.
 * The log shows the order of attempts, and the result struct shows the tier, format and reasons
 * settled on. Reading the tests from HDR through ten-bit SDR to the plain format follows the
 * ladder downwards; the mode tests then repeat the whole ladder for other modes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "output/format_ladder.hpp"

using namespace halvoren;

namespace {

// The ladder only hands modes on; distinct addresses stand for them.
struct ModeStandIn {
    int unused = 0;
    // The pointer serves for comparison alone and must not be dereferenced, since no
    // wlr_output_mode lies behind it.
    wlr_output_mode* get() { return reinterpret_cast<wlr_output_mode*>(this); }
};

const char* formatName(uint32_t format) {
    switch (format) {
    case kFormatXR24: return "XR24";
    case kFormatXR30: return "XR30";
    case kFormatXB30: return "XB30";
    }
    return "?";
}

// A state staged by the ladder.
struct Staged {
    bool hdr = false;
    uint32_t format = 0;
    bool vrr = false;
};

// An output that answers through the three rules and records every call.
struct FakeOutput {
    // By default each step succeeds, so a test replaces just the rule whose refusal it is about.
    std::function<bool(const Staged&)> accepts = [](const Staged&) { return true; };
    std::function<bool(const Staged&)> passesTest = [](const Staged&) { return true; };
    std::function<FormatCommitResult(const Staged&)> commits = [](const Staged&) {
        return FormatCommitResult::Committed;
    };
    std::vector<std::string> calls;
    // Holds the latest attempt, even a refused one; test and commit are judged by it.
    Staged staged;
    wlr_output_mode* mode = nullptr;

    // The callbacks capture this, so the FakeOutput must outlive the returned ops and stay at its
    // address.
    FormatSequenceOps ops() {
        FormatSequenceOps ops;
        // One factory makes both stage callbacks, with the HDR flag fixed when it is called.
        // Format XR30 with VRR is logged as "stageHdr XR30 on" or "stageSdr XR30 on".
        auto stage = [this](bool hdr) {
            return [this, hdr](uint32_t format, bool vrr) {
                calls.push_back(std::string(hdr ? "stageHdr " : "stageSdr ") + formatName(format) +
                                (vrr ? " on" : " off"));
                // Stored before the rule is asked, because the rule reads this state.
                staged = {hdr, format, vrr};
                return accepts(staged);
            };
        };
        ops.stageSdr = stage(false);
        ops.stageHdr = stage(true);
        ops.test = [this] {
            calls.push_back("test");
            return passesTest(staged);
        };
        ops.commit = [this] {
            calls.push_back("commit");
            return commits(staged);
        };
        ops.clearHdr = [this] { calls.push_back("clearHdr"); };
        ops.setMode = [this](wlr_output_mode* m) {
            calls.push_back("setMode");
            mode = m;
        };
        ops.reportModeFallback = [this](const std::string& requested, wlr_output_mode*) {
            calls.push_back("reportModeFallback " + requested);
        };
        ops.reportVrrFallback = [this](FormatTier tier) {
            // The tier is logged as its number; in the expectations below 0 is Hdr and 2 is Plain.
            calls.push_back("reportVrrFallback " + std::to_string(int(tier)));
        };
        return ops;
    }
    int count(const std::string& call) const { return int(std::count(calls.begin(), calls.end(), call)); }
};

// The starting point for most tests: HDR is staged, the depth is 10 and VRR is on, so a run can
// pass through all three tiers. The current format is an 8-bit one, so it does not change which
// ten-bit format comes first.
FormatSequenceParams hdrParams() {
    FormatSequenceParams params;
    params.wantHdr = true;
    params.hdrStaged = true;
    params.currentFormat = kFormatXR24;
    params.bitDepth = 10;
    params.vrr = true;
    return params;
}

TEST(FormatLadder, HdrFallsToTheSecondFormatWithoutVrr) {
    FakeOutput output;
    // Accepts just the fourth attempt. Both formats are tried with VRR before either is tried
    // without it, and a refused staging goes on to the next one without a test or commit.
    output.accepts = [](const Staged& s) { return s.format == kFormatXB30 && !s.vrr; };
    auto params = hdrParams();
    auto result = runFormatSequence(params, output.ops());
    std::vector<std::string> expected = {
        "stageHdr XR30 on", "stageHdr XB30 on",   "stageHdr XR30 off", "stageHdr XB30 off", "test",
        "commit",           "reportVrrFallback 0"};
    EXPECT_EQ(output.calls, expected);
    EXPECT_TRUE(result.committed);
    EXPECT_EQ(result.tier, FormatTier::Hdr);
    EXPECT_EQ(result.format, kFormatXB30);
    EXPECT_TRUE(result.vrrDisabled);

    // Already reported for this tier: not again; for another tier: again.
    params.vrrFallbackLogged = true;
    // The report is held back when the flag is set and the stored tier equals the tier now
    // reached. The same flag with Plain stored does not silence a fallback in the Hdr tier.
    params.vrrFallbackTier = FormatTier::Hdr;
    FakeOutput again;
    // A fresh output starts with an empty log, so the count covers this run alone.
    again.accepts = output.accepts;
    runFormatSequence(params, again.ops());
    EXPECT_EQ(again.count("reportVrrFallback 0"), 0);
    params.vrrFallbackTier = FormatTier::Plain;
    FakeOutput other;
    other.accepts = output.accepts;
    runFormatSequence(params, other.ops());
    EXPECT_EQ(other.count("reportVrrFallback 0"), 1);
}

TEST(FormatLadder, TriesTheCurrentTenBitFormatFirst) {
    FakeOutput output;
    auto params = hdrParams();
    // With XB30 already in use it is staged ahead of XR30, and success on the first attempt leaves
    // XR30 untried. VRR is off from the start, so nothing counts as disabled.
    params.currentFormat = kFormatXB30;
    params.vrr = false;
    auto result = runFormatSequence(params, output.ops());
    EXPECT_EQ(output.calls, (std::vector<std::string>{"stageHdr XB30 off", "test", "commit"}));
    EXPECT_EQ(result.format, kFormatXB30);
    EXPECT_FALSE(result.vrrDisabled);
    EXPECT_TRUE(result.hdrReason.empty());
}

TEST(FormatLadder, ARejectedVrrCommitIsRetriedOnceWithoutTest) {
    FakeOutput output;
    // Staging and test pass with VRR and the commit alone is turned down. The same format is then
    // staged without VRR and committed at once, with no second "test" in the log.
    output.commits = [](const Staged& s) {
        return s.vrr ? FormatCommitResult::Rejected : FormatCommitResult::Committed;
    };
    auto result = runFormatSequence(hdrParams(), output.ops());
    EXPECT_EQ(output.calls, (std::vector<std::string>{"stageHdr XR30 on", "test", "commit", "stageHdr XR30 off",
                                                      "commit", "reportVrrFallback 0"}));
    EXPECT_EQ(result.tier, FormatTier::Hdr);
    EXPECT_TRUE(result.vrrDisabled);
}

TEST(FormatLadder, ARejectedHdrCommitMovesToTenBitSdr) {
    FakeOutput output;
    // Both HDR commits are rejected, with VRR and in the retry without it. The next tier begins
    // with VRR on again and succeeds, so vrrDisabled stays false although VRR was dropped for a
    // moment in the HDR tier.
    output.commits = [](const Staged& s) {
        return s.hdr ? FormatCommitResult::Rejected : FormatCommitResult::Committed;
    };
    auto result = runFormatSequence(hdrParams(), output.ops());
    std::vector<std::string> expected = {"stageHdr XR30 on",  "test",   "commit",
                                         "stageHdr XR30 off", "commit", "clearHdr",
                                         "stageSdr XR30 on",  "test",   "commit"};
    EXPECT_EQ(output.calls, expected); // neither XB30 nor a later HDR pass is tried
    EXPECT_EQ(result.tier, FormatTier::TenBitSdr);
    EXPECT_EQ(result.hdrReason, "HDR commit rejected by backend");
    EXPECT_TRUE(result.bitDepthReason.empty());
    EXPECT_FALSE(result.vrrDisabled);
}

TEST(FormatLadder, EightBitSkipsTheTenBitTier) {
    FakeOutput output;
    // HDR fails at staging here, not at commit, which gives a different reason text from the
    // rejected commit above.
    output.accepts = [](const Staged& s) { return !s.hdr; };
    auto params = hdrParams();
    params.bitDepth = 8;
    auto result = runFormatSequence(params, output.ops());
    EXPECT_EQ(output.count("stageSdr XR30 on"), 0);
    EXPECT_EQ(output.count("stageSdr XB30 on"), 0);
    EXPECT_EQ(result.tier, FormatTier::Plain);
    EXPECT_EQ(result.format, kFormatXR24);
    EXPECT_EQ(result.hdrReason, "backend rejected all 10-bit HDR render formats");
    // No reason is given for the depth, because with 8 bits asked for nothing was lost.
    EXPECT_TRUE(result.bitDepthReason.empty());
}

TEST(FormatLadder, EverythingRefused) {
    FakeOutput output;
    output.accepts = [](const Staged&) { return false; };
    auto result = runFormatSequence(hdrParams(), output.ops());
    EXPECT_FALSE(result.committed);
    // Refusals at staging exhaust the ladder but do not abort it; aborted is kept for a commit
    // that fails outright. Both flags are false together here.
    EXPECT_FALSE(result.aborted);
    EXPECT_EQ(result.hdrReason, "backend rejected all 10-bit HDR render formats");
    EXPECT_EQ(result.bitDepthReason, "backend rejected all 10-bit SDR render formats");
    EXPECT_EQ(output.count("commit"), 0);
}

TEST(FormatLadder, HdrNotStagedClearsAPreviousHdrState) {
    FakeOutput output;
    FormatSequenceParams params;
    params.wantHdr = true;
    params.hdrStaged = false;
    // HDR is wanted but could not be staged, while the output still carries it from before. The
    // old state must therefore be cleared ahead of the first SDR staging.
    params.hdrWasActive = true;
    params.hdrReason = "output has no HDR metadata";
    auto result = runFormatSequence(params, output.ops());
    EXPECT_EQ(output.calls, (std::vector<std::string>{"clearHdr", "stageSdr XR24 off", "test", "commit"}));
    // The reason passed in by the caller comes back unchanged, since no HDR attempt was made that
    // could replace it.
    EXPECT_EQ(result.hdrReason, "output has no HDR metadata");
    EXPECT_EQ(result.tier, FormatTier::Plain);
}

// When the ladder is exhausted it runs again with the kept live mode and then with the fallback
// mode.
TEST(FormatLadder, ModeRetriesAfterEveryRefusal) {
    ModeStandIn keptMode, fallbackMode;
    wlr_output_mode* kept = keptMode.get();
    wlr_output_mode* fallback = fallbackMode.get();
    RequestedOutputMode requested{2560, 1440, 144000};
    FakeOutput output;
    output.accepts = [](const Staged&) { return false; };
    auto params = hdrParams();
    params.requestedMode = &requested;
    params.keptLiveMode = kept;
    params.fallbackMode = fallback;
    auto result = runFormatSequence(params, output.ops());
    EXPECT_EQ(output.count("setMode"), 2);
    // This staging is the last rung and occurs once per run, so its count gives the number of
    // runs: the first one and one after each of the two setMode calls.
    EXPECT_EQ(output.count("stageSdr XR24 off"), 3); // three runs of the ladder
    // The refresh rate is printed in millihertz, so 144000 means 144 Hz.
    EXPECT_EQ(output.count("reportModeFallback 2560x1440@144000mHz"), 1);
    EXPECT_EQ(output.mode, fallback);
    EXPECT_TRUE(result.retriedModeset);
    EXPECT_TRUE(result.usedFallbackMode);
    EXPECT_TRUE(result.fallbackLogged);
    EXPECT_FALSE(result.committed);

    FakeOutput quiet;
    quiet.accepts = output.accepts;
    // The flag silences the report but not the retry: setMode is still called twice.
    params.modeFallbackLogged = true;
    // The parameters hold a pointer to this struct, so the change applies to the next run without
    // setting requestedMode again.
    requested.refresh = 0;
    result = runFormatSequence(params, quiet.ops());
    EXPECT_EQ(quiet.count("setMode"), 2);
    EXPECT_FALSE(result.fallbackLogged);
    // Searching backwards from position 0 can match just at the start of the string, so npos means
    // that the call does not begin with this text.
    for (const auto& call : quiet.calls) EXPECT_EQ(call.rfind("reportModeFallback", 0), std::string::npos);
}

TEST(FormatLadder, FallbackModeTextWithoutRefresh) {
    ModeStandIn fallbackMode;
    wlr_output_mode* fallback = fallbackMode.get();
    // A refresh of 0 drops the rate from the text: "1920x1080" instead of "1920x1080@60000mHz".
    RequestedOutputMode requested{1920, 1080, 0};
    FakeOutput output;
    bool fallbackStaged = false;
    // Captured by reference, so the rule starts to accept once setMode has been handed the
    // fallback mode. The first run therefore fails and the second commits.
    output.accepts = [&](const Staged&) { return fallbackStaged; };
    auto ops = output.ops();
    // The recording callback is kept and called from the replacement, so setMode still appears in
    // the log and output.mode is still updated.
    auto setMode = ops.setMode;
    ops.setMode = [&](wlr_output_mode* m) {
        setMode(m);
        fallbackStaged = m == fallback;
    };
    FormatSequenceParams params;
    params.requestedMode = &requested;
    params.fallbackMode = fallback;
    auto result = runFormatSequence(params, ops);
    EXPECT_EQ(output.count("reportModeFallback 1920x1080"), 1);
    // No kept live mode was given, so the retry with it is skipped and the fallback comes straight
    // after the first run.
    EXPECT_FALSE(result.retriedModeset);
    EXPECT_TRUE(result.usedFallbackMode);
    EXPECT_TRUE(result.committed);
}

// With neither a kept nor a fallback mode there is nothing to switch to, and one refused run ends
// the sequence.
TEST(FormatLadder, NoFallbackRunWithoutAFallbackMode) {
    RequestedOutputMode requested{1920, 1080, 60000};
    FakeOutput output;
    output.accepts = [](const Staged&) { return false; };
    FormatSequenceParams params;
    params.requestedMode = &requested;
    auto result = runFormatSequence(params, output.ops());
    EXPECT_EQ(output.count("setMode"), 0);
    EXPECT_FALSE(result.usedFallbackMode);
}

TEST(FormatLadder, AFailedCommitStopsEverything) {
    ModeStandIn keptMode, fallbackMode;
    wlr_output_mode* kept = keptMode.get();
    wlr_output_mode* fallback = fallbackMode.get();
    RequestedOutputMode requested{1920, 1080, 60000};
    // The first round fails in the HDR tier; in the second HDR is not staged, so the failure comes
    // in an SDR tier.
    for (bool hdr : {true, false}) {
        SCOPED_TRACE(hdr);
        FakeOutput output;
        // Failed is stronger than Rejected: a rejection leads to the next attempt, while a failure
        // ends the sequence after a single commit, with no retry without VRR, no lower tier and no
        // other mode.
        output.commits = [](const Staged&) { return FormatCommitResult::Failed; };
        auto params = hdrParams();
        params.hdrStaged = hdr;
        params.requestedMode = &requested;
        params.keptLiveMode = kept;
        params.fallbackMode = fallback;
        auto result = runFormatSequence(params, output.ops());
        EXPECT_TRUE(result.aborted);
        EXPECT_FALSE(result.committed);
        EXPECT_EQ(output.count("commit"), 1);
        EXPECT_EQ(output.count("setMode"), 0);
    }
}

TEST(FormatLadder, PlainTierMovesToThePassWithoutVrr) {
    FakeOutput output;
    // In the plain tier a rejected VRR commit leads to a full pass without VRR, so "test" appears
    // a second time, unlike the direct retry in the HDR tier.
    output.commits = [](const Staged& s) {
        return s.vrr ? FormatCommitResult::Rejected : FormatCommitResult::Committed;
    };
    FormatSequenceParams params;
    params.vrr = true;
    auto result = runFormatSequence(params, output.ops());
    EXPECT_EQ(output.calls, (std::vector<std::string>{"stageSdr XR24 on", "test", "commit", "stageSdr XR24 off", "test",
                                                      "commit", "reportVrrFallback 2"}));
    EXPECT_TRUE(result.vrrDisabled);
    EXPECT_EQ(result.tier, FormatTier::Plain);
}

} // namespace
