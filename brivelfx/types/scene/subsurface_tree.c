/* The scene subtree of a surface and its subsurfaces, following their commits, maps and clips. */

#include <limits.h>
#include <math.h>
#include <stdlib.h>
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_subcompositor.h>

#include "types/scene/scene.h"

// Builds a scene tree for a surface, with one buffer node for its contents and a nested tree of
// the same kind for its subsurfaces, and keeps it in step with the client. A record hangs on its
// tree node by an addon, so destroying the node frees the record. A child also hangs on its own
// surface by a second addon keyed by the parent record, which is how the parent finds it. Commits
// restack, move and reclip the children. Scale and input callback are set from outside, spread
// down the tree and are inherited by subsurfaces linked later.
struct subsurface_tree {
	struct wlr_scene_tree *tree;
	struct wlr_surface *surface;
	struct wlr_scene_surface *scene_surface;

	struct wl_listener surface_destroy;
	struct wl_listener surface_commit;
	struct wl_listener surface_map;
	struct wl_listener surface_unmap;
	struct wl_listener surface_new_subsurface;

	struct subsurface_tree *parent; // NULL for the root of a mirror
	struct wlr_addon scene_addon;

	// In the coordinates of this tree's node, after scaling; empty means unclipped. A root's box
	// is set from outside, a child's is derived from its parent's.
	struct wlr_box clip;
	// Surface sizes and subsurface offsets are divided by this, so 2.0 halves them in the scene.
	double scale;
	wlr_scene_buffer_point_accepts_input_func_t point_accepts_input;

	// Children only
	struct wlr_addon surface_addon;
	// Set while surface_addon is linked and has to be finished; stays false for a root.
	bool has_surface_addon;
	struct wl_listener subsurface_destroy;
};

static void subsurface_tree_set_scale(struct subsurface_tree *record, double scale);
static void subsurface_tree_set_input(struct subsurface_tree *record,
		wlr_scene_buffer_point_accepts_input_func_t callback);

// Runs when the tree node is destroyed and is where an attached record gets freed. Removing the
// links also works for listeners that were never connected, such as a root's subsurface_destroy,
// because creation initialises them as empty lists.
static void subsurface_tree_destroy_addon(struct wlr_addon *addon) {
	struct subsurface_tree *record = wl_container_of(addon, record, scene_addon);
	if (record->has_surface_addon) {
		record->has_surface_addon = false;
		wlr_addon_finish(&record->surface_addon);
	}
	wl_list_remove(&record->subsurface_destroy.link);
	wlr_addon_finish(&record->scene_addon);
	wl_list_remove(&record->surface_destroy.link);
	wl_list_remove(&record->surface_commit.link);
	wl_list_remove(&record->surface_map.link);
	wl_list_remove(&record->surface_unmap.link);
	wl_list_remove(&record->surface_new_subsurface.link);
	free(record);
}

static const struct wlr_addon_interface subsurface_tree_addon_impl = {
	.name = "wlr_scene_subsurface_tree",
	.destroy = subsurface_tree_destroy_addon,
};

// Gives NULL for a node without a record, which is how the setters tell plain trees from surface
// trees.
static struct subsurface_tree *subsurface_tree_from_node(struct wlr_scene_node *node) {
	struct wlr_addon *addon = wlr_addon_find(&node->addons, NULL, &subsurface_tree_addon_impl);
	if (addon == NULL) {
		return NULL;
	}
	struct subsurface_tree *record = wl_container_of(addon, record, scene_addon);
	return record;
}

static void subsurface_tree_surface_addon_destroy(struct wlr_addon *addon) {
	struct subsurface_tree *record = wl_container_of(addon, record, surface_addon);
	// Cleared before the node goes, since subsurface_tree_destroy_addon would otherwise finish the
	// same addon a second time.
	record->has_surface_addon = false;
	wlr_addon_finish(&record->surface_addon);
	wlr_scene_node_destroy(&record->tree->node);
}

