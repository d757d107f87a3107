/*
 * Surface nodes: a surface's buffer, damage, opacity, colour, outputs and frame pacing in the
 * scene.
 */

#include <math.h>
#include <stdlib.h>
#include <wlr/render/drm_syncobj.h>
#include <wlr/types/wlr_alpha_modifier_v1.h>
#include <wlr/types/wlr_buffer.h>
#include <wlr/types/wlr_color_management_v1.h>
#include <wlr/types/wlr_color_representation_v1.h>
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_fractional_scale_v1.h>
#include <wlr/types/wlr_linux_drm_syncobj_v1.h>
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_presentation_time.h>
#include <wlr/util/transform.h>

#include "scene/capture_exclusion.h"
#include "types/scene/scene.h"

/*
 * The surface went invisible everywhere while staying entered on an output:
 * a mark names the surface's wlroots record for that output. The record goes
 * when the surface leaves the output or the output is destroyed, and its mark
 * goes with it; a record made later for the same output (an output object
 * brought up again, or a new one at a freed address) starts unmarked.
 */
struct hidden_mark {
	// Used for its address only. It may point at freed memory until hidden_prune runs, so it is
	// compared with live records and not read through.
	struct wlr_surface_output *record;
	// Kept beside the address, so that a record of another output at the same address doesn't
	// match.
	struct wlr_output *output;
};

// Created with the first mark and attached to the buffer node, so it goes when the node goes.
struct scene_surface_hidden {
	struct wlr_addon addon;
	struct wl_array marks; // struct hidden_mark
};

// Can sit on any node, a tree included. effective_opacity takes the nearest one on the way up from
// a buffer.
struct surface_opacity {
	struct wlr_addon addon;
	float opacity;
};

// At most one per scene, attached to the root tree's node. data is handed back to the callback as
// given.
struct surface_color_resolver {
	struct wlr_addon addon;
	wlr_scene_surface_color_resolver_func_t callback;
	void *data;
};

// wlr_addon_finish unlinks the addon from its set, which has to happen before the free: the set
// would otherwise keep a link into released memory.
static void surface_opacity_destroy(struct wlr_addon *addon) {
	struct surface_opacity *record = wl_container_of(addon, record, addon);
	wlr_addon_finish(&record->addon);
	free(record);
}

static const struct wlr_addon_interface surface_opacity_interface = {
	.name = "scene_surface_opacity",
	.destroy = surface_opacity_destroy,
};

// Runs when the scene's root node goes, and is also called directly to remove a resolver.
static void color_resolver_destroy(struct wlr_addon *addon) {
	struct surface_color_resolver *record = wl_container_of(addon, record, addon);
	wlr_addon_finish(&record->addon);
	free(record);
}

static const struct wlr_addon_interface color_resolver_interface = {
	.name = "scene_surface_color_resolver",
	.destroy = color_resolver_destroy,
};

static void hidden_destroy(struct wlr_addon *addon) {
	struct scene_surface_hidden *hidden = wl_container_of(addon, hidden, addon);
	wl_array_release(&hidden->marks);
	wlr_addon_finish(&hidden->addon);
	free(hidden);
}

static const struct wlr_addon_interface hidden_interface = {
	.name = "scene_surface_hidden_outputs",
	.destroy = hidden_destroy,
};

// With create false this is a plain lookup, and NULL means that nothing was ever marked. With
// create true, NULL means out of memory.
static struct scene_surface_hidden *hidden_get(struct wlr_scene_surface *scene_surface,
		bool create) {
	struct wlr_addon_set *addons = &scene_surface->buffer->node.addons;
	struct wlr_addon *addon = wlr_addon_find(addons, scene_surface, &hidden_interface);
	if (addon != NULL) {
		struct scene_surface_hidden *hidden = wl_container_of(addon, hidden, addon);
		return hidden;
	}
	if (!create) {
		return NULL;
	}
	struct scene_surface_hidden *hidden = calloc(1, sizeof(*hidden));
	if (hidden == NULL) {
		return NULL;
	}
	wl_array_init(&hidden->marks);
	wlr_addon_init(&hidden->addon, addons, scene_surface, &hidden_interface);
	return hidden;
}

static size_t hidden_count(const struct scene_surface_hidden *hidden) {
	return hidden->marks.size / sizeof(struct hidden_mark);
}

// Fills the gap with the last mark, so order isn't kept and a pointer to the last mark no longer
// names it afterwards. Removing the last mark copies it onto itself.
static void hidden_remove(struct scene_surface_hidden *hidden, struct hidden_mark *mark) {
	struct hidden_mark *marks = hidden->marks.data;
	*mark = marks[hidden_count(hidden) - 1];
	hidden->marks.size -= sizeof(*marks);
}

