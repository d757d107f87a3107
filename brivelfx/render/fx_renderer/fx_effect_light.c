/*
 * The glow of an effect: its emission blurred at reduced size in a cache of targets per renderer.
 */

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <wlr/render/interface.h>
#include <wlr/util/log.h>

#include "fx_pass_internal.h"
#include "render/egl.h"
#include "render/fx_renderer/fx_effect_pass.h"
#include "render/fx_renderer/fx_effect_shader.h"
#include "util/matrix.h"

#ifndef GL_HALF_FLOAT_OES
// Stands in for GL headers that lack the OES_texture_half_float extension.
#define GL_HALF_FLOAT_OES 0x8D61
#endif

// Links the light program on first use and needs a current GL context for that. The tried flag is
// set before linking, so a failed link is not repeated on each frame; later calls just return
// false.
bool fx_pass_light_program(struct fx_renderer *renderer) {
	if (!renderer->light_program_tried) {
		renderer->light_program_tried = true;
		struct effect_light_shader *shader = &renderer->light;
		GLuint program = link_program(effect_light_frag_src);
		shader->program = program;
		if (program != 0) {
			shader->proj = glGetUniformLocation(program, "proj");
			shader->tex_proj = glGetUniformLocation(program, "tex_proj");
			shader->pos = glGetAttribLocation(program, "pos");
			shader->tex = glGetUniformLocation(program, "tex");
			shader->gain = glGetUniformLocation(program, "gain");
			shader->linear = glGetUniformLocation(program, "linear");
			shader->emission = glGetUniformLocation(program, "emission");
			shader->source_linear = glGetUniformLocation(program, "source_linear");
			shader->threshold = glGetUniformLocation(program, "threshold");
			shader->source_region = glGetUniformLocation(program, "source_region");
		}
	}
	return renderer->light.program != 0;
}

// Needs the renderer's context to be current. It leaves the old names in the struct, so
// clear_cache or free must follow. GL ignores zero names, which lets it run on a cache whose
// allocation stopped halfway.
static void delete_targets(struct fx_effect_light_cache *cache) {
	if (cache->source_fbo != 0) {
		glDeleteFramebuffers(1, &cache->source_fbo);
	}
	if (cache->source_texture != 0) {
		glDeleteTextures(1, &cache->source_texture);
	}
	glDeleteFramebuffers(FX_EFFECT_LIGHT_LEVELS, cache->level_fbos);
	glDeleteTextures(FX_EFFECT_LIGHT_LEVELS, cache->level_textures);
}

// Forgets the targets without deleting them, and zeroes the size, margin and level count that
// fx_pass_emit_light compares, so its next call allocates again. The renderer and its listener
// stay in place.
static void clear_cache(struct fx_effect_light_cache *cache) {
	cache->source_texture = cache->source_fbo = 0;
	memset(cache->level_textures, 0, sizeof(cache->level_textures));
	memset(cache->level_fbos, 0, sizeof(cache->level_fbos));
	memset(cache->level_widths, 0, sizeof(cache->level_widths));
	memset(cache->level_heights, 0, sizeof(cache->level_heights));
	cache->width = cache->height = 0;
	cache->level_count = 0;
	cache->margin = 0;
	cache->ready = false;
	cache->failed = false;
}

// Runs when the renderer goes before the cache does. The cache struct stays with its owner; the
// NULL renderer tells fx_effect_light_cache_destroy to skip GL and the listener, and makes
// emitting and drawing return early.
static void cache_handle_renderer_destroy(struct wl_listener *listener, void *data) {
	(void)data;
	struct fx_effect_light_cache *cache = wl_container_of(listener, cache, renderer_destroy);
	struct egl_saved_context saved;
	if (wlr_egl_make_current(cache->renderer->egl, &saved)) {
		delete_targets(cache);
		wlr_egl_restore_context(&saved);
	}
	clear_cache(cache);
	wl_list_remove(&cache->renderer_destroy.link);
	wl_list_init(&cache->renderer_destroy.link);
	cache->renderer = NULL;
}

// Creates no GL objects, since the sizes are known only when an effect is drawn; the zeroed struct
// stands for a cache without targets. The listener needs the struct to keep its address until it
// is destroyed.
struct fx_effect_light_cache *fx_effect_light_cache_create(struct fx_renderer *renderer) {
	struct fx_effect_light_cache *cache = calloc(1, sizeof(*cache));
	if (cache == NULL) {
		return NULL;
	}
	cache->renderer = renderer;
	cache->renderer_destroy.notify = cache_handle_renderer_destroy;
	wl_signal_add(&renderer->wlr_renderer.events.destroy, &cache->renderer_destroy);
	return cache;
}

