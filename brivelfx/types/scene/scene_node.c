/*
 * Scene nodes and trees: creation, destruction, enabling, position, stacking, reparenting and
 * update observers.
 */

#include <stdlib.h>
#include <string.h>
#include <wlr/util/log.h>

#include "types/scene/scene.h"
#include "types/scene/scene_effects.h"
#include "util/env.h"

// Keeps the scene tree's structure: nodes are created under a parent, moved, restacked, hidden and
// destroyed here, and the parent links and sibling lists are changed in step. A parent's children
// list runs from bottom to top, so its tail is the topmost node. Most changes follow one path:
// gather the region the node covers now, if it is about to vanish from there, change the links or
// flags, then call scene_node_update. Trees carry running totals of the buffers and rects below
// them, so each attach or detach must go through scene_tree_count_node. Update observers hang on
// nodes as addons and hear of changes anywhere in their subtree.
struct scene_update_observer {
	struct wlr_addon addon;
	struct wl_signal update;
};

static void update_observer_destroy(struct wlr_addon *addon) {
	struct scene_update_observer *observer = wl_container_of(addon, observer, addon);
	// The addon must leave the node's addon set before its memory goes, or the set would keep a
	// link into freed memory.
	wlr_addon_finish(&observer->addon);
	free(observer);
}

static const struct wlr_addon_interface update_observer_interface = {
	.name = "scene_node_update_observer",
	.destroy = update_observer_destroy,
};

// This and the casts that follow check nothing: the caller must have looked at node->type first.
// They also rely on the node being the first field of each record, which wlr_scene_node_destroy
// needs too when it frees the node pointer.
struct wlr_scene_tree *wlr_scene_tree_from_node(struct wlr_scene_node *node) {
	return (struct wlr_scene_tree *)node;
}

struct wlr_scene_rect *wlr_scene_rect_from_node(struct wlr_scene_node *node) {
	return (struct wlr_scene_rect *)node;
}

struct wlr_scene_buffer *wlr_scene_buffer_from_node(struct wlr_scene_node *node) {
	return (struct wlr_scene_buffer *)node;
}

struct wlr_scene_border *wlr_scene_border_from_node(struct wlr_scene_node *node) {
	return (struct wlr_scene_border *)node;
}

struct wlr_scene_shadow *wlr_scene_shadow_from_node(struct wlr_scene_node *node) {
	return (struct wlr_scene_shadow *)node;
}

struct wlr_scene_optimized_blur *wlr_scene_optimized_blur_from_node(struct wlr_scene_node *node) {
	return (struct wlr_scene_optimized_blur *)node;
}

struct wlr_scene_blur *wlr_scene_blur_from_node(struct wlr_scene_node *node) {
	return (struct wlr_scene_blur *)node;
}

// Climbs parent links to the topmost tree and treats it as the scene holding it. This works
// because wlr_scene_tree_create refuses a NULL parent, so a parentless tree is the one embedded in
// a scene. A node that is not a tree must have a parent, since the climb starts there.
struct wlr_scene *scene_node_get_root(struct wlr_scene_node *node) {
	struct wlr_scene_tree *tree;
	if (node->type == WLR_SCENE_NODE_TREE) {
		tree = wlr_scene_tree_from_node(node);
	} else {
		tree = node->parent;
	}
	while (tree->node.parent != NULL) {
		tree = tree->node.parent;
	}
	return (struct wlr_scene *)tree;
}

