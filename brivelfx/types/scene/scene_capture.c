#include "types/scene/scene.h"

void scene_capture_move_node(struct wlr_scene_node *node, struct wlr_scene *from,
		struct wlr_scene *to) {
	(void)node;
	if (from->capture_policy_failed) {
		to->capture_policy_failed = true;
	}
}
