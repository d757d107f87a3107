/*
 * Nodes that screen captures leave out, alone or sharing one policy, and the effect histories and
 * saved frames a capture of an output drops.
 */

#include <stdlib.h>
#include <wlr/types/wlr_output.h>
#include <wlr/util/addon.h>

#include "render/fx_renderer/fx_framebuffer.h"
#include "render/fx_renderer/fx_renderer.h"
#include "scene/capture_exclusion.h"
#include "types/scene/scene.h"
#include "types/scene/scene_effects.h"
#include "types/scene/scene_output_effects.h"

/* Nodes that share one record are excluded or included together. */
struct capture_policy {
	bool excluded;
	struct wl_list members; /* capture_exclusion.link */
};

struct capture_exclusion {
	struct wlr_addon addon;
	struct wlr_scene_node *node;
	struct capture_policy *policy;
	struct wl_list link;
};

static void capture_exclusion_addon_destroy(struct wlr_addon *addon);

static const struct wlr_addon_interface capture_exclusion_addon_interface = {
	.name = "capture_exclusion",
	.destroy = capture_exclusion_addon_destroy,
};

static struct capture_exclusion *exclusion_get(struct wlr_scene_node *node) {
	struct wlr_addon *addon =
			wlr_addon_find(&node->addons, NULL, &capture_exclusion_addon_interface);
	if (addon == NULL) {
		return NULL;
	}
	struct capture_exclusion *record = wl_container_of(addon, record, addon);
	return record;
}

static void scene_count_add(struct wlr_scene *scene, bool excluded, int delta) {
	if (!excluded) {
		return;
	}
	if (delta > 0) {
		scene->capture_excluded_count++;
	} else if (scene->capture_excluded_count > 0) {
		scene->capture_excluded_count--;
	}
}

static struct capture_exclusion *exclusion_create(struct wlr_scene_node *node,
		struct capture_policy *policy) {
	struct capture_exclusion *record = calloc(1, sizeof(*record));
	if (record == NULL) {
		return NULL;
	}
	record->node = node;
	record->policy = policy;
	wl_list_insert(policy->members.prev, &record->link);
	wlr_addon_init(&record->addon, &node->addons, NULL, &capture_exclusion_addon_interface);
	scene_count_add(scene_node_get_root(node), policy->excluded, 1);
	return record;
}

static struct capture_policy *policy_create(void) {
	struct capture_policy *policy = calloc(1, sizeof(*policy));
	if (policy != NULL) {
		wl_list_init(&policy->members);
	}
	return policy;
}

static void exclusion_destroy(struct capture_exclusion *record) {
	struct capture_policy *policy = record->policy;
	scene_count_add(scene_node_get_root(record->node), policy->excluded, -1);
	wl_list_remove(&record->link);
	if (wl_list_empty(&policy->members)) {
		free(policy);
	}
	wlr_addon_finish(&record->addon);
	free(record);
}

static void capture_exclusion_addon_destroy(struct wlr_addon *addon) {
	struct capture_exclusion *record = wl_container_of(addon, record, addon);
	exclusion_destroy(record);
}

static void release_saved_captures(struct wlr_scene_output *scene_output) {
	struct wlr_renderer *renderer = scene_output->output->renderer;
	if (renderer == NULL || !wlr_renderer_is_fx(renderer)) {
		return;
	}
	struct fx_framebuffer *fb;
	wl_list_for_each(fb, &fx_get_renderer(renderer)->framebuffers, link) {
		if (fb->effect_capture_source == scene_output) {
			fx_framebuffer_release_effect_capture(fb);
		}
	}
}

