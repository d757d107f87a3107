/*
 * Drawing an animated or effect-bearing subtree: its capture, isolation and the effect drawn over
 * it.
 */

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <wlr/types/wlr_output.h>
#include <wlr/util/region.h>

#include "render/fx_renderer/fx_effect_pass.h"
#include "render/fx_renderer/fx_render_pass.h"
#include "render/fx_renderer/fx_renderer.h"
#include "types/scene/scene.h"
#include "types/scene/scene_effects.h"
#include "types/scene/scene_frame.h"

// Draws a frame's render list from its last entry, the bottom one, down to entry 0, and sends
// subtrees animated with shaders through effect buffers. render_workspace_scene starts
// render_animated_range, which hands a run of entries under an animated node to draw_animated_run;
// that opens the buffers, calls render_animated_range again for the contents and closes the
// buffers with their effects. Backdrops, reveals, shadows and deformed captures draw from a
// modified copy of render_data, whose keys and flags decide what is left out and keep the
// recursion finite. Buffers nest, so they are closed innermost first.
static struct fx_render_pass *pass_of(const struct render_data *data) {
	return fx_get_render_pass(data->render_pass);
}

static struct fx_renderer *renderer_of(const struct render_data *data) {
	return pass_of(data)->output_buffer->renderer;
}

// A shader belongs to the renderer that made it, so one from another renderer counts as absent,
// just like an empty slot.
static bool own_shader(const struct render_data *data, const struct fx_effect_shader *shader) {
	return shader != NULL && shader->renderer == renderer_of(data);
}

static bool state_has_own_shader(const struct render_data *data,
		const struct scene_animation *state) {
	for (int i = 0; i < SCENE_ANIMATION_SLOT_COUNT; i++) {
		if (own_shader(data, state->shaders[i])) {
			return true;
		}
	}
	return false;
}

// The nearest owner wins: the walk starts at the node itself and stops at the first ancestor that
// has one. Null means the node is shared between owners.
static void *isolation_owner_of(struct wlr_scene_node *node) {
	for (; node != NULL; node = node->parent != NULL ? &node->parent->node : NULL) {
		struct scene_animation *state = scene_node_animation_get(node);
		if (state != NULL && state->isolation_owner != NULL) {
			return state->isolation_owner;
		}
	}
	return NULL;
}

// A node counts as part of its own subtree.
static bool in_subtree(struct wlr_scene_node *node, struct wlr_scene_node *root) {
	for (; node != NULL; node = node->parent != NULL ? &node->parent->node : NULL) {
		if (node == root) {
			return true;
		}
	}
	return false;
}

/* Layout bounds of a node, in buffer pixels (with the fractional growth). */
static void buffer_bounds(const struct render_data *data, struct wlr_scene_node *node, int x, int y,
		int grow, pixman_region32_t *out) {
	scene_node_bounds(node, x, y, out);
	scene_region_grow(out, grow);
	render_data_transform_region(data, out, true);
}

// An empty region gives a box of zero width and height, which callers can detect with
// wlr_box_empty. The cast only drops const; the extents are read, not changed.
static struct wlr_box region_box(const pixman_region32_t *region) {
	const pixman_box32_t *e = pixman_region32_extents((pixman_region32_t *)region);
	return (struct wlr_box){e->x1, e->y1, e->x2 - e->x1, e->y2 - e->y1};
}

static bool meets(const pixman_region32_t *a, const struct wlr_box *box) {
	pixman_region32_t r;
	pixman_region32_init_rect(&r, box->x, box->y, box->width, box->height);
	pixman_region32_intersect(&r, &r, a);
	bool hit = pixman_region32_not_empty(&r);
	pixman_region32_fini(&r);
	return hit;
}

/* The single enabled border child of a tree, or the node when it is one. */
static struct wlr_scene_border *border_of(struct wlr_scene_node *node) {
	if (node->type == WLR_SCENE_NODE_BORDER) {
		return wlr_scene_border_from_node(node);
	}
	if (node->type != WLR_SCENE_NODE_TREE) {
		return NULL;
	}
	struct wlr_scene_border *found = NULL;
	struct wlr_scene_node *child;
	wl_list_for_each(child, &wlr_scene_tree_from_node(node)->children, link) {
		if (child->enabled && child->type == WLR_SCENE_NODE_BORDER) {
			// Two enabled borders make the choice ambiguous, so none is returned. Only direct
			// children are looked at; a border deeper in the tree is not found.
			if (found != NULL) {
				return NULL;
			}
			found = wlr_scene_border_from_node(child);
		}
	}
	return found;
}

