#pragma once
// The root entries of the [input] and [keybinds] tables.

#include "config/config.hpp"
#include "config/registry.hpp"

namespace halvoren {

// Keyboards, touchpads, mice, tablets, touch screens, the cursor, drag edge
// scrolling, pointer focus and the [[input.device]] rules.
registry::Field<Config> inputTable();
const registry::Fields<Config::Input>& inputFields();

// Chords bound to action strings, or to tables of an action and options.
registry::Field<Config> keybindsTable();

// Warns once per scroll-button setting that a binding on the same button
// only fires when the button is released without motion.
void warnScrollButtonBinds(const Config& config);

} // namespace halvoren
