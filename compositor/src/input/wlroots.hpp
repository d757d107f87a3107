#pragma once
// wlroots' headers for C++ code. A few of them declare C99 array parameters
// ("const float matrix[static 9]"), which C++ cannot parse; those are read
// once here with the qualifier blanked, and their include guards keep every
// later inclusion (through wlr_output.h, wlr_seat.h, ...) from seeing the
// original text. Include this before any other wlroots header, then the
// wlroots headers a file needs inside extern "C" as usual.

#include <stdbool.h>
#include <stdint.h>
#include <sys/types.h>

#include <wayland-server-core.h>
#include <wayland-server-protocol.h>
#include <xkbcommon/xkbcommon.h>

extern "C" {
#pragma push_macro("static")
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
#define static
#include <wlr/render/color.h>
#undef static
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
#pragma pop_macro("static")
}
