/* A colour-management client driven by a script of words, one request (or
 * a short sequence) each, with a roundtrip after every word. It prints what
 * the compositor announces and answers, one line per event, and ends with
 * status 3 and "error INTERFACE CODE" when the compositor raises a protocol
 * error.
 *   color_client VERSION WORD...
 * Words: new (a parametric creator), tf:N, tfpower, named:N,
 * raw:rx,ry,gx,gy,bx,by,wx,wy, lum:MIN,MAX,REF, mprim:(eight values),
 * mlum:MIN,MAX, cll:N, fall:N, create, scrgb, bt2100, icc,
 * info (of the last description), output (the first output's description),
 * window[:RRGGBB] (a mapped 200x150 toplevel "color-client"), toplevel (the
 * same window configured but given no buffer: it has not mapped), surface (its
 * colour-management surface), set[:INTENT], unset, again (a second surface
 * object for the window), feedback, preferred, commit, follow (from now on
 * the window commits each configure it acknowledges, taking up the states
 * it is given), wait (runs until killed). */

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <wayland-client.h>

#include "client_globals.h"
#include "color-management-v1-client-protocol.h"
#include "shm_fill.h"
#include "xdg-shell-client-protocol.h"

static struct wl_display *display;
static struct client_globals g;
static struct wp_color_manager_v1 *manager;
static struct wl_output *output;
static uint32_t version;
static struct wp_image_description_creator_params_v1 *creator;
static struct wp_image_description_v1 *description;
static struct wl_surface *surface;
static struct wp_color_management_surface_v1 *cm_surface;
static struct wp_color_management_surface_feedback_v1 *feedback;
static int configured;
static int follow;

static void say(const char *format, ...) __attribute__((format(printf, 1, 2)));
#include <stdarg.h>
static void say(const char *format, ...) {
	va_list args;
	va_start(args, format);
	vprintf(format, args);
	va_end(args);
	putchar('\n');
	fflush(stdout);
}

/* Manager ------------------------------------------------------------------ */

static void supported_intent(void *data, struct wp_color_manager_v1 *m, uint32_t intent) {
	(void)data, (void)m;
	say("intent %u", intent);
}

static void supported_feature(void *data, struct wp_color_manager_v1 *m, uint32_t feature) {
	(void)data, (void)m;
	say("feature %u", feature);
}

static void supported_tf(void *data, struct wp_color_manager_v1 *m, uint32_t tf) {
	(void)data, (void)m;
	say("tf %u", tf);
}

static void supported_primaries(void *data, struct wp_color_manager_v1 *m, uint32_t primaries) {
	(void)data, (void)m;
	say("primaries %u", primaries);
}

static void manager_done(void *data, struct wp_color_manager_v1 *m) {
	(void)data, (void)m;
	say("done");
}

static const struct wp_color_manager_v1_listener manager_listener = {
	supported_intent, supported_feature, supported_tf, supported_primaries, manager_done,
};

static void global_added(void *data, struct wl_registry *registry, uint32_t name, const char *interface,
                         uint32_t offered) {
	(void)data, (void)offered;
	if (strcmp(interface, wp_color_manager_v1_interface.name) == 0) {
		manager = wl_registry_bind(registry, name, &wp_color_manager_v1_interface, version);
		wp_color_manager_v1_add_listener(manager, &manager_listener, NULL);
	} else if (strcmp(interface, wl_output_interface.name) == 0 && !output) {
		output = wl_registry_bind(registry, name, &wl_output_interface, 1);
	}
}

static void global_removed(void *data, struct wl_registry *registry, uint32_t name) {
	(void)data, (void)registry, (void)name;
}

static const struct wl_registry_listener registry_listener = {global_added, global_removed};

/* Image descriptions ------------------------------------------------------- */

static void description_failed(void *data, struct wp_image_description_v1 *d, uint32_t cause, const char *msg) {
	(void)data, (void)d;
	say("failed %u %s", cause, msg);
}

static void description_ready(void *data, struct wp_image_description_v1 *d, uint32_t identity) {
	(void)data, (void)d;
	say("ready %u", identity);
}

