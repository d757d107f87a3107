#pragma once
// Chords: the texts that name what triggers a binding ("Mod+Shift+h",
// "Super", "Mod+WheelUp", "submap[resize],l").

#include <string_view>

#include "keybinds/keybind.hpp"

namespace halvoren {

// Resets `out` to the default binding and fills its chord fields. False for
// a text that is no chord; `out` may then hold a partial result.
bool parseChord(std::string_view chord, Keybind& out);

} // namespace halvoren
