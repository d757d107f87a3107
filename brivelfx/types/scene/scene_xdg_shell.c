/* An xdg surface's subtree in the scene, placed by its window geometry. */

#include <stdint.h>
#include <stdlib.h>
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_xdg_shell.h>

#include "types/scene/scene.h"

/* Shows an xdg surface in the scene as two nested trees: the outer one goes to the caller, the
   inner one holds the surface with its subsurfaces. The inner tree is shifted so that the corner
   of the window geometry lands on the origin of the outer one, at creation and again on commits of
   the surface. The record lives as long as the outer tree: destroying that node, directly or
   because the xdg surface went away, unhooks the listeners and frees the record. */
struct scene_xdg_surface {
	struct wlr_scene_tree *tree;
	struct wlr_xdg_surface *xdg_surface;
	struct wlr_scene_tree *surface_tree;

	struct wl_listener tree_destroy;
	struct wl_listener xdg_surface_destroy;
	struct wl_listener xdg_surface_commit;
};

static void scene_xdg_surface_handle_tree_destroy(struct wl_listener *listener, void *data) {
	struct scene_xdg_surface *record = wl_container_of(listener, record, tree_destroy);
	wl_list_remove(&record->tree_destroy.link);
	wl_list_remove(&record->xdg_surface_destroy.link);
	wl_list_remove(&record->xdg_surface_commit.link);
	free(record);
}

static void scene_xdg_surface_handle_xdg_surface_destroy(struct wl_listener *listener, void *data) {
	struct scene_xdg_surface *record = wl_container_of(listener, record, xdg_surface_destroy);
	/* The tree_destroy listener frees the record during this call, so nothing may use it
	   afterwards. */
	wlr_scene_node_destroy(&record->tree->node);
}

/* The window geometry's origin, kept within the extents of the surface tree.
 * wlroots clips the client's geometry to them, but in int arithmetic that
 * wraps for values near the limits (a hostile client's), which leaves offsets
 * of two billion pixels that overflow every position computed from them. */
static void contained_geometry_origin(struct wlr_xdg_surface *xdg_surface, int *x, int *y) {
	struct wlr_box extents = {0};
	wlr_surface_get_extents(xdg_surface->surface, &extents);
	const struct wlr_box *geometry = &xdg_surface->geometry;
	int64_t x1 = geometry->x > extents.x ? geometry->x : extents.x;
	int64_t y1 = geometry->y > extents.y ? geometry->y : extents.y;
	/* 64-bit sums: x 2000000000 with width 2000000000 ends at 4000000000, which an int can't hold. */
	int64_t gx2 = (int64_t)geometry->x + geometry->width,
		ex2 = (int64_t)extents.x + extents.width;
	int64_t gy2 = (int64_t)geometry->y + geometry->height,
		ey2 = (int64_t)extents.y + extents.height;
	int64_t x2 = gx2 < ex2 ? gx2 : ex2;
	int64_t y2 = gy2 < ey2 ? gy2 : ey2;
	/* Geometry that is empty or lies outside the surface has no overlap and falls back to the
	   corner of the extents. With extents 0,0 240x240 and geometry 20,20 200x200 the overlap runs
	   from 20 to 220, so the origin is 20,20. */
	if (x2 <= x1 || y2 <= y1) {
		*x = extents.x;
		*y = extents.y;
		return;
	}
	*x = (int)x1;
	*y = (int)y1;
}

static void scene_xdg_surface_update_position(struct scene_xdg_surface *record) {
	struct wlr_xdg_surface *xdg_surface = record->xdg_surface;
	int x, y;
	contained_geometry_origin(xdg_surface, &x, &y);
	/* An origin of 20,20 puts the inner tree at -20,-20. */
	wlr_scene_node_set_position(&record->surface_tree->node, -x, -y);
	/* Popups also move their outer tree; for other roles that node keeps the position its owner
	   gave it. */
	if (xdg_surface->role == WLR_XDG_SURFACE_ROLE_POPUP && xdg_surface->popup != NULL) {
		struct wlr_xdg_popup *popup = xdg_surface->popup;
		wlr_scene_node_set_position(&record->tree->node, popup->current.geometry.x,
				popup->current.geometry.y);
	}
}

static void scene_xdg_surface_handle_xdg_surface_commit(struct wl_listener *listener, void *data) {
	struct scene_xdg_surface *record = wl_container_of(listener, record, xdg_surface_commit);
	scene_xdg_surface_update_position(record);
}

struct wlr_scene_tree *wlr_scene_xdg_surface_create(struct wlr_scene_tree *parent,
		struct wlr_xdg_surface *xdg_surface) {
	struct scene_xdg_surface *record = calloc(1, sizeof(*record));
	if (record == NULL) {
		return NULL;
	}
	record->xdg_surface = xdg_surface;
	record->tree = wlr_scene_tree_create(parent);
	if (record->tree == NULL) {
		free(record);
		return NULL;
	}
	record->surface_tree = wlr_scene_subsurface_tree_create(record->tree, xdg_surface->surface);
	if (record->surface_tree == NULL) {
		/* tree_destroy isn't connected yet, so destroying the node doesn't free the record. */
		wlr_scene_node_destroy(&record->tree->node);
		free(record);
		return NULL;
	}

	record->tree_destroy.notify = scene_xdg_surface_handle_tree_destroy;
	wl_signal_add(&record->tree->node.events.destroy, &record->tree_destroy);
	record->xdg_surface_destroy.notify = scene_xdg_surface_handle_xdg_surface_destroy;
	wl_signal_add(&xdg_surface->events.destroy, &record->xdg_surface_destroy);
	record->xdg_surface_commit.notify = scene_xdg_surface_handle_xdg_surface_commit;
	wl_signal_add(&xdg_surface->surface->events.commit, &record->xdg_surface_commit);

	scene_xdg_surface_update_position(record);
	return record->tree;
}
