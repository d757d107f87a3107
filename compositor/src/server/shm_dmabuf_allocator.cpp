// The allocator of memory-file buffers exported as linear dma-bufs, for hosts without a DRM node.

#include "server/shm_dmabuf_allocator.hpp"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/udmabuf.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <drm_fourcc.h>
#include <pixman.h>
#include <wayland-server-core.h>

// wlroots' headers declare array parameters as "[static N]", which C++ does
// not know; the keyword means nothing to callers.
extern "C" {
#define static
#include <wlr/backend.h>
#include <wlr/interfaces/wlr_buffer.h>
#include <wlr/render/allocator.h>
#include <wlr/render/dmabuf.h>
#include <wlr/render/drm_format_set.h>
#include <wlr/types/wlr_buffer.h>
#include <wlr/util/log.h>

#include <wlr/render/wlr_renderer.h>
#undef static
}

#include "render/fx_renderer/fx_device.h"
#include "render/pixel_format.h"

namespace halvoren {
namespace {

constexpr int32_t kRowAlignment = 64;
constexpr int32_t kHeightAlignment = 64;

// The base must stay the first member: wlroots hands back a wlr_allocator pointer, and the
// callbacks cast it straight to this struct. It comes from calloc and goes back with free, so it
// must stay a plain struct without constructors.
struct ShmDmabufAllocator {
    wlr_allocator base;
    int udmabufFd; // -1: the memory file is the dma-buf
};

// As with the allocator, the base comes first for the casts. The buffer owns two descriptors,
// memfd and the dma-buf plane; shm.fd is the same number as memfd and must not be closed a second
// time.
struct ShmDmabufBuffer {
    wlr_buffer base;
    wlr_dmabuf_attributes dmabuf;
    int memfd;
    wlr_shm_attributes shm;
};

// Works in 64 bits so that adding multiple - 1 cannot overflow a 32-bit stride or height. Example:
// 400 with multiple 64 gives 463 / 64 = 7, then 448; an exact multiple stays as it is.
int64_t roundUp(int64_t value, int64_t multiple) { return (value + multiple - 1) / multiple * multiple; }

void bufferDestroy(wlr_buffer* wlrBuffer) {
    auto* buffer = reinterpret_cast<ShmDmabufBuffer*>(wlrBuffer);
    wlr_buffer_finish(wlrBuffer);
    // Closes the plane's descriptor. The memory file has its own descriptor and is closed
    // separately below.
    wlr_dmabuf_attributes_finish(&buffer->dmabuf);
    if (buffer->memfd >= 0) {
        close(buffer->memfd);
    }
    free(buffer);
}

// The copied struct carries the buffer's own descriptor number, not a duplicate, so it is valid
// only while the buffer lives and the caller must not close it. The same holds for bufferGetShm.
bool bufferGetDmabuf(wlr_buffer* wlrBuffer, wlr_dmabuf_attributes* attributes) {
    auto* buffer = reinterpret_cast<ShmDmabufBuffer*>(wlrBuffer);
    *attributes = buffer->dmabuf;
    return true;
}

bool bufferGetShm(wlr_buffer* wlrBuffer, wlr_shm_attributes* attributes) {
    auto* buffer = reinterpret_cast<ShmDmabufBuffer*>(wlrBuffer);
    *attributes = buffer->shm;
    return true;
}

// The data pointer hooks stay null: code that wants the pixels on the CPU maps the file it gets
// from get_shm.
const wlr_buffer_impl kBufferImpl = {
    .destroy = bufferDestroy,
    .get_dmabuf = bufferGetDmabuf,
    .get_shm = bufferGetShm,
    .begin_data_ptr_access = nullptr,
    .end_data_ptr_access = nullptr,
};

// A dma-buf over the whole memory file: made by udmabuf, or the file itself.
int exportDmabuf(const ShmDmabufAllocator* allocator, int memfd, uint64_t size) {
    if (allocator->udmabufFd < 0) {
        // udmabuf takes every page of the file when it makes the dma-buf; the
        // file standing in for it takes them now too. Memory that is not there
        // fails here, not as a fault while the renderer draws, and the pages
        // come in one call instead of one fault each on the first frame.
        if (fallocate(memfd, 0, 0, static_cast<off_t>(size)) != 0) {
            wlr_log(WLR_ERROR, "fallocate() failed: %s", strerror(errno));
            return -1;
        }
        // A duplicate, so that the plane and memfd can each be closed once on destruction, just as
        // with a real udmabuf descriptor.
        int fd = fcntl(memfd, F_DUPFD_CLOEXEC, 0);
        if (fd < 0) {
            wlr_log(WLR_ERROR, "fcntl(F_DUPFD_CLOEXEC) failed: %s", strerror(errno));
        }
        return fd;
    }
    // udmabuf accepts only whole pages of a memory file that is sealed against shrinking. The
    // page-rounded layout size and the seals set by the caller meet both conditions.
    udmabuf_create create{};
    create.memfd = static_cast<uint32_t>(memfd);
    create.flags = UDMABUF_FLAGS_CLOEXEC;
    create.offset = 0;
    create.size = size;
    int fd = ioctl(allocator->udmabufFd, UDMABUF_CREATE, &create);
    if (fd < 0) {
        wlr_log(WLR_ERROR, "ioctl(UDMABUF_CREATE) failed: %s", strerror(errno));
    }
    return fd;
}

// Builds the file, sizes it, seals it, then exports it. Until the export succeeds the descriptors
// belong to this function, so each failure closes what was opened, frees the struct and returns
// null.
wlr_buffer* allocatorCreateBuffer(wlr_allocator* wlrAllocator, int width, int height, const wlr_drm_format* format) {
    auto* allocator = reinterpret_cast<ShmDmabufAllocator*>(wlrAllocator);

    int32_t minStride = fx_pixel_format_min_stride(format->format, width);
    if (minStride <= 0) {
        wlr_log(WLR_ERROR, "Unsupported pixel format 0x%X", format->format);
        return nullptr;
    }
    long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0) {
        wlr_log(WLR_ERROR, "Failed to query page size: %s", strerror(errno));
        return nullptr;
    }

