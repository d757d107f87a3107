/*
 * The EGL display and its OpenGL ES context: extensions, DMA-BUF formats and modifiers, image
 * import and sync fences.
 */

#include <drm_fourcc.h>
#include <errno.h>
#include <fcntl.h>
#include <gbm.h>
#include <inttypes.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <wlr/util/log.h>
#include <xf86drm.h>

#include "render/egl.h"
#include "render/fx_renderer/shaders.h"
#include "util/env.h"

/* Critical, error and warning messages alike come out as errors. Info and types not listed here
   become info, so an unfamiliar message type is still logged. */
static enum wlr_log_importance egl_log_importance_to_wlr(EGLint type) {
	switch (type) {
	case EGL_DEBUG_MSG_CRITICAL_KHR:
	case EGL_DEBUG_MSG_ERROR_KHR:
	case EGL_DEBUG_MSG_WARN_KHR:
		return WLR_ERROR;
	default:
		return WLR_INFO;
	}
}

/* The strings are literals, so nobody frees them. A code outside the list gives "unknown error";
   egl_log prints the number beside the name, so such a code can still be looked up. */
static const char *egl_error_str(EGLint error) {
	switch (error) {
	case EGL_SUCCESS:
		return "EGL_SUCCESS";
	case EGL_NOT_INITIALIZED:
		return "EGL_NOT_INITIALIZED";
	case EGL_BAD_ACCESS:
		return "EGL_BAD_ACCESS";
	case EGL_BAD_ALLOC:
		return "EGL_BAD_ALLOC";
	case EGL_BAD_ATTRIBUTE:
		return "EGL_BAD_ATTRIBUTE";
	case EGL_BAD_CONTEXT:
		return "EGL_BAD_CONTEXT";
	case EGL_BAD_CONFIG:
		return "EGL_BAD_CONFIG";
	case EGL_BAD_CURRENT_SURFACE:
		return "EGL_BAD_CURRENT_SURFACE";
	case EGL_BAD_DISPLAY:
		return "EGL_BAD_DISPLAY";
	case EGL_BAD_DEVICE_EXT:
		return "EGL_BAD_DEVICE_EXT";
	case EGL_BAD_SURFACE:
		return "EGL_BAD_SURFACE";
	case EGL_BAD_MATCH:
		return "EGL_BAD_MATCH";
	case EGL_BAD_PARAMETER:
		return "EGL_BAD_PARAMETER";
	case EGL_BAD_NATIVE_PIXMAP:
		return "EGL_BAD_NATIVE_PIXMAP";
	case EGL_BAD_NATIVE_WINDOW:
		return "EGL_BAD_NATIVE_WINDOW";
	case EGL_CONTEXT_LOST:
		return "EGL_CONTEXT_LOST";
	}
	return "unknown error";
}

/* Callback that egl_create registers through eglDebugMessageControlKHR. That setting belongs to
   the process and not to one wlr_egl, so the function gets no egl pointer and uses no state. */
static void egl_log(EGLenum error, const char *command, EGLint msg_type, EGLLabelKHR thread,
		EGLLabelKHR obj, const char *msg) {
	wlr_log(egl_log_importance_to_wlr(msg_type),
			"[EGL] command: %s, error: %s (0x%x), message: \"%s\"", command,
			egl_error_str(error), error, msg);
}

/* Entry points of advertised extensions; a missing one is logged and the
 * extension is then treated as absent. */
static bool load_egl_proc(void *proc_ptr, const char *name) {
	/* proc_ptr is the address of a function pointer field of whatever type, written through void
	   **. It is written on failure too, so the field is then NULL and the later NULL checks on it
	   hold. */
	void *proc = (void *)eglGetProcAddress(name);
	if (proc == NULL) {
		wlr_log(WLR_ERROR, "eglGetProcAddress(%s) failed", name);
	}
	*(void **)proc_ptr = proc;
	return proc != NULL;
}

/* Returns the number of formats and an array that the caller frees, or -1 with nothing left to
   free. Listing formats is itself part of the modifiers extension, so without it two common 32-bit
   formats are assumed. */
static int get_egl_dmabuf_formats(struct wlr_egl *egl, EGLint **formats) {
	if (!egl->exts.EXT_image_dma_buf_import_modifiers) {
		static const EGLint fallback_formats[] = {
			DRM_FORMAT_ARGB8888,
			DRM_FORMAT_XRGB8888,
		};
		int num = sizeof(fallback_formats) / sizeof(fallback_formats[0]);
		*formats = calloc(num, sizeof(EGLint));
		if (*formats == NULL) {
			wlr_log(WLR_ERROR, "Allocation failed: %s", strerror(errno));
			return -1;
		}
		memcpy(*formats, fallback_formats, num * sizeof(EGLint));
		return num;
	}

	/* Two calls are needed: the first, with room for 0 entries, just reports the count, and the
	   second fills the array and sets num again. */
	EGLint num;
	if (!egl->procs.eglQueryDmaBufFormatsEXT(egl->display, 0, NULL, &num)) {
		wlr_log(WLR_ERROR, "Failed to query number of dmabuf formats");
		return -1;
	}
	*formats = calloc(num > 0 ? num : 1, sizeof(EGLint));
	/* A count of 0 still allocates one element, since calloc may return NULL for a size of zero
	   and that would look like a failed allocation here. */
	if (*formats == NULL) {
		wlr_log(WLR_ERROR, "Allocation failed: %s", strerror(errno));
		return -1;
	}
	if (!egl->procs.eglQueryDmaBufFormatsEXT(egl->display, num, *formats, &num)) {
		wlr_log(WLR_ERROR, "Failed to query dmabuf format");
		free(*formats);
		return -1;
	}
	return num;
}

/* Returns the number of modifiers, 0 when the format has none or the extension is absent, and -1
   on failure. The two arrays are parallel, one external_only flag per modifier. They start as NULL
   and go back to NULL on failure, so the caller can free them whatever the result. */
static int get_egl_dmabuf_modifiers(struct wlr_egl *egl, EGLint format, uint64_t **modifiers,
		EGLBoolean **external_only) {
	*modifiers = NULL;
	*external_only = NULL;
	if (!egl->exts.EXT_image_dma_buf_import_modifiers) {
		return 0;
	}

	EGLint num;
	if (!egl->procs.eglQueryDmaBufModifiersEXT(egl->display, format, 0, NULL, NULL, &num)) {
		wlr_log(WLR_ERROR, "Failed to query dmabuf number of modifiers");
		return -1;
	}
	if (num == 0) {
		return 0;
	}

	*modifiers = calloc(num, sizeof(uint64_t));
	*external_only = calloc(num, sizeof(EGLBoolean));
	/* One of the two allocations may have succeeded. free accepts NULL, so both are released
	   without asking which. */
	if (*modifiers == NULL || *external_only == NULL) {
		wlr_log(WLR_ERROR, "Allocation failed: %s", strerror(errno));
		free(*modifiers);
		free(*external_only);
		*modifiers = NULL;
		*external_only = NULL;
		return -1;
	}
	if (!egl->procs.eglQueryDmaBufModifiersEXT(egl->display, format, num,
			    (EGLuint64KHR *)*modifiers, *external_only, &num)) {
		wlr_log(WLR_ERROR, "Failed to query dmabuf modifiers");
		free(*modifiers);
		free(*external_only);
		*modifiers = NULL;
		*external_only = NULL;
		return -1;
	}
	return num;
}

static void log_modifier(uint64_t modifier, bool renderable) {
	/* libdrm allocates the name and returns NULL for a modifier it cannot name; free takes either. */
	char *name = drmGetFormatModifierName(modifier);
	wlr_log(WLR_DEBUG, "    %s (0x%016" PRIX64 "): ✓ texture  %s render",
			name ? name : "<unknown>", modifier, renderable ? "✓" : "✗");
	free(name);
}