static void description_ready2(void *data, struct wp_image_description_v1 *d, uint32_t hi, uint32_t lo) {
	(void)data, (void)d;
	say("ready2 %u %u", hi, lo);
}

static const struct wp_image_description_v1_listener description_listener = {
	description_failed,
	description_ready,
	description_ready2,
};

static void take_description(struct wp_image_description_v1 *d) {
	description = d;
	wp_image_description_v1_add_listener(d, &description_listener, NULL);
}

static void info_done(void *data, struct wp_image_description_info_v1 *info) {
	(void)data;
	say("info done");
	wp_image_description_info_v1_destroy(info);
}

static void info_icc(void *data, struct wp_image_description_info_v1 *info, int32_t fd, uint32_t size) {
	(void)data, (void)info, (void)fd;
	say("info icc %u", size);
}

static void info_primaries(void *data, struct wp_image_description_info_v1 *info, int32_t rx, int32_t ry, int32_t gx,
                           int32_t gy, int32_t bx, int32_t by, int32_t wx, int32_t wy) {
	(void)data, (void)info;
	say("info primaries %d %d %d %d %d %d %d %d", rx, ry, gx, gy, bx, by, wx, wy);
}

static void info_primaries_named(void *data, struct wp_image_description_info_v1 *info, uint32_t primaries) {
	(void)data, (void)info;
	say("info primaries_named %u", primaries);
}

static void info_tf_power(void *data, struct wp_image_description_info_v1 *info, uint32_t eexp) {
	(void)data, (void)info;
	say("info tf_power %u", eexp);
}

static void info_tf_named(void *data, struct wp_image_description_info_v1 *info, uint32_t tf) {
	(void)data, (void)info;
	say("info tf_named %u", tf);
}

static void info_luminances(void *data, struct wp_image_description_info_v1 *info, uint32_t min, uint32_t max,
                            uint32_t reference) {
	(void)data, (void)info;
	say("info luminances %u %u %u", min, max, reference);
}

static void info_target_primaries(void *data, struct wp_image_description_info_v1 *info, int32_t rx, int32_t ry,
                                  int32_t gx, int32_t gy, int32_t bx, int32_t by, int32_t wx, int32_t wy) {
	(void)data, (void)info;
	say("info target_primaries %d %d %d %d %d %d %d %d", rx, ry, gx, gy, bx, by, wx, wy);
}

static void info_target_luminance(void *data, struct wp_image_description_info_v1 *info, uint32_t min, uint32_t max) {
	(void)data, (void)info;
	say("info target_luminance %u %u", min, max);
}

static void info_target_max_cll(void *data, struct wp_image_description_info_v1 *info, uint32_t value) {
	(void)data, (void)info;
	say("info target_max_cll %u", value);
}

static void info_target_max_fall(void *data, struct wp_image_description_info_v1 *info, uint32_t value) {
	(void)data, (void)info;
	say("info target_max_fall %u", value);
}

static const struct wp_image_description_info_v1_listener info_listener = {
	info_done,
	info_icc,
	info_primaries,
	info_primaries_named,
	info_tf_power,
	info_tf_named,
	info_luminances,
	info_target_primaries,
	info_target_luminance,
	info_target_max_cll,
	info_target_max_fall,
};

/* Window ------------------------------------------------------------------- */

static void ping(void *data, struct xdg_wm_base *base, uint32_t serial) {
	(void)data;
	xdg_wm_base_pong(base, serial);
}

static const struct xdg_wm_base_listener wm_base_listener = {ping};

static void xdg_configure(void *data, struct xdg_surface *xdg, uint32_t serial) {
	(void)data;
	xdg_surface_ack_configure(xdg, serial);
	if (configured && follow) wl_surface_commit(surface);
	configured = 1;
}

static const struct xdg_surface_listener xdg_surface_listener = {xdg_configure};

static void toplevel_configure(void *data, struct xdg_toplevel *t, int32_t w, int32_t h, struct wl_array *s) {
	(void)data, (void)t, (void)w, (void)h, (void)s;
}

static void toplevel_close(void *data, struct xdg_toplevel *t) {
	(void)data, (void)t;
	exit(0);
}

