/*
 * Draws passes that blend in linear light and are encoded by a color transform on submit, then
 * compares the bytes read back with the colors drawn. A transform pass from h.begin gets a blend
 * buffer of its target's own, while one from beginOutput uses a buffer kept in the output's
 * offscreen set across frames. That shared buffer carries a validity flag and a generation
 * counter: its first frame must cover the whole target, and later ones may draw just their damage.
 * Captures use the generation to tell whether their SDR copy is current. Transform objects own the
 * references the tests create, and a pass holds one more until it is submitted.
 */
#include <gtest/gtest.h>

#include "gl_harness.hpp"

extern "C" {
#include "render/fx_renderer/fx_effect_pass.h"
}

using namespace halvoren::test;

namespace {

// The result goes from linear light to encoded values, the direction a pass needs for its output.
// The caller owns the reference.
wlr_color_transform* eotf(wlr_color_transfer_function tf) {
    return wlr_color_transform_init_linear_to_inverse_eotf(tf);
}

// Takes over one reference and drops it at the end of the scope. Copying is deleted because two
// owners would drop the same reference twice.
struct Transform {
    wlr_color_transform* tr;
    explicit Transform(wlr_color_transform* t) : tr(t) {}
    ~Transform() { wlr_color_transform_unref(tr); }
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;
};

void fill(fx_render_pass* pass, wlr_box box, Rgba c) {
    // Without blending the color replaces what was there, so the result does not depend on earlier
    // content.
    wlr_render_rect_options options = rectOptions(box, c, WLR_RENDER_BLEND_MODE_NONE);
    wlr_render_pass_add_rect(&pass->base, &options);
}

fx_render_pass* beginOutput(wlr_output* output, wlr_buffer* target, wlr_color_transform* tr) {
    // A null tr gives a plain pass that blends directly in the target. The function returns null
    // when the pass is refused.
    wlr_buffer_pass_options options{};
    options.color_transform = tr;
    wlr_render_pass* pass = fx_renderer_begin_output_buffer_pass(output, target, &options);
    return pass != nullptr ? fx_get_render_pass(pass) : nullptr;
}

} // namespace

TEST(LinearPass, SrgbEncodingRoundTrips) {
    auto& h = GlHarness::get();
    Transform srgb(eotf(WLR_COLOR_TRANSFER_FUNCTION_SRGB));
    wlr_buffer* target = h.makeBuffer(64, 64);
    fx_render_pass* pass = h.begin(target, srgb.tr);
    ASSERT_NE(pass, nullptr);
    EXPECT_TRUE(pass->linear);
    EXPECT_EQ(pass->sdr_transfer_function, 1u);
    EXPECT_EQ(pass->inverse_eotf, 1u);
    // Drawing goes to the blend buffer while output_buffer stays the target. Half-float channels
    // keep precision that linear light would lose in 8 bits.
    ASSERT_NE(pass->output_buffer->blend, nullptr); // its own blend buffer
    EXPECT_EQ(pass->buffer, pass->output_buffer->blend);
    EXPECT_EQ(pass->output_buffer->blend->blend_owner, pass->output_buffer);
    EXPECT_EQ(pass->output_buffer->blend->drm_format, DRM_FORMAT_ABGR16161616F);
    // One reference belongs to srgb and one to the running pass; the submit gives the second back.
    EXPECT_EQ(srgb.tr->ref_count, 2);

    fill(pass, {0, 0, 64, 64}, {200, 100, 30, 255});
    // ARGB8888 is stored in memory as blue, green, red, alpha, so this texel has red 0x80, green
    // 0x60 and blue 0x40, as the check on column 40 expects.
    std::vector<uint8_t> texel = {0x40, 0x60, 0x80, 0xff};
    wlr_buffer* data = h.makeDataBuffer(1, 1, DRM_FORMAT_ARGB8888, 4, texel);
    wlr_texture* texture = wlr_texture_from_buffer(h.renderer(), data);
    wlr_render_texture_options options{};
    options.texture = texture;
    options.dst_box = {32, 0, 32, 64};
    wlr_render_pass_add_texture(&pass->base, &options);
    ASSERT_TRUE(h.submit(pass));
    EXPECT_EQ(srgb.tr->ref_count, 1);

    Pixels p = h.read(target);
    // Each color was decoded to linear and encoded again, and may come back one level off. Column
    // 10 shows the rect, column 40 the texture drawn from x = 32 on.
    EXPECT_PIXEL(p, 10, 10, (Rgba{200, 100, 30, 255}), 1);
    EXPECT_PIXEL(p, 40, 10, (Rgba{0x80, 0x60, 0x40, 255}), 1);
    wlr_texture_destroy(texture);
    wlr_buffer_drop(data);
    wlr_buffer_drop(target);
}

