// The short label of a binding's action: its name and argument written back in the action grammar.

#include "keybinds/action_label.hpp"

#include <format>

#include "app/text_format.hpp"
#include "keybinds/action_catalogue.hpp"

namespace halvoren {
namespace {

// Turns a binding back into the text a user would write for it. actionLabel looks up the action's
// spec, checks that the argument holds the variant alternative that the spec's kind calls for, and
// then visits it with ArgumentLabel, which starts from the spec's name. Fractions are formatted
// before the visit because their sign depends on the kind, which the visitor does not know. A
// workspace name made only of digits gets a "--name" prefix, since "42" alone would mean a
// position; an empty text does not count as digits.
bool allDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Leaves out the separating blank when there is no text, so an optional argument that was not
// given yields the bare name.
std::string nameAnd(std::string_view name, std::string_view text) {
    if (text.empty()) return std::string(name);
    return formatText("{} {}", name, text);
}

// The label of an argument of the alternative its kind produces.
struct ArgumentLabel {
    // A view of the spec's name; the visitor is a temporary that lives only for the visit in
    // actionLabel.
    std::string_view name;

    std::string operator()(const std::monostate&) const { return std::string(name); }
    std::string operator()(const SpawnArg& arg) const { return formatText("{} {}", name, arg.command); }
    std::string operator()(const SubmapArg& arg) const {
        // An empty submap name is shown as "unnamed" so that the label does not end in a blank.
        return formatText("{} {}", name, arg.name.empty() ? std::string_view("unnamed") : arg.name);
    }
    std::string operator()(const WorkspaceArg& arg) const {
        std::string label = formatText("{} {}", name, workspaceReferenceLabel(arg.workspace));
        if (!arg.output.empty()) label += " --output " + arg.output;
        return label;
    }
    std::string operator()(const WorkspaceMoveToOutputArg& arg) const {
        std::string label = formatText("{} {}", name, arg.destination);
        // The workspace is optional here. Without it the label stops at the destination; with it
        // the label reads like "<name> <destination> 3 --output DP-1".
        if (arg.workspace) {
            label += ' ';
            label += workspaceReferenceLabel(arg.workspace->workspace);
            appendFlag(label, "output", arg.workspace->output);
        }
        return label;
    }
    std::string operator()(const OutputArg& arg) const { return nameAnd(name, arg.output); }
    std::string operator()(const ScratchpadArg& arg) const { return nameAnd(name, arg.name); }
    std::string operator()(const WindowIdArg& arg) const { return nameAnd(name, arg.window); }
    std::string operator()(const LayoutModeArg& arg) const {
        // A fixed mode is written alone. Otherwise the word "toggle" comes first, followed by the
        // modes of the cycle in their stored order; an empty cycle leaves just "toggle".
        if (arg.mode) return formatText("{} {}", name, layoutModeName(*arg.mode));
        std::string label = formatText("{} toggle", name);
        for (auto mode : arg.cycle) {
            label += ' ';
            label += layoutModeName(mode);
        }
        return label;
    }
    std::string operator()(const WindowRegionArg& arg) const {
        return formatText("{} {}", name, windowRegionName(arg.region));
    }
    std::string operator()(const ColumnDisplayArg& arg) const {
        return formatText("{} {}", name, arg.display == ColumnDisplay::Tabbed ? "tabbed" : "normal");
    }
    std::string operator()(const TabIndexArg& arg) const { return formatText("{} {}", name, arg.index); }
    std::string operator()(const QuitArg& arg) const {
        return arg.skipConfirmation ? formatText("{} skip-confirmation", name) : std::string(name);
    }
    std::string operator()(const EffectWindowArg& arg) const {
        std::string text = arg.effect;
        // The effect goes in first, so appendFlag adds a blank only when there is an effect to
        // separate from. With both parts empty the text stays empty and nameAnd returns the name
        // alone.
        appendFlag(text, "window", arg.window);
        return nameAnd(name, text);
    }
    std::string operator()(const EffectScreenArg& arg) const {
        std::string text = arg.effect;
        appendFlag(text, "output", arg.output);
        return nameAnd(name, text);
    }
    std::string operator()(const EffectCursorArg& arg) const { return nameAnd(name, arg.effect); }
    std::string operator()(const SdrWhiteArg& arg) const {
        // The g format drops trailing zeros, so 250.0 is written as "250" and 250.5 as "250.5".
        std::string text = formatText("{:g}", arg.nits);
        appendFlag(text, "output", arg.output);
        return formatText("{} {}", name, text);
    }
    std::string operator()(const WindowMoveToArg& arg) const {
        std::string text = formatText("{} {} {}", windowPositionAnchorName(arg.anchor), arg.x, arg.y);
        appendFlag(text, "window", arg.window);
        return formatText("{} {}", name, text);
    }
    std::string operator()(const WindowMoveByArg& arg) const {
        std::string text = formatText("{} {}", arg.dx, arg.dy);
        appendFlag(text, "window", arg.window);
        return formatText("{} {}", name, text);
    }
    // Fractions read differently by kind: handled before the visit.
    std::string operator()(const FractionArg&) const { return std::string(name); }
};

// The alternative each kind produces.
size_t expectedAlternative(ActionArgKind kind) {
    // Indexed by the numeric value of the kind, so the rows must stay in the order of
    // ActionArgKind, and each number must match the position of the alternative in the argument
    // variant. Kinds may share an alternative: OutputName and OptionalOutputName both give 5. A
    // new kind or a reordered variant has to be reflected here, or labels lose their arguments.
    constexpr size_t kAlternatives[] = {
        0,  // None
        1,  // Command
        2,  // SubmapName
        3,  // Fraction
        4,  // WorkspaceSelector
        19, // WorkspaceToOutput
        5,  // OutputName
        5,  // OptionalOutputName
        6,  // OptionalScratchpad
        7,  // WindowId
        7,  // OptionalWindowId
        3,  // FractionDelta
        8,  // LayoutModeChoice
        18, // RegionName
        9,  // ColumnDisplayName
        10, // TabIndex
        11, // QuitOptions
        12, // EffectWindowSet
        12, // EffectWindowCycle
        13, // EffectScreenSet
        13, // EffectScreenCycle
        14, // EffectCursorSet
        14, // EffectCursorCycle
        15, // SdrWhite
        16, // WindowMoveTo
        17, // WindowMoveBy
    };
    auto index = static_cast<size_t>(kind);
    // A kind past the end of the table gives 0, the alternative of an action without argument, so
    // its label is the bare name.
    return index < std::size(kAlternatives) ? kAlternatives[index] : 0;
}

} // namespace

void appendFlag(std::string& text, std::string_view flag, std::string_view value) {
    if (value.empty()) return;
    if (!text.empty()) text += ' ';
    text += formatText("--{} {}", flag, value);
}

std::string workspaceReferenceLabel(const WorkspaceSelector& selector) {
    if (auto* index = std::get_if<WorkspaceIndex>(&selector)) return std::to_string(index->index);
    if (auto* named = std::get_if<WorkspaceName>(&selector)) {
        // A name of digits would read back as a position.
        if (allDigits(named->name)) return "--name " + named->name;
        return named->name;
    }
    // A selector that holds neither a position nor a name has no text.
    return {};
}

std::string actionLabel(const Keybind& binding) {
    const ActionSpec* spec = findActionSpec(binding.action);
    if (!spec) return "unknown";
    size_t alternative = expectedAlternative(spec->kind);
    // A binding whose argument does not fit its action still gets a label, the name alone, instead
    // of words that belong to another kind.
    if (alternative == 0 || binding.argument.index() != alternative) return std::string(spec->name);
    if (auto* fraction = std::get_if<FractionArg>(&binding.argument)) {
        // A delta always shows its sign, so 0.1 reads "+0.1" and -0.1 reads "-0.1". Both forms
        // keep two significant digits: 0.3333 reads "0.33" as a fraction and "+0.33" as a delta.
        if (spec->kind == ActionArgKind::FractionDelta) return formatText("{} {:+.2g}", spec->name, fraction->value);
        return formatText("{} {:.2g}", spec->name, fraction->value);
    }
    return std::visit(ArgumentLabel{spec->name}, binding.argument);
}

} // namespace halvoren
