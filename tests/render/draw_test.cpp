/*
 * Draws rectangles, textures and gradients into small targets and compares the pixels read back
 * with values worked out by hand. The tests share one GlHarness, and each makes a target with a
 * known start colour, begins a pass on it, adds draws, submits and only then reads. The helpers
 * fill in the option structs, so that a test names just what it varies. Some checks run between an
 * add call and the submit, because they look at the GL state or renderer fields that the draw
 * leaves behind. The tests drop their targets and destroy their textures themselves, since the
 * harness instance outlives them.
 */
#include <gtest/gtest.h>

#include "gl_harness.hpp"

using namespace halvoren::test;

namespace {

// Channels are in the order red, green, blue, alpha. Translucent colours in these tests are
// premultiplied, so half-transparent blue is {0, 0, 128, 128} and not {0, 0, 255, 128}.
const Rgba kRed = {255, 0, 0, 255};
const Rgba kGreen = {0, 255, 0, 255};
const Rgba kBlue = {0, 0, 255, 255};

// With the defaults this is a plain blended rectangle: no clip region and an empty cut-out, which
// removes nothing. The clip is passed on as a pointer and is needed only during this call, so
// callers may finish the region before they submit the pass.
void addRect(fx_render_pass* pass, wlr_box box, Rgba c,
             wlr_render_blend_mode blend = WLR_RENDER_BLEND_MODE_PREMULTIPLIED, const pixman_region32_t* clip = nullptr,
             wlr_box cutout = {}, fx_corner_fradii cutoutCorners = {}) {
    wlr_render_rect_options base = rectOptions(box, c, blend);
    base.clip = clip;
    fx_render_rect_options options = fx_render_rect_options_default(&base);
    options.clipped_box = cutout;
    options.clipped_corners = cutoutCorners;
    fx_render_pass_add_rect(pass, &options);
}

// A texture of width x height pixels, ARGB8888 or XRGB8888, from 0xAARRGGBB values.
wlr_texture* makeTexture(GlHarness& h, int width, int height, const std::vector<uint32_t>& argb,
                         uint32_t format = DRM_FORMAT_ARGB8888) {
    // The size comes from argb and not from width and height, so the caller has to pass exactly
    // width * height values, row by row from the top. The rows are packed, hence the stride of
    // width * 4 bytes. Copying whole 32-bit values gives the byte order the DRM formats expect on
    // a little-endian machine.
    std::vector<uint8_t> bytes(argb.size() * 4);
    memcpy(bytes.data(), argb.data(), bytes.size());
    wlr_buffer* buffer = h.makeDataBuffer(width, height, format, width * 4, bytes);
    wlr_texture* texture = wlr_texture_from_buffer(h.renderer(), buffer);
    // Gives up the creator's hold on the buffer. The texture goes on working without it, so
    // callers have only the texture to destroy. They also do the null check, because a failed
    // import is returned as it is.
    wlr_buffer_drop(buffer);
    return texture;
}

fx_render_texture_options textureOptions(wlr_texture* texture, wlr_box dst) {
    // Zero initialisation matters here: an empty source box means the whole texture, a null alpha
    // means fully opaque, and the transform is the normal one. Nearest filtering keeps enlarged
    // texels unmixed, so a pixel can be compared with a texel exactly.
    wlr_render_texture_options base{};
    base.texture = texture;
    base.dst_box = dst;
    base.filter_mode = WLR_SCALE_FILTER_NEAREST;
    return fx_render_texture_options_default(&base);
}

} // namespace

TEST(Rect, WholeTargetWithoutBlendingReplaces) {
    auto& h = GlHarness::get();
    wlr_buffer* target = h.makeTarget(64, 64, kRed);
    fx_render_pass* pass = h.begin(target);
    // The colour is translucent on purpose, so that replacing and blending give different results.
    // Replacing stores alpha 0x80 and blue 0x80 as they are, raw 0x80000080. Blending over the red
    // target would leave about 127 of red and an alpha of 255.
    addRect(pass, {0, 0, 64, 64}, {0, 0, 128, 128}, WLR_RENDER_BLEND_MODE_NONE);
    // Asked while the pass is still open, straight after a draw without blending: the next draw in
    // the pass relies on finding premultiplied blending in place.
    EXPECT_TRUE(premultipliedBlend());
    ASSERT_TRUE(h.submit(pass));
    Pixels p = h.read(target);
    EXPECT_EQ(p.raw(0, 0), 0x80000080u);
    EXPECT_EQ(p.raw(63, 63), 0x80000080u);
    wlr_buffer_drop(target);
}