// Gives the node's own size without its position. A tree reports 0x0 and does not add up its
// children.
void scene_node_get_size(struct wlr_scene_node *node, int *width, int *height) {
	*width = 0;
	*height = 0;
	switch (node->type) {
	case WLR_SCENE_NODE_TREE:
		return;
	case WLR_SCENE_NODE_RECT: {
		struct wlr_scene_rect *rect = wlr_scene_rect_from_node(node);
		*width = rect->width;
		*height = rect->height;
		return;
	}
	case WLR_SCENE_NODE_BORDER: {
		struct wlr_scene_border *border = wlr_scene_border_from_node(node);
		*width = border->width;
		*height = border->height;
		return;
	}
	case WLR_SCENE_NODE_SHADOW: {
		struct wlr_scene_shadow *shadow = wlr_scene_shadow_from_node(node);
		*width = shadow->width;
		*height = shadow->height;
		return;
	}
	case WLR_SCENE_NODE_OPTIMIZED_BLUR: {
		struct wlr_scene_optimized_blur *blur = wlr_scene_optimized_blur_from_node(node);
		*width = blur->width;
		*height = blur->height;
		return;
	}
	case WLR_SCENE_NODE_BLUR: {
		struct wlr_scene_blur *blur = wlr_scene_blur_from_node(node);
		*width = blur->width;
		*height = blur->height;
		return;
	}
	case WLR_SCENE_NODE_BUFFER: {
		struct wlr_scene_buffer *buffer = wlr_scene_buffer_from_node(node);
		// An explicit destination size wins only if both sides are positive, and it is taken as it
		// stands, without the transform. Otherwise the buffer's own size is used, with the sides
		// swapped for quarter turns.
		if (buffer->dst_width > 0 && buffer->dst_height > 0) {
			*width = buffer->dst_width;
			*height = buffer->dst_height;
		} else {
			*width = buffer->buffer_width;
			*height = buffer->buffer_height;
			// The quarter turns are the odd transform values (90, 270 and their flipped forms), so
			// testing this one bit catches all four. A 300x200 buffer turned by 90 or 270 degrees
			// covers 200x300.
			if (buffer->transform & WL_OUTPUT_TRANSFORM_90) {
				*width = buffer->buffer_height;
				*height = buffer->buffer_width;
			}
		}
		return;
	}
	}
}

/* Adds (or with sign -1 takes away) the node's buffers and rects to the counts of the tree and its ancestors. */
static void scene_tree_count_node(struct wlr_scene_tree *tree, const struct wlr_scene_node *node,
		int sign) {
	uint32_t buffers = 0, rects = 0;
	// A tree already holds the totals of everything below it, so moving a subtree needs no walk
	// through its nodes.
	if (node->type == WLR_SCENE_NODE_TREE) {
		const struct wlr_scene_tree *subtree = wlr_scene_tree_from_node((struct wlr_scene_node *)node);
		buffers = subtree->buffer_count;
		rects = subtree->rect_count;
	} else if (node->type == WLR_SCENE_NODE_BUFFER) {
		buffers = 1;
	} else if (node->type == WLR_SCENE_NODE_RECT) {
		rects = 1;
	}
	if (buffers == 0 && rects == 0) {
		return;
	}
	// Every ancestor up to the root changes by the same amount: attaching a tree with 3 buffers
	// and 1 rect adds 3 and 1 at each level. A NULL tree, as for the root node, changes nothing.
	for (; tree != NULL; tree = tree->node.parent) {
		if (sign > 0) {
			tree->buffer_count += buffers;
			tree->rect_count += rects;
		} else {
			tree->buffer_count -= buffers;
			tree->rect_count -= rects;
		}
	}
}

// Sets the shared part of a node and, given a parent, attaches it as the topmost child. The record
// must already be filled as far as counting needs: a tree's totals are read here, and come in as
// zero from calloc for a new tree.
bool scene_node_init(struct wlr_scene_node *node, enum wlr_scene_node_type type,
		struct wlr_scene_tree *parent) {
	node->type = type;
	node->parent = parent;
	node->enabled = true;
	wl_list_init(&node->link);
	wl_signal_init(&node->events.destroy);
	pixman_region32_init(&node->visible);
	if (parent != NULL) {
		// Inserting after the tail of the list makes the new node the last child, which is the top
		// of the stack.
		wl_list_insert(parent->children.prev, &node->link);
		scene_tree_count_node(parent, node, 1);
	}
	wlr_addon_set_init(&node->addons);
	return true;
}

static void scene_tree_init(struct wlr_scene_tree *tree, struct wlr_scene_tree *parent) {
	wl_list_init(&tree->children);
	scene_node_init(&tree->node, WLR_SCENE_NODE_TREE, parent);
}

