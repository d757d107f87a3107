/*
 * Compares the pixel format and GL extension helpers with expectations written out by hand. DRM
 * codes are spelled as four characters and packed by fourcc(), then looked up for their layout,
 * alpha, YCbCr class and strides. A second table holds the GL side, whose rows are checked for
 * content and position, and whose support and resolved values are then checked under different
 * renderer flags. The renderer used for that is a zeroed struct with the flags set by hand, and
 * the tests here draw nothing.
 */
#include <gtest/gtest.h>

#include <string>

#include "fx.hpp"

namespace {

// The expected layout of one format. A null opaque stands for an opaque_substitute of 0, and block
// sizes of 0 are compared as they are stored: a format with one pixel per block leaves them unset.
struct LayoutRow {
    const char* code;
    const char* opaque;
    uint32_t bytesPerBlock;
    uint32_t blockWidth, blockHeight;
};

// Codes shorter than four letters are padded with spaces, and these belong to the code: "R8  "
// without them would pack to another number. The two rows at the end are the ones whose blocks
// hold more than one pixel.
const LayoutRow kLayouts[] = {
    {"XR24", nullptr, 4, 0, 0}, {"AR24", "XR24", 4, 0, 0},   {"XB24", nullptr, 4, 0, 0},  {"AB24", "XB24", 4, 0, 0},
    {"RX24", nullptr, 4, 0, 0}, {"RA24", "RX24", 4, 0, 0},   {"BX24", nullptr, 4, 0, 0},  {"BA24", "BX24", 4, 0, 0},
    {"R8  ", nullptr, 1, 0, 0}, {"R  H", nullptr, 2, 0, 0},  {"R  F", nullptr, 4, 0, 0},  {"GR88", nullptr, 2, 0, 0},
    {"GR H", nullptr, 4, 0, 0}, {"GR F", nullptr, 8, 0, 0},  {"RG24", nullptr, 3, 0, 0},  {"BG24", nullptr, 3, 0, 0},
    {"BG48", nullptr, 6, 0, 0}, {"BGRH", nullptr, 6, 0, 0},  {"BGRF", nullptr, 12, 0, 0}, {"RX12", nullptr, 2, 0, 0},
    {"RA12", "RX12", 2, 0, 0},  {"BX12", nullptr, 2, 0, 0},  {"BA12", "BX12", 2, 0, 0},   {"RX15", nullptr, 2, 0, 0},
    {"RA15", "RX15", 2, 0, 0},  {"BX15", nullptr, 2, 0, 0},  {"BA15", "BX15", 2, 0, 0},   {"XR15", nullptr, 2, 0, 0},
    {"AR15", "XR15", 2, 0, 0},  {"RG16", nullptr, 2, 0, 0},  {"BG16", nullptr, 2, 0, 0},  {"XR30", nullptr, 4, 0, 0},
    {"AR30", "XR30", 4, 0, 0},  {"XB30", nullptr, 4, 0, 0},  {"AB30", "XB30", 4, 0, 0},   {"XB4H", nullptr, 8, 0, 0},
    {"AB4H", "XB4H", 8, 0, 0},  {"AB8F", nullptr, 16, 0, 0}, {"XB48", nullptr, 8, 0, 0},  {"AB48", "XB48", 8, 0, 0},
    {"YVYU", nullptr, 4, 2, 1}, {"VYUY", nullptr, 4, 2, 1},
};

const char* const kOpaque[] = {"XR24", "XB24", "RX24", "BX24", "R8  ", "GR88", "RG24", "BG24",
                               "RX12", "BX12", "RX15", "BX15", "XR15", "RG16", "BG16", "XR30",
                               "XB30", "XB4H", "XB48", "YVYU", "VYUY", "NV12", "P010"};

// Independent of kLayouts and kOpaque: NV12 is listed here and as opaque but has no layout row,
// while AYUV is YCbCr and has alpha.
const char* const kYcbcr[] = {"AYUV", "NV12", "NV15", "NV16", "NV20", "NV21", "NV24", "NV30", "NV42", "NV61",
                              "P010", "P012", "P016", "P030", "P210", "Q401", "Q410", "S010", "S012", "S016",
                              "S210", "S212", "S216", "S410", "S412", "S416", "UYVY", "VU24", "VU30", "VYUY",
                              "X0L0", "X0L2", "XV30", "XV36", "XV48", "XYUV", "Y0L0", "Y0L2", "Y210", "Y212",
                              "Y216", "Y410", "Y412", "Y416", "YU08", "YU10", "YU11", "YU12", "YU16", "YU24",
                              "YUV9", "YUYV", "YV11", "YV12", "YV16", "YV24", "YVU9", "YVYU"};

// Packs the characters with the first in the lowest byte, as DRM does: "XR24" is 0x58, 0x52, 0x32,
// 0x34 and gives 0x34325258. The cast to uint8_t keeps a negative char from spreading its sign
// into the higher bytes, and the one to uint32_t keeps the shift by 24 out of signed overflow. The
// string needs at least four characters.
uint32_t fourcc(const char* c) {
    return uint32_t(uint8_t(c[0])) | uint32_t(uint8_t(c[1])) << 8 | uint32_t(uint8_t(c[2])) << 16 |
           uint32_t(uint8_t(c[3])) << 24;
}

} // namespace

