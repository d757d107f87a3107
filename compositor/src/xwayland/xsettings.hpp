#pragma once
// The XSETTINGS that X11 toolkits read their scaling, font resolution and
// cursor theme from: the values published for an X11 scale and cursor, and
// their encoding as the manager window's "_XSETTINGS_SETTINGS" property.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace halvoren {

struct XsettingsValues {
    int32_t windowScalingFactor = 1; // "Gdk/WindowScalingFactor"
    int32_t unscaledDpi = 0;         // "Gdk/UnscaledDPI", 1/1024 dots per inch
    int32_t xftDpi = 0;              // "Xft/DPI", 1/1024 dots per inch
    std::string cursorThemeName;     // "Gtk/CursorThemeName"
    int32_t cursorThemeSize = 0;     // "Gtk/CursorThemeSize", pixels

    bool operator==(const XsettingsValues&) const = default;
};

// The values for an X11 scale (at least 1 counts), a cursor theme and a
// cursor size in logical pixels.
XsettingsValues xsettingsFor(double scale, std::string_view cursorTheme, int cursorSize);

// The property in little-endian byte order, every setting marked as changed
// by this serial; an empty theme name leaves its setting out.
std::vector<uint8_t> encodeXsettings(uint32_t serial, const XsettingsValues& values);

} // namespace halvoren
