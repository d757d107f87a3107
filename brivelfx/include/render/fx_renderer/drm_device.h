#ifndef RENDER_FX_RENDERER_DRM_DEVICE_H
#define RENDER_FX_RENDERER_DRM_DEVICE_H

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

struct wlr_backend;

/* Chooses the DRM device of a new renderer. *drm_fd is kept when valid; -1
 * with success means software rendering. *own_drm_fd tells whether the
 * descriptor was opened here (the caller closes it). The backend may be null. */
bool open_preferred_drm_fd(struct wlr_backend *backend, int *drm_fd, bool *own_drm_fd);

#ifdef __cplusplus
}
#endif

#endif
