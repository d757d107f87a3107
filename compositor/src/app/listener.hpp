#pragma once
// Taking a listener off its signal.

#include <initializer_list>

#include <wayland-server-core.h>

namespace halvoren {

// Removes a listener from its signal when it is linked; harmless twice.
inline void removeListener(wl_listener& listener) {
    if (!listener.notify) return;
    wl_list_remove(&listener.link);
    wl_list_init(&listener.link);
    listener.notify = nullptr;
}

// One listener to connect, with its callback and its signal.
struct ListenerConnection {
    wl_listener* listener;
    wl_notify_func_t notify;
    wl_signal* signal;
};

inline void connectListeners(std::initializer_list<ListenerConnection> connections) {
    for (const ListenerConnection& connection : connections) {
        connection.listener->notify = connection.notify;
        wl_signal_add(connection.signal, connection.listener);
    }
}

} // namespace halvoren
