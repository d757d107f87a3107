/*
 * Answers the lease provider interface from memory, filling real wlroots lease structs by hand so
 * that their lists and signals work without a DRM card. A test connects outputs to the card, lets
 * the code under test create managers and offer outputs, and then sends a request through the
 * first manager's signal. The listener is expected to call grant or reject while the signal is
 * being emitted, and that call leaves the answer which the request returns. Managers, connectors
 * and leases are owned by vectors here and also linked into one another's wl_lists, so a struct
 * has to be unlinked before it is freed or its list head goes away.
 */
#pragma once
// DRM lease devices played in the test process: a headless backend of its
// own stands in for a DRM card, its outputs for the card's connectors, and
// lease requests arrive on the lease manager's request signal as wlroots
// would send them for a client.

#include <algorithm>
#include <memory>
#include <vector>

#include <wayland-server-core.h>

#include "server/wlr_color.hpp"

extern "C" {
#include <wlr/backend.h>
#include <wlr/backend/headless.h>
#include <wlr/types/wlr_drm_lease_v1.h>
#include <wlr/types/wlr_output.h>
}

#include "output/drm_lease_manager.hpp"

namespace halvoren::test {

class FakeDrmLeaseDevices final : public DrmLeaseProvider {
public:
    enum class Answer { None, Granted, Rejected };

    explicit FakeDrmLeaseDevices(wl_event_loop* loop) : card_(wlr_headless_backend_create(loop)) {}
    // Managers go first: that sends their destroy signals while the card still exists and leaves
    // their leases linked to themselves. The removal in the second loop is then valid for those
    // leases too.
    ~FakeDrmLeaseDevices() override {
        for (auto& manager : managers_) destroyManager(manager.get());
        for (auto& lease : leases_) wl_list_remove(&lease->link);
        wlr_backend_destroy(card_);
    }
    FakeDrmLeaseDevices(const FakeDrmLeaseDevices&) = delete;
    FakeDrmLeaseDevices& operator=(const FakeDrmLeaseDevices&) = delete;

    // The stand-in card's backend.
    wlr_backend* card() const { return card_; }
    // A display on the card; nobody but the test sees it appear.
    wlr_output* connect(bool nonDesktop) {
        wlr_output* output = wlr_headless_add_output(card_, 1920, 1080);
        if (output) output->non_desktop = nonDesktop;
        return output;
    }

    bool isDrmBackend(wlr_backend* backend) const override { return backend == card_; }
    bool isDrmOutput(wlr_output* output) const override { return output->backend == card_; }
    // The record lives on the heap because list heads and signals hold their own addresses; growth
    // of the vector moves the pointer and not the structs.
    wlr_drm_lease_v1_manager* createManager(wl_display* display, wlr_backend* backend) override {
        if (refuseManagers) return nullptr;
        auto manager = std::make_unique<Manager>();
        wl_list_init(&manager->manager.devices);
        manager->manager.display = display;
        wl_signal_init(&manager->manager.events.destroy);
        wl_signal_init(&manager->manager.events.request);
        wlr_drm_lease_device_v1& device = manager->device;
        // An uninitialised wl_list head holds null pointers, and inserting into it or measuring
        // its length would follow them.
        for (wl_list* list : {&device.resources, &device.connectors, &device.leases, &device.requests})
            wl_list_init(list);
        device.manager = &manager->manager;
        device.backend = backend;
        wl_list_insert(&manager->manager.devices, &device.link);
        managers_.push_back(std::move(manager));
        // The local pointer is null after the move, so the result is taken from the vector.
        return &managers_.back()->manager;
    }
    // Refuses a manager that is not held here and an output that already has a connector record.
    // Records are not erased when their manager goes, so an output offered once is refused from
    // then on, even to a new manager.
    bool offerOutput(wlr_drm_lease_v1_manager* manager, wlr_output* output) override {
        Manager* record = find(manager);
        if (!record || connectorOf(output)) return false;
        auto connector = std::make_unique<wlr_drm_lease_connector_v1>();
        wl_list_init(&connector->resources);
        connector->output = output;
        connector->device = &record->device;
        wl_list_insert(&record->device.connectors, &connector->link);
        connectors_.push_back(std::move(connector));
        return true;
    }
    // Sets just the device and the link; the other fields of the lease stay zero. The lease counts
    // as active as long as it is linked into the device's list.
    wlr_drm_lease_v1* grant(wlr_drm_lease_request_v1* request) override {
        answer_ = Answer::Granted;
        auto lease = std::make_unique<wlr_drm_lease_v1>();
        lease->device = request->device;
        wl_list_insert(&request->device->leases, &lease->link);
        leases_.push_back(std::move(lease));
        return leases_.back().get();
    }
    void reject(wlr_drm_lease_request_v1*) override { answer_ = Answer::Rejected; }
    void revoke(wlr_drm_lease_v1* lease) override {
        // Unlinking comes before the erase, which frees the lease; the other way round the
        // device's list would keep a link into freed memory. The caller's pointer is dangling
        // afterwards.
        wl_list_remove(&lease->link);
        std::erase_if(leases_, [lease](const auto& held) { return held.get() == lease; });
        ++revoked;
    }

