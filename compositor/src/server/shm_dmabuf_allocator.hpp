#pragma once

#include <cstdint>

struct wlr_allocator;
struct wlr_backend;
struct wlr_renderer;

namespace halvoren {

// Row stride and height padded to 64, total size padded to whole pages.
struct AlignedBufferLayout {
    int32_t stride = 0;
    int32_t paddedHeight = 0;
    uint64_t size = 0;
};

AlignedBufferLayout alignedBufferLayout(int32_t minStride, int32_t height, uint64_t pageSize);

// Neither the backend nor the renderer has a DRM node to allocate from.
bool wantsAlignedSoftwareAllocator(int backendDrmFd, int rendererDrmFd);

// The allocator for output and renderer buffers: sealed memory files exported
// as linear dma-bufs when nothing else can allocate, wlroots' own otherwise.
wlr_allocator* createAllocator(wlr_backend* backend, wlr_renderer* renderer);

// The shared-memory allocator itself. With udmabufFd < 0 each buffer's memory
// file serves directly as its dma-buf plane (for the software renderer on
// machines without /dev/udmabuf). Takes ownership of udmabufFd.
wlr_allocator* createSharedMemoryAllocator(int udmabufFd);

} // namespace halvoren
