/*
 * Evaluates color transforms on the CPU and compares them with values worked out by formula, with
 * no renderer involved. It covers the encoding curves, lookup tables, matrices, pipelines and ICC
 * profiles, as well as the matrices and luminances that come from primaries and transfer
 * functions. Transforms are reference counted: creating one gives the test a reference, pipelines
 * and composed results hold their own on each element, and a test ends by dropping what it
 * created. Several tests read ref_count directly to pin down that ownership.
 */
#include <gtest/gtest.h>

#include <lcms2.h>
#include <vector>

#include "fx.hpp"
#include "log_capture.hpp"

namespace {

// The nine elements are compared in row order. A tolerance of 0 asks for exact equality.
void expectMatrixNear(const float* actual, const float* expected, float tolerance = 1e-4f) {
    for (int i = 0; i < 9; i++) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "element " << i;
    }
}

float eval1(wlr_color_transform* tr, float x) {
    // The same value goes into the three channels and only the first is returned, so this suits
    // transforms that treat the channels alike. The -1 in out makes an evaluation that writes
    // nothing stand out.
    float in[3] = {x, x, x}, out[3] = {-1, -1, -1};
    wlr_color_transform_eval(tr, out, in);
    return out[0];
}

wlr_color_transform* inverseEotf(wlr_color_transfer_function tf) {
    return wlr_color_transform_init_linear_to_inverse_eotf(tf);
}

} // namespace

TEST(ColorTransform, InverseEotfValues) {
    struct Case {
        wlr_color_transfer_function tf;
        float in, out;
    };
    // The inputs sit at the joints of the curves. 0.0031308 is the end of the straight part of
    // sRGB, where the result is simply 12.92 times the input. PQ clamps to 0..1, so -0.5 acts like
    // 0 and 2 like 1, while the extended linear function lets 3.5 through.
    const Case cases[] = {
        {WLR_COLOR_TRANSFER_FUNCTION_SRGB, 0.0031308f, 0.0031308f * 12.92f},
        {WLR_COLOR_TRANSFER_FUNCTION_SRGB, 0.5f, 0.735357f},
        {WLR_COLOR_TRANSFER_FUNCTION_SRGB, 1.0f, 1.0f},
        {WLR_COLOR_TRANSFER_FUNCTION_ST2084_PQ, -0.5f, 7.309559e-7f},
        {WLR_COLOR_TRANSFER_FUNCTION_ST2084_PQ, 0.0f, 7.309559e-7f},
        {WLR_COLOR_TRANSFER_FUNCTION_ST2084_PQ, 1.0f, 1.0f},
        {WLR_COLOR_TRANSFER_FUNCTION_ST2084_PQ, 2.0f, 1.0f},
        {WLR_COLOR_TRANSFER_FUNCTION_ST2084_PQ, 0.01f, 0.508078f}, // 100 cd/m²
        {WLR_COLOR_TRANSFER_FUNCTION_EXT_LINEAR, 0.25f, 0.25f},
        {WLR_COLOR_TRANSFER_FUNCTION_EXT_LINEAR, 3.5f, 3.5f},
        {WLR_COLOR_TRANSFER_FUNCTION_GAMMA22, 0.5f, 0.729740f},
        {WLR_COLOR_TRANSFER_FUNCTION_BT1886, 1.0f, 1.0f},
        {WLR_COLOR_TRANSFER_FUNCTION_BT1886, 0.0001f, 0.0f}, // the black level encodes to 0
    };
    for (const auto& c : cases) {
        wlr_color_transform* tr = inverseEotf(c.tf);
        ASSERT_NE(tr, nullptr);
        EXPECT_NEAR(eval1(tr, c.in), c.out, 5e-5f) << "tf " << c.tf << " of " << c.in;
        wlr_color_transform_unref(tr);
    }
    wlr_color_transform* pq = inverseEotf(WLR_COLOR_TRANSFER_FUNCTION_ST2084_PQ);
    // The table allows a small error; here clamping has to make the two results identical.
    EXPECT_EQ(eval1(pq, 2.0f), eval1(pq, 1.0f));
    wlr_color_transform_unref(pq);
}

