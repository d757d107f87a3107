/*
 * The capture levels of a pass: offscreen targets that animations, effects and workspaces draw into
 * and end.
 */

#include <math.h>
#include <string.h>
#include <wlr/render/interface.h>
#include <wlr/types/wlr_buffer.h>
#include <wlr/util/log.h>

#include "fx_pass_internal.h"
#include "render/fx_renderer/fx_effect_pass.h"
#include "render/fx_renderer/fx_framebuffer.h"
#include "render/fx_renderer/fx_texture.h"
#include "util/matrix.h"

/* Redirects drawing to another framebuffer without touching the level stack: top stays as it is,
   and the old buffer, projection and tracking flag go into storage the caller owns. Pair it with
   fx_pass_restore_target on the same struct before the next pop, which would overwrite the same
   fields. */
void fx_pass_switch_target(struct fx_render_pass *pass, struct fx_framebuffer *buffer,
		bool tracking_off, struct fx_pass_target *saved) {
	saved->buffer = pass->buffer;
	memcpy(saved->projection, pass->projection, sizeof(saved->projection));
	saved->tracking_off = pass->region_tracking_off;
	pass->buffer = buffer;
	pass->region_tracking_off = tracking_off;
	matrix_projection(pass->projection, buffer->buffer->width, buffer->buffer->height,
			WL_OUTPUT_TRANSFORM_FLIPPED_180);
	fx_pass_rebind_target(pass);
}

/* Copies the saved projection back instead of computing it from the buffer size as bind_current
   does, so a projection the pass held for other reasons returns unchanged. */
void fx_pass_restore_target(struct fx_render_pass *pass, const struct fx_pass_target *saved) {
	pass->buffer = saved->buffer;
	memcpy(pass->projection, saved->projection, sizeof(pass->projection));
	pass->region_tracking_off = saved->tracking_off;
	fx_pass_rebind_target(pass);
}

/* Rebuilds the projection from the size of pass->buffer, which must be set first. Because push and
   pop both go through here, the stack stores only buffers and no matrices. */
static void bind_current(struct fx_render_pass *pass) {
	matrix_projection(pass->projection, pass->buffer->buffer->width,
			pass->buffer->buffer->height, WL_OUTPUT_TRANSFORM_FLIPPED_180);
	fx_pass_rebind_target(pass);
}

/* A NULL box opens a level the size of the current target; a box opens a capture of the box's
   size, taken from the second buffer group. A false return leaves top unchanged and sets
   effect_failed, so the caller must not pop for it. */
static bool push_level(struct fx_render_pass *pass, const struct wlr_box *capture_box) {
	struct fx_renderer *renderer = pass_renderer(pass);
	bool capture = capture_box != NULL;
	/* A capture inside a capture is refused, while plain levels may still nest in one. The
	   offscreen_buffers test has to come before the allocator test that reads through it. */
	if (pass->offscreen_buffers == NULL || pass->top >= FX_EFFECT_LEVELS ||
			renderer->fail_animation_capture || (capture && pass->capture_depth > 0) ||
			pass->offscreen_buffers->allocator == NULL) {
		pass->effect_failed = true;
		return false;
	}

	struct fx_effect_group *group =
			capture ? &pass->offscreen_buffers->groups[1] : fx_pass_current_group(pass);
	/* The slot is chosen by depth, so nested levels of a group never share a buffer, and a later
	   level at the same depth can reuse the one already there. */
	struct fx_framebuffer **slot = &group->levels[pass->top];
	int width = capture ? capture_box->width : pass->buffer->buffer->width;
	int height = capture ? capture_box->height : pass->buffer->buffer->height;
	if (width <= 0 || height <= 0) {
		pass->effect_failed = true;
		return false;
	}
	bool failed = false;
	fx_framebuffer_get_or_create_custom(renderer, pass->offscreen_buffers->allocator, width,
			height, fx_pass_effect_format(pass, true), slot, &failed);
	if (failed || *slot == NULL) {
		fx_pass_rebind_target(pass);
		pass->effect_failed = true;
		return false;
	}

	struct wlr_texture *texture = fx_texture_from_framebuffer(renderer, *slot, (*slot)->buffer);
	/* The effect programs read their input through sampler2D, which only works with GL_TEXTURE_2D.
	   A texture with another target is given up here, before any stack field has changed. */
	if (texture == NULL || fx_get_texture(texture)->target != GL_TEXTURE_2D) {
		if (texture != NULL) {
			wlr_texture_destroy(texture);
		}
		fx_pass_rebind_target(pass);
		pass->effect_failed = true;
		wlr_log(WLR_ERROR, "Cannot sample animation target; using normal presentation");
		return false;
	}

	uint32_t level = pass->top;
	pass->saved_buffers[level] = pass->buffer;
	pass->level_textures[level] = texture;
	pass->saved_tracking[level] = pass->region_tracking_off;
	/* The box origin is needed later by fx_pass_animation_backdrop to line the levels up. A
	   full-size level starts at 0,0 and so adds no shift. */
	pass->level_boxes[level] = capture ? *capture_box : (struct wlr_box){0, 0, width, height};
	pass->top++;
	if (capture) {
		/* Holds top as it is after the push, with 0 meaning no capture. A capture opened at top 1
		   stores 2: popping an inner level from 3 to 2 keeps it, and popping from 2 to 1 clears
		   it. */
		pass->capture_depth = (int32_t)pass->top;
		pass->keep_capture_buffers = true;
	}

	pass->buffer = *slot;
	pass->region_tracking_off = true;
	bind_current(pass);
	/* glClear obeys the scissor, so with it left on a reused buffer would keep old pixels outside
	   the scissor box. */
	glDisable(GL_SCISSOR_TEST);
	glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
	glClear(GL_COLOR_BUFFER_BIT);
	return true;
}

