// wlroots gives each protocol object its request handlers when it makes the
// object, and offers no hook between a request's arrival and its handler.
// libwayland does: it runs the display's protocol loggers for a request
// before it looks for the object's dispatcher. The filter's logger puts a
// dispatcher in front of wlroots' handlers for that one request, and the
// dispatcher hands the object back to wlroots' handlers before it runs the
// filter, so every other request goes to wlroots as before.

#include "server/request_filter.hpp"

#include <cstring>

// libwayland has no call that gives back the handlers and the destructor of
// an object, so they are read from the head of struct wl_resource that it
// keeps for its old users. That head is trusted only while it agrees with
// everything libwayland's own calls tell of the same object; a libwayland
// laid out otherwise leaves the request to wlroots unfiltered, with an error
// in the log (and fails the filter's tests).
#include <wayland-server.h>

#include "app/logger.hpp"

namespace halvoren {
namespace {

constexpr Logger kLog{"server"};

const struct wl_resource* head(const wl_resource* resource) {
    return reinterpret_cast<const struct wl_resource*>(resource);
}

// The destructor lies between the object and the link, so an object and a
// link where libwayland has them pin it too. The pointers of the head are
// followed only once the plain fields agreed.
bool headAgrees(wl_resource* resource) {
    const struct wl_resource* h = head(resource);
    return &h->link == wl_resource_get_link(resource) && h->data == wl_resource_get_user_data(resource) &&
           h->client == wl_resource_get_client(resource) && h->object.id == wl_resource_get_id(resource) &&
           h->object.interface && wl_resource_instance_of(resource, h->object.interface, h->object.implementation);
}

// The request whose dispatch is under way: the logger runs right before it.
struct PendingRequest {
    RequestFilter* filter = nullptr;
    wl_resource* resource = nullptr;
};

PendingRequest gPending;

} // namespace

RequestFilter::RequestFilter(wl_display* display, const char* interface, const char* request, Filter filter, void* data)
    : interface_(interface), request_(request), filter_(filter), data_(data) {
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
    if (!headAgrees(message->resource)) {
        if (!self->warned_)
            kLog.error("cannot filter {}.{}: libwayland lays out its objects otherwise than expected", self->interface_,
                       self->request_);
        self->warned_ = true;
        return;
    }
    const struct wl_resource* wlroots = head(message->resource);
    gPending = {self, message->resource};
    wl_resource_set_dispatcher(message->resource, dispatch, wlroots->object.implementation, wlroots->data,
                               wlroots->destroy);
}

int RequestFilter::dispatch(const void* handlers, void* target, uint32_t, const wl_message*, wl_argument* args) {
    auto* resource = static_cast<wl_resource*>(target);
    const PendingRequest pending = gPending;
    gPending = {};
    // Back to wlroots' handlers for the requests that follow.
    wl_resource_set_implementation(resource, handlers, head(resource)->data, head(resource)->destroy);
    // libwayland dispatches right after logging: the pending request is this one.
    if (pending.filter && pending.resource == resource)
        pending.filter->filter_(pending.filter->data_, resource, handlers, args);
    return 0;
}

} // namespace halvoren
