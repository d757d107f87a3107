// HDR luminances from EDID bytes: a base block announcing one CTA-861
// extension whose HDR static metadata block carries the coded luminances.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "output/output_hdr.hpp"
#include "server/wlr_color.hpp"

using namespace halvoren;

namespace {

// Bit positions follow the CTA-861 static metadata block: byte 1 of the payload is a set of
// transfer functions and byte 2 a set of metadata types, so the values are combined with |.
constexpr uint8_t kSdr = 1 << 0;
constexpr uint8_t kPq = 1 << 2;
constexpr uint8_t kHlg = 1 << 3;
constexpr uint8_t kType1 = 1 << 0;

// Writes the last of the 128 bytes so that they all add up to 0 modulo 256, as EDID blocks
// require. A sum of 300 gives 300 % 256 = 44 and a checksum of 212. The outer % 256 turns 256 into
// 0 when the sum is already a multiple. It has to run after the last change to the block.
void seal(uint8_t* block) {
    unsigned sum = 0;
    for (int i = 0; i < 127; ++i) sum += block[i];
    block[127] = static_cast<uint8_t>((256 - sum % 256) % 256);
}

// An EDID 1.4 of a display "BRV" whose CTA extension holds one HDR static
// metadata block with these transfer functions, metadata types and coded
// luminances (maximum, frame average, minimum).
std::vector<uint8_t> edidWith(uint8_t eotfs, uint8_t types, std::vector<uint8_t> luminances) {
    std::vector<uint8_t> edid(256, 0);
    const uint8_t header[] = {0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00};
    std::copy(std::begin(header), std::end(header), edid.begin());
    edid[8] = 0x0a; // "BRV"
    edid[9] = 0x56;
    edid[16] = 1;
    edid[17] = 30; // made in 2020
    edid[18] = 1;
    edid[19] = 4;
    edid[20] = 0xa5; // digital, 10 bits, DisplayPort
    edid[126] = 1;
    seal(edid.data());

    // The extension is the second 128-byte block and has a checksum of its own, so it is sealed
    // separately from the base block.
    uint8_t* cta = edid.data() + 128;
    cta[0] = 0x02;
    cta[1] = 0x03;
    std::vector<uint8_t> block = {0x06, eotfs, types};
    block.insert(block.end(), luminances.begin(), luminances.end());
    // The top three bits hold tag 7 and the low five the payload length, so three luminances give
    // 0xe0 | 6 = 0xe6. The payload has to stay below 32 bytes or its length would run into the
    // tag.
    cta[4] = static_cast<uint8_t>(0xe0 | block.size()); // extended tag block
    std::copy(block.begin(), block.end(), cta + 5);
    // Offset at which the data blocks end: four header bytes, the block's own header byte and the
    // payload, so 11 with three luminances and 8 with none.
    cta[2] = static_cast<uint8_t>(5 + block.size());
    seal(cta);
    return edid;
}

// The coding of the maximum and the frame average: each 32 codes double the value, so code 160
// gives 50 * 2^5 = 1600.
double codedMax(int code) { return 50.0 * std::pow(2.0, code / 32.0); }

TEST(HdrMetadata, LuminancesComeFromTheStaticMetadataBlock) {
    // The expected minimum depends on this unrounded maximum: code 18 gives 993.6 * (18/255)^2 /
    // 100, about 0.0495, while code 255 would give 9.936 and so meets the cap.
    const double max = codedMax(138); // about 993.6 cd/m2
    struct Case {
        const char* what;
        std::vector<uint8_t> luminances;
        double maxLuminance, frameAverage, minLuminance;
    } const cases[] = {
        {"frame average above the maximum is limited to it",
         {138, 145, 18},
         std::round(max),
         std::round(max),
         max * (18.0 / 255) * (18.0 / 255) / 100},
        {"a minimum above 6.5535 is capped", {138, 120, 255}, std::round(max), std::round(codedMax(120)), 6.5535},
        {"luminances left out are 0", {}, 0, 0, 0},
        {"only a maximum", {160}, std::round(codedMax(160)), 0, 0},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> edid = edidWith(kSdr | kPq, kType1, c.luminances);
        const std::optional<HdrStaticMetadata> metadata = hdrStaticMetadataFromEdid(edid);
        // Ends the test before the lines below dereference an empty optional.
        ASSERT_TRUE(metadata) << c.what;
        EXPECT_DOUBLE_EQ(metadata->maxLuminance, c.maxLuminance) << c.what;
        EXPECT_DOUBLE_EQ(metadata->maxFrameAverageLuminance, c.frameAverage) << c.what;
        EXPECT_NEAR(metadata->minLuminance, c.minLuminance, 1e-4) << c.what;
    }
}

TEST(HdrMetadata, NoMetadataWithoutPqTypeOneOrAParsableEdid) {
    std::vector<uint8_t> broken = edidWith(kPq, kType1, {138});
    // An EDID has to begin with 0x00, so this spoils the fixed header and, as the block is not
    // sealed again, its checksum too.
    broken[0] = 0x12;
    struct Case {
        const char* what;
        std::vector<uint8_t> edid;
    } const cases[] = {
        {"empty", {}},
        {"not an EDID", broken},
        {"truncated", std::vector<uint8_t>(broken.begin(), broken.begin() + 20)},
        {"HLG only", edidWith(kSdr | kHlg, kType1, {138})},
        {"no metadata type 1", edidWith(kPq, 0, {138})},
    };
    for (const Case& c : cases) EXPECT_FALSE(hdrStaticMetadataFromEdid(c.edid)) << c.what;
    // A base block alone has no CTA extension and so no HDR block.
    std::vector<uint8_t> base = edidWith(kPq, kType1, {138});
    base.resize(128);
    // The extension count has to match the shortened data, and changing it makes the old checksum
    // wrong, hence the second seal.
    base[126] = 0;
    seal(base.data());
    EXPECT_FALSE(hdrStaticMetadataFromEdid(base));
}

// The mastering volume given with HDR output: the display's own primaries
// when they make a gamut, else BT.2020's; its EDID luminances, else zeros.
TEST(HdrMetadata, TheOutputDescriptionCarriesTheDisplaysVolume) {
    wlr_color_primaries bt2020{};
    wlr_color_primaries_from_named(&bt2020, WLR_COLOR_NAMED_PRIMARIES_BT2020);
    const wlr_color_primaries panel{{0.68f, 0.32f}, {0.265f, 0.69f}, {0.15f, 0.06f}, {0.3127f, 0.329f}};
    wlr_color_primaries noWhite = panel;
    noWhite.white = {0.0f, 0.329f};
    wlr_color_primaries flat = panel;
    // Two equal corners leave a triangle without area.
    flat.blue = flat.green;
    wlr_color_primaries outside = panel;
    // Chromaticities have x + y of at most 1; here they add up to 1.1.
    outside.red = {0.8f, 0.3f};
    struct Case {
        const char* what;
        const wlr_color_primaries* display;
        const wlr_color_primaries& expected;
    } const cases[] = {
        {"no display primaries", nullptr, bt2020},           {"the panel's gamut", &panel, panel},
        {"a white point at x = 0", &noWhite, bt2020},        {"a degenerate triangle", &flat, bt2020},
        {"a primary outside the diagram", &outside, bt2020},
    };
    for (const Case& c : cases) {
        const wlr_output_image_description d = makeHdrOutputDescription(c.display, std::nullopt);
        // The signal itself stays BT.2020 with PQ in each case; the display's primaries show only
        // in the mastering volume.
        EXPECT_EQ(d.primaries, WLR_COLOR_NAMED_PRIMARIES_BT2020) << c.what;
        EXPECT_EQ(d.transfer_function, WLR_COLOR_TRANSFER_FUNCTION_ST2084_PQ) << c.what;
        EXPECT_FLOAT_EQ(d.mastering_display_primaries.red.x, c.expected.red.x) << c.what;
        EXPECT_FLOAT_EQ(d.mastering_display_primaries.blue.y, c.expected.blue.y) << c.what;
        EXPECT_FLOAT_EQ(d.mastering_display_primaries.white.x, c.expected.white.x) << c.what;
        EXPECT_EQ(d.max_cll, 0) << c.what;
    }
    // Three different luminances, 994, 673 and about 0.0495, so that a field filled from the wrong
    // one shows.
    const std::optional<HdrStaticMetadata> metadata = hdrStaticMetadataFromEdid(edidWith(kPq, kType1, {138, 120, 18}));
    ASSERT_TRUE(metadata);
    const wlr_output_image_description d = makeHdrOutputDescription(&panel, metadata);
    EXPECT_DOUBLE_EQ(d.mastering_luminance.max, metadata->maxLuminance);
    EXPECT_DOUBLE_EQ(d.mastering_luminance.min, metadata->minLuminance);
    EXPECT_DOUBLE_EQ(d.max_cll, metadata->maxLuminance);
    EXPECT_DOUBLE_EQ(d.max_fall, metadata->maxFrameAverageLuminance);
}

} // namespace
