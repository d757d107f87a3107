/*
 * Exercises the fx renderer's textures from creation to destruction: upload from memory buffers,
 * partial updates, read-back, and drawing in render passes. Memory buffers are filled with known
 * bytes and compared with what readBack returns, while rendered targets are sampled straight from
 * their framebuffer. The tests reach the renderer through GlHarness::get() and clean up their own
 * textures and buffers at the end. Buffer lock counts show who still holds a buffer: a pending
 * update keeps a lock until its pixels are uploaded, and a texture over a rendered target keeps
 * one until it is destroyed.
 */
#include <gtest/gtest.h>

#include "gl_harness.hpp"

using namespace halvoren::test;

namespace {

// Builds test pixels at four bytes each, where the value depends on both column and row, so
// shifted or swapped rows show up in a comparison. Bytes past width * 4 in a row stay 0xEE, which
// marks the padding. Values wrap at 256. With seed 3, byte 2 of row 1 is 3 + 14 + 13 = 30. The
// stride must be at least width * 4, or the rows would overlap.
std::vector<uint8_t> pattern(int width, int height, int stride, uint8_t seed) {
    std::vector<uint8_t> data(static_cast<size_t>(stride) * height, 0xEE);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width * 4; x++) {
            data[static_cast<size_t>(y) * stride + x] = uint8_t(seed + x * 7 + y * 13);
        }
    }
    return data;
}

// Reads pixels into a fresh zeroed buffer of stride * rows bytes. The default empty box stands for
// the full texture, so the row count then comes from the texture's height. The caller must pass a
// stride that holds one row of the area being read. A failed read is reported but does not stop
// the test, and the caller then compares against whatever the buffer holds.
std::vector<uint8_t> readBack(wlr_texture* texture, uint32_t format, int stride, wlr_box box = {}) {
    int height = box.height > 0 ? box.height : int(texture->height);
    std::vector<uint8_t> out(static_cast<size_t>(stride) * height, 0);
    wlr_texture_read_pixels_options options{
        .data = out.data(),
        .format = format,
        .stride = uint32_t(stride),
        .dst_x = 0,
        .dst_y = 0,
        .src_box = box,
    };
    EXPECT_TRUE(wlr_texture_read_pixels(texture, &options));
    return out;
}

} // namespace

// Both channel orders must survive the round trip byte for byte. The 13 by 7 size gives rows of 52
// bytes in a 64 byte stride, so an upload that ignored the stride would pull padding into the
// second row.
TEST(Texture, MemoryPixelsComeBackUnchanged) {
    auto& h = GlHarness::get();
    for (uint32_t format : {DRM_FORMAT_ARGB8888, DRM_FORMAT_ABGR8888}) {
        auto data = pattern(13, 7, 64, 3); // a stride wider than the row
        wlr_buffer* buffer = h.makeDataBuffer(13, 7, format, 64, data);
        wlr_texture* texture = wlr_texture_from_buffer(h.renderer(), buffer);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->width, 13u);
        fx_texture* fx = fx_get_texture(texture);
        EXPECT_EQ(fx->drm_format, format);
        EXPECT_TRUE(fx->has_alpha);
        EXPECT_EQ(fx->target, GLenum(GL_TEXTURE_2D));

        // Tight rows in one read, and a wider stride row by row.
        auto tight = readBack(texture, format, 13 * 4);
        auto wide = readBack(texture, format, 64);
        // Only the 52 pixel bytes of a row are compared. The padding is left out because the
        // source holds 0xEE there while the read buffer starts as zeros.
        for (int y = 0; y < 7; y++) {
            for (int x = 0; x < 13 * 4; x++) {
                ASSERT_EQ(tight[y * 52 + x], data[y * 64 + x]) << x << "," << y;
                ASSERT_EQ(wide[y * 64 + x], data[y * 64 + x]) << x << "," << y;
            }
        }
        // Reads two columns from x = 4 and three rows from y = 2, packed with a stride of 8. The
        // first byte must be row 2, byte 4 * 4 = 16 of the source. The last one, row 2 and byte 7
        // of the result, must be row 4, byte 16 + 7.
        auto box = readBack(texture, format, 8, {4, 2, 2, 3});
        EXPECT_EQ(box[0], data[2 * 64 + 16]);
        EXPECT_EQ(box[8 * 2 + 7], data[4 * 64 + 16 + 7]);
        wlr_texture_destroy(texture);
        wlr_buffer_drop(buffer);
    }
}