TEST(Rect, TranslucentRectBlendsOverWhatIsThere) {
    auto& h = GlHarness::get();
    wlr_buffer* target = h.makeTarget(64, 64, kRed);
    fx_render_pass* pass = h.begin(target);
    // Premultiplied blending adds the source to the target scaled by 1 - 128/255. Red becomes 255
    // * 127/255 = 127, blue 0 + 128 = 128 and alpha 128 + 127 = 255. The checks below allow a
    // difference of 1 for rounding.
    addRect(pass, {0, 0, 64, 64}, {0, 0, 128, 128});
    addRect(pass, {8, 8, 8, 8}, kGreen); // opaque: drawn without blending
    EXPECT_TRUE(premultipliedBlend());
    ASSERT_TRUE(h.submit(pass));
    Pixels p = h.read(target);
    EXPECT_PIXEL(p, 40, 40, (Rgba{127, 0, 128, 255}), 1);
    EXPECT_PIXEL(p, 8, 8, kGreen, 0);
    // The box starts at 8 and is 8 wide, so 15 is its last pixel and 16 already belongs to the
    // blended background.
    EXPECT_PIXEL(p, 15, 15, kGreen, 0);
    EXPECT_PIXEL(p, 16, 16, (Rgba{127, 0, 128, 255}), 1);
    wlr_buffer_drop(target);
}

TEST(Rect, ClipRegionAndCutOuts) {
    auto& h = GlHarness::get();
    wlr_buffer* target = h.makeTarget(64, 64, kRed);
    fx_render_pass* pass = h.begin(target);
    pixman_region32_t clip;
    // Covers x from 0 to 31. The two checks after the draw sit on either side of that edge, at 31
    // and 32, where an error of one pixel would show.
    pixman_region32_init_rect(&clip, 0, 0, 32, 64);
    addRect(pass, {0, 0, 64, 64}, kBlue, WLR_RENDER_BLEND_MODE_PREMULTIPLIED, &clip);
    pixman_region32_fini(&clip);
    ASSERT_TRUE(h.submit(pass));
    Pixels clipped = h.read(target);
    EXPECT_PIXEL(clipped, 31, 10, kBlue, 0);
    EXPECT_PIXEL(clipped, 32, 10, kRed, 0);

    // A square cut-out keeps the whole box; even a whole-target opaque rect
    // is then not a clear.
    wlr_buffer_drop(target);
    // Each part starts from a fresh red target, so red in the result can only mean that nothing
    // was drawn there.
    target = h.makeTarget(64, 64, kRed);
    pass = h.begin(target);
    // The cut-out spans 16 to 47 in both directions, as 16 + 32 = 48 is its exclusive end.
    // Clearing the target to green would be the short way to draw this rectangle, but it would
    // paint the hole as well.
    addRect(pass, {0, 0, 64, 64}, kGreen, WLR_RENDER_BLEND_MODE_NONE, nullptr, {16, 16, 32, 32});
    ASSERT_TRUE(h.submit(pass));
    Pixels square = h.read(target);
    EXPECT_PIXEL(square, 15, 15, kGreen, 0);
    EXPECT_PIXEL(square, 16, 16, kRed, 0);
    EXPECT_PIXEL(square, 47, 47, kRed, 0);
    EXPECT_PIXEL(square, 48, 48, kGreen, 0);

    // A rounded cut-out: its corners are drawn, its inside is not.
    wlr_buffer_drop(target);
    target = h.makeTarget(64, 64, kRed);
    pass = h.begin(target);
    // With a radius of 8 the top-left arc has its centre at (24, 24). The middle of pixel (16, 16)
    // is about 10.6 away, outside the arc, so it is drawn. Pixel (20, 20) is about 4.9 away and
    // stays cut out.
    addRect(pass, {0, 0, 64, 64}, kBlue, WLR_RENDER_BLEND_MODE_PREMULTIPLIED, nullptr, {16, 16, 32, 32}, {8, 8, 8, 8});
    ASSERT_TRUE(h.submit(pass));
    Pixels rounded = h.read(target);
    EXPECT_PIXEL(rounded, 16, 16, kBlue, 0); // outside the rounded corner
    EXPECT_PIXEL(rounded, 47, 16, kBlue, 0);
    EXPECT_PIXEL(rounded, 32, 32, kRed, 0);
    // Halfway down the left side the cut-out's edge is straight, so even its first column is left
    // undrawn.
    EXPECT_PIXEL(rounded, 16, 32, kRed, 0);
    EXPECT_PIXEL(rounded, 20, 20, kRed, 0); // inside the rounded corner
    // The middle of this pixel is about 7.8 from the arc's centre, less than half a pixel from the
    // radius of 8. It is therefore partly covered, and the exact share is left open: the check
    // asks only for something between none and full.
    Rgba edge = rounded.at(18, 18);
    EXPECT_GT(edge.b, 0);
    EXPECT_LT(edge.b, 255);
    wlr_buffer_drop(target);
}

