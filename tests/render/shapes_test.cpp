/*
 * Draws rounded rectangles, gradients, borders and box shadows onto small targets of one solid
 * colour and checks chosen pixels against values worked out from the geometry. Each test makes a
 * target, begins a pass, adds a shape, submits, reads the pixels back and drops the target, in
 * that order. The helpers fill in the options, and tests change single fields before adding the
 * shape. Pixel checks refer to pixel centres, so pixel 14 stands for position 14.5.
 */
#include <gtest/gtest.h>

#include "gl_harness.hpp"

using namespace halvoren::test;

namespace {

const Rgba kRed = {255, 0, 0, 255};
const Rgba kGreen = {0, 255, 0, 255};
const Rgba kBlue = {0, 0, 255, 255};
const Rgba kBlack = {0, 0, 0, 255};

// The defaults leave the cut-out empty and its corners square, and an empty cut-out removes
// nothing.
void addRounded(fx_render_pass* pass, wlr_box box, Rgba c, fx_corner_fradii corners,
                wlr_render_blend_mode blend = WLR_RENDER_BLEND_MODE_PREMULTIPLIED, wlr_box cutout = {},
                fx_corner_fradii cutoutCorners = {}) {
    fx_render_rounded_rect_options options{};
    options.base = rectOptions(box, c, blend);
    options.corners = corners;
    options.clipped_box = cutout;
    options.clipped_corners = cutoutCorners;
    fx_render_pass_add_rounded_rect(pass, &options);
}

} // namespace

TEST(RoundedRect, CornerCoverage) {
    auto& h = GlHarness::get();
    wlr_buffer* target = h.makeTarget(64, 64, kBlack);
    fx_render_pass* pass = h.begin(target);
    addRounded(pass, {0, 0, 64, 64}, {255, 255, 255, 255}, {16, 16, 16, 16});
    // Asked right after the shape is added and before the submit, so it concerns the blending this
    // shape was drawn with.
    EXPECT_TRUE(premultipliedBlend());
    ASSERT_TRUE(h.submit(pass));
    Pixels p = h.read(target);
    EXPECT_PIXEL(p, 0, 0, kBlack, 0);
    EXPECT_PIXEL(p, 63, 63, kBlack, 0);
    EXPECT_PIXEL(p, 32, 32, (Rgba{255, 255, 255, 255}), 0);
    EXPECT_PIXEL(p, 16, 0, (Rgba{255, 255, 255, 255}), 0);
    EXPECT_PIXEL(p, 0, 32, (Rgba{255, 255, 255, 255}), 0);
    // Along the diagonal the coverage rises smoothly across the arc.
    int partial = 0;
    // With radius 16 the arc crosses the diagonal at 16 - 16 / 1.414, about 4.7. Pixel 4 has its
    // centre just outside the arc and pixel 5 more than a pixel inside, so the soft edge covers
    // one or two pixels.
    for (int i = 1; i < 12; i++) {
        EXPECT_GE(p.at(i, i).r, p.at(i - 1, i - 1).r);
        partial += p.at(i, i).r > 0 && p.at(i, i).r < 255;
    }
    EXPECT_GE(partial, 1);
    EXPECT_LE(partial, 2);
    // The four corners are alike.
    EXPECT_NEAR(p.at(4, 4).r, p.at(59, 59).r, 1);
    // Mirrored places: 63 - 4 = 59.
    EXPECT_NEAR(p.at(59, 4).r, p.at(4, 59).r, 1);
    wlr_buffer_drop(target);
}

TEST(RoundedRect, AlwaysBlendsAndHonoursItsCutOut) {
    auto& h = GlHarness::get();
    wlr_buffer* target = h.makeTarget(64, 64, kRed);
    fx_render_pass* pass = h.begin(target);
    // The colour is premultiplied and half transparent, and the blend mode asks for no blending.
    // Were that obeyed, the red below would be replaced instead of showing through.
    addRounded(pass, {0, 0, 64, 64}, {0, 0, 128, 128}, {}, WLR_RENDER_BLEND_MODE_NONE, {16, 16, 32, 32},
               {10, 10, 10, 10});
    ASSERT_TRUE(h.submit(pass));
    Pixels p = h.read(target);
    // Red left over is 255 * (1 - 128 / 255) = 127, with 128 of blue on top.
    EXPECT_PIXEL(p, 2, 2, (Rgba{127, 0, 128, 255}), 1);
    EXPECT_PIXEL(p, 32, 32, kRed, 0);
    // In the corner of the cut-out's box but outside its arc: the arc's centre is 26, 26 and this
    // pixel is 13.4 away, beyond the radius of 10, so it is painted.
    EXPECT_PIXEL(p, 16, 16, (Rgba{127, 0, 128, 255}), 1);
    wlr_buffer_drop(target);
}

