// The runtime updates a new configuration requires. The rules do not follow
// the tables: several look at a few keys of one table, several combine keys
// of different tables, and several compare only the rules that set one key.

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "config/config.hpp"
#include "config/config_change.hpp"
#include "output/output_identity.hpp"
#include "output/output_rule.hpp"

namespace halvoren {
namespace {

using RulePair = std::pair<const OutputRule*, const OutputRule*>;

// An output without a rule behaves as if it had one with every default.
const OutputRule& defaultOutputRule() {
    static const OutputRule rule;
    return rule;
}

// Output rules compare by output name, not by position: reordering them, or
// changing the letter case of a name, changes nothing at run time.
struct OutputRulePairing {
    bool setsDiffer = false;
    std::vector<RulePair> pairs; // filled only when the sets do not differ

    template <typename Same>
    bool anyDiffers(Same same) const {
        return std::any_of(pairs.begin(), pairs.end(), [&](const RulePair& p) { return !same(*p.first, *p.second); });
    }
};

OutputRulePairing pairOutputRules(const std::vector<OutputRule>& previous, const std::vector<OutputRule>& next) {
    OutputRulePairing pairing;
    pairing.setsDiffer = previous.size() != next.size() ||
                         std::any_of(previous.begin(), previous.end(),
                                     [&](const OutputRule& rule) { return !findOutputRuleNamed(next, rule.name); });
    if (pairing.setsDiffer) return pairing;
    for (const OutputRule& rule : previous) pairing.pairs.emplace_back(&rule, findOutputRuleNamed(next, rule.name));
    for (const OutputRule& rule : next)
        if (!findOutputRuleNamed(previous, rule.name)) pairing.pairs.emplace_back(&defaultOutputRule(), &rule);
    return pairing;
}

bool sameOutputState(const OutputRule& a, const OutputRule& b) {
    return a.enabled == b.enabled && a.mode == b.mode && a.position == b.position && a.scale == b.scale &&
           a.transform == b.transform && a.vrr == b.vrr && a.hdr == b.hdr && a.sdr_white == b.sdr_white &&
           a.sdr_transfer == b.sdr_transfer && a.bit_depth == b.bit_depth;
}

bool sameOutputScreenEffect(const OutputRule& a, const OutputRule& b) {
    return a.screen_effect == b.screen_effect && a.screen_cast_effect == b.screen_cast_effect;
}

bool sameWorkspaceInventory(const OutputRule& a, const OutputRule& b) {
    return a.workspaces == b.workspaces && a.min_workspaces == b.min_workspaces;
}

bool sameWorkspaceGeometry(const OutputRule& a, const OutputRule& b) {
    return a.layout.scrolling.default_extent_fraction == b.layout.scrolling.default_extent_fraction &&
           a.workspace_axis == b.workspace_axis;
}

constexpr std::array<std::optional<bool> WindowRule::*, 10> kWindowConditions{
    &WindowRule::isFocused,    &WindowRule::isFloating, &WindowRule::isMaximizedToEdges, &WindowRule::isPinned,
    &WindowRule::isScratchpad, &WindowRule::isAlone,    &WindowRule::isOnlyWindow,       &WindowRule::isDialog,
    &WindowRule::isCastTarget, &WindowRule::atStartup,
};

bool sameTearingRule(const WindowRule& a, const WindowRule& b) {
    if (a.appId != b.appId || a.title != b.title || a.xdgTag != b.xdgTag || a.contentType != b.contentType)
        return false;
    for (auto condition : kWindowConditions)
        if (a.*condition != b.*condition) return false;
    return a.tearing == b.tearing;
}

bool tearingRulesDiffer(const std::vector<WindowRule>& previous, const std::vector<WindowRule>& next) {
    std::vector<const WindowRule*> a, b;
    for (const auto& rule : previous)
        if (rule.tearing) a.push_back(&rule);
    for (const auto& rule : next)
        if (rule.tearing) b.push_back(&rule);
    return !std::equal(a.begin(), a.end(), b.begin(), b.end(),
                       [](const WindowRule* x, const WindowRule* y) { return sameTearingRule(*x, *y); });
}

// The workspaces that exist by name alone, without a fixed position.
bool namedWorkspaceRulesDiffer(const std::vector<WorkspaceConfig>& previous, const std::vector<WorkspaceConfig>& next) {
    std::vector<const WorkspaceConfig*> a, b;
    for (const auto& rule : previous)
        if (!rule.index) a.push_back(&rule);
    for (const auto& rule : next)
        if (!rule.index) b.push_back(&rule);
    return !std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const WorkspaceConfig* x, const WorkspaceConfig* y) {
        return x->name == y->name && outputNamesEqual(x->output, y->output);
    });
}

template <typename Rule, typename Pred>
bool anyRuleOf(const Config& a, const Config& b, const std::vector<Rule> Config::* list, Pred pred) {
    return std::any_of((a.*list).begin(), (a.*list).end(), pred) ||
           std::any_of((b.*list).begin(), (b.*list).end(), pred);
}