// An opaque rectangle replaces exactly the part of its box inside its clip,
// wherever that lies in the target.
TEST(Rect, AnOpaqueRectCoversItsBoxWithinItsClipOnly) {
    auto& h = GlHarness::get();
    wlr_buffer* target = h.makeTarget(64, 64, kRed);
    fx_render_pass* pass = h.begin(target);
    pixman_region32_t clip;
    pixman_region32_init_rect(&clip, 0, 40, 64, 4);
    // Adds a column at x 6 and 7 to the band of rows 40 to 43. The union is a cross and not a box,
    // which pixman keeps as three rectangles: column, band, column. A draw that used only the
    // region's outer bounds would fill the whole box.
    pixman_region32_union_rect(&clip, &clip, 6, 0, 2, 64);
    // The box spans x 4 to 13 and y 36 to 55. It is smaller than the cross in every direction, so
    // the result has to be cut by both the box and the clip.
    addRect(pass, {4, 36, 10, 20}, kBlue, WLR_RENDER_BLEND_MODE_PREMULTIPLIED, &clip);
    pixman_region32_fini(&clip);
    ASSERT_TRUE(h.submit(pass));
    Pixels p = h.read(target);
    EXPECT_PIXEL(p, 4, 40, kBlue, 0);
    EXPECT_PIXEL(p, 13, 43, kBlue, 0);
    EXPECT_PIXEL(p, 14, 43, kRed, 0); // right of the box
    EXPECT_PIXEL(p, 4, 44, kRed, 0);  // below the band
    EXPECT_PIXEL(p, 7, 36, kBlue, 0); // the column, inside the box
    EXPECT_PIXEL(p, 7, 55, kBlue, 0);
    EXPECT_PIXEL(p, 7, 35, kRed, 0); // the column, above the box
    EXPECT_PIXEL(p, 7, 56, kRed, 0);
    // In the column but far above the box, while the next check is in the box but outside both
    // arms of the cross. Each catches one of the two limits being ignored.
    EXPECT_PIXEL(p, 7, 20, kRed, 0);
    EXPECT_PIXEL(p, 5, 50, kRed, 0);
    wlr_buffer_drop(target);
}

TEST(Texture, RgbxIsOpaqueWhateverItsPaddingByte) {
    auto& h = GlHarness::get();
    // The top byte of both texels is 0. Taken as alpha it would let the green target through:
    // green would add up to 0x20 + 0xff and saturate, in place of the 0x20 expected below.
    wlr_texture* texture = makeTexture(h, 2, 1, {0x00102030, 0x00405060}, DRM_FORMAT_XRGB8888);
    ASSERT_NE(texture, nullptr);
    EXPECT_FALSE(fx_get_texture(texture)->has_alpha);
    wlr_buffer* target = h.makeTarget(64, 64, kGreen);
    fx_render_pass* pass = h.begin(target);
    auto options = textureOptions(texture, {0, 0, 64, 64});
    fx_render_pass_add_texture(pass, &options);
    EXPECT_TRUE(premultipliedBlend());
    ASSERT_TRUE(h.submit(pass));
    Pixels p = h.read(target);
    // The two texels are stretched over 64 pixels, so the left half shows the first and the right
    // half the second. The alpha read back is 0xff although the source held 0.
    EXPECT_EQ(p.raw(0, 0), 0xff102030u);
    EXPECT_EQ(p.raw(63, 63), 0xff405060u);
    wlr_texture_destroy(texture);
    wlr_buffer_drop(target);
}

