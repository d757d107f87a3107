// Action texts: splitting and parsing "name argument..." into a binding, and the effects an action names.

#include "keybinds/action_string.hpp"

#include "keybinds/action_catalogue.hpp"

namespace halvoren {
namespace {

// Turns action text into a binding and tells which effect a binding refers to. parseAction reads
// the first word to find the action; a command action keeps the rest of the text as it is, while
// others go through splitActionString, which resolves quotes and escapes. Both paths end in
// parseActionWords, which writes the action and argument. effectActionReference works the other
// way, from a finished binding to the effect name inside its argument.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

size_t skipSpace(std::string_view text, size_t at) {
    while (at < text.size() && isSpace(text[at])) ++at;
    return at;
}

// Ties an effect action to the kind of effect it changes and to whether its name is a pool.
struct EffectActionRow {
    KeybindAction action;
    EffectKind kind;
    bool pool;
};

constexpr EffectActionRow kEffectActions[] = {
    {KeybindAction::EffectWindowSet, EffectKind::Window, false},
    {KeybindAction::EffectWindowCycle, EffectKind::Window, true},
    {KeybindAction::EffectBorderSet, EffectKind::Border, false},
    {KeybindAction::EffectBorderCycle, EffectKind::Border, true},
    {KeybindAction::EffectScreenSet, EffectKind::Screen, false},
    {KeybindAction::EffectScreenCycle, EffectKind::Screen, true},
    {KeybindAction::EffectCursorSet, EffectKind::Cursor, false},
    {KeybindAction::EffectCursorCycle, EffectKind::Cursor, true},
};

// The effect name of the alternative the kind needs, or null.
const std::string* effectName(const ActionArgument& argument, EffectKind kind) {
    switch (kind) {
    // Border actions carry the same argument alternative as window actions, so the two kinds share
    // this branch.
    case EffectKind::Window:
    case EffectKind::Border:
        if (auto* arg = std::get_if<EffectWindowArg>(&argument)) return &arg->effect;
        return nullptr;
    case EffectKind::Screen:
        if (auto* arg = std::get_if<EffectScreenArg>(&argument)) return &arg->effect;
        return nullptr;
    case EffectKind::Cursor:
        if (auto* arg = std::get_if<EffectCursorArg>(&argument)) return &arg->effect;
        return nullptr;
    default: return nullptr;
    }
}

} // namespace

bool parseActionWords(std::span<const std::string> words, Keybind& out) {
    if (words.empty()) return false;
    const ActionSpec* spec = findActionSpec(words.front());
    if (!spec) return false;
    auto argument = parseActionPayload(*spec, words.subspan(1));
    if (!argument) return false;
    // The binding is written only once the payload has parsed, which keeps it unchanged on
    // failure.
    out.action = spec->id;
    out.argument = std::move(*argument);
    return true;
}

bool parseAction(std::string_view text, Keybind& out) {
    size_t start = skipSpace(text, 0);
    if (start == text.size()) return false;
    size_t end = start;
    while (end < text.size() && !isSpace(text[end])) ++end;
    std::string name(text.substr(start, end - start));
    const ActionSpec* spec = findActionSpec(name);
    if (spec && spec->kind == ActionArgKind::Command) {
        // The command goes to the shell verbatim; it does its own quoting.
        std::vector<std::string> words{std::move(name)};
        size_t rest = skipSpace(text, end);
        // The remainder becomes a single word: `spawn sh -c "a b"` gives "spawn" and `sh -c "a
        // b"`, quotes included. With nothing after the name, only the name is passed on.
        if (rest < text.size()) words.emplace_back(text.substr(rest));
        return parseActionWords(words, out);
    }
    auto words = splitActionString(text);
    return words && parseActionWords(*words, out);
}

std::optional<std::vector<std::string>> splitActionString(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    // Tells an empty quoted word from no word at all: '' sets it without adding characters, so an
    // empty word is still pushed, while repeated blanks push nothing.
    bool started = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (isSpace(c)) {
            if (started) words.push_back(std::move(word));
            word.clear();
            started = false;
        } else if (c == '\'') {
            // Nothing is an escape inside single quotes; the text up to the next quote is taken
            // literally.
            auto close = text.find('\'', i + 1);
            if (close == std::string_view::npos) return std::nullopt;
            word.append(text.substr(i + 1, close - i - 1));
            started = true;
            i = close;
        } else if (c == '"') {
            size_t j = i + 1;
            for (; j < text.size() && text[j] != '"'; ++j) {
                // Inside double quotes a backslash escapes only a quote or another backslash.
                // Before other characters it stays, so "a\n" yields a, backslash, n.
                if (text[j] == '\\' && j + 1 < text.size() && (text[j + 1] == '"' || text[j + 1] == '\\')) ++j;
                word += text[j];
            }
            if (j >= text.size()) return std::nullopt;
            started = true;
            i = j;
        } else if (c == '\\') {
            // A backslash as the last character has nothing to escape, so the whole text is
            // refused.
            if (i + 1 >= text.size()) return std::nullopt;
            word += text[++i];
            started = true;
        } else {
            word += c;
            started = true;
        }
    }
    if (started) words.push_back(std::move(word));
    return words;
}

std::optional<EffectActionReference> effectActionReference(const Keybind& binding) {
    for (const auto& row : kEffectActions) {
        if (row.action != binding.action) continue;
        const std::string* name = effectName(binding.argument, row.kind);
        // "off" and an empty name refer to no preset or pool, so there is nothing to look up.
        if (!name || name->empty() || *name == "off") return std::nullopt;
        return EffectActionReference{*name, row.kind, row.pool};
    }
    return std::nullopt;
}

} // namespace halvoren