struct wlr_scene *wlr_scene_create(void) {
	struct wlr_scene *scene = calloc(1, sizeof(*scene));
	if (scene == NULL) {
		return NULL;
	}
	scene_tree_init(&scene->tree, NULL);
	wl_list_init(&scene->outputs);
	// Links that point to themselves can be removed at any time. The manager setters and the
	// scene's destruction rely on this, as they remove these listeners without asking whether they
	// were ever attached.
	wl_list_init(&scene->linux_dmabuf_v1_destroy.link);
	wl_list_init(&scene->gamma_control_manager_v1_destroy.link);
	wl_list_init(&scene->gamma_control_manager_v1_set_gamma.link);
	wl_list_init(&scene->color_manager_v1_destroy.link);

	static const char *debug_damage_options[] = {"none", "rerender", "highlight", NULL};
	scene->debug_damage_option =
			env_parse_switch("WLR_SCENE_DEBUG_DAMAGE", debug_damage_options);
	// This variable and the next one switch a feature off, hence the negation: both features are
	// on unless the variable parses as true.
	scene->direct_scanout = !env_parse_bool("WLR_SCENE_DISABLE_DIRECT_SCANOUT");
	scene->calculate_visibility = !env_parse_bool("WLR_SCENE_DISABLE_VISIBILITY");
	scene->highlight_transparent_region =
			env_parse_bool("WLR_SCENE_HIGHLIGHT_TRANSPARENT_REGION");
	scene->blur_data = blur_data_get_default();
	scene->background_color[0] = 0.0f;
	scene->background_color[1] = 0.0f;
	scene->background_color[2] = 0.0f;
	scene->background_color[3] = 1.0f;
	scene->restack_xwayland_surfaces = true;
	return scene;
}

struct wlr_scene_tree *wlr_scene_tree_create(struct wlr_scene_tree *parent) {
	if (parent == NULL) {
		return NULL;
	}
	struct wlr_scene_tree *tree = calloc(1, sizeof(*tree));
	if (tree == NULL) {
		return NULL;
	}
	scene_tree_init(tree, parent);
	return tree;
}

// Adds the visible regions of all enabled leaf nodes at or below this node to the given region,
// which must be initialized. Disabled ancestors are not noticed here, so callers first ask
// wlr_scene_node_coords whether the whole chain is enabled.
void scene_node_visibility(struct wlr_scene_node *node, pixman_region32_t *visible) {
	if (!node->enabled) {
		return;
	}
	if (node->type == WLR_SCENE_NODE_TREE) {
		struct wlr_scene_tree *tree = wlr_scene_tree_from_node(node);
		struct wlr_scene_node *child;
		wl_list_for_each(child, &tree->children, link) {
			scene_node_visibility(child, visible);
		}
		return;
	}
	pixman_region32_union(visible, visible, &node->visible);
}

// A node counts as its own ancestor, which lets wlr_scene_node_reparent refuse a move under itself
// with the same test.
bool scene_node_is_ancestor(struct wlr_scene_node *ancestor, struct wlr_scene_node *node) {
	for (struct wlr_scene_node *it = node; it != NULL;
			it = it->parent != NULL ? &it->parent->node : NULL) {
		if (it == ancestor) {
			return true;
		}
	}
	return false;
}