// Texels shown as they are take the program without the colour conversion;
// anything to convert takes the one with it.
TEST(Texture, OnlyTexelsToConvertTakeTheConvertingProgram) {
    auto& h = GlHarness::get();
    wlr_texture* texture = makeTexture(h, 1, 1, {0xff806040});
    ASSERT_NE(texture, nullptr);
    // This value and the primaries below are handed over by address, so they are declared outside
    // the loop and stay alive for the draws that read them.
    float twice = 2.0f;
    wlr_color_primaries bt2020{};
    wlr_color_primaries_from_named(&bt2020, WLR_COLOR_NAMED_PRIMARIES_BT2020);
    // Each case changes one option from the plain draw, so a wrong program points to the option
    // that caused it. The functions capture nothing, which lets them convert to plain function
    // pointers, and so the values they need arrive as arguments.
    const struct {
        const char* name;
        void (*apply)(fx_render_texture_options&, float*, const wlr_color_primaries*);
        bool converts;
    } cases[] = {
        {"as it is", [](fx_render_texture_options&, float*, const wlr_color_primaries*) {}, false},
        {"PQ",
         [](fx_render_texture_options& o, float*, const wlr_color_primaries*) {
             o.base.transfer_function = WLR_COLOR_TRANSFER_FUNCTION_ST2084_PQ;
         },
         true},
        {"luminance",
         [](fx_render_texture_options& o, float* l, const wlr_color_primaries*) { o.base.luminance_multiplier = l; },
         true},
        {"primaries", [](fx_render_texture_options& o, float*, const wlr_color_primaries* p) { o.base.primaries = p; },
         true},
        {"tone mapped",
         [](fx_render_texture_options& o, float*, const wlr_color_primaries*) { o.map_hdr_to_sdr = true; }, true},
    };
    auto& shaders = h.fx()->shaders;
    for (const auto& c : cases) {
        wlr_buffer* target = h.makeTarget(4, 4, kGreen);
        fx_render_pass* pass = h.begin(target);
        auto options = textureOptions(texture, {0, 0, 4, 4});
        c.apply(options, &twice, &bt2020);
        fx_render_pass_add_texture(pass, &options);
        // The add call issues the GL draw itself, and the program it bound is still the current
        // one here. That is why the query comes before the submit.
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        GLuint expected = c.converts ? shaders.tex[0][0].program : shaders.tex_plain[0][0].program;
        // Without this check, a program that was never built would have the name 0 and could match
        // an unbound current program, passing the comparison below for the wrong reason.
        EXPECT_NE(expected, 0u) << c.name;
        EXPECT_EQ(GLuint(current), expected) << c.name;
        ASSERT_TRUE(h.submit(pass));
        // Only the plain draw has a result known in advance: the texel unchanged, bit for bit. For
        // the converting cases the choice of program is all that is tested here.
        if (!c.converts) {
            EXPECT_EQ(h.read(target).raw(0, 0), 0xff806040u);
        }
        wlr_buffer_drop(target);
    }
    wlr_texture_destroy(texture);
}

TEST(Texture, AlphaBlendsPremultiplied) {
    auto& h = GlHarness::get();
    // Half-transparent blue, already premultiplied. Over red it gives the same {127, 0, 128, 255}
    // as the translucent rectangle test, this time from the texel's own alpha.
    wlr_texture* translucent = makeTexture(h, 1, 1, {0x80000080});
    wlr_texture* opaque = makeTexture(h, 1, 1, {0xff00ff00});
    wlr_buffer* target = h.makeTarget(64, 64, kRed);
    fx_render_pass* pass = h.begin(target);
    auto left = textureOptions(translucent, {0, 0, 32, 64});
    fx_render_pass_add_texture(pass, &left);
    auto right = textureOptions(opaque, {32, 0, 32, 64});
    float alpha = 0.5f;
    // The texture is opaque, so here the need for blending comes from the draw's alpha alone.
    // Green becomes 255 * 0.5, about 128, and the red below keeps the other half, about 127. The
    // option holds a pointer, so the variable has to live until the add call.
    right.base.alpha = &alpha;
    fx_render_pass_add_texture(pass, &right);
    ASSERT_TRUE(h.submit(pass));
    Pixels p = h.read(target);
    EXPECT_PIXEL(p, 10, 10, (Rgba{127, 0, 128, 255}), 1);
    EXPECT_PIXEL(p, 50, 10, (Rgba{127, 128, 0, 255}), 1);
    wlr_texture_destroy(translucent);
    wlr_texture_destroy(opaque);
    wlr_buffer_drop(target);
}