// Whether an effect drawn now may record its history. Shadow passes and isolated backdrops draw
// nodes an extra time and must not record. In the second reveal pass, nodes without an owner were
// already recorded in the first, so only owned nodes record, and none do when both passes share
// one owner.
static bool history_flag(const struct render_data *data, struct wlr_scene_node *node) {
	if (data->shadow_pass || data->isolation_key != NULL) {
		return false;
	}
	if (data->reveal_second_pass) {
		return !data->reveal_same_owner && isolation_owner_of(node) != NULL;
	}
	return true;
}

/* Content rectangle of a window effect: for a tree its first enabled buffer. */
static bool content_box(struct wlr_scene_node *node, int nx, int ny, struct wlr_box *box,
		float radii[4]) {
	memset(radii, 0, 4 * sizeof(float));
	struct fx_corner_radii corners = {0};
	if (node->type == WLR_SCENE_NODE_RECT) {
		struct wlr_scene_rect *rect = wlr_scene_rect_from_node(node);
		*box = (struct wlr_box){nx, ny, rect->width, rect->height};
		corners = rect->corner_radii;
	} else if (node->type == WLR_SCENE_NODE_BUFFER) {
		struct wlr_scene_buffer *buffer = wlr_scene_buffer_from_node(node);
		int w, h;
		scene_node_get_size(node, &w, &h);
		*box = wlr_box_empty(&buffer->corner_box) ?
				(struct wlr_box){nx, ny, w, h} :
				(struct wlr_box){nx + buffer->corner_box.x,
					ny + buffer->corner_box.y, buffer->corner_box.width,
					buffer->corner_box.height};
		corners = buffer->corner_radii;
	} else if (node->type == WLR_SCENE_NODE_TREE) {
		struct wlr_scene_node *child;
		wl_list_for_each(child, &wlr_scene_tree_from_node(node)->children, link) {
			if (child->enabled && child->type == WLR_SCENE_NODE_BUFFER) {
				// Only buffers that are direct children qualify, so this recursion goes one level
				// deep. The child's offset is added because nx and ny are the tree's position.
				return content_box(child, nx + child->x, ny + child->y, box, radii);
			}
		}
		return false;
	} else {
		int w, h;
		scene_node_get_size(node, &w, &h);
		*box = (struct wlr_box){nx, ny, w, h};
	}
	// The order is clockwise from the top left: 0 top left, 1 top right, 2 bottom right, 3 bottom
	// left. The clipping tests in apply_window_effects index the array this way.
	radii[0] = corners.top_left;
	radii[1] = corners.top_right;
	radii[2] = corners.bottom_right;
	radii[3] = corners.bottom_left;
	return true;
}

// Applies slots 0 and 1 directly to the pixels already drawn, without a buffer of their own. It
// must therefore run after the contents are drawn and before end_effect_slots closes the buffer
// they were drawn into.
static void apply_window_effects(struct scene_animation *state, struct wlr_scene_node *node, int nx,
		int ny, const pixman_region32_t *effect_region, struct render_data *data) {
	struct wlr_box content;
	float radii[4];
	if (!content_box(node, nx, ny, &content, radii)) {
		return;
	}
	pixman_region32_t bounds;
	pixman_region32_init(&bounds);
	scene_node_bounds(node, nx, ny, &bounds);
	struct wlr_box limit = region_box(&bounds);
	pixman_region32_fini(&bounds);
	// Corners reaching past the node's bounds lose their rounding.
	if (content.x < limit.x) {
		radii[0] = radii[3] = 0;
	}
	// These comparisons have to come before the intersection with limit below; afterwards content
	// no longer reaches past the bounds and no corner would be squared.
	if (content.y < limit.y) {
		radii[0] = radii[1] = 0;
	}
	if (content.x + content.width > limit.x + limit.width) {
		radii[1] = radii[2] = 0;
	}
	if (content.y + content.height > limit.y + limit.height) {
		radii[2] = radii[3] = 0;
	}
	if (!wlr_box_intersection(&content, &content, &limit)) {
		return;
	}
	// Layout coordinates become relative to the output first, then render_data_transform_box takes
	// them to the target buffer.
	content.x -= data->logical.x;
	content.y -= data->logical.y;
	render_data_transform_box(data, &content);
	struct wlr_box target = {0, 0, pass_of(data)->buffer->buffer->width,
		pass_of(data)->buffer->buffer->height};
	if (!wlr_box_intersection(&content, &content, &target) || !meets(effect_region, &content)) {
		return;
	}
	// The radii are still in layout units here: at scale 1.5 a radius of 10 becomes 15.
	for (int i = 0; i < 4; i++) {
		radii[i] *= data->scale;
	}
	for (int slot = 0; slot <= 1; slot++) {
		if (!own_shader(data, state->shaders[slot])) {
			continue;
		}
		struct fx_render_effect_options effect = {
			.shader = state->shaders[slot],
			.parameters = &state->parameters[slot],
			.dst_box = content,
			.node_box = content,
			.transform = data->transform,
			.damage = effect_region,
			.clip = effect_region,
			.history = &state->histories[slot],
			.history_output = data->output->output,
			.record_history = history_flag(data, node),
			.history_role = data->capture_render,
			.corner_radii = radii,
			.audio = data->audio,
		};
		fx_render_pass_effect_in_place(pass_of(data), &effect);
	}
}

