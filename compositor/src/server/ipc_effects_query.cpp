// The effects query of the control channel: every preset with the state of
// its program, every pool with how many slots hold each member, and the
// slots of the cursor, the mapped windows and the outputs.

#include <algorithm>

#include <nlohmann/json.hpp>

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_output.h>
}

#include "config/config_store.hpp"
#include "effects/effect_names.hpp"
#include "effects/effect_registry.hpp"
#include "effects/output_effects.hpp"
#include "effects/view_effects.hpp"
#include "ipc/ipc_effect_slot.hpp"
#include "ipc/ipc_handlers.hpp"
#include "output/output.hpp"
#include "server/server.hpp"
#include "view/view.hpp"

namespace halvoren {
namespace {

using json = nlohmann::json;

// Reports the configured effect presets and pools together with the slots that use them now. The
// command reads the configuration for presets and pools, asks the server for program states and
// hold counts, then walks windows and outputs to list the slot owners; it relies on the server
// having its effect registry and cursor slot. Every slot goes through one formatter, which sits
// outside the unnamed namespace and so can be called from other sources. Outputs are sorted by the
// connector name, which is empty when there is none.
std::string connectorName(const Output& output) {
    return output.wlrOutput && output.wlrOutput->name ? output.wlrOutput->name : "";
}

} // namespace

// Reports the name and pool the slot has resolved to, not the selector text. The border flag
// decides whether the "overlay" key exists at all, so callers pass true for border slots only.
json effectSlotJson(const EffectSlot& slot, bool border) {
    json entry = json::object();
    entry["name"] = slot.resolvedName;
    entry["pool"] = slot.resolvedPool;
    entry["source"] = effectSelectorSourceName(slot.source());
    entry["suppressed"] = slot.suppressed;
    if (border) {
        // The slot stores just a name, so the preset is looked up in the current configuration. A
        // name that is not found there gives an empty overlay.
        const EffectPreset* preset = findEffectPreset(config().effects, slot.resolvedName);
        entry["overlay"] = preset ? preset->overlay : std::string();
    }
    return entry;
}

json IpcCommands::effects(Server& server, std::span<const std::string>) {
    const Effects& effects = config().effects;
    json presets = json::array();
    for (const EffectPreset& preset : effects.presets) {
        json entry = {{"name", preset.name},
                      {"kind", effectKindName(preset.kind)},
                      {"state", server.effectRegistry->programState(preset.name)}};
        if (preset.kind == EffectKind::Border) entry["overlay"] = preset.overlay;
        presets.push_back(std::move(entry));
    }

    json pools = json::array();
    for (const EffectPool& pool : effects.pools) {
        // Counts run parallel to pool.members: held[i] belongs to members[i].
        const std::vector<uint64_t> held = server.effectHoldCounts(pool, nullptr);
        json members = json::array();
        // The bound check covers a count list shorter than the member list: with three members and
        // two counts, the third is reported as held by 0.
        for (size_t i = 0; i < pool.members.size(); ++i)
            members.push_back({{"name", pool.members[i]}, {"held", i < held.size() ? held[i] : 0}});
        pools.push_back({{"name", pool.name},
                         {"kind", effectKindName(pool.kind)},
                         {"policy", effectSelectionPolicyName(pool.selection)},
                         {"members", std::move(members)}});
    }

    json owners = json::array();
    for (View* view : server.sortedEffectViews()) {
        // The slots are read through view->effects below, so a view without that object is left
        // out of the owners.
        if (!view->effects) continue;
        owners.push_back({{"type", "window"},
                          {"id", view->foreignId()},
                          {"app_id", view->appId() ? view->appId() : ""},
                          {"slots",
                           {{"border", effectSlotJson(view->effects->borderEffect, true)},
                            {"window", effectSlotJson(view->effects->windowEffect, false)}}}});
    }
    // Borrowed pointers, valid for this call while server.outputs owns the objects. Sorting this
    // copy leaves the server's own output order alone.
    std::vector<const Output*> outputs;
    for (const auto& output : server.outputs)
        if (output->effects) outputs.push_back(output.get());
    // Stable, so outputs with equal names, including several empty ones, keep their order from
    // server.outputs.
    std::stable_sort(outputs.begin(), outputs.end(),
                     [](const Output* a, const Output* b) { return connectorName(*a) < connectorName(*b); });
    // The doubled braces around "screen" matter: they make an object with one key, where a single
    // pair would make a two-element array.
    for (const Output* output : outputs)
        owners.push_back({{"type", "output"},
                          {"name", connectorName(*output)},
                          {"slots", {{"screen", effectSlotJson(output->effects->screenEffect, false)}}}});

    json data = {{"presets", std::move(presets)},
                 {"pools", std::move(pools)},
                 {"cursor", effectSlotJson(*server.cursorEffect, false)},
                 {"owners", std::move(owners)}};
    return json{{"ok", std::move(data)}};
}

} // namespace halvoren
