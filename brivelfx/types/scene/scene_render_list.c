/* The render list of an output's frame, and the capture list of a box, from a walk of the scene. */

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <wlr/render/color.h>
#include <wlr/types/wlr_buffer.h>
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_linux_dmabuf_v1.h>
#include <wlr/types/wlr_output.h>
#include <wlr/util/log.h>
#include <wlr/util/region.h>
#include <wlr/util/transform.h>

#include "scene/capture_exclusion.h"
#include "types/scene/scene.h"
#include "scene/scanout_status.h"
#include "types/scene/scene_effects.h"
#include "types/scene/scene_frame.h"
#include "types/scene/scene_fx_bridge.h"

// Flattens the scene tree into lists that later steps can work through without walking the tree
// again. For an output's frame, the walk fills scene_output->render_list; the direct scan-out
// attempt then reads that list, so it has to be built for the frame first, and a list of one
// fitting buffer lets the output show it without compositing. A second walk builds a capture list
// for a box, whose entries own heap regions that the finish function frees. Both walks drop nodes
// that would draw nothing, and the transform helpers map logical boxes and regions into the
// target's pixels.
#define DMABUF_FEEDBACK_DEBOUNCE_FRAMES 30

// Expects a box relative to the logical box's origin, unlike render_data_transform_region, which
// subtracts that origin itself. Edges are rounded instead of sizes, so boxes that touch still
// touch afterwards: at scale 1.5, x 1 with width 1 becomes 2 to 3, and its neighbour at x 2 starts
// at 3.
void render_data_transform_box(const struct render_data *data, struct wlr_box *box) {
	float scale = data->scale;
	// Both edge tests need the unscaled box, so they come before box is overwritten below. An
	// empty box is never stretched to the edge.
	bool right_edge = box->width > 0 && box->x + box->width == data->logical.width;
	bool bottom_edge = box->height > 0 && box->y + box->height == data->logical.height;
	int x1 = (int)roundf((float)box->x * scale);
	int x2 = (int)roundf((float)(box->x + box->width) * scale);
	int y1 = (int)roundf((float)box->y * scale);
	int y2 = (int)roundf((float)(box->y + box->height) * scale);
	box->x = x1;
	box->y = y1;
	box->width = x2 - x1;
	box->height = y2 - y1;
	// A box that ends at the logical edge must end at the last pixel too, though rounding may say
	// otherwise: with a logical width of 910, scale 1.5 and trans_width 1366, the rounded end is
	// 1365 and one column would stay uncovered.
	if (right_edge) {
		box->width = data->trans_width - x1;
	}
	if (bottom_edge) {
		box->height = data->trans_height - y1;
	}
	wlr_box_transform(box, box, wlr_output_transform_invert(data->transform), data->trans_width,
			data->trans_height);
	// The offset is added after the transform, so it counts along the target's own axes, not the
	// logical ones.
	box->x += data->offset_x;
	box->y += data->offset_y;
}

// Takes a region in scene coordinates and changes it in place. The order matters: the logical
// origin is removed before scaling, and the offset is added once the region is in the target's
// orientation.
void render_data_transform_region(const struct render_data *data, pixman_region32_t *region,
		bool grow_fractional) {
	pixman_region32_translate(region, -data->logical.x, -data->logical.y);
	wlr_region_scale(region, region, data->scale);
	// At a scale such as 1.25 logical edges can fall inside a pixel, so callers that ask for it
	// get one more pixel on each side. A whole scale such as 2 equals its floor and adds nothing.
	if (grow_fractional && floorf(data->scale) != data->scale) {
		wlr_region_expand(region, region, 1);
	}
	wlr_region_transform(region, region, wlr_output_transform_invert(data->transform),
			data->trans_width, data->trans_height);
	pixman_region32_translate(region, data->offset_x, data->offset_y);
}

