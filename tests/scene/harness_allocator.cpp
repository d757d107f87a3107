// The program's allocator for the harness: memory-backed dma-bufs when no
// DRM node can allocate.
#include "server/shm_dmabuf_allocator.hpp"

extern "C" struct wlr_allocator *harness_create_allocator(struct wlr_backend *backend,
	struct wlr_renderer *renderer) {
	return halvoren::createAllocator(backend, renderer);
}