TEST(ColorTransform, LookupTableInterpolates) {
    const uint16_t r[] = {0, 65535}, g[] = {65535, 0}, b[] = {0, 65535};
    wlr_color_transform* tr = wlr_color_transform_init_lut_3x1d(2, r, g, b);
    ASSERT_NE(tr, nullptr);
    // With two entries the position equals the input. Red rises, so 0.25 stays 0.25; green falls,
    // so it becomes 0.75; blue lies past the end of its table.
    float in[3] = {0.25f, 0.25f, 1.5f}, out[3];
    wlr_color_transform_eval(tr, out, in);
    EXPECT_NEAR(out[0], 0.25f, 1e-6f);
    EXPECT_NEAR(out[1], 0.75f, 1e-6f);
    EXPECT_FLOAT_EQ(out[2], 1.0f); // above 1: the last entry

    // The tables are copied.
    auto* lut = color_transform_lut_3x1d_from_base(tr);
    EXPECT_NE(lut->lut_3x1d, r);
    EXPECT_EQ(lut->dim, 2u);
    // The channels are stored one after another with dim entries each, so index 2 is the first
    // green entry, 65535.
    EXPECT_EQ(lut->lut_3x1d[2], 65535);
    wlr_color_transform_unref(tr);

    const uint16_t ramp[] = {0, 1000, 30000, 65535};
    tr = wlr_color_transform_init_lut_3x1d(4, ramp, ramp, ramp);
    // With four entries, 0.5 falls at position 0.5 * 3 = 1.5, halfway between 1000 and 30000:
    // 15500 / 65535, about 0.237.
    EXPECT_NEAR(eval1(tr, 0.5f), (1000 + 30000) / 2.0f / 65535.0f, 1e-6f);
    wlr_color_transform_unref(tr);
}

TEST(ColorTransform, MatrixAndPipelineApplyInOrder) {
    // Row by row: the first output takes green, the second takes red and the third is twice blue.
    const float swap[9] = {0, 1, 0, 1, 0, 0, 0, 0, 2};
    wlr_color_transform* matrix = wlr_color_transform_init_matrix(swap);
    float in[3] = {0.1f, 0.2f, 0.3f}, out[3];
    wlr_color_transform_eval(matrix, out, in);
    EXPECT_FLOAT_EQ(out[0], 0.2f);
    EXPECT_FLOAT_EQ(out[1], 0.1f);
    EXPECT_FLOAT_EQ(out[2], 0.6f);

    wlr_color_transform* gamma = inverseEotf(WLR_COLOR_TRANSFER_FUNCTION_GAMMA22);
    wlr_color_transform* list[] = {matrix, gamma};
    wlr_color_transform* pipeline = wlr_color_transform_init_pipeline(list, 2);
    EXPECT_EQ(matrix->ref_count, 2);
    // Input and output are the same array, so each step has to read its three values before it
    // overwrites them.
    wlr_color_transform_eval(pipeline, in, in); // in place
    EXPECT_NEAR(in[0], std::pow(0.2f, 1 / 2.2f), 1e-5f);
    // The order shows here. Doubling first gives 0.6 and then about 0.79, whereas encoding 0.3
    // first and doubling afterwards would give about 1.16.
    EXPECT_NEAR(in[2], std::pow(0.6f, 1 / 2.2f), 1e-5f);

    wlr_color_transform_unref(pipeline);
    // Releasing the pipeline drops its references but leaves the elements alive for their other
    // owner.
    EXPECT_EQ(matrix->ref_count, 1);
    EXPECT_EQ(gamma->ref_count, 1);
    wlr_color_transform_unref(matrix);
    wlr_color_transform_unref(gamma);
}

