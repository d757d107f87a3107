/*
 * Runs one software renderer on a headless backend for the whole test program and gives tests
 * buffers to draw into and read back. get() builds it on first use, and a gtest environment
 * registered before main destroys it after the last test. A test usually takes a buffer from
 * makeBuffer() or makeTarget(), draws between begin() and submit(), then calls read(), which waits
 * for the GPU before copying pixels out of shared memory. The captured log is shared by the whole
 * process, so taking lines in one place removes them for everyone else.
 */
#include "gl_harness.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <utility>
#include <sys/mman.h>

#include "server/shm_dmabuf_allocator.hpp"

namespace halvoren::test {
namespace {

// base must stay the first member: the callbacks below receive a wlr_buffer pointer and cast it
// back to the whole object.
struct DataBuffer {
    wlr_buffer base;
    std::vector<uint8_t> data;
    uint32_t format;
    size_t stride;
};

// wlroots calls this once the buffer is dropped and its last lock is gone. base lives inside the
// object, so it has to be finished before the delete.
void dataBufferDestroy(wlr_buffer* buffer) {
    auto* data = reinterpret_cast<DataBuffer*>(buffer);
    wlr_buffer_finish(buffer);
    delete data;
}

bool dataBufferBegin(wlr_buffer* buffer, uint32_t, void** data, uint32_t* format, size_t* stride) {
    // Hands out the vector's own memory, not a copy, so the pointer is good for as long as the
    // buffer lives.
    auto* b = reinterpret_cast<DataBuffer*>(buffer);
    *data = b->data.data();
    *format = b->format;
    *stride = b->stride;
    return true;
}

void dataBufferEnd(wlr_buffer*) {}

// With neither dma-buf nor shm access, the pixels can be reached through the data pointer alone.
const wlr_buffer_impl kDataBufferImpl = {
    .destroy = dataBufferDestroy,
    .get_dmabuf = nullptr,
    .get_shm = nullptr,
    .begin_data_ptr_access = dataBufferBegin,
    .end_data_ptr_access = dataBufferEnd,
};

GlHarness* gHarness = nullptr;

// Tears the harness down after the last test, so that leak checking sees
// whatever the renderer failed to free.
class HarnessEnvironment : public ::testing::Environment {
public:
    void TearDown() override { GlHarness::shutdown(); }
};

[[maybe_unused]] ::testing::Environment* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new HarnessEnvironment);

} // namespace

GlHarness& GlHarness::get() {
    if (gHarness == nullptr) {
        // gHarness is assigned only after the constructor has returned, so one that throws leaves
        // it null and the next get() tries again.
        gHarness = new GlHarness;
    }
    return *gHarness;
}

void GlHarness::shutdown() {
    // Deleting null does nothing, so this also works when no test asked for the harness.
    delete gHarness;
    gHarness = nullptr;
}

GlHarness::~GlHarness() {
    // The outputs were given the allocator and the renderer in addOutput(), so they go first. The
    // display goes last because the backend was created on its event loop.
    wlr_backend_destroy(backend_); // and its outputs
    wlr_renderer_destroy(renderer_);
    wlr_allocator_destroy(allocator_);
    wl_display_destroy(display_);
}

GlHarness::GlHarness() {
    captureLogs();
    // Both variables must be set before the renderer is created; the last argument replaces a
    // value inherited from the environment.
    setenv("WLR_RENDERER_FORCE_SOFTWARE", "1", 1);
    setenv("WLR_RENDERER_ALLOW_SOFTWARE", "1", 1);
    display_ = wl_display_create();
    backend_ = wlr_headless_backend_create(wl_display_get_event_loop(display_));
    // Throws away the lines logged so far, so that creationLogs_ holds just those of
    // fx_renderer_create().
    takeCapturedLogs();
    renderer_ = fx_renderer_create(backend_);
    creationLogs_ = takeCapturedLogs();
    if (renderer_ == nullptr) {
        throw std::runtime_error("no renderer");
    }
    allocator_ = createAllocator(backend_, renderer_);
    if (allocator_ == nullptr) {
        throw std::runtime_error("no allocator");
    }
    fx_renderer_set_allocator(renderer_, allocator_);
    output_ = addOutput(64, 64);
}

wlr_output* GlHarness::addOutput(int width, int height) {
    wlr_output* output = wlr_headless_add_output(backend_, width, height);
    wlr_output_init_render(output, allocator_, renderer_);
    return output;
}

