#pragma once
// Recognising a cursor image that an X11 client drew as one of the images
// of the loaded Xcursor theme, by exact pixel comparison.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct wlr_xcursor_image;
struct wlr_xcursor_theme;
struct wlr_xcursor_manager;

namespace halvoren {

// A borrowed ARGB8888 image (alpha in the top byte, native byte order).
struct XcursorImageView {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t hotspotX = 0;
    uint32_t hotspotY = 0;
    const uint32_t* pixels = nullptr;
    size_t stride = 0; // bytes from one row to the next
};

// The view of a theme image; an all-empty view for null.
XcursorImageView xcursorImageView(const wlr_xcursor_image* image);

// Same size, same hotspot, same pixels; fully transparent pixels match
// whatever their colour bits. Unusable views equal nothing.
bool xcursorImagesEqual(XcursorImageView a, XcursorImageView b);

// The name of the first theme cursor with an image (at any of its sizes)
// equal to the view, the preferred name first when it is one of them.
std::optional<std::string> matchXcursorThemeImage(const wlr_xcursor_theme* theme, XcursorImageView view,
                                                  std::string_view preferredName);

// The same over the manager's theme at scale 1, loading it when needed.
std::optional<std::string> matchXcursorManagerImage(wlr_xcursor_manager* manager, XcursorImageView view,
                                                    std::string_view preferredName);

} // namespace halvoren
