/* Clips of scene trees and nodes: a box or a region that cuts what the subtree shows. */

#include <math.h>
#include <stdlib.h>
#include <wlr/util/log.h>

#include "types/scene/scene.h"

// Hangs at most one box clip and one region clip on a node as addons, and applies them when the
// scene is walked. The setters create, replace or drop a clip and then call scene_node_update,
// while clip_kinds records which addons exist so that unclipped nodes skip the addon search. A
// walk starts from the combined clips of the ancestors, narrows them by each node's own clip on
// the way down and passes the result to an iterator at the leaves. Hit testing is such a walk over
// a one-pixel box; scene_node_bounds and wlr_scene_node_effect_bounds take no account of clips.
enum scene_node_clip_kind {
	SCENE_NODE_CLIP_BOX = 1 << 0,
	SCENE_NODE_CLIP_REGION = 1 << 1,
};

// The box is relative to the tree and is moved into place only when scene_node_local_clip reads
// it. An empty box is never stored, because the setter takes it as a request to remove the clip.
struct scene_tree_clip {
	struct wlr_addon addon;
	struct wlr_scene_node *node;
	struct wlr_box box;
};

// Unlike the box, the region may be stored empty. That is a clip which lets nothing through, not
// the same as having no clip.
struct scene_node_clip {
	struct wlr_addon addon;
	struct wlr_scene_node *node;
	pixman_region32_t region;
};

// Reached from the setter and through the addon interface. It clears the kind bit while clip->node
// is still readable, and leaves the call to scene_node_update to the setter.
static void tree_clip_destroy(struct wlr_addon *addon) {
	struct scene_tree_clip *clip = wl_container_of(addon, clip, addon);
	clip->node->clip_kinds &= ~SCENE_NODE_CLIP_BOX;
	wlr_addon_finish(&clip->addon);
	free(clip);
}

static const struct wlr_addon_interface tree_clip_interface = {
	.name = "scene_tree_clip",
	.destroy = tree_clip_destroy,
};

static void node_clip_destroy(struct wlr_addon *addon) {
	struct scene_node_clip *clip = wl_container_of(addon, clip, addon);
	clip->node->clip_kinds &= ~SCENE_NODE_CLIP_REGION;
	wlr_addon_finish(&clip->addon);
	pixman_region32_fini(&clip->region);
	free(clip);
}

static const struct wlr_addon_interface node_clip_interface = {
	.name = "scene_node_clip",
	.destroy = node_clip_destroy,
};

static struct scene_tree_clip *tree_clip_get(struct wlr_scene_node *node) {
	if (!(node->clip_kinds & SCENE_NODE_CLIP_BOX)) {
		return NULL;
	}
	// The lookup matches owner and interface together, so the NULL owner here has to agree with
	// the one given to wlr_addon_init.
	struct wlr_addon *addon = wlr_addon_find(&node->addons, NULL, &tree_clip_interface);
	if (addon == NULL) {
		return NULL;
	}
	struct scene_tree_clip *clip = wl_container_of(addon, clip, addon);
	return clip;
}

static struct scene_node_clip *node_clip_get(struct wlr_scene_node *node) {
	if (!(node->clip_kinds & SCENE_NODE_CLIP_REGION)) {
		return NULL;
	}
	struct wlr_addon *addon = wlr_addon_find(&node->addons, NULL, &node_clip_interface);
	if (addon == NULL) {
		return NULL;
	}
	struct scene_node_clip *clip = wl_container_of(addon, clip, addon);
	return clip;
}

// NULL becomes a zero box, so NULL and an empty box both remove the clip. Setting an equal box
// returns without an update, and a failed allocation is logged and leaves the tree unclipped.
void wlr_scene_tree_set_clip(struct wlr_scene_tree *tree, const struct wlr_box *clip) {
	struct wlr_box box = clip != NULL ? *clip : (struct wlr_box){0};
	struct scene_tree_clip *current = tree_clip_get(&tree->node);

	if (wlr_box_empty(&box)) {
		if (current != NULL) {
			tree_clip_destroy(&current->addon);
			scene_node_update(&tree->node, NULL);
		}
		return;
	}

	if (current != NULL) {
		if (wlr_box_equal(&current->box, &box)) {
			return;
		}
		current->box = box;
		scene_node_update(&tree->node, NULL);
		return;
	}

	current = calloc(1, sizeof(*current));
	if (current == NULL) {
		wlr_log(WLR_ERROR, "Failed to allocate scene tree clip");
		return;
	}
	current->box = box;
	current->node = &tree->node;
	wlr_addon_init(&current->addon, &tree->node.addons, NULL, &tree_clip_interface);
	// tree_clip_get trusts this bit before it looks at the addons, so it must be set before the
	// update for the new clip to be found.
	tree->node.clip_kinds |= SCENE_NODE_CLIP_BOX;
	scene_node_update(&tree->node, NULL);
}

