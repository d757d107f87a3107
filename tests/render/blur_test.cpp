/*
 * Blurs a white-to-black edge with the effects renderer and checks the pixels read back, the
 * failure flags and the logged messages. edgeTarget draws the edge in a pass of its own,
 * beginEffects opens a second pass on the same buffer with the output's effect buffers attached,
 * and a Blur object supplies the region and the parameters. A pass has to be submitted before its
 * target is read. The optimized blur is cached in the output's buffers, so later frames can draw
 * what an earlier one stored. The test switches are state of the renderer and stay set until they
 * are cleared.
 */
#include <gtest/gtest.h>

#include "gl_harness.hpp"

using namespace halvoren::test;

namespace {

const Rgba kWhite = {255, 255, 255, 255};
const Rgba kBlack = {0, 0, 0, 255};

// Left half white, right half black.
wlr_buffer* edgeTarget(GlHarness& h) {
    wlr_buffer* target = h.makeTarget(64, 64, kBlack);
    fx_render_pass* pass = h.begin(target);
    // The rect covers x 0 to 31, so the edge lies between columns 31 and 32.
    wlr_render_rect_options rect = rectOptions({0, 0, 32, 64}, kWhite);
    wlr_render_pass_add_rect(&pass->base, &rect);
    // Submitted here so that a blur pass opened later finds the edge already in the buffer. The
    // caller owns the returned buffer and drops it.
    h.submit(pass);
    return target;
}

// An output pass on the harness's output, with its effect buffers.
fx_render_pass* beginEffects(GlHarness& h, wlr_buffer* target) {
    // Null options mean no color transform, so passes from here are not linear; the test that
    // needs a linear pass begins its own.
    wlr_render_pass* wlr_pass = fx_renderer_begin_output_buffer_pass(h.output(), target, nullptr);
    if (wlr_pass == nullptr) {
        return nullptr;
    }
    fx_render_pass* pass = fx_get_render_pass(wlr_pass);
    // Without these buffers a blur is skipped with a log line. The check is an EXPECT because
    // gtest's ASSERT macros cannot be used in a function that returns a value.
    EXPECT_TRUE(fx_render_pass_init_offscreen_buffers(pass, h.output()));
    return pass;
}

// Blur options together with the data they point to. options refers to the damage and data members
// of this same object, so the object has to stay alive and in place while a call reads options.
struct Blur {
    blur_data data = {2, 2.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    pixman_region32_t damage;
    fx_render_blur_pass_options options{};

    explicit Blur(wlr_box area = {0, 0, 64, 64}) {
        pixman_region32_init_rect(&damage, area.x, area.y, area.width, area.height);
        options.tex_options.base.clip = &damage;
        options.tex_options.base.dst_box = area;
        options.blur_data = &data;
        options.strength = 1.0f;
    }
    ~Blur() { pixman_region32_fini(&damage); }
};

// Blurs a fresh edge over the full 64x64 area and returns the pixels. Every call starts from the
// same picture, so two results can differ only through data, split and strength.
Pixels blurred(GlHarness& h, const blur_data& data, bool split, float strength = 1.0f) {
    wlr_buffer* target = edgeTarget(h);
    fx_renderer_split_blur_composite_for_test(h.renderer(), split);
    fx_render_pass* pass = beginEffects(h, target);
    Blur blur;
    // options.blur_data already points at this member, so assigning to it is enough to change the
    // parameters.
    blur.data = data;
    blur.options.strength = strength;
    fx_render_pass_add_blur(pass, &blur.options);
    EXPECT_FALSE(pass->effect_failed);
    // GL blend state persists between draws, so the blur has to leave premultiplied blending set
    // for whatever the pass draws next.
    EXPECT_TRUE(premultipliedBlend());
    EXPECT_TRUE(h.submit(pass));
    // The renderer outlives this call, and a switch left on would carry over to later blurs. It is
    // cleared only after the submit, so the whole pass runs under one setting.
    fx_renderer_split_blur_composite_for_test(h.renderer(), false);
    Pixels p = h.read(target);
    wlr_buffer_drop(target);
    return p;
}

} // namespace

TEST(Blur, SharpEdgeBecomesSmoothWithinItsReach) {
    auto& h = GlHarness::get();
    blur_data data = {2, 2.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    const int reach = blur_data_calc_size(&data);
    // The exact checks below depend on this value: with a reach of 16, column 32 - 16 = 16 must
    // still be pure white and column 31 + 16 = 47 pure black.
    ASSERT_EQ(reach, 16);
    Pixels p = blurred(h, data, false);
    for (int y : {0, 20, 63}) {
        // Starts at 1 because each column is compared with its left neighbour. The unblurred edge
        // would drop by 255 at x = 32, far above the limit of 48.
        for (int x = 1; x < 64; x++) {
            EXPECT_LE(p.at(x, y).r, p.at(x - 1, y).r) << x << "," << y;                // monotonic
            EXPECT_LE(std::abs(p.at(x, y).r - p.at(x - 1, y).r), 48) << x << "," << y; // no step
        }
        EXPECT_PIXEL(p, 32 - reach, y, kWhite, 0); // beyond the reach nothing changes
        EXPECT_PIXEL(p, 31 + reach, y, kBlack, 0);
        // Before the blur column 31 held 255 and column 33 held 0; the wide ranges only ask that
        // each side has clearly taken on some of the other.
        EXPECT_GT(p.at(31, y).r, 60);
        EXPECT_LT(p.at(31, y).r, 250);
        EXPECT_GT(p.at(33, y).r, 5);
        EXPECT_LT(p.at(33, y).r, 195);
        EXPECT_EQ(p.at(30, y).a, 255);
    }
    // Every row is alike: the edge runs straight down.
    for (int x = 0; x < 64; x++) {
        EXPECT_NEAR(p.at(x, 10).r, p.at(x, 50).r, 1);
    }
}

TEST(Blur, DirectAndSplitCompositeAgree) {
    auto& h = GlHarness::get();
    blur_data plain = {2, 2.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    Pixels direct = blurred(h, plain, false);
    Pixels split = blurred(h, plain, true);
    // The two paths may round differently, so two levels out of 255 still count as agreement.
    EXPECT_LE(maxDifference(direct, split), 2);

    blur_data effects = {3, 1.5f, 0.0f, 0.8f, 0.9f, 1.2f};
    Pixels direct_fx = blurred(h, effects, false);
    Pixels split_fx = blurred(h, effects, true);
    EXPECT_LE(maxDifference(direct_fx, split_fx), 2);
    EXPECT_LT(direct_fx.at(2, 2).r, 250); // brightness below one darkens white
    // If both paths ignored the extra settings they would still agree with each other; this shows
    // that the settings change the picture.
    EXPECT_GT(maxDifference(direct, direct_fx), 20);
}

TEST(Blur, ZeroStrengthFailsTheEffect) {
    auto& h = GlHarness::get();
    wlr_buffer* target = edgeTarget(h);
    fx_render_pass* pass = beginEffects(h, target);
    // With this set, a failed effect makes the submit report failure too. The flag alone does no
    // harm: the next test sets it as well and its submit succeeds, since effect_failed stays false
    // there.
    pass->check_effects = true;
    Blur blur;
    blur.options.strength = 0.0f;
    fx_render_pass_add_blur(pass, &blur.options);
    EXPECT_TRUE(pass->effect_failed);
    EXPECT_FALSE(h.submit(pass));
    Pixels p = h.read(target);
    // The edge is still exact on both sides, so the refused blur drew nothing over it.
    EXPECT_PIXEL(p, 31, 5, kWhite, 0);
    EXPECT_PIXEL(p, 32, 5, kBlack, 0);
    wlr_buffer_drop(target);
}

TEST(Blur, WithoutOffscreenBuffersItIsOnlyLogged) {
    auto& h = GlHarness::get();
    wlr_buffer* target = edgeTarget(h);
    // Unlike beginEffects, this attaches no effect buffers.
    fx_render_pass* pass = h.begin(target);
    pass->check_effects = true;
    Blur blur;
    // Takes away earlier messages so that the check below is about this blur alone.
    h.takeLogs();
    fx_render_pass_add_blur(pass, &blur.options);
    EXPECT_TRUE(h.logged("FX Pass offscreen buffers not initialized. Skipping blur..."));
    EXPECT_FALSE(pass->effect_failed);
    EXPECT_EQ(fx_render_pass_blur_saved_pixels_buffer(pass), nullptr);
    // With no buffers there is no cache to fill, and none to call stale either. A false from the
    // stale check therefore does not prove that a usable cache exists.
    EXPECT_FALSE(fx_render_pass_add_optimized_blur(pass, &blur.options));
    EXPECT_FALSE(fx_render_pass_optimized_blur_stale(pass));
    EXPECT_TRUE(h.submit(pass));
    wlr_buffer_drop(target);
}

TEST(Blur, OffscreenBuffersAttachOnce) {
    auto& h = GlHarness::get();
    wlr_buffer* target = edgeTarget(h);
    fx_render_pass* pass = beginEffects(h, target);
    h.takeLogs();
    // A repeated request reports success and leaves a log line, so a caller may ask without
    // knowing whether the buffers are attached.
    EXPECT_TRUE(fx_render_pass_init_offscreen_buffers(pass, h.output()));
    EXPECT_TRUE(h.logged("Extra buffers called twice. Ignoring..."));
    fx_framebuffer* saved = fx_render_pass_blur_saved_pixels_buffer(pass);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->buffer->width, 64);
    EXPECT_FALSE(pixel_format_has_alpha(saved->drm_format));
    pixman_region32_t empty;
    pixman_region32_init(&empty);
    // Neither an empty region nor a null one counts as a failed copy.
    EXPECT_TRUE(fx_render_pass_read_to_buffer(pass, &empty, saved, pass->buffer));
    EXPECT_TRUE(fx_render_pass_read_to_buffer(pass, nullptr, saved, pass->buffer));
    pixman_region32_fini(&empty);
    EXPECT_TRUE(h.submit(pass));
    wlr_buffer_drop(target);
}

TEST(Blur, AlphaStencilLimitsTheBlurToTheOpaquePart) {
    auto& h = GlHarness::get();
    // A window whose left half is transparent.
    std::vector<uint8_t> bytes(64 * 64 * 4, 0);
    for (int y = 0; y < 64; y++) {
        for (int x = 32; x < 64; x++) {
            // Four bytes of 0xff are opaque white in any channel order. Pixel (32, 0) starts at
            // byte 128, and a row takes 64 * 4 = 256 bytes, the stride passed below.
            memset(&bytes[(y * 64 + x) * 4], 0xff, 4);
        }
    }
    wlr_buffer* window = h.makeDataBuffer(64, 64, DRM_FORMAT_ARGB8888, 256, bytes);
    wlr_texture* texture = wlr_texture_from_buffer(h.renderer(), window);
    ASSERT_NE(texture, nullptr);

    wlr_buffer* target = edgeTarget(h);
    fx_render_pass* pass = beginEffects(h, target);
    Blur blur;
    blur.options.tex_options.base.texture = texture;
    // Alpha is 0 in the left half and 1 in the right half, so a threshold of 0.5 separates them.
    blur.options.alpha_threshold = 0.5f;
    fx_render_pass_add_blur(pass, &blur.options);
    EXPECT_FALSE(pass->effect_failed);
    // The stencil test is context-wide GL state; left enabled, it would go on masking later draws.
    GLboolean stencil = glIsEnabled(GL_STENCIL_TEST);
    EXPECT_FALSE(stencil);
    ASSERT_TRUE(h.submit(pass));
    Pixels p = h.read(target);
    // A blur without the stencil takes column 31 below 250, as the first test shows, so exact
    // white here means that the mask held.
    EXPECT_PIXEL(p, 31, 10, kWhite, 0); // under the transparent half: untouched
    EXPECT_GT(p.at(33, 10).r, 5);       // under the opaque half: blurred
    wlr_texture_destroy(texture);
    wlr_buffer_drop(window);
    wlr_buffer_drop(target);
}

TEST(OptimizedBlur, CachedBackgroundIsReused) {
    auto& h = GlHarness::get();
    blur_data data = {2, 2.0f, 0.0f, 1.0f, 1.0f, 1.0f};
    Pixels reference = blurred(h, data, false);
    Pixels half = blurred(h, data, false, 0.5f);
    // The loop below tolerates 2 levels. Were the two references that close, a cached blur that
    // ignored the strength would pass unnoticed.
    ASSERT_GT(maxDifference(reference, half), 10);

    wlr_buffer* target = edgeTarget(h);
    fx_render_pass* pass = beginEffects(h, target);
    Blur blur;
    // Blurs the edge into the output's cache, which counts as fresh from within the same pass.
    EXPECT_TRUE(fx_render_pass_add_optimized_blur(pass, &blur.options));
    EXPECT_FALSE(fx_render_pass_optimized_blur_stale(pass));
    ASSERT_TRUE(h.submit(pass));
    fx_offscreen_buffers* buffers = fx_offscreen_buffers_try_get(h.output());
    ASSERT_NE(buffers->optimized_blur, nullptr);
    EXPECT_TRUE(buffers->optimized_blur_valid);
    EXPECT_EQ(buffers->optimized_blur_transfer_function, 0u);

    // Later frames draw the cache, whatever the target now shows.
    for (float strength : {1.0f, 0.5f}) {
        // This target is solid blue with no red at all, while the reference is white on its left
        // side, so a blur taken from the target itself would miss the reference by far.
        wlr_buffer* later = h.makeTarget(64, 64, {0, 0, 255, 255});
        pass = beginEffects(h, later);
        EXPECT_FALSE(fx_render_pass_optimized_blur_stale(pass));
        Blur cached;
        cached.options.use_optimized_blur = true;
        cached.options.strength = strength;
        fx_render_pass_add_blur(pass, &cached.options);
        EXPECT_FALSE(pass->effect_failed);
        ASSERT_TRUE(h.submit(pass));
        // At half strength the blur is made again from the cached backdrop.
        EXPECT_LE(maxDifference(h.read(later), strength == 1.0f ? reference : half), 2) << strength;
        wlr_buffer_drop(later);
    }
    wlr_buffer_drop(target);
}

TEST(OptimizedBlur, StaleWhenThePassTurnsLinear) {
    auto& h = GlHarness::get();
    wlr_buffer* target = edgeTarget(h);
    fx_render_pass* pass = beginEffects(h, target);
    Blur blur;
    ASSERT_TRUE(fx_render_pass_add_optimized_blur(pass, &blur.options));
    ASSERT_TRUE(h.submit(pass));

    // The cache above was made in a pass without a transform. This one makes the next pass linear,
    // and that alone turns the cache stale.
    wlr_color_transform* srgb = wlr_color_transform_init_linear_to_inverse_eotf(WLR_COLOR_TRANSFER_FUNCTION_SRGB);
    wlr_buffer_pass_options options{};
    options.color_transform = srgb;
    wlr_render_pass* wlr_pass = fx_renderer_begin_output_buffer_pass(h.output(), target, &options);
    ASSERT_NE(wlr_pass, nullptr);
    pass = fx_get_render_pass(wlr_pass);
    ASSERT_TRUE(pass->linear);
    ASSERT_TRUE(fx_render_pass_init_offscreen_buffers(pass, h.output()));
    EXPECT_TRUE(fx_render_pass_optimized_blur_stale(pass));
    // The pass draws into the output's shared blend buffer, which the plain pass before it left
    // stale. The rect has to cover all 64x64 pixels or the submit would fail.
    wlr_render_rect_options rect = rectOptions({0, 0, 64, 64}, kBlack);
    wlr_render_pass_add_rect(wlr_pass, &rect);
    EXPECT_TRUE(h.submit(pass));
    wlr_color_transform_unref(srgb);
    wlr_buffer_drop(target);
}

TEST(FaultSwitches, FailedTargetCopiesFailTheOptimizedBlur) {
    auto& h = GlHarness::get();
    wlr_buffer* target = edgeTarget(h);
    fx_renderer_fail_target_copies_for_test(h.renderer(), true);
    fx_render_pass* pass = beginEffects(h, target);
    pass->check_effects = true;
    Blur blur;
    EXPECT_FALSE(fx_render_pass_add_optimized_blur(pass, &blur.options));
    // The failure shows in the return value, in this flag and in the cache staying invalid, and
    // through check_effects it reaches the submit as well.
    EXPECT_TRUE(pass->effect_failed);
    fx_offscreen_buffers* buffers = fx_offscreen_buffers_try_get(h.output());
    EXPECT_FALSE(buffers->optimized_blur_valid);
    pixman_region32_t region;
    pixman_region32_init_rect(&region, 0, 0, 4, 4);
    EXPECT_FALSE(fx_render_pass_read_to_buffer(pass, &region, buffers->optimized_blur, pass->buffer));
    pixman_region32_fini(&region);
    EXPECT_FALSE(h.submit(pass));
    // Cleared before the next pass begins, because the switch belongs to the renderer and not to
    // the pass.
    fx_renderer_fail_target_copies_for_test(h.renderer(), false);

    // Plain blur does not copy the target and still works.
    pass = beginEffects(h, target);
    pass->check_effects = true;
    fx_render_pass_add_blur(pass, &blur.options);
    EXPECT_TRUE(h.submit(pass));
    wlr_buffer_drop(target);
}

TEST(FaultSwitches, AreOffAtCreationAndSetPerRenderer) {
    auto& h = GlHarness::get();
    fx_renderer* r = h.fx();
    EXPECT_FALSE(r->fail_target_copies || r->fail_animation_capture || r->fail_effect_capture ||
                 r->split_blur_composite);
    // Set through the wlr_renderer and read back from the fx_renderer fields, which shows that
    // both handles lead to the same state.
    fx_renderer_fail_animation_capture_for_test(h.renderer(), true);
    fx_renderer_fail_effect_capture_for_test(h.renderer(), true);
    EXPECT_TRUE(r->fail_animation_capture);
    EXPECT_TRUE(r->fail_effect_capture);
    fx_renderer_fail_animation_capture_for_test(h.renderer(), false);
    fx_renderer_fail_effect_capture_for_test(h.renderer(), false);
    EXPECT_FALSE(r->fail_animation_capture || r->fail_effect_capture);
    fx_renderer_fail_target_copies_for_test(nullptr, true); // not an effects renderer: ignored
}
