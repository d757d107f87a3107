#pragma once
// Action texts: an action's name followed by its argument words
// ("workspace-switch 3 --output DP-1", "spawn foot --server").

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "keybinds/keybind.hpp"

namespace halvoren {

// Parses a whole action text into the action and argument of `out`; no
// other field is touched, and nothing at all on failure.
bool parseAction(std::string_view text, Keybind& out);
// The same for words already separated: the action name first.
bool parseActionWords(std::span<const std::string> words, Keybind& out);
// The words of a text after shell-like quoting and escaping; nothing when
// the quoting is broken.
std::optional<std::vector<std::string>> splitActionString(std::string_view text);

// The preset or pool an effect action names.
struct EffectActionReference {
    std::string_view name; // into the binding's argument
    EffectKind kind;
    bool pool; // a cycle action: the name must be a pool
};

std::optional<EffectActionReference> effectActionReference(const Keybind& binding);

} // namespace halvoren