/* Makes the target below current again and hands over the level's texture, which the caller must
   destroy. The framebuffer itself stays in its group slot. Returns NULL when no level is open. */
struct wlr_texture *fx_pass_pop_level(struct fx_render_pass *pass) {
	if (pass->top == 0) {
		return NULL;
	}
	pass->top--;
	if ((int32_t)pass->top < pass->capture_depth) {
		pass->capture_depth = 0;
	}
	uint32_t level = pass->top;
	pass->buffer = pass->saved_buffers[level];
	pass->region_tracking_off = pass->saved_tracking[level];
	pass->saved_buffers[level] = NULL;
	struct wlr_texture *texture = pass->level_textures[level];
	pass->level_textures[level] = NULL;
	bind_current(pass);
	return texture;
}

bool fx_render_pass_begin_capture(struct fx_render_pass *pass, const struct wlr_box *box) {
	return push_level(pass, box);
}

bool fx_render_pass_begin_animation(struct fx_render_pass *pass) {
	return push_level(pass, NULL);
}

/* Draws the captured level into the target below it and releases its texture. The level was
   cleared to transparent, so with premultiplied blending the parts nothing was drawn on leave that
   target as it was. */
void fx_render_pass_end_capture(struct fx_render_pass *pass, const struct wlr_box *box,
		const pixman_region32_t *clip) {
	struct wlr_texture *texture = fx_pass_pop_level(pass);
	if (texture == NULL) {
		return;
	}
	struct wlr_render_texture_options base = {
		.texture = texture,
		.src_box = {0, 0, texture->width, texture->height},
		.dst_box = *box,
		.clip = clip,
		.filter_mode = WLR_SCALE_FILTER_NEAREST,
		.blend_mode = WLR_RENDER_BLEND_MODE_PREMULTIPLIED,
		.transfer_function = pass->linear ? WLR_COLOR_TRANSFER_FUNCTION_EXT_LINEAR : 0,
	};
	struct fx_render_texture_options options = fx_render_texture_options_default(&base);
	fx_render_pass_add_texture(pass, &options);
	wlr_texture_destroy(texture);
}

/* Only one isolation can be open at a time. isolation_level keeps top after the push, so it is at
   least 1 while open and 0 otherwise. */
bool fx_render_pass_begin_isolation(struct fx_render_pass *pass) {
	if (pass->isolation_level > 0) {
		pass->effect_failed = true;
		return false;
	}
	if (!push_level(pass, NULL)) {
		return false;
	}
	pass->isolation_level = pass->top;
	return true;
}

/* Throws the isolated pixels away without drawing them. The isolation's level must be the topmost
   one, because the pop takes whatever is on top. */
void fx_render_pass_cancel_isolation(struct fx_render_pass *pass) {
	struct wlr_texture *texture = fx_pass_pop_level(pass);
	if (texture != NULL) {
		wlr_texture_destroy(texture);
	}
	pass->isolation_open = false;
	pass->isolation_level = 0;
}

static void grow_box(struct wlr_box *box, int by) {
	box->x -= by;
	box->y -= by;
	box->width += 2 * by;
	box->height += 2 * by;
}

/* Pops the level the effect was captured in and runs the shader on it into the target below. The
   options are copied first because the expansion changes both boxes. */
void fx_render_pass_end_effect(struct fx_render_pass *pass,
		const struct fx_render_effect_options *options) {
	struct fx_render_effect_options effect = *options;
	if (effect.expand > 0) {
		int dst_sum = effect.dst_box.width + effect.dst_box.height;
		int node_sum = effect.node_box.width + effect.node_box.height;
		/* expand is in node units and is scaled for the destination. With expand 10, a 200x100
		   node and a 400x200 destination, the ratio is 600/300 = 2, so the destination grows by 20
		   on each side and the node by 10. It is taken before either box grows; empty boxes give
		   1. */
		float ratio = dst_sum > 0 && node_sum > 0 ? (float)dst_sum / (float)node_sum : 1.0f;
		grow_box(&effect.dst_box, (int)ceilf((float)effect.expand * ratio));
		grow_box(&effect.node_box, effect.expand);
	}
	struct wlr_texture *input = fx_pass_pop_level(pass);
	if (input == NULL) {
		pass->effect_failed = true;
		return;
	}
	/* After the pop, equal values mean the isolation is now the topmost level. It is dropped
	   before compositing so that the result lands in the target beneath it. */
	if (pass->isolation_open && pass->isolation_level == pass->top) {
		fx_render_pass_cancel_isolation(pass);
	}
	fx_pass_effect_composite(pass, &effect, input, &effect.dst_box);
	wlr_texture_destroy(input);
}

