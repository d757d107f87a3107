/*
 * Blur in a render pass: the dual-Kawase passes over what lies under the open levels and their
 * composite.
 */

#include <drm_fourcc.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <wlr/render/interface.h>
#include <wlr/types/wlr_buffer.h>
#include <wlr/util/log.h>
#include <wlr/util/region.h>

#include "fx_pass_internal.h"
#include "render/fx_renderer/fx_framebuffer.h"
#include "render/fx_renderer/fx_texture.h"
#include "util/matrix.h"

// Blurs what has been drawn so far and puts the result into the render pass.
// fx_render_pass_add_blur takes its source from the cache or from blur_source, and
// get_main_buffer_blur shrinks and enlarges it by drawing back and forth between the two work
// buffers of the current group. The last enlarging step either fills a work buffer that is then
// drawn as a texture, or goes straight into the target through render_blur_composite.
// fx_render_pass_add_optimized_blur fills the cache, which is used while
// fx_render_pass_optimized_blur_stale returns false. These steps share one GL state and bind other
// framebuffers, so the pass target has to be bound again before drawing on it goes on.
struct fx_effect_group *fx_pass_current_group(struct fx_render_pass *pass) {
	// Work done inside a capture uses group 1, which keeps it off the ping and pong buffers of
	// group 0. offscreen_buffers must not be null here; the callers in this code check it first.
	return &pass->offscreen_buffers->groups[pass->capture_depth > 0 ? 1 : 0];
}

/* The format of effect buffers: half-float in linear passes and for 10-bit
 * outputs when FP16 works, else 8-bit with or without alpha. */
uint32_t fx_pass_effect_format(struct fx_render_pass *pass, bool alpha) {
	struct fx_renderer *renderer = pass_renderer(pass);
	uint32_t output_format = pass->output_buffer->drm_format;
	bool deep_output = output_format == DRM_FORMAT_XRGB2101010 ||
			output_format == DRM_FORMAT_XBGR2101010;
	// A linear pass takes half-float without looking at the renderer's features. A 10-bit output
	// needs both features: XRGB2101010 without half_float_textures falls through to 8 bits.
	if (pass->linear ||
			(deep_output && renderer->wlr_renderer.features.output_color_transform &&
					renderer->exts.half_float_textures)) {
		return DRM_FORMAT_ABGR16161616F;
	}
	return alpha ? DRM_FORMAT_ABGR8888 : DRM_FORMAT_XBGR8888;
}

// Makes *slot a buffer of the pass target's size in the effect format. The result is null, with
// effect_failed set, when there are no offscreen buffers, no allocator, or the creation fails.
static struct fx_framebuffer *ensure_offscreen_buffer_size(struct fx_render_pass *pass,
		struct fx_framebuffer **slot, bool alpha) {
	struct fx_offscreen_buffers *buffers = pass->offscreen_buffers;
	if (buffers == NULL) {
		pass->effect_failed = true;
		return NULL;
	}

	bool failed = buffers->allocator == NULL;
	if (!failed) {
		fx_framebuffer_get_or_create_custom(pass_renderer(pass), buffers->allocator,
				pass->buffer->buffer->width, pass->buffer->buffer->height,
				fx_pass_effect_format(pass, alpha), slot, &failed);
		// Creating a framebuffer can change the GL binding, so the pass target is bound again at
		// once, whether or not the creation worked.
		fx_pass_rebind_target(pass);
	}
	if (failed || *slot == NULL) {
		wlr_log(WLR_ERROR, "Failed to create effect framebuffer");
		pass->effect_failed = true;
		return NULL;
	}
	return *slot;
}

static bool buffer_fits(struct fx_render_pass *pass, const struct fx_framebuffer *buffer,
		uint32_t format) {
	return buffer != NULL && buffer->buffer->width == pass->buffer->buffer->width &&
			buffer->buffer->height == pass->buffer->buffer->height &&
			buffer->drm_format == format;
}