static bool draw_following_shadow(const struct render_list_entry *entry, struct render_data *data);

/* The clips above the node and its own, in layout coordinates; false: unclipped. */
static bool node_clip(struct wlr_scene_node *node, int nx, int ny, pixman_region32_t *out) {
	pixman_region32_t own;
	pixman_region32_init(&own);
	bool above = scene_node_ancestor_clip(node, nx, ny, out);
	bool local = scene_node_local_clip(node, nx, ny, &own);
	if (local) {
		if (above) {
			pixman_region32_intersect(out, out, &own);
		} else {
			pixman_region32_copy(out, &own);
		}
	}
	pixman_region32_fini(&own);
	return above || local;
}

// Blending is off, so the color replaces what the buffer held, alpha included. A null clip fills
// the whole target.
static void fill_background(struct render_data *data, const pixman_region32_t *clip) {
	struct fx_render_pass *pass = pass_of(data);
	const float *color = data->output->scene->background_color;
	struct wlr_render_rect_options base = {
		.box = {0, 0, pass->buffer->buffer->width, pass->buffer->buffer->height},
		.color = {color[0], color[1], color[2], color[3]},
		.clip = clip,
		.blend_mode = WLR_RENDER_BLEND_MODE_NONE,
	};
	struct fx_render_rect_options options = fx_render_rect_options_default(&base);
	fx_render_pass_add_rect(pass, &options);
}

// Rounds up to a multiple of 128: 1 gives 128, 128 stays 128 and 129 gives 256. A capture whose
// box changes by a few pixels thus mostly keeps its size.
static int round_up_128(int value) {
	return (value + 127) / 128 * 128;
}

/* Draws a deformed subtree that reaches past the target into a larger capture. */
static bool draw_deformed_capture(struct render_list_entry *list, size_t i, size_t m,
		struct wlr_scene_node *stop, struct render_data *data,
		struct wlr_scene_node *animated, int nx, int ny) {
	struct fx_render_pass *pass = pass_of(data);
	pixman_region32_t area;
	pixman_region32_init(&area);
	buffer_bounds(data, animated, nx, ny, scene_node_update_margin(animated), &area);
	struct wlr_box box = region_box(&area);
	pixman_region32_fini(&area);
	struct wlr_box target = {0, 0, pass->buffer->buffer->width, pass->buffer->buffer->height};
	// No larger capture is needed when the grown area lies wholly inside the target. False then
	// tells draw_animated_run to go on with the ordinary path, as it does when the capture cannot
	// be begun.
	if (wlr_box_empty(&box) ||
			(box.x >= 0 && box.y >= 0 && box.x + box.width <= target.width &&
					box.y + box.height <= target.height)) {
		return false;
	}
	// Only the size is rounded; the origin stays, so the capture grows to the right and downwards.
	// An area 500x300 at x = -40 becomes 512x384, still starting at -40.
	box.width = round_up_128(box.width);
	box.height = round_up_128(box.height);
	if (!fx_render_pass_begin_capture(pass, &box)) {
		return false;
	}
	struct render_data inner = *data;
	// The same animated node is found again in the call below, since stop is passed on unchanged.
	// This flag makes draw_animated_run skip the capture branch then; without it the recursion
	// would not end. Animated nodes nested inside inherit it too.
	inner.deform_capture = true;
	// Moves the origin of the area to pixel 0 of the capture: with box.x = -40 the offset grows by
	// 40.
	inner.offset_x -= box.x;
	inner.offset_y -= box.y;
	// The struct copy shares its region storage with data->damage. Initialising it anew leaves the
	// frame's damage intact, and only this new region is finished below. It covers the whole
	// capture, in the capture's own coordinates.
	pixman_region32_init_rect(&inner.damage, 0, 0, box.width, box.height);
	render_animated_range(list, i, m, stop, &inner);
	pixman_region32_fini(&inner.damage);
	fx_render_pass_end_capture(pass, &box, &data->damage);
	return true;
}

void render_animated_range(struct render_list_entry *list, size_t from, size_t to,
		struct wlr_scene_node *stop, struct render_data *data);

