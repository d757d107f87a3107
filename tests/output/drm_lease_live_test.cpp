// DRM leases through the server's own output and lock handling, with a
// played DRM card: a non-desktop display handed to the server is offered
// and never becomes an output, requests are granted or refused, and leases
// end when a locker locks the session, when the seat session is switched
// away and when the server stops.

#include <gtest/gtest.h>

#include <memory>

#include <wayland-server-core.h>

#include "app/listener.hpp"
#include "fake_drm_lease.hpp"
#include "live_compositor.hpp"
#include "output/drm_lease_manager.hpp"
#include "output/output.hpp"
#include "server/server.hpp"

extern "C" {
#include <wlr/backend/session.h>
}

using namespace halvoren;
using halvoren::test::FakeDrmLeaseDevices;
using halvoren::test::LiveCompositor;
using Answer = FakeDrmLeaseDevices::Answer;

namespace {

// Three objects depend on each other here: the played card runs on the event loop of the
// compositor's server, and the server's lease manager holds on to the card. They are built in that
// order and taken down in reverse.
class DrmLeaseLive : public ::testing::Test {
protected:
    void SetUp() override {
        compositor = std::make_unique<LiveCompositor>();
        devices = std::make_unique<FakeDrmLeaseDevices>(wl_display_get_event_loop(server().display));
        ASSERT_NE(devices->card(), nullptr);
        // The server's backend holds no DRM device, so the played card is
        // reached through the outputs it offers.
        server().drmLeaseManager = std::make_unique<DrmLeaseManager>(server().display, server().backend, *devices);
        // The new manager was put in place after the server had started, so it is told now whether
        // leasing is currently allowed.
        server().updateDrmLeaseState();
    }
    void TearDown() override {
        // The played card goes while the event loop it runs on still exists.
        if (compositor) server().drmLeaseManager.reset();
        // The card may go only after the manager that was given a reference to it, and before the
        // compositor that owns its event loop.
        devices.reset();
        compositor.reset();
    }

    Server& server() { return compositor->server(); }

    // A headset plugged into the card and handed to the server.
    wlr_output* plugHeadset() {
        // The argument makes the display a non-desktop one. A failed connect is returned as null,
        // which the tests check.
        wlr_output* headset = devices->connect(true);
        if (headset) server().addOutput(headset);
        return headset;
    }

