#pragma once
// The root entry of the [animation] table.

#include "config/registry.hpp"

namespace halvoren {

registry::Field<Config> animationTable();

} // namespace halvoren