TEST(RoundedRect, GradientWithManyColours) {
    auto& h = GlHarness::get();
    wlr_buffer* target = h.makeTarget(64, 64, kBlack);
    std::vector<float> colors;
    for (int i = 0; i < 20; i++) {
        // Four floats per colour, blue for even and red for odd indices. The options hold only a
        // pointer to them, so the vector must outlive the call that adds the shape.
        colors.insert(colors.end(), {i % 2 ? 1.0f : 0.0f, 0, i % 2 ? 0.0f : 1.0f, 1});
    }
    fx_render_rounded_rect_grad_options options{};
    options.base = rectOptions({0, 0, 64, 64}, {255, 255, 255, 255});
    options.gradient.range = {0, 0, 64, 64};
    options.gradient.linear = 1;
    options.gradient.count = 20;
    options.gradient.colors = colors.data();
    options.corners = {20, 20, 20, 20};
    fx_render_pass* pass = h.begin(target);
    fx_render_pass_add_rounded_rect_grad(pass, &options);
    // One more than the 20 colours given.
    EXPECT_EQ(h.fx()->shaders.quad_grad_round.max_len, 21);
    ASSERT_TRUE(h.submit(pass));
    Pixels p = h.read(target);
    EXPECT_PIXEL(p, 0, 0, kBlack, 0);
    EXPECT_PIXEL(p, 1, 32, kBlue, 0); // the first band of 3.2 pixels
    // 4.5 / 3.2 is 1.4, so this pixel is in the second band. Row 32 keeps both checks clear of the
    // rounded corners.
    EXPECT_PIXEL(p, 4, 32, kRed, 0);
    wlr_buffer_drop(target);
}

namespace {

// The two boxes leave a ring 8 pixels wide, which the two bands of 4 fill exactly. Corners are
// zero, so the contours are square.
fx_render_border_options borderOptions() {
    fx_render_border_options options{};
    options.box = {8, 8, 48, 48};
    options.inner_box = {16, 16, 32, 32};
    options.inner_width = 4;
    options.outer_width = 4;
    options.inner_color = color(kGreen);
    options.color = color(kRed);
    return options;
}

} // namespace

TEST(Border, TwoColoursAroundTheHole) {
    auto& h = GlHarness::get();
    wlr_buffer* target = h.makeTarget(64, 64, kBlue);
    fx_render_pass* pass = h.begin(target);
    fx_render_border_options options = borderOptions();
    fx_render_pass_add_border(pass, &options);
    EXPECT_TRUE(premultipliedBlend());
    ASSERT_TRUE(h.submit(pass));
    Pixels p = h.read(target);
    EXPECT_PIXEL(p, 32, 32, kBlue, 0);  // the hole
    // The hole's left edge is at 16, so this centre is 1.5 pixels outside it, while pixel 10 is
    // 5.5 outside and past the seam at 4.
    EXPECT_PIXEL(p, 14, 32, kGreen, 0); // inner band, 0 to 4 px outside
    EXPECT_PIXEL(p, 13, 32, kGreen, 0);
    EXPECT_PIXEL(p, 10, 32, kRed, 0); // outer band, 4 to 8 px outside
    EXPECT_PIXEL(p, 9, 32, kRed, 0);
    EXPECT_PIXEL(p, 4, 32, kBlue, 0);   // outside the box
    EXPECT_PIXEL(p, 50, 50, kGreen, 0); // near the square corner: still the inner band
    // 6.5 pixels out on both axes. In a straight line that is 9.2, more than the 8 of both bands,
    // so red here shows that the square corner is filled right out.
    EXPECT_PIXEL(p, 54, 54, kRed, 0);
    EXPECT_PIXEL(p, 32, 50, kGreen, 0);

    // Rounded contours: the outer corner is cut, the inner one bulges into the hole.
    wlr_buffer_drop(target);
    target = h.makeTarget(64, 64, kBlue);
    pass = h.begin(target);
    // The radii grow by the band width of 4, so the three arcs share one centre: 16 + 6, 12 + 10
    // and 8 + 14 are all 22.
    options.inner_corners = {6, 6, 6, 6};
    options.seam_corners = {10, 10, 10, 10};
    options.outer_corners = {14, 14, 14, 14};
    fx_render_pass_add_border(pass, &options);
    ASSERT_TRUE(h.submit(pass));
    p = h.read(target);
    EXPECT_PIXEL(p, 8, 8, kBlue, 0);
    // 7.8 from that centre, between the radii 6 and 10, so green, though it lies within the inner
    // box.
    EXPECT_PIXEL(p, 16, 16, kGreen, 0);
    EXPECT_PIXEL(p, 32, 32, kBlue, 0);
    EXPECT_PIXEL(p, 9, 32, kRed, 0);

    // Without an inner band only the outer colour shows.
    wlr_buffer_drop(target);
    target = h.makeTarget(64, 64, kBlue);
    pass = h.begin(target);
    // Starts over from the square border, dropping the radii set above.
    options = borderOptions();
    options.inner_width = 0;
    fx_render_pass_add_border(pass, &options);
    ASSERT_TRUE(h.submit(pass));
    p = h.read(target);
    EXPECT_PIXEL(p, 14, 32, kRed, 0);
    // The outer band now starts at the hole and is still 4 wide, so at 5.5 pixels out nothing is
    // painted even though the box reaches further.
    EXPECT_PIXEL(p, 10, 32, kBlue, 0);
    wlr_buffer_drop(target);
}

