/*
 * Checks how open_preferred_drm_fd chooses a device from a descriptor already given, two
 * environment switches and a backend, which is null throughout. The fixture clears both switches
 * and the captured log before each case, so a case sees only what it sets itself. Results come
 * back through the descriptor, the ownership flag and the log lines.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "fx.hpp"
#include "log_capture.hpp"

#include "render/fx_renderer/drm_device.h"

using namespace halvoren::test;

namespace {

// The switches as the process had them, given back after each case: the
// renderer tests of this program run on the software device they force.
class DrmDeviceChoice : public ::testing::Test {
protected:
    void SetUp() override {
        captureLogs();
        save("WLR_RENDERER_FORCE_SOFTWARE", forceSoftware_);
        save("WLR_RENDER_DRM_DEVICE", drmDevice_);
        unsetenv("WLR_RENDERER_FORCE_SOFTWARE");
        unsetenv("WLR_RENDER_DRM_DEVICE");
        // Throws away what has been logged so far, so that later searches find only lines from the
        // case itself.
        takeCapturedLogs();
    }
    void TearDown() override {
        restore("WLR_RENDERER_FORCE_SOFTWARE", forceSoftware_);
        restore("WLR_RENDER_DRM_DEVICE", drmDevice_);
    }

private:
    static void save(const char* name, std::optional<std::string>& value) {
        // getenv returns a pointer into the environment that a later setenv or unsetenv may
        // invalidate, hence the copy into a string. An empty optional means the variable was not
        // set, which restore keeps apart from set but empty.
        const char* set = getenv(name);
        value = set != nullptr ? std::optional<std::string>(set) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

    std::optional<std::string> forceSoftware_;
    std::optional<std::string> drmDevice_;
};

TEST_F(DrmDeviceChoice, AGivenDescriptorStays) {
    // Just a number that is never opened: a descriptor that is not negative is accepted without
    // being looked at.
    int fd = 7;
    bool owned = true;
    EXPECT_TRUE(open_preferred_drm_fd(nullptr, &fd, &owned));
    EXPECT_EQ(fd, 7);
    EXPECT_TRUE(owned); // untouched
}

TEST_F(DrmDeviceChoice, ForcedSoftwareWinsOverTheDeviceSwitch) {
    setenv("WLR_RENDERER_FORCE_SOFTWARE", "1", 1);
    setenv("WLR_RENDER_DRM_DEVICE", "/dev/null", 1);
    int fd = -1;
    bool owned = true;
    // Success without a device: the call returns true although the descriptor stays -1.
    EXPECT_TRUE(open_preferred_drm_fd(nullptr, &fd, &owned));
    EXPECT_EQ(fd, -1);
    EXPECT_FALSE(owned);
    EXPECT_FALSE(capturedLog("WLR_RENDER_DRM_DEVICE"));
}

TEST_F(DrmDeviceChoice, TheDeviceSwitchMustNameARenderNode) {
    setenv("WLR_RENDERER_FORCE_SOFTWARE", "true", 1); // not "1": not forced
    setenv("WLR_RENDER_DRM_DEVICE", "/dev/null", 1);
    int fd = -1;
    bool owned = false;
    // dup returns the lowest free descriptor. If the same number comes back after the call, the
    // rejected device was closed and nothing leaked.
    int before = dup(0);
    close(before);
    EXPECT_FALSE(open_preferred_drm_fd(nullptr, &fd, &owned));
    EXPECT_EQ(fd, -1);
    auto logs = takeCapturedLogs();
    auto has = [&](const std::string& text) {
        for (const auto& line : logs) {
            if (line.find(text) != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(has("Opening DRM render node '/dev/null' from WLR_RENDER_DRM_DEVICE"));
    EXPECT_TRUE(has("'/dev/null' is not a DRM render node"));
    int after = dup(0);
    close(after);
    EXPECT_EQ(after, before); // closed again

    // /dev/null opened but was of the wrong kind, while this path fails at the opening itself and
    // logs the system's reason.
    setenv("WLR_RENDER_DRM_DEVICE", "/nonexistent/renderD128", 1);
    EXPECT_FALSE(open_preferred_drm_fd(nullptr, &fd, &owned));
    EXPECT_TRUE(capturedLog("Failed to open '/nonexistent/renderD128': No such file or directory"));
}

TEST_F(DrmDeviceChoice, NothingToChooseFromWithoutABackend) {
    int fd = -1;
    bool owned = false;
    EXPECT_FALSE(open_preferred_drm_fd(nullptr, &fd, &owned));
    EXPECT_EQ(fx_renderer_create(nullptr), nullptr);
    EXPECT_TRUE(capturedLog("Cannot create GLES2 renderer: no DRM FD available"));
}

} // namespace
