/*
 * The animations bound to a scene node's slots: their records, flags and counts, made and dropped.
 */

#include <stdlib.h>
#include <string.h>
#include <wlr/types/wlr_output.h>
#include <wlr/util/log.h>

#include "render/fx_renderer/fx_framebuffer.h"
#include "render/fx_renderer/fx_renderer.h"
#include "scene/capture_exclusion.h"
#include "types/scene/scene.h"
#include "types/scene/scene_effects.h"

// Gives each animated scene node one state record, attached as an addon, and gives the scene one
// shared record that lists those states and sums up their flags. Setting an animation finds or
// creates the state, swaps the shader in one slot, recomputes the state's flags, recounts the
// scene's totals and then damages the node or updates the tree. The flags must be right before the
// recount, because the totals are sums of them. The scene record is made on demand and goes with
// its last state unless a light layer remains. Shadows use a separate record on the shadow node,
// which watches for the destruction of its source.
extern const struct wlr_addon_interface scene_animation_addon_interface;
extern const struct wlr_addon_interface scene_effects_addon_interface;

// Derives the flags from which slots are filled, so it must run after a change to the shaders.
// Slots 0 to 2 make window_effects, of which 0 and 1 also make window_slots. A filled slot 6
// forces isolation even if its shader preserves the shape. With only a shape-preserving shader in
// slot 4, shape_only is true; filling slot 6 as well turns needs_isolation on and shape_only off.
static void recompute_flags(struct scene_animation *state) {
	state->window_effects = state->shaders[0] != NULL || state->shaders[1] != NULL ||
			state->shaders[2] != NULL;
	state->window_slots = state->shaders[0] != NULL || state->shaders[1] != NULL;
	bool isolation = state->shaders[6] != NULL;
	bool upper = false;
	for (int i = 3; i < SCENE_ANIMATION_SLOT_COUNT; i++) {
		if (state->shaders[i] != NULL) {
			upper = true;
			if (!state->shaders[i]->shape_preserving) {
				isolation = true;
			}
		}
	}
	state->needs_isolation = isolation;
	state->shape_only = !isolation && upper;
}

// Sums the boolean flags from scratch instead of adjusting the counts, so a state that changed or
// left the list cannot leave a stale total behind.
void scene_effects_recount(struct scene_effects *effects) {
	effects->needs_isolation_count = 0;
	effects->window_effects_count = 0;
	effects->shape_only_count = 0;
	struct scene_animation *state;
	wl_list_for_each(state, &effects->states, link) {
		effects->needs_isolation_count += state->needs_isolation;
		effects->window_effects_count += state->window_effects;
		effects->shape_only_count += state->shape_only;
	}
}

struct scene_effects *scene_effects_ensure(struct wlr_scene *scene) {
	struct scene_effects *effects = scene_effects_get(scene);
	if (effects != NULL) {
		return effects;
	}
	effects = calloc(1, sizeof(*effects));
	if (effects == NULL) {
		return NULL;
	}
	effects->scene = scene;
	wl_list_init(&effects->states);
	// Makes the unused listener link point to itself, so that scene_effects_destroy can remove it
	// even if no light layer was ever watched.
	wl_list_init(&effects->light_layer_destroy.link);
	wlr_addon_init(&effects->addon, &scene->tree.node.addons, NULL,
			&scene_effects_addon_interface);
	return effects;
}

static void release_effect_captures(struct wlr_scene_output *scene_output) {
	struct wlr_renderer *renderer = scene_output->output->renderer;
	// The framebuffer list belongs to the fx renderer, so an output with another renderer, or with
	// none, is skipped before the conversion.
	if (renderer == NULL || !wlr_renderer_is_fx(renderer)) {
		return;
	}
	struct fx_renderer *fx = fx_get_renderer(renderer);
	struct fx_framebuffer *fb;
	wl_list_for_each(fb, &fx->framebuffers, link) {
		if (fb->effect_capture_source == scene_output) {
			fx_framebuffer_release_effect_capture(fb);
		}
	}
}

// Releases the captures tied to the scene's outputs, then frees the shared record. The states are
// only unlinked, not freed, since they belong to their nodes.
void scene_effects_destroy(struct scene_effects *effects) {
	struct wlr_scene_output *scene_output;
	wl_list_for_each(scene_output, &effects->scene->outputs, link) {
		release_effect_captures(scene_output);
	}
	struct scene_animation *state, *tmp;
	wl_list_for_each_safe(state, tmp, &effects->states, link) {
		wl_list_remove(&state->link);
		// A state may outlive this record and will remove its own link later; pointing the link at
		// itself keeps that second removal valid.
		wl_list_init(&state->link);
	}
	wl_list_remove(&effects->light_layer_destroy.link);
	wlr_addon_finish(&effects->addon);
	free(effects);
}

