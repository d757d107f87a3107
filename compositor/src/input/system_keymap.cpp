// The system keyboard layout that systemd-localed keeps for X11, read over the system bus.

#include "input/system_keymap.hpp"

#include <array>
#include <cstdlib>
#include <memory>

#include <systemd/sd-bus.h>
#include <xkbcommon/xkbcommon.h>

#include "app/logger.hpp"

namespace halvoren {
namespace {

// Opens the system bus and reads four X11 properties one after the other into one XkbNames. The
// set is returned only after a trial build shows that libxkbcommon accepts it. A missing bus, a
// failed read, an empty set or a failed build all end in default-constructed names, so the caller
// has no error to handle.
constexpr Logger kLog{"keyboard"};

constexpr const char* kDestination = "org.freedesktop.locale1";
constexpr const char* kPath = "/org/freedesktop/locale1";
constexpr const char* kInterface = "org.freedesktop.locale1";
constexpr uint64_t kCallTimeoutUs = 2'000'000;

// Lets unique_ptr flush and close the bus on each return path once the raw pointer is wrapped.
struct BusCloser {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};

// Reads one string property; false (after the log line) when it cannot.
bool readProperty(sd_bus* bus, const char* property, std::string& out) {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    char* value = nullptr;
    int r = sd_bus_get_property_string(bus, kDestination, kPath, kInterface, property, &error, &value);
    if (r < 0) {
        kLog.debug("systemd-localed {} unavailable: {}", property, error.message ? error.message : "no reply");
        sd_bus_error_free(&error);
        return false;
    }
    // sd-bus hands over a malloc'ed string, so it is copied here and then freed.
    out = value ? value : "";
    free(value);
    return true;
}

// Builds a keymap only to learn whether it can be built, then drops it.
bool keymapBuilds(const XkbNames& names) {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap = keymapFromNames(context, names);
    bool built = keymap != nullptr;
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return built;
}

} // namespace

XkbNames querySystemKeymap() {
    sd_bus* raw = nullptr;
    if (sd_bus_open_system(&raw) < 0) {
        kLog.debug("system bus unavailable; using the libxkbcommon default keymap");
        return {};
    }
    std::unique_ptr<sd_bus, BusCloser> bus(raw);
    // Set before the first read, since it bounds later calls only. The first time-out ends the
    // query, so a hung service costs one wait, not four.
    sd_bus_set_method_call_timeout(bus.get(), kCallTimeoutUs);

    XkbNames names;
    const std::array<std::pair<const char*, std::string*>, 4> properties{{
        {"X11Layout", &names.layout},
        {"X11Variant", &names.variant},
        {"X11Options", &names.options},
        {"X11Model", &names.model},
    }};
    // One failed read discards the fields already filled, so a partial set is never returned.
    for (const auto& [property, field] : properties)
        if (!readProperty(bus.get(), property, *field)) return {};
    if (names.empty()) return {};
    if (keymapBuilds(names)) return names;
    kLog.warn("ignoring systemd-localed keymap layout='{}' variant='{}' options='{}' model='{}' (invalid XKB "
              "configuration)",
              names.layout, names.variant, names.options, names.model);
    return {};
}

} // namespace halvoren
