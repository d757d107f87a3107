// DRM leases of non-desktop displays: one lease manager per DRM backend, its offers and grants.

#include "output/drm_lease_manager.hpp"

#include <algorithm>
#include <vector>

#include <wayland-server-core.h>

#include "server/wlr_color.hpp"

extern "C" {
#include <wlr/backend/drm.h>
#include <wlr/backend/multi.h>
#include <wlr/types/wlr_drm_lease_v1.h>
#include <wlr/types/wlr_output.h>
}

#include "app/listener.hpp"
#include "app/logger.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"drm-lease"};

class WlrootsDrmLeaseProvider final : public DrmLeaseProvider {
public:
    bool isDrmBackend(wlr_backend* backend) const override { return wlr_backend_is_drm(backend); }
    bool isDrmOutput(wlr_output* output) const override { return wlr_output_is_drm(output); }
    wlr_drm_lease_v1_manager* createManager(wl_display* display, wlr_backend* backend) override {
        return wlr_drm_lease_v1_manager_create(display, backend);
    }
    bool offerOutput(wlr_drm_lease_v1_manager* manager, wlr_output* output) override {
        return wlr_drm_lease_v1_manager_offer_output(manager, output);
    }
    wlr_drm_lease_v1* grant(wlr_drm_lease_request_v1* request) override {
        return wlr_drm_lease_request_v1_grant(request);
    }
    void reject(wlr_drm_lease_request_v1* request) override { wlr_drm_lease_request_v1_reject(request); }
    void revoke(wlr_drm_lease_v1* lease) override { wlr_drm_lease_v1_revoke(lease); }
};

} // namespace

DrmLeaseProvider& wlrootsDrmLeaseProvider() {
    static WlrootsDrmLeaseProvider provider;
    return provider;
}

bool leaseRequestAcceptable(bool active, std::span<const LeaseConnectorFacts> connectors) {
    if (!active || connectors.empty()) return false;
    return std::ranges::all_of(connectors, [](const LeaseConnectorFacts& c) {
        return c.onRequestDevice && c.nonDesktop && c.onDeviceBackend;
    });
}

struct DrmLeaseManager::Impl {
    struct Manager {
        Manager(Impl* owner, wlr_drm_lease_v1_manager* leaseManager) : leaseManager(leaseManager) {
            request.connect<&Impl::handleRequest>(&leaseManager->events.request, owner);
            destroy.connect<&Manager::handleDestroy>(&leaseManager->events.destroy, this);
        }
        void handleDestroy() {
            request.disconnect();
            destroy.disconnect();
            leaseManager = nullptr;
        }

        wlr_drm_lease_v1_manager* leaseManager;
        Listener request;
        Listener destroy;
    };

    Impl(wl_display* display, DrmLeaseProvider& provider) : display(display), provider(provider) {}

    wl_display* display;
    DrmLeaseProvider& provider;
    bool active = true;
    std::vector<std::unique_ptr<Manager>> managers;

    bool covers(wlr_backend* backend) const {
        for (const auto& record : managers) {
            if (!record->leaseManager) continue;
            wlr_drm_lease_device_v1* device;
            wl_list_for_each(device, &record->leaseManager->devices, link) if (device->backend == backend) return true;
        }
        return false;
    }

    wlr_drm_lease_v1_manager* create(wlr_backend* backend) {
        wlr_drm_lease_v1_manager* leaseManager = provider.createManager(display, backend);
        if (!leaseManager) {
            kLog.warn("could not create a DRM lease device");
            return nullptr;
        }
        managers.push_back(std::make_unique<Manager>(this, leaseManager));
        return leaseManager;
    }

    void visit(wlr_backend* backend) {
        if (provider.isDrmBackend(backend) && !covers(backend)) create(backend);
    }

    wlr_drm_lease_v1_manager* managerFor(wlr_backend* backend) {
        if (!backend || !provider.isDrmBackend(backend)) return nullptr;
        for (const auto& record : managers) {
            if (!record->leaseManager) continue;
            wlr_drm_lease_device_v1* device;
            wl_list_for_each(device, &record->leaseManager->devices,
                             link) if (device->backend == backend) return record->leaseManager;
        }
        return create(backend);
    }

    void revokeAll() {
        for (const auto& record : managers) {
            if (!record->leaseManager) continue;
            wlr_drm_lease_device_v1* device;
            wl_list_for_each(device, &record->leaseManager->devices, link) {
                while (!wl_list_empty(&device->leases)) {
                    wlr_drm_lease_v1* lease = wl_container_of(device->leases.next, lease, link);
                    provider.revoke(lease);
                }
            }
        }
    }

    void handleRequest(void* data) {
        auto* request = static_cast<wlr_drm_lease_request_v1*>(data);
        std::vector<LeaseConnectorFacts> facts;
        for (size_t i = 0; i < request->n_connectors; ++i) {
            const wlr_drm_lease_connector_v1* connector = request->connectors[i];
            const wlr_output* output = connector->output;
            facts.push_back({connector->device == request->device, output && output->non_desktop,
                             output && output->backend == request->device->backend});
        }
        if (!leaseRequestAcceptable(active, facts)) {
            provider.reject(request);
            return;
        }
        if (!provider.grant(request)) kLog.warn("failed to grant DRM lease request");
    }
};

namespace {

void visitChild(wlr_backend* backend, void* data) { static_cast<DrmLeaseManager::Impl*>(data)->visit(backend); }

} // namespace

DrmLeaseManager::DrmLeaseManager(wl_display* display, wlr_backend* backend, DrmLeaseProvider& provider)
    : impl_(std::make_unique<Impl>(display, provider)) {
    if (!backend) return;
    if (wlr_backend_is_multi(backend))
        wlr_multi_for_each_backend(backend, visitChild, impl_.get());
    else
        impl_->visit(backend);
}

DrmLeaseManager::~DrmLeaseManager() {
    impl_->active = false;
    impl_->revokeAll();
}

void DrmLeaseManager::setActive(bool active) {
    impl_->active = active;
    if (!active) impl_->revokeAll();
}

bool DrmLeaseManager::offerOutput(wlr_output* output) {
    if (!output || !output->non_desktop || !impl_->provider.isDrmOutput(output)) return false;
    wlr_drm_lease_v1_manager* manager = impl_->managerFor(output->backend);
    if (!manager) return false;
    const bool offered = impl_->provider.offerOutput(manager, output);
    if (offered) kLog.info("offered non-desktop output {} for leasing", output->name);
    return offered;
}

size_t DrmLeaseManager::managerCount() const {
    return static_cast<size_t>(std::ranges::count_if(impl_->managers, [](const auto& r) { return r->leaseManager; }));
}

} // namespace halvoren
