/* The screen and cursor effects of a scene output, its effect clock, pointer and audio levels. */

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <wlr/types/wlr_output.h>
#include <wlr/util/region.h>
#include <wlr/util/transform.h>

#include "render/fx_renderer/fx_framebuffer.h"
#include "render/fx_renderer/fx_render_pass.h"
#include "render/fx_renderer/fx_renderer.h"
#include "types/scene/scene.h"
#include "types/scene/scene_effects.h"
#include "types/scene/scene_frame.h"
#include "types/scene/scene_output_effects.h"

/* Keeps a whole-screen shader effect and a cursor shader effect as addon state on the output, and
   draws both in place during the render pass. The effect and audio setters create that state on
   demand, while the clock and pointer calls do nothing without it. Pointer moves leave a trail of
   points stamped with the last clock value set, so the clock has to be set before the pointer
   position that belongs to it. Damage and drawing derive the cursor area from the same box
   function, which keeps the repainted area in step with what the shader touches. */
#define POINTER_HISTORY 8

static void scene_output_effects_destroy(struct wlr_addon *addon);

/* The address of this table is part of the addon's lookup key, so creation and lookup must both
   use it. */
static const struct wlr_addon_interface scene_output_effects_addon_interface = {
	.name = "scene_output_effects",
	.destroy = scene_output_effects_destroy,
};

/* Reached from whichever ends first, the output's addon set or the scene output. It removes both
   the listener and the addon, so the other path can no longer reach the freed state. */
static void teardown(struct scene_output_effects *effects) {
	struct wlr_scene_output *scene_output = effects->scene_output;
	struct wlr_renderer *renderer = scene_output->output->renderer;
	if (renderer != NULL && wlr_renderer_is_fx(renderer)) {
		struct fx_framebuffer *fb;
		/* Framebuffers refer to the scene output by pointer as the source of a captured effect, so
		   those captures are released while the pointer still identifies it. */
		wl_list_for_each(fb, &fx_get_renderer(renderer)->framebuffers, link) {
			if (fb->effect_capture_source == scene_output) {
				fx_framebuffer_release_effect_capture(fb);
			}
		}
	}
	scene_output->output_effects_active = false;
	fx_effect_shader_unref(effects->screen_shader);
	fx_effect_shader_unref(effects->cursor_shader);
	fx_animation_history_finish(&effects->screen_history);
	fx_animation_history_finish(&effects->cursor_history);
	wl_list_remove(&effects->scene_output_destroy.link);
	wlr_addon_finish(&effects->addon);
	free(effects);
}

static void scene_output_effects_destroy(struct wlr_addon *addon) {
	struct scene_output_effects *effects = wl_container_of(addon, effects, addon);
	teardown(effects);
}

static void scene_output_effects_handle_destroy(struct wl_listener *listener, void *data) {
	(void)data;
	struct scene_output_effects *effects =
			wl_container_of(listener, effects, scene_output_destroy);
	teardown(effects);
}

/* Looks up without creating. The scene output is the addon's owner key, so several scene outputs
   on one output keep separate state. */
struct scene_output_effects *scene_output_effects_get(struct wlr_scene_output *scene_output) {
	struct wlr_addon *addon = wlr_addon_find(&scene_output->output->addons, scene_output,
			&scene_output_effects_addon_interface);
	if (addon == NULL) {
		return NULL;
	}
	struct scene_output_effects *effects = wl_container_of(addon, effects, addon);
	return effects;
}

/* Returns NULL only when allocation fails. New state is zeroed, meaning no shaders, an empty trail
   and the pointer outside; output_effects_active stays unchanged until update_active runs. */
struct scene_output_effects *scene_output_effects_ensure(struct wlr_scene_output *scene_output) {
	struct scene_output_effects *effects = scene_output_effects_get(scene_output);
	if (effects != NULL) {
		return effects;
	}
	effects = calloc(1, sizeof(*effects));
	if (effects == NULL) {
		return NULL;
	}
	effects->scene_output = scene_output;
	fx_animation_history_init(&effects->screen_history);
	fx_animation_history_init(&effects->cursor_history);
	wlr_addon_init(&effects->addon, &scene_output->output->addons, scene_output,
			&scene_output_effects_addon_interface);
	effects->scene_output_destroy.notify = scene_output_effects_handle_destroy;
	wl_signal_add(&scene_output->events.destroy, &effects->scene_output_destroy);
	return effects;
}