/* An animated node and the run of list entries in its subtree, drawn through its effects. */
struct animated_run {
	struct render_list_entry *list;
	size_t i, m; // the run: entries i down to m
	struct wlr_scene_node *stop;
	struct render_data *data;
	struct wlr_scene_node *animated;
	struct scene_animation *state;
	int nx, ny;
	struct fx_render_pass *pass;
	int margin;
	pixman_region32_t effect_region; // the frame damage, within the node's clip
	struct wlr_box node_box;
	bool backdrop;
	// Slots whose buffer was really opened. Only these may be ended, as a begin can fail or be
	// skipped.
	bool began[SCENE_ANIMATION_SLOT_COUNT];
	// At least one slot began; without one the contents go straight to the current target.
	bool any;
	bool clipped; // by the output clip
	struct wlr_box clip_box;
};

// Extends the run towards lower indices while the entries stay in the subtree, never below to.
// With to = 2 and entries 5, 4 and 3 inside, it returns 3. The first entry outside ends the run.
static size_t animated_run_end(struct render_list_entry *list, size_t i, size_t to,
		struct wlr_scene_node *animated) {
	size_t m = i;
	while (m > to && in_subtree(list[m - 1].node, animated)) {
		m--;
	}
	return m;
}

static void init_effect_region(struct animated_run *run) {
	pixman_region32_init(&run->effect_region);
	pixman_region32_copy(&run->effect_region, &run->data->damage);
	pixman_region32_t clip;
	pixman_region32_init(&clip);
	if (node_clip(run->animated, run->nx, run->ny, &clip)) {
		// Transformed without the fractional growth that buffer_bounds asks for.
		render_data_transform_region(run->data, &clip, false);
		pixman_region32_intersect(&run->effect_region, &run->effect_region, &clip);
	}
	pixman_region32_fini(&clip);
}

static struct wlr_box animated_node_box(const struct animated_run *run) {
	pixman_region32_t bounds;
	pixman_region32_init(&bounds);
	buffer_bounds(run->data, run->animated, run->nx, run->ny, 0, &bounds);
	struct wlr_box node_box = region_box(&bounds);
	pixman_region32_fini(&bounds);
	return node_box;
}

/* The grown area of the border (and its light) must meet the damage. */
static bool border_effect_visible(const struct animated_run *run) {
	if (!run->state->window_effects) {
		return false;
	}
	struct render_data *data = run->data;
	pixman_region32_t area;
	pixman_region32_init(&area);
	scene_node_bounds(run->animated, run->nx, run->ny, &area);
	// The margin is added before the light box is joined, so the light area itself is not widened
	// by it.
	scene_region_grow(&area, run->margin);
	struct wlr_box light;
	if (scene_animation_light_box(run->state, &light)) {
		pixman_region32_union_rect(&area, &area, light.x, light.y, light.width,
				light.height);
	}
	struct wlr_box box = region_box(&area);
	pixman_region32_fini(&area);
	box.x -= data->logical.x;
	box.y -= data->logical.y;
	render_data_transform_box(data, &box);
	struct wlr_buffer *target_buffer = run->pass->buffer->buffer;
	struct wlr_box target = {0, 0, target_buffer->width, target_buffer->height};
	struct wlr_box visible;
	return !wlr_box_empty(&box) && wlr_box_intersection(&visible, &box, &target) &&
			meets(&run->effect_region, &visible);
}

/* Blur under an isolated node sees only what belongs to its owner. */
static bool begin_isolated_backdrop(const struct animated_run *run) {
	struct render_data *data = run->data;
	struct fx_render_pass *pass = run->pass;
	// Beginning the isolation is the last test, so it happens only when a backdrop is really
	// wanted. The key tests also stop the recursion: while the entries below are drawn with
	// isolation_key set, no further backdrop is begun.
	if (run->state->isolation_owner == NULL || data->isolation_key != NULL ||
			data->reveal_key != NULL || !data->blur ||
			!fx_render_pass_begin_isolation(pass)) {
		return false;
	}
	struct render_data below = *data;
	below.isolation_key = run->state->isolation_owner;
	// The backdrop is drawn over the full target rather than just the frame damage. As a freshly
	// initialised region it does not touch data->damage, whose storage the copy shared.
	pixman_region32_init_rect(&below.damage, 0, 0, pass->buffer->buffer->width,
			pass->buffer->buffer->height);
	fill_background(&below, NULL);
	// Higher indices lie further down, so the entries from the last one to i + 1 are those beneath
	// the run. For the bottom entry there are none and the backdrop is just the background color.
	// The indices rely on list being data->list.
	if (run->i + 1 < data->list_len) {
		render_animated_range(run->list, data->list_len - 1, run->i + 1, NULL, &below);
	}
	pixman_region32_fini(&below.damage);
	pass->isolation_open = true;
	return true;
}

