// Colour descriptions: wire numbering, default luminances, equality, the HDR
// output test and the descriptions derived for outputs.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "color/color_description.hpp"
#include "server/wlr_color.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

using namespace halvoren;

namespace {

struct WireCase {
    uint32_t value;
    uint32_t version;
    uint32_t toWire;
    uint32_t fromWire;
};

TEST(ColorDescription, TransferFunctionNumberingDependsOnVersion) {
    const WireCase cases[] = {
        {14, 1, 9, 14}, {14, 2, 14, 14}, {9, 1, 9, 14}, {9, 2, 9, 9}, {11, 1, 11, 11}, {5, 3, 5, 5},
    };
    for (const WireCase& c : cases) {
        EXPECT_EQ(colorTransferFunctionToWire(c.value, c.version), c.toWire) << c.value << " v" << c.version;
        EXPECT_EQ(colorTransferFunctionFromWire(c.value, c.version), c.fromWire) << c.value << " v" << c.version;
    }
    EXPECT_TRUE(colorTransferFunctionWireValid(13, 1));
    EXPECT_FALSE(colorTransferFunctionWireValid(14, 1));
    EXPECT_TRUE(colorTransferFunctionWireValid(14, 2));
    EXPECT_FALSE(colorTransferFunctionWireValid(0, 3));
    EXPECT_FALSE(colorTransferFunctionWireValid(15, 3));
}

TEST(ColorDescription, DefaultLuminancesPerTransferFunction) {
    struct Case {
        uint32_t tf;
        float min, max, reference;
    } const cases[] = {{1, 0.01f, 100, 100}, {11, 0.005f, 10000, 203}, {0, 0.2f, 80, 80}, {14, 0.2f, 80, 80}};
    for (const Case& c : cases) {
        const ColorLuminances l = defaultColorLuminances(c.tf);
        EXPECT_FLOAT_EQ(l.min, c.min) << c.tf;
        EXPECT_FLOAT_EQ(l.max, c.max) << c.tf;
        EXPECT_FLOAT_EQ(l.reference, c.reference) << c.tf;
    }
}

TEST(ColorDescription, EqualityIgnoresFieldsThatAreNotInUse) {
    struct Case {
        const char* what;
        std::function<void(ColorDescription&, ColorDescription&)> change;
        bool equal;
    } const cases[] = {
        {"custom primaries beside named ones",
         [](ColorDescription& a, ColorDescription& b) {
             a.primaries = b.primaries = 1;
             a.customPrimaries[0] = 0.5f;
         },
         true},
        {"custom primaries in use", [](ColorDescription& a, ColorDescription&) { a.customPrimaries[0] = 0.5f; }, false},
        {"unset target primaries", [](ColorDescription& a, ColorDescription&) { a.targetPrimaries[3] = 0.1f; }, true},
        {"set target primaries",
         [](ColorDescription& a, ColorDescription& b) {
             a.hasTargetPrimaries = b.hasTargetPrimaries = true;
             a.targetPrimaries[3] = 0.1f;
         },
         false},
        {"unset target luminance", [](ColorDescription& a, ColorDescription&) { a.targetMaxLuminance = 1000; }, true},
        {"light level", [](ColorDescription& a, ColorDescription&) { a.maxFall = 10; }, false},
        {"multiplier", [](ColorDescription& a, ColorDescription&) { a.luminanceMultiplier = 2; }, false},
        {"hdr flag", [](ColorDescription& a, ColorDescription&) { a.hdr = true; }, false},
        {"NaN", [](ColorDescription& a, ColorDescription& b) { a.minLuminance = b.minLuminance = NAN; }, false},
    };
    for (const Case& c : cases) {
        ColorDescription a, b;
        c.change(a, b);
        EXPECT_EQ(colorDescriptionsEqual(a, b), c.equal) << c.what;
    }
}

TEST(ColorDescription, HdrOutputIsRequestedByContentAboveReferenceWhite) {
    struct Case {
        bool hdr;
        uint32_t maxCll;
        bool hasTarget;
        float targetMax;
        bool requests;
    } const cases[] = {
        {true, 0, false, 0, true},        {true, 203, false, 0, false},  {true, 204, false, 0, true},
        {true, 100, true, 1000, true},    {true, 100, true, 203, false}, {false, 0, false, 0, false},
        {false, 4000, true, 4000, false},
    };
    for (const Case& c : cases) {
        ColorDescription d;
        d.hdr = c.hdr;
        d.maxCll = c.maxCll;
        d.referenceLuminance = 203;
        d.hasTargetLuminance = c.hasTarget;
        d.targetMaxLuminance = c.targetMax;
        EXPECT_EQ(colorDescriptionRequestsHdrOutput(d), c.requests) << c.maxCll << " " << c.targetMax;
    }
}

TEST(ColorDescription, OutputWithoutImageDescriptionIsSrgbUnlessHdrMayFollow) {
    const ColorDescription sdr = outputColorDescription(nullptr, 300, false);
    EXPECT_EQ(sdr.transferFunction, kTfCompoundPower24);
    EXPECT_EQ(sdr.primaries, kPrimariesSrgb);
    EXPECT_FLOAT_EQ(sdr.referenceLuminance, 80);
    EXPECT_FALSE(sdr.hdr);
    EXPECT_TRUE(colorDescriptionsEqual(sdr, outputColorDescription(nullptr, 203, false)));

    const ColorDescription automatic = outputColorDescription(nullptr, 300, true);
    EXPECT_EQ(automatic.transferFunction, kTfPq);
    EXPECT_EQ(automatic.primaries, kPrimariesBt2020);
    EXPECT_FLOAT_EQ(automatic.referenceLuminance, 300);
    EXPECT_FLOAT_EQ(automatic.maxLuminance, 10000);
    EXPECT_TRUE(automatic.hdr && automatic.hasLuminances && automatic.hasTargetPrimaries);
    EXPECT_FLOAT_EQ(automatic.targetPrimaries[0], 0.64f);
    EXPECT_FALSE(colorDescriptionsEqual(automatic, outputColorDescription(nullptr, 203, true)));
}

TEST(ColorDescription, OutputImageDescriptionGivesPqWithTheSdrWhite) {
    wlr_output_image_description image{};
    image.primaries = WLR_COLOR_NAMED_PRIMARIES_BT2020;
    image.transfer_function = WLR_COLOR_TRANSFER_FUNCTION_ST2084_PQ;
    image.mastering_luminance.min = 0.5;
    image.mastering_luminance.max = 0.5;
    image.max_cll = 999.5;
    image.max_fall = 400.4;
    ColorDescription d = outputColorDescription(&image, 250, false);
    EXPECT_EQ(d.transferFunction, kTfPq);
    EXPECT_EQ(d.primaries, kPrimariesBt2020);
    EXPECT_FLOAT_EQ(d.referenceLuminance, 250);
    EXPECT_TRUE(d.hdr && d.hasLuminances);
    EXPECT_FALSE(d.hasTargetPrimaries);
    EXPECT_FALSE(d.hasTargetLuminance);
    EXPECT_EQ(d.maxCll, 1000u);
    EXPECT_EQ(d.maxFall, 400u);

    image.mastering_luminance.max = 1000;
    image.mastering_display_primaries.white = {0.3127f, 0.329f};
    d = outputColorDescription(&image, 250, false);
    EXPECT_TRUE(d.hasTargetLuminance);
    EXPECT_FLOAT_EQ(d.targetMaxLuminance, 1000);
    EXPECT_TRUE(d.hasTargetPrimaries);
    EXPECT_FLOAT_EQ(d.targetPrimaries[6], 0.3127f);
}

} // namespace
