/* Scene outputs: their damage, listeners, cursor rules, creation, position and destruction. */

#include <stdlib.h>
#include <wlr/backend.h>
#include <wlr/render/color.h>
#include <wlr/render/drm_syncobj.h>
#include <wlr/types/wlr_color_management_v1.h>
#include <wlr/types/wlr_gamma_control_v1.h>
#include <wlr/types/wlr_linux_dmabuf_v1.h>
#include <wlr/types/wlr_output.h>
#include <wlr/util/log.h>
#include <wlr/util/region.h>
#include <wlr/util/transform.h>

#include "types/scene/scene.h"
#include "types/scene/scene_damage_history.h"
#include "types/scene/scene_fx_bridge.h"
#include "types/scene/scene_frame.h"

// Ties a scene to the outputs that show it: each scene output gathers damage in the output's pixel
// space and asks for frames when something must be redrawn. Damage comes from the output's own
// events, from commits that change its geometry and from the setters here, and stays pending until
// a commit with a buffer takes it off. Whenever an output appears, moves, changes or goes,
// scene_node_output_update lets the nodes work out anew where they are shown. A scene output
// belongs to its output through an addon, so it dies with the output at the latest. The scene's
// optional managers are followed through destroy listeners, whose links are always kept removable.
#define MAX_SCENE_OUTPUTS 64

// All damage passes through here, so the frame request, the damage ring and the pending region
// stay in step. The region must already be in the output's untransformed pixels. Empty damage
// returns early and so causes no frame.
void scene_output_damage(struct wlr_scene_output *scene_output, const pixman_region32_t *damage) {
	if (!pixman_region32_not_empty(damage)) {
		return;
	}
	wlr_output_schedule_frame(scene_output->output);
	wlr_damage_ring_add(&scene_output->damage_ring, damage);
	pixman_region32_union(&scene_output->pending_commit_damage,
			&scene_output->pending_commit_damage, damage);
}

void scene_output_damage_whole(struct wlr_scene_output *scene_output) {
	struct wlr_output *output = scene_output->output;
	pixman_region32_t damage;
	pixman_region32_init_rect(&damage, 0, 0, output->width, output->height);
	scene_output_damage(scene_output, &damage);
	pixman_region32_fini(&damage);
}

void wlr_scene_output_damage_whole_for_test(struct wlr_scene_output *scene_output) {
	scene_output_damage_whole(scene_output);
}

/* Damage in the output's pixel space after its transform, unscaled. */
static void scene_output_damage_transformed(struct wlr_scene_output *scene_output,
		const pixman_region32_t *damage) {
	struct wlr_output *output = scene_output->output;
	// The transform works from the size as seen after rotation: a 1920x1080 output turned by 90
	// degrees gives 1080x1920 here. The inverse transform then brings the region back to buffer
	// pixels, and the clip below uses the plain 1920x1080.
	int width, height;
	wlr_output_transformed_resolution(output, &width, &height);
	pixman_region32_t region;
	pixman_region32_init(&region);
	wlr_region_transform(&region, damage, wlr_output_transform_invert(output->transform), width,
			height);
	pixman_region32_intersect_rect(&region, &region, 0, 0, output->width, output->height);
	scene_output_damage(scene_output, &region);
	pixman_region32_fini(&region);
}

void wlr_scene_output_damage_box(struct wlr_scene_output *scene_output, const struct wlr_box *box) {
	// pixman takes unsigned sizes, so a box with a negative side must not get past this test.
	if (box == NULL || wlr_box_empty(box)) {
		return;
	}
	pixman_region32_t damage;
	pixman_region32_init_rect(&damage, box->x, box->y, box->width, box->height);
	scene_output_damage_transformed(scene_output, &damage);
	pixman_region32_fini(&damage);
}

// Holds a software cursor lock as long as the output is enabled, uses the PQ transfer function and
// has a white point other than neutral. It has to be run again whenever one of these inputs may
// have changed, as the commit handler and the white point setter do.
void scene_output_cursor_lock_rule(struct wlr_scene_output *scene_output, bool enabled,
		const struct wlr_output_image_description *description) {
	bool lock = enabled && description != NULL &&
			description->transfer_function == WLR_COLOR_TRANSFER_FUNCTION_ST2084_PQ &&
			scene_output->hdr_white_point_active;
	// wlr_output counts its cursor locks, so taking one twice would need two releases. The flag
	// makes sure that this scene output holds at most one, which wlr_scene_output_destroy gives
	// back.
	if (lock == scene_output->software_cursors_locked) {
		return;
	}
	wlr_output_lock_software_cursors(scene_output->output, lock);
	scene_output->software_cursors_locked = lock;
}

