/*
 * Builds a headless wlroots compositor core and turns scene commits into pixel arrays that a test
 * can inspect. harness_create wires display, backend, renderer, allocator and scene together, and
 * outputs and scene outputs are then added on top. Committing a frame builds an output state from
 * the scene, commits it and copies the buffer it carried into a harness_frame, whose pixels the
 * caller frees with harness_frame_finish. Solid in-memory buffers, event loop turns and layer
 * placement are offered alongside.
 */
#include <drm_fourcc.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <string.h>
#include <wayland-server-core.h>
#include <wlr/backend.h>
#include <wlr/backend/headless.h>
#include <wlr/interfaces/wlr_buffer.h>
#include <wlr/render/allocator.h>
#include <wlr/render/pixman.h>
#include <wlr/render/wlr_renderer.h>
#include <wlr/types/wlr_buffer.h>
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_output.h>

#include "harness.h"
#include <wlr/types/wlr_layer_shell_v1.h>

#include "render/egl.h"
#include "render/fx_renderer/fx_renderer.h"
#include "scene/wlr_scene.h"
#include "types/scene/scene.h"

/* Returns NULL when the renderer or the allocator can't be made. The zeroed allocation matters on
   those paths: harness_destroy skips the scene, backend, allocator and renderer while they are
   NULL, so a half-built harness can go through it. */
struct scene_harness *harness_create(enum harness_renderer kind) {
	struct scene_harness *harness = calloc(1, sizeof(*harness));
	harness->display = wl_display_create();
	struct wl_event_loop *loop = wl_display_get_event_loop(harness->display);
	harness->backend = wlr_headless_backend_create(loop);
	if (kind == HARNESS_RENDERER_PIXMAN) {
		harness->renderer = wlr_pixman_renderer_create();
	} else {
		/* Set before the renderer is created so that its setup can read them. They replace
		   inherited values and stay in the process environment, so child processes started later
		   see them too. */
		setenv("WLR_RENDERER_FORCE_SOFTWARE", "1", 1);
		setenv("WLR_RENDERER_ALLOW_SOFTWARE", "1", 1);
		harness->renderer = fx_renderer_create(harness->backend);
	}
	if (harness->renderer == NULL) {
		harness_destroy(harness);
		return NULL;
	}
	if (kind == HARNESS_RENDERER_PIXMAN) {
		harness->allocator = wlr_allocator_autocreate(harness->backend, harness->renderer);
	} else {
		harness->allocator = harness_create_allocator(harness->backend, harness->renderer);
		if (harness->allocator != NULL) {
			/* The renderer gets its allocator only now because the allocator is itself made from
			   the renderer. */
			fx_renderer_set_allocator(harness->renderer, harness->allocator);
		}
	}
	if (harness->allocator == NULL) {
		harness_destroy(harness);
		return NULL;
	}
	harness->compositor = wlr_compositor_create(harness->display, 6, harness->renderer);
	harness->scene = wlr_scene_create();
	wlr_backend_start(harness->backend);
	return harness;
}

/* Accepts NULL. The scene goes first, while the outputs and buffers it refers to still exist; the
   backend, with its outputs, goes before the allocator and renderer those outputs draw with; the
   display goes last because the others were set up on its event loop or its globals. */
void harness_destroy(struct scene_harness *harness) {
	if (harness == NULL) {
		return;
	}
	if (harness->scene != NULL) {
		wlr_scene_node_destroy(&harness->scene->tree.node);
	}
	wl_display_destroy_clients(harness->display);
	if (harness->backend != NULL) {
		wlr_backend_destroy(harness->backend);
	}
	if (harness->allocator != NULL) {
		wlr_allocator_destroy(harness->allocator);
	}
	if (harness->renderer != NULL) {
		wlr_renderer_destroy(harness->renderer);
	}
	wl_display_destroy(harness->display);
	free(harness);
}

bool harness_configure_output(struct wlr_output *output, float scale,
		enum wl_output_transform transform) {
	struct wlr_output_state state;
	wlr_output_state_init(&state);
	wlr_output_state_set_enabled(&state, true);
	wlr_output_state_set_scale(&state, scale);
	wlr_output_state_set_transform(&state, transform);
	bool ok = wlr_output_commit_state(output, &state);
	wlr_output_state_finish(&state);
	return ok;
}

