/*
 * Redirects a render pass's drawing into offscreen levels and brings the result back through
 * effect shaders. Begin calls open a level and the matching end or cancel call closes it, with the
 * open levels kept in the fx_render_pass itself. Effects can also read a node's earlier frames
 * from an fx_animation_history; frames drawn during a pass stay pending until
 * fx_render_pass_finish_history() runs at submission. Histories and light caches outlive single
 * passes, so their holders create and release them separately.
 */
#ifndef RENDER_FX_RENDERER_FX_EFFECT_PASS_H
#define RENDER_FX_RENDERER_FX_EFFECT_PASS_H

/*
 * Offscreen levels of a render pass (node captures, animation and isolation
 * levels), effect composition with per-node frame history, in-place effects,
 * the animation shadow and effect lights.
 */

#include <GLES2/gl2.h>
#include <pixman.h>
#include <stdbool.h>
#include <stdint.h>
#include <wayland-server-core.h>
#include <wlr/render/pass.h>
#include <wlr/util/box.h>

#ifdef __cplusplus
extern "C" {
#endif

struct fx_animation_parameters;
struct fx_effect_shader;
struct fx_framebuffer;
struct fx_render_pass;
struct fx_renderer;
struct wlr_output;

/* The previous frames of one node's effects, one entry per output and role. */
struct fx_animation_history {
	/* A zeroed wl_list is not an empty list, so the history has to go through
	   fx_animation_history_init() first. */
	struct wl_list entries; /* fx_animation_history_entry.link */
};

struct fx_animation_history_entry {
	struct wl_list link;
	struct wlr_output *output;
	int role;
	struct fx_renderer *renderer;
	/* Both listeners sit in signal lists of objects the entry only points to, so they have to be
	   unlinked before the entry is freed; otherwise those lists would keep pointers into freed
	   memory. */
	struct wl_listener output_destroy;
	struct wl_listener renderer_destroy;
	/* Two buffers, because GL leaves sampling a texture undefined while it is being drawn into:
	   one frame can be read while the other is written. */
	struct fx_framebuffer *buffers[2];
	uint32_t current;
	bool valid;
	bool failed;
	uint32_t format;
	int transform;
	struct fx_history_commit *pending; /* commit awaiting the pass's submission */
};

struct fx_effect_hole {
	struct wlr_box box;
	float radii[4];
};

#define FX_POINTER_PATH_POINTS 64

struct fx_pointer_path {
	/* Number of rows of points in use; at most FX_POINTER_PATH_POINTS. */
	uint32_t count;
	float points[FX_POINTER_PATH_POINTS][4];
};

#define FX_EFFECT_AUDIO_VALUES 65

struct fx_effect_light_cache;

struct fx_render_effect_options {
	struct fx_effect_shader *shader;
	const struct fx_animation_parameters *parameters;
	struct wlr_box dst_box;
	struct wlr_box node_box;
	int transform;
	int expand;
	const pixman_region32_t *damage;
	const pixman_region32_t *clip;
	/* Together with history_output and history_role this selects one entry, so two effects of a
	   node on the same output need different roles to keep their frames apart. */
	struct fx_animation_history *history;
	struct wlr_output *history_output;
	bool record_history;
	const struct fx_effect_hole *hole;
	struct fx_effect_light_cache *light;
	bool replace;
	int history_role;
	const float *corner_radii;
	const float *pointer;
	const struct fx_pointer_path *pointer_path;
	const float *audio;
};

/* The light group of an emitting slot's parameters. */
struct fx_effect_light_group {
	bool emits_light;
	float spread;
	float intensity;
	float threshold;
};

#define FX_EFFECT_LIGHT_LEVELS 7

struct fx_effect_light_cache {
	struct fx_renderer *renderer;
	struct wl_listener renderer_destroy;
	/* GL names have meaning only in the context of the renderer above, so using or deleting them
	   needs that context current. */
	GLuint source_texture, source_fbo;
	int32_t width, height;
	GLuint level_textures[FX_EFFECT_LIGHT_LEVELS], level_fbos[FX_EFFECT_LIGHT_LEVELS];
	int32_t level_widths[FX_EFFECT_LIGHT_LEVELS], level_heights[FX_EFFECT_LIGHT_LEVELS];
	/* Levels in use, at most FX_EFFECT_LIGHT_LEVELS. */
	int32_t level_count;
	int32_t margin;
	bool ready;
	bool failed;
};

/* The pass has slots for FX_EFFECT_LEVELS (24) levels, so check the result before drawing as if a
   level were open. */
bool fx_render_pass_begin_capture(struct fx_render_pass *pass, const struct wlr_box *box);
void fx_render_pass_end_capture(struct fx_render_pass *pass, const struct wlr_box *box,
	const pixman_region32_t *clip);
bool fx_render_pass_begin_animation(struct fx_render_pass *pass);
void fx_render_pass_end_effect(struct fx_render_pass *pass,
	const struct fx_render_effect_options *effect);
/* Takes part of fx_render_effect_options as plain arguments; damage, history, hole and light
   cannot be given here. */
void fx_render_pass_end_animation(struct fx_render_pass *pass, struct fx_effect_shader *shader,
	const struct fx_animation_parameters *parameters, const struct wlr_box *dst_box,
	const struct wlr_box *node_box, int transform, const pixman_region32_t *clip, int expand);
void fx_render_pass_end_workspace(struct fx_render_pass *pass,
	const struct fx_render_effect_options *effect);
bool fx_render_pass_begin_isolation(struct fx_render_pass *pass);
void fx_render_pass_cancel_isolation(struct fx_render_pass *pass);
void fx_render_pass_effect_in_place(struct fx_render_pass *pass,
	const struct fx_render_effect_options *effect);
/* The capture is the frame from before the in-place effects, so this has to run ahead of
   fx_render_pass_effect_in_place(). */
bool fx_render_pass_save_effect_capture(struct fx_render_pass *pass);
/* color is not premultiplied. */
bool fx_render_pass_end_animation_shadow(struct fx_render_pass *pass,
	const struct wlr_render_color *color, const pixman_region32_t *clip, float blur,
	float offset_x, float offset_y);

void fx_animation_history_init(struct fx_animation_history *history);
void fx_animation_history_finish(struct fx_animation_history *history);
void fx_animation_history_reset(struct fx_animation_history *history);
void fx_animation_history_reset_role(struct fx_animation_history *history,
	struct wlr_output *output, int role);
/* Assigning the struct would not do: the first and last entries would still link to the old list
   head. */
void fx_animation_history_move(struct fx_animation_history *dst, struct fx_animation_history *src);

struct fx_effect_light_cache *fx_effect_light_cache_create(struct fx_renderer *renderer);
void fx_effect_light_cache_destroy(struct fx_effect_light_cache *cache);
void fx_render_pass_add_effect_light(struct fx_render_pass *pass,
	struct fx_effect_light_cache *cache, const struct fx_effect_light_group *light,
	const struct wlr_box *box, const pixman_region32_t *clip);

/* Run by the pass's submission: commits (ok) or drops the history frames drawn. */
void fx_render_pass_finish_history(struct fx_render_pass *pass, bool ok);

#ifdef __cplusplus
}
#endif

#endif
