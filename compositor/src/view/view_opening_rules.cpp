// The opening window rules: where a window opens (output and workspace),
// whether it floats and at which size and place, pinning, fullscreen and
// maximize. Applied when the window maps and again when its identity
// arrives only later, each value at most once per mapping.

#include <array>

#include "config/config_store.hpp"
#include "layout/scrolling_layout.hpp"
#include "output/output.hpp"
#include "scratchpad/scratchpad_manager.hpp"
#include "scratchpad/scratchpad_rules.hpp"
#include "server/server.hpp"
#include "view/focus_manager.hpp"
#include "view/view.hpp"
#include "view/view_rules.hpp"
#include "workspace/displaced_workspace.hpp"
#include "workspace/workspace.hpp"
#include "workspace/workspace_group.hpp"
#include "workspace/rule_workspace_lookups.hpp"

namespace halvoren {
namespace {

using History = std::vector<ResolvedWindowRule>;

// A value counts as new when no earlier opening record carried it.
template <typename T>
bool unseen(const std::optional<T>& value, const History& history, std::optional<T> WindowRule::* field) {
    if (!value) return false;
    for (const auto& record : history)
        if (record.*field == value) return false;
    return true;
}

bool placementUnseen(const ResolvedWindowRule& rule, const History& history) {
    if (!rule.defaultOutput && !rule.defaultWorkspace) return false;
    for (const auto& record : history)
        if (record.defaultOutput == rule.defaultOutput && record.defaultWorkspace == rule.defaultWorkspace)
            return false;
    return true;
}

// The named column and its order count as one value.
bool columnUnseen(const ResolvedWindowRule& rule, const History& history) {
    if (!rule.defaultScrollingColumn) return false;
    for (const auto& record : history)
        if (record.defaultScrollingColumn == rule.defaultScrollingColumn &&
            record.defaultScrollingColumnOrder == rule.defaultScrollingColumnOrder)
            return false;
    return true;
}

// A pixel extent is new unless an earlier record had the same pixels; a
// fraction unless an earlier record had it without pixels.
bool unseenExtent(std::optional<int32_t> px, std::optional<double> fraction, const History& history,
                  std::optional<int32_t> WindowRule::* pxField, std::optional<double> WindowRule::* fractionField) {
    if (px) {
        for (const auto& record : history)
            if (record.*pxField && *(record.*pxField) == *px) return false;
        return true;
    }
    if (!fraction) return false;
    if (history.empty()) return true;
    for (const auto& record : history)
        if (!(record.*pxField) && record.*fractionField && *(record.*fractionField) == *fraction) return false;
    return true;
}

// The order of the modes. At mapping a maximize comes first and fullscreen
// last, as the first configure announced them: fullscreen wins over both
// maximizes (and keeps the edges for when it ends), and the edges win over
// the maximize. A late rule goes from fullscreen to maximize.
enum class RuleMode { Fullscreen, MaximizeToEdges, Maximize };
constexpr std::array kMappingModeOrder{RuleMode::Maximize, RuleMode::MaximizeToEdges, RuleMode::Fullscreen};
constexpr std::array kLateModeOrder{RuleMode::Fullscreen, RuleMode::MaximizeToEdges, RuleMode::Maximize};

// The maximize a window placed on a workspace opens in. With
// "honor_restored_maximize" a client that asks to be maximized is
// maximized, to the edges on a workspace whose client maximize goes there,
// and the rule's maximize only decides whether the column beneath the
// edges is maximized too; otherwise the rule's maximize alone decides. A
// window with an opening parent takes no rule maximize. A client that also
// asks for fullscreen has been made fullscreen, as its first configure
// told it: its maximize is honoured beneath only as a tile's column, which
// it is when fullscreen ends; the edges and a floating maximize would end
// or undo the fullscreen.
void applyOpeningMaximize(View& view, const ResolvedWindowRule& rule) {
    const std::optional<bool> ruled = view.openingParented() ? std::nullopt : rule.defaultMaximize;
    const bool edgesWorkspace =
        view.tiled && view.workspace && view.workspace->config.clientMaximize == ClientMaximize::Edges;
    const bool beneathFullscreen = view.tiled && view.workspace && !edgesWorkspace;
    const bool honour = config().general.honor_restored_maximize && view.requestedMaximized() &&
                        (!view.requestedFullscreen() || beneathFullscreen);
    if (!honour) {
        if (ruled == true) view.setMaximized(true, View::Transition::Animated);
        return;
    }
    if (!edgesWorkspace || ruled == true) view.setMaximized(true, View::Transition::Animated);
    if (edgesWorkspace) view.setMaximizedToEdges(true, View::Transition::Animated);
}

} // namespace

WorkspaceGroup* activeGroup(Server& server) {
    Output* output = server.outputFromWlr(server.preferredOutput());
    return output ? output->workspaceGroup.get() : nullptr;
}

// The mapping's opening states: size and place of a floating window, then
// pinning, fullscreen and maximize.
void View::applyOpeningRuleStates(const ResolvedWindowRule& rule, bool floatedNow) {
    applyOpeningRuleFloatingPlacement(rule, floatedNow);
    applyOpeningRulePinning(rule);
    applyOpeningRuleModes(rule);
}

// Size and place of a floating window; at mapping every value is new. A
// tiled window keeps a new floating size and position for its next float.
void View::applyOpeningRuleFloatingPlacement(const ResolvedWindowRule& rule, bool floatedNow) {
    const History& history = rules->openingRuleHistory;
    const bool mappingNow = history.empty();
    const bool widthNew =
        mappingNow || unseenExtent(rule.defaultFloatingWidthPx, rule.defaultFloatingWidth, history,
                                   &WindowRule::defaultFloatingWidthPx, &WindowRule::defaultFloatingWidth);
    const bool heightNew =
        mappingNow || unseenExtent(rule.defaultFloatingHeightPx, rule.defaultFloatingHeight, history,
                                   &WindowRule::defaultFloatingHeightPx, &WindowRule::defaultFloatingHeight);
    const bool positionNew = mappingNow || unseen(rule.defaultPosition, history, &WindowRule::defaultPosition);
    // A window that opens fullscreen or maximized, as its first configure
    // told it, is not asked for its floating size on the way.
    const bool openingInState = mappingNow && (scheduledFullscreen() || scheduledMaximized());
    if (floatedNow) {
        // Floated by this rule: its size and place came with the float.
    } else if (tiled) {
        if (!mappingNow)
            storePendingFloatingPlacement(rule, {.width = widthNew, .height = heightNew, .position = positionNew});
    } else if ((widthNew || heightNew) && !openingInState) {
        const wlr_box area = floatingUsableArea();
        const SizeHints hints = sizeHints();
        auto [width, height] = floatingSize();
        if (widthNew)
            if (int32_t w = ruleFloatingExtent(rule.defaultFloatingWidthPx, rule.defaultFloatingWidth, area.width,
                                               hints.minWidth, hints.maxWidth))
                width = w;
        if (heightNew)
            if (int32_t h = ruleFloatingExtent(rule.defaultFloatingHeightPx, rule.defaultFloatingHeight, area.height,
                                               hints.minHeight, hints.maxHeight))
                height = h;
        const bool sized = rule.defaultFloatingWidthPx || rule.defaultFloatingWidth || rule.defaultFloatingHeightPx ||
                           rule.defaultFloatingHeight;
        if (sized && width > 0 && height > 0) {
            // The mapping does not ask again for what the first configure asked.
            if (!mappingNow || std::pair{width, height} != openingRuleSizeAsked_) requestFloatingSize(width, height);
            placeInUsableArea(positionNew ? anchorOf(rule.defaultPosition) : std::nullopt,
                              std::array<int, 2>{width, height});
        } else if (positionNew && rule.defaultPosition) {
            placeInUsableArea(anchorOf(rule.defaultPosition), std::nullopt);
        }
    } else if (positionNew && rule.defaultPosition) {
        placeInUsableArea(anchorOf(rule.defaultPosition), std::nullopt);
    }
}

void View::applyOpeningRulePinning(const ResolvedWindowRule& rule) {
    const History& history = rules->openingRuleHistory;
    if ((history.empty() || unseen(rule.defaultPinned, history, &WindowRule::defaultPinned)) && rule.defaultPinned)
        setPinned(*rule.defaultPinned, Focus::Keep);
}

// Fullscreen, maximized to the edges and maximized. At mapping the first
// configure may have told the client the state already; the window takes
// it on now. At mapping only a window placed on a workspace the ordinary
// way (neither attached to a parent nor in a scratchpad) comes here, and
// its maximize is decided together with the one its client asks for.
void View::applyOpeningRuleModes(const ResolvedWindowRule& rule) {
    const History& history = rules->openingRuleHistory;
    const bool mappingNow = history.empty();
    auto apply = [&](RuleMode mode) {
        switch (mode) {
        case RuleMode::Fullscreen:
            if ((mappingNow || unseen(rule.defaultFullscreen, history, &WindowRule::defaultFullscreen)) &&
                rule.defaultFullscreen == true && (mappingNow || !scheduledFullscreen()))
                setFullscreen(true, FullscreenExitLayout::Arrange);
            break;
        case RuleMode::MaximizeToEdges:
            if ((mappingNow || unseen(rule.defaultMaximizeToEdges, history, &WindowRule::defaultMaximizeToEdges)) &&
                rule.defaultMaximizeToEdges == true && !maximizedToEdges)
                setMaximizedToEdges(true, Transition::Animated);
            break;
        case RuleMode::Maximize:
            if (mappingNow)
                applyOpeningMaximize(*this, rule);
            else if (unseen(rule.defaultMaximize, history, &WindowRule::defaultMaximize) &&
                     rule.defaultMaximize == true && !scheduledMaximized() && !openingParented())
                setMaximized(true, Transition::Animated);
            break;
        }
    };
    for (RuleMode mode : mappingNow ? kMappingModeOrder : kLateModeOrder) apply(mode);
}

void View::applyWindowRules() {
    if (!mapped) return;
    const ResolvedWindowRule rule = resolveOpeningRules();
    // An attached dialog goes with its parent: its rules are only recorded.
    if (!attachParent) applyLateOpeningRules(rule);
    rules->openingRules = rule;
    rules->openingRuleHistory.push_back(rule);
    applyDynamicRules(nullptr);
}

// The values of a late opening record that no earlier record carried, in
// order: named column record, placement, floating, named column, scratchpad,
// pinning, column width, then floating size and place and the modes.
void View::applyLateOpeningRules(const ResolvedWindowRule& rule) {
    const History& history = rules->openingRuleHistory;
    // A member stays where its scratchpad keeps it; new floating or
    // placement values only renew its admission below.
    const bool member = server.scratchpads && server.scratchpads->contains(this);
    const ScratchpadRuleNovelty novelty{unseen(rule.defaultScratchpad, history, &WindowRule::defaultScratchpad),
                                        unseen(rule.defaultFloating, history, &WindowRule::defaultFloating),
                                        placementUnseen(rule, history)};
    const bool placementNew = novelty.placement && !member;
    const bool floatingNew = novelty.floating && !member;
    const bool floatNow = floatingNew && rule.defaultFloating == true && tiled;
    const bool columnNew = columnUnseen(rule, history);
    auto columnChange = Workspace::NamedScrollingColumnChange::Changed;
    if (columnNew) {
        if (opening_.openingColumnName() == rule.defaultScrollingColumn)
            columnChange = Workspace::NamedScrollingColumnChange::Same;
        opening_.setOpeningColumn(rule.defaultScrollingColumn, rule.defaultScrollingColumnOrder);
    }

    if (placementNew && workspace) {
        const bool activated = foreignActivated_;
        WorkspaceGroup* group =
            windowRuleWorkspaceGroup(server, rule.defaultOutput, rule.defaultWorkspace, workspace->group);
        Workspace* target = windowRuleWorkspace(server, group, rule.defaultOutput, rule.defaultWorkspace);
        if (target && target != workspace) setWorkspace(target, false);
        if (workspace == target && target) {
            if (!floatNow) {
                workspace->layoutAttach(this, rule.defaultScrollingExtent, rule.defaultScrollingExtentPx,
                                        LayoutAttachOrigin::Mapped);
                // A maximized tiled window stays maximized in its new column.
                if (tiled && scheduledMaximized() && !maximizedToEdges) setMaximized(true, Transition::Animated);
            }
            if (activated) server.focusManager->focusView(this, FocusReason::Startup);
        }
    }
    bool floatedNow = false;
    if (floatingNew) {
        if (*rule.defaultFloating) {
            // Floating by rule, no longer only because of a stacking layout.
            stackingFloat = false;
            if (tiled) {
                storePendingFloatingPlacement(
                    rule,
                    {.width = unseenExtent(rule.defaultFloatingWidthPx, rule.defaultFloatingWidth, history,
                                           &WindowRule::defaultFloatingWidthPx, &WindowRule::defaultFloatingWidth),
                     .height = unseenExtent(rule.defaultFloatingHeightPx, rule.defaultFloatingHeight, history,
                                            &WindowRule::defaultFloatingHeightPx, &WindowRule::defaultFloatingHeight),
                     .position = unseen(rule.defaultPosition, history, &WindowRule::defaultPosition)});
                setFloating(true, Focus::Take, TilePlacement::Insert);
                floatedNow = !tiled;
            }
        } else if (!tiled) {
            setFloating(false, Focus::Take, TilePlacement::Insert);
        }
    }
    if (columnNew && workspace)
        workspace->applyNamedScrollingColumnRule(this, rule.defaultScrollingExtent, rule.defaultScrollingExtentPx,
                                                 columnChange);
    // A window in a scratchpad, or just taken into one, keeps its pinning
    // and its modes; its column width waits for its next tiling.
    const bool scratchpadMember = applyScratchpadRule(server, *this, rule, novelty);
    if (!scratchpadMember) applyOpeningRulePinning(rule);
    if (unseenExtent(rule.defaultScrollingExtentPx, rule.defaultScrollingExtent, history,
                     &WindowRule::defaultScrollingExtentPx, &WindowRule::defaultScrollingExtent))
        applyRuleColumnWidth(rule.defaultScrollingExtentPx, rule.defaultScrollingExtent);
    if (!scratchpadMember) {
        applyOpeningRuleFloatingPlacement(rule, floatedNow);
        applyOpeningRuleModes(rule);
    }
}

// A column width a late rule gives: kept for a window that is not tiled,
// applied to the window's column in a scrolling layout, and for a window
// that opened a named column only when it is that column's founder; a
// window away from its home, founder there too, has it where it is and
// keeps it for its return.
void View::applyRuleColumnWidth(std::optional<int32_t> px, std::optional<double> fraction) {
    if (!px && !fraction) return;
    auto keep = [&] { floating_.saveColumnWidth(px, fraction); };
    if (!tiled) return keep();
    if (openingColumnName()) {
        if (!columnFounder()) return;
        if (displacedHome_) {
            if (!displacedHome_->columnFounder) return;
            rewriteDisplacedHome([&](DisplacedHome& home) {
                home.pendingColumnPixels = px;
                home.pendingColumnFraction = fraction;
            });
        }
    }
    ScrollingLayout* scrolling = workspace ? workspace->scrollingLayout() : nullptr;
    const int column = scrolling ? scrolling->columnOf(this) : -1;
    if (column >= 0) {
        if (px)
            scrolling->setWidthFromPixels(column, workspace->scrollViewportExtent(), *px);
        else
            scrolling->setWidthFraction(column, *fraction);
        workspace->markArrange(true);
    }
    if (!tiled) keep();
}

} // namespace halvoren