static void begin_effect_slots(struct animated_run *run, bool border_visible) {
	struct render_data *data = run->data;
	struct scene_animation *state = run->state;
	bool keyed = data->isolation_key != NULL || data->reveal_key != NULL;
	// Slots are opened from the highest down, which makes the highest outermost and the lowest
	// innermost; end_effect_slots closes them the other way round. Slots 0 and 1 are left out
	// because they work in place. The isolation slot is skipped while a key is set: in a reveal,
	// render_workspace_scene applies that effect to the whole picture.
	for (int slot = SCENE_ANIMATION_SLOT_COUNT - 1; slot >= 2; slot--) {
		if (!own_shader(data, state->shaders[slot]) ||
				(keyed && slot == state->isolation_slot) ||
				(slot == 2 && !border_visible)) {
			continue;
		}
		if (fx_render_pass_begin_animation(run->pass)) {
			run->began[slot] = true;
			run->any = true;
		}
	}
}

static void init_output_clip(struct animated_run *run) {
	struct render_data *data = run->data;
	run->clip_box = (struct wlr_box){0};
	run->clipped = run->state->has_output_clip && !data->shadow_pass;
	if (run->clipped) {
		// output_clip is relative to the node. Adding the node's position and subtracting the
		// output's gives output coordinates, which are then transformed to the buffer.
		run->clip_box = run->state->output_clip;
		run->clip_box.x += run->nx - data->logical.x;
		run->clip_box.y += run->ny - data->logical.y;
		render_data_transform_box(data, &run->clip_box);
	}
}

/* The run into the innermost buffer begun, within the output clip when one was. */
static void draw_run_contents(const struct animated_run *run) {
	struct render_data *data = run->data;
	struct render_data inner = *data;
	// Reads any and clipped, so begin_effect_slots and init_output_clip must have run. With no
	// slot begun, the contents are not limited to the output clip.
	bool clip = run->any && run->clipped;
	if (clip) {
		// Initialised before the intersection because the copied struct still points at the
		// storage of data->damage, which writing through it would corrupt. For the same reason it
		// is finished only when the clip was applied.
		pixman_region32_init(&inner.damage);
		pixman_region32_intersect_rect(&inner.damage, &data->damage, run->clip_box.x,
				run->clip_box.y, run->clip_box.width, run->clip_box.height);
	}
	// The animated node is passed as stop, so the search for animated nodes ends just below it.
	// Passing the outer stop would find the same node again and recurse without end.
	render_animated_range(run->list, run->i, run->m, run->animated, &inner);
	if (clip) {
		pixman_region32_fini(&inner.damage);
	}
}

/* A capture drawn without the excluded nodes fills a light cache of its own. */
static void ensure_capture_light_cache(const struct animated_run *run) {
	struct render_data *data = run->data;
	struct scene_animation *state = run->state;
	if (!data->capture_render || !data->capture_exclusion || state->light == NULL ||
			state->shaders[2] == NULL) {
		return;
	}
	struct scene_effect_light *light = state->light;
	// The cache is tied to a renderer and is replaced when that changed. This has to happen before
	// end_effect_slots, where border_light_cache picks it up.
	if (light->capture_cache == NULL || light->capture_cache->renderer != renderer_of(data)) {
		fx_effect_light_cache_destroy(light->capture_cache);
		light->capture_cache = fx_effect_light_cache_create(renderer_of(data));
		if (light->capture_cache == NULL) {
			run->pass->effect_failed = true;
		}
	}
}

/* The hole of a border effect, relative to the node's bounds; false: none. */
static bool border_effect_hole(const struct animated_run *run, struct fx_effect_hole *hole) {
	struct scene_animation *state = run->state;
	float scale = run->data->scale;
	struct wlr_scene_border *border =
			fx_effect_shader_kind(state->shaders[2]) == FX_EFFECT_KIND_BORDER ?
			border_of(run->animated) :
			NULL;
	if (border == NULL) {
		return false;
	}
	// When the border is a child of the animated tree, its position is its offset inside that
	// tree. When it is the animated node itself, the position is relative to its parent and must
	// not be counted, hence the zeros.
	int bx = border->node.x, by = border->node.y;
	if (&border->node == run->animated) {
		bx = by = 0;
	}
	hole->box = border->hole.area;
	// The hole is given relative to the border node, so the border's offset is added before
	// scaling. With an offset of 4, a hole at 2 and scale 1.5, it lands at pixel 9.
	hole->box.x = (int)roundf((float)(hole->box.x + bx) * scale);
	hole->box.y = (int)roundf((float)(hole->box.y + by) * scale);
	hole->box.width = (int)roundf((float)hole->box.width * scale);
	hole->box.height = (int)roundf((float)hole->box.height * scale);
	const struct fx_corner_radii *r = &border->hole.corner_radii;
	hole->radii[0] = r->top_left * scale;
	hole->radii[1] = r->top_right * scale;
	hole->radii[2] = r->bottom_right * scale;
	hole->radii[3] = r->bottom_left * scale;
	return true;
}

