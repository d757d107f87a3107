#pragma once
// Whether a box covers anything: an output's area before its first mode, a
// window before its first commit and an empty region are not.

extern "C" {
#include <wlr/util/box.h>
}

namespace halvoren {

inline bool hasArea(const wlr_box& box) { return box.width > 0 && box.height > 0; }

} // namespace halvoren
