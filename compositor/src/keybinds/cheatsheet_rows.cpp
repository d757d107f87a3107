// The rows of the keybinding cheatsheet: one per chord, alike bindings merged and digit runs folded.

#include "keybinds/cheatsheet_rows.hpp"

#include <algorithm>
#include <map>
#include <tuple>

#include <xkbcommon/xkbcommon.h>

#include "keybinds/action_catalogue.hpp"
#include "keybinds/action_label.hpp"

namespace halvoren {
namespace {

constexpr uint32_t kShift = 1; // wlroots modifier bits
constexpr uint32_t kCtrl = 4;
constexpr uint32_t kAlt = 8;
constexpr uint32_t kLogo = 64;

// Counted in bytes, not characters, and without the ellipsis that is added after a cut.
constexpr size_t kLabelLimit = 32;
constexpr std::string_view kEllipsis = "…";
constexpr std::string_view kEnterArrow = " → ";

struct KeysymAlias {
    std::string_view name;
    std::string_view text;
};

// The left side holds names as xkb_keysym_get_name spells them, which is why Page Up and Page Down
// appear as Prior and Next. Names not listed are shown unchanged.
constexpr KeysymAlias kAliases[] = {
    {"Left", "←"},       {"Right", "→"},    {"Up", "↑"},          {"Down", "↓"},         {"comma", ","},
    {"period", "."},     {"slash", "/"},    {"minus", "-"},       {"equal", "="},        {"semicolon", ";"},
    {"apostrophe", "'"}, {"grave", "`"},    {"bracketleft", "["}, {"bracketright", "]"}, {"backslash", "\\"},
    {"space", "Space"},  {"Prior", "PgUp"}, {"Next", "PgDn"},
};

constexpr std::string_view kWheelNames[] = {"WheelUp", "WheelDown", "WheelLeft", "WheelRight"};

// The actions whose digit chords fold into one row, in folding order.
constexpr KeybindAction kDigitRunActions[] = {
    KeybindAction::WorkspaceSwitch,
    KeybindAction::ColumnMoveToWorkspace,
    KeybindAction::WindowMoveToWorkspace,
    KeybindAction::WindowMoveToWorkspaceSilent,
};

// Bindings equal in all these fields share one entry and differ only in their chord. The label is
// the full one, taken before shortening, so two long spawn commands that differ only near the end
// stay apart.
struct MergeKey {
    std::string submap;
    std::string enterSubmap;
    int32_t action;
    std::string label;
    uint32_t modifiers;
    bool usesMod;
    auto operator<=>(const MergeKey&) const = default;
};

// One entry per MergeKey. The keysym and workspaceLabel come from the first binding merged into
// it; later ones add only a chord.
struct MergedEntry {
    std::vector<std::string> chords;
    std::string label;
    KeybindAction action;
    std::string submap;
    std::string enterSubmap;
    uint32_t keysym;
    std::string workspaceLabel;
    uint32_t modifiers;
    bool usesMod;
};

struct RunKey {
    std::string submap;
    std::string enterSubmap;
    uint32_t modifiers;
    bool usesMod;
    auto operator<=>(const RunKey&) const = default;
};

std::string modifierWords(uint32_t modifiers, bool usesMod) {
    struct Word {
        uint32_t bit;
        std::string_view name;
    };
    // Table order sets word order: modifiers 5 with usesMod gives "Mod+Ctrl+Shift". Bits outside
    // this table are not shown.
    static constexpr Word kWords[] = {{kLogo, "Super"}, {kCtrl, "Ctrl"}, {kAlt, "Alt"}, {kShift, "Shift"}};
    std::string text = usesMod ? "Mod" : "";
    for (const auto& word : kWords) {
        if (!(modifiers & word.bit)) continue;
        if (!text.empty()) text += '+';
        text += word.name;
    }
    return text;
}

std::string prettifyKeysym(uint32_t keysym) {
    char name[64] = {};
    if (xkb_keysym_get_name(keysym, name, sizeof name) < 0) name[0] = '\0';
    std::string_view text(name);
    // Only plain a to z are raised, so a binding on q reads "Q"; longer names go on to the alias
    // table.
    if (text.size() == 1 && text[0] >= 'a' && text[0] <= 'z')
        return std::string(1, static_cast<char>(text[0] - 'a' + 'A'));
    for (const auto& alias : kAliases)
        if (alias.name == text) return std::string(alias.text);
    return std::string(text);
}

std::string keyPart(const Keybind& binding) {
    if (binding.wheel != WheelDirection::None) {
        auto index = static_cast<uint32_t>(binding.wheel);
        // The names start at direction 1, hence the shift by one; a value outside 1 to 4 must not
        // index the array.
        return std::string(index >= 1 && index <= 4 ? kWheelNames[index - 1] : "Wheel?");
    }
    if (binding.button != 0) {
        const char* name = mouseButtonName(binding.button);
        return name ? name : "Mouse?";
    }
    return prettifyKeysym(binding.keysym);
}

std::string chordLabel(const Keybind& binding) {
    std::string text = modifierWords(binding.modifiers, binding.usesMod);
    // A bare modifier binding has no key part, so it returns before the joining plus is added.
    if (binding.modifierOnly) return text;
    if (!text.empty()) text += '+';
    text += keyPart(binding);
    return text;
}

void finishSpawnLabel(MergedEntry& entry, std::string& program, std::string& programArgs) {
    constexpr std::string_view kSpawnPrefix = "spawn ";
    constexpr std::string_view kMsgPrefix = "msg ";
    // For anything but a spawn label, program and programArgs stay as the caller passed them and
    // the label is kept.
    if (entry.action != KeybindAction::Spawn || entry.label.size() <= 5 || !entry.label.starts_with(kSpawnPrefix))
        return;
    std::string_view command = std::string_view(entry.label).substr(kSpawnPrefix.size());
    auto space = command.find(' ');
    // The word is split off before the slash search, so slashes in arguments do not matter. "spawn
    // /usr/bin/foot -e top" gives program "foot" and label "-e top"; without arguments the label
    // is "foot".
    std::string_view word = command.substr(0, space);
    auto slash = word.rfind('/');
    program = std::string(slash == std::string_view::npos ? word : word.substr(slash + 1));
    std::string_view args = space == std::string_view::npos ? std::string_view{} : command.substr(space + 1);
    if (args.size() >= 5 && args.starts_with(kMsgPrefix)) args.remove_prefix(kMsgPrefix.size());
    programArgs = std::string(args);
    entry.label = programArgs.empty() ? program : programArgs;
}

bool isDigitRow(const CheatsheetRow& row) {
    if (row.keysym < XKB_KEY_1 || row.keysym > XKB_KEY_9) return false;
    // The digit must match its workspace: key 3 counts with the label "3", but not with "4" or a
    // longer name.
    return row.workspaceLabel.size() == 1 && row.workspaceLabel[0] == static_cast<char>('0' + (row.keysym - XKB_KEY_0));
}

bool isKeypadRow(const CheatsheetRow& row) { return row.keysym >= XKB_KEY_KP_1 && row.keysym <= XKB_KEY_KP_9; }

void foldDigitRuns(std::vector<CheatsheetRow>& rows, KeybindAction action) {
    std::map<RunKey, std::vector<size_t>> groups;
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& row = rows[i];
        // Only root rows fold; rows inside a submap keep their separate digits.
        if (row.action != action || !row.submap.empty()) continue;
        groups[RunKey{row.submap, row.enterSubmap, row.modifiers, row.usesMod}].push_back(i);
    }
    std::vector<size_t> removed;
    for (const auto& [key, members] : groups) {
        std::vector<size_t> digits;
        std::vector<size_t> keypad;
        for (size_t i : members) {
            if (isDigitRow(rows[i]))
                digits.push_back(i);
            else if (isKeypadRow(rows[i]))
                keypad.push_back(i);
        }
        // A partial run is left untouched, keypad rows included. There can be more than nine,
        // because a keypad chord merged behind its digit carries that digit's keysym.
        if (digits.size() < 9) continue;
        // Indices were collected in ascending order, so the folded row takes the place of the
        // first digit row. Nothing is erased until the loop ends, which keeps this reference and
        // the indices valid.
        auto& first = rows[digits.front()];
        std::string chord = modifierWords(key.modifiers, key.usesMod);
        if (!chord.empty()) chord += '+';
        first.chord = chord + "1…9";
        const ActionSpec* spec = findActionSpec(action);
        first.label = std::string(spec ? spec->name : "unknown") + " 1-9";
        // The label was just overwritten, so the submap suffix must be added again.
        if (!key.enterSubmap.empty()) first.label += std::string(kEnterArrow) + key.enterSubmap;
        removed.insert(removed.end(), digits.begin() + 1, digits.end());
        removed.insert(removed.end(), keypad.begin(), keypad.end());
    }
    // Erasing from the highest index down keeps the remaining ones right; erasing 3 before 7 would
    // shift row 7 to 6.
    std::ranges::sort(removed, std::greater<>{});
    for (size_t i : removed) rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(i));
}

} // namespace