    std::unique_ptr<LiveCompositor> compositor;
    std::unique_ptr<FakeDrmLeaseDevices> devices;
};

TEST_F(DrmLeaseLive, ANonDesktopDisplayIsOfferedAndLeasedButNeverBecomesAnOutput) {
    // The compositor may have outputs of its own, so the test compares with the count before
    // plugging instead of with zero.
    const size_t outputs = server().outputs.size();
    // The lease device is created with the first offer, not together with the manager.
    EXPECT_EQ(server().drmLeaseManager->managerCount(), 0u);
    wlr_output* headset = plugHeadset();
    ASSERT_NE(headset, nullptr);
    EXPECT_EQ(server().outputs.size(), outputs);
    EXPECT_EQ(server().outputFromWlr(headset), nullptr);
    wlr_drm_lease_connector_v1* connector = devices->connectorOf(headset);
    ASSERT_NE(connector, nullptr);
    EXPECT_EQ(server().drmLeaseManager->managerCount(), 1u);
    // A second headset on the same card uses the same lease device.
    wlr_output* second = plugHeadset();
    ASSERT_NE(devices->connectorOf(second), nullptr);
    EXPECT_EQ(devices->managerCount(), 1u);

    EXPECT_EQ(devices->request({connector}), Answer::Granted);
    EXPECT_EQ(devices->leaseCount(), 1u);
    // The second request names a connector that is already leased, and the played card counts it
    // as a further lease.
    EXPECT_EQ(devices->request({devices->connectorOf(second), connector}), Answer::Granted);
    EXPECT_EQ(devices->leaseCount(), 2u);
}

TEST_F(DrmLeaseLive, RequestsForDesktopDisplaysOrNothingAreRefused) {
    wlr_output* headset = plugHeadset();
    wlr_drm_lease_connector_v1* offered = devices->connectorOf(headset);
    ASSERT_NE(offered, nullptr);
    wlr_output* monitor = devices->connect(false);
    ASSERT_NE(monitor, nullptr);
    ASSERT_FALSE(server().outputs.empty());
    wlr_output* desktop = server().outputs.front()->wlrOutput;
    // One connector that was not offered is enough to refuse a whole request: the second row also
    // contains a valid one.
    struct Case {
        const char* what;
        std::vector<wlr_drm_lease_connector_v1*> connectors;
    } const cases[] = {
        {"no connector", {}},
        {"a desktop monitor on the card", {offered, devices->unofferedConnector(monitor)}},
        {"the desktop's own output", {devices->unofferedConnector(desktop)}},
    };
    for (const Case& c : cases) EXPECT_EQ(devices->request(c.connectors), Answer::Rejected) << c.what;
    // A refused request leaves no partial lease behind.
    EXPECT_EQ(devices->leaseCount(), 0u);
}

TEST_F(DrmLeaseLive, LockingTheSessionEndsEveryLeaseUntilItIsUnlocked) {
    wlr_drm_lease_connector_v1* connector = devices->connectorOf(plugHeadset());
    ASSERT_NE(connector, nullptr);
    ASSERT_EQ(devices->request({connector}), Answer::Granted);
    // Two leases are taken so that the count of revoked ones shows that all of them end, not just
    // the first.
    ASSERT_EQ(devices->request({connector}), Answer::Granted);

    const pid_t locker = compositor->spawn({LOCK_CLIENT, "ff0000", "3000"});
    ASSERT_TRUE(compositor->dispatchUntil([&] { return server().locked; }));
    EXPECT_EQ(devices->leaseCount(), 0u);
    EXPECT_EQ(devices->revoked, 2u);
    // Locking also blocks new leases; ending the existing ones alone would let a client ask again
    // at once.
    EXPECT_EQ(devices->request({connector}), Answer::Rejected);

    ASSERT_TRUE(compositor->dispatchUntil([&] { return compositor->exitStatus(locker).has_value(); }));
    // The exit of the locker and the end of the lock reach this process separately, so seeing the
    // first does not mean that the server has handled the second.
    ASSERT_TRUE(compositor->dispatchUntil([&] { return !server().locked; }));
    // The connector from before the lock is still valid, so the display need not be plugged in
    // again.
    EXPECT_EQ(devices->request({connector}), Answer::Granted);
    EXPECT_EQ(devices->leaseCount(), 1u);
}

TEST_F(DrmLeaseLive, SwitchingAwayFromTheSessionEndsEveryLeaseUntilItComesBack) {
    wlr_drm_lease_connector_v1* connector = devices->connectorOf(plugHeadset());
    ASSERT_EQ(devices->request({connector}), Answer::Granted);
    // A seat session the server follows, as the DRM backend would give it.
    wlr_session session{};
    // Only the active signal is set up, so this session can serve nothing but the switch between
    // active and inactive.
    wl_signal_init(&session.events.active);
    session.active = true;
    server().session = &session;
    server().sessionActiveListener_.notify = Server::onSessionActive;
    wl_signal_add(&session.events.active, &server().sessionActiveListener_);

    // The flag is changed before the signal because the signal carries no data, so the new state
    // has to be read from the session.
    session.active = false;
    wl_signal_emit_mutable(&session.events.active, nullptr);
    EXPECT_EQ(devices->leaseCount(), 0u);
    EXPECT_EQ(devices->request({connector}), Answer::Rejected);
    session.active = true;
    wl_signal_emit_mutable(&session.events.active, nullptr);
    EXPECT_EQ(devices->request({connector}), Answer::Granted);

    // The session lives on this function's stack. The listener must be unlinked and the pointer
    // cleared before returning, or the server's teardown would work with a destroyed session.
    removeListener(server().sessionActiveListener_);
    server().session = nullptr;
}

TEST_F(DrmLeaseLive, StoppingTheServerEndsEveryLease) {
    wlr_drm_lease_connector_v1* connector = devices->connectorOf(plugHeadset());
    ASSERT_EQ(devices->request({connector}), Answer::Granted);
    server().stop();
    EXPECT_EQ(devices->leaseCount(), 0u);
    EXPECT_EQ(devices->revoked, 1u);
    // Stopping turns leasing off as well, so a client that is still connected cannot obtain a new
    // lease during shutdown.
    EXPECT_EQ(devices->request({connector}), Answer::Rejected);
}

TEST_F(DrmLeaseLive, ADisplayThatCannotBeLeasedIsLeftOut) {
    const size_t outputs = server().outputs.size();
    // The card refuses to open for leasing.
    devices->refuseManagers = true;
    wlr_output* headset = plugHeadset();
    ASSERT_NE(headset, nullptr);
    EXPECT_EQ(devices->connectorOf(headset), nullptr);
    // No manager is kept from the failed attempt.
    EXPECT_EQ(server().drmLeaseManager->managerCount(), 0u);
    // A headset on a backend without DRM devices.
    wlr_backend* nested = wlr_headless_backend_create(wl_display_get_event_loop(server().display));
    ASSERT_NE(nested, nullptr);
    wlr_output* elsewhere = wlr_headless_add_output(nested, 800, 600);
    ASSERT_NE(elsewhere, nullptr);
    // The flag has to be set before addOutput, which decides by it whether the display is offered
    // or becomes an output.
    elsewhere->non_desktop = true;
    server().addOutput(elsewhere);
    EXPECT_EQ(devices->connectorOf(elsewhere), nullptr);
    EXPECT_EQ(server().outputs.size(), outputs);
    // The test created this backend itself and destroys it while the server's event loop still
    // exists.
    wlr_backend_destroy(nested);
}

TEST_F(DrmLeaseLive, AManagerThatWlrootsDestroyedIsReplacedOnTheNextOffer) {
    wlr_drm_lease_connector_v1* connector = devices->connectorOf(plugHeadset());
    ASSERT_EQ(devices->request({connector}), Answer::Granted);
    devices->destroyFirstManager();
    // The count drops without any call on the manager, so it follows the destruction of the
    // wlroots object.
    EXPECT_EQ(server().drmLeaseManager->managerCount(), 0u);
    // Turning leasing off skips the dead manager.
    server().drmLeaseManager->setActive(false);
    server().drmLeaseManager->setActive(true);
    // The lease went with its destroyed manager and is not counted as revoked by the switch-off.
    EXPECT_EQ(devices->revoked, 0u);
    wlr_output* headset = plugHeadset();
    ASSERT_NE(devices->connectorOf(headset), nullptr);
    EXPECT_EQ(server().drmLeaseManager->managerCount(), 1u);
    EXPECT_EQ(devices->request({devices->connectorOf(headset)}), Answer::Granted);
}

TEST(DrmLeaseGlobal, NoLeaseDeviceIsAdvertisedWithoutADrmBackend) {
    if (!test::haveProgram("wayland-info")) GTEST_SKIP() << "wayland-info is not installed";
    LiveCompositor compositor;
    const test::ProcessResult info = compositor.run({"wayland-info"});
    ASSERT_EQ(info.status, 0);
    // Finding wl_compositor proves that the listing really came from a running server. On empty
    // output the absence checked next would pass without meaning.
    EXPECT_NE(info.out.find("wl_compositor"), std::string::npos);
    EXPECT_EQ(info.out.find("wp_drm_lease_device_v1"), std::string::npos);
}

} // namespace