static const struct wlr_addon_interface subsurface_tree_surface_addon_impl = {
	.name = "wlr_scene_subsurface_tree_child",
	.destroy = subsurface_tree_surface_addon_destroy,
};

static struct subsurface_tree *child_of(struct subsurface_tree *record,
		struct wlr_subsurface *subsurface) {
	// With the parent record as key, a surface shown in several mirrors yields the child belonging
	// to this one.
	struct wlr_addon *addon = wlr_addon_find(&subsurface->surface->addons, record,
			&subsurface_tree_surface_addon_impl);
	if (addon == NULL) {
		return NULL;
	}
	struct subsurface_tree *child = wl_container_of(addon, child, surface_addon);
	return child;
}

static int scaled_position(int value, double scale) {
	double scaled = round(value / scale);
	// Negated so that NaN fails the test along with infinities and values beyond int, whose
	// conversion would be undefined. In range, 15 at scale 2.0 gives 7.5 and rounds to 8.
	if (!(scaled >= INT_MIN && scaled <= INT_MAX)) {
		return INT_MIN;
	}
	return (int)scaled;
}

/* Returns whether a clip is in force for this surface. */
static bool subsurface_tree_reconfigure_clip(struct subsurface_tree *record) {
	// Moves the parent's clip into this node's coordinates, so the parent's clip and this node's
	// position must be up to date. A parent clip of 10,10 100x100 and a child at 30,5 give -20,5
	// 100x100; a 50x50 surface at scale 1.0 then keeps 0,5 50x45.
	if (record->parent != NULL) {
		record->clip = record->parent->clip;
		record->clip.x -= record->tree->node.x;
		record->clip.y -= record->tree->node.y;
	}

	struct wlr_scene_surface *scene_surface = record->scene_surface;
	struct wlr_scene_node *buffer_node = &scene_surface->buffer->node;
	// Without a clip, the offset or disabled state left by an earlier one has to be undone.
	if (wlr_box_empty(&record->clip)) {
		scene_surface_set_clip(scene_surface, NULL);
		wlr_scene_node_set_enabled(buffer_node, true);
		wlr_scene_node_set_position(buffer_node, 0, 0);
		return false;
	}

	// The clip is in scaled units, so the surface size has to be divided before the two are
	// compared.
	struct wlr_box surface_box = {
		.width = (int)round(record->surface->current.width / record->scale),
		.height = (int)round(record->surface->current.height / record->scale),
	};
	struct wlr_box intersection;
	bool visible = wlr_box_intersection(&intersection, &record->clip, &surface_box);
	// Only the buffer node is hidden when the clip misses this surface; the tree stays enabled
	// because subsurfaces may still reach into the clip.
	wlr_scene_node_set_enabled(buffer_node, visible);
	if (visible) {
		wlr_scene_node_set_position(buffer_node, intersection.x, intersection.y);
		scene_surface_set_clip(scene_surface, &intersection);
	}
	return true;
}

static void place_child(struct subsurface_tree *record, struct wlr_subsurface *subsurface,
		bool has_clip) {
	struct subsurface_tree *child = child_of(record, subsurface);
	if (child == NULL) {
		return;
	}
	// Has to come before the clip, which is computed from the x and y of the child's node.
	wlr_scene_node_set_position(&child->tree->node,
			scaled_position(subsurface->current.x, record->scale),
			scaled_position(subsurface->current.y, record->scale));
	if (has_clip) {
		subsurface_tree_reconfigure_clip(child);
	}
}

