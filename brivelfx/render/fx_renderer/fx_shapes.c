/*
 * Rectangles, plain, gradient and rounded, borders and box shadows in a render pass, two shadows in
 * one draw where they agree.
 */

#include <stdlib.h>
#include <wlr/render/interface.h>
#include <wlr/util/log.h>

#include "fx_pass_internal.h"
#include "fx_shadow_cache.h"

/* Sets the pixels of region within box to the colour. The pass draws with
 * a projection that keeps buffer coordinates, so they are scissor boxes. */
static void clear_region(const struct wlr_box *box, const pixman_region32_t *region,
		struct wlr_render_color color) {
	pixman_region32_t clipped;
	// The temporary starts as the box itself, so any part of region lying outside the box is
	// dropped. An empty result leaves rects_len at 0 and no GL state is touched.
	pixman_region32_init_rect(&clipped, box->x, box->y, box->width, box->height);
	pixman_region32_intersect(&clipped, &clipped, region);
	int rects_len = 0;
	const pixman_box32_t *rects = pixman_region32_rectangles(&clipped, &rects_len);
	if (rects_len > 0) {
		glClearColor(color.r, color.g, color.b, color.a);
		// glClear ignores blending and the bound program but obeys the scissor, which is what
		// confines it to one rectangle at a time. Whether the test was on is remembered so that it
		// can be switched off again only if it was off before.
		bool scissor = glIsEnabled(GL_SCISSOR_TEST);
		glEnable(GL_SCISSOR_TEST);
		for (int i = 0; i < rects_len; i++) {
			// Pixman boxes end at an exclusive corner while glScissor wants a size: x1 = 10 and x2
			// = 30 give a width of 20.
			glScissor(rects[i].x1, rects[i].y1, rects[i].x2 - rects[i].x1,
					rects[i].y2 - rects[i].y1);
			glClear(GL_COLOR_BUFFER_BIT);
		}
		if (!scissor) {
			glDisable(GL_SCISSOR_TEST);
		}
	}
	pixman_region32_fini(&clipped);
}

// Works out whether the rect can be a plain clear and otherwise runs a quad program, with or
// without a rounded cut-out. Both ways build the same region from clip and cut-out, so they reach
// the same pixels.
void fx_render_pass_add_rect(struct fx_render_pass *pass,
		const struct fx_render_rect_options *fx_options) {
	const struct wlr_render_rect_options *options = &fx_options->base;
	struct fx_renderer *renderer = pass_renderer(pass);
	struct wlr_render_color color = fx_pass_working_color(pass, &options->color);

	struct wlr_box box;
	// An empty box in the options stands for the whole buffer, so box, not options->box, has to be
	// used from here on.
	wlr_render_rect_options_get_box(options, pass->buffer->buffer, &box);

	// Counts only a cut-out with a rounded corner and a non-empty box. A square one leaves this
	// false and takes effect through the region alone, with no need for the clip program.
	bool cutout = !fx_corner_fradii_is_empty(&fx_options->clipped_corners) &&
			!wlr_box_empty(&fx_options->clipped_box);
	// The test is on the converted colour and exact: an alpha of 0.999 still blends. A rounded
	// cut-out rules it out too, so blending then follows the blend mode asked for.
	bool opaque = !cutout && color.a == 1.0f;

	/* A rect that replaces what lies under it is a clear of its region: no
	 * program to run for each pixel (nor, with software GL, to compile). A
	 * rounded cut-out keeps what lies under its corners and a stencilled draw
	 * keeps what the stencil masks, so those take the program. */
	if ((options->blend_mode == WLR_RENDER_BLEND_MODE_NONE || opaque) && !cutout &&
			!glIsEnabled(GL_STENCIL_TEST)) {
		push_fx_debug(renderer);
		pixman_region32_t region;
		fx_pass_init_region(&region, &box, options->clip, &fx_options->clipped_box,
				&fx_options->clipped_corners);
		fx_pass_track(pass, &box, &region);
		clear_region(&box, &region, color);
		pixman_region32_fini(&region);
		pop_fx_debug(renderer);
		return;
	}

	// Asked for before the region is initialised, so the early return has nothing to release.
	struct quad_shader *shader = fx_renderer_program(renderer,
			cutout ? FX_PROGRAM_QUAD_CLIP : FX_PROGRAM_QUAD);
	if (shader == NULL) {
		return;
	}

	push_fx_debug(renderer);
	pixman_region32_t region;
	fx_pass_init_region(&region, &box, options->clip, &fx_options->clipped_box,
			&fx_options->clipped_corners);
	fx_pass_track(pass, &box, &region);

	// An opaque rect has no rounded cut-out, so it gets this far only while the stencil test is
	// on; otherwise it was cleared above.
	if (opaque) {
		fx_pass_set_blend(false);
	} else {
		// A blend mode of NONE arrives here with a rounded cut-out or a stencil, and turns
		// blending off for this draw.
		fx_pass_set_blend(options->blend_mode == WLR_RENDER_BLEND_MODE_PREMULTIPLIED);
	}

	glUseProgram(shader->program);
	float proj[9];
	fx_pass_box_projection(pass, &box, proj);
	glUniformMatrix3fv(shader->proj, 1, GL_FALSE, proj);
	glUniform4f(shader->color, color.r, color.g, color.b, color.a);
	// Both programs are reached through the same struct, but the clip uniforms are filled in only
	// for the one that cuts corners.
	if (cutout) {
		fx_pass_set_box_uniforms(&shader->clip, &fx_options->clipped_box,
				&fx_options->clipped_corners);
	}

	fx_pass_render_region(&box, &region, shader->pos);
	pixman_region32_fini(&region);
	// Blending is left on after every draw that may have turned it off, so that the next draw does
	// not inherit this rect's mode.
	fx_pass_set_blend(true);
	pop_fx_debug(renderer);
}