static void scene_output_apply_commit_damage(struct wlr_scene_output *scene_output,
		const struct wlr_output_state *state) {
	// A commit without a buffer shows no new content, so all pending damage stays.
	if (!(state->committed & WLR_OUTPUT_STATE_BUFFER)) {
		return;
	}
	// With a damage region only that part is settled: if 0,0 100x100 is pending and the commit
	// covers 0,0 100x50, the lower half remains. Without one, the buffer counts as wholly new and
	// nothing stays pending.
	if (state->committed & WLR_OUTPUT_STATE_DAMAGE) {
		pixman_region32_subtract(&scene_output->pending_commit_damage,
				&scene_output->pending_commit_damage, &state->damage);
	} else {
		pixman_region32_clear(&scene_output->pending_commit_damage);
	}
}

void wlr_scene_output_acknowledge_damage_for_test(struct wlr_scene_output *scene_output,
		const struct wlr_output_state *state) {
	scene_output_apply_commit_damage(scene_output, state);
}

static void scene_output_handle_commit(struct wl_listener *listener, void *data) {
	struct wlr_scene_output *scene_output =
			wl_container_of(listener, scene_output, output_commit);
	struct wlr_output_event_commit *event = data;
	const struct wlr_output_state *state = event->state;
	struct wlr_output *output = scene_output->output;
	struct wlr_scene *scene = scene_output->scene;

	scene_output_cursor_lock_rule(scene_output, output->enabled, output->image_description);
	// Settled damage is taken off before the branches below add new damage. The other way round,
	// this commit would wipe out the redraw that its own mode or scale change calls for.
	scene_output_apply_commit_damage(scene_output, state);

	// Scale, transform and subpixel changes name this output in the update's last argument, while
	// mode and enable changes do not. A commit with both kinds takes only this first branch.
	if (state->committed &
			(WLR_OUTPUT_STATE_SCALE | WLR_OUTPUT_STATE_TRANSFORM |
					WLR_OUTPUT_STATE_SUBPIXEL)) {
		scene_output_damage_whole(scene_output);
		scene_node_output_update(&scene->tree.node, &scene->outputs, NULL, scene_output);
	} else if (state->committed & (WLR_OUTPUT_STATE_MODE | WLR_OUTPUT_STATE_ENABLED)) {
		scene_output_damage_whole(scene_output);
		scene_node_output_update(&scene->tree.node, &scene->outputs, NULL, NULL);
	}

	// While highlight regions remain, each commit asks for another frame, so they are not left
	// standing on an otherwise idle output.
	if (scene->debug_damage_option == WLR_SCENE_DEBUG_DAMAGE_HIGHLIGHT &&
			!wl_list_empty(&scene_output->damage_highlight_regions)) {
		wlr_output_schedule_frame(output);
	}

	// Marks the gamma table as changed when the output is switched off, so that
	// scene_output_try_gamma puts it into a later state again.
	if (scene->gamma_control_manager_v1 != NULL &&
			(state->committed & WLR_OUTPUT_STATE_ENABLED) && !state->enabled) {
		scene_output->gamma_lut_changed = true;
	}
}

static void scene_output_handle_damage(struct wl_listener *listener, void *data) {
	struct wlr_scene_output *scene_output =
			wl_container_of(listener, scene_output, output_damage);
	struct wlr_output_event_damage *event = data;
	scene_output_damage_transformed(scene_output, event->damage);
}

static void scene_output_handle_needs_frame(struct wl_listener *listener, void *data) {
	struct wlr_scene_output *scene_output =
			wl_container_of(listener, scene_output, output_needs_frame);
	wlr_output_schedule_frame(scene_output->output);
}