// Reads the output from the live record in the surface's list, never through mark->record, which
// may already be freed.
static bool record_is_current(struct wlr_surface *surface, const struct hidden_mark *mark) {
	struct wlr_surface_output *record;
	wl_list_for_each(record, &surface->current_outputs, link) {
		if (record == mark->record && record->output == mark->output) {
			return true;
		}
	}
	return false;
}

/*
 * wlroots frees a record without telling: marks whose record is no longer in
 * the surface's list go before the surface enters any output, so that a new
 * record at the old one's address is not taken for it.
 */
static void hidden_prune(struct wlr_scene_surface *scene_surface) {
	struct scene_surface_hidden *hidden = hidden_get(scene_surface, false);
	if (hidden == NULL) {
		return;
	}
	struct hidden_mark *marks = hidden->marks.data;
	// Goes backwards because hidden_remove moves the last mark into the gap. With marks A, B, C
	// and B stale, C is checked first and then moved to B's place, so nothing is skipped.
	for (size_t i = hidden_count(hidden); i > 0; i--) {
		if (!record_is_current(scene_surface->surface, &marks[i - 1])) {
			hidden_remove(hidden, &marks[i - 1]);
		}
	}
}

// Accepts a NULL hidden, as hidden_get returns for a surface without marks. record must be live,
// since its output is read.
static struct hidden_mark *hidden_find(struct scene_surface_hidden *hidden,
		const struct wlr_surface_output *record) {
	if (hidden == NULL) {
		return NULL;
	}
	struct hidden_mark *marks = hidden->marks.data;
	for (size_t i = 0; i < hidden_count(hidden); i++) {
		if (marks[i].record == record && marks[i].output == record->output) {
			return &marks[i];
		}
	}
	return NULL;
}

static bool record_is_hidden(struct wlr_scene_surface *scene_surface,
		const struct wlr_surface_output *record) {
	return hidden_find(hidden_get(scene_surface, false), record) != NULL;
}

// Passing value as the create flag means that clearing a mark never allocates. Setting a mark
// twice, or clearing one that isn't there, changes nothing.
static void set_record_hidden(struct wlr_scene_surface *scene_surface,
		struct wlr_surface_output *record, bool value) {
	struct scene_surface_hidden *hidden = hidden_get(scene_surface, value);
	struct hidden_mark *found = hidden_find(hidden, record);
	if (!value) {
		if (found != NULL) {
			hidden_remove(hidden, found);
		}
		return;
	}
	if (hidden == NULL || found != NULL) {
		return;
	}
	// If the array can't grow, the surface stays unmarked and that output simply goes on counting
	// for pacing.
	struct hidden_mark *mark = wl_array_add(&hidden->marks, sizeof(*mark));
	if (mark != NULL) {
		*mark = (struct hidden_mark){.record = record, .output = record->output};
	}
}

static struct wlr_scene *scene_surface_scene(struct wlr_scene_surface *scene_surface) {
	return scene_node_get_root(&scene_surface->buffer->node);
}

// Picks the output that drives the surface's frame callbacks: the fastest one it is entered on and
// not hidden on, or NULL if there is none. On a 60 Hz and a 144 Hz output it picks the latter, and
// falls back to 60 Hz once the surface is marked hidden on the faster one.
static struct wlr_output *get_pacing_output(struct wlr_scene_surface *scene_surface) {
	struct wlr_output *best = NULL;
	struct wlr_surface_output *surface_output;
	wl_list_for_each(surface_output, &scene_surface->surface->current_outputs, link) {
		if (record_is_hidden(scene_surface, surface_output)) {
			continue;
		}
		// The strict comparison keeps the first output in the list when two have the same refresh
		// rate.
		if (best == NULL || surface_output->output->refresh > best->refresh) {
			best = surface_output->output;
		}
	}
	return best;
}

// The nearest opacity record wins and those further up are ignored: 0.5 on the node under a tree
// with 0.8 gives 0.5. The client's own multiplier is then applied, so a multiplier of 0.5 makes it
// 0.25.
static float effective_opacity(struct wlr_scene_surface *scene_surface) {
	float opacity = 1.0f;
	for (struct wlr_scene_node *node = &scene_surface->buffer->node; node != NULL;
			node = node->parent != NULL ? &node->parent->node : NULL) {
		struct wlr_addon *addon =
				wlr_addon_find(&node->addons, NULL, &surface_opacity_interface);
		if (addon != NULL) {
			struct surface_opacity *record = wl_container_of(addon, record, addon);
			opacity = record->opacity;
			break;
		}
	}
	const struct wlr_alpha_modifier_surface_v1_state *alpha =
			wlr_alpha_modifier_v1_get_surface_state(scene_surface->surface);
	if (alpha != NULL) {
		opacity *= (float)alpha->multiplier;
	}
	return opacity;
}

