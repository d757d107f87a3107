// The version the compositor reports.

#include "app/build_info.hpp"

namespace halvoren::build_info {

std::string_view version() { return "0.1.0"; }

} // namespace halvoren::build_info