/* Fills the texture and render format sets. A modifier that EGL marks external_only can be sampled
   but not drawn to, so it goes into the texture set alone. For example, a format with modifier A
   (not external) and B (external only) ends up with A, B and INVALID for textures, and A and
   INVALID for rendering. */
static void init_dmabuf_formats(struct wlr_egl *egl) {
	bool no_modifiers = env_parse_bool("WLR_EGL_NO_MODIFIERS");
	if (no_modifiers) {
		wlr_log(WLR_INFO, "WLR_EGL_NO_MODIFIERS set, disabling modifiers for EGL");
	}

	if (!egl->exts.EXT_image_dma_buf_import) {
		wlr_log(WLR_DEBUG, "DMA-BUF import extension not present");
		return;
	}

	EGLint *formats;
	int formats_len = get_egl_dmabuf_formats(egl, &formats);
	if (formats_len < 0) {
		return;
	}

	bool verbose = wlr_log_get_verbosity() >= WLR_DEBUG;
	wlr_log(WLR_DEBUG, "Supported DMA-BUF formats:");

	bool has_modifiers = false;
	for (int i = 0; i < formats_len; i++) {
		EGLint fmt = formats[i];
		uint64_t *modifiers = NULL;
		EGLBoolean *external_only = NULL;
		int modifiers_len = 0;
		/* With modifiers turned off by the environment, modifiers_len stays 0, and each format is
		   handled like one for which EGL reports no modifiers. */
		if (!no_modifiers) {
			modifiers_len = get_egl_dmabuf_modifiers(egl, fmt, &modifiers,
					&external_only);
		}
		/* A failed query drops just this format. The arrays are NULL by then, so skipping the
		   frees at the end of the loop leaks nothing. */
		if (modifiers_len < 0) {
			continue;
		}
		has_modifiers = has_modifiers || modifiers_len > 0;

		bool any_renderable = false;
		for (int j = 0; j < modifiers_len; j++) {
			wlr_drm_format_set_add(&egl->dmabuf_texture_formats, fmt, modifiers[j]);
			if (!external_only[j]) {
				wlr_drm_format_set_add(&egl->dmabuf_render_formats, fmt,
						modifiers[j]);
				any_renderable = true;
			}
		}

		/* INVALID stands for an implicit modifier, where the driver knows the layout. It counts as
		   renderable when no modifiers are listed or at least one of them can be rendered to. A
		   format whose modifiers are all external only therefore stays out of the render set. */
		wlr_drm_format_set_add(&egl->dmabuf_texture_formats, fmt, DRM_FORMAT_MOD_INVALID);
		if (modifiers_len == 0 || any_renderable) {
			wlr_drm_format_set_add(&egl->dmabuf_render_formats, fmt,
					DRM_FORMAT_MOD_INVALID);
		}
		/* With no modifier list LINEAR is offered as well, which matches
		   wlr_egl_create_image_from_dmabuf: it accepts LINEAR even while has_modifiers is false. */
		if (modifiers_len == 0) {
			wlr_drm_format_set_add(&egl->dmabuf_texture_formats, fmt,
					DRM_FORMAT_MOD_LINEAR);
			wlr_drm_format_set_add(&egl->dmabuf_render_formats, fmt,
					DRM_FORMAT_MOD_LINEAR);
		}

		if (verbose) {
			char *fmt_name = drmGetFormatName(fmt);
			wlr_log(WLR_DEBUG, "  %s (0x%08X)", fmt_name ? fmt_name : "<unknown>",
					(uint32_t)fmt);
			free(fmt_name);
			log_modifier(DRM_FORMAT_MOD_INVALID, true);
			if (modifiers_len == 0) {
				log_modifier(DRM_FORMAT_MOD_LINEAR, true);
			}
			for (int j = 0; j < modifiers_len; j++) {
				log_modifier(modifiers[j], !external_only[j]);
			}
		}

		free(modifiers);
		free(external_only);
	}
	free(formats);

	/* One modifier on one format is enough to set this. It decides whether image import accepts
	   modifiers other than INVALID and LINEAR, and whether it passes a modifier on to EGL. */
	egl->has_modifiers = has_modifiers;
	if (!no_modifiers) {
		wlr_log(WLR_DEBUG, "EGL DMA-BUF format modifiers %s",
				has_modifiers ? "supported" : "unsupported");
	}
}

/* Does the work that needs no display: reads the client extensions, loads the functions for
   finding a display, installs the debug callback and binds OpenGL ES. The struct is zeroed
   otherwise, so handles not yet set read as NULL. egl_init or egl_init_display has to follow
   before it can be used. */
static struct wlr_egl *egl_create(void) {
	const char *client_exts_str = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
	if (client_exts_str == NULL) {
		/* An EGL without client extensions answers a query on no display with EGL_BAD_DISPLAY,
		   which tells that case from other failures. */
		if (eglGetError() == EGL_BAD_DISPLAY) {
			wlr_log(WLR_ERROR, "EGL_EXT_client_extensions not supported");
		} else {
			wlr_log(WLR_ERROR, "Failed to query EGL client extensions");
		}
		return NULL;
	}

	wlr_log(WLR_INFO, "Supported EGL client extensions: %s", client_exts_str);

	if (!check_gl_ext(client_exts_str, "EGL_EXT_platform_base")) {
		wlr_log(WLR_ERROR, "EGL_EXT_platform_base not supported");
		return NULL;
	}

	struct wlr_egl *egl = calloc(1, sizeof(*egl));
	if (egl == NULL) {
		wlr_log(WLR_ERROR, "Allocation failed: %s", strerror(errno));
		return NULL;
	}

	if (!load_egl_proc(&egl->procs.eglGetPlatformDisplayEXT, "eglGetPlatformDisplayEXT")) {
		free(egl);
		return NULL;
	}

	egl->exts.KHR_platform_gbm = check_gl_ext(client_exts_str, "EGL_KHR_platform_gbm");
	egl->exts.EXT_platform_device = check_gl_ext(client_exts_str, "EGL_EXT_platform_device");
	egl->exts.KHR_display_reference =
			check_gl_ext(client_exts_str, "EGL_KHR_display_reference");

	/* EGL_EXT_device_base bundles device enumeration and device query, so either it or the
	   narrower extension is enough, here and in the next block. */
	if (check_gl_ext(client_exts_str, "EGL_EXT_device_base") ||
			check_gl_ext(client_exts_str, "EGL_EXT_device_enumeration")) {
		load_egl_proc(&egl->procs.eglQueryDevicesEXT, "eglQueryDevicesEXT");
	}

	if (check_gl_ext(client_exts_str, "EGL_EXT_device_base") ||
			check_gl_ext(client_exts_str, "EGL_EXT_device_query")) {
		bool ok = load_egl_proc(&egl->procs.eglQueryDeviceStringEXT,
				"eglQueryDeviceStringEXT");
		/* The load stands before "&& ok" so that it runs even after an earlier failure. With the
		   operands swapped, the second function would be neither loaded nor logged as missing. The
		   flag ends up true when both functions are usable. */
		ok = load_egl_proc(&egl->procs.eglQueryDisplayAttribEXT,
				     "eglQueryDisplayAttribEXT") &&
				ok;
		egl->exts.EXT_device_query = ok;
	}

