#pragma once
// The window, layer and security-context rules folded into the settings of
// one window, one layer-shell surface or one sandboxed client.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/rule_records.hpp"

namespace halvoren {

struct Config;

// Rules marked at_startup hold while the compositor has run for less than this.
inline constexpr uint64_t kStartupRulePeriodMs = 60000;

// The state of a window that rules test.
struct WindowRuleState {
    bool isFocused = false;
    bool isFloating = false;
    bool isMaximizedToEdges = false;
    bool isPinned = false;
    bool isScratchpad = false;
    bool isAlone = false;
    bool isOnlyWindow = false;
    bool isDialog = false;
    bool isCastTarget = false;
    bool operator==(const WindowRuleState&) const = default;
};

// Every setting a window rule can give a window, unset where no matching
// rule sets it: the rule record itself, with its conditions left empty.
using ResolvedWindowRule = WindowRule;

// The blur settings a layer rule can give a layer-shell surface.
struct ResolvedLayerRule {
    std::optional<bool> blur;
    std::optional<bool> blurPopups;
    std::optional<double> blurIgnoreAlpha;
    std::optional<bool> blurOptimized;
    bool operator==(const ResolvedLayerRule&) const = default;
};

// A pattern key without a non-empty text matches anything, an absent text
// included; otherwise the text must be there and some pattern must be found
// in it.
bool patternMatches(const RegexPatterns& patterns, std::optional<std::string_view> value);

// Every matching rule in order, a later one winning key by key. `elapsedMs`
// is the time since the compositor started.
ResolvedWindowRule resolveWindowRules(const Config& config, std::optional<std::string_view> appId,
                                      std::optional<std::string_view> title, std::optional<std::string_view> xdgTag,
                                      ContentType contentType, const WindowRuleState& state, uint64_t elapsedMs);

// Whether a title change can change what the window rules give.
bool anyWindowRuleHasTitlePattern(const Config& config);
// Whether some window rule matches on the content type.
bool anyWindowRuleHasContentTypeCondition(const Config& config);

ResolvedLayerRule resolveLayerRules(const Config& config, std::optional<std::string_view> layerNamespace,
                                    LayerShellLayer layer, uint64_t elapsedMs);

// The extra globals a sandboxed client may see, each once, in rule order.
// Patterns must match the whole sandbox engine or application id; null
// counts as empty.
std::vector<std::string> securityContextRuleGlobals(const Config& config, const char* sandboxEngine, const char* appId);

} // namespace halvoren
