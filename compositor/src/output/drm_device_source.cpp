// DrmDeviceSource over libudev, stat and the file system.

#include <cerrno>
#include <filesystem>
#include <fstream>

#include <libudev.h>
#include <sys/stat.h>

#include "output/drm_device.hpp"

namespace halvoren {
namespace {

namespace fs = std::filesystem;

// A device of ours holds its reference; its ancestors belong to it.
class SystemUdevNode final : public UdevNode {
public:
    SystemUdevNode(udev_device* device, bool owned) : device_(device), owned_(owned) {}
    ~SystemUdevNode() override {
        if (owned_) udev_device_unref(device_);
    }
    SystemUdevNode(const SystemUdevNode&) = delete;
    SystemUdevNode& operator=(const SystemUdevNode&) = delete;

    const char* subsystem() const override { return udev_device_get_subsystem(device_); }
    const char* sysname() const override { return udev_device_get_sysname(device_); }
    const char* syspath() const override { return udev_device_get_syspath(device_); }
    const char* devnode() const override { return udev_device_get_devnode(device_); }
    uint64_t devnum() const override { return uint64_t(udev_device_get_devnum(device_)); }
    const char* property(const char* name) const override { return udev_device_get_property_value(device_, name); }
    const char* sysattr(const char* name) const override { return udev_device_get_sysattr_value(device_, name); }
    const UdevNode* parent() const override {
        if (!parentLooked_) {
            parentLooked_ = true;
            if (udev_device* parent = udev_device_get_parent(device_))
                parent_ = std::make_unique<SystemUdevNode>(parent, false);
        }
        return parent_.get();
    }

private:
    udev_device* device_;
    bool owned_;
    mutable bool parentLooked_ = false;
    mutable std::unique_ptr<SystemUdevNode> parent_;
};

std::unique_ptr<UdevNode> wrap(udev_device* device) {
    if (!device) return nullptr;
    return std::make_unique<SystemUdevNode>(device, true);
}

class SystemDrmDeviceSource final : public DrmDeviceSource {
public:
    explicit SystemDrmDeviceSource(struct udev* handle) : udev_(handle) {}

    std::unique_ptr<UdevNode> deviceFromDevnum(uint64_t devnum) const override {
        return wrap(udev_device_new_from_devnum(udev_, 'c', dev_t(devnum)));
    }

    std::unique_ptr<UdevNode> deviceFromSyspath(const std::string& syspath) const override {
        return wrap(udev_device_new_from_syspath(udev_, syspath.c_str()));
    }

    DrmCardScan scanDrmCards() const override {
        DrmCardScan scan;
        udev_enumerate* enumerate = udev_enumerate_new(udev_);
        if (!enumerate) {
            scan.status = DrmCardScan::Status::AllocationFailed;
            return scan;
        }
        udev_enumerate_add_match_subsystem(enumerate, "drm");
        udev_enumerate_add_match_sysname(enumerate, "card[0-9]*");
        if (udev_enumerate_scan_devices(enumerate) < 0) {
            scan.status = DrmCardScan::Status::ScanFailed;
        } else {
            udev_list_entry* entry;
            udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate)) {
                if (const char* path = udev_list_entry_get_name(entry)) scan.syspaths.emplace_back(path);
            }
        }
        udev_enumerate_unref(enumerate);
        return scan;
    }

    FileStatus status(const std::string& path) const override {
        struct stat st;
        FileStatus status;
        if (::stat(path.c_str(), &st) != 0) {
            status.error = errno;
            return status;
        }
        status.characterDevice = S_ISCHR(st.st_mode);
        status.rdev = uint64_t(st.st_rdev);
        return status;
    }

    std::optional<std::string> readLink(const std::string& path) const override {
        std::error_code ec;
        auto target = fs::read_symlink(path, ec);
        if (ec) return std::nullopt;
        return target.string();
    }

    DirectoryListing listDirectory(const std::string& path) const override {
        DirectoryListing listing;
        fs::directory_iterator it(path, listing.openError);
        if (listing.openError) return listing;
        while (it != fs::directory_iterator()) {
            listing.entries.push_back(it->path().string());
            it.increment(listing.advanceError);
            if (listing.advanceError) break;
        }
        return listing;
    }

    std::optional<std::vector<std::string>> readLines(const std::string& path) const override {
        std::ifstream in(path);
        if (!in) return std::nullopt;
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(std::move(line));
        return lines;
    }

private:
    struct udev* udev_;
};

} // namespace

std::unique_ptr<DrmDeviceSource> makeSystemDrmDeviceSource(struct udev* handle) {
    return std::make_unique<SystemDrmDeviceSource>(handle);
}

} // namespace halvoren
