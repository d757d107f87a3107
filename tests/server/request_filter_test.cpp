// A request filter between a real client and a protocol object made as
// wlroots makes its objects: the filter sees the object's own handlers and
// the request's arguments, what it hands on reaches the object's handler
// with the object's data, what it holds back does not, the requests it does
// not filter go straight to the object, and the object keeps its destructor.
// On a libwayland whose objects are laid out otherwise than the filter
// reads them, the filter never runs and these cases fail. Where libwayland's
// own calls disagree with the head of an object (as they would on such a
// libwayland), the filtered request is refused and its client disconnected,
// and the guarded globals are not offered at all.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <set>
#include <string>

#include <memory>
#include <string_view>
#include <vector>

#include <wayland-client-core.h>
#include <wayland-client-protocol.h>
#include <wayland-server-core.h>

#include "../app/log_capture.hpp"
#include "server/request_filter.hpp"
#include "server/security_context_guard.hpp"
#include "server/virtual_keyboard_guard.hpp"

using namespace halvoren;

namespace {

// While set, libwayland's answer to where an object's link lies is not
// where the object's head has it, as on a libwayland laid out otherwise.
bool gMisplacedLinks = false;

// Sets gMisplacedLinks for as long as it lives.
struct MisplacedLinks {
    MisplacedLinks() { gMisplacedLinks = true; }
    ~MisplacedLinks() { gMisplacedLinks = false; }
    MisplacedLinks(const MisplacedLinks&) = delete;
    MisplacedLinks& operator=(const MisplacedLinks&) = delete;
};

} // namespace

// The compositor's calls reach this one, which asks libwayland's.
extern "C" wl_list* wl_resource_get_link(wl_resource* resource) {
    using Real = wl_list* (*)(wl_resource*);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "wl_resource_get_link"));
    wl_list* link = real(resource);
    return gMisplacedLinks ? link + 1 : link;
}