/* Has to follow every shader change, because wlr_scene_output_set_effect_pointer ignores the
   pointer while this flag is false. */
static void update_active(struct scene_output_effects *effects) {
	effects->scene_output->output_effects_active =
			effects->screen_shader != NULL || effects->cursor_shader != NULL;
}

/* Covers the pointer and all trail points, each padded by the radius. The far edges are exclusive,
   hence the + 1: radius 10 and a local pointer x of 100 give x1 = 90, x2 = 111 and a width of 21.
   The box is not clipped and may reach past the output. */
struct wlr_box output_effects_cursor_box(const struct scene_output_effects *effects, int width,
		int height) {
	int r = effects->cursor_radius;
	/* Without a positive radius the effect covers the whole output, whatever the pointer position. */
	if (r <= 0) {
		return (struct wlr_box){0, 0, width, height};
	}
	const struct wlr_scene_output *scene_output = effects->scene_output;
	int x1 = (int)floor(effects->pointer_x - scene_output->x) - r;
	int y1 = (int)floor(effects->pointer_y - scene_output->y) - r;
	int x2 = x1 + 2 * r + 1, y2 = y1 + 2 * r + 1;
	/* The trail only ever widens the box. In the example above, a point at local x 80 moves x1 to
	   70 and the width to 41. */
	for (uint32_t i = 0; i < effects->pointer_count; i++) {
		int px = (int)floor(effects->pointer_points[i].x - scene_output->x);
		int py = (int)floor(effects->pointer_points[i].y - scene_output->y);
		x1 = px - r < x1 ? px - r : x1;
		y1 = py - r < y1 ? py - r : y1;
		x2 = px + r + 1 > x2 ? px + r + 1 : x2;
		y2 = py + r + 1 > y2 ? py + r + 1 : y2;
	}
	return (struct wlr_box){x1, y1, x2 - x1, y2 - y1};
}

/* Works from the stored position, radius and trail. Callers therefore run it before changing them,
   to repaint the old area, and again afterwards for the new one. */
static void damage_cursor(struct scene_output_effects *effects) {
	struct wlr_scene_output *scene_output = effects->scene_output;
	struct wlr_output *output = scene_output->output;
	int width, height;
	wlr_output_effective_resolution(output, &width, &height);
	struct wlr_box box = output_effects_cursor_box(effects, width, height);
	pixman_region32_t region;
	pixman_region32_init_rect(&region, box.x, box.y, box.width, box.height);
	wlr_region_scale(&region, &region, output->scale);
	/* At a fractional scale box edges can fall between pixels, so one more pixel is added on each
	   side. */
	if (floorf(output->scale) != output->scale) {
		wlr_region_expand(&region, &region, 1);
	}
	int tw, th;
	wlr_output_transformed_resolution(output, &tw, &th);
	/* The scaled box is in the output's transformed orientation, while damage is in buffer
	   coordinates. The inverse transform converts it, using the transformed size because that is
	   the space the region comes from. */
	wlr_region_transform(&region, &region, wlr_output_transform_invert(output->transform), tw,
			th);
	pixman_region32_intersect_rect(&region, &region, 0, 0, output->width, output->height);
	scene_output_damage(scene_output, &region);
	pixman_region32_fini(&region);
}

/* A NULL shader removes the effect and NULL parameters count as all zero. Repeating the current
   shader with equal parameters causes no repaint. */