    auto* buffer = static_cast<ShmDmabufBuffer*>(calloc(1, sizeof(ShmDmabufBuffer)));
    if (buffer == nullptr) {
        return nullptr;
    }
    wlr_buffer_init(&buffer->base, &kBufferImpl, width, height);
    // The zeroed struct would otherwise name descriptor 0, which is a valid one; -1 marks "no file
    // yet" for bufferDestroy.
    buffer->memfd = -1;

    AlignedBufferLayout layout = alignedBufferLayout(minStride, height, static_cast<uint64_t>(pageSize));

    // Without MFD_ALLOW_SEALING the file is born with its seals locked and the F_ADD_SEALS call
    // below would fail.
    int memfd = memfd_create("wlroots-aligned", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (memfd < 0) {
        wlr_log(WLR_ERROR, "memfd_create() failed: %s", strerror(errno));
        free(buffer);
        return nullptr;
    }
    if (ftruncate(memfd, static_cast<off_t>(layout.size)) != 0) {
        wlr_log(WLR_ERROR, "ftruncate() failed: %s", strerror(errno));
        close(memfd);
        free(buffer);
        return nullptr;
    }
    // The shrink seal keeps every mapping backed, as nobody holding the descriptor can cut the
    // file short. F_SEAL_SEAL then freezes the set, so no holder can add a write seal later.
    // Growing the file remains possible.
    if (fcntl(memfd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
        wlr_log(WLR_ERROR, "fcntl(F_ADD_SEALS) failed: %s", strerror(errno));
        close(memfd);
        free(buffer);
        return nullptr;
    }
    int dmabufFd = exportDmabuf(allocator, memfd, layout.size);
    if (dmabufFd < 0) {
        close(memfd);
        free(buffer);
        return nullptr;
    }

    // From here on the buffer owns both descriptors, and bufferDestroy closes them.
    buffer->memfd = memfd;
    buffer->dmabuf = wlr_dmabuf_attributes{};
    buffer->dmabuf.width = width;
    // Consumers see the requested height; the padding rows exist only in the file size. The stride
    // below is the padded one, since it decides where each row begins.
    buffer->dmabuf.height = height;
    buffer->dmabuf.format = format->format;
    buffer->dmabuf.modifier = DRM_FORMAT_MOD_LINEAR;
    buffer->dmabuf.n_planes = 1;
    buffer->dmabuf.offset[0] = 0;
    buffer->dmabuf.stride[0] = static_cast<uint32_t>(layout.stride);
    buffer->dmabuf.fd[0] = dmabufFd;
    buffer->shm = wlr_shm_attributes{};
    buffer->shm.fd = memfd;
    buffer->shm.format = format->format;
    buffer->shm.width = width;
    buffer->shm.height = height;
    buffer->shm.stride = layout.stride;
    buffer->shm.offset = 0;
    return &buffer->base;
}

// Buffers hold descriptors of their own, so closing the udmabuf device does not end the dma-bufs
// already made from it.
void allocatorDestroy(wlr_allocator* wlrAllocator) {
    auto* allocator = reinterpret_cast<ShmDmabufAllocator*>(wlrAllocator);
    if (allocator->udmabufFd >= 0) {
        close(allocator->udmabufFd);
    }
    free(allocator);
}

const wlr_allocator_interface kAllocatorImpl = {
    .create_buffer = allocatorCreateBuffer,
    .destroy = allocatorDestroy,
};

} // namespace

// Example with 1920x1080 at 4 bytes per pixel: stride 7680 is already a multiple of 64, height
// 1080 becomes 1088, and the size is 8355840. As both factors are multiples of 64, the product is
// always a multiple of 4096, so page rounding changes it only for larger pages: with 65536 it
// becomes 8388608.
AlignedBufferLayout alignedBufferLayout(int32_t minStride, int32_t height, uint64_t pageSize) {
    AlignedBufferLayout layout;
    layout.stride = static_cast<int32_t>(roundUp(minStride, kRowAlignment));
    layout.paddedHeight = static_cast<int32_t>(roundUp(height, kHeightAlignment));
    layout.size = static_cast<uint64_t>(layout.stride) * static_cast<uint64_t>(layout.paddedHeight);
    // A page size of 0 skips the rounding, which would otherwise divide by zero.
    if (pageSize != 0) {
        layout.size = (layout.size + pageSize - 1) / pageSize * pageSize;
    }
    return layout;
}

bool wantsAlignedSoftwareAllocator(int backendDrmFd, int rendererDrmFd) {
    return backendDrmFd < 0 && rendererDrmFd < 0;
}

wlr_allocator* createSharedMemoryAllocator(int udmabufFd) {
    auto* allocator = static_cast<ShmDmabufAllocator*>(calloc(1, sizeof(ShmDmabufAllocator)));
    if (allocator == nullptr) {
        // Ownership of the descriptor passed in with the call, so it is closed on failure too and
        // the caller has nothing to clean up.
        if (udmabufFd >= 0) {
            close(udmabufFd);
        }
        return nullptr;
    }
    wlr_allocator_init(&allocator->base, &kAllocatorImpl, WLR_BUFFER_CAP_DMABUF | WLR_BUFFER_CAP_SHM);
    allocator->udmabufFd = udmabufFd;
    return &allocator->base;
}

// Tries udmabuf first, then plain memory files for a software device, then wlroots' own choice.
// The last is also reached without any DRM node when udmabuf is missing and the renderer is not on
// a software device.
wlr_allocator* createAllocator(wlr_backend* backend, wlr_renderer* renderer) {
    int rendererFd = wlr_renderer_get_drm_fd(renderer);
    int backendFd = wlr_backend_get_drm_fd(backend);
    if (wantsAlignedSoftwareAllocator(backendFd, rendererFd)) {
        int udmabufFd = open("/dev/udmabuf", O_RDWR | O_CLOEXEC);
        if (udmabufFd >= 0) {
            return createSharedMemoryAllocator(udmabufFd);
        }
        // Without udmabuf, Mesa's software device still imports a sealed
        // memory file as a linear dma-buf, which wlroots' own allocator cannot
        // make without a DRM device.
        if (fx_renderer_uses_software_device(renderer)) {
            // Static, so the notice appears once per process however many allocators are created.
            static bool logged = false;
            if (!logged) {
                logged = true;
                wlr_log(WLR_INFO, "/dev/udmabuf is not available: buffers of the software "
                                  "renderer are memory files used as dma-bufs");
            }
            return createSharedMemoryAllocator(-1);
        }
    }
    return wlr_allocator_autocreate(backend, renderer);
}

} // namespace halvoren
