/* The damage each buffer of an output's swapchain has missed since it was last drawn. */

#include <stdlib.h>
#include <wlr/types/wlr_buffer.h>

#include "types/scene/scene_damage_history.h"

/* More buffers than a swapchain holds, so that capture swapchains drawn in
 * between do not push the output's own buffers out. */
#define MAX_ENTRIES 8
/* Past this many rectangles a buffer's missed damage becomes its bounding box,
 * which keeps the work per frame bounded for clients that damage in crumbs. */
#define MAX_RECTS 256

struct scene_damage_entry {
	struct wlr_buffer *buffer;
	pixman_region32_t missed;
	struct wl_listener buffer_destroy;
	struct wl_list link; // scene_damage_history.entries, the last drawn first
};

static void entry_destroy(struct scene_damage_entry *entry) {
	wl_list_remove(&entry->buffer_destroy.link);
	wl_list_remove(&entry->link);
	pixman_region32_fini(&entry->missed);
	free(entry);
}

static void handle_buffer_destroy(struct wl_listener *listener, void *data) {
	struct scene_damage_entry *entry = wl_container_of(listener, entry, buffer_destroy);
	entry_destroy(entry);
}

void scene_damage_history_init(struct scene_damage_history *history) {
	wl_list_init(&history->entries);
}

void scene_damage_history_finish(struct scene_damage_history *history) {
	struct scene_damage_entry *entry, *tmp;
	wl_list_for_each_safe(entry, tmp, &history->entries, link) {
		entry_destroy(entry);
	}
}

static struct scene_damage_entry *find_entry(struct scene_damage_history *history,
		struct wlr_buffer *buffer) {
	struct scene_damage_entry *entry;
	wl_list_for_each(entry, &history->entries, link) {
		if (entry->buffer == buffer) {
			return entry;
		}
	}
	return NULL;
}

static void add_missed(struct scene_damage_entry *entry, const pixman_region32_t *damage) {
	pixman_region32_union(&entry->missed, &entry->missed, damage);
	if (pixman_region32_n_rects(&entry->missed) > MAX_RECTS) {
		pixman_box32_t extents = *pixman_region32_extents(&entry->missed);
		pixman_region32_fini(&entry->missed);
		pixman_region32_init_rects(&entry->missed, &extents, 1);
	}
}

bool scene_damage_history_rotate(struct scene_damage_history *history, struct wlr_buffer *buffer,
		const pixman_region32_t *current, pixman_region32_t *out) {
	struct scene_damage_entry *drawn = find_entry(history, buffer);
	bool known = drawn != NULL;
	if (known) {
		pixman_region32_union(out, &drawn->missed, current);
	}

	struct scene_damage_entry *entry, *tmp;
	wl_list_for_each(entry, &history->entries, link) {
		if (entry != drawn) {
			add_missed(entry, current);
		}
	}

	if (drawn == NULL) {
		drawn = calloc(1, sizeof(*drawn));
		if (drawn == NULL) {
			// Unknown next time as well: the ring's answer stands then.
			return false;
		}
		drawn->buffer = buffer;
		pixman_region32_init(&drawn->missed);
		drawn->buffer_destroy.notify = handle_buffer_destroy;
		wl_signal_add(&buffer->events.destroy, &drawn->buffer_destroy);
	} else {
		pixman_region32_clear(&drawn->missed);
		wl_list_remove(&drawn->link);
	}
	wl_list_insert(&history->entries, &drawn->link);

	int count = 0;
	wl_list_for_each_safe(entry, tmp, &history->entries, link) {
		if (++count > MAX_ENTRIES) {
			entry_destroy(entry);
		}
	}
	return known;
}
