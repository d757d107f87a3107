// Listener: the owner's handler is called with the signal's data, and a
// listener that is disconnected or destroyed (with its owner, or by its own
// handler) is off its signal, so that a later emission reaches nothing freed.

#include <gtest/gtest.h>

#include <wayland-server-core.h>

#include "app/listener.hpp"

namespace halvoren {
namespace {

struct Counter {
    void handleData(void* data) {
        ++calls;
        seen = data;
    }
    void handleBare() { ++calls; }

    int calls = 0;
    void* seen = nullptr;
    Listener withData;
    Listener bare;
};

// Destroys itself from its own handler, as a record does on its object's
// destroy signal.
struct SelfDestroying {
    explicit SelfDestroying(wl_signal* signal, int* destroyed) : destroyed(destroyed) {
        listener.connect<&SelfDestroying::handleSignal>(signal, this);
    }
    ~SelfDestroying() { ++*destroyed; }
    void handleSignal() { delete this; }

    int* destroyed;
    Listener listener;
};

TEST(Listener, CallsTheOwnersHandlerWithOrWithoutTheData) {
    wl_signal signal;
    wl_signal_init(&signal);
    Counter counter;
    counter.withData.connect<&Counter::handleData>(&signal, &counter);
    int payload = 0;
    wl_signal_emit_mutable(&signal, &payload);
    EXPECT_EQ(counter.calls, 1);
    EXPECT_EQ(counter.seen, &payload);

    counter.bare.connect<&Counter::handleBare>(&signal, &counter);
    wl_signal_emit_mutable(&signal, nullptr);
    EXPECT_EQ(counter.calls, 3);
    EXPECT_TRUE(counter.bare.connected());
}

TEST(Listener, LeavesItsSignalWhenItsOwnerGoesOrItDisconnects) {
    wl_signal signal;
    wl_signal_init(&signal);
    {
        Counter gone;
        gone.withData.connect<&Counter::handleData>(&signal, &gone);
        gone.bare.connect<&Counter::handleBare>(&signal, &gone);
    }
    EXPECT_TRUE(wl_list_empty(&signal.listener_list));

    Counter counter;
    counter.withData.connect<&Counter::handleData>(&signal, &counter);
    counter.withData.disconnect();
    counter.withData.disconnect();
    EXPECT_FALSE(counter.withData.connected());
    wl_signal_emit_mutable(&signal, nullptr);
    EXPECT_EQ(counter.calls, 0);
    EXPECT_TRUE(wl_list_empty(&signal.listener_list));
}

TEST(Listener, ConnectingAgainMovesItToTheNewSignal) {
    wl_signal first;
    wl_signal second;
    wl_signal_init(&first);
    wl_signal_init(&second);
    Counter counter;
    counter.bare.connect<&Counter::handleBare>(&first, &counter);
    counter.bare.connect<&Counter::handleBare>(&second, &counter);
    EXPECT_TRUE(wl_list_empty(&first.listener_list));
    wl_signal_emit_mutable(&second, nullptr);
    EXPECT_EQ(counter.calls, 1);
}

TEST(Listener, AHandlerMayDestroyItsOwner) {
    wl_signal signal;
    wl_signal_init(&signal);
    int destroyed = 0;
    new SelfDestroying(&signal, &destroyed);
    Counter after;
    after.bare.connect<&Counter::handleBare>(&signal, &after);
    wl_signal_emit_mutable(&signal, nullptr);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(after.calls, 1);
    wl_signal_emit_mutable(&signal, nullptr);
    EXPECT_EQ(after.calls, 2);
}

} // namespace
} // namespace halvoren