	if (check_gl_ext(client_exts_str, "EGL_KHR_debug") &&
			load_egl_proc(&egl->procs.eglDebugMessageControlKHR,
					"eglDebugMessageControlKHR")) {
		static const EGLAttrib debug_attribs[] = {
			EGL_DEBUG_MSG_CRITICAL_KHR,
			EGL_TRUE,
			EGL_DEBUG_MSG_ERROR_KHR,
			EGL_TRUE,
			EGL_DEBUG_MSG_WARN_KHR,
			EGL_TRUE,
			EGL_DEBUG_MSG_INFO_KHR,
			EGL_TRUE,
			EGL_NONE,
		};
		egl->procs.eglDebugMessageControlKHR(egl_log, debug_attribs);
	}

	/* eglBindAPI sets the current API of the calling thread. eglCreateContext and
	   eglGetCurrentContext later work on the API bound here. */
	if (eglBindAPI(EGL_OPENGL_ES_API) == EGL_FALSE) {
		wlr_log(WLR_ERROR, "Failed to bind to the OpenGL ES API");
		free(egl);
		return NULL;
	}

	return egl;
}

/* Has to run before init_dmabuf_formats, which reads the import flags set here. Plain DMA-BUF
   import adds no functions of its own, so being advertised is enough for it; the other two with
   functions count as present only if both of theirs load. */
static void read_display_image_extensions(struct wlr_egl *egl, const char *display_exts_str) {
	if (check_gl_ext(display_exts_str, "EGL_KHR_image_base")) {
		bool ok = load_egl_proc(&egl->procs.eglCreateImageKHR, "eglCreateImageKHR");
		ok = load_egl_proc(&egl->procs.eglDestroyImageKHR, "eglDestroyImageKHR") && ok;
		egl->exts.KHR_image_base = ok;
	}

	egl->exts.EXT_image_dma_buf_import =
			check_gl_ext(display_exts_str, "EGL_EXT_image_dma_buf_import");
	if (check_gl_ext(display_exts_str, "EGL_EXT_image_dma_buf_import_modifiers")) {
		bool ok = load_egl_proc(&egl->procs.eglQueryDmaBufFormatsEXT,
				"eglQueryDmaBufFormatsEXT");
		ok = load_egl_proc(&egl->procs.eglQueryDmaBufModifiersEXT,
				     "eglQueryDmaBufModifiersEXT") &&
				ok;
		egl->exts.EXT_image_dma_buf_import_modifiers = ok;
	}

	egl->exts.EXT_create_context_robustness =
			check_gl_ext(display_exts_str, "EGL_EXT_create_context_robustness");
}

/* A device that does not advertise EGL_MESA_device_software passes at once. A software device
   needs either the caller's leave or WLR_RENDERER_ALLOW_SOFTWARE, and the refusal names that
   variable so the user can act on it. */
static bool software_rendering_allowed(const char *device_exts_str, bool allow_software) {
	if (!check_gl_ext(device_exts_str, "EGL_MESA_device_software")) {
		return true;
	}
	if (allow_software || env_parse_bool("WLR_RENDERER_ALLOW_SOFTWARE")) {
		wlr_log(WLR_INFO, "Using software rendering");
		return true;
	}
	wlr_log(WLR_ERROR,
			"Software rendering detected, please use "
			"the WLR_RENDERER_ALLOW_SOFTWARE environment variable "
			"to proceed");
	return false;
}

/* The display's device, its extensions and its driver name (NULL when unknown). */
static bool query_display_device(struct wlr_egl *egl, bool allow_software,
		const char **device_exts_out, const char **driver_name_out) {
	EGLAttrib device_attrib;
	if (!egl->procs.eglQueryDisplayAttribEXT(egl->display, EGL_DEVICE_EXT, &device_attrib)) {
		wlr_log(WLR_ERROR, "eglQueryDisplayAttribEXT(EGL_DEVICE_EXT) failed");
		return false;
	}
	/* Kept for wlr_egl_dup_drm_fd and egl_is_software_device. When EXT_device_query is absent this
	   function is not called and the field keeps its zero value, which is EGL_NO_DEVICE_EXT. */
	egl->device = (EGLDeviceEXT)device_attrib;

	const char *device_exts_str =
			egl->procs.eglQueryDeviceStringEXT(egl->device, EGL_EXTENSIONS);
	if (device_exts_str == NULL) {
		wlr_log(WLR_ERROR, "eglQueryDeviceStringEXT(EGL_EXTENSIONS) failed");
		return false;
	}
	*device_exts_out = device_exts_str;

	/* The driver name attribute belongs to this extension, so it is not asked for without it, and
	   the caller's NULL then stays in place. */
	if (check_gl_ext(device_exts_str, "EGL_EXT_device_persistent_id")) {
		*driver_name_out = egl->procs.eglQueryDeviceStringEXT(egl->device,
				EGL_DRIVER_NAME_EXT);
	}

	egl->exts.EXT_device_drm = check_gl_ext(device_exts_str, "EGL_EXT_device_drm");
	egl->exts.EXT_device_drm_render_node =
			check_gl_ext(device_exts_str, "EGL_EXT_device_drm_render_node");

	return software_rendering_allowed(device_exts_str, allow_software);
}

/* The renderer makes its context without a config and current without a surface. */
static bool check_context_extensions(const char *display_exts_str) {
	if (!check_gl_ext(display_exts_str, "EGL_KHR_no_config_context") &&
			!check_gl_ext(display_exts_str, "EGL_MESA_configless_context")) {
		wlr_log(WLR_ERROR,
				"EGL_KHR_no_config_context or "
				"EGL_MESA_configless_context not supported");
		return false;
	}

	if (!check_gl_ext(display_exts_str, "EGL_KHR_surfaceless_context")) {
		wlr_log(WLR_ERROR, "EGL_KHR_surfaceless_context not supported");
		return false;
	}
	return true;
}

static void load_sync_procs(struct wlr_egl *egl, const char *display_exts_str) {
	/* Syncs are exchanged with the rest of the system as fence file descriptors, which takes the
	   native fence extension on top of plain fence syncs. */
	if (check_gl_ext(display_exts_str, "EGL_KHR_fence_sync") &&
			check_gl_ext(display_exts_str, "EGL_ANDROID_native_fence_sync")) {
		bool ok = load_egl_proc(&egl->procs.eglCreateSyncKHR, "eglCreateSyncKHR");
		ok = load_egl_proc(&egl->procs.eglDestroySyncKHR, "eglDestroySyncKHR") && ok;
		ok = load_egl_proc(&egl->procs.eglDupNativeFenceFDANDROID,
				     "eglDupNativeFenceFDANDROID") &&
				ok;
		ok = load_egl_proc(&egl->eglClientWaitSyncKHR, "eglClientWaitSyncKHR") && ok;
		/* All four functions or none: one missing function clears the others. Code that finds
		   eglCreateSyncKHR set can therefore count on being able to destroy and export the sync
		   too. */
		if (!ok) {
			egl->procs.eglCreateSyncKHR = NULL;
			egl->procs.eglDestroySyncKHR = NULL;
			egl->procs.eglDupNativeFenceFDANDROID = NULL;
			egl->eglClientWaitSyncKHR = NULL;
		}
	}

	/* Waiting on the GPU is a separate extension, so eglWaitSyncKHR may be NULL while syncs can
	   still be created. wlr_egl_wait_sync checks for that itself. */
	if (check_gl_ext(display_exts_str, "EGL_KHR_wait_sync")) {
		load_egl_proc(&egl->procs.eglWaitSyncKHR, "eglWaitSyncKHR");
	}
}