// What the walk hands to construct_render_list_iterator for each node; it lives on the builder's
// stack for one walk.
struct render_list_walk {
	struct wlr_scene *scene;
	struct wl_array *list;
	struct wlr_box box; // the logical box
	bool cull_background;
	bool fractional;
	bool has_animations;
	// The largest reach of an animation in the scene, in logical units. Zero lets node_shown_in
	// answer from node->visible without growing it.
	int margin;
	bool highlight;
};

// Alpha alone decides: a colour of {1, 0, 0, 0} counts as invisible whatever its other channels
// hold.
static bool color_is_invisible(const float color[4]) {
	return color[3] == 0.0f;
}

// Tells from a node's own properties whether drawing it could change a pixel. Position and visible
// region are left to later tests.
static bool node_is_invisible(struct wlr_scene_node *node) {
	switch (node->type) {
	case WLR_SCENE_NODE_RECT:
		return color_is_invisible(wlr_scene_rect_from_node(node)->color);
	case WLR_SCENE_NODE_SHADOW:
		return color_is_invisible(wlr_scene_shadow_from_node(node)->color);
	case WLR_SCENE_NODE_BUFFER: {
		struct wlr_scene_buffer *scene_buffer = wlr_scene_buffer_from_node(node);
		// A node may hold a texture without a buffer, and that is still enough to draw it.
		return scene_buffer->buffer == NULL && scene_buffer->texture == NULL;
	}
	case WLR_SCENE_NODE_BORDER: {
		struct wlr_scene_border *border = wlr_scene_border_from_node(node);
		// Each ring needs both a width and some alpha; the border is dropped only when neither
		// ring has them.
		bool inner = border->inner_width > 0 && border->inner_color[3] != 0.0f;
		bool outer = border->outer_width > 0 && border->outer_color[3] != 0.0f;
		return !inner && !outer;
	}
	case WLR_SCENE_NODE_BLUR:
	case WLR_SCENE_NODE_OPTIMIZED_BLUR:
	case WLR_SCENE_NODE_TREE:
		return false;
	}
	return false;
}

// Whether drawing the node would just repeat the background colour. A wrong "no" costs one
// needless draw, while a wrong "yes" would lose a node, so each doubtful case answers false.
static bool shows_only_background(struct wlr_scene *scene, struct wlr_scene_node *node) {
	const float *background = scene->background_color;
	if (background[3] != 1.0f) {
		return false;
	}
	if (node->type == WLR_SCENE_NODE_RECT) {
		struct wlr_scene_rect *rect = wlr_scene_rect_from_node(node);
		// Rounded corners or a clipped region mean that the rect doesn't fill its box evenly, so
		// such a rect is kept even when its colour is the background's.
		return memcmp(rect->color, background, sizeof(rect->color)) == 0 &&
				fx_corner_radii_is_empty(&rect->corner_radii) &&
				fx_corner_radii_is_empty(&rect->clipped_region.corner_radii) &&
				wlr_box_empty(&rect->clipped_region.area);
	}
	if (node->type == WLR_SCENE_NODE_BUFFER) {
		struct wlr_scene_buffer *scene_buffer = wlr_scene_buffer_from_node(node);
		if (!scene_buffer_is_plain_single_pixel(scene_buffer) ||
				scene_buffer->opacity != 1.0f ||
				!fx_corner_radii_is_empty(&scene_buffer->corner_radii)) {
			return false;
		}
		// Channels are 32-bit fractions of UINT32_MAX, divided as doubles and then narrowed to the
		// background's float precision: 0x80000000 becomes 0.5f and matches a background channel
		// of 0.5f exactly.
		for (int i = 0; i < 4; i++) {
			float channel = (float)((double)scene_buffer->single_pixel_buffer_color[i] /
					(double)UINT32_MAX);
			if (channel != background[i]) {
				return false;
			}
		}
		return true;
	}
	return false;
}