bool GlHarness::creationLogged(const std::string& text) const {
    // Searches the stored copy, so unlike logged() it can be asked any number of times.
    for (const auto& line : creationLogs_) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

wlr_buffer* GlHarness::makeBuffer(int width, int height, uint32_t format) {
    uint64_t modifier = DRM_FORMAT_MOD_LINEAR;
    wlr_drm_format drmFormat{};
    drmFormat.format = format;
    drmFormat.len = 1;
    drmFormat.capacity = 1;
    // Points at a local, which is enough because the format is needed only during the call below.
    // The single linear modifier lets read() find a row from offset and stride.
    drmFormat.modifiers = &modifier;
    return wlr_allocator_create_buffer(allocator_, width, height, &drmFormat);
}

wlr_buffer* GlHarness::makeTarget(int width, int height, Rgba fill) {
    wlr_buffer* buffer = makeBuffer(width, height);
    fx_render_pass* pass = begin(buffer);
    // Without blending the fill replaces whatever the new memory holds, alpha included, so a
    // translucent fill arrives unchanged.
    wlr_render_rect_options base = rectOptions({0, 0, width, height}, fill, WLR_RENDER_BLEND_MODE_NONE);
    auto options = fx_render_rect_options_default(&base);
    fx_render_pass_add_rect(pass, &options);
    submit(pass);
    return buffer;
}

wlr_buffer* GlHarness::makeDataBuffer(int width, int height, uint32_t format, int stride,
                                      const std::vector<uint8_t>& data) {
    auto* buffer = new DataBuffer;
    wlr_buffer_init(&buffer->base, &kDataBufferImpl, width, height);
    // The pixels are copied, so the caller's vector may go. It should hold stride times height
    // bytes: 4x4 ARGB8888 with stride 16 takes 64. The caller releases the buffer with
    // wlr_buffer_drop().
    buffer->data = data;
    buffer->format = format;
    buffer->stride = static_cast<size_t>(stride);
    return &buffer->base;
}

fx_render_pass* GlHarness::begin(wlr_buffer* buffer, wlr_color_transform* transform) {
    wlr_buffer_pass_options options{};
    options.color_transform = transform;
    wlr_render_pass* pass = wlr_renderer_begin_buffer_pass(renderer_, buffer, &options);
    // Errors left behind by earlier work would fail passes that check effects.
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "a GL error was left behind";
    return pass != nullptr ? fx_get_render_pass(pass) : nullptr;
}

int maxDifference(const Pixels& a, const Pixels& b) {
    int worst = 0;
    // The loops follow the size of a and at() checks no bounds, so b must be at least as large.
    // {10,20,30,255} against {12,20,25,255} gives 5, from blue.
    for (int y = 0; y < a.height(); y++) {
        for (int x = 0; x < a.width(); x++) {
            Rgba p = a.at(x, y), q = b.at(x, y);
            worst = std::max({worst, std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b),
                              std::abs(p.a - q.a)});
        }
    }
    return worst;
}

Pixels GlHarness::read(wlr_buffer* buffer) {
    // Output passes only flush: wait for the GPU as a consumer would.
    egl_saved_context saved{};
    wlr_egl_make_current(fx()->egl, &saved);
    glFinish();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << "a GL error was left behind";
    wlr_egl_restore_context(&saved);

    wlr_shm_attributes shm{};
    if (!wlr_buffer_get_shm(buffer, &shm)) {
        throw std::runtime_error("not a shared-memory buffer");
    }
    // Maps from the start of the file, because mmap takes only page-aligned offsets. With offset
    // 4096, stride 256 and height 64 that is 16384 + 4096 = 20480 bytes.
    size_t size = static_cast<size_t>(shm.stride) * shm.height + shm.offset;
    void* map = mmap(nullptr, size, PROT_READ, MAP_SHARED, shm.fd, 0);
    if (map == MAP_FAILED) {
        throw std::runtime_error("mmap failed");
    }
    std::vector<uint32_t> pixels(static_cast<size_t>(shm.width) * shm.height);
    // Goes row by row since the stride may be wider than the pixels; the result is packed, as
    // Pixels::raw() expects.
    for (int y = 0; y < shm.height; y++) {
        memcpy(&pixels[static_cast<size_t>(y) * shm.width],
               static_cast<const uint8_t*>(map) + shm.offset + static_cast<size_t>(y) * shm.stride,
               static_cast<size_t>(shm.width) * 4);
    }
    munmap(map, size);
    return Pixels(shm.width, shm.height, std::move(pixels));
}

std::vector<std::string> GlHarness::takeLogs() { return takeCapturedLogs(); }

bool GlHarness::logged(const std::string& text) {
    // Takes every captured line, match or not. To ask several questions about the same work, call
    // takeLogs() once and search the result.
    for (const auto& line : takeLogs()) {
        if (line.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Nothing is multiplied by alpha here: for premultiplied blending the caller passes {128, 0, 0,
// 128} for half-transparent red.
wlr_render_color color(Rgba c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }

wlr_render_rect_options rectOptions(wlr_box box, Rgba c, wlr_render_blend_mode blend) {
    wlr_render_rect_options options{};
    options.box = box;
    options.color = color(c);
    options.blend_mode = blend;
    return options;
}

} // namespace halvoren::test

// Mesa keeps its EGL display and compiled code until the process ends; those
// blocks are its own, not the renderer's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libpango\nleak:libEGL_mesa.so\n"
           "leak:libgallium\n"
           "leak:libLLVM\n";
}
