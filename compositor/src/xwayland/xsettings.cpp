// The XSETTINGS manager: the values published to X11 toolkits, their
// encoding, and the manager window that owns the "_XSETTINGS_S0" selection.

#include "xwayland/xsettings.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "xwayland/wlr_xwayland.hpp"

#include "app/logger.hpp"
#include "config/config_store.hpp"
#include "xwayland/outputs.hpp"
#include "xwayland/xwayland.hpp"
#include "xwayland/xwm_probe.hpp"

namespace halvoren {
namespace {

// Turns the output scale and cursor configuration into XSETTINGS values, encodes them as bytes and
// stores them in a property of a hidden window. startXsettings sets up that window, publishes
// once, claims the selection and announces it to X11 clients. Later calls of publishXsettings
// rewrite the property only when the values have changed, raising the serial each time.
constexpr Logger kLog{"xwayland"};

// 96 dots per inch in 1/1024 units.
constexpr double kBaseDpi = 98304.0;

enum SettingType : uint8_t { kIntegerSetting = 0, kStringSetting = 1 };

// Writes the lowest byte first whatever the host's byte order: 98304 (0x18000) becomes 00 80 01
// 00.
void put32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// Padding is measured on the whole buffer, which works because each string starts at a multiple of
// four. The 7 bytes of "Xft/DPI" get one zero; an empty string adds nothing.
void putPadded(std::vector<uint8_t>& out, std::string_view bytes) {
    if (bytes.empty()) return;
    out.insert(out.end(), bytes.begin(), bytes.end());
    while (out.size() % 4 != 0) out.push_back(0);
}

void putHeader(std::vector<uint8_t>& out, SettingType type, std::string_view name, uint32_t serial) {
    out.push_back(type);
    out.push_back(0);
    // The name's length is stored in two bytes, low byte first, and leaves out the padding.
    out.push_back(static_cast<uint8_t>(name.size()));
    out.push_back(static_cast<uint8_t>(name.size() >> 8));
    putPadded(out, name);
    put32(out, serial);
}

void putInteger(std::vector<uint8_t>& out, std::string_view name, uint32_t serial, int32_t value) {
    putHeader(out, kIntegerSetting, name, serial);
    put32(out, static_cast<uint32_t>(value));
}

} // namespace

XsettingsValues xsettingsFor(double scale, std::string_view cursorTheme, int cursorSize) {
    // Scales below 1.0 count as 1.0, which keeps the window factor at 1 or more for the division
    // below.
    const double s = std::max(scale, 1.0);
    XsettingsValues values;
    values.windowScalingFactor = static_cast<int32_t>(std::floor(s));
    values.xftDpi = static_cast<int32_t>(std::lround(s * kBaseDpi));
    // Toolkits multiply by the whole factor themselves, so it is divided out. A scale of 2.5 gives
    // factor 2, Xft/DPI 245760 and unscaled DPI 122880; a cursor size of 24 becomes 60.
    values.unscaledDpi = static_cast<int32_t>(std::lround(double(values.xftDpi) / values.windowScalingFactor));
    values.cursorThemeName = std::string(cursorTheme);
    values.cursorThemeSize = static_cast<int32_t>(std::lround(cursorSize * s));
    return values;
}

std::vector<uint8_t> encodeXsettings(uint32_t serial, const XsettingsValues& values) {
    // The first byte announces the byte order, zero for lowest byte first, matching put32; the
    // other three are filler.
    std::vector<uint8_t> out{0, 0, 0, 0};
    put32(out, serial);
    // The count must equal the settings written below; the cursor theme is left out when its name
    // is empty.
    put32(out, values.cursorThemeName.empty() ? 4 : 5);
    putInteger(out, "Gdk/WindowScalingFactor", serial, values.windowScalingFactor);
    putInteger(out, "Gdk/UnscaledDPI", serial, values.unscaledDpi);
    putInteger(out, "Xft/DPI", serial, values.xftDpi);
    putInteger(out, "Gtk/CursorThemeSize", serial, values.cursorThemeSize);
    if (!values.cursorThemeName.empty()) {
        putHeader(out, kStringSetting, "Gtk/CursorThemeName", serial);
        put32(out, static_cast<uint32_t>(values.cursorThemeName.size()));
        putPadded(out, values.cursorThemeName);
    }
    return out;
}

void Xwayland::startXsettings(uint32_t selectionAtom, uint32_t managerAtom) {
    const xcb_window_t root = xwmRootWindow(xwm_);
    if (!xwm_ || !root) return;
    xsettings_.connection = xwm_;
    xsettings_.window = createHiddenWindow(xwm_);
    xsettings_.serial = 0;
    // publishXsettings checks the connection and window set above, and a serial of zero makes it
    // write even if the values equal the defaults.
    xsettings_.published = {};
    // The property is filled before the selection is claimed, so a client that finds the new owner
    // can read its settings at once.
    publishXsettings();
    xcb_set_selection_owner(xwm_, xsettings_.window, selectionAtom, XCB_CURRENT_TIME);

    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = root;
    event.type = managerAtom;
    event.data.data32[0] = XCB_CURRENT_TIME;
    event.data.data32[1] = selectionAtom;
    event.data.data32[2] = xsettings_.window;
    // Tells clients watching the root window that the selection has a new owner, so those already
    // running can pick it up.
    xcb_send_event(xwm_, 0, root, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&event));
    xcb_flush(xwm_);
}

void Xwayland::publishXsettings() {
    // Does nothing unless the window manager is live and still on the connection the settings
    // window was created on.
    if (!xwayland_ || !liveWindowManager() || xwm_ != xsettings_.connection || !xsettings_.window) return;
    const Config::Input::Cursor& cursor = config().input.cursor;
    const XsettingsValues values = xsettingsFor(outputs_->x11Scale(), cursor.theme, cursor.size);
    if (xsettings_.serial != 0 && values == xsettings_.published) return;
    xsettings_.published = values;
    ++xsettings_.serial;
    const std::vector<uint8_t> encoded = encodeXsettings(xsettings_.serial, values);
    xcb_change_property(xwm_, XCB_PROP_MODE_REPLACE, xsettings_.window, xsettings_.property, xsettings_.property, 8,
                        static_cast<uint32_t>(encoded.size()), encoded.data());
    xcb_flush(xwm_);
    kLog.debug("XSETTINGS {}: scale {} unscaled DPI {} Xft/DPI {}", xsettings_.serial, values.windowScalingFactor,
               values.unscaledDpi, values.xftDpi);
}

} // namespace halvoren