/* Colours of a gradient in the pass's working space; null when not needed
 * (the given colours serve) or when out of memory (*failed set). */
static float *gradient_colors(struct fx_render_pass *pass, const struct fx_gradient *gradient,
		bool *failed) {
	*failed = false;
	// Null without *failed means the caller passes gradient->colors on as they are, so callers
	// must look at failed before they read null that way.
	if (!pass->linear) {
		return NULL;
	}
	// Four floats a colour, so 3 colours take 12 floats. The callers have already turned away a
	// count of zero or less, and they free the array.
	float *colors = calloc((size_t)gradient->count, 4 * sizeof(float));
	if (colors == NULL) {
		*failed = true;
		return NULL;
	}
	for (int i = 0; i < gradient->count; i++) {
		// Colours are packed as r, g, b, a: colour 2 sits in floats 8 to 11.
		const float *c = &gradient->colors[4 * i];
		struct wlr_render_color in = {c[0], c[1], c[2], c[3]};
		struct wlr_render_color out = fx_pass_working_color(pass, &in);
		colors[4 * i + 0] = out.r;
		colors[4 * i + 1] = out.g;
		colors[4 * i + 2] = out.b;
		colors[4 * i + 3] = out.a;
	}
	return colors;
}

static void set_gradient_uniforms(const struct gradient_uniforms *uniforms,
		const struct fx_gradient *gradient, const float *colors) {
	// The count is in vec4s, not floats. glUniform calls act on the program in use, so the caller
	// must have called glUseProgram first, and count must fit the array the program was linked
	// with.
	glUniform4fv(uniforms->colors, gradient->count, colors);
	glUniform1i(uniforms->count, gradient->count);
	glUniform2f(uniforms->size, (float)gradient->range.width, (float)gradient->range.height);
	glUniform1f(uniforms->degree, gradient->degree);
	glUniform1i(uniforms->linear, gradient->linear != 0);
	glUniform1i(uniforms->blend, gradient->blend != 0);
	glUniform2f(uniforms->grad_box, (float)gradient->range.x, (float)gradient->range.y);
	glUniform2f(uniforms->origin, gradient->origin[0], gradient->origin[1]);
}