// Frees the state and everything its slots hold. The pointer is dead afterwards, so callers that
// still need the scene read it from the state first.
void scene_animation_destroy(struct scene_animation *state) {
	scene_light_detach(state);
	for (int i = 0; i < SCENE_ANIMATION_SLOT_COUNT; i++) {
		fx_effect_shader_unref(state->shaders[i]);
		state->shaders[i] = NULL;
		fx_animation_history_finish(&state->histories[i]);
	}
	// The state must be off the list before the recount, or its flags would still be counted and
	// the list would never test as empty.
	wl_list_remove(&state->link);
	struct scene_effects *effects = scene_effects_get(state->scene);
	if (effects != NULL) {
		scene_effects_recount(effects);
		// A light layer keeps the shared record alive even when no states are left.
		if (wl_list_empty(&effects->states) && effects->light_layer == NULL) {
			scene_effects_destroy(effects);
		}
	}
	wlr_addon_finish(&state->addon);
	free(state);
}

static struct scene_animation *create_state(struct wlr_scene_node *node) {
	struct scene_animation *state = calloc(1, sizeof(*state));
	if (state == NULL) {
		return NULL;
	}
	state->node = node;
	state->scene = scene_node_get_root(node);
	for (int i = 0; i < SCENE_ANIMATION_SLOT_COUNT; i++) {
		fx_animation_history_init(&state->histories[i]);
	}
	// The scene record is fetched before the state is attached to the node or the list, so a
	// failure here has neither of those to undo.
	struct scene_effects *effects = scene_effects_ensure(state->scene);
	if (effects == NULL) {
		free(state);
		return NULL;
	}
	wlr_addon_init(&state->addon, &node->addons, NULL, &scene_animation_addon_interface);
	// Inserting after the last element appends, which keeps the states in order of creation.
	wl_list_insert(effects->states.prev, &state->link);
	return state;
}

static void update_root(struct scene_animation *state) {
	scene_node_update(&state->scene->tree.node, NULL);
}

