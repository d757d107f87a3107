#pragma once
// One request of a protocol object that wlroots serves, seen by the
// compositor before wlroots handles it: the filter checks the arguments and
// either refuses the request or hands it on to wlroots' own handler.

#include <wayland-server-core.h>

namespace halvoren {

class RequestFilter {
public:
    // Gets the object, wlroots' handler table for its interface (the
    // generated `struct <interface>_interface`) and the request's
    // arguments. It forwards by calling the table's handler with them, or
    // refuses; either way it owns the request's descriptors.
    using Filter = void (*)(void* data, wl_resource* resource, const void* handlers, wl_argument* args);

    // `interface` and `request` are names from the protocol description.
    RequestFilter(wl_display* display, const char* interface, const char* request, Filter filter, void* data);
    ~RequestFilter();
    RequestFilter(const RequestFilter&) = delete;
    RequestFilter& operator=(const RequestFilter&) = delete;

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
