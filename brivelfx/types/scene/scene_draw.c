/*
 * Drawing the render list: each entry by its kind, in damage, with the shadow pairs drawn together.
 */

#include <math.h>
#include <stdlib.h>
#include <wlr/render/color.h>
#include <wlr/render/pass.h>
#include <wlr/render/wlr_renderer.h>
#include <wlr/render/wlr_texture.h>
#include <wlr/types/wlr_output.h>
#include <wlr/util/log.h>
#include <wlr/util/transform.h>

#include "render/fx_renderer/fx_render_pass.h"
#include "types/scene/scene.h"
#include "types/scene/scene_draw_fx.h"
#include "types/scene/scene_effects.h"
#include "types/scene/scene_frame.h"
#include "types/scene/scene_fx_bridge.h"

// Walks the render list from its last entry to its first, so that later draws land on top, and
// tries to join neighbouring entries into one draw before falling back to single ones. Each entry
// is cut to the damaged part of its visible region, then drawn by kind through the effects
// renderer or the plain render pass. The joined draws return false when they have drawn nothing,
// and that is what makes the fallback correct. Buffers that were textured also report an output
// sample, subject to the state of the capture and reveal passes.
static const double SINGLE_PIXEL_FULL_SCALE = 4294967296.0; // 2^32

// An alpha of exactly 1 turns blending off, so the colour simply replaces what is there. Other
// alphas blend, and color must then be premultiplied.
static void draw_plain_rect(struct render_data *data, const struct wlr_box *box,
		const float color[4], const pixman_region32_t *clip) {
	wlr_render_pass_add_rect(data->render_pass,
			&(struct wlr_render_rect_options){
				.box = *box,
				.color = {.r = color[0],
					.g = color[1],
					.b = color[2],
					.a = color[3]},
				.clip = clip,
				.blend_mode = color[3] == 1.0f ?
						WLR_RENDER_BLEND_MODE_NONE :
						WLR_RENDER_BLEND_MODE_PREMULTIPLIED,
			});
}

static void emit_output_sample(struct wlr_scene_buffer *scene_buffer, struct render_data *data) {
	// Shadow passes and draws under an isolation key do not count as showing the buffer on the
	// output.
	if (data->shadow_pass || data->isolation_key != NULL) {
		return;
	}
	struct wlr_scene_output *scene_output = data->output;
	// Each output owns one bit of captured_outputs. The old value is read here, before the capture
	// render below may set it.
	uint64_t bit = 1ull << scene_output->index;
	bool captured = scene_buffer->captured_outputs & bit;
	// After a capture, a buffer whose bit is set has already been reported and is skipped. With
	// capture_exclusion on, one whose bit is clear was left out of the capture and is still
	// reported now.
	if (data->after_capture && !(data->capture_exclusion && !captured)) {
		return;
	}
	if (data->reveal_second_pass && data->reveal_same_owner) {
		return;
	}
	if (data->capture_render && data->capture_exclusion) {
		scene_buffer->captured_outputs |= bit;
	}
	struct wlr_scene_output_sample_event sample = {
		.output = scene_output,
		.direct_scanout = false,
		.release_timeline = scene_output->in_timeline,
		.release_point = scene_output->in_point,
	};
	wl_signal_emit_mutable(&scene_buffer->events.output_sample, &sample);
}