void fx_effect_light_cache_destroy(struct fx_effect_light_cache *cache) {
	if (cache == NULL) {
		return;
	}
	if (cache->renderer != NULL) {
		struct egl_saved_context saved;
		if (wlr_egl_make_current(cache->renderer->egl, &saved)) {
			delete_targets(cache);
			wlr_egl_restore_context(&saved);
		}
		wl_list_remove(&cache->renderer_destroy.link);
	}
	free(cache);
}

/* An RGBA texture with a framebuffer; half-float falls back to bytes once. */
static bool make_target(int width, int height, GLenum *type, GLuint *texture, GLuint *fbo) {
	for (;;) {
		glGenTextures(1, texture);
		glBindTexture(GL_TEXTURE_2D, *texture);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, *type, NULL);
		glGenFramebuffers(1, fbo);
		glBindFramebuffer(GL_FRAMEBUFFER, *fbo);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
				*texture, 0);
		glBindTexture(GL_TEXTURE_2D, 0);
		if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
			return true;
		}
		// Both names are reset after deletion, so a target that failed leaves nothing behind for
		// delete_targets to delete a second time.
		glDeleteFramebuffers(1, fbo);
		glDeleteTextures(1, texture);
		*fbo = *texture = 0;
		// Bytes are the last format tried. The switch goes back through the pointer, so the
		// remaining targets of the same allocation start with bytes as well.
		if (*type != GL_HALF_FLOAT_OES) {
			return false;
		}
		*type = GL_UNSIGNED_BYTE;
	}
}

// Rounds up for positive divisors: 7 by 2 gives (7 + 1) / 2 = 4.
static int ceil_div(int value, int divisor) {
	return (value + divisor - 1) / divisor;
}

// Makes the full-size source target and level_count + 1 blur levels. On failure the targets made
// so far stay in the cache until the next delete_targets.
static bool allocate_targets(struct fx_renderer *renderer, struct fx_effect_light_cache *cache) {
	GLenum type = renderer->exts.OES_texture_half_float_linear ? GL_HALF_FLOAT_OES :
								     GL_UNSIGNED_BYTE;
	if (!make_target(cache->width, cache->height, &type, &cache->source_texture,
			    &cache->source_fbo)) {
		return false;
	}
	for (int i = 0; i <= cache->level_count; i++) {
		// Level 0 is half the size with the margin added on both sides, and each further level
		// halves again. Width 100 with margin 20 gives 140, so level 0 is 70 wide, level 1 is 35
		// and level 2 is 18. Small effects stop at one pixel.
		int w = ceil_div(ceil_div(cache->width + 2 * cache->margin, 2), 1 << i);
		int h = ceil_div(ceil_div(cache->height + 2 * cache->margin, 2), 1 << i);
		cache->level_widths[i] = w > 1 ? w : 1;
		cache->level_heights[i] = h > 1 ? h : 1;
		if (!make_target(cache->level_widths[i], cache->level_heights[i], &type,
				    &cache->level_textures[i], &cache->level_fbos[i])) {
			return false;
		}
	}
	return true;
}

// Binds a target together with its viewport, as the levels differ in size, and writes the matching
// projection to the caller's array.
static void bind_fbo(GLuint fbo, int width, int height, float projection[9]) {
	glBindFramebuffer(GL_FRAMEBUFFER, fbo);
	glViewport(0, 0, width, height);
	matrix_projection(projection, width, height, WL_OUTPUT_TRANSFORM_FLIPPED_180);
}

// Stretches the unit square to the target's pixel size before projecting it, so that the quad
// covers the whole target.
static void full_proj(const float projection[9], int width, int height, float out[9]) {
	float m[9];
	wlr_matrix_identity(m);
	wlr_matrix_scale(m, (float)width, (float)height);
	wlr_matrix_multiply(out, projection, m);
}

static void draw_full(int width, int height, GLint pos) {
	struct wlr_box box = {0, 0, width, height};
	fx_pass_render_region(&box, NULL, pos);
}

