#include <stdlib.h>
#include <wlr/types/wlr_xdg_shell.h>

#include "types/scene/scene.h"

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
	wlr_scene_node_destroy(&record->tree->node);
}

static void scene_xdg_surface_update_position(struct scene_xdg_surface *record) {
	struct wlr_xdg_surface *xdg_surface = record->xdg_surface;
	wlr_scene_node_set_position(&record->surface_tree->node,
		-xdg_surface->geometry.x, -xdg_surface->geometry.y);
	if (xdg_surface->role == WLR_XDG_SURFACE_ROLE_POPUP && xdg_surface->popup != NULL) {
		struct wlr_xdg_popup *popup = xdg_surface->popup;
		wlr_scene_node_set_position(&record->tree->node,
			popup->current.geometry.x, popup->current.geometry.y);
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