// Collects the surface's colour state in layers: defaults, then what the client's image
// description names, then the scene's resolver, which has the last word. The setters run only once
// the state is final.
void wlr_scene_surface_update_color(struct wlr_scene_surface *scene_surface) {
	struct wlr_surface *surface = scene_surface->surface;
	// Fields not named here start at zero, so custom primaries and luminances stay unset unless
	// the resolver fills them in.
	struct wlr_scene_surface_color_state state = {
		.transfer_function = 0,
		.primaries = WLR_COLOR_NAMED_PRIMARIES_SRGB,
		.luminance_multiplier = 1.0f,
	};
	const struct wlr_image_description_v1_data *description =
			wlr_surface_get_image_description_v1_data(surface);
	if (description != NULL) {
		// Zero means that the client named no transfer function, so the default stays. Primaries
		// are handled the same way, independently of it.
		if (description->tf_named != 0) {
			state.transfer_function = wlr_color_manager_v1_transfer_function_to_wlr(
					description->tf_named);
		}
		if (description->primaries_named != 0) {
			state.primaries = wlr_color_manager_v1_primaries_to_wlr(
					description->primaries_named);
		}
	}

	struct wlr_scene *scene = scene_surface_scene(scene_surface);
	struct wlr_addon *addon =
			wlr_addon_find(&scene->tree.node.addons, NULL, &color_resolver_interface);
	if (addon != NULL) {
		struct surface_color_resolver *resolver = wl_container_of(addon, resolver, addon);
		resolver->callback(surface, &state, resolver->data);
	}

	struct wlr_scene_buffer *scene_buffer = scene_surface->buffer;
	wlr_scene_buffer_set_transfer_function(scene_buffer, state.transfer_function);
	wlr_scene_buffer_set_primaries(scene_buffer, state.primaries);
	wlr_scene_buffer_set_custom_primaries(scene_buffer, state.custom_primaries);
	wlr_scene_buffer_set_luminances(scene_buffer, &state.luminances, state.luminance_flag);
	wlr_scene_buffer_set_luminance_multiplier(scene_buffer, state.luminance_multiplier);
}

/* Gives back the ignore-lock the node's current client buffer was given. */
static void release_client_buffer_ignore_lock(struct wlr_scene_buffer *scene_buffer) {
	if (scene_buffer->buffer == NULL) {
		return;
	}
	// Single-pixel buffers are attached without an ignore-lock, so the count may be zero here and
	// must not drop below it.
	struct wlr_client_buffer *client_buffer = wlr_client_buffer_get(scene_buffer->buffer);
	if (client_buffer != NULL && client_buffer->n_ignore_locks > 0) {
		client_buffer->n_ignore_locks--;
	}
}

// The lock goes back first: once the buffer is set to NULL, the node no longer leads to the client
// buffer that holds the count.
static void scene_surface_drop_buffer(struct wlr_scene_surface *scene_surface) {
	release_client_buffer_ignore_lock(scene_surface->buffer);
	wlr_scene_buffer_set_buffer(scene_surface->buffer, NULL);
}

// The colour encoding and range the client declared for its buffer, when it
// declared them.
static void read_color_representation(struct wlr_surface *surface,
		enum wlr_color_encoding *encoding, enum wlr_color_range *range) {
	// The outputs are written only for what the client declared, so the caller has to set defaults
	// beforehand.
	const struct wlr_color_representation_v1_surface_state *representation =
			wlr_color_representation_v1_get_surface_state(surface);
	if (representation == NULL) {
		return;
	}
	if (representation->coefficients != 0) {
		*encoding = wlr_color_representation_v1_color_encoding_to_wlr(
				representation->coefficients);
	}
	if (representation->range != 0) {
		*range = wlr_color_representation_v1_color_range_to_wlr(representation->range);
	}
}

// Shows the surface's current buffer (or none), with its damage and the
// timeline point to wait for.
static void attach_client_buffer(struct wlr_scene_buffer *scene_buffer,
		struct wlr_surface *surface) {
	if (surface->buffer == NULL) {
		wlr_scene_buffer_set_buffer(scene_buffer, NULL);
		return;
	}
	struct wlr_client_buffer *client_buffer = surface->buffer;
	bool single_pixel = client_buffer->source != NULL &&
			wlr_single_pixel_buffer_v1_try_from_buffer(client_buffer->source) != NULL;
	// wlroots updates a client buffer's texture in place only if no one else holds the buffer.
	// Counting the scene's hold as ignorable keeps that path open;
	// release_client_buffer_ignore_lock undoes it.
	if (!single_pixel) {
		client_buffer->n_ignore_locks++;
	}
	struct wlr_scene_buffer_set_buffer_options options = {
		.damage = &surface->buffer_damage,
	};
	struct wlr_linux_drm_syncobj_surface_v1_state *syncobj =
			wlr_linux_drm_syncobj_v1_get_surface_state(surface);
	// Clients that use explicit sync give a point at which their drawing is finished; without such
	// state the options carry no timeline to wait for.
	if (syncobj != NULL) {
		options.wait_timeline = syncobj->acquire_timeline;
		options.wait_point = syncobj->acquire_point;
	}
	wlr_scene_buffer_set_buffer_with_options(scene_buffer, &client_buffer->base, &options);
}

