/*
 * Building an output's frame: damage, colour transforms, direct scan-out, captures, drawing and
 * commit.
 */

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wlr/backend/headless.h>
#include <wlr/render/allocator.h>
#include <wlr/render/color.h>
#include <wlr/render/pass.h>
#include <wlr/render/swapchain.h>
#include <wlr/render/wlr_renderer.h>
#include <wlr/types/wlr_output.h>
#include <wlr/util/log.h>
#include <wlr/util/region.h>
#include <wlr/util/transform.h>

#include "render/color.h"
#include "render/fx_renderer/fx_effect_pass.h"
#include "render/fx_renderer/fx_framebuffer.h"
#include "render/fx_renderer/fx_render_pass.h"
#include "scene/capture_exclusion.h"
#include "render/fx_renderer/fx_renderer.h"
#include "types/scene/scene.h"
#include "types/scene/scene_damage_history.h"
#include "types/scene/scene_effects.h"
#include "types/scene/scene_output_effects.h"
#include "types/scene/scene_frame.h"
#include "types/scene/scene_fx_bridge.h"
#include "util/time.h"

// Turns a scene into one output state per frame, and also walks the scene's buffers for frame-done
// events and for caller iterators. Committing goes through the state builder, which brackets the
// frame build with the cursor lock rule; the build passes one frame_build struct through its
// steps. First the damage, flags and render list are settled, then direct scan-out is tried, and
// failing that a swapchain buffer is acquired, drawn and submitted. Steps that damage the whole
// output must run before the commit damage is set, and the damage ring is rotated once a render
// pass exists. Regions, buffer lock and timeline points are shared between steps, so early exits
// depend on what has been set up by then.
#define HIGHLIGHT_DAMAGE_FADEOUT_TIME 250
/* Past this many rectangles a frame draws the bounding box the ring gives: each
 * node clips its drawing to the damage, rectangle by rectangle. */
#define MAX_PRECISE_DAMAGE_RECTS 64


static void highlight_region_destroy(struct highlight_region *entry) {
	wl_list_remove(&entry->link);
	pixman_region32_fini(&entry->region);
	free(entry);
}

// Uses the removal-safe list walk because highlight_region_destroy unlinks and frees the entry the
// loop is standing on.
void scene_output_free_highlights(struct wlr_scene_output *scene_output) {
	struct highlight_region *entry, *tmp;
	wl_list_for_each_safe(entry, tmp, &scene_output->damage_highlight_regions, link) {
		highlight_region_destroy(entry);
	}
}

// Clears the mask's bits on each buffer below the node, depth first. Disabled nodes are visited as
// well, so a buffer hidden now does not keep an old bit for when it is shown again.
static void clear_captured_bits(struct wlr_scene_node *node, uint64_t mask) {
	if (node->type == WLR_SCENE_NODE_TREE) {
		struct wlr_scene_tree *tree = wlr_scene_tree_from_node(node);
		struct wlr_scene_node *child;
		wl_list_for_each(child, &tree->children, link) {
			clear_captured_bits(child, mask);
		}
	} else if (node->type == WLR_SCENE_NODE_BUFFER) {
		wlr_scene_buffer_from_node(node)->captured_outputs &= ~mask;
	}
}

// Records this frame's damage as a new highlight, then damages the area of all highlights so that
// they are redrawn while they fade. Driven from add_debug_damage, before the commit damage is set,
// so the extra area is part of the same frame.
static void update_debug_damage(struct wlr_scene_output *scene_output) {
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);

	pixman_region32_t *current = &scene_output->damage_ring.current;
	if (pixman_region32_not_empty(current)) {
		// The copy is taken before scene_output_damage below adds the highlights' own area; taken
		// later, the highlights would be recorded as fresh damage. If the allocation fails, this
		// frame's damage just goes unhighlighted.
		struct highlight_region *entry = calloc(1, sizeof(*entry));
		if (entry != NULL) {
			pixman_region32_init(&entry->region);
			pixman_region32_copy(&entry->region, current);
			entry->when = now;
			// Inserting at the head keeps the list newest first, which the subtraction below
			// relies on.
			wl_list_insert(&scene_output->damage_highlight_regions, &entry->link);
		}
	}

	pixman_region32_t accumulated;
	pixman_region32_init(&accumulated);
	struct highlight_region *entry, *tmp;
	wl_list_for_each_safe(entry, tmp, &scene_output->damage_highlight_regions, link) {
		// Each older entry loses what newer ones already cover, so a pixel belongs to its latest
		// highlight and is tinted once. The union then carries that coverage on to still older
		// entries.
		pixman_region32_subtract(&entry->region, &entry->region, &accumulated);
		pixman_region32_union(&accumulated, &accumulated, &entry->region);

		struct timespec age;
		timespec_sub(&age, &now, &entry->when);
		// An entry is dropped once it has faded or newer ones cover it completely. Its area is
		// already in the accumulated region, so an entry aged 260 ms still gets one last redraw,
		// which wipes its tint off the screen.
		if (timespec_to_msec(&age) >= HIGHLIGHT_DAMAGE_FADEOUT_TIME ||
				!pixman_region32_not_empty(&entry->region)) {
			highlight_region_destroy(entry);
		}
	}

	struct wlr_output *output = scene_output->output;
	pixman_region32_intersect_rect(&accumulated, &accumulated, 0, 0, output->width,
			output->height);
	scene_output_damage(scene_output, &accumulated);
	pixman_region32_fini(&accumulated);
}

static void draw_highlights(struct wlr_scene_output *scene_output, struct render_data *data) {
	struct timespec now;
	clock_gettime(CLOCK_MONOTONIC, &now);
	struct highlight_region *entry;
	wl_list_for_each(entry, &scene_output->damage_highlight_regions, link) {
		struct timespec age;
		timespec_sub(&age, &now, &entry->when);
		// Opacity falls in a straight line from 0.5 to 0 over the fade-out time: at 125 ms of 250
		// it is (1 - 0.5) * 0.5 = 0.25. Red is set to the same value as alpha because render pass
		// colours are premultiplied.
		float alpha = (1.0f -
					      (float)timespec_to_msec(&age) /
							      HIGHLIGHT_DAMAGE_FADEOUT_TIME) *
				0.5f;
		if (alpha <= 0.0f) {
			continue;
		}
		wlr_render_pass_add_rect(data->render_pass,
				&(struct wlr_render_rect_options){
					.box = {.width = data->trans_width,
						.height = data->trans_height},
					.color = {.r = alpha, .g = 0, .b = 0, .a = alpha},
					.clip = &entry->region,
				});
	}
}

// Returns a transform for the row-major product white * base, folding the white point gains into
// the colour matrix so that both take a single stage. The caller owns the result and must check it
// for NULL.
static struct wlr_color_transform *white_point_matrix_transform(const float gains[3],
		const float base[9]) {
	float white[9], matrix[9];
	color_transform_sdr_white_point_matrix(white, gains);
	for (int row = 0; row < 3; row++) {
		for (int col = 0; col < 3; col++) {
			float sum = 0.0f;
			for (int k = 0; k < 3; k++) {
				sum += white[row * 3 + k] * base[k * 3 + col];
			}
			matrix[row * 3 + col] = sum;
		}
	}
	return wlr_color_transform_init_matrix(matrix);
}

