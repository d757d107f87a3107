#pragma once
// The remembered input-capture grants: grants that last until revoked live
// in one JSON file per user, shared by every compositor process of that
// user and guarded by a lock file beside it; grants that last while the
// application runs live in memory only. Nothing here logs or throws: every
// outcome is a return value the caller reports.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvoren {

// The capability bits of a capture session and of a grant, as the capture
// protocol's capability enum numbers them.
inline constexpr uint32_t kCaptureKeyboard = 1;
inline constexpr uint32_t kCapturePointer = 2;
inline constexpr uint32_t kCaptureCapabilities = kCaptureKeyboard | kCapturePointer;

// A granted or restored capture permission handed to a session.
struct InputCaptureGrant {
    std::string id;
    std::string token;
    uint32_t persistMode = 0;
};

// One listed grant; the restore token never leaves the store.
struct InputCapturePermission {
    std::string id;
    std::string application;
    uint32_t capabilities = 0;
    uint32_t persistMode = 0;
};

class InputCapturePermissions {
public:
    struct Record {
        std::string id;
        std::string application;
        uint32_t capabilities = 0;
        uint32_t persistMode = 0;
        std::string token;
        uint64_t peer = 0;
    };

    // $XDG_STATE_HOME/brivel/input-capture-permissions.json, else under
    // $HOME/.local/state; empty when neither is set.
    static std::filesystem::path defaultPath();

    // Loads the file once, without the lock; a failed load starts empty.
    explicit InputCapturePermissions(std::filesystem::path path);

    std::optional<InputCaptureGrant> issue(std::string_view application, uint32_t capabilities, uint32_t persistMode,
                                           uint64_t peer);
    std::optional<InputCaptureGrant> restore(std::string_view token, std::string_view application,
                                             uint32_t capabilities, uint32_t persistMode, uint64_t peer);
    std::vector<InputCapturePermission> list();
    // `key` is a grant id or "all"; an unknown well-formed id counts as revoked.
    bool revoke(std::string_view key);
    void expirePeer(uint64_t peer);

    // Replaces the persistent part of the list with the file's grants; true
    // when the file was accepted or is absent.
    bool load();
    // Writes the persistent records of `records` through a temporary file
    // that replaces the old one by rename once it reached the disk.
    bool save(const std::vector<Record>& records) const;

    const std::filesystem::path& path() const { return path_; }
    const std::vector<Record>& records() const { return records_; }

private:
    std::filesystem::path path_;
    std::vector<Record> records_;
};

namespace detail {
// The steps of a save, in order; a test hook sees each before it runs.
enum class SaveStep : uint8_t { CreateTemporary, Write, Sync, Rename, SyncDirectory };
// Called before each step of every save while set.
extern void (*saveStepHook)(SaveStep step);
} // namespace detail

} // namespace halvoren