void cutCheatsheetLabel(std::string& label) {
    if (label.size() <= kLabelLimit) return;
    // label[32] exists because the size is above 32. If it is a continuation byte, the cut moves
    // back to the start of that character: one spanning bytes 31 to 33 is dropped whole, leaving
    // 31 bytes plus the ellipsis.
    size_t end = kLabelLimit;
    while (end > 0 && (static_cast<unsigned char>(label[end]) & 0xC0) == 0x80) --end;
    label.resize(end);
    label += kEllipsis;
}

std::vector<CheatsheetRow> buildCheatsheetRows(std::span<const Keybind> bindings) {
    std::vector<MergedEntry> entries;
    // The map only finds entries; the rows follow the vector, in order of first appearance.
    std::map<MergeKey, size_t> index;
    for (const auto& binding : bindings) {
        if (binding.action == KeybindAction::None) continue;
        std::string chord = chordLabel(binding);
        std::string label = actionLabel(binding);
        // An absent and an empty submapAfter become the same text, so they merge and neither gets
        // an arrow.
        std::string enter = binding.submapAfter.value_or("");
        MergeKey key{binding.submap,    enter,          static_cast<int32_t>(binding.action), label,
                     binding.modifiers, binding.usesMod};
        if (auto found = index.find(key); found != index.end()) {
            entries[found->second].chords.push_back(std::move(chord));
            continue;
        }
        std::string workspaceLabel;
        if (auto* workspace = std::get_if<WorkspaceArg>(&binding.argument))
            workspaceLabel = workspaceReferenceLabel(workspace->workspace);
        // size() is the index the entry pushed next will have, so this must come before push_back.
        index.emplace(std::move(key), entries.size());
        entries.push_back(MergedEntry{{std::move(chord)},
                                      std::move(label),
                                      binding.action,
                                      binding.submap,
                                      std::move(enter),
                                      binding.keysym,
                                      std::move(workspaceLabel),
                                      binding.modifiers,
                                      binding.usesMod});
    }

    std::vector<CheatsheetRow> rows;
    // Each binding that has an action ends up as exactly one row, so this capacity is enough.
    rows.reserve(bindings.size());
    for (auto& entry : entries) {
        std::string program;
        std::string programArgs;
        finishSpawnLabel(entry, program, programArgs);
        // Spawn labels are shortened first, so the limit applies to the text shown. The arrow
        // follows the cut, so the submap name is never truncated.
        cutCheatsheetLabel(entry.label);
        if (!entry.enterSubmap.empty()) entry.label += std::string(kEnterArrow) + entry.enterSubmap;
        for (size_t i = 0; i < entry.chords.size(); ++i) {
            // Only the first chord shows the label; the others get the ditto mark but carry the
            // same data, which the folding below reads.
            rows.push_back(CheatsheetRow{std::move(entry.chords[i]), i == 0 ? entry.label : std::string(kDittoMark),
                                         entry.action, entry.submap, entry.enterSubmap, program, programArgs,
                                         entry.keysym, entry.workspaceLabel, entry.modifiers, entry.usesMod});
        }
    }

    // Each call scans the rows afresh, since the previous fold may have erased some and shifted
    // the indices.
    for (auto action : kDigitRunActions) foldDigitRuns(rows, action);
    return rows;
}

} // namespace halvoren
