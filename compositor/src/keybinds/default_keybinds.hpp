#pragma once
#include <vector>

#include "keybinds/keybind.hpp"

namespace halvoren {

// The built-in bindings, all on the main modifier, in their fixed order; a
// new list on every call. Configured chords replace them one by one.
std::vector<Keybind> defaultKeybinds();

} // namespace halvoren