/* Rebuilds the transform handed to the render pass; false on failure. */
static bool update_combined_color_transform(struct wlr_scene_output *scene_output,
		const struct wlr_output_state *state,
		const struct wlr_scene_output_state_options *options,
		struct wlr_color_transform *render_gamma) {
	struct wlr_output *output = scene_output->output;
	bool description_changed = state->committed & WLR_OUTPUT_STATE_IMAGE_DESCRIPTION;
	// The cached transform is kept while both inputs are the same objects as last time and nothing
	// marked it dirty. Comparing addresses is enough because the previous inputs are held by
	// reference below, so their addresses cannot be reused for a different transform.
	if (render_gamma == scene_output->prev_gamma_lut_color_transform &&
			options->color_transform == scene_output->prev_supplied_color_transform &&
			!scene_output->color_transform_dirty && !description_changed) {
		return true;
	}

	const struct wlr_output_image_description *description =
			output_pending_image_description(output, state);
	// The stages run in order: colour matrix, transfer function or the caller's transform, then
	// the gamma table. Unused slots stay NULL, also when they are composed and released.
	struct wlr_color_transform *stages[3] = {0};
	// An image description takes precedence: with one present, options->color_transform does not
	// enter the stages at all.
	if (description != NULL) {
		struct wlr_color_primaries srgb, target;
		wlr_color_primaries_from_named(&srgb, WLR_COLOR_NAMED_PRIMARIES_SRGB);
		wlr_color_primaries_from_named(&target, description->primaries);
		float matrix[9];
		wlr_color_primaries_transform_absolute_colorimetric(&srgb, &target, matrix);

		bool pq = description->transfer_function == WLR_COLOR_TRANSFER_FUNCTION_ST2084_PQ;
		struct wlr_color_luminances src_lum, dst_lum;
		wlr_color_transfer_function_get_default_luminance(WLR_COLOR_TRANSFER_FUNCTION_SRGB,
				&src_lum);
		wlr_color_transfer_function_get_default_luminance(description->transfer_function,
				&dst_lum);
		// The configured SDR white level replaces PQ's default reference luminance, and a value of
		// zero or less keeps that default.
		if (pq && scene_output->sdr_white_level > 0.0f) {
			dst_lum.reference = scene_output->sdr_white_level;
		}
		// Scales linear values so that SDR reference white lands on the target's reference
		// luminance, expressed as a fraction of the target's maximum. With equal source maximum
		// and reference, a white level of 200 and PQ's maximum of 10000, white becomes 200 / 10000
		// = 0.02.
		float factor = (src_lum.max / dst_lum.max) *
				(dst_lum.reference / src_lum.reference);
		for (int i = 0; i < 9; i++) {
			matrix[i] *= factor;
		}
		// The white point gains are applied for PQ output alone; another transfer function gets
		// the plain matrix even while hdr_white_point_active is set.
		if (scene_output->hdr_white_point_active && pq) {
			stages[0] = white_point_matrix_transform(scene_output->hdr_white_point,
					matrix);
		} else {
			stages[0] = wlr_color_transform_init_matrix(matrix);
		}
		stages[1] = wlr_color_transform_init_linear_to_inverse_eotf(
				description->transfer_function);
		if (stages[0] == NULL || stages[1] == NULL) {
			goto fail;
		}
	} else if (options->color_transform != NULL) {
		stages[1] = wlr_color_transform_ref(options->color_transform);
	} else if (render_gamma != NULL) {
		// With a gamma table and nothing else, the sRGB encoding has to be spelled out as a stage
		// of its own, since the table is applied to encoded values and not to linear ones.
		stages[1] = wlr_color_transform_init_linear_to_inverse_eotf(
				WLR_COLOR_TRANSFER_FUNCTION_SRGB);
		if (stages[1] == NULL) {
			goto fail;
		}
	}
	if (render_gamma != NULL) {
		stages[2] = wlr_color_transform_ref(render_gamma);
	}

	struct wlr_color_transform *combined = NULL;
	// The cached fields are still untouched here, so a failure leaves the earlier transform and
	// its inputs in place and the next frame tries the whole rebuild again.
	if (!color_transform_compose(&combined, stages, 3)) {
		goto fail;
	}
	for (int i = 0; i < 3; i++) {
		wlr_color_transform_unref(stages[i]);
	}

	// The inputs are remembered together with the result, each with its own reference.
	// place_render_gamma compares against this same gamma field, so after a successful rebuild an
	// unchanged gamma no longer damages the whole output.
	wlr_color_transform_unref(scene_output->prev_gamma_lut_color_transform);
	scene_output->prev_gamma_lut_color_transform =
			render_gamma != NULL ? wlr_color_transform_ref(render_gamma) : NULL;
	wlr_color_transform_unref(scene_output->prev_supplied_color_transform);
	scene_output->prev_supplied_color_transform = options->color_transform != NULL ?
			wlr_color_transform_ref(options->color_transform) :
			NULL;
	wlr_color_transform_unref(scene_output->combined_color_transform);
	scene_output->combined_color_transform = combined;
	scene_output->color_transform_dirty = false;
	return true;

fail:
	for (int i = 0; i < 3; i++) {
		wlr_color_transform_unref(stages[i]);
	}
	return false;
}

// Refines the flags from build_render_list now that the list exists. The counters in scene_effects
// cover the whole scene, so the list is searched to learn whether an animated node is really part
// of this output's frame.
static void compute_frame_flags(struct wlr_scene_output *scene_output,
		struct scene_effects *effects, const struct wlr_scene_output_state_options *options,
		struct frame_flags *flags) {
	bool r0 = effects != NULL && effects->needs_isolation_count > 0;
	bool n1 = effects != NULL && effects->window_effects_count > 0;
	bool n2 = effects != NULL && effects->shape_only_count > 0;
	flags->needs_isolation = r0;
	flags->has_animations = n1 || n2;
	flags->window_effects = false;
	flags->isolated_effects = r0;

	bool capture_pending = options->effect_capture || options->capture_exclusion;
	struct render_list_entry *list = scene_output->render_list.data;
	size_t len = scene_output->render_list.size / sizeof(*list);
	if (n1) {
		for (size_t i = 0; i < len; i++) {
			struct scene_animation *state = scene_node_nearest_animation(list[i].node);
			if (state == NULL || !state->window_effects) {
				continue;
			}
			flags->window_effects = true;
			flags->in_place_effects = state->window_slots;
			// Without a pending capture the first node with window effects settles the matter.
			// With one, the search goes on until a node with window_slots turns up, because
			// decide_capture needs to know whether any effect is drawn in place.
			if (!capture_pending || state->window_slots) {
				break;
			}
		}
	}
	// The search is skipped when isolation is already required, since shape-only animations lead
	// to the same flag.
	if (n2 && !flags->isolated_effects) {
		for (size_t i = 0; i < len; i++) {
			struct scene_animation *state = scene_node_nearest_animation(list[i].node);
			if (state != NULL && state->shape_only) {
				flags->isolated_effects = true;
				break;
			}
		}
	}
	struct scene_output_effects *output_effects = scene_output_effects_get(scene_output);
	// Output-wide shaders count as window effects even when no window is animated. A cursor shader
	// matters just while the pointer is on this output, so an output without the pointer is not
	// forced onto the effects path by it.
	if (output_effects != NULL &&
			(output_effects->screen_shader != NULL ||
					(output_effects->cursor_shader != NULL &&
							output_effects->pointer_inside))) {
		flags->window_effects = true;
		flags->in_place_effects = true;
	}
}

static void clear_background(struct wlr_scene_output *scene_output, struct render_data *data,
		bool capture_exclusion);

struct capture_decision {
	bool capture_pass;
	bool release_capture;
};

/* Whether this frame draws a separate capture frame first, and whether the
 * saved capture is dropped after it is submitted. */
