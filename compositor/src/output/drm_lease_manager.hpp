#pragma once
// Non-desktop displays (head-mounted displays and the like) are never part of
// the desktop: they are offered to clients through DRM leases, one lease
// manager per DRM backend.

#include <memory>
#include <span>

struct wl_display;
struct wlr_backend;
struct wlr_drm_lease_request_v1;
struct wlr_drm_lease_v1;
struct wlr_drm_lease_v1_manager;
struct wlr_output;

namespace halvoren {

// What leasing needs of the DRM devices: which backends and outputs are DRM
// ones, and the lease protocol's managers, offers, grants and revocations.
// wlroots provides them on real DRM backends; tests play the devices.
class DrmLeaseProvider {
public:
    virtual ~DrmLeaseProvider() = default;
    virtual bool isDrmBackend(wlr_backend* backend) const = 0;
    virtual bool isDrmOutput(wlr_output* output) const = 0;
    // Null when the device cannot be opened for leasing.
    virtual wlr_drm_lease_v1_manager* createManager(wl_display* display, wlr_backend* backend) = 0;
    virtual bool offerOutput(wlr_drm_lease_v1_manager* manager, wlr_output* output) = 0;
    // The lease, or null when the kernel refused it.
    virtual wlr_drm_lease_v1* grant(wlr_drm_lease_request_v1* request) = 0;
    virtual void reject(wlr_drm_lease_request_v1* request) = 0;
    virtual void revoke(wlr_drm_lease_v1* lease) = 0;
};

// wlroots' lease protocol, one global per DRM device.
DrmLeaseProvider& wlrootsDrmLeaseProvider();

// What a lease request's decision looks at of each connector it names.
struct LeaseConnectorFacts {
    bool onRequestDevice; // the connector belongs to the device asked
    bool nonDesktop;      // its output is a non-desktop display
    bool onDeviceBackend; // its output is driven by the device's backend
};

// Whether a request may be granted: leasing is active and it names at least
// one connector, each of which fits.
bool leaseRequestAcceptable(bool active, std::span<const LeaseConnectorFacts> connectors);

class DrmLeaseManager {
public:
    DrmLeaseManager(wl_display* display, wlr_backend* backend, DrmLeaseProvider& provider = wlrootsDrmLeaseProvider());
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