// Restacks from the bottom up, with prev as the node last placed: children A and B below and C
// above give A, B, buffer, C. Subsurfaces without a child record are skipped and leave prev as it
// was.
static void subsurface_tree_reconfigure(struct subsurface_tree *record) {
	bool has_clip = subsurface_tree_reconfigure_clip(record);
	struct wlr_surface *surface = record->surface;

	struct wlr_scene_node *prev = NULL;
	struct wlr_subsurface *subsurface;
	wl_list_for_each(subsurface, &surface->current.subsurfaces_below, current.link) {
		struct subsurface_tree *child = child_of(record, subsurface);
		if (child == NULL) {
			continue;
		}
		if (prev != NULL) {
			wlr_scene_node_place_above(&child->tree->node, prev);
		}
		prev = &child->tree->node;
		place_child(record, subsurface, has_clip);
	}

	struct wlr_scene_node *buffer_node = &record->scene_surface->buffer->node;
	if (prev != NULL) {
		wlr_scene_node_place_above(buffer_node, prev);
	}
	prev = buffer_node;

	wl_list_for_each(subsurface, &surface->current.subsurfaces_above, current.link) {
		struct subsurface_tree *child = child_of(record, subsurface);
		if (child == NULL) {
			continue;
		}
		wlr_scene_node_place_above(&child->tree->node, prev);
		prev = &child->tree->node;
		place_child(record, subsurface, has_clip);
	}
}

static void subsurface_tree_handle_surface_destroy(struct wl_listener *listener, void *data) {
	struct subsurface_tree *record = wl_container_of(listener, record, surface_destroy);
	wlr_scene_node_destroy(&record->tree->node);
}

static void subsurface_tree_handle_surface_commit(struct wl_listener *listener, void *data) {
	struct subsurface_tree *record = wl_container_of(listener, record, surface_commit);
	subsurface_tree_reconfigure(record);
}

static void subsurface_tree_handle_surface_map(struct wl_listener *listener, void *data) {
	struct subsurface_tree *record = wl_container_of(listener, record, surface_map);
	wlr_scene_node_set_enabled(&record->tree->node, true);
}

static void subsurface_tree_handle_surface_unmap(struct wl_listener *listener, void *data) {
	struct subsurface_tree *record = wl_container_of(listener, record, surface_unmap);
	wlr_scene_node_set_enabled(&record->tree->node, false);
}

static void subsurface_tree_handle_subsurface_destroy(struct wl_listener *listener, void *data) {
	struct subsurface_tree *record = wl_container_of(listener, record, subsurface_destroy);
	// subsurface_tree_destroy_addon removes this link again, so it is left as an empty list;
	// removing an already removed link would follow invalid pointers.
	wl_list_remove(&record->subsurface_destroy.link);
	wl_list_init(&record->subsurface_destroy.link);
	wlr_scene_node_destroy(&record->tree->node);
}

static void subsurface_tree_link_child(struct subsurface_tree *record,
		struct subsurface_tree *child, struct wlr_subsurface *subsurface) {
	// Set first, because scaling the child reconfigures it, and that reads the clip through
	// parent.
	child->parent = record;
	// A new child starts with no callback and scale 1.0, so only differing values are passed on,
	// down to subsurfaces it already has.
	if (record->point_accepts_input != NULL) {
		subsurface_tree_set_input(child, record->point_accepts_input);
	}
	if (record->scale != 1.0) {
		subsurface_tree_set_scale(child, record->scale);
	}
	// From here child_of can find the child, so a later reconfigure of the parent stacks and
	// places it.
	wlr_addon_init(&child->surface_addon, &subsurface->surface->addons, record,
			&subsurface_tree_surface_addon_impl);
	child->has_surface_addon = true;
	child->subsurface_destroy.notify = subsurface_tree_handle_subsurface_destroy;
	wl_signal_add(&subsurface->events.destroy, &child->subsurface_destroy);
}

static struct subsurface_tree *subsurface_tree_create(struct wlr_scene_tree *parent,
		struct wlr_surface *surface);

