// wlroots frees a tearing-control object when its surface is destroyed and
// clears the protocol object's user data, but its request handlers write
// through that user data without checking it: a client that destroys the
// surface and then sends set_presentation_hint makes the compositor write
// through a null pointer. The library cannot be patched here, so every object
// gets a watcher: when wlroots lets go of the object, the protocol object
// gets request handlers of its own that ignore the hint and only destroy the
// object on request. A well-behaved client sees no difference.

#include "server/tearing_control_guard.hpp"

extern "C" {
#include <wlr/types/wlr_tearing_control_v1.h>
}

#include "app/listener.hpp"
#include "tearing-control-v1-protocol.h"

namespace halvoren {
namespace {

void orphanDestroy(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
void orphanSetPresentationHint(wl_client*, wl_resource*, uint32_t) {}

const struct wp_tearing_control_v1_interface kOrphanTearingControl = {
    .set_presentation_hint = orphanSetPresentationHint,
    .destroy = orphanDestroy,
};

// Lives as long as the wlroots object it watches.
struct TearingObjectWatch {
    explicit TearingObjectWatch(wlr_tearing_control_v1* object) : object(object) {
        destroy.connect<&TearingObjectWatch::handleDestroy>(&object->events.destroy, this);
    }
    void handleDestroy() {
        // The protocol object outlives wlroots' state whenever the surface
        // went first; from now on its requests must not reach wlroots.
        if (object->resource)
            wl_resource_set_implementation(object->resource, &kOrphanTearingControl, nullptr, nullptr);
        delete this;
    }

    wlr_tearing_control_v1* object;
    Listener destroy;
};

// Watches the manager for new objects; frees itself with the manager.
class TearingControlGuard {
public:
    explicit TearingControlGuard(wlr_tearing_control_manager_v1* manager) {
        newObject_.connect<&TearingControlGuard::handleNewObject>(&manager->events.new_object, this);
        managerDestroy_.connect<&TearingControlGuard::handleManagerDestroy>(&manager->events.destroy, this);
    }

private:
    void handleNewObject(void* data) { new TearingObjectWatch(static_cast<wlr_tearing_control_v1*>(data)); }
    void handleManagerDestroy() { delete this; }

    Listener newObject_;
    Listener managerDestroy_;
};

} // namespace

wlr_tearing_control_manager_v1* createGuardedTearingControlManager(wl_display* display) {
    wlr_tearing_control_manager_v1* manager = wlr_tearing_control_manager_v1_create(display, 1);
    if (manager) new TearingControlGuard(manager);
    return manager;
}

} // namespace halvoren
