/*
 * Shared steps of a pass's draws (damage, projections, blending, targets), the texture draws and the
 * frame draw, which joins a texture's rounded corners, its border and its shadow.
 */

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <wlr/render/drm_syncobj.h>
#include <wlr/render/interface.h>
#include <wlr/types/wlr_buffer.h>
#include <wlr/types/wlr_output.h>
#include <wlr/util/log.h>
#include <wlr/util/transform.h>

#include "fx_pass_internal.h"
#include "fx_shadow_cache.h"
#include "render/color.h"
#include "render/egl.h"
#include "render/fx_renderer/fx_texture.h"
#include "util/matrix.h"

#define MAX_RECTS_PER_DRAW 86

/* Shared routines */

void fx_pass_track(struct fx_render_pass *pass, const struct wlr_box *box,
		const pixman_region32_t *region) {
	if (!pass->linear || pass->region_tracking_off) {
		return;
	}
	pixman_region32_t touched;
	pixman_region32_init_rect(&touched, box->x, box->y, box->width, box->height);
	if (region != NULL) {
		pixman_region32_intersect(&touched, &touched, region);
	}
	pixman_region32_union(&pass->drawn_region, &pass->drawn_region, &touched);
	pixman_region32_fini(&touched);
}

void fx_pass_apply_cutout(pixman_region32_t *region, const struct wlr_box *box,
		const struct fx_corner_fradii *corners) {
	if (wlr_box_empty(box)) {
		return;
	}
	int top = (int)ceilf(fmaxf(corners->top_left, corners->top_right));
	int bottom = (int)ceilf(fmaxf(corners->bottom_right, corners->bottom_left));
	int left = (int)ceilf(fmaxf(corners->top_left, corners->bottom_left));
	int right = (int)ceilf(fmaxf(corners->top_right, corners->bottom_right));

	int band_height = box->height - top - bottom;
	if (band_height > 0) {
		pixman_region32_t band;
		pixman_region32_init_rect(&band, box->x, box->y + top, box->width, band_height);
		pixman_region32_subtract(region, region, &band);
		pixman_region32_fini(&band);
	}
	int band_width = box->width - left - right;
	if (band_width >= 1) {
		pixman_region32_t band;
		pixman_region32_init_rect(&band, box->x + left, box->y, band_width, box->height);
		pixman_region32_subtract(region, region, &band);
		pixman_region32_fini(&band);
	}
}

void fx_pass_init_region(pixman_region32_t *region, const struct wlr_box *box,
		const pixman_region32_t *clip, const struct wlr_box *cutout,
		const struct fx_corner_fradii *cutout_corners) {
	if (clip != NULL) {
		pixman_region32_init(region);
		pixman_region32_copy(region, clip);
	} else {
		pixman_region32_init_rect(region, box->x, box->y, box->width, box->height);
	}
	if (cutout != NULL && !wlr_box_empty(cutout)) {
		fx_pass_apply_cutout(region, cutout, cutout_corners);
	}
}

void fx_pass_box_projection(const struct fx_render_pass *pass, const struct wlr_box *box,
		float out[9]) {
	float m[9];
	wlr_matrix_identity(m);
	wlr_matrix_translate(m, box->x, box->y);
	wlr_matrix_scale(m, box->width, box->height);
	wlr_matrix_multiply(out, pass->projection, m);
}

void fx_pass_texture_matrix(const struct wlr_fbox *src, enum wl_output_transform transform,
		float out[9]) {
	wlr_matrix_identity(out);
	wlr_matrix_translate(out, (float)src->x, (float)src->y);
	wlr_matrix_scale(out, (float)src->width, (float)src->height);
	wlr_matrix_translate(out, 0.5f, 0.5f);
	if (transform & WL_OUTPUT_TRANSFORM_90) {
		transform = wlr_output_transform_invert(transform);
	}
	wlr_matrix_transform(out, transform);
	wlr_matrix_translate(out, -0.5f, -0.5f);
}

/* The two triangles of rect, in box's unit square. */
static void unit_quad(GLfloat out[12], const pixman_box32_t *rect, const struct wlr_box *box) {
	float w = (float)box->width, h = (float)box->height;
	float x1 = (rect->x1 - box->x) / w, y1 = (rect->y1 - box->y) / h;
	float x2 = (rect->x2 - box->x) / w, y2 = (rect->y2 - box->y) / h;
	const GLfloat quad[12] = {x1, y1, x2, y1, x1, y2, x2, y1, x2, y2, x1, y2};
	memcpy(out, quad, sizeof(quad));
}

