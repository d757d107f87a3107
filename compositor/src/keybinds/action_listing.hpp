#pragma once
#include <string>

namespace halvoren {

// The help of "msg": every action with its usage and description, under
// the cheatsheet's group titles.
std::string actionListingText();

} // namespace halvoren