// Returns false only when memory runs out, and then the previous clip is still in force: the copy
// and the new clip are both obtained before anything existing is changed.
bool wlr_scene_node_set_clip_region(struct wlr_scene_node *node, const pixman_region32_t *region) {
	struct scene_node_clip *current = node_clip_get(node);
	if (region == NULL) {
		if (current != NULL) {
			node_clip_destroy(&current->addon);
			scene_node_update(node, NULL);
		}
		return true;
	}

	if (current != NULL && pixman_region32_equal(&current->region, region)) {
		return true;
	}

	pixman_region32_t copy;
	pixman_region32_init(&copy);
	if (!pixman_region32_copy(&copy, region)) {
		pixman_region32_fini(&copy);
		return false;
	}

	if (current == NULL) {
		current = calloc(1, sizeof(*current));
		if (current == NULL) {
			pixman_region32_fini(&copy);
			return false;
		}
		// Starts as a valid empty region so that the pixman_region32_fini below works alike for a
		// new clip and an old one.
		pixman_region32_init(&current->region);
		current->node = node;
		wlr_addon_init(&current->addon, &node->addons, NULL, &node_clip_interface);
		node->clip_kinds |= SCENE_NODE_CLIP_REGION;
	}

	pixman_region32_fini(&current->region);
	// The struct assignment hands the copy's storage to the clip, so copy must not be finished
	// after this point.
	current->region = copy;
	scene_node_update(node, NULL);
	return true;
}

// The result points into the clip itself: a later set call changes what it holds or frees it.
const pixman_region32_t *wlr_scene_node_get_clip_region(struct wlr_scene_node *node) {
	struct scene_node_clip *clip = node_clip_get(node);
	return clip != NULL ? &clip->region : NULL;
}

// Out must come in initialised and empty, since a lone box is added to it by union. It is left
// untouched when the node has no clip.
bool scene_node_local_clip(struct wlr_scene_node *node, int lx, int ly, pixman_region32_t *out) {
	struct scene_node_clip *region_clip = node_clip_get(node);
	struct scene_tree_clip *box_clip = tree_clip_get(node);
	if (region_clip == NULL && box_clip == NULL) {
		return false;
	}
	if (region_clip != NULL) {
		pixman_region32_copy(out, &region_clip->region);
		if (box_clip != NULL) {
			const struct wlr_box *b = &box_clip->box;
			pixman_region32_intersect_rect(out, out, b->x, b->y, b->width, b->height);
		}
	} else {
		const struct wlr_box *b = &box_clip->box;
		pixman_region32_union_rect(out, out, b->x, b->y, b->width, b->height);
	}
	// Clips are stored relative to the node. A region of 100x100 at 0,0 cut by a box of 100x20 at
	// 50,0 leaves 50x20 at 50,0; with lx 10 and ly 5 it ends up at 60,5.
	pixman_region32_translate(out, lx, ly);
	return true;
}

bool scene_node_ancestor_clip(struct wlr_scene_node *node, int lx, int ly, pixman_region32_t *out) {
	bool any = false;
	pixman_region32_t local;
	pixman_region32_init(&local);
	while (node->parent != NULL) {
		// Undoes the node's own offset before stepping up: a node at 130,70 with x 30 and y 20 has
		// its parent at 100,50. The starting node's own clip is left out, as the visit adds it.
		lx -= node->x;
		ly -= node->y;
		node = &node->parent->node;
		pixman_region32_clear(&local);
		if (!scene_node_local_clip(node, lx, ly, &local)) {
			continue;
		}
		// The first clip found is copied, because intersecting with the still empty out would give
		// nothing.
		if (!any) {
			pixman_region32_copy(out, &local);
			any = true;
		} else {
			pixman_region32_intersect(out, out, &local);
		}
	}
	pixman_region32_fini(&local);
	return any;
}