void fx_pass_render_region(const struct wlr_box *box, const pixman_region32_t *region,
		GLint pos_attrib) {
	pixman_region32_t clipped;
	pixman_region32_init_rect(&clipped, box->x, box->y, box->width, box->height);
	if (region != NULL) {
		pixman_region32_intersect(&clipped, &clipped, region);
	}

	int rects_len = 0;
	const pixman_box32_t *rects = pixman_region32_rectangles(&clipped, &rects_len);
	if (rects_len == 0 || box->width <= 0 || box->height <= 0) {
		pixman_region32_fini(&clipped);
		return;
	}

	glEnableVertexAttribArray(pos_attrib);
	GLfloat verts[MAX_RECTS_PER_DRAW * 6 * 2];
	for (int i = 0; i < rects_len;) {
		int batch = rects_len - i < MAX_RECTS_PER_DRAW ? rects_len - i : MAX_RECTS_PER_DRAW;
		for (int j = 0; j < batch; j++) {
			unit_quad(&verts[j * 12], &rects[i + j], box);
		}
		glVertexAttribPointer(pos_attrib, 2, GL_FLOAT, GL_FALSE, 0, verts);
		glDrawArrays(GL_TRIANGLES, 0, batch * 6);
		i += batch;
	}
	glDisableVertexAttribArray(pos_attrib);
	pixman_region32_fini(&clipped);
}

void fx_pass_set_box_uniforms(const struct box_uniforms *uniforms, const struct wlr_box *box,
		const struct fx_corner_fradii *radii) {
	glUniform2f(uniforms->size, (float)box->width, (float)box->height);
	glUniform2f(uniforms->position, (float)box->x, (float)box->y);
	uniform_corner_radii_set(uniforms->radius, radii);
}

void fx_pass_set_blend(bool enable) {
	if (enable) {
		glEnable(GL_BLEND);
	} else {
		glDisable(GL_BLEND);
	}
}

void fx_pass_rebind_target(struct fx_render_pass *pass) {
	fx_framebuffer_bind(pass->buffer);
	glViewport(0, 0, pass->buffer->buffer->width, pass->buffer->buffer->height);
}

bool fx_primaries_are_srgb(const struct wlr_color_primaries *primaries) {
	if (primaries == NULL) {
		return true;
	}
	struct wlr_color_primaries srgb;
	wlr_color_primaries_from_named(&srgb, WLR_COLOR_NAMED_PRIMARIES_SRGB);
	return primaries->red.x == srgb.red.x && primaries->red.y == srgb.red.y &&
			primaries->green.x == srgb.green.x && primaries->green.y == srgb.green.y &&
			primaries->blue.x == srgb.blue.x && primaries->blue.y == srgb.blue.y &&
			primaries->white.x == srgb.white.x && primaries->white.y == srgb.white.y;
}

static void transpose(float out[9], const float in[9]) {
	for (int row = 0; row < 3; row++) {
		for (int col = 0; col < 3; col++) {
			out[col * 3 + row] = in[row * 3 + col];
		}
	}
}

/* Textures */

static bool wait_timeline(struct fx_renderer *renderer, struct wlr_drm_syncobj_timeline *timeline,
		uint64_t point) {
	int sync_file_fd = wlr_drm_syncobj_timeline_export_sync_file(timeline, point);
	if (sync_file_fd < 0) {
		return false;
	}
	EGLSyncKHR sync = wlr_egl_create_sync(renderer->egl, sync_file_fd);
	close(sync_file_fd);
	if (sync == EGL_NO_SYNC_KHR) {
		return false;
	}
	bool ok = wlr_egl_wait_sync(renderer->egl, sync);
	wlr_egl_destroy_sync(renderer->egl, sync);
	return ok;
}

/* Whether a source box in texels lands one texel on one pixel of the
 * destination, texel centres on pixel centres. */
static bool maps_texels_to_pixels(const struct wlr_fbox *src, const struct wlr_box *dst,
		enum wl_output_transform transform) {
	double width = transform & WL_OUTPUT_TRANSFORM_90 ? dst->height : dst->width;
	double height = transform & WL_OUTPUT_TRANSFORM_90 ? dst->width : dst->height;
	return src->x == floor(src->x) && src->y == floor(src->y) && src->width == width &&
			src->height == height;
}

/* The kind of a texture, which picks the program that samples it. */
static enum fx_tex_shader_source texture_shader_source(const struct fx_texture *texture) {
	if (texture->target == GL_TEXTURE_EXTERNAL_OES) {
		return SHADER_SOURCE_TEXTURE_EXTERNAL;
	}
	return texture->has_alpha ? SHADER_SOURCE_TEXTURE_RGBA : SHADER_SOURCE_TEXTURE_RGBX;
}

/* How the texture's colours reach the target. */
struct texture_conversion {
	uint32_t source_tf, target_tf;
	bool srgb_primaries;
	float lum_multiplier;
	bool convert; // false: the colours pass through as they are
};

