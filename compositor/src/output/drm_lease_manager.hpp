#pragma once
// Non-desktop displays (head-mounted displays and the like) are never part of
// the desktop: they are offered to clients through DRM leases, one lease
// manager per DRM backend.

#include <memory>
#include <span>

struct wl_display;
struct wlr_backend;
struct wlr_output;

namespace halvoren {

// What a lease request's decision looks at of each connector it names.
struct LeaseConnectorFacts {
    bool onRequestDevice;   // the connector belongs to the device asked
    bool nonDesktop;        // its output is a non-desktop display
    bool onDeviceBackend;   // its output is driven by the device's backend
};

// Whether a request may be granted: leasing is active and it names at least
// one connector, each of which fits.
bool leaseRequestAcceptable(bool active, std::span<const LeaseConnectorFacts> connectors);

class DrmLeaseManager {
public:
    DrmLeaseManager(wl_display* display, wlr_backend* backend);
    ~DrmLeaseManager();
    DrmLeaseManager(const DrmLeaseManager&) = delete;
    DrmLeaseManager& operator=(const DrmLeaseManager&) = delete;

    // While inactive every request is refused; turning it off ends every lease.
    void setActive(bool active);
    // True when wlroots took the output's offer.
    bool offerOutput(wlr_output* output);
    // How many backends have a live lease manager.
    size_t managerCount() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace halvoren