bool wantsOptimizedBlur(const Config& config) {
    return std::any_of(config.windowRules.begin(), config.windowRules.end(),
                       [](const WindowRule& r) { return r.blurOptimized == true; }) ||
           std::any_of(config.layerRules.begin(), config.layerRules.end(),
                       [](const LayerRule& r) { return r.blurOptimized == true; });
}

bool sceneBlurChanged(const Config& previous, const Config& next) {
    const auto& blur = previous.appearance.blur;
    if (blur != next.appearance.blur) return true;
    // Optimized blur is then on anyway; otherwise rules may switch it on.
    if (blur.optimized) return false;
    return wantsOptimizedBlur(previous) != wantsOptimizedBlur(next);
}

// The effect named by each animation timeline.
std::array<std::string_view, 9> timelineEffects(const Config::Animation& a) {
    return {a.windows_in.effect, a.windows_out.effect, a.windows_move.effect,  a.workspaces.effect, a.overview.effect,
            a.scratchpad.effect, a.border.effect,      a.dim_unfocused.effect, a.layers.effect};
}

bool effectsChanged(const Config& previous, const Config& next, const OutputRulePairing& outputs) {
    if (previous.effects != next.effects) return true;
    if (configuredEffectActionRoots(previous) != configuredEffectActionRoots(next)) return true;
    if (outputs.setsDiffer) {
        if (anyRuleOf(previous, next, &Config::output,
                      [](const OutputRule& r) { return r.screen_effect || r.screen_cast_effect; }))
            return true;
    } else if (outputs.anyDiffers(sameOutputScreenEffect)) {
        return true;
    }
    if (timelineEffects(previous.animation) != timelineEffects(next.animation)) return true;
    if (previous.animation.windows_drag != next.animation.windows_drag) return true;
    return previous.windowRules != next.windowRules &&
           anyRuleOf(previous, next, &Config::windowRules,
                     [](const WindowRule& r) { return r.borderEffect || r.windowEffect; });
}

bool workspaceLayoutChanged(const Config& previous, const Config& next, const OutputRulePairing& outputs) {
    const auto& a = previous.appearance;
    const auto& b = next.appearance;
    return outputs.setsDiffer || outputs.anyDiffers(sameWorkspaceGeometry) || previous.layout != next.layout ||
           previous.workspace != next.workspace ||
           a.border_width + a.outer_border_width != b.border_width + b.outer_border_width || a.tab_bar != b.tab_bar ||
           a.title_bar != b.title_bar;
}

} // namespace

ConfigEffects ConfigEffects::between(const Config& previous, const Config& next) {
    const OutputRulePairing outputs = pairOutputRules(previous.output, next.output);
    const bool colors = previous.colors != next.colors;
    const bool windowRules = previous.windowRules != next.windowRules;
    const auto& animation = previous.animation;

    ConfigEffects e;
    e.outputState = outputs.setsDiffer || outputs.anyDiffers(sameOutputState);
    e.tearingPolicy = outputs.setsDiffer || outputs.anyDiffers([](const OutputRule& a, const OutputRule& b) {
        return a.tearing == b.tearing;
    }) || tearingRulesDiffer(previous.windowRules, next.windowRules);
    e.directScanoutPolicy = outputs.setsDiffer || outputs.anyDiffers([](const OutputRule& a, const OutputRule& b) {
        return a.direct_scanout == b.direct_scanout;
    });
    e.workspaceInventory = outputs.setsDiffer || outputs.anyDiffers(sameWorkspaceInventory) ||
                           previous.workspaces.empty_above != next.workspaces.empty_above ||
                           namedWorkspaceRulesDiffer(previous.workspace, next.workspace);
    e.workspaceLayout = workspaceLayoutChanged(previous, next, outputs);
    e.sceneBlur = sceneBlurChanged(previous, next);
    e.viewChrome = previous.appearance != next.appearance || colors || windowRules ||
                   animation.enabled != next.animation.enabled ||
                   animation.dim_unfocused != next.animation.dim_unfocused ||
                   animation.windows_opacity != next.animation.windows_opacity;
    e.layerEffects = e.sceneBlur || previous.layerRules != next.layerRules;
    e.animationState = animation != next.animation;
    e.input = previous.input != next.input || previous.hot_corners != next.hot_corners;
    e.overviewPresentation = previous.overview != next.overview || colors;
    e.internalUi = colors || previous.general.mod_key != next.general.mod_key;
    e.effects = effectsChanged(previous, next, outputs);
    e.dialogAttachment = previous.general.attach_modal_dialogs != next.general.attach_modal_dialogs ||
                         (windowRules && anyRuleOf(previous, next, &Config::windowRules,
                                                   [](const WindowRule& r) { return r.attachToParent.has_value(); }));
    return e;
}

} // namespace halvoren
