/* A shared-memory buffer filled with one opaque colour, for the small test
 * clients that must be seen on screen, or with one inside a transparent
 * margin. */
#ifndef BRIVEL_TESTS_VIEW_SHM_FILL_H
#define BRIVEL_TESTS_VIEW_SHM_FILL_H

#include <stdint.h>

#include <wayland-client.h>

/* A width x height XRGB8888 buffer painted `rgb`; NULL on failure. */
struct wl_buffer *shm_fill_buffer(struct wl_shm *shm, int width, int height, uint32_t rgb);

/* A width x height ARGB8888 buffer painted opaque `rgb` inside a fully
 * transparent margin of `margin` pixels on every side; NULL on failure. */
struct wl_buffer *shm_fill_framed_buffer(struct wl_shm *shm, int width, int height, uint32_t rgb, int margin);

#endif