TEST(LinearPass, SdrTransferFunctionFollowsTheEncoding) {
    auto& h = GlHarness::get();
    wlr_output* output = h.addOutput(64, 64);
    // This setting belongs to the output, so it can reach passes from beginOutput but not those
    // from h.begin. In the table below it decides the PQ row alone: 8 without the output, 1 with
    // it.
    ASSERT_TRUE(fx_output_set_sdr_transfer_function(output, 1));
    struct Case {
        wlr_color_transfer_function tf;
        uint32_t wlroots_entry, output_pass;
    };
    const Case cases[] = {
        {WLR_COLOR_TRANSFER_FUNCTION_ST2084_PQ, 8, 1}, // PQ keeps the caller's
        {WLR_COLOR_TRANSFER_FUNCTION_GAMMA22, 8, 8},
        {WLR_COLOR_TRANSFER_FUNCTION_SRGB, 1, 1},
        {WLR_COLOR_TRANSFER_FUNCTION_BT1886, 1, 1},
    };
    wlr_buffer* target = h.makeBuffer(64, 64);
    for (const auto& c : cases) {
        Transform tr(eotf(c.tf));
        fx_render_pass* pass = h.begin(target, tr.tr);
        ASSERT_NE(pass, nullptr);
        EXPECT_EQ(pass->sdr_transfer_function, c.wlroots_entry) << c.tf;
        // The value is kept on the target's framebuffer as well as on the pass.
        EXPECT_EQ(pass->output_buffer->sdr_transfer_function, c.wlroots_entry);
        h.submit(pass);
        pass = beginOutput(output, target, tr.tr);
        ASSERT_NE(pass, nullptr);
        EXPECT_EQ(pass->sdr_transfer_function, c.output_pass) << c.tf;
        EXPECT_TRUE(pass->output_pass);
        EXPECT_FALSE(pass->implicit_sync);
        // An output pass with a transform uses the shared blend buffer, so a full-size fill is
        // needed before the submit can succeed.
        fill(pass, {0, 0, 64, 64}, {0, 0, 0, 255});
        EXPECT_TRUE(h.submit(pass));
    }
    // Gamma 2.2 content comes back unchanged.
    Transform gamma(eotf(WLR_COLOR_TRANSFER_FUNCTION_GAMMA22));
    // The table shows that content is taken as gamma 2.2 when the encoding is gamma 2.2, so
    // decoding and encoding cancel out.
    fx_render_pass* pass = h.begin(target, gamma.tr);
    fill(pass, {0, 0, 64, 64}, {128, 64, 250, 255});
    ASSERT_TRUE(h.submit(pass));
    EXPECT_PIXEL(h.read(target), 5, 5, (Rgba{128, 64, 250, 255}), 1);
    wlr_buffer_drop(target);
    wlr_output_destroy(output);
}

TEST(LinearPass, MatrixAndLookupTable) {
    auto& h = GlHarness::get();
    // The rows pick blue, green and red in turn, which swaps red and blue.
    const float swap[9] = {0, 0, 1, 0, 1, 0, 1, 0, 0};
    Transform matrix(wlr_color_transform_init_matrix(swap));
    wlr_buffer* target = h.makeBuffer(64, 64);
    fx_render_pass* pass = h.begin(target, matrix.tr);
    ASSERT_NE(pass, nullptr);
    // With no encoding step in the transform, the pass falls back to the linear one, which leaves
    // values as they are.
    EXPECT_EQ(pass->inverse_eotf, uint32_t(WLR_COLOR_TRANSFER_FUNCTION_EXT_LINEAR));
    fill(pass, {0, 0, 64, 64}, {255, 0, 0, 255});
    ASSERT_TRUE(h.submit(pass));
    // The tolerance can be 0 because the channels are just 0 and full, which the transfer curve
    // maps to themselves.
    EXPECT_PIXEL(h.read(target), 5, 5, (Rgba{0, 0, 255, 255}), 0);

    // sRGB encoding, then a table that inverts every channel.
    const uint16_t down[] = {65535, 32768, 0};
    Transform lut(wlr_color_transform_init_lut_3x1d(3, down, down, down));
    Transform srgb(eotf(WLR_COLOR_TRANSFER_FUNCTION_SRGB));
    // The order matters: the table works on encoded values, so the encoding has to come first.
    wlr_color_transform* list[] = {srgb.tr, lut.tr};
    Transform pipeline(wlr_color_transform_init_pipeline(list, 2));
    pass = h.begin(target, pipeline.tr);
    ASSERT_NE(pass, nullptr);
    EXPECT_NE(pass->lut_texture, 0u);
    EXPECT_FLOAT_EQ(pass->lut_dim, 3.0f);
    fill(pass, {0, 0, 64, 64}, {200, 100, 30, 255});
    ASSERT_TRUE(h.submit(pass));
    EXPECT_PIXEL(h.read(target), 5, 5, (Rgba{55, 155, 225, 255}), 2);

    // The table texture is made once per transform and dies with it.
    int luts = wl_list_length(&h.fx()->output_luts);
    pass = h.begin(target, pipeline.tr);
    EXPECT_EQ(wl_list_length(&h.fx()->output_luts), luts);
    h.submit(pass);
    wlr_buffer_drop(target);
}