// Tears a node down while it is still linked into the scene, and unlinks and frees it only at the
// end, because the steps between need its parent, its root and its outputs. For the root node this
// also frees the scene.
void wlr_scene_node_destroy(struct wlr_scene_node *node) {
	if (node == NULL) {
		return;
	}

	// Listeners run first, while the node and its addons are still whole.
	wl_signal_emit_mutable(&node->events.destroy, NULL);

	struct wlr_scene *scene = scene_node_get_root(node);
	if (node->parent != NULL && scene_effects_get(scene) != NULL) {
		int lx, ly;
		if (wlr_scene_node_coords(node, &lx, &ly)) {
			scene_effect_damage_subtree(node);
		}
	}

	// Update observers of this node are freed here, so the disabling below no longer reaches them.
	// Observers on its ancestors remain.
	wlr_addon_set_finish(&node->addons);

	// Hiding the node hands the region it covered to scene_node_update as damage. Children
	// destroyed later through the recursion find this parent disabled, so they add no damage of
	// their own.
	wlr_scene_node_set_enabled(node, false);

	switch (node->type) {
	case WLR_SCENE_NODE_BUFFER: {
		struct wlr_scene_buffer *scene_buffer = wlr_scene_buffer_from_node(node);
		uint64_t active = scene_buffer->active_outputs;
		if (active != 0) {
			struct wlr_scene_output *scene_output;
			wl_list_for_each(scene_output, &scene->outputs, link) {
				// Each bit of the mask stands for the output with that index: a mask of 5 sends
				// the leave event for outputs 0 and 2. The 64-bit constant is needed because
				// indexes go up to 63.
				if (active & (1ull << scene_output->index)) {
					wl_signal_emit_mutable(&scene_buffer->events.output_leave,
							scene_output);
				}
			}
		}
		scene_buffer_finish(scene_buffer);
		break;
	}
	case WLR_SCENE_NODE_TREE: {
		// Only the root owns the outputs and the manager listeners. The outputs go before the
		// children because destroying an output still walks the tree.
		if (node == &scene->tree.node) {
			scene_output_destroy_all(scene);
			wl_list_remove(&scene->linux_dmabuf_v1_destroy.link);
			wl_list_remove(&scene->gamma_control_manager_v1_destroy.link);
			wl_list_remove(&scene->gamma_control_manager_v1_set_gamma.link);
			wl_list_remove(&scene->color_manager_v1_destroy.link);
			wl_list_init(&scene->linux_dmabuf_v1_destroy.link);
			wl_list_init(&scene->gamma_control_manager_v1_destroy.link);
			wl_list_init(&scene->gamma_control_manager_v1_set_gamma.link);
			wl_list_init(&scene->color_manager_v1_destroy.link);
		}
		struct wlr_scene_tree *tree = wlr_scene_tree_from_node(node);
		struct wlr_scene_node *child, *child_tmp;
		// Each child unlinks and frees itself, so the next one has to be remembered beforehand.
		wl_list_for_each_safe(child, child_tmp, &tree->children, link) {
			wlr_scene_node_destroy(child);
		}
		break;
	}
	case WLR_SCENE_NODE_BLUR: {
		struct wlr_scene_blur *blur = wlr_scene_blur_from_node(node);
		linked_node_unlink(&blur->transparency_mask_source);
		// The scene's counter must match the number of such blur nodes in it, as
		// wlr_scene_node_reparent carries the same count between scenes.
		if (blur->should_only_blur_bottom_layer) {
			scene_node_get_root(node)->bottom_layer_blur_count--;
		}
		break;
	}
	case WLR_SCENE_NODE_RECT:
	case WLR_SCENE_NODE_BORDER:
	case WLR_SCENE_NODE_SHADOW:
	case WLR_SCENE_NODE_OPTIMIZED_BLUR:
		break;
	}

	// A tree's children have already taken their shares off its totals and those of its ancestors,
	// so it now counts as zero and nothing is subtracted twice.
	scene_tree_count_node(node->parent, node, -1);
	wl_list_remove(&node->link);
	pixman_region32_fini(&node->visible);
	free(node);
}

void wlr_scene_node_set_enabled(struct wlr_scene_node *node, bool enabled) {
	if (node->enabled == enabled) {
		return;
	}

	// The region is allocated on the heap because it is handed to scene_node_update and not freed
	// here.
	pixman_region32_t *damage = malloc(sizeof(*damage));
	if (damage == NULL) {
		// Without a damage region the update can only recompute the new state.
		node->enabled = enabled;
		scene_node_update(node, NULL);
		return;
	}
	pixman_region32_init(damage);
	int x, y;
	// The old region has to be read before the flag changes, since scene_node_visibility skips a
	// disabled node. When a node is being enabled, or an ancestor is disabled, the region stays
	// empty.
	if (wlr_scene_node_coords(node, &x, &y)) {
		scene_node_visibility(node, damage);
	}

	node->enabled = enabled;
	scene_node_update(node, damage);
}

void wlr_scene_node_set_position(struct wlr_scene_node *node, int x, int y) {
	if (node->x == x && node->y == y) {
		return;
	}
	node->x = x;
	node->y = y;
	scene_node_update(node, NULL);
}

static bool check_siblings(struct wlr_scene_node *node, struct wlr_scene_node *sibling) {
	if (node == sibling || node->parent == NULL || node->parent != sibling->parent) {
		wlr_log(WLR_ERROR,
				"Cannot restack a scene node against itself or a node of another parent");
		return false;
	}
	return true;
}