// Draws one level into a neighbouring one, downwards or upwards. It neither clears nor turns
// blending off, so the caller must have disabled blending for the old content to be fully
// replaced.
static void blur_step(struct fx_effect_light_cache *cache, const struct blur_shader *shader,
		int from, int to, float radius, float tex_scale) {
	float projection[9], proj[9], tex_proj[9];
	int tw = cache->level_widths[to], th = cache->level_heights[to];
	int sw = cache->level_widths[from], sh = cache->level_heights[from];
	bind_fbo(cache->level_fbos[to], tw, th, projection);
	glUseProgram(shader->program);
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, cache->level_textures[from]);
	glUniform1i(shader->tex, 0);
	glUniform1f(shader->radius, radius);
	// Both values are in texture coordinates of the source level, not the target. For a source 70
	// wide, half a pixel is about 0.007, which keeps samples between 0.007 and 0.993, on the
	// centres of the edge texels at most.
	glUniform2f(shader->halfpixel, 0.5f / (float)sw, 0.5f / (float)sh);
	glUniform4f(shader->sample_bounds, 0.5f / (float)sw, 0.5f / (float)sh,
			1.0f - 0.5f / (float)sw, 1.0f - 0.5f / (float)sh);
	full_proj(projection, tw, th, proj);
	glUniformMatrix3fv(shader->proj, 1, GL_FALSE, proj);
	wlr_matrix_identity(tex_proj);
	wlr_matrix_scale(tex_proj, tex_scale, tex_scale);
	glUniformMatrix3fv(shader->tex_proj, 1, GL_FALSE, tex_proj);
	draw_full(tw, th, shader->pos);
}

// Draws the effect again into a target of its own, extracts its emission into level 0, blurs that
// down and up the levels and leaves the glow in level 0 for fx_render_pass_add_effect_light. The
// pass's projection, tracking flag and target are put back at the end.
void fx_pass_emit_light(struct fx_render_pass *pass, const struct fx_render_effect_options *effect,
		const struct fx_effect_draw *draw) {
	struct fx_renderer *renderer = pass_renderer(pass);
	struct fx_effect_light_cache *cache = effect->light;
	const struct fx_animation_parameters *parameters = effect->parameters;
	if (cache == NULL || parameters == NULL || cache->renderer != renderer ||
			!fx_pass_light_program(renderer) || draw->dst.width < 1 ||
			draw->dst.height < 1) {
		return;
	}
	const struct blur_shader *down = fx_renderer_program(renderer, FX_PROGRAM_BLUR1);
	const struct blur2_shader *up = fx_renderer_program(renderer, FX_PROGRAM_BLUR2);
	if (down == NULL || up == NULL) {
		return;
	}
	const struct wlr_box *dst = &draw->dst;
	const struct wlr_box *node = &draw->node;
	int node_sum = node->width + node->height;
	float ratio = node_sum < 1 ? 1.0f : (float)(dst->width + dst->height) / (float)node_sum;
	float spread = parameters->light_spread;
	// With spread 16 and ratio 1 the margin is 2 * 16 + 8 = 40 and blur is 8, so levels is
	// ceil(log2(8 / 3 + 1)) = ceil(1.87) = 2. The ratio scales both from node size to drawn size.
	int margin = (int)ceilf(ceilf(2.0f * spread + 8.0f) * ratio);
	float blur = spread * ratio * 0.5f;
	int levels = (int)ceilf(log2f(blur / 3.0f + 1.0f));
	// A spread of 0 gives 0 levels and is raised to 1, which also keeps the divisor of step
	// positive. The limit of 6 means up to seven targets, counting level 0, so the level arrays
	// need room for them.
	levels = levels < 1 ? 1 : (levels > 6 ? 6 : levels);

	push_fx_debug(renderer);
	// These four values decide the size of all targets, so while they match the old targets are
	// reused. A failed allocation is remembered with them and is tried again only after one of
	// them changes.
	if (cache->width == dst->width && cache->height == dst->height && cache->margin == margin &&
			cache->level_count == levels) {
		if (cache->failed) {
			fx_pass_rebind_target(pass);
			pop_fx_debug(renderer);
			return;
		}
	} else {
		delete_targets(cache);
		clear_cache(cache);
		cache->width = dst->width;
		cache->height = dst->height;
		cache->margin = margin;
		cache->level_count = levels;
		if (!allocate_targets(renderer, cache)) {
			cache->failed = true;
			wlr_log(WLR_ERROR,
					"Cannot allocate effect light buffers; keeping the plain border");
			fx_pass_rebind_target(pass);
			pop_fx_debug(renderer);
			return;
		}
	}

	// The effect once more, alone, at the size it was drawn.
	float saved_projection[9];
	// The next bind_fbo writes straight into pass->projection, because fx_pass_draw_effect draws
	// with the pass's own state.
	memcpy(saved_projection, pass->projection, sizeof(saved_projection));
	bool saved_tracking = pass->region_tracking_off;
	bind_fbo(cache->source_fbo, cache->width, cache->height, pass->projection);
	glDisable(GL_SCISSOR_TEST);
	glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
	glClear(GL_COLOR_BUFFER_BIT);
	struct fx_effect_draw again = *draw;
	// Moved to the origin, unclipped and unblended, the source holds the whole effect by itself,
	// wherever it sits on the output and whatever part of it is being repainted.
	again.dst = (struct wlr_box){0, 0, cache->width, cache->height};
	again.clip = NULL;
	again.blend = false;
	again.track = false;
	pass->region_tracking_off = true;
	fx_pass_draw_effect(pass, &again);
	pass->region_tracking_off = saved_tracking;

	// Emission: what is brighter than the threshold, with room for the glow.
	struct effect_light_shader *light = &renderer->light;
	float projection[9], proj[9], tex_proj[9];
	int w0 = cache->level_widths[0], h0 = cache->level_heights[0];
	bind_fbo(cache->level_fbos[0], w0, h0, projection);
	glClear(GL_COLOR_BUFFER_BIT);
	glUseProgram(light->program);
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, cache->source_texture);
	glUniform1i(light->tex, 0);
	glUniform1i(light->emission, 1);
	// One integer serves as switch and value: 0 for a pass that is not linear, otherwise the
	// pass's transfer function.
	glUniform1i(light->source_linear, pass->linear ? (GLint)pass->sdr_transfer_function : 0);
	glUniform1f(light->threshold, parameters->light_threshold);
	float m = (float)margin, W = (float)cache->width, H = (float)cache->height;
	// Offset and size of the source inside the padded target, as fractions. Width 100 with margin
	// 20 gives an offset of 20/140 = 0.143 and a size of 100/140 = 0.714.
	glUniform4f(light->source_region, m / (W + 2 * m), m / (H + 2 * m), W / (W + 2 * m),
			H / (H + 2 * m));
	full_proj(projection, w0, h0, proj);
	glUniformMatrix3fv(light->proj, 1, GL_FALSE, proj);
	wlr_matrix_identity(tex_proj);
	glUniformMatrix3fv(light->tex_proj, 1, GL_FALSE, tex_proj);
	fx_pass_set_blend(false);
	draw_full(w0, h0, light->pos);

	// Spreads the blur over the chain: with blur 8 and 2 levels the radius per step is 8 / (3 * 4
	// - 3), about 0.89.
	float step = blur / (3.0f * (float)(1 << levels) - 3.0f);
	for (int i = 1; i <= levels; i++) {
		blur_step(cache, down, i - 1, i, step, 0.5f);
	}
	// The way back up ends by overwriting level 0, so the sharp emission is replaced by the
	// blurred one. The cast relies on blur2_shader laying out the fields blur_step uses just as
	// blur_shader does.
	for (int i = levels; i >= 1; i--) {
		blur_step(cache, (const struct blur_shader *)up, i, i - 1, step, 2.0f);
	}

	glBindTexture(GL_TEXTURE_2D, 0);
	cache->ready = true;
	fx_pass_set_blend(true);
	// The projection has to be back before the target is bound again and the caller goes on
	// drawing.
	memcpy(pass->projection, saved_projection, sizeof(saved_projection));
	fx_pass_rebind_target(pass);
	pop_fx_debug(renderer);
}