static struct capture_decision decide_capture(struct wlr_scene_output *scene_output,
		const struct wlr_scene_output_state_options *options,
		const struct frame_flags *flags, struct render_data *data) {
	struct capture_decision decision = {0};
	bool exclusion = options->capture_exclusion;
	bool pending = exclusion || options->effect_capture;
	struct scene_output_effects *output_effects = scene_output_effects_get(scene_output);
	if (exclusion) {
		// Set before the early returns, so the rest of the build knows that exclusion is asked for
		// even when no capture can be drawn.
		data->capture_exclusion = true;
		// When the capture policy failed, no capture frame is drawn and the saved one is marked
		// for release, so that clients are not left with a capture made under earlier rules.
		if (scene_output->scene->capture_policy_failed) {
			if (output_effects != NULL) {
				output_effects->capture_was_active = true;
			}
			decision.release_capture = true;
			return decision;
		}
		output_effects = scene_output_effects_ensure(scene_output);
		if (output_effects == NULL) {
			decision.release_capture = true;
			return decision;
		}
		output_effects->capture_was_active = true;
		// A capture needs a complete picture, not just the parts that changed. Whole damage also
		// makes the display frame cover everything the capture drew into the same buffer. This
		// must happen before set_commit_damage.
		scene_output_damage_whole(scene_output);
		decision.capture_pass = true;
		return decision;
	}
	if (pending && flags->in_place_effects) {
		output_effects = scene_output_effects_ensure(scene_output);
		if (output_effects == NULL) {
			return decision;
		}
		output_effects->capture_was_active = true;
		// A separate capture pass is needed when in_capture is zero. Otherwise no extra pass is
		// drawn, but capture_was_active is still set, so a later frame releases what was saved.
		if (output_effects->in_capture == 0) {
			scene_output_damage_whole(scene_output);
			decision.capture_pass = true;
		}
		return decision;
	}
	if (output_effects == NULL) {
		return decision;
	}
	// Either nothing was active or a capture is still wanted: just remember which. The release
	// below is thus reached once, on the first frame after captures stop.
	if (!output_effects->capture_was_active || pending) {
		output_effects->capture_was_active = pending;
		return decision;
	}
	scene_capture_release(scene_output);
	output_effects->capture_was_active = false;
	return decision;
}

static void draw_scene(const struct wlr_scene_output_state_options *options,
		struct render_data *data, bool fx) {
	// Without the fx renderer the plain list is drawn whatever the flags say, because the effects
	// path needs an fx render pass.
	if (fx && (data->window_effects || data->isolated_effects || options->reveal_root)) {
		render_workspace_scene(options, data);
	} else {
		scene_render_list(data);
	}
}

/* The output's screen and cursor effects; a failure among them is told apart
 * from one of what was drawn before. */
static void draw_output_effects(struct scene_output_effects *output_effects,
		struct render_data *data, struct fx_render_pass *fx_pass, uint32_t *dropped) {
	// The flag is cleared first so that a failure seen afterwards must come from the output
	// effects. The earlier value is merged back at the end, so a scene failure is not lost on the
	// way to the submit.
	bool failed_before = fx_pass->effect_failed;
	fx_pass->effect_failed = false;
	render_output_effects(output_effects, data);
	if (fx_pass->effect_failed) {
		*dropped |= WLR_SCENE_DROPPED_OUTPUT_EFFECTS;
	}
	fx_pass->effect_failed = fx_pass->effect_failed || failed_before;
}

static bool save_capture(struct fx_render_pass *fx_pass, struct wlr_scene_output *scene_output) {
	if (!fx_render_pass_save_effect_capture(fx_pass)) {
		return false;
	}
	// Tags the framebuffer with the output the capture was made for, and does so only after the
	// save succeeded, so a failed save leaves the tag as it was.
	if (fx_pass->output_buffer != NULL) {
		fx_pass->output_buffer->effect_capture_source = scene_output;
	}
	return true;
}

/* Draws the frame capture clients receive, without in-place effects: when
 * it is saved the display frame is drawn over it afterwards. Returns whether
 * the overlays (output effects, cursors) still need drawing. */
static bool render_effects_capture(struct wlr_scene_output *scene_output,
		const struct wlr_scene_output_state_options *options, struct render_data *data,
		struct fx_render_pass *fx_pass, uint32_t *dropped) {
	// A shallow copy: its damage region shares its rectangles with data, which remains the owner,
	// so the copy's region must not be finished here.
	struct render_data capture = *data;
	capture.capture_render = true;
	capture.effects_in_capture = 0;
	draw_scene(options, &capture, true);
	if (fx_pass->effect_failed) {
		*dropped |= WLR_SCENE_DROPPED_SCENE_EFFECTS;
	}
	struct scene_output_effects *output_effects = scene_output_effects_get(scene_output);
	draw_output_effects(output_effects, &capture, fx_pass, dropped);
	// Cursors are added before the save so that they appear in the capture. The display frame
	// below starts again from the background, and the caller adds its overlays afterwards.
	wlr_output_add_software_cursors_to_render_pass(scene_output->output, data->render_pass,
			&data->damage);
	// When the save fails, what was just drawn becomes the display frame. Output effects and
	// cursors are already in it, hence false: drawing the overlays again would apply them twice.
	if (!save_capture(fx_pass, scene_output)) {
		return false;
	}
	clear_background(scene_output, data, options->capture_exclusion);
	data->after_capture = true;
	draw_scene(options, data, true);
	return true;
}

/* Draws the frame capture clients receive without the excluded nodes, then
 * the display frame; `release` is set when no capture could be saved. */
static void render_exclusion_capture(struct wlr_scene_output *scene_output,
		const struct wlr_scene_output_state_options *options, struct render_data *data,
		struct fx_render_pass *fx_pass, bool *release) {
	struct wlr_scene *scene = scene_output->scene;
	struct scene_output_effects *output_effects = scene_output_effects_get(scene_output);
	struct render_data capture = *data;
	capture.capture_render = true;
	// An output without effects state counts as 1 here, the fallback when there is no in_capture
	// value to read.
	capture.effects_in_capture = output_effects != NULL ? output_effects->in_capture : 1;

	struct capture_list list;
	scene_capture_list_build(scene, &data->logical, &list);
	// The display frame's blur or effects may have attached the buffers already.
	bool failed = list.failed ||
			(fx_pass->offscreen_buffers == NULL &&
					!fx_render_pass_init_offscreen_buffers(fx_pass, scene_output->output));
	if (!failed) {
		capture.list = list.entries.data;
		capture.list_len = list.entries.size / sizeof(struct render_list_entry);
		// The capture draws a list of its own, whereas data->blur was worked out from the display
		// list and may be false, so blur is decided anew from the scene settings.
		capture.blur = is_scene_blur_enabled(&scene->blur_data);
		// The range runs from the last index down to 0. On an empty list, list_len - 1 would wrap
		// around to a huge index.
		if (capture.list_len > 0) {
			render_animated_range(capture.list, capture.list_len - 1, 0, NULL,
					&capture);
		}
		failed = fx_pass->effect_failed;
	}
	scene_capture_list_finish(&list);

	bool saved = false;
	if (!failed) {
		render_output_effects(output_effects, &capture);
		if (!fx_pass->effect_failed) {
			wlr_output_add_software_cursors_to_render_pass(scene_output->output,
					data->render_pass, &data->damage);
			saved = save_capture(fx_pass, scene_output);
		}
	}
	// A failure while drawing the capture must not count against the display frame, which is drawn
	// from scratch next. It is reported through `release` instead, so that an outdated capture is
	// dropped.
	fx_pass->effect_failed = false;
	clear_background(scene_output, data, options->capture_exclusion);
	data->after_capture = true;
	draw_scene(options, data, true);
	*release = !saved;
}


