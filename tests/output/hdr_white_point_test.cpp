// The HDR white point a gamma ramp gives: identity ramps in either scaling
// keep white, any other channel is scaled by its last entry.

#include <gtest/gtest.h>

#include <vector>

#include "output/output_hdr.hpp"

using namespace halvoren;

namespace {

std::vector<uint16_t> identityRamp(size_t size, bool byEntries) {
    std::vector<uint16_t> ramp;
    for (int channel = 0; channel < 3; ++channel)
        for (size_t j = 0; j < size; ++j)
            ramp.push_back(static_cast<uint16_t>(byEntries ? j * 65536 / size : j * 65535 / (size - 1)));
    return ramp;
}

TEST(HdrWhitePoint, IdentityRampsKeepWhite) {
    for (bool byEntries : {false, true}) {
        const std::vector<uint16_t> ramp = identityRamp(256, byEntries);
        const auto gains = hdrWhitePointFromGamma(ramp.data(), 256);
        EXPECT_EQ(gains, (std::array<float, 3>{1, 1, 1})) << byEntries;
    }
    EXPECT_EQ(hdrWhitePointFromGamma(nullptr, 0), (std::array<float, 3>{1, 1, 1}));
}

TEST(HdrWhitePoint, OtherChannelsTakeTheirLastEntry) {
    std::vector<uint16_t> ramp = identityRamp(256, false);
    for (size_t j = 0; j < 256; ++j) ramp[j] = static_cast<uint16_t>(j * 128);
    const auto gains = hdrWhitePointFromGamma(ramp.data(), 256);
    EXPECT_NEAR(gains[0], 32640.0f / 65535.0f, 1e-6);
    EXPECT_FLOAT_EQ(gains[1], 1.0f);
    EXPECT_FLOAT_EQ(gains[2], 1.0f);
    // A one-entry ramp is never an identity.
    const uint16_t single[3] = {65535, 32768, 0};
    const auto one = hdrWhitePointFromGamma(single, 1);
    EXPECT_FLOAT_EQ(one[0], 1.0f);
    EXPECT_NEAR(one[1], 32768.0f / 65535.0f, 1e-6);
    EXPECT_FLOAT_EQ(one[2], 0.0f);
}

// What the configured-state apply stages for the gamma ramp, by output mode
// and whether the client's ramp could be applied.
TEST(GammaStaging, HdrDropsTheRampAndSdrKeepsItWhenItApplies) {
    struct Case {
        const char* what;
        GammaOutputMode mode;
        bool rampApplies;
        bool result, rampTried, cleared;
    } const cases[] = {
        {"HDR", GammaOutputMode::Hdr, true, true, false, true},
        {"SDR with a ramp that applies", GammaOutputMode::Sdr, true, true, true, false},
        {"SDR with a ramp that fails", GammaOutputMode::Sdr, false, false, true, true},
    };
    for (const Case& c : cases) {
        bool tried = false, cleared = false;
        const GammaTransitionOps ops{[&] { cleared = true; },
                                     [&] {
                                         tried = true;
                                         return c.rampApplies;
                                     }};
        EXPECT_EQ(stageGammaForOutputMode(c.mode, ops), c.result) << c.what;
        EXPECT_EQ(tried, c.rampTried) << c.what;
        EXPECT_EQ(cleared, c.cleared) << c.what;
    }
}

} // namespace