void wlr_scene_output_set_screen_effect(struct wlr_scene_output *scene_output,
		struct fx_effect_shader *shader, const struct fx_animation_parameters *parameters) {
	static const struct fx_animation_parameters kZero = {0};
	if (parameters == NULL) {
		parameters = &kZero;
	}
	struct scene_output_effects *effects = scene_output_effects_get(scene_output);
	if (effects != NULL) {
		if (effects->screen_shader == shader &&
				(shader == NULL ||
						parameters_equal(parameters,
								&effects->screen_parameters))) {
			return;
		}
		/* History belongs to one shader, so it restarts on a shader change but survives a change
		   of parameters alone. */
		if (effects->screen_shader != shader) {
			fx_animation_history_reset(&effects->screen_history);
		}
	} else {
		/* Clearing an effect that was never set must not allocate state. */
		if (shader == NULL) {
			return;
		}
		effects = scene_output_effects_ensure(scene_output);
		if (effects == NULL) {
			return;
		}
	}
	/* The new reference is taken before the old one is dropped. When only the parameters change
	   both are the same shader, and the reverse order could free it while it is still needed. */
	fx_effect_shader_ref(shader);
	fx_effect_shader_unref(effects->screen_shader);
	effects->screen_shader = shader;
	effects->screen_parameters = *parameters;
	update_active(effects);
	scene_output_damage_whole(scene_output);
}

/* Damages the old area before the fields change and the new area after. A different shader also
   forgets the pointer, so the new effect is not drawn until the next
   wlr_scene_output_set_effect_pointer call places it. */
void wlr_scene_output_set_cursor_effect(struct wlr_scene_output *scene_output,
		struct fx_effect_shader *shader, const struct fx_animation_parameters *parameters,
		int32_t radius) {
	static const struct fx_animation_parameters kZero = {0};
	if (parameters == NULL) {
		parameters = &kZero;
	}
	struct scene_output_effects *effects = scene_output_effects_get(scene_output);
	if (effects == NULL && shader == NULL) {
		return;
	}
	if (effects == NULL && (effects = scene_output_effects_ensure(scene_output)) == NULL) {
		return;
	}
	if (effects->cursor_shader == shader) {
		if (effects->cursor_radius == radius) {
			if (shader == NULL ||
					parameters_equal(parameters, &effects->cursor_parameters)) {
				return;
			}
			if (effects->pointer_inside) {
				damage_cursor(effects);
			}
		} else if (shader != NULL && effects->pointer_inside) {
			/* The old radius is still stored here, so a shrinking effect also repaints the ring it
			   leaves behind. */
			damage_cursor(effects);
		}
	} else {
		if (effects->cursor_shader != NULL && effects->pointer_inside) {
			damage_cursor(effects);
		}
		fx_animation_history_reset(&effects->cursor_history);
		/* Marking the pointer as outside makes the next pointer call count as a change even at an
		   unchanged position. Emptying the trail also keeps its length within the new shader's
		   capacity. */
		effects->pointer_inside = false;
		effects->pointer_count = 0;
	}
	fx_effect_shader_ref(shader);
	fx_effect_shader_unref(effects->cursor_shader);
	effects->cursor_shader = shader;
	effects->cursor_radius = radius;
	effects->cursor_parameters = *parameters;
	update_active(effects);
	/* True only when the shader was kept, since the shader change above clears pointer_inside. */
	if (shader != NULL && effects->pointer_inside) {
		damage_cursor(effects);
	}
}

/* Advances the clock and drops trail points that have become too old. Moving the clock alone never
   adds a point. */
void wlr_scene_output_set_effect_time(struct wlr_scene_output *scene_output, uint64_t time_ms) {
	struct scene_output_effects *effects = scene_output_effects_get(scene_output);
	if (effects == NULL || effects->effect_time == time_ms) {
		return;
	}
	/* Damaged before points are dropped, while the box still spans the full trail; what remains
	   afterwards lies inside that box. */
	if (effects->pointer_count > 0 && effects->cursor_shader != NULL &&
			effects->pointer_inside) {
		damage_cursor(effects);
	}
	/* Trail lifetime in milliseconds: shaders that read the long path keep points for 2000, others
	   for 300. */
	uint64_t window = fx_effect_shader_reads(effects->cursor_shader, "brivel_pointer_path") ?
			2000 :
			300;
	uint32_t first = 0;
	/* Points are stored oldest first, so the search stops at the first one to keep. With the clock
	   at 1000 and a window of 300, a point from 700 is dropped and one from 701 stays. Points
	   later than the clock, left when it is set back, are dropped too, which keeps later age
	   subtractions from wrapping. */
	while (first < effects->pointer_count) {
		uint64_t t = effects->pointer_points[first].time;
		if (t <= time_ms && time_ms - t < window) {
			break;
		}
		first++;
	}
	memmove(effects->pointer_points, effects->pointer_points + first,
			(effects->pointer_count - first) * sizeof(effects->pointer_points[0]));
	effects->pointer_count -= first;
	effects->effect_time = time_ms;
}