TEST(Texture, UnsupportedMemoryBuffersAreRefused) {
    auto& h = GlHarness::get();
    // The expected log number is the DRM fourcc: the letters N, V, 1, 2 are 4E, 56, 31, 32 in hex,
    // stored with the lowest byte first.
    wlr_buffer* nv12 = h.makeDataBuffer(8, 8, DRM_FORMAT_NV12, 8, std::vector<uint8_t>(128));
    h.takeLogs();
    EXPECT_EQ(wlr_texture_from_buffer(h.renderer(), nv12), nullptr);
    EXPECT_TRUE(h.logged("Unsupported pixel format 0x3231564E"));
    wlr_buffer_drop(nv12);

    // The list length is taken before the attempt, so the check after it proves that a refused
    // texture does not stay linked in the renderer.
    int textures = wl_list_length(&h.fx()->textures);
    // Eight pixels of four bytes need 32 bytes a row, so a stride of 28 cannot hold one.
    wlr_buffer* narrow = h.makeDataBuffer(8, 8, DRM_FORMAT_ARGB8888, 28, std::vector<uint8_t>(256));
    EXPECT_EQ(wlr_texture_from_buffer(h.renderer(), narrow), nullptr);
    EXPECT_EQ(wl_list_length(&h.fx()->textures), textures);
    wlr_buffer_drop(narrow);
}

TEST(Texture, UpdatesOnlyTheDamagedRectangles) {
    auto& h = GlHarness::get();
    std::vector<uint8_t> zeros(16 * 16 * 4, 0);
    wlr_buffer* first = h.makeDataBuffer(16, 16, DRM_FORMAT_ARGB8888, 64, zeros);
    wlr_texture* texture = wlr_texture_from_buffer(h.renderer(), first);
    ASSERT_NE(texture, nullptr);

    std::vector<uint8_t> ones(16 * 16 * 4, 0xFF);
    wlr_buffer* second = h.makeDataBuffer(16, 16, DRM_FORMAT_ARGB8888, 64, ones);
    pixman_region32_t damage;
    // The damage is two separate rectangles, covering x 1 to 2 and y 1 to 2, then x 10 to 12 on
    // row 12. That makes seven pixels, and an update that used the bounding box of the region
    // would also turn pixels between them white.
    pixman_region32_init_rect(&damage, 1, 1, 2, 2);
    pixman_region32_union_rect(&damage, &damage, 10, 12, 3, 1);
    EXPECT_TRUE(wlr_texture_update_from_buffer(texture, second, &damage));

    auto out = readBack(texture, DRM_FORMAT_ARGB8888, 64);
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) {
            bool damaged = pixman_region32_contains_point(&damage, x, y, nullptr);
            // One byte per pixel is enough here, since both buffers hold the same value in all
            // four channels.
            EXPECT_EQ(out[y * 64 + x * 4], damaged ? 0xFF : 0x00) << x << "," << y;
        }
    }

    // Same size and stride but another pixel format: an update cannot change the format a texture
    // was created with.
    wlr_buffer* other = h.makeDataBuffer(16, 16, DRM_FORMAT_XBGR8888, 64, ones);
    EXPECT_FALSE(wlr_texture_update_from_buffer(texture, other, &damage));
    // A texture made from a rendered target samples that target's own storage, so there is no
    // uploaded copy for an update to change.
    wlr_buffer* target = h.makeTarget(16, 16, {0, 0, 0, 255});
    wlr_texture* sampled = wlr_texture_from_buffer(h.renderer(), target);
    EXPECT_FALSE(wlr_texture_update_from_buffer(sampled, second, &damage));

    pixman_region32_fini(&damage);
    wlr_texture_destroy(sampled);
    wlr_texture_destroy(texture);
    for (wlr_buffer* b : {first, second, other, target}) {
        wlr_buffer_drop(b);
    }
}