// Leaves each link pointing to itself, so a second call does no harm. That happens when an output
// goes away: once in its destroy event, and again when its addons are finished and
// wlr_scene_output_destroy runs. The empty destroy link also serves as the sign that
// scene_output_output_gone reads.
static void remove_output_listeners(struct wlr_scene_output *scene_output) {
	wl_list_remove(&scene_output->output_commit.link);
	wl_list_remove(&scene_output->output_damage.link);
	wl_list_remove(&scene_output->output_needs_frame.link);
	wl_list_remove(&scene_output->output_destroy.link);
	wl_list_init(&scene_output->output_commit.link);
	wl_list_init(&scene_output->output_damage.link);
	wl_list_init(&scene_output->output_needs_frame.link);
	wl_list_init(&scene_output->output_destroy.link);
}

bool scene_output_output_gone(const struct wlr_scene_output *scene_output) {
	// The destroy listener is taken off when the destroy event comes; the
	// scene output itself lives on until the output finishes its addons.
	return wl_list_empty(&scene_output->output_destroy.link);
}

/* The rest of the output's destroy event must not put nodes on it again:
 * a surface entered now would keep its wlr_surface_output (listening to the
 * output's bind event) past the output. */
static void scene_output_handle_destroy(struct wl_listener *listener, void *data) {
	struct wlr_scene_output *scene_output =
			wl_container_of(listener, scene_output, output_destroy);
	struct wlr_scene *scene = scene_output->scene;
	// Gone first, so that the surfaces that entered the output during this
	// event, hidden or not, leave it in the update.
	remove_output_listeners(scene_output);
	scene_node_output_update(&scene->tree.node, &scene->outputs, scene_output, NULL);
}

static void scene_output_addon_destroy(struct wlr_addon *addon) {
	struct wlr_scene_output *scene_output = wl_container_of(addon, scene_output, addon);
	wlr_scene_output_destroy(scene_output);
}

static const struct wlr_addon_interface scene_output_addon_impl = {
	.name = "wlr_scene_output",
	.destroy = scene_output_addon_destroy,
};

// Signalling the highest possible point releases anyone still waiting on any point of the timeline
// before the reference is dropped. Each timeline is checked by itself, since creation may have got
// only one of the two.
static void scene_output_drop_timelines(struct wlr_scene_output *scene_output) {
	if (scene_output->in_timeline != NULL) {
		wlr_drm_syncobj_timeline_signal(scene_output->in_timeline, UINT64_MAX);
		wlr_drm_syncobj_timeline_unref(scene_output->in_timeline);
		scene_output->in_timeline = NULL;
	}
	if (scene_output->out_timeline != NULL) {
		wlr_drm_syncobj_timeline_signal(scene_output->out_timeline, UINT64_MAX);
		wlr_drm_syncobj_timeline_unref(scene_output->out_timeline);
		scene_output->out_timeline = NULL;
	}
}

