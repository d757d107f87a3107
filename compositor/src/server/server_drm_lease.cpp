// When non-desktop outputs may be leased, and offering them; the seat
// session going to the background also ends input capture.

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

void Server::updateDrmLeaseState() {
    if (!drmLeaseManager) return;
    const bool allowed = !stopping && !locked && !sessionLock && (!session || session->active);
    drmLeaseManager->setActive(allowed);
}

bool Server::offerForLease(wlr_output* output) { return drmLeaseManager && drmLeaseManager->offerOutput(output); }

void Server::onSessionActive(wl_listener* listener, void*) {
    Server* self = wl_container_of(listener, self, sessionActiveListener_);
    self->updateDrmLeaseState();
    // Switched to another terminal: nothing captures input meanwhile.
    if (self->session && !self->session->active) self->suspendInputCapture();
}

} // namespace halvoren