static void log_display_info(struct wlr_egl *egl, EGLint major, EGLint minor,
		const char *display_exts_str, const char *device_exts_str,
		const char *driver_name) {
	wlr_log(WLR_INFO, "Using EGL %d.%d", (int)major, (int)minor);
	wlr_log(WLR_INFO, "Supported EGL display extensions: %s", display_exts_str);
	if (device_exts_str != NULL) {
		wlr_log(WLR_INFO, "Supported EGL device extensions: %s", device_exts_str);
	}
	const char *vendor = eglQueryString(egl->display, EGL_VENDOR);
	wlr_log(WLR_INFO, "EGL vendor: %s", vendor ? vendor : "");
	/* This is state and not just logging: is_nvidia is set here, and a missing vendor string
	   leaves it false. */
	egl->is_nvidia = vendor != NULL && strstr(vendor, "NVIDIA") != NULL;
	if (driver_name != NULL) {
		wlr_log(WLR_INFO, "EGL driver name: %s", driver_name);
	}
}

/*
 * Fails, logging why, in this order: the display does not initialise, its
 * extensions cannot be read, its device or the device's extensions cannot be
 * queried, the device renders in software without leave to, a context
 * without config or current without surface is not supported.
 */
static bool egl_init_display(struct wlr_egl *egl, EGLDisplay display, bool allow_software) {
	egl->display = display;

	EGLint major, minor;
	if (eglInitialize(egl->display, &major, &minor) == EGL_FALSE) {
		wlr_log(WLR_ERROR, "Failed to initialize EGL");
		return false;
	}

	const char *display_exts_str = eglQueryString(egl->display, EGL_EXTENSIONS);
	if (display_exts_str == NULL) {
		wlr_log(WLR_ERROR, "Failed to query EGL display extensions");
		return false;
	}
	read_display_image_extensions(egl, display_exts_str);

	const char *device_exts_str = NULL, *driver_name = NULL;
	if (egl->exts.EXT_device_query &&
			!query_display_device(egl, allow_software, &device_exts_str,
					&driver_name)) {
		return false;
	}
	if (!check_context_extensions(display_exts_str)) {
		return false;
	}

	load_sync_procs(egl, display_exts_str);
	egl->exts.IMG_context_priority = check_gl_ext(display_exts_str, "EGL_IMG_context_priority");
	egl->exts.KHR_context_flush_control =
			check_gl_ext(display_exts_str, "EGL_KHR_context_flush_control");

	log_display_info(egl, major, minor, display_exts_str, device_exts_str, driver_name);
	/* Comes last because it needs an initialised display and the import flags and functions loaded
	   above. Nothing after it can fail, so a false return from this function leaves both format
	   sets empty. */
	init_dmabuf_formats(egl);
	return true;
}

/* Creates the display and then the context. On failure the format sets are released and the
   display is terminated where the rule below permits, but egl itself stays with the caller, who
   frees it. */
static bool egl_init(struct wlr_egl *egl, EGLenum platform, void *remote_display,
		bool allow_software) {
	/* The first element is EGL_NONE, so the list is a valid empty one when the reference attribute
	   is not added. */
	EGLint display_attribs[3] = {EGL_NONE};
	if (egl->exts.KHR_display_reference) {
		display_attribs[0] = EGL_TRACK_REFERENCES_KHR;
		display_attribs[1] = EGL_TRUE;
		display_attribs[2] = EGL_NONE;
	}

	EGLDisplay display = egl->procs.eglGetPlatformDisplayEXT(platform, remote_display,
			display_attribs);
	if (display == EGL_NO_DISPLAY) {
		wlr_log(WLR_ERROR, "Failed to create EGL display");
		return false;
	}

	/* eglTerminate ends a display for everyone in the process who shares it. A GBM display sits on
	   a device opened by egl_init_gbm, and with tracked references a terminate drops just one
	   reference, so those two cases may terminate. Another display is left initialised.
	   wlr_egl_destroy follows the same rule. */
	bool terminate = platform == EGL_PLATFORM_GBM_KHR || egl->exts.KHR_display_reference;
	if (!egl_init_display(egl, display, allow_software)) {
		if (terminate) {
			eglTerminate(display);
		}
		return false;
	}

	/* Sized for the longest list: the version pair, three optional pairs and the closing EGL_NONE,
	   which is 2 + 3 * 2 + 1 = 9. One more optional pair needs a larger array. */
	EGLint attribs[9];
	size_t n = 0;
	attribs[n++] = EGL_CONTEXT_CLIENT_VERSION;
	attribs[n++] = 2;
	if (egl->exts.IMG_context_priority) {
		attribs[n++] = EGL_CONTEXT_PRIORITY_LEVEL_IMG;
		attribs[n++] = EGL_CONTEXT_PRIORITY_HIGH_IMG;
	}
	if (egl->exts.EXT_create_context_robustness) {
		attribs[n++] = EGL_CONTEXT_OPENGL_RESET_NOTIFICATION_STRATEGY_EXT;
		attribs[n++] = EGL_LOSE_CONTEXT_ON_RESET_EXT;
	}
	if (egl->exts.KHR_context_flush_control) {
		attribs[n++] = EGL_CONTEXT_RELEASE_BEHAVIOR_KHR;
		attribs[n++] = EGL_CONTEXT_RELEASE_BEHAVIOR_NONE_KHR;
	}
	attribs[n++] = EGL_NONE;

	egl->context = eglCreateContext(egl->display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attribs);
	if (egl->context == EGL_NO_CONTEXT) {
		wlr_log(WLR_ERROR, "Failed to create EGL context using OpenGL ES 2.0");
		/* egl_init_display has succeeded by now, so the sets may hold formats. The callers merely
		   free egl, so the sets must be released here. */
		wlr_drm_format_set_finish(&egl->dmabuf_render_formats);
		wlr_drm_format_set_finish(&egl->dmabuf_texture_formats);
		if (terminate) {
			eglTerminate(egl->display);
		}
		return false;
	}
	wlr_log(WLR_DEBUG, "Created EGL context using OpenGL ES 2.0");

	if (egl->exts.IMG_context_priority) {
		/* The priority is a request that the driver may lower without failing, so the granted
		   level is read back. If the query itself fails, MEDIUM remains and is reported as not
		   obtained. */
		EGLint priority = EGL_CONTEXT_PRIORITY_MEDIUM_IMG;
		eglQueryContext(egl->display, egl->context, EGL_CONTEXT_PRIORITY_LEVEL_IMG,
				&priority);
		if (priority == EGL_CONTEXT_PRIORITY_HIGH_IMG) {
			wlr_log(WLR_DEBUG, "Obtained high priority context");
		} else {
			wlr_log(WLR_INFO, "Failed to obtain a high priority context");
		}
	}

	return true;
}

/* available_nodes is a bit mask indexed by node type, and an entry of nodes is meaningful when its
   bit is set. With a mask of 5 (binary 101) the primary node at index 0 and the render node at
   index 2 are compared, and index 1 is skipped. */
static bool device_has_name(const drmDevice *device, const char *name) {
	for (int i = 0; i < DRM_NODE_MAX; i++) {
		if (!(device->available_nodes & (1 << i))) {
			continue;
		}
		if (strcmp(device->nodes[i], name) == 0) {
			return true;
		}
	}
	return false;
}

/* Finds the EGL device that belongs to drm_fd; a negative drm_fd asks for a software device
   instead. The first match wins. EGL_NO_DEVICE_EXT means either no match or a failed query, and
   the caller does not tell the two apart. */