// Draws the glow that fx_pass_emit_light left in level 0, stretched over the box. The box should
// include the margin, as the texture does. Without a finished glow from this same renderer nothing
// is drawn.
void fx_render_pass_add_effect_light(struct fx_render_pass *pass,
		struct fx_effect_light_cache *cache, const struct fx_effect_light_group *group,
		const struct wlr_box *box, const pixman_region32_t *clip) {
	struct fx_renderer *renderer = pass_renderer(pass);
	if (cache == NULL || !cache->ready || cache->renderer != renderer ||
			!fx_pass_light_program(renderer)) {
		return;
	}
	struct effect_light_shader *light = &renderer->light;
	push_fx_debug(renderer);
	glUseProgram(light->program);
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, cache->level_textures[0]);
	glUniform1i(light->tex, 0);
	glUniform1i(light->emission, 0);
	glUniform1f(light->gain, group->intensity);
	glUniform1i(light->linear, pass->linear ? (GLint)pass->sdr_transfer_function : 0);
	float proj[9], tex_proj[9];
	fx_pass_box_projection(pass, box, proj);
	glUniformMatrix3fv(light->proj, 1, GL_FALSE, proj);
	wlr_matrix_identity(tex_proj);
	glUniformMatrix3fv(light->tex_proj, 1, GL_FALSE, tex_proj);

	fx_pass_set_blend(true);
	// Colour becomes source + destination * (1 - source), so 0.5 over 0.5 gives 0.75, and values
	// within 0 to 1 cannot pass 1. The destination's alpha is kept, so the glow does not change
	// how opaque the target is.
	glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_COLOR, GL_ZERO, GL_ONE);
	if (pass->linear) {
		fx_pass_track(pass, box, clip);
	}
	fx_pass_render_region(box, clip, light->pos);
	// Returns to premultiplied blending, since the blend function is global GL state and would
	// carry over into later draws.
	glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
	glBindTexture(GL_TEXTURE_2D, 0);
	pop_fx_debug(renderer);
}