// Takes the largest expansion between the node and the root, not the sum: 4 on the node and 10 on
// its tree give 10.
static int ancestors_animation_expand(struct wlr_scene_node *node) {
	int margin = 0;
	for (; node != NULL; node = node->parent != NULL ? &node->parent->node : NULL) {
		int own = wlr_scene_node_animation_expand(node);
		if (own > margin) {
			margin = own;
		}
	}
	return margin;
}

// Whether the node's visible region, grown by its animations' margin, meets
// the walked box. Most nodes answer from the region's extents alone.
static bool node_shown_in(struct wlr_scene_node *node, const struct render_list_walk *walk) {
	const struct wlr_box *box = &walk->box;
	// With no margin the extents settle two common cases without copying a region: wholly inside
	// the box, and wholly outside it.
	if (walk->margin <= 0) {
		if (!pixman_region32_not_empty(&node->visible)) {
			return false;
		}
		const pixman_box32_t *e = pixman_region32_extents(&node->visible);
		if (e->x1 >= box->x && e->y1 >= box->y && e->x2 <= box->x + box->width &&
				e->y2 <= box->y + box->height) {
			return true;
		}
		// x2 and y2 are exclusive, so extents that end exactly where the box begins don't meet it.
		if (e->x2 <= box->x || e->y2 <= box->y || e->x1 >= box->x + box->width ||
				e->y1 >= box->y + box->height) {
			return false;
		}
	}
	// What remains straddles the box's edge or has to be grown. Extents can overlap the box while
	// none of the region's rectangles do, so the exact region is intersected, on a copy that
	// leaves node->visible alone.
	pixman_region32_t visible;
	pixman_region32_init(&visible);
	pixman_region32_copy(&visible, &node->visible);
	if (walk->margin > 0) {
		scene_region_grow(&visible, ancestors_animation_expand(node));
	}
	pixman_region32_intersect_rect(&visible, &visible, box->x, box->y, box->width, box->height);
	bool shown = pixman_region32_not_empty(&visible);
	pixman_region32_fini(&visible);
	return shown;
}

// Lists one node or skips it, testing from cheap to costly. It returns false in every case, even
// when the list can't grow; that node is then simply not listed.
static bool construct_render_list_iterator(struct wlr_scene_node *node, int lx, int ly,
		const pixman_region32_t *clip, void *user_data) {
	struct render_list_walk *walk = user_data;

	if (node_is_invisible(node)) {
		return false;
	}

	size_t listed = walk->list->size / sizeof(struct render_list_entry);
	// At a fractional scale a background-coloured node is culled only while the list is still
	// empty. In a frame with animations, a node that has a nearest animation is kept.
	if (walk->cull_background && (!walk->fractional || listed == 0) &&
			(!walk->has_animations || scene_node_nearest_animation(node) == NULL) &&
			shows_only_background(walk->scene, node)) {
		return false;
	}

	if (!node_shown_in(node, walk)) {
		return false;
	}

	// wl_array_add may move the storage, so an entry pointer is good only until the next add. The
	// new bytes are not cleared; the assignment below zeroes the fields it doesn't name, region
	// among them.
	struct render_list_entry *entry = wl_array_add(walk->list, sizeof(*entry));
	if (entry == NULL) {
		return false;
	}
	*entry = (struct render_list_entry){
		.node = node,
		.highlight_transparent_region = walk->highlight,
		.x = lx,
		.y = ly,
	};
	return false;
}

