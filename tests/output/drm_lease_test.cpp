// The lease manager's decisions: which requests are granted, and that
// backends without DRM devices get no lease manager and lease nothing.

#include <gtest/gtest.h>

#include <vector>

#include <wayland-server-core.h>

#include "server/wlr_color.hpp"

extern "C" {
#include <wlr/backend/headless.h>
#include <wlr/backend/multi.h>
#include <wlr/types/wlr_output.h>
}

#include "output/drm_lease_manager.hpp"

using namespace halvoren;

namespace {

using Facts = std::vector<LeaseConnectorFacts>;

// Each refused row departs from a granted request in a single way: leasing switched off, an empty
// connector list, or one of the three flags false. The unfitting connector stands last, first and
// last in its pair, so a check that looked at one end of the list would fail a row.
TEST(DrmLease, ARequestIsGrantedOnlyWhenActiveAndEveryConnectorFits) {
    const LeaseConnectorFacts fits{true, true, true};
    struct Case {
        const char* what;
        bool active;
        Facts connectors;
        bool granted;
    } const cases[] = {
        {"one fitting connector", true, {fits}, true},
        {"two fitting connectors", true, {fits, fits}, true},
        {"leasing off", false, {fits}, false},
        {"no connector", true, {}, false},
        {"a connector of another device", true, {fits, {false, true, true}}, false},
        {"a desktop output", true, {{true, false, true}, fits}, false},
        {"an output of another backend", true, {fits, {true, true, false}}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(leaseRequestAcceptable(c.active, c.connectors), c.granted) << c.what;
}

class DrmLeaseBackends : public ::testing::Test {
protected:
    // The fatal assertion here keeps the test body from running without a display.
    void SetUp() override {
        display = wl_display_create();
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override { wl_display_destroy(display); }
    wl_display* display = nullptr;
};

TEST_F(DrmLeaseBackends, BackendsWithoutDrmDevicesLeaseNothing) {
    wl_event_loop* loop = wl_display_get_event_loop(display);
    wlr_backend* multi = wlr_multi_backend_create(loop);
    wlr_backend* headless = wlr_headless_backend_create(loop);
    ASSERT_TRUE(wlr_multi_backend_add(multi, headless));
    ASSERT_TRUE(wlr_backend_start(multi));
    wlr_output* output = wlr_headless_add_output(headless, 640, 480);
    ASSERT_NE(output, nullptr);
    {
        // The inner scope ends before the backend is destroyed, so both lease managers are gone
        // while multi and headless still exist.
        DrmLeaseManager leases(display, multi);
        EXPECT_EQ(leases.managerCount(), 0u);
        // A desktop output is never offered, and a non-desktop one needs a DRM device.
        EXPECT_FALSE(leases.offerOutput(output));
        // Setting the flag by hand makes the second offer differ from the first in this one
        // respect.
        output->non_desktop = true;
        EXPECT_FALSE(leases.offerOutput(output));
        // Nothing is checked after the toggle; switching with no manager present just has to run
        // through.
        leases.setActive(false);
        leases.setActive(true);
        // This one gets the headless backend itself, not wrapped in a multi backend.
        DrmLeaseManager single(display, headless);
        EXPECT_EQ(single.managerCount(), 0u);
    }
    // The multi backend destroys the backends added to it, so headless gets no destroy call of its
    // own.
    wlr_backend_destroy(multi);
}

} // namespace
