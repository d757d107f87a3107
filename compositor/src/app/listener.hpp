#pragma once
// Listening to wlroots' signals: `Listener`, a wl_listener that calls a
// member function of its owner and takes itself off its signal when it goes,
// and the plain helpers for a bare wl_listener.

#include <initializer_list>
#include <type_traits>

#include <wayland-server-core.h>

namespace halvoren {

// Removes a listener from its signal when it is linked; harmless twice.
inline void removeListener(wl_listener& listener) {
    if (!listener.notify) return;
    wl_list_remove(&listener.link);
    wl_list_init(&listener.link);
    listener.notify = nullptr;
}

namespace listener_detail {

// The data a handler takes: `void*`, a typed pointer, a reference to the
// event, or nothing.
template <typename>
struct HandlerData;
template <typename Owner, typename Result>
struct HandlerData<Result (Owner::*)()> {
    using Type = void;
};
template <typename Owner, typename Result, typename Data>
struct HandlerData<Result (Owner::*)(Data)> {
    using Type = Data;
};

} // namespace listener_detail

// A listener held as a member of its owner:
//
//     destroy_.connect<&Owner::handleDestroy>(&object->events.destroy, this);
//
// calls `handleDestroy(data)` (or `handleDestroy()`) on every emission until
// it is disconnected or destroyed, so that an owner that goes never leaves
// its listener on a signal. The handler takes the signal's data as `void*`,
// as the event's pointer or reference (`handleKey(const wlr_keyboard_key_event&)`)
// or not at all; it may destroy the owner and with it the listener. It
// neither copies nor moves: the signal holds its address.
class Listener {
public:
    Listener() = default;
    ~Listener() { disconnect(); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // Links to `signal`, first leaving the signal it was linked to.
    template <auto Handle, typename Owner>
    void connect(wl_signal* signal, Owner* owner) {
        prepare<Handle>(owner);
        wl_signal_add(signal, &listener_);
    }
    // Links by a call that takes a bare listener where no signal is at hand
    // (`wl_client_add_destroy_listener`, a scene node's update listener):
    // `link(listener)` links it and may answer false when it could not.
    template <auto Handle, typename Owner, typename Link>
    bool connectThrough(Owner* owner, Link link) {
        prepare<Handle>(owner);
        if constexpr (requires { bool(link(&listener_)); }) {
            if (!link(&listener_)) {
                listener_.notify = nullptr;
                return false;
            }
        } else {
            link(&listener_);
        }
        return true;
    }
    void disconnect() { removeListener(listener_); }
    bool connected() const { return listener_.notify != nullptr; }

private:
    template <auto Handle, typename Owner>
    void prepare(Owner* owner) {
        disconnect();
        owner_ = owner;
        wl_list_init(&listener_.link);
        listener_.notify = [](wl_listener* listener, void* data) {
            Listener* self = wl_container_of(listener, self, listener_);
            Owner* target = static_cast<Owner*>(self->owner_);
            using Data = typename listener_detail::HandlerData<decltype(Handle)>::Type;
            if constexpr (std::is_void_v<Data>)
                (target->*Handle)();
            else if constexpr (std::is_pointer_v<Data>)
                (target->*Handle)(static_cast<Data>(data));
            else
                (target->*Handle)(*static_cast<std::remove_reference_t<Data>*>(data));
        };
    }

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