struct wlr_scene_output *wlr_scene_output_create(struct wlr_scene *scene,
		struct wlr_output *output) {
	// The list is kept sorted by index, so the first mismatch is the lowest free index. With
	// outputs 0, 1 and 3 the loop stops at 3, giving index 2 and a place right after output 1.
	struct wl_list *prev = &scene->outputs;
	int index = 0;
	struct wlr_scene_output *current;
	wl_list_for_each(current, &scene->outputs, link) {
		if (current->index != index) {
			break;
		}
		index++;
		prev = &current->link;
	}
	// A buffer node records its outputs as bits of a 64-bit mask, with the index as the bit
	// number, so 63 is the highest usable index.
	if (index >= MAX_SCENE_OUTPUTS) {
		wlr_log(WLR_ERROR, "A scene shows at most %d outputs", MAX_SCENE_OUTPUTS);
		return NULL;
	}

	struct wlr_scene_output *scene_output = calloc(1, sizeof(*scene_output));
	if (scene_output == NULL) {
		return NULL;
	}
	scene_output->output = output;
	scene_output->scene = scene;
	scene_output->index = (uint8_t)index;
	scene_output->direct_scanout_enabled = true;
	scene_output->direct_scanout_status = WLR_SCENE_SCANOUT_NO_CANDIDATE;
	scene_output->hdr_white_point[0] = 1.0f;
	scene_output->hdr_white_point[1] = 1.0f;
	scene_output->hdr_white_point[2] = 1.0f;

	int drm_fd = wlr_backend_get_drm_fd(output->backend);
	// Explicit sync needs a DRM device and support from both backend and renderer. Otherwise both
	// timelines stay NULL, which the rest of the code takes as not in use.
	if (drm_fd >= 0 && output->backend->features.timeline && output->renderer != NULL &&
			output->renderer->features.timeline) {
		scene_output->in_timeline = wlr_drm_syncobj_timeline_create(drm_fd);
		scene_output->out_timeline = wlr_drm_syncobj_timeline_create(drm_fd);
		// Nothing has been linked to the output or the scene yet, so dropping the timelines and
		// freeing the record is enough here.
		if (scene_output->in_timeline == NULL || scene_output->out_timeline == NULL) {
			scene_output_drop_timelines(scene_output);
			free(scene_output);
			return NULL;
		}
	}

	// With the scene as owner key, an output can be shown by several scenes and
	// wlr_scene_get_scene_output still finds the record for the right one.
	wlr_addon_init(&scene_output->addon, &output->addons, scene, &scene_output_addon_impl);
	wlr_damage_ring_init(&scene_output->damage_ring);
	scene_damage_history_init(&scene_output->damage_history);
	pixman_region32_init(&scene_output->pending_commit_damage);
	wl_list_init(&scene_output->damage_highlight_regions);
	wl_array_init(&scene_output->render_list);
	wl_signal_init(&scene_output->events.destroy);
	// Inserting after the last output before the gap keeps the order that the index search above
	// depends on.
	wl_list_insert(prev, &scene_output->link);

	scene_output->output_commit.notify = scene_output_handle_commit;
	wl_signal_add(&output->events.commit, &scene_output->output_commit);
	scene_output->output_damage.notify = scene_output_handle_damage;
	wl_signal_add(&output->events.damage, &scene_output->output_damage);
	scene_output->output_needs_frame.notify = scene_output_handle_needs_frame;
	wl_signal_add(&output->events.needs_frame, &scene_output->output_needs_frame);
	scene_output->output_destroy.notify = scene_output_handle_destroy;
	wl_signal_add(&output->events.destroy, &scene_output->output_destroy);

	scene_output_damage_whole(scene_output);
	// Comes last because the nodes may only be placed on the output once it is in the scene's list
	// and fully set up.
	scene_node_output_update(&scene->tree.node, &scene->outputs, NULL, NULL);
	return scene_output;
}

// Runs either by direct call or from the output's addon set when the output itself goes. The order
// matters: listeners and nodes are told while the record is intact and still in the list, and only
// then is it unlinked and its resources released.
void wlr_scene_output_destroy(struct wlr_scene_output *scene_output) {
	if (scene_output == NULL) {
		return;
	}
	struct wlr_scene *scene = scene_output->scene;
	struct wlr_output *output = scene_output->output;
	scene_output->destroying = true;

	if (scene_output->software_cursors_locked) {
		wlr_output_lock_software_cursors(output, false);
		scene_output->software_cursors_locked = false;
	}

	wl_signal_emit_mutable(&scene_output->events.destroy, NULL);

	// The renderer may be absent or of another kind, and the fx renderer's records for this scene
	// output exist only in the latter's own type, hence both tests.
	if (output->renderer != NULL && scene_renderer_is_fx(output->renderer)) {
		scene_fx_forget_scene_output(output->renderer, scene_output);
	}

	// Passing this output as the one to leave out makes the nodes let go of it. It must happen
	// before the link is removed and the memory freed, since nodes refer to the output by its
	// index.
	scene_node_output_update(&scene->tree.node, &scene->outputs, scene_output, NULL);

	scene_output_free_highlights(scene_output);

	// Takes the addon off the output. After a direct call this keeps the output from running the
	// destroy callback later on a freed record.
	wlr_addon_finish(&scene_output->addon);
	wlr_damage_ring_finish(&scene_output->damage_ring);
	scene_damage_history_finish(&scene_output->damage_history);
	pixman_region32_fini(&scene_output->pending_commit_damage);
	wl_list_remove(&scene_output->link);
	remove_output_listeners(scene_output);

	scene_output_drop_timelines(scene_output);

	wlr_color_transform_unref(scene_output->gamma_lut_color_transform);
	wlr_color_transform_unref(scene_output->prev_gamma_lut_color_transform);
	wlr_color_transform_unref(scene_output->prev_supplied_color_transform);
	wlr_color_transform_unref(scene_output->combined_color_transform);

	wl_array_release(&scene_output->render_list);
	free(scene_output);
}