TEST(Texture, SourceBoxAndTransform) {
    auto& h = GlHarness::get();
    // top-left red, top-right green, bottom-left blue, bottom-right white
    wlr_texture* texture = makeTexture(h, 2, 2, {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff});
    wlr_buffer* target = h.makeTarget(64, 64, {0, 0, 0, 255});

    fx_render_pass* pass = h.begin(target);
    // Each texel fills a 32 x 32 quarter of the target. The draws in this test are opaque and
    // cover the target fully, so the passes can follow one another on it without a clear in
    // between.
    auto plain = textureOptions(texture, {0, 0, 64, 64});
    fx_render_pass_add_texture(pass, &plain);
    ASSERT_TRUE(h.submit(pass));
    Pixels p = h.read(target);
    EXPECT_EQ(p.raw(0, 0), 0xffff0000u);
    EXPECT_EQ(p.raw(63, 0), 0xff00ff00u);
    EXPECT_EQ(p.raw(0, 63), 0xff0000ffu);

    // Rotated by 90 degrees: the destination's top-left shows the texture's top-right.
    pass = h.begin(target);
    auto rotated = textureOptions(texture, {0, 0, 64, 64});
    rotated.base.transform = WL_OUTPUT_TRANSFORM_90;
    fx_render_pass_add_texture(pass, &rotated);
    ASSERT_TRUE(h.submit(pass));
    p = h.read(target);
    // The image is turned counter-clockwise: the texture's right column, green over white, becomes
    // the top row, and its top-left red moves to the bottom-left. Three corners are enough to tell
    // this from a clockwise turn or a flip.
    EXPECT_EQ(p.raw(0, 0), 0xff00ff00u);
    EXPECT_EQ(p.raw(63, 0), 0xffffffffu);
    EXPECT_EQ(p.raw(0, 63), 0xffff0000u);

    pass = h.begin(target);
    auto cropped = textureOptions(texture, {0, 0, 64, 64});
    // The source box counts in texels, so this picks out the bottom-right white one. Pixel (40,
    // 20) shows that the crop took effect, because the uncropped texture is green there.
    cropped.base.src_box = {1, 1, 1, 1};
    fx_render_pass_add_texture(pass, &cropped);
    ASSERT_TRUE(h.submit(pass));
    p = h.read(target);
    EXPECT_EQ(p.raw(0, 0), 0xffffffffu);
    EXPECT_EQ(p.raw(40, 20), 0xffffffffu);
    wlr_texture_destroy(texture);
    wlr_buffer_drop(target);
}

TEST(Texture, SampleBoundsKeepNeighbouringTexelsOut) {
    auto& h = GlHarness::get();
    wlr_texture* texture = makeTexture(h, 4, 1, {0xffff0000, 0xff00ff00, 0xff0000ff, 0xffffffff});
    wlr_buffer* target = h.makeTarget(64, 64, {0, 0, 0, 255});
    // Both calls draw an opaque texture over the whole target, so the second result holds nothing
    // of the first. The submit is checked with EXPECT because ASSERT would need a function that
    // returns void.
    auto draw = [&](bool clamp) {
        fx_render_pass* pass = h.begin(target);
        auto options = textureOptions(texture, {0, 0, 64, 64});
        // Selects the green and blue texels and stretches them to 32 pixels each. Pixel 0 samples
        // at 1 + 0.5/32, about 1.016, which lies between the middle of the red texel at 0.5 and of
        // the green one at 1.5. Bilinear filtering therefore takes nearly half of its colour from
        // red, outside the crop.
        options.base.src_box = {1, 0, 2, 1};
        options.base.filter_mode = WLR_SCALE_FILTER_BILINEAR;
        if (clamp) {
            options.sample_bounds = {1, 0, 2, 1};
        }
        fx_render_pass_add_texture(pass, &options);
        EXPECT_TRUE(h.submit(pass));
        return h.read(target);
    };
    Pixels loose = draw(false);
    EXPECT_GT(loose.at(0, 32).r, 40); // red from the texel left of the crop
    Pixels clamped = draw(true);
    // With the bounds set, the outermost samples stay on the middle of the green and blue texels,
    // so both ends are pure colours and the tolerance can be 0.
    EXPECT_PIXEL(clamped, 0, 32, kGreen, 0);
    EXPECT_PIXEL(clamped, 63, 32, kBlue, 0);
    wlr_texture_destroy(texture);
    wlr_buffer_drop(target);
}