void scene_output_build_render_list(struct wlr_scene_output *scene_output,
		const struct render_data *data, const struct frame_flags *flags) {
	struct wlr_scene *scene = scene_output->scene;
	struct wl_array *list = &scene_output->render_list;
	// Only the size is reset: the storage of the previous frame is reused.
	list->size = 0;

	int margin = scene_effects_max_expand(scene_effects_get(scene));
	// walk.box stays the plain logical box, while the walk below uses a widened one. Culling is on
	// only when visibility is calculated, the frame needs no isolation and scene blur is off.
	struct render_list_walk walk = {
		.scene = scene,
		.list = list,
		.box = data->logical,
		.cull_background = scene->calculate_visibility && !flags->needs_isolation &&
				!is_scene_blur_enabled(&scene->blur_data),
		.fractional = floorf(data->scale) != data->scale,
		.has_animations = flags->has_animations,
		.margin = margin,
		.highlight = scene->highlight_transparent_region,
	};
	// Widened so that nodes outside the output whose animation may reach into it are visited too:
	// a margin of 10 turns 0,0 1920x1080 into -10,-10 1940x1100. node_shown_in then decides with
	// the node's own margin.
	struct wlr_box walk_box = data->logical;
	if (margin > 0) {
		walk_box.x -= margin;
		walk_box.y -= margin;
		walk_box.width += 2 * margin;
		walk_box.height += 2 * margin;
	}
	scene_nodes_in_box(&scene->tree.node, &walk_box, construct_render_list_iterator, &walk);

	// Give back what a frame with many more nodes needed.
	if (list->alloc > 4 * list->size && list->alloc > 64 * sizeof(struct render_list_entry)) {
		// Lists with room for 64 entries or fewer are left alone. An empty list keeps one byte,
		// because realloc to zero may free the block and because wl_array_add takes an alloc of 0
		// to mean that there is no block to reuse.
		void *shrunk = realloc(list->data, list->size > 0 ? list->size : 1);
		// A failed realloc leaves the old block in place, so data and alloc stay as they were.
		if (shrunk != NULL) {
			list->data = shrunk;
			list->alloc = list->size > 0 ? list->size : 1;
		}
	}
}

struct capture_list_walk {
	struct capture_list *list;
	const struct wlr_box *box;
};

// Adds a node with the part of its rectangle that lies in the box and in the clip. Returns true
// only after an allocation failure, with failed set; a node that is merely skipped returns false.
static bool capture_list_iterator(struct wlr_scene_node *node, int lx, int ly,
		const pixman_region32_t *clip, void *user_data) {
	struct capture_list_walk *walk = user_data;
	if (node_is_invisible(node) || brivelfx_scene_node_capture_excluded(node)) {
		return false;
	}
	int width, height;
	scene_node_get_size(node, &width, &height);
	pixman_region32_t *region = malloc(sizeof(*region));
	if (region == NULL) {
		walk->list->failed = true;
		return true;
	}
	pixman_region32_init_rect(region, lx, ly, width, height);
	// pixman returns false when it runs out of memory, which must not be mistaken for an empty
	// result.
	bool ok = pixman_region32_intersect_rect(region, region, walk->box->x, walk->box->y,
			walk->box->width, walk->box->height);
	if (ok && clip != NULL) {
		ok = pixman_region32_intersect(region, region, clip);
	}
	// An empty region just drops the node, while a pixman failure marks the whole list as failed.
	if (!ok || !pixman_region32_not_empty(region)) {
		pixman_region32_fini(region);
		free(region);
		walk->list->failed = walk->list->failed || !ok;
		return !ok;
	}
	// Until the entry is stored nothing else owns the region, so this failure path has to free it.
	struct render_list_entry *entry = wl_array_add(&walk->list->entries, sizeof(*entry));
	if (entry == NULL) {
		pixman_region32_fini(region);
		free(region);
		walk->list->failed = true;
		return true;
	}
	*entry = (struct render_list_entry){
		.node = node,
		.x = lx,
		.y = ly,
		.region = region,
	};
	return false;
}

// Callers need to look at list->failed: after a failure the list holds only the nodes gathered so
// far. scene_capture_list_finish is needed in either case.
void scene_capture_list_build(struct wlr_scene *scene, const struct wlr_box *box,
		struct capture_list *list) {
	wl_array_init(&list->entries);
	list->failed = false;
	struct capture_list_walk walk = {.list = list, .box = box};
	scene_nodes_in_box(&scene->tree.node, box, capture_list_iterator, &walk);
}

