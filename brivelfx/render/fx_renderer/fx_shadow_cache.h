#ifndef RENDER_FX_RENDERER_FX_SHADOW_CACHE_H
#define RENDER_FX_RENDERER_FX_SHADOW_CACHE_H

/*
 * Box shadows kept in atlases. The shadow shader is by far the most costly
 * one per pixel; a shadow that stays the same from frame to frame (only its
 * place may change) is drawn once into an atlas and then copied. The atlas
 * holds what the shader gave before blending and is copied with the same
 * blending, so on 8-bit targets the copy is the same pixel for pixel.
 */

#include <pixman.h>
#include <stdbool.h>
#include <wlr/util/box.h>

struct fx_renderer;
struct fx_render_pass;
struct fx_render_box_shadow_options;

/*
 * Draws the shadow over region (the box minus its cut-out, within the clip)
 * from its atlas, building the atlas when the same shadow was drawn before.
 * False when the shadow is to be drawn directly.
 */
bool fx_shadow_cache_draw(struct fx_render_pass *pass,
	const struct fx_render_box_shadow_options *options, const pixman_region32_t *region);

/* Whether the pass's target takes shadows from atlases at all. */
bool fx_shadow_cache_usable(struct fx_render_pass *pass);

/*
 * Draws two shadows, upper over lower, over region (the union of both
 * shadows' regions) in one copy from an atlas holding both. False when they
 * are to be drawn one by one.
 */
bool fx_shadow_cache_draw_pair(struct fx_render_pass *pass,
	const struct fx_render_box_shadow_options *lower,
	const struct fx_render_box_shadow_options *upper, const pixman_region32_t *region);

/* An atlas's texture and the box of the target it covers, texel for pixel. */
struct fx_shadow_atlas {
	unsigned int tex;
	struct wlr_box bounds;
};

/*
 * The atlas of two shadows, upper over lower, when it is built already, for a
 * draw that copies it along with other things (counted as a copy); false, with
 * nothing changed, when they are to be drawn as fx_shadow_cache_draw_pair
 * draws them.
 */
bool fx_shadow_cache_built_pair(struct fx_render_pass *pass,
	const struct fx_render_box_shadow_options *lower,
	const struct fx_render_box_shadow_options *upper, struct fx_shadow_atlas *atlas);

/* Ticks the cache's clock once per output pass and lets go of atlases
 * not used for a while. Needs the renderer's context. */
void fx_shadow_cache_tick(struct fx_renderer *renderer);

/* Frees every atlas; needs the renderer's context. */
void fx_shadow_cache_finish(struct fx_renderer *renderer);

#endif