// Draws a gradient over the box within the clip. The program has a fixed room for colours, so it
// is linked on first use and again whenever a gradient needs more.
void fx_render_pass_add_rect_grad(struct fx_render_pass *pass,
		const struct fx_render_rect_grad_options *fx_options) {
	const struct wlr_render_rect_options *options = &fx_options->base;
	const struct fx_gradient *gradient = &fx_options->gradient;
	struct fx_renderer *renderer = pass_renderer(pass);
	struct quad_grad_shader *shader = &renderer->shaders.quad_grad;

	if (gradient->count <= 0 || gradient->colors == NULL) {
		return;
	}
	// A count equal to max_len relinks as well, which is why the new length is count + 1: with a
	// max_len of 8, 7 colours keep the program and 8 colours link one for 9. A shorter gradient
	// goes on using the larger program.
	if (shader->program == 0 || gradient->count >= shader->max_len) {
		if (shader->program != 0) {
			glDeleteProgram(shader->program);
		}
		int len = gradient->count + 1;
		if (!link_quad_grad_program(shader, len)) {
			wlr_log(WLR_ERROR,
					"Could not link quad shader after updating max_len to %d. "
					"Aborting renderer",
					len);
			return;
		}
	}

	struct wlr_box box;
	wlr_render_rect_options_get_box(options, pass->buffer->buffer, &box);

	bool failed;
	// Converted before the draw is tracked, so running out of memory gives up with nothing
	// recorded or drawn.
	float *converted = gradient_colors(pass, gradient, &failed);
	if (failed) {
		return;
	}
	fx_pass_track(pass, &box, options->clip);

	push_fx_debug(renderer);
	fx_pass_set_blend(options->blend_mode == WLR_RENDER_BLEND_MODE_PREMULTIPLIED);

	glUseProgram(shader->program);
	float proj[9];
	fx_pass_box_projection(pass, &box, proj);
	glUniformMatrix3fv(shader->proj, 1, GL_FALSE, proj);
	set_gradient_uniforms(&shader->grad, gradient,
			converted != NULL ? converted : gradient->colors);

	fx_pass_render_region(&box, options->clip, shader->pos);
	// Null when the given colours served, which free accepts. The gradient's own array stays the
	// caller's.
	free(converted);
	fx_pass_set_blend(true);
	pop_fx_debug(renderer);
}


// Rounds the box's corners in the shader and blends whatever the options' blend mode says, since
// that field is not read here.
void fx_render_pass_add_rounded_rect(struct fx_render_pass *pass,
		const struct fx_render_rounded_rect_options *fx_options) {
	const struct wlr_render_rect_options *options = &fx_options->base;
	struct fx_renderer *renderer = pass_renderer(pass);
	struct wlr_render_color color = fx_pass_working_color(pass, &options->color);

	struct quad_round_shader *shader = fx_renderer_program(renderer, FX_PROGRAM_QUAD_ROUND);
	if (shader == NULL) {
		return;
	}

	struct wlr_box box;
	wlr_render_rect_options_get_box(options, pass->buffer->buffer, &box);

	pixman_region32_t region;
	fx_pass_init_region(&region, &box, options->clip, &fx_options->clipped_box,
			&fx_options->clipped_corners);
	fx_pass_track(pass, &box, &region);

	push_fx_debug(renderer);
	fx_pass_set_blend(true);

	glUseProgram(shader->program);
	float proj[9];
	fx_pass_box_projection(pass, &box, proj);
	glUniformMatrix3fv(shader->proj, 1, GL_FALSE, proj);
	glUniform4f(shader->color, color.r, color.g, color.b, color.a);
	// Two sets of corners go in: those of the box itself, and those of the cut-out. The cut-out's
	// are sent even when it is empty, because uniforms keep their values from one draw to the next
	// and an earlier hole would otherwise remain.
	fx_pass_set_box_uniforms(&shader->corners, &box, &fx_options->corners);
	fx_pass_set_box_uniforms(&shader->clip, &fx_options->clipped_box,
			&fx_options->clipped_corners);

	fx_pass_render_region(&box, &region, shader->pos);
	pixman_region32_fini(&region);
	pop_fx_debug(renderer);
}

