/*
 * Checks an allocator that backs dma-bufs with shared memory files, by making buffers and
 * inspecting the attributes, file descriptors and logs they produce. The tests share one harness,
 * which holds the backend, renderer, output and a ready allocator, so a test clears the gathered
 * logs before it looks for a message. Leaks are found by comparing the process's descriptor count
 * before and after a step. The last test goes through an output's swapchain instead of calling the
 * allocator directly.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "gl_harness.hpp"
#include "server/shm_dmabuf_allocator.hpp"

using namespace halvoren;
using namespace halvoren::test;

namespace {

// The total includes the "." and ".." entries and the descriptor of the directory stream itself.
// These add the same amount each time, so only differences between two calls mean anything.
int openDescriptors() {
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    while (readdir(dir) != nullptr) {
        count++;
    }
    closedir(dir);
    return count;
}

// The format borrows the address of the by-value modifier parameter, so it is valid only during
// this call and must not be freed.
wlr_buffer* create(wlr_allocator* allocator, int width, int height, uint32_t fourcc,
                   uint64_t modifier = DRM_FORMAT_MOD_LINEAR) {
    wlr_drm_format format{};
    format.format = fourcc;
    format.len = 1;
    format.capacity = 1;
    format.modifiers = &modifier;
    return wlr_allocator_create_buffer(allocator, width, height, &format);
}

} // namespace

TEST(ShmDmabufAllocator, StandsInForUdmabufOnTheSoftwareDevice) {
    auto& h = GlHarness::get();
    if (access("/dev/udmabuf", F_OK) == 0) GTEST_SKIP() << "this machine has udmabuf: no stand-in";
    EXPECT_EQ(h.allocator()->buffer_caps, uint32_t(WLR_BUFFER_CAP_DMABUF | WLR_BUFFER_CAP_SHM));

    // The stand-in is announced once per process.
    h.takeLogs();
    wlr_allocator* second = createAllocator(h.backend(), h.renderer());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->buffer_caps, h.allocator()->buffer_caps);
    EXPECT_FALSE(h.logged("/dev/udmabuf is not available"));
    wlr_allocator_destroy(second);
}

TEST(ShmDmabufAllocator, BuffersAreLinearPaddedAndSealed) {
    auto& h = GlHarness::get();
    wlr_buffer* buffer = create(h.allocator(), 1000, 700, DRM_FORMAT_XRGB8888, I915_FORMAT_MOD_X_TILED);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->width, 1000);
    EXPECT_EQ(buffer->height, 700);

    wlr_dmabuf_attributes dmabuf{};
    ASSERT_TRUE(wlr_buffer_get_dmabuf(buffer, &dmabuf));
    EXPECT_EQ(dmabuf.width, 1000);
    EXPECT_EQ(dmabuf.height, 700);
    EXPECT_EQ(dmabuf.format, DRM_FORMAT_XRGB8888);
    EXPECT_EQ(dmabuf.modifier, DRM_FORMAT_MOD_LINEAR); // whatever was asked for
    EXPECT_EQ(dmabuf.n_planes, 1);
    EXPECT_EQ(dmabuf.offset[0], 0u);
    // A row of 1000 four-byte pixels takes 4000 bytes, and the next multiple of 64 is 4032. The
    // size check below likewise expects 700 rows to be padded to 704.
    EXPECT_EQ(dmabuf.stride[0], 4032u);
    EXPECT_EQ(dmabuf.fd[1], 0);

    wlr_shm_attributes shm{};
    ASSERT_TRUE(wlr_buffer_get_shm(buffer, &shm));
    EXPECT_EQ(shm.width, 1000);
    EXPECT_EQ(shm.stride, 4032);
    EXPECT_EQ(shm.offset, 0);
    EXPECT_NE(shm.fd, dmabuf.fd[0]);

    struct stat memfd, plane;
    ASSERT_EQ(fstat(shm.fd, &memfd), 0);
    ASSERT_EQ(fstat(dmabuf.fd[0], &plane), 0);
    EXPECT_EQ(memfd.st_ino, plane.st_ino); // the same memory
    long page = sysconf(_SC_PAGESIZE);
    EXPECT_EQ(memfd.st_size % page, 0);
    EXPECT_GE(memfd.st_size, 4032 * 704);
    // st_blocks counts units of 512 bytes, so a sparse file would come out below st_size here.
    if (access("/dev/udmabuf", F_OK) != 0) {
        // Without udmabuf the file is the dma-buf, and it holds its memory
        // from the start, as a file under udmabuf does.
        EXPECT_GE(memfd.st_blocks * 512, memfd.st_size);
    }
    // The shrink seal keeps mapped pages from being truncated away, and udmabuf demands it. The
    // seal on sealing fixes the set for good.
    int seals = fcntl(shm.fd, F_GET_SEALS);
    EXPECT_TRUE(seals & F_SEAL_SHRINK);
    EXPECT_TRUE(seals & F_SEAL_SEAL);
    EXPECT_FALSE(seals & F_SEAL_GROW);
    EXPECT_TRUE(fcntl(shm.fd, F_GETFD) & FD_CLOEXEC);
    EXPECT_TRUE(fcntl(dmabuf.fd[0], F_GETFD) & FD_CLOEXEC);

    // The attributes only borrow the buffer's two descriptors. Dropping the unlocked buffer closes
    // both, so neither may be closed or used afterwards.
    int before = openDescriptors();
    wlr_buffer_drop(buffer);
    EXPECT_EQ(openDescriptors(), before - 2);
}

TEST(ShmDmabufAllocator, UnknownFormatsAreRefusedBeforeAnyFile) {
    auto& h = GlHarness::get();
    int before = openDescriptors();
    h.takeLogs();
    EXPECT_EQ(create(h.allocator(), 64, 64, DRM_FORMAT_NV12), nullptr);
    // The number is the fourcc read as little-endian ASCII: 4E, 56, 31, 32 spell NV12.
    EXPECT_TRUE(h.logged("Unsupported pixel format 0x3231564E"));
    EXPECT_EQ(openDescriptors(), before);
}

TEST(ShmDmabufAllocator, UdmabufFailuresAreReported) {
    auto& h = GlHarness::get();
    // /dev/null takes no UDMABUF_CREATE request.
    wlr_allocator* allocator = createSharedMemoryAllocator(open("/dev/null", O_RDWR | O_CLOEXEC));
    ASSERT_NE(allocator, nullptr);
    // This count already includes the /dev/null descriptor, which the allocator owns: a failed
    // create must leave it unchanged, and destroying the allocator lowers it by one.
    int before = openDescriptors();
    h.takeLogs();
    EXPECT_EQ(create(allocator, 64, 64, DRM_FORMAT_ARGB8888), nullptr);
    EXPECT_TRUE(h.logged("ioctl(UDMABUF_CREATE) failed: "));
    EXPECT_EQ(openDescriptors(), before);
    wlr_allocator_destroy(allocator);
    EXPECT_EQ(openDescriptors(), before - 1);
}

TEST(ShmDmabufAllocator, BuffersServeAsOutputBuffers) {
    auto& h = GlHarness::get();
    // The output's swapchain comes from this allocator and renders.
    wlr_output_state state;
    wlr_output_state_init(&state);
    wlr_output_state_set_enabled(&state, true);
    wlr_render_pass* pass = wlr_output_begin_render_pass(h.output(), &state, nullptr);
    ASSERT_NE(pass, nullptr);
    wlr_render_rect_options rect = rectOptions({0, 0, 64, 64}, {9, 8, 7, 255});
    wlr_render_pass_add_rect(pass, &rect);
    ASSERT_TRUE(wlr_render_pass_submit(pass));
    ASSERT_NE(state.buffer, nullptr);
    // Red 9, green 8 and blue 7 pack into 0x090807, and the mask drops the top byte. The read
    // comes before the state is finished, because that releases its hold on the buffer.
    EXPECT_EQ(h.read(state.buffer).raw(3, 3) & 0xffffff, 0x090807u);
    EXPECT_TRUE(wlr_output_commit_state(h.output(), &state));
    wlr_output_state_finish(&state);
}
