#include <stdlib.h>

#include "types/scene/scene.h"
#include "types/scene/scene_frame.h"

void scene_output_free_highlights(struct wlr_scene_output *scene_output) {
	struct highlight_region *entry, *tmp;
	wl_list_for_each_safe(entry, tmp, &scene_output->damage_highlight_regions, link) {
		wl_list_remove(&entry->link);
		pixman_region32_fini(&entry->region);
		free(entry);
	}
}