static void render_buffer(const struct render_list_entry *entry, struct render_data *data,
		const struct wlr_box *dst_box, const pixman_region32_t *region,
		const pixman_region32_t *translucent, bool fx) {
	struct wlr_scene_buffer *scene_buffer = wlr_scene_buffer_from_node(entry->node);
	struct wlr_scene_output *scene_output = data->output;
	struct wlr_scene *scene = scene_output->scene;

	if (scene_buffer_is_plain_single_pixel(scene_buffer)) {
		// The colour is premultiplied: opacity scales every channel.
		float opacity = scene_buffer->opacity;
		float color[4];
		for (int i = 0; i < 4; i++) {
			// A channel of 4294967295 divided by 2^32 rounds to exactly 1.0 as a float, so a full
			// alpha at opacity 1 still meets the unblended case in draw_plain_rect. A channel of
			// 2147483648 at opacity 0.5 gives 0.25.
			color[i] = (float)(scene_buffer->single_pixel_buffer_color[i] /
						   SINGLE_PIXEL_FULL_SCALE) *
					opacity;
		}
		if (fx) {
			scene_fx_draw_rect(data, entry, dst_box, color, region);
		} else {
			draw_plain_rect(data, dst_box, color, region);
		}
		return;
	}

	struct wlr_renderer *renderer = scene_output->output->renderer;
	struct wlr_texture *texture = scene_buffer_get_texture(scene_buffer, renderer);
	if (texture == NULL) {
		// The frame is not what the scene holds: fail it and draw the area again.
		if (fx) {
			fx_get_render_pass(data->render_pass)->effect_failed = true;
		}
		scene_output_damage(scene_output, region);
		return;
	}

	// Blending is dropped only if no damaged pixel is translucent, and only while the scene
	// calculates visibility; otherwise the texture is blended.
	bool opaque = scene->calculate_visibility && !pixman_region32_not_empty(translucent);
	if (fx) {
		scene_fx_draw_texture(data, entry, texture, dst_box, region, opaque);
	} else {
		struct wlr_color_primaries primaries;
		const struct wlr_color_primaries *primaries_ptr = NULL;
		// Zero means that no primaries were set, and the pass then gets NULL. The struct is
		// declared outside this block because the pass call reads it through the pointer.
		if (scene_buffer->primaries != 0) {
			wlr_color_primaries_from_named(&primaries, scene_buffer->primaries);
			primaries_ptr = &primaries;
		}
		wlr_render_pass_add_texture(data->render_pass,
				&(struct wlr_render_texture_options){
					.texture = texture,
					.src_box = scene_buffer->src_box,
					.dst_box = *dst_box,
					.transform = wlr_output_transform_compose(
							wlr_output_transform_invert(
									scene_buffer->transform),
							data->transform),
					.clip = region,
					.alpha = &scene_buffer->opacity,
					.filter_mode = scene_buffer->filter_mode,
					.blend_mode = opaque ? WLR_RENDER_BLEND_MODE_NONE :
							       WLR_RENDER_BLEND_MODE_PREMULTIPLIED,
					.transfer_function = scene_buffer->transfer_function,
					.primaries = primaries_ptr,
					.color_encoding = scene_buffer->color_encoding,
					.color_range = scene_buffer->color_range,
					.wait_timeline = scene_buffer->wait_timeline,
					.wait_point = scene_buffer->wait_point,
				});
	}

	emit_output_sample(scene_buffer, data);

	// Tints just the translucent part, after the texture so that it shows on top. The green is
	// premultiplied: 0.3 at alpha 0.3 is full green at 30 percent.
	if (entry->highlight_transparent_region) {
		static const float highlight[4] = {0.0f, 0.3f, 0.0f, 0.3f};
		if (fx) {
			scene_fx_draw_rect(data, entry, dst_box, highlight, translucent);
		} else {
			draw_plain_rect(data, dst_box, highlight, translucent);
		}
	}
}

/* The entry's damaged part (into an initialised region) and its box, in the
 * target's coordinates; false when nothing of it is damaged. */
static bool entry_damage(const struct render_list_entry *entry, const struct render_data *data,
		pixman_region32_t *region, struct wlr_box *box) {
	struct wlr_scene_node *node = entry->node;
	// An entry may carry its own region, which then takes the place of the node's visible one.
	// Either is copied, since the transform and the intersection change it in place.
	pixman_region32_copy(region, entry->region != NULL ? entry->region : &node->visible);
	render_data_transform_region(data, region, true);
	pixman_region32_intersect(region, region, &data->damage);
	if (!pixman_region32_not_empty(region)) {
		return false;
	}
	*box = (struct wlr_box){
		.x = entry->x - data->logical.x,
		.y = entry->y - data->logical.y,
	};
	// The size is filled in before the transform, which needs the whole box. An entry at x 1930 on
	// an output whose logical x is 1920 starts at 10 here.
	scene_node_get_size(node, &box->width, &box->height);
	render_data_transform_box(data, box);
	return true;
}

/* What of the entry's damaged region (target coordinates) is not opaque, into
 * an uninitialised region. */
static void entry_translucent(const struct render_list_entry *entry,
		const struct render_data *data, const pixman_region32_t *region,
		pixman_region32_t *translucent) {
	pixman_region32_t opaque;
	pixman_region32_init(&opaque);
	scene_node_opaque_region(data->effects, entry->node, entry->x, entry->y, &opaque);
	render_data_transform_region(data, &opaque, false);
	pixman_region32_init(translucent);
	// With a damaged region of 100x50 whose lower 40 rows are opaque, a strip of 100x10 remains.
	// The caller has to finish translucent.
	pixman_region32_subtract(translucent, region, &opaque);
	pixman_region32_fini(&opaque);
}