void fx_render_pass_end_animation(struct fx_render_pass *pass, struct fx_effect_shader *shader,
		const struct fx_animation_parameters *parameters, const struct wlr_box *dst_box,
		const struct wlr_box *node_box, int transform, const pixman_region32_t *clip,
		int expand) {
	struct fx_render_effect_options effect = {
		.shader = shader,
		.parameters = parameters,
		.dst_box = *dst_box,
		.node_box = *node_box,
		.transform = transform,
		.expand = expand,
		.damage = clip,
		.clip = clip,
	};
	fx_render_pass_end_effect(pass, &effect);
}

/* Levels come off in reverse, so the outgoing workspace must have been begun before the incoming
   one. The outgoing texture is the shader's main input; the incoming one is reachable through the
   pass only during the composite. */
void fx_render_pass_end_workspace(struct fx_render_pass *pass,
		const struct fx_render_effect_options *effect) {
	struct wlr_texture *incoming = fx_pass_pop_level(pass);
	struct wlr_texture *outgoing = fx_pass_pop_level(pass);
	if (incoming == NULL || outgoing == NULL) {
		pass->effect_failed = true;
	} else {
		pass->incoming_texture = incoming;
		fx_pass_effect_composite(pass, effect, outgoing, &effect->dst_box);
		pass->incoming_texture = NULL;
	}
	/* When just one of the two pops succeeded, that texture still has to be released. */
	if (incoming != NULL) {
		wlr_texture_destroy(incoming);
	}
	if (outgoing != NULL) {
		wlr_texture_destroy(outgoing);
	}
}

/* Flattens the open levels into one buffer of the current target's size, showing what lies behind
   that target's area. If the buffer cannot be had, the current target itself is returned. The
   caller does not own the result. */
struct fx_framebuffer *fx_pass_animation_backdrop(struct fx_render_pass *pass) {
	struct fx_renderer *renderer = pass_renderer(pass);
	struct fx_effect_group *group = fx_pass_current_group(pass);
	struct fx_framebuffer *target = pass->buffer;
	bool failed = pass->offscreen_buffers->allocator == NULL;
	fx_framebuffer_get_or_create_custom(renderer, pass->offscreen_buffers->allocator,
			target->buffer->width, target->buffer->height,
			fx_pass_effect_format(pass, true), &group->backdrop, &failed);
	if (failed || group->backdrop == NULL) {
		fx_pass_rebind_target(pass);
		return target;
	}

	struct fx_pass_target saved;
	fx_pass_switch_target(pass, group->backdrop, true, &saved);
	glDisable(GL_SCISSOR_TEST);
	glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
	glClear(GL_COLOR_BUFFER_BIT);

	/* Slot i of saved_buffers holds the target that was current when level i was pushed: 0 is the
	   pass's base target and isolation_level is the isolated buffer itself. Starting there leaves
	   out what lies under an isolation. Drawing upwards puts inner levels over outer ones. */
	uint32_t first = pass->isolation_level;
	for (uint32_t i = first; i <= pass->top; i++) {
		struct fx_framebuffer *level = i == pass->top ? target : pass->saved_buffers[i];
		if (level == NULL) {
			continue;
		}
		struct wlr_texture *texture =
				fx_texture_from_framebuffer(renderer, level, level->buffer);
		if (texture == NULL) {
			pass->effect_failed = true;
			continue;
		}
		int dx = 0, dy = 0;
		/* Adds up the origins of the levels opened above this one. With a single capture at 100,50
		   the base target is drawn at -100,-50, so its pixel 100,50 lands at 0,0; the current
		   target gets no shift. */
		for (uint32_t j = i; j < pass->top; j++) {
			dx += pass->level_boxes[j].x;
			dy += pass->level_boxes[j].y;
		}
		struct wlr_render_texture_options base = {
			.texture = texture,
			.src_box = {0, 0, texture->width, texture->height},
			.dst_box = {-dx, -dy, texture->width, texture->height},
			.blend_mode = WLR_RENDER_BLEND_MODE_PREMULTIPLIED,
			.transfer_function = pass->linear ? WLR_COLOR_TRANSFER_FUNCTION_EXT_LINEAR :
							    WLR_COLOR_TRANSFER_FUNCTION_SRGB,
		};
		struct fx_render_texture_options options = fx_render_texture_options_default(&base);
		fx_render_pass_add_texture(pass, &options);
		wlr_texture_destroy(texture);
	}

	struct fx_framebuffer *backdrop = group->backdrop;
	fx_pass_restore_target(pass, &saved);
	return backdrop;
}