static EGLDeviceEXT get_egl_device_from_drm_fd(struct wlr_egl *egl, int drm_fd) {
	if (egl->procs.eglQueryDevicesEXT == NULL) {
		wlr_log(WLR_DEBUG, "EGL_EXT_device_enumeration not supported");
		return EGL_NO_DEVICE_EXT;
	} else if (!egl->exts.EXT_device_query) {
		wlr_log(WLR_DEBUG, "EGL_EXT_device_query not supported");
		return EGL_NO_DEVICE_EXT;
	}

	EGLint nb_devices = 0;
	if (!egl->procs.eglQueryDevicesEXT(0, NULL, &nb_devices)) {
		wlr_log(WLR_ERROR, "Failed to query EGL devices");
		return EGL_NO_DEVICE_EXT;
	}

	EGLDeviceEXT *devices = calloc(nb_devices > 0 ? nb_devices : 1, sizeof(EGLDeviceEXT));
	if (devices == NULL) {
		wlr_log(WLR_ERROR, "Failed to allocate EGL device list: %s", strerror(errno));
		return EGL_NO_DEVICE_EXT;
	}

	if (!egl->procs.eglQueryDevicesEXT(nb_devices, devices, &nb_devices)) {
		wlr_log(WLR_ERROR, "Failed to query EGL devices");
		free(devices);
		return EGL_NO_DEVICE_EXT;
	}

	/* Stays NULL for a negative drm_fd. The loop below goes by this pointer to choose between
	   comparing node names and looking for a software device. */
	drmDevice *device = NULL;
	if (drm_fd >= 0) {
		int ret = drmGetDevice(drm_fd, &device);
		if (ret < 0) {
			wlr_log(WLR_ERROR, "Failed to get DRM device: %s", strerror(-ret));
			free(devices);
			return EGL_NO_DEVICE_EXT;
		}
	}

	EGLDeviceEXT egl_device = EGL_NO_DEVICE_EXT;
	for (int i = 0; i < nb_devices; i++) {
		const char *egl_device_exts =
				egl->procs.eglQueryDeviceStringEXT(devices[i], EGL_EXTENSIONS);
		if (egl_device_exts == NULL) {
			wlr_log(WLR_ERROR, "eglQueryDeviceStringEXT(EGL_EXTENSIONS) failed");
			continue;
		}

		const char *device_name = NULL;
		if (check_gl_ext(egl_device_exts, "EGL_EXT_device_drm")) {
			device_name = egl->procs.eglQueryDeviceStringEXT(devices[i],
					EGL_DRM_DEVICE_FILE_EXT);
			if (device_name == NULL) {
				wlr_log(WLR_ERROR,
						"eglQueryDeviceStringEXT(EGL_DRM_DEVICE_FILE_EXT) failed");
				continue;
			}
		}

		bool found;
		if (device != NULL) {
			/* An EGL device without a DRM device file has no name to compare, so it cannot match a
			   real DRM device. */
			found = device_name != NULL && device_has_name(device, device_name);
		} else {
			found = check_gl_ext(egl_device_exts, "EGL_MESA_device_software");
		}

		if (found) {
			if (device_name != NULL) {
				wlr_log(WLR_DEBUG, "Using EGL device %s", device_name);
			}
			egl_device = devices[i];
			break;
		}
	}

	/* drmFreeDevice accepts a pointer to NULL, as in the software case. egl_device is a handle
	   copied out of the array, so it outlives the free. */
	drmFreeDevice(&device);
	free(devices);
	return egl_device;
}

/* Opens the node anew instead of handing drm_fd to GBM, so the descriptor lives exactly as long as
   gbm_device and the caller's drm_fd is left alone. On success both belong to egl until
   wlr_egl_destroy. */
static bool egl_init_gbm(struct wlr_egl *egl, int drm_fd) {
	/* The render node comes first because it can be used without DRM master rights; a device
	   without one falls back to its primary node. */
	char *node_name = drmGetRenderDeviceNameFromFd(drm_fd);
	if (node_name == NULL) {
		node_name = drmGetPrimaryDeviceNameFromFd(drm_fd);
		if (node_name == NULL) {
			wlr_log(WLR_ERROR, "drmGetPrimaryDeviceNameFromFd failed: %s",
					strerror(errno));
			wlr_log(WLR_ERROR, "Failed to open DRM render node");
			return false;
		}
		wlr_log(WLR_DEBUG,
				"DRM device '%s' has no render node, "
				"falling back to primary node",
				node_name);
	}

	int gbm_fd = open(node_name, O_RDWR | O_CLOEXEC);
	if (gbm_fd < 0) {
		wlr_log(WLR_ERROR, "Failed to open DRM node '%s': %s", node_name, strerror(errno));
		free(node_name);
		wlr_log(WLR_ERROR, "Failed to open DRM render node");
		return false;
	}
	free(node_name);

	egl->gbm_device = gbm_create_device(gbm_fd);
	if (egl->gbm_device == NULL) {
		close(gbm_fd);
		wlr_log(WLR_ERROR, "Failed to create GBM device");
		return false;
	}

	if (egl_init(egl, EGL_PLATFORM_GBM_KHR, egl->gbm_device, false)) {
		wlr_log(WLR_DEBUG, "Using EGL_PLATFORM_GBM_KHR");
		return true;
	}

	/* egl_init has already terminated the display, which must go before the GBM device beneath it.
	   Destroying the GBM device does not close the descriptor, so that is done separately and
	   last. */
	gbm_device_destroy(egl->gbm_device);
	egl->gbm_device = NULL;
	close(gbm_fd);
	return false;
}

/* Tries the EGL device platform first and GBM second. GBM gets its turn when no EGL device matched
   or the platform is absent; once a matching device fails to initialise, creation fails without
   trying GBM. A negative drm_fd requests software rendering and also permits it. */
struct wlr_egl *wlr_egl_create_with_drm_fd(int drm_fd) {
	struct wlr_egl *egl = egl_create();
	if (egl == NULL) {
		wlr_log(WLR_ERROR, "Failed to create EGL context");
		return NULL;
	}

	if (egl->exts.EXT_platform_device) {
		EGLDeviceEXT egl_device = get_egl_device_from_drm_fd(egl, drm_fd);
		if (egl_device != EGL_NO_DEVICE_EXT) {
			if (egl_init(egl, EGL_PLATFORM_DEVICE_EXT, egl_device, drm_fd < 0)) {
				wlr_log(WLR_DEBUG, "Using EGL_PLATFORM_DEVICE_EXT");
				return egl;
			}
			goto error;
		}
	} else {
		wlr_log(WLR_DEBUG, "EXT_platform_device not supported");
	}

	/* GBM needs a DRM node to open, so without a descriptor the device platform was the one
	   chance. */
	if (drm_fd < 0) {
		goto error;
	}

	if (egl->exts.KHR_platform_gbm) {
		if (egl_init_gbm(egl, drm_fd)) {
			return egl;
		}
	} else {
		wlr_log(WLR_DEBUG, "KHR_platform_gbm not supported");
	}

error:
	wlr_log(WLR_ERROR, "Failed to initialize EGL context");
	free(egl);
	/* Drops the EGL state of this thread, including the API bound in egl_create. */
	eglReleaseThread();
	return NULL;
}

__attribute__((visibility("hidden"))) struct wlr_egl *wlr_egl_create_with_drm_fd_gbm(int drm_fd) {
	struct wlr_egl *egl = egl_create();
	if (egl == NULL) {
		wlr_log(WLR_ERROR, "Failed to create EGL context");
		return NULL;
	}
	/* Makes wlr_egl_dup_drm_fd pass over the nodes of the EGL device and duplicate the GBM
	   descriptor instead. */
	egl->drm_fd_from_gbm = 1;

	if (egl->exts.KHR_platform_gbm) {
		if (egl_init_gbm(egl, drm_fd)) {
			return egl;
		}
	} else {
		wlr_log(WLR_DEBUG, "KHR_platform_gbm not supported");
	}

	wlr_log(WLR_ERROR, "Failed to initialize EGL context through GBM");
	free(egl);
	eglReleaseThread();
	return NULL;
}

