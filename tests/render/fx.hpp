#pragma once
// The C headers of the renderer library and of wlroots, for C++ tests.

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <drm_fourcc.h>
#include <pixman.h>
#include <wayland-server-core.h>
#include <wayland-server-protocol.h>

// wlroots declares array parameters as "[static N]", unknown to C++; the
// keyword means nothing to callers.
extern "C" {
#define static
#include <wlr/backend.h>
#include <wlr/backend/headless.h>
#include <wlr/interfaces/wlr_buffer.h>
#include <wlr/render/allocator.h>
#include <wlr/render/interface.h>
#include <wlr/render/pass.h>
#include <wlr/render/wlr_renderer.h>
#include <wlr/render/wlr_texture.h>
#include <wlr/types/wlr_buffer.h>
#include <wlr/types/wlr_output.h>
#include <wlr/util/log.h>
#undef static

#include "render/color.h"
#include "render/egl.h"
#include "render/fx_renderer/fx_framebuffer.h"
#include "render/fx_renderer/fx_render_pass.h"
#include "render/fx_renderer/fx_renderer.h"
#include "render/fx_renderer/fx_texture.h"
#include "render/fx_renderer/gl_formats.h"
#include "render/fx_renderer/shaders.h"
#include "render/pixel_format.h"
#include "types/fx/blur_data.h"
#include "util/array.h"
#include "util/env.h"
#include "util/matrix.h"
#include "util/time.h"
}