namespace {

// A protocol of its own: "poke" and "nudge" carry a number, "destroy" ends the object.
const wl_interface* kNoTypes[] = {nullptr};
const wl_message kProbeRequests[] = {
    {"poke", "u", kNoTypes},
    {"nudge", "u", kNoTypes},
    {"destroy", "", kNoTypes},
    {"give", "h", kNoTypes},
};
const wl_interface kProbeInterface = {"brivel_test_probe", 1, 4, kProbeRequests, 0, nullptr};

struct ProbeHandlers {
    void (*poke)(wl_client*, wl_resource*, uint32_t);
    void (*nudge)(wl_client*, wl_resource*, uint32_t);
    void (*destroy)(wl_client*, wl_resource*);
    void (*give)(wl_client*, wl_resource*, int32_t);
};

// What the object saw.
struct ProbeState {
    std::vector<uint32_t> pokes;
    std::vector<uint32_t> nudges;
    size_t gifts = 0;
    size_t giftsFiltered = 0;
    wl_resource* resource = nullptr;
    bool destroyed = false;
    // What the filter saw.
    std::vector<uint32_t> filtered;
    const void* handlersSeen = nullptr;
    bool handOn = true;
};

ProbeState* stateOf(wl_resource* resource) { return static_cast<ProbeState*>(wl_resource_get_user_data(resource)); }

const ProbeHandlers kProbeHandlers = {
    .poke = [](wl_client*, wl_resource* resource, uint32_t value) { stateOf(resource)->pokes.push_back(value); },
    .nudge = [](wl_client*, wl_resource* resource, uint32_t value) { stateOf(resource)->nudges.push_back(value); },
    .destroy = [](wl_client*, wl_resource* resource) { wl_resource_destroy(resource); },
    .give =
        [](wl_client*, wl_resource* resource, int32_t fd) {
            ++stateOf(resource)->gifts;
            close(fd);
        },
};

void destroyProbe(wl_resource* resource) {
    ProbeState* state = stateOf(resource);
    if (state && state->resource == resource) state->destroyed = true;
}

void bindProbe(wl_client* client, void* data, uint32_t version, uint32_t id) {
    auto* state = static_cast<ProbeState*>(data);
    wl_resource* resource = wl_resource_create(client, &kProbeInterface, static_cast<int>(version), id);
    wl_resource_set_implementation(resource, &kProbeHandlers, state, destroyProbe);
    state->resource = resource;
}

void filterPoke(void* data, wl_resource* resource, const void* handlers, wl_argument* args) {
    auto* state = static_cast<ProbeState*>(data);
    state->filtered.push_back(args[0].u);
    state->handlersSeen = handlers;
    if (state->handOn)
        static_cast<const ProbeHandlers*>(handlers)->poke(wl_resource_get_client(resource), resource, args[0].u);
}

void filterGive(void* data, wl_resource* resource, const void* handlers, wl_argument* args) {
    ++static_cast<ProbeState*>(data)->giftsFiltered;
    static_cast<const ProbeHandlers*>(handlers)->give(wl_resource_get_client(resource), resource, args[0].h);
}

class RequestFilterTest : public ::testing::Test {
protected:
    void SetUp() override {
        display = wl_display_create();
        ASSERT_NE(display, nullptr);
        ASSERT_NE(wl_global_create(display, &kProbeInterface, 1, &state, bindProbe), nullptr);
        filter = std::make_unique<RequestFilter>(display, "brivel_test_probe", "poke", filterPoke, &state);
        int ends[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
        ASSERT_NE(wl_client_create(display, ends[0]), nullptr);
        client = wl_display_connect_to_fd(ends[1]);
        ASSERT_NE(client, nullptr);

        wl_registry* registry = wl_display_get_registry(client);
        static const wl_registry_listener kListener = {
            .global =
                [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
                    if (std::string_view(interface) == kProbeInterface.name)
                        *static_cast<wl_proxy**>(data) =
                            static_cast<wl_proxy*>(wl_registry_bind(registry, name, &kProbeInterface, 1));
                },
            .global_remove = [](void*, wl_registry*, uint32_t) {},
        };
        wl_registry_add_listener(registry, &kListener, &probe);
        serve();
        ASSERT_GE(wl_display_dispatch(client), 0);
        ASSERT_NE(probe, nullptr);
        serve();
        ASSERT_NE(state.resource, nullptr);
        wl_registry_destroy(registry);
    }

    void TearDown() override {
        if (probe) wl_proxy_destroy(probe);
        if (client) wl_display_disconnect(client);
        serve();
        filter.reset();
        wl_display_destroy(display);
    }

    // Sends what the client queued and lets the server handle it.
    void serve() {
        if (client) wl_display_flush(client);
        wl_event_loop_dispatch(wl_display_get_event_loop(display), 100);
        wl_display_flush_clients(display);
    }

    void send(uint32_t opcode, uint32_t value) { wl_proxy_marshal_flags(probe, opcode, nullptr, 1, 0, value); }

    ProbeState state;
    wl_display* display = nullptr;
    wl_display* client = nullptr;
    wl_proxy* probe = nullptr;
    std::unique_ptr<RequestFilter> filter;
};

TEST_F(RequestFilterTest, HandsTheFilteredRequestOnAndLeavesTheOthersAlone) {
    send(0, 7);
    send(1, 8);
    send(0, 9);
    serve();
    EXPECT_EQ(state.filtered, (std::vector<uint32_t>{7, 9}));
    EXPECT_EQ(state.handlersSeen, &kProbeHandlers);
    EXPECT_EQ(state.pokes, (std::vector<uint32_t>{7, 9}));
    EXPECT_EQ(state.nudges, std::vector<uint32_t>{8});

    // The object still has its own destructor.
    EXPECT_FALSE(state.destroyed);
    wl_proxy_marshal_flags(probe, 2, nullptr, 1, WL_MARSHAL_FLAG_DESTROY);
    probe = nullptr;
    serve();
    EXPECT_TRUE(state.destroyed);
}

TEST_F(RequestFilterTest, ARequestHeldBackNeverReachesTheObject) {
    state.handOn = false;
    send(0, 1);
    send(1, 2);
    serve();
    EXPECT_EQ(state.filtered, std::vector<uint32_t>{1});
    EXPECT_TRUE(state.pokes.empty());
    EXPECT_EQ(state.nudges, std::vector<uint32_t>{2});

    state.handOn = true;
    send(0, 3);
    serve();
    EXPECT_EQ(state.pokes, std::vector<uint32_t>{3});

    // A client that goes takes its object with it, through the object's destructor.
    wl_proxy_destroy(probe);
    probe = nullptr;
    wl_display_disconnect(client);
    client = nullptr;
    serve();
    EXPECT_TRUE(state.destroyed);
}

// An object whose head disagrees with libwayland's calls about it: its
// filtered request reaches neither the filter nor the object, the
// descriptor it carried is closed, the client is disconnected with a
// protocol error, and the object still goes through its own destructor.
TEST_F(RequestFilterTest, ARequestOnAnObjectItCannotReadIsRefusedAndItsClientDisconnected) {
    test::LogCapture log;
    RequestFilter give(display, "brivel_test_probe", "give", filterGive, &state);
    ASSERT_TRUE(give.running());
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);