static struct texture_conversion texture_conversion_of(const struct fx_render_pass *pass,
		const struct fx_render_texture_options *fx_options) {
	const struct wlr_render_texture_options *options = &fx_options->base;
	struct texture_conversion conversion = {
		.source_tf = options->transfer_function != 0 ?
				(uint32_t)options->transfer_function :
				pass->sdr_transfer_function,
		.target_tf = pass->linear ? WLR_COLOR_TRANSFER_FUNCTION_EXT_LINEAR :
					    pass->sdr_transfer_function,
		.srgb_primaries = fx_primaries_are_srgb(options->primaries),
		.lum_multiplier = options->luminance_multiplier != NULL ?
				*options->luminance_multiplier :
				1.0f,
	};
	conversion.convert = conversion.source_tf != conversion.target_tf ||
			!conversion.srgb_primaries || conversion.lum_multiplier != 1.0f ||
			fx_options->map_hdr_to_sdr;
	return conversion;
}

/*
 * What a texture draw makes of its options, worked out once: the separate
 * draws pick their programs, blending and parts from it, and the frame draw
 * asks of it whether it may take their place (texture_plan_joins_border).
 */
struct texture_plan {
	const struct fx_render_texture_options *options;
	struct fx_texture *texture;
	enum fx_tex_shader_source source;
	struct texture_conversion conversion;
	bool clamp; // sampled within sample_bounds
	bool discard; // fragments below discard_transparent are dropped
	bool opaque; // no alpha channel, drawn at full alpha
	bool rounded; // it has rounded corners
	bool cut_out; // a rounded box is cut out of it
};

static void texture_plan_of(struct texture_plan *plan, const struct fx_render_pass *pass,
		const struct fx_render_texture_options *fx_options) {
	const struct wlr_render_texture_options *options = &fx_options->base;
	struct fx_texture *texture = fx_get_texture(options->texture);
	*plan = (struct texture_plan){
		.options = fx_options,
		.texture = texture,
		.source = texture_shader_source(texture),
		.conversion = texture_conversion_of(pass, fx_options),
		.clamp = !wlr_fbox_empty(&fx_options->sample_bounds),
		.discard = fx_options->discard_transparent > 0.0f,
		.opaque = !texture->has_alpha &&
				wlr_render_texture_options_get_alpha(options) == 1.0f,
		.rounded = !fx_corner_fradii_is_empty(&fx_options->corners),
		.cut_out = !fx_corner_fradii_is_empty(&fx_options->clipped_corners) &&
				!wlr_box_empty(&fx_options->clipped_box),
	};
}

/* Whether the texture is drawn in two parts, the inside through the plain
 * program and what lies under the corners through the rounding one
 * (split_at_corners); otherwise it is drawn in one. */
static bool texture_plan_splits(const struct texture_plan *plan) {
	return plan->rounded && !plan->cut_out;
}

/* Whether a part of the texture blends: an opaque texture drawn without
 * rounding replaces what lies under it, whatever the blend mode says. */
static bool texture_part_blends(const struct texture_plan *plan, bool rounding) {
	if (plan->opaque && !rounding) {
		return false;
	}
	return plan->options->base.blend_mode == WLR_RENDER_BLEND_MODE_PREMULTIPLIED;
}

/*
 * Whether the frame draw may take the place of the separate draws: they
 * would split the texture, draw its rounded part through the rounding
 * program alone (nothing to convert, discard or cut out) and blend it, with
 * nothing to wait for or refuse, into a target drawn in its own encoding (a
 * linear pass converts the border's colours and tracks what is drawn). The
 * frame program always blends: an opaque texture at full alpha drawn
 * without blending is asked for only where its corners cover every pixel,
 * and there the blend gives the same pixels.
 */
static bool texture_plan_joins_border(const struct fx_render_pass *pass,
		const struct texture_plan *plan) {
	const struct fx_render_texture_options *fx_options = plan->options;
	return texture_plan_splits(plan) && wlr_box_empty(&fx_options->clipped_box) &&
			!plan->texture->capture_protected &&
			fx_options->base.wait_timeline == NULL && !pass->linear &&
			plan->source != SHADER_SOURCE_TEXTURE_EXTERNAL && !plan->discard &&
			!plan->conversion.convert &&
			(texture_part_blends(plan, true) || plan->opaque);
}

struct texture_geometry {
	struct wlr_fbox src_fbox; // normalised by the texture size
	struct wlr_box dst_box;
	struct wlr_box corner_box;
	float alpha;
	enum wlr_scale_filter_mode filter;
};