TEST(LinearPass, UnsupportedTransformsAreRefused) {
    auto& h = GlHarness::get();
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const uint16_t table[] = {0, 65535};
    Transform m1(wlr_color_transform_init_matrix(identity));
    Transform m2(wlr_color_transform_init_matrix(identity));
    Transform srgb(eotf(WLR_COLOR_TRANSFER_FUNCTION_SRGB));
    Transform gamma(eotf(WLR_COLOR_TRANSFER_FUNCTION_GAMMA22));
    Transform lut(wlr_color_transform_init_lut_3x1d(2, table, table, table));

    auto pipeline = [](std::vector<wlr_color_transform*> list) {
        // The vector is gone once this returns, so the pipeline has to keep its own list of the
        // elements.
        return wlr_color_transform_init_pipeline(list.data(), list.size());
    };
    Transform twoMatrices(pipeline({m1.tr, m2.tr}));
    Transform matrixAfterEncoding(pipeline({srgb.tr, m1.tr}));
    Transform lutBeforeEncoding(pipeline({lut.tr, srgb.tr}));
    Transform twoEncodings(pipeline({srgb.tr, gamma.tr}));
    Transform twoLuts(pipeline({lut.tr, lut.tr}));

    // Has dim 0 and no table. It is filled in by hand because the case needs a state that does not
    // come from a table of real entries.
    wlr_color_transform_lut_3x1d empty{};
    wlr_color_transform_init(&empty.base, COLOR_TRANSFORM_LUT_3X1D);
    wlr_color_transform_lut_3x1d huge{};
    wlr_color_transform_init(&huge.base, COLOR_TRANSFORM_LUT_3X1D);
    // Backs the 40000 entries claimed for each of the three channels, so a reader of the table
    // would stay within memory.
    std::vector<uint16_t> huge_table(3 * 40000);
    huge.lut_3x1d = huge_table.data();
    huge.dim = 40000; // above the largest texture

    wlr_buffer* target = h.makeBuffer(16, 16);
    h.takeLogs();
    int rejections = 0;
    for (wlr_color_transform* tr :
         {twoMatrices.tr, matrixAfterEncoding.tr, lutBeforeEncoding.tr, twoEncodings.tr, twoLuts.tr, &empty.base}) {
        EXPECT_EQ(h.begin(target, tr), nullptr);
        rejections++;
    }
    // Kept out of the loop, so it is not part of the 6 rejections counted there.
    EXPECT_EQ(h.begin(target, &huge.base), nullptr);
    int messages = 0;
    for (const auto& line : h.takeLogs()) {
        // The comparison adds 1 for a matching line and 0 otherwise.
        messages += line.find("Unsupported output color transform") != std::string::npos;
    }
    EXPECT_EQ(rejections, 6);
    EXPECT_LE(messages, 1); // at most once per 5 seconds
    // A refused begin has to give back its lock on the target; a lock left behind would keep the
    // buffer from being released after the drop.
    EXPECT_EQ(target->n_locks, 0u);
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT); // restored after each failure

    // Matrix, encoding and table in that order are fine.
    Transform full(pipeline({m1.tr, srgb.tr, lut.tr}));
    fx_render_pass* pass = h.begin(target, full.tr);
    ASSERT_NE(pass, nullptr);
    EXPECT_TRUE(h.submit(pass));
    // These two live on the stack, so their addon sets are finished by hand in place of an unref.
    wlr_addon_set_finish(&empty.base.addons);
    wlr_addon_set_finish(&huge.base.addons);
    wlr_buffer_drop(target);
}