/* Takes layout coordinates. Entering or moving inside repaints the new area, and a pointer that
   was already inside also repaints the old one; leaving repaints only the old area and clears the
   trail. */
void wlr_scene_output_set_effect_pointer(struct wlr_scene_output *scene_output, bool shown,
		double x, double y) {
	struct scene_output_effects *effects = scene_output_effects_get(scene_output);
	if (!scene_output->output_effects_active || effects == NULL ||
			effects->cursor_shader == NULL) {
		return;
	}
	int width, height;
	wlr_output_effective_resolution(scene_output->output, &width, &height);
	/* The right and bottom edges are exclusive, so a pointer on the border between two adjacent
	   outputs counts as inside just one of them. */
	bool inside = shown && x >= scene_output->x && y >= scene_output->y &&
			x < scene_output->x + width && y < scene_output->y + height;
	if (inside == effects->pointer_inside && x == effects->pointer_x &&
			y == effects->pointer_y) {
		return;
	}
	bool was_inside = effects->pointer_inside;
	if (was_inside) {
		damage_cursor(effects);
	}
	if (inside) {
		bool path = fx_effect_shader_reads(effects->cursor_shader, "brivel_pointer_path");
		bool history = path ||
				fx_effect_shader_reads(effects->cursor_shader,
						"brivel_pointer_history");
		bool moved = !was_inside || x != effects->pointer_x || y != effects->pointer_y;
		if (history && moved) {
			uint32_t n = effects->pointer_count;
			/* The newest point is overwritten while it is under 32 ms after its predecessor, which
			   limits how fast the trail fills. With points at 0 and 20, a move at 30 replaces the
			   second, whereas one at 40 is appended. */
			if (n >= 2 &&
					effects->effect_time <
							effects->pointer_points[n - 2].time + 32) {
				n--;
			}
			uint32_t capacity = path ? SCENE_POINTER_POINTS : POINTER_HISTORY;
			/* A full trail loses its oldest point, shifting the rest down so that index 0 stays
			   the oldest. */
			if (n == capacity) {
				memmove(effects->pointer_points, effects->pointer_points + 1,
						(n - 1) * sizeof(effects->pointer_points[0]));
				n--;
			}
			effects->pointer_points[n].x = x;
			effects->pointer_points[n].y = y;
			effects->pointer_points[n].time = effects->effect_time;
			effects->pointer_count = n + 1;
		}
		effects->pointer_inside = true;
		effects->pointer_x = x;
		effects->pointer_y = y;
		damage_cursor(effects);
		return;
	}
	/* Accumulated cursor history must not reappear when the pointer comes back. */
	if (was_inside) {
		fx_animation_history_reset(&effects->cursor_history);
	}
	effects->pointer_inside = false;
	effects->pointer_count = 0;
	effects->pointer_x = x;
	effects->pointer_y = y;
}

static bool reads_audio(const struct fx_effect_shader *shader) {
	return fx_effect_shader_reads(shader, "brivel_audio_bands") ||
			fx_effect_shader_reads(shader, "brivel_audio_ready");
}

/* Tells whether new audio levels would change anything visible on this output. The cursor shader
   counts only while the pointer is inside, and an animated node only if its bounds overlap the
   output. */