    // Checked, the request gets through.
    wl_proxy_marshal_flags(probe, 3, nullptr, 1, 0, ends[1]);
    serve();
    EXPECT_EQ(state.giftsFiltered, 1u);
    EXPECT_EQ(state.gifts, 1u);

    {
        MisplacedLinks misplaced;
        wl_proxy_marshal_flags(probe, 3, nullptr, 1, 0, ends[1]);
        close(ends[1]);
        serve();
    }
    EXPECT_EQ(state.giftsFiltered, 1u);
    EXPECT_EQ(state.gifts, 1u);
    EXPECT_TRUE(log.contains("refusing brivel_test_probe.give")) << log.text();
    // The compositor holds no copy of the descriptor: the pipe hangs up.
    pollfd hangUp{ends[0], POLLIN, 0};
    ASSERT_EQ(poll(&hangUp, 1, 5000), 1);
    char byte;
    EXPECT_EQ(read(ends[0], &byte, 1), 0);
    close(ends[0]);

    // The error is there to read, and the connection ends after it.
    pollfd answer{wl_display_get_fd(client), POLLIN, 0};
    ASSERT_EQ(poll(&answer, 1, 5000), 1);
    EXPECT_EQ(wl_display_dispatch(client), -1);
    EXPECT_EQ(wl_display_get_error(client), EPROTO);
    const wl_interface* interface = nullptr;
    EXPECT_EQ(wl_display_get_protocol_error(client, &interface, nullptr), WL_DISPLAY_ERROR_IMPLEMENTATION);
    EXPECT_EQ(interface, &wl_display_interface);
    EXPECT_TRUE(state.destroyed);
}

// The names of the globals a fresh client of the display is offered.
std::set<std::string> offeredGlobals(wl_display* display) {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return {};
    wl_client_create(display, ends[0]);
    wl_display* client = wl_display_connect_to_fd(ends[1]);
    if (!client) return {};
    std::set<std::string> names;
    wl_registry* registry = wl_display_get_registry(client);
    static const wl_registry_listener kListener = {
        .global = [](void* data, wl_registry*, uint32_t, const char* interface,
                     uint32_t) { static_cast<std::set<std::string>*>(data)->insert(interface); },
        .global_remove = [](void*, wl_registry*, uint32_t) {},
    };
    wl_registry_add_listener(registry, &kListener, &names);
    wl_callback* done = wl_display_sync(client);
    wl_display_flush(client);
    wl_event_loop_dispatch(wl_display_get_event_loop(display), 100);
    wl_display_flush_clients(display);
    wl_display_dispatch(client);
    wl_callback_destroy(done);
    wl_registry_destroy(registry);
    wl_display_disconnect(client);
    wl_event_loop_dispatch(wl_display_get_event_loop(display), 0);
    return names;
}

// Where the filter could not read libwayland's objects, the globals whose
// requests it guards are not offered, each with an error in the log, and a
// filter made there sees nothing; where it can, they are.
TEST(RequestFilterStart, TheGuardedGlobalsAreOfferedOnlyWhereTheFilterCanRun) {
    struct Case {
        const char* global;
        std::function<bool(wl_display*)> create;
        const char* logged;
    };
    const Case cases[] = {
        {"wp_security_context_manager_v1",
         [](wl_display* display) { return createGuardedSecurityContextManager(display) != nullptr; },
         "the security-context manager is not offered"},
        {"zwp_virtual_keyboard_manager_v1",
         [](wl_display* display) { return createGuardedVirtualKeyboardManager(display) != nullptr; },
         "the virtual-keyboard manager is not offered"},
    };
    for (const Case& c : cases) {
        for (const bool readable : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.global << (readable ? "" : ", heads not readable"));
            test::LogCapture log;
            wl_display* display = wl_display_create();
            ASSERT_NE(display, nullptr);
            bool created = false;
            if (readable) {
                EXPECT_TRUE(RequestFilter::canRun());
                created = c.create(display);
            } else {
                MisplacedLinks misplaced;
                EXPECT_FALSE(RequestFilter::canRun());
                RequestFilter filter(display, "brivel_test_probe", "poke", filterPoke, nullptr);
                EXPECT_FALSE(filter.running());
                created = c.create(display);
            }
            EXPECT_EQ(created, readable);
            EXPECT_EQ(offeredGlobals(display).contains(c.global), readable);
            EXPECT_EQ(log.contains(c.logged), !readable) << log.text();
            wl_display_destroy(display);
        }
    }
}

} // namespace