void scene_capture_reset_histories(struct wlr_scene_output *scene_output) {
	struct wlr_output *output = scene_output->output;
	struct scene_output_effects *output_effects = scene_output_effects_get(scene_output);
	if (output_effects != NULL) {
		fx_animation_history_reset_role(&output_effects->screen_history, output, 1);
		fx_animation_history_reset_role(&output_effects->cursor_history, output, 1);
	}
	struct scene_effects *effects = scene_effects_get(scene_output->scene);
	if (effects == NULL) {
		return;
	}
	struct scene_animation *state;
	wl_list_for_each(state, &effects->states, link) {
		if (state->light != NULL) {
			fx_effect_light_cache_destroy(state->light->capture_cache);
			state->light->capture_cache = NULL;
		}
		for (int slot = 0; slot < SCENE_ANIMATION_SLOT_COUNT; slot++) {
			fx_animation_history_reset_role(&state->histories[slot], output, 1);
		}
	}
}

void scene_capture_release(struct wlr_scene_output *scene_output) {
	scene_capture_reset_histories(scene_output);
	release_saved_captures(scene_output);
}

static void scene_invalidate(struct wlr_scene *scene) {
	bool excluding = brivelfx_scene_has_capture_exclusion(scene);
	struct wlr_scene_output *scene_output;
	wl_list_for_each(scene_output, &scene->outputs, link) {
		struct wlr_renderer *renderer = scene_output->output->renderer;
		if (renderer != NULL && wlr_renderer_is_fx(renderer)) {
			struct fx_framebuffer *fb;
			wl_list_for_each(fb, &fx_get_renderer(renderer)->framebuffers, link) {
				if (fb->last_scene_output == scene_output) {
					fb->capture_protected = excluding;
				}
			}
		}
		scene_capture_release(scene_output);
		scene_output_damage_whole(scene_output);
	}
}

/* Every distinct scene of the members, invalidated once each. */
static void invalidate_member_scenes(struct capture_policy *policy) {
	struct capture_exclusion *record;
	wl_list_for_each(record, &policy->members, link) {
		struct wlr_scene *scene = scene_node_get_root(record->node);
		bool seen = false;
		struct capture_exclusion *earlier;
		wl_list_for_each(earlier, &policy->members, link) {
			if (earlier == record) {
				break;
			}
			if (scene_node_get_root(earlier->node) == scene) {
				seen = true;
				break;
			}
		}
		if (!seen) {
			scene_invalidate(scene);
		}
	}
}

static void mark_failed(struct wlr_scene *scene) {
	scene->capture_policy_failed = true;
	scene_invalidate(scene);
}

/* A record on `node` with a policy of its own; a failure marks the scene of
 * `blamed` as failed. */
static struct capture_exclusion *exclusion_create_alone(struct wlr_scene_node *node,
		struct wlr_scene_node *blamed) {
	struct capture_policy *policy = policy_create();
	struct capture_exclusion *record = policy != NULL ? exclusion_create(node, policy) : NULL;
	if (record == NULL) {
		free(policy);
		mark_failed(scene_node_get_root(blamed));
	}
	return record;
}

bool brivelfx_scene_node_set_capture_excluded(struct wlr_scene_node *node, bool excluded) {
	struct capture_exclusion *record = exclusion_get(node);
	if (record == NULL && (record = exclusion_create_alone(node, node)) == NULL) {
		return false;
	}
	struct capture_policy *policy = record->policy;
	if (policy->excluded == excluded) {
		return true;
	}
	policy->excluded = excluded;
	struct capture_exclusion *member;
	wl_list_for_each(member, &policy->members, link) {
		scene_count_add(scene_node_get_root(member->node), true, excluded ? 1 : -1);
	}
	invalidate_member_scenes(policy);
	return true;
}