/* Whether the entries are a window's two shadow layers the pass may draw as one. */
static bool shadow_pair_entries(const struct render_list_entry *lower,
		const struct render_list_entry *upper, struct render_data *data) {
	// The renderer check comes before scene_fx_pairs_shadows, so that only an effects renderer is
	// asked.
	return lower->node->type == WLR_SCENE_NODE_SHADOW &&
			upper->node->type == WLR_SCENE_NODE_SHADOW && !data->shadow_pass &&
			scene_renderer_is_fx(data->output->output->renderer) &&
			scene_fx_pairs_shadows(data);
}

/* A window's shadow layers, the upper drawn right after the lower, drawn as
 * one where the renderer can; false when they are to be drawn one by one. */
static bool render_shadow_pair(const struct render_list_entry *lower,
		const struct render_list_entry *upper, struct render_data *data) {
	if (!shadow_pair_entries(lower, upper, data)) {
		return false;
	}
	pixman_region32_t lower_region, upper_region;
	pixman_region32_init(&lower_region);
	pixman_region32_init(&upper_region);
	struct wlr_box lower_box, upper_box;
	bool drawn = false;
	// Both layers must be damaged. If one is not, the pair is refused and single drawing skips
	// that one by itself. Both regions were initialised beforehand, so finishing them is valid
	// even when the second test never ran.
	if (entry_damage(lower, data, &lower_region, &lower_box) &&
			entry_damage(upper, data, &upper_region, &upper_box)) {
		drawn = scene_fx_draw_shadow_pair(data, lower, &lower_box, &lower_region, upper,
				&upper_box, &upper_region);
	}
	pixman_region32_fini(&lower_region);
	pixman_region32_fini(&upper_region);
	return drawn;
}

void scene_entry_render(const struct render_list_entry *entry, struct render_data *data) {
	struct wlr_scene_node *node = entry->node;
	// Shadow and blur nodes are left out of a shadow pass, while rects, buffers and borders are
	// still drawn in it.
	if (data->shadow_pass &&
			(node->type == WLR_SCENE_NODE_SHADOW ||
					node->type == WLR_SCENE_NODE_OPTIMIZED_BLUR ||
					node->type == WLR_SCENE_NODE_BLUR)) {
		return;
	}

	pixman_region32_t region;
	pixman_region32_init(&region);
	struct wlr_box dst_box;
	if (!entry_damage(entry, data, &region, &dst_box)) {
		pixman_region32_fini(&region);
		return;
	}

	pixman_region32_t translucent;
	// Initialises translucent, which is why the early return above finishes only region.
	entry_translucent(entry, data, &region, &translucent);

	bool fx = scene_renderer_is_fx(data->output->output->renderer);
	switch (node->type) {
	case WLR_SCENE_NODE_RECT: {
		struct wlr_scene_rect *rect = wlr_scene_rect_from_node(node);
		if (fx) {
			scene_fx_draw_scene_rect(data, entry, rect, &dst_box, &region);
		} else {
			draw_plain_rect(data, &dst_box, rect->color, &region);
		}
		break;
	}
	case WLR_SCENE_NODE_BUFFER:
		render_buffer(entry, data, &dst_box, &region, &translucent, fx);
		break;
	case WLR_SCENE_NODE_BORDER:
	case WLR_SCENE_NODE_SHADOW:
	case WLR_SCENE_NODE_OPTIMIZED_BLUR:
	case WLR_SCENE_NODE_BLUR:
		// Only the effects renderer draws these.
		if (fx) {
			scene_fx_draw_effect_node(data, entry, &dst_box, &region);
		}
		break;
	case WLR_SCENE_NODE_TREE:
		break;
	}

	pixman_region32_fini(&translucent);
	pixman_region32_fini(&region);
}

