#pragma once
// Listening to wlroots' signals: `Listener`, a wl_listener that calls a
// member function of its owner and takes itself off its signal when it goes,
// and the plain helpers for a bare wl_listener.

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

// A listener held as a member of its owner:
//
//     destroy_.connect<&Owner::handleDestroy>(&object->events.destroy, this);
//
// calls `handleDestroy(data)` (or `handleDestroy()`) on every emission until
// it is disconnected or destroyed, so that an owner that goes never leaves
// its listener on a signal. The handler may destroy the owner and with it
// the listener. It neither copies nor moves: the signal holds its address.
class Listener {
public:
    Listener() = default;
    ~Listener() { disconnect(); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Links to `signal`, first leaving the signal it was linked to.
    template <auto Handle, typename Owner>
    void connect(wl_signal* signal, Owner* owner) {
        disconnect();
        owner_ = owner;
        listener_.notify = [](wl_listener* listener, void* data) {
            Listener* self = wl_container_of(listener, self, listener_);
            Owner* target = static_cast<Owner*>(self->owner_);
            if constexpr (requires { (target->*Handle)(data); })
                (target->*Handle)(data);
            else
                (target->*Handle)();
        };
        wl_signal_add(signal, &listener_);
    }
    void disconnect() { removeListener(listener_); }
    bool connected() const { return listener_.notify != nullptr; }

private:
    wl_listener listener_{};
    void* owner_ = nullptr;
};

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
