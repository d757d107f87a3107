/*
 * Paints a solid colour into anonymous shared memory and hands it to the compositor as a
 * wl_buffer, either opaque all over or with a transparent frame.
 */
#include "shm_fill.h"

#include <sys/mman.h>
#include <unistd.h>

static struct wl_buffer *fill(struct wl_shm *shm, int width, int height, uint32_t rgb, int margin, uint32_t format) {
	if (width <= 0 || height <= 0) return NULL;
	const int stride = width * 4;
	const size_t size = (size_t)stride * (size_t)height;
	int fd = memfd_create("test-fill", MFD_CLOEXEC);
	if (fd < 0) return NULL;
	if (ftruncate(fd, (off_t)size) < 0) {
		close(fd);
		return NULL;
	}
	uint32_t *pixels = mmap(NULL, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
	if (pixels == MAP_FAILED) {
		close(fd);
		return NULL;
	}
	for (int y = 0; y < height; ++y)
		for (int x = 0; x < width; ++x) {
			/* With a width of 10 and a margin of 2, columns 2 to 7 are painted. A margin of 0
			   paints everything, and one of half the size or more leaves nothing. */
			const int inside = x >= margin && y >= margin && x < width - margin && y < height - margin;
			pixels[(size_t)y * (size_t)width + (size_t)x] = inside ? 0xff000000u | rgb : 0;
		}
	munmap(pixels, size);
	struct wl_shm_pool *pool = wl_shm_create_pool(shm, fd, (int32_t)size);
	struct wl_buffer *buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, format);
	/* The buffer keeps the pool's memory alive on the server, so the pool and the descriptor can
	   go at once. */
	wl_shm_pool_destroy(pool);
	close(fd);
	return buffer;
}

struct wl_buffer *shm_fill_buffer(struct wl_shm *shm, int width, int height, uint32_t rgb) {
	return fill(shm, width, height, rgb, 0, WL_SHM_FORMAT_XRGB8888);
}

struct wl_buffer *shm_fill_framed_buffer(struct wl_shm *shm, int width, int height, uint32_t rgb, int margin) {
	return fill(shm, width, height, rgb, margin, WL_SHM_FORMAT_ARGB8888);
}