bool wlr_scene_output_audio_active(struct wlr_scene_output *scene_output) {
	if (!scene_output->output->enabled) {
		return false;
	}
	struct scene_output_effects *effects = scene_output_effects_get(scene_output);
	if (effects != NULL &&
			(reads_audio(effects->screen_shader) ||
					(effects->pointer_inside &&
							reads_audio(effects->cursor_shader)))) {
		return true;
	}
	struct scene_effects *scene_effects = scene_effects_get(scene_output->scene);
	if (scene_effects == NULL) {
		return false;
	}
	struct wlr_box output_box = {scene_output->x, scene_output->y};
	wlr_output_effective_resolution(scene_output->output, &output_box.width,
			&output_box.height);
	struct scene_animation *state;
	wl_list_for_each(state, &scene_effects->states, link) {
		bool audio = false;
		for (int i = 0; i < SCENE_ANIMATION_SLOT_COUNT && !audio; i++) {
			audio = reads_audio(state->shaders[i]);
		}
		int x, y;
		/* Nodes without an audio shader are skipped before the costlier bounds work, as are nodes
		   that are disabled, directly or through a parent. */
		if (!audio || !wlr_scene_node_coords(state->node, &x, &y)) {
			continue;
		}
		pixman_region32_t bounds;
		pixman_region32_init(&bounds);
		scene_node_bounds(state->node, x, y, &bounds);
		pixman_region32_intersect_rect(&bounds, &bounds, output_box.x, output_box.y,
				output_box.width, output_box.height);
		bool visible = pixman_region32_not_empty(&bounds);
		pixman_region32_fini(&bounds);
		if (visible) {
			return true;
		}
	}
	return false;
}

/* Levels are stored even when no shader reads them, so an effect set later starts from current
   values. A repaint is requested only if audio is in visible use. */
void wlr_scene_output_set_effect_audio(struct wlr_scene_output *scene_output,
		const float audio[65]) {
	struct scene_output_effects *effects = scene_output_effects_get(scene_output);
	if (effects == NULL) {
		/* A zero last element does not by itself cause state to be allocated. */
		if (audio[64] == 0.0f) {
			return;
		}
		effects = scene_output_effects_ensure(scene_output);
		if (effects == NULL) {
			return;
		}
	}
	/* The size comes from the field, as the array parameter is really a pointer and sizeof on it
	   would give the pointer size. */
	if (memcmp(effects->audio, audio, sizeof(effects->audio)) == 0) {
		return;
	}
	memcpy(effects->audio, audio, sizeof(effects->audio));
	if (wlr_scene_output_audio_active(scene_output)) {
		scene_output_damage_whole(scene_output);
	}
}

/* Turns false once wlr_scene_output_set_effect_time has aged out the last point, even if the
   pointer is still inside. */
bool wlr_scene_output_cursor_motion_active(struct wlr_scene_output *scene_output) {
	struct scene_output_effects *effects = scene_output_effects_get(scene_output);
	return effects != NULL && effects->pointer_inside && effects->pointer_count > 0;
}

static bool meets_damage(const struct wlr_box *box, const pixman_region32_t *damage) {
	pixman_region32_t region;
	pixman_region32_init_rect(&region, box->x, box->y, box->width, box->height);
	pixman_region32_intersect(&region, &region, damage);
	bool meets = pixman_region32_not_empty(&region);
	pixman_region32_fini(&region);
	return meets;
}

/* The box is in buffer coordinates and serves as both destination and node box. Drawing is clipped
   to the frame's damage, so pixels outside it stay as they were. */
static void apply_in_place(struct render_data *data, struct fx_effect_shader *shader,
		const struct fx_animation_parameters *parameters,
		struct fx_animation_history *history, const struct wlr_box *box,
		const float *pointer, const struct fx_pointer_path *path) {
	struct fx_render_pass *pass = fx_get_render_pass(data->render_pass);
	struct fx_render_effect_options effect = {
		.shader = shader,
		.parameters = parameters,
		.dst_box = *box,
		.node_box = *box,
		.transform = data->transform,
		.damage = &data->damage,
		.clip = &data->damage,
		.history = history,
		.history_output = data->output->output,
		.record_history = true,
		.history_role = data->capture_render,
		.pointer = pointer,
		.pointer_path = path,
		.audio = data->audio,
	};
	fx_render_pass_effect_in_place(pass, &effect);
}

/* The screen effect runs first, so the cursor effect works on its result. Capture renders are
   skipped unless they ask for effects. */
