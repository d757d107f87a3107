// A window's window rules: the state and identity they are matched against,
// the cached resolution, the dynamic settings that follow every change, and
// the alone-state settings that hold while the window is the only tiled one.

#include "view/view_rules.hpp"

#include <algorithm>
#include <cmath>

#include "server/scene.hpp"

#include "config/config_store.hpp"
#include "effects/view_effects.hpp"
#include "keybinds/neighbour_enums.hpp"
#include "layout/layout.hpp"
#include "layout/scrolling_layout.hpp"
#include "server/server.hpp"
#include "view/view.hpp"
#include "view/view_registry.hpp"
#include "workspace/workspace.hpp"

namespace halvoren {
namespace {

// Turns a window's identity and state into resolved rules and carries their settings onto the
// window. One resolution is cached in the ViewRuleMemory behind `rules`, and applyDynamicRules
// compares it with what was last applied to find what must be redone. The alone path resolves a
// second time as if the window were not alone, applies just the difference and remembers which
// effect it took, so that the same effect can be undone later. refreshAloneRuleStates runs that
// path over a workspace, and settleOpeningAloneState joins it to the state given at the first
// configure.
std::optional<std::string_view> viewOf(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    return std::string_view(*text);
}

// A null live text matches only an absent stored one, so a missing title and an empty title count
// as different keys.
bool sameText(const std::optional<std::string>& stored, const char* live) {
    if (!live) return !stored;
    return stored && *stored == live;
}

// The inputs are kept between calls as the cache key, so they hold their own copy of the text and
// not the pointer.
std::optional<std::string> copyOf(const char* text) {
    if (!text) return std::nullopt;
    return std::string(text);
}

ResolvedWindowRule resolveFor(const Server& server, const WindowRuleInputs& inputs) {
    // A negative uptime is raised to 0 before the cast, as -1 would otherwise become a huge
    // unsigned number.
    return resolveWindowRules(config(), viewOf(inputs.appId), viewOf(inputs.title), viewOf(inputs.xdgTag),
                              static_cast<ContentType>(inputs.contentType), inputs.state,
                              static_cast<uint64_t>(std::max<int64_t>(server.uptimeMs(), 0)));
}

} // namespace

// Pixels win over the fraction and, unlike it, are not held within the area. With an area of 1000,
// a fraction of 0.25 gives 250, and a minimum of 400 raises that to 400.
int32_t ruleFloatingExtent(std::optional<int32_t> px, std::optional<double> fraction, int32_t area, int32_t minimum,
                           int32_t maximum) {
    int32_t value = 0;
    if (px) {
        value = *px;
    } else if (fraction && area >= 1) {
        value = static_cast<int32_t>(std::lround(area * *fraction));
        value = std::clamp(value, 1, area);
    } else {
        return 0;
    }
    // The maximum is applied after the minimum, so it wins when the two conflict: a minimum of 400
    // with a maximum of 300 gives 300. The last step keeps the result at 1 or more, since 0 tells
    // the caller that no size was given.
    value = std::max(value, minimum);
    if (maximum > 0) value = std::min(value, maximum);
    return std::max(value, 1);
}

std::optional<FloatingAnchor> anchorOf(const std::optional<WindowPosition>& position) {
    if (!position) return std::nullopt;
    return FloatingAnchor{position->x, position->y, position->anchor};
}

WindowRuleState View::ruleState() const { return ruleStateAs(tiled); }

// The parameter changes only isFloating and isAlone, which lets a caller ask about the window as
// tiled or floating before it is. The other members are read from the window as it stands.
WindowRuleState View::ruleStateAs(bool asTiled) const {
    WindowRuleState state;
    state.isFocused = borderFocused_;
    state.isFloating = !asTiled;
    state.isMaximizedToEdges = maximizedToEdges;
    state.isPinned = pinned();
    state.isScratchpad = inScratchpad_;
    state.isAlone = aloneInLayoutAs(asTiled);
    state.isOnlyWindow = isOnlyWindowOnWorkspace();
    state.isDialog = shellParent() != nullptr;
    state.isCastTarget = server.viewCaptured(*this);
    return state;
}

bool View::isAloneInLayout() const { return aloneInLayoutAs(tiled); }

// Being tiled is not enough: the window must already have a column in the workspace's layout, so
// one that is not placed yet is not alone.
bool View::aloneInLayoutAs(bool asTiled) const {
    return asTiled && workspace && workspace->layout && workspace->layout->columnOf(this) >= 0 &&
           workspace->isOnlyTiledView(this);
}

// Floating windows count here, unlike in the alone test. A tiled window beside one floating window
// is alone in the layout but not the only window. Pinned windows are left out on both sides.
bool View::isOnlyWindowOnWorkspace() const {
    if (!workspace || !mapped || pinned()) return false;
    for (const auto& other : server.views->entries())
        if (other && other.get() != this && other->mapped && !other->pinned() && other->workspace == workspace)
            return false;
    return true;
}

// The reference points into the cache, so a later call that resolves afresh changes what it shows.
// Copy the result if it must outlast such a call.
const ResolvedWindowRule& View::resolvedRules() {
    ViewRuleMemory& memory = *rules;
    const uint64_t generation = configStore().generation;
    const WindowRuleState state = ruleState();
    // The live texts are compared in place, so a hit copies no strings. The state is part of the
    // key, so a change of focus alone is enough for a new resolution.
    const bool same = memory.generation != 0 && memory.generation == generation && memory.key.state == state &&
                      sameText(memory.key.appId, appId()) && sameText(memory.key.title, title()) &&
                      memory.key.xdgTag == xdgTag && memory.key.contentType == contentType;
    if (same) return memory.cached;
    WindowRuleInputs inputs{copyOf(appId()), copyOf(title()), xdgTag, contentType, state};
    memory.cached = resolveFor(server, inputs);
    memory.key = std::move(inputs);
    memory.generation = generation;
    return memory.cached;
}

// Bypasses the cache on purpose of its inputs: the forced isAlone may differ from the real state,
// and storing the result would replace the resolution that resolvedRules keeps.
ResolvedWindowRule View::resolveRulesWithAlone(bool alone, bool asTiled) const {
    WindowRuleInputs inputs{copyOf(appId()), copyOf(title()), xdgTag, contentType, ruleStateAs(asTiled)};
    inputs.state.isAlone = alone;
    return resolveFor(server, inputs);
}

ResolvedWindowRule View::resolveOpeningRules() const { return resolveFor(server, rules->openingInputs); }

// Focus and aloneness are forced to false, so the recorded inputs do not depend on either.
// resolveOpeningRules works from this record and not from the live window, so it must be made
// first.
void View::recordOpeningRuleInputs(bool asTiled) {
    WindowRuleState state = ruleStateAs(asTiled);
    state.isFocused = false;
    state.isAlone = false;
    rules->openingInputs = {copyOf(appId()), copyOf(title()), xdgTag, contentType, state};
}

bool View::confinePointer() { return resolvedRules().confinePointer.value_or(false); }

bool View::allowsShortcutsInhibit() { return resolvedRules().allowShortcutsInhibit.value_or(true); }

std::optional<bool> View::tearingRuleOverride() { return resolvedRules().tearing; }

// Answers from what applyDynamicRules last applied, without resolving again; ruleOpacity does the
// same.
bool View::rendersInBackground() const { return rules->backgroundRender; }

double View::ruleOpacity() const { return rules->appliedOpacity; }

// The uptime is passed to the resolution but is not in the cache key, so time passing alone would
// still hit the cache. Setting the generation to 0 forces the miss.
void View::refreshStartupRuleEffects() {
    rules->generation = 0;
    if (mapped) applyDynamicRules(nullptr);
}

void View::refreshStateRuleEffects() {
    syncMinimizeEligibility();
    // An empty dynamicRuleState differs from every state, so a window whose dynamic rules were not
    // applied yet gets them here.
    if (mapped && rules->dynamicRuleState != ruleState()) applyDynamicRules(nullptr);
}

void View::applyDynamicRules(const ResolvedWindowRule* given) {
    // Applied now, outside a frame: a selection put off from a frame is done.
    if (server.frameDepth == 0 && effectSelectionIdle) {
        wl_event_source_remove(effectSelectionIdle);
        effectSelectionIdle = nullptr;
    }
    const ResolvedWindowRule& rule = given ? *given : resolvedRules();
    ViewRuleMemory& memory = *rules;
    const WindowRuleState state = ruleState();
    // Must be worked out before the stored state is overwritten. The first application has no
    // earlier state and so does not count as a focus change.
    const bool focusChange = memory.dynamicRuleState && memory.dynamicRuleState->isFocused != state.isFocused;
    memory.dynamicRuleState = state;
    // A rule that stops (or again allows) the window's client inhibiting the
    // shortcuts turns its inhibitors off (or on) at once.
    if (const bool allowed = rule.allowShortcutsInhibit.value_or(true); allowed != memory.allowsShortcutsInhibit) {
        memory.allowsShortcutsInhibit = allowed;
        server.refreshKeyboardShortcutsInhibitors();
    }
    if (rule.titleBar != titleBarModeOverride) {
        titleBarModeOverride = rule.titleBar;
        syncSsdFrame();
        refreshTitleBar();
    }
    if (rule.titleBarButtons != titleBarButtonsOverride) {
        titleBarButtonsOverride = rule.titleBarButtons;
        syncTitleBarButtons();
    }
    bool geometryChanged = false;
    if (bordersTree && applyDecorationRule(rule)) {
        geometryChanged = true;
        if (workspace) workspace->markArrange(true);
    }
    // The effect presets: the rules' names, else the [effects] defaults.
    const int32_t paddingBefore = effects->borderPadding();
    const Effects& configured = config().effects;
    selectEffectPreset(effects->borderEffect, EffectKind::Border, rule.borderEffect, configured.border);
    selectEffectPreset(effects->windowEffect, EffectKind::Window, rule.windowEffect, configured.window);
    const bool paddingChanged = effects->borderPadding() != paddingBefore;
    if (geometryChanged || paddingChanged) {
        updateBorderGeometry();
        updateSurfaceEffects();
        // An open overview lays the card out again with the new padding.
        if (paddingChanged) announce(StateChange::Presented);
    }
    const double opacity = std::clamp(rule.opacity.value_or(1.0), 0.0, 1.0);
    const double blur = rule.blur.value_or(false) ? 1.0 : 0.0;
    // The blur is compared with the value its animation is heading for, not the one on screen, so
    // a repeated call during a fade does not start it again. A rule opacity of 1.4 is clamped to
    // 1.0 and counts as no change on an opaque window.
    if (opacity != memory.appliedOpacity || blur != blurAmount.to) {
        if (opacity != memory.appliedOpacity) announce(StateChange::Listed);
        memory.appliedOpacity = opacity;
        animateRuleOpacity(opacity, blur, focusChange);
        scheduleFrame();
    }
    // The border colours, then the borders, shadow, blur and frame drawn at
    // the opacity just set.
    if (bordersTree) updateBorderColor(focusChange);
    setFadeAlpha(fadeAlpha);
    ruleBlurPopups = rule.blurPopups;
    captureBlocked_ = rule.blockCapture.value_or(false);
    refreshCaptureProtection();
    if (rule.backgroundRender.value_or(false) != memory.backgroundRender) {
        // The test above proved the two values differ, so flipping the stored one makes it equal
        // to the rule's.
        memory.backgroundRender = !memory.backgroundRender;
        server.scheduleSuspensionSync();
    }
    // Corner radius, shadow and blur settings: the rule's, else [appearance].
    if (rule.cornerRadius != ruleCornerRadius || rule.shadow != ruleShadow || rule.blur != ruleBlur ||
        rule.blurIgnoreAlpha != ruleBlurIgnoreAlpha || rule.blurOptimized != ruleBlurOptimized) {
        ruleCornerRadius = rule.cornerRadius;
        ruleShadow = rule.shadow;
        ruleBlur = rule.blur;
        ruleBlurIgnoreAlpha = rule.blurIgnoreAlpha;
        ruleBlurOptimized = rule.blurOptimized;
        if (bordersTree) cornerRadius = configuredCornerRadius();
        updateBorderGeometry();
        updateSurfaceEffects();
        scheduleFrame();
    }
    if (mapped) {
        effects->syncAnimationEffects();
        // The focused window's rules may decide variable refresh and HDR.
        server.refreshOutputPolicies();
    }
}

// Alone-state rules ----------------------------------------------------------

ResolvedWindowRule View::aloneRuleDiff(const ResolvedWindowRule& alone, const ResolvedWindowRule& notAlone) {
    // A field is filled only where the two resolutions disagree. Fullscreen set only by an alone
    // rule ends up in the result, while fullscreen set by a rule that holds either way leaves the
    // field empty, so the alone path does not claim it.
    ResolvedWindowRule diff;
    if (alone.defaultFullscreen != notAlone.defaultFullscreen) diff.defaultFullscreen = alone.defaultFullscreen;
    if (alone.defaultMaximizeToEdges != notAlone.defaultMaximizeToEdges)
        diff.defaultMaximizeToEdges = alone.defaultMaximizeToEdges;
    if (alone.defaultMaximize != notAlone.defaultMaximize) diff.defaultMaximize = alone.defaultMaximize;
    if (alone.defaultScrollingExtentPx != notAlone.defaultScrollingExtentPx)
        diff.defaultScrollingExtentPx = alone.defaultScrollingExtentPx;
    if (alone.defaultScrollingExtent != notAlone.defaultScrollingExtent)
        diff.defaultScrollingExtent = alone.defaultScrollingExtent;
    return diff;
}

// The settings are tried in a fixed order: fullscreen, maximized to edges, maximized, then column
// width. The first one that is asked for decides, even when it returns false because the window is
// already in that state. False means no effect was taken, so there is nothing to revert.
bool View::applyAloneRuleEffects(const ResolvedWindowRule& diff) {
    ViewRuleMemory& memory = *rules;
    // A state the first configure gave the window for being alone counts as
    // the alone rules' own.
    if (diff.defaultFullscreen == true) {
        // A window that is already fullscreen for another reason is left alone and not recorded,
        // or the revert would later take away a state the alone rules never gave.
        if (scheduledFullscreen() && memory.openingAloneState != 1) return false;
        setFullscreen(true, FullscreenExitLayout::Arrange);
        memory.aloneEffect = AloneEffect::Fullscreen;
        return true;
    }
    if (diff.defaultMaximizeToEdges == true) {
        if (maximizedToEdges || scheduledFullscreen()) return false;
        setMaximizedToEdges(true, Transition::Animated);
        memory.aloneEffect = AloneEffect::MaximizedToEdges;
        return true;
    }
    // A window with an opening parent skips this step and goes on to the column width.
    if (diff.defaultMaximize == true && !openingParented()) {
        if (scheduledMaximized() && memory.openingAloneState != 2) return false;
        setMaximized(true, Transition::Animated);
        memory.aloneEffect = AloneEffect::Maximized;
        return true;
    }
    if (!diff.defaultScrollingExtentPx && !diff.defaultScrollingExtent) return false;
    // A column width is not applied under any of the larger states.
    if (!workspace || scheduledFullscreen() || maximizedToEdges || scheduledMaximized()) return false;
    if (!workspace->scrollingLayout()) return false;
    const int column = workspace->layout->columnOf(this);
    if (column < 0) return false;
    const double current = workspace->layout->widthFraction(column);
    // Pixels win over the fraction when both are given. The current width is saved before either
    // replaces it, for the revert to use.
    if (diff.defaultScrollingExtentPx) {
        memory.aloneSavedWidth = current;
        workspace->scrollingLayout()->setWidthFromPixels(column, workspace->scrollViewportExtent(),
                                                         *diff.defaultScrollingExtentPx);
        workspace->markArrange(true);
    } else if (*diff.defaultScrollingExtent == current) {
        // The column already has the wanted width, so saving it would make the revert do nothing.
        // With both at 1.0, the window would stay at 1.0 after a second one joins. The layout's
        // value for -1 is saved instead, the same fallback the revert uses.
        memory.aloneSavedWidth = workspace->layout->widthFraction(-1);
    } else {
        memory.aloneSavedWidth = current;
        workspace->layout->setWidthFraction(column, *diff.defaultScrollingExtent);
        workspace->markArrange(true);
    }
    memory.aloneEffect = AloneEffect::ColumnWidth;
    return true;
}

// Each case first checks that the state still holds, so a window that left fullscreen in the
// meantime is not touched. The record is cleared at the end in every case, so a second call does
// nothing.
void View::revertAloneRuleEffects() {
    ViewRuleMemory& memory = *rules;
    switch (memory.aloneEffect) {
    case AloneEffect::Fullscreen:
        if (scheduledFullscreen()) setFullscreen(false, FullscreenExitLayout::Arrange);
        break;
    case AloneEffect::MaximizedToEdges:
        if (maximizedToEdges) setMaximizedToEdges(false, Transition::Animated);
        break;
    case AloneEffect::Maximized:
        // A window that has since been maximized to the edges keeps that state.
        if (scheduledMaximized() && !maximizedToEdges) setMaximized(false, Transition::Animated);
        break;
    case AloneEffect::ColumnWidth:
        if (workspace && workspace->scrollingLayout()) {
            const int column = workspace->layout->columnOf(this);
            if (column >= 0) {
                double width = memory.aloneSavedWidth.value_or(workspace->layout->widthFraction(-1));
                // A fraction from the rules for a window that is not alone comes before the saved
                // width, and the layout's value for -1 is used when nothing was saved.
                if (auto fraction = resolveRulesWithAlone(false, tiled).defaultScrollingExtent) width = *fraction;
                workspace->layout->setWidthFraction(column, width);
                workspace->markArrange(true);
            }
        }
        break;
    case AloneEffect::None: break;
    }
    memory.aloneSavedWidth.reset();
    memory.aloneEffect = AloneEffect::None;
}

// Returns true when an alone effect was applied or a former one was undone.
bool View::notifyAloneStateChanged() {
    if (!mapped || !workspace) return false;
    refreshStateRuleEffects();
    ViewRuleMemory& memory = *rules;
    if (!isAloneInLayout()) {
        if (!memory.aloneRulesActive) return false;
        revertAloneRuleEffects();
        memory.aloneRules = {};
        memory.aloneRulesActive = false;
        return true;
    }
    // The window is known to be alone here, so resolvedRules already holds the alone result and
    // only the other side needs a resolution of its own.
    ResolvedWindowRule diff = aloneRuleDiff(resolvedRules(), resolveRulesWithAlone(false, tiled));
    // An unchanged difference is not applied again, so a window that was taken out of its alone
    // fullscreen is not forced back by the next notification. An empty difference also stops here
    // when nothing was stored.
    if (diff == memory.aloneRules) return false;
    const bool wasActive = memory.aloneRulesActive;
    // The old effect goes first, so that a width saved by the new one is not the width the old one
    // had set.
    if (wasActive) revertAloneRuleEffects();
    const bool applied = applyAloneRuleEffects(diff);
    memory.aloneRules = std::move(diff);
    memory.aloneRulesActive = applied;
    return applied || wasActive;
}

// The mapped window settles the alone state its first configure predicted:
// kept when the client asked for it itself, undone when the window is not
// alone after all, else taken on by the alone rules.
bool View::settleOpeningAloneState() {
    ViewRuleMemory& memory = *rules;
    // A maximize request by the client counts as its own only while this setting is on.
    const bool honour = config().general.honor_restored_maximize;
    if ((memory.openingAloneState == 1 && requestedFullscreen()) ||
        (memory.openingAloneState == 2 && requestedMaximized() && honour)) {
        // With the mark gone, applyAloneRuleEffects sees a fullscreen or maximized window it did
        // not cause and does not claim it.
        memory.openingAloneState = 0;
    } else if (memory.openingAloneState != 0 && !isAloneInLayout()) {
        if (memory.openingAloneState == 1) setFullscreen(false, FullscreenExitLayout::Mark);
        if (memory.openingAloneState == 2) setMaximized(false, Transition::Animated);
    }
    const bool result = notifyAloneStateChanged();
    // Cleared only after the notification, because applyAloneRuleEffects reads the mark to take
    // over the state the window opened with.
    memory.openingAloneState = 0;
    return result;
}

void refreshAloneRuleStates(Server& server, Workspace* workspace) {
    if (!workspace || !server.views) return;
    // Applying one window's setting can change the counts again; the pass
    // runs once per change, not recursively.
    static bool running = false;
    if (running) return;
    running = true;
    // The windows are collected before any is notified, so the registry is not being walked while
    // their settings change. The pointers do not own the windows.
    std::vector<View*> members;
    for (const auto& view : server.views->entries())
        if (view && view->mapped && view->workspace == workspace) members.push_back(view.get());
    for (View* view : members) view->notifyAloneStateChanged();
    running = false;
}

} // namespace halvoren