TEST(PixelFormats, EveryTableRowHasItsLayout) {
    for (const auto& row : kLayouts) {
        const wlr_pixel_format_info* info = drm_get_pixel_format_info(fourcc(row.code));
        // A missing row ends the test here, since the checks below read through the pointer.
        ASSERT_NE(info, nullptr) << row.code;
        EXPECT_EQ(info->drm_format, fourcc(row.code));
        EXPECT_EQ(info->opaque_substitute, row.opaque ? fourcc(row.opaque) : 0u) << row.code;
        EXPECT_EQ(info->bytes_per_block, row.bytesPerBlock) << row.code;
        EXPECT_EQ(info->block_width, row.blockWidth) << row.code;
        EXPECT_EQ(info->block_height, row.blockHeight) << row.code;
    }
    // Formats without a row give null, and so does the code 0, which opaque_substitute uses for
    // "none".
    EXPECT_EQ(drm_get_pixel_format_info(fourcc("NV12")), nullptr);
    EXPECT_EQ(drm_get_pixel_format_info(0), nullptr);
}

TEST(PixelFormats, MinimumStrideAndStrideCheck) {
    const wlr_pixel_format_info* argb = drm_get_pixel_format_info(DRM_FORMAT_ARGB8888);
    EXPECT_EQ(pixel_format_info_min_stride(argb, 1920), 7680);
    // A stride has to be a whole number of blocks and long enough for the row. 7681 is no multiple
    // of 4; 7676 is one, but holds just 1919 pixels. Padding beyond the minimum, as in 8192, is
    // accepted.
    EXPECT_FALSE(pixel_format_info_check_stride(argb, 7681, 1920));
    EXPECT_FALSE(pixel_format_info_check_stride(argb, 7676, 1920));
    EXPECT_TRUE(pixel_format_info_check_stride(argb, 8192, 1920));
    EXPECT_TRUE(pixel_format_info_check_stride(argb, 7680, 1920));

    const wlr_pixel_format_info* yvyu = drm_get_pixel_format_info(DRM_FORMAT_YVYU);
    EXPECT_EQ(pixel_format_info_pixels_per_block(yvyu), 2u);
    // Three pixels at four bytes for two give 3 * 4 / 2 = 6, not the 8 bytes of two whole blocks.
    EXPECT_EQ(pixel_format_info_min_stride(yvyu, 3), 6);

    const wlr_pixel_format_info* bgr = drm_get_pixel_format_info(DRM_FORMAT_BGR888);
    EXPECT_EQ(pixel_format_info_min_stride(bgr, 5), 15);
    // Long enough for the 15 bytes needed, but 16 does not divide by the 3 bytes of a block.
    EXPECT_FALSE(pixel_format_info_check_stride(bgr, 16, 5));

    // 536870912 * 4 is 2^31, one more than an int32_t holds, and is reported as 0. One pixel fewer
    // gives 2147483644, which still fits.
    EXPECT_EQ(pixel_format_info_min_stride(argb, 536870912), 0);
    EXPECT_EQ(pixel_format_info_min_stride(argb, 536870911), 2147483644);
    // The stride divides by 4, so the refusal has to come from the overflowing width: a minimum of
    // 0 must count as a failure, not as a limit that any stride meets.
    EXPECT_FALSE(pixel_format_info_check_stride(argb, 2147483644, 536870912));

    // With no row to compute from, the stride is 0, the same result as for an overflow.
    EXPECT_EQ(fx_pixel_format_min_stride(DRM_FORMAT_NV12, 64), 0);
    EXPECT_EQ(fx_pixel_format_min_stride(DRM_FORMAT_XRGB8888, 1000), 4000);
}

