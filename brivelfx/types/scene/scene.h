#ifndef BRIVELFX_TYPES_SCENE_SCENE_H
#define BRIVELFX_TYPES_SCENE_SCENE_H

/* Internal interface shared by the scene graph's source files. */

#include <pixman.h>
#include <stdbool.h>
#include <wlr/util/box.h>

#include "scene/wlr_scene.h"

struct scene_effects;
struct wlr_xwayland_surface;

/* Node basics (scene_node.c) */
bool scene_node_init(struct wlr_scene_node *node, enum wlr_scene_node_type type,
	struct wlr_scene_tree *parent);
void scene_node_visibility(struct wlr_scene_node *node, pixman_region32_t *visible);
bool scene_node_is_ancestor(struct wlr_scene_node *ancestor, struct wlr_scene_node *node);
// Emits the update-observer signals of the node and of every ancestor.
void scene_node_emit_update_observers(struct wlr_scene_node *changed);

/* Clipping and walks (scene_clip.c) */
typedef bool (*scene_node_box_iterator_func_t)(struct wlr_scene_node *node, int lx, int ly,
	const pixman_region32_t *clip, void *data);

bool scene_node_local_clip(struct wlr_scene_node *node, int lx, int ly, pixman_region32_t *out);
bool scene_node_ancestor_clip(struct wlr_scene_node *node, int lx, int ly, pixman_region32_t *out);
bool scene_nodes_in_box(struct wlr_scene_node *node, const struct wlr_box *box,
	scene_node_box_iterator_func_t iterator, void *user_data);
void scene_node_bounds(struct wlr_scene_node *node, int lx, int ly, pixman_region32_t *region);

/* Updates, visibility and damage (scene_update.c) */
void scene_node_update(struct wlr_scene_node *node, pixman_region32_t *damage);
void scene_update_region(struct wlr_scene *scene, const pixman_region32_t *update_region);
void scene_node_opaque_region(struct scene_effects *effects, struct wlr_scene_node *node, int x,
	int y, pixman_region32_t *opaque);
void update_node_update_outputs(struct wlr_scene_node *node, struct wl_list *outputs,
	struct wlr_scene_output *ignore, struct wlr_scene_output *force);
void scene_node_output_update(struct wlr_scene_node *node, struct wl_list *outputs,
	struct wlr_scene_output *ignore, struct wlr_scene_output *force);
void scene_node_cleanup_when_disabled(struct wlr_scene_node *node, bool restack_xwayland_surfaces,
	struct wl_list *outputs);
void scene_damage_outputs(struct wlr_scene *scene, const pixman_region32_t *damage);
void scene_node_note_update(struct wlr_scene_node *node);
struct wlr_xwayland_surface *scene_node_try_get_managed_xwayland_surface(
	struct wlr_scene_node *node);

/* Scene outputs (scene_output.c) */
/* Whether the scene output's output is being destroyed: from its destroy
 * event on, no node is on it any more. */
bool scene_output_output_gone(const struct wlr_scene_output *scene_output);
// Schedules a frame and adds the region (output buffer pixels) to the ring
// and to the pending commit damage.
void scene_output_damage(struct wlr_scene_output *scene_output, const pixman_region32_t *damage);
void scene_output_damage_whole(struct wlr_scene_output *scene_output);
void scene_output_cursor_lock_rule(struct wlr_scene_output *scene_output, bool enabled,
	const struct wlr_output_image_description *description);
void scene_output_try_gamma(struct wlr_scene_output *scene_output, struct wlr_output_state *state);
void scene_output_box(struct wlr_scene_output *scene_output, struct wlr_box *box);
void scene_output_destroy_all(struct wlr_scene *scene);

/* Buffers (scene_buffer.c) */
struct wlr_texture *scene_buffer_get_texture(struct wlr_scene_buffer *scene_buffer,
	struct wlr_renderer *renderer);
void scene_buffer_finish(struct wlr_scene_buffer *scene_buffer);
bool scene_buffer_is_plain_single_pixel(const struct wlr_scene_buffer *scene_buffer);

/* Blur (scene_blur.c) and linked node pairs (linked_nodes.c) */
void mark_all_optimized_blur_nodes_dirty(struct wlr_scene_node *node);
/* The node's cache is to be (re)built: it is dirty and some blur node samples it. */
bool scene_optimized_blur_pending(const struct wlr_scene *scene,
	const struct wlr_scene_optimized_blur *blur);
void scene_output_dirty_optimized_blur(struct wlr_scene_output *scene_output,
	struct wlr_scene_node *node);
/* While an optimized blur's cache is pending, everything under it counts as
 * visible so that the cache sees the whole background. The area of the pending
 * nodes of a render list is collected before a frame; after it, the visibility
 * under those whose cache was drawn is computed again. */
struct render_list_entry;
void scene_optimized_blur_pending_area(const struct wlr_scene *scene,
	const struct render_list_entry *list, size_t len, pixman_region32_t *area);
void scene_optimized_blur_settle_visibility(struct wlr_scene *scene,
	const struct render_list_entry *list, size_t len, const pixman_region32_t *was_pending);

bool linked_nodes_are_linked(const struct linked_node *a, const struct linked_node *b);
void linked_nodes_link(struct linked_node *a, struct linked_node *b);
struct linked_node *linked_nodes_get_sibling(struct linked_node *node);
void linked_node_unlink(struct linked_node *node);

/* Scene surfaces (scene_surface.c) */
void scene_surface_set_clip(struct wlr_scene_surface *scene_surface, const struct wlr_box *clip);
void scene_surface_set_scale(struct wlr_scene_surface *scene_surface, double scale);
void scene_node_reapply_surface_opacity(struct wlr_scene_node *node);

/* Layer-surface placement (scene_layer_shell.c) */
struct wlr_layer_surface_v1_state;
void scene_layer_surface_place(const struct wlr_layer_surface_v1_state *state,
	uint32_t exclusive_edge, bool mapped, const struct wlr_box *full_area,
	struct wlr_box *usable_area, struct wlr_box *placed);

/* Capture-exclusion bookkeeping carried along when a node changes scenes. */
/* Capture roles of the output's effect histories forgotten, saved captures released. */
void scene_capture_reset_histories(struct wlr_scene_output *scene_output);
void scene_capture_release(struct wlr_scene_output *scene_output);
void scene_capture_move_node(struct wlr_scene_node *node, struct wlr_scene *from,
	struct wlr_scene *to);

/* Small region helpers (scene_region.c) */
uint64_t scene_region_area(const pixman_region32_t *region);
void scene_region_grow(pixman_region32_t *region, int amount);
/* A region of a width x height picture drawn at dst_width x dst_height, its
 * edges rounded inward: only the pixels drawn from the region alone are kept. */
void scene_region_scale_inward(pixman_region32_t *dst, const pixman_region32_t *src, int width,
	int height, int dst_width, int dst_height);
void scene_region_to_output(struct wlr_scene_output *scene_output, pixman_region32_t *region,
	bool grow_fractional);
void scene_box_transform_to_output(struct wlr_scene_output *scene_output, struct wlr_box *box);

#endif