void fx_render_pass_add_rounded_rect_grad(struct fx_render_pass *pass,
		const struct fx_render_rounded_rect_grad_options *fx_options) {
	const struct wlr_render_rect_options *options = &fx_options->base;
	const struct fx_gradient *gradient = &fx_options->gradient;
	struct fx_renderer *renderer = pass_renderer(pass);
	struct quad_grad_round_shader *shader = &renderer->shaders.quad_grad_round;

	if (gradient->count <= 0 || gradient->colors == NULL) {
		return;
	}
	// Same growth rule as for the plain gradient, but with a max_len of its own: relinking one
	// program does not enlarge the other.
	if (shader->program == 0 || gradient->count >= shader->max_len) {
		if (shader->program != 0) {
			glDeleteProgram(shader->program);
		}
		int len = gradient->count + 1;
		if (!link_quad_grad_round_program(shader, len)) {
			wlr_log(WLR_ERROR,
					"Could not link quad shader after updating max_len to %d. "
					"Aborting renderer",
					len);
			return;
		}
	}

	struct wlr_box box;
	wlr_render_rect_options_get_box(options, pass->buffer->buffer, &box);

	bool failed;
	float *converted = gradient_colors(pass, gradient, &failed);
	if (failed) {
		return;
	}
	fx_pass_track(pass, &box, options->clip);

	push_fx_debug(renderer);
	fx_pass_set_blend(true);

	glUseProgram(shader->program);
	float proj[9];
	fx_pass_box_projection(pass, &box, proj);
	glUniformMatrix3fv(shader->proj, 1, GL_FALSE, proj);
	/* The colour's alpha is the gradient's opacity. */
	glUniform4f(shader->color, options->color.r, options->color.g, options->color.b,
			options->color.a);
	fx_pass_set_box_uniforms(&shader->corners, &box, &fx_options->corners);
	// The colours are the converted ones on a linear pass and the given ones elsewhere.
	set_gradient_uniforms(&shader->grad, gradient,
			converted != NULL ? converted : gradient->colors);
	// The gradient's size is sent a second time, to a uniform outside the shared gradient set.
	glUniform2f(shader->grad_size, (float)gradient->range.width, (float)gradient->range.height);

	fx_pass_render_region(&box, options->clip, shader->pos);
	free(converted);
	pop_fx_debug(renderer);
}

// Initialises region, so the caller must pass one that holds nothing and finish it afterwards.
void fx_pass_border_region(pixman_region32_t *region,
		const struct fx_render_border_options *options) {
	fx_pass_init_region(region, &options->box, options->clip, &options->inner_box,
			&options->inner_corners);
	// Holds the region to the border's own box. The casts to unsigned need a width and height that
	// are not negative.
	pixman_region32_intersect_rect(region, region, options->box.x, options->box.y,
			(unsigned)options->box.width, (unsigned)options->box.height);
}

// Fills in the border uniforms of whichever program is in use; the caller must have made current
// the one these locations belong to. The projection is not set here.
void fx_pass_set_border_uniforms(struct fx_render_pass *pass,
		const struct border_uniforms *uniforms,
		const struct fx_render_border_options *options) {
	// Both colours go through the pass's conversion, so callers hand over the options' colours
	// unconverted.
	struct wlr_render_color color = fx_pass_working_color(pass, &options->color);
	struct wlr_render_color inner_color = fx_pass_working_color(pass, &options->inner_color);
	glUniform4f(uniforms->color, color.r, color.g, color.b, color.a);
	glUniform4f(uniforms->inner_color, inner_color.r, inner_color.g, inner_color.b,
			inner_color.a);
	glUniform2f(uniforms->clip_size, (float)options->inner_box.width,
			(float)options->inner_box.height);
	glUniform2f(uniforms->clip_position, (float)options->inner_box.x,
			(float)options->inner_box.y);
	// Three separate sets of radii are sent: the inner edge, the seam between the two bands and
	// the outer edge.
	uniform_corner_radii_set(uniforms->inner_radius, &options->inner_corners);
	uniform_corner_radii_set(uniforms->seam_radius, &options->seam_corners);
	uniform_corner_radii_set(uniforms->outer_radius, &options->outer_corners);
	glUniform1f(uniforms->inner_width, options->inner_width);
	glUniform1f(uniforms->outer_width, options->outer_width);
}