/*
 * Narrows the surface's size, source box and opaque region to its clip box;
 * false when nothing of the surface is left to show.
 */
static bool scene_surface_apply_clip(struct wlr_scene_surface *scene_surface,
		struct wlr_fbox *src_box, pixman_region32_t *opaque, int *width, int *height) {
	const struct wlr_box *clip = &scene_surface->clip;
	// An empty clip box means no clipping, not an empty surface, so only the surface's own size
	// decides.
	if (wlr_box_empty(clip)) {
		return *width > 0 && *height > 0;
	}
	struct wlr_surface_state *state = &scene_surface->surface->current;
	// The clip is in node units and the scale turns it into surface units. With scale 2, a clip at
	// x 10 with width 100 starts at 20 and is 200 wide; on a surface 800 wide, the smaller of 780
	// and 200 is kept.
	double s = scene_surface->scale;
	int cx = (int)round(clip->x * s);
	int cy = (int)round(clip->y * s);
	int cw = (int)round(clip->width * s);
	int ch = (int)round(clip->height * s);
	*width = *width - cx < cw ? *width - cx : cw;
	*height = *height - cy < ch ? *height - cy : ch;

	// The source box is in buffer pixels, possibly rotated. It is turned into the surface's
	// orientation, cut there and turned back, so that cx and cy run along the right axes. The size
	// test also guards the divisions.
	if (state->width > 0 && state->height > 0) {
		wlr_fbox_transform(src_box, src_box, state->transform, state->buffer_width,
				state->buffer_height);
		// Saved because the width and height are overwritten below, while the ratio needs the old
		// values. With 1600 buffer pixels across a surface 800 wide, a cut at 20 moves x by 40,
		// and a width of 200 becomes 400.
		double old_width = src_box->width;
		double old_height = src_box->height;
		src_box->x += cx * old_width / state->width;
		src_box->y += cy * old_height / state->height;
		src_box->width = *width / (double)state->width * old_width;
		src_box->height = *height / (double)state->height * old_height;
		// The inverse transform starts from the rotated space, whose sides are swapped for quarter
		// turns, so it needs the swapped buffer size.
		int tw = state->buffer_width, th = state->buffer_height;
		if (state->transform & WL_OUTPUT_TRANSFORM_90) {
			tw = state->buffer_height;
			th = state->buffer_width;
		}
		wlr_fbox_transform(src_box, src_box, wlr_output_transform_invert(state->transform),
				tw, th);
	}
	pixman_region32_translate(opaque, -cx, -cy);
	// A clip that starts at or beyond the surface's far edge leaves a zero or negative size, and
	// the caller then drops the buffer.
	if (*width <= 0 || *height <= 0) {
		return false;
	}
	pixman_region32_intersect_rect(opaque, opaque, 0, 0, *width, *height);
	return true;
}

/*
 * The size the node is drawn at, from the surface's (clipped) size: its scale
 * applied, or the size given to the scene surface. The opaque region goes
 * along, rounded inward: a pixel that the stretched region covers only in
 * part, or whose filtered draw reads a pixel beside the region, shows some of
 * the surface's translucent part, and what lies under it must still be drawn.
 */
static void scene_surface_scale_to_node(struct wlr_scene_surface *scene_surface,
		pixman_region32_t *opaque, int *width, int *height) {
	int node_width = *width, node_height = *height;
	double s = scene_surface->scale;
	// A given size replaces the scale. Testing the width alone is enough, because
	// wlr_scene_surface_set_dest_size stores both sides positive or both zero.
	if (scene_surface->dest_width > 0) {
		node_width = scene_surface->dest_width;
		node_height = scene_surface->dest_height;
	} else if (s != 1.0) {
		// A small surface must not round away: a width of 1 at scale 3 gives 0.33, which rounds to
		// 0 and is raised to 1.
		node_width = (int)round(*width / s);
		node_height = (int)round(*height / s);
		node_width = node_width < 1 ? 1 : node_width;
		node_height = node_height < 1 ? 1 : node_height;
	}
	// The region still has the old size, so it is scaled before width and height are overwritten.
	// When the sizes are equal it is left as it is.
	scene_region_scale_inward(opaque, opaque, *width, *height, node_width, node_height);
	*width = node_width;
	*height = node_height;
}