/* The light cache the border effect fills: none in a shadow pass, in an isolated
 * backdrop or in a capture frame drawn without capture exclusion. */
static struct fx_effect_light_cache *border_light_cache(const struct animated_run *run) {
	struct render_data *data = run->data;
	struct scene_animation *state = run->state;
	// A disabled light rect means no cache is filled either.
	if (state->light == NULL || !state->light->rect->node.enabled || data->shadow_pass ||
			data->isolation_key != NULL) {
		return NULL;
	}
	if (!data->capture_render) {
		return state->light->cache;
	} else if (data->capture_exclusion) {
		return state->light->capture_cache;
	}
	return NULL;
}

/* Ends the begun slots lowest first, so that the highest slot is applied last. */
static void end_effect_slots(const struct animated_run *run) {
	struct render_data *data = run->data;
	struct scene_animation *state = run->state;
	// The highest begun slot is the outermost buffer, so it is the one drawn to the surrounding
	// target.
	int highest = -1;
	for (int slot = 2; slot < SCENE_ANIMATION_SLOT_COUNT; slot++) {
		if (run->began[slot]) {
			highest = slot;
		}
	}
	for (int slot = 2; slot < SCENE_ANIMATION_SLOT_COUNT; slot++) {
		if (!run->began[slot]) {
			continue;
		}
		pixman_region32_t region;
		pixman_region32_init(&region);
		pixman_region32_copy(&region, &run->effect_region);
		// Only the last effect is cut to the output clip; lower slots end into buffers that are
		// still open inside it.
		if (slot == highest && run->clipped) {
			pixman_region32_intersect_rect(&region, &region, run->clip_box.x,
					run->clip_box.y, run->clip_box.width, run->clip_box.height);
		}
		// Filled for slot 2 alone. Its address is given to the effect only when have_hole is set,
		// as it is otherwise uninitialised.
		struct fx_effect_hole hole;
		bool have_hole = false;
		struct fx_effect_light_cache *light = NULL;
		if (slot == 2) {
			have_hole = border_effect_hole(run, &hole);
			light = border_light_cache(run);
		}
		struct fx_render_effect_options effect = {
			.shader = state->shaders[slot],
			.parameters = &state->parameters[slot],
			.dst_box = run->node_box,
			.node_box = run->node_box,
			.transform = data->transform,
			.expand = run->margin,
			.damage = &region,
			.clip = &region,
			.history = &state->histories[slot],
			.history_output = data->output->output,
			.record_history = history_flag(data, run->animated),
			.history_role = data->capture_render,
			.hole = have_hole ? &hole : NULL,
			.light = light,
			.audio = data->audio,
		};
		fx_render_pass_end_effect(run->pass, &effect);
		pixman_region32_fini(&region);
	}
}

// Draws entries i down to m and returns m, the last entry consumed. The steps depend on each
// other: the margin and effect region feed the visibility test, that decides on slot 2, and the
// contents and window effects must be drawn before the slots end.
static size_t draw_animated_run(struct render_list_entry *list, size_t i, size_t to,
		struct wlr_scene_node *stop, struct render_data *data,
		struct wlr_scene_node *animated, struct scene_animation *state) {
	struct animated_run run = {
		.list = list,
		.i = i,
		.m = animated_run_end(list, i, to, animated),
		.stop = stop,
		.data = data,
		.animated = animated,
		.state = state,
	};
	wlr_scene_node_coords(animated, &run.nx, &run.ny);
	run.pass = pass_of(data);
	run.margin = scene_animation_margin(state);

	// This comes before the effect region is initialised, so returning early leaves nothing to
	// release.
	if (!data->deform_capture && state->shaders[6] != NULL &&
			draw_deformed_capture(list, i, run.m, stop, data, animated, run.nx,
					run.ny)) {
		return run.m;
	}

	init_effect_region(&run);
	run.node_box = animated_node_box(&run);
	bool border_visible = border_effect_visible(&run);
	run.backdrop = begin_isolated_backdrop(&run);
	begin_effect_slots(&run, border_visible);
	init_output_clip(&run);
	draw_run_contents(&run);

	if (state->window_slots && !(data->capture_render && data->effects_in_capture == 0)) {
		apply_window_effects(state, animated, run.nx, run.ny, &run.effect_region, data);
	}
	ensure_capture_light_cache(&run);
	end_effect_slots(&run);
	// With no slot begun, end_effect_slots does nothing, so the isolation opened for the backdrop
	// has to be cancelled here.
	if (!run.any && run.backdrop) {
		fx_render_pass_cancel_isolation(run.pass);
	}
	pixman_region32_fini(&run.effect_region);
	return run.m;
}