// Works on capture lists only: it frees the region of every entry, and entries of an output's
// render list carry none.
void scene_capture_list_finish(struct capture_list *list) {
	struct render_list_entry *entry;
	wl_array_for_each(entry, &list->entries) {
		pixman_region32_t *region = (pixman_region32_t *)entry->region;
		pixman_region32_fini(region);
		free(region);
	}
	wl_array_release(&list->entries);
}

void scene_buffer_send_dmabuf_feedback(struct wlr_scene *scene,
		struct wlr_scene_buffer *scene_buffer,
		const struct wlr_linux_dmabuf_feedback_v1_init_options *options) {
	if (scene->linux_dmabuf_v1 == NULL) {
		return;
	}
	struct wlr_scene_surface *surface = wlr_scene_surface_try_from_buffer(scene_buffer);
	if (surface == NULL) {
		return;
	}
	// The options last used are kept on the buffer node, so repeating the call in each frame does
	// nothing until the renderer, the output or the layer event changes.
	struct wlr_linux_dmabuf_feedback_v1_init_options *prev =
			&scene_buffer->prev_feedback_options;
	if (prev->main_renderer == options->main_renderer &&
			prev->scanout_primary_output == options->scanout_primary_output &&
			prev->output_layer_feedback_event == options->output_layer_feedback_event) {
		return;
	}
	*prev = *options;

	struct wlr_linux_dmabuf_feedback_v1 feedback = {0};
	if (!wlr_linux_dmabuf_feedback_v1_init_with_options(&feedback, options)) {
		return;
	}
	// Asks the client to draw in the output's orientation, since scanout_check refuses a buffer
	// whose transform differs from the output's.
	enum wl_output_transform transform = options->scanout_primary_output != NULL ?
			options->scanout_primary_output->transform :
			WL_OUTPUT_TRANSFORM_NORMAL;
	wlr_surface_set_preferred_buffer_transform(surface->surface, transform);
	wlr_linux_dmabuf_v1_set_surface_feedback(scene->linux_dmabuf_v1, surface->surface,
			&feedback);
	wlr_linux_dmabuf_feedback_v1_finish(&feedback);
}

// Whether the output can show the buffer's colours unconverted. Zero means that the buffer doesn't
// name a transfer function or primaries.
static bool color_description_matches(const struct wlr_scene_buffer *buffer,
		const struct wlr_output_image_description *description) {
	enum wlr_color_transfer_function tf = buffer->transfer_function;
	enum wlr_color_named_primaries pr = buffer->primaries;
	if (description != NULL) {
		if (tf != 0) {
			return tf == description->transfer_function && pr == description->primaries;
		}
		// Primaries named without a transfer function are taken as sRGB-encoded, so only an output
		// described with the sRGB function can match.
		if (pr != 0) {
			return description->transfer_function == WLR_COLOR_TRANSFER_FUNCTION_SRGB &&
					pr == description->primaries;
		}
		return false;
	}
	// Without a description the output counts as plain sRGB, which a buffer that names nothing is
	// taken to match.
	if (tf == 0 && pr == 0) {
		return true;
	}
	return (tf == WLR_COLOR_TRANSFER_FUNCTION_SRGB || tf == 0) &&
			pr == WLR_COLOR_NAMED_PRIMARIES_SRGB;
}

// Two cases need no conversion: nothing declared at all, or identity encoding with full range. A
// declared range without an encoding fails the test.
static bool encoding_matches(const struct wlr_scene_buffer *buffer) {
	if (buffer->color_encoding == WLR_COLOR_ENCODING_NONE) {
		return buffer->color_range == WLR_COLOR_RANGE_NONE;
	}
	return buffer->color_encoding == WLR_COLOR_ENCODING_IDENTITY &&
			buffer->color_range == WLR_COLOR_RANGE_FULL;
}