    size_t managerCount() const { return managers_.size(); }
    // The connector offered for this output, or null.
    wlr_drm_lease_connector_v1* connectorOf(const wlr_output* output) const {
        for (const auto& connector : connectors_)
            if (connector->output == output) return connector.get();
        return nullptr;
    }
    // A connector of the first device for an output that was never offered.
    wlr_drm_lease_connector_v1* unofferedConnector(wlr_output* output) {
        // The record joins connectors_ but not the device's connector list. From then on
        // connectorOf finds it, and an offer of the same output is refused.
        auto connector = std::make_unique<wlr_drm_lease_connector_v1>();
        wl_list_init(&connector->resources);
        connector->output = output;
        connector->device = managers_.empty() ? nullptr : &managers_.front()->device;
        // Linked to itself, the connector can go through the wl_list_remove in destroyManager
        // although it is in no list.
        wl_list_init(&connector->link);
        connectors_.push_back(std::move(connector));
        return connectors_.back().get();
    }
    // A client asks the first device for these connectors; the manager's answer.
    Answer request(std::vector<wlr_drm_lease_connector_v1*> connectors) {
        if (managers_.empty()) return Answer::None;
        Manager& manager = *managers_.front();
        // The request lives on the stack, so its address and the connector array are valid just
        // until the emit returns.
        wlr_drm_lease_request_v1 request{};
        request.device = &manager.device;
        request.connectors = connectors.data();
        request.n_connectors = connectors.size();
        wl_list_init(&request.link);
        // Cleared first, so that None afterwards means that no listener granted or rejected this
        // request, whatever an earlier one got.
        answer_ = Answer::None;
        wl_signal_emit_mutable(&manager.manager.events.request, &request);
        return answer_;
    }
    // Active leases on every device.
    size_t leaseCount() const {
        size_t count = 0;
        for (const auto& manager : managers_) count += static_cast<size_t>(wl_list_length(&manager->device.leases));
        return count;
    }
    // The display went away under the first manager, as wlroots reports it.
    void destroyFirstManager() {
        if (managers_.empty()) return;
        // The record must outlive destroyManager, which emits its signal and unlinks from its
        // lists; the erase then frees it.
        destroyManager(managers_.front().get());
        managers_.erase(managers_.begin());
    }

    bool refuseManagers = false;
    size_t revoked = 0;

private:
    // Each manager has exactly one device, kept in the same allocation so that they live and die
    // together.
    struct Manager {
        wlr_drm_lease_v1_manager manager{};
        wlr_drm_lease_device_v1 device{};
    };

    Manager* find(wlr_drm_lease_v1_manager* manager) {
        for (auto& record : managers_)
            if (&record->manager == manager) return record.get();
        return nullptr;
    }
    void destroyManager(Manager* record) {
        // Listeners run first, while connectors and leases are still linked. They may revoke
        // leases here, which changes leases_, so the loop over leases_ must not have begun.
        wl_signal_emit_mutable(&record->manager.events.destroy, nullptr);
        for (const auto& connector : connectors_)
            if (connector->device == &record->device) {
                wl_list_remove(&connector->link);
                wl_list_init(&connector->link);
                connector->device = nullptr;
            }
        for (auto& lease : leases_)
            if (lease->device == &record->device) {
                wl_list_remove(&lease->link);
                // Linking the lease to itself makes a later removal, by revoke or the destructor,
                // harmless once the device's list head is gone.
                wl_list_init(&lease->link);
            }
    }

    // Owned: created in the constructor and destroyed last in the destructor.
    wlr_backend* card_;
    std::vector<std::unique_ptr<Manager>> managers_;
    std::vector<std::unique_ptr<wlr_drm_lease_connector_v1>> connectors_;
    std::vector<std::unique_ptr<wlr_drm_lease_v1>> leases_;
    Answer answer_ = Answer::None;
};

} // namespace halvoren::test
