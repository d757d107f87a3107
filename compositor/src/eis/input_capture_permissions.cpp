// The remembered input-capture grants: the per-user JSON file under its lock and the grants held in memory.

#include "eis/input_capture_permissions.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace halvoren {

namespace detail {
void (*saveStepHook)(SaveStep step) = nullptr;
} // namespace detail

namespace {

// Used in both directions: load refuses a larger file and save refuses larger text, so a save
// can't replace the file with one that load would then reject for its size.
constexpr size_t kMaxFileSize = 262144;
// issue counts the in-memory grants against this limit too, while parseGrants counts those in the
// file. The merged list can thus be longer than 128 after a load, and issue then refuses until it
// is below the limit again.
constexpr size_t kMaxGrants = 128;
// Counted in bytes, not characters, so a name with multi-byte UTF-8 characters reaches the limit
// sooner.
constexpr size_t kMaxApplication = 256;
constexpr const char* kLockName = ".input-capture-permissions.lock";
constexpr const char* kTemporaryPrefix = ".input-capture-";

void step(detail::SaveStep which) {
    if (detail::saveStepHook) detail::saveStepHook(which);
}

// An owned descriptor, closed when it ends.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        // Without this check a move onto itself would close the descriptor and leave -1 behind.
        if (this != &other) {
            reset();
            fd_ = other.release();
        }
        return *this;
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Hands the descriptor to the caller without closing it. The -1 left behind keeps the
    // destructor from closing what now belongs to someone else.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now; false when close reports an error.
    bool reset() {
        // An empty Fd counts as closed, so save can call this again on its failure path after it
        // has already closed the file.
        if (fd_ < 0) return true;
        const int result = ::close(fd_);
        // Cleared even when close failed: a second close could hit a descriptor that another open
        // has since been given under the same number.
        fd_ = -1;
        return result == 0;
    }

private:
    int fd_;
};

// The exclusive lock on the lock file, released when it ends.
using StoreLock = Fd;

// Gives two digits for each byte: 16 bytes make the 32 digits of an id and 32 bytes the 64 digits
// of a token, the lengths isLowerHex is asked for. More than 32 bytes would not fit the buffer and
// is refused.
std::optional<std::string> randomHex(size_t bytes) {
    if (bytes > 32) return std::nullopt;
    unsigned char buffer[32];
    size_t filled = 0;
    while (filled < bytes) {
        const ssize_t got = getrandom(buffer + filled, bytes - filled, 0);
        // A signal may interrupt the call, and fewer bytes than asked for may arrive; both just go
        // round the loop again.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return std::nullopt;
        filled += size_t(got);
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes * 2);
    for (size_t i = 0; i < bytes; ++i) {
        text += kDigits[buffer[i] >> 4];
        text += kDigits[buffer[i] & 0xf];
    }
    return text;
}