void render_output_effects(struct scene_output_effects *effects, struct render_data *data) {
	if (effects == NULL || (data->capture_render && data->effects_in_capture == 0)) {
		return;
	}
	struct fx_renderer *renderer =
			fx_get_render_pass(data->render_pass)->output_buffer->renderer;
	/* A shader is usable only with the renderer that owns it, so one from another renderer is
	   passed over. */
	if (effects->screen_shader != NULL && effects->screen_shader->renderer == renderer) {
		struct wlr_box box = {0, 0, data->logical.width, data->logical.height};
		render_data_transform_box(data, &box);
		if (meets_damage(&box, &data->damage)) {
			apply_in_place(data, effects->screen_shader, &effects->screen_parameters,
					&effects->screen_history, &box, NULL, NULL);
		}
	}

	if (effects->cursor_shader == NULL || !effects->pointer_inside ||
			effects->cursor_shader->renderer != renderer) {
		return;
	}
	struct wlr_box box = output_effects_cursor_box(effects, data->logical.width,
			data->logical.height);
	const struct wlr_scene_output *scene_output = effects->scene_output;
	float pointer[2] = {0};
	/* The pointer becomes a fraction of the box: local x 100 in a box at 90 with width 21 gives 10
	   / 21, about 0.48. An empty box leaves it at 0 and avoids a division by zero. */
	if (box.width >= 1) {
		pointer[0] = (float)((effects->pointer_x - scene_output->x - box.x) / box.width);
	}
	if (box.height >= 1) {
		pointer[1] = (float)((effects->pointer_y - scene_output->y - box.y) / box.height);
	}

	/* Works on a copy, so the uniforms appended below do not pile up in the stored parameters from
	   frame to frame. */
	struct fx_animation_parameters parameters = effects->cursor_parameters;
	/* Static storage is shared by all outputs and overwritten by the next call, so it is cleared
	   here before use. */
	static struct fx_pointer_path path;
	memset(&path, 0, sizeof(path));
	/* Both extra uniforms are added or neither, which keeps the array within its bound. */
	bool room = parameters.uniform_count + 2 <= FX_EFFECT_PARAMETER_UNIFORMS;
	if (room) {
		struct fx_effect_uniform_value *count =
				&parameters.uniforms[parameters.uniform_count++];
		*count = (struct fx_effect_uniform_value){.name = "brivel_pointer_count",
			.type = FX_EFFECT_UNIFORM_INT,
			.count = 1};
		count->ints[0] = (int32_t)effects->pointer_count;
		struct fx_effect_uniform_value *history =
				&parameters.uniforms[parameters.uniform_count++];
		*history = (struct fx_effect_uniform_value){.name = "brivel_pointer_history",
			.type = FX_EFFECT_UNIFORM_VEC4,
			.count = POINTER_HISTORY};
		for (uint32_t k = 0; k < effects->pointer_count; k++) {
			const struct scene_pointer_point *point = &effects->pointer_points[k];
			/* Each entry holds x and y as box fractions, the age in seconds and the time within
			   its minute. With the clock at 125750, a point from 125500 has age 0.25 and time 5.5.
			   The modulo keeps the value small enough for float precision. */
			float v[4] = {
				(float)((point->x - scene_output->x - box.x) / box.width),
				(float)((point->y - scene_output->y - box.y) / box.height),
				(float)((double)(effects->effect_time - point->time) / 1000.0),
				(float)((double)(point->time % 60000) / 1000.0),
			};
			/* A path shader can store up to 64 points, but this uniform has room for only 8. */
			if (k < POINTER_HISTORY) {
				memcpy(&history->floats[k * 4], v, sizeof(v));
			}
			memcpy(path.points[k], v, sizeof(v));
		}
	}
	path.count = effects->pointer_count;

	struct wlr_box buffer_box = box;
	/* Converted only now, because the fractions above need the box in logical units. */
	render_data_transform_box(data, &buffer_box);
	if (meets_damage(&buffer_box, &data->damage)) {
		apply_in_place(data, effects->cursor_shader, &parameters, &effects->cursor_history,
				&buffer_box, pointer, &path);
	}
}