// An update keeps its buffer from the client until the pixels go up; a newer
// buffer replaces a pending one and brings the pixels of both damages.
TEST(Texture, PendingUpdatesHoldOneBufferAndMergeTheirDamage) {
    auto& h = GlHarness::get();
    wlr_buffer* first = h.makeDataBuffer(16, 16, DRM_FORMAT_ARGB8888, 64, std::vector<uint8_t>(16 * 64, 0x00));
    wlr_texture* texture = wlr_texture_from_buffer(h.renderer(), first);
    ASSERT_NE(texture, nullptr);
    wlr_buffer* second = h.makeDataBuffer(16, 16, DRM_FORMAT_ARGB8888, 64, std::vector<uint8_t>(16 * 64, 0x40));
    wlr_buffer* third = h.makeDataBuffer(16, 16, DRM_FORMAT_ARGB8888, 64, std::vector<uint8_t>(16 * 64, 0x80));

    // The two rectangles do not touch, so it stays visible which update a pixel belongs to.
    pixman_region32_t a, b;
    pixman_region32_init_rect(&a, 1, 1, 2, 2);
    pixman_region32_init_rect(&b, 10, 12, 3, 1);
    EXPECT_TRUE(wlr_texture_update_from_buffer(texture, second, &a));
    // The lock is the proof that the upload was put off: the texture still needs the buffer's
    // bytes, so the client must not reuse it yet.
    EXPECT_EQ(second->n_locks, 1u);
    EXPECT_TRUE(wlr_texture_update_from_buffer(texture, third, &b));
    EXPECT_EQ(second->n_locks, 0u) << "the replaced buffer goes back at once";
    EXPECT_EQ(third->n_locks, 1u);

    auto out = readBack(texture, DRM_FORMAT_ARGB8888, 64);
    EXPECT_EQ(third->n_locks, 0u) << "reading the pixels uploads them";
    for (int y = 0; y < 16; y++) {
        for (int x = 0; x < 16; x++) {
            // Pixels inside the first rectangle must be 0x80 too, not 0x40. That area was damaged
            // by the second buffer, but the upload reads it from the third, so the newest buffer
            // has to hold valid content for the older damage as well.
            bool damaged =
                pixman_region32_contains_point(&a, x, y, nullptr) || pixman_region32_contains_point(&b, x, y, nullptr);
            ASSERT_EQ(out[y * 64 + x * 4], damaged ? 0x80 : 0x00) << x << "," << y;
        }
    }

    // A texture destroyed with an update pending lets the buffer go.
    EXPECT_TRUE(wlr_texture_update_from_buffer(texture, second, &a));
    // The read above left nothing pending, so this lock belongs to the new update and must be gone
    // once the texture is destroyed.
    EXPECT_EQ(second->n_locks, 1u);
    wlr_texture_destroy(texture);
    EXPECT_EQ(second->n_locks, 0u);

    pixman_region32_fini(&a);
    pixman_region32_fini(&b);
    for (wlr_buffer* buffer : {first, second, third}) {
        wlr_buffer_drop(buffer);
    }
}

// An output frame uploads every pending update before it draws, drawn or not,
// and a drawn texture shows its newest pixels.
TEST(Texture, AnOutputFrameUploadsThePendingUpdatesFirst) {
    auto& h = GlHarness::get();
    wlr_buffer* first = h.makeDataBuffer(8, 8, DRM_FORMAT_ARGB8888, 32, std::vector<uint8_t>(8 * 32, 0x00));
    // Both textures start from the same black buffer and get different updates, so white and grey
    // locks can be followed separately.
    wlr_texture* drawn = wlr_texture_from_buffer(h.renderer(), first);
    wlr_texture* hidden = wlr_texture_from_buffer(h.renderer(), first);
    ASSERT_NE(drawn, nullptr);
    ASSERT_NE(hidden, nullptr);
    wlr_buffer* white = h.makeDataBuffer(8, 8, DRM_FORMAT_ARGB8888, 32, std::vector<uint8_t>(8 * 32, 0xFF));
    wlr_buffer* grey = h.makeDataBuffer(8, 8, DRM_FORMAT_ARGB8888, 32, std::vector<uint8_t>(8 * 32, 0x80));
    pixman_region32_t all;
    pixman_region32_init_rect(&all, 0, 0, 8, 8);
    ASSERT_TRUE(wlr_texture_update_from_buffer(drawn, white, &all));
    ASSERT_TRUE(wlr_texture_update_from_buffer(hidden, grey, &all));

    wlr_buffer* target = h.makeTarget(8, 8, {0, 0, 0, 255});
    wlr_render_pass* pass = fx_renderer_begin_output_buffer_pass(h.output(), target, nullptr);
    ASSERT_NE(pass, nullptr);
    // The locks are checked before anything is added to the pass. Uploading at draw time would
    // fail here, and the hidden texture, which is never added, would keep its grey buffer locked.
    EXPECT_EQ(white->n_locks, 0u);
    EXPECT_EQ(grey->n_locks, 0u);
    wlr_render_texture_options options{};
    options.texture = drawn;
    options.dst_box = {0, 0, 8, 8};
    wlr_render_pass_add_texture(pass, &options);
    ASSERT_TRUE(wlr_render_pass_submit(pass));
    Pixels pixels = h.read(target);
    // The target started black and the texture was black before its update, so white can only come
    // from the new pixels.
    EXPECT_PIXEL(pixels, 4, 4, (Rgba{255, 255, 255, 255}), 0);

    pixman_region32_fini(&all);
    wlr_texture_destroy(drawn);
    wlr_texture_destroy(hidden);
    for (wlr_buffer* buffer : {first, white, grey, target}) {
        wlr_buffer_drop(buffer);
    }
}

