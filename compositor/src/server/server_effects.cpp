// The server's effect slots: the cursor slot it owns, the screen slots of
// the outputs and the two slots of every window; hold counts across a kind,
// the effect actions, the screen slot following its output rule, the pass
// over every slot after a reload, and what the effects need of the server.

#include <algorithm>

#include "server/scene.hpp"

#include "scene/fx_effects.h"

extern "C" {
#include <wlr/backend/session.h>
#include <wlr/types/wlr_cursor.h>
#include <wlr/types/wlr_ext_foreign_toplevel_list_v1.h>
#include <wlr/types/wlr_output.h>
#include <wlr/types/wlr_output_layout.h>
}

#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "effects/effect_names.hpp"
#include "effects/effect_registry.hpp"
#include "effects/effect_selection.hpp"
#include "effects/output_effects.hpp"
#include "effects/view_effects.hpp"
#include "input/cursor.hpp"
#include "output/output.hpp"
#include "output/output_rule.hpp"
#include "server/server.hpp"
#include "view/view_registry.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"effects"};

// Null for a window without a foreign-toplevel handle; callers have to allow for it.
const char* foreignIdentifier(const View& view) {
    return view.extForeignHandle ? view.extForeignHandle->identifier : nullptr;
}

std::string connectorName(const Output& output) {
    return output.wlrOutput && output.wlrOutput->name ? output.wlrOutput->name : "";
}

// Takes what prune returned: an empty optional means that nothing was dropped, and nothing is
// logged.
void logDroppedSelector(std::string_view label, EffectKind kind, const std::optional<std::string>& dropped) {
    if (dropped) kLog.warn("{}: dropping invalid {} effect override '{}'", label, effectKindName(kind), *dropped);
}

} // namespace

// Collects the slots of the pool's kind and lets effectPoolHoldCounts count over them. Both
// callers pass the slot they are choosing for as exclude. For a border pool, three mapped windows
// with effects contribute three slots, their window slots none.
std::vector<uint64_t> Server::effectHoldCounts(const EffectPool& pool, const EffectSlot* exclude) const {
    std::vector<const EffectSlot*> slots;
    switch (pool.kind) {
    case EffectKind::Border:
    case EffectKind::Window:
        for (const auto& view : views->entries()) {
            if (!view->mapped || !view->effects) continue;
            slots.push_back(pool.kind == EffectKind::Border ? &view->effects->borderEffect
                                                            : &view->effects->windowEffect);
        }
        break;
    case EffectKind::Screen:
        for (const auto& output : outputs)
            if (output->effects) slots.push_back(&output->effects->screenEffect);
        break;
    case EffectKind::Cursor: slots.push_back(cursorEffect.get()); break;
    default: break;
    }
    return effectPoolHoldCounts(pool, slots, exclude);
}

// Lists only selectors set at run time, not configured ones. Duplicates stay: two windows with the
// same override give two entries.
std::vector<std::string> Server::runtimeEffectSelectors() const {
    std::vector<std::string> selectors;
    for (const auto& view : views->entries()) {
        if (!view->mapped || !view->effects) continue;
        for (const EffectSlot* slot : {&view->effects->borderEffect, &view->effects->windowEffect})
            if (slot->runtimeSelector) selectors.push_back(*slot->runtimeSelector);
    }
    for (const auto& output : outputs)
        if (output->effects && output->effects->screenEffect.runtimeSelector)
            selectors.push_back(*output->effects->screenEffect.runtimeSelector);
    if (cursorEffect && cursorEffect->runtimeSelector) selectors.push_back(*cursorEffect->runtimeSelector);
    return selectors;
}

// Orders by foreign identifier, so that work done window by window does not depend on the
// registry's order. Windows without an identifier come last and, as the sort is stable, keep their
// registry order among themselves.
std::vector<View*> Server::sortedEffectViews() const {
    std::vector<View*> sorted;
    for (const auto& view : views->entries())
        if (view->mapped) sorted.push_back(view.get());
    std::stable_sort(sorted.begin(), sorted.end(), [](const View* a, const View* b) {
        const char* left = foreignIdentifier(*a);
        const char* right = foreignIdentifier(*b);
        // Two missing identifiers compare as equal, which the sort needs for a consistent order; a
        // present one goes before a missing one.
        if (!left || !right) return left && !right;
        return std::string_view(left) < std::string_view(right);
    });
    return sorted;
}

// Counts holders only when a new pool member may have to be picked; otherwise resolve gets an
// empty list.
void Server::resolveEffectSlot(EffectSlot& slot, EffectKind kind, bool enabled) {
    const Effects& effects = config().effects;
    const EffectPool* pool = findEffectPool(effects, slot.selector());
    std::vector<uint64_t> counts;
    // Dereferences pool, so it may be called only once pool is known to be non-null.
    auto isMember = [&](std::string_view name) {
        return std::find(pool->members.begin(), pool->members.end(), name) != pool->members.end();
    };
    if (pool && enabled && pool->kind == kind && !pool->members.empty() && !isMember(slot.resolvedName)) {
        // With members a and b, a slot resolved to b never gets here. One resolved to c with a
        // remembered needs no counts; with c remembered, a name the pool lacks, the holders are
        // counted.
        auto remembered = slot.poolPicks.find(pool->name);
        if (remembered == slot.poolPicks.end() || !isMember(remembered->second))
            counts = effectHoldCounts(*pool, &slot);
    }
    effectSelection->resolve(slot, effects, kind, counts, enabled);
}

