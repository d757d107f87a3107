#pragma once
// The wlroots backend and session the compositor runs on, and the renderer
// made for them. Without GPU exclusions wlroots chooses everything itself;
// with exclusions in force on a native session the manager builds the
// multi-backend card by card and keeps the excluded GPUs closed.

#include <memory>
#include <string_view>

#include "config/config.hpp"

struct wl_display;
struct wlr_backend;
struct wlr_renderer;
struct wlr_session;

namespace halvoren {

class BackendManager {
public:
    // Nothing when the display is null or no backend can be built.
    static std::unique_ptr<BackendManager> create(wl_display* display, const Config::Drm& drm);
    ~BackendManager();
    BackendManager(const BackendManager&) = delete;
    BackendManager& operator=(const BackendManager&) = delete;

    wlr_backend* backend() const;
    // Null when nested or headless, or after the session went away.
    wlr_session* session() const;
    // The server has started the backend: cards that appear later start at once.
    void markStarted();
    // The effects renderer on the chosen device, owned by the caller; null on failure.
    wlr_renderer* createRenderer();
    // False when an excluded GPU is open in this process.
    bool verifyOpenDevices(std::string_view checkPoint);

    class Impl;

private:
    explicit BackendManager(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

} // namespace halvoren
