// The parsers of every action argument syntax, from the words after an action's name.

#include "keybinds/action_argument.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ranges>

#include "keybinds/action_catalogue.hpp"
#include "keybinds/argument_words.hpp"

namespace halvoren {
namespace {

using Words = std::span<const std::string>;
using Result = std::optional<ActionArgument>;

// A whole word read as a double in the general format (no leading "+").
std::optional<double> numberWord(std::string_view text) {
    double value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// A whole word read as a decimal int (no leading "+").
std::optional<int> intWord(std::string_view text) {
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

Result parseCommand(Words words) {
    std::string command;
    for (const auto& word : words) {
        if (command.empty()) {
            command = word;
        } else {
            command += ' ';
            command += word;
        }
    }
    if (command.empty()) return std::nullopt;
    return SpawnArg{std::move(command)};
}

Result parseSubmapName(Words words) {
    auto word = singleWord(words);
    if (!word || *word == "disable" || word->contains(']')) return std::nullopt;
    return SubmapArg{std::string(*word)};
}

Result parseFraction(Words words) {
    auto word = singleWord(words);
    if (!word) return std::nullopt;
    auto value = numberWord(*word);
    if (!value || !validActionFraction(*value)) return std::nullopt;
    return FractionArg{*value};
}

Result parseFractionDelta(Words words) {
    auto word = singleWord(words);
    if (!word) return std::nullopt;
    std::string_view text = *word;
    if (text.starts_with('+')) text.remove_prefix(1);
    auto value = numberWord(text);
    if (!value || !validActionFractionDelta(*value)) return std::nullopt;
    return FractionArg{*value};
}

Result parseWorkspace(Words words) {
    auto split = splitActionWords(words, OptionOutput | OptionName);
    if (!split) return std::nullopt;
    auto selector = parseWorkspaceSelector(*split);
    if (!selector) return std::nullopt;
    return std::move(*selector);
}

Result parseWorkspaceToOutput(Words words) {
    auto split = splitActionWords(words, OptionOutput | OptionName);
    if (!split || split->positional.empty()) return std::nullopt;
    WorkspaceMoveToOutputArg arg;
    arg.destination = std::string(split->positional.front());
    split->positional.erase(split->positional.begin());
    if (!split->positional.empty() || split->name || split->output) {
        // Any "--output" belongs to the workspace: the output it is on.
        auto selector = parseWorkspaceSelector(*split);
        if (!selector) return std::nullopt;
        arg.workspace = std::move(*selector);
    }
    return arg;
}

// No word gives an empty name, one word gives that word.
Result parseOptionalOutput(Words words) {
    auto split = splitActionWords(words, 0);
    if (!split || split->positional.size() > 1) return std::nullopt;
    OutputArg arg;
    if (!split->positional.empty()) arg.output = split->positional.front();
    return arg;
}

Result parseOptionalScratchpad(Words words) {
    auto split = splitActionWords(words, 0);
    if (!split || split->positional.size() > 1) return std::nullopt;
    ScratchpadArg arg;
    if (!split->positional.empty()) arg.name = split->positional.front();
    return arg;
}

Result parseOptionalWindowId(Words words) {
    auto split = splitActionWords(words, 0);
    if (!split || split->positional.size() > 1) return std::nullopt;
    WindowIdArg arg;
    if (!split->positional.empty()) arg.window = split->positional.front();
    return arg;
}

Result parseLayoutModeChoice(Words words) {
    auto split = splitActionWords(words, 0);
    if (!split || split->positional.empty()) return std::nullopt;
    const auto& positional = split->positional;
    LayoutModeArg arg;
    if (positional.size() == 1) {
        if (positional[0] == "toggle") return arg;
        arg.mode = layoutModeNamed(positional[0]);
        if (!arg.mode) return std::nullopt;
        return arg;
    }
    if (positional[0] != "toggle" || positional.size() == 2) return std::nullopt;
    for (auto word : positional | std::views::drop(1)) {
        auto mode = layoutModeNamed(word);
        if (!mode || std::ranges::contains(arg.cycle, *mode)) return std::nullopt;
        arg.cycle.push_back(*mode);
    }
    return arg;
}

Result parseRegionName(Words words) {
    auto word = singleWord(words);
    if (!word) return std::nullopt;
    auto region = windowRegionNamed(*word);
    if (!region) return std::nullopt;
    return WindowRegionArg{*region};
}

Result parseColumnDisplay(Words words) {
    auto word = singleWord(words);
    if (!word) return std::nullopt;
    if (*word == "normal") return ColumnDisplayArg{ColumnDisplay::Normal};
    if (*word == "tabbed") return ColumnDisplayArg{ColumnDisplay::Tabbed};
    return std::nullopt;
}

Result parseTabIndex(Words words) {
    auto word = singleWord(words);
    if (!word) return std::nullopt;
    auto index = intWord(*word);
    if (!index || *index == 0) return std::nullopt;
    return TabIndexArg{*index};
}

Result parseQuitOptions(Words words) {
    auto split = splitActionWords(words, 0);
    if (!split) return std::nullopt;
    if (split->positional.empty()) return QuitArg{false};
    if (split->positional.size() == 1 && split->positional[0] == "skip-confirmation") return QuitArg{true};
    return std::nullopt;
}

Result parseSdrWhite(Words words) {
    auto split = splitActionWords(words, OptionOutput);
    if (!split || split->positional.size() != 1) return std::nullopt;
    auto nits = numberWord(split->positional[0]);
    if (!nits || !validSdrWhiteNits(*nits)) return std::nullopt;
    return SdrWhiteArg{*nits, std::string(split->output.value_or(""))};
}

Result parseWindowMoveTo(Words words) {
    auto split = splitActionWords(words, OptionWindow);
    if (!split || split->positional.size() != 3) return std::nullopt;
    auto anchor = windowPositionAnchorNamed(split->positional[0]);
    int x = 0;
    int y = 0;
    if (!anchor || !parseSignedPixels(split->positional[1], x) || !parseSignedPixels(split->positional[2], y))
        return std::nullopt;
    return WindowMoveToArg{std::string(split->window.value_or("")), x, y, *anchor};
}

Result parseWindowMoveBy(Words words) {
    auto split = splitActionWords(words, OptionWindow);
    if (!split || split->positional.size() != 2) return std::nullopt;
    int dx = 0;
    int dy = 0;
    if (!parseSignedPixels(split->positional[0], dx) || !parseSignedPixels(split->positional[1], dy))
        return std::nullopt;
    return WindowMoveByArg{std::string(split->window.value_or("")), dx, dy};
}

} // namespace

std::string_view windowPositionAnchorName(WindowPositionAnchor anchor) {
    for (const auto& row : kWindowPositionAnchorNames)
        if (row.anchor == anchor) return row.name;
    return {};
}

std::optional<WindowPositionAnchor> windowPositionAnchorNamed(std::string_view name) {
    for (const auto& row : kWindowPositionAnchorNames)
        if (row.name == name) return row.anchor;
    return std::nullopt;
}

bool validActionFraction(double value) { return std::isfinite(value) && value >= 0.1 && value <= 4.0; }

bool validActionFractionDelta(double value) { return std::isfinite(value) && value != 0 && std::fabs(value) <= 0.9; }

bool validSdrWhiteNits(double value) { return std::isfinite(value) && value >= 80 && value <= 1000; }

std::optional<ActionWords> splitActionWords(std::span<const std::string> words, unsigned options) {
    struct Option {
        std::string_view word;
        unsigned bit;
        std::optional<std::string_view> ActionWords::* slot;
    };
    static constexpr Option kOptions[] = {
        {"--output", OptionOutput, &ActionWords::output},
        {"--window", OptionWindow, &ActionWords::window},
        {"--name", OptionName, &ActionWords::name},
    };
    ActionWords result;
    for (size_t i = 0; i < words.size(); ++i) {
        std::string_view word = words[i];
        if (word.empty()) return std::nullopt;
        if (!word.starts_with("--")) {
            result.positional.push_back(word);
            continue;
        }
        const Option* option = nullptr;
        for (const auto& candidate : kOptions)
            if (candidate.word == word && (options & candidate.bit)) option = &candidate;
        if (!option) return std::nullopt;
        auto& slot = result.*(option->slot);
        if (slot || i + 1 >= words.size() || words[i + 1].empty()) return std::nullopt;
        slot = std::string_view(words[++i]);
    }
    return result;
}

std::optional<std::string_view> singleWord(std::span<const std::string> words) {
    auto split = splitActionWords(words, 0);
    if (!split || split->positional.size() != 1) return std::nullopt;
    return split->positional.front();
}

bool parseSignedPixels(std::string_view text, int& out) {
    if (text.empty()) return false;
    if (text.size() > 1 && text.front() == '+') text.remove_prefix(1);
    auto value = intWord(text);
    if (!value) return false;
    out = *value;
    return true;
}

std::optional<ActionArgument> parseActionPayload(const ActionSpec& spec, std::span<const std::string> words) {
    switch (spec.kind) {
    case ActionArgKind::None:
        if (!words.empty()) return std::nullopt;
        return std::monostate{};
    case ActionArgKind::Command: return parseCommand(words);
    case ActionArgKind::SubmapName: return parseSubmapName(words);
    case ActionArgKind::Fraction: return parseFraction(words);
    case ActionArgKind::WorkspaceSelector: return parseWorkspace(words);
    case ActionArgKind::WorkspaceToOutput: return parseWorkspaceToOutput(words);
    case ActionArgKind::OutputName: {
        auto word = singleWord(words);
        if (!word) return std::nullopt;
        return OutputArg{std::string(*word)};
    }
    case ActionArgKind::OptionalOutputName: return parseOptionalOutput(words);
    case ActionArgKind::OptionalScratchpad: return parseOptionalScratchpad(words);
    case ActionArgKind::WindowId: {
        auto word = singleWord(words);
        if (!word) return std::nullopt;
        return WindowIdArg{std::string(*word)};
    }
    case ActionArgKind::OptionalWindowId: return parseOptionalWindowId(words);
    case ActionArgKind::FractionDelta: return parseFractionDelta(words);
    case ActionArgKind::LayoutModeChoice: return parseLayoutModeChoice(words);
    case ActionArgKind::RegionName: return parseRegionName(words);
    case ActionArgKind::ColumnDisplayName: return parseColumnDisplay(words);
    case ActionArgKind::TabIndex: return parseTabIndex(words);
    case ActionArgKind::QuitOptions: return parseQuitOptions(words);
    case ActionArgKind::EffectWindowSet:
    case ActionArgKind::EffectWindowCycle:
    case ActionArgKind::EffectScreenSet:
    case ActionArgKind::EffectScreenCycle:
    case ActionArgKind::EffectCursorSet:
    case ActionArgKind::EffectCursorCycle: return parseEffectWords(spec.kind, words);
    case ActionArgKind::SdrWhite: return parseSdrWhite(words);
    case ActionArgKind::WindowMoveTo: return parseWindowMoveTo(words);
    case ActionArgKind::WindowMoveBy: return parseWindowMoveBy(words);
    }
    return std::nullopt;
}

} // namespace halvoren
