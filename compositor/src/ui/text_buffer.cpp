// Text drawn by the compositor: pango markup rendered with cairo into a buffer for the scene.

#include "ui/text_buffer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <format>

#include <drm_fourcc.h>
#include <glib.h>

extern "C" {
#include <wlr/interfaces/wlr_buffer.h>
}

#include "app/text_format.hpp"
#include "ui/text_library.hpp"

namespace halvoren {
namespace {

// Lays out pango markup, paints it with cairo into an image surface and wraps that surface as a
// wlr_buffer. renderTextBuffer measures the text on a small probe surface, draws it on one of the
// resulting size and passes that to createCairoBuffer, which takes it over. The pixels are then
// read through beginDataPtrAccess, and destroyBuffer frees surface and wrapper together. Pango and
// cairo are called through the table from textLibrary, so without it the result is empty.
struct CairoBuffer {
    // Has to stay the first member: the callbacks cast the wlr_buffer pointer straight to
    // CairoBuffer.
    wlr_buffer base;
    const TextLibrary* text = nullptr;
    cairo_surface_t* surface = nullptr;
};

void destroyBuffer(wlr_buffer* buffer) {
    auto* self = reinterpret_cast<CairoBuffer*>(buffer);
    self->text->cairo_surface_destroy(self->surface);
    delete self;
}

// Lends out the surface's own memory without a copy, so there is nothing to undo when the access
// ends. The access flags are ignored.
bool beginDataPtrAccess(wlr_buffer* buffer, uint32_t, void** data, uint32_t* format, size_t* stride) {
    auto* self = reinterpret_cast<CairoBuffer*>(buffer);
    *data = self->text->cairo_image_surface_get_data(self->surface);
    *format = DRM_FORMAT_ARGB8888;
    *stride = static_cast<size_t>(self->text->cairo_image_surface_get_stride(self->surface));
    return true;
}

void endDataPtrAccess(wlr_buffer*) {}

const wlr_buffer_impl kBufferImpl = {
    .destroy = destroyBuffer,
    .get_dmabuf = nullptr,
    .get_shm = nullptr,
    .begin_data_ptr_access = beginDataPtrAccess,
    .end_data_ptr_access = endDataPtrAccess,
};

// Has to run before makeLayout, because pango takes the font options from the cairo context when
// the layout is created.
void useGreyAntialiasing(const TextLibrary& t, cairo_t* cr) {
    cairo_font_options_t* options = t.cairo_font_options_create();
    t.cairo_get_font_options(cr, options);
    t.cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    t.cairo_set_font_options(cr, options);
    t.cairo_font_options_destroy(options);
}

PangoLayout* makeLayout(const TextLibrary& t, cairo_t* cr, const PangoFontDescription* font, const TextBufferParams& p,
                        int width) {
    PangoLayout* layout = t.pango_cairo_create_layout(cr);
    t.pango_layout_set_font_description(layout, font);
    t.pango_layout_set_width(layout, width * PANGO_SCALE);
    if (p.ellipsize) {
        t.pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        // Keeps line breaks in the markup from starting new paragraphs, so ellipsized text stays
        // on one line.
        t.pango_layout_set_single_paragraph_mode(layout, TRUE);
    } else {
        t.pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        // A negative indent hangs in pango: the first line starts at the left edge and the wrapped
        // lines are moved in.
        t.pango_layout_set_indent(layout, -(p.indent * PANGO_SCALE));
    }
    t.pango_layout_set_markup(layout, p.markup.c_str(), -1);
    return layout;
}

uint8_t channelByte(float value) {
    // NaN would pass through the clamp and has no defined rounding, so it becomes 0. A value of
    // 0.5 gives 127.5, rounded to 128.
    const float clamped = std::clamp(std::isnan(value) ? 0.0f : value, 0.0f, 1.0f);
    return static_cast<uint8_t>(std::lround(clamped * 255.0f));
}

} // namespace

std::string escapeMarkup(std::string_view text) {
    // GLib refuses a null text; an empty view may have one.
    if (text.empty()) return {};
    gchar* escaped = g_markup_escape_text(text.data(), static_cast<gssize>(text.size()));
    std::string result(escaped);
    g_free(escaped);
    return result;
}

std::string rgbaHex(const std::array<float, 4>& color) {
    return formatText("#{:02X}{:02X}{:02X}{:02X}", channelByte(color[0]), channelByte(color[1]), channelByte(color[2]),
                      channelByte(color[3]));
}

TextBufferResult renderTextBuffer(const TextBufferParams& p) {
    const TextLibrary* text = textLibrary();
    if (!text) return {};
    const TextLibrary& t = *text;
    // A scale below 1, or NaN, counts as 1.
    const double s = p.scale >= 1.0 ? p.scale : 1.0;
    PangoFontDescription* font = t.pango_font_description_from_string(p.font.c_str());

    int w = 0;
    int h = 0;
    {
        // Nothing is painted here, so one pixel is enough. Scale and antialiasing match the real
        // drawing, since text metrics can depend on both.
        cairo_surface_t* probe = t.cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t* cr = t.cairo_create(probe);
        t.cairo_scale(cr, s, s);
        useGreyAntialiasing(t, cr);
        PangoLayout* layout = makeLayout(t, cr, font, p, p.width);
        t.pango_layout_get_pixel_size(layout, &w, &h);
        g_object_unref(layout);
        t.cairo_destroy(cr);
        t.cairo_surface_destroy(probe);
    }

    const int32_t width = w + 2 * p.padding;
    const int32_t height = h + 2 * p.padding;
    // Rounded up so that the last partial pixel is not cut off: 101 at scale 1.5 is 151.5, so 152.
    // At least 1 keeps the surface from being empty.
    const int pixelWidth = std::max(1, static_cast<int>(std::ceil(width * s)));
    const int pixelHeight = std::max(1, static_cast<int>(std::ceil(height * s)));

    cairo_surface_t* surface = t.cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight);
    cairo_t* cr = t.cairo_create(surface);
    t.cairo_scale(cr, s, s);
    useGreyAntialiasing(t, cr);
    t.cairo_set_source_rgba(cr, p.background[0], p.background[1], p.background[2], p.background[3]);
    t.cairo_paint(cr);
    // Ellipsized text gets its original limit again, wrapped text the width just measured.
    PangoLayout* layout = makeLayout(t, cr, font, p, p.ellipsize ? p.width : w);
    t.cairo_move_to(cr, p.padding, p.padding);
    t.pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    t.pango_font_description_free(font);
    t.cairo_destroy(cr);
    // The surface is not destroyed here because the buffer now owns it. Width and height are the
    // unscaled size, padding included, not the pixel size.
    return {createCairoBuffer(surface), width, height};
}

wlr_buffer* createCairoBuffer(cairo_surface_t* surface) {
    // The surface came from the text libraries, so they are loaded.
    const TextLibrary& t = *textLibrary();
    auto* buffer = new CairoBuffer;
    buffer->text = &t;
    buffer->surface = surface;
    // Cairo must finish pending drawing before the pixels are read directly.
    t.cairo_surface_flush(surface);
    wlr_buffer_init(&buffer->base, &kBufferImpl, t.cairo_image_surface_get_width(surface),
                    t.cairo_image_surface_get_height(surface));
    return &buffer->base;
}

} // namespace halvoren
