/* A check that the scene helpers in use come from this library and not from libwlroots. */

#include <dlfcn.h>
#include <stdio.h>

#include "scene/wlr_scene.h"
#include <wlr/types/wlr_ext_image_capture_source_v1.h>

struct helper_row {
	const char *name;
	const void *function;
};

/*
 * Scene helpers that wlroots' own code calls or that allocate scene records:
 * if any of them came from libwlroots, its records would be too small for
 * this library's fields.
 */
static const struct helper_row helpers[] = {
	{"wlr_scene_buffer_create", (const void *)wlr_scene_buffer_create},
	{"wlr_scene_node_set_clip_region", (const void *)wlr_scene_node_set_clip_region},
	{"wlr_scene_node_get_clip_region", (const void *)wlr_scene_node_get_clip_region},
	{"wlr_ext_image_capture_source_v1_create_with_scene_node",
		(const void *)wlr_ext_image_capture_source_v1_create_with_scene_node},
	{"wlr_scene_surface_create", (const void *)wlr_scene_surface_create},
	{"wlr_scene_subsurface_tree_create", (const void *)wlr_scene_subsurface_tree_create},
	{"wlr_scene_xdg_surface_create", (const void *)wlr_scene_xdg_surface_create},
	{"wlr_scene_layer_surface_v1_create", (const void *)wlr_scene_layer_surface_v1_create},
	{"wlr_scene_drag_icon_create", (const void *)wlr_scene_drag_icon_create},
	{"wlr_scene_attach_output_layout", (const void *)wlr_scene_attach_output_layout},
	{"wlr_scene_output_layout_add_output", (const void *)wlr_scene_output_layout_add_output},
};

static const void *module_of(const void *address, const char **name) {
	Dl_info info = {0};
	if (dladdr(address, &info) == 0 || info.dli_fbase == NULL) {
		*name = "<unknown>";
		return NULL;
	}
	*name = info.dli_fname != NULL && info.dli_fname[0] != '\0' ? info.dli_fname :
								      "<anonymous>";
	return info.dli_fbase;
}

const char *brivelfx_scene_check_helpers(void) {
	static char message[512];
	const char *own_name;
	const void *own_base = module_of((const void *)brivelfx_scene_check_helpers, &own_name);

	for (size_t i = 0; i < sizeof(helpers) / sizeof(helpers[0]); i++) {
		// The definition the dynamic linker hands to everyone, wlroots included.
		const void *function = dlsym(RTLD_DEFAULT, helpers[i].name);
		if (function == NULL) {
			function = helpers[i].function;
		}
		const char *name;
		const void *base = module_of(function, &name);
		bool failed = base != NULL ? base != own_base : own_base != NULL;
		if (failed) {
			snprintf(message, sizeof(message),
					"%s resolves to %s instead of brivelfx (%s). "
					"Scene nodes would be allocated at wlroots' size and brivelfx would read its "
					"own fields past the end of them. brivelfx must define every scene helper; "
					"see brivelfx/README.md.",
					helpers[i].name, name, own_name);
			return message;
		}
	}
	if (own_base == NULL) {
		return "could not resolve the module backing brivelfx's scene helpers, so they went "
		       "unverified.";
	}
	return NULL;
}