// Puts a shader in a slot, replaces it, or clears the slot when shader is NULL. NULL parameters
// mean those already stored for the slot. Returns false for a slot out of range or a failed
// allocation; a call that changes nothing still returns true.
bool wlr_scene_node_set_animation(struct wlr_scene_node *node, uint32_t slot,
		struct fx_effect_shader *shader, const struct fx_animation_parameters *parameters) {
	if (slot >= SCENE_ANIMATION_SLOT_COUNT) {
		wlr_log(WLR_ERROR, "Effect slot %u does not exist (slots are 0 to %d)", slot,
				SCENE_ANIMATION_SLOT_COUNT - 1);
		return false;
	}
	struct scene_animation *state = scene_node_animation_get(node);
	if (state == NULL && shader == NULL) {
		return true;
	}
	if (state == NULL) {
		state = create_state(node);
		if (state == NULL) {
			return false;
		}
	}

	struct fx_effect_shader *old = state->shaders[slot];
	const struct fx_animation_parameters *p =
			parameters != NULL ? parameters : &state->parameters[slot];
	bool redundant = false;
	bool restart = false;
	// Decides between three outcomes: nothing to do, an update that keeps the slot's history, or a
	// restart that resets it. Clearing the slot that holds the isolation also forgets its owner.
	if (shader == NULL) {
		if ((int32_t)slot == state->isolation_slot) {
			state->isolation_owner = NULL;
		}
		redundant = old == NULL && parameters_equal(p, &state->parameters[slot]);
	} else if (old == NULL) {
		// a new effect
	} else if (slot <= 2 || parameters == NULL) {
		redundant = shader == old && parameters_equal(p, &state->parameters[slot]);
		restart = slot > 2 && parameters == NULL;
		redundant = redundant && !restart;
	} else if (p->transition_id != state->parameters[slot].transition_id) {
		restart = true;
	} else if (shader->renderer == old->renderer) {
		// Within one transition the shader already in place is kept and the new one is ignored, so
		// only the parameters can change. If the renderers differ, this branch is not taken and
		// the new shader replaces the old one.
		shader = old;
		redundant = parameters_equal(p, &state->parameters[slot]);
	}

	if (redundant) {
		return true;
	}
	// An empty slot stays empty, so its parameters are stored without any damage or recount.
	if (old == NULL && shader == NULL) {
		state->parameters[slot] = *p;
		return true;
	}

	scene_node_note_update(node);
	if (shader != old || restart) {
		fx_animation_history_reset(&state->histories[slot]);
	}
	// The margin and flags are read before the swap, because the damage and the choice of update
	// below depend on what was in place until now.
	int margin = scene_animation_margin(state);
	bool isolation_before = state->needs_isolation;
	bool window_before = state->window_effects;
	bool shape_before = state->shape_only;

	struct fx_animation_parameters stored = *p;
	// The new reference is taken before the old one is dropped: both may be the same shader, and
	// dropping first could free it.
	fx_effect_shader_ref(shader);
	fx_effect_shader_unref(old);
	state->shaders[slot] = shader;
	if (shader != NULL || parameters != NULL) {
		state->parameters[slot] = stored;
	}

	recompute_flags(state);
	// Filling or emptying a slot, or flipping one of these flags, changes more than the pixels, so
	// the node is updated as well as damaged.
	bool structural = old == NULL || shader == NULL ||
			isolation_before != state->needs_isolation ||
			window_before != state->window_effects || shape_before != state->shape_only;
	struct scene_effects *effects = scene_effects_get(state->scene);
	if (effects != NULL) {
		scene_effects_recount(effects);
	}

	bool occupied = false;
	for (int i = 0; i < SCENE_ANIMATION_SLOT_COUNT; i++) {
		occupied = occupied || state->shaders[i] != NULL;
	}
	if (occupied) {
		// An existing light is synced even when slot 2 has just been emptied, so that it follows
		// the change.
		if (effects != NULL && (state->shaders[2] != NULL || state->light != NULL)) {
			scene_light_sync(effects, state);
		}
		// Both the old and the new isolation count: entering, staying in or leaving it updates the
		// whole tree from the root instead of the node alone.
		if (isolation_before || state->needs_isolation) {
			update_root(state);
			return true;
		}
		scene_effect_damage(node, margin);
		if (structural) {
			scene_node_update(node, NULL);
		}
		return true;
	}

	// No slot is filled any more, so the state goes. The damage comes first, while the state still
	// exists, and the scene pointer is saved because the state is freed before the final update.
	scene_effect_damage(node, margin);
	struct wlr_scene *scene = state->scene;
	scene_animation_destroy(state);
	scene_node_update(isolation_before ? &scene->tree.node : node, NULL);
	return true;
}

void wlr_scene_node_clear_animations(struct wlr_scene_node *node) {
	struct scene_animation *state = scene_node_animation_get(node);
	if (state == NULL) {
		return;
	}
	scene_node_note_update(node);
	struct wlr_scene *scene = state->scene;
	if (state->needs_isolation) {
		scene_animation_destroy(state);
		scene_node_update(&scene->tree.node, NULL);
		return;
	}
	scene_effect_damage(node, 0);
	scene_animation_destroy(state);
	scene_node_update(node, NULL);
}

// Applies the source's filled slots to dst without their light and hands over their histories.
// Slots of dst that are empty in the source are left as they are.
void wlr_scene_node_copy_animations_for_snapshot(struct wlr_scene_node *dst,
		struct wlr_scene_node *src) {
	struct scene_animation *from = scene_node_animation_get(src);
	if (from == NULL) {
		return;
	}
	for (int i = 0; i < SCENE_ANIMATION_SLOT_COUNT; i++) {
		if (from->shaders[i] == NULL) {
			continue;
		}
		// Indexes above 7 fold onto slot 7, so a second effect landing there meets an occupied
		// slot and follows the rules for replacing one.
		int target = i <= 7 ? i : 7;
		struct fx_animation_parameters copy = from->parameters[i];
		copy.emits_light = false;
		if (!wlr_scene_node_set_animation(dst, (uint32_t)target, from->shaders[i], &copy)) {
			continue;
		}
		struct scene_animation *to = scene_node_animation_get(dst);
		if (to == NULL) {
			continue;
		}
		// The set call may return true without storing anything when it finds the parameters
		// equal; this write puts the full copy in place either way. The history has to move after
		// that call, which resets the target's history for a new shader.
		to->parameters[target] = copy;
		fx_animation_history_move(&to->histories[target], &from->histories[i]);
	}
}

