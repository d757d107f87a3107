#pragma once
// wlroots' colour header sizes some array parameters with "static", which
// C++ rejects. Read here first, it declares the same functions with plain
// array parameters; wlroots headers that include it later find it done.

#include <stdbool.h>
#include <stdint.h>
#include <sys/types.h>

extern "C" {
#define static
#include <wlr/render/color.h>
#undef static
}