// Fills the damaged area with the background colour, leaving out what opaque nodes will cover
// anyway. Called once per frame, and again between a capture frame and the display frame to start
// the latter afresh.
static void clear_background(struct wlr_scene_output *scene_output, struct render_data *data,
		bool capture_exclusion) {
	struct wlr_scene *scene = scene_output->scene;
	pixman_region32_t clear;
	pixman_region32_init(&clear);
	pixman_region32_copy(&clear, &data->damage);

	// With exclusion the whole damage is cleared. Visibility is worked out for the scene as
	// displayed, and a capture lacking some nodes can show background where the display has an
	// opaque window.
	if (scene->calculate_visibility && !capture_exclusion) {
		for (size_t i = data->list_len; i > 0; i--) {
			struct render_list_entry *entry = &data->list[i - 1];
			pixman_region32_t opaque;
			pixman_region32_init(&opaque);
			scene_node_opaque_region(data->effects, entry->node, entry->x, entry->y,
					&opaque);
			// Opaque parts hidden under other nodes are cut away before the region is turned into
			// buffer coordinates, since `visible` is still in layout coordinates at this point.
			pixman_region32_intersect(&opaque, &opaque, &entry->node->visible);
			render_data_transform_region(data, &opaque, false);
			pixman_region32_subtract(&clear, &clear, &opaque);
			pixman_region32_fini(&opaque);
		}
		// At a fractional scale, such as 1.5, node edges can fall between pixels and be covered
		// partly. One extra pixel of background around the uncovered area closes those seams, and
		// the intersection keeps it inside the damage.
		if (floorf(data->scale) != data->scale) {
			wlr_region_expand(&clear, &clear, 1);
			pixman_region32_intersect(&clear, &clear, &data->damage);
		}
	}

	const float *color = scene->background_color;
	// Blending is off so that the colour replaces the old pixels, including their alpha, instead
	// of mixing with them when background_color is translucent.
	wlr_render_pass_add_rect(data->render_pass,
			&(struct wlr_render_rect_options){
				.box = {.width = data->trans_width, .height = data->trans_height},
				.color = {.r = color[0],
					.g = color[1],
					.b = color[2],
					.a = color[3]},
				.clip = &clear,
				.blend_mode = WLR_RENDER_BLEND_MODE_NONE,
			});
	pixman_region32_fini(&clear);
}

struct blur_candidate {
	struct wlr_scene_node *node;
	struct blur_data effective;
};

/* The effective blur of a render-list entry; false when it takes no part. */
static bool blur_candidate_of(struct wlr_scene *scene, struct wlr_scene_node *node,
		bool *bottom_layer_only, struct blur_data *effective) {
	*bottom_layer_only = false;
	// An optimized blur takes part just while its result is pending; once done, it neither widens
	// the damage nor asks for blur buffers.
	if (node->type == WLR_SCENE_NODE_OPTIMIZED_BLUR) {
		if (!scene_optimized_blur_pending(scene,
				    wlr_scene_optimized_blur_from_node(node))) {
			return false;
		}
		*effective = scene->blur_data;
	} else if (node->type == WLR_SCENE_NODE_BLUR) {
		struct wlr_scene_blur *blur = wlr_scene_blur_from_node(node);
		// A full-strength blur of the bottom layer alone needs no wider damage, so it is no
		// candidate. The separate flag tells the caller that blur must still be enabled for the
		// frame. Below full strength the node is treated like an ordinary blur.
		if (blur->should_only_blur_bottom_layer && blur->strength == 1.0f) {
			*bottom_layer_only = true;
			return false;
		}
		*effective = blur->strength < 1.0f ?
				blur_data_apply_strength(&scene->blur_data, blur->strength) :
				scene->blur_data;
	} else {
		return false;
	}
	// A node of the right type still drops out when its effective settings amount to no blur, for
	// example after the strength was applied.
	return is_scene_blur_enabled(effective);
}

/*
 * Grows the buffer damage where blurred areas meet it, so that blur reads
 * consistent pixels; returns the halo of pixels drawn only as blur input.
 */
static void expand_blur_damage(struct wlr_scene_output *scene_output, struct render_data *data,
		struct wlr_output_state *state, pixman_region32_t *halo_out) {
	struct wlr_scene *scene = scene_output->scene;
	// trans_width and trans_height are swapped for 90 and 270 degree transforms, so they are
	// swapped back here. The damage is in buffer coordinates and has to be clamped to the buffer's
	// own size.
	int width = data->transform & WL_OUTPUT_TRANSFORM_90 ? data->trans_height :
							       data->trans_width;
	int height = data->transform & WL_OUTPUT_TRANSFORM_90 ? data->trans_width :
								data->trans_height;
	pixman_region32_t whole;
	pixman_region32_init_rect(&whole, 0, 0, width, height);
	pixman_region32_t outside;
	pixman_region32_init(&outside);
	pixman_region32_subtract(&outside, &whole, &data->damage);
	// Nothing is left outside the damage, so the whole buffer is redrawn anyway. The loop then
	// just finds out whether blur is in use, and no halo arises.
	bool full = !pixman_region32_not_empty(&outside);
	pixman_region32_fini(&outside);

	pixman_region32_t before, halo;
	pixman_region32_init(&before);
	pixman_region32_init(&halo);
	// Each blur node is tested against the damage as it was on entry, not against the growing
	// union. Otherwise one node's growth would feed the next, and the result would depend on the
	// order of the list.
	pixman_region32_copy(&before, &data->damage);
	bool added = false;

	for (size_t i = data->list_len; i > 0; i--) {
		struct wlr_scene_node *node = data->list[i - 1].node;
		bool bottom_only;
		struct blur_data effective;
		if (!blur_candidate_of(scene, node, &bottom_only, &effective)) {
			data->blur = data->blur || bottom_only;
			continue;
		}
		if (full) {
			data->blur = true;
			break;
		}
		// Two growths happen per node. Say edges move out by 20 and damage spans 100 to 110 under
		// a large blur: pixels 80 to 130 change on screen, and drawing them reads 60 to 150. The
		// halo is then 60 to 80 and 130 to 150.
		int size = blur_data_calc_size(&effective);
		pixman_region32_t visible, hit;
		pixman_region32_init(&visible);
		pixman_region32_init(&hit);
		pixman_region32_copy(&visible, &node->visible);
		render_data_transform_region(data, &visible, true);
		pixman_region32_copy(&hit, &before);
		scene_region_grow(&hit, size);
		pixman_region32_intersect(&hit, &hit, &visible);
		pixman_region32_intersect(&hit, &hit, &whole);
		if (pixman_region32_not_empty(&hit)) {
			pixman_region32_union(&data->damage, &data->damage, &hit);
			// The blurred pixels really change on screen, so they are also reported in the
			// commit's damage. The halo is not, since restore_blur_halo puts its old pixels back.
			pixman_region32_union(&state->damage, &state->damage, &hit);
			scene_region_grow(&hit, size);
			pixman_region32_union(&halo, &halo, &hit);
			data->blur = true;
			added = true;
		}
		pixman_region32_fini(&visible);
		pixman_region32_fini(&hit);
	}

	if (added) {
		// Damage from all nodes is complete by now, so a pixel that is one node's halo but
		// another's real damage is removed from the halo and keeps its new content.
		pixman_region32_subtract(halo_out, &halo, &data->damage);
		pixman_region32_intersect(halo_out, halo_out, &whole);
		pixman_region32_union(&data->damage, &data->damage, halo_out);
		pixman_region32_intersect(&data->damage, &data->damage, &whole);
	}
	pixman_region32_fini(&before);
	pixman_region32_fini(&halo);
	pixman_region32_fini(&whole);
}

