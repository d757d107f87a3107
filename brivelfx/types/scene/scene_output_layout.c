/* Scene outputs tied to an output layout, moving with it and going with their layout output. */

#include <stdlib.h>
#include <wlr/types/wlr_output_layout.h>

#include "types/scene/scene.h"

// Keeps scene outputs at the positions of their layout outputs. Each added pair becomes a tie in a
// list, and a layout change walks that list and copies the positions across. A tie ends when
// either of its two outputs is destroyed, and the whole object when the layout or the scene is, so
// the stored pointers don't outlive what they point to. Callers must not use or free the object
// after that.
struct wlr_scene_output_layout {
	struct wlr_output_layout *layout;
	struct wlr_scene *scene;
	struct wl_list outputs; // scene_output_layout_output.link

	struct wl_listener layout_change;
	struct wl_listener layout_destroy;
	struct wl_listener scene_destroy;
};

struct scene_output_layout_output {
	struct wlr_output_layout_output *layout_output;
	struct wlr_scene_output *scene_output;
	struct wl_list link;

	struct wl_listener layout_output_destroy;
	struct wl_listener scene_output_destroy;
};

// Removes only the tie; the layout output and the scene output themselves stay. Both listeners
// have to go before the free, since one of the two signals may still fire later.
static void tied_output_destroy(struct scene_output_layout_output *tied) {
	wl_list_remove(&tied->layout_output_destroy.link);
	wl_list_remove(&tied->scene_output_destroy.link);
	wl_list_remove(&tied->link);
	free(tied);
}

static void scene_output_layout_destroy(struct wlr_scene_output_layout *sol) {
	struct scene_output_layout_output *tied, *tmp;
	// The safe iterator is needed because each step frees the current entry.
	wl_list_for_each_safe(tied, tmp, &sol->outputs, link) {
		tied_output_destroy(tied);
	}
	wl_list_remove(&sol->layout_change.link);
	wl_list_remove(&sol->layout_destroy.link);
	wl_list_remove(&sol->scene_destroy.link);
	free(sol);
}

static void handle_layout_change(struct wl_listener *listener, void *data) {
	struct wlr_scene_output_layout *sol = wl_container_of(listener, sol, layout_change);
	struct scene_output_layout_output *tied;
	wl_list_for_each(tied, &sol->outputs, link) {
		wlr_scene_output_set_position(tied->scene_output, tied->layout_output->x,
				tied->layout_output->y);
	}
}

static void handle_layout_destroy(struct wl_listener *listener, void *data) {
	struct wlr_scene_output_layout *sol = wl_container_of(listener, sol, layout_destroy);
	scene_output_layout_destroy(sol);
}

static void handle_scene_destroy(struct wl_listener *listener, void *data) {
	struct wlr_scene_output_layout *sol = wl_container_of(listener, sol, scene_destroy);
	scene_output_layout_destroy(sol);
}

// Starts with no ties, even if the layout already has outputs; each pair has to be added through
// wlr_scene_output_layout_add_output.
struct wlr_scene_output_layout *wlr_scene_attach_output_layout(struct wlr_scene *scene,
		struct wlr_output_layout *output_layout) {
	struct wlr_scene_output_layout *sol = calloc(1, sizeof(*sol));
	if (sol == NULL) {
		return NULL;
	}
	sol->layout = output_layout;
	sol->scene = scene;
	wl_list_init(&sol->outputs);
	sol->layout_change.notify = handle_layout_change;
	wl_signal_add(&output_layout->events.change, &sol->layout_change);
	sol->layout_destroy.notify = handle_layout_destroy;
	wl_signal_add(&output_layout->events.destroy, &sol->layout_destroy);
	sol->scene_destroy.notify = handle_scene_destroy;
	// The scene has no destroy signal of its own here, so its root node's signal is used.
	wl_signal_add(&scene->tree.node.events.destroy, &sol->scene_destroy);
	return sol;
}

static void handle_layout_output_destroy(struct wl_listener *listener, void *data) {
	struct scene_output_layout_output *tied =
			wl_container_of(listener, tied, layout_output_destroy);
	tied_output_destroy(tied);
}

static void handle_scene_output_destroy(struct wl_listener *listener, void *data) {
	struct scene_output_layout_output *tied =
			wl_container_of(listener, tied, scene_output_destroy);
	tied_output_destroy(tied);
}

void wlr_scene_output_layout_add_output(struct wlr_scene_output_layout *sol,
		struct wlr_output_layout_output *lo, struct wlr_scene_output *so) {
	struct scene_output_layout_output *tied;
	// A scene output is tied at most once. Adding it again, even with another layout output, keeps
	// the first tie and its position.
	wl_list_for_each(tied, &sol->outputs, link) {
		if (tied->scene_output == so) {
			return;
		}
	}
	tied = calloc(1, sizeof(*tied));
	// On failed allocation the scene output is left untied and unmoved, without any report to the
	// caller.
	if (tied == NULL) {
		return;
	}
	tied->layout_output = lo;
	tied->scene_output = so;
	tied->layout_output_destroy.notify = handle_layout_output_destroy;
	wl_signal_add(&lo->events.destroy, &tied->layout_output_destroy);
	tied->scene_output_destroy.notify = handle_scene_output_destroy;
	wl_signal_add(&so->events.destroy, &tied->scene_output_destroy);
	wl_list_insert(&sol->outputs, &tied->link);
	// Applied at once, as the position would otherwise wait for the next layout change.
	wlr_scene_output_set_position(so, lo->x, lo->y);
}