/* Whether the isolation or reveal being drawn leaves the entry out. */
static bool entry_left_out(const struct render_list_entry *entry, const struct render_data *data) {
	const void *keys[2] = {data->isolation_key, data->reveal_key};
	for (int k = 0; k < 2; k++) {
		if (keys[k] != NULL) {
			void *owner = isolation_owner_of(entry->node);
			// Entries without an owner belong to every picture and stay. With key A, an entry
			// owned by B is left out, while one owned by A or by nobody is drawn.
			if (owner != NULL && owner != keys[k]) {
				return true;
			}
		}
	}
	return false;
}

/* The outermost node below stop, from the entry's own up, animated with a
 * shader of this pass, its state in *state when asked; null when there is
 * none. */
static struct wlr_scene_node *entry_animated(const struct render_list_entry *entry,
		struct wlr_scene_node *stop, struct render_data *data,
		struct scene_animation **state) {
	struct wlr_scene_node *animated = NULL;
	for (struct wlr_scene_node *it = entry->node; it != NULL && it != stop;
			it = it->parent != NULL ? &it->parent->node : NULL) {
		struct scene_animation *s = scene_node_animation_get(it);
		if (s != NULL && state_has_own_shader(data, s)) {
			// Overwritten at each match on the way up, so the outermost one remains. Its effects
			// enclose the inner ones, which are found in the nested call that has this node as
			// stop.
			animated = it;
			if (state != NULL) {
				*state = s;
			}
		}
	}
	return animated;
}

// Draws entries from down to to, both included, bottom first. Callers must check that the list is
// not empty before passing list_len - 1, which would wrap around at zero.
void render_animated_range(struct render_list_entry *list, size_t from, size_t to,
		struct wlr_scene_node *stop, struct render_data *data) {
	// Testing before decrementing lets the unsigned index reach 0 without wrapping: with from = 2
	// and to = 0 it visits 2, 1 and 0.
	for (size_t i = from + 1; i-- > to;) {
		struct render_list_entry *entry = &list[i];
		if (entry_left_out(entry, data)) {
			continue;
		}

		struct scene_animation *state = NULL;
		struct wlr_scene_node *animated = entry_animated(entry, stop, data, &state);
		if (animated != NULL) {
			// i becomes the last entry of the run, and the loop's decrement moves on to the one
			// after it: a run from 7 to 5 continues at 4.
			i = draw_animated_run(list, i, to, stop, data, animated, state);
			continue;
		}
		if (entry->node->type == WLR_SCENE_NODE_SHADOW &&
				draw_following_shadow(entry, data)) {
			continue;
		}
		// A buffer and the entry directly above it may be drawn in one step, which consumes both.
		// The next entry must lie in the range, must not be left out and must not be animated;
		// otherwise it would appear where it is excluded or miss its effects.
		if (entry->node->type == WLR_SCENE_NODE_BUFFER && i > to) {
			struct render_list_entry *next = &list[i - 1];
			if (!entry_left_out(next, data) &&
					entry_animated(next, stop, data, NULL) == NULL &&
					scene_render_framed_buffer(entry, next, data, NULL)) {
				i--;
				continue;
			}
		}
		scene_entry_render(entry, data);
	}
}

