/*
 * Checks effect levels, light, audio, history and saved frames by drawing small scenes through the
 * renderer and reading back pixels or its internal fields. A scene starts with beginEffects, which
 * sets up the off-screen buffers that the levels draw into. A begin call opens a level, the
 * following draws land in it, and an end or cancel call closes it before the submit. Objects that
 * live longer than a pass, such as shaders, light caches and histories, belong to the test and are
 * released by it.
 */
#include <gtest/gtest.h>

#include "gl_harness.hpp"

extern "C" {
#include "render/fx_renderer/fx_effect_pass.h"
#include "render/fx_renderer/fx_effect_shader.h"
}

using namespace halvoren::test;

namespace {

const Rgba kGrey = {40, 40, 40, 255};

fx_render_pass* beginEffects(GlHarness& h, wlr_buffer* target) {
    wlr_render_pass* wlr_pass = fx_renderer_begin_output_buffer_pass(h.output(), target, nullptr);
    // A pass that cannot begin is returned as null for the caller to check. A failure to set up
    // the buffers is only recorded, because the pass still has to be submitted.
    if (wlr_pass == nullptr) {
        return nullptr;
    }
    fx_render_pass* pass = fx_get_render_pass(wlr_pass);
    EXPECT_TRUE(fx_render_pass_init_offscreen_buffers(pass, h.output()));
    return pass;
}

// Two overlapping translucent rectangles.
void drawContent(fx_render_pass* pass) {
    // The two overlap at x 20 to 37 and y 16 to 27. There the result depends on the order and on
    // premultiplied blending, so a level that loses alpha or blends twice changes these pixels.
    wlr_render_rect_options a = rectOptions({8, 8, 30, 20}, {200, 0, 0, 200});
    wlr_render_rect_options b = rectOptions({20, 16, 30, 30}, {0, 0, 100, 100});
    wlr_render_pass_add_rect(&pass->base, &a);
    wlr_render_pass_add_rect(&pass->base, &b);
}

// The ways in which render sends the same content to the target. They are expected to end in equal
// pixels.
enum class Wrap { None, Capture, Animation, CancelledIsolationBelow };

Pixels render(GlHarness& h, Wrap wrap, fx_effect_shader* passThrough) {
    wlr_buffer* target = h.makeTarget(64, 64, kGrey);
    fx_render_pass* pass = beginEffects(h, target);
    EXPECT_NE(pass, nullptr);
    // Both rectangles of drawContent lie inside this box, so a capture limited to it cuts nothing
    // off.
    wlr_box box = {4, 4, 56, 56};
    pixman_region32_t clip;
    pixman_region32_init_rect(&clip, 0, 0, 64, 64);
    switch (wrap) {
    case Wrap::None: drawContent(pass); break;
    case Wrap::Capture: {
        EXPECT_TRUE(fx_render_pass_begin_capture(pass, &box));
        // Inside the capture, coordinates are the box's own.
        wlr_render_rect_options a = rectOptions({4, 4, 30, 20}, {200, 0, 0, 200});
        // The box starts at (4, 4), so the rectangle drawn at (20, 16) without a capture is at
        // (16, 12) here, and the other moves from (8, 8) to (4, 4) in the same way. Ending the
        // capture with the same box puts them back in place.
        wlr_render_rect_options b = rectOptions({16, 12, 30, 30}, {0, 0, 100, 100});
        wlr_render_pass_add_rect(&pass->base, &a);
        wlr_render_pass_add_rect(&pass->base, &b);
        fx_render_pass_end_capture(pass, &box, &clip);
        break;
    }
    case Wrap::Animation: {
        EXPECT_TRUE(fx_render_pass_begin_animation(pass));
        drawContent(pass);
        fx_animation_parameters parameters{};
        wlr_box whole = {0, 0, 64, 64};
        fx_render_pass_end_animation(pass, passThrough, &parameters, &whole, &whole, 0, &clip, 0);
        break;
    }
    case Wrap::CancelledIsolationBelow: {
        EXPECT_TRUE(fx_render_pass_begin_isolation(pass));
        // Opaque green over the whole target, so any trace of the cancelled level would be plain
        // to see.
        wlr_render_rect_options junk = rectOptions({0, 0, 64, 64}, {0, 255, 0, 255});
        wlr_render_pass_add_rect(&pass->base, &junk);
        // Cancelling drops the level with what was drawn into it. The content that follows goes to
        // the level below.
        fx_render_pass_cancel_isolation(pass);
        drawContent(pass);
        break;
    }
    }
    pixman_region32_fini(&clip);
    // Makes the submit return false if an effect has failed, which historyFrame below depends on.
    // It has to be set before the submit, as the pass cannot be used afterwards.
    pass->check_effects = true;
    EXPECT_TRUE(GlHarness::submit(pass));
    Pixels pixels = h.read(target);
    wlr_buffer_drop(target);
    return pixels;
}

TEST(EffectLevels, CaptureAnimationAndIsolationGiveThePlainPixels) {
    GlHarness& h = GlHarness::get();
    // Returns the sampled input unchanged, so any difference between the animated and the plain
    // result comes from the level and not from the shader.
    fx_effect_shader* passThrough = fx_effect_shader_create(
        h.renderer(), 0, "vec4 animation(vec2 uv) { return brivel_sample(uv); }\n", "pass through");
    ASSERT_NE(passThrough, nullptr);
    Pixels plain = render(h, Wrap::None, passThrough);
    for (Wrap wrap : {Wrap::Capture, Wrap::Animation, Wrap::CancelledIsolationBelow}) {
        Pixels wrapped = render(h, wrap, passThrough);
        int differing = 0;
        for (int y = 0; y < 64; y++) {
            for (int x = 0; x < 64; x++) {
                // The content passes through one more buffer when it is wrapped, which may round a
                // channel, so a small difference is accepted.
                differing += near(plain.at(x, y), wrapped.at(x, y), 2) ? 0 : 1;
            }
        }
        EXPECT_EQ(differing, 0) << "wrap " << int(wrap);
    }
    fx_effect_shader_unref(passThrough);
}

TEST(EffectLevels, TheTwentyFifthLevelIsRefused) {
    GlHarness& h = GlHarness::get();
    wlr_buffer* target = h.makeTarget(16, 16, kGrey);
    fx_render_pass* pass = beginEffects(h, target);
    ASSERT_NE(pass, nullptr);
    wlr_box box = {0, 0, 8, 8};
    ASSERT_TRUE(fx_render_pass_begin_capture(pass, &box));
    EXPECT_FALSE(fx_render_pass_begin_capture(pass, &box)) << "no capture in a capture";
    // The capture above is level 1, so these 23 animations fill levels 2 to 24.
    for (int i = 1; i < 24; i++) {
        ASSERT_TRUE(fx_render_pass_begin_animation(pass)) << "level " << i;
    }
    EXPECT_FALSE(fx_render_pass_begin_animation(pass));
    EXPECT_TRUE(pass->effect_failed);
    // One cancel for each open level, the capture included. The refused calls opened nothing, so
    // 24 cancels bring top back to 0.
    for (int i = 0; i < 24; i++) {
        fx_render_pass_cancel_isolation(pass);
    }
    EXPECT_EQ(pass->top, 0u);
    // The result is not checked, as the pass is already marked as failed. Submitting is still
    // needed to end it.
    GlHarness::submit(pass);
    wlr_buffer_drop(target);
}

// Renders one white node through a light-emitting effect and returns its cache.
fx_effect_light_cache* emit(GlHarness& h, fx_effect_shader* shader, float spread, float threshold) {
    // The cache outlives the pass and the target below, and the caller has to destroy it.
    fx_effect_light_cache* cache = fx_effect_light_cache_create(h.fx());
    wlr_buffer* target = h.makeTarget(64, 64, kGrey);
    fx_render_pass* pass = beginEffects(h, target);
    // The white rectangle is drawn into this level, which gives the effect the pixels it takes the
    // light from.
    EXPECT_TRUE(fx_render_pass_begin_animation(pass));
    wlr_render_rect_options white = rectOptions({16, 16, 32, 32}, {255, 255, 255, 255});
    wlr_render_pass_add_rect(&pass->base, &white);
    fx_animation_parameters parameters{};
    parameters.emits_light = true;
    parameters.light_spread = spread;
    parameters.light_intensity = 1.0f;
    parameters.light_threshold = threshold;
    fx_render_effect_options effect{};
    effect.shader = shader;
    effect.parameters = &parameters;
    effect.dst_box = {16, 16, 32, 32};
    // The same box as the drawn rectangle, so the cache is made for a node of 32 x 32 pixels.
    effect.node_box = {16, 16, 32, 32};
    effect.light = cache;
    // Closes the level opened above, runs the shader on it and fills the cache with the glow.
    fx_render_pass_end_effect(pass, &effect);
    EXPECT_TRUE(GlHarness::submit(pass));
    wlr_buffer_drop(target);
    return cache;
}

TEST(EffectLights, GlowSizeFollowsTheSpread) {
    GlHarness& h = GlHarness::get();
    fx_effect_shader* shader = fx_effect_shader_create(
        h.renderer(), 0, "vec4 animation(vec2 uv) { return brivel_sample(uv); }\n", "light source");
    ASSERT_NE(shader, nullptr);
    struct Case {
        float spread;
        int margin, levels;
    } cases[] = {{4.0f, 16, 1}, {100.0f, 208, 5}};
    for (const Case& c : cases) {
        fx_effect_light_cache* cache = emit(h, shader, c.spread, 0.5f);
        EXPECT_TRUE(cache->ready);
        EXPECT_EQ(cache->margin, c.margin) << c.spread;
        EXPECT_EQ(cache->level_count, c.levels) << c.spread;
        EXPECT_EQ(cache->width, 32);
        // The first level holds the node and a margin on both sides at half size, rounded up. A
        // margin of 16 gives (32 + 32 + 1) / 2 = 32, and one of 208 gives (32 + 416 + 1) / 2 =
        // 224. The width checked above is the node's own, without the margin.
        EXPECT_EQ(cache->level_widths[0], (32 + 2 * c.margin + 1) / 2);
        fx_effect_light_cache_destroy(cache);
    }
    fx_effect_shader_unref(shader);
}

TEST(EffectLights, LightDrawsOnlyWhereTheGlowIs) {
    GlHarness& h = GlHarness::get();
    fx_effect_shader* shader = fx_effect_shader_create(
        h.renderer(), 0, "vec4 animation(vec2 uv) { return brivel_sample(uv); }\n", "light source");
    ASSERT_NE(shader, nullptr);
    struct Case {
        float threshold;
        bool lit;
    } cases[] = {{0.5f, true}, {1.0f, false}};
    for (const Case& c : cases) {
        fx_effect_light_cache* cache = emit(h, shader, 4.0f, c.threshold);
        // A new target that never receives the node itself, so any brightening in it comes from
        // the cached light.
        wlr_buffer* target = h.makeTarget(64, 64, kGrey);
        fx_render_pass* pass = beginEffects(h, target);
        fx_effect_light_group group{true, 4.0f, 2.0f, c.threshold};
        wlr_box box = {0, 0, 64, 64}; // the 32 px node and its 16 px margin
        fx_render_pass_add_effect_light(pass, cache, &group, &box, nullptr);
        EXPECT_TRUE(GlHarness::submit(pass));
        Pixels pixels = h.read(target);
        // Two pixels left of the node, which starts at x 16, so it is inside the margin where the
        // glow is strongest. Lit means more than 20 above the background's 40.
        Rgba beside = pixels.at(14, 32);
        EXPECT_EQ(beside.r > kGrey.r + 20, c.lit) << "threshold " << c.threshold << " " << str(beside);
        // The corner lies inside the drawn box but out of the glow's reach, so the box must not
        // show as a faint square.
        EXPECT_PIXEL(pixels, 1, 1, kGrey, 3);
        wlr_buffer_drop(target);
        fx_effect_light_cache_destroy(cache);
    }
    fx_effect_shader_unref(shader);
}

TEST(EffectDraw, AudioLevelsBecomeBytesAndUploadOnlyOnChange) {
    GlHarness& h = GlHarness::get();
    fx_effect_shader* shader = fx_effect_shader_create(
        h.renderer(), 0, "vec4 animation(vec2 uv) { return vec4(brivel_audio_entry(1.0)) * brivel_audio_ready; }\n",
        "audio");
    ASSERT_NE(shader, nullptr);
    // One value below the range, one inside it and one above it; the rest start at 0. As bytes
    // they are limited to 0 and 255 at the ends, and 0.5 * 255 = 127.5 rounds up to 128.
    float audio[FX_EFFECT_AUDIO_VALUES] = {-0.5f, 0.5f, 2.0f};
    audio[64] = 1.0f;
    wlr_buffer* target = h.makeTarget(16, 16, kGrey);
    fx_render_pass* pass = beginEffects(h, target);
    ASSERT_TRUE(fx_render_pass_begin_animation(pass));
    fx_animation_parameters parameters{};
    fx_render_effect_options effect{};
    effect.shader = shader;
    effect.parameters = &parameters;
    effect.dst_box = {0, 0, 16, 16};
    effect.node_box = {0, 0, 16, 16};
    effect.audio = audio;
    // The shader's output has an alpha of 128. Blended over the grey it would read about 148 with
    // full alpha, while replacing leaves the 128 in all four channels that is checked below.
    effect.replace = true;
    fx_render_pass_end_effect(pass, &effect);
    // Taken before the submit because the pass is gone afterwards. The buffers themselves remain
    // and can be examined then.
    fx_offscreen_buffers* buffers = pass->offscreen_buffers;
    ASSERT_TRUE(GlHarness::submit(pass));
    EXPECT_EQ(buffers->audio_bands[0], 0);
    EXPECT_EQ(buffers->audio_bands[1], 128);
    EXPECT_EQ(buffers->audio_bands[2], 255);
    Pixels pixels = h.read(target);
    EXPECT_PIXEL(pixels, 8, 8, (Rgba{128, 128, 128, 128}), 3);
    wlr_buffer_drop(target);
    fx_effect_shader_unref(shader);
}

// One frame of a solid colour through the effect, with the node's history.
Pixels historyFrame(GlHarness& h, fx_effect_shader* shader, fx_animation_history* history, Rgba color, bool fail) {
    wlr_buffer* target = h.makeTarget(16, 16, kGrey);
    fx_render_pass* pass = beginEffects(h, target);
    EXPECT_TRUE(fx_render_pass_begin_animation(pass));
    wlr_render_rect_options rect = rectOptions({0, 0, 16, 16}, color);
    wlr_render_pass_add_rect(&pass->base, &rect);
    fx_animation_parameters parameters{};
    fx_render_effect_options effect{};
    effect.shader = shader;
    effect.parameters = &parameters;
    effect.dst_box = {0, 0, 16, 16};
    effect.node_box = {0, 0, 16, 16};
    effect.history = history;
    effect.history_output = h.output();
    // Asks for this frame to be kept as the previous one for the next call with the same history
    // and output.
    effect.record_history = true;
    effect.replace = true;
    fx_render_pass_end_effect(pass, &effect);
    pass->check_effects = true;
    // Set after the effect has run and recorded its frame, so the failure is first noticed at the
    // submit. That is the moment when the recorded frame has to be given up again.
    pass->effect_failed = fail;
    EXPECT_EQ(GlHarness::submit(pass), !fail);
    Pixels pixels = h.read(target);
    wlr_buffer_drop(target);
    return pixels;
}

TEST(EffectHistory, AFailedFrameLeavesTheLastShownOneAsPrevious) {
    GlHarness& h = GlHarness::get();
    // Mixes the current and the previous frame in equal parts, so the result tells which frame was
    // taken as the previous one.
    fx_effect_shader* trail = fx_effect_shader_create(
        h.renderer(), 0,
        "vec4 animation(vec2 uv) { return mix(brivel_sample(uv), brivel_sample_previous(uv), 0.5); }\n", "trail");
    ASSERT_NE(trail, nullptr);
    fx_animation_history history;
    fx_animation_history_init(&history);
    // No previous frame yet: the content stands in for it.
    Pixels first = historyFrame(h, trail, &history, {255, 0, 0, 255}, false);
    EXPECT_PIXEL(first, 8, 8, (Rgba{255, 0, 0, 255}), 2);
    historyFrame(h, trail, &history, {0, 0, 255, 255}, true);
    // The failed frame was never shown: the previous frame is still the red one.
    Pixels third = historyFrame(h, trail, &history, {0, 255, 0, 255}, false);
    // Half green and half red. Had the failed blue frame been kept, this would read about {0, 128,
    // 128, 255}.
    EXPECT_PIXEL(third, 8, 8, (Rgba{128, 128, 0, 255}), 3);
    fx_animation_history_finish(&history);
    EXPECT_TRUE(wl_list_empty(&history.entries));
    fx_effect_shader_unref(trail);
}

TEST(EffectCapture, TheSavedFrameHasNoInPlaceEffects) {
    GlHarness& h = GlHarness::get();
    fx_effect_shader* invert = fx_effect_shader_create(
        h.renderer(), 3, "vec4 screen(vec2 uv) { vec4 c = brivel_sample(uv); return vec4(1.0 - c.rgb, 1.0); }\n",
        "invert");
    ASSERT_NE(invert, nullptr);
    wlr_buffer* target = h.makeTarget(16, 16, {255, 0, 0, 255});
    fx_render_pass* pass = beginEffects(h, target);
    // Saved before the effect changes the target in place, so the copy holds the red start colour
    // while the target ends up as its inverse, cyan.
    ASSERT_TRUE(fx_render_pass_save_effect_capture(pass));
    fx_animation_parameters parameters{};
    fx_render_effect_options effect{};
    effect.shader = invert;
    effect.parameters = &parameters;
    effect.dst_box = {0, 0, 16, 16};
    effect.node_box = {0, 0, 16, 16};
    fx_render_pass_effect_in_place(pass, &effect);
    // The submit ends the pass, so the framebuffer is remembered here. It goes with the target,
    // which is why the target is dropped only after the saved frame has been read.
    fx_framebuffer* framebuffer = pass->output_buffer;
    pass->check_effects = true;
    ASSERT_TRUE(GlHarness::submit(pass));
    EXPECT_PIXEL(h.read(target), 8, 8, (Rgba{0, 255, 255, 255}), 2);
    ASSERT_TRUE(framebuffer->effect_capture_valid);
    ASSERT_NE(framebuffer->effect_capture, nullptr);
    EXPECT_PIXEL(h.read(framebuffer->effect_capture->buffer), 8, 8, (Rgba{255, 0, 0, 255}), 2);
    wlr_buffer_drop(target);
    fx_effect_shader_unref(invert);
}

Rgba readTexture(wlr_texture* texture, int x, int y) {
    // Reads the whole texture and picks one pixel from it. The buffer is sized in pixels, while
    // the stride is in bytes.
    std::vector<uint32_t> pixels(static_cast<size_t>(texture->width) * texture->height);
    wlr_texture_read_pixels_options options{};
    options.data = pixels.data();
    options.format = DRM_FORMAT_ARGB8888;
    options.stride = texture->width * 4;
    EXPECT_TRUE(wlr_texture_read_pixels(texture, &options));
    return Pixels(texture->width, texture->height, std::move(pixels)).at(x, y);
}

// A frame saved for captures, then the same buffer drawn again.
TEST(EffectCapture, AReaderKeepsTheFrameItWasGiven) {
    GlHarness& h = GlHarness::get();
    wlr_buffer* target = h.makeTarget(16, 16, {255, 0, 0, 255});
    fx_render_pass* pass = beginEffects(h, target);
    ASSERT_TRUE(fx_render_pass_save_effect_capture(pass));
    fx_framebuffer* framebuffer = pass->output_buffer;
    ASSERT_TRUE(GlHarness::submit(pass));
    // What screen capture sees of the buffer: the saved frame, held by its reader.
    wlr_texture* reader = wlr_texture_from_buffer(h.renderer(), target);
    ASSERT_NE(reader, nullptr);

    pass = beginEffects(h, target);
    wlr_render_rect_options green = rectOptions({0, 0, 16, 16}, {0, 255, 0, 255});
    wlr_render_pass_add_rect(&pass->base, &green);
    // The reader still holds the first saved frame. This save must not write over it, so the new
    // frame needs storage of its own.
    ASSERT_TRUE(fx_render_pass_save_effect_capture(pass));
    ASSERT_TRUE(GlHarness::submit(pass));
    ASSERT_TRUE(framebuffer->effect_capture_valid);

    EXPECT_TRUE(near(readTexture(reader, 8, 8), {255, 0, 0, 255}, 2)) << str(readTexture(reader, 8, 8));
    // A texture made now from the same buffer gets the newer frame, while the older reader keeps
    // its red one.
    wlr_texture* next = wlr_texture_from_buffer(h.renderer(), target);
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(near(readTexture(next, 8, 8), {0, 255, 0, 255}, 2)) << str(readTexture(next, 8, 8));
    wlr_texture_destroy(next);
    wlr_texture_destroy(reader);
    wlr_buffer_drop(target);
}

} // namespace