static void texture_geometry_of(const struct fx_render_texture_options *fx_options,
		struct texture_geometry *geometry) {
	const struct wlr_render_texture_options *options = &fx_options->base;
	wlr_render_texture_options_get_src_box(options, &geometry->src_fbox);
	wlr_render_texture_options_get_dst_box(options, &geometry->dst_box);
	geometry->alpha = wlr_render_texture_options_get_alpha(options);

	geometry->filter = options->filter_mode;
	if (geometry->filter == WLR_SCALE_FILTER_BILINEAR &&
			maps_texels_to_pixels(&geometry->src_fbox, &geometry->dst_box,
					options->transform)) {
		// Every pixel samples a texel centre: nearest gives the same colour for
		// less work, which software GL feels most.
		geometry->filter = WLR_SCALE_FILTER_NEAREST;
	}

	geometry->corner_box = geometry->dst_box;
	if (fx_options->corner_box != NULL && !wlr_box_empty(fx_options->corner_box)) {
		geometry->corner_box = *fx_options->corner_box;
	}

	float tex_w = (float)options->texture->width, tex_h = (float)options->texture->height;
	geometry->src_fbox.x /= tex_w;
	geometry->src_fbox.y /= tex_h;
	geometry->src_fbox.width /= tex_w;
	geometry->src_fbox.height /= tex_h;
}

/* The region drawn, within `part` when given; false (and nothing to finish) when empty. */
static bool init_texture_region(pixman_region32_t *region,
		const struct fx_render_texture_options *fx_options, const struct wlr_box *dst_box,
		const pixman_region32_t *part) {
	fx_pass_init_region(region, dst_box, fx_options->base.clip, &fx_options->clipped_box,
			&fx_options->clipped_corners);
	if (part != NULL) {
		pixman_region32_intersect(region, region, part);
	}
	if (!pixman_region32_not_empty(region)) {
		pixman_region32_fini(region);
		return false;
	}
	return true;
}