// Uppercase digits are refused, so an id or token has a single spelling and can be compared as
// plain text.
bool isLowerHex(std::string_view text, size_t length) {
    return text.size() == length &&
           std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool validCapabilities(uint32_t capabilities) {
    // With the bits 1 and 2 known, the values 1, 2 and 3 pass. 0 asks for nothing and fails, and 5
    // fails because 5 & ~3 leaves 4.
    return capabilities != 0 && (capabilities & ~kCaptureCapabilities) == 0;
}

// The JSON library throws when it serialises text that is not valid UTF-8. Trying it once up front
// turns that into a refused request, before a lock is taken or a record made.
bool encodable(std::string_view text) {
    try {
        (void)nlohmann::json(std::string(text)).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

// An empty defaultPath() ends here. Persistent grants are then refused, while grants of mode 1
// still work because they never touch the file.
bool usablePath(const std::filesystem::path& path) { return !path.empty() && path.has_root_directory(); }

// The mask 077 covers the group and other bits: mode 0600 passes, and 0640 fails because 040
// remains.
bool privateTo(const struct stat& st, bool regular) {
    return (!regular || S_ISREG(st.st_mode)) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// Creates the file's directory, checks its owner and makes it private.
Fd openDirectory(const std::filesystem::path& path) {
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    if (error) return Fd{};
    Fd dir(::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!dir) return Fd{};
    struct stat st{};
    // Owner and mode are handled through the open descriptor, so the check and the change meet the
    // same directory even if the path is renamed in between.
    if (fstat(dir.get(), &st) != 0 || st.st_uid != geteuid() || fchmod(dir.get(), 0700) != 0) return Fd{};
    return dir;
}

// Does not wait: when the lock is held elsewhere the result is empty at once and the caller gives
// up. load and save don't take the lock themselves; issue, restore and revoke hold it across load,
// change and save, so that no other holder's write falls between and gets lost.
StoreLock takeLock(const std::filesystem::path& path) {
    if (!usablePath(path)) return StoreLock{};
    Fd lock;
    {
        Fd dir = openDirectory(path);
        if (!dir) return StoreLock{};
        // The lock has its own file because save replaces the grants file by rename. A lock on the
        // replaced file would not exclude a process that opens the new one.
        lock = Fd(::openat(dir.get(), kLockName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    }
    if (!lock) return StoreLock{};
    struct stat st{};
    if (fstat(lock.get(), &st) != 0 || !privateTo(st, true) || flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
        return StoreLock{};
    return lock;
}

bool readWhole(int fd, size_t size, std::string& text) {
    text.resize(size);
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, text.data() + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        // End of file before `size` bytes means the file shrank after its size was taken, which
        // counts as a failure rather than as a shorter text.
        if (got <= 0) return false;
        done += size_t(got);
    }
    return true;
}

bool writeWhole(int fd, std::string_view text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t wrote = ::write(fd, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) return false;
        done += size_t(wrote);
    }
    return true;
}

// The grants of a parsed file; nothing when any part of it is not valid.
std::optional<std::vector<InputCapturePermissions::Record>> parseGrants(const nlohmann::json& root) {
    // Two members in total and both names found below leave no room for an unknown key. The check
    // for four members in each grant works the same way.
    if (!root.is_object() || root.size() != 2) return std::nullopt;
    const auto version = root.find("version");
    const auto grants = root.find("grants");
    if (version == root.end() || !version->is_number_unsigned() || version->get<uint64_t>() != 1) return std::nullopt;
    if (grants == root.end() || !grants->is_array() || grants->size() > kMaxGrants) return std::nullopt;
    std::vector<InputCapturePermissions::Record> records;
    for (const nlohmann::json& grant : *grants) {
        if (!grant.is_object() || grant.size() != 4) return std::nullopt;
        const auto id = grant.find("id");
        const auto token = grant.find("token");
        const auto application = grant.find("application");
        const auto capabilities = grant.find("capabilities");
        if (id == grant.end() || token == grant.end() || application == grant.end() || capabilities == grant.end())
            return std::nullopt;
        if (!id->is_string() || !token->is_string() || !application->is_string() || !capabilities->is_number_unsigned())
            return std::nullopt;
        InputCapturePermissions::Record record;
        record.id = id->get<std::string>();
        record.token = token->get<std::string>();
        record.application = application->get<std::string>();
        // Kept at 64 bits until the range check is done: 4294967297 narrowed to 32 bits first
        // would become 1 and pass.
        const uint64_t caps = capabilities->get<uint64_t>();
        if (!isLowerHex(record.id, 32) || !isLowerHex(record.token, 64) ||
            record.application.size() > kMaxApplication || caps < 1 || caps > 3)
            return std::nullopt;
        // restore finds a grant by its token and revoke by its id, so a file that repeats either
        // is refused as a whole. The pairwise search stays small because the count was limited
        // above.
        const bool repeated = std::ranges::any_of(
            records, [&](const auto& earlier) { return earlier.id == record.id || earlier.token == record.token; });
        if (repeated) return std::nullopt;
        record.capabilities = uint32_t(caps);
        // The mode is not stored, since save writes only records of mode 2. The peer stays 0, as a
        // persistent grant is not tied to one.
        record.persistMode = 2;
        records.push_back(std::move(record));
    }
    return records;
}

void dropPersistent(std::vector<InputCapturePermissions::Record>& records) {
    std::erase_if(records, [](const auto& record) { return record.persistMode == 2; });
}

// Mode 2 is kept in the file, mode 1 in memory for one peer, and mode 0 not at all. Mode 0 passes
// here because restore accepts it to use up a grant; issue refuses it on its own.
bool validRequest(std::string_view application, uint32_t capabilities, uint32_t persistMode, uint64_t peer) {
    return application.size() <= kMaxApplication && validCapabilities(capabilities) && persistMode <= 2 && peer != 0 &&
           encodable(application);
}

} // namespace

std::filesystem::path InputCapturePermissions::defaultPath() {
    const std::filesystem::path file = std::filesystem::path("brivel") / "input-capture-permissions.json";
    if (const char* state = getenv("XDG_STATE_HOME"); state && *state) return std::filesystem::path(state) / file;
    if (const char* home = getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "state" / file;
    return {};
}

InputCapturePermissions::InputCapturePermissions(std::filesystem::path path) : path_(std::move(path)) {
    if (!load()) records_.clear();
}

// A false result leaves records_ exactly as it was, so each caller decides what a bad file means:
// issue and restore give up, list hides the persistent grants, and revoking "all" carries on.
bool InputCapturePermissions::load() {
    if (!usablePath(path_)) return false;
    // O_NONBLOCK keeps the open from hanging when a FIFO sits at this path; privateTo then refuses
    // it because it is not a regular file.
    Fd file(::open(path_.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!file) {
        // An absent file is a store without grants, so persistent records from an earlier load go
        // and the in-memory ones stay. Other open errors say nothing about the contents and count
        // as failures.
        if (errno != ENOENT) return false;
        dropPersistent(records_);
        return true;
    }
    struct stat st{};
    if (fstat(file.get(), &st) != 0 || !privateTo(st, true) || size_t(st.st_size) > kMaxFileSize) return false;
    std::string text;
    if (!readWhole(file.get(), size_t(st.st_size), text) || text.empty()) return false;
    const nlohmann::json root = nlohmann::json::parse(text, nullptr, false);
    if (root.is_discarded()) return false;
    std::optional<std::vector<Record>> grants = parseGrants(root);
    if (!grants) return false;
    // The moves hollow out records_, so they come after the last check that can still return
    // false.
    for (Record& record : records_)
        if (record.persistMode == 1) grants->push_back(std::move(record));
    records_ = std::move(*grants);
    return true;
}

// Expects the caller to hold the lock and leaves records_ alone. Callers change a copy, save it
// and adopt it only on success, so that memory and file don't drift apart.
bool InputCapturePermissions::save(const std::vector<Record>& records) const {
    if (!usablePath(path_)) return false;
    nlohmann::json grants = nlohmann::json::array();
    for (const Record& record : records) {
        if (record.persistMode != 2) continue;
        grants.push_back({{"application", record.application},
                          {"capabilities", record.capabilities},
                          {"id", record.id},
                          {"token", record.token}});
    }
    std::string text;
    try {
        text = nlohmann::json{{"grants", std::move(grants)}, {"version", 1}}.dump() + "\n";
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    if (text.size() > kMaxFileSize) return false;

    Fd dir = openDirectory(path_);
    if (!dir) return false;
    const std::optional<std::string> suffix = randomHex(16);
    if (!suffix) return false;
    const std::string temporary = kTemporaryPrefix + *suffix;
    step(detail::SaveStep::CreateTemporary);
    // O_EXCL makes the open fail rather than reuse an existing file, and mode 0600 is what
    // privateTo demands when load reads the file back.
    Fd file(::openat(dir.get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file) return false;

    step(detail::SaveStep::Write);
    bool written = writeWhole(file.get(), text);
    if (written) {
        step(detail::SaveStep::Sync);
        // The data must be on disk before the rename, or a crash could leave the final name on a
        // file with missing contents.
        written = fsync(file.get()) == 0;
        // reset() stands first so that the file is closed even when fsync has failed; a close
        // error fails the save as well.
        written = file.reset() && written;
    }
    if (written) {
        step(detail::SaveStep::Rename);
        const std::string name = path_.filename().string();
        written = renameat(dir.get(), temporary.c_str(), dir.get(), name.c_str()) == 0;
    }
    // Up to here the old grants file is untouched, so a failure only has to remove the temporary
    // one.
    if (!written) {
        file.reset();
        unlinkat(dir.get(), temporary.c_str(), 0);
        return false;
    }
    // The result of this sync is ignored: the rename has already replaced the file, and a failure
    // reported now would make the caller keep the old list against the new file.
    step(detail::SaveStep::SyncDirectory);
    (void)fsync(dir.get());
    return true;
}

std::optional<InputCaptureGrant> InputCapturePermissions::issue(std::string_view application, uint32_t capabilities,
                                                                uint32_t persistMode, uint64_t peer) {
    if (!validRequest(application, capabilities, persistMode, peer) || persistMode == 0) return std::nullopt;
    // Declared outside the block so that the lock lasts until the return, past the save.
    StoreLock lock;
    if (persistMode == 2) {
        lock = takeLock(path_);
        if (!lock || !load()) return std::nullopt;
    }
    // Counted after the load, so grants that other processes have added to the file are included.
    if (records_.size() >= kMaxGrants) return std::nullopt;
    std::optional<std::string> id = randomHex(16);
    std::optional<std::string> token = randomHex(32);
    if (!id || !token) return std::nullopt;
    std::vector<Record> next = records_;
    next.push_back({*id, std::string(application), capabilities, persistMode, *token, persistMode == 1 ? peer : 0});
    if (persistMode == 2 && !save(next)) return std::nullopt;
    records_ = std::move(next);
    return InputCaptureGrant{*id, *token, persistMode};
}

// A token works once: success either replaces it with a fresh one or, for mode 0, removes the
// grant. The id survives the replacement, so a listed grant can still be revoked by it.
std::optional<InputCaptureGrant> InputCapturePermissions::restore(std::string_view token, std::string_view application,
                                                                  uint32_t capabilities, uint32_t persistMode,
                                                                  uint64_t peer) {
    if (!validRequest(application, capabilities, persistMode, peer) || !isLowerHex(token, 64)) return std::nullopt;
    StoreLock lock;
    const bool inMemory = std::ranges::any_of(
        records_, [&](const Record& record) { return record.persistMode == 1 && record.token == token; });
    // A grant of mode 1 needs neither lock nor file. Any other token is looked up in a freshly
    // loaded file, so one that another process has revoked or replaced is no longer accepted.
    if (!inMemory) {
        lock = takeLock(path_);
        if (!lock || !load() || records_.empty()) return std::nullopt;
    }
    const auto found = std::ranges::find_if(records_, [&](const Record& record) { return record.token == token; });
    if (found == records_.end()) return std::nullopt;
    const Record& record = *found;
    // A request may narrow a grant but not widen it. A grant of 1 refuses a request for 3, since 3
    // & ~1 leaves 2, while a grant of 3 allows 1. Likewise mode 2 may drop to 1, but 1 can't rise
    // to 2.
    if (record.application != application || (capabilities & ~record.capabilities) != 0 ||
        record.persistMode < persistMode || (record.persistMode == 1 && record.peer != peer))
        return std::nullopt;
    std::string fresh;
    if (persistMode != 0) {
        std::optional<std::string> drawn = randomHex(32);
        if (!drawn) return std::nullopt;
        fresh = std::move(*drawn);
    }
    const bool wasPersistent = record.persistMode == 2;
    // Copied because `record` refers into records_, which is replaced before the result is built.
    const std::string id = record.id;
    std::vector<Record> next = records_;
    auto entry = next.begin() + (found - records_.begin());
    if (persistMode == 0) {
        next.erase(entry);
    } else {
        entry->token = fresh;
        entry->persistMode = persistMode;
        entry->peer = persistMode == 1 ? peer : 0;
    }
    // Also runs when a persistent grant drops to mode 1: save skips the record then, which removes
    // it from the file. A grant that was in memory can't have become persistent, so no write
    // without the lock arises.
    if (wasPersistent && !save(next)) return std::nullopt;
    records_ = std::move(next);
    return InputCaptureGrant{id, fresh, persistMode};
}

std::vector<InputCapturePermission> InputCapturePermissions::list() {
    // When the lock is not to be had, the list shows what this process last knew. When the file is
    // locked but not accepted, its grants are left out.
    if (StoreLock lock = takeLock(path_); lock && !load()) dropPersistent(records_);
    std::vector<InputCapturePermission> listed;
    listed.reserve(records_.size());
    for (const Record& record : records_)
        listed.push_back({record.id, record.application, record.capabilities, record.persistMode});
    return listed;
}

bool InputCapturePermissions::revoke(std::string_view key) {
    const bool all = key == "all";
    if (!all && !isLowerHex(key, 32)) return false;
    StoreLock lock;
    if (all) {
        lock = takeLock(path_);
        if (!lock) return false;
        (void)load();
        // Revoking "all" works on a file that load rejects too, because the empty list replaces it
        // whatever it held. Memory is cleared only once that write has succeeded.
        if (!save({})) return false;
        records_.clear();
        return true;
    }
    const bool inMemory = std::ranges::any_of(
        records_, [&](const Record& record) { return record.persistMode == 1 && record.id == key; });
    if (!inMemory) {
        lock = takeLock(path_);
        if (!lock || !load()) return false;
    }
    std::vector<Record> next = records_;
    const bool persistent =
        std::ranges::any_of(next, [&](const Record& record) { return record.id == key && record.persistMode == 2; });
    std::erase_if(next, [&](const Record& record) { return record.id == key; });
    if (persistent && !save(next)) return false;
    records_ = std::move(next);
    return true;
}

// Needs no lock or save, since grants of mode 1 are never written to the file.
void InputCapturePermissions::expirePeer(uint64_t peer) {
    std::erase_if(records_, [peer](const Record& record) { return record.persistMode == 1 && record.peer == peer; });
}

} // namespace halvoren
