#pragma once
// wlroots' input-method header for C++ code: its state record names a field
// "delete", a C++ keyword, which is read here as "delete_".

#include "input/wlroots.hpp"

extern "C" {
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
#define delete delete_
#include <wlr/types/wlr_input_method_v2.h>
#undef delete
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
}
