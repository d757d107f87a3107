#ifndef RENDER_FX_RENDERER_FX_DEVICE_H
#define RENDER_FX_RENDERER_FX_DEVICE_H

#include <stdbool.h>

#ifdef __cplusplus
extern "C" {
#endif

struct wlr_renderer;

/* The renderer is an effects renderer drawing on Mesa's software device. */
bool fx_renderer_uses_software_device(struct wlr_renderer *wlr_renderer);

#ifdef __cplusplus
}
#endif

#endif
