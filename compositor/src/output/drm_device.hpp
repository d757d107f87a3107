#pragma once
// The physical identity of a DRM device and the pure rules around it: when two
// devices are the same GPU, when a device is excluded, what the backend
// selection in the environment asks for, and the names of the proprietary
// NVIDIA driver's nodes. Device data comes through DrmDeviceSource, so that
// the rules can be run on udev and /proc or on a prepared picture of them.

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

struct udev;

namespace halvoren {

inline constexpr unsigned kDrmMajor = 226;
inline constexpr unsigned kNvidiaMajor = 195;

struct DrmDeviceIdentity {
    std::string devnode;                // the node udev reports, else the caller's path; may be empty
    uint64_t devnum = 0;                // the kernel's dev_t
    std::string parentSyspath;          // nearest ancestor outside the drm subsystem; may be empty
    std::optional<std::string> pciSlot; // sysname of the nearest pci ancestor
};

enum class DrmExclusionMatch : uint8_t { None = 0, DeviceNumber = 1, PhysicalGpu = 2, PciAddress = 3 };
const char* drmExclusionReason(DrmExclusionMatch match);

struct DrmBackendEnvironment {
    bool usesDrm = false;
    bool filterable = false;
    bool usesLibinput = false;
    bool libinputFirst = false;
    bool libinputOptional = false;
};

// A udev device as the rules read it. Null texts stand for missing values.
class UdevNode {
public:
    virtual ~UdevNode() = default;
    virtual const char* subsystem() const = 0;
    virtual const char* sysname() const = 0;
    virtual const char* syspath() const = 0;
    virtual const char* devnode() const = 0;
    virtual uint64_t devnum() const = 0;
    virtual const char* property(const char* name) const = 0;
    virtual const char* sysattr(const char* name) const = 0;
    // Owned by this node; null at the top.
    virtual const UdevNode* parent() const = 0;
};

struct FileStatus {
    int error = 0; // errno of a failed stat
    bool characterDevice = false;
    uint64_t rdev = 0;
};

struct DirectoryListing {
    std::error_code openError;
    std::vector<std::string> entries; // full paths, in the directory's order
    std::error_code advanceError;     // met after the entries above
};

struct DrmCardScan {
    enum class Status : uint8_t { Ok, AllocationFailed, ScanFailed } status = Status::Ok;
    std::vector<std::string> syspaths;
};

// Where device information comes from: udev, stat and /proc on a real system.
class DrmDeviceSource {
public:
    virtual ~DrmDeviceSource() = default;
    // udev's character device of this number, or null.
    virtual std::unique_ptr<UdevNode> deviceFromDevnum(uint64_t devnum) const = 0;
    virtual std::unique_ptr<UdevNode> deviceFromSyspath(const std::string& syspath) const = 0;
    // Devices of subsystem "drm" whose sysname matches card[0-9]*, in udev's order.
    virtual DrmCardScan scanDrmCards() const = 0;
    // stat, following symbolic links.
    virtual FileStatus status(const std::string& path) const = 0;
    virtual std::optional<std::string> readLink(const std::string& path) const = 0;
    virtual DirectoryListing listDirectory(const std::string& path) const = 0;
    // The file's lines, or nothing when it cannot be opened.
    virtual std::optional<std::vector<std::string>> readLines(const std::string& path) const = 0;
};

// The real system through this udev handle (not owned).
std::unique_ptr<DrmDeviceSource> makeSystemDrmDeviceSource(struct udev* handle);

bool hasNumericSuffix(std::string_view name, std::string_view prefix);
bool isDrmNode(const UdevNode& device);
DrmDeviceIdentity physicalIdentityFromUdev(const UdevNode* device, uint64_t devnum, std::string_view path);
std::optional<DrmDeviceIdentity> identityFromDevnum(const DrmDeviceSource& source, uint64_t devnum,
                                                    std::string_view path);
// The identity of a configured device path, or the reason it has none.
std::expected<DrmDeviceIdentity, std::string> resolveDrmPath(const DrmDeviceSource& source, const std::string& path);
bool sameDrmPhysicalDevice(const DrmDeviceIdentity& a, const DrmDeviceIdentity& b);
DrmExclusionMatch drmExclusionMatch(const DrmDeviceIdentity& identity, std::span<const DrmDeviceIdentity> excluded,
                                    std::span<const std::string> ignoredPciAddresses);
// Which of WAYLAND_DISPLAY, WAYLAND_SOCKET and DISPLAY the session sets.
struct SessionDisplayVariables {
    bool waylandDisplay;
    bool waylandSocket;
    bool display;
};
DrmBackendEnvironment resolveDrmBackendEnvironment(std::optional<std::string_view> backends,
                                                   SessionDisplayVariables variables);
std::optional<uint32_t> parseNvidiaDeviceMinor(std::string_view line);
bool isNvidiaGpuDeviceNode(std::string_view path);

} // namespace halvoren
