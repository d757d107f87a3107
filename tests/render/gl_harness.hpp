#pragma once
// A renderer without a compositor: EGL on the software device, one headless
// output, and buffers whose pixels the tests read straight from memory.

#include <string>
#include <vector>

#include "fx.hpp"
#include "log_capture.hpp"

namespace halvoren::test {

struct Rgba {
    int r = 0, g = 0, b = 0, a = 0;
};

// Pixels of an ARGB8888 or XRGB8888 buffer, row by row.
class Pixels {
public:
    Pixels(int width, int height, std::vector<uint32_t> argb)
        : width_(width), height_(height), argb_(std::move(argb)) {}
    int width() const { return width_; }
    int height() const { return height_; }
    uint32_t raw(int x, int y) const { return argb_[static_cast<size_t>(y) * width_ + x]; }
    Rgba at(int x, int y) const {
        uint32_t p = raw(x, y);
        return {int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff), int(p >> 24)};
    }

private:
    int width_, height_;
    std::vector<uint32_t> argb_;
};

// The largest difference of any channel, alpha too, between two images of one size.
int maxDifference(const Pixels& a, const Pixels& b);

class GlHarness {
public:
    // One per test program: creating a renderer compiles every program.
    static GlHarness& get();

    wlr_renderer* renderer() const { return renderer_; }
    fx_renderer* fx() const { return fx_get_renderer(renderer_); }
    wlr_allocator* allocator() const { return allocator_; }
    wlr_output* output() const { return output_; }
    wlr_backend* backend() const { return backend_; }
    // A further headless output drawn by this renderer.
    wlr_output* addOutput(int width, int height);

    // A dma-buf from the shared-memory allocator (linear, one plane).
    wlr_buffer* makeBuffer(int width, int height, uint32_t format = DRM_FORMAT_ARGB8888);
    // An ARGB8888 target already cleared to a colour.
    wlr_buffer* makeTarget(int width, int height, Rgba fill);
    // A data-pointer buffer holding the given pixels.
    wlr_buffer* makeDataBuffer(int width, int height, uint32_t format, int stride, const std::vector<uint8_t>& data);

    fx_render_pass* begin(wlr_buffer* buffer, wlr_color_transform* transform = nullptr);
    static bool submit(fx_render_pass* pass) { return wlr_render_pass_submit(&pass->base); }

    // Reads a 4-byte-per-pixel buffer through its shared memory.
    Pixels read(wlr_buffer* buffer);

    // What the renderer logged while it was created.
    const std::vector<std::string>& creationLogs() const { return creationLogs_; }
    bool creationLogged(const std::string& text) const;

    // Log lines since the last call (every level).
    std::vector<std::string> takeLogs();
    bool logged(const std::string& text);

    // Destroys what get() made (run once all tests are done).
    static void shutdown();

private:
    GlHarness();
    ~GlHarness();

    wl_display* display_ = nullptr;
    wlr_backend* backend_ = nullptr;
    wlr_renderer* renderer_ = nullptr;
    wlr_allocator* allocator_ = nullptr;
    wlr_output* output_ = nullptr;
    std::vector<std::string> creationLogs_;
};

// Whole-target rectangle options.
wlr_render_rect_options rectOptions(wlr_box box, Rgba color,
                                    wlr_render_blend_mode blend = WLR_RENDER_BLEND_MODE_PREMULTIPLIED);
wlr_render_color color(Rgba c);

} // namespace halvoren::test

namespace halvoren::test {

// The blend function every draw operation leaves behind.
inline bool premultipliedBlend() {
    GLint src = 0, dst = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    return src == GL_ONE && dst == GL_ONE_MINUS_SRC_ALPHA;
}

inline bool near(Rgba a, Rgba b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance &&
           std::abs(a.a - b.a) <= tolerance;
}

inline std::string str(Rgba c) {
    return "(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a) + ")";
}

} // namespace halvoren::test

#define EXPECT_PIXEL(pixels, x, y, expected, tolerance)                                                                \
    EXPECT_TRUE(::halvoren::test::near((pixels).at(x, y), expected, tolerance))                                        \
        << "pixel " << (x) << "," << (y) << " is " << ::halvoren::test::str((pixels).at(x, y)) << ", expected "        \
        << ::halvoren::test::str(expected)