// Makes a shadow from the source's drawn shape when a shader deforms that source. On false the
// caller renders the entry as an ordinary shadow, so it also serves as the fallback when a buffer
// cannot be begun or ended.
static bool draw_following_shadow(const struct render_list_entry *entry, struct render_data *data) {
	struct wlr_scene_shadow *shadow = wlr_scene_shadow_from_node(entry->node);
	struct animation_shadow *record = scene_shadow_animation_get(shadow);
	if (record == NULL || record->source == NULL || data->effects == NULL) {
		return false;
	}
	bool deforming = false;
	struct scene_animation *state;
	wl_list_for_each(state, &data->effects->states, link) {
		if (!in_subtree(state->node, record->source)) {
			continue;
		}
		for (int i = 0; i < SCENE_ANIMATION_SLOT_COUNT; i++) {
			// Shape-preserving shaders leave the outline alone, so for them the ordinary shadow
			// still fits.
			if (own_shader(data, state->shaders[i]) &&
					!state->shaders[i]->shape_preserving) {
				deforming = true;
			}
		}
	}
	if (!deforming) {
		return false;
	}
	size_t first = SIZE_MAX, last = 0;
	for (size_t i = 0; i < data->list_len; i++) {
		if (in_subtree(data->list[i].node, record->source)) {
			first = first == SIZE_MAX ? i : first;
			last = i;
		}
	}
	struct fx_render_pass *pass = pass_of(data);
	// The buffer is begun last, once the source is known to have entries in the list; a buffer
	// begun here must be ended below.
	if (first == SIZE_MAX || !fx_render_pass_begin_animation(pass)) {
		return false;
	}
	struct render_data inner = *data;
	inner.shadow_pass = true;
	// Stopping at the source's parent includes the source's own effects in the shape but not those
	// of its ancestors.
	struct wlr_scene_node *stop =
			record->source->parent != NULL ? &record->source->parent->node : NULL;
	render_animated_range(data->list, last, first, stop, &inner);

	// The shadow is drawn only where its node is visible and the frame is damaged.
	pixman_region32_t region;
	pixman_region32_init(&region);
	pixman_region32_copy(&region, &shadow->node.visible);
	render_data_transform_region(data, &region, true);
	pixman_region32_intersect(&region, &region, &data->damage);
	int sx, sy, ox, oy;
	wlr_scene_node_coords(&shadow->node, &sx, &sy);
	wlr_scene_node_coords(record->source, &ox, &oy);
	struct wlr_render_color color = {shadow->color[0], shadow->color[1], shadow->color[2],
		shadow->color[3]};
	// The shift is the distance from source to shadow plus the recorded offset, scaled to the
	// buffer. With the shadow at 110, the source at 100, an offset of 4 and scale 2 it is 28.
	bool ok = fx_render_pass_end_animation_shadow(pass, &color, &region,
			shadow->blur_sigma * data->scale,
			(float)(sx - ox + record->offset.x) * data->scale,
			(float)(sy - oy + record->offset.y) * data->scale);
	pixman_region32_fini(&region);
	return ok;
}

// Without a reveal root the whole list is drawn once. With one, the list is drawn twice into
// separate buffers, each leaving out the nodes of other owners, and the shader in the first root's
// isolation slot combines the two pictures.
void render_workspace_scene(const struct wlr_scene_output_state_options *options,
		struct render_data *data) {
	if (options == NULL || options->reveal_root == NULL) {
		if (data->list_len > 0) {
			render_animated_range(data->list, data->list_len - 1, 0, NULL, data);
		}
		return;
	}
	struct fx_render_pass *pass = pass_of(data);
	struct scene_animation *a = scene_node_animation_get(options->reveal_root);
	// With no incoming root both pictures use the same owner, which reveal_same_owner then reports
	// to history_flag. Of b only the owner is used; shader, parameters and history come from a.
	struct scene_animation *b = options->reveal_root_incoming != NULL ?
			scene_node_animation_get(options->reveal_root_incoming) :
			a;
	if (a == NULL || b == NULL || a->isolation_owner == NULL || b->isolation_owner == NULL ||
			a->isolation_slot < 0 || a->isolation_slot >= SCENE_ANIMATION_SLOT_COUNT ||
			!own_shader(data, a->shaders[a->isolation_slot])) {
		pass->effect_failed = true;
		return;
	}
	for (int k = 0; k < 2; k++) {
		if (!fx_render_pass_begin_animation(pass)) {
			if (k == 1) {
				// The first picture's buffer is already open at this point, so it is ended as a
				// capture over the whole target instead of being left open.
				struct wlr_box whole = {0, 0, pass->buffer->buffer->width,
					pass->buffer->buffer->height};
				fx_render_pass_end_capture(pass, &whole, &data->damage);
			}
			return;
		}
		// The damage region stays shared with data, which is fine as the copy neither changes nor
		// finishes it.
		struct render_data copy = *data;
		copy.reveal_second_pass = k == 1;
		copy.reveal_same_owner = a->isolation_owner == b->isolation_owner;
		copy.reveal_key = k == 0 ? a->isolation_owner : b->isolation_owner;
		fill_background(&copy, &data->damage);
		if (data->list_len > 0) {
			render_animated_range(data->list, data->list_len - 1, 0, NULL, &copy);
		}
	}
	int slot = a->isolation_slot;
	struct wlr_box whole = {0, 0, pass->buffer->buffer->width, pass->buffer->buffer->height};
	struct fx_render_effect_options effect = {
		.shader = a->shaders[slot],
		.parameters = &a->parameters[slot],
		.dst_box = whole,
		.node_box = whole,
		.transform = data->transform,
		.damage = &data->damage,
		.clip = &data->damage,
		.history = &a->histories[slot],
		.history_output = data->output->output,
		.record_history = true,
		.history_role = data->capture_render,
		.audio = data->audio,
	};
	fx_render_pass_end_workspace(pass, &effect);
}
