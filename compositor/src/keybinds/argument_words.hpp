#pragma once
// The word-level helpers of the argument grammar, shared by its parts.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "keybinds/action_argument.hpp"

namespace halvoren {

// Argument words split into positional words and option values. The views
// point into the caller's words.
struct ActionWords {
    std::vector<std::string_view> positional;
    std::optional<std::string_view> output; // "--output"
    std::optional<std::string_view> window; // "--window"
    std::optional<std::string_view> name;   // "--name"
};

// The options a kind accepts.
enum ActionOption : unsigned {
    OptionOutput = 1,
    OptionWindow = 2,
    OptionName = 4,
};

std::optional<ActionWords> splitActionWords(std::span<const std::string> words, unsigned options);
// The one positional word, when there is exactly one and no option.
std::optional<std::string_view> singleWord(std::span<const std::string> words);
// A decimal int with an optional leading "+".
bool parseSignedPixels(std::string_view text, int& out);

// The effect kinds: a preset or pool name with an optional target.
std::optional<ActionArgument> parseEffectWords(ActionArgKind kind, std::span<const std::string> words);
// A workspace by position or by name, with an optional output.
std::optional<WorkspaceArg> parseWorkspaceSelector(const ActionWords& words);

} // namespace halvoren
