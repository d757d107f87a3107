// Folding the window, layer and security-context rules that match into the settings of one client.

#include "config/rule_resolution.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "config/config.hpp"

namespace halvoren {
namespace {

// Decides which configured rules apply to a window, a layer surface or a sandboxed client, and
// merges them. The window and layer resolvers walk their rule list in order, test its conditions
// and copy the keys a matching rule sets over what earlier rules left. The security-context
// resolver gathers a union of global names instead. Each call starts from an empty result and
// keeps nothing afterwards, so a caller has to resolve again when the texts, the state or the
// elapsed time change.
bool atStartup(uint64_t elapsedMs) { return elapsedMs < kStartupRulePeriodMs; }

// An unset condition holds for either value. A condition set to false is a real demand that the
// state be false, not the same as leaving the key out.
bool conditionHolds(const std::optional<bool>& condition, bool value) { return !condition || *condition == value; }

// The state conditions of a window rule and the state each one tests.
constexpr std::array<std::pair<std::optional<bool> WindowRule::*, bool WindowRuleState::*>, 9> kStateConditions{{
    {&WindowRule::isFocused, &WindowRuleState::isFocused},
    {&WindowRule::isFloating, &WindowRuleState::isFloating},
    {&WindowRule::isMaximizedToEdges, &WindowRuleState::isMaximizedToEdges},
    {&WindowRule::isPinned, &WindowRuleState::isPinned},
    {&WindowRule::isScratchpad, &WindowRuleState::isScratchpad},
    {&WindowRule::isAlone, &WindowRuleState::isAlone},
    {&WindowRule::isOnlyWindow, &WindowRuleState::isOnlyWindow},
    {&WindowRule::isDialog, &WindowRuleState::isDialog},
    {&WindowRule::isCastTarget, &WindowRuleState::isCastTarget},
}};

// The conditions are joined with "and", so a rule without any applies to every window.
bool windowRuleApplies(const WindowRule& rule, std::optional<std::string_view> appId,
                       std::optional<std::string_view> title, std::optional<std::string_view> xdgTag,
                       ContentType contentType, const WindowRuleState& state, uint64_t elapsedMs) {
    // Patterns within one key are alternatives, but all three keys have to be satisfied. A window
    // without a title fails each rule that has title patterns and can still pass rules that have
    // none.
    if (!patternMatches(rule.appId, appId) || !patternMatches(rule.title, title) ||
        !patternMatches(rule.xdgTag, xdgTag))
        return false;
    if (rule.contentType && *rule.contentType != contentType) return false;
    // Each row pairs a member of the rule with the state member it is compared to, so a new state
    // condition has no effect until it has a row in the table.
    for (const auto& [condition, value] : kStateConditions)
        if (!conditionHolds(rule.*condition, state.*value)) return false;
    // At 59999 ms the startup state is true, at 60000 ms it is false. A rule that asks for false
    // therefore begins to apply only once the first minute is over.
    return conditionHolds(rule.atStartup, atStartup(elapsedMs));
}

// Copies set values only, so a rule that leaves a key out keeps what an earlier rule gave. A later
// rule can replace a value but cannot return it to unset.
template <typename T>
void take(std::optional<T>& into, const std::optional<T>& from) {
    if (from) into = from;
}

// A size given in pixels or as a fraction is one setting: the rule that sets
// either form decides both.
template <typename A, typename B>
void takeTogether(std::optional<A>& intoA, std::optional<B>& intoB, const std::optional<A>& fromA,
                  const std::optional<B>& fromB) {
    // Without this check a rule that sets neither form would wipe the pair an earlier rule gave.
    if (!fromA && !fromB) return;
    // Both forms are assigned, the empty one too. If an earlier rule gave 800 pixels and this one
    // gives the fraction 0.5, the pixel value becomes unset and cannot compete with the fraction.
    intoA = fromA;
    intoB = fromB;
}

// Merges settings only. The match conditions are not copied, so they stay unset in the result, and
// a new setting reaches resolved windows only when it has a line here.
void fold(ResolvedWindowRule& r, const WindowRule& rule) {
    take(r.defaultOutput, rule.defaultOutput);
    take(r.defaultFloating, rule.defaultFloating);
    // Width and height are separate pairs: one rule may decide the width and another the height.
    takeTogether(r.defaultFloatingWidthPx, r.defaultFloatingWidth, rule.defaultFloatingWidthPx,
                 rule.defaultFloatingWidth);
    takeTogether(r.defaultFloatingHeightPx, r.defaultFloatingHeight, rule.defaultFloatingHeightPx,
                 rule.defaultFloatingHeight);
    take(r.defaultPosition, rule.defaultPosition);
    takeTogether(r.defaultScrollingExtentPx, r.defaultScrollingExtent, rule.defaultScrollingExtentPx,
                 rule.defaultScrollingExtent);
    take(r.defaultWorkspace, rule.defaultWorkspace);
    take(r.defaultScratchpad, rule.defaultScratchpad);
    take(r.defaultScrollingColumn, rule.defaultScrollingColumn);
    take(r.defaultScrollingColumnOrder, rule.defaultScrollingColumnOrder);
    take(r.defaultColumnDisplay, rule.defaultColumnDisplay);
    take(r.defaultFullscreen, rule.defaultFullscreen);
    take(r.defaultMaximizeToEdges, rule.defaultMaximizeToEdges);
    take(r.defaultMaximize, rule.defaultMaximize);
    take(r.defaultFocused, rule.defaultFocused);
    take(r.defaultPinned, rule.defaultPinned);
    take(r.focusOnActivate, rule.focusOnActivate);
    take(r.attachToParent, rule.attachToParent);
    take(r.confinePointer, rule.confinePointer);
    take(r.allowShortcutsInhibit, rule.allowShortcutsInhibit);
    take(r.backgroundRender, rule.backgroundRender);
    take(r.blockCapture, rule.blockCapture);
    take(r.vrr, rule.vrr);
    take(r.tearing, rule.tearing);
    take(r.hdr, rule.hdr);
    take(r.opacity, rule.opacity);
    take(r.blur, rule.blur);
    take(r.blurPopups, rule.blurPopups);
    take(r.blurIgnoreAlpha, rule.blurIgnoreAlpha);
    take(r.blurOptimized, rule.blurOptimized);
    take(r.titleBar, rule.titleBar);
    take(r.titleBarButtons, rule.titleBarButtons);
    take(r.borderColorFocused, rule.borderColorFocused);
    take(r.borderColorUnfocused, rule.borderColorUnfocused);
    take(r.borderColorOuter, rule.borderColorOuter);
    take(r.borderWidth, rule.borderWidth);
    take(r.outerBorderWidth, rule.outerBorderWidth);
    take(r.cornerRadius, rule.cornerRadius);
    take(r.shadow, rule.shadow);
    take(r.borderEffect, rule.borderEffect);
    take(r.windowEffect, rule.windowEffect);
}

// Security-context patterns must match the whole value.
bool wholeValueMatches(const RegexPatterns& patterns, std::string_view value) {
    if (patterns.empty()) return true;
    // An empty value fails before any pattern runs, so even a pattern like .* does not select a
    // client that gave no engine or id.
    if (value.empty()) return false;
    // One matching pattern is enough. The pattern "app" accepts "app" but not "myapp", which the
    // search in patternMatches would accept.
    return std::any_of(patterns.regexes.begin(), patterns.regexes.end(),
                       [&](const RuleRegex& pattern) { return pattern.matchesWhole(value); });
}

} // namespace

bool patternMatches(const RegexPatterns& patterns, std::optional<std::string_view> value) {
    if (patterns.empty()) return true;
    // Absent and empty differ here: an absent value fails at once, while an empty one is still
    // searched and can be found by a pattern such as ^$.
    if (!value) return false;
    return std::any_of(patterns.regexes.begin(), patterns.regexes.end(),
                       [&](const RuleRegex& pattern) { return pattern.search(*value); });
}

ResolvedWindowRule resolveWindowRules(const Config& config, std::optional<std::string_view> appId,
                                      std::optional<std::string_view> title, std::optional<std::string_view> xdgTag,
                                      ContentType contentType, const WindowRuleState& state, uint64_t elapsedMs) {
    ResolvedWindowRule resolved;
    // List order is precedence. With opacity 0.9 in the first matching rule and 0.8 in the second
    // the result is 0.8, while a key that only the first one sets survives.
    for (const WindowRule& rule : config.windowRules)
        if (windowRuleApplies(rule, appId, title, xdgTag, contentType, state, elapsedMs)) fold(resolved, rule);
    return resolved;
}

// Looks at whether patterns are present, not at whether they match, so the answer is the same for
// all windows until the configuration changes.
bool anyWindowRuleHasTitlePattern(const Config& config) {
    return std::any_of(config.windowRules.begin(), config.windowRules.end(),
                       [](const WindowRule& rule) { return !rule.title.empty(); });
}

bool anyWindowRuleHasContentTypeCondition(const Config& config) {
    return std::any_of(config.windowRules.begin(), config.windowRules.end(),
                       [](const WindowRule& rule) { return rule.contentType.has_value(); });
}

ResolvedLayerRule resolveLayerRules(const Config& config, std::optional<std::string_view> layerNamespace,
                                    LayerShellLayer layer, uint64_t elapsedMs) {
    ResolvedLayerRule resolved;
    for (const LayerRule& rule : config.layerRules) {
        // All conditions are tested before the first take, so a rule that fails one of them
        // contributes nothing.
        if (!patternMatches(rule.namespacePattern, layerNamespace)) continue;
        if (rule.layer && *rule.layer != layer) continue;
        if (!conditionHolds(rule.atStartup, atStartup(elapsedMs))) continue;
        take(resolved.blur, rule.blur);
        take(resolved.blurPopups, rule.blurPopups);
        take(resolved.blurIgnoreAlpha, rule.blurIgnoreAlpha);
        take(resolved.blurOptimized, rule.blurOptimized);
    }
    return resolved;
}

std::vector<std::string> securityContextRuleGlobals(const Config& config, const char* sandboxEngine,
                                                    const char* appId) {
    // A string_view must not be built from a null pointer, so null is replaced first. The empty
    // text then passes only rules that have no pattern for that key.
    const std::string_view engine = sandboxEngine ? sandboxEngine : "";
    const std::string_view app = appId ? appId : "";
    std::vector<std::string> globals;
    for (const SecurityContextRule& rule : config.securityContextRules) {
        if (!wholeValueMatches(rule.sandboxEngine, engine) || !wholeValueMatches(rule.appId, app)) continue;
        // The linear search keeps the order of first appearance: rules that allow a, b and then b,
        // c give a, b, c.
        for (const auto& name : rule.allowGlobals)
            if (std::find(globals.begin(), globals.end(), name) == globals.end()) globals.push_back(name);
    }
    return globals;
}

} // namespace halvoren