// Draws a buffer and the border right above it in one go. False means that nothing was drawn, so
// the caller must still draw both. A highlighted buffer is refused because its tint is added only
// by render_buffer.
bool scene_render_framed_buffer(const struct render_list_entry *entry,
		const struct render_list_entry *border, struct render_data *data,
		const struct scene_fx_shadows *shadows) {
	if (entry->node->type != WLR_SCENE_NODE_BUFFER ||
			border->node->type != WLR_SCENE_NODE_BORDER ||
			entry->highlight_transparent_region ||
			!scene_renderer_is_fx(data->output->output->renderer)) {
		return false;
	}
	// Without rounded corners there is nothing to join the border to: told
	// before the regions are worked out, which the draws one by one would
	// work out again.
	struct wlr_scene_buffer *scene_buffer = wlr_scene_buffer_from_node(entry->node);
	if (fx_corner_radii_is_empty(&scene_buffer->corner_radii) ||
			scene_buffer_is_plain_single_pixel(scene_buffer)) {
		return false;
	}
	struct wlr_texture *texture =
			scene_buffer_get_texture(scene_buffer, data->output->output->renderer);
	// Falling back sends the entry to render_buffer, which handles the missing texture by damaging
	// the area again.
	if (texture == NULL) {
		return false;
	}

	pixman_region32_t region, border_region;
	pixman_region32_init(&region);
	pixman_region32_init(&border_region);
	struct wlr_box dst_box, border_box;
	bool drawn = false;
	if (entry_damage(entry, data, &region, &dst_box) &&
			entry_damage(border, data, &border_region, &border_box)) {
		pixman_region32_t translucent;
		entry_translucent(entry, data, &region, &translucent);
		bool is_opaque = data->output->scene->calculate_visibility &&
				!pixman_region32_not_empty(&translucent);
		pixman_region32_fini(&translucent);
		drawn = scene_fx_draw_framed_texture(data, entry, texture, &dst_box, &region,
				is_opaque, border, &border_box, &border_region, shadows);
	}
	pixman_region32_fini(&region);
	pixman_region32_fini(&border_region);
	// Reported only on success: after a refusal the buffer goes through render_buffer, which sends
	// the sample itself, and it would be sent twice.
	if (drawn) {
		emit_output_sample(scene_buffer, data);
	}
	return drawn;
}

/* A window's two shadow layers and its framed buffer right over them, the
 * shadows drawn in the same draw as the buffer's corners and border where the
 * renderer can; false, with nothing drawn, when they are drawn as before. */
static bool render_shadowed_frame(const struct render_list_entry *lower,
		const struct render_list_entry *upper, const struct render_list_entry *buffer,
		const struct render_list_entry *border, struct render_data *data) {
	// The kinds are checked before any region is worked out, which keeps the cost low for the many
	// positions in the list that do not match.
	if (!shadow_pair_entries(lower, upper, data) || buffer->node->type != WLR_SCENE_NODE_BUFFER ||
			border->node->type != WLR_SCENE_NODE_BORDER) {
		return false;
	}
	struct scene_fx_shadows shadows = {.lower = lower, .upper = upper};
	pixman_region32_init(&shadows.lower_clip);
	pixman_region32_init(&shadows.upper_clip);
	// The shadows' damage is stored in the struct for the joint draw. If either layer is undamaged
	// the chain stops and the smaller groupings are tried.
	bool drawn = entry_damage(lower, data, &shadows.lower_clip, &shadows.lower_box) &&
			entry_damage(upper, data, &shadows.upper_clip, &shadows.upper_box) &&
			scene_render_framed_buffer(buffer, border, data, &shadows);
	pixman_region32_fini(&shadows.lower_clip);
	pixman_region32_fini(&shadows.upper_clip);
	return drawn;
}

// The last entry is the lowest. Groupings are tried from largest to smallest: two shadows with
// buffer and border, two shadows, buffer with border, then one entry. When only the shadows could
// be joined, the next round can still join the buffer and its border.
void scene_render_list(struct render_data *data) {
	for (size_t i = data->list_len; i > 0; i--) {
		if (i > 3 && render_shadowed_frame(&data->list[i - 1], &data->list[i - 2],
				     &data->list[i - 3], &data->list[i - 4], data)) {
			// The loop's own step takes the fourth entry. From i at 5, entries 4 to 1 are drawn, i
			// drops to 2 and then to 1, and entry 0 comes next.
			i -= 3;
			continue;
		}
		if (i > 1 && render_shadow_pair(&data->list[i - 1], &data->list[i - 2], data)) {
			i--;
			continue;
		}
		if (i > 1 &&
				scene_render_framed_buffer(&data->list[i - 1], &data->list[i - 2], data, NULL)) {
			i--;
			continue;
		}
		scene_entry_render(&data->list[i - 1], data);
	}
}