/* Wraps an existing context, which must be OpenGL ES 2 or newer. After success it belongs to the
   wlr_egl, since wlr_egl_destroy destroys it; after failure it is still the caller's. Software
   rendering is accepted here without the environment variable. */
struct wlr_egl *wlr_egl_create_with_context(EGLDisplay display, EGLContext context) {
	EGLint client_type;
	if (!eglQueryContext(display, context, EGL_CONTEXT_CLIENT_TYPE, &client_type) ||
			client_type != EGL_OPENGL_ES_API) {
		wlr_log(WLR_ERROR, "Unsupported EGL context client type (need OpenGL ES)");
		return NULL;
	}

	EGLint client_version;
	if (!eglQueryContext(display, context, EGL_CONTEXT_CLIENT_VERSION, &client_version) ||
			client_version < 2) {
		wlr_log(WLR_ERROR, "Unsupported EGL context client version (need OpenGL ES >= 2)");
		return NULL;
	}

	struct wlr_egl *egl = egl_create();
	if (egl == NULL) {
		return NULL;
	}

	if (!egl_init_display(egl, display, true)) {
		wlr_drm_format_set_finish(&egl->dmabuf_render_formats);
		wlr_drm_format_set_finish(&egl->dmabuf_texture_formats);
		free(egl);
		return NULL;
	}

	egl->context = context;
	return egl;
}

static bool egl_bind(EGLDisplay display, EGLSurface draw, EGLSurface read, EGLContext context);

/* Accepts NULL. The teardown runs from the context to the display to the GBM device, because each
   rests on the next. It should run on the thread that uses the context, since the kept and bound
   contexts are recorded per thread. */
