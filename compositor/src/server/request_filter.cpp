// wlroots gives each protocol object its request handlers when it makes the
// object, and offers no hook between a request's arrival and its handler.
// libwayland does: it runs the display's protocol loggers for a request
// before it looks for the object's dispatcher. The filter's logger puts a
// dispatcher in front of wlroots' handlers for that one request, and the
// dispatcher hands the object back to wlroots' handlers before it runs the
// filter, so every other request goes to wlroots as before.

#include "server/request_filter.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

// libwayland has no call that gives back the handlers and the destructor of
// an object, so they are read from the head of struct wl_resource that it
// keeps for its old users. That head is trusted only once an object made
// for the purpose showed the handlers, data and destructor it was given
// where the head has them, and, for each filtered object, while the head
// agrees with what libwayland's own calls tell of it. A guard whose filter
// cannot trust the head refuses instead of letting requests through.
#include <wayland-server.h>

#include "app/logger.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"server"};

const struct wl_resource* head(const wl_resource* resource) {
    return reinterpret_cast<const struct wl_resource*>(resource);
}

// The plain fields of an object's head against libwayland's calls: where
// the link is, the data, the client, and the object that the client's id
// names. The destructor lies between the object and the link, so an object
// and a link where libwayland has them pin it too.
bool headAgrees(wl_resource* resource) {
    const struct wl_resource* h = head(resource);
    wl_client* client = wl_resource_get_client(resource);
    return &h->link == wl_resource_get_link(resource) && h->data == wl_resource_get_user_data(resource) &&
           h->client == client && wl_client_get_object(client, wl_resource_get_id(resource)) == resource &&
           h->object.implementation;
}

// The object made to read the head against values it was given.
const wl_message kProbeRequests[] = {{"probe", "", nullptr}};
const wl_interface kProbeInterface = {kResourceHeadProbeInterface, 1, 1, kProbeRequests, 0, nullptr};
const struct {
    void (*probe)(wl_client*, wl_resource*);
} kProbeHandlers = {.probe = [](wl_client*, wl_resource*) {}};
int gProbeData;
void destroyProbe(wl_resource*) {}

// The request whose dispatch is under way: the logger runs right before it.
struct PendingRequest {
    RequestFilter* filter = nullptr;
    wl_resource* resource = nullptr;
    bool refuse = false;
};

PendingRequest gPending;

// Closes the descriptors a request carried: a refused request owns them.
void closeDescriptors(const wl_message* message, const wl_argument* args) {
    size_t at = 0;
    for (const char* signature = message->signature; *signature; ++signature) {
        if (*signature == '?' || (*signature >= '0' && *signature <= '9')) continue;
        if (*signature == 'h' && args[at].h >= 0) close(args[at].h);
        ++at;
    }
}

} // namespace

bool RequestFilter::canRun() {
    wl_display* display = wl_display_create();
    if (!display) return false;
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
        wl_display_destroy(display);
        return false;
    }
    close(ends[1]);
    bool agrees = false;
    if (wl_client* client = wl_client_create(display, ends[0])) {
        if (wl_resource* resource = wl_resource_create(client, &kProbeInterface, 1, 0)) {
            wl_resource_set_implementation(resource, &kProbeHandlers, &gProbeData, destroyProbe);
            const struct wl_resource* h = head(resource);
            agrees = headAgrees(resource) && h->object.implementation == &kProbeHandlers && h->data == &gProbeData &&
                     h->destroy == destroyProbe &&
                     std::strcmp(wl_resource_get_class(resource), kResourceHeadProbeInterface) == 0;
        }
        wl_client_destroy(client);
    }
    wl_display_destroy(display);
    return agrees;
}

RequestFilter::RequestFilter(wl_display* display, const char* interface, const char* request, Filter filter, void* data)
    : interface_(interface), request_(request), filter_(filter), data_(data) {
    if (!canRun()) {
        kLog.error("cannot filter {}.{}: libwayland lays out its objects otherwise than expected", interface, request);
        return;
    }
    logger_ = wl_display_add_protocol_logger(display, onProtocolMessage, this);
}

RequestFilter::~RequestFilter() {
    if (logger_) wl_protocol_logger_destroy(logger_);
    if (gPending.filter == this) gPending = {};
}

void RequestFilter::onProtocolMessage(void* data, wl_protocol_logger_type type,
                                      const wl_protocol_logger_message* message) {
    if (type != WL_PROTOCOL_LOGGER_REQUEST || !message->resource || !message->message) return;
    auto* self = static_cast<RequestFilter*>(data);
    if (std::strcmp(message->message->name, self->request_) != 0 ||
        std::strcmp(wl_resource_get_class(message->resource), self->interface_) != 0)
        return;
    // The head was found where libwayland keeps it when the filter was
    // made, so its handlers and destructor can be put back even for an
    // object whose head disagrees now; that object's request is refused.
    const bool refuse = !headAgrees(message->resource);
    if (refuse && !self->warned_) {
        kLog.error("refusing {}.{}: the object does not look as libwayland laid it out; the client is disconnected",
                   self->interface_, self->request_);
        self->warned_ = true;
    }
    const struct wl_resource* wlroots = head(message->resource);
    gPending = {self, message->resource, refuse};
    wl_resource_set_dispatcher(message->resource, dispatch, wlroots->object.implementation,
                               wl_resource_get_user_data(message->resource), wlroots->destroy);
}

int RequestFilter::dispatch(const void* handlers, void* target, uint32_t, const wl_message* message,
                            wl_argument* args) {
    auto* resource = static_cast<wl_resource*>(target);
    const PendingRequest pending = gPending;
    gPending = {};
    // Back to wlroots' handlers for the requests that follow.
    wl_resource_set_implementation(resource, handlers, wl_resource_get_user_data(resource), head(resource)->destroy);
    // libwayland dispatches right after logging: the pending request is this one.
    if (!pending.filter || pending.resource != resource) return 0;
    if (pending.refuse) {
        closeDescriptors(message, args);
        wl_client_post_implementation_error(wl_resource_get_client(resource), "%s.%s cannot be checked; refused",
                                            pending.filter->interface_, pending.filter->request_);
        return 0;
    }
    pending.filter->filter_(pending.filter->data_, resource, handlers, args);
    return 0;
}

} // namespace halvoren