/* What one frame build hands from each of its steps to the next. */
struct frame_build {
	// Borrowed, like the other pointers down to render_gamma: the struct takes no references, and
	// scene_output_build_frame keeps it on its stack for one call.
	struct wlr_scene_output *scene_output;
	struct wlr_output_state *state;
	const struct wlr_scene_output_state_options *options;
	struct scene_effects *effects;
	struct scene_output_effects *output_effects;
	struct wlr_color_transform *render_gamma;
	struct timespec start_time; // set only with a timer
	struct render_data data;
	struct frame_flags flags;
	struct capture_decision capture;
	// Holds the lock taken when it was acquired, until set_buffer_on_state or a failing exit
	// releases it.
	struct wlr_buffer *buffer;
	bool fx;
	struct wlr_render_pass *pass;
	struct fx_render_pass *fx_pass; // NULL on another renderer
	pixman_region32_t halo; // drawn only as blur input
	struct fx_framebuffer *saved_pixels; // the halo's pixels before drawing, or NULL
	pixman_region32_t pending_blur;
	// False when a capture frame that could not be saved serves as the display frame and already
	// contains the overlays.
	bool overlays;
	uint32_t dropped;
};

// The caller's timer is reused between frames, so the previous render timer is finished before the
// struct is cleared. This means the caller must hand in a zeroed timer the first time.
static void start_frame_timer(struct frame_build *frame) {
	struct wlr_scene_timer *timer = frame->options->timer;
	if (timer == NULL) {
		return;
	}
	clock_gettime(CLOCK_MONOTONIC, &frame->start_time);
	wlr_scene_timer_finish(timer);
	*timer = (struct wlr_scene_timer){0};
}

// Covers the time from the start of the build to the decision how to show the frame. Reached
// either after a successful scan-out or just before the render pass, so drawing time is not
// included.
static void record_pre_render_duration(struct frame_build *frame) {
	struct wlr_scene_timer *timer = frame->options->timer;
	if (timer == NULL) {
		return;
	}
	struct timespec end_time, duration;
	clock_gettime(CLOCK_MONOTONIC, &end_time);
	timespec_sub(&duration, &end_time, &frame->start_time);
	timer->pre_render_duration = timespec_to_nsec(&duration);
}

static void begin_capture_bookkeeping(struct frame_build *frame) {
	struct wlr_scene_output *scene_output = frame->scene_output;
	scene_output->capture_exclusion_active = frame->options->capture_exclusion;
	scene_output->dropped_effects = 0;
	if (frame->options->capture_exclusion) {
		// One bit per output index, so output 3 clears 1 << 3 = 8. The index must stay below 64,
		// the width of the mask.
		clear_captured_bits(&scene_output->scene->tree.node, 1ull << scene_output->index);
	}
}

/* The gamma goes into the renderer when the output has no hardware table for it. */
static void place_render_gamma(struct frame_build *frame) {
	struct wlr_scene_output *scene_output = frame->scene_output;
	struct wlr_output *output = scene_output->output;
	frame->render_gamma = NULL;
	if (scene_output->gamma_lut_color_transform != NULL && output->renderer != NULL &&
			output->renderer->features.output_color_transform &&
			wlr_output_get_gamma_size(output) == 0) {
		frame->render_gamma = scene_output->gamma_lut_color_transform;
	}
	// Compared with the gamma of the last successful rebuild. A change alters every pixel's colour
	// although no node changed, so everything has to be redrawn. This includes gamma moving out of
	// the renderer, where the new value is NULL.
	if (frame->render_gamma != scene_output->prev_gamma_lut_color_transform) {
		scene_output_damage_whole(scene_output);
	}
}

// Works out the frame's geometry from the pending state, falling back to the output's current
// values, so a change of mode, scale or transform is drawn correctly in the very frame that
// applies it. It overwrites the whole struct, so it must run before the steps that set further
// fields.
static void init_render_data(struct frame_build *frame) {
	struct wlr_scene_output *scene_output = frame->scene_output;
	struct wlr_output *output = scene_output->output;
	struct wlr_output_state *state = frame->state;
	struct render_data *data = &frame->data;
	*data = (struct render_data){
		.transform = output->transform,
		.scale = output->scale,
		.output = scene_output,
		.effects = frame->effects,
	};
	if ((state->committed & WLR_OUTPUT_STATE_TRANSFORM) &&
			state->transform != data->transform) {
		data->transform = state->transform;
		scene_output_damage_whole(scene_output);
	}
	if ((state->committed & WLR_OUTPUT_STATE_SCALE) && state->scale != data->scale) {
		data->scale = state->scale;
		scene_output_damage_whole(scene_output);
	}
	const struct wlr_output_image_description *description =
			output_pending_image_description(output, state);
	data->pq = description != NULL &&
			description->transfer_function == WLR_COLOR_TRANSFER_FUNCTION_ST2084_PQ;

	int width, height;
	output_pending_resolution(output, state, &width, &height);
	data->trans_width = width;
	data->trans_height = height;
	if (data->transform & WL_OUTPUT_TRANSFORM_90) {
		data->trans_width = height;
		data->trans_height = width;
	}
	// The output's area in layout units, with fractions cut off. A 2560x1440 mode rotated by 90
	// degrees at scale 1.5 gives 1440x2560 and then 960x1706, from 2560 / 1.5 = 1706.67.
	data->logical = (struct wlr_box){
		.x = scene_output->x,
		.y = scene_output->y,
		.width = (int)(data->trans_width / data->scale),
		.height = (int)(data->trans_height / data->scale),
	};
}

// The list builder needs flags before the list exists, so they are first estimated from the
// scene-wide counters; compute_frame_flags replaces the estimate later.
static void build_render_list(struct frame_build *frame) {
	struct scene_effects *effects = frame->effects;
	frame->flags = (struct frame_flags){.render_gamma = frame->render_gamma};
	frame->flags.needs_isolation = effects != NULL && effects->needs_isolation_count > 0;
	frame->flags.has_animations = effects != NULL &&
			(effects->window_effects_count > 0 || effects->shape_only_count > 0);
	struct wlr_scene_output *scene_output = frame->scene_output;
	scene_output_build_render_list(scene_output, &frame->data, &frame->flags);
	// Points into storage owned by the scene output, so the list is valid only until that output's
	// list is built again.
	frame->data.list = scene_output->render_list.data;
	frame->data.list_len = scene_output->render_list.size / sizeof(struct render_list_entry);
}

static void decide_effect_flags(struct frame_build *frame) {
	struct wlr_scene_output *scene_output = frame->scene_output;
	struct wlr_output *output = scene_output->output;
	struct scene_output_effects *output_effects = scene_output_effects_get(scene_output);
	if (output_effects != NULL) {
		memcpy(frame->data.audio, output_effects->audio, sizeof(frame->data.audio));
	}
	compute_frame_flags(scene_output, frame->effects, frame->options, &frame->flags);
	frame->data.isolated_effects = frame->flags.isolated_effects;
	frame->data.window_effects = frame->flags.window_effects;
	// Animation buffers are let go as soon as a frame needs none of them. This runs ahead of the
	// scan-out attempt, so a scanned-out frame frees them too.
	if (!frame->flags.isolated_effects && !frame->flags.window_effects &&
			output->renderer != NULL && scene_renderer_is_fx(output->renderer)) {
		scene_fx_clear_animation_buffers(output);
	}
}

