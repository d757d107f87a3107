// GPUs the configuration excludes: resolving the ignored paths, the candidate cards and the audit.

#include "output/drm_exclusion.hpp"

#include <cstring>
#include <filesystem>
#include <utility>

#include <sys/sysmacros.h>

#include "app/logger.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"drm"};

constexpr unsigned kLastNvidiaGpuMinor = 247;
constexpr const char* kNvidiaGpuDirectory = "/proc/driver/nvidia/gpus";

struct NvidiaDevice {
    uint64_t devnum;
    std::string pciAddress;
};

const UdevNode* nearestPciAncestor(const UdevNode& device) {
    for (const UdevNode* ancestor = device.parent(); ancestor; ancestor = ancestor->parent())
        if (const char* subsystem = ancestor->subsystem(); subsystem && std::string_view(subsystem) == "pci")
            return ancestor;
    return nullptr;
}

bool attributeIsOne(const UdevNode* device, const char* name) {
    if (!device) return false;
    const char* value = device->sysattr(name);
    return value && std::string_view(value) == "1";
}

// The proprietary driver's GPU nodes by device number, with their PCI
// addresses; nothing (after an error line) when its metadata is unreadable.
std::optional<std::vector<NvidiaDevice>> readNvidiaDeviceTable(const DrmDeviceSource& source) {
    std::vector<NvidiaDevice> table;
    DirectoryListing listing = source.listDirectory(kNvidiaGpuDirectory);
    if (listing.openError) {
        if (listing.openError == std::errc::no_such_file_or_directory) return table;
        kLog.error("cannot inspect proprietary NVIDIA GPU metadata: {}", listing.openError.message());
        return std::nullopt;
    }
    for (const auto& entry : listing.entries) {
        std::optional<uint32_t> minorNumber;
        if (auto lines = source.readLines(entry + "/information")) {
            for (const auto& line : *lines)
                if ((minorNumber = parseNvidiaDeviceMinor(line))) break;
        }
        if (!minorNumber) continue;
        FileStatus node = source.status("/dev/nvidia" + std::to_string(*minorNumber));
        if (node.error || !node.characterDevice) continue;
        table.push_back({node.rdev, std::filesystem::path(entry).filename().string()});
    }
    if (listing.advanceError) {
        kLog.error("cannot continue inspecting proprietary NVIDIA GPU metadata: {}", listing.advanceError.message());
        return std::nullopt;
    }
    return table;
}

} // namespace

DrmDevicePolicy::DrmDevicePolicy(const DrmDeviceSource* source, std::string seatName,
                                 std::vector<std::string> ignoredDevices, std::vector<std::string> ignoredPciAddresses)
    : source_(source), seatName_(std::move(seatName)), ignoredDevices_(std::move(ignoredDevices)),
      ignoredPciAddresses_(std::move(ignoredPciAddresses)) {}

DrmExclusionMatch DrmDevicePolicy::match(const DrmDeviceIdentity& identity) const {
    return drmExclusionMatch(identity, excluded_, ignoredPciAddresses_);
}

std::optional<std::vector<DrmDeviceIdentity>> DrmDevicePolicy::enumerateDrmCards() const {
    if (!source_) return std::nullopt;
    DrmCardScan scan = source_->scanDrmCards();
    switch (scan.status) {
    case DrmCardScan::Status::AllocationFailed:
        kLog.error("failed to allocate a udev DRM enumeration");
        return std::nullopt;
    case DrmCardScan::Status::ScanFailed: kLog.error("failed to enumerate DRM cards through udev"); return std::nullopt;
    case DrmCardScan::Status::Ok: break;
    }
    std::vector<DrmDeviceIdentity> cards;
    for (const auto& syspath : scan.syspaths) {
        auto device = source_->deviceFromSyspath(syspath);
        if (!device || !isDrmNode(*device)) continue; // connectors such as card1-DP-1
        if (!seatName_.empty()) {
            const char* seat = device->property("ID_SEAT");
            if (seatName_ != (seat ? seat : "seat0")) continue;
        }
        DrmDeviceIdentity identity = physicalIdentityFromUdev(device.get(), device->devnum(), "");
        if (identity.devnode.empty()) continue;
        bool boot =
            attributeIsOne(device.get(), "boot_display") || attributeIsOne(nearestPciAncestor(*device), "boot_vga");
        cards.push_back(std::move(identity));
        if (boot) std::swap(cards.front(), cards.back());
    }
    return cards;
}

