#pragma once
// Taking a listener off its signal.

#include <wayland-server-core.h>

namespace halvoren {

// Removes a listener from its signal when it is linked; harmless twice.
inline void removeListener(wl_listener& listener) {
    if (!listener.notify) return;
    wl_list_remove(&listener.link);
    wl_list_init(&listener.link);
    listener.notify = nullptr;
}

} // namespace halvoren