TEST(SharedBlendBuffer, FirstFrameMustCoverTheTarget) {
    auto& h = GlHarness::get();
    wlr_output* output = h.addOutput(64, 64);
    Transform srgb(eotf(WLR_COLOR_TRANSFER_FUNCTION_SRGB));
    wlr_buffer* target = h.makeBuffer(64, 64);

    fx_render_pass* pass = beginOutput(output, target, srgb.tr);
    ASSERT_NE(pass, nullptr);
    EXPECT_TRUE(pass->blend_needs_full_init);
    fx_offscreen_buffers* set = pass->offscreen;
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(pass->buffer, set->blend);
    // Rows 0 to 62 are painted and row 63 is not. That one row is enough to fail the submit,
    // because the buffer could hold leftover content there.
    fill(pass, {0, 0, 64, 63}, {10, 20, 30, 255}); // one row short
    h.takeLogs();
    EXPECT_FALSE(h.submit(pass));
    EXPECT_TRUE(h.logged("Shared HDR blend buffer was not fully initialized"));
    EXPECT_FALSE(set->blend_valid);
    // The framebuffer remembers the generation last converted into it. It is still 0 after the
    // failed frame.
    fx_framebuffer* fb = fx_framebuffer_get_or_create(h.fx(), target);
    EXPECT_EQ(fb->blend_generation, 0u);

    // The failed frame did not make the buffer valid, so the full-cover rule applies again.
    pass = beginOutput(output, target, srgb.tr);
    EXPECT_TRUE(pass->blend_needs_full_init);
    fill(pass, {0, 0, 64, 64}, {10, 20, 30, 255});
    ASSERT_TRUE(h.submit(pass));
    EXPECT_TRUE(set->blend_valid);
    uint64_t generation = set->blend_generation;
    EXPECT_GT(generation, 0u);
    EXPECT_EQ(fb->blend_generation, generation);

    // The kept content lets a frame redraw only its damage.
    pass = beginOutput(output, target, srgb.tr);
    EXPECT_FALSE(pass->blend_needs_full_init);
    fill(pass, {10, 10, 4, 4}, {200, 0, 0, 255});
    ASSERT_TRUE(h.submit(pass));
    EXPECT_EQ(set->blend_generation, generation + 1);
    Pixels p = h.read(target);
    // Pixel (11, 11) lies in the 4x4 damage and (40, 40) does not, so the second check reads
    // content kept from the frame before.
    EXPECT_PIXEL(p, 11, 11, (Rgba{200, 0, 0, 255}), 1);
    EXPECT_PIXEL(p, 40, 40, (Rgba{10, 20, 30, 255}), 1);

    // Nothing drawn: nothing converted, the generation stands.
    pass = beginOutput(output, target, srgb.tr);
    ASSERT_TRUE(h.submit(pass));
    EXPECT_EQ(set->blend_generation, generation + 1);

    // After the largest generation comes 1, never 0.
    set->blend_generation = UINT64_MAX;
    pass = beginOutput(output, target, srgb.tr);
    fill(pass, {0, 0, 1, 1}, {0, 0, 0, 255});
    ASSERT_TRUE(h.submit(pass));
    EXPECT_EQ(set->blend_generation, 1u);

    // A pass without a transform marks the shared buffer stale.
    pass = beginOutput(output, target, nullptr);
    // The flag falls when the pass begins, before anything is drawn or submitted. The plain frame
    // goes straight to the target, so the blend buffer no longer matches it.
    EXPECT_FALSE(set->blend_valid);
    EXPECT_EQ(pass->offscreen, nullptr);
    EXPECT_FALSE(pass->linear);
    ASSERT_TRUE(h.submit(pass));
    wlr_buffer_drop(target);
    wlr_output_destroy(output);
}