// Logs changes only, so a steady state doesn't write a line per frame.
static void log_scanout(struct wlr_scene_output *scene_output, bool enabled) {
	if (scene_output->prev_scanout == enabled) {
		return;
	}
	scene_output->prev_scanout = enabled;
	wlr_log(WLR_DEBUG, "Direct scan-out %s", enabled ? "enabled" : "disabled");
}

// Returns the first reason found against scan-out, so the order decides what is reported: two
// nodes together with a colour transform give COLOR_CONVERSION, not COMPOSITED. It changes nothing
// itself.
static int32_t scanout_check(struct wlr_scene_output *scene_output,
		const struct wlr_output_state *state, const struct render_data *data,
		const struct wlr_scene_output_state_options *options,
		const struct frame_flags *flags) {
	struct wlr_scene *scene = scene_output->scene;
	struct wlr_output *output = scene_output->output;
	size_t len = scene_output->render_list.size / sizeof(struct render_list_entry);
	const struct wlr_output_image_description *description =
			output_pending_image_description(output, state);

	if (!scene->direct_scanout || !scene_output->direct_scanout_enabled) {
		return WLR_SCENE_SCANOUT_DISABLED;
	}
	if (options->hdr_capture || options->capture_exclusion) {
		return WLR_SCENE_SCANOUT_CAPTURE;
	}
	if (options->color_transform != NULL || flags->render_gamma != NULL ||
			(scene_output->hdr_white_point_active && data->pq)) {
		return WLR_SCENE_SCANOUT_COLOR_CONVERSION;
	}
	if (len == 0) {
		return WLR_SCENE_SCANOUT_NO_CANDIDATE;
	}
	if (len > 1) {
		return WLR_SCENE_SCANOUT_COMPOSITED;
	}
	if (scene->debug_damage_option == WLR_SCENE_DEBUG_DAMAGE_HIGHLIGHT) {
		return WLR_SCENE_SCANOUT_DEBUG_DAMAGE;
	}
	if (flags->isolated_effects || flags->window_effects) {
		return WLR_SCENE_SCANOUT_EFFECTS;
	}
	// The length tests above leave exactly one entry, so data is valid to read here.
	struct render_list_entry *entry = scene_output->render_list.data;
	struct wlr_scene_node *node = entry->node;
	if (node->type != WLR_SCENE_NODE_BUFFER) {
		return WLR_SCENE_SCANOUT_NO_CANDIDATE;
	}
	// The visible region has to equal the node's full rectangle. If any part is hidden or lies off
	// the output, showing the whole buffer would differ from the composited picture.
	int width, height;
	scene_node_get_size(node, &width, &height);
	pixman_region32_t whole;
	pixman_region32_init_rect(&whole, entry->x, entry->y, width, height);
	bool cropped = !pixman_region32_equal(&whole, &node->visible);
	pixman_region32_fini(&whole);
	if (cropped) {
		return WLR_SCENE_SCANOUT_CROPPED;
	}
	if (state->committed &
			(WLR_OUTPUT_STATE_MODE | WLR_OUTPUT_STATE_ENABLED |
					WLR_OUTPUT_STATE_RENDER_FORMAT)) {
		return WLR_SCENE_SCANOUT_MODESET;
	}
	if (!wlr_output_is_direct_scanout_allowed(output)) {
		return output->attach_render_locks > 0 ? WLR_SCENE_SCANOUT_RENDER_LOCKED :
							 WLR_SCENE_SCANOUT_SOFTWARE_CURSOR;
	}
	struct wlr_scene_buffer *buffer = wlr_scene_buffer_from_node(node);
	if (buffer->buffer == NULL) {
		return WLR_SCENE_SCANOUT_NO_CANDIDATE;
	}
	// A transform pending in this commit wins over the current one, because it will be in force
	// when the buffer is shown.
	enum wl_output_transform output_transform =
			(state->committed & WLR_OUTPUT_STATE_TRANSFORM) ? state->transform :
									  output->transform;
	if (buffer->transform != output_transform) {
		return WLR_SCENE_SCANOUT_TRANSFORM;
	}
	if (buffer->luminance_multiplier != 1.0f || buffer->has_custom_primaries ||
			buffer->luminances.reference > 0.0f || buffer->luminance_flag ||
			!color_description_matches(buffer, description) ||
			!encoding_matches(buffer)) {
		return WLR_SCENE_SCANOUT_COLOR_CONVERSION;
	}
	return WLR_SCENE_SCANOUT_SCANNED_OUT;
}