void scene_output_destroy_all(struct wlr_scene *scene) {
	struct wlr_scene_output *scene_output, *tmp;
	// Each destroy unlinks and frees the current entry, so the next one is fetched in advance.
	wl_list_for_each_safe(scene_output, tmp, &scene->outputs, link) {
		wlr_scene_output_destroy(scene_output);
	}
}

struct wlr_scene_output *wlr_scene_get_scene_output(struct wlr_scene *scene,
		struct wlr_output *output) {
	struct wlr_addon *addon = wlr_addon_find(&output->addons, scene, &scene_output_addon_impl);
	if (addon == NULL) {
		return NULL;
	}
	struct wlr_scene_output *scene_output = wl_container_of(addon, scene_output, addon);
	return scene_output;
}

// Moving the output changes which part of the layout it shows, so its whole area is redrawn and
// every node is checked again for the outputs it lies on. An unchanged position costs nothing.
void wlr_scene_output_set_position(struct wlr_scene_output *scene_output, int lx, int ly) {
	if (scene_output->x == lx && scene_output->y == ly) {
		return;
	}
	scene_output->x = lx;
	scene_output->y = ly;
	scene_output_damage_whole(scene_output);
	struct wlr_scene *scene = scene_output->scene;
	scene_node_output_update(&scene->tree.node, &scene->outputs, NULL, NULL);
}

// True if the output asks for a frame itself, if damage has not yet been settled by a commit, or
// if a gamma change waits to be applied. The last can hold with no damage at all.
bool wlr_scene_output_needs_frame(struct wlr_scene_output *scene_output) {
	return scene_output->output->needs_frame ||
			pixman_region32_not_empty(&scene_output->pending_commit_damage) ||
			scene_output->gamma_lut_changed;
}

void wlr_scene_output_set_direct_scanout_enabled(struct wlr_scene_output *scene_output,
		bool enabled) {
	if (scene_output->direct_scanout_enabled == enabled) {
		return;
	}
	scene_output->direct_scanout_enabled = enabled;
	scene_output_damage_whole(scene_output);
}

int32_t wlr_scene_output_direct_scanout_status(struct wlr_scene_output *scene_output) {
	return scene_output->direct_scanout_status;
}

struct wlr_scene_buffer *wlr_scene_output_direct_scanout_buffer(
		struct wlr_scene_output *scene_output) {
	return scene_output->direct_scanout_buffer;
}

void wlr_scene_output_set_sdr_white_level(struct wlr_scene_output *scene_output, float level) {
	if (scene_output->sdr_white_level == level) {
		return;
	}
	// The level feeds into the output's color transform, so the flag marks that as out of date,
	// and the full damage makes sure a frame comes that uses the new value.
	scene_output->sdr_white_level = level;
	scene_output->color_transform_dirty = true;
	scene_output_damage_whole(scene_output);
}

// Returns true if the function is in place afterwards, including when it was already set, and
// false if it was refused, in which case no cached state is touched.
bool wlr_scene_output_set_sdr_transfer_function(struct wlr_scene_output *scene_output,
		int32_t transfer_function) {
	struct wlr_output *output = scene_output->output;
	if (scene_fx_get_sdr_transfer_function(output) == transfer_function) {
		return true;
	}
	if (!scene_fx_set_sdr_transfer_function(output, transfer_function)) {
		return false;
	}
	// Cached results made under the old function no longer fit, so they are discarded or marked
	// for redrawing before the whole output is damaged.
	scene_fx_invalidate_blend(output);
	scene_fx_clear_output_effect_buffers(output);
	scene_output_dirty_optimized_blur(scene_output, &scene_output->scene->tree.node);
	scene_output_damage_whole(scene_output);
	return true;
}

void wlr_scene_output_set_hdr_white_point(struct wlr_scene_output *scene_output, float r, float g,
		float b) {
	float *point = scene_output->hdr_white_point;
	struct wlr_output *output = scene_output->output;
	// Even with the same values the cursor rule is checked again, because it also depends on
	// whether the output is enabled and on its image description.
	if (point[0] == r && point[1] == g && point[2] == b) {
		scene_output_cursor_lock_rule(scene_output, output->enabled,
				output->image_description);
		return;
	}
	point[0] = r;
	point[1] = g;
	point[2] = b;
	// 1, 1, 1 is the neutral white point set at creation. A single component that differs, such as
	// 1, 0.9, 1, makes it active.
	scene_output->hdr_white_point_active = r != 1.0f || g != 1.0f || b != 1.0f;
	scene_output->color_transform_dirty = true;
	// Must follow the update of the active flag, which the rule reads.
	scene_output_cursor_lock_rule(scene_output, output->enabled, output->image_description);
	scene_output_damage_whole(scene_output);
}

