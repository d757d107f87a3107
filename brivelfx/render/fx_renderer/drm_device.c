/* The choice of the DRM device a new renderer draws on: the backend's, or an open render node. */

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>
#include <wlr/backend.h>
#include <wlr/types/wlr_buffer.h>
#include <wlr/util/log.h>
#include <xf86drm.h>

#include "render/fx_renderer/drm_device.h"
#include "util/env.h"

/* Chooses the DRM file descriptor a renderer draws on and reports whether it was opened here.
   open_preferred_drm_fd tries its sources in a fixed order: a descriptor the caller already has,
   the software setting, the node named in the environment, the backend's own, then a scan by
   open_drm_render_node. A borrowed descriptor clears own_drm_fd and a newly opened one sets it, so
   the flag tells who has to close it. */
static int open_drm_render_node(void) {
	int devices_len = drmGetDevices2(0, NULL, 0);
	if (devices_len < 0) {
		wlr_log(WLR_ERROR, "drmGetDevices2 failed: %s", strerror(-devices_len));
		return -1;
	}
	/* calloc may return null for zero elements, which would look like a failed allocation, so at
	   least one slot is requested. */
	drmDevice **devices = calloc(devices_len > 0 ? devices_len : 1, sizeof(*devices));
	if (devices == NULL) {
		wlr_log(WLR_ERROR, "Allocation failed: %s", strerror(errno));
		return -1;
	}
	devices_len = drmGetDevices2(0, devices, devices_len);
	if (devices_len < 0) {
		free(devices);
		wlr_log(WLR_ERROR, "drmGetDevices2 failed: %s", strerror(-devices_len));
		return -1;
	}

	int fd = -1;
	bool found = false;
	for (int i = 0; i < devices_len; i++) {
		drmDevice *dev = devices[i];
		if (dev->available_nodes & (1 << DRM_NODE_RENDER)) {
			const char *name = dev->nodes[DRM_NODE_RENDER];
			wlr_log(WLR_DEBUG, "Opening DRM render node '%s'", name);
			found = true;
			fd = open(name, O_RDWR | O_CLOEXEC);
			if (fd < 0) {
				wlr_log(WLR_ERROR, "Failed to open '%s': %s", name,
						strerror(errno));
			}
			/* The scan ends at the first render node even when opening it failed; fd is then -1
			   and later devices are not tried. */
			break;
		}
	}
	if (!found) {
		wlr_log(WLR_ERROR, "Failed to find any DRM render node");
	}

	drmFreeDevices(devices, devices_len);
	free(devices);
	return fd;
}

bool open_preferred_drm_fd(struct wlr_backend *backend, int *drm_fd_ptr, bool *own_drm_fd) {
	/* Only the descriptor is tested here, and own_drm_fd keeps the value the caller gave it. */
	if (*drm_fd_ptr >= 0) {
		return true;
	}

	if (env_parse_bool("WLR_RENDERER_FORCE_SOFTWARE")) {
		*drm_fd_ptr = -1;
		*own_drm_fd = false;
		/* Success with a descriptor of -1 means software rendering, so a true result does not
		   promise an open device. */
		return true;
	}

	/* Allow the user to override the render node. */
	const char *render_name = getenv("WLR_RENDER_DRM_DEVICE");
	if (render_name != NULL) {
		wlr_log(WLR_INFO, "Opening DRM render node '%s' from WLR_RENDER_DRM_DEVICE",
				render_name);
		int drm_fd = open(render_name, O_RDWR | O_CLOEXEC);
		if (drm_fd < 0) {
			wlr_log(WLR_ERROR, "Failed to open '%s': %s", render_name, strerror(errno));
			return false;
		}
		if (drmGetNodeTypeFromFd(drm_fd) != DRM_NODE_RENDER) {
			wlr_log(WLR_ERROR, "'%s' is not a DRM render node", render_name);
			close(drm_fd);
			return false;
		}
		*drm_fd_ptr = drm_fd;
		*own_drm_fd = true;
		return true;
	}

	if (backend == NULL) {
		return false;
	}

	/* Prefer the backend's DRM node, if any. */
	int backend_drm_fd = wlr_backend_get_drm_fd(backend);
	if (backend_drm_fd >= 0) {
		*drm_fd_ptr = backend_drm_fd;
		*own_drm_fd = false;
		return true;
	}

	/* A backend that takes DMA-BUFs can use any render node. */
	if (backend->buffer_caps & WLR_BUFFER_CAP_DMABUF) {
		int drm_fd = open_drm_render_node();
		if (drm_fd < 0) {
			return false;
		}
		*drm_fd_ptr = drm_fd;
		*own_drm_fd = true;
		return true;
	}

	return false;
}