EffectActionResult Server::applyEffectAction(EffectSlot& slot, EffectKind kind, EffectSlotAction action,
                                             std::string_view name) {
    const Effects& effects = config().effects;
    // The counts must belong to the pool the action refers to: the configured selector for a
    // reset, else the given name, else the slot's current selector. If that names no pool, the
    // counts stay empty.
    const std::string_view poolName = action == EffectSlotAction::Reset ? std::string_view(slot.configuredSelector)
                                      : !name.empty()                   ? name
                                                                        : slot.selector();
    std::vector<uint64_t> counts;
    if (const EffectPool* pool = findEffectPool(effects, poolName)) counts = effectHoldCounts(*pool, &slot);
    // Outputs drawing without effects that failed try them again.
    for (const auto& output : outputs) output->retryDroppedEffects();
    return effectSelection->apply(slot, effects, kind, action, name, counts);
}

// Writes the ordinary selector first, then lets the cast selector replace it while the output is
// captured. With "a" for the screen and "b" for casts, a captured output is configured with b; a
// call after the capture ends puts a back.
void Server::resolveOutputEffect(Output& output) {
    if (!output.effects) return;
    EffectSlot& slot = output.effects->screenEffect;
    const Config& cfg = config();
    const OutputRule* rule = findOutputRule(cfg, output.identity());
    configureSlotSelector(slot, rule ? rule->screen_effect : std::nullopt, cfg.effects.screen);
    // A rule that sets the cast effect wins whatever its value: "off" in the rule keeps the
    // ordinary selector even where the default names a cast effect.
    const bool castRule = rule && rule->screen_cast_effect;
    const std::string& cast = castRule ? *rule->screen_cast_effect : cfg.effects.screen_cast;
    if (!cast.empty() && cast != "off" && outputCaptured(output.wlrOutput)) {
        slot.configuredSelector = cast;
        slot.configuredSource = castRule ? EffectSelectorSource::Rule : EffectSelectorSource::Default;
    }
    resolveEffectSlot(slot, EffectKind::Screen, true);
}

// Prunes the overrides of every slot kind before resolving any, but resolves only the screen and
// cursor slots. The window slots follow in applyConfig, through refreshEffectSelection.
void Server::reconcileEffectSelections() {
    const Effects& effects = config().effects;
    effectSelection->reconcile(effects);
    for (View* view : sortedEffectViews()) {
        if (!view->effects) continue;
        const char* id = foreignIdentifier(*view);
        const std::string label = std::string("window ") + (id ? id : "<unidentified>");
        logDroppedSelector(label, EffectKind::Border,
                           effectSelection->prune(view->effects->borderEffect, effects, EffectKind::Border));
        logDroppedSelector(label, EffectKind::Window,
                           effectSelection->prune(view->effects->windowEffect, effects, EffectKind::Window));
    }
    std::vector<Output*> sorted;
    for (const auto& output : outputs) {
        if (!output->effects) continue;
        sorted.push_back(output.get());
        logDroppedSelector("output " + std::string(output->identity().name), EffectKind::Screen,
                           effectSelection->prune(output->effects->screenEffect, effects, EffectKind::Screen));
    }
    // A fixed order keeps pool picks independent of the order in which outputs were added. Names
    // compare as text, so DP-10 comes before DP-2.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Output* a, const Output* b) { return connectorName(*a) < connectorName(*b); });
    logDroppedSelector("cursor", EffectKind::Cursor,
                       effectSelection->prune(*cursorEffect, effects, EffectKind::Cursor));
    for (Output* output : sorted) resolveOutputEffect(*output);
    // The cursor has no rules, so its configured selector is taken straight from the
    // configuration.
    cursorEffect->configuredSelector = effects.cursor;
    resolveEffectSlot(*cursorEffect, EffectKind::Cursor, true);
    scheduleIpcWindowsEvent();
}

// What the effects need of the server -----------------------------------------

std::vector<OutputEffects*> Server::effectOutputs() {
    std::vector<OutputEffects*> list;
    for (const auto& output : outputs)
        if (output->effects) list.push_back(output->effects.get());
    return list;
}

// The layer exists only while it is wanted, and repeating a call with the same value changes
// nothing. Without dragIconTree no layer is made, since its place is defined relative to that
// tree.
void Server::setEffectLightLayer(bool on) {
    if (!scene) return;
    if (on && !lightLayer && dragIconTree) {
        lightLayer = wlr_scene_tree_create(&scene->tree);
        if (!lightLayer) return;
        wlr_scene_node_place_above(&lightLayer->node, &dragIconTree->node);
        wlr_scene_set_effect_light_layer(scene, lightLayer);
    } else if (!on && lightLayer) {
        // The scene lets go of the layer before its node is destroyed, so it is not left pointing
        // at freed memory. Clearing lightLayer afterwards lets a later call create a new one.
        wlr_scene_set_effect_light_layer(scene, nullptr);
        wlr_scene_node_destroy(&lightLayer->node);
        lightLayer = nullptr;
    }
}

// Null also when the point lies on no output.
wlr_output* Server::effectOutputAt(double x, double y) const {
    return outputLayout ? wlr_output_layout_output_at(outputLayout, x, y) : nullptr;
}

// A hidden cursor still yields its position, with the last field false; nullopt means that there
// is no cursor at all.
std::optional<EffectPointer> Server::effectPointer() const {
    if (!cursor || !cursor->wlrCursor) return std::nullopt;
    return EffectPointer{cursor->wlrCursor->x, cursor->wlrCursor->y, !cursor->cursorHidden};
}

// Running without a session counts as active; with one, frames stop while it is in the background.
bool Server::effectFramesAllowed() const { return !stopping && (!session || session->active); }

void Server::setAudio(const AudioSpectrum& spectrum) {
    if (effectRegistry) effectRegistry->setAudio(spectrum);
}

} // namespace halvoren
