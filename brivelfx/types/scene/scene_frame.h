#ifndef BRIVELFX_TYPES_SCENE_SCENE_FRAME_H
#define BRIVELFX_TYPES_SCENE_SCENE_FRAME_H

/* The per-frame records shared by frame building, the render list and drawing. */

#include <pixman.h>
#include <stdbool.h>
#include <stdint.h>
#include <time.h>
#include <wayland-server-core.h>

#include "scene/wlr_scene.h"

#define SCENE_AUDIO_VALUES 65

struct scene_effects;
struct scene_fx_shadows;
struct wlr_render_pass;

struct render_list_entry {
	struct wlr_scene_node *node;
	bool highlight_transparent_region;
	int x, y; // scene coordinates
	// A region of its own (layout coordinates) instead of the node's visible one.
	const pixman_region32_t *region;
};

struct render_data {
	enum wl_output_transform transform;
	float scale;
	struct wlr_box logical;
	int trans_width, trans_height;
	int offset_x, offset_y;
	float audio[SCENE_AUDIO_VALUES];
	struct wlr_scene_output *output;
	bool pq;
	struct wlr_render_pass *render_pass;
	pixman_region32_t damage; // buffer pixels
	struct render_list_entry *list;
	size_t list_len;
	bool capture_render;
	uint8_t effects_in_capture;
	bool after_capture;
	bool capture_exclusion;
	struct scene_effects *effects;
	bool isolated_effects;
	bool window_effects;
	bool blur; // the frame may draw blur

	// Nested passes; clear in the record of a frame.
	bool deform_capture;
	bool shadow_pass;
	void *isolation_key;
	void *reveal_key;
	bool reveal_second_pass;
	bool reveal_same_owner;
};

/* The nodes a capture frame shows, each with the part of it drawn. */
struct capture_list {
	struct wl_array entries; // render_list_entry, regions owned
	bool failed;
};

struct highlight_region {
	pixman_region32_t region; // output buffer pixels
	struct timespec when;
	struct wl_list link;
};

/* Frame flags the render list and the scan-out decision read. */
struct frame_flags {
	bool needs_isolation; // some animation needs an isolated render
	bool has_animations;
	bool isolated_effects;
	bool window_effects;
	bool in_place_effects; // screen, cursor or window effects drawn in place
	struct wlr_color_transform *render_gamma;
};

void scene_output_free_highlights(struct wlr_scene_output *scene_output);

/* Box relative to the scene output, logical units, to output buffer pixels. */
void render_data_transform_box(const struct render_data *data, struct wlr_box *box);
/* Layout region to output buffer pixels. */
void render_data_transform_region(const struct render_data *data, pixman_region32_t *region,
	bool grow_fractional);

void scene_output_build_render_list(struct wlr_scene_output *scene_output,
	const struct render_data *data, const struct frame_flags *flags);
bool scene_output_try_direct_scanout(struct wlr_scene_output *scene_output,
	struct wlr_output_state *state, const struct render_data *data,
	const struct wlr_scene_output_state_options *options, const struct frame_flags *flags);
void scene_buffer_send_dmabuf_feedback(struct wlr_scene *scene,
	struct wlr_scene_buffer *scene_buffer,
	const struct wlr_linux_dmabuf_feedback_v1_init_options *options);

/* Excluded nodes are left out; a failed allocation sets the list's flag. */
void scene_capture_list_build(struct wlr_scene *scene, const struct wlr_box *box,
	struct capture_list *list);
void scene_capture_list_finish(struct capture_list *list);

void scene_entry_render(const struct render_list_entry *entry, struct render_data *data);
void scene_render_list(struct render_data *data);
/* A buffer entry and the border entry drawn right after it, drawn together
 * (with the shadows drawn right before it when given) where the renderer can;
 * false, with nothing drawn, when they are to be drawn one by one. */
bool scene_render_framed_buffer(const struct render_list_entry *entry,
	const struct render_list_entry *border, struct render_data *data,
	const struct scene_fx_shadows *shadows);
/* Draws the list through the effects of animated subtrees. */
void render_animated_range(struct render_list_entry *list, size_t from, size_t to,
	struct wlr_scene_node *stop, struct render_data *data);
void render_workspace_scene(const struct wlr_scene_output_state_options *options,
	struct render_data *data);

#endif
