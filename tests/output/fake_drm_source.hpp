/*
 * Serves device, file, link and directory lookups from maps that a test fills beforehand, so
 * device rules run without touching the system. Tests describe devices as plain records linked by
 * parent pointers, and the source hands them out wrapped in nodes with the udev interface. Lookups
 * for something that was not registered give the usual absent result: null, no value or ENOENT.
 * The source owns the records and the nodes merely point at them, so it has to outlive the nodes
 * it returns.
 */
#pragma once
// A prepared picture of udev, stat and /proc for the DRM device rules.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/sysmacros.h>

#include "output/drm_device.hpp"

namespace halvoren::test {

// A field left unset is reported as null, which differs from one set to an empty string. A devnum
// of 0 stands for a device without a number.
struct FakeDevice {
    std::optional<std::string> subsystem;
    std::optional<std::string> sysname;
    std::optional<std::string> syspath;
    std::optional<std::string> devnode;
    uint64_t devnum = 0;
    std::map<std::string, std::string> properties;
    std::map<std::string, std::string> attributes;
    // Not owned; the parent record must live as long as this one is used.
    const FakeDevice* parent = nullptr;
};

// A view of a FakeDevice, not a copy: changes to the record show through, and returned strings
// stay valid while the record and that string are unchanged.
class FakeNode final : public UdevNode {
public:
    explicit FakeNode(const FakeDevice* device) : device_(device) {}
    const char* subsystem() const override { return text(device_->subsystem); }
    const char* sysname() const override { return text(device_->sysname); }
    const char* syspath() const override { return text(device_->syspath); }
    const char* devnode() const override { return text(device_->devnode); }
    uint64_t devnum() const override { return device_->devnum; }
    const char* property(const char* name) const override { return lookup(device_->properties, name); }
    const char* sysattr(const char* name) const override { return lookup(device_->attributes, name); }
    const UdevNode* parent() const override {
        // The parent node is built on the first call and then kept, so repeated calls return the
        // same pointer, valid for as long as this node lives. The cache is mutable because the
        // interface makes this method const.
        if (!parent_ && device_->parent) parent_ = std::make_unique<FakeNode>(device_->parent);
        return parent_.get();
    }

private:
    static const char* text(const std::optional<std::string>& value) { return value ? value->c_str() : nullptr; }
    static const char* lookup(const std::map<std::string, std::string>& map, const char* name) {
        auto it = map.find(name);
        return it == map.end() ? nullptr : it->second.c_str();
    }
    const FakeDevice* device_;
    mutable std::unique_ptr<FakeNode> parent_;
};

inline uint64_t devnum(unsigned majorNumber, unsigned minorNumber) {
    return uint64_t(makedev(majorNumber, minorNumber));
}

class FakeDrmSource final : public DrmDeviceSource {
public:
    // A PCI device at `slot`.
    FakeDevice* pci(const std::string& slot, bool bootVga = false) {
        // For the slot "0000:00:02.0" the syspath becomes "/sys/devices/pci0000:00/0000:00:02.0".
        // The returned record may be changed, so a test can add attributes or properties later.
        auto* device = add({"pci", slot, "/sys/devices/pci0000:00/" + slot, std::nullopt, 0, {}, {}, nullptr});
        if (bootVga) device->attributes["boot_vga"] = "1";
        return device;
    }
    // A DRM node ("card1", "renderD128", "card1-DP-1") below `parent`, with
    // its /dev node and, for card and render nodes, its device number.
    FakeDevice* drm(const std::string& sysname, const FakeDevice* parent, uint64_t number) {
        // With no parent, or a parent without a syspath, the node lands under
        // /sys/devices/virtual: "card1" becomes "/sys/devices/virtual/drm/card1".
        std::string syspath =
            (parent && parent->syspath ? *parent->syspath : std::string("/sys/devices/virtual")) + "/drm/" + sysname;
        std::optional<std::string> node;
        // A number of 0, as for a connector such as "card1-DP-1", gives neither a /dev node nor a
        // file status.
        if (number) node = "/dev/dri/" + sysname;
        auto* device = add({"drm", sysname, syspath, node, number, {}, {}, parent});
        if (node) characterDevice(*node, number);
        return device;
    }
    FakeDevice* add(FakeDevice device) {
        // Each record has its own allocation, so returned pointers and parent links survive growth
        // of the vector.
        devices_.push_back(std::make_unique<FakeDevice>(std::move(device)));
        return devices_.back().get();
    }
    // The three values are the error, whether the path is a character device, and its device
    // number.
    void characterDevice(const std::string& path, uint64_t number) { files_[path] = {0, true, number}; }
    void regularFile(const std::string& path) { files_[path] = {0, false, 0}; }
    void statError(const std::string& path, int error) { files_[path] = {error, false, 0}; }
    void link(const std::string& path, const std::string& target) { links_[path] = target; }
    void directory(const std::string& path, DirectoryListing listing) { directories_[path] = std::move(listing); }
    void lines(const std::string& path, std::vector<std::string> content) { lines_[path] = std::move(content); }
    // An open descriptor of this process pointing at `target`.
    void openDescriptor(int fd, const std::string& target) {
        std::string entry = "/proc/self/fd/" + std::to_string(fd);
        auto& listing = directories_["/proc/self/fd"];
        listing.entries.push_back(entry);
        link(entry, target);
        auto it = files_.find(target);
        // The target's status is copied now, so the target has to be registered before the
        // descriptor is opened; later changes do not reach the entry. An unknown target gives an
        // entry that is listed and has a link but whose status is ENOENT.
        files_[entry] = it == files_.end() ? FileStatus{ENOENT, false, 0} : it->second;
    }
    DrmCardScan scan; // syspaths are filled by cards(), in that order