// Drawn texel for pixel, a bilinear texture shows exactly its texels in any
// transform; scaled or shifted by part of a texel it is still filtered.
TEST(Texture, BilinearTexelForPixelIsExactAndScaledStillBlends) {
    auto& h = GlHarness::get();
    constexpr int kWidth = 6, kHeight = 4;
    std::vector<uint32_t> texels;
    // The multiplier is odd, so no two texels share a colour and a sample taken from the wrong
    // place shows. Index 1 gives 0xff2b1f37, and index 6, the start of the second row, wraps past
    // 24 bits to 0xff02bb4a.
    for (uint32_t i = 0; i < kWidth * kHeight; i++) texels.push_back(0xff000000u | ((i * 0x2b1f37u) & 0xffffffu));
    wlr_texture* texture = makeTexture(h, kWidth, kHeight, texels);
    ASSERT_NE(texture, nullptr);
    wlr_buffer* target = h.makeTarget(32, 32, {0, 0, 0, 255});
    auto draw = [&](wl_output_transform transform, wlr_fbox src, wlr_box dst, wlr_scale_filter_mode filter) {
        fx_render_pass* pass = h.begin(target);
        // The destinations differ in place and size, so the target is painted black first.
        // Otherwise pixels of an earlier draw would remain around the texture and be counted as
        // differences.
        addRect(pass, {0, 0, 32, 32}, {0, 0, 0, 255}, WLR_RENDER_BLEND_MODE_NONE);
        auto options = textureOptions(texture, dst);
        options.base.transform = transform;
        options.base.src_box = src;
        options.base.filter_mode = filter;
        fx_render_pass_add_texture(pass, &options);
        EXPECT_TRUE(h.submit(pass));
        return h.read(target);
    };
    // Counts the unequal pixels over the whole target and not just inside the destination, so a
    // texture that spills over its box or misses its edge is noticed too.
    auto differing = [](const Pixels& a, const Pixels& b) {
        int count = 0;
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++) count += a.raw(x, y) != b.raw(x, y);
        return count;
    };

    // An empty source box and a destination of the texture's own size put one texel on each pixel.
    // This draw is compared with the texels themselves, while the cases below use a
    // nearest-filtered draw as their reference.
    Pixels plain = draw(WL_OUTPUT_TRANSFORM_NORMAL, {}, {5, 3, kWidth, kHeight}, WLR_SCALE_FILTER_BILINEAR);
    for (int y = 0; y < kHeight; y++)
        for (int x = 0; x < kWidth; x++) EXPECT_EQ(plain.raw(5 + x, 3 + y), texels[y * kWidth + x]) << x << "," << y;

    struct Case {
        const char* name;
        wl_output_transform transform;
        wlr_fbox src;
        wlr_box dst;
        // True where the bilinear draw has to equal the nearest one in every pixel, false where at
        // least one pixel has to differ.
        bool exact;
    };
    // The 90 degree case swaps width and height in its destination, or it would be scaled. The
    // crop maps 4 x 2 texels to 4 x 2 pixels and stays exact. The last case is not scaled either,
    // but its start at 0.5 puts each pixel's middle on the border of two texels, so comparing
    // sizes alone does not prove that a draw is exact.
    const Case kCases[] = {
        {"rotated", WL_OUTPUT_TRANSFORM_90, {}, {2, 7, kHeight, kWidth}, true},
        {"flipped", WL_OUTPUT_TRANSFORM_FLIPPED_180, {}, {9, 1, kWidth, kHeight}, true},
        {"cropped", WL_OUTPUT_TRANSFORM_NORMAL, {1, 1, 4, 2}, {3, 3, 4, 2}, true},
        {"scaled", WL_OUTPUT_TRANSFORM_NORMAL, {}, {0, 0, 3 * kWidth, 3 * kHeight}, false},
        {"half texel", WL_OUTPUT_TRANSFORM_NORMAL, {0.5, 0, 5, 4}, {4, 4, 5, 4}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Pixels bilinear = draw(c.transform, c.src, c.dst, WLR_SCALE_FILTER_BILINEAR);
        Pixels nearest = draw(c.transform, c.src, c.dst, WLR_SCALE_FILTER_NEAREST);
        if (c.exact) {
            EXPECT_EQ(differing(bilinear, nearest), 0);
        } else {
            EXPECT_GT(differing(bilinear, nearest), 0);
        }
    }
    wlr_texture_destroy(texture);
    wlr_buffer_drop(target);
}