static void set_blur_effect_uniforms(struct fx_render_pass *pass, const struct blur2_shader *shader,
		const struct blur_data *params) {
	glUniform1f(shader->noise, params->noise);
	glUniform1f(shader->brightness, params->brightness);
	glUniform1f(shader->contrast, params->contrast);
	glUniform1f(shader->saturation, params->saturation);
	// The shader gets the pass's SDR transfer function only in a linear pass; 0 tells it that the
	// values are not linear.
	glUniform1i(shader->linear, pass->linear ? (GLint)pass->sdr_transfer_function : 0);
}

/* One level of the pyramid, drawn from options->source into the other work
 * buffer, which becomes the source of the next level. */
static bool render_blur_segments(struct fx_render_pass *pass,
		struct fx_render_blur_pass_options *options, const struct blur_shader *down,
		const struct blur2_shader *up, const struct blur_data *params, int scale,
		const pixman_region32_t *damage) {
	struct fx_renderer *renderer = pass_renderer(pass);
	struct fx_effect_group *group = fx_pass_current_group(pass);
	push_fx_debug(renderer);

	// A level must not read the texture it draws into. The first source comes from outside the
	// pair and so goes into ping, the next level reads ping and fills pong, and so on in turn.
	struct fx_framebuffer *target =
			options->source == group->blur_ping ? group->blur_pong : group->blur_ping;
	int width = target->buffer->width;
	int height = target->buffer->height;
	fx_framebuffer_bind(target);
	glViewport(0, 0, width, height);

	struct wlr_texture *wlr_texture = fx_texture_from_framebuffer(renderer, options->source,
			options->source->buffer);
	if (wlr_texture == NULL) {
		pass->effect_failed = true;
		pop_fx_debug(renderer);
		return false;
	}
	struct fx_texture *texture = fx_get_texture(wlr_texture);

	// The work buffers still hold earlier levels, and blending would mix those into the new one.
	// Blending stays off until get_main_buffer_blur turns it on again after the last level.
	glDisable(GL_BLEND);
	glDisable(GL_STENCIL_TEST);

	GLuint program;
	GLint proj_loc, tex_loc, pos_loc, tex_proj_loc, radius_loc, halfpixel_loc, bounds_loc;
	// Exactly one of down and up is set by the callers; it selects the program and, further down,
	// the sampling offset.
	if (down != NULL) {
		program = down->program;
		proj_loc = down->proj;
		tex_loc = down->tex;
		pos_loc = down->pos;
		tex_proj_loc = down->tex_proj;
		radius_loc = down->radius;
		halfpixel_loc = down->halfpixel;
		bounds_loc = down->sample_bounds;
	} else {
		program = up->program;
		proj_loc = up->proj;
		tex_loc = up->tex;
		pos_loc = up->pos;
		tex_proj_loc = up->tex_proj;
		radius_loc = up->radius;
		halfpixel_loc = up->halfpixel;
		bounds_loc = up->sample_bounds;
	}
	glUseProgram(program);
	// Only this program receives the effect uniforms, so noise, brightness, contrast and
	// saturation are applied once, in the final step, and not again at each level.
	if (up != NULL && up == &renderer->shaders.blur2_with_effects) {
		set_blur_effect_uniforms(pass, up, params);
	}

	glActiveTexture(GL_TEXTURE0);
	fx_texture_flush_upload(texture);
	glBindTexture(texture->target, texture->tex);
	glTexParameteri(texture->target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(texture->target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glUniform1i(tex_loc, 0);
	glUniform1f(radius_loc, params->radius);

	float w = (float)width, h = (float)height;
	// scale says how far the source level is shrunk: it fills only w/scale by h/scale of a
	// full-size buffer. The bounds stay half a texel inside that part, so linear filtering cannot
	// pull in stale texels beyond it. With w = 1920 and scale 2 the right bound is (960 - 0.5) /
	// 1920, about 0.4997; ceilf keeps the partly covered last column when the width is odd.
	glUniform4f(bounds_loc, 0.5f / w, 0.5f / h, (ceilf(w / (float)scale) - 0.5f) / w,
			(ceilf(h / (float)scale) - 0.5f) / h);
	// The offsets are in texture coordinates of the full buffer. For w = 1000 a shrinking step
	// gets 0.5 / 500 = 0.001, one texel, and an enlarging step gets 0.5 / 2000 = 0.00025, a
	// quarter of one.
	if (down != NULL) {
		glUniform2f(halfpixel_loc, 0.5f / (w / 2.0f), 0.5f / (h / 2.0f));
	} else {
		glUniform2f(halfpixel_loc, 0.5f / (w * 2.0f), 0.5f / (h * 2.0f));
	}

	struct wlr_box box = {0, 0, width, height};
	float projection[9], proj[9], tex_proj[9];
	// The projection is built for the work buffer, since pass->projection belongs to the pass's
	// own target.
	matrix_projection(projection, width, height, WL_OUTPUT_TRANSFORM_FLIPPED_180);
	wlr_matrix_identity(proj);
	wlr_matrix_scale(proj, w, h);
	wlr_matrix_multiply(proj, projection, proj);
	wlr_matrix_identity(tex_proj);
	glUniformMatrix3fv(proj_loc, 1, GL_FALSE, proj);
	glUniformMatrix3fv(tex_proj_loc, 1, GL_FALSE, tex_proj);

	// The box spans the whole target at each level; damage, which the caller has already scaled to
	// this level, is what limits the drawing.
	fx_pass_render_region(&box, damage, pos_loc);

	glBindTexture(texture->target, 0);
	wlr_texture_destroy(wlr_texture);
	// Moving the source on chains the levels together, and after the last one it names the result.
	// The caller's options are changed by this.
	options->source = target;
	pop_fx_debug(renderer);
	return true;
}

/* The dual-Kawase pyramid over options->source. With composite_out the
 * full-resolution step is left to the caller (the half-resolution level is
 * returned) and the effective settings are stored there. */
static struct fx_framebuffer *get_main_buffer_blur(struct fx_render_pass *pass,
		struct fx_render_blur_pass_options *options, struct blur_data *composite_out) {
	struct fx_renderer *renderer = pass_renderer(pass);
	if (pass->offscreen_buffers == NULL) {
		wlr_log(WLR_ERROR,
				"FX Pass offscreen buffers not initialized. Skipping getting blur...");
		return NULL;
	}

	// The settings are weakened by the strength first, so the pass count, radius and damage margin
	// below all follow the effective blur and not the configured one.
	struct blur_data params = blur_data_apply_strength(options->blur_data, options->strength);
	if (options->strength <= 0.0f || !is_scene_blur_enabled(&params)) {
		return NULL;
	}

	const struct blur_shader *down = fx_renderer_program(renderer, FX_PROGRAM_BLUR1);
	const struct blur2_shader *up = fx_renderer_program(renderer, FX_PROGRAM_BLUR2);
	const struct blur2_shader *last = up;
	// With composite_out set, the effects are left to the composite program; applying them here
	// too would count them twice.
	if (composite_out == NULL && blur_data_should_parameters_blur_effects(&params)) {
		last = fx_renderer_program(renderer, FX_PROGRAM_BLUR2_WITH_EFFECTS);
	}
	if (down == NULL || up == NULL || last == NULL) {
		return NULL;
	}

	struct fx_effect_group *group = fx_pass_current_group(pass);
	// Both buffers must exist before the first level, as the levels alternate between them. This
	// also resizes them when the pass target has another size or format.
	if (ensure_offscreen_buffer_size(pass, &group->blur_ping, true) == NULL ||
			ensure_offscreen_buffer_size(pass, &group->blur_pong, true) == NULL) {
		return NULL;
	}

	struct fx_framebuffer *source = options->source;
	pixman_region32_t damage;
	pixman_region32_init(&damage);
	if (options->tex_options.base.clip != NULL) {
		pixman_region32_copy(&damage, options->tex_options.base.clip);
	} else {
		pixman_region32_union_rect(&damage, &damage, 0, 0, source->buffer->width,
				source->buffer->height);
	}
	// A blurred pixel depends on neighbours up to the blur size away. Without this margin, pixels
	// at the clip's edge would mix in whatever an earlier blur left in the work buffers. The
	// result is then cut back to the buffer.
	wlr_region_expand(&damage, &damage, blur_data_calc_size(&params));
	pixman_region32_intersect_rect(&damage, &damage, 0, 0, source->buffer->width,
			source->buffer->height);

	push_fx_debug(renderer);
	bool ok = true;
	pixman_region32_t scaled;
	pixman_region32_init(&scaled);
	// With 3 passes the shrinking steps draw at 1/2, 1/4 and 1/8 size from sources of scale 1, 2
	// and 4. The enlarging loop then draws at 1/4 and 1/2 from scales 8 and 4, which leaves the
	// step from scale 2 to full size for the code after it. With 1 pass the enlarging loop does
	// not run at all.
	for (int i = 0; ok && i < params.num_passes; i++) {
		wlr_region_scale(&scaled, &damage, 1.0f / (float)(1 << (i + 1)));
		ok = render_blur_segments(pass, options, down, NULL, &params, 1 << i, &scaled);
	}
	for (int j = params.num_passes - 1; ok && j >= 1; j--) {
		wlr_region_scale(&scaled, &damage, 1.0f / (float)(1 << j));
		ok = render_blur_segments(pass, options, NULL, up, &params, 1 << (j + 1), &scaled);
	}
	if (ok) {
		if (composite_out != NULL) {
			*composite_out = params;
		} else {
			ok = render_blur_segments(pass, options, NULL, last, &params, 2, &damage);
		}
	}
	pixman_region32_fini(&scaled);
	pixman_region32_fini(&damage);

	// This runs after a failed level as well, because the levels leave a work buffer bound, its
	// viewport set and blending off.
	fx_pass_rebind_target(pass);
	fx_pass_set_blend(true);
	pop_fx_debug(renderer);
	return ok ? options->source : NULL;
}

// Tells whether the composite program can stand in for a normal texture draw. That program handles
// alpha, corners and clipping, so anything more, such as a discard threshold, sample bounds, a
// timeline to wait for, other primaries or a luminance factor, needs the split way. A linear pass
// accepts any transfer function, since the split way would replace it with the linear one there.
static bool allows_direct_composite(const struct fx_render_pass *pass,
		const struct fx_render_texture_options *tex_options) {
	const struct wlr_render_texture_options *base = &tex_options->base;
	return tex_options->discard_transparent <= 0.0f &&
			wlr_fbox_empty(&tex_options->sample_bounds) &&
			base->wait_timeline == NULL &&
			(pass->linear || base->transfer_function == 0 ||
					base->transfer_function ==
							WLR_COLOR_TRANSFER_FUNCTION_SRGB) &&
			fx_primaries_are_srgb(base->primaries) &&
			(base->luminance_multiplier == NULL || *base->luminance_multiplier == 1.0f);
}

// Rounded clip corners matter only together with a non-empty clipped box, so alone they do not
// select the corner program.
static bool composite_has_corners(const struct fx_render_blur_pass_options *options) {
	return !fx_corner_fradii_is_empty(&options->tex_options.corners) ||
			(!fx_corner_fradii_is_empty(&options->clipped_corners) &&
					!wlr_box_empty(&options->clipped_box));
}

/* The program that draws the last step of options' blur into the target;
 * null when it cannot be linked (the blur then takes the split way). */
static struct blur2_composite_shader *composite_program(struct fx_renderer *renderer,
		const struct fx_render_blur_pass_options *options) {
	struct blur_data params = blur_data_apply_strength(options->blur_data, options->strength);
	static const enum fx_program programs[2][2] = {
		{FX_PROGRAM_BLUR2_COMPOSITE, FX_PROGRAM_BLUR2_COMPOSITE_CORNERS},
		{FX_PROGRAM_BLUR2_WITH_EFFECTS_COMPOSITE,
			FX_PROGRAM_BLUR2_WITH_EFFECTS_COMPOSITE_CORNERS},
	};
	// The two conditions index the table as 0 or 1: effects without corners picks [1][0], the
	// plain effects composite. Both are worked out the same way again in render_blur_composite, so
	// the uniforms set there match the program chosen here.
	return fx_renderer_program(renderer,
			programs[blur_data_should_parameters_blur_effects(&params)]
				[composite_has_corners(options)]);
}

static void render_blur_composite(struct fx_render_pass *pass,
		const struct fx_render_blur_pass_options *options, struct fx_texture *level,
		struct fx_framebuffer *level_buffer, const struct blur_data *params,
		struct blur2_composite_shader *shader) {
	struct fx_renderer *renderer = pass_renderer(pass);
	const struct fx_render_texture_options *tex_options = &options->tex_options;
	push_fx_debug_(renderer, _WLR_FILENAME, "render_blur_composite");

	bool corners = composite_has_corners(options);
	bool effects = blur_data_should_parameters_blur_effects(params);

	// Any blend mode other than premultiplied overwrites the target, so blending is switched per
	// draw and turned on again at the end.
	fx_pass_set_blend(tex_options->base.blend_mode == WLR_RENDER_BLEND_MODE_PREMULTIPLIED);

	int width = pass->buffer->buffer->width;
	int height = pass->buffer->buffer->height;
	struct wlr_box box = {0, 0, width, height};
	pixman_region32_t region;
	fx_pass_init_region(&region, &box, tex_options->base.clip, &options->clipped_box,
			&options->clipped_corners);
	fx_pass_track(pass, &box, &region);

	glUseProgram(shader->blur.program);
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(level->target, level->tex);
	glTexParameteri(level->target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(level->target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glUniform1i(shader->blur.tex, 0);
	glUniform1f(shader->blur.radius, params->radius);

	float w = (float)width, h = (float)height;
	// The source is the half-size level, so these bounds and the offset equal those of an
	// enlarging step with scale 2 in render_blur_segments.
	glUniform4f(shader->blur.sample_bounds, 0.5f / w, 0.5f / h, (ceilf(w / 2.0f) - 0.5f) / w,
			(ceilf(h / 2.0f) - 0.5f) / h);
	glUniform2f(shader->blur.halfpixel, 0.5f / (w * 2.0f), 0.5f / (h * 2.0f));
	if (effects) {
		set_blur_effect_uniforms(pass, &shader->blur, params);
	}
	glUniform1f(shader->alpha, wlr_render_texture_options_get_alpha(&tex_options->base));
	// The test is on the level's actual format and not on pass->linear, because a non-linear pass
	// on a 10-bit output can also have half-float levels.
	glUniform1i(shader->clamp_level, level_buffer->drm_format != DRM_FORMAT_ABGR16161616F);
	if (corners) {
		// Without a usable corner_box the corners are rounded off the whole target.
		struct wlr_box corner_box = box;
		if (tex_options->corner_box != NULL && !wlr_box_empty(tex_options->corner_box)) {
			corner_box = *tex_options->corner_box;
		}
		fx_pass_set_box_uniforms(&shader->corners, &corner_box, &tex_options->corners);
		fx_pass_set_box_uniforms(&shader->clip, &options->clipped_box,
				&options->clipped_corners);
	}

	float proj[9], tex_proj[9];
	wlr_matrix_identity(proj);
	wlr_matrix_scale(proj, w, h);
	// This step draws into the pass's target, so it uses the pass's projection, unlike the levels
	// before it.
	wlr_matrix_multiply(proj, pass->projection, proj);
	wlr_matrix_identity(tex_proj);
	glUniformMatrix3fv(shader->blur.proj, 1, GL_FALSE, proj);
	glUniformMatrix3fv(shader->blur.tex_proj, 1, GL_FALSE, tex_proj);

	fx_pass_render_region(&box, &region, shader->blur.pos);

	glBindTexture(level->target, 0);
	pixman_region32_fini(&region);
	fx_pass_set_blend(true);
	pop_fx_debug(renderer);
}

static struct fx_framebuffer *blur_source(struct fx_render_pass *pass) {
	if (pass->top > 0) {
		// What lies under the open levels, composed as it will be shown.
		return fx_pass_animation_backdrop(pass);
	}
	// With no level open the target itself can be read, since the blur draws only into the work
	// buffers until the result is composited.
	return pass->buffer;
}

// Blurs the backdrop and draws it, limited by the clip, the corners and, with alpha_threshold, the
// shape of a texture. It changes options: the source moves along the levels, and the split way
// overwrites the texture, boxes and transform, so the caller cannot reuse them as they were.
void fx_render_pass_add_blur(struct fx_render_pass *pass,
		struct fx_render_blur_pass_options *options) {
	struct fx_renderer *renderer = pass_renderer(pass);
	if (pass->offscreen_buffers == NULL) {
		wlr_log(WLR_ERROR, "FX Pass offscreen buffers not initialized. Skipping blur...");
		return;
	}
	push_fx_debug(renderer);

	struct fx_offscreen_buffers *buffers = pass->offscreen_buffers;
	// The cache serves only draws outside captures, and its presence is tested separately because
	// the stale check returns false when there is no cache.
	bool use_cache = options->use_optimized_blur && pass->capture_depth == 0 &&
			buffers->optimized_blur != NULL &&
			!fx_render_pass_optimized_blur_stale(pass);

	struct fx_framebuffer *blurred = NULL;
	bool composite = false;
	struct blur2_composite_shader *composite_shader = NULL;
	struct blur_data composite_params = {0};
	// The cached blur was made at one strength, so it is used as it is only from strength 1.0
	// upwards. At 0.5, say, the cached unblurred backdrop goes through the levels again with
	// weaker settings, which still avoids composing the backdrop anew.
	if (use_cache && options->strength >= 1.0f) {
		blurred = buffers->optimized_blur;
	} else {
		options->source = use_cache ? buffers->optimized_blur_backdrop : blur_source(pass);
		// A null program selects the split way, be it because the renderer demands it, the texture
		// options need more, or the program could not be had.
		composite_shader = renderer->split_blur_composite ||
						!allows_direct_composite(pass,
								&options->tex_options) ?
				NULL :
				composite_program(renderer, options);
		composite = composite_shader != NULL;
		if (options->source != NULL) {
			// Passing composite_params makes the blur stop at the half-size level and hand over
			// the settings for the last step.
			blurred = get_main_buffer_blur(pass, options,
					composite ? &composite_params : NULL);
		}
	}

	struct wlr_texture *wlr_texture = blurred != NULL ?
			fx_texture_from_framebuffer(renderer, blurred, blurred->buffer) :
			NULL;
	if (wlr_texture == NULL) {
		pass->effect_failed = true;
		pop_fx_debug(renderer);
		return;
	}

	bool stencil = false;
	// The mask is optional: without a threshold, a texture or a stencil buffer the blur is drawn
	// unmasked and does not count as failed.
	if (options->alpha_threshold > 0.0f && options->tex_options.base.texture != NULL &&
			fx_framebuffer_ensure_stencil(pass->buffer)) {
		fx_pass_rebind_target(pass);
		glClearStencil(0);
		glClear(GL_STENCIL_BUFFER_BIT);
		glEnable(GL_STENCIL_TEST);
		// Each fragment of the mask that is not discarded writes 1 into the stencil, while colour
		// writes are off so that the texture itself does not show.
		glStencilFunc(GL_ALWAYS, 1, 0xFF);
		glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
		glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);

		// The mask is drawn from a copy, so the threshold does not carry over to the blur's own
		// draw. It has to come before the split way replaces the texture in options.
		struct fx_render_texture_options mask = options->tex_options;
		mask.discard_transparent = options->alpha_threshold;
		mask.clipped_box = options->clipped_box;
		mask.clipped_corners = options->clipped_corners;
		fx_render_pass_add_texture(pass, &mask);

		glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
		// From here on only pixels marked 1 accept the blur.
		glStencilFunc(GL_EQUAL, 1, 0xFF);
		stencil = true;
	}

	if (composite) {
		render_blur_composite(pass, options, fx_get_texture(wlr_texture), blurred,
				&composite_params, composite_shader);
	} else {
		struct wlr_render_texture_options *base = &options->tex_options.base;
		// The blurred buffer matches the target pixel for pixel, so it is drawn whole and
		// untransformed, and the clip and clipped box alone decide where it shows.
		base->texture = wlr_texture;
		base->src_box = (struct wlr_fbox){0, 0, blurred->buffer->width,
			blurred->buffer->height};
		base->dst_box = (struct wlr_box){0, 0, blurred->buffer->width,
			blurred->buffer->height};
		base->transform = WL_OUTPUT_TRANSFORM_NORMAL;
		// In a linear pass the blurred pixels are already linear; the caller's transfer function
		// would decode them a second time.
		if (pass->linear) {
			base->transfer_function = WLR_COLOR_TRANSFER_FUNCTION_EXT_LINEAR;
		}
		options->tex_options.clipped_box = options->clipped_box;
		options->tex_options.clipped_corners = options->clipped_corners;
		fx_render_pass_add_texture(pass, &options->tex_options);
	}

	wlr_texture_destroy(wlr_texture);
	// Left enabled, the test would mask later draws too. Clearing removes the marks of this mask.
	if (stencil) {
		glClearStencil(0);
		glClear(GL_STENCIL_BUFFER_BIT);
		glDisable(GL_STENCIL_TEST);
	}
	pop_fx_debug(renderer);
}

// This value is stored with the cache and compared later, so a change between linear and
// non-linear, or of the SDR transfer function, makes the cache stale.
static uint32_t pass_blur_transfer_function(const struct fx_render_pass *pass) {
	return pass->linear ? pass->sdr_transfer_function : 0;
}

bool fx_render_pass_optimized_blur_stale(struct fx_render_pass *pass) {
	struct fx_offscreen_buffers *buffers = pass->offscreen_buffers;
	// False here means there is nothing to refresh, not that a cache is ready; a caller has to
	// check for the cache itself.
	if (pass->capture_depth > 0 || buffers == NULL || buffers->optimized_blur == NULL) {
		return false;
	}
	uint32_t format = fx_pass_effect_format(pass, false);
	// Both cached buffers must match the current size and format, since a partial strength reads
	// the backdrop and full strength reads the blur.
	return !buffers->optimized_blur_valid ||
			buffers->optimized_blur_transfer_function !=
			pass_blur_transfer_function(pass) ||
			!buffer_fits(pass, buffers->optimized_blur, format) ||
			!buffer_fits(pass, buffers->optimized_blur_backdrop, format);
}

bool fx_render_pass_add_optimized_blur(struct fx_render_pass *pass,
		const struct fx_render_blur_pass_options *options) {
	struct fx_renderer *renderer = pass_renderer(pass);
	struct fx_offscreen_buffers *buffers = pass->offscreen_buffers;
	if (buffers == NULL) {
		wlr_log(WLR_ERROR,
				"FX Pass offscreen buffers not initialized. "
				"Skipping optimized blur...");
		return false;
	}
	push_fx_debug(renderer);

	struct wlr_box dst_box = options->tex_options.base.dst_box;
	// For an empty box the helper falls back on the texture's size, so it can be asked only when
	// there is a texture.
	if (options->tex_options.base.texture != NULL) {
		wlr_render_texture_options_get_dst_box(&options->tex_options.base, &dst_box);
	}
	pixman_region32_t region;
	pixman_region32_init_rect(&region, dst_box.x, dst_box.y, dst_box.width, dst_box.height);

	uint32_t format = fx_pass_effect_format(pass, false);
	// The buffers are about to be replaced and their content lost. Clearing the flag first keeps
	// the cache unused if a later step fails.
	if (!buffer_fits(pass, buffers->optimized_blur, format) ||
			!buffer_fits(pass, buffers->optimized_blur_backdrop, format)) {
		buffers->optimized_blur_valid = false;
	}
	ensure_offscreen_buffer_size(pass, &buffers->optimized_blur, false);
	ensure_offscreen_buffer_size(pass, &buffers->optimized_blur_backdrop, false);

	bool ok = false;
	if (buffers->optimized_blur != NULL && buffers->optimized_blur_backdrop != NULL) {
		// The levels move the source and the clip is replaced, so they work on a copy and the
		// caller's options stay as they are. The original source is kept apart because it is
		// copied into the cache afterwards.
		struct fx_render_blur_pass_options pyramid = *options;
		pyramid.tex_options.base.clip = &region;
		pyramid.source = blur_source(pass);
		struct fx_framebuffer *source = pyramid.source;
		struct fx_framebuffer *result = get_main_buffer_blur(pass, &pyramid, NULL);
		if (result != NULL) {
			bool blurred = fx_render_pass_read_to_buffer(pass, &region,
					buffers->optimized_blur, result);
			bool backdrop = fx_render_pass_read_to_buffer(pass, &region,
					buffers->optimized_blur_backdrop, source);
			// Both copies are attempted, and the cache becomes valid only if both worked; a fresh
			// blur over an old backdrop would give different pictures at full and partial
			// strength.
			ok = blurred && backdrop;
			buffers->optimized_blur_valid = ok;
			buffers->optimized_blur_transfer_function =
					pass_blur_transfer_function(pass);
		}
	}

	pixman_region32_fini(&region);
	pop_fx_debug(renderer);
	return ok;
}

struct fx_framebuffer *fx_render_pass_blur_saved_pixels_buffer(struct fx_render_pass *pass) {
	if (pass->offscreen_buffers == NULL) {
		return NULL;
	}
	// The buffer is kept in its slot and reused by later calls, so its content lasts only until
	// the next user writes to it. It has the format without alpha.
	return ensure_offscreen_buffer_size(pass, &pass->offscreen_buffers->saved_pixels, false);
}

// Copies region from src to dst by making dst the pass's target for one texture draw. An empty or
// null region succeeds without touching anything, and a failure sets effect_failed.
bool fx_render_pass_read_to_buffer(struct fx_render_pass *pass, const pixman_region32_t *region,
		struct fx_framebuffer *dst, struct fx_framebuffer *src) {
	if (region == NULL || !pixman_region32_not_empty(region)) {
		return true;
	}
	struct fx_renderer *renderer = pass_renderer(pass);
	// fail_target_copies makes each copy with a non-empty region take the failure path.
	struct wlr_texture *texture = renderer->fail_target_copies ?
			NULL :
			fx_texture_from_framebuffer(renderer, src, src->buffer);
	if (texture == NULL) {
		pass->effect_failed = true;
		return false;
	}

	bool saved_tracking = pass->region_tracking_off;
	struct fx_framebuffer *saved_target = pass->buffer;
	float saved_projection[9];
	memcpy(saved_projection, pass->projection, sizeof(saved_projection));

	// Drawing into another buffer does not change the pass's target, so it must not be tracked as
	// if it did. Tracking that was already off stays off.
	pass->region_tracking_off = saved_tracking || dst != saved_target;
	// The target, projection and GL binding have to change together, as the texture draw relies on
	// all three.
	pass->buffer = dst;
	matrix_projection(pass->projection, dst->buffer->width, dst->buffer->height,
			WL_OUTPUT_TRANSFORM_FLIPPED_180);
	fx_pass_rebind_target(pass);

	// Blending is off so that the copy replaces old pixels, alpha included. In a linear pass the
	// source is declared linear, which keeps its values from being decoded again.
	struct wlr_render_texture_options options = {
		.texture = texture,
		.src_box = {0, 0, src->buffer->width, src->buffer->height},
		.dst_box = {0, 0, dst->buffer->width, dst->buffer->height},
		.clip = region,
		.blend_mode = WLR_RENDER_BLEND_MODE_NONE,
		.transfer_function = pass->linear ? WLR_COLOR_TRANSFER_FUNCTION_EXT_LINEAR : 0,
	};
	wlr_render_pass_add_texture(&pass->base, &options);

	pass->region_tracking_off = saved_tracking;
	pass->buffer = saved_target;
	memcpy(pass->projection, saved_projection, sizeof(saved_projection));
	wlr_texture_destroy(texture);
	// The binding comes last because it has to follow the restored pass->buffer; otherwise later
	// draws would land in dst.
	fx_pass_rebind_target(pass);
	return true;
}
