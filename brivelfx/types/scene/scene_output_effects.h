/*
 * Declares the per-output effect state and the calls that find, create and draw it. One struct
 * holds both shaders with their parameters and histories, plus the clock, audio levels and pointer
 * trail they share. It is owned by the output's addon set, so callers must not free it or keep it
 * beyond the scene output.
 */
#ifndef BRIVELFX_TYPES_SCENE_SCENE_OUTPUT_EFFECTS_H
#define BRIVELFX_TYPES_SCENE_SCENE_OUTPUT_EFFECTS_H

/* The screen and cursor effects of a scene output, its effect clock and audio. */

#include <stdbool.h>
#include <stdint.h>
#include <wayland-server-core.h>
#include <wlr/util/addon.h>

#include "render/fx_renderer/fx_effect_pass.h"
#include "render/fx_renderer/fx_effect_shader.h"
#include "scene/wlr_scene.h"

#define SCENE_POINTER_POINTS 64

struct render_data;

struct scene_pointer_point {
	double x, y; // layout coordinates
	uint64_t time; // effect clock, ms
};

struct scene_output_effects {
	struct wlr_addon addon;
	struct wlr_scene_output *scene_output;
	struct wl_listener scene_output_destroy;
	uint8_t in_capture;
	bool capture_was_active;
	float audio[65];
	struct fx_effect_shader *screen_shader;
	struct fx_animation_parameters screen_parameters;
	struct fx_animation_history screen_history;
	struct fx_effect_shader *cursor_shader;
	struct fx_animation_parameters cursor_parameters;
	struct fx_animation_history cursor_history;
	// Logical units; zero or less makes the cursor effect cover the whole output.
	int32_t cursor_radius;
	uint64_t effect_time;
	// Number of valid entries from index 0 in pointer_points, ordered oldest first.
	uint32_t pointer_count;
	struct scene_pointer_point pointer_points[SCENE_POINTER_POINTS];
	double pointer_x, pointer_y;
	// While false, the cursor effect is not drawn.
	bool pointer_inside;
};

struct scene_output_effects *scene_output_effects_get(struct wlr_scene_output *scene_output);
struct scene_output_effects *scene_output_effects_ensure(struct wlr_scene_output *scene_output);
/* Relative to the scene output, logical units. */
struct wlr_box output_effects_cursor_box(const struct scene_output_effects *effects, int width,
	int height);
void render_output_effects(struct scene_output_effects *effects, struct render_data *data);

#endif
