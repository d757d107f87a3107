#pragma once
// Text the compositor draws itself: pango markup rendered with cairo into an
// image at the output's scale and handed to the scene graph as a wlr_buffer.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

struct wlr_buffer;
typedef struct _cairo_surface cairo_surface_t;

namespace halvoren {

struct TextBufferParams {
    std::string markup;
    std::string font;
    int32_t width = 0;
    int32_t padding = 0;
    double scale = 1.0;
    int32_t indent = 0;
    bool ellipsize = false;
    std::array<double, 4> background{0.0, 0.0, 0.0, 0.0};
};

// The buffer holds the creator's reference: hand it to a scene buffer node
// and wlr_buffer_drop it, or keep it and drop it later.
struct TextBufferResult {
    wlr_buffer* buffer = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// Plain text escaped for pango markup, as g_markup_escape_text does it.
std::string escapeMarkup(std::string_view text);
// "#RRGGBBAA" of a colour, each channel clamped to 0..1.
std::string rgbaHex(const std::array<float, 4>& color);
TextBufferResult renderTextBuffer(const TextBufferParams& params);
// Takes ownership of an ARGB32 image surface.
wlr_buffer* createCairoBuffer(cairo_surface_t* surface);

} // namespace halvoren