TEST(PixelFormats, AlphaAndYcbcrClassification) {
    for (const char* c : kOpaque) {
        EXPECT_FALSE(pixel_format_has_alpha(fourcc(c))) << c;
    }
    // An unknown code such as ZZZZ counts as having alpha, so a format is taken as opaque only
    // when it is known to be. The YCbCr check below goes the other way and answers false for it.
    for (const char* c : {"AR24", "AB24", "AB4H", "AB30", "AYUV", "ZZZZ"}) {
        EXPECT_TRUE(pixel_format_has_alpha(fourcc(c))) << c;
    }
    for (const char* c : kYcbcr) {
        EXPECT_TRUE(pixel_format_is_ycbcr(fourcc(c))) << c;
    }
    for (const char* c : {"AR24", "XR24", "AB4H", "R8  ", "ZZZZ"}) {
        EXPECT_FALSE(pixel_format_is_ycbcr(fourcc(c))) << c;
    }
}

TEST(PixelFormats, WaylandShmCodes) {
    // ARGB8888 and XRGB8888 have the small numbers 0 and 1 in wl_shm and need translating. The
    // other wl_shm codes equal the DRM ones, so ABGR8888 and RGB565 pass through unchanged.
    EXPECT_EQ(convert_wl_shm_format_to_drm(WL_SHM_FORMAT_ARGB8888), DRM_FORMAT_ARGB8888);
    EXPECT_EQ(convert_wl_shm_format_to_drm(WL_SHM_FORMAT_XRGB8888), DRM_FORMAT_XRGB8888);
    EXPECT_EQ(convert_wl_shm_format_to_drm(WL_SHM_FORMAT_ABGR8888), DRM_FORMAT_ABGR8888);
    EXPECT_EQ(convert_drm_format_to_wl_shm(DRM_FORMAT_ARGB8888), uint32_t(WL_SHM_FORMAT_ARGB8888));
    EXPECT_EQ(convert_drm_format_to_wl_shm(DRM_FORMAT_XRGB8888), uint32_t(WL_SHM_FORMAT_XRGB8888));
    EXPECT_EQ(convert_drm_format_to_wl_shm(DRM_FORMAT_RGB565), DRM_FORMAT_RGB565);
}

