// When non-desktop outputs may be leased, and offering them.

#include "app/listener.hpp"
#include "output/drm_lease_manager.hpp"
#include "server/scene.hpp"
#include "server/server.hpp"
#include "server/session_lock.hpp"

extern "C" {
#include <wlr/backend/session.h>
#include <wlr/types/wlr_output.h>
}

namespace halvoren {

bool Server::drmLeasingAllowed() const {
    if (stopping || sessionLock || locked) return false;
    return !session || session->active;
}

void Server::updateDrmLeaseActivity() {
    if (drmLeaseManager) drmLeaseManager->setActive(drmLeasingAllowed());
}

bool Server::offerForLease(wlr_output* output) {
    return drmLeaseManager && drmLeaseManager->offerOutput(output);
}

void Server::onSessionActive(wl_listener* listener, void*) {
    Server* self = wl_container_of(listener, self, sessionActiveListener_);
    self->updateDrmLeaseActivity();
}

} // namespace halvoren