// Puts the node directly above the sibling, not merely somewhere higher. With children 1, 2, 3
// from bottom to top, placing 1 above 2 gives 2, 1, 3. If it already sits there, no update is
// made.
void wlr_scene_node_place_above(struct wlr_scene_node *node, struct wlr_scene_node *sibling) {
	if (!check_siblings(node, sibling)) {
		return;
	}
	if (node->link.prev == &sibling->link) {
		return;
	}
	wl_list_remove(&node->link);
	wl_list_insert(&sibling->link, &node->link);
	scene_node_update(node, NULL);
}

void wlr_scene_node_place_below(struct wlr_scene_node *node, struct wlr_scene_node *sibling) {
	if (!check_siblings(node, sibling)) {
		return;
	}
	if (node->link.next == &sibling->link) {
		return;
	}
	wl_list_remove(&node->link);
	// Inserting after the sibling's predecessor places the node just below it. If the sibling is
	// the lowest child, that predecessor is the list head and the node becomes the new bottom.
	wl_list_insert(sibling->link.prev, &node->link);
	scene_node_update(node, NULL);
}

void wlr_scene_node_raise_to_top(struct wlr_scene_node *node) {
	if (node->parent == NULL) {
		return;
	}
	// The list cannot be empty, since the node itself is in it, so its tail is a real node and not
	// the list head.
	struct wlr_scene_node *top = wl_container_of(node->parent->children.prev, top, link);
	if (top == node) {
		return;
	}
	wlr_scene_node_place_above(node, top);
}

void wlr_scene_node_lower_to_bottom(struct wlr_scene_node *node) {
	if (node->parent == NULL) {
		return;
	}
	struct wlr_scene_node *bottom = wl_container_of(node->parent->children.next, bottom, link);
	if (bottom == node) {
		return;
	}
	wlr_scene_node_place_below(node, bottom);
}

/* Blur nodes of a subtree that sample the optimized-blur cache. */
static uint64_t scene_bottom_layer_blur_count(struct wlr_scene_node *node) {
	if (node->type == WLR_SCENE_NODE_BLUR) {
		return wlr_scene_blur_from_node(node)->should_only_blur_bottom_layer ? 1 : 0;
	}
	uint64_t count = 0;
	if (node->type == WLR_SCENE_NODE_TREE) {
		struct wlr_scene_node *child;
		wl_list_for_each(child, &wlr_scene_tree_from_node(node)->children, link) {
			count += scene_bottom_layer_blur_count(child);
		}
	}
	return count;
}

// Moves a node with its subtree to the top of another tree, keeping its position relative to the
// parent. Its place in the layout therefore shifts if the two parents sit at different positions.
void wlr_scene_node_reparent(struct wlr_scene_node *node, struct wlr_scene_tree *new_parent) {
	if (new_parent == NULL) {
		wlr_log(WLR_ERROR, "Cannot reparent a scene node to no parent");
		return;
	}
	if (node->parent == new_parent) {
		return;
	}
	// Such a move would close a loop of parent links, and the climbs to the root in this code
	// would never end.
	if (scene_node_is_ancestor(node, &new_parent->node)) {
		wlr_log(WLR_ERROR,
				"Refusing to move a scene node under itself or one of its descendants");
		return;
	}

	pixman_region32_t *damage = malloc(sizeof(*damage));
	// If the allocation fails the move still goes ahead, and the update gets NULL in place of the
	// old region.
	if (damage != NULL) {
		pixman_region32_init(damage);
		int x, y;
		if (wlr_scene_node_coords(node, &x, &y)) {
			scene_node_visibility(node, damage);
		}
	}

	scene_node_note_update(node);

	struct wlr_scene *old_scene = scene_node_get_root(node);
	struct wlr_scene *new_scene = scene_node_get_root(&new_parent->node);
	// The count of bottom-layer blurs is kept per scene, so the subtree's share moves along only
	// if the root changes. Both roots must be found before the node is relinked.
	if (old_scene != new_scene) {
		scene_capture_move_node(node, old_scene, new_scene);
		uint64_t blurs = scene_bottom_layer_blur_count(node);
		old_scene->bottom_layer_blur_count -= blurs;
		new_scene->bottom_layer_blur_count += blurs;
	}

	// The totals come off the old chain while node->parent still leads there, and are added to the
	// new chain after the switch.
	scene_tree_count_node(node->parent, node, -1);
	wl_list_remove(&node->link);
	node->parent = new_parent;
	wl_list_insert(new_parent->children.prev, &node->link);
	scene_tree_count_node(new_parent, node, 1);
	scene_node_update(node, damage);

	scene_node_reapply_surface_opacity(node);
}

