#pragma once
// The tearing-control global, with a guard against a client that keeps
// talking to a tearing-control object whose surface is gone.

#include <wayland-server-core.h>

struct wlr_tearing_control_manager_v1;

namespace halvoren {

class TearingControlGuard {
public:
    // Creates the manager global on the display; manager() is null when that failed.
    explicit TearingControlGuard(wl_display* display);
    ~TearingControlGuard();
    TearingControlGuard(const TearingControlGuard&) = delete;
    TearingControlGuard& operator=(const TearingControlGuard&) = delete;

    wlr_tearing_control_manager_v1* manager() const { return manager_; }

private:
    static void onNewObject(wl_listener* listener, void* data);
    static void onManagerDestroy(wl_listener* listener, void* data);
    void handleNewObject(void* data);
    void handleManagerDestroy();

    wlr_tearing_control_manager_v1* manager_ = nullptr;
    wl_listener newObjectListener_{};
    wl_listener managerDestroyListener_{};
};

} // namespace halvoren