TEST(Texture, RenderedDmabufIsSampledWithoutCopy) {
    auto& h = GlHarness::get();
    wlr_buffer* source = h.makeTarget(16, 16, {10, 200, 30, 255});
    wlr_texture* texture = wlr_texture_from_buffer(h.renderer(), source);
    ASSERT_NE(texture, nullptr);
    fx_texture* fx = fx_get_texture(texture);
    // Zero marks a texture without a memory format of its own; its pixels belong to the
    // framebuffer, whose GL name it shares.
    EXPECT_EQ(fx->drm_format, 0u);
    ASSERT_NE(fx->framebuffer, nullptr);
    EXPECT_EQ(fx->tex, fx->framebuffer->tex);
    // The texture borrows the buffer's storage, so it holds a lock for its lifetime; the count
    // returns to zero after the destroy below.
    EXPECT_EQ(source->n_locks, 1u);

    auto pixels = readBack(texture, DRM_FORMAT_ARGB8888, 64);
    EXPECT_EQ(pixels[0], 30); // B G R A
    EXPECT_EQ(pixels[1], 200);
    EXPECT_EQ(pixels[2], 10);
    EXPECT_EQ(wlr_texture_preferred_read_format(texture), DRM_FORMAT_ARGB8888);

    wlr_buffer* target = h.makeTarget(16, 16, {0, 0, 0, 255});
    fx_render_pass* pass = h.begin(target);
    wlr_render_texture_options options{};
    options.texture = texture;
    options.dst_box = {4, 4, 8, 8};
    wlr_render_pass_add_texture(&pass->base, &options);
    ASSERT_TRUE(h.submit(pass));
    Pixels out = h.read(target);
    // The raw value is alpha, red, green, blue from the top byte down: 255, 10, 200, 30 are ff,
    // 0a, c8, 1e. Pixel (8, 8) lies inside the box that spans 4 to 11 on both axes, and (2, 2)
    // lies outside, so it keeps the black background.
    EXPECT_EQ(out.raw(8, 8), 0xff0ac81eu);
    EXPECT_EQ(out.raw(2, 2), 0xff000000u);

    wlr_texture_destroy(texture);
    EXPECT_EQ(source->n_locks, 0u);
    wlr_buffer_drop(source);
    wlr_buffer_drop(target);
}

// A ten bit buffer reports an eight bit read format. The X variant stays an X variant, so a caller
// is not told of alpha that the buffer lacks.
TEST(Texture, DeepOutputsAreReadAsEightBit) {
    auto& h = GlHarness::get();
    wlr_buffer* deep = h.makeBuffer(8, 8, DRM_FORMAT_XRGB2101010);
    ASSERT_NE(deep, nullptr);
    wlr_texture* texture = wlr_texture_from_buffer(h.renderer(), deep);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(wlr_texture_preferred_read_format(texture), DRM_FORMAT_XRGB8888);
    wlr_texture_destroy(texture);
    wlr_buffer_drop(deep);
}