struct wlr_output *harness_add_output(struct scene_harness *harness, int width, int height,
		float scale, enum wl_output_transform transform) {
	struct wlr_output *output = wlr_headless_add_output(harness->backend, width, height);
	if (output == NULL) {
		return NULL;
	}
	/* Comes before the commit below, since enabling an output can need a buffer from this
	   allocator and renderer. */
	wlr_output_init_render(output, harness->allocator, harness->renderer);
	if (!harness_configure_output(output, scale, transform)) {
		return NULL;
	}
	return output;
}

struct wlr_scene_output *harness_add_scene_output(struct scene_harness *harness,
		struct wlr_output *output, int x, int y) {
	struct wlr_scene_output *scene_output = wlr_scene_output_create(harness->scene, output);
	if (scene_output != NULL) {
		wlr_scene_output_set_position(scene_output, x, y);
	}
	return scene_output;
}

/* Fallback of read_buffer for buffers that expose a file descriptor instead of a pointer. It
   leaves the frame untouched when it returns false. */
static bool read_shm(struct wlr_buffer *buffer, struct harness_frame *frame) {
	struct wlr_shm_attributes shm;
	if (!wlr_buffer_get_shm(buffer, &shm)) {
		return false;
	}
	/* The mapping starts at file offset 0 because mmap takes only page-aligned offsets, so the
	   buffer's own offset is added to the size here and to the row address below. */
	size_t size = (size_t)shm.stride * shm.height + shm.offset;
	void *map = mmap(NULL, size, PROT_READ, MAP_SHARED, shm.fd, 0);
	if (map == MAP_FAILED) {
		return false;
	}
	frame->width = shm.width;
	frame->height = shm.height;
	frame->pixels = malloc((size_t)shm.width * shm.height * 4);
	/* Rows are packed while copying. With a width of 100 and a stride of 512, row 1 is read 512
	   bytes in and stored from pixel 100. Four bytes per pixel are assumed; the format isn't
	   consulted. */
	for (int y = 0; y < shm.height; y++) {
		memcpy(frame->pixels + (size_t)y * shm.width,
				(uint8_t *)map + shm.offset + (size_t)y * shm.stride,
				(size_t)shm.width * 4);
	}
	munmap(map, size);
	return true;
}

/* A headless output's frames are only flushed: the harness reads their
 * pixels from memory, so it waits for the render as such a reader must. */
static void wait_for_render(struct wlr_renderer *renderer) {
	if (renderer == NULL || !wlr_renderer_is_fx(renderer)) {
		return;
	}
	/* glFinish acts on the current context, so the renderer's own is made current and the previous
	   one is put back afterwards. */
	struct egl_saved_context saved = {0};
	if (wlr_egl_make_current(fx_get_renderer(renderer)->egl, &saved)) {
		glFinish();
		wlr_egl_restore_context(&saved);
	}
}

/* Tries direct pointer access first. If neither way works, pixels stays NULL and harness_pixel
   answers 0 for the frame. */
static bool read_buffer(struct wlr_buffer *buffer, struct harness_frame *frame) {
	void *data;
	uint32_t format;
	size_t stride;
	if (!wlr_buffer_begin_data_ptr_access(buffer, WLR_BUFFER_DATA_PTR_ACCESS_READ, &data,
			    &format, &stride)) {
		return read_shm(buffer, frame);
	}
	frame->width = buffer->width;
	frame->height = buffer->height;
	frame->pixels = malloc((size_t)buffer->width * buffer->height * 4);
	for (int y = 0; y < buffer->height; y++) {
		memcpy(frame->pixels + (size_t)y * buffer->width,
				(uint8_t *)data + (size_t)y * stride, (size_t)buffer->width * 4);
	}
	wlr_buffer_end_data_ptr_access(buffer);
	return true;
}

struct harness_frame harness_commit_frame(struct wlr_scene_output *scene_output) {
	return harness_commit_frame_with_options(scene_output, NULL);
}

/* Returns a zeroed frame if the scene can't build a state. had_buffer tells whether the state
   carried a buffer, and committed whether the output accepted it; the two are independent. */
struct harness_frame harness_commit_frame_with_options(struct wlr_scene_output *scene_output,
		const struct wlr_scene_output_state_options *options) {
	struct harness_frame frame = {0};
	struct wlr_output_state state;
	wlr_output_state_init(&state);
	if (!wlr_scene_output_build_state(scene_output, &state, options)) {
		wlr_output_state_finish(&state);
		return frame;
	}
	/* The state's reference to the buffer ends with wlr_output_state_finish, so a lock of our own
	   keeps the buffer alive until its pixels are copied. */
	struct wlr_buffer *buffer = state.buffer != NULL ? wlr_buffer_lock(state.buffer) : NULL;
	frame.committed = wlr_output_commit_state(scene_output->output, &state);
	wlr_output_state_finish(&state);
	if (buffer != NULL) {
		frame.had_buffer = true;
		wait_for_render(scene_output->output->renderer);
		read_buffer(buffer, &frame);
		wlr_buffer_unlock(buffer);
	}
	return frame;
}