// Brings the buffer node in line with the surface's current state; run at creation, on commit, and
// when clip, scale or destination size change. Clipping comes before scaling because the clip is
// applied in surface units.
static void scene_surface_reconfigure(struct wlr_scene_surface *scene_surface) {
	struct wlr_scene_buffer *scene_buffer = scene_surface->buffer;
	struct wlr_surface *surface = scene_surface->surface;
	struct wlr_surface_state *state = &surface->current;

	struct wlr_fbox src_box;
	wlr_surface_get_buffer_source_box(surface, &src_box);
	pixman_region32_t opaque;
	pixman_region32_init(&opaque);
	// Clipping and scaling change the region, so they work on a copy and the surface's own opaque
	// region stays as the client set it.
	pixman_region32_copy(&opaque, &surface->opaque_region);

	int width = state->width;
	int height = state->height;
	if (!scene_surface_apply_clip(scene_surface, &src_box, &opaque, &width, &height)) {
		scene_surface_drop_buffer(scene_surface);
		pixman_region32_fini(&opaque);
		return;
	}

	enum wlr_color_encoding encoding = WLR_COLOR_ENCODING_NONE;
	enum wlr_color_range range = WLR_COLOR_RANGE_NONE;
	read_color_representation(surface, &encoding, &range);
	scene_surface_scale_to_node(scene_surface, &opaque, &width, &height);

	// A new size updates the scene over the node, opaque region and all:
	// the region then takes no update of its own.
	if (scene_buffer->dst_width != width || scene_buffer->dst_height != height) {
		pixman_region32_copy(&scene_buffer->opaque_region, &opaque);
	} else {
		wlr_scene_buffer_set_opaque_region(scene_buffer, &opaque);
	}
	wlr_scene_buffer_set_source_box(scene_buffer, &src_box);
	wlr_scene_buffer_set_dest_size(scene_buffer, width, height);
	wlr_scene_buffer_set_transform(scene_buffer, state->transform);
	wlr_scene_buffer_set_opacity(scene_buffer, effective_opacity(scene_surface));
	wlr_scene_surface_update_color(scene_surface);
	wlr_scene_buffer_set_color_encoding(scene_buffer, encoding);
	wlr_scene_buffer_set_color_range(scene_buffer, range);
	pixman_region32_fini(&opaque);

	// The old buffer's lock goes back before the new buffer replaces it on the node. If the same
	// buffer is attached again, the count drops and rises by one and ends where it was.
	release_client_buffer_ignore_lock(scene_buffer);
	attach_client_buffer(scene_buffer, surface);
}

// Keeps the surface's entered outputs in step with where the node shows. A node that shows nowhere
// is only marked hidden, not made to leave; otherwise the surface leaves and enters outputs and
// gets new scale and colour hints.
static void handle_scene_buffer_outputs_update(struct wl_listener *listener, void *data) {
	struct wlr_scene_surface *scene_surface =
			wl_container_of(listener, scene_surface, outputs_update);
	struct wlr_scene_outputs_update_event *event = data;
	struct wlr_scene *scene = scene_surface_scene(scene_surface);
	struct wlr_surface *surface = scene_surface->surface;

	hidden_prune(scene_surface);
	struct wlr_surface_output *surface_output, *tmp;
	if (event->size == 0) {
		// The safe form is needed because sending leave removes the record being visited from this
		// list.
		wl_list_for_each_safe(surface_output, tmp, &surface->current_outputs, link) {
			struct wlr_scene_output *scene_output =
					wlr_scene_get_scene_output(scene, surface_output->output);
			if (scene_output == NULL) {
				continue;
			}
			// A surface that entered an output during the output's destroy
			// event holds a record that wlroots no longer removes with the
			// output: it leaves an output that goes, hidden or not.
			if (scene_output->destroying || scene_output_output_gone(scene_output)) {
				wlr_surface_send_leave(surface, surface_output->output);
			} else {
				set_record_hidden(scene_surface, surface_output, true);
			}
		}
		return;
	}

	wl_list_for_each_safe(surface_output, tmp, &surface->current_outputs, link) {
		struct wlr_output *output = surface_output->output;
		// Outputs that have no scene output in this scene aren't this node's concern, so their
		// records are left alone.
		if (wlr_scene_get_scene_output(scene, output) == NULL) {
			continue;
		}
		// Cleared even for an output the surface is about to leave, so that the mark is gone
		// before its record is freed.
		set_record_hidden(scene_surface, surface_output, false);
		bool active = false;
		for (size_t i = 0; i < event->size; i++) {
			if (event->active[i]->output == output) {
				active = true;
				break;
			}
		}
		if (!active) {
			wlr_surface_send_leave(surface, output);
		}
	}

	// wlroots ignores an enter for an output the surface is already on, so the whole active list
	// can be sent.
	for (size_t i = 0; i < event->size; i++) {
		wlr_surface_send_enter(surface, event->active[i]->output);
	}

	// Taken from the list as it stands after the leaves and enters. Starting at 1.0, a smaller
	// output scale never lowers the result. Outputs at 1 and 1.5 give a fractional scale of 1.5
	// and, for clients that only know whole scales, 2.
	double scale = 1.0;
	bool any_pq = false, any_bt2020 = false;
	wl_list_for_each(surface_output, &surface->current_outputs, link) {
		struct wlr_output *output = surface_output->output;
		if (output->scale > scale) {
			scale = output->scale;
		}
		if (output->image_description != NULL) {
			// One such output is enough, and the two properties are judged apart: on a PQ output
			// and a plain one the client is told PQ, and BT.2020 primaries only if some output has
			// them.
			any_pq = any_pq ||
					output->image_description->transfer_function ==
							WLR_COLOR_TRANSFER_FUNCTION_ST2084_PQ;
			any_bt2020 = any_bt2020 ||
					output->image_description->primaries ==
							WLR_COLOR_NAMED_PRIMARIES_BT2020;
		}
	}
	wlr_fractional_scale_v1_notify_scale(surface, scale);
	wlr_surface_set_preferred_buffer_scale(surface, (int32_t)ceil(scale));

	if (scene->color_manager_v1 != NULL) {
		struct wlr_image_description_v1_data preferred = {
			.tf_named = wlr_color_manager_v1_transfer_function_from_wlr(any_pq ?
							WLR_COLOR_TRANSFER_FUNCTION_ST2084_PQ :
							WLR_COLOR_TRANSFER_FUNCTION_GAMMA22),
			.primaries_named = wlr_color_manager_v1_primaries_from_wlr(any_bt2020 ?
							WLR_COLOR_NAMED_PRIMARIES_BT2020 :
							WLR_COLOR_NAMED_PRIMARIES_SRGB),
		};
		wlr_color_manager_v1_set_surface_preferred_image_description(
				scene->color_manager_v1, surface, &preferred);
	}
}

