#include <gtest/gtest.h>

#include "server/shm_dmabuf_allocator.hpp"

using namespace halvoren;

TEST(AlignedBufferLayout, PadsRowsHeightAndPages) {
    struct Case {
        int32_t minStride, height;
        uint64_t page;
        int32_t stride, paddedHeight;
        uint64_t size;
    };
    const Case cases[] = {
        {4000, 700, 4096, 4032, 704, 2838528},
        {7680, 1080, 4096, 7680, 1088, 8355840},
        {4, 1, 4096, 64, 64, 4096},
        {4, 1, 0, 64, 64, 4096},
        {100, 10, 0, 128, 64, 8192},
        {100, 10, 65536, 128, 64, 65536},
    };
    for (const auto& c : cases) {
        AlignedBufferLayout layout = alignedBufferLayout(c.minStride, c.height, c.page);
        EXPECT_EQ(layout.stride, c.stride) << c.minStride;
        EXPECT_EQ(layout.paddedHeight, c.paddedHeight) << c.height;
        EXPECT_EQ(layout.size, c.size) << c.minStride << "x" << c.height;
    }
    // A 64-bit product: no 32-bit overflow for huge buffers.
    EXPECT_EQ(alignedBufferLayout(65536, 65536, 0).size, 4294967296ull);
}

TEST(AlignedBufferLayout, OnlyWithoutAnyDrmNode) {
    EXPECT_TRUE(wantsAlignedSoftwareAllocator(-1, -1));
    EXPECT_FALSE(wantsAlignedSoftwareAllocator(5, -1));
    EXPECT_FALSE(wantsAlignedSoftwareAllocator(-1, 7));
    EXPECT_FALSE(wantsAlignedSoftwareAllocator(3, 4));
}