TEST(Border, WithoutAnInnerBoxTheWholeBoxIsShaded) {
    auto& h = GlHarness::get();
    wlr_buffer* target = h.makeTarget(64, 64, kBlue);
    fx_render_pass* pass = h.begin(target);
    fx_render_border_options options = borderOptions();
    options.inner_box = {};
    options.inner_width = 0;
    // Wider than the 48 pixel box, so the box and not the band decides where the colour ends.
    options.outer_width = 200;
    fx_render_pass_add_border(pass, &options);
    ASSERT_TRUE(h.submit(pass));
    Pixels p = h.read(target);
    EXPECT_PIXEL(p, 32, 32, kRed, 0);
    EXPECT_PIXEL(p, 10, 50, kRed, 0);
    EXPECT_PIXEL(p, 4, 4, kBlue, 0);
    wlr_buffer_drop(target);
}

namespace {

fx_render_box_shadow_options shadowOptions(float sigma) {
    fx_render_box_shadow_options options{};
    // Grows the casting square of 32 by sigma on each side: 12 gives a box from 4 to 60. The
    // fraction of sigma is cut off.
    options.box = {16 - int(sigma), 16 - int(sigma), 32 + 2 * int(sigma), 32 + 2 * int(sigma)};
    options.clipped_box = {16, 16, 32, 32};
    options.blur_sigma = sigma;
    options.corner_radius = 0;
    options.color = {0, 0, 0, 1};
    return options;
}

} // namespace

TEST(BoxShadow, SolidWithoutSigma) {
    auto& h = GlHarness::get();
    wlr_buffer* target = h.makeTarget(64, 64, {255, 255, 255, 255});
    fx_render_pass* pass = h.begin(target);
    fx_render_box_shadow_options options = shadowOptions(0);
    // With sigma 0 the helper's box equals the cut-out and nothing would be left to see, so a
    // wider one is set.
    options.box = {8, 8, 48, 48};
    fx_render_pass_add_box_shadow(pass, &options);
    EXPECT_TRUE(premultipliedBlend());
    ASSERT_TRUE(h.submit(pass));
    Pixels p = h.read(target);
    EXPECT_PIXEL(p, 10, 10, kBlack, 0);
    EXPECT_PIXEL(p, 32, 32, (Rgba{255, 255, 255, 255}), 0); // the cut-out
    EXPECT_PIXEL(p, 4, 4, (Rgba{255, 255, 255, 255}), 0);
    wlr_buffer_drop(target);
}

TEST(BoxShadow, FallsOffAwayFromTheCastingBox) {
    auto& h = GlHarness::get();
    wlr_buffer* target = h.makeTarget(64, 64, {255, 255, 255, 255});
    fx_render_pass* pass = h.begin(target);
    fx_render_box_shadow_options options = shadowOptions(12);
    // Smaller than the casting square, which leaves a strip of the shadow's dark inner part
    // visible, with pixel 17 in it.
    options.clipped_box = {20, 20, 24, 24};
    fx_render_pass_add_box_shadow(pass, &options);
    EXPECT_TRUE(premultipliedBlend());
    ASSERT_TRUE(h.submit(pass));
    Pixels p = h.read(target);
    // Darkest next to the casting box, lighter further out, untouched beyond.
    EXPECT_LT(p.at(17, 32).r, 120);
    for (int x = 5; x < 17; x++) {
        EXPECT_GE(p.at(x, 32).r, p.at(x + 1, 32).r) << x;
    }
    EXPECT_GT(p.at(5, 32).r, 200);
    // Left of the shadow's box, which starts at 4.
    EXPECT_PIXEL(p, 2, 32, (Rgba{255, 255, 255, 255}), 0);
    EXPECT_PIXEL(p, 32, 32, (Rgba{255, 255, 255, 255}), 0); // cut-out
    // Symmetric about the box.
    EXPECT_NEAR(p.at(10, 32).r, p.at(53, 32).r, 2);
    EXPECT_NEAR(p.at(32, 10).r, p.at(32, 53).r, 2);
    // Swapping the axes checks that the blur is equally wide across and down.
    EXPECT_NEAR(p.at(10, 32).r, p.at(32, 10).r, 2);
    wlr_buffer_drop(target);
}
