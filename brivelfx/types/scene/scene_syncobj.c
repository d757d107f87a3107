/* The acquire and release points of a surface's explicit-synchronisation state. */

#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_linux_drm_syncobj_v1.h>

#include "scene/wlr_scene.h"

/* Finds the timeline and point of a surface's explicit-sync state, either as it stands now or as
   held in a given surface state. The two lookups by state share a helper that finds the synced
   slot carrying the object and reads that slot in the requested state. When there is no sync
   object or no timeline, the result is NULL and *point is left unwritten, so test the result
   before reading the point. No reference is taken on the returned timeline. */
struct wlr_drm_syncobj_timeline *brivelfx_linux_drm_syncobj_release_point(
		struct wlr_surface *surface, uint64_t *point) {
	struct wlr_linux_drm_syncobj_surface_v1_state *state =
			wlr_linux_drm_syncobj_v1_get_surface_state(surface);
	if (state == NULL || state->release_timeline == NULL) {
		return NULL;
	}
	*point = state->release_point;
	return state->release_timeline;
}

/* The explicit-sync object of the surface in a given (cached or pending) state. */
static struct wlr_linux_drm_syncobj_surface_v1_state *syncobj_in_state(struct wlr_surface *surface,
		const struct wlr_surface_state *state) {
	struct wlr_linux_drm_syncobj_surface_v1_state *current =
			wlr_linux_drm_syncobj_v1_get_surface_state(surface);
	if (current == NULL) {
		return NULL;
	}
	struct wlr_surface_synced *synced;
	wl_list_for_each(synced, &surface->synced, link) {
		/* The slot is found by identity: the entry whose current-state pointer equals the object
		   fetched above is the right one. */
		if (wlr_surface_synced_get_state(synced, &surface->current) != current) {
			continue;
		}
		/* The array holds one pointer per slot, so with 8-byte pointers index 2 needs a size above
		   16. A shorter array has no such slot, and reading it would run past the end. */
		if (synced->index * sizeof(void *) >= state->synced.size) {
			return NULL;
		}
		return wlr_surface_synced_get_state(synced, state);
	}
	return NULL;
}

struct wlr_drm_syncobj_timeline *brivelfx_linux_drm_syncobj_state_release_point(
		struct wlr_surface *surface, const struct wlr_surface_state *state,
		uint64_t *point) {
	struct wlr_linux_drm_syncobj_surface_v1_state *syncobj = syncobj_in_state(surface, state);
	if (syncobj == NULL || syncobj->release_timeline == NULL) {
		return NULL;
	}
	*point = syncobj->release_point;
	return syncobj->release_timeline;
}

struct wlr_drm_syncobj_timeline *brivelfx_linux_drm_syncobj_state_acquire_point(
		struct wlr_surface *surface, const struct wlr_surface_state *state,
		uint64_t *point) {
	struct wlr_linux_drm_syncobj_surface_v1_state *syncobj = syncobj_in_state(surface, state);
	if (syncobj == NULL || syncobj->acquire_timeline == NULL) {
		return NULL;
	}
	*point = syncobj->acquire_point;
	return syncobj->acquire_timeline;
}