static void subsurface_tree_handle_new_subsurface(struct wl_listener *listener, void *data) {
	struct subsurface_tree *record = wl_container_of(listener, record, surface_new_subsurface);
	struct wlr_subsurface *subsurface = data;
	struct subsurface_tree *child = subsurface_tree_create(record->tree, subsurface->surface);
	if (child == NULL) {
		wl_resource_post_no_memory(subsurface->resource);
		return;
	}
	// Nothing is positioned here; that follows when the parent surface next commits.
	subsurface_tree_link_child(record, child, subsurface);
}

static struct subsurface_tree *subsurface_tree_create(struct wlr_scene_tree *parent,
		struct wlr_surface *surface) {
	struct subsurface_tree *record = calloc(1, sizeof(*record));
	if (record == NULL) {
		return NULL;
	}
	wl_list_init(&record->surface_destroy.link);
	wl_list_init(&record->surface_commit.link);
	wl_list_init(&record->surface_map.link);
	wl_list_init(&record->surface_unmap.link);
	wl_list_init(&record->surface_new_subsurface.link);
	wl_list_init(&record->subsurface_destroy.link);
	record->scale = 1.0;
	record->surface = surface;

	record->tree = wlr_scene_tree_create(parent);
	if (record->tree == NULL) {
		free(record);
		return NULL;
	}
	record->scene_surface = wlr_scene_surface_create(record->tree, surface);
	if (record->scene_surface == NULL) {
		wlr_scene_node_destroy(&record->tree->node);
		free(record);
		return NULL;
	}
	// From here on, destroying the tree node frees the record.
	wlr_addon_init(&record->scene_addon, &record->tree->node.addons, NULL,
			&subsurface_tree_addon_impl);

	// Subsurfaces that already exist won't be announced through new_subsurface, so they are picked
	// up from the current lists, each recursing into its own.
	struct wl_list *lists[] = {&surface->current.subsurfaces_below,
		&surface->current.subsurfaces_above};
	for (size_t i = 0; i < 2; i++) {
		struct wlr_subsurface *subsurface;
		wl_list_for_each(subsurface, lists[i], current.link) {
			struct subsurface_tree *child =
					subsurface_tree_create(record->tree, subsurface->surface);
			if (child == NULL) {
				// The addon frees the record, and the children built so far go with the node; an
				// extra free here would be a second one.
				wlr_scene_node_destroy(&record->tree->node);
				return NULL;
			}
			subsurface_tree_link_child(record, child, subsurface);
		}
	}

	// Comes after linking, since child_of finds only linked children.
	subsurface_tree_reconfigure(record);

	record->surface_destroy.notify = subsurface_tree_handle_surface_destroy;
	wl_signal_add(&surface->events.destroy, &record->surface_destroy);
	record->surface_commit.notify = subsurface_tree_handle_surface_commit;
	wl_signal_add(&surface->events.commit, &record->surface_commit);
	record->surface_map.notify = subsurface_tree_handle_surface_map;
	wl_signal_add(&surface->events.map, &record->surface_map);
	record->surface_unmap.notify = subsurface_tree_handle_surface_unmap;
	wl_signal_add(&surface->events.unmap, &record->surface_unmap);
	record->surface_new_subsurface.notify = subsurface_tree_handle_new_subsurface;
	wl_signal_add(&surface->events.new_subsurface, &record->surface_new_subsurface);

	// The map and unmap listeners see only later changes, so the present state is taken over here.
	wlr_scene_node_set_enabled(&record->tree->node, surface->mapped);
	return record;
}

struct wlr_scene_tree *wlr_scene_subsurface_tree_create(struct wlr_scene_tree *parent,
		struct wlr_surface *surface) {
	struct subsurface_tree *record = subsurface_tree_create(parent, surface);
	return record != NULL ? record->tree : NULL;
}