static void bind_texture_filtered(struct fx_texture *texture, enum wlr_scale_filter_mode filter) {
	glActiveTexture(GL_TEXTURE0);
	fx_texture_flush_upload(texture);
	glBindTexture(texture->target, texture->tex);
	switch (filter) {
	case WLR_SCALE_FILTER_BILINEAR:
		glTexParameteri(texture->target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
		glTexParameteri(texture->target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		break;
	case WLR_SCALE_FILTER_NEAREST:
		glTexParameteri(texture->target, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
		glTexParameteri(texture->target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
		break;
	}
}

static void set_conversion_uniforms(struct tex_shader *shader,
		const struct fx_render_texture_options *fx_options,
		const struct texture_conversion *conversion) {
	float primaries_matrix[9];
	wlr_matrix_identity(primaries_matrix);
	if (!conversion->convert) {
		glUniform1i(shader->source_tf, 0);
		glUniform1i(shader->target_tf, 0);
	} else {
		glUniform1i(shader->source_tf, (GLint)conversion->source_tf);
		glUniform1i(shader->target_tf, (GLint)conversion->target_tf);
		if (!conversion->srgb_primaries) {
			struct wlr_color_primaries srgb;
			wlr_color_primaries_from_named(&srgb, WLR_COLOR_NAMED_PRIMARIES_SRGB);
			float matrix[9];
			color_primaries_transform_relative_colorimetric(fx_options->base.primaries,
					&srgb, matrix);
			transpose(primaries_matrix, matrix);
		}
	}
	glUniformMatrix3fv(shader->primaries_matrix, 1, GL_FALSE, primaries_matrix);
	glUniform1f(shader->lum_multiplier, conversion->lum_multiplier);
	if (fx_options->source_luminances != NULL) {
		glUniform2f(shader->source_luminances, fx_options->source_luminances[0],
				fx_options->source_luminances[1]);
	} else {
		glUniform2f(shader->source_luminances, 0.01f, 100.0f);
	}
	glUniform1i(shader->map_hdr_to_sdr, fx_options->map_hdr_to_sdr);
}

/* Texel centres at the edges of the sample bounds, in texture coordinates. */
static void set_sample_bounds(struct tex_shader *shader,
		const struct fx_render_texture_options *fx_options) {
	const struct wlr_texture *wlr_texture = fx_options->base.texture;
	float tex_w = (float)wlr_texture->width, tex_h = (float)wlr_texture->height;
	const struct wlr_fbox *b = &fx_options->sample_bounds;
	glUniform4f(shader->sample_bounds, (float)((b->x + 0.5) / tex_w),
			(float)((b->y + 0.5) / tex_h), (float)((b->x + b->width - 0.5) / tex_w),
			(float)((b->y + b->height - 0.5) / tex_h));
}

static void set_texture_matrices(struct fx_render_pass *pass, struct tex_shader *shader,
		const struct texture_geometry *geometry, enum wl_output_transform transform) {
	float proj[9], tex_proj[9];
	fx_pass_box_projection(pass, &geometry->dst_box, proj);
	fx_pass_texture_matrix(&geometry->src_fbox, transform, tex_proj);
	glUniformMatrix3fv(shader->proj, 1, GL_FALSE, proj);
	glUniformMatrix3fv(shader->tex_proj, 1, GL_FALSE, tex_proj);
}

/* Draws the part of a texture inside `part` (all of it when null), through
 * the rounding program (corners and cut-out) or the plain one. */
static void add_texture_part(struct fx_render_pass *pass, const struct texture_plan *plan,
		bool rounding, const pixman_region32_t *part) {
	const struct fx_render_texture_options *fx_options = plan->options;
	const struct wlr_render_texture_options *options = &fx_options->base;
	struct fx_texture *texture = plan->texture;
	struct fx_renderer *renderer = pass_renderer(pass);

	struct tex_shader *shader =
			fx_renderer_tex_shader(renderer, (plan->clamp ? 2 : 0) + (rounding ? 1 : 0),
					plan->source, plan->discard, plan->conversion.convert);
	if (shader == NULL) {
		// Logged when linking failed; a mask that cannot be drawn leaves
		// nothing to blur behind, which later frames would not change.
		return;
	}

	struct texture_geometry geometry;
	texture_geometry_of(fx_options, &geometry);
	pixman_region32_t region;
	if (!init_texture_region(&region, fx_options, &geometry.dst_box, part)) {
		return;
	}

	push_fx_debug(renderer);
	fx_pass_set_blend(texture_part_blends(plan, rounding));
	fx_pass_track(pass, &geometry.dst_box, &region);

	glUseProgram(shader->program);
	bind_texture_filtered(texture, geometry.filter);
	glUniform1i(shader->tex, 0);
	glUniform1f(shader->alpha, geometry.alpha);
	set_conversion_uniforms(shader, fx_options, &plan->conversion);
	if (plan->discard) {
		glUniform1f(shader->discard_transparent, fx_options->discard_transparent);
	}
	if (plan->clamp) {
		set_sample_bounds(shader, fx_options);
	}
	if (rounding) {
		fx_pass_set_box_uniforms(&shader->corners, &geometry.corner_box,
				&fx_options->corners);
		fx_pass_set_box_uniforms(&shader->clip, &fx_options->clipped_box,
				&fx_options->clipped_corners);
	}
	set_texture_matrices(pass, shader, &geometry, options->transform);

	fx_pass_render_region(&geometry.dst_box, &region, shader->pos);

	glBindTexture(texture->target, 0);
	pixman_region32_fini(&region);
	fx_pass_set_blend(true);
	pop_fx_debug(renderer);
}

/* Only the squares under the rounded corners and what lies outside the
 * corner box need the rounding shader; inside it every pixel is fully covered
 * and the plain shader draws it the same, without blending an opaque texture.
 * Both regions are initialised. */
static void split_at_corners(const struct fx_render_texture_options *fx_options,
		pixman_region32_t *plain, pixman_region32_t *rounded) {
	struct wlr_box dst_box;
	wlr_render_texture_options_get_dst_box(&fx_options->base, &dst_box);
	struct wlr_box box = dst_box;
	if (fx_options->corner_box != NULL && !wlr_box_empty(fx_options->corner_box)) {
		box = *fx_options->corner_box;
	}
	const struct fx_corner_fradii *r = &fx_options->corners;
	float largest = fmaxf(fmaxf(r->top_left, r->top_right),
			fmaxf(r->bottom_left, r->bottom_right));
	int side = (int)ceilf(largest) + 1;
	pixman_region32_init_rect(plain, box.x, box.y, (unsigned)box.width, (unsigned)box.height);
	const int xs[2] = {box.x, box.x + box.width - side};
	const int ys[2] = {box.y, box.y + box.height - side};
	for (int i = 0; i < 4; i++) {
		pixman_region32_t square;
		pixman_region32_init_rect(&square, xs[i & 1], ys[i >> 1], (unsigned)side,
				(unsigned)side);
		pixman_region32_subtract(plain, plain, &square);
		pixman_region32_fini(&square);
	}
	pixman_region32_init_rect(rounded, dst_box.x, dst_box.y, (unsigned)dst_box.width,
			(unsigned)dst_box.height);
	pixman_region32_subtract(rounded, rounded, plain);
}

void fx_render_pass_add_texture(struct fx_render_pass *pass,
		const struct fx_render_texture_options *fx_options) {
	const struct wlr_render_texture_options *options = &fx_options->base;
	struct texture_plan plan;
	texture_plan_of(&plan, pass, fx_options);

	if (plan.texture->capture_protected) {
		pass->protected_texture_drawn = true;
		return;
	}
	if (options->wait_timeline != NULL &&
			!wait_timeline(pass_renderer(pass), options->wait_timeline,
					options->wait_point)) {
		return;
	}

	if (!texture_plan_splits(&plan)) {
		add_texture_part(pass, &plan, plan.rounded || plan.cut_out, NULL);
		return;
	}
	pixman_region32_t plain, rounded;
	split_at_corners(fx_options, &plain, &rounded);
	add_texture_part(pass, &plan, false, &plain);
	add_texture_part(pass, &plan, true, &rounded);
	pixman_region32_fini(&plain);
	pixman_region32_fini(&rounded);
}

/*
 * The frame draw: a texture's rounded corners and the border around it in
 * one draw of the frame program, over the window's shadow when one is
 * given, where the separate draws (the texture split at its corners, the
 * border, the shadows) would give the same pixels. The scene asks for it
 * when the border's entry is drawn right after the texture's, and the
 * shadows' right before it.
 */

/* The pieces of a frame draw, in the order they are drawn; each rectangle
 * drawn tells the program by its parts attribute which piece it holds. */
enum frame_piece {
	FRAME_SHADOW, // copied from the shadow's atlas
	FRAME_TEXTURE, // the texture's rounded part alone
	FRAME_TEXTURE_UNDER_BORDER, // both, the border over the texture
	FRAME_BORDER, // the border alone
	FRAME_PIECE_COUNT,
};

/* The parts attribute of each piece, as frame.frag reads it: x 1 samples
 * the texture, x 2 the shadow's atlas; y 1 draws the border. */
static const GLfloat kFramePieceParts[FRAME_PIECE_COUNT][2] = {
	[FRAME_SHADOW] = {2.0f, 0.0f},
	[FRAME_TEXTURE] = {1.0f, 0.0f},
	[FRAME_TEXTURE_UNDER_BORDER] = {1.0f, 1.0f},
	[FRAME_BORDER] = {0.0f, 1.0f},
};

/* Draws the rectangles of the regions, each with its parts attribute, in as
 * few draws as the vertex buffer allows; positions relative to box's unit
 * square, which the regions may reach out of. */
static void render_parts(const struct wlr_box *box, const pixman_region32_t *regions,
		const GLfloat (*parts)[2], int count, GLint pos_attrib, GLint parts_attrib) {
	if (box->width <= 0 || box->height <= 0) {
		return;
	}
	GLfloat verts[MAX_RECTS_PER_DRAW * 6 * 2];
	GLfloat marks[MAX_RECTS_PER_DRAW * 6 * 2];
	int batch = 0;
	glEnableVertexAttribArray(pos_attrib);
	glEnableVertexAttribArray(parts_attrib);
	// Client arrays: each draw reads what the arrays hold when it is made.
	glVertexAttribPointer(pos_attrib, 2, GL_FLOAT, GL_FALSE, 0, verts);
	glVertexAttribPointer(parts_attrib, 2, GL_FLOAT, GL_FALSE, 0, marks);
	for (int k = 0; k < count; k++) {
		int rects_len = 0;
		const pixman_box32_t *rects = pixman_region32_rectangles(&regions[k], &rects_len);
		for (int i = 0; i < rects_len; i++) {
			unit_quad(&verts[batch * 12], &rects[i], box);
			for (int v = 0; v < 6; v++) {
				marks[batch * 12 + 2 * v] = parts[k][0];
				marks[batch * 12 + 2 * v + 1] = parts[k][1];
			}
			if (++batch == MAX_RECTS_PER_DRAW) {
				glDrawArrays(GL_TRIANGLES, 0, batch * 6);
				batch = 0;
			}
		}
	}
	if (batch > 0) {
		glDrawArrays(GL_TRIANGLES, 0, batch * 6);
	}
	glDisableVertexAttribArray(parts_attrib);
	glDisableVertexAttribArray(pos_attrib);
}

/* The shadow drawn first in a frame draw: its atlas and where it is copied. */
struct frame_shadow {
	struct fx_shadow_atlas atlas;
	pixman_region32_t region;
};

/*
 * The shadows under a texture whose inside (plain, as split at the corners)
 * is drawn before them: false, with nothing initialised, when the shadows may
 * not be drawn as one, reach the part of the inside that is drawn, or have no
 * atlas yet. The cache sees a use only when the draw is sure to be made.
 */
static bool frame_shadow_init(struct frame_shadow *shadow, struct fx_render_pass *pass,
		const struct fx_render_texture_options *fx_options, const struct wlr_box *dst_box,
		const pixman_region32_t *plain, const struct fx_render_box_shadow_options *lower,
		const struct fx_render_box_shadow_options *upper) {
	if (!fx_pass_shadow_pair_region(pass, lower, upper, &shadow->region)) {
		return false;
	}
	pixman_region32_t inside;
	bool apart = true;
	if (init_texture_region(&inside, fx_options, dst_box, plain)) {
		pixman_region32_intersect(&inside, &inside, &shadow->region);
		apart = !pixman_region32_not_empty(&inside);
		pixman_region32_fini(&inside);
	}
	if (!apart || !fx_shadow_cache_built_pair(pass, lower, upper, &shadow->atlas)) {
		pixman_region32_fini(&shadow->region);
		return false;
	}
	const struct wlr_box *bounds = &shadow->atlas.bounds;
	pixman_region32_intersect_rect(&shadow->region, &shadow->region, bounds->x, bounds->y,
			bounds->width, bounds->height);
	return true;
}

/* Whether the renderer draws frames (with a shadow or not) at all: tests
 * turn them off to compare with the separate draws. */
static bool frame_draws_allowed(const struct fx_renderer *renderer, bool shadowed) {
	return !renderer->no_frame_draws && !(shadowed && renderer->no_shadowed_frame_draws);
}

/* The frame program for the texture's kind (RGBA or RGBX), its clamping and
 * the shadow; null when it could not be linked. */
static struct frame_shader *frame_program(struct fx_renderer *renderer,
		const struct texture_plan *plan, bool shadowed) {
	int variant = 4 * (shadowed ? 1 : 0) + 2 * (plan->clamp ? 1 : 0) +
			(plan->source == SHADER_SOURCE_TEXTURE_RGBX ? 1 : 0);
	return fx_renderer_program(renderer, FX_PROGRAM_FRAME + variant);
}

/* Where each piece draws: the shadow's copy (taken over from shadow, empty
 * without one), the texture's rounded part and the border, apart and where
 * they overlap. */
static void frame_pieces_init(pixman_region32_t pieces[FRAME_PIECE_COUNT],
		const struct texture_plan *plan, const struct wlr_box *dst_box,
		const pixman_region32_t *rounded, const struct fx_render_border_options *border,
		const struct frame_shadow *shadow) {
	if (shadow != NULL) {
		pieces[FRAME_SHADOW] = shadow->region;
	} else {
		pixman_region32_init(&pieces[FRAME_SHADOW]);
	}
	pixman_region32_t *texture = &pieces[FRAME_TEXTURE];
	pixman_region32_t *both = &pieces[FRAME_TEXTURE_UNDER_BORDER];
	pixman_region32_t *ring = &pieces[FRAME_BORDER];
	if (!init_texture_region(texture, plan->options, dst_box, rounded)) {
		pixman_region32_init(texture);
	}
	fx_pass_border_region(ring, border);
	pixman_region32_init(both);
	pixman_region32_intersect(both, texture, ring);
	pixman_region32_subtract(texture, texture, both);
	pixman_region32_subtract(ring, ring, both);
}

static void frame_pieces_fini(pixman_region32_t pieces[FRAME_PIECE_COUNT]) {
	for (int i = 0; i < FRAME_PIECE_COUNT; i++) {
		pixman_region32_fini(&pieces[i]);
	}
}

static void frame_track(struct fx_render_pass *pass, pixman_region32_t pieces[FRAME_PIECE_COUNT],
		const struct wlr_box *dst_box, const struct fx_render_border_options *border,
		const struct frame_shadow *shadow) {
	if (shadow != NULL) {
		fx_pass_track(pass, &shadow->atlas.bounds, &pieces[FRAME_SHADOW]);
	}
	fx_pass_track(pass, dst_box, &pieces[FRAME_TEXTURE]);
	fx_pass_track(pass, dst_box, &pieces[FRAME_TEXTURE_UNDER_BORDER]);
	fx_pass_track(pass, &border->box, &pieces[FRAME_BORDER]);
}

/* The texture's uniforms as the rounding program takes them (less the
 * conversion and the cut-out, which a frame draw never has), and the
 * border's. */
static void frame_set_uniforms(struct fx_render_pass *pass, struct frame_shader *shader,
		const struct texture_plan *plan, const struct texture_geometry *geometry,
		const struct fx_render_border_options *border) {
	const struct fx_render_texture_options *fx_options = plan->options;
	glUniform1i(shader->tex.tex, 0);
	glUniform1f(shader->tex.alpha, geometry->alpha);
	if (plan->clamp) {
		set_sample_bounds(&shader->tex, fx_options);
	}
	fx_pass_set_box_uniforms(&shader->tex.corners, &geometry->corner_box, &fx_options->corners);
	fx_pass_set_border_uniforms(pass, &shader->border, border);
	set_texture_matrices(pass, &shader->tex, geometry, fx_options->base.transform);
}

/* The shadow's atlas on the second texture unit. It holds the shadow's box
 * texel for pixel: positions in the texture's box map onto it. */
static void frame_bind_atlas(struct frame_shader *shader, const struct wlr_box *dst,
		const struct frame_shadow *shadow) {
	const struct wlr_box *bounds = &shadow->atlas.bounds;
	float atlas_proj[9];
	wlr_matrix_identity(atlas_proj);
	wlr_matrix_translate(atlas_proj, (float)(dst->x - bounds->x) / (float)bounds->width,
			(float)(dst->y - bounds->y) / (float)bounds->height);
	wlr_matrix_scale(atlas_proj, (float)dst->width / (float)bounds->width,
			(float)dst->height / (float)bounds->height);
	glUniformMatrix3fv(shader->atlas_proj, 1, GL_FALSE, atlas_proj);
	glActiveTexture(GL_TEXTURE1);
	glBindTexture(GL_TEXTURE_2D, shadow->atlas.tex);
	glUniform1i(shader->atlas, 1);
	glActiveTexture(GL_TEXTURE0);
}

static void frame_unbind_atlas(void) {
	glActiveTexture(GL_TEXTURE1);
	glBindTexture(GL_TEXTURE_2D, 0);
	glActiveTexture(GL_TEXTURE0);
}

/* The frame program over the pieces, the shadow's first when there is one. */
static void frame_draw_pieces(struct fx_render_pass *pass, struct frame_shader *shader,
		const struct texture_plan *plan, const struct texture_geometry *geometry,
		const struct fx_render_border_options *border, const struct frame_shadow *shadow,
		const pixman_region32_t pieces[FRAME_PIECE_COUNT]) {
	glUseProgram(shader->tex.program);
	bind_texture_filtered(plan->texture, geometry->filter);
	frame_set_uniforms(pass, shader, plan, geometry, border);
	if (shadow != NULL) {
		frame_bind_atlas(shader, &geometry->dst_box, shadow);
	}

	int first = shadow != NULL ? FRAME_SHADOW : FRAME_TEXTURE;
	render_parts(&geometry->dst_box, pieces + first, kFramePieceParts + first,
			FRAME_PIECE_COUNT - first, shader->tex.pos, shader->parts);

	if (shadow != NULL) {
		frame_unbind_atlas();
	}
	glBindTexture(plan->texture->target, 0);
}

/*
 * The texture's inside as the split draw draws it, then its corners and the
 * border in one draw, over the shadow when one is given: the shadow was to
 * be drawn before the texture, which holds where the inside does not reach
 * the shadow. False, with nothing drawn, where the parts are to be drawn one
 * by one; with a shadow nothing of the cache is touched then either.
 */
static bool add_framed(struct fx_render_pass *pass,
		const struct fx_render_texture_options *fx_options,
		const struct fx_render_border_options *border,
		const struct fx_render_box_shadow_options *lower,
		const struct fx_render_box_shadow_options *upper) {
	struct fx_renderer *renderer = pass_renderer(pass);
	bool shadowed = lower != NULL;
	struct texture_plan plan;
	texture_plan_of(&plan, pass, fx_options);
	if (!texture_plan_joins_border(pass, &plan) || !frame_draws_allowed(renderer, shadowed)) {
		return false;
	}
	struct frame_shader *shader = frame_program(renderer, &plan, shadowed);
	if (shader == NULL) {
		return false;
	}

	struct texture_geometry geometry;
	texture_geometry_of(fx_options, &geometry);
	pixman_region32_t plain, rounded;
	split_at_corners(fx_options, &plain, &rounded);
	struct frame_shadow shadow;
	if (shadowed &&
			!frame_shadow_init(&shadow, pass, fx_options, &geometry.dst_box, &plain,
					lower, upper)) {
		pixman_region32_fini(&plain);
		pixman_region32_fini(&rounded);
		return false;
	}
	const struct frame_shadow *under = shadowed ? &shadow : NULL;

	add_texture_part(pass, &plan, false, &plain);
	pixman_region32_fini(&plain);

	pixman_region32_t pieces[FRAME_PIECE_COUNT];
	frame_pieces_init(pieces, &plan, &geometry.dst_box, &rounded, border, under);
	pixman_region32_fini(&rounded);

	push_fx_debug(renderer);
	fx_pass_set_blend(true);
	frame_track(pass, pieces, &geometry.dst_box, border, under);
	frame_draw_pieces(pass, shader, &plan, &geometry, border, under, pieces);
	frame_pieces_fini(pieces);
	renderer->frame_draws++;
	renderer->shadowed_frame_draws += shadowed ? 1 : 0;
	pop_fx_debug(renderer);
	return true;
}

bool fx_render_pass_add_texture_with_border(struct fx_render_pass *pass,
		const struct fx_render_texture_options *fx_options,
		const struct fx_render_border_options *border) {
	return add_framed(pass, fx_options, border, NULL, NULL);
}

bool fx_render_pass_add_shadowed_texture_with_border(struct fx_render_pass *pass,
		const struct fx_render_box_shadow_options *lower,
		const struct fx_render_box_shadow_options *upper,
		const struct fx_render_texture_options *texture,
		const struct fx_render_border_options *border) {
	return add_framed(pass, texture, border, lower, upper);
}