static void toplevel_bounds(void *data, struct xdg_toplevel *t, int32_t w, int32_t h) {
	(void)data, (void)t, (void)w, (void)h;
}

static void toplevel_caps(void *data, struct xdg_toplevel *t, struct wl_array *caps) {
	(void)data, (void)t, (void)caps;
}

static const struct xdg_toplevel_listener toplevel_listener = {
	toplevel_configure,
	toplevel_close,
	toplevel_bounds,
	toplevel_caps,
};

/* A toplevel that has had its first configure; with a colour it maps. */
static void open_window(uint32_t rgb, int map) {
	xdg_wm_base_add_listener(g.wm_base, &wm_base_listener, NULL);
	surface = wl_compositor_create_surface(g.compositor);
	struct xdg_surface *xdg = xdg_wm_base_get_xdg_surface(g.wm_base, surface);
	xdg_surface_add_listener(xdg, &xdg_surface_listener, NULL);
	struct xdg_toplevel *toplevel = xdg_surface_get_toplevel(xdg);
	xdg_toplevel_add_listener(toplevel, &toplevel_listener, NULL);
	xdg_toplevel_set_app_id(toplevel, "color-client");
	xdg_toplevel_set_title(toplevel, "colour");
	wl_surface_commit(surface);
	while (!configured && wl_display_dispatch(display) >= 0) {
	}
	if (!map) return;
	wl_surface_attach(surface, shm_fill_buffer(g.shm, 200, 150, rgb), 0, 0);
	wl_surface_damage(surface, 0, 0, 200, 150);
	wl_surface_commit(surface);
}

/* Feedback ----------------------------------------------------------------- */

static void preferred_changed(void *data, struct wp_color_management_surface_feedback_v1 *f, uint32_t identity) {
	(void)data, (void)f;
	say("preferred_changed %u", identity);
}

static void preferred_changed2(void *data, struct wp_color_management_surface_feedback_v1 *f, uint32_t hi,
                               uint32_t lo) {
	(void)data, (void)f;
	say("preferred_changed2 %u %u", hi, lo);
}

static const struct wp_color_management_surface_feedback_v1_listener feedback_listener = {
	preferred_changed,
	preferred_changed2,
};

/* Words -------------------------------------------------------------------- */

static int values(const char *word, int32_t *out, int count) {
	const char *p = strchr(word, ':');
	for (int i = 0; i < count; ++i) {
		if (!p) return 0;
		out[i] = (int32_t)strtol(p + 1, (char **)&p, 10);
		if (*p != ',' && i + 1 < count) return 0;
	}
	return 1;
}

