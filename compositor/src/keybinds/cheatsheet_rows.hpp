#pragma once
// The rows of the keybinding cheatsheet: one per chord, bindings that do the
// same merged into adjacent rows, digit runs folded into one.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "keybinds/keybind.hpp"

namespace halvoren {

struct CheatsheetRow {
    std::string chord; // "Mod+Shift+Q"
    std::string label; // the action label, or "″" under the first row of a merged set
    KeybindAction action = KeybindAction::None;
    std::string submap;         // empty for global bindings
    std::string enterSubmap;    // the submap the bindings enter, or empty
    std::string program;        // spawn rows: the base name of the program
    std::string programArgs;    // spawn rows: the words after it
    uint32_t keysym = 0;        // of the first binding of the set
    std::string workspaceLabel; // of a workspace argument, else empty
    uint32_t modifiers = 0;
    bool usesMod = false;
};

inline constexpr std::string_view kDittoMark = "″";

// Cuts a label longer than 32 bytes to 32 (moved back to the start of a
// UTF-8 sequence) and appends "…".
void cutCheatsheetLabel(std::string& label);
// Rows for the bindings, in binding order; bindings without action are left out.
std::vector<CheatsheetRow> buildCheatsheetRows(std::span<const Keybind> bindings);

} // namespace halvoren