struct nodes_in_box {
	const struct wlr_box *box;
	scene_node_box_iterator_func_t iterator;
	void *user_data;
	bool buffers_and_rects_only; // the iterator takes nothing else
};

static bool nodes_in_box_visit(struct wlr_scene_node *node, int lx, int ly,
		const pixman_region32_t *clip, const struct nodes_in_box *walk) {
	if (!node->enabled) {
		return false;
	}
	// A tree whose buffer and rect counts are both zero is skipped whole when the iterator wants
	// nothing else.
	if (walk->buffers_and_rects_only && node->type == WLR_SCENE_NODE_TREE) {
		const struct wlr_scene_tree *tree = wlr_scene_tree_from_node(node);
		if (tree->buffer_count == 0 && tree->rect_count == 0) {
			return false;
		}
	}

	pixman_region32_t local;
	pixman_region32_init(&local);
	if (scene_node_local_clip(node, lx, ly, &local)) {
		if (clip != NULL) {
			pixman_region32_intersect(&local, &local, clip);
		}
		// Only this call's pointer is redirected, so siblings still get the parent's clip. Local
		// must stay alive until the children have been visited.
		clip = &local;
	}

	bool stopped = false;
	if (node->type == WLR_SCENE_NODE_TREE) {
		struct wlr_scene_tree *tree = wlr_scene_tree_from_node(node);
		struct wlr_scene_node *child;
		// Later children lie on top, so going backwards offers the topmost node first and a hit
		// can end the walk there.
		wl_list_for_each_reverse(child, &tree->children, link) {
			if (nodes_in_box_visit(child, lx + child->x, ly + child->y, clip, walk)) {
				stopped = true;
				break;
			}
		}
	} else {
		struct wlr_box node_box = {.x = lx, .y = ly};
		scene_node_get_size(node, &node_box.width, &node_box.height);
		struct wlr_box intersection;
		// Only the node's size is tested against the box. Whether the clip lets the spot through
		// is left to the iterator.
		if (wlr_box_intersection(&intersection, &node_box, walk->box)) {
			stopped = walk->iterator(node, lx, ly, clip, walk->user_data);
		}
	}

	pixman_region32_fini(&local);
	return stopped;
}

static bool walk_nodes_in_box(struct wlr_scene_node *node, const struct wlr_box *box,
		scene_node_box_iterator_func_t iterator, void *user_data, bool buffers_and_rects_only) {
	int x, y;
	wlr_scene_node_coords(node, &x, &y);

	pixman_region32_t ancestors;
	pixman_region32_init(&ancestors);
	bool has_clip = scene_node_ancestor_clip(node, x, y, &ancestors);

	struct nodes_in_box walk = {
		.box = box,
		.iterator = iterator,
		.user_data = user_data,
		.buffers_and_rects_only = buffers_and_rects_only,
	};
	bool stopped = nodes_in_box_visit(node, x, y, has_clip ? &ancestors : NULL, &walk);
	pixman_region32_fini(&ancestors);
	return stopped;
}

bool scene_nodes_in_box(struct wlr_scene_node *node, const struct wlr_box *box,
		scene_node_box_iterator_func_t iterator, void *user_data) {
	return walk_nodes_in_box(node, box, iterator, user_data, false);
}

struct node_at_data {
	double lx, ly;
	double rx, ry;
	struct wlr_scene_node *excluded;
	struct wlr_scene_node *node;
};

static bool scene_node_at_iterator(struct wlr_scene_node *node, int lx, int ly,
		const pixman_region32_t *clip, void *data) {
	struct node_at_data *at = data;

	if (at->excluded != NULL && scene_node_is_ancestor(at->excluded, node)) {
		return false;
	}
	if (clip != NULL &&
			!pixman_region32_contains_point(clip, (int)floor(at->lx),
					(int)floor(at->ly), NULL)) {
		return false;
	}

	double rx = at->lx - lx;
	double ry = at->ly - ly;

	switch (node->type) {
	case WLR_SCENE_NODE_BUFFER: {
		struct wlr_scene_buffer *scene_buffer = wlr_scene_buffer_from_node(node);
		// The callback gets pointers to rx and ry, so any change it makes to them is what the
		// caller receives as nx and ny.
		if (scene_buffer->point_accepts_input != NULL &&
				!scene_buffer->point_accepts_input(scene_buffer, &rx, &ry)) {
			return false;
		}
		break;
	}
	case WLR_SCENE_NODE_RECT: {
		struct wlr_scene_rect *rect = wlr_scene_rect_from_node(node);
		if (!rect->accepts_input) {
			return false;
		}
		const struct wlr_box *hole = &rect->clipped_region.area;
		// A point inside the hole misses the rect, and the walk goes on to whatever lies beneath.
		if (!wlr_box_empty(hole) && wlr_box_contains_point(hole, rx, ry)) {
			return false;
		}
		break;
	}
	case WLR_SCENE_NODE_BORDER:
	case WLR_SCENE_NODE_SHADOW:
	case WLR_SCENE_NODE_OPTIMIZED_BLUR:
	case WLR_SCENE_NODE_BLUR:
		return false;
	case WLR_SCENE_NODE_TREE:
		break;
	}

	at->rx = rx;
	at->ry = ry;
	at->node = node;
	return true;
}

