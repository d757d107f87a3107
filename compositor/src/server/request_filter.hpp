#pragma once
// One request of a protocol object that wlroots serves, seen by the
// compositor before wlroots handles it: the filter checks the arguments and
// either refuses the request or hands it on to wlroots' own handler.

#include <wayland-server-core.h>

namespace halvoren {

// The interface of the object that `RequestFilter::canRun` makes on a
// display of its own.
inline constexpr const char* kResourceHeadProbeInterface = "brivel_resource_head_probe";

class RequestFilter {
public:
    // Whether filters can run here: libwayland keeps an object's handlers,
    // data and destructor where the filter reads them. A filter made where
    // they cannot sees nothing, so the global it would guard must not be
    // offered.
    static bool canRun();

    // Gets the object, wlroots' handler table for its interface (the
    // generated `struct <interface>_interface`) and the request's
    // arguments. It forwards by calling the table's handler with them, or
    // refuses; either way it owns the request's descriptors.
    using Filter = void (*)(void* data, wl_resource* resource, const void* handlers, wl_argument* args);

    // `interface` and `request` are names from the protocol description.
    // A request on an object whose head disagrees with libwayland's calls
    // is refused: its descriptors are closed and its client is
    // disconnected with a protocol error.
    RequestFilter(wl_display* display, const char* interface, const char* request, Filter filter, void* data);
    ~RequestFilter();
    RequestFilter(const RequestFilter&) = delete;
    RequestFilter& operator=(const RequestFilter&) = delete;

    // Whether the filter sees its requests (`canRun` held when it was made).
    bool running() const { return logger_ != nullptr; }

private:
    static void onProtocolMessage(void* data, wl_protocol_logger_type type, const wl_protocol_logger_message* message);
    static int dispatch(const void* handlers, void* target, uint32_t opcode, const wl_message* message,
                        wl_argument* args);

    const char* interface_;
    const char* request_;
    Filter filter_;
    void* data_;
    wl_protocol_logger* logger_ = nullptr;
    bool warned_ = false;
};

} // namespace halvoren