// Counts frames with a scan-out candidate, whether shown or rejected by the output; other frames
// count down. Starting from 0, thirty such frames reach the limit and the next one sends feedback.
static void debounce_up(struct wlr_scene_output *scene_output) {
	if (scene_output->dmabuf_feedback_debounce < DMABUF_FEEDBACK_DEBOUNCE_FRAMES) {
		scene_output->dmabuf_feedback_debounce++;
	}
}

// On true, state carries the buffer to commit. On false, state is as the caller passed it, so the
// frame can still be composited.
bool scene_output_try_direct_scanout(struct wlr_scene_output *scene_output,
		struct wlr_output_state *state, const struct render_data *data,
		const struct wlr_scene_output_state_options *options,
		const struct frame_flags *flags) {
	struct wlr_output *output = scene_output->output;
	int32_t status = scanout_check(scene_output, state, data, options, flags);
	scene_output->direct_scanout_status = status;
	if (status != WLR_SCENE_SCANOUT_SCANNED_OUT) {
		scene_output->direct_scanout_buffer = NULL;
		if (scene_output->dmabuf_feedback_debounce > 0) {
			scene_output->dmabuf_feedback_debounce--;
		}
		log_scanout(scene_output, false);
		return false;
	}

	struct render_list_entry *entry = scene_output->render_list.data;
	struct wlr_scene_buffer *buffer = wlr_scene_buffer_from_node(entry->node);

	// Sent before the output test, so a client whose buffer keeps being rejected still learns what
	// this output takes. Limiting it to the primary output stops two outputs from overwriting each
	// other's feedback.
	if (scene_output->dmabuf_feedback_debounce >= DMABUF_FEEDBACK_DEBOUNCE_FRAMES &&
			buffer->primary_output == scene_output) {
		struct wlr_linux_dmabuf_feedback_v1_init_options feedback = {
			.main_renderer = output->renderer,
			.scanout_primary_output = output,
		};
		scene_buffer_send_dmabuf_feedback(scene_output->scene, buffer, &feedback);
	}

	// The attempt is built on a copy, which keeps a failed test from leaving buffer fields in the
	// caller's state.
	struct wlr_output_state pending;
	wlr_output_state_init(&pending);
	bool ok = wlr_output_state_copy(&pending, state);
	if (ok) {
		struct wlr_fbox whole = {0, 0, buffer->buffer_width, buffer->buffer_height};
		// The 90 bit is set in all four quarter-turn transforms, where the sides swap: a 1080x1920
		// buffer is compared as 1920x1080.
		if (buffer->transform & WL_OUTPUT_TRANSFORM_90) {
			whole.width = buffer->buffer_height;
			whole.height = buffer->buffer_width;
		}
		const struct wlr_fbox *src = &buffer->src_box;
		if (!wlr_fbox_empty(src) &&
				!(src->x == whole.x && src->y == whole.y &&
						src->width == whole.width &&
						src->height == whole.height)) {
			pending.buffer_src_box = *src;
		}
		// Made relative to the output first, as render_data_transform_box expects.
		struct wlr_box dst = {
			.x = entry->x - scene_output->x,
			.y = entry->y - scene_output->y,
		};
		scene_node_get_size(entry->node, &dst.width, &dst.height);
		render_data_transform_box(data, &dst);
		pending.buffer_dst_box = dst;

		struct wlr_buffer *wlr_buffer = buffer->buffer;
		struct wlr_client_buffer *client_buffer = wlr_client_buffer_get(wlr_buffer);
		// Prefers the client's own buffer over the wrapper around it, but only while that buffer
		// is still locked.
		if (client_buffer != NULL && client_buffer->source != NULL &&
				client_buffer->source->n_locks > 0) {
			wlr_buffer = client_buffer->source;
		}
		wlr_output_state_set_buffer(&pending, wlr_buffer);
		if (buffer->wait_timeline != NULL) {
			wlr_output_state_set_wait_timeline(&pending, buffer->wait_timeline,
					buffer->wait_point);
		}
		// The point grows with each attempt, so one that the output rejects uses up a number and
		// no point is signalled twice.
		if (scene_output->out_timeline != NULL) {
			scene_output->out_point++;
			wlr_output_state_set_signal_timeline(&pending, scene_output->out_timeline,
					scene_output->out_point);
		}
		ok = wlr_output_test_state(output, &pending);
	}
	if (!ok) {
		wlr_output_state_finish(&pending);
		scene_output->direct_scanout_status = WLR_SCENE_SCANOUT_REJECTED;
		scene_output->direct_scanout_buffer = NULL;
		debounce_up(scene_output);
		log_scanout(scene_output, false);
		return false;
	}

	wlr_output_state_copy(state, &pending);
	wlr_output_state_finish(&pending);

	// Tells the buffer's listeners which timeline point releases this frame; the surface node
	// passes it on to the client's explicit sync state.
	struct wlr_scene_output_sample_event sample = {
		.output = scene_output,
		.direct_scanout = true,
		.release_timeline = scene_output->out_timeline,
		.release_point = scene_output->out_point,
	};
	wl_signal_emit_mutable(&buffer->events.output_sample, &sample);

	scene_output->direct_scanout_buffer = buffer;
	debounce_up(scene_output);
	log_scanout(scene_output, true);
	if (output->renderer != NULL && scene_renderer_is_fx(output->renderer)) {
		scene_fx_invalidate_blend(output);
	}
	return true;
}

