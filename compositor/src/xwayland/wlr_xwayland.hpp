#pragma once
// wlroots' Xwayland header for C++ code. Its surface record has a field
// named "class", which C++ cannot parse; the header is read once here with
// that name spelled "class_", and its include guard keeps every later
// inclusion from seeing the original text. The xcb headers it pulls in are
// read first, untouched.

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

#include "input/wlroots.hpp"

extern "C" {
#pragma push_macro("class")
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
#define class class_
#include <wlr/xwayland/xwayland.h>
#undef class
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
#pragma pop_macro("class")
#include <wlr/xwayland/server.h>
#include <wlr/xwayland/shell.h>
}