TEST(Texture, CaptureProtectedFramesAreNotRead) {
    auto& h = GlHarness::get();
    wlr_buffer* frame = h.makeTarget(16, 16, {255, 255, 255, 255});
    fx_framebuffer* fb = fx_framebuffer_get_or_create(h.fx(), frame);
    // The flag is set on the buffer's framebuffer before the texture is made, and the texture must
    // carry it from there.
    fb->capture_protected = true;
    wlr_texture* texture = wlr_texture_from_buffer(h.renderer(), frame);
    ASSERT_NE(texture, nullptr);
    EXPECT_TRUE(fx_get_texture(texture)->capture_protected);

    std::vector<uint8_t> out(16 * 16 * 4);
    // The read is written out here because readBack expects success, while this one has to fail.
    wlr_texture_read_pixels_options read{
        .data = out.data(), .format = DRM_FORMAT_ARGB8888, .stride = 64, .dst_x = 0, .dst_y = 0, .src_box = {}};
    EXPECT_FALSE(wlr_texture_read_pixels(texture, &read));

    wlr_buffer* target = h.makeTarget(16, 16, {0, 0, 0, 255});
    fx_render_pass* pass = h.begin(target);
    wlr_render_texture_options options{};
    options.texture = texture;
    wlr_render_pass_add_texture(&pass->base, &options);
    // Protection also covers the indirect way out: drawing the frame into an ordinary target makes
    // the submit fail. The frame is white, so a black pixel shows that none of it reached the
    // target.
    EXPECT_FALSE(h.submit(pass));
    EXPECT_EQ(h.read(target).raw(3, 3), 0xff000000u); // nothing drawn

    wlr_texture_destroy(texture);
    wlr_buffer_drop(frame);
    wlr_buffer_drop(target);
}

namespace {

// An empty implementation table at its own address. A texture that uses it is a valid wlr_texture
// which does not belong to the fx renderer.
const wlr_texture_impl kForeignTextureImpl{};

} // namespace

// Outside code tells the renderer's textures apart and samples them by name:
// a memory texture's name holds its newest pixels, a rendered dma-buf's is
// its framebuffer's.
TEST(Texture, AttributesNameWhatATextureSamples) {
    auto& h = GlHarness::get();
    wlr_buffer* first = h.makeDataBuffer(8, 8, DRM_FORMAT_XRGB8888, 32, std::vector<uint8_t>(8 * 32, 0x00));
    wlr_texture* memory = wlr_texture_from_buffer(h.renderer(), first);
    ASSERT_NE(memory, nullptr);
    EXPECT_TRUE(wlr_texture_is_fx(memory));
    wlr_buffer* second = h.makeDataBuffer(8, 8, DRM_FORMAT_XRGB8888, 32, std::vector<uint8_t>(8 * 32, 0x60));
    pixman_region32_t all;
    pixman_region32_init_rect(&all, 0, 0, 8, 8);
    ASSERT_TRUE(wlr_texture_update_from_buffer(memory, second, &all));
    // The region is released while the update is still waiting, so a pending update must keep its
    // own copy of the damage.
    pixman_region32_fini(&all);
    // Guards the later check: a null pending buffer after fx_texture_get_attribs only means
    // something if one was set before it.
    ASSERT_NE(fx_get_texture(memory)->pending_buffer, nullptr);

    fx_texture_attribs attribs{};
    fx_texture_get_attribs(memory, &attribs);
    EXPECT_EQ(attribs.target, GLenum(GL_TEXTURE_2D));
    EXPECT_EQ(attribs.tex, fx_get_texture(memory)->tex);
    EXPECT_NE(attribs.tex, 0u);
    // The memory texture is XRGB, whose fourth byte carries no alpha, unlike the rendered target
    // further down.
    EXPECT_FALSE(attribs.has_alpha);
    EXPECT_EQ(fx_get_texture(memory)->pending_buffer, nullptr) << "the update is uploaded first";
    EXPECT_EQ(second->n_locks, 0u);

    wlr_buffer* source = h.makeTarget(8, 8, {1, 2, 3, 255});
    wlr_texture* rendered = wlr_texture_from_buffer(h.renderer(), source);
    ASSERT_NE(rendered, nullptr);
    EXPECT_TRUE(wlr_texture_is_fx(rendered));
    fx_texture_get_attribs(rendered, &attribs);
    EXPECT_EQ(attribs.tex, fx_get_texture(rendered)->framebuffer->tex);
    EXPECT_TRUE(attribs.has_alpha);

    // Lives on the stack and is not passed to wlr_texture_destroy. A null texture must also be
    // answered with false.
    wlr_texture foreign{};
    wlr_texture_init(&foreign, h.renderer(), &kForeignTextureImpl, 8, 8);
    EXPECT_FALSE(wlr_texture_is_fx(&foreign));
    EXPECT_FALSE(wlr_texture_is_fx(nullptr));

    wlr_texture_destroy(rendered);
    wlr_texture_destroy(memory);
    for (wlr_buffer* buffer : {first, second, source}) {
        wlr_buffer_drop(buffer);
    }
}