bool brivelfx_scene_node_share_capture_policy(struct wlr_scene_node *node,
		struct wlr_scene_node *source) {
	struct capture_exclusion *found = NULL;
	for (struct wlr_scene_node *at = source; at != NULL && found == NULL;
			at = at->parent != NULL ? &at->parent->node : NULL) {
		found = exclusion_get(at);
	}
	if (found == NULL && (found = exclusion_create_alone(source, node)) == NULL) {
		return false;
	}
	struct capture_policy *policy = found->policy;
	struct capture_exclusion *old = exclusion_get(node);
	if (old != NULL && old->policy == policy) {
		return true;
	}
	bool was_excluded = old != NULL && old->policy->excluded;
	if (old != NULL) {
		exclusion_destroy(old);
	}
	if (exclusion_create(node, policy) == NULL) {
		mark_failed(scene_node_get_root(node));
		return false;
	}
	if (was_excluded != policy->excluded) {
		scene_invalidate(scene_node_get_root(node));
	}
	return true;
}

bool brivelfx_scene_has_capture_exclusion(struct wlr_scene *scene) {
	return scene->capture_policy_failed || scene->capture_excluded_count != 0;
}

static bool node_or_ancestor_excluded(struct wlr_scene_node *node) {
	for (struct wlr_scene_node *at = node; at != NULL;
			at = at->parent != NULL ? &at->parent->node : NULL) {
		struct capture_exclusion *record = exclusion_get(at);
		if (record != NULL && record->policy->excluded) {
			return true;
		}
	}
	return false;
}

bool brivelfx_scene_node_capture_excluded(struct wlr_scene_node *node) {
	if (node->type == WLR_SCENE_NODE_SHADOW) {
		struct animation_shadow *shadow =
				scene_shadow_animation_get(wlr_scene_shadow_from_node(node));
		if (shadow != NULL && shadow->source != NULL &&
				node_or_ancestor_excluded(shadow->source)) {
			return true;
		}
	} else if (node->type == WLR_SCENE_NODE_RECT) {
		struct scene_effect_light *light =
				scene_effect_light_from_rect(wlr_scene_rect_from_node(node));
		if (light != NULL && light->animation != NULL &&
				node_or_ancestor_excluded(light->animation->node)) {
			return true;
		}
	}
	return node_or_ancestor_excluded(node);
}

bool brivelfx_scene_buffer_captured(const struct wlr_scene_buffer *scene_buffer,
		const struct wlr_scene_output *scene_output) {
	// The bits are only cleared by frames built for such a capture: after it
	// they tell of a frame that no longer counts.
	return scene_output->capture_exclusion_active &&
			(scene_buffer->captured_outputs & (1ull << scene_output->index)) != 0;
}

void wlr_scene_output_set_effect_capture_policy(struct wlr_scene_output *scene_output,
		uint8_t in_capture) {
	struct scene_output_effects *effects = scene_output_effects_get(scene_output);
	if (effects == NULL) {
		if (in_capture == 0) {
			return;
		}
		effects = scene_output_effects_ensure(scene_output);
		if (effects == NULL) {
			return;
		}
	}
	if (effects->in_capture == in_capture) {
		return;
	}
	effects->in_capture = in_capture;
	scene_capture_release(scene_output);
	scene_output_damage_whole(scene_output);
}

static uint64_t subtree_excluded_records(struct wlr_scene_node *node) {
	struct capture_exclusion *record = exclusion_get(node);
	uint64_t count = record != NULL && record->policy->excluded ? 1 : 0;
	if (node->type == WLR_SCENE_NODE_TREE) {
		struct wlr_scene_node *child;
		wl_list_for_each(child, &wlr_scene_tree_from_node(node)->children, link) {
			count += subtree_excluded_records(child);
		}
	}
	return count;
}

void scene_capture_move_node(struct wlr_scene_node *node, struct wlr_scene *from,
		struct wlr_scene *to) {
	uint64_t moved = subtree_excluded_records(node);
	from->capture_excluded_count -= moved <= from->capture_excluded_count ?
			moved :
			from->capture_excluded_count;
	to->capture_excluded_count += moved;
	if (from->capture_policy_failed) {
		to->capture_policy_failed = true;
	}
	scene_invalidate(to);
}
