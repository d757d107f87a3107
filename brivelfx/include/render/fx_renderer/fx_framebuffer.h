#ifndef RENDER_FX_RENDERER_FX_FRAMEBUFFER_H
#define RENDER_FX_RENDERER_FX_FRAMEBUFFER_H

#include <GLES2/gl2.h>
#include <stdbool.h>
#include <stdint.h>
#include <wayland-server-core.h>
#include <wlr/util/addon.h>

#include "render/egl.h"

#ifdef __cplusplus
extern "C" {
#endif

struct fx_renderer;
struct wlr_allocator;
struct wlr_buffer;
struct wlr_output;

#define FX_EFFECT_LEVELS 24

/* The GL state of one wlr_buffer, kept as an addon of the buffer. */
struct fx_framebuffer {
	struct wlr_buffer *buffer; /* a custom framebuffer holds its only reference */
	struct fx_renderer *renderer;
	struct wl_list link; /* fx_renderer.framebuffers */

	bool external_only;
	bool custom; /* made by the renderer for itself */
	uint32_t drm_format;

	struct fx_offscreen_buffers *offscreen; /* set of the last pass */
	uint64_t blend_generation; /* 0: none */

	struct fx_framebuffer *blend; /* own FP16 blend buffer */
	struct fx_framebuffer *blend_owner;
	struct fx_framebuffer *sdr_capture;
	struct fx_framebuffer *sdr_capture_owner;

	bool capture_from_blend;
	bool sdr_capture_valid;
	uint32_t sdr_transfer_function;

	struct fx_framebuffer *effect_capture; /* the frame before in-place effects */
	struct fx_framebuffer *effect_capture_owner;
	bool effect_capture_valid;
	void *effect_capture_source; /* scene output that saved it */
	void *last_scene_output;
	bool capture_protected;

	EGLImageKHR image;
	GLuint rbo;
	GLuint fbo;
	GLuint tex;
	GLuint stencil_rbo;

	struct wlr_addon addon;
};

struct fx_effect_group {
	struct fx_framebuffer *blur_ping;
	struct fx_framebuffer *blur_pong;
	struct fx_framebuffer *in_place_copy;
	struct fx_framebuffer *levels[FX_EFFECT_LEVELS];
	struct fx_framebuffer *backdrop;
};

/* Per-output blend, capture and effect buffers, an addon of the wlr_output. */
struct fx_offscreen_buffers {
	struct wl_list link; /* fx_renderer.offscreen_buffers */
	struct wlr_addon addon;
	struct fx_renderer *renderer;
	struct wlr_allocator *allocator;

	GLuint audio_texture;
	uint8_t audio_bands[64];

	struct fx_framebuffer *blend; /* shared ABGR16161616F linear blend buffer */
	bool blend_valid;
	uint64_t blend_generation;
	uint32_t blend_sdr_transfer_function;

	struct fx_framebuffer *sdr_capture;
	uint64_t sdr_capture_generation; /* 0: stale */

	struct fx_framebuffer *optimized_blur;
	bool optimized_blur_valid;
	uint32_t optimized_blur_transfer_function;
	struct fx_framebuffer *optimized_blur_backdrop;
	struct fx_framebuffer *saved_pixels;

	/* 0 for the frame, 1 for drawing inside a node capture */
	struct fx_effect_group groups[2];
};

struct fx_framebuffer *fx_framebuffer_get_or_create(struct fx_renderer *renderer,
	struct wlr_buffer *buffer);

/* Makes *slot a cleared renderer-owned framebuffer; *failed is set on failure
 * and makes later calls do nothing until the caller resets it. */
void fx_framebuffer_get_or_create_custom(struct fx_renderer *renderer,
	struct wlr_allocator *allocator, int width, int height, uint32_t format,
	struct fx_framebuffer **slot, bool *failed);

GLuint fx_framebuffer_get_fbo(struct fx_framebuffer *framebuffer);
GLuint fx_framebuffer_bind(struct fx_framebuffer *framebuffer);
GLuint fx_framebuffer_get_texture(struct fx_framebuffer *framebuffer);
bool fx_framebuffer_ensure_stencil(struct fx_framebuffer *framebuffer);
void fx_framebuffer_release_effect_capture(struct fx_framebuffer *framebuffer);
void fx_framebuffer_destroy(struct fx_framebuffer *framebuffer);

/* Drops a renderer-owned framebuffer's buffer and empties the slot. */
void fx_framebuffer_drop_slot(struct fx_framebuffer **slot);

/* Draws src over the whole of dst, decoding and encoding as given. */
bool fx_framebuffer_copy(struct fx_framebuffer *dst, struct fx_framebuffer *src,
	uint32_t source_transfer_function, uint32_t sdr_transfer_function);

struct fx_offscreen_buffers *fx_offscreen_buffers_try_get(struct wlr_output *output);
void fx_offscreen_buffers_destroy(struct fx_offscreen_buffers *buffers);
void fx_offscreen_buffers_clear_group(struct fx_offscreen_buffers *buffers);
void fx_offscreen_buffers_invalidate_blend(struct wlr_output *output);
void fx_renderer_clear_output_effect_buffers(struct wlr_output *output);
void fx_renderer_clear_animation_buffers(struct wlr_output *output);

/* The SDR encoding of an output (1 sRGB or 8 gamma 2.2; 8 when unset). */
uint32_t fx_output_get_sdr_transfer_function(struct wlr_output *output);
bool fx_output_set_sdr_transfer_function(struct wlr_output *output, uint32_t transfer_function);

#ifdef __cplusplus
}
#endif

#endif
