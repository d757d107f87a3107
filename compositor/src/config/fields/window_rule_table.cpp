// The keys of [[window_rule]]: its match conditions and the settings and placement it gives a window.

#include <cmath>
#include <format>
#include <limits>

#include <toml++/toml.hpp>

#include "config/config.hpp"
#include "config/diagnostics.hpp"
#include "config/effect_references.hpp"
#include "config/fields/factories.hpp"
#include "config/fields/layout_tables.hpp"
#include "config/fields/rule_list_fields.hpp"
#include "config/fields/rule_patterns.hpp"
#include "config/fields/rule_tables.hpp"
#include "config/fields/title_bar_buttons.hpp"
#include "effects/effect_field.hpp"

namespace halvoren {
namespace {

using registry::KeyDescription;
using registry::ReadContext;
using Fields = registry::Fields<WindowRule>;

// Defines the keys of a window rule, reads them and decides whether a finished rule is kept.
// windowRuleFields builds the field list once, and windowRuleTable passes it to registry::rules
// together with acceptWindowRule, the final check. The match and floating-size sub-tables write
// into the same WindowRule as the top-level keys, not into a child record. Keys with several
// accepted forms, or with parts that depend on each other, have readers of their own, which warn
// about a bad value and leave the rule's member as it was.
constexpr int32_t kPositionBound = 100000;
// A floating window's default size as a share of its output.
constexpr double kMinFloatingShare = 0.1;
constexpr double kMaxFloatingShare = 1.0;
// The largest default size in pixels, of a floating window or of a column.
constexpr int kMaxRuleSizePx = 100000;
// Border widths and the corner radius, in pixels.
constexpr int kMaxRuleChromePx = 100;
// A new column's default extent as a fraction of the viewport, as the
// [layout] extents.
constexpr double kMinRuleExtentFraction = 0.1;
// A column may be longer than the viewport, so this goes past 1, where the floating share stops;
// 4.0 means four viewports.
constexpr double kMaxRuleExtentFraction = 4.0;

// Members other than type and format keep their defaults; callers add bounds, names or a sub-path
// to the copy they get.
KeyDescription describedAs(std::string_view type, std::string_view format = {}) {
    KeyDescription description;
    description.type = type;
    description.format = format;
    return description;
}

// An empty string is refused just like a non-string, and the member then stays as it was. An
// optional that has been set from the file therefore holds at least one character.
template <typename T>
registry::Field<T> nonEmptyText(std::string_view key, std::optional<std::string> T::* member) {
    return registry::custom<T>(key, describedAs("string"),
                               [member](const toml::node& node, const std::string& path, T& record, ReadContext&) {
                                   const std::string* text = stringValue(node);
                                   if (text && !text->empty())
                                       record.*member = *text;
                                   else
                                       warnAt(node.source(), "ignoring {} (expected non-empty string)", path);
                               });
}

// --- match ----------------------------------------------------------------

bool rejectUnlessTable(const toml::node& node, WindowRule&, ReadContext&) { return node.is_table(); }

// Each condition goes through registry::strict, which the settings in windowRuleFields do not. A
// condition that was merely dropped with a warning would leave the rule matching more windows than
// its text says. A new condition belongs in this list with the same wrapper.
const Fields& matchFields() {
    static const Fields fields{
        registry::strict(regexField<WindowRule>("app_id", &WindowRule::appId)),
        registry::strict(regexField<WindowRule>("title", &WindowRule::title)),
        registry::strict(regexField<WindowRule>("xdg_tag", &WindowRule::xdgTag)),
        registry::strict(
            registry::choice("content_type", &WindowRule::contentType, contentTypes(), registry::Case::Sensitive)),
        registry::strict(registry::boolean("is_focused", &WindowRule::isFocused)),
        registry::strict(registry::boolean("is_floating", &WindowRule::isFloating)),
        registry::strict(registry::boolean("is_maximized_to_edges", &WindowRule::isMaximizedToEdges)),
        registry::strict(registry::boolean("is_pinned", &WindowRule::isPinned)),
        registry::strict(registry::boolean("is_scratchpad", &WindowRule::isScratchpad)),
        registry::strict(registry::boolean("is_alone", &WindowRule::isAlone)),
        registry::strict(registry::boolean("is_only_window", &WindowRule::isOnlyWindow)),
        registry::strict(registry::boolean("is_dialog", &WindowRule::isDialog)),
        registry::strict(registry::boolean("is_cast_target", &WindowRule::isCastTarget)),
        registry::strict(registry::boolean("at_startup", &WindowRule::atStartup)),
    };
    return fields;
}

// --- placement --------------------------------------------------------------

const Fields& floatingSizeFields() {
    static const Fields fields{
        registry::real("width", kMinFloatingShare, kMaxFloatingShare, &WindowRule::defaultFloatingWidth),
        registry::real("height", kMinFloatingShare, kMaxFloatingShare, &WindowRule::defaultFloatingHeight),
    };
    return fields;
}

// Uses the same key names as floatingSizeFields but fills different members, in whole pixels from
// 1 up instead of shares from 0.1 to 1.0. A rule that gives both tables keeps both sets of values;
// no choice between them is made here.
const Fields& floatingSizePxFields() {
    static const Fields fields{
        registry::integer("width", 1, kMaxRuleSizePx, &WindowRule::defaultFloatingWidthPx),
        registry::integer("height", 1, kMaxRuleSizePx, &WindowRule::defaultFloatingHeightPx),
    };
    return fields;
}

// The accessor for sub-tables whose keys belong to the rule itself: child record and parent record
// are the same object. It has to return a reference because registry::table takes the address of
// the result.
WindowRule& itself(WindowRule& rule) { return rule; }

// Copied from kWindowPositionAnchorNames on the first call, so the reader and the schema accept
// and show the same names.
const std::vector<registry::Choice<WindowPositionAnchor>>& anchorChoices() {
    static const std::vector<registry::Choice<WindowPositionAnchor>> table = [] {
        std::vector<registry::Choice<WindowPositionAnchor>> list;
        for (const auto& row : kWindowPositionAnchorNames) list.push_back({row.name, row.anchor});
        return list;
    }();
    return table;
}

// x, y and an optional anchor, kept whole or not at all. Its own warnings
// are logged as they are made, as those of the other hand-read keys.
void readDefaultPosition(Section& section, WindowRule& rule, ReadContext&) {
    const toml::node* node = section.claim("default_position");
    if (!node) return;
    const std::string path = section.qualified("default_position");
    const toml::table* table = node->as_table();
    if (!table) {
        warnAt(node->source(), "ignoring {} (expected table)", path);
        return;
    }
    Section position(*table, path, section.diagnostics());
    // Both start empty, and the test further down relies on each staying empty unless a value was
    // accepted for it.
    std::optional<int> x;
    std::optional<int> y;
    position.integer("x", -kPositionBound, kPositionBound, x).integer("y", -kPositionBound, kPositionBound, y);
    std::optional<WindowPositionAnchor> anchor;
    // A missing anchor and a rejected one both leave anchor empty. The flag tells them apart,
    // because a missing one means Center while a rejected one discards the whole position.
    bool anchorRejected = false;
    if (const toml::node* value = position.claim("anchor")) {
        anchor = registry::readChoice(position, *value, position.qualified("anchor"), anchorChoices(),
                                      registry::Case::Insensitive);
        anchorRejected = !anchor;
    }
    // Tested before the anchor flag, so a position without a usable x or y gets this warning
    // whatever its anchor. A table with x = 10 alone is dropped; y is not taken as 0.
    if (!x || !y) {
        warnAt(node->source(), "ignoring {} (x and y are required integers)", path);
        return;
    }
    if (anchorRejected) return;
    rule.defaultPosition = WindowPosition{*x, *y, anchor.value_or(WindowPositionAnchor::Center)};
}

// A key read by hand has no field list from which its sub-keys could be described, so the rows for
// x, y and anchor are written out. Their names, bounds and choices have to be kept in step with
// readDefaultPosition.
registry::Field<WindowRule> defaultPositionField() {
    KeyDescription coordinate = describedAs("int");
    coordinate.min = -kPositionBound;
    coordinate.max = kPositionBound;
    KeyDescription x = coordinate;
    x.path = ".x";
    KeyDescription y = coordinate;
    y.path = ".y";
    KeyDescription anchor = describedAs("enum");
    anchor.path = ".anchor";
    anchor.values = registry::choiceNames(anchorChoices());
    // The same fallback is written in readDefaultPosition; changing one without the other would
    // make the schema show a wrong default.
    anchor.defaultValue = registry::choiceName(anchorChoices(), WindowPositionAnchor::Center);
    return registry::handRead<WindowRule>("default_position", describedAs("table"), {x, y, anchor},
                                          readDefaultPosition);
}

// The TOML type picks the meaning: 3 is a workspace index, "3" is a workspace name. An integer out
// of range falls through to the warning and is not tried as a name, and so do an empty string and
// a value of another type.
void readDefaultWorkspace(const toml::node& node, const std::string& path, WindowRule& rule, ReadContext&) {
    if (auto number = integerValue(node)) {
        if (*number >= 1 && *number <= kMaxWorkspacesPerOutput) {
            // The range test must come before this cast, since -1 would turn into the largest
            // 64-bit value.
            rule.defaultWorkspace = WorkspaceIndex{static_cast<uint64_t>(*number)};
            return;
        }
    } else if (const std::string* name = stringValue(node); name && !name->empty()) {
        rule.defaultWorkspace = WorkspaceName{*name};
        return;
    }
    warnAt(node.source(), "ignoring {} (expected integer 1-{} or non-empty string)", path, kMaxWorkspacesPerOutput);
}

// The scratchpads of the file are read before the window rules.
void readDefaultScratchpad(const toml::node& node, const std::string& path, WindowRule& rule, ReadContext& context) {
    const std::string* name = stringValue(node);
    if (!name || name->empty()) {
        warnAt(node.source(), "ignoring {} (expected non-empty string)", path);
        return;
    }
    // Without a config in the context there is nothing to check the name against, and it is kept
    // as given. With one, a name for which scratchpadTargetError returns a text is refused and
    // that text goes into the warning.
    if (context.config)
        if (auto error = scratchpadTargetError(*context.config, *name)) {
            warnAt(node.source(), "ignoring {} ({})", path, *error);
            return;
        }
    rule.defaultScratchpad = *name;
}

// --- the entry --------------------------------------------------------------

bool declaredKey(std::string_view key) {
    // Call this only while reading. The field list is a function-local static, and asking for it
    // again while it is still being built would be undefined behaviour.
    for (const auto& field : windowRuleFields())
        if (field.key == key) return true;
    return false;
}

// Runs after the fields of an entry, whose combined result arrives as ok. The order matters: a
// failed entry goes first, then one with a suspicious table, and effect references are recorded
// last. A refused rule must not record any, because the index it would record goes to the next
// accepted rule.
bool acceptWindowRule(Section& section, const toml::node& node, WindowRule&, Config& config, ReadContext& context,
                      bool ok) {
    if (!ok) return false;
    // A rule without conditions applies to every window: refuse one whose
    // conditions most likely stand under a misspelt "match".
    if (!section.peek("match"))
        for (const auto& [key, value] : section.table())
            if (value.is_table() && !declaredKey(key.str())) {
                // An entry with mach = { app_id = "x" } and no match ends here. An unknown plain
                // key such as opacty = 0.5 does not lead here, nor does an unknown table beside a
                // real match.
                section.warn(node, formatText("ignoring {} (unknown table {} in place of match)", section.path(),
                                              section.qualified(key.str())));
                return false;
            }
    Config* target = &config;
    // The rule is not in the list yet, so the current size is the index it will get: with two
    // rules stored, this one becomes index 2. That holds only if it is the next one appended. The
    // callbacks keep the config pointer and this index instead of a reference to the rule, which
    // may move when the list grows; the config has to outlive them.
    size_t index = config.windowRules.size();
    recordRuleEffect(context, section, "border_effect", EffectKind::Border,
                     [target, index] { target->windowRules[index].borderEffect.reset(); });
    // Each callback resets its own effect member and leaves the other settings of the rule in
    // force.
    recordRuleEffect(context, section, "window_effect", EffectKind::Window,
                     [target, index] { target->windowRules[index].windowEffect.reset(); });
    return true;
}

} // namespace

// The one list behind reading, describing and declaredKey. A key added here is therefore also
// known to the check for a misspelt match, which would otherwise take a new sub-table for an
// unknown one and refuse the rule.
const registry::Fields<WindowRule>& windowRuleFields() {
    static const Fields fields = [] {
        // Hides the function titleBarModes() within this lambda; the words and values are the
        // same, but listed in another order.
        const std::vector<registry::Choice<TitleBarMode>> titleBarModes{{"on", TitleBarMode::On},
                                                                        {"negotiated", TitleBarMode::Negotiated},
                                                                        {"forced", TitleBarMode::Forced},
                                                                        {"off", TitleBarMode::Off}};
        KeyDescription buttons = describedAs("string_array");
        buttons.values = titleBarButtonNames();
        KeyDescription workspace = describedAs("int_or_string");
        // These bounds apply to the integer form and serve the description; readDefaultWorkspace
        // tests the same range itself.
        workspace.min = 1;
        workspace.max = kMaxWorkspacesPerOutput;
        using registry::boolean;
        using W = WindowRule;
        // The accept function on match makes a value such as match = 5 fail the entry. Without it
        // the value would fill no condition, and the rule would be left to apply to all windows.
        return Fields{
            registry::table<W>("match", itself, matchFields(), rejectUnlessTable),
            boolean("default_floating", &W::defaultFloating),
            boolean("default_fullscreen", &W::defaultFullscreen),
            boolean("default_maximize_to_edges", &W::defaultMaximizeToEdges),
            boolean("default_maximize", &W::defaultMaximize),
            boolean("default_focused", &W::defaultFocused),
            boolean("default_pinned", &W::defaultPinned),
            boolean("focus_on_activate", &W::focusOnActivate),
            boolean("attach_to_parent", &W::attachToParent),
            boolean("confine_pointer", &W::confinePointer),
            boolean("allow_shortcuts_inhibit", &W::allowShortcutsInhibit),
            boolean("background_render", &W::backgroundRender),
            boolean("block_capture", &W::blockCapture),
            boolean("tearing", &W::tearing),
            boolean("blur", &W::blur),
            boolean("blur_popups", &W::blurPopups),
            boolean("blur_optimized", &W::blurOptimized),
            registry::real("opacity", 0.0, 1.0, &W::opacity),
            registry::real("blur_ignore_alpha", 0.0, 1.0, &W::blurIgnoreAlpha),
            registry::color("border_color_focused", &W::borderColorFocused),
            registry::color("border_color_unfocused", &W::borderColorUnfocused),
            registry::color("border_color_outer", &W::borderColorOuter),
            registry::choice("title_bar", &W::titleBar, titleBarModes, registry::Case::Sensitive),
            registry::custom<W>("title_bar_buttons", buttons,
                                [](const toml::node& node, const std::string& path, W& rule, ReadContext&) {
                                    // An empty array still assigns and gives the rule an empty
                                    // button list; a value that is no array leaves the member
                                    // untouched.
                                    if (auto list = parseTitleBarButtons(node, path)) rule.titleBarButtons = *list;
                                }),
            registry::integer("border_width", 0, kMaxRuleChromePx, &W::borderWidth),
            registry::integer("outer_border_width", 0, kMaxRuleChromePx, &W::outerBorderWidth),
            registry::integer("corner_radius", 0, kMaxRuleChromePx, &W::cornerRadius),
            boolean("shadow", &W::shadow),
            optionalEffectField("border_effect", &W::borderEffect),
            optionalEffectField("window_effect", &W::windowEffect),
            registry::table<W>("default_floating_size", itself, floatingSizeFields()),
            registry::table<W>("default_floating_size_px", itself, floatingSizePxFields()),
            registry::choice("vrr", &W::vrr, vrrModes(), registry::Case::Sensitive),
            registry::choice("hdr", &W::hdr, hdrModes(), registry::Case::Sensitive),
            registry::text("default_output", &W::defaultOutput),
            defaultPositionField(),
            registry::integer("default_scrolling_extent_px", 1, kMaxRuleSizePx, &W::defaultScrollingExtentPx),
            registry::real("default_scrolling_extent", kMinRuleExtentFraction, kMaxRuleExtentFraction,
                           &W::defaultScrollingExtent),
            registry::custom<W>("default_workspace", workspace, readDefaultWorkspace),
            registry::custom<W>("default_scratchpad", describedAs("string"), readDefaultScratchpad),
            nonEmptyText("default_scrolling_column", &W::defaultScrollingColumn),
            registry::integer("default_scrolling_column_order", std::numeric_limits<int32_t>::min(),
                              std::numeric_limits<int32_t>::max(), &W::defaultScrollingColumnOrder),
            registry::choice("default_column_display", &W::defaultColumnDisplay, columnDisplays(),
                             registry::Case::Sensitive),
        };
    }();
    return fields;
}

// acceptWindowRule takes its index from the size of windowRules, so the member named here and the
// one used there must stay the same.
registry::Field<Config> windowRuleTable() {
    return registry::rules<Config, WindowRule>("window_rule", &Config::windowRules, windowRuleFields(),
                                               registry::Shape::Lenient, acceptWindowRule);
}

} // namespace halvoren
