#pragma once
// GPUs the configuration excludes: the resolution of the ignored device
// paths, the candidate DRM cards of the seat in the order they are tried,
// and the audit that no excluded GPU is open in the process.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "output/drm_device.hpp"

namespace halvoren {

class DrmDevicePolicy {
public:
    // `source` is the native session's view of the devices (null without a
    // session, not owned); `seatName` its seat. The two lists are the [drm]
    // table's, copied here once.
    DrmDevicePolicy(const DrmDeviceSource* source, std::string seatName, std::vector<std::string> ignoredDevices,
                    std::vector<std::string> ignoredPciAddresses);

    // The seat's DRM cards, the boot card first; nothing when udev failed.
    std::optional<std::vector<DrmDeviceIdentity>> enumerateDrmCards() const;
    // Resolves every ignored device path into an excluded identity; false
    // (with an error line) at the first that cannot be used.
    bool resolveIgnoredDevices();
    // False (with an error line naming `checkPoint`) when an excluded GPU, or
    // a device that cannot be attributed, is open in this process.
    bool verifyNoExcludedDeviceIsOpen(std::string_view checkPoint) const;

    DrmExclusionMatch match(const DrmDeviceIdentity& identity) const;
    const std::vector<DrmDeviceIdentity>& excludedIdentities() const { return excluded_; }

private:
    const DrmDeviceSource* source_;
    std::string seatName_;
    std::vector<std::string> ignoredDevices_;
    std::vector<std::string> ignoredPciAddresses_;
    std::vector<DrmDeviceIdentity> excluded_;
};

} // namespace halvoren