void harness_frame_finish(struct harness_frame *frame) {
	free(frame->pixels);
	frame->pixels = NULL;
}

/* Out-of-range coordinates and frames without pixels give 0, which is also the value of a fully
   transparent black pixel. */
uint32_t harness_pixel(const struct harness_frame *frame, int x, int y) {
	if (frame->pixels == NULL || x < 0 || y < 0 || x >= frame->width || y >= frame->height) {
		return 0;
	}
	return frame->pixels[(size_t)y * frame->width + x];
}

/* A wlr_buffer backed by plain heap memory. The callbacks get only the embedded base and recover
   the whole struct with wl_container_of; data is owned and freed along with it. */
struct mem_buffer {
	struct wlr_buffer base;
	void *data;
	uint32_t format;
	size_t stride;
};

static void mem_buffer_destroy(struct wlr_buffer *wlr_buffer) {
	struct mem_buffer *buffer = wl_container_of(wlr_buffer, buffer, base);
	wlr_buffer_finish(wlr_buffer);
	free(buffer->data);
	free(buffer);
}

static bool mem_buffer_begin(struct wlr_buffer *wlr_buffer, uint32_t flags, void **data,
		uint32_t *format, size_t *stride) {
	struct mem_buffer *buffer = wl_container_of(wlr_buffer, buffer, base);
	*data = buffer->data;
	*format = buffer->format;
	*stride = buffer->stride;
	return true;
}

static void mem_buffer_end(struct wlr_buffer *wlr_buffer) {
}

static const struct wlr_buffer_impl mem_buffer_impl = {
	.destroy = mem_buffer_destroy,
	.begin_data_ptr_access = mem_buffer_begin,
	.end_data_ptr_access = mem_buffer_end,
};

/* The value is stored in each pixel as given, with no conversion or premultiplication, so format
   must be a 32-bit one. The caller holds the producer's reference and gives it up with
   wlr_buffer_drop. */
struct wlr_buffer *harness_solid_buffer(int width, int height, uint32_t format, uint32_t argb) {
	struct mem_buffer *buffer = calloc(1, sizeof(*buffer));
	buffer->format = format;
	buffer->stride = (size_t)width * 4;
	buffer->data = malloc(buffer->stride * height);
	uint32_t *pixels = buffer->data;
	for (int i = 0; i < width * height; i++) {
		pixels[i] = argb;
	}
	wlr_buffer_init(&buffer->base, &mem_buffer_impl, width, height);
	return &buffer->base;
}

/* A timeout of 0 handles only what is already pending and doesn't block. Flushing comes first in a
   round, so events queued by one dispatch go out at the start of the next. */
void harness_dispatch(struct scene_harness *harness, int rounds) {
	struct wl_event_loop *loop = wl_display_get_event_loop(harness->display);
	for (int i = 0; i < rounds; i++) {
		wl_display_flush_clients(harness->display);
		wl_event_loop_dispatch(loop, 0);
	}
}

/* Margins other than the top one are zero through the initialiser. usable is both input and
   output: a mapped surface with an exclusive zone shrinks it for whatever is placed next. */
void harness_place_layer(uint32_t anchor, int zone, uint32_t width, uint32_t height, int margin_top,
		uint32_t edge, bool mapped, const struct wlr_box *full, struct wlr_box *usable,
		struct wlr_box *placed) {
	struct wlr_layer_surface_v1_state state = {
		.anchor = anchor,
		.exclusive_zone = zone,
		.desired_width = width,
		.desired_height = height,
		.margin = {.top = margin_top},
	};
	scene_layer_surface_place(&state, edge, mapped, full, usable, placed);
}

/*
 * Mesa's EGL and software rasteriser keep allocations until process exit; the
 * leak checker of sanitizer builds is told so. Unused in other builds.
 */
const char *__lsan_default_suppressions(void);
/* LeakSanitizer's runtime finds this function by its name. Each line holds a pattern matched
   against the names in a leak's allocation stack. */
const char *__lsan_default_suppressions(void) {
	return "leak:libfontconfig\nleak:libpango\nleak:libEGL_mesa.so\n"
	       "leak:libgallium\n"
	       "leak:libLLVM\n"
	       "leak:libglapi\n"
	       "leak:libGLESv2\n";
}