struct wlr_scene_node *wlr_scene_node_at_excluding(struct wlr_scene_node *node, double lx,
		double ly, double *nx, double *ny, struct wlr_scene_node *excluded) {
	struct wlr_box box = {
		.x = (int)floor(lx),
		.y = (int)floor(ly),
		.width = 1,
		.height = 1,
	};
	struct node_at_data data = {
		.lx = lx,
		.ly = ly,
		.excluded = excluded,
	};
	// Only buffers and rects can be hit.
	if (walk_nodes_in_box(node, &box, scene_node_at_iterator, &data, true)) {
		if (nx != NULL) {
			*nx = data.rx;
		}
		if (ny != NULL) {
			*ny = data.ry;
		}
		return data.node;
	}
	return NULL;
}

struct wlr_scene_node *wlr_scene_node_at(struct wlr_scene_node *node, double lx, double ly,
		double *nx, double *ny) {
	return wlr_scene_node_at_excluding(node, lx, ly, nx, ny, NULL);
}

bool wlr_scene_node_visible_in_box(struct wlr_scene_node *node, const struct wlr_box *box) {
	if (node == NULL || box == NULL) {
		return false;
	}
	pixman_region32_t visible;
	pixman_region32_init(&visible);
	scene_node_visibility(node, &visible);
	pixman_region32_intersect_rect(&visible, &visible, box->x, box->y, box->width, box->height);
	bool result = pixman_region32_not_empty(&visible);
	pixman_region32_fini(&visible);
	return result;
}

void scene_node_bounds(struct wlr_scene_node *node, int lx, int ly, pixman_region32_t *region) {
	if (!node->enabled) {
		return;
	}
	if (node->type == WLR_SCENE_NODE_TREE) {
		struct wlr_scene_tree *tree = wlr_scene_tree_from_node(node);
		struct wlr_scene_node *child;
		wl_list_for_each(child, &tree->children, link) {
			scene_node_bounds(child, lx + child->x, ly + child->y, region);
		}
		return;
	}
	int width, height;
	scene_node_get_size(node, &width, &height);
	if (width > 0 && height > 0) {
		pixman_region32_union_rect(region, region, lx, ly, width, height);
	}
}

// Out is relative to the node, whose own position is not added: a tree with one 120x120 child at
// -10,-10 gives exactly that box. With nothing enabled or sized, out is zeroed and the result is
// false.
bool wlr_scene_node_effect_bounds(struct wlr_scene_node *node, struct wlr_box *out) {
	pixman_region32_t region;
	pixman_region32_init(&region);
	if (node->enabled) {
		if (node->type == WLR_SCENE_NODE_TREE) {
			struct wlr_scene_tree *tree = wlr_scene_tree_from_node(node);
			struct wlr_scene_node *child;
			wl_list_for_each(child, &tree->children, link) {
				scene_node_bounds(child, child->x, child->y, &region);
			}
		} else {
			int width, height;
			scene_node_get_size(node, &width, &height);
			if (width > 0 && height > 0) {
				pixman_region32_union_rect(&region, &region, 0, 0, width, height);
			}
		}
	}
	bool any = pixman_region32_not_empty(&region);
	if (any) {
		const pixman_box32_t *ext = pixman_region32_extents(&region);
		*out = (struct wlr_box){
			.x = ext->x1,
			.y = ext->y1,
			.width = ext->x2 - ext->x1,
			.height = ext->y2 - ext->y1,
		};
	} else {
		*out = (struct wlr_box){0};
	}
	pixman_region32_fini(&region);
	return any;
}