// The listener is unlinked before the manager's memory goes, and its link is reset so that the
// setter or the scene's destruction can remove it again later.
static void scene_handle_linux_dmabuf_v1_destroy(struct wl_listener *listener, void *data) {
	struct wlr_scene *scene = wl_container_of(listener, scene, linux_dmabuf_v1_destroy);
	wl_list_remove(&scene->linux_dmabuf_v1_destroy.link);
	wl_list_init(&scene->linux_dmabuf_v1_destroy.link);
	scene->linux_dmabuf_v1 = NULL;
}

void wlr_scene_set_linux_dmabuf_v1(struct wlr_scene *scene,
		struct wlr_linux_dmabuf_v1 *linux_dmabuf_v1) {
	// Detaches from the previous manager first, so a replaced one can no longer clear the new
	// pointer when it is destroyed. The link is valid even if no manager was ever set, because
	// wlr_scene_create initializes it. Passing NULL just detaches.
	wl_list_remove(&scene->linux_dmabuf_v1_destroy.link);
	wl_list_init(&scene->linux_dmabuf_v1_destroy.link);
	scene->linux_dmabuf_v1 = linux_dmabuf_v1;
	if (linux_dmabuf_v1 == NULL) {
		return;
	}
	scene->linux_dmabuf_v1_destroy.notify = scene_handle_linux_dmabuf_v1_destroy;
	wl_signal_add(&linux_dmabuf_v1->events.destroy, &scene->linux_dmabuf_v1_destroy);
}

static void scene_handle_color_manager_v1_destroy(struct wl_listener *listener, void *data) {
	struct wlr_scene *scene = wl_container_of(listener, scene, color_manager_v1_destroy);
	wl_list_remove(&scene->color_manager_v1_destroy.link);
	wl_list_init(&scene->color_manager_v1_destroy.link);
	scene->color_manager_v1 = NULL;
}

void wlr_scene_set_color_manager_v1(struct wlr_scene *scene, struct wlr_color_manager_v1 *manager) {
	wl_list_remove(&scene->color_manager_v1_destroy.link);
	wl_list_init(&scene->color_manager_v1_destroy.link);
	scene->color_manager_v1 = manager;
	if (manager == NULL) {
		return;
	}
	scene->color_manager_v1_destroy.notify = scene_handle_color_manager_v1_destroy;
	wl_signal_add(&manager->events.destroy, &scene->color_manager_v1_destroy);
}

static void scene_handle_gamma_control_manager_v1_set_gamma(struct wl_listener *listener,
		void *data) {
	struct wlr_scene *scene =
			wl_container_of(listener, scene, gamma_control_manager_v1_set_gamma);
	const struct wlr_gamma_control_manager_v1_set_gamma_event *event = data;
	// The event may concern an output that this scene does not show, and such an output has no
	// record here.
	struct wlr_scene_output *scene_output = wlr_scene_get_scene_output(scene, event->output);
	if (scene_output == NULL) {
		return;
	}
	// Only notes the new table and asks for a frame. It reaches the output when
	// scene_output_try_gamma adds it to a state. A NULL control clears the table, which is a
	// change to apply as well.
	scene_output->gamma_lut_changed = true;
	scene_output->gamma_lut = event->control;
	wlr_color_transform_unref(scene_output->gamma_lut_color_transform);
	scene_output->gamma_lut_color_transform = event->control != NULL ?
			wlr_gamma_control_v1_get_color_transform(event->control) :
			NULL;
	wlr_output_schedule_frame(scene_output->output);
}