static void add_debug_damage(struct frame_build *frame) {
	struct wlr_scene_output *scene_output = frame->scene_output;
	enum wlr_scene_debug_damage_option mode = scene_output->scene->debug_damage_option;
	// Isolation makes the whole output redraw, just as the rerender debug mode does, so partial
	// damage does not apply to such frames.
	if (mode == WLR_SCENE_DEBUG_DAMAGE_RERENDER || frame->flags.needs_isolation) {
		scene_output_damage_whole(scene_output);
	}
	if (mode == WLR_SCENE_DEBUG_DAMAGE_HIGHLIGHT) {
		update_debug_damage(scene_output);
	}
}

// Widens the damage gathered for the next commit by the reach of the effects and puts it on the
// state. Every whole-output damage must have been added by now. Later steps that redraw more add
// to state->damage directly.
static void set_commit_damage(struct frame_build *frame) {
	struct wlr_scene_output *scene_output = frame->scene_output;
	expand_damage_to_effects(scene_output, frame->effects, frame->output_effects, &frame->data,
			&scene_output->pending_commit_damage, true);
	wlr_output_state_set_damage(frame->state, &scene_output->pending_commit_damage);
}

static bool acquire_frame_buffer(struct frame_build *frame) {
	struct wlr_output *output = frame->scene_output->output;
	struct wlr_swapchain *swapchain = frame->options->swapchain;
	// A swapchain from the caller is used as it is. The output's own is first configured against
	// the pending state, so that a new mode or format gets fitting buffers.
	if (swapchain == NULL) {
		if (!wlr_output_configure_primary_swapchain(output, frame->state,
				    &output->swapchain)) {
			return false;
		}
		swapchain = output->swapchain;
	}
	frame->buffer = wlr_swapchain_acquire(swapchain);
	return frame->buffer != NULL;
}

static void prepare_renderer(struct frame_build *frame) {
	struct wlr_output *output = frame->scene_output->output;
	frame->fx = output->renderer != NULL && scene_renderer_is_fx(output->renderer);
	if (frame->fx) {
		// Set ahead of the pass, so that the renderer can allocate its extra buffers while drawing
		// this frame.
		fx_renderer_set_allocator(output->renderer, output->allocator);
	}
	if (frame->options->timer != NULL) {
		frame->options->timer->render_timer = wlr_render_timer_create(output->renderer);
	}
	record_pre_render_duration(frame);
}

static bool begin_frame_pass(struct frame_build *frame) {
	struct wlr_scene_output *scene_output = frame->scene_output;
	struct wlr_output *output = scene_output->output;
	const struct wlr_scene_output_state_options *options = frame->options;
	// The point advances for each attempt. set_buffer_on_state makes the commit wait on this same
	// number, so it must not change again between beginning the pass and then.
	scene_output->in_point++;
	struct wlr_buffer_pass_options pass_options = {
		.timer = options->timer != NULL ? options->timer->render_timer : NULL,
		.color_transform = scene_output->combined_color_transform,
		.signal_timeline = scene_output->in_timeline,
		.signal_point = scene_output->in_point,
	};
	frame->pass = frame->fx ?
			fx_renderer_begin_output_buffer_pass(output, frame->buffer, &pass_options) :
			wlr_renderer_begin_buffer_pass(output->renderer, frame->buffer,
					&pass_options);
	if (frame->pass == NULL) {
		return false;
	}
	frame->data.render_pass = frame->pass;
	struct fx_render_pass *fx_pass = frame->fx ? fx_get_render_pass(frame->pass) : NULL;
	frame->fx_pass = fx_pass;
	if (fx_pass != NULL) {
		// An effect that could not be drawn fails the frame (the next one tries
		// again), unless the caller takes the frame drawn without it.
		fx_pass->check_effects = !options->tolerate_effect_failures;
		if (fx_pass->output_buffer != NULL) {
			// Captures of a frame drawn in linear light for an HDR output get an
			// SDR copy of the blend buffer.
			fx_pass->output_buffer->capture_from_blend =
					options->hdr_capture && fx_pass->linear;
		}
	}
	if (fx_pass != NULL && scene_output->in_timeline == NULL &&
			(options->external_reader || !wlr_output_is_headless(output))) {
		// Without a timeline, whoever reads the buffer next relies on implicit
		// fences (or on a wait for the render where the buffer takes none). A
		// headless output's buffer goes nowhere unless the caller says a reader
		// takes it: its other readers are captures and later frames, drawn
		// from it by this renderer, after it.
		fx_pass->implicit_sync = true;
	}
	return true;
}

// Finds what must be redrawn in this particular buffer, which may be several frames old: the
// damage of every frame since it was last drawn, then widened by the reach of the effects.
static void compute_buffer_damage(struct frame_build *frame) {
	struct wlr_scene_output *scene_output = frame->scene_output;
	struct render_data *data = &frame->data;
	pixman_region32_init(&data->damage);
	pixman_region32_t missed;
	pixman_region32_init(&missed);
	// Must run before the ring is rotated, because rotation moves the ring's current damage into
	// its history and empties it, leaving nothing to record here.
	bool known = scene_damage_history_rotate(&scene_output->damage_history, frame->buffer,
			&scene_output->damage_ring.current, &missed);
	wlr_damage_ring_rotate_buffer(&scene_output->damage_ring, frame->buffer, &data->damage);
	// With few rectangles the exact history trims the ring's answer. Two small changes in opposite
	// corners then stay two small areas instead of one box spanning the screen. Past the limit the
	// box is cheaper than clipping to each rectangle.
	if (known && pixman_region32_n_rects(&missed) <= MAX_PRECISE_DAMAGE_RECTS) {
		// The ring's answer may be the bounding box of what the buffer missed.
		pixman_region32_intersect(&data->damage, &data->damage, &missed);
	}
	pixman_region32_fini(&missed);
	expand_damage_to_effects(scene_output, frame->effects, frame->output_effects, data,
			&data->damage, false);
}

/* Without offscreen buffers the effects are drawn without them and no halo is kept. */
static void init_offscreen_and_save_halo(struct frame_build *frame) {
	struct fx_render_pass *fx_pass = frame->fx_pass;
	if (!fx_render_pass_init_offscreen_buffers(fx_pass, frame->scene_output->output)) {
		frame->data.blur = false;
		pixman_region32_clear(&frame->halo);
	} else if (pixman_region32_not_empty(&frame->halo)) {
		// The halo's pixels are copied out of the buffer before anything is drawn, destination
		// first and source second in the call. If there is no buffer or the copy fails,
		// saved_pixels stays NULL and restore_blur_halo leaves the drawn pixels alone.
		frame->saved_pixels = fx_render_pass_blur_saved_pixels_buffer(fx_pass);
		if (frame->saved_pixels != NULL &&
				fx_render_pass_read_to_buffer(fx_pass, &frame->halo,
						frame->saved_pixels, fx_pass->buffer)) {
			pixman_region32_copy(&fx_pass->saved_pixels_region, &frame->halo);
		} else {
			frame->saved_pixels = NULL;
		}
	}
}