// Sums the offsets up to and including the root: a node at 10,5 in a tree at 100,200 gives
// 110,205. The position is filled in even if the result is false, which means that the node or one
// of its ancestors is disabled.
bool wlr_scene_node_coords(struct wlr_scene_node *node, int *lx_ptr, int *ly_ptr) {
	int lx = 0, ly = 0;
	bool enabled = true;
	while (true) {
		lx += node->x;
		ly += node->y;
		enabled = enabled && node->enabled;
		if (node->parent == NULL) {
			break;
		}
		node = &node->parent->node;
	}
	*lx_ptr = lx;
	*ly_ptr = ly;
	return enabled;
}

// One observer record per node serves all listeners. It is made on the first call, and false is
// returned only if that allocation fails.
bool wlr_scene_node_add_update_listener(struct wlr_scene_node *node, struct wl_listener *listener) {
	struct scene_update_observer *observer = NULL;
	struct wlr_addon *addon = wlr_addon_find(&node->addons, NULL, &update_observer_interface);
	if (addon != NULL) {
		observer = wl_container_of(addon, observer, addon);
	} else {
		observer = calloc(1, sizeof(*observer));
		if (observer == NULL) {
			return false;
		}
		wl_signal_init(&observer->update);
		wlr_addon_init(&observer->addon, &node->addons, NULL, &update_observer_interface);
	}
	wl_signal_add(&observer->update, listener);
	return true;
}

// Walks from the changed node up to the root, so an observer on a tree also hears of changes deep
// inside it. The event data is the node that changed, not the one observed.
void scene_node_emit_update_observers(struct wlr_scene_node *changed) {
	for (struct wlr_scene_node *node = changed; node != NULL;
			node = node->parent != NULL ? &node->parent->node : NULL) {
		struct wlr_addon *addon =
				wlr_addon_find(&node->addons, NULL, &update_observer_interface);
		if (addon != NULL) {
			struct scene_update_observer *observer =
					wl_container_of(addon, observer, addon);
			wl_signal_emit_mutable(&observer->update, changed);
		}
	}
}

// The position passed in is that of the parent, and each level adds its own offset. Subtrees whose
// buffer total is zero are skipped without a walk. The iterator must not remove the node it is
// given, because the loop reads that node's link afterwards.
static void scene_node_for_each_scene_buffer(struct wlr_scene_node *node, int lx, int ly,
		wlr_scene_buffer_iterator_func_t user_iterator, void *user_data) {
	if (!node->enabled) {
		return;
	}
	lx += node->x;
	ly += node->y;
	if (node->type == WLR_SCENE_NODE_BUFFER) {
		user_iterator(wlr_scene_buffer_from_node(node), lx, ly, user_data);
	} else if (node->type == WLR_SCENE_NODE_TREE &&
			wlr_scene_tree_from_node(node)->buffer_count > 0) {
		struct wlr_scene_tree *tree = wlr_scene_tree_from_node(node);
		struct wlr_scene_node *child;
		wl_list_for_each(child, &tree->children, link) {
			scene_node_for_each_scene_buffer(child, lx, ly, user_iterator, user_data);
		}
	}
}

void wlr_scene_node_for_each_buffer(struct wlr_scene_node *node,
		wlr_scene_buffer_iterator_func_t user_iterator, void *user_data) {
	// Starting at 0,0 means that the positions leave out the node's ancestors, and a disabled
	// ancestor does not stop the walk.
	scene_node_for_each_scene_buffer(node, 0, 0, user_iterator, user_data);
}

void wlr_scene_set_background_color(struct wlr_scene *scene, const float color[static 4]) {
	if (memcmp(scene->background_color, color, sizeof(scene->background_color)) == 0) {
		return;
	}
	memcpy(scene->background_color, color, sizeof(scene->background_color));
	struct wlr_scene_output *scene_output;
	wl_list_for_each(scene_output, &scene->outputs, link) {
		scene_output_damage_whole(scene_output);
	}
}