// Visits a parent before its children, whose clips are derived from the parent's new one. Plain
// trees are passed through, so a clip set on the outer tree of an xdg surface reaches the surface
// tree inside it.
static void subsurface_tree_set_clip_walk(struct wlr_scene_node *node, const struct wlr_box *clip) {
	if (node->type != WLR_SCENE_NODE_TREE) {
		return;
	}
	struct subsurface_tree *record = subsurface_tree_from_node(node);
	if (record != NULL) {
		// Only a root takes the given box, with NULL stored as an empty one. If it is unchanged,
		// the whole subtree is skipped.
		if (record->parent == NULL) {
			struct wlr_box value = clip != NULL ? *clip : (struct wlr_box){0};
			if (wlr_box_equal(&record->clip, &value)) {
				return;
			}
			record->clip = value;
		}
		subsurface_tree_reconfigure_clip(record);
	}
	struct wlr_scene_tree *tree = wlr_scene_tree_from_node(node);
	struct wlr_scene_node *child;
	wl_list_for_each(child, &tree->children, link) {
		subsurface_tree_set_clip_walk(child, clip);
	}
}

void wlr_scene_subsurface_tree_set_clip(struct wlr_scene_node *node, const struct wlr_box *clip) {
	subsurface_tree_set_clip_walk(node, clip);
}

static void subsurface_tree_set_scale(struct subsurface_tree *record, double scale) {
	if (record->scale == scale) {
		return;
	}
	record->scale = scale;
	scene_surface_set_scale(record->scene_surface, scale);
	struct wl_list *lists[] = {&record->surface->current.subsurfaces_below,
		&record->surface->current.subsurfaces_above};
	for (size_t i = 0; i < 2; i++) {
		struct wlr_subsurface *subsurface;
		wl_list_for_each(subsurface, lists[i], current.link) {
			struct subsurface_tree *child = child_of(record, subsurface);
			if (child != NULL) {
				subsurface_tree_set_scale(child, scale);
			}
		}
	}
	// Comes after the children took the new scale: it moves them to their rescaled offsets and
	// then derives their clips from those positions.
	subsurface_tree_reconfigure(record);
}

void wlr_scene_subsurface_tree_set_scale(struct wlr_scene_node *node, double scale) {
	if (node->type != WLR_SCENE_NODE_TREE) {
		return;
	}
	struct subsurface_tree *record = subsurface_tree_from_node(node);
	if (record != NULL) {
		subsurface_tree_set_scale(record, scale);
		// The record reaches its subsurfaces through the surface's lists, so the scene walk ends
		// here.
		return;
	}
	struct wlr_scene_tree *tree = wlr_scene_tree_from_node(node);
	struct wlr_scene_node *child;
	wl_list_for_each(child, &tree->children, link) {
		wlr_scene_subsurface_tree_set_scale(child, scale);
	}
}

static void subsurface_tree_set_input(struct subsurface_tree *record,
		wlr_scene_buffer_point_accepts_input_func_t callback) {
	// Kept in the record as well as on the buffer, so that subsurface_tree_link_child can hand it
	// to subsurfaces created later.
	record->point_accepts_input = callback;
	record->scene_surface->buffer->point_accepts_input = callback;
	struct wl_list *lists[] = {&record->surface->current.subsurfaces_below,
		&record->surface->current.subsurfaces_above};
	for (size_t i = 0; i < 2; i++) {
		struct wlr_subsurface *subsurface;
		wl_list_for_each(subsurface, lists[i], current.link) {
			struct subsurface_tree *child = child_of(record, subsurface);
			if (child != NULL) {
				subsurface_tree_set_input(child, callback);
			}
		}
	}
}

void wlr_scene_subsurface_tree_set_point_accepts_input(struct wlr_scene_node *node,
		wlr_scene_buffer_point_accepts_input_func_t callback) {
	if (node->type != WLR_SCENE_NODE_TREE) {
		return;
	}
	// Acts only on a node that has a record; unlike the clip and scale setters, it doesn't search
	// below a plain tree.
	struct subsurface_tree *record = subsurface_tree_from_node(node);
	if (record != NULL) {
		subsurface_tree_set_input(record, callback);
	}
}