TEST(ColorTransform, SharedElementSurvivesTheFirstPipeline) {
    wlr_color_transform* shared = inverseEotf(WLR_COLOR_TRANSFER_FUNCTION_SRGB);
    wlr_color_transform* other = inverseEotf(WLR_COLOR_TRANSFER_FUNCTION_GAMMA22);
    wlr_color_transform* a_list[] = {shared, other};
    wlr_color_transform* b_list[] = {other, shared};
    wlr_color_transform* a = wlr_color_transform_init_pipeline(a_list, 2);
    wlr_color_transform* b = wlr_color_transform_init_pipeline(b_list, 2);
    // From here on the two pipelines alone keep the elements alive, so shared and other may be
    // used only while one of them exists.
    wlr_color_transform_unref(shared);
    wlr_color_transform_unref(other);
    EXPECT_EQ(shared->ref_count, 2);
    wlr_color_transform_unref(a);
    EXPECT_EQ(shared->ref_count, 1);
    // b runs gamma first and sRGB second: 0.5 becomes about 0.73 and then about 0.87.
    EXPECT_NEAR(eval1(b, 0.5f), eval1(shared, eval1(other, 0.5f)), 1e-6f);
    wlr_color_transform_unref(b);
    // Both calls accept null, so a caller may pass on an optional transform without a check.
    wlr_color_transform_ref(nullptr);
    wlr_color_transform_unref(nullptr);
}

TEST(ColorTransform, ComposeFlattensAndSkipsNull) {
    wlr_color_transform* srgb = inverseEotf(WLR_COLOR_TRANSFER_FUNCTION_SRGB);
    // Starts as a pointer that is neither null nor a transform, so a compose that did not write
    // its result would be noticed.
    wlr_color_transform* result = reinterpret_cast<wlr_color_transform*>(0x1);

    wlr_color_transform* one[] = {nullptr, srgb, nullptr};
    ASSERT_TRUE(color_transform_compose(&result, one, 3));
    // A single remaining element comes back as itself with one more reference, not wrapped in a
    // pipeline. The caller has to unref the result here too.
    EXPECT_EQ(result, srgb);
    EXPECT_EQ(srgb->ref_count, 2);
    wlr_color_transform_unref(result);

    wlr_color_transform* none[] = {nullptr, nullptr};
    ASSERT_TRUE(color_transform_compose(&result, none, 2));
    // Nothing to apply is a success with a null result, so a caller has to tell that apart from a
    // failure by the return value.
    EXPECT_EQ(result, nullptr);

    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const uint16_t table[] = {0, 65535};
    wlr_color_transform* matrix = wlr_color_transform_init_matrix(identity);
    wlr_color_transform* lut = wlr_color_transform_init_lut_3x1d(2, table, table, table);
    wlr_color_transform* inner_list[] = {lut};
    wlr_color_transform* inner = wlr_color_transform_init_pipeline(inner_list, 1);
    wlr_color_transform* outer_list[] = {srgb, inner};
    wlr_color_transform* outer = wlr_color_transform_init_pipeline(outer_list, 2);
    // The nesting is matrix, then a pipeline of srgb and another pipeline that holds lut. The
    // result has to be the flat list of three in that same order.
    wlr_color_transform* nested[] = {matrix, outer};
    ASSERT_TRUE(color_transform_compose(&result, nested, 2));
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(result->type, COLOR_TRANSFORM_PIPELINE);
    auto* pipeline = color_transform_pipeline_from_base(result);
    ASSERT_EQ(pipeline->len, 3u);
    EXPECT_EQ(pipeline->transforms[0], matrix);
    EXPECT_EQ(pipeline->transforms[1], srgb);
    EXPECT_EQ(pipeline->transforms[2], lut);
    // Temporary references are gone: the inputs plus the result's own.
    EXPECT_EQ(matrix->ref_count, 2);
    EXPECT_EQ(lut->ref_count, 3); // inner, result, own

    // Each name holds one reference, so one unref each is enough. The order does not matter,
    // because a container keeps its elements alive until it goes itself.
    for (auto* tr : {result, outer, inner, matrix, lut, srgb}) {
        wlr_color_transform_unref(tr);
    }
}