static void prepare_blur_and_offscreen(struct frame_build *frame) {
	struct fx_render_pass *fx_pass = frame->fx_pass;
	struct render_data *data = &frame->data;
	struct wlr_buffer *buffer = frame->buffer;
	// Initialized ahead of the early return because restore_blur_halo finishes the region for
	// every renderer.
	pixman_region32_init(&frame->halo);
	frame->saved_pixels = NULL;
	if (fx_pass == NULL) {
		return;
	}
	const struct wlr_scene_output_state_options *options = frame->options;
	if (options->reveal_active || options->reveal_root != NULL) {
		fx_render_pass_drain_gl_errors(fx_pass);
	}
	// A fresh blend buffer has no old content to build on, so the whole buffer is drawn and
	// reported as damage. Doing this before expand_blur_damage lets that function see full damage
	// and skip the halo.
	if (fx_pass->blend_needs_full_init) {
		pixman_region32_union_rect(&data->damage, &data->damage, 0, 0, buffer->width,
				buffer->height);
		pixman_region32_union_rect(&frame->state->damage, &frame->state->damage, 0, 0,
				buffer->width, buffer->height);
	}
	if (pixman_region32_not_empty(&data->damage)) {
		expand_blur_damage(frame->scene_output, data, frame->state, &frame->halo);
	}
	if (data->blur || data->isolated_effects || data->window_effects) {
		init_offscreen_and_save_halo(frame);
	}
}

/* The background, then the list, after a capture frame when one is drawn first. */
static void draw_frame_contents(struct frame_build *frame) {
	const struct wlr_scene_output_state_options *options = frame->options;
	struct fx_render_pass *fx_pass = frame->fx_pass;
	clear_background(frame->scene_output, &frame->data, options->capture_exclusion);
	frame->overlays = true;
	frame->dropped = 0;
	if (fx_pass != NULL && frame->capture.capture_pass && options->capture_exclusion) {
		render_exclusion_capture(frame->scene_output, options, &frame->data, fx_pass,
				&frame->capture.release_capture);
	} else if (fx_pass != NULL && frame->capture.capture_pass) {
		// The return value decides whether draw_overlays still runs, while `dropped` gathers the
		// effects that failed on the way.
		frame->overlays = render_effects_capture(frame->scene_output, options, &frame->data,
				fx_pass, &frame->dropped);
	} else {
		draw_scene(options, &frame->data, fx_pass != NULL);
	}
	if (fx_pass != NULL && fx_pass->effect_failed) {
		frame->dropped |= WLR_SCENE_DROPPED_SCENE_EFFECTS;
	}
}

// Tells clients whose frame was composited that their buffers are read by the renderer. Limited to
// buffers whose primary output is this one, so that a window spanning two outputs does not get
// conflicting advice, and held back while the debounce counter is running.
static void send_scanout_feedback(struct frame_build *frame) {
	struct wlr_scene_output *scene_output = frame->scene_output;
	struct render_data *data = &frame->data;
	for (size_t i = data->list_len; i > 0; i--) {
		struct render_list_entry *entry = &data->list[i - 1];
		if (entry->node->type != WLR_SCENE_NODE_BUFFER) {
			continue;
		}
		struct wlr_scene_buffer *scene_buffer = wlr_scene_buffer_from_node(entry->node);
		if (scene_output->dmabuf_feedback_debounce == 0 &&
				scene_buffer->primary_output == scene_output) {
			struct wlr_linux_dmabuf_feedback_v1_init_options feedback = {
				.main_renderer = scene_output->output->renderer,
			};
			scene_buffer_send_dmabuf_feedback(scene_output->scene, scene_buffer,
					&feedback);
		}
	}
}

// Drawn last and in this order: output effects work on the finished scene, debug highlights stay
// untouched by those shaders, and software cursors end up on top.
static void draw_overlays(struct frame_build *frame) {
	struct wlr_scene_output *scene_output = frame->scene_output;
	if (frame->fx_pass != NULL) {
		draw_output_effects(frame->output_effects, &frame->data, frame->fx_pass,
				&frame->dropped);
	}
	if (scene_output->scene->debug_damage_option == WLR_SCENE_DEBUG_DAMAGE_HIGHLIGHT) {
		draw_highlights(scene_output, &frame->data);
	}
	wlr_output_add_software_cursors_to_render_pass(scene_output->output, frame->pass,
			&frame->data.damage);
}

// Halo pixels were drawn merely as input for blur and lacked their own surroundings, so their blur
// would be wrong at the edges. Their earlier content is put back after all drawing and before the
// submit.
static void restore_blur_halo(struct frame_build *frame) {
	if (frame->saved_pixels != NULL) {
		fx_render_pass_read_to_buffer(frame->fx_pass, &frame->halo, frame->fx_pass->buffer,
				frame->saved_pixels);
	}
	pixman_region32_fini(&frame->halo);
}

/* Marks what the output framebuffer was drawn for; returns it, or NULL. */
static struct fx_framebuffer *mark_output_framebuffer(struct frame_build *frame) {
	struct fx_render_pass *fx_pass = frame->fx_pass;
	if (fx_pass != NULL && fx_pass->output_buffer != NULL) {
		fx_pass->output_buffer->last_scene_output = frame->scene_output;
		// Set also when this frame did not ask for exclusion but the scene has excluded content,
		// because the buffer then shows things that captures must leave out.
		fx_pass->output_buffer->capture_protected = frame->options->capture_exclusion ||
				brivelfx_scene_has_capture_exclusion(frame->scene_output->scene);
	}
	return fx_pass != NULL ? fx_pass->output_buffer : NULL;
}

static void set_buffer_on_state(struct frame_build *frame) {
	struct wlr_scene_output *scene_output = frame->scene_output;
	struct wlr_output_state *state = frame->state;
	wlr_output_state_set_buffer(state, frame->buffer);
	// The state holds its own lock on the buffer, so the one from the acquisition can go.
	// Unlocking earlier could return the buffer to the swapchain while it is still needed.
	wlr_buffer_unlock(frame->buffer);
	// The commit waits for the point that rendering signals, and the next output point marks when
	// the buffer is free again. Without timelines, synchronization is left to the implicit fences
	// chosen in begin_frame_pass.
	if (scene_output->in_timeline != NULL) {
		wlr_output_state_set_wait_timeline(state, scene_output->in_timeline,
				scene_output->in_point);
		scene_output->out_point++;
		wlr_output_state_set_signal_timeline(state, scene_output->out_timeline,
				scene_output->out_point);
	}
	// Gamma is applied in one place: if the renderer has not folded it into the colour transform,
	// the output's hardware table is tried.
	if (frame->render_gamma == NULL) {
		scene_output_try_gamma(scene_output, state);
	}
}

/*
 * Where a frame build stops early, in this order: an output the state turns
 * off (true, nothing drawn); a direct scan-out (true); no swapchain buffer,
 * colour transforms that cannot be folded, a pass that cannot begin (false);
 * a failed submit (false, the whole ring damaged). Every false after the
 * buffer was acquired unlocks it first.
 */