void fx_render_pass_add_border(struct fx_render_pass *pass,
		const struct fx_render_border_options *options) {
	struct fx_renderer *renderer = pass_renderer(pass);
	const struct wlr_box *box = &options->box;
	struct border_shader *shader = fx_renderer_program(renderer, FX_PROGRAM_BORDER);
	if (shader == NULL) {
		return;
	}

	pixman_region32_t region;
	fx_pass_border_region(&region, options);
	fx_pass_track(pass, box, &region);

	push_fx_debug(renderer);
	fx_pass_set_blend(true);

	glUseProgram(shader->program);
	float proj[9];
	fx_pass_box_projection(pass, box, proj);
	glUniformMatrix3fv(shader->proj, 1, GL_FALSE, proj);
	fx_pass_set_border_uniforms(pass, &shader->border, options);

	fx_pass_render_region(box, &region, shader->pos);
	pixman_region32_fini(&region);
	pop_fx_debug(renderer);
}

// Tries the shadow cache first and runs the shader itself only when the cache declines, as it does
// the first time a shadow is seen. Each way out finishes the region.
void fx_render_pass_add_box_shadow(struct fx_render_pass *pass,
		const struct fx_render_box_shadow_options *options) {
	struct fx_renderer *renderer = pass_renderer(pass);
	const struct wlr_box *box = &options->box;

	pixman_region32_t region;
	fx_pass_init_region(&region, box, options->clip, &options->clipped_box,
			&options->clipped_corners);
	// A shadow with nothing to show leaves before it is tracked and before the cache sees it, so
	// it takes up no cache entry.
	if (!pixman_region32_not_empty(&region)) {
		pixman_region32_fini(&region);
		return;
	}
	fx_pass_track(pass, box, &region);

	push_fx_debug(renderer);
	// With a stable shadow the first pass gets false and draws below, the second builds the atlas
	// and copies it, and later ones only copy while the atlas is kept.
	if (fx_shadow_cache_draw(pass, options, &region)) {
		pixman_region32_fini(&region);
		pop_fx_debug(renderer);
		return;
	}
	struct box_shadow_shader *shader = fx_renderer_program(renderer, FX_PROGRAM_BOX_SHADOW);
	if (shader == NULL) {
		pixman_region32_fini(&region);
		pop_fx_debug(renderer);
		return;
	}
	glEnable(GL_BLEND);
	// The shader's colour is not premultiplied, so alpha is applied by the blend: 0.2 at alpha 0.5
	// over 0.8 gives 0.1 + 0.4 = 0.5. The cache copies a single shadow with this same function;
	// the two must change together.
	glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

	// The cache turns linear passes away and keys on the colour as given, so their conversion is
	// needed only on this direct way.
	struct wlr_render_color color = fx_pass_working_color(pass, &options->color);
	glUseProgram(shader->program);
	float proj[9];
	fx_pass_box_projection(pass, box, proj);
	glUniformMatrix3fv(shader->proj, 1, GL_FALSE, proj);
	glUniform4f(shader->color, color.r, color.g, color.b, color.a);
	glUniform1f(shader->blur_sigma, options->blur_sigma);
	glUniform2f(shader->size, (float)box->width, (float)box->height);
	glUniform2f(shader->position, (float)box->x, (float)box->y);
	glUniform1f(shader->corner_radius, (float)options->corner_radius);
	fx_pass_set_box_uniforms(&shader->clip, &options->clipped_box, &options->clipped_corners);

	fx_pass_render_region(box, &region, shader->pos);
	// Back to premultiplied blending, which the other draws count on.
	glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
	pixman_region32_fini(&region);
	pop_fx_debug(renderer);
}

