#pragma once
// What a window keeps of its window rules: the cached resolution and its
// key, the inputs and history of its opening rules, the state its dynamic
// rules were applied with and the alone-state setting in force.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/rule_resolution.hpp"
#include "view/floating_geometry.hpp"

namespace halvoren {

class Server;
class WorkspaceGroup;

// The workspace group of the preferred output; null without one.
WorkspaceGroup* activeGroup(Server& server);

// The identity and state a resolution was made for.
struct WindowRuleInputs {
    std::optional<std::string> appId;
    std::optional<std::string> title;
    std::optional<std::string> xdgTag;
    uint8_t contentType = 0;
    WindowRuleState state;
    bool operator==(const WindowRuleInputs&) const = default;
};

// Which alone-state setting was applied.
enum class AloneEffect : uint8_t { None = 0, Fullscreen = 1, MaximizedToEdges = 2, Maximized = 3, ColumnWidth = 4 };

struct ViewRuleMemory {
    // The cache; generation 0 forces a fresh resolution.
    uint64_t generation = 0;
    WindowRuleInputs key;
    ResolvedWindowRule cached;

    WindowRuleInputs openingInputs;
    bool openingIdentitySettled = false;
    // The opening rules no longer wait for a content type.
    bool openingContentTypeSettled = false;
    ResolvedWindowRule openingRules;
    std::vector<ResolvedWindowRule> openingRuleHistory;

    std::optional<WindowRuleState> dynamicRuleState;
    double appliedOpacity = 1.0;
    bool backgroundRender = false;
    // Whether the rules let the window's client inhibit the shortcuts.
    bool allowsShortcutsInhibit = true;

    ResolvedWindowRule aloneRules;
    bool aloneRulesActive = false;
    AloneEffect aloneEffect = AloneEffect::None;
    std::optional<double> aloneSavedWidth;
    // The alone state the first configure gave the window: 0 none, 1
    // fullscreen, 2 maximized; settled once it is placed.
    uint8_t openingAloneState = 0;

    // The next mapping resolves its opening rules afresh and applies its
    // dynamic and alone rules as new; the cache and what the rules last
    // applied to the surfaces stay.
    void forgetForNextMapping() {
        openingInputs = {};
        openingIdentitySettled = openingContentTypeSettled = false;
        openingRules = {};
        openingRuleHistory.clear();
        dynamicRuleState.reset();
        aloneRules = {};
        aloneRulesActive = false;
        aloneEffect = AloneEffect::None;
        openingAloneState = 0;
    }
};

// The fraction of `area` (rounded, within 1 .. area) or the pixels, kept
// within the size limits (a maximum of 0 is none); 0 when neither is given.
int32_t ruleFloatingExtent(std::optional<int32_t> px, std::optional<double> fraction, int32_t area, int32_t minimum,
                           int32_t maximum);

// A rule's window position as a floating anchor.
std::optional<FloatingAnchor> anchorOf(const std::optional<WindowPosition>& position);

} // namespace halvoren
