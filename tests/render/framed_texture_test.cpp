/*
 * Draws a rounded, bordered window into a small target in one combined draw and again as a texture
 * followed by a border, and compares the pixels. FramedWindow derives the options of both calls
 * from one set of fields, so the two ways cannot drift apart in their input. drawFramed() falls
 * back to the separate draws when the combined call declines, and reports which way was taken. The
 * second test covers the windows the combined call has to decline, where it must leave the target
 * and the draw counter as they were.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "gl_harness.hpp"

using namespace halvoren::test;

namespace {

const Rgba kFramedBackdrop = {20, 40, 200, 255};
// Room for the default window and its ring: the box ends at 54 by 48, and a border of 4 brings
// that to 58 by 52.
constexpr int kFramedSize = 64;

// A texture of premultiplied 0xAARRGGBB texels with something different in
// every row and column, so that a misplaced texel shows.
wlr_texture* makeFramedTexture(GlHarness& h, int width, int height, uint32_t format, bool translucent) {
    std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            // Translucent alpha runs from 128 to 255. Scaling the colours by it keeps each channel
            // at or below alpha, as premultiplied texels require: at x = 1, y = 0 alpha is 132,
            // red 7 * 132 / 255 = 3 and blue 3 * 132 / 255 = 1, giving 0x84030001.
            uint32_t a = translucent ? 128 + (x * 4 + y * 3) % 128 : 255;
            uint32_t r = (x * 7 % 256) * a / 255, g = (y * 5 % 256) * a / 255, b = ((x + y) * 3 % 256) * a / 255;
            uint32_t texel = a << 24 | r << 16 | g << 8 | b;
            memcpy(&bytes[(static_cast<size_t>(y) * width + x) * 4], &texel, 4);
        }
    }
    wlr_buffer* buffer = h.makeDataBuffer(width, height, format, width * 4, bytes);
    wlr_texture* texture = wlr_texture_from_buffer(h.renderer(), buffer);
    // Gives up this function's hold on the buffer once the texture has been made from it. The
    // texture itself passes to the caller, who destroys it with wlr_texture_destroy().
    wlr_buffer_drop(buffer);
    return texture;
}

// What a window with rounded corners and a border gives the renderer: the
// texture over its box, the border's ring around that box.
struct FramedWindow {
    // Borrowed, like clip below: the struct frees neither, so whoever sets them keeps them alive
    // through the draw and cleans up afterwards.
    wlr_texture* texture = nullptr;
    wlr_box box = {14, 12, 40, 36};
    float alpha = 1.0f;
    fx_corner_fradii corners = {8, 8, 8, 8};
    wlr_fbox sampleBounds = {};
    wlr_render_blend_mode blend = WLR_RENDER_BLEND_MODE_PREMULTIPLIED;
    wlr_box cutout = {};
    float discard = 0.0f;
    wlr_color_transfer_function transfer = static_cast<wlr_color_transfer_function>(0);
    float innerWidth = 0.0f, outerWidth = 3.0f;
    const pixman_region32_t* clip = nullptr;
    wl_output_transform transform = WL_OUTPUT_TRANSFORM_NORMAL;

    fx_render_texture_options texture_options() const {
        wlr_render_texture_options base{};
        base.texture = texture;
        base.dst_box = box;
        // Points into this struct, so the options are valid only as long as the window lives and
        // must not be taken from a temporary.
        base.alpha = &alpha;
        base.clip = clip;
        // The box has the size of the texture as it is shown, so nearest filtering takes one texel
        // for a pixel and no blending of neighbours hides a shifted one.
        base.filter_mode = WLR_SCALE_FILTER_NEAREST;
        base.blend_mode = blend;
        base.transfer_function = transfer;
        base.transform = transform;
        fx_render_texture_options options = fx_render_texture_options_default(&base);
        options.corners = corners;
        options.sample_bounds = sampleBounds;
        options.clipped_box = cutout;
        options.discard_transparent = discard;
        return options;
    }
    fx_render_border_options border_options() const {
        fx_render_border_options options{};
        float width = innerWidth + outerWidth;
        // The box grows by whole pixels while the radii below use the float, so the two widths
        // should add up to a whole number. With the default 3 the box {14, 12, 40, 36} becomes
        // {11, 9, 46, 42}.
        int w = static_cast<int>(width);
        options.box = {box.x - w, box.y - w, box.width + 2 * w, box.height + 2 * w};
        options.clip = clip;
        options.inner_box = box;
        options.inner_corners = corners;
        // The radii grow by the distance from the window, which keeps the arcs around a common
        // centre: with widths 1 and 3 a corner of 8 gives a seam of 9 and an outer edge of 12.
        options.seam_corners = {corners.top_left + innerWidth, corners.top_right + innerWidth,
                                corners.bottom_left + innerWidth, corners.bottom_right + innerWidth};
        options.outer_corners = {corners.top_left + width, corners.top_right + width, corners.bottom_left + width,
                                 corners.bottom_right + width};
        options.inner_width = innerWidth;
        options.outer_width = outerWidth;
        options.inner_color = color({200, 30, 30, 255});
        options.color = color({140, 140, 140, 200});
        return options;
    }
};

// The window drawn into a fresh target, in one go or one draw after the other.
Pixels drawFramed(GlHarness& h, const FramedWindow& window, bool together, bool* drawnTogether = nullptr) {
    wlr_buffer* target = h.makeTarget(kFramedSize, kFramedSize, kFramedBackdrop);
    fx_render_pass* pass = h.begin(target);
    fx_render_texture_options texture = window.texture_options();
    fx_render_border_options border = window.border_options();
    // The combined call is not even tried when together is false. When it returns false the draws
    // below do the whole work, so the picture is complete either way and drawnTogether alone tells
    // the two apart.
    bool joined = together && fx_render_pass_add_texture_with_border(pass, &texture, &border);
    if (drawnTogether != nullptr) {
        *drawnTogether = joined;
    }
    if (!joined) {
        // The texture goes first because the border has to lie over the edge of its rounded
        // corners.
        fx_render_pass_add_texture(pass, &texture);
        fx_render_pass_add_border(pass, &border);
    }
    EXPECT_TRUE(premultipliedBlend());
    EXPECT_TRUE(h.submit(pass));
    Pixels pixels = h.read(target);
    wlr_buffer_drop(target);
    return pixels;
}

} // namespace

// The corners and the border in one draw give the pixels the texture's draw
// and the border's after it give: where only one of them lies exactly, where
// the border lies over a corner within the two steps of eight-bit rounding
// the draws in turn take there.
TEST(FramedTexture, OneDrawGivesWhatTheTextureAndTheBorderGiveInTurn) {
    auto& h = GlHarness::get();
    pixman_region32_t acrossCorners, ringOnly;
    pixman_region32_init_rect(&acrossCorners, 0, 0, 30, 64);
    // Makes the clip two separate rectangles: the left one takes in both left corners, this one
    // the bottom right corner.
    pixman_region32_union_rect(&acrossCorners, &acrossCorners, 40, 40, 24, 24);
    // Rows 0 to 12: the top of the ring in rows 9 to 11 and the first row of the window's box.
    pixman_region32_init_rect(&ringOnly, 0, 0, 64, 13);
    // Where a scene draws an opaque window without blending: nowhere in the
    // squares its rounded corners leave uncovered.
    pixman_region32_t coveredWhole;
    pixman_region32_init_rect(&coveredWhole, 0, 0, 64, 64);
    for (int i = 0; i < 4; i++) {
        pixman_region32_t square;
        // Bit 0 of i selects the right side and bit 1 the bottom, so i = 3 gives the square at 46,
        // 40. The numbers repeat the default box and corner radius of FramedWindow and have to
        // change with them.
        pixman_region32_init_rect(&square, i & 1 ? 14 + 40 - 8 : 14, i & 2 ? 12 + 36 - 8 : 12, 8, 8);
        pixman_region32_subtract(&coveredWhole, &coveredWhole, &square);
        pixman_region32_fini(&square);
    }
    struct Case {
        const char* name;
        uint32_t format;
        bool translucent;
        float alpha;
        const pixman_region32_t* clip;
        wlr_fbox sampleBounds;
        float innerWidth;
        wlr_render_blend_mode blend = WLR_RENDER_BLEND_MODE_PREMULTIPLIED;
        wl_output_transform transform = WL_OUTPUT_TRANSFORM_NORMAL;
    };
    const Case cases[] = {
        {"opaque texels", DRM_FORMAT_XRGB8888, false, 1.0f, nullptr, {}, 0.0f},
        {"translucent texels at half alpha", DRM_FORMAT_ARGB8888, true, 0.5f, nullptr, {}, 0.0f},
        {"two-coloured border", DRM_FORMAT_ARGB8888, true, 1.0f, nullptr, {}, 1.0f},
        {"clipped across two corners", DRM_FORMAT_ARGB8888, true, 1.0f, &acrossCorners, {}, 0.0f},
        {"clipped to the ring above", DRM_FORMAT_XRGB8888, false, 1.0f, &ringOnly, {}, 0.0f},
        {"sampling within bounds", DRM_FORMAT_ARGB8888, true, 1.0f, nullptr, {1, 1, 38, 34}, 0.0f},
        {"opaque texels without blending where covered whole", DRM_FORMAT_XRGB8888, false, 1.0f, &coveredWhole, {},
         0.0f, WLR_RENDER_BLEND_MODE_NONE},
        {"a turned texture", DRM_FORMAT_ARGB8888, true, 1.0f, &acrossCorners, {}, 0.0f,
         WLR_RENDER_BLEND_MODE_PREMULTIPLIED, WL_OUTPUT_TRANSFORM_90},
        {"a flipped texture", DRM_FORMAT_ARGB8888, true, 1.0f, nullptr, {}, 1.0f,
         WLR_RENDER_BLEND_MODE_PREMULTIPLIED, WL_OUTPUT_TRANSFORM_FLIPPED_270},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramedWindow window;
        // Turned a quarter, the texture's rows become the box's columns.
        const bool turned = c.transform & WL_OUTPUT_TRANSFORM_90;
        // The odd transforms are the quarter turns, so FLIPPED_270, which is 7, counts as turned
        // as well. Swapping the sides to 36 by 40 keeps the texture at its own size in the 40 by
        // 36 box.
        window.texture = makeFramedTexture(h, turned ? 36 : 40, turned ? 40 : 36, c.format, c.translucent);
        window.alpha = c.alpha;
        window.clip = c.clip;
        window.sampleBounds = c.sampleBounds;
        window.innerWidth = c.innerWidth;
        window.blend = c.blend;
        window.transform = c.transform;
        bool together = false;
        Pixels joined = drawFramed(h, window, true, &together);
        // Without this a declined draw would go unnoticed, since drawFramed() would then compare
        // the separate draws with themselves.
        EXPECT_TRUE(together);
        Pixels apart = drawFramed(h, window, false);
        EXPECT_LE(maxDifference(joined, apart), 2);
        // Inside the corner box and outside the ring nothing differs at all.
        for (int y = 0; y < kFramedSize; y++) {
            for (int x = 0; x < kFramedSize; x++) {
                // Twelve pixels inwards from the box's edges, more than the radius of 8, and
                // everything outwards from there. Pixel 30, 10 in the top of the ring is not in a
                // corner and must match exactly; 20, 10 may be off by the two steps.
                bool inCorner = (x < window.box.x + 12 || x >= window.box.x + window.box.width - 12) &&
                                (y < window.box.y + 12 || y >= window.box.y + window.box.height - 12);
                if (!inCorner && joined.raw(x, y) != apart.raw(x, y)) {
                    ADD_FAILURE() << "pixel " << x << "," << y << " is " << str(joined.at(x, y)) << ", one by one "
                                  << str(apart.at(x, y));
                    // Moves both counters to their end, so that one differing pixel is reported
                    // for a case instead of thousands.
                    x = y = kFramedSize;
                }
            }
        }
        wlr_texture_destroy(window.texture);
    }
    pixman_region32_fini(&acrossCorners);
    pixman_region32_fini(&ringOnly);
    pixman_region32_fini(&coveredWhole);
}

// What the rounding program draws only after converting, cutting out,
// discarding, or without blending over texels that let something through, is
// left, untouched, to the draws one by one.
TEST(FramedTexture, LeavesToTheDrawsInTurnWhatItDoesNotDrawAlike) {
    auto& h = GlHarness::get();
    struct Case {
        const char* name;
        // A plain function pointer, which the lambdas below convert to because they capture
        // nothing. It alters one default window, so a case differs from a drawable one just in
        // what it names.
        void (*change)(FramedWindow&);
        uint32_t format = DRM_FORMAT_ARGB8888;
    };
    const Case cases[] = {
        {"no corners", [](FramedWindow& w) { w.corners = {}; }},
        {"translucent texels drawn without blending", [](FramedWindow& w) { w.blend = WLR_RENDER_BLEND_MODE_NONE; }},
        {"opaque texels at half alpha drawn without blending",
         [](FramedWindow& w) {
             w.blend = WLR_RENDER_BLEND_MODE_NONE;
             w.alpha = 0.5f;
         },
         DRM_FORMAT_XRGB8888},
        {"a cut-out", [](FramedWindow& w) { w.cutout = {20, 20, 10, 10}; }},
        {"discarding", [](FramedWindow& w) { w.discard = 0.5f; }},
        {"converted texels", [](FramedWindow& w) { w.transfer = WLR_COLOR_TRANSFER_FUNCTION_ST2084_PQ; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FramedWindow window;
        // The format decides the texels: ARGB8888 gets translucent ones and XRGB8888 opaque ones,
        // so the third case is declined for its alpha of 0.5 and not for its texture.
        window.texture = makeFramedTexture(h, 40, 36, c.format, c.format == DRM_FORMAT_ARGB8888);
        c.change(window);
        wlr_buffer* target = h.makeTarget(kFramedSize, kFramedSize, kFramedBackdrop);
        fx_render_pass* pass = h.begin(target);
        fx_render_texture_options texture = window.texture_options();
        fx_render_border_options border = window.border_options();
        // The counter is compared with its value from before, as earlier draws on the same
        // renderer have already raised it.
        const uint64_t before = h.fx()->frame_draws;
        EXPECT_FALSE(fx_render_pass_add_texture_with_border(pass, &texture, &border));
        EXPECT_EQ(h.fx()->frame_draws, before);
        ASSERT_TRUE(h.submit(pass));
        Pixels p = h.read(target);
        // Nothing else was added to the pass, so the backdrop must come back exactly. Looking at
        // every third pixel both ways is enough to catch a window of this size.
        for (int y = 0; y < kFramedSize; y += 3) {
            for (int x = 0; x < kFramedSize; x += 3) {
                EXPECT_PIXEL(p, x, y, kFramedBackdrop, 0);
            }
        }
        wlr_buffer_drop(target);
        wlr_texture_destroy(window.texture);
    }
    // The switch the tests turn it off by.
    FramedWindow window;
    window.texture = makeFramedTexture(h, 40, 36, DRM_FORMAT_ARGB8888, true);
    fx_renderer_disable_frame_draws_for_test(h.renderer(), true);
    // Starts as true so that the false expected below has to come from the draw.
    bool together = true;
    drawFramed(h, window, true, &together);
    EXPECT_FALSE(together);
    // The switch stays with the renderer, so it has to be turned back before other draws rely on
    // it. Drawing the same window once more then shows that the switch, and not the window, caused
    // the refusal.
    fx_renderer_disable_frame_draws_for_test(h.renderer(), false);
    drawFramed(h, window, true, &together);
    EXPECT_TRUE(together);
    wlr_texture_destroy(window.texture);
}
