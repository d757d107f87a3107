#ifndef BRIVEL_TESTS_SCENE_HARNESS_H
#define BRIVEL_TESTS_SCENE_HARNESS_H

/*
 * An in-process compositor core for scene tests: a display, the headless
 * backend, a renderer and allocator, and a scene whose outputs can commit
 * frames that the test reads back.
 */

#include <stdbool.h>
#include <stdint.h>
#include <wayland-server-protocol.h>

#ifdef __cplusplus
extern "C" {
#endif

struct wl_display;
struct wlr_backend;
struct wlr_renderer;
struct wlr_allocator;
struct wlr_output;
struct wlr_scene;
struct wlr_scene_output;
struct wlr_buffer;
struct wlr_compositor;

struct scene_harness {
	struct wl_display *display;
	struct wlr_backend *backend;
	struct wlr_renderer *renderer;
	struct wlr_allocator *allocator;
	struct wlr_scene *scene;
	struct wlr_compositor *compositor;
};

enum harness_renderer {
	HARNESS_RENDERER_PIXMAN,
	HARNESS_RENDERER_FX,
};

struct scene_harness *harness_create(enum harness_renderer kind);
struct wlr_allocator *harness_create_allocator(struct wlr_backend *backend,
	struct wlr_renderer *renderer);
void harness_destroy(struct scene_harness *harness);

/* A headless output, enabled with the given scale and transform. */
struct wlr_output *harness_add_output(struct scene_harness *harness, int width, int height,
	float scale, enum wl_output_transform transform);
struct wlr_scene_output *harness_add_scene_output(struct scene_harness *harness,
	struct wlr_output *output, int x, int y);
/* Commits an output state changing scale and transform. */
bool harness_configure_output(struct wlr_output *output, float scale,
	enum wl_output_transform transform);

/* One committed frame, with the pixels of the buffer it carried (0xAARRGGBB). */
struct harness_frame {
	bool committed;
	bool had_buffer;
	int width, height;
	uint32_t *pixels;
};

struct harness_frame harness_commit_frame(struct wlr_scene_output *scene_output);
struct wlr_scene_output_state_options;
struct harness_frame harness_commit_frame_with_options(struct wlr_scene_output *scene_output,
	const struct wlr_scene_output_state_options *options);
void harness_frame_finish(struct harness_frame *frame);
uint32_t harness_pixel(const struct harness_frame *frame, int x, int y);

/* A buffer in memory filled with one colour (DRM ARGB8888 or XRGB8888). */
struct wlr_buffer *harness_solid_buffer(int width, int height, uint32_t format, uint32_t argb);

struct wlr_box;
/* Places a layer surface of the given state (only a top margin) in the areas. */
void harness_place_layer(uint32_t anchor, int zone, uint32_t width, uint32_t height, int margin_top,
	uint32_t edge, bool mapped, const struct wlr_box *full, struct wlr_box *usable,
	struct wlr_box *placed);

/* Runs the event loop until nothing is pending (at most the given rounds). */
void harness_dispatch(struct scene_harness *harness, int rounds);

#ifdef __cplusplus
}
#endif

#endif
