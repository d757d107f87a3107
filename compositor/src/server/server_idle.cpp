// Idle inhibition: an inhibitor keeps the session awake only while its
// surface is on screen.

#include "server/scene.hpp"

extern "C" {
#include <wlr/types/wlr_compositor.h>
#include <wlr/types/wlr_idle_inhibit_v1.h>
#include <wlr/types/wlr_idle_notify_v1.h>
#include <wlr/types/wlr_output.h>
}

#include "app/logger.hpp"
#include "server/server.hpp"
#include "output/output.hpp"
#include "server/session_lock.hpp"
#include "view/layer_surface.hpp"
#include "view/view.hpp"

namespace halvoren {
namespace {

// Works out whether the session may go idle and passes the answer to the idle notifier. The answer
// is rebuilt from the whole inhibitor list each time, so no count has to be kept in step. A new
// inhibitor triggers this at once, while a destroyed one defers it to an idle callback, since the
// list still holds it during the signal.
constexpr Logger kLog{"server"};

} // namespace

// Allocated for one inhibitor and freed by its own destroy handler. No other pointer to it is
// kept.
struct Server::IdleInhibitorWatch {
    Server* server = nullptr;
    wl_listener destroy{};
};

void Server::onNewIdleInhibitor(wl_listener* listener, void* data) {
    Server* self = wl_container_of(listener, self, newIdleInhibitorListener_);
    auto* inhibitor = static_cast<wlr_idle_inhibitor_v1*>(data);
    auto* watch = new IdleInhibitorWatch;
    watch->server = self;
    watch->destroy.notify = [](wl_listener* listener, void*) {
        IdleInhibitorWatch* watch = wl_container_of(listener, watch, destroy);
        // Copied out first, because the watch is deleted before the server is used.
        Server* server = watch->server;
        removeListener(watch->destroy);
        delete watch;
        // Clients leaving at teardown: no loop turn is left to run it.
        if (server->stopping) return;
        // The inhibitor is still listed while its destroy signal runs.
        wl_event_loop_add_idle(
            wl_display_get_event_loop(server->display),
            [](void* data) { static_cast<Server*>(data)->updateIdleInhibit(); }, server);
    };
    wl_signal_add(&inhibitor->events.destroy, &watch->destroy);
    self->updateIdleInhibit();
}

void Server::updateIdleInhibit() {
    if (!idleInhibitManager || !idleNotifier) return;
    bool inhibited = false;
    wlr_idle_inhibitor_v1* inhibitor;
    wl_list_for_each(inhibitor, &idleInhibitManager->inhibitors, link) {
        wlr_surface* root = inhibitor->surface ? wlr_surface_get_root_surface(inhibitor->surface) : nullptr;
        if (!root) continue;
        // Under a lock only lock surfaces count, so a window playing video behind the lock cannot
        // keep the session awake.
        if (locked) {
            LockSurface* lockSurface = lockSurfaceFor(root);
            Output* output = lockSurface ? outputFromWlr(lockSurface->output()) : nullptr;
            if (lockSurface && lockSurface->mapped && output && output->wlrOutput->enabled) {
                inhibited = true;
                break;
            }
            continue;
        }
        View* view = View::fromSurface(root);
        if (view && view->mapped && view->presented()) {
            inhibited = true;
            break;
        }
        // A root that belongs to a view is not looked up as a layer surface, even when that view
        // is hidden.
        LayerSurface* layer = view ? nullptr : LayerSurface::fromSurface(root);
        Output* output = layer ? layer->output() : nullptr;
        // The coordinates themselves are not used. The call returns false when the node or one of
        // its ancestors is disabled, which is the visibility test wanted here.
        int lx = 0, ly = 0;
        if (layer && layer->mapped && output && output->wlrOutput->enabled && layer->sceneLayer &&
            wlr_scene_node_coords(&layer->sceneLayer->tree->node, &lx, &ly)) {
            inhibited = true;
            break;
        }
    }
    if (inhibited != idleInhibited) {
        idleInhibited = inhibited;
        kLog.debug("idle {}", inhibited ? "inhibited" : "no longer inhibited");
    }
    // Sent on every run, changed or not; only the log line depends on a change.
    wlr_idle_notifier_v1_set_inhibited(idleNotifier, inhibited);
}

} // namespace halvoren