// Indexed by status value. A status added without an entry here would read as NULL if it lies
// inside the table.
static const char *const kScanoutStatusWords[] = {
	[WLR_SCENE_SCANOUT_SCANNED_OUT] = "",
	[WLR_SCENE_SCANOUT_DISABLED] = "disabled",
	[WLR_SCENE_SCANOUT_NO_CANDIDATE] = "no_candidate",
	[WLR_SCENE_SCANOUT_COMPOSITED] = "composited",
	[WLR_SCENE_SCANOUT_EFFECTS] = "effects",
	[WLR_SCENE_SCANOUT_COLOR_CONVERSION] = "color_conversion",
	[WLR_SCENE_SCANOUT_CAPTURE] = "capture",
	[WLR_SCENE_SCANOUT_CROPPED] = "cropped",
	[WLR_SCENE_SCANOUT_TRANSFORM] = "transform",
	[WLR_SCENE_SCANOUT_MODESET] = "modeset",
	[WLR_SCENE_SCANOUT_RENDER_LOCKED] = "render_locked",
	[WLR_SCENE_SCANOUT_SOFTWARE_CURSOR] = "software_cursor",
	[WLR_SCENE_SCANOUT_REJECTED] = "rejected",
	[WLR_SCENE_SCANOUT_DEBUG_DAMAGE] = "debug_damage",
};

// Returns NULL for a status outside the table. The sign is tested before the cast, which would
// turn -1 into a huge index. The strings are static and not to be freed.
const char *wlr_scene_scanout_status_word(int32_t status) {
	if (status < 0 ||
			(size_t)status >= sizeof(kScanoutStatusWords) /
							sizeof(kScanoutStatusWords[0])) {
		return NULL;
	}
	return kScanoutStatusWords[status];
}
