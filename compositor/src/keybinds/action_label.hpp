#pragma once
// The short text that names a binding's action: its name followed by its
// argument, written back in the words of the action grammar.

#include <string>
#include <string_view>

#include "keybinds/keybind.hpp"

namespace halvoren {

std::string actionLabel(const Keybind& binding);
// Appends " --<flag> <value>" (no blank on an empty text); nothing for an empty value.
void appendFlag(std::string& text, std::string_view flag, std::string_view value);
// "3" for a position; a name as it is, or "--name 42" for a name of digits.
std::string workspaceReferenceLabel(const WorkspaceSelector& selector);

} // namespace halvoren