TEST(ColorPrimaries, NamedSetsAndXyz) {
    wlr_color_primaries srgb, bt2020;
    wlr_color_primaries_from_named(&srgb, WLR_COLOR_NAMED_PRIMARIES_SRGB);
    wlr_color_primaries_from_named(&bt2020, WLR_COLOR_NAMED_PRIMARIES_BT2020);
    EXPECT_FLOAT_EQ(srgb.red.x, 0.64f);
    EXPECT_FLOAT_EQ(srgb.blue.y, 0.06f);
    EXPECT_FLOAT_EQ(bt2020.green.y, 0.797f);
    EXPECT_FLOAT_EQ(bt2020.white.x, 0.3127f);

    float m[9];
    wlr_color_primaries_to_xyz(&srgb, m);
    // The rows are X, Y and Z and the columns red, green and blue, so the middle row holds the
    // share of each primary in luminance.
    const float expected[9] = {0.4124f, 0.3576f, 0.1805f, 0.2126f, 0.7152f, 0.0722f, 0.0193f, 0.1192f, 0.9505f};
    expectMatrixNear(m, expected, 2e-4f);
    EXPECT_NEAR(m[3] + m[4] + m[5], 1.0f, 1e-5f); // white has Y = 1
}

TEST(ColorPrimaries, ConversionsBetweenSets) {
    wlr_color_primaries srgb, bt2020;
    wlr_color_primaries_from_named(&srgb, WLR_COLOR_NAMED_PRIMARIES_SRGB);
    wlr_color_primaries_from_named(&bt2020, WLR_COLOR_NAMED_PRIMARIES_BT2020);

    float absolute[9], relative[9];
    wlr_color_primaries_transform_absolute_colorimetric(&bt2020, &srgb, absolute);
    color_primaries_transform_relative_colorimetric(&bt2020, &srgb, relative);
    // Both sets have the same white, so adapting to it must change nothing, and the results have
    // to be equal to the last bit.
    expectMatrixNear(relative, absolute, 0.0f);
    // The well-known BT.2020 to BT.709 matrix.
    const float known[9] = {1.6605f, -0.5876f, -0.0728f, -0.1246f, 1.1329f, -0.0083f, -0.0182f, -0.1006f, 1.1187f};
    expectMatrixNear(absolute, known, 2e-3f);

    // Another white: relative conversion keeps white white, absolute does not.
    wlr_color_primaries d50 = srgb;
    d50.white = {0.3457f, 0.3585f};
    color_primaries_transform_relative_colorimetric(&d50, &srgb, relative);
    wlr_color_primaries_transform_absolute_colorimetric(&d50, &srgb, absolute);
    for (int row = 0; row < 3; row++) {
        // A row's sum is what the matrix makes of (1, 1, 1). Relative conversion must map white to
        // white, so every row has to add up to 1.
        EXPECT_NEAR(relative[3 * row] + relative[3 * row + 1] + relative[3 * row + 2], 1.0f, 1e-4f);
    }
    // The last row gives blue. D50 is a warmer white than that of sRGB, so without adaptation its
    // blue output moves clearly away from 1.
    EXPECT_GT(std::fabs(absolute[6] + absolute[7] + absolute[8] - 1.0f), 0.05f);
}

TEST(ColorPrimaries, SdrWhitePoint) {
    float m[9];
    const float white[3] = {1, 1, 1};
    color_transform_sdr_white_point_matrix(m, white);
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // A white of 1, 1, 1 has to give the exact identity, so that an unadjusted display is not
    // altered by rounding.
    expectMatrixNear(m, identity, 0.0f);

    const float warm[3] = {1.0f, 0.9f, 0.75f};
    color_transform_sdr_white_point_matrix(m, warm);
    // The sRGB decoding, straight below 0.04045 and a power curve above. The white point is given
    // in encoded values while the matrix works on linear light: 0.9 becomes about 0.787 and 0.75
    // about 0.522.
    auto decode = [](float x) { return x <= 0.04045f ? x / 12.92f : std::pow((x + 0.055f) / 1.055f, 2.4f); };
    for (int row = 0; row < 3; row++) {
        EXPECT_NEAR(m[3 * row] + m[3 * row + 1] + m[3 * row + 2], decode(warm[row]), 1e-4f);
    }
}