TEST(SharedBlendBuffer, CapturesSeeAnSdrCopy) {
    auto& h = GlHarness::get();
    wlr_output* output = h.addOutput(64, 64);
    Transform pq(eotf(WLR_COLOR_TRANSFER_FUNCTION_ST2084_PQ));
    wlr_buffer* target = h.makeBuffer(64, 64);
    fx_framebuffer* fb = fx_framebuffer_get_or_create(h.fx(), target);

    fx_render_pass* pass = beginOutput(output, target, pq.tr);
    fill(pass, {0, 0, 64, 64}, {128, 128, 128, 255});
    ASSERT_TRUE(h.submit(pass));
    EXPECT_GT(h.read(target).at(5, 5).r, 190); // PQ puts SDR white-ish greys high
    // From here on, a texture made from the target is served by an SDR copy of the blend buffer
    // instead of the PQ bytes.
    fb->capture_from_blend = true;

    wlr_texture* capture = wlr_texture_from_buffer(h.renderer(), target);
    ASSERT_NE(capture, nullptr);
    std::vector<uint8_t> out(64 * 64 * 4);
    wlr_texture_read_pixels_options read{
        .data = out.data(), .format = DRM_FORMAT_ARGB8888, .stride = 256, .dst_x = 0, .dst_y = 0, .src_box = {}};
    ASSERT_TRUE(wlr_texture_read_pixels(capture, &read));
    // The color is grey, so the first byte, which is blue, stands for all three channels. It shows
    // 128 as drawn, while the target itself reads above 190.
    EXPECT_NEAR(out[0], 128, 1);
    EXPECT_EQ(out[3], 255);

    // While the generation stands the cached copy serves, even while in use.
    wlr_texture* again = wlr_texture_from_buffer(h.renderer(), target);
    ASSERT_NE(again, nullptr);
    wlr_texture_destroy(again);

    // A new frame: the copy still in use cannot be overwritten.
    pass = beginOutput(output, target, pq.tr);
    fill(pass, {0, 0, 64, 64}, {64, 64, 64, 255});
    ASSERT_TRUE(h.submit(pass));
    fb->capture_from_blend = true;
    h.takeLogs();
    EXPECT_EQ(wlr_texture_from_buffer(h.renderer(), target), nullptr);
    EXPECT_TRUE(h.logged("SDR capture buffer is still in use"));
    wlr_texture_destroy(capture);
    capture = wlr_texture_from_buffer(h.renderer(), target);
    ASSERT_NE(capture, nullptr);
    // read still points at out, so the new pixels replace the 128 read earlier.
    ASSERT_TRUE(wlr_texture_read_pixels(capture, &read));
    EXPECT_NEAR(out[0], 64, 1);
    wlr_texture_destroy(capture);

    wlr_buffer_drop(target);
    wlr_output_destroy(output);
}

// The frame saved for captures before in-place effects: an SDR copy of the
// blend buffer when captures of the output come from it, else encoded for
// the output as the display frame is.
TEST(LinearPass, TheSavedEffectCaptureIsEncodedLikeTheFrameUnlessCapturesComeFromTheBlend) {
    auto& h = GlHarness::get();
    wlr_output* output = h.addOutput(64, 64);
    Transform pq(eotf(WLR_COLOR_TRANSFER_FUNCTION_ST2084_PQ));
    for (const bool fromBlend : {false, true}) {
        SCOPED_TRACE(fromBlend ? "from the blend buffer" : "encoded for the output");
        wlr_buffer* target = h.makeBuffer(64, 64);
        fx_render_pass* pass = beginOutput(output, target, pq.tr);
        ASSERT_NE(pass, nullptr);
        ASSERT_TRUE(pass->linear);
        // Set before the save below, since this flag picks which of the two forms the saved frame
        // takes.
        pass->output_buffer->capture_from_blend = fromBlend;
        fill(pass, {0, 0, 64, 64}, {128, 128, 128, 255});
        ASSERT_TRUE(fx_render_pass_save_effect_capture(pass));
        // The pass may not be used after the submit, so the framebuffer is fetched while the pass
        // still exists.
        fx_framebuffer* framebuffer = pass->output_buffer;
        ASSERT_TRUE(h.submit(pass));
        ASSERT_TRUE(framebuffer->effect_capture_valid);
        ASSERT_NE(framebuffer->effect_capture, nullptr);
        const Pixels shown = h.read(target);
        const Pixels saved = h.read(framebuffer->effect_capture->buffer);
        // Shows that the two forms are far apart: above 190 encoded against 128 as SDR. The checks
        // below could not tell them apart otherwise.
        EXPECT_GT(shown.at(5, 5).r, 190); // PQ puts SDR greys high
        if (fromBlend)
            EXPECT_NEAR(saved.at(5, 5).r, 128, 1);
        else
            EXPECT_NEAR(saved.at(5, 5).r, shown.at(5, 5).r, 1);
        wlr_buffer_drop(target);
    }
    wlr_output_destroy(output);
}