void wlr_egl_destroy(struct wlr_egl *egl) {
	if (egl == NULL) {
		return;
	}

	wlr_drm_format_set_finish(&egl->dmabuf_render_formats);
	wlr_drm_format_set_finish(&egl->dmabuf_texture_formats);

	wlr_egl_keep_current(egl, false);
	/* A context that is current somewhere is merely marked for deletion by eglDestroyContext, so
	   it is released from this thread first. The call also resets bound_context, which would
	   otherwise name a destroyed context. */
	egl_bind(egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
	eglDestroyContext(egl->display, egl->context);

	/* A non-NULL gbm_device stands for the GBM platform here, which gives the same condition as
	   terminate in egl_init. */
	if (egl->gbm_device != NULL || egl->exts.KHR_display_reference) {
		eglTerminate(egl->display);
	}

	eglReleaseThread();

	if (egl->gbm_device != NULL) {
		/* The descriptor is read before the device that holds it is destroyed, and closed
		   afterwards because GBM leaves it open. */
		int gbm_fd = gbm_device_get_fd(egl->gbm_device);
		gbm_device_destroy(egl->gbm_device);
		close(gbm_fd);
	}

	free(egl);
}

EGLDisplay wlr_egl_get_display(struct wlr_egl *egl) {
	return egl->display;
}

EGLContext wlr_egl_get_context(struct wlr_egl *egl) {
	return egl->context;
}

/* The slow way of saving, with four questions to EGL. wlr_egl_make_current takes it when the
   current context is not the one recorded in bound_context. */
static void egl_save_context(struct egl_saved_context *context) {
	context->display = eglGetCurrentDisplay();
	context->context = eglGetCurrentContext();
	context->draw_surface = eglGetCurrentSurface(EGL_DRAW);
	context->read_surface = eglGetCurrentSurface(EGL_READ);
}

/* The context that stays bound on this thread where nothing would be. */
static _Thread_local EGLContext kept_context = EGL_NO_CONTEXT;
/* The context these functions last bound on this thread without surfaces.
 * While it is still the current one, what is current is known without asking
 * EGL for each part of it (each question costs a system call through the
 * dispatch library's fork check). */
static _Thread_local EGLContext bound_context = EGL_NO_CONTEXT;
/* Goes with bound_context: egl_bind sets and clears the two together. */
static _Thread_local EGLDisplay bound_display = EGL_NO_DISPLAY;

/* Binds and releases nothing itself; it just changes what wlr_egl_restore_context does later on
   this thread. One context can be kept per thread, so a second call with true replaces the first.
   Passing false has no effect while another egl's context is the kept one. */
void wlr_egl_keep_current(struct wlr_egl *egl, bool keep) {
	if (keep) {
		kept_context = egl->context;
	} else if (kept_context == egl->context) {
		kept_context = EGL_NO_CONTEXT;
	}
}

/* Every eglMakeCurrent in this file goes through here, which keeps the two cached values in step.
   Binding with a surface, or failing to bind, clears them, and later calls then ask EGL. Calling
   eglMakeCurrent directly from a new function here would bypass this record. */
static bool egl_bind(EGLDisplay display, EGLSurface draw, EGLSurface read, EGLContext context) {
	bool ok = eglMakeCurrent(display, draw, read, context);
	bool plain = ok && draw == EGL_NO_SURFACE && read == EGL_NO_SURFACE;
	bound_context = plain ? context : EGL_NO_CONTEXT;
	bound_display = plain ? display : EGL_NO_DISPLAY;
	return ok;
}

/* Makes egl's context current without surfaces and, if save_context is given, first records what
   was current for wlr_egl_restore_context. The saved state is filled in even when the bind then
   fails. */
bool wlr_egl_make_current(struct wlr_egl *egl, struct egl_saved_context *save_context) {
	EGLContext current = eglGetCurrentContext();
	/* Code elsewhere may have bound another context since, so the cache is used only after EGL
	   confirms that the recorded context is still current. EGL_NO_CONTEXT is excluded because it
	   is also the value of an empty cache. */
	if (current != EGL_NO_CONTEXT && current == bound_context) {
		if (save_context != NULL) {
			*save_context = (struct egl_saved_context){
				.display = bound_display,
				.context = current,
				.draw_surface = EGL_NO_SURFACE,
				.read_surface = EGL_NO_SURFACE,
			};
		}
		/* Binding what is bound already is not free: the driver revalidates
		 * the context and its state. */
		if (current == egl->context) {
			return true;
		}
	} else if (save_context != NULL) {
		egl_save_context(save_context);
	}
	if (!egl_bind(egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl->context)) {
		wlr_log(WLR_ERROR, "eglMakeCurrent failed");
		return false;
	}
	return true;
}

/* Releases whatever is current on this thread, a kept context included, since kept_context is not
   consulted here. */
bool wlr_egl_unset_current(struct wlr_egl *egl) {
	if (!egl_bind(egl->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT)) {
		wlr_log(WLR_ERROR, "eglMakeCurrent failed");
		return false;
	}
	return true;
}

/* Counterpart of wlr_egl_make_current. Suppose nothing was current and egl's context is kept: the
   saved context is EGL_NO_CONTEXT, so this call leaves egl's context bound, and the next
   wlr_egl_make_current returns without a bind. Without keeping, the context would be released here
   and bound again there. */
bool wlr_egl_restore_context(struct egl_saved_context *context) {
	EGLContext current = eglGetCurrentContext();
	const bool known = current != EGL_NO_CONTEXT && current == bound_context;
	/* What was saved is already current without surfaces, so there is nothing to do. */
	if (known && context->context == current && context->draw_surface == EGL_NO_SURFACE &&
			context->read_surface == EGL_NO_SURFACE) {
		return true;
	}
	if (known && context->context == EGL_NO_CONTEXT && current == kept_context) {
		/* Nothing was current: the kept context stays. */
		return true;
	}
	EGLDisplay display = context->display;
	/* When nothing was current, the saved display is EGL_NO_DISPLAY, yet releasing a context takes
	   a valid display. The display of the context that is current now serves for that. */
	if (display == EGL_NO_DISPLAY) {
		display = known ? bound_display : eglGetCurrentDisplay();
	}
	if (display == EGL_NO_DISPLAY) {
		/* Nothing was current, and nothing is now. */
		return true;
	}
	return egl_bind(display, context->draw_surface, context->read_surface, context->context);
}

/* Returns an image that wlr_egl_destroy_image releases, or EGL_NO_IMAGE_KHR. EGL does not take
   over the plane descriptors, so the caller still closes them. external_only is written on success
   alone, and is true when the format and modifier pair is not in the render set, meaning the image
   can be sampled but not drawn to. */
EGLImageKHR wlr_egl_create_image_from_dmabuf(struct wlr_egl *egl,
		struct wlr_dmabuf_attributes *attributes, bool *external_only) {
	if (!egl->exts.KHR_image_base || !egl->exts.EXT_image_dma_buf_import) {
		wlr_log(WLR_ERROR, "dmabuf import extension not present");
		return EGL_NO_IMAGE_KHR;
	}

	/* INVALID and LINEAR pass even without modifier support; in that case the modifier is simply
	   not sent to EGL below. Another layout could not be described to EGL, so it is refused. */
	if (attributes->modifier != DRM_FORMAT_MOD_INVALID &&
			attributes->modifier != DRM_FORMAT_MOD_LINEAR && !egl->has_modifiers) {
		wlr_log(WLR_ERROR, "EGL implementation doesn't support modifiers");
		return EGL_NO_IMAGE_KHR;
	}
	/* The count indexes attr_names and bounds the writes to attribs, so it has to be checked
	   before either is used. */
	if (attributes->n_planes < 1 || attributes->n_planes > WLR_DMABUF_MAX_PLANES) {
		wlr_log(WLR_ERROR, "Invalid DMA-BUF plane count %d", attributes->n_planes);
		return EGL_NO_IMAGE_KHR;
	}

	unsigned int atti = 0;
	/* The longest list has 6 entries for size and format, 10 for each of 4 planes and 3 at the
	   end, 49 in all. More attributes per plane would overrun the 50 entries. */
	EGLint attribs[50];
	attribs[atti++] = EGL_WIDTH;
	attribs[atti++] = attributes->width;
	attribs[atti++] = EGL_HEIGHT;
	attribs[atti++] = attributes->height;
	attribs[atti++] = EGL_LINUX_DRM_FOURCC_EXT;
	attribs[atti++] = attributes->format;

	static const struct {
		EGLint fd;
		EGLint offset;
		EGLint pitch;
		EGLint mod_lo;
		EGLint mod_hi;
	} attr_names[WLR_DMABUF_MAX_PLANES] = {
		{EGL_DMA_BUF_PLANE0_FD_EXT, EGL_DMA_BUF_PLANE0_OFFSET_EXT,
			EGL_DMA_BUF_PLANE0_PITCH_EXT, EGL_DMA_BUF_PLANE0_MODIFIER_LO_EXT,
			EGL_DMA_BUF_PLANE0_MODIFIER_HI_EXT},
		{EGL_DMA_BUF_PLANE1_FD_EXT, EGL_DMA_BUF_PLANE1_OFFSET_EXT,
			EGL_DMA_BUF_PLANE1_PITCH_EXT, EGL_DMA_BUF_PLANE1_MODIFIER_LO_EXT,
			EGL_DMA_BUF_PLANE1_MODIFIER_HI_EXT},
		{EGL_DMA_BUF_PLANE2_FD_EXT, EGL_DMA_BUF_PLANE2_OFFSET_EXT,
			EGL_DMA_BUF_PLANE2_PITCH_EXT, EGL_DMA_BUF_PLANE2_MODIFIER_LO_EXT,
			EGL_DMA_BUF_PLANE2_MODIFIER_HI_EXT},
		{EGL_DMA_BUF_PLANE3_FD_EXT, EGL_DMA_BUF_PLANE3_OFFSET_EXT,
			EGL_DMA_BUF_PLANE3_PITCH_EXT, EGL_DMA_BUF_PLANE3_MODIFIER_LO_EXT,
			EGL_DMA_BUF_PLANE3_MODIFIER_HI_EXT},
	};

	for (int i = 0; i < attributes->n_planes; i++) {
		attribs[atti++] = attr_names[i].fd;
		attribs[atti++] = attributes->fd[i];
		attribs[atti++] = attr_names[i].offset;
		attribs[atti++] = attributes->offset[i];
		attribs[atti++] = attr_names[i].pitch;
		attribs[atti++] = attributes->stride[i];
		/* The same modifier is repeated for each plane. INVALID is a marker and not a layout, so
		   it is expressed by leaving the attributes out. */
		if (egl->has_modifiers && attributes->modifier != DRM_FORMAT_MOD_INVALID) {
			attribs[atti++] = attr_names[i].mod_lo;
			/* EGL attributes are 32 bits wide, so the 64-bit modifier travels in two halves:
			   0x0100000000000002 becomes 0x00000002 here and 0x01000000 in the high half. */
			attribs[atti++] = attributes->modifier & 0xFFFFFFFF;
			attribs[atti++] = attr_names[i].mod_hi;
			attribs[atti++] = attributes->modifier >> 32;
		}
	}

	attribs[atti++] = EGL_IMAGE_PRESERVED_KHR;
	attribs[atti++] = EGL_TRUE;
	attribs[atti++] = EGL_NONE;

	EGLImageKHR image = egl->procs.eglCreateImageKHR(egl->display, EGL_NO_CONTEXT,
			EGL_LINUX_DMA_BUF_EXT, NULL, attribs);
	if (image == EGL_NO_IMAGE_KHR) {
		wlr_log(WLR_ERROR, "eglCreateImageKHR failed");
		return EGL_NO_IMAGE_KHR;
	}

	*external_only = !wlr_drm_format_set_has(&egl->dmabuf_render_formats, attributes->format,
			attributes->modifier);
	return image;
}

/* EGL_NO_IMAGE_KHR counts as already destroyed and gives true, but without KHR_image_base the
   answer is false even for that. */
bool wlr_egl_destroy_image(struct wlr_egl *egl, EGLImageKHR image) {
	if (!egl->exts.KHR_image_base) {
		return false;
	}
	if (image == EGL_NO_IMAGE_KHR) {
		return true;
	}
	return egl->procs.eglDestroyImageKHR(egl->display, image);
}

/* The set belongs to egl and is valid until wlr_egl_destroy; the same holds for the render set
   below. */
const struct wlr_drm_format_set *wlr_egl_get_dmabuf_texture_formats(struct wlr_egl *egl) {
	return &egl->dmabuf_texture_formats;
}

const struct wlr_drm_format_set *wlr_egl_get_dmabuf_render_formats(struct wlr_egl *egl) {
	return &egl->dmabuf_render_formats;
}

/* Goes from the path of one DRM node to the render node of the same device, for example from
   /dev/dri/card0 to /dev/dri/renderD128. A device without a render node gives its primary node.
   The caller frees the string; NULL means no match or a failure. */
static char *get_render_name(const char *name) {
	int devices_len = drmGetDevices2(0, NULL, 0);
	if (devices_len < 0) {
		wlr_log(WLR_ERROR, "drmGetDevices2 failed: %s", strerror(-devices_len));
		return NULL;
	}
	drmDevice **devices = calloc(devices_len > 0 ? devices_len : 1, sizeof(*devices));
	if (devices == NULL) {
		wlr_log(WLR_ERROR, "Allocation failed: %s", strerror(errno));
		return NULL;
	}
	/* The first call just counted the devices. This result replaces that count, and both the loop
	   and drmFreeDevices go by it. */
	devices_len = drmGetDevices2(0, devices, devices_len);
	if (devices_len < 0) {
		free(devices);
		wlr_log(WLR_ERROR, "drmGetDevices2 failed: %s", strerror(-devices_len));
		return NULL;
	}

	const drmDevice *match = NULL;
	for (int i = 0; i < devices_len; i++) {
		if (device_has_name(devices[i], name)) {
			match = devices[i];
			break;
		}
	}

	char *render_name = NULL;
	if (match == NULL) {
		wlr_log(WLR_ERROR, "Cannot find DRM device %s", name);
	} else if (match->available_nodes & (1 << DRM_NODE_RENDER)) {
		/* The node names belong to the device list, which is freed below, so the result has to be
		   a copy. */
		render_name = strdup(match->nodes[DRM_NODE_RENDER]);
	} else if (match->available_nodes & (1 << DRM_NODE_PRIMARY)) {
		wlr_log(WLR_DEBUG,
				"DRM device %s has no render node, "
				"falling back to primary node",
				name);
		render_name = strdup(match->nodes[DRM_NODE_PRIMARY]);
	} else {
		wlr_log(WLR_ERROR, "DRM device %s has no render node", name);
	}

	drmFreeDevices(devices, devices_len);
	free(devices);
	return render_name;
}

/* Returns a new descriptor for the caller to close, or -1. The EGL device's render node is tried
   first; if it has no usable name or does not open, the GBM descriptor is duplicated instead. An
   egl with neither source gives -1. */
int wlr_egl_dup_drm_fd(struct wlr_egl *egl) {
	if (egl->drm_fd_from_gbm != 1 && egl->device != EGL_NO_DEVICE_EXT &&
			(egl->exts.EXT_device_drm || egl->exts.EXT_device_drm_render_node)) {
		char *render_name = NULL;
		if (egl->exts.EXT_device_drm_render_node) {
			const char *name = egl->procs.eglQueryDeviceStringEXT(egl->device,
					EGL_DRM_RENDER_NODE_FILE_EXT);
			if (name == NULL) {
				wlr_log(WLR_DEBUG, "EGL device has no render node");
			} else {
				render_name = strdup(name);
			}
		} else {
			const char *primary_name = egl->procs.eglQueryDeviceStringEXT(egl->device,
					EGL_DRM_DEVICE_FILE_EXT);
			if (primary_name == NULL) {
				wlr_log(WLR_ERROR,
						"eglQueryDeviceStringEXT(EGL_DRM_DEVICE_FILE_EXT) failed");
			} else {
				/* Without the render node extension EGL names just the device's DRM file, so
				   libdrm has to find the matching render node. */
				render_name = get_render_name(primary_name);
				if (render_name == NULL) {
					wlr_log(WLR_ERROR,
							"Can't find render node name for device %s",
							primary_name);
				}
			}
		}

		if (render_name != NULL) {
			int render_fd = open(render_name, O_RDWR | O_NONBLOCK | O_CLOEXEC);
			if (render_fd >= 0) {
				free(render_name);
				return render_fd;
			}
			wlr_log(WLR_ERROR, "Failed to open DRM render node %s: %s", render_name,
					strerror(errno));
			free(render_name);
		}
	}

	if (egl->gbm_device != NULL) {
		int fd = fcntl(gbm_device_get_fd(egl->gbm_device), F_DUPFD_CLOEXEC, 0);
		if (fd < 0) {
			wlr_log(WLR_ERROR, "Failed to dup GBM FD: %s", strerror(errno));
		}
		return fd;
	}
	return -1;
}

/* A negative fence_fd creates a new fence in the command stream of the current context. Zero or
   above imports that descriptor as a sync, and the caller keeps ownership of fence_fd either way.
   Returns EGL_NO_SYNC_KHR on failure or when syncs are not supported. */
EGLSyncKHR wlr_egl_create_sync(struct wlr_egl *egl, int fence_fd) {
	if (egl->procs.eglCreateSyncKHR == NULL) {
		return EGL_NO_SYNC_KHR;
	}

	EGLint attribs[3] = {EGL_NONE};
	int dup_fd = -1;
	if (fence_fd >= 0) {
		/* EGL takes ownership of the descriptor when the sync is created, so it is given a
		   duplicate. If creation fails ownership stays here, and the duplicate is closed below. */
		dup_fd = fcntl(fence_fd, F_DUPFD_CLOEXEC, 0);
		if (dup_fd < 0) {
			wlr_log(WLR_ERROR, "dup failed: %s", strerror(errno));
			return EGL_NO_SYNC_KHR;
		}
		attribs[0] = EGL_SYNC_NATIVE_FENCE_FD_ANDROID;
		attribs[1] = dup_fd;
		attribs[2] = EGL_NONE;
	}

	EGLSyncKHR sync = egl->procs.eglCreateSyncKHR(egl->display, EGL_SYNC_NATIVE_FENCE_ANDROID,
			attribs);
	if (sync == EGL_NO_SYNC_KHR) {
		wlr_log(WLR_ERROR, "eglCreateSyncKHR failed");
		if (dup_fd >= 0) {
			close(dup_fd);
		}
	}
	return sync;
}

/* EGL_NO_SYNC_KHR is accepted and ignored, so the result of a failed wlr_egl_create_sync can be
   passed in unchecked. */
void wlr_egl_destroy_sync(struct wlr_egl *egl, EGLSyncKHR sync) {
	if (sync == EGL_NO_SYNC_KHR) {
		return;
	}
	if (egl->procs.eglDestroySyncKHR == NULL ||
			egl->procs.eglDestroySyncKHR(egl->display, sync) != EGL_TRUE) {
		wlr_log(WLR_ERROR, "eglDestroySyncKHR failed");
	}
}

/* Exports the sync as a fence descriptor that the caller closes, or returns -1. For a sync made
   with a negative fence_fd the descriptor exists once the GL commands have been flushed, so a
   flush has to come between creation and this call. */
int wlr_egl_dup_fence_fd(struct wlr_egl *egl, EGLSyncKHR sync) {
	if (egl->procs.eglDupNativeFenceFDANDROID == NULL) {
		return -1;
	}
	int fd = egl->procs.eglDupNativeFenceFDANDROID(egl->display, sync);
	if (fd == EGL_NO_NATIVE_FENCE_FD_ANDROID) {
		wlr_log(WLR_ERROR, "eglDupNativeFenceFDANDROID failed");
		return -1;
	}
	return fd;
}

/* Makes the GPU wait for the sync before it runs later commands of the current context; the
   calling thread does not block. The context must therefore be current. A missing eglWaitSyncKHR
   is reported as a failure, so the caller can wait in another way. */
bool wlr_egl_wait_sync(struct wlr_egl *egl, EGLSyncKHR sync) {
	if (egl->procs.eglWaitSyncKHR == NULL ||
			egl->procs.eglWaitSyncKHR(egl->display, sync, 0) != EGL_TRUE) {
		wlr_log(WLR_ERROR, "eglWaitSyncKHR failed");
		return false;
	}
	return true;
}

/* False also covers the cases where it cannot be told: a NULL egl, no known device or a failed
   query. The device is asked afresh on each call, since the answer found during initialisation is
   not stored. */
bool egl_is_software_device(struct wlr_egl *egl) {
	if (egl == NULL || egl->device == EGL_NO_DEVICE_EXT || !egl->exts.EXT_device_query) {
		return false;
	}
	const char *exts = egl->procs.eglQueryDeviceStringEXT(egl->device, EGL_EXTENSIONS);
	return exts != NULL && check_gl_ext(exts, "EGL_MESA_device_software");
}