namespace {

// An internal format of 0 means that the row names none and leaves the choice to
// fx_resolve_internal_format().
struct GlRow {
    uint32_t drm;
    GLint internal, format, type;
};

// The order counts: TableRowsInOrder compares positions, and the ten rows at the top are those
// that need no renderer flag. Half float rows carry the OES type even though ES 3 uses another
// value.
const GlRow kGlRows[] = {
    {DRM_FORMAT_ARGB8888, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE},
    {DRM_FORMAT_XRGB8888, 0, GL_BGRA_EXT, GL_UNSIGNED_BYTE},
    {DRM_FORMAT_XBGR8888, 0, GL_RGBA, GL_UNSIGNED_BYTE},
    {DRM_FORMAT_ABGR8888, 0, GL_RGBA, GL_UNSIGNED_BYTE},
    {DRM_FORMAT_BGR888, 0, GL_RGB, GL_UNSIGNED_BYTE},
    {DRM_FORMAT_RGBX4444, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {DRM_FORMAT_RGBA4444, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4},
    {DRM_FORMAT_RGBX5551, 0, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    {DRM_FORMAT_RGBA5551, 0, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1},
    {DRM_FORMAT_RGB565, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5},
    {DRM_FORMAT_XBGR2101010, 0, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV_EXT},
    {DRM_FORMAT_ABGR2101010, 0, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV_EXT},
    {DRM_FORMAT_BGR161616F, 0, GL_RGB, GL_HALF_FLOAT_OES},
    {DRM_FORMAT_XBGR16161616F, 0, GL_RGBA, GL_HALF_FLOAT_OES},
    {DRM_FORMAT_ABGR16161616F, 0, GL_RGBA, GL_HALF_FLOAT_OES},
    {DRM_FORMAT_BGR161616, GL_RGB16_EXT, GL_RGB, GL_UNSIGNED_SHORT},
    {DRM_FORMAT_XBGR16161616, GL_RGBA16_EXT, GL_RGBA, GL_UNSIGNED_SHORT},
    {DRM_FORMAT_ABGR16161616, GL_RGBA16_EXT, GL_RGBA, GL_UNSIGNED_SHORT},
};

// What the resolve functions must return once is_gles3 is set: this type in place of
// GL_HALF_FLOAT_OES, and the two sized formats below in place of the unsized GL_RGBA and GL_RGB.
constexpr GLint kHalfFloat = 0x140B;
constexpr GLint kRgba16f = 0x881A;
constexpr GLint kRgb16f = 0x881B;

} // namespace

TEST(GlFormats, TableRowsInOrder) {
    const fx_pixel_format* first = get_fx_format_from_drm(kGlRows[0].drm);
    ASSERT_NE(first, nullptr);
    for (size_t i = 0; i < std::size(kGlRows); i++) {
        const fx_pixel_format* row = get_fx_format_from_drm(kGlRows[i].drm);
        ASSERT_NE(row, nullptr) << i;
        // Comparing pointers shows that the rows lie one after another in a single array, so a row
        // inserted or moved between these fails here even if its own fields are right.
        EXPECT_EQ(row, first + i) << "row " << i << " out of order";
        EXPECT_EQ(row->gl_internalformat, kGlRows[i].internal) << i;
        EXPECT_EQ(row->gl_format, kGlRows[i].format) << i;
        EXPECT_EQ(row->gl_type, kGlRows[i].type) << i;
    }
    EXPECT_EQ(get_fx_format_from_drm(DRM_FORMAT_NV12), nullptr);
}

TEST(GlFormats, LookupByGlFormatTypeAndAlpha) {
    // The formats with and without alpha share a GL format and type, so the flag alone decides
    // between ABGR8888 and XBGR8888.
    EXPECT_EQ(get_fx_format_from_gl(GL_RGBA, GL_UNSIGNED_BYTE, true)->drm_format, DRM_FORMAT_ABGR8888);
    EXPECT_EQ(get_fx_format_from_gl(GL_RGBA, GL_UNSIGNED_BYTE, false)->drm_format, DRM_FORMAT_XBGR8888);
    EXPECT_EQ(get_fx_format_from_gl(GL_BGRA_EXT, GL_UNSIGNED_BYTE, true)->drm_format, DRM_FORMAT_ARGB8888);
    // The row stores GL_HALF_FLOAT_OES, yet the lookup has to find it by the ES 3 type too.
    EXPECT_EQ(get_fx_format_from_gl(GL_RGBA, kHalfFloat, true)->drm_format, DRM_FORMAT_ABGR16161616F);
    EXPECT_EQ(get_fx_format_from_gl(GL_RGB, GL_UNSIGNED_BYTE, false)->drm_format, DRM_FORMAT_BGR888);
    // GL_RGB has no fourth channel, so asking for alpha must give null instead of the opaque row.
    EXPECT_EQ(get_fx_format_from_gl(GL_RGB, GL_UNSIGNED_BYTE, true), nullptr);
}

TEST(GlFormats, SupportFollowsTheRendererFlags) {
    fx_renderer renderer{};
    wlr_drm_format_set set{};
    get_fx_shm_formats(&renderer, &set);
    EXPECT_EQ(set.len, 10u); // the rows without a flag
    EXPECT_TRUE(wlr_drm_format_set_has(&set, DRM_FORMAT_ARGB8888, DRM_FORMAT_MOD_INVALID));
    EXPECT_TRUE(wlr_drm_format_set_has(&set, DRM_FORMAT_ARGB8888, DRM_FORMAT_MOD_LINEAR));
    EXPECT_FALSE(wlr_drm_format_set_has(&set, DRM_FORMAT_ABGR2101010, DRM_FORMAT_MOD_LINEAR));
    // The set is filled a second time below; emptying it first keeps the next count from including
    // these formats.
    wlr_drm_format_set_finish(&set);

    renderer.exts.EXT_texture_type_2_10_10_10_REV = true;
    renderer.exts.half_float_textures = true;
    renderer.exts.EXT_texture_norm16 = true;
    get_fx_shm_formats(&renderer, &set);
    // The three flags add two 2_10_10_10 rows, three half float rows and three 16-bit rows to the
    // ten: 10 + 2 + 3 + 3 = 18.
    EXPECT_EQ(set.len, 18u);
    const wlr_drm_format* ab4h = wlr_drm_format_set_get(&set, DRM_FORMAT_ABGR16161616F);
    ASSERT_NE(ab4h, nullptr);
    // The two modifiers are INVALID and LINEAR, as checked for ARGB8888 above.
    EXPECT_EQ(ab4h->len, 2u);
    wlr_drm_format_set_finish(&set);

    const fx_pixel_format* half = get_fx_format_from_drm(DRM_FORMAT_BGR161616F);
    const fx_pixel_format* half4 = get_fx_format_from_drm(DRM_FORMAT_ABGR16161616F);
    const fx_pixel_format* norm16 = get_fx_format_from_drm(DRM_FORMAT_ABGR16161616);
    EXPECT_EQ(fx_resolve_gl_type(&renderer, GL_HALF_FLOAT_OES), GL_HALF_FLOAT_OES);
    // Without ES 3 a row with no internal format of its own falls back to its gl_format.
    EXPECT_EQ(fx_resolve_internal_format(&renderer, half), GL_RGB);
    renderer.is_gles3 = true;
    EXPECT_EQ(fx_resolve_gl_type(&renderer, GL_HALF_FLOAT_OES), kHalfFloat);
    EXPECT_EQ(fx_resolve_gl_type(&renderer, GL_UNSIGNED_BYTE), GL_UNSIGNED_BYTE);
    EXPECT_EQ(fx_resolve_internal_format(&renderer, half), kRgb16f);
    EXPECT_EQ(fx_resolve_internal_format(&renderer, half4), kRgba16f);
    // An internal format named by the row wins over the ES 3 replacement, and a byte format with
    // none keeps falling back to its gl_format.
    EXPECT_EQ(fx_resolve_internal_format(&renderer, norm16), GL_RGBA16_EXT);
    EXPECT_EQ(fx_resolve_internal_format(&renderer, get_fx_format_from_drm(DRM_FORMAT_ARGB8888)), GL_BGRA_EXT);
}

TEST(GlExtensions, WholeWordsOnly) {
    // The longer name comes first, so a search for GL_OES_EGL_image meets it as a mere prefix and
    // has to go on to the real entry. The double space checks that an empty word between names
    // does no harm.
    const char* exts = "GL_OES_EGL_image_external  GL_OES_EGL_image GL_EXT_foo";
    EXPECT_TRUE(check_gl_ext(exts, "GL_OES_EGL_image"));
    EXPECT_TRUE(check_gl_ext(exts, "GL_EXT_foo"));
    EXPECT_TRUE(check_gl_ext(exts, "GL_OES_EGL_image_external"));
    EXPECT_FALSE(check_gl_ext("GL_OES_EGL_image_external", "GL_OES_EGL_image"));
    EXPECT_FALSE(check_gl_ext(exts, "GL_EXT_fo"));
    EXPECT_FALSE(check_gl_ext("", "GL_EXT_foo"));
}
