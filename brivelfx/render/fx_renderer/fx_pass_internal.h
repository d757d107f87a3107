#ifndef RENDER_FX_RENDERER_FX_PASS_INTERNAL_H
#define RENDER_FX_RENDERER_FX_PASS_INTERNAL_H

/* Drawing routines shared by the render pass's draw operations. */

#include <GLES2/gl2.h>
#include <pixman.h>
#include <stdbool.h>
#include <wlr/render/pass.h>
#include <wlr/util/box.h>

#include "render/fx_renderer/fx_render_pass.h"
#include "render/fx_renderer/fx_renderer.h"

static inline struct fx_renderer *pass_renderer(const struct fx_render_pass *pass) {
	return pass->output_buffer->renderer;
}

/* A premultiplied SDR colour in the pass's working space. */
struct wlr_render_color fx_pass_working_color(const struct fx_render_pass *pass,
	const struct wlr_render_color *color);

/* Adds the part of box inside region to the drawn region of a linear pass. */
void fx_pass_track(struct fx_render_pass *pass, const struct wlr_box *box,
	const pixman_region32_t *region);

/* Removes from region the inside of a rounded cut-out box, except its corners. */
void fx_pass_apply_cutout(pixman_region32_t *region, const struct wlr_box *box,
	const struct fx_corner_fradii *corners);

/* The drawing region of a box: a copy of clip (or the box), minus the cut-out. */
void fx_pass_init_region(pixman_region32_t *region, const struct wlr_box *box,
	const pixman_region32_t *clip, const struct wlr_box *cutout,
	const struct fx_corner_fradii *cutout_corners);

/* proj for a draw covering box on the current target. */
void fx_pass_box_projection(const struct fx_render_pass *pass, const struct wlr_box *box,
	float out[9]);

/* tex_proj for a normalised source box and a buffer transform. */
void fx_pass_texture_matrix(const struct wlr_fbox *src, enum wl_output_transform transform,
	float out[9]);

/* Draws the unit quad mapped onto box, only over the rectangles of region. */
void fx_pass_render_region(const struct wlr_box *box, const pixman_region32_t *region,
	GLint pos_attrib);

void fx_pass_set_box_uniforms(const struct box_uniforms *uniforms, const struct wlr_box *box,
	const struct fx_corner_fradii *radii);

void fx_pass_set_blend(bool enable);

/* Where a border draws: its box within its clip, less the inside of the box it surrounds. */
void fx_pass_border_region(pixman_region32_t *region,
	const struct fx_render_border_options *options);
/* A border's colours (in the pass's working space), boxes, radii and widths. */
void fx_pass_set_border_uniforms(struct fx_render_pass *pass,
	const struct border_uniforms *uniforms, const struct fx_render_border_options *options);

/*
 * Where two box shadows, upper over lower, draw as one: false (region left
 * alone) when the pass cannot draw them so or they are clipped apart where
 * they overlap; otherwise region is initialised to the union of both.
 */
bool fx_pass_shadow_pair_region(struct fx_render_pass *pass,
	const struct fx_render_box_shadow_options *lower,
	const struct fx_render_box_shadow_options *upper, pixman_region32_t *region);

/* The current draw target bound again (after work in side buffers). */
void fx_pass_rebind_target(struct fx_render_pass *pass);

bool fx_primaries_are_srgb(const struct wlr_color_primaries *primaries);


/* Effect buffers: group 1 while a node capture is open, else group 0. */
struct fx_effect_group *fx_pass_current_group(struct fx_render_pass *pass);
uint32_t fx_pass_effect_format(struct fx_render_pass *pass, bool alpha);

/* Makes framebuffer the draw target (tracking as given), projection and
 * viewport for its size; the previous target is kept in *saved. */
struct fx_pass_target {
	struct fx_framebuffer *buffer;
	float projection[9];
	bool tracking_off;
};
void fx_pass_switch_target(struct fx_render_pass *pass, struct fx_framebuffer *buffer,
	bool tracking_off, struct fx_pass_target *saved);
void fx_pass_restore_target(struct fx_render_pass *pass, const struct fx_pass_target *saved);

struct fx_effect_shader;
struct fx_animation_parameters;
struct fx_effect_hole;
struct fx_pointer_path;
struct fx_render_effect_options;
struct wlr_texture;

/* One effect program drawn over an input texture. */
struct fx_effect_draw {
	struct wlr_texture *input;
	struct fx_effect_shader *shader;
	const struct fx_animation_parameters *parameters;
	struct wlr_box dst;
	struct wlr_box sample; /* texels of the input */
	struct wlr_box node;
	int expand;
	const struct fx_effect_hole *hole;
	const float *corner_radii;
	const float *pointer;
	const struct fx_pointer_path *pointer_path;
	const float *audio;
	int transform;
	const pixman_region32_t *clip;
	struct wlr_texture *previous;
	const struct wlr_box *previous_box;
	bool blend;
	bool track;
};

void fx_pass_draw_effect(struct fx_render_pass *pass, const struct fx_effect_draw *draw);
/* Renders the effect again for its light and leaves the glow in the cache. */
void fx_pass_emit_light(struct fx_render_pass *pass, const struct fx_render_effect_options *effect,
	const struct fx_effect_draw *draw);
/* Pops one level; returns its texture (the caller destroys it). */
struct wlr_texture *fx_pass_pop_level(struct fx_render_pass *pass);
/* Composes an effect over input sampled at sample_box (history, light). */
void fx_pass_effect_composite(struct fx_render_pass *pass,
	const struct fx_render_effect_options *effect, struct wlr_texture *input,
	const struct wlr_box *sample_box);
bool fx_pass_light_program(struct fx_renderer *renderer);
/* The composed pixels under the open animation levels (or the target). */
struct fx_framebuffer *fx_pass_animation_backdrop(struct fx_render_pass *pass);

#endif