static void handle_scene_buffer_frame_done(struct wl_listener *listener, void *data) {
	struct wlr_scene_surface *scene_surface =
			wl_container_of(listener, scene_surface, frame_done);
	struct wlr_scene_frame_done_event *event = data;
	// Answers on one output only, so a surface shown on two outputs isn't told to draw at the sum
	// of their rates. A surface that is hidden but captured through this output still gets its
	// callback.
	struct wlr_output *pacing = get_pacing_output(scene_surface);
	if ((pacing != NULL && pacing == event->output->output) ||
			brivelfx_scene_buffer_captured(scene_surface->buffer, event->output)) {
		wlr_surface_send_frame_done(scene_surface->surface, &event->when);
	}
}

static void handle_scene_buffer_output_sample(struct wl_listener *listener, void *data) {
	struct wlr_scene_surface *scene_surface =
			wl_container_of(listener, scene_surface, output_sample);
	struct wlr_scene_output_sample_event *event = data;
	struct wlr_output *output = event->output->output;
	struct wlr_output *pacing = get_pacing_output(scene_surface);
	// The same choice as for frame callbacks, so presentation feedback names the output that paces
	// the surface, or one that captures it. A NULL pacing output never equals output.
	if (pacing != output &&
			!brivelfx_scene_buffer_captured(scene_surface->buffer, event->output)) {
		return;
	}
	struct wlr_surface *surface = scene_surface->surface;
	if (event->direct_scanout) {
		wlr_presentation_surface_scanned_out_on_output(surface, output);
	} else {
		wlr_presentation_surface_textured_on_output(surface, output);
	}
	struct wlr_linux_drm_syncobj_surface_v1_state *syncobj =
			wlr_linux_drm_syncobj_v1_get_surface_state(surface);
	// Lets the client reuse its buffer once the output's timeline reaches this point. It needs
	// both a client that uses explicit sync and an output with a timeline.
	if (syncobj != NULL && event->release_timeline != NULL) {
		wlr_linux_drm_syncobj_v1_state_add_release_point(syncobj, event->release_timeline,
				event->release_point, output->event_loop);
	}
}

static void handle_scene_surface_surface_commit(struct wl_listener *listener, void *data) {
	struct wlr_scene_surface *scene_surface =
			wl_container_of(listener, scene_surface, surface_commit);
	struct wlr_scene_buffer *scene_buffer = scene_surface->buffer;
	scene_surface_reconfigure(scene_surface);

	int lx, ly;
	// The coordinates aren't used, only the result: wlr_scene_node_coords returns false if the
	// node or one of its parents is disabled, and then no frame is needed.
	if (wl_list_empty(&scene_surface->surface->current.frame_callback_list) ||
			!wlr_scene_node_coords(&scene_buffer->node, &lx, &ly)) {
		return;
	}
	// A commit may carry a frame callback and no damage, in which case nothing else would ask for
	// a frame and the client would wait for its answer.
	struct wlr_output *pacing = get_pacing_output(scene_surface);
	if (pacing != NULL) {
		wlr_output_schedule_frame(pacing);
	}
	struct wlr_scene *scene = scene_surface_scene(scene_surface);
	struct wlr_scene_output *scene_output;
	// Captured outputs are scheduled as well, because the pacing output may be another one, or
	// NULL when the surface is hidden.
	wl_list_for_each(scene_output, &scene->outputs, link) {
		if (brivelfx_scene_buffer_captured(scene_buffer, scene_output)) {
			wlr_output_schedule_frame(scene_output->output);
		}
	}
}

