/* The scene subtree that shows a drag-and-drop icon and follows its surface's commits. */

#include <stdlib.h>
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_data_device.h>

#include "types/scene/scene.h"

/* Ties a scene tree to a drag icon through three listeners: surface commits shift the inner
   surface tree, the icon's destruction destroys the outer tree, and the outer tree's destruction
   removes the listeners and frees this struct. Cleanup thus runs through the tree's destroy
   signal, whichever side goes first. */
struct scene_drag_icon {
	struct wlr_scene_tree *tree;
	struct wlr_scene_tree *surface_tree;
	struct wlr_drag_icon *drag_icon;

	struct wl_listener tree_destroy;
	struct wl_listener drag_icon_surface_commit;
	struct wl_listener drag_icon_destroy;
};

/* Refusing each point lets a hit test pass through the icon to what lies under the pointer. */
static bool drag_icon_refuses_input(struct wlr_scene_buffer *buffer, double *sx, double *sy) {
	return false;
}

static void drag_icon_handle_tree_destroy(struct wl_listener *listener, void *data) {
	struct scene_drag_icon *icon = wl_container_of(listener, icon, tree_destroy);
	wl_list_remove(&icon->tree_destroy.link);
	wl_list_remove(&icon->drag_icon_surface_commit.link);
	wl_list_remove(&icon->drag_icon_destroy.link);
	free(icon);
}

static void drag_icon_handle_surface_commit(struct wl_listener *listener, void *data) {
	struct scene_drag_icon *icon = wl_container_of(listener, icon, drag_icon_surface_commit);
	struct wlr_surface *surface = icon->drag_icon->surface;
	struct wlr_scene_node *node = &icon->surface_tree->node;
	/* dx and dy are offsets relative to the last position, so they add up over commits. They move
	   the inner tree, leaving the outer tree's position to the caller. */
	wlr_scene_node_set_position(node, node->x + surface->current.dx,
			node->y + surface->current.dy);
}

static void drag_icon_handle_destroy(struct wl_listener *listener, void *data) {
	struct scene_drag_icon *icon = wl_container_of(listener, icon, drag_icon_destroy);
	wlr_scene_node_destroy(&icon->tree->node);
}

struct wlr_scene_tree *wlr_scene_drag_icon_create(struct wlr_scene_tree *parent,
		struct wlr_drag_icon *drag_icon) {
	struct scene_drag_icon *icon = calloc(1, sizeof(*icon));
	if (icon == NULL) {
		return NULL;
	}
	icon->drag_icon = drag_icon;
	icon->tree = wlr_scene_tree_create(parent);
	if (icon->tree == NULL) {
		free(icon);
		return NULL;
	}
	icon->surface_tree = wlr_scene_subsurface_tree_create(icon->tree, drag_icon->surface);
	if (icon->surface_tree == NULL) {
		wlr_scene_node_destroy(&icon->tree->node);
		/* The destroy listener is not connected yet, so destroying the tree does not free icon and
		   it has to be done here. */
		free(icon);
		return NULL;
	}
	wlr_scene_subsurface_tree_set_point_accepts_input(&icon->surface_tree->node,
			drag_icon_refuses_input);

	icon->tree_destroy.notify = drag_icon_handle_tree_destroy;
	wl_signal_add(&icon->tree->node.events.destroy, &icon->tree_destroy);
	icon->drag_icon_surface_commit.notify = drag_icon_handle_surface_commit;
	wl_signal_add(&drag_icon->surface->events.commit, &icon->drag_icon_surface_commit);
	icon->drag_icon_destroy.notify = drag_icon_handle_destroy;
	wl_signal_add(&drag_icon->events.destroy, &icon->drag_icon_destroy);
	return icon->tree;
}