// Records which owner and slot hold the node's isolation. The slot must hold a shader, and
// repeating the same pair costs no update.
bool wlr_scene_node_set_animation_isolation(struct wlr_scene_node *node, uint32_t slot,
		void *owner) {
	struct scene_animation *state = scene_node_animation_get(node);
	if (state == NULL || slot >= SCENE_ANIMATION_SLOT_COUNT || state->shaders[slot] == NULL) {
		return false;
	}
	if (state->isolation_owner == owner && state->isolation_slot == (int32_t)slot) {
		return true;
	}
	state->isolation_owner = owner;
	state->isolation_slot = (int32_t)slot;
	scene_node_note_update(node);
	update_root(state);
	return true;
}

// Limits the node's animation to a box, or lifts the limit when box is NULL. Returns false only if
// the node has no animation state; an unchanged box returns true without an update.
bool wlr_scene_node_set_animation_output_clip(struct wlr_scene_node *node,
		const struct wlr_box *box) {
	struct scene_animation *state = scene_node_animation_get(node);
	if (state == NULL) {
		return false;
	}
	if (box != NULL) {
		if (state->has_output_clip && wlr_box_equal(&state->output_clip, box)) {
			return true;
		}
		scene_node_note_update(node);
		state->output_clip = *box;
		state->has_output_clip = true;
		update_root(state);
		return true;
	}
	if (state->has_output_clip) {
		scene_node_note_update(node);
		state->has_output_clip = false;
		state->output_clip = (struct wlr_box){0};
		update_root(state);
	}
	return true;
}

/* Shadows that follow the animated shape of another node. */

static void animation_shadow_destroy(struct wlr_addon *addon);

static const struct wlr_addon_interface animation_shadow_addon_interface = {
	.name = "animation_shadow",
	.destroy = animation_shadow_destroy,
};

static void animation_shadow_free(struct animation_shadow *record) {
	// The source's destroy handler has already removed the listener when source is NULL, and
	// removing it twice would corrupt the list.
	if (record->source != NULL) {
		wl_list_remove(&record->source_destroy.link);
	}
	wlr_addon_finish(&record->addon);
	free(record);
}

static void animation_shadow_destroy(struct wlr_addon *addon) {
	struct animation_shadow *record = wl_container_of(addon, record, addon);
	animation_shadow_free(record);
}

// Keeps the record but clears its source and disables the shadow, which has no shape left to
// follow. The record itself goes with the shadow node or when another source is set.
static void animation_shadow_source_destroy(struct wl_listener *listener, void *data) {
	(void)data;
	struct animation_shadow *record = wl_container_of(listener, record, source_destroy);
	wl_list_remove(&record->source_destroy.link);
	record->source = NULL;
	wlr_scene_node_set_enabled(&record->shadow->node, false);
}

struct animation_shadow *scene_shadow_animation_get(struct wlr_scene_shadow *shadow) {
	struct wlr_addon *addon = wlr_addon_find(&shadow->node.addons, NULL,
			&animation_shadow_addon_interface);
	if (addon == NULL) {
		return NULL;
	}
	struct animation_shadow *record = wl_container_of(addon, record, addon);
	return record;
}

void wlr_scene_shadow_set_animation_source(struct wlr_scene_shadow *shadow,
		struct wlr_scene_node *source, const struct wlr_box *offset) {
	struct animation_shadow *record = scene_shadow_animation_get(shadow);
	if (source == NULL) {
		if (record != NULL) {
			animation_shadow_free(record);
		}
		return;
	}
	// The shadow is drawn from its source's picture: it is left out of
	// exactly the captures the source is left out of.
	brivelfx_scene_node_share_capture_policy(&shadow->node, source);
	// With the same source only the offset changes, so the listener and addon stay in place. A
	// NULL offset is stored as a zero box.
	if (record != NULL && record->source == source) {
		record->offset = offset != NULL ? *offset : (struct wlr_box){0};
		return;
	}
	// The old record must be gone before a new one is attached, since wlroots does not allow two
	// addons with the same owner and interface in one set.
	if (record != NULL) {
		animation_shadow_free(record);
	}
	record = calloc(1, sizeof(*record));
	if (record == NULL) {
		return;
	}
	record->shadow = shadow;
	record->source = source;
	record->offset = offset != NULL ? *offset : (struct wlr_box){0};
	record->source_destroy.notify = animation_shadow_source_destroy;
	wl_signal_add(&source->events.destroy, &record->source_destroy);
	wlr_addon_init(&record->addon, &shadow->node.addons, NULL,
			&animation_shadow_addon_interface);
}
