#pragma once
#include <cstddef>
#include <string_view>

namespace halvoren {

// Number of terminal columns a UTF-8 text takes: combining marks take none,
// wide East Asian characters two, everything else one. Invalid bytes count
// as one column each.
size_t displayColumns(std::string_view text);

} // namespace halvoren