static void handle_scene_surface_surface_destroy(struct wl_listener *listener, void *data) {
	struct wlr_scene_surface *scene_surface =
			wl_container_of(listener, scene_surface, surface_destroy);
	// Destroying the node runs surface_addon_destroy, which frees scene_surface and this listener
	// with it; neither may be touched after this call.
	wlr_scene_node_destroy(&scene_surface->buffer->node);
}

static bool scene_buffer_point_accepts_input(struct wlr_scene_buffer *scene_buffer, double *sx,
		double *sy) {
	struct wlr_scene_surface *scene_surface = wlr_scene_surface_try_from_buffer(scene_buffer);
	if (scene_surface == NULL) {
		return false;
	}
	*sx = (*sx + scene_surface->clip.x) * scene_surface->scale;
	*sy = (*sy + scene_surface->clip.y) * scene_surface->scale;
	return wlr_surface_point_accepts_input(scene_surface->surface, *sx, *sy);
}

// Runs when the buffer node is destroyed. The surface can outlive the node, so its listeners have
// to be unlinked before the free, or its next commit would call into released memory.
static void surface_addon_destroy(struct wlr_addon *addon) {
	struct wlr_scene_surface *scene_surface = wl_container_of(addon, scene_surface, addon);
	release_client_buffer_ignore_lock(scene_surface->buffer);
	wlr_addon_finish(&scene_surface->addon);
	wl_list_remove(&scene_surface->outputs_update.link);
	wl_list_remove(&scene_surface->output_sample.link);
	wl_list_remove(&scene_surface->frame_done.link);
	wl_list_remove(&scene_surface->surface_destroy.link);
	wl_list_remove(&scene_surface->surface_commit.link);
	free(scene_surface);
}

static const struct wlr_addon_interface surface_addon_impl = {
	.name = "wlr_scene_surface",
	.destroy = surface_addon_destroy,
};

// Returns NULL for a buffer node that wasn't made by wlr_scene_surface_create: the addon it looks
// for is attached only there, with the scene buffer as owner.
struct wlr_scene_surface *wlr_scene_surface_try_from_buffer(struct wlr_scene_buffer *scene_buffer) {
	struct wlr_addon *addon = wlr_addon_find(&scene_buffer->node.addons, scene_buffer,
			&surface_addon_impl);
	if (addon == NULL) {
		return NULL;
	}
	struct wlr_scene_surface *scene_surface = wl_container_of(addon, scene_surface, addon);
	return scene_surface;
}

// The result belongs to its buffer node and is freed with it, or when the surface is destroyed;
// callers don't free it. Returns NULL when out of memory.
struct wlr_scene_surface *wlr_scene_surface_create(struct wlr_scene_tree *parent,
		struct wlr_surface *surface) {
	struct wlr_scene_surface *scene_surface = calloc(1, sizeof(*scene_surface));
	if (scene_surface == NULL) {
		return NULL;
	}
	struct wlr_scene_buffer *scene_buffer = wlr_scene_buffer_create(parent, NULL);
	if (scene_buffer == NULL) {
		free(scene_surface);
		return NULL;
	}
	scene_surface->buffer = scene_buffer;
	scene_surface->surface = surface;
	scene_surface->scale = 1.0;
	scene_buffer->point_accepts_input = scene_buffer_point_accepts_input;

	scene_surface->outputs_update.notify = handle_scene_buffer_outputs_update;
	wl_signal_add(&scene_buffer->events.outputs_update, &scene_surface->outputs_update);
	scene_surface->output_sample.notify = handle_scene_buffer_output_sample;
	wl_signal_add(&scene_buffer->events.output_sample, &scene_surface->output_sample);
	scene_surface->frame_done.notify = handle_scene_buffer_frame_done;
	wl_signal_add(&scene_buffer->events.frame_done, &scene_surface->frame_done);
	scene_surface->surface_destroy.notify = handle_scene_surface_surface_destroy;
	wl_signal_add(&surface->events.destroy, &scene_surface->surface_destroy);
	scene_surface->surface_commit.notify = handle_scene_surface_surface_commit;
	wl_signal_add(&surface->events.commit, &scene_surface->surface_commit);

	wlr_addon_init(&scene_surface->addon, &scene_buffer->node.addons, scene_buffer,
			&surface_addon_impl);

	// Comes last, so that the listeners and the addon are already in place when the first buffer
	// and size reach the scene.
	scene_surface_reconfigure(scene_surface);
	return scene_surface;
}

// Ignores pacing: it sends the callback as soon as any part of the node is visible, whatever the
// output.
void wlr_scene_surface_send_frame_done(struct wlr_scene_surface *scene_surface,
		const struct timespec *when) {
	if (pixman_region32_not_empty(&scene_surface->buffer->node.visible)) {
		wlr_surface_send_frame_done(scene_surface->surface, when);
	}
}

