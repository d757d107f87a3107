// Draws a busy 1920x1080 frame (background, one blurred region, 20 textured
// rectangles with rounded corners) on the software renderer and prints the
// median time per frame, GPU work included.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "gl_harness.hpp"

using namespace halvoren::test;

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kTextures = 20;
// These frames are drawn but not timed, which keeps first-use costs out of the median: 45 frames
// are drawn and 40 counted.
constexpr int kWarmup = 5;
constexpr int kFrames = 40;

wlr_texture* makeTexture(GlHarness& h, int index) {
    const int size = 256;
    std::vector<uint8_t> bytes(size * size * 4);
    for (int y = 0; y < size; y++) {
        for (int x = 0; x < size; x++) {
            uint8_t* p = &bytes[(y * size + x) * 4];
            // ARGB8888 is little-endian, so the bytes are blue, green, red, alpha. The index
            // shifts the pattern to make the textures differ, and the cast wraps: x = 250 with
            // index 1 gives 261, stored as 5.
            p[0] = uint8_t(x + index * 11);
            p[1] = uint8_t(y + index * 23);
            p[2] = uint8_t((x ^ y) + index * 37);
            p[3] = 0xff;
        }
    }
    wlr_buffer* buffer = h.makeDataBuffer(size, size, DRM_FORMAT_ARGB8888, size * 4, bytes);
    wlr_texture* texture = wlr_texture_from_buffer(h.renderer(), buffer);
    // Gives up the creator's hold only; the texture goes on being drawn in every frame.
    wlr_buffer_drop(buffer);
    return texture;
}

void drawFrame(GlHarness& h, wlr_output* output, wlr_buffer* target, const std::vector<wlr_texture*>& textures,
               const blur_data& blur) {
    fx_render_pass* pass = fx_get_render_pass(fx_renderer_begin_output_buffer_pass(output, target, nullptr));
    // Comes right after the pass begins, before anything is drawn into it.
    fx_render_pass_init_offscreen_buffers(pass, output);

    wlr_render_rect_options background = rectOptions({0, 0, kWidth, kHeight}, {30, 60, 90, 255});
    wlr_render_pass_add_rect(&pass->base, &background);
    // Six stripes, 160 wide and 320 apart, put sharp edges behind the window, which spans x from
    // 600 to 1320: at 640, 800, 960, 1120 and 1280.
    for (int i = 0; i < 6; i++) {
        wlr_render_rect_options stripe = rectOptions({i * 320, 0, 160, kHeight}, {200, 120, 40, 255});
        wlr_render_pass_add_rect(&pass->base, &stripe);
    }

    // A translucent window with a blurred background.
    wlr_box window = {600, 300, 720, 480};
    pixman_region32_t damage;
    pixman_region32_init_rect(&damage, window.x, window.y, window.width, window.height);
    fx_render_blur_pass_options blur_options{};
    // The options hold pointers to the region, the window box and the blur data, so all three must
    // live until fx_render_pass_add_blur() returns. The region is freed straight after.
    blur_options.tex_options.base.clip = &damage;
    blur_options.tex_options.base.dst_box = window;
    blur_options.tex_options.corners = {16, 16, 16, 16};
    blur_options.tex_options.corner_box = &window;
    blur_options.blur_data = &blur;
    blur_options.strength = 1.0f;
    fx_render_pass_add_blur(pass, &blur_options);
    pixman_region32_fini(&damage);

    for (int i = 0; i < kTextures; i++) {
        wlr_render_texture_options base{};
        base.texture = textures[i];
        // Five columns by four rows. Texture 19 is in column 4, row 3, at 1520,820, and ends at
        // 1860,1040, still inside the frame.
        base.dst_box = {40 + (i % 5) * 370, 40 + (i / 5) * 260, 340, 220};
        base.filter_mode = WLR_SCALE_FILTER_BILINEAR;
        // Every third texture is translucent, 7 of the 20, so blended and opaque draws are both
        // measured. The options point at this local, which lives until the draw has been added.
        float alpha = i % 3 == 0 ? 0.85f : 1.0f;
        base.alpha = &alpha;
        fx_render_texture_options options = fx_render_texture_options_default(&base);
        options.corners = {12, 12, 12, 12};
        fx_render_pass_add_texture(pass, &options);
    }
    wlr_render_pass_submit(&pass->base);
}

} // namespace

int main() {
    auto& h = GlHarness::get();
    wlr_output* output = h.addOutput(kWidth, kHeight);
    wlr_buffer* target = h.makeBuffer(kWidth, kHeight, DRM_FORMAT_XRGB8888);
    std::vector<wlr_texture*> textures;
    for (int i = 0; i < kTextures; i++) {
        textures.push_back(makeTexture(h, i));
    }
    const blur_data blur = blur_data_get_default();

    std::vector<double> times;
    for (int frame = 0; frame < kWarmup + kFrames; frame++) {
        auto start = std::chrono::steady_clock::now();
        drawFrame(h, output, target, textures, blur);
        // Count the GPU's work too: wait for it as the display would.
        egl_saved_context saved{};
        // glFinish() acts on the current context, so the renderer's has to be bound for it. All
        // this lies inside the timed span.
        wlr_egl_make_current(h.fx()->egl, &saved);
        glFinish();
        wlr_egl_restore_context(&saved);
        auto end = std::chrono::steady_clock::now();
        if (frame >= kWarmup) {
            times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        }
    }
    // Sorting makes the first and last entries the minimum and maximum. With 40 samples, index 20
    // is the upper of the two middle ones.
    std::sort(times.begin(), times.end());
    printf("median frame time: %.2f ms (%d frames of %dx%d: %d textured rounded rectangles, "
           "one blurred region of 720x480, blur %d passes radius %.1f; min %.2f, max %.2f)\n",
           times[times.size() / 2], kFrames, kWidth, kHeight, kTextures, blur.num_passes, blur.radius, times.front(),
           times.back());

    // Textures belong to the renderer, so they are destroyed while it still exists.
    for (wlr_texture* texture : textures) {
        wlr_texture_destroy(texture);
    }
    wlr_buffer_drop(target);
    wlr_output_destroy(output);
    return 0;
}
