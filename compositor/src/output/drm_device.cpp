// The physical identity of DRM devices and the rules around it: same GPU, exclusion, backend selection.

#include "output/drm_device.hpp"

#include <cstring>

namespace halvoren {
namespace {

// Builds the identity of a DRM node from udev and decides from identities whether two nodes share
// a GPU and whether one is excluded. A path goes through resolveDrmPath, identityFromDevnum and
// physicalIdentityFromUdev, and only card and render nodes get through. The remaining functions
// parse text: the list of requested backends, an nvidia minor number and nvidia node names.
// Nothing is stored between calls.
bool equals(const char* text, std::string_view expected) { return text && expected == text; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isBlank(char c) { return c == ' ' || c == '\t'; }

} // namespace

const char* drmExclusionReason(DrmExclusionMatch match) {
    switch (match) {
    case DrmExclusionMatch::None: return "";
    case DrmExclusionMatch::DeviceNumber: return "device number";
    case DrmExclusionMatch::PhysicalGpu: return "physical GPU";
    case DrmExclusionMatch::PciAddress: return "PCI address";
    }
    return "";
}

bool hasNumericSuffix(std::string_view name, std::string_view prefix) {
    // At least one digit must follow the prefix, so "card0" passes while "card" fails; a connector
    // such as "card0-DP-1" fails in the loop below.
    if (!name.starts_with(prefix) || name.size() == prefix.size()) return false;
    name.remove_prefix(prefix.size());
    for (char c : name)
        if (!isDigit(c)) return false;
    return true;
}

bool isDrmNode(const UdevNode& device) {
    if (!equals(device.subsystem(), "drm")) return false;
    const char* sysname = device.sysname();
    return sysname && (hasNumericSuffix(sysname, "card") || hasNumericSuffix(sysname, "renderD"));
}

DrmDeviceIdentity physicalIdentityFromUdev(const UdevNode* device, uint64_t devnum, std::string_view path) {
    DrmDeviceIdentity identity;
    identity.devnode = path;
    identity.devnum = devnum;
    if (!device) return identity;
    if (const char* node = device->devnode()) identity.devnode = node;
    bool haveParent = false;
    bool havePci = false;
    // Climbs until both facts are found or the ancestors run out. A PCI parent can supply both in
    // one step; a GPU that is not on PCI ends with no slot.
    for (const UdevNode* ancestor = device->parent(); ancestor && !(haveParent && havePci);
         ancestor = ancestor->parent()) {
        const char* subsystem = ancestor->subsystem();
        // Skipping drm ancestors gives the card and render nodes of one GPU the same parent path.
        // An ancestor with no subsystem counts as non-drm.
        if (!haveParent && !equals(subsystem, "drm") && ancestor->syspath()) {
            identity.parentSyspath = ancestor->syspath();
            haveParent = true;
        }
        // Only the nearest PCI ancestor is taken, since those further up are bridges: 0000:01:00.0
        // is kept and 0000:00:01.0 above it is ignored.
        if (!havePci && equals(subsystem, "pci")) {
            if (const char* sysname = ancestor->sysname()) identity.pciSlot = sysname;
            havePci = true;
        }
    }
    return identity;
}

std::optional<DrmDeviceIdentity> identityFromDevnum(const DrmDeviceSource& source, uint64_t devnum,
                                                    std::string_view path) {
    auto device = source.deviceFromDevnum(devnum);
    if (!device || !isDrmNode(*device)) return std::nullopt;
    return physicalIdentityFromUdev(device.get(), device->devnum(), path);
}

std::expected<DrmDeviceIdentity, std::string> resolveDrmPath(const DrmDeviceSource& source, const std::string& path) {
    FileStatus status = source.status(path);
    if (status.error) return std::unexpected("stat failed: " + std::string(strerror(status.error)));
    // The device number means something only for a device node, so the type is checked before rdev
    // is used. /dev/null passes here and is refused by the node check that follows.
    if (!status.characterDevice) return std::unexpected(std::string("not a character device"));
    auto identity = identityFromDevnum(source, status.rdev, path);
    if (!identity) return std::unexpected(std::string("not a DRM card or render node"));
    return std::move(*identity);
}

bool sameDrmPhysicalDevice(const DrmDeviceIdentity& a, const DrmDeviceIdentity& b) {
    // The strongest fact both sides have decides alone: differing slots mean different GPUs,
    // whatever the parent paths say. The device number comes last because the card and render
    // nodes of one GPU have different numbers.
    if (a.pciSlot && b.pciSlot) return *a.pciSlot == *b.pciSlot;
    if (!a.parentSyspath.empty() && !b.parentSyspath.empty()) return a.parentSyspath == b.parentSyspath;
    return a.devnum == b.devnum;
}

DrmExclusionMatch drmExclusionMatch(const DrmDeviceIdentity& identity, std::span<const DrmDeviceIdentity> excluded,
                                    std::span<const std::string> ignoredPciAddresses) {
    // Addresses are compared as exact text, so "01:00.0" does not match a slot named
    // "0000:01:00.0".
    if (identity.pciSlot)
        for (const auto& address : ignoredPciAddresses)
            if (address == *identity.pciSlot) return DrmExclusionMatch::PciAddress;
    for (const auto& other : excluded) {
        if (!sameDrmPhysicalDevice(identity, other)) continue;
        // These tests follow the order in sameDrmPhysicalDevice, so the reason names the fact that
        // matched. Change the two together.
        if (identity.pciSlot && other.pciSlot) return DrmExclusionMatch::PciAddress;
        if (!identity.parentSyspath.empty() && !other.parentSyspath.empty()) return DrmExclusionMatch::PhysicalGpu;
        return DrmExclusionMatch::DeviceNumber;
    }
    return DrmExclusionMatch::None;
}

DrmBackendEnvironment resolveDrmBackendEnvironment(std::optional<std::string_view> backends,
                                                   SessionDisplayVariables variables) {
    const auto [waylandDisplaySet, waylandSocketSet, displaySet] = variables;
    DrmBackendEnvironment environment;
    if (!backends) {
        environment.usesDrm = !waylandDisplaySet && !waylandSocketSet && !displaySet;
        // Without an explicit list filterable is true even when a display variable has ruled out
        // DRM, so it says nothing about usesDrm here.
        environment.filterable = environment.usesLibinput = environment.libinputFirst = environment.libinputOptional =
            true;
        return environment;
    }
    // Set by a repeated name or one other than drm and libinput. "drm,drm" and "drm,wayland" both
    // give usesDrm without filterable, while "libinput,drm" is filterable with libinputFirst set.
    // Empty items are skipped, so an empty list selects nothing.
    bool unsupported = false;
    std::string_view rest = *backends;
    while (true) {
        size_t comma = rest.find(',');
        std::string_view item = rest.substr(0, comma);
        if (item == "drm") {
            unsupported |= environment.usesDrm;
            environment.usesDrm = true;
        } else if (item == "libinput") {
            unsupported |= environment.usesLibinput;
            if (!environment.usesLibinput && !environment.usesDrm) environment.libinputFirst = true;
            environment.usesLibinput = true;
        } else if (!item.empty()) {
            unsupported = true;
        }
        // Must come before the advance: npos + 1 wraps to 0, and the loop would read the same item
        // forever.
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    environment.filterable = environment.usesDrm && !unsupported;
    return environment;
}

std::optional<uint32_t> parseNvidiaDeviceMinor(std::string_view line) {
    constexpr std::string_view kKey = "Device Minor:";
    while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
    if (!line.starts_with(kKey)) return std::nullopt;
    line.remove_prefix(kKey.size());
    while (!line.empty() && isBlank(line.front())) line.remove_prefix(1);
    if (line.empty()) return std::nullopt;
    while (!line.empty() && (isBlank(line.back()) || line.back() == '\r')) line.remove_suffix(1);
    // A value of only a carriage return gets past the first empty check and is caught here, before
    // it could be read as 0.
    if (line.empty()) return std::nullopt;
    uint64_t value = 0;
    for (char c : line) {
        if (!isDigit(c)) return std::nullopt;
        value = value * 10 + uint64_t(c - '0');
        // Checked after each digit, so the 64-bit value cannot wrap however long the line is:
        // 4294967295 is accepted, 4294967296 is not.
        if (value > UINT32_MAX) return std::nullopt;
    }
    return uint32_t(value);
}

bool isNvidiaGpuDeviceNode(std::string_view path) {
    constexpr std::string_view kDeleted = " (deleted)";
    // Linux adds this suffix to the /proc link of an open file whose name was removed. Left on,
    // "/dev/nvidia0 (deleted)" would fail the digit test.
    if (path.size() > 9 && path.ends_with(kDeleted)) path.remove_suffix(kDeleted.size());
    if (path.empty()) return false;
    size_t slash = path.rfind('/');
    std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // Matches "nvidia0" but not "nvidiactl" or "nvidia-modeset", which are not nodes of a single
    // GPU.
    return hasNumericSuffix(name, "nvidia");
}

} // namespace halvoren