/* Whether two clips cut box alike; a null clip cuts nothing. */
static bool clips_agree_within(const struct wlr_box *box, const pixman_region32_t *a,
		const pixman_region32_t *b) {
	// Also settles the case of two null clips without building a region.
	if (a == b) {
		return true;
	}
	pixman_region32_t in_a, in_b;
	// Each side starts as the whole box, so a null clip needs no further step. For a 10 by 10 box
	// at the origin, no clip and a clip of 50 by 50 from the origin agree, as both leave the box
	// whole.
	pixman_region32_init_rect(&in_a, box->x, box->y, box->width, box->height);
	pixman_region32_init_rect(&in_b, box->x, box->y, box->width, box->height);
	if (a != NULL) {
		pixman_region32_intersect(&in_a, &in_a, a);
	}
	if (b != NULL) {
		pixman_region32_intersect(&in_b, &in_b, b);
	}
	bool equal = pixman_region32_equal(&in_a, &in_b);
	pixman_region32_fini(&in_a);
	pixman_region32_fini(&in_b);
	return equal;
}

/* Where the shadow's draw may touch: its box within its clip, less its cut-out. */
static void shadow_region(const struct fx_render_box_shadow_options *options,
		pixman_region32_t *region) {
	fx_pass_init_region(region, &options->box, options->clip, &options->clipped_box,
			&options->clipped_corners);
	// Bounds each shadow by its own box before the two are joined, so neither adds pixels it could
	// not draw on.
	pixman_region32_intersect_rect(region, region, options->box.x, options->box.y,
			options->box.width, options->box.height);
}

bool fx_render_pass_pairs_box_shadows(struct fx_render_pass *pass) {
	return fx_shadow_cache_usable(pass);
}

// Region is initialised only when this returns true; after false the caller must not finish it.
bool fx_pass_shadow_pair_region(struct fx_render_pass *pass,
		const struct fx_render_box_shadow_options *lower,
		const struct fx_render_box_shadow_options *upper, pixman_region32_t *region) {
	// Drawn as one, each shadow covers the other's clip: that holds only
	// where both are clipped alike. Outside its own box a shadow adds nothing.
	struct wlr_box overlap;
	// Clips are compared only where the boxes overlap: with x from 0 to 100 and from 50 to 150,
	// what they do between 50 and 100 decides. Boxes that do not meet may pair whatever their
	// clips, and overlap is then not read.
	if (!fx_render_pass_pairs_box_shadows(pass) ||
			(wlr_box_intersection(&overlap, &lower->box, &upper->box) &&
					!clips_agree_within(&overlap, lower->clip, upper->clip))) {
		return false;
	}
	pixman_region32_t other;
	shadow_region(lower, region);
	shadow_region(upper, &other);
	pixman_region32_union(region, region, &other);
	pixman_region32_fini(&other);
	return true;
}

// False asks the caller to draw the two shadows one by one, lower first. True means there is
// nothing left to draw.
bool fx_render_pass_add_box_shadow_pair(struct fx_render_pass *pass,
		const struct fx_render_box_shadow_options *lower,
		const struct fx_render_box_shadow_options *upper) {
	pixman_region32_t region;
	if (!fx_pass_shadow_pair_region(pass, lower, upper, &region)) {
		return false;
	}
	// An empty region counts as drawn: returning false would send the caller off to draw shadows
	// that have no pixels.
	bool drawn = true;
	if (pixman_region32_not_empty(&region)) {
		struct fx_renderer *renderer = pass_renderer(pass);
		push_fx_debug(renderer);
		// Returns false until the same pair, with the same offset between its boxes, comes back,
		// since the atlas is built only on the second sighting.
		drawn = fx_shadow_cache_draw_pair(pass, lower, upper, &region);
		pop_fx_debug(renderer);
	}
	pixman_region32_fini(&region);
	return drawn;
}
