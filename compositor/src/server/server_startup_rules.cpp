// The start-up period of the window rules: rules marked at_startup hold for
// the first minute, and every window looks at its rules again once it ends.

#include <wayland-server-core.h>

#include "app/logger.hpp"
#include "config/rule_resolution.hpp"
#include "server/server.hpp"
#include "view/layer_surface.hpp"
#include "view/view.hpp"
#include "view/view_registry.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"server"};

} // namespace

void Server::armStartupRuleTimer() {
    startupRuleTimer = wl_event_loop_add_timer(wl_display_get_event_loop(display), onStartupRulePeriodEnd, this);
    if (!startupRuleTimer ||
        wl_event_source_timer_update(startupRuleTimer, static_cast<int>(kStartupRulePeriodMs)) != 0)
        kLog.error("failed to arm the start-up rule timer");
}

int Server::onStartupRulePeriodEnd(void* data) {
    auto* self = static_cast<Server*>(data);
    if (self->startupRuleTimer) wl_event_source_remove(self->startupRuleTimer);
    self->startupRuleTimer = nullptr;
    for (const auto& view : self->views->entries())
        if (view) view->refreshStartupRuleEffects();
    for (const auto& layer : self->layerSurfaces)
        if (layer) layer->refreshStartupRuleEffects();
    return 0;
}

} // namespace halvoren
