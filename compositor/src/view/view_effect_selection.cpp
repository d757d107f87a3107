// The border and window effect presets of a window, chosen from its
// resolved rules whenever the dynamic rules are applied. Choosing may
// compile or allocate effect programs, so a change that arrives while an
// output draws its frame is put off to an idle callback.

#include <string>

#include <wayland-server-core.h>

#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "effects/effect_slot.hpp"
#include "keybinds/neighbour_enums.hpp"
#include "server/server.hpp"
#include "view/view.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"view"};

} // namespace

void View::selectEffectPreset(EffectSlot& slot, EffectKind kind, const std::optional<std::string>& ruleName,
                              std::string_view defaultName) {
    const std::string_view requested = ruleName ? std::string_view(*ruleName) : defaultName;
    const EffectSelectorSource source = ruleName ? EffectSelectorSource::Rule : EffectSelectorSource::Default;
    const bool inFrame = server.frameDepth > 0;
    if (inFrame) {
        if (requested == slot.configuredSelector && source == slot.configuredSource) return;
        // Turning off a slot that shows nothing needs no program: at once.
        const bool nothingShown = slot.configuredSelector.empty() && slot.resolvedName.empty();
        const bool turnsOff = requested.empty() || requested == "off";
        if (!(nothingShown && turnsOff)) {
            if (!effectSelectionIdle && server.display)
                effectSelectionIdle =
                    wl_event_loop_add_idle(wl_display_get_event_loop(server.display), onEffectSelectionIdle, this);
            if (!effectSelectionIdle) kLog.error("failed to defer effect selection after a frame-time rule change");
            return;
        }
    }
    const EffectSelectorSource oldSource = slot.source();
    const bool oldSuppressed = slot.suppressed;
    const std::string oldName = slot.resolvedName;
    const std::string oldSelector(slot.selector());
    slot.configuredSelector = std::string(requested);
    slot.configuredSource = source;
    if (!inFrame) server.resolveEffectSlot(slot, kind, mapped);
    const bool changed = slot.source() != oldSource || slot.suppressed != oldSuppressed ||
                         slot.resolvedName != oldName || slot.selector() != oldSelector;
    if (mapped && changed) {
        scheduleFrame();
        announce(StateChange::Listed);
    }
}

void View::onEffectSelectionIdle(void* data) {
    auto* view = static_cast<View*>(data);
    view->effectSelectionIdle = nullptr;
    if (view->mapped) view->refreshEffectSelection();
}

void View::refreshEffectSelection() {
    applyDynamicRules(nullptr);
    scheduleFrame();
    announce(StateChange::Listed);
}

} // namespace halvoren
