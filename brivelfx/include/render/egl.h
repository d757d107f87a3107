#ifndef RENDER_EGL_H
#define RENDER_EGL_H

#ifndef EGL_NO_X11
#define EGL_NO_X11
#endif
#ifndef EGL_NO_PLATFORM_SPECIFIC_TYPES
#define EGL_NO_PLATFORM_SPECIFIC_TYPES
#endif

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <stdbool.h>
#include <stdint.h>
#include <wlr/render/dmabuf.h>
#include <wlr/render/drm_format_set.h>

#ifdef __cplusplus
extern "C" {
#endif

struct gbm_device;

/* One EGL display with one OpenGL ES context. The layout is shared with
 * wlroots, which reaches these records through the same exported names. */
struct wlr_egl {
	EGLDisplay display;
	EGLContext context;
	EGLDeviceEXT device;
	struct gbm_device *gbm_device;

	struct {
		/* display extensions */
		bool KHR_image_base;
		bool EXT_image_dma_buf_import;
		bool EXT_image_dma_buf_import_modifiers;
		bool IMG_context_priority;
		bool EXT_create_context_robustness;
		bool KHR_context_flush_control;

		/* device extensions */
		bool EXT_device_drm;
		bool EXT_device_drm_render_node;

		/* client extensions */
		bool EXT_device_query;
		bool KHR_platform_gbm;
		bool EXT_platform_device;
		bool KHR_display_reference;
	} exts;

	struct {
		PFNEGLGETPLATFORMDISPLAYEXTPROC eglGetPlatformDisplayEXT;
		PFNEGLCREATEIMAGEKHRPROC eglCreateImageKHR;
		PFNEGLDESTROYIMAGEKHRPROC eglDestroyImageKHR;
		PFNEGLQUERYDMABUFFORMATSEXTPROC eglQueryDmaBufFormatsEXT;
		PFNEGLQUERYDMABUFMODIFIERSEXTPROC eglQueryDmaBufModifiersEXT;
		PFNEGLDEBUGMESSAGECONTROLKHRPROC eglDebugMessageControlKHR;
		PFNEGLQUERYDISPLAYATTRIBEXTPROC eglQueryDisplayAttribEXT;
		PFNEGLQUERYDEVICESTRINGEXTPROC eglQueryDeviceStringEXT;
		PFNEGLQUERYDEVICESEXTPROC eglQueryDevicesEXT;
		PFNEGLCREATESYNCKHRPROC eglCreateSyncKHR;
		PFNEGLDESTROYSYNCKHRPROC eglDestroySyncKHR;
		PFNEGLDUPNATIVEFENCEFDANDROIDPROC eglDupNativeFenceFDANDROID;
		PFNEGLWAITSYNCKHRPROC eglWaitSyncKHR;
	} procs;

	bool has_modifiers;
	struct wlr_drm_format_set dmabuf_texture_formats;
	struct wlr_drm_format_set dmabuf_render_formats;

	int32_t drm_fd_from_gbm;
	PFNEGLCLIENTWAITSYNCKHRPROC eglClientWaitSyncKHR;
	bool is_nvidia;
};

/* What was current on the calling thread before a make-current. */
struct egl_saved_context {
	EGLDisplay display;
	EGLContext context;
	EGLSurface draw_surface;
	EGLSurface read_surface;
};

/* A negative descriptor asks for the software device. */
struct wlr_egl *wlr_egl_create_with_drm_fd(int drm_fd);
struct wlr_egl *wlr_egl_create_with_drm_fd_gbm(int drm_fd);
struct wlr_egl *wlr_egl_create_with_context(EGLDisplay display, EGLContext context);
void wlr_egl_destroy(struct wlr_egl *egl);

EGLDisplay wlr_egl_get_display(struct wlr_egl *egl);
EGLContext wlr_egl_get_context(struct wlr_egl *egl);

bool wlr_egl_make_current(struct wlr_egl *egl, struct egl_saved_context *save_context);
bool wlr_egl_unset_current(struct wlr_egl *egl);
bool wlr_egl_restore_context(struct egl_saved_context *context);
/* Restoring "nothing current" on this thread leaves the context bound instead
 * of unbinding it, so the next make-current costs nothing. For a renderer that
 * is the only user of GL on its thread. */
void wlr_egl_keep_current(struct wlr_egl *egl, bool keep);

EGLImageKHR wlr_egl_create_image_from_dmabuf(struct wlr_egl *egl,
	struct wlr_dmabuf_attributes *attributes, bool *external_only);
bool wlr_egl_destroy_image(struct wlr_egl *egl, EGLImageKHR image);

const struct wlr_drm_format_set *wlr_egl_get_dmabuf_texture_formats(struct wlr_egl *egl);
const struct wlr_drm_format_set *wlr_egl_get_dmabuf_render_formats(struct wlr_egl *egl);

/* A new descriptor of the DRM node behind the display, owned by the caller. */
int wlr_egl_dup_drm_fd(struct wlr_egl *egl);

EGLSyncKHR wlr_egl_create_sync(struct wlr_egl *egl, int fence_fd);
void wlr_egl_destroy_sync(struct wlr_egl *egl, EGLSyncKHR sync);
int wlr_egl_dup_fence_fd(struct wlr_egl *egl, EGLSyncKHR sync);
bool wlr_egl_wait_sync(struct wlr_egl *egl, EGLSyncKHR sync);

/* The display runs on Mesa's software device. */
bool egl_is_software_device(struct wlr_egl *egl);

#ifdef __cplusplus
}
#endif

#endif
