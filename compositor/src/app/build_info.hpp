#pragma once
#include <string_view>

namespace halvoren::build_info {

std::string_view version();
// Fixed at build time from version control; "unknown" without it.
std::string_view revision();

} // namespace halvoren::build_info