TEST(Texture, RoundedCornersAndCutOut) {
    auto& h = GlHarness::get();
    wlr_texture* texture = makeTexture(h, 1, 1, {0xff00ff00});
    wlr_buffer* target = h.makeTarget(64, 64, kRed);
    fx_render_pass* pass = h.begin(target);
    auto options = textureOptions(texture, {0, 0, 64, 64});
    // The order is top-left, top-right, bottom-right, bottom-left, as the corner checks below
    // show. Giving one corner a radius of 0 reveals a mix-up in that order.
    options.corners = {16, 16, 16, 0};
    options.clipped_box = {24, 24, 16, 16};
    options.clipped_corners = {4, 4, 4, 4};
    fx_render_pass_add_texture(pass, &options);
    // An opaque texture with rounded corners has partly covered edge pixels, so it has to be
    // blended, and the blend state has to be in place afterwards as well.
    EXPECT_TRUE(premultipliedBlend());
    ASSERT_TRUE(h.submit(pass));
    Pixels p = h.read(target);
    EXPECT_PIXEL(p, 0, 0, kRed, 0);
    EXPECT_PIXEL(p, 63, 0, kRed, 0);
    EXPECT_PIXEL(p, 63, 63, kRed, 0);
    EXPECT_PIXEL(p, 0, 63, kGreen, 0); // bottom-left is square
    EXPECT_PIXEL(p, 16, 1, kGreen, 0);
    EXPECT_PIXEL(p, 12, 12, kGreen, 0);
    EXPECT_PIXEL(p, 32, 32, kRed, 0); // cut out
    // The first pixel of the cut-out's box, yet drawn: it is about 4.9 from the centre of the
    // small arc at (28, 28), and the radius there is only 4.
    EXPECT_PIXEL(p, 24, 24, kGreen, 0);
    // About 16.3 from the large arc's centre at (16, 16), within half a pixel of its radius, so
    // only part of the green arrives.
    Rgba arc = p.at(4, 4);
    EXPECT_GT(arc.g, 0);
    EXPECT_LT(arc.g, 255);
    wlr_texture_destroy(texture);
    wlr_buffer_drop(target);
}

namespace {

// Colours are a flat list with four floats each. A linear value of 0 selects the conic form, and a
// blend value of 0 gives hard bands in place of a smooth run. The list is passed by value and its
// storage ends with this function, so the pass has to be done with the pointer when the add call
// returns.
void addGradient(fx_render_pass* pass, std::vector<float> colors, int linear, int blend, float degree = 0,
                 float origin = 0) {
    wlr_render_rect_options base = rectOptions({0, 0, 64, 64}, {255, 255, 255, 255});
    fx_render_rect_grad_options options{};
    options.base = base;
    options.gradient.degree = degree;
    options.gradient.range = {0, 0, 64, 64};
    options.gradient.origin[0] = origin;
    options.gradient.origin[1] = origin;
    options.gradient.linear = linear;
    options.gradient.blend = blend;
    options.gradient.count = int(colors.size() / 4);
    options.gradient.colors = colors.data();
    fx_render_pass_add_rect_grad(pass, &options);
}

} // namespace