TEST(ColorPrimaries, DefaultLuminances) {
    struct Case {
        wlr_color_transfer_function tf;
        float min, max, reference;
    };
    // Values are in cd/m². For BT.1886, 0.01 / 100 = 0.0001 is the input that InverseEotfValues
    // expects to encode to 0.
    const Case cases[] = {
        {WLR_COLOR_TRANSFER_FUNCTION_ST2084_PQ, 0.005f, 10000, 203},
        {WLR_COLOR_TRANSFER_FUNCTION_BT1886, 0.01f, 100, 100},
        {WLR_COLOR_TRANSFER_FUNCTION_SRGB, 0.2f, 80, 80},
        {WLR_COLOR_TRANSFER_FUNCTION_GAMMA22, 0.2f, 80, 80},
        {WLR_COLOR_TRANSFER_FUNCTION_EXT_LINEAR, 0.2f, 80, 80},
    };
    for (const auto& c : cases) {
        wlr_color_luminances lum{};
        wlr_color_transfer_function_get_default_luminance(c.tf, &lum);
        EXPECT_FLOAT_EQ(lum.min, c.min) << c.tf;
        EXPECT_FLOAT_EQ(lum.max, c.max) << c.tf;
        EXPECT_FLOAT_EQ(lum.reference, c.reference) << c.tf;
    }
}

namespace {

// Returns the bytes of Little CMS's built-in sRGB profile, relabelled with the given device class.
// The curves and primaries stay the same, so the class is what a test varies.
std::vector<uint8_t> srgbProfile(cmsProfileClassSignature deviceClass) {
    cmsHPROFILE profile = cmsCreate_sRGBProfile();
    cmsSetDeviceClass(profile, deviceClass);
    cmsUInt32Number size = 0;
    // With a null buffer this call only reports the size needed; the second call fills the vector.
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

} // namespace

TEST(IccTransform, DisplayProfileEncodesLinearLight) {
    auto bytes = srgbProfile(cmsSigDisplayClass);
    wlr_color_transform* tr = wlr_color_transform_init_linear_to_icc(bytes.data(), bytes.size());
    ASSERT_NE(tr, nullptr);
    EXPECT_EQ(tr->type, COLOR_TRANSFORM_LCMS2);
    // The profile is sRGB, so the result should match the formula's 0.7354. The tolerance is wider
    // than for the formula transforms, as the value passes through the color engine and the
    // profile's stored numbers.
    EXPECT_NEAR(eval1(tr, 0.5f), 0.7354f, 3e-3f);
    EXPECT_NEAR(eval1(tr, 1.0f), 1.0f, 3e-3f);
    wlr_color_transform_unref(tr);
}

TEST(IccTransform, OtherDeviceClassesAreRefused) {
    halvoren::test::captureLogs();
    // Discards what was captured earlier, because the number of lines is checked exactly below.
    halvoren::test::takeCapturedLogs();
    for (auto deviceClass : {cmsSigOutputClass, cmsSigInputClass}) {
        auto bytes = srgbProfile(deviceClass);
        EXPECT_EQ(wlr_color_transform_init_linear_to_icc(bytes.data(), bytes.size()), nullptr);
    }
    auto logs = halvoren::test::takeCapturedLogs();
    // One line for each of the two refused classes.
    ASSERT_EQ(logs.size(), 2u);
    EXPECT_NE(logs[0].find("ICC profile must have the Display device class"), std::string::npos);

    const char garbage[] = "not a profile";
    // sizeof counts the terminating zero, so 14 bytes are passed, and they do not form a profile.
    EXPECT_EQ(wlr_color_transform_init_linear_to_icc(garbage, sizeof(garbage)), nullptr);
    bool reported = false;
    for (const auto& line : halvoren::test::takeCapturedLogs()) {
        // The library may log lines of its own beside this one, so the message is searched for in
        // all of them instead of at a fixed place.
        reported = reported || line.find("cmsOpenProfileFromMemTHR failed") != std::string::npos;
    }
    EXPECT_TRUE(reported);
}
