// Recognising an X11 client's cursor image as an image of the loaded Xcursor theme, pixel by pixel.

#include "input/xcursor_match.hpp"

#include "input/wlroots.hpp"
extern "C" {
#include <wlr/types/wlr_xcursor_manager.h>
#include <wlr/xcursor.h>
}

namespace halvoren {
namespace {

// Finds which cursor of a loaded Xcursor theme has an image identical to a given one, and returns
// that cursor's name. The manager lookup picks the theme loaded at scale 1 and hands it to the
// theme lookup, which wraps each candidate image in a borrowed view and compares it with the
// caller's. Nothing is cached here, so a miss costs a walk over the whole theme.
bool usable(const XcursorImageView& v) {
    // A row must hold its full width at four bytes per pixel, so a width of 24 needs a stride of
    // at least 96; the comparison loop reads that far.
    return v.width != 0 && v.height != 0 && v.pixels && v.stride >= size_t(v.width) * 4;
}

const uint32_t* rowAt(const XcursorImageView& v, uint32_t y) {
    // The stride counts bytes, so the offset is added to a byte pointer before casting back to
    // pixels.
    return reinterpret_cast<const uint32_t*>(reinterpret_cast<const unsigned char*>(v.pixels) + v.stride * y);
}

bool cursorContainsImage(const wlr_xcursor* cursor, const XcursorImageView& view) {
    if (!cursor || !cursor->images) return false;
    for (unsigned i = 0; i < cursor->image_count; ++i)
        if (xcursorImagesEqual(xcursorImageView(cursor->images[i]), view)) return true;
    return false;
}

} // namespace

XcursorImageView xcursorImageView(const wlr_xcursor_image* image) {
    if (!image) return {};
    // The pixels stay in the theme's buffer, so the view must not outlive the theme. Rows are
    // tightly packed there.
    return XcursorImageView{image->width,
                            image->height,
                            image->hotspot_x,
                            image->hotspot_y,
                            reinterpret_cast<const uint32_t*>(image->buffer),
                            size_t(image->width) * 4};
}

bool xcursorImagesEqual(XcursorImageView a, XcursorImageView b) {
    if (!usable(a) || !usable(b)) return false;
    if (a.width != b.width || a.height != b.height || a.hotspotX != b.hotspotX || a.hotspotY != b.hotspotY)
        return false;
    for (uint32_t y = 0; y < a.height; ++y) {
        const uint32_t* rowA = rowAt(a, y);
        const uint32_t* rowB = rowAt(b, y);
        for (uint32_t x = 0; x < a.width; ++x) {
            // A value up to 0x00FFFFFF has a zero alpha byte: 0x00123456 matches 0x00000000, but
            // not 0x01000000.
            if (rowA[x] <= 0x00FFFFFF) {
                if (rowB[x] > 0x00FFFFFF) return false;
            } else if (rowA[x] != rowB[x]) {
                return false;
            }
        }
    }
    return true;
}

std::optional<std::string> matchXcursorThemeImage(const wlr_xcursor_theme* theme, XcursorImageView view,
                                                  std::string_view preferredName) {
    if (!theme || !usable(view) || !theme->cursors) return std::nullopt;
    const wlr_xcursor* tried = nullptr;
    if (!preferredName.empty()) {
        for (unsigned i = 0; i < theme->cursor_count; ++i) {
            const wlr_xcursor* cursor = theme->cursors[i];
            if (!cursor || !cursor->name || preferredName != cursor->name) continue;
            if (cursorContainsImage(cursor, view)) return std::string(preferredName);
            // Remembered so that the full pass below does not compare the same images again.
            tried = cursor;
            break;
        }
    }
    for (unsigned i = 0; i < theme->cursor_count; ++i) {
        const wlr_xcursor* cursor = theme->cursors[i];
        if (!cursor || cursor == tried || !cursor->name) continue;
        if (cursorContainsImage(cursor, view)) return std::string(cursor->name);
    }
    return std::nullopt;
}

std::optional<std::string> matchXcursorManagerImage(wlr_xcursor_manager* manager, XcursorImageView view,
                                                    std::string_view preferredName) {
    if (!manager || !wlr_xcursor_manager_load(manager, 1.0f)) return std::nullopt;
    wlr_xcursor_manager_theme* scaled;
    wl_list_for_each(scaled, &manager->scaled_themes, link) {
        if (scaled->scale == 1.0f) return matchXcursorThemeImage(scaled->theme, view, preferredName);
    }
    return std::nullopt;
}

} // namespace halvoren