static bool scene_output_build_frame(struct wlr_scene_output *scene_output,
		struct wlr_output_state *state,
		const struct wlr_scene_output_state_options *options) {
	struct wlr_scene *scene = scene_output->scene;
	struct frame_build frame = {
		.scene_output = scene_output,
		.state = state,
		.options = options,
	};
	begin_capture_bookkeeping(&frame);
	start_frame_timer(&frame);
	if ((state->committed & WLR_OUTPUT_STATE_ENABLED) && !state->enabled) {
		return true;
	}
	frame.effects = scene_effects_get(scene);
	// New colour metadata changes how all pixels are encoded, so content left from earlier frames
	// cannot be kept.
	if (state->committed & WLR_OUTPUT_STATE_IMAGE_DESCRIPTION) {
		scene_output_damage_whole(scene_output);
	}
	place_render_gamma(&frame);
	init_render_data(&frame);
	build_render_list(&frame);
	decide_effect_flags(&frame);
	frame.capture = decide_capture(scene_output, options, &frame.flags, &frame.data);
	// Read after decide_capture, which may have created the effects state for this output.
	frame.output_effects = scene_output_effects_get(scene_output);
	add_debug_damage(&frame);
	set_commit_damage(&frame);

	if (scene_output_try_direct_scanout(scene_output, state, &frame.data, options,
			    &frame.flags)) {
		// A scanned-out buffer bypasses the renderer and its colour transform, so gamma can come
		// from the hardware table alone.
		scene_output_try_gamma(scene_output, state);
		record_pre_render_duration(&frame);
		return true;
	}
	if (!acquire_frame_buffer(&frame)) {
		return false;
	}
	prepare_renderer(&frame);
	// Must succeed before the pass begins, because the pass takes the combined transform as an
	// option. Up to here no frame region is initialized, so these exits have just the buffer to
	// release.
	if (!update_combined_color_transform(scene_output, state, options, frame.render_gamma)) {
		wlr_buffer_unlock(frame.buffer);
		return false;
	}
	if (!begin_frame_pass(&frame)) {
		wlr_buffer_unlock(frame.buffer);
		return false;
	}

	// From here on the ring has been rotated and counts this buffer as up to date. An earlier
	// failure leaves the damage pending for the next attempt, while a later one has to add it
	// back.
	compute_buffer_damage(&frame);
	prepare_blur_and_offscreen(&frame);
	pixman_region32_init(&frame.pending_blur);
	scene_optimized_blur_pending_area(scene, frame.data.list, frame.data.list_len,
			&frame.pending_blur);
	draw_frame_contents(&frame);
	send_scanout_feedback(&frame);
	if (frame.overlays) {
		draw_overlays(&frame);
	}
	// Finished after the overlays, the last users of the damage; capture copies share this
	// region's storage, so it must outlive them too.
	pixman_region32_fini(&frame.data.damage);
	restore_blur_halo(&frame);

	struct fx_framebuffer *submitted = mark_output_framebuffer(&frame);
	// Reported to callers that accept incomplete frames. For the others check_effects is set, and
	// a failed effect makes the frame fail.
	if (options->tolerate_effect_failures) {
		scene_output->dropped_effects = frame.dropped;
	}
	scene_optimized_blur_settle_visibility(scene, frame.data.list, frame.data.list_len,
			&frame.pending_blur);
	pixman_region32_fini(&frame.pending_blur);

	if (!wlr_render_pass_submit(frame.pass)) {
		wlr_buffer_unlock(frame.buffer);
		// The buffer's content is unknown after a failed submit, though the ring already treats it
		// as drawn. Damaging everything makes the next frame repaint it in full.
		wlr_damage_ring_add_whole(&scene_output->damage_ring);
		return false;
	}
	// Done after the submit succeeded, so a frame that never reached the output does not drop the
	// capture saved on it.
	if (frame.capture.release_capture && submitted != NULL) {
		fx_framebuffer_release_effect_capture(submitted);
	}
	set_buffer_on_state(&frame);
	return true;
}

bool wlr_scene_output_build_state(struct wlr_scene_output *scene_output,
		struct wlr_output_state *state,
		const struct wlr_scene_output_state_options *options) {
	struct wlr_scene_output_state_options default_options = {0};
	if (options == NULL) {
		options = &default_options;
	}
	struct wlr_output *output = scene_output->output;
	bool enabled = (state->committed & WLR_OUTPUT_STATE_ENABLED) ? state->enabled :
								       output->enabled;
	// The cursor lock rule is first evaluated for the output as it will be after this state, so
	// that the frame is built with the matching kind of cursor. Nothing has been committed yet, so
	// the second call goes back to the output's present condition, whether or not the build
	// succeeded.
	scene_output_cursor_lock_rule(scene_output, enabled,
			output_pending_image_description(output, state));
	bool ok = scene_output_build_frame(scene_output, state, options);
	scene_output_cursor_lock_rule(scene_output, output->enabled, output->image_description);
	return ok;
}

// Builds and commits in one go. True also covers the case where no frame was needed and nothing
// was committed. A failed build is not committed, and options may be NULL because the builder
// supplies defaults.
bool wlr_scene_output_commit(struct wlr_scene_output *scene_output,
		const struct wlr_scene_output_state_options *options) {
	if (!wlr_scene_output_needs_frame(scene_output)) {
		return true;
	}
	struct wlr_output_state state;
	wlr_output_state_init(&state);
	bool ok = wlr_scene_output_build_state(scene_output, &state, options);
	if (ok) {
		ok = wlr_output_commit_state(scene_output->output, &state);
	}
	// Runs on failure as well, since the state may already hold damage or a buffer lock.
	wlr_output_state_finish(&state);
	return ok;
}

// Passes the event to each buffer in enabled branches; a disabled tree hides all its children.
// Trees whose buffer_count is zero are skipped to save the walk. Whether a buffer lies on this
// output is not checked here.
static void scene_node_send_frame_done(struct wlr_scene_node *node,
		struct wlr_scene_frame_done_event *event) {
	if (!node->enabled) {
		return;
	}
	if (node->type == WLR_SCENE_NODE_BUFFER) {
		wlr_scene_buffer_send_frame_done(wlr_scene_buffer_from_node(node), event);
	} else if (node->type == WLR_SCENE_NODE_TREE &&
			wlr_scene_tree_from_node(node)->buffer_count > 0) {
		struct wlr_scene_tree *tree = wlr_scene_tree_from_node(node);
		struct wlr_scene_node *child;
		wl_list_for_each(child, &tree->children, link) {
			scene_node_send_frame_done(child, event);
		}
	}
}

void wlr_scene_output_send_frame_done(struct wlr_scene_output *scene_output, struct timespec *now) {
	struct wlr_scene_frame_done_event event = {
		.output = scene_output,
		.when = *now,
	};
	scene_node_send_frame_done(&scene_output->scene->tree.node, &event);
}

// Calls the iterator for each enabled buffer that overlaps the output box, with lx and ly as its
// layout position. Offsets add up on the way down: a buffer at 20,10 in a tree at 100,50 is
// reported at 120,60. The list walk is not removal-safe, so the iterator must not destroy the node
// it is given.
static void scene_output_for_each_buffer_walk(struct wlr_scene_node *node, int lx, int ly,
		const struct wlr_box *output_box, wlr_scene_buffer_iterator_func_t iterator,
		void *user_data) {
	if (!node->enabled) {
		return;
	}
	lx += node->x;
	ly += node->y;
	if (node->type == WLR_SCENE_NODE_BUFFER) {
		struct wlr_box node_box = {.x = lx, .y = ly};
		scene_node_get_size(node, &node_box.width, &node_box.height);
		struct wlr_box intersection;
		// Only the box is compared, so a buffer completely covered by other windows is still
		// reported.
		if (wlr_box_intersection(&intersection, output_box, &node_box)) {
			iterator(wlr_scene_buffer_from_node(node), lx, ly, user_data);
		}
	} else if (node->type == WLR_SCENE_NODE_TREE &&
			wlr_scene_tree_from_node(node)->buffer_count > 0) {
		struct wlr_scene_tree *tree = wlr_scene_tree_from_node(node);
		struct wlr_scene_node *child;
		wl_list_for_each(child, &tree->children, link) {
			scene_output_for_each_buffer_walk(child, lx, ly, output_box, iterator,
					user_data);
		}
	}
}

void wlr_scene_output_for_each_buffer(struct wlr_scene_output *scene_output,
		wlr_scene_buffer_iterator_func_t iterator, void *user_data) {
	struct wlr_box box;
	// The box is in layout coordinates, matching the walk, which starts from 0,0 at the scene
	// root.
	scene_output_box(scene_output, &box);
	scene_output_for_each_buffer_walk(&scene_output->scene->tree.node, 0, 0, &box, iterator,
			user_data);
}