static void scene_handle_gamma_control_manager_v1_destroy(struct wl_listener *listener,
		void *data) {
	struct wlr_scene *scene =
			wl_container_of(listener, scene, gamma_control_manager_v1_destroy);
	wl_list_remove(&scene->gamma_control_manager_v1_destroy.link);
	wl_list_init(&scene->gamma_control_manager_v1_destroy.link);
	wl_list_remove(&scene->gamma_control_manager_v1_set_gamma.link);
	wl_list_init(&scene->gamma_control_manager_v1_set_gamma.link);
	scene->gamma_control_manager_v1 = NULL;

	// The controls must not be used once their manager is gone, so each output forgets its control
	// and color transform. Lowering the flag also cancels a change that was still waiting.
	struct wlr_scene_output *scene_output;
	wl_list_for_each(scene_output, &scene->outputs, link) {
		scene_output->gamma_lut_changed = false;
		scene_output->gamma_lut = NULL;
		wlr_color_transform_unref(scene_output->gamma_lut_color_transform);
		scene_output->gamma_lut_color_transform = NULL;
	}
}

// Works like the setters above but follows two signals of the manager, so both listeners are taken
// off and put on together.
void wlr_scene_set_gamma_control_manager_v1(struct wlr_scene *scene,
		struct wlr_gamma_control_manager_v1 *gamma_control) {
	wl_list_remove(&scene->gamma_control_manager_v1_destroy.link);
	wl_list_init(&scene->gamma_control_manager_v1_destroy.link);
	wl_list_remove(&scene->gamma_control_manager_v1_set_gamma.link);
	wl_list_init(&scene->gamma_control_manager_v1_set_gamma.link);
	scene->gamma_control_manager_v1 = gamma_control;
	if (gamma_control == NULL) {
		return;
	}
	scene->gamma_control_manager_v1_destroy.notify =
			scene_handle_gamma_control_manager_v1_destroy;
	wl_signal_add(&gamma_control->events.destroy, &scene->gamma_control_manager_v1_destroy);
	scene->gamma_control_manager_v1_set_gamma.notify =
			scene_handle_gamma_control_manager_v1_set_gamma;
	wl_signal_add(&gamma_control->events.set_gamma, &scene->gamma_control_manager_v1_set_gamma);
}

// Tries the waiting gamma table on a copy of the state, so that the caller's state is left as it
// was if the output refuses the table and the frame can still go out without it.
void scene_output_try_gamma(struct wlr_scene_output *scene_output, struct wlr_output_state *state) {
	if (!scene_output->gamma_lut_changed) {
		return;
	}
	struct wlr_output_state gamma_state;
	wlr_output_state_init(&gamma_state);
	// If the copy fails the flag stays set, so the change is tried again on a later call.
	if (!wlr_output_state_copy(&gamma_state, state)) {
		wlr_output_state_finish(&gamma_state);
		return;
	}
	wlr_output_state_set_color_transform(&gamma_state, scene_output->gamma_lut_color_transform);
	// The flag is cleared before the result is known: a refused table counts as dealt with, just
	// like an accepted one.
	scene_output->gamma_lut_changed = false;

	if (wlr_output_test_state(scene_output->output, &gamma_state)) {
		wlr_output_state_copy(state, &gamma_state);
	} else {
		// On refusal the client is told through its control, which is destroyed by that call, so
		// the pointer must be dropped right after it. There is no control if the change was a
		// reset to no table.
		if (scene_output->gamma_lut != NULL) {
			wlr_gamma_control_v1_send_failed_and_destroy(scene_output->gamma_lut);
		}
		scene_output->gamma_lut = NULL;
		wlr_color_transform_unref(scene_output->gamma_lut_color_transform);
		scene_output->gamma_lut_color_transform = NULL;
	}
	wlr_output_state_finish(&gamma_state);
}

// Adds the time spent before rendering to the render time: 2000 ns and 5000 ns give 7000. Without
// a render timer only the first part is returned.
int64_t wlr_scene_timer_get_duration_ns(struct wlr_scene_timer *timer) {
	int64_t pre_render = timer->pre_render_duration;
	if (timer->render_timer == NULL) {
		return pre_render;
	}
	int64_t render = wlr_render_timer_get_duration_ns(timer->render_timer);
	// -1 means that the render time is not available. It is passed on as it is, since adding it
	// would give a plausible but wrong duration.
	if (render == -1) {
		return -1;
	}
	return pre_render + render;
}

void wlr_scene_timer_finish(struct wlr_scene_timer *timer) {
	if (timer->render_timer != NULL) {
		wlr_render_timer_destroy(timer->render_timer);
		// Clearing the pointer makes a second call harmless and lets the duration still be read,
		// then without the render part.
		timer->render_timer = NULL;
	}
}
