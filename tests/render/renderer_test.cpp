/*
 * Checks the renderer's creation and program linking, its EGL context handling, its framebuffers
 * and its state per output. Many tests share the harness's renderer; those that force link
 * failures, need untouched programs or destroy a renderer make their own with
 * fx_renderer_create_with_drm_fd(-1). The current context, the forced link failure, environment
 * variables and the captured log outlast a test, so tests that change them put them back or clear
 * them first. Where a local Reset does this, its destructor also runs when an ASSERT leaves the
 * test early. Pixels drawn by any renderer can be read through the harness, because the targets
 * are shared memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "gl_harness.hpp"

using namespace halvoren::test;

TEST(Renderer, CreatedOnTheSoftwareDevice) {
    auto& h = GlHarness::get();
    for (const char* line : {"Supported EGL client extensions: ", "Using software rendering",
                             "EGL vendor: ", "Using EGL_PLATFORM_DEVICE_EXT", "Creating brivelfx renderer",
                             "Using OpenGL ES 3", "GL vendor: ", "GL renderer: ", "Supported FX extensions: ",
                             "FX RENDERER: Shaders Initialized Successfully"}) {
        // Looks for a piece of text anywhere in the stored creation log. The lines are not used
        // up, so the order of the checks does not matter.
        EXPECT_TRUE(h.creationLogged(line)) << line;
    }
    // The same words are logged for a program that fails to link, as the refusal test further down
    // shows.
    EXPECT_FALSE(h.creationLogged("Could not link"));
    // Positions are relative to the library's root.
    EXPECT_TRUE(h.creationLogged("[render/fx_renderer/fx_renderer.c:"));

    fx_renderer* r = h.fx();
    EXPECT_TRUE(r->is_gles3);
    EXPECT_TRUE(r->exts.half_float_textures);
    EXPECT_TRUE(r->exts.EXT_texture_type_2_10_10_10_REV);
    EXPECT_TRUE(r->exts.EXT_read_format_bgra);
    EXPECT_NE(r->procs.glEGLImageTargetTexture2DOES, nullptr);
    EXPECT_NE(r->procs.glEGLImageTargetRenderbufferStorageOES, nullptr);
    EXPECT_TRUE(r->nvidia_sync_workaround);
    EXPECT_TRUE(r->wlr_renderer.features.input_color_transform);
    EXPECT_TRUE(r->wlr_renderer.features.output_color_transform); // FP16 is renderable
    EXPECT_FALSE(r->wlr_renderer.features.timeline);
    EXPECT_TRUE(wlr_renderer_is_fx(h.renderer()));
    EXPECT_TRUE(egl_is_software_device(r->egl));
    EXPECT_TRUE(fx_renderer_uses_software_device(h.renderer()));
}

namespace {

// Reads the start of a program record through an untyped pointer, so each shader struct has to
// begin with its GLuint program name. A null record counts as program 0.
GLuint programOf(const void* record) { return record ? *static_cast<const GLuint*>(record) : 0; }

// Draws a small translucent rectangle with a renderer of its own.
void drawRect(wlr_renderer* renderer, wlr_buffer* target, Rgba color = {128, 0, 0, 128}) {
    wlr_render_pass* pass = wlr_renderer_begin_buffer_pass(renderer, target, nullptr);
    // An ASSERT returns from this helper only; the calling test carries on with its own checks.
    ASSERT_NE(pass, nullptr);
    wlr_render_rect_options rect = rectOptions({2, 2, 4, 4}, color);
    wlr_render_pass_add_rect(pass, &rect);
    EXPECT_TRUE(wlr_render_pass_submit(pass));
}

} // namespace

// Every built-in program is linked by the time the renderer exists: the
// first draw of each kind links nothing.
TEST(Renderer, LinksEveryBuiltInProgramWhenCreated) {
    auto& h = GlHarness::get();
    // A renderer of its own, so that no draw of another test can have linked anything in it. The
    // -1 stands for having no DRM node.
    wlr_renderer* renderer = fx_renderer_create_with_drm_fd(-1);
    ASSERT_NE(renderer, nullptr);
    fx_renderer* fx = fx_get_renderer(renderer);
    // The few the renderer can do without wait until they are asked for.
    for (int p = 0; p < FX_PROGRAM_COUNT; p++) {
        // The expected set is the atlas program, 12 plain texture programs (4 variants of 3
        // sources) and 8 frame programs (2 x 2 x 2). A program added to the enum in between shifts
        // these ranges.
        const bool onDemand = fx_renderer_program_on_demand(fx_program(p));
        EXPECT_EQ(onDemand, p == FX_PROGRAM_ATLAS || (p >= FX_PROGRAM_TEX_PLAIN && p < FX_PROGRAM_TEX_PLAIN + 12) ||
                                (p >= FX_PROGRAM_FRAME && p < FX_PROGRAM_FRAME + 8))
            << fx_renderer_program_name(fx_program(p));
        // An on-demand program must not be asked for here: asking links it, and the checks for 0
        // below would then fail.
        if (!onDemand) {
            EXPECT_NE(programOf(fx_renderer_program(fx, fx_program(p))), 0u) << fx_renderer_program_name(fx_program(p));
        }
    }
    EXPECT_EQ(fx->shaders.atlas.program, 0u);
    EXPECT_EQ(fx->shaders.tex_plain[0][0].program, 0u);
    // The target is filled by the harness's renderer, so the first draw of the renderer under test
    // is the one in drawRect().
    wlr_buffer* target = h.makeTarget(16, 16, {0, 0, 0, 255});
    // Kept to show that the draw uses the program object already there instead of linking another.
    const GLuint quad = fx->shaders.quad.program;
    drawRect(renderer, target);
    // The rectangle covers 2 to 5 in both directions. Over opaque black its red stays 128, and
    // alpha becomes 128 + 255 * (1 - 128/255) = 255.
    EXPECT_PIXEL(h.read(target), 3, 3, (Rgba{128, 0, 0, 255}), 1);
    EXPECT_EQ(fx->shaders.quad.program, quad);
    wlr_buffer_drop(target);
    wlr_renderer_destroy(renderer);
}

namespace {

// Whether the current context holds any program object at all.
bool anyProgramLeft() {
    // GL has no call that lists programs, so names 1 to 511 are tried one by one. Shader objects
    // share these names but do not count as programs. The context to examine must be current.
    for (GLuint name = 1; name < 512; name++)
        if (glIsProgram(name)) return true;
    return false;
}

} // namespace

// A program that does not link refuses the renderer: the first failure is
// named, what was linked before it is deleted, and nothing draws with a
// renderer that would skip its draws.
TEST(Renderer, AProgramThatDoesNotLinkRefusesTheRenderer) {
    auto& h = GlHarness::get();
    // Runs in parallel with names below: entry i of one belongs to entry i of the other, which the
    // first check in the loop confirms.
    const fx_program failing[] = {FX_PROGRAM_QUAD, fx_program(FX_PROGRAM_TEX + 1), FX_PROGRAM_OUTPUT,
                                  FX_PROGRAM_BLUR2_WITH_EFFECTS_COMPOSITE_CORNERS};
    const char* names[] = {"quad", "tex_RGBX", "output", "blur2_with_effects_composite_corners"};
    struct Reset {
        // FX_PROGRAM_COUNT is one past the last program, so it matches none and switches the
        // forced failure off. Left on, it would make later tests fail to create their renderers.
        ~Reset() { fx_renderer_fail_program_link_for_test(FX_PROGRAM_COUNT); }
    } reset;
    for (size_t i = 0; i < std::size(failing); i++) {
        SCOPED_TRACE(names[i]);
        EXPECT_STREQ(fx_renderer_program_name(failing[i]), names[i]);
        fx_renderer_fail_program_link_for_test(failing[i]);
        // Drops the lines of earlier work, so that the searches below see this creation alone.
        h.takeLogs();
        EXPECT_EQ(fx_renderer_create_with_drm_fd(-1), nullptr);
        // Taken once and searched as a copy, because h.logged() would empty the log at the first
        // question.
        const std::vector<std::string> logs = h.takeLogs();
        const auto has = [&](const std::string& text) {
            return std::any_of(logs.begin(), logs.end(),
                               [&](const std::string& line) { return line.find(text) != std::string::npos; });
        };
        EXPECT_TRUE(has(std::string("Could not link ") + names[i] + " shader"));
        EXPECT_TRUE(has("Failed to create the FX renderer"));
        EXPECT_FALSE(has("FX RENDERER: Shaders Initialized Successfully"));
        // Only the first failure is named.
        EXPECT_EQ(std::count_if(logs.begin(), logs.end(),
                                [](const std::string& line) { return line.find("Could not link") != std::string::npos; }),
                  1);

        // On an EGL display of its own the context is left without programs.
        wlr_egl* egl = wlr_egl_create_with_drm_fd(-1);
        // This display is made by the test and outlives the refused renderer, so its context can
        // still be examined. fx_renderer_create_egl() leaves it to the caller on failure, which is
        // why the test destroys it.
        ASSERT_NE(egl, nullptr);
        EXPECT_EQ(fx_renderer_create_egl(egl), nullptr);
        ASSERT_TRUE(wlr_egl_make_current(egl, nullptr));
        // Catches programs that were linked before the failing one and not deleted.
        EXPECT_FALSE(anyProgramLeft());
        wlr_egl_unset_current(egl);
        wlr_egl_destroy(egl);
    }
    // Switched off before Reset does it, because the last step needs a creation that succeeds. It
    // shows that the failures above leave nothing behind that would stop a later renderer.
    fx_renderer_fail_program_link_for_test(FX_PROGRAM_COUNT);
    wlr_renderer* renderer = fx_renderer_create_with_drm_fd(-1);
    ASSERT_NE(renderer, nullptr);
    wlr_renderer_destroy(renderer);
}

// A variant linked on demand that fails leaves the renderer, and its draws,
// to the program it stands in for: a texture drawn as it is takes the
// converting program, told to convert nothing.
TEST(Renderer, AVariantLinkedOnDemandFallsBackToTheConvertingProgram) {
    auto& h = GlHarness::get();
    struct Reset {
        ~Reset() { fx_renderer_fail_program_link_for_test(FX_PROGRAM_COUNT); }
    } reset;
    // Plain programs are linked on demand, so the renderer is still created and the failure
    // appears at the first draw that wants one. The setting therefore has to stay on until after
    // the pass.
    fx_renderer_fail_program_link_for_test(FX_PROGRAM_TEX_PLAIN);
    wlr_renderer* renderer = fx_renderer_create_with_drm_fd(-1);
    ASSERT_NE(renderer, nullptr);
    fx_renderer* fx = fx_get_renderer(renderer);
    // Four rows of 16 bytes, all 0x80: each channel is 128, which is a half-transparent grey in
    // premultiplied form.
    wlr_buffer* source = h.makeDataBuffer(4, 4, DRM_FORMAT_ARGB8888, 16, std::vector<uint8_t>(64, 0x80));
    wlr_texture* texture = wlr_texture_from_buffer(renderer, source);
    ASSERT_NE(texture, nullptr);
    wlr_buffer* target = h.makeTarget(16, 16, {0, 0, 0, 255});
    // Clears the log after creation, so that the message found below must come from the draw.
    h.takeLogs();
    wlr_render_pass* pass = wlr_renderer_begin_buffer_pass(renderer, target, nullptr);
    ASSERT_NE(pass, nullptr);
    wlr_render_texture_options options{};
    options.texture = texture;
    options.dst_box = {4, 4, 4, 4};
    wlr_render_pass_add_texture(pass, &options);
    EXPECT_TRUE(wlr_render_pass_submit(pass));
    EXPECT_TRUE(h.logged("Could not link plain tex_RGBA shader"));
    // The failed program stays 0; the draw went through another one.
    EXPECT_EQ(fx->shaders.tex_plain[0][0].program, 0u);
    // The texture covers 4 to 7, so 5,5 is inside. Each colour is 128 over black, and alpha is 128
    // + 127 = 255. A skipped draw would have left 0,0,0,255.
    EXPECT_PIXEL(h.read(target), 5, 5, (Rgba{128, 128, 128, 255}), 1);
    // The texture goes before the renderer, which would otherwise destroy it as well.
    wlr_texture_destroy(texture);
    wlr_buffer_drop(source);
    wlr_buffer_drop(target);
    wlr_renderer_destroy(renderer);
}

// A renderer of its own, as created: the harness's one has seen the other
// tests' draws (a gradient of many colours relinks its program).
TEST(Renderer, EveryBuiltInProgramHasItsLocations) {
    // Called for its side effects: it sets the variables that allow a software device and starts
    // the log capture.
    GlHarness::get();
    wlr_renderer* renderer = fx_renderer_create_with_drm_fd(-1);
    ASSERT_NE(renderer, nullptr);
    fx_renderer* r = fx_get_renderer(renderer);
    egl_saved_context saved{};
    // The loop below links the on-demand programs, which takes GL calls and so needs this
    // renderer's context bound.
    ASSERT_TRUE(wlr_egl_make_current(r->egl, &saved));
    for (int p = 0; p < FX_PROGRAM_COUNT; p++) {
        // Asking is what links the atlas, plain and frame programs, so their locations can be
        // checked further down.
        void* record = fx_renderer_program(r, fx_program(p));
        EXPECT_NE(programOf(record), 0u) << fx_renderer_program_name(fx_program(p));
        // Asked again, the same one.
        EXPECT_EQ(fx_renderer_program(r, fx_program(p)), record) << fx_renderer_program_name(fx_program(p));
    }
    wlr_egl_restore_context(&saved);

    auto& s = r->shaders;
    // The loop above went by program number; this goes by the named fields, so a record stored in
    // the wrong place would show up as 0 here.
    const std::pair<const char*, GLuint> programs[] = {
        {"quad", s.quad.program},
        {"quad clip", s.quad_clip.program},
        {"quad grad", s.quad_grad.program},
        {"quad round", s.quad_round.program},
        {"border", s.border.program},
        {"quad grad round", s.quad_grad_round.program},
        {"output", s.output.program},
        {"box shadow", s.box_shadow.program},
        {"atlas", s.atlas.program},
        {"blur1", s.blur1.program},
        {"blur2", s.blur2.program},
        {"blur2_with_effects", s.blur2_with_effects.program},
        {"blur2_composite", s.blur2_composite.blur.program},
        {"blur2_composite_corners", s.blur2_composite_corners.blur.program},
        {"blur2_with_effects_composite", s.blur2_with_effects_composite.blur.program},
        {"blur2_with_effects_composite_corners", s.blur2_with_effects_composite_corners.blur.program},
    };
    for (const auto& [name, program] : programs) {
        EXPECT_NE(program, 0u) << name;
    }
    // The variant is two bits: 1 adds rounded corners and 2 adds sample_bounds, so variant 0 has
    // neither and 3 has both. GL reports -1 for a uniform a program does not have, so a location
    // of 0 or more means it is there.
    for (int variant = 0; variant < 4; variant++) {
        for (int source = 0; source < 3; source++) {
            EXPECT_NE(s.tex[variant][source].program, 0u) << variant << "/" << source;
            EXPECT_GE(s.tex[variant][source].alpha, 0);
        }
        // Only the clamping variants know sample_bounds, only the effect ones the corners.
        EXPECT_EQ(s.tex[variant][0].sample_bounds >= 0, (variant & 2) != 0) << variant;
        EXPECT_EQ(s.tex[variant][0].corners.radius[0] >= 0, (variant & 1) != 0) << variant;
        EXPECT_EQ(s.tex_plain[variant][0].sample_bounds >= 0, (variant & 2) != 0) << variant;
        EXPECT_EQ(s.tex_plain[variant][0].corners.radius[0] >= 0, (variant & 1) != 0) << variant;
        // The plain ones have no colour conversion in them.
        for (int source = 0; source < 3; source++) {
            // Having source_tf here and not in the plain programs is what tells the converting
            // programs from the plain ones.
            EXPECT_GE(s.tex[variant][source].source_tf, 0) << variant << "/" << source;
            EXPECT_LT(s.tex_plain[variant][source].source_tf, 0) << variant << "/" << source;
            EXPECT_LT(s.tex_plain[variant][source].primaries_matrix, 0) << variant << "/" << source;
            EXPECT_GE(s.tex_plain[variant][source].alpha, 0) << variant << "/" << source;
        }
    }
    EXPECT_EQ(s.quad_grad.max_len, 16);
    EXPECT_EQ(s.quad_grad_round.max_len, 16);
    EXPECT_GE(s.border.border.inner_width, 0);
    EXPECT_GE(s.border.border.seam_radius[3], 0);
    EXPECT_GE(s.box_shadow.blur_sigma, 0);
    EXPECT_GE(s.blur2_with_effects.saturation, 0);
    EXPECT_LT(s.blur2.saturation, 0); // unused without effects
    EXPECT_GE(s.blur2_with_effects_composite_corners.clip.radius[2], 0);
    // Each index is a switch: shadow adds the atlas sampler and clamp adds sample_bounds. parts,
    // the corners and the border are expected in all eight programs.
    for (int shadow = 0; shadow < 2; shadow++) {
        for (int clamp = 0; clamp < 2; clamp++) {
            for (int source = 0; source < 2; source++) {
                const frame_shader& frame = s.frame[shadow][clamp][source];
                const std::string variant =
                    std::to_string(shadow) + "/" + std::to_string(clamp) + "/" + std::to_string(source);
                EXPECT_GE(frame.parts, 0) << variant;
                EXPECT_GE(frame.tex.corners.radius[3], 0) << variant;
                EXPECT_GE(frame.border.outer_width, 0) << variant;
                EXPECT_EQ(frame.tex.sample_bounds >= 0, clamp == 1) << variant;
                EXPECT_EQ(frame.atlas >= 0, shadow == 1) << variant;
            }
        }
    }
    wlr_renderer_destroy(renderer);
}

// GL code outside the renderer draws into a buffer through the framebuffer
// the renderer keeps for it, and finds the context as it left it.
TEST(Renderer, HandsOutTheFramebufferOfABuffer) {
    auto& h = GlHarness::get();
    wlr_buffer* target = h.makeTarget(16, 16, {0, 0, 0, 255});
    const EGLContext before = eglGetCurrentContext();
    // The framebuffer belongs to the renderer, which keeps it with the buffer. The test uses the
    // name but does not delete it.
    const GLuint fbo = fx_renderer_get_buffer_fbo(h.renderer(), target);
    ASSERT_NE(fbo, 0u);
    // The call needs the renderer's context for its own work but must hand back the one the caller
    // had, even if that was none.
    EXPECT_EQ(eglGetCurrentContext(), before);
    // The second request finds the stored framebuffer instead of making another.
    EXPECT_EQ(fx_renderer_get_buffer_fbo(h.renderer(), target), fbo);

    egl_saved_context saved{};
    // Framebuffer objects are not shared between contexts, so the name means something only while
    // the renderer's context is current.
    ASSERT_TRUE(wlr_egl_make_current(h.fx()->egl, &saved));
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Unbinds the framebuffer, so that later GL work in this context does not land in the target
    // by accident.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glFinish();
    wlr_egl_restore_context(&saved);
    // 0.0 and 1.0 become exactly 0 and 255, so no tolerance is needed.
    EXPECT_PIXEL(h.read(target), 5, 5, (Rgba{0, 255, 0, 255}), 0);

    // A missing buffer or renderer gives 0, the same answer as a failure, so callers have one
    // value to check.
    EXPECT_EQ(fx_renderer_get_buffer_fbo(h.renderer(), nullptr), 0u);
    EXPECT_EQ(fx_renderer_get_buffer_fbo(nullptr, target), 0u);
    wlr_buffer_drop(target);
}

TEST(Renderer, FormatSetsAndDevice) {
    auto& h = GlHarness::get();
    fx_renderer* r = h.fx();
    const wlr_drm_format_set* dmabuf = wlr_egl_get_dmabuf_texture_formats(r->egl);
    // With both capabilities asked for, the dma-buf set is the answer; the data-pointer set comes
    // only when that is asked for alone. Pointers are compared, so callers are given the stored
    // set and not a copy.
    EXPECT_EQ(wlr_renderer_get_texture_formats(h.renderer(), WLR_BUFFER_CAP_DMABUF | WLR_BUFFER_CAP_DATA_PTR), dmabuf);
    EXPECT_EQ(wlr_renderer_get_texture_formats(h.renderer(), WLR_BUFFER_CAP_DATA_PTR), &r->shm_texture_formats);
    EXPECT_EQ(wlr_renderer_get_texture_formats(h.renderer(), WLR_BUFFER_CAP_SHM), nullptr);
    EXPECT_TRUE(wlr_drm_format_set_has(&r->shm_texture_formats, DRM_FORMAT_ABGR16161616F, DRM_FORMAT_MOD_LINEAR));
    const wlr_drm_format_set* render = wlr_egl_get_dmabuf_render_formats(r->egl);
    EXPECT_TRUE(wlr_drm_format_set_has(render, DRM_FORMAT_ARGB8888, DRM_FORMAT_MOD_LINEAR));
    EXPECT_TRUE(r->egl->has_modifiers);

    // No DRM node behind the software device; the answer stays the same.
    EXPECT_EQ(wlr_renderer_get_drm_fd(h.renderer()), -1);
    EXPECT_EQ(wlr_renderer_get_drm_fd(h.renderer()), -1);
}

TEST(Renderer, RenderTimerMeasuresAPass) {
    auto& h = GlHarness::get();
    // The timer relies on this extension, so without it the rest of the test would have nothing to
    // measure.
    ASSERT_TRUE(h.fx()->exts.EXT_disjoint_timer_query);
    wlr_render_timer* timer = wlr_render_timer_create(h.renderer());
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(wlr_render_timer_is_fx(timer));

    wlr_buffer* buffer = h.makeBuffer(64, 64);
    wlr_buffer_pass_options options{};
    // The timer is tied to the pass when the pass begins, so it must be in the options before that
    // call.
    options.timer = timer;
    wlr_render_pass* pass = wlr_renderer_begin_buffer_pass(h.renderer(), buffer, &options);
    ASSERT_NE(pass, nullptr);
    wlr_render_rect_options rect = rectOptions({0, 0, 64, 64}, {1, 2, 3, 255});
    wlr_render_pass_add_rect(pass, &rect);
    ASSERT_TRUE(wlr_render_pass_submit(pass));
    int duration = wlr_render_timer_get_duration_ns(timer);
    // A negative duration means that there is no result. The upper limit is one second in
    // nanoseconds, far more than one 64x64 rectangle should take.
    EXPECT_GE(duration, 0);
    EXPECT_LT(duration, 1000000000);
    wlr_render_timer_destroy(timer);
    wlr_buffer_drop(buffer);
}

TEST(Renderer, DestroyedWithItsTexturesAndFramebuffers) {
    auto& h = GlHarness::get();
    wlr_renderer* renderer = fx_renderer_create_with_drm_fd(-1);
    ASSERT_NE(renderer, nullptr);
    fx_renderer_set_allocator(renderer, h.allocator());
    fx_renderer* fx = fx_get_renderer(renderer);

    wlr_buffer* buffer = h.makeBuffer(16, 16);
    fx_framebuffer* first = fx_framebuffer_get_or_create(fx, buffer);
    ASSERT_NE(first, nullptr);
    // A framebuffer belongs to one renderer and one buffer: the same pair gives the same object,
    // while the harness's renderer makes its own for the same buffer.
    EXPECT_EQ(fx_framebuffer_get_or_create(fx, buffer), first);
    EXPECT_NE(fx_framebuffer_get_or_create(h.fx(), buffer), first);

    std::vector<uint8_t> pixels(16 * 16 * 4, 0x80);
    wlr_buffer* data = h.makeDataBuffer(16, 16, DRM_FORMAT_ARGB8888, 64, pixels);
    wlr_texture* texture = wlr_texture_from_buffer(renderer, data);
    ASSERT_NE(texture, nullptr);
    wlr_texture* sampled = wlr_texture_from_buffer(renderer, buffer);
    ASSERT_NE(sampled, nullptr);
    // The one lock belongs to the texture that samples this buffer. The two framebuffers made for
    // it above hold none, so they do not keep it alive.
    EXPECT_EQ(buffer->n_locks, 1u);

    fx_framebuffer* custom = nullptr;
    bool failed = false;
    // Creating a custom framebuffer runs GL calls directly, so the caller has to bind the context
    // first.
    wlr_egl_make_current(fx->egl, nullptr);
    fx_framebuffer_get_or_create_custom(fx, h.allocator(), 8, 8, DRM_FORMAT_ABGR8888, &custom, &failed);
    ASSERT_FALSE(failed);
    // One for the buffer and one custom. The harness's framebuffer for the same buffer is in the
    // other renderer's list.
    EXPECT_EQ(wl_list_length(&fx->framebuffers), 2);

    // Both textures and the custom framebuffer are still alive at this point and go with the
    // renderer, so none of these pointers may be used afterwards.
    wlr_renderer_destroy(renderer); // textures first, then everything else
    // The lock is gone, which shows that the sampling texture was really destroyed.
    EXPECT_EQ(buffer->n_locks, 0u);
    wlr_buffer_drop(data);
    wlr_buffer_drop(buffer);
}

TEST(Egl, NoModifiersSwitchKeepsImplicitAndLinearOnly) {
    auto& h = GlHarness::get();
    setenv("WLR_EGL_NO_MODIFIERS", "1", 1);
    h.takeLogs();
    wlr_egl* egl = wlr_egl_create_with_drm_fd(-1);
    // The variable matters only while the display is being set up. It is removed before the first
    // ASSERT, so that no early exit can leave it set for other tests.
    unsetenv("WLR_EGL_NO_MODIFIERS");
    ASSERT_NE(egl, nullptr);
    EXPECT_TRUE(h.logged("WLR_EGL_NO_MODIFIERS set, disabling modifiers for EGL"));
    EXPECT_FALSE(egl->has_modifiers);
    for (const wlr_drm_format_set* set : {&egl->dmabuf_texture_formats, &egl->dmabuf_render_formats}) {
        ASSERT_GT(set->len, 0u);
        for (size_t i = 0; i < set->len; i++) {
            const wlr_drm_format& format = set->formats[i];
            // Two modifiers remain for each format: INVALID, meaning the driver chooses the
            // layout, and LINEAR.
            EXPECT_EQ(format.len, 2u);
            EXPECT_TRUE(wlr_drm_format_set_has(set, format.format, DRM_FORMAT_MOD_INVALID));
            EXPECT_TRUE(wlr_drm_format_set_has(set, format.format, DRM_FORMAT_MOD_LINEAR));
        }
    }

    wlr_buffer* buffer = h.makeBuffer(8, 8);
    wlr_dmabuf_attributes attributes{};
    ASSERT_TRUE(wlr_buffer_get_dmabuf(buffer, &attributes));
    // Starts as true, so that the false expected below can only have been written by the call.
    bool external_only = true;
    // The buffer is linear, so it can still be imported although modifiers are off.
    EGLImageKHR image = wlr_egl_create_image_from_dmabuf(egl, &attributes, &external_only);
    EXPECT_NE(image, EGL_NO_IMAGE_KHR);
    EXPECT_FALSE(external_only);
    EXPECT_TRUE(wlr_egl_destroy_image(egl, image));

    // Only the modifier changes; the same memory is now described as tiled, which cannot be
    // imported without modifier support. The attributes borrow the buffer's file descriptors, so
    // the test closes none.
    attributes.modifier = I915_FORMAT_MOD_X_TILED;
    h.takeLogs();
    EXPECT_EQ(wlr_egl_create_image_from_dmabuf(egl, &attributes, &external_only), EGL_NO_IMAGE_KHR);
    EXPECT_TRUE(h.logged("EGL implementation doesn't support modifiers"));
    wlr_buffer_drop(buffer);
    wlr_egl_destroy(egl);
}

TEST(Egl, ContextSaveAndRestore) {
    auto& h = GlHarness::get();
    wlr_egl* egl = h.fx()->egl;
    // Another test may have left the context bound, and the checks below start from none.
    ASSERT_TRUE(wlr_egl_unset_current(egl));
    // A zeroed record stands for "nothing was current", so restoring it unbinds.
    egl_saved_context nothing{};
    EXPECT_TRUE(wlr_egl_restore_context(&nothing));
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);

    egl_saved_context saved{};
    ASSERT_TRUE(wlr_egl_make_current(egl, &saved));
    EXPECT_EQ(saved.context, EGL_NO_CONTEXT);
    EXPECT_EQ(eglGetCurrentContext(), wlr_egl_get_context(egl));
    // The calls nest: the outer record holds no context and the inner one holds the renderer's
    // own. They have to be restored in reverse order, the inner leaving the context bound and the
    // outer unbinding it.
    egl_saved_context inner{};
    ASSERT_TRUE(wlr_egl_make_current(egl, &inner));
    EXPECT_EQ(inner.context, wlr_egl_get_context(egl));
    EXPECT_EQ(inner.display, wlr_egl_get_display(egl));
    EXPECT_TRUE(wlr_egl_restore_context(&inner));
    EXPECT_EQ(eglGetCurrentContext(), wlr_egl_get_context(egl));
    EXPECT_TRUE(wlr_egl_restore_context(&saved));
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
}

TEST(Egl, AKeptContextStaysBoundWhereNothingWasButYieldsToAnother) {
    auto& h = GlHarness::get();
    wlr_egl* egl = h.fx()->egl;
    EGLDisplay display = wlr_egl_get_display(egl);
    const EGLint attribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext other = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
    ASSERT_NE(other, EGL_NO_CONTEXT);
    // The display is the harness's, so a context still kept or bound would change what later tests
    // start from.
    struct Reset {
        wlr_egl* egl;
        ~Reset() {
            wlr_egl_keep_current(egl, false);
            wlr_egl_unset_current(egl);
        }
    } reset{egl};

    ASSERT_TRUE(wlr_egl_unset_current(egl));
    wlr_egl_keep_current(egl, true);
    egl_saved_context saved{};
    ASSERT_TRUE(wlr_egl_make_current(egl, &saved));
    // The record says that nothing was bound. Restoring it would normally unbind, but with keeping
    // switched on the context stays, as the next check shows.
    EXPECT_EQ(saved.context, EGL_NO_CONTEXT);
    EXPECT_TRUE(wlr_egl_restore_context(&saved));
    EXPECT_EQ(eglGetCurrentContext(), wlr_egl_get_context(egl));
    // Bound already: making it current again keeps it and saves it as what was current.
    egl_saved_context again{};
    ASSERT_TRUE(wlr_egl_make_current(egl, &again));
    EXPECT_EQ(again.context, wlr_egl_get_context(egl));
    EXPECT_TRUE(wlr_egl_restore_context(&again));
    EXPECT_EQ(eglGetCurrentContext(), wlr_egl_get_context(egl));

    // Someone else's context is given back, kept or not.
    ASSERT_TRUE(eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, other));
    egl_saved_context theirs{};
    // The foreign context was bound with a plain EGL call, so the wrapper has to notice it here
    // and save it.
    ASSERT_TRUE(wlr_egl_make_current(egl, &theirs));
    EXPECT_EQ(theirs.context, other);
    EXPECT_EQ(eglGetCurrentContext(), wlr_egl_get_context(egl));
    EXPECT_TRUE(wlr_egl_restore_context(&theirs));
    // Keeping applies only where nothing was bound before; another owner's context goes back to
    // it.
    EXPECT_EQ(eglGetCurrentContext(), other);

    // Once no longer kept, restoring "nothing" unbinds again.
    wlr_egl_keep_current(egl, false);
    // The foreign context is still bound here. Without this step it would be saved instead of
    // "nothing", and the last check would not test unbinding.
    ASSERT_TRUE(wlr_egl_unset_current(egl));
    egl_saved_context nothing{};
    ASSERT_TRUE(wlr_egl_make_current(egl, &nothing));
    EXPECT_TRUE(wlr_egl_restore_context(&nothing));
    EXPECT_EQ(eglGetCurrentContext(), EGL_NO_CONTEXT);
    // It is no longer current, so EGL can destroy it at once instead of waiting until it is
    // released.
    eglDestroyContext(display, other);
}

TEST(Renderer, AKeptContextStaysBoundAcrossUploadsAndPasses) {
    auto& h = GlHarness::get();
    fx_renderer* r = h.fx();
    struct Reset {
        fx_renderer* r;
        ~Reset() {
            // Keeping has to be switched off before unbinding, so that both parts of the state are
            // back to normal for later tests.
            fx_renderer_keep_context_current(&r->wlr_renderer, false);
            wlr_egl_unset_current(r->egl);
        }
    } reset{r};
    ASSERT_TRUE(wlr_egl_unset_current(r->egl));
    fx_renderer_keep_context_current(&r->wlr_renderer, true);

    // Pixels as bytes of ARGB8888: blue, then green.
    auto filled = [](std::initializer_list<uint8_t> pixel) {
        // Bytes are in the order blue, green, red, alpha. One image is 8 x 8 x 4 = 256 bytes, with
        // 32 in each row.
        std::vector<uint8_t> v;
        for (int i = 0; i < 8 * 8; i++) v.insert(v.end(), pixel);
        return v;
    };
    const std::vector<uint8_t> blue = filled({0xff, 0x00, 0x00, 0xff});
    const std::vector<uint8_t> green = filled({0x00, 0xff, 0x00, 0xff});
    wlr_buffer* first = h.makeDataBuffer(8, 8, DRM_FORMAT_ARGB8888, 32, blue);
    wlr_buffer* second = h.makeDataBuffer(8, 8, DRM_FORMAT_ARGB8888, 32, green);
    wlr_texture* texture = wlr_texture_from_buffer(h.renderer(), first);
    ASSERT_NE(texture, nullptr);
    // The upload alone has bound the context, and with keeping on it is still there afterwards.
    EXPECT_EQ(eglGetCurrentContext(), wlr_egl_get_context(r->egl));

    // The second round uploads and draws with the context the first left bound.
    for (int round = 0; round < 2; round++) {
        if (round == 1) {
            pixman_region32_t damage;
            // Covers the top four of eight rows, so the update must turn those green and leave the
            // lower half blue.
            pixman_region32_init_rect(&damage, 0, 0, 8, 4);
            ASSERT_TRUE(wlr_texture_update_from_buffer(texture, second, &damage));
            pixman_region32_fini(&damage);
        }
        // The target starts red, a colour neither image has, so a texture draw that does nothing
        // shows up in the checks for red and blue below.
        wlr_buffer* target = h.makeTarget(8, 8, {255, 0, 0, 255});
        fx_render_pass* pass = h.begin(target);
        ASSERT_NE(pass, nullptr);
        const wlr_render_texture_options options{.texture = texture, .dst_box = {0, 0, 8, 8}};
        wlr_render_pass_add_texture(&pass->base, &options);
        ASSERT_TRUE(GlHarness::submit(pass));
        EXPECT_EQ(eglGetCurrentContext(), wlr_egl_get_context(r->egl));
        Pixels out = h.read(target);
        // In round 0 the whole texture is blue, so row 1 has green 0 and blue 255. After the
        // partial update row 1 has green 255 and blue 0, while row 6 keeps its blue.
        const int top = round ? 255 : 0;
        EXPECT_EQ(out.at(3, 1).g, top) << "round " << round;
        EXPECT_EQ(out.at(3, 1).b, 255 - top) << "round " << round;
        EXPECT_EQ(out.at(3, 6).b, 255) << "round " << round;
        EXPECT_EQ(out.at(3, 6).r, 0) << "round " << round;
        wlr_buffer_drop(target);
    }
    wlr_texture_destroy(texture);
    wlr_buffer_drop(first);
    wlr_buffer_drop(second);
}

TEST(Egl, WrapsAContextMadeElsewhere) {
    auto& h = GlHarness::get();
    EGLDisplay display = wlr_egl_get_display(h.fx()->egl);
    const EGLint attribs[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
    ASSERT_NE(context, EGL_NO_CONTEXT);
    // The wrapper takes over the context, so the test must not destroy it a second time.
    wlr_egl* egl = wlr_egl_create_with_context(display, context);
    ASSERT_NE(egl, nullptr);
    EXPECT_EQ(wlr_egl_get_context(egl), context);
    EXPECT_TRUE(wlr_egl_make_current(egl, nullptr));
    wlr_egl_destroy(egl); // destroys the context it wraps
}

TEST(Framebuffer, CustomBuffersKeepOrReplaceTheirSlot) {
    auto& h = GlHarness::get();
    fx_renderer* r = h.fx();
    // The calls below create and delete GL objects without binding a context themselves, so this
    // one has to stay current until the end of the test.
    wlr_egl_make_current(r->egl, nullptr);

    fx_framebuffer* slot = nullptr;
    bool failed = false;
    // The slot is both input and output: an empty one is filled, one with a fitting buffer is left
    // alone and one with another size is replaced.
    fx_framebuffer_get_or_create_custom(r, h.allocator(), 32, 16, DRM_FORMAT_ABGR16161616F, &slot, &failed);
    ASSERT_FALSE(failed);
    ASSERT_NE(slot, nullptr);
    fx_framebuffer* kept = slot;
    EXPECT_TRUE(kept->custom);
    EXPECT_NE(kept->tex, 0u); // half float: drawn through its texture
    EXPECT_EQ(kept->rbo, 0u);
    fx_framebuffer_get_or_create_custom(r, h.allocator(), 32, 16, DRM_FORMAT_ABGR16161616F, &slot, &failed);
    // Size and format are unchanged, so the same object has to stay in the slot.
    EXPECT_EQ(slot, kept);
    fx_framebuffer_get_or_create_custom(r, h.allocator(), 16, 16, DRM_FORMAT_ABGR16161616F, &slot, &failed);
    EXPECT_NE(slot, nullptr);
    // kept must no longer be read here, and a new framebuffer might even get the same address, so
    // the width is what shows the replacement.
    EXPECT_EQ(slot->buffer->width, 16);

    fx_framebuffer* deep = nullptr;
    fx_framebuffer_get_or_create_custom(r, h.allocator(), 8, 8, DRM_FORMAT_XBGR2101010, &deep, &failed);
    ASSERT_NE(deep, nullptr);
    EXPECT_NE(deep->rbo, 0u); // 10-bit: drawn through a renderbuffer

    fx_framebuffer* none = nullptr;
    h.takeLogs();
    fx_framebuffer_get_or_create_custom(r, h.allocator(), 8, 8, fourcc_code('Z', 'Z', 'Z', 'Z'), &none, &failed);
    // The flag stays set once a call has failed, which lets a caller make several requests in a
    // row and check it once at the end.
    EXPECT_TRUE(failed);
    EXPECT_EQ(none, nullptr);
    EXPECT_TRUE(h.logged("Failed to get a supported format while allocating buffer"));
    // The format is a usable one this time, but failed is still true from the call before, so
    // nothing is created.
    fx_framebuffer_get_or_create_custom(r, h.allocator(), 8, 8, DRM_FORMAT_ABGR8888, &none, &failed);
    EXPECT_EQ(none, nullptr); // nothing happens after a failure

    // Takes the address of the slot, because it clears the pointer as well as destroying the
    // framebuffer. Nothing is dropped for none, which was never filled.
    fx_framebuffer_drop_slot(&slot);
    fx_framebuffer_drop_slot(&deep);
    EXPECT_EQ(slot, nullptr);
    wlr_egl_unset_current(r->egl);
}

TEST(Framebuffer, PartnersForgetEachOther) {
    auto& h = GlHarness::get();
    fx_renderer* r = h.fx();
    wlr_egl_make_current(r->egl, nullptr);
    wlr_buffer* buffer = h.makeBuffer(8, 8);
    fx_framebuffer* owner = fx_framebuffer_get_or_create(r, buffer);
    bool failed = false;
    // The slot is a field of the owner. The way back, blend_owner, is set by hand below; without
    // it the blend buffer could not clear the owner's field when it dies.
    fx_framebuffer_get_or_create_custom(r, h.allocator(), 8, 8, DRM_FORMAT_ABGR16161616F, &owner->blend, &failed);
    ASSERT_NE(owner->blend, nullptr);
    owner->blend->blend_owner = owner;
    fx_framebuffer_get_or_create_custom(r, h.allocator(), 8, 8, DRM_FORMAT_ARGB8888, &owner->sdr_capture, &failed);
    ASSERT_NE(owner->sdr_capture, nullptr);
    owner->sdr_capture->sdr_capture_owner = owner;
    owner->sdr_capture_valid = true;

    // The blend buffer dies first: its owner forgets it.
    fx_framebuffer* blend = owner->blend;
    // Drops through a copy of the pointer. The call clears the copy, so finding owner->blend null
    // shows that the link back to the owner was followed.
    fx_framebuffer_drop_slot(&blend);
    EXPECT_EQ(owner->blend, nullptr);

    // The owner dies: its SDR capture goes with it.
    int before = wl_list_length(&r->framebuffers);
    // The blend buffer is already gone and the count was taken after that, so two framebuffers
    // should disappear: the owner with its buffer, and the SDR capture with the owner. owner must
    // not be used from here on.
    wlr_buffer_drop(buffer);
    EXPECT_EQ(wl_list_length(&r->framebuffers), before - 2);
    wlr_egl_unset_current(r->egl);

    // This kind of buffer offers neither a dma-buf nor shared memory, so there is nothing to draw
    // into and the result is null.
    wlr_buffer* data = h.makeDataBuffer(4, 4, DRM_FORMAT_ARGB8888, 16, std::vector<uint8_t>(64));
    EXPECT_EQ(fx_framebuffer_get_or_create(r, data), nullptr);
    wlr_buffer_drop(data);
}

TEST(OffscreenBuffers, SdrTransferFunctionPerOutput) {
    auto& h = GlHarness::get();
    // An output of its own, so the setting of the harness's output is not touched.
    wlr_output* output = h.addOutput(32, 32);
    EXPECT_EQ(fx_output_get_sdr_transfer_function(output), 8u);
    // An unsupported value is refused by returning false, without an assertion or a crash.
    EXPECT_FALSE(fx_output_set_sdr_transfer_function(output, 2));
    EXPECT_TRUE(fx_output_set_sdr_transfer_function(output, 8));
    EXPECT_EQ(fx_output_get_sdr_transfer_function(output), 8u);
    // Goes to the other accepted value and back, so a setter that ignores its argument cannot pass
    // just because 8 is the starting value.
    EXPECT_TRUE(fx_output_set_sdr_transfer_function(output, 1));
    EXPECT_EQ(fx_output_get_sdr_transfer_function(output), 1u);
    EXPECT_TRUE(fx_output_set_sdr_transfer_function(output, 8));
    EXPECT_EQ(fx_output_get_sdr_transfer_function(output), 8u);
    // Without an output the starting value is reported, so callers need no null check for this.
    EXPECT_EQ(fx_output_get_sdr_transfer_function(nullptr), 8u);
    wlr_output_destroy(output);
}

TEST(OffscreenBuffers, DestroyingTheOutputDetachesItsFramebuffers) {
    auto& h = GlHarness::get();
    wlr_output* output = h.addOutput(32, 32);
    fx_offscreen_buffers* set = fx_offscreen_buffers_try_get(output);
    ASSERT_NE(set, nullptr);
    // The first call made the set for this new output; later calls return the same one, and a null
    // output has none.
    EXPECT_EQ(fx_offscreen_buffers_try_get(output), set);
    EXPECT_EQ(fx_offscreen_buffers_try_get(nullptr), nullptr);

    wlr_buffer* buffer = h.makeBuffer(32, 32);
    fx_framebuffer* fb = fx_framebuffer_get_or_create(h.fx(), buffer);
    // Links the framebuffer to the set by hand, as if it had been drawn for this output.
    fb->offscreen = set;
    fb->capture_from_blend = true;
    // The set goes with the output, so the pointer must not be used after this. The framebuffer
    // survives because it belongs to the buffer, which is why its link has to be cleared.
    wlr_output_destroy(output);
    EXPECT_EQ(fb->offscreen, nullptr);
    EXPECT_FALSE(fb->capture_from_blend);
    // The drop also destroys the framebuffer, so fb has to be checked before it.
    wlr_buffer_drop(buffer);
}
