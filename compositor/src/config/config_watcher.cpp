// Watching the configuration's directories with inotify and reporting a change once it has settled.

#include "config/config_watcher.hpp"

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include <sys/inotify.h>
#include <unistd.h>

#include <wayland-server-core.h>

#include "app/logger.hpp"

namespace halvoren {
namespace {

namespace fs = std::filesystem;

constexpr Logger kLog{"config"};

// Writes, attribute changes, renames in and out, creation and removal of
// entries, and the removal or move of the directory itself.
constexpr uint32_t kWatchMask = IN_MODIFY | IN_ATTRIB | IN_CLOSE_WRITE | IN_MOVED_FROM | IN_MOVED_TO | IN_CREATE |
                                IN_DELETE | IN_DELETE_SELF | IN_MOVE_SELF;
static_assert(kWatchMask == 0xfce);

constexpr size_t kReadBufferSize = 4096;

bool isSymlink(const fs::path& path) {
    std::error_code ec;
    return fs::symlink_status(path, ec).type() == fs::file_type::symlink && !ec;
}

fs::path absoluteNormal(const fs::path& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    return (ec ? path : absolute).lexically_normal();
}

// The names whose change means the file changed: the file, every link on
// the way to it, where the links lead, and the target of the file's own link.
void addFileNames(std::set<fs::path>& files, const fs::path& given) {
    const fs::path file = absoluteNormal(given);
    files.insert(file);
    for (fs::path step = file; !step.empty();) {
        if (isSymlink(step)) files.insert(step);
        fs::path parent = step.parent_path();
        if (parent == step) break;
        step = std::move(parent);
    }
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(file, ec);
    if (!ec) files.insert(canonical);
    if (isSymlink(file)) {
        fs::path target = fs::read_symlink(file, ec);
        if (!ec) {
            if (!target.has_root_directory()) target = file.parent_path() / target;
            files.insert(absoluteNormal(target));
        }
    }
}

// The nearest existing directory above each file is watched; the missing
// ones on the way become names to watch for, so that their creation counts.
std::set<fs::path> directoriesToWatch(std::set<fs::path>& files) {
    std::set<fs::path> directories;
    const std::vector<fs::path> snapshot(files.begin(), files.end());
    for (const fs::path& file : snapshot) {
        for (fs::path step = file.parent_path(); !step.empty();) {
            std::error_code ec;
            if (fs::is_directory(step, ec) && !ec) {
                directories.insert(step);
                break;
            }
            files.insert(step.lexically_normal());
            fs::path parent = step.parent_path();
            if (parent == step) break;
            step = std::move(parent);
        }
    }
    return directories;
}

} // namespace

ConfigWatcher::ConfigWatcher(wl_event_loop* loop, std::function<void()> onChange) : onChange_(std::move(onChange)) {
    inotifyFd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (inotifyFd_ < 0) {
        kLog.warn("config: inotify unavailable; hot reload disabled (use the config-reload keybind)");
        return;
    }
    readableSource_ = wl_event_loop_add_fd(loop, inotifyFd_, WL_EVENT_READABLE, onInotify, this);
    debounceTimer_ = wl_event_loop_add_timer(loop, onTimer, this);
    if (!readableSource_ || !debounceTimer_) {
        kLog.warn(
            "config: unable to register inotify event sources; hot reload disabled (use the config-reload keybind)");
        if (readableSource_) wl_event_source_remove(readableSource_);
        if (debounceTimer_) wl_event_source_remove(debounceTimer_);
        readableSource_ = nullptr;
        debounceTimer_ = nullptr;
        close(inotifyFd_);
        inotifyFd_ = -1;
    }
}

ConfigWatcher::~ConfigWatcher() {
    if (readableSource_) wl_event_source_remove(readableSource_);
    if (debounceTimer_) wl_event_source_remove(debounceTimer_);
    // Closing the descriptor drops every watch at once.
    if (inotifyFd_ >= 0) close(inotifyFd_);
}

void ConfigWatcher::watch(const std::vector<fs::path>& files) {
    if (inotifyFd_ < 0) return;
    std::set<fs::path> newFiles;
    for (const fs::path& file : files) addFileNames(newFiles, file);
    const std::set<fs::path> directories = directoriesToWatch(newFiles);

    // Adding a watch for a directory already watched returns its descriptor,
    // so directories that stay keep their watches.
    std::unordered_map<int, std::set<fs::path>> newDirectories;
    for (const fs::path& directory : directories) {
        int descriptor = inotify_add_watch(inotifyFd_, directory.c_str(), kWatchMask);
        if (descriptor < 0) {
            kLog.debug("config: unable to watch directory {}", directory.string());
            continue;
        }
        newDirectories[descriptor].insert(directory);
    }
    for (const auto& [descriptor, paths] : watchedDirectories_)
        if (!newDirectories.contains(descriptor)) inotify_rm_watch(inotifyFd_, descriptor);
    watchedFiles_ = std::move(newFiles);
    watchedDirectories_ = std::move(newDirectories);
}

int ConfigWatcher::onInotify(int, uint32_t, void* data) {
    static_cast<ConfigWatcher*>(data)->handleInotify();
    return 0;
}

int ConfigWatcher::onTimer(void* data) {
    static_cast<ConfigWatcher*>(data)->onChange_();
    return 0;
}

bool ConfigWatcher::isWatchedName(int descriptor, const char* name) const {
    auto found = watchedDirectories_.find(descriptor);
    if (found == watchedDirectories_.end()) return false;
    for (const fs::path& directory : found->second)
        if (watchedFiles_.contains((directory / name).lexically_normal())) return true;
    return false;
}

void ConfigWatcher::handleInotify() {
    alignas(inotify_event) char buffer[kReadBufferSize];
    bool changed = false;
    for (;;) {
        ssize_t length = read(inotifyFd_, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR) continue;
        if (length <= 0) break; // drained (EAGAIN), or nothing more to read
        for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (offset > length) break; // the kernel never splits a record; be safe anyway
            if (changed) continue;
            if (event->mask & IN_Q_OVERFLOW) {
                changed = true; // events were lost: reload to be sure
            } else if (event->len > 0) {
                // The name is NUL-padded to its length.
                std::string name(event->name, strnlen(event->name, event->len));
                changed = isWatchedName(event->wd, name.c_str());
            } else {
                changed = (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) != 0;
            }
        }
    }
    if (changed && debounceTimer_) wl_event_source_timer_update(debounceTimer_, kDebounceMs);
}

} // namespace halvoren