static int run_word(const char *word) {
	int32_t v[8];
	if (strcmp(word, "new") == 0) {
		creator = wp_color_manager_v1_create_parametric_creator(manager);
	} else if (strncmp(word, "tf:", 3) == 0 && values(word, v, 1)) {
		wp_image_description_creator_params_v1_set_tf_named(creator, (uint32_t)v[0]);
	} else if (strcmp(word, "tfpower") == 0) {
		wp_image_description_creator_params_v1_set_tf_power(creator, 22000);
	} else if (strncmp(word, "named:", 6) == 0 && values(word, v, 1)) {
		wp_image_description_creator_params_v1_set_primaries_named(creator, (uint32_t)v[0]);
	} else if (strncmp(word, "raw:", 4) == 0 && values(word, v, 8)) {
		wp_image_description_creator_params_v1_set_primaries(creator, v[0], v[1], v[2], v[3], v[4], v[5], v[6],
		                                                     v[7]);
	} else if (strncmp(word, "lum:", 4) == 0 && values(word, v, 3)) {
		wp_image_description_creator_params_v1_set_luminances(creator, (uint32_t)v[0], (uint32_t)v[1],
		                                                      (uint32_t)v[2]);
	} else if (strncmp(word, "mprim:", 6) == 0 && values(word, v, 8)) {
		wp_image_description_creator_params_v1_set_mastering_display_primaries(creator, v[0], v[1], v[2], v[3],
		                                                                       v[4], v[5], v[6], v[7]);
	} else if (strncmp(word, "mlum:", 5) == 0 && values(word, v, 2)) {
		wp_image_description_creator_params_v1_set_mastering_luminance(creator, (uint32_t)v[0], (uint32_t)v[1]);
	} else if (strncmp(word, "cll:", 4) == 0 && values(word, v, 1)) {
		wp_image_description_creator_params_v1_set_max_cll(creator, (uint32_t)v[0]);
	} else if (strncmp(word, "fall:", 5) == 0 && values(word, v, 1)) {
		wp_image_description_creator_params_v1_set_max_fall(creator, (uint32_t)v[0]);
	} else if (strcmp(word, "create") == 0) {
		take_description(wp_image_description_creator_params_v1_create(creator));
		creator = NULL;
	} else if (strcmp(word, "scrgb") == 0) {
		take_description(wp_color_manager_v1_create_windows_scrgb(manager));
	} else if (strcmp(word, "bt2100") == 0) {
		take_description(wp_color_manager_v1_create_windows_bt2100(manager));
	} else if (strcmp(word, "icc") == 0) {
		wp_color_manager_v1_create_icc_creator(manager);
	} else if (strcmp(word, "info") == 0) {
		struct wp_image_description_info_v1 *info = wp_image_description_v1_get_information(description);
		wp_image_description_info_v1_add_listener(info, &info_listener, NULL);
	} else if (strcmp(word, "output") == 0) {
		struct wp_color_management_output_v1 *o = wp_color_manager_v1_get_output(manager, output);
		take_description(wp_color_management_output_v1_get_image_description(o));
	} else if (strncmp(word, "window", 6) == 0) {
		open_window(word[6] == ':' ? (uint32_t)strtoul(word + 7, NULL, 16) : 0x808080, 1);
	} else if (strcmp(word, "toplevel") == 0) {
		open_window(0, 0);
	} else if (strcmp(word, "surface") == 0 || strcmp(word, "again") == 0) {
		cm_surface = wp_color_manager_v1_get_surface(manager, surface);
	} else if (strncmp(word, "set", 3) == 0) {
		wp_color_management_surface_v1_set_image_description(cm_surface, description,
		                                                     word[3] == ':' ? (uint32_t)atoi(word + 4) : 0);
	} else if (strcmp(word, "unset") == 0) {
		wp_color_management_surface_v1_unset_image_description(cm_surface);
	} else if (strcmp(word, "commit") == 0) {
		wl_surface_commit(surface);
	} else if (strcmp(word, "follow") == 0) {
		follow = 1;
	} else if (strcmp(word, "feedback") == 0) {
		feedback = wp_color_manager_v1_get_surface_feedback(manager, surface);
		wp_color_management_surface_feedback_v1_add_listener(feedback, &feedback_listener, NULL);
	} else if (strcmp(word, "preferred") == 0) {
		take_description(wp_color_management_surface_feedback_v1_get_preferred(feedback));
	} else if (strcmp(word, "wait") == 0) {
		say("waiting");
		while (wl_display_dispatch(display) >= 0) {
		}
	} else {
		fprintf(stderr, "unknown word %s\n", word);
		return 2;
	}
	return 0;
}

static int report_error(void) {
	const struct wl_interface *interface = NULL;
	uint32_t code = wl_display_get_protocol_error(display, &interface, NULL);
	say("error %s %u", interface ? interface->name : "?", code);
	return 3;
}

int main(int argc, char **argv) {
	if (argc < 2) return 2;
	version = (uint32_t)atoi(argv[1]);
	display = wl_display_connect(NULL);
	if (!display) return 1;
	if (client_globals_bind(display, &g)) return 1;
	struct wl_registry *registry = wl_display_get_registry(display);
	wl_registry_add_listener(registry, &registry_listener, NULL);
	if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0) return report_error();
	if (!manager) {
		say("no manager");
		return 1;
	}
	for (int i = 2; i < argc; ++i) {
		int status = run_word(argv[i]);
		if (status) return status;
		if (wl_display_roundtrip(display) < 0) return report_error();
	}
	return 0;
}