bool DrmDevicePolicy::resolveIgnoredDevices() {
    if (ignoredDevices_.empty()) return true;
    excluded_.reserve(excluded_.size() + ignoredDevices_.size());
    for (const auto& path : ignoredDevices_) {
        if (!source_) {
            kLog.error("cannot resolve ignored DRM selector {}: {}. Use ignored_pci_addresses for a GPU that is "
                       "absent or bound to vfio-pci at startup",
                       path, "native session is unavailable");
            return false;
        }
        auto identity = resolveDrmPath(*source_, path);
        if (!identity) {
            kLog.error("cannot resolve ignored DRM selector {}: {}. Use ignored_pci_addresses for a GPU that is "
                       "absent or bound to vfio-pci at startup",
                       path, identity.error());
            return false;
        }
        if (!identity->pciSlot && identity->parentSyspath.empty()) {
            kLog.error("ignored DRM selector {} has no stable GPU identity; use ignored_pci_addresses instead", path);
            return false;
        }
        excluded_.push_back(std::move(*identity));
        kLog.info("resolved ignored DRM selector {}", path);
    }
    return true;
}

bool DrmDevicePolicy::verifyNoExcludedDeviceIsOpen(std::string_view checkPoint) const {
    if (!source_) {
        kLog.error("native session is unavailable {}", checkPoint);
        return false;
    }
    DirectoryListing listing = source_->listDirectory("/proc/self/fd");
    if (listing.openError) {
        kLog.error("cannot inspect open devices {}: {}", checkPoint, listing.openError.message());
        return false;
    }
    std::optional<std::vector<NvidiaDevice>> nvidiaTable;
    for (const auto& entry : listing.entries) {
        FileStatus status = source_->status(entry);
        if (status.error == ENOENT) continue; // closed since the listing
        if (status.error) {
            kLog.error("cannot inspect descriptor {} {}: {}", entry, checkPoint, strerror(status.error));
            return false;
        }
        if (!status.characterDevice) continue;
        std::string target = source_->readLink(entry).value_or(entry);
        auto device = source_->deviceFromDevnum(status.rdev);
        DrmDeviceIdentity identity = physicalIdentityFromUdev(device.get(), status.rdev, target);
        unsigned majorNumber = major(dev_t(status.rdev));
        unsigned minorNumber = minor(dev_t(status.rdev));
        if (majorNumber == kDrmMajor && !identity.pciSlot && identity.parentSyspath.empty()) {
            kLog.error("cannot attribute open DRM device {} {} because its GPU identity is unavailable",
                       identity.devnode, checkPoint);
            return false;
        }
        bool nvidiaGpu = (majorNumber == kNvidiaMajor && minorNumber <= kLastNvidiaGpuMinor) ||
                         isNvidiaGpuDeviceNode(identity.devnode);
        if (nvidiaGpu && !identity.pciSlot) {
            if (!nvidiaTable && !(nvidiaTable = readNvidiaDeviceTable(*source_))) return false;
            const NvidiaDevice* known = nullptr;
            for (const auto& row : *nvidiaTable)
                if (row.devnum == status.rdev) {
                    known = &row;
                    break;
                }
            if (!known) {
                kLog.error("cannot attribute open NVIDIA GPU device {} {} because its PCI metadata is unavailable",
                           identity.devnode, checkPoint);
                return false;
            }
            identity.pciSlot = known->pciAddress;
        }
        if (DrmExclusionMatch found = match(identity); found != DrmExclusionMatch::None) {
            kLog.error("excluded device {} is open {} (matched {})", identity.devnode, checkPoint,
                       drmExclusionReason(found));
            return false;
        }
    }
    if (listing.advanceError) {
        kLog.error("cannot continue inspecting open devices {}: {}", checkPoint, listing.advanceError.message());
        return false;
    }
    return true;
}

} // namespace halvoren
