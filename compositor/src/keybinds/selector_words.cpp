// The words of effect and workspace selectors in action arguments.

#include <charconv>

#include "keybinds/argument_words.hpp"

namespace halvoren {
namespace {

// Turns the words of an action argument into typed arguments and answers nullopt for words that do
// not fit. parseEffectWords splits its words itself, with the options its kind allows, while
// parseWorkspaceSelector takes words that are already split and chooses between a name and an
// index from 1 to this limit.
constexpr uint64_t kMaxWorkspaceIndex = 64;

bool isCycleKind(ActionArgKind kind) {
    return kind == ActionArgKind::EffectWindowCycle || kind == ActionArgKind::EffectScreenCycle ||
           kind == ActionArgKind::EffectCursorCycle;
}

// The cursor kinds fall to the default: they take neither a window nor an output option.
unsigned effectOptions(ActionArgKind kind) {
    switch (kind) {
    case ActionArgKind::EffectWindowSet:
    case ActionArgKind::EffectWindowCycle: return OptionWindow;
    case ActionArgKind::EffectScreenSet:
    case ActionArgKind::EffectScreenCycle: return OptionOutput;
    default: return 0;
    }
}

bool allDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

} // namespace

std::optional<ActionArgument> parseEffectWords(ActionArgKind kind, std::span<const std::string> words) {
    auto split = splitActionWords(words, effectOptions(kind));
    if (!split || split->positional.size() > 1) return std::nullopt;
    std::string effect;
    // Only a cycle may leave the effect out; its argument then carries an empty effect.
    if (split->positional.empty()) {
        if (!isCycleKind(kind)) return std::nullopt;
    } else {
        // "off" switches a slot off; a pool cannot be called that.
        if (isCycleKind(kind) && split->positional[0] == "off") return std::nullopt;
        effect = split->positional[0];
    }
    switch (kind) {
    case ActionArgKind::EffectWindowSet:
    case ActionArgKind::EffectWindowCycle:
        return EffectWindowArg{std::move(effect), std::string(split->window.value_or(""))};
    case ActionArgKind::EffectScreenSet:
    case ActionArgKind::EffectScreenCycle:
        return EffectScreenArg{std::move(effect), std::string(split->output.value_or(""))};
    case ActionArgKind::EffectCursorSet:
    case ActionArgKind::EffectCursorCycle: return EffectCursorArg{std::move(effect)};
    default: return std::nullopt;
    }
}

// A positional "4" gives index 4 and "web" a name, while "0" and "65" are rejected. After "--name"
// digits are not interpreted, so "4" given there stays a name.
std::optional<WorkspaceArg> parseWorkspaceSelector(const ActionWords& words) {
    // Either one positional word or "--name", never both and never neither.
    if (words.positional.size() + (words.name ? 1 : 0) != 1) return std::nullopt;
    WorkspaceArg arg;
    arg.output = std::string(words.output.value_or(""));
    if (words.name) {
        arg.workspace = WorkspaceName{std::string(*words.name)};
        return arg;
    }
    std::string_view word = words.positional.front();
    if (!allDigits(word)) {
        arg.workspace = WorkspaceName{std::string(word)};
        return arg;
    }
    // Digits alone can still overflow 64 bits; from_chars then sets `ec` and the selector is
    // rejected. Leading zeros are accepted: "007" is index 7.
    uint64_t index = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), index);
    if (ec != std::errc{} || end != word.data() + word.size()) return std::nullopt;
    if (index < 1 || index > kMaxWorkspaceIndex) return std::nullopt;
    arg.workspace = WorkspaceIndex{index};
    return arg;
}

} // namespace halvoren
