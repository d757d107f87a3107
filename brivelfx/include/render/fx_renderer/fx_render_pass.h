#ifndef RENDER_FX_RENDERER_FX_RENDER_PASS_H
#define RENDER_FX_RENDERER_FX_RENDER_PASS_H

#include <GLES2/gl2.h>
#include <pixman.h>
#include <stdbool.h>
#include <stdint.h>
#include <wayland-server-core.h>
#include <wlr/render/interface.h>
#include <wlr/render/pass.h>
#include <wlr/util/addon.h>
#include <wlr/util/box.h>

#include "render/egl.h"
#include "render/fx_renderer/fx_framebuffer.h"
#include "types/fx/blur_data.h"
#include "types/fx/corner_fradii.h"

#ifdef __cplusplus
extern "C" {
#endif

struct fx_render_timer;
struct fx_renderer;
struct wlr_color_transform;
struct wlr_drm_syncobj_timeline;
struct wlr_output;
struct wlr_texture;

/* One run of drawing into one target buffer, begun by the renderer and ended
 * by wlr_render_pass_submit(). */
struct fx_render_pass {
	struct wlr_render_pass base;
	struct fx_framebuffer *buffer; /* current draw target */
	struct fx_framebuffer *output_buffer; /* the real target */
	float projection[9];
	struct egl_saved_context prev_ctx;
	struct fx_render_timer *timer;
	struct wlr_drm_syncobj_timeline *signal_timeline;
	uint64_t signal_point;

	bool implicit_sync;
	bool output_pass;
	bool linear; /* draws into an FP16 blend buffer in linear light */

	struct wlr_color_transform *color_transform;
	struct fx_offscreen_buffers *offscreen; /* whose shared blend buffer is used */
	float output_matrix[9]; /* column order */
	uint32_t inverse_eotf;
	uint32_t sdr_transfer_function;
	GLuint lut_texture;
	float lut_dim;

	pixman_region32_t drawn_region; /* touched by linear draws */
	bool blend_needs_full_init; /* the pass must cover the whole target */
	bool region_tracking_off;
	bool check_effects; /* set by the caller: submit fails on effect failures */
	bool effect_failed;
	bool protected_texture_drawn;
	pixman_region32_t saved_pixels_region; /* owned by the caller */
	bool wants_offscreen_buffers; /* caller-owned */
	struct fx_offscreen_buffers *offscreen_buffers; /* effect buffers of the output */

	/* capture, animation and isolation levels */
	uint32_t top;
	struct wlr_texture *incoming_texture;
	uint32_t isolation_level;
	bool isolation_open;
	struct fx_framebuffer *saved_buffers[FX_EFFECT_LEVELS];
	struct wlr_texture *level_textures[FX_EFFECT_LEVELS];
	bool saved_tracking[FX_EFFECT_LEVELS];
	struct wlr_box level_boxes[FX_EFFECT_LEVELS];
	int32_t capture_depth;
	bool keep_capture_buffers;
	struct wl_list history_commits;
	bool effect_capture_saved;
};

/* The GL texture of a colour transform's 3x1D LUT, cached on the transform. */
struct fx_output_lut {
	struct wlr_addon addon;
	struct wl_list link; /* fx_renderer.output_luts */
	struct fx_renderer *renderer;
	GLuint tex;
	float dim;
};

void fx_output_lut_destroy(struct fx_output_lut *lut);

/* Encodes what a linear pass drew (its drawn region of the blend buffer) for
 * the output into `target`, a buffer of the output's size and format. */
bool fx_render_pass_apply_output_transform_to(struct fx_render_pass *pass,
	struct fx_framebuffer *target);

struct fx_render_texture_options {
	struct wlr_render_texture_options base;
	const struct wlr_box *corner_box; /* empty or null: the destination box */
	struct fx_corner_fradii corners;
	float discard_transparent;
	struct wlr_box clipped_box; /* rounded box cut out of the draw */
	struct fx_corner_fradii clipped_corners;
	struct wlr_fbox sample_bounds; /* texels; empty: no clamping */
	const float *source_luminances; /* min, max; null: 0.01 and 100 */
	bool map_hdr_to_sdr;
};

struct fx_render_rect_options {
	struct wlr_render_rect_options base;
	struct wlr_box clipped_box;
	struct fx_corner_fradii clipped_corners;
};

struct fx_gradient {
	float degree;
	struct wlr_box range; /* the box the gradient spans, target pixels */
	float origin[2]; /* in units of range */
	int linear; /* else conic */
	int blend; /* else hard steps */
	int count;
	const float *colors; /* count premultiplied RGBA colours */
};

struct fx_render_rect_grad_options {
	struct wlr_render_rect_options base;
	struct fx_gradient gradient;
};

struct fx_render_rounded_rect_options {
	struct wlr_render_rect_options base;
	struct fx_corner_fradii corners;
	struct wlr_box clipped_box;
	struct fx_corner_fradii clipped_corners;
};

struct fx_render_rounded_rect_grad_options {
	struct wlr_render_rect_options base;
	struct fx_gradient gradient;
	struct fx_corner_fradii corners;
};

struct fx_render_border_options {
	struct wlr_box box; /* outer extent */
	const pixman_region32_t *clip;
	struct wlr_box inner_box; /* the box the border surrounds */
	struct fx_corner_fradii inner_corners;
	struct fx_corner_fradii seam_corners;
	struct fx_corner_fradii outer_corners;
	float inner_width;
	float outer_width;
	struct wlr_render_color inner_color;
	struct wlr_render_color color;
};

struct fx_render_box_shadow_options {
	struct wlr_box box; /* the casting box grown by blur_sigma on every side */
	struct wlr_box clipped_box;
	struct fx_corner_fradii clipped_corners;
	const pixman_region32_t *clip;
	float blur_sigma;
	int corner_radius;
	struct wlr_render_color color;
};

struct fx_render_blur_pass_options {
	/* the window behind which the blur sits; its clip is the damage to blur */
	struct fx_render_texture_options tex_options;
	struct fx_framebuffer *source; /* filled in by the pass */
	const struct blur_data *blur_data;
	bool use_optimized_blur;
	float alpha_threshold;
	float strength;
	struct wlr_box clipped_box;
	struct fx_corner_fradii clipped_corners;
};

struct fx_render_pass *fx_begin_buffer_pass(struct fx_framebuffer *buffer,
	struct egl_saved_context *prev_ctx, struct fx_render_timer *timer,
	struct wlr_drm_syncobj_timeline *signal_timeline, uint64_t signal_point,
	struct wlr_color_transform *color_transform, struct fx_offscreen_buffers *offscreen,
	uint32_t sdr_transfer_function);

struct fx_render_pass *fx_get_render_pass(struct wlr_render_pass *wlr_pass);

/* Attaches the output's offscreen effect buffers; blur needs them. */
bool fx_render_pass_init_offscreen_buffers(struct fx_render_pass *pass, struct wlr_output *output);
/* Reads off the GL errors left from earlier work, so that only those of
 * what the pass draws next count against it (a workspace reveal's). */
void fx_render_pass_drain_gl_errors(struct fx_render_pass *pass);

struct fx_render_texture_options fx_render_texture_options_default(
	const struct wlr_render_texture_options *base);
struct fx_render_rect_options fx_render_rect_options_default(
	const struct wlr_render_rect_options *base);

void fx_render_pass_add_texture(struct fx_render_pass *pass,
	const struct fx_render_texture_options *options);
/*
 * A texture with rounded corners and the border drawn right after it over the
 * same target, as the texture's inside and one draw for its corners and the
 * border; false, with nothing drawn, where the two are to be added one by one.
 */
bool fx_render_pass_add_texture_with_border(struct fx_render_pass *pass,
	const struct fx_render_texture_options *texture,
	const struct fx_render_border_options *border);
/*
 * The same over a window's two shadows, drawn right before the texture (as
 * fx_render_pass_add_box_shadow_pair would draw them, upper over lower), in
 * that one draw for the corners and the border: where the shadows' atlas is
 * built and they do not reach the texture's inside. False, with nothing
 * drawn, where the shadows and the rest are to be added as before.
 */
bool fx_render_pass_add_shadowed_texture_with_border(struct fx_render_pass *pass,
	const struct fx_render_box_shadow_options *lower,
	const struct fx_render_box_shadow_options *upper,
	const struct fx_render_texture_options *texture,
	const struct fx_render_border_options *border);
void fx_render_pass_add_rect(struct fx_render_pass *pass,
	const struct fx_render_rect_options *options);
void fx_render_pass_add_rect_grad(struct fx_render_pass *pass,
	const struct fx_render_rect_grad_options *options);

void fx_render_pass_add_rounded_rect(struct fx_render_pass *pass,
	const struct fx_render_rounded_rect_options *options);
void fx_render_pass_add_rounded_rect_grad(struct fx_render_pass *pass,
	const struct fx_render_rounded_rect_grad_options *options);
void fx_render_pass_add_border(struct fx_render_pass *pass,
	const struct fx_render_border_options *options);
void fx_render_pass_add_box_shadow(struct fx_render_pass *pass,
	const struct fx_render_box_shadow_options *options);
/* Whether the pass may draw two box shadows as one (see below). */
bool fx_render_pass_pairs_box_shadows(struct fx_render_pass *pass);
/*
 * Draws upper over lower as one draw where it can (both unchanged since the
 * last frames, clipped alike where they overlap); false when nothing was drawn
 * and the two are to be added one by one.
 */
bool fx_render_pass_add_box_shadow_pair(struct fx_render_pass *pass,
	const struct fx_render_box_shadow_options *lower,
	const struct fx_render_box_shadow_options *upper);

/* May rewrite members of the options. */
void fx_render_pass_add_blur(struct fx_render_pass *pass,
	struct fx_render_blur_pass_options *options);
bool fx_render_pass_add_optimized_blur(struct fx_render_pass *pass,
	const struct fx_render_blur_pass_options *options);
bool fx_render_pass_optimized_blur_stale(struct fx_render_pass *pass);
struct fx_framebuffer *fx_render_pass_blur_saved_pixels_buffer(struct fx_render_pass *pass);
bool fx_render_pass_read_to_buffer(struct fx_render_pass *pass, const pixman_region32_t *region,
	struct fx_framebuffer *dst, struct fx_framebuffer *src);

#ifdef __cplusplus
}
#endif

#endif