TEST(Gradient, LinearBlendAndHardBands) {
    auto& h = GlHarness::get();
    wlr_buffer* target = h.makeTarget(64, 64, {0, 0, 0, 255});
    fx_render_pass* pass = h.begin(target);
    addGradient(pass, {1, 0, 0, 1, 0, 0, 1, 1}, 1, 1);
    EXPECT_TRUE(premultipliedBlend());
    ASSERT_TRUE(h.submit(pass));
    Pixels smooth = h.read(target);
    EXPECT_PIXEL(smooth, 0, 20, kRed, 1);
    EXPECT_PIXEL(smooth, 63, 20, kBlue, 1);
    EXPECT_PIXEL(smooth, 32, 20, (Rgba{124, 0, 131, 255}), 3);
    // Red may only fall and blue may only rise from left to right. This catches a step or a
    // reversal between the three points checked above, and it starts at 1 because each pixel is
    // compared with its left neighbour.
    for (int x = 1; x < 64; x++) {
        EXPECT_LE(smooth.at(x, 5).r, smooth.at(x - 1, 5).r);
        EXPECT_GE(smooth.at(x, 5).b, smooth.at(x - 1, 5).b);
    }
    EXPECT_EQ(smooth.raw(20, 0), smooth.raw(20, 63)); // degree 0 runs along x

    pass = h.begin(target);
    // Four colours over 64 pixels give bands of 16. Band 1, green, covers 16 to 31 and is checked
    // at 17 and 30, just inside its borders, so no rounding at a border can matter.
    addGradient(pass, {1, 0, 0, 1, 0, 1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 1}, 1, 0);
    ASSERT_TRUE(h.submit(pass));
    Pixels bands = h.read(target);
    const Rgba expected[4] = {kRed, kGreen, kBlue, {255, 255, 255, 255}};
    for (int band = 0; band < 4; band++) {
        EXPECT_PIXEL(bands, band * 16 + 1, 30, expected[band], 0);
        EXPECT_PIXEL(bands, band * 16 + 14, 30, expected[band], 0);
    }

    // Rotated by 90 degrees it runs along y.
    pass = h.begin(target);
    addGradient(pass, {1, 0, 0, 1, 0, 0, 1, 1}, 1, 1, 90, 0.5f);
    ASSERT_TRUE(h.submit(pass));
    Pixels vertical = h.read(target);
    EXPECT_EQ(vertical.raw(0, 10), vertical.raw(63, 10));
    // Turned about the middle, with the origin at 0.5 on both axes, the run starts with red at the
    // bottom and ends with blue at the top.
    EXPECT_PIXEL(vertical, 10, 0, kBlue, 1);
    EXPECT_PIXEL(vertical, 10, 63, kRed, 1);
    wlr_buffer_drop(target);
}

TEST(Gradient, ManyColoursRelinkTheProgram) {
    auto& h = GlHarness::get();
    wlr_buffer* target = h.makeTarget(64, 64, {0, 0, 0, 255});
    std::vector<float> colors;
    for (int i = 0; i < 16; i++) {
        // Dividing by 15 and not 16 makes the last of the 16 greys a full 1.0, so the list runs
        // from black to white inclusive.
        float v = float(i) / 15.0f;
        colors.insert(colors.end(), {v, v, v, 1});
    }
    fx_render_pass* pass = h.begin(target);
    addGradient(pass, colors, 1, 0);
    // max_len is the number of colours the linked program has room for, here one more than the 16
    // requested. The add call does the relinking, so the new value is visible before the submit.
    EXPECT_EQ(h.fx()->shaders.quad_grad.max_len, 17);
    ASSERT_TRUE(h.submit(pass));
    Pixels p = h.read(target);
    EXPECT_PIXEL(p, 1, 1, (Rgba{0, 0, 0, 255}), 0);
    EXPECT_PIXEL(p, 62, 1, (Rgba{255, 255, 255, 255}), 0);
    // Each band is 4 pixels wide, so band 7 covers 28 to 31 and its grey is 7/15 * 255 = 119.
    EXPECT_PIXEL(p, 4 * 7 + 1, 1, (Rgba{119, 119, 119, 255}), 1);

    // A conic gradient of the same colours still draws.
    pass = h.begin(target);
    addGradient(pass, colors, 0, 1);
    ASSERT_TRUE(h.submit(pass));
    // The same number of colours fits the program already linked, so drawing the conic form leaves
    // the capacity unchanged.
    EXPECT_EQ(h.fx()->shaders.quad_grad.max_len, 17);
    wlr_buffer_drop(target);
}