// A NULL callback removes the resolver. False is returned only when memory runs out. Surfaces
// already in the scene keep their colours until their next reconfigure or a call to
// wlr_scene_surface_update_color.
bool wlr_scene_set_surface_color_resolver(struct wlr_scene *scene,
		wlr_scene_surface_color_resolver_func_t callback, void *data) {
	struct wlr_addon_set *addons = &scene->tree.node.addons;
	struct wlr_addon *addon = wlr_addon_find(addons, NULL, &color_resolver_interface);
	if (callback == NULL) {
		if (addon != NULL) {
			color_resolver_destroy(addon);
		}
		return true;
	}
	struct surface_color_resolver *resolver;
	// An existing record is reused, so replacing a resolver can't fail.
	if (addon != NULL) {
		resolver = wl_container_of(addon, resolver, addon);
	} else {
		resolver = calloc(1, sizeof(*resolver));
		if (resolver == NULL) {
			return false;
		}
		wlr_addon_init(&resolver->addon, addons, NULL, &color_resolver_interface);
	}
	resolver->callback = callback;
	resolver->data = data;
	return true;
}

// Walks down from the changed node, but has each surface look up the tree for its opacity again,
// so a record set closer to the surface still wins over the one that changed.
void scene_node_reapply_surface_opacity(struct wlr_scene_node *node) {
	if (node->type == WLR_SCENE_NODE_TREE) {
		struct wlr_scene_tree *tree = wlr_scene_tree_from_node(node);
		struct wlr_scene_node *child;
		wl_list_for_each(child, &tree->children, link) {
			scene_node_reapply_surface_opacity(child);
		}
		return;
	}
	if (node->type != WLR_SCENE_NODE_BUFFER) {
		return;
	}
	struct wlr_scene_buffer *scene_buffer = wlr_scene_buffer_from_node(node);
	struct wlr_scene_surface *scene_surface = wlr_scene_surface_try_from_buffer(scene_buffer);
	if (scene_surface != NULL) {
		wlr_scene_buffer_set_opacity(scene_buffer, effective_opacity(scene_surface));
	}
}

bool wlr_scene_node_set_surface_opacity(struct wlr_scene_node *node, float opacity) {
	struct surface_opacity *record;
	struct wlr_addon *addon = wlr_addon_find(&node->addons, NULL, &surface_opacity_interface);
	if (addon != NULL) {
		record = wl_container_of(addon, record, addon);
		if (record->opacity == opacity) {
			return true;
		}
	} else {
		// A record is stored even for an opacity of 1.0, and that matters: under a tree set to
		// 0.5, a node set to 1.0 shows at full opacity because the search upwards stops at it.
		record = calloc(1, sizeof(*record));
		if (record == NULL) {
			return false;
		}
		wlr_addon_init(&record->addon, &node->addons, NULL, &surface_opacity_interface);
	}
	record->opacity = opacity;
	scene_node_reapply_surface_opacity(node);
	return true;
}

// The surface's whole size in node units, without regard to the clip or a given destination size:
// 800 at scale 2 gives 400.
void wlr_scene_surface_get_size(struct wlr_scene_surface *scene_surface, int *width, int *height) {
	int w = scene_surface->surface->current.width;
	int h = scene_surface->surface->current.height;
	if (scene_surface->scale != 1.0) {
		w = (int)round(w / scene_surface->scale);
		h = (int)round(h / scene_surface->scale);
	}
	*width = w;
	*height = h;
}

// NULL is stored as a zero box, which scene_surface_apply_clip reads as no clip, so both clear it.
void scene_surface_set_clip(struct wlr_scene_surface *scene_surface, const struct wlr_box *clip) {
	struct wlr_box value = clip != NULL ? *clip : (struct wlr_box){0};
	if (wlr_box_equal(&scene_surface->clip, &value)) {
		return;
	}
	scene_surface->clip = value;
	scene_surface_reconfigure(scene_surface);
}

// The scale counts surface units per node unit: 2 draws the surface at half its size. It is used
// as a divisor, so it must not be zero.
void scene_surface_set_scale(struct wlr_scene_surface *scene_surface, double scale) {
	if (scene_surface->scale == scale) {
		return;
	}
	scene_surface->scale = scale;
	scene_surface_reconfigure(scene_surface);
}

void wlr_scene_surface_set_dest_size(struct wlr_scene_surface *scene_surface, int width,
		int height) {
	// One side without a usable value clears both, which returns the node to its size by scale.
	if (width <= 0 || height <= 0) {
		width = height = 0;
	}
	if (scene_surface->dest_width == width && scene_surface->dest_height == height) {
		return;
	}
	scene_surface->dest_width = width;
	scene_surface->dest_height = height;
	// A surface that shows nothing takes the size when it shows a buffer
	// again; one that shows a buffer takes it now, with its opaque region.
	if (width == 0 || scene_surface->buffer->buffer != NULL) {
		scene_surface_reconfigure(scene_surface);
	}
}