    void cards(std::initializer_list<const FakeDevice*> devices) {
        // The syspath is dereferenced unchecked, so each device passed in must have one, as those
        // made by pci() and drm() do.
        for (const auto* device : devices) scan.syspaths.push_back(*device->syspath);
    }

    std::unique_ptr<UdevNode> deviceFromDevnum(uint64_t number) const override {
        // Records without a number all hold 0, so a search for 0 must find nothing instead of the
        // first of them.
        for (const auto& device : devices_)
            if (device->devnum == number && number != 0) return std::make_unique<FakeNode>(device.get());
        return nullptr;
    }
    std::unique_ptr<UdevNode> deviceFromSyspath(const std::string& syspath) const override {
        // An unset syspath compares unequal to any string, even an empty one.
        for (const auto& device : devices_)
            if (device->syspath == syspath) return std::make_unique<FakeNode>(device.get());
        return nullptr;
    }
    DrmCardScan scanDrmCards() const override { return scan; }
    FileStatus status(const std::string& path) const override {
        auto it = files_.find(path);
        if (it == files_.end()) return {ENOENT, false, 0};
        return it->second;
    }
    std::optional<std::string> readLink(const std::string& path) const override {
        auto it = links_.find(path);
        if (it == links_.end()) return std::nullopt;
        return it->second;
    }
    DirectoryListing listDirectory(const std::string& path) const override {
        auto it = directories_.find(path);
        // An unregistered directory reports an error, while a registered one without entries lists
        // as empty.
        if (it == directories_.end()) return {std::make_error_code(std::errc::no_such_file_or_directory), {}, {}};
        return it->second;
    }
    std::optional<std::vector<std::string>> readLines(const std::string& path) const override {
        auto it = lines_.find(path);
        if (it == lines_.end()) return std::nullopt;
        return it->second;
    }

    // For a path given through a symbolic link, stat sees the link's target.
    void statLink(const std::string& path, const std::string& target) { files_[path] = status(target); }

private:
    std::vector<std::unique_ptr<FakeDevice>> devices_;
    std::map<std::string, FileStatus> files_;
    std::map<std::string, std::string> links_;
    std::map<std::string, DirectoryListing> directories_;
    std::map<std::string, std::vector<std::string>> lines_;
};

} // namespace halvoren::test
