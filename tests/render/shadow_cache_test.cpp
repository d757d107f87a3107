/*
 * Draws box shadows over a noisy background with the renderer's shadow cache off and then on, and
 * compares the two frames pixel by pixel. place() turns a table row into options, draw() and
 * drawPair() run a whole frame through beginOverBackground() and finish(), and differing() or
 * largestDifference() judges the result. The tests share one harness and renderer, so the cache
 * and its counters carry over from test to test. That is why counters are compared with a value
 * read beforehand, and why the cache is switched back on after each direct frame.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "gl_harness.hpp"

using namespace halvoren::test;

namespace {

// Side of the square noise texture and height of the targets. The shadows below stay inside it at
// their lowest place: "scaled" moved down by 23 ends at 12 + 110 + 23 = 145.
constexpr int kSize = 160;
// Targets are wide enough for places far from the origin, where coordinates
// have fewer bits left for fractions.
constexpr int kWidth = 2048;

// A background with no two neighbours alike, so that any difference in
// coverage or blending shows.
wlr_texture* noise(GlHarness& h) {
    std::vector<uint8_t> bytes(kSize * kSize * 4);
    // The fixed seed gives the same background on each run, so a failure can be repeated.
    uint32_t state = 12345;
    for (auto& byte : bytes) {
        // The state wraps modulo 2^32, which is well defined for unsigned numbers. The byte comes
        // from bits 16 to 23 because the low bits of such a generator repeat after short periods.
        state = state * 1103515245u + 12345u;
        byte = uint8_t(state >> 16);
    }
    wlr_buffer* buffer = h.makeDataBuffer(kSize, kSize, DRM_FORMAT_XRGB8888, kSize * 4, bytes);
    wlr_texture* texture = wlr_texture_from_buffer(h.renderer(), buffer);
    // Gives up this function's hold on the buffer; the texture goes to the caller, who must
    // destroy it.
    wlr_buffer_drop(buffer);
    return texture;
}

// The tables fill this by position, so a change in the order of the fields changes the meaning of
// their rows.
struct ShadowCase {
    const char* name;
    wlr_box box;  // at the first place
    wlr_box hole; // relative to the box
    float radius; // of the hole's corners
    float sigma;
    int cornerRadius;
    wlr_render_color color;
};

// Moves the box and its hole together, so the shadow keeps its shape and only its place differs.
// "window" moved by 17, 23 has its box at 27, 35 and its hole at 37, 45. The clip stays null here;
// the drawing helpers set it.
fx_render_box_shadow_options place(const ShadowCase& c, int dx, int dy) {
    fx_render_box_shadow_options options{};
    options.box = {c.box.x + dx, c.box.y + dy, c.box.width, c.box.height};
    // Built on the moved box, so dx and dy are already in it and must not be added again.
    options.clipped_box = {options.box.x + c.hole.x, options.box.y + c.hole.y, c.hole.width, c.hole.height};
    options.clipped_corners = {c.radius, c.radius, c.radius, c.radius};
    options.blur_sigma = c.sigma;
    options.corner_radius = c.cornerRadius;
    options.color = c.color;
    return options;
}

// Damage with a gap through the middle; the caller finishes it.
void damageWithGap(pixman_region32_t* damage) {
    pixman_region32_t gap;
    pixman_region32_init_rect(damage, 0, 0, kWidth, kSize);
    // Columns 70 to 77 over the full height. Unmoved, "window" spans columns 10 to 129, so the gap
    // splits it and the clip has a rectangle on either side; moved by 1733 it lies wholly to the
    // right.
    pixman_region32_init_rect(&gap, 70, 0, 8, kSize);
    pixman_region32_subtract(damage, damage, &gap);
    pixman_region32_fini(&gap);
}

// A frame's pass into a new target, the background drawn.
fx_render_pass* beginOverBackground(GlHarness& h, wlr_texture* background, wlr_buffer** target) {
    *target = h.makeBuffer(kWidth, kSize, DRM_FORMAT_XRGB8888);
    fx_render_pass* pass = h.begin(*target);
    wlr_render_texture_options base{};
    base.texture = background;
    // The texture is stretched to 12.8 pixels per texel across and keeps its own scale down the
    // height.
    base.dst_box = {0, 0, kWidth, kSize};
    fx_render_texture_options texture = fx_render_texture_options_default(&base);
    fx_render_pass_add_texture(pass, &texture);
    return pass;
}

// Submits the pass and reads its target back.
Pixels finish(GlHarness& h, fx_render_pass* pass, wlr_buffer* target) {
    // Reading comes after the submit, as the drawing has to be handed over first. EXPECT is used
    // since an ASSERT macro cannot return from a function that has a result.
    EXPECT_TRUE(h.submit(pass));
    Pixels pixels = h.read(target);
    wlr_buffer_drop(target);
    return pixels;
}

// One frame: the background, then the shadow clipped to a damaged area.
Pixels draw(GlHarness& h, wlr_texture* background, const fx_render_box_shadow_options& options) {
    wlr_buffer* target = nullptr;
    fx_render_pass* pass = beginOverBackground(h, background, &target);
    pixman_region32_t damage;
    damageWithGap(&damage);
    // A copy, so that the caller's options never point at the local region. The region itself is
    // finished only after the pass is submitted, which keeps the clip pointer valid for the whole
    // pass.
    fx_render_box_shadow_options clipped = options;
    clipped.clip = &damage;
    fx_render_pass_add_box_shadow(pass, &clipped);
    Pixels pixels = finish(h, pass, target);
    pixman_region32_fini(&damage);
    return pixels;
}

int differing(const Pixels& a, const Pixels& b) {
    int count = 0;
    for (int y = 0; y < a.height(); y++) {
        for (int x = 0; x < a.width(); x++) {
            // The mask leaves out the top byte, which holds no colour in XRGB8888. Each unequal
            // pixel adds one, however far apart its channels are. Both frames must have the same
            // size, as the loops follow the first.
            count += (a.raw(x, y) & 0xffffff) != (b.raw(x, y) & 0xffffff);
        }
    }
    return count;
}

// The largest difference of a colour channel between two frames.
int largestDifference(const Pixels& a, const Pixels& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); y++) {
        for (int x = 0; x < a.width(); x++) {
            for (int shift = 0; shift < 24; shift += 8) {
                // Both channels become int before the subtraction; unsigned, 3 - 5 would wrap to a
                // huge number instead of giving -2.
                int d = int((a.raw(x, y) >> shift) & 0xff) - int((b.raw(x, y) >> shift) & 0xff);
                largest = std::max(largest, std::abs(d));
            }
        }
    }
    return largest;
}

// One frame: the background, then a window's two shadow layers, each clipped
// to its own area, as one draw where the renderer takes them together.
Pixels drawPair(GlHarness& h, wlr_texture* background, fx_render_box_shadow_options lower,
                fx_render_box_shadow_options upper, const pixman_region32_t* lowerClip,
                const pixman_region32_t* upperClip, bool* merged) {
    wlr_buffer* target = nullptr;
    fx_render_pass* pass = beginOverBackground(h, background, &target);
    // Both options came in by value, so the clips set here do not reach the caller.
    lower.clip = lowerClip;
    upper.clip = upperClip;
    *merged = fx_render_pass_add_box_shadow_pair(pass, &lower, &upper);
    if (!*merged) {
        // The fallback keeps the order of the layers: blending the upper one first would give
        // other colours where they overlap.
        fx_render_pass_add_box_shadow(pass, &lower);
        fx_render_pass_add_box_shadow(pass, &upper);
    }
    return finish(h, pass, target);
}

// The first two rows differ in colour alone, so a cache that ignored the colour would copy the
// wrong shadow for the second. The hole at -5 starts left of its box, at column 25 against 30. Row
// 0 is also the base of later tests, which change its sigma.
const ShadowCase kCases[] = {
    {"window", {10, 12, 120, 100}, {10, 10, 100, 80}, 12, 10, 12, {0, 0, 0, 0.5f}},
    {"same place, other colour", {10, 12, 120, 100}, {10, 10, 100, 80}, 12, 10, 12, {0.1f, 0.05f, 0, 0.3025f}},
    {"offset hole", {10, 12, 124, 104}, {10, 10, 100, 80}, 9, 12, 12, {0, 0, 0, 0.5f}},
    {"ambient", {20, 20, 108, 88}, {4, 4, 100, 80}, 12, 2, 12, {0, 0, 0, 0.275f}},
    {"square", {30, 30, 90, 90}, {20, 20, 50, 50}, 0, 20, 0, {0.2f, 0, 0.1f, 0.8f}},
    {"hole past the edge", {30, 30, 60, 60}, {-5, 10, 50, 40}, 6, 8, 6, {0, 0, 0, 0.6f}},
    {"no hole", {40, 40, 50, 40}, {0, 0, 0, 0}, 0, 6, 4, {0, 0, 0, 0.7f}},
    // A softness and radii an output scale of 1.3 gives.
    {"scaled", {10, 12, 130, 110}, {13, 13, 104, 84}, 15.6f, 10.4f, 15, {0, 0, 0, 0.5f}},
};

} // namespace

// The direct frame is the reference, and not a single pixel may differ from it, whether the shadow
// is new to the cache, repeated in place or moved.
TEST(ShadowCache, CopiesAreThePixelsTheShaderDraws) {
    auto& h = GlHarness::get();
    wlr_texture* background = noise(h);
    fx_renderer* r = h.fx();
    for (const ShadowCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // The repeated zero move gives a second frame at the same place before the shadow starts
        // to travel. The moves keep the boxes inside the target: the leftmost column reached is 10
        // - 7 = 3 and the rightmost edge is 10 + 130 + 1733 = 1873.
        const int moves[][2] = {{0, 0}, {0, 0}, {17, 23}, {-7, 3}, {1733, 21}, {1021, -9}};
        for (int i = 0; i < 6; i++) {
            const int* move = moves[i];
            fx_render_box_shadow_options options = place(c, move[0], move[1]);
            fx_renderer_disable_shadow_cache_for_test(h.renderer(), true);
            Pixels direct = draw(h, background, options);
            fx_renderer_disable_shadow_cache_for_test(h.renderer(), false);
            // Read after the direct frame, so that the difference covers the cached frame alone.
            // One shadow counts as one copy even where the damage gap splits it in two.
            uint64_t copies = r->shadow_cache.copies;
            Pixels cached = draw(h, background, options);
            EXPECT_EQ(differing(direct, cached), 0) << move[0] << "," << move[1];
            if (i > 0) {
                // Seen before: from now on it comes from the atlas.
                EXPECT_EQ(r->shadow_cache.copies, copies + 1);
            }
        }
    }
    wlr_texture_destroy(background);
}

// A parameter the cache failed to compare would make it copy the base shadow's pixels, and those
// would not match the direct frame of the changed shadow.
TEST(ShadowCache, AnyChangeOfTheShadowDrawsItAnew) {
    auto& h = GlHarness::get();
    wlr_texture* background = noise(h);
    // One parameter changed at a time from a shadow whose atlas is built.
    struct Change {
        const char* name;
        // The lambdas in the table capture nothing, which is what lets them convert to a plain
        // function pointer.
        void (*apply)(fx_render_box_shadow_options&);
    };
    const Change kChanges[] = {
        {"width", [](fx_render_box_shadow_options& o) { o.box.width += 6; }},
        {"height", [](fx_render_box_shadow_options& o) { o.box.height -= 5; }},
        {"hole place", [](fx_render_box_shadow_options& o) { o.clipped_box.x += 4; }},
        {"hole size", [](fx_render_box_shadow_options& o) { o.clipped_box.height -= 7; }},
        {"hole corner", [](fx_render_box_shadow_options& o) { o.clipped_corners.bottom_left = 2; }},
        {"softness", [](fx_render_box_shadow_options& o) { o.blur_sigma = 5; }},
        {"corner radius", [](fx_render_box_shadow_options& o) { o.corner_radius = 3; }},
        {"colour", [](fx_render_box_shadow_options& o) { o.color.r = 0.3f; }},
        {"opacity", [](fx_render_box_shadow_options& o) { o.color.a = 0.9f; }},
    };
    ShadowCase base = kCases[0];
    base.sigma = 11; // a shadow no other test draws
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.name);
        // Fresh options in each round keep the changes from adding up: "height" is tried as 120 by
        // 95, not 126 by 95.
        fx_render_box_shadow_options options = place(base, 0, 0);
        draw(h, background, options);
        draw(h, background, options); // now in its atlas
        change.apply(options);
        fx_renderer_disable_shadow_cache_for_test(h.renderer(), true);
        Pixels direct = draw(h, background, options);
        fx_renderer_disable_shadow_cache_for_test(h.renderer(), false);
        EXPECT_EQ(differing(direct, draw(h, background, options)), 0);
    }
    wlr_texture_destroy(background);
}

TEST(ShadowCache, AtlasesAreBuiltOnceAndLetGoWhenUnused) {
    auto& h = GlHarness::get();
    fx_renderer* r = h.fx();
    wlr_texture* background = noise(h);
    ShadowCase c = kCases[0];
    c.sigma = 7; // a shadow no other test draws
    // Both values are taken before the first draw, since atlases from earlier tests may still be
    // held.
    uint64_t builds = r->shadow_cache.builds;
    size_t before = r->shadow_cache.pixels;
    for (int i = 0; i < 4; i++) {
        // Four places one pixel apart must share one atlas, so a position that found its way into
        // the lookup would show as extra builds.
        draw(h, background, place(c, i, 0));
    }
    EXPECT_EQ(r->shadow_cache.builds, builds + 1);
    size_t held = r->shadow_cache.pixels;
    // The atlas takes exactly the area of the shadow's box, here 120 * 100 = 12000 pixels, the
    // hole included.
    EXPECT_EQ(held - before, size_t(c.box.width * c.box.height));

    wlr_buffer* target = h.makeBuffer(8, 8, DRM_FORMAT_XRGB8888);
    wlr_output* output = h.output();
    // Empty passes on the output let frames go by without any shadow being drawn, so the atlas
    // goes unused until the cache drops it.
    for (int i = 0; i < 700; i++) {
        wlr_render_pass* pass = fx_renderer_begin_output_buffer_pass(output, target, nullptr);
        ASSERT_NE(pass, nullptr);
        ASSERT_TRUE(wlr_render_pass_submit(pass));
    }
    // Only a fall is asked for, not a return to the earlier value, because atlases of other tests
    // may be dropped in the same stretch.
    EXPECT_LT(r->shadow_cache.pixels, held);
    wlr_buffer_drop(target);
    wlr_texture_destroy(background);
}

namespace {

struct PairCase {
    const char* name;
    // Each box has its own origin and each hole is relative to its own box. In "window" both holes
    // land on 22, 24, from 10 + 12 and 20 + 2 across.
    ShadowCase lower, upper;
};

// A window's wide soft layer under its narrow ambient one, as windows have them.
const PairCase kPairs[] = {
    {"window",
     {"primary", {10, 12, 124, 104}, {12, 12, 100, 80}, 12, 12, 12, {0, 0, 0, 0.5f}},
     {"ambient", {20, 20, 104, 84}, {2, 4, 100, 80}, 12, 2, 12, {0, 0, 0, 0.275f}}},
    {"coloured, apart",
     {"primary", {10, 12, 90, 90}, {20, 20, 50, 50}, 6, 20, 0, {0.2f, 0, 0.1f, 0.8f}},
     {"ambient", {70, 40, 60, 50}, {5, 5, 40, 30}, 3, 4, 3, {0, 0.3f, 0.6f, 0.4f}}},
    {"no holes",
     {"primary", {30, 30, 60, 60}, {0, 0, 0, 0}, 0, 8, 6, {0, 0, 0, 0.6f}},
     {"ambient", {40, 40, 40, 40}, {0, 0, 0, 0}, 0, 2, 6, {0, 0, 0, 0.3f}}},
};

} // namespace

TEST(ShadowCache, TwoLayersCopiedAsOneMatchTheLayersDrawnInTurn) {
    auto& h = GlHarness::get();
    wlr_texture* background = noise(h);
    fx_renderer* r = h.fx();
    // The same damage for both layers.
    pixman_region32_t damage;
    damageWithGap(&damage);
    for (const PairCase& c : kPairs) {
        SCOPED_TRACE(c.name);
        const int moves[][2] = {{0, 0}, {0, 0}, {17, 23}, {1733, 21}};
        for (int i = 0; i < 4; i++) {
            const int* move = moves[i];
            fx_render_box_shadow_options lower = place(c.lower, move[0], move[1]);
            fx_render_box_shadow_options upper = place(c.upper, move[0], move[1]);
            bool merged = false;
            fx_renderer_disable_shadow_cache_for_test(h.renderer(), true);
            Pixels direct = drawPair(h, background, lower, upper, &damage, &damage, &merged);
            // With the cache off the pair call has to decline, so the reference really is two
            // separate draws.
            EXPECT_FALSE(merged);
            fx_renderer_disable_shadow_cache_for_test(h.renderer(), false);
            uint64_t copies = r->shadow_cache.copies;
            Pixels pair = drawPair(h, background, lower, upper, &damage, &damage, &merged);
            // Blended once instead of twice: a step of rounding apart at most.
            EXPECT_LE(largestDifference(direct, pair), 1) << move[0] << "," << move[1];
            if (i > 0) {
                // Seen before: from now on both come from one atlas in one copy.
                EXPECT_TRUE(merged);
                // Two layers drawn one by one would add two, so this also shows that the pair was
                // not copied separately.
                EXPECT_EQ(r->shadow_cache.copies, copies + 1);
            }
        }
    }
    pixman_region32_fini(&damage);
    wlr_texture_destroy(background);
}

// Merging is right only where both layers have the same clip on the pixels they share, so one pair
// is drawn with a clip that breaks this and one that does not.
TEST(ShadowCache, LayersClippedApartWhereTheyOverlapAreDrawnOneByOne) {
    auto& h = GlHarness::get();
    wlr_texture* background = noise(h);
    const PairCase& c = kPairs[0];
    fx_render_box_shadow_options lower = place(c.lower, 0, 0);
    fx_render_box_shadow_options upper = place(c.upper, 0, 0);
    pixman_region32_t whole, part;
    pixman_region32_init_rect(&whole, 0, 0, kWidth, kSize);
    // Cut where both layers are: something opaque above the lower layer only.
    pixman_region32_init_rect(&part, 0, 0, kWidth, kSize);
    pixman_region32_t cut;
    // Columns 24 to 53 and rows 22 to 51. Much of it falls in the hole both layers share, which
    // starts at row 24, but rows 22 and 23 lie above that hole, where both layers are drawn.
    pixman_region32_init_rect(&cut, 24, 22, 30, 30);
    pixman_region32_subtract(&part, &part, &cut);
    pixman_region32_fini(&cut);
    // Differently clipped only outside the upper layer's box: still one copy.
    pixman_region32_t outside;
    pixman_region32_init_rect(&outside, 0, 0, kWidth, kSize);
    pixman_region32_t corner;
    // Ends at column 15 and row 17, while the upper layer's box starts at 20, 20, so only the
    // lower layer loses pixels.
    pixman_region32_init_rect(&corner, 10, 12, 6, 6);
    pixman_region32_subtract(&outside, &outside, &corner);
    pixman_region32_fini(&corner);

    // Starts as true so that the false expected below must come from the call. The second round
    // checks that a pair seen before is still refused.
    bool merged = true;
    for (int i = 0; i < 2; i++) {
        drawPair(h, background, lower, upper, &part, &whole, &merged);
        EXPECT_FALSE(merged);
    }
    fx_renderer_disable_shadow_cache_for_test(h.renderer(), true);
    Pixels direct = drawPair(h, background, lower, upper, &outside, &whole, &merged);
    fx_renderer_disable_shadow_cache_for_test(h.renderer(), false);
    // This frame makes the pair known to the cache, so the next one can be expected to merge even
    // when this test runs alone.
    drawPair(h, background, lower, upper, &outside, &whole, &merged);
    Pixels pair = drawPair(h, background, lower, upper, &outside, &whole, &merged);
    EXPECT_TRUE(merged);
    EXPECT_LE(largestDifference(direct, pair), 1);

    pixman_region32_fini(&whole);
    pixman_region32_fini(&part);
    pixman_region32_fini(&outside);
    wlr_texture_destroy(background);
}
