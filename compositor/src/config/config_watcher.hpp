#pragma once
// Hot reload: watches the directories of the configuration files with
// inotify and calls back once changes have settled for 150 ms. Directories
// rather than files are watched, so that a file replaced by a rename, a file
// behind a symbolic link and a file or directory that does not exist yet are
// seen as well.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <unordered_map>
#include <vector>

struct wl_event_loop;
struct wl_event_source;

namespace halvoren {

class ConfigWatcher {
public:
    static constexpr int kDebounceMs = 150;

    // Without inotify the watcher logs why and stays inert.
    ConfigWatcher(wl_event_loop* loop, std::function<void()> onChange);
    ~ConfigWatcher();
    ConfigWatcher(const ConfigWatcher&) = delete;
    ConfigWatcher& operator=(const ConfigWatcher&) = delete;

    // Makes the watched set match `files`: their creation, change or removal
    // from now on counts as a configuration change.
    void watch(const std::vector<std::filesystem::path>& files);

    bool active() const { return inotifyFd_ >= 0; }
    // The normalised paths a change of which counts.
    const std::set<std::filesystem::path>& watchedFiles() const { return watchedFiles_; }

private:
    static int onInotify(int fd, uint32_t mask, void* data);
    static int onTimer(void* data);
    void handleInotify();
    bool isWatchedName(int descriptor, const char* name) const;

    int inotifyFd_ = -1;
    wl_event_source* readableSource_ = nullptr;
    wl_event_source* debounceTimer_ = nullptr;
    std::function<void()> onChange_;
    // Several paths that reach one directory share its descriptor.
    std::unordered_map<int, std::set<std::filesystem::path>> watchedDirectories_;
    std::set<std::filesystem::path> watchedFiles_;
};

} // namespace halvoren
