#include "ui/text_buffer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <format>

#include <cairo.h>
#include <drm_fourcc.h>
#include <glib.h>
#include <pango/pangocairo.h>

extern "C" {
#include <wlr/interfaces/wlr_buffer.h>
}

#include "app/text_format.hpp"

namespace halvoren {
namespace {

struct CairoBuffer {
    wlr_buffer base;
    cairo_surface_t* surface = nullptr;
};

void destroyBuffer(wlr_buffer* buffer) {
    auto* self = reinterpret_cast<CairoBuffer*>(buffer);
    cairo_surface_destroy(self->surface);
    delete self;
}

bool beginDataPtrAccess(wlr_buffer* buffer, uint32_t, void** data, uint32_t* format, size_t* stride) {
    auto* self = reinterpret_cast<CairoBuffer*>(buffer);
    *data = cairo_image_surface_get_data(self->surface);
    *format = DRM_FORMAT_ARGB8888;
    *stride = static_cast<size_t>(cairo_image_surface_get_stride(self->surface));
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

void useGreyAntialiasing(cairo_t* cr) {
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_get_font_options(cr, options);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
}

PangoLayout* makeLayout(cairo_t* cr, const PangoFontDescription* font, const TextBufferParams& p, int width) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_width(layout, width * PANGO_SCALE);
    if (p.ellipsize) {
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        pango_layout_set_single_paragraph_mode(layout, TRUE);
    } else {
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_indent(layout, -(p.indent * PANGO_SCALE));
    }
    pango_layout_set_markup(layout, p.markup.c_str(), -1);
    return layout;
}

uint8_t channelByte(float value) {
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
    return formatText("#{:02X}{:02X}{:02X}{:02X}", channelByte(color[0]), channelByte(color[1]),
                       channelByte(color[2]), channelByte(color[3]));
}

TextBufferResult renderTextBuffer(const TextBufferParams& p) {
    const double s = p.scale >= 1.0 ? p.scale : 1.0;
    PangoFontDescription* font = pango_font_description_from_string(p.font.c_str());

    int w = 0;
    int h = 0;
    {
        cairo_surface_t* probe = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        cairo_t* cr = cairo_create(probe);
        cairo_scale(cr, s, s);
        useGreyAntialiasing(cr);
        PangoLayout* layout = makeLayout(cr, font, p, p.width);
        pango_layout_get_pixel_size(layout, &w, &h);
        g_object_unref(layout);
        cairo_destroy(cr);
        cairo_surface_destroy(probe);
    }

    const int32_t width = w + 2 * p.padding;
    const int32_t height = h + 2 * p.padding;
    const int pixelWidth = std::max(1, static_cast<int>(std::ceil(width * s)));
    const int pixelHeight = std::max(1, static_cast<int>(std::ceil(height * s)));

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, s, s);
    useGreyAntialiasing(cr);
    cairo_set_source_rgba(cr, p.background[0], p.background[1], p.background[2], p.background[3]);
    cairo_paint(cr);
    PangoLayout* layout = makeLayout(cr, font, p, p.ellipsize ? p.width : w);
    cairo_move_to(cr, p.padding, p.padding);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    pango_font_description_free(font);
    cairo_destroy(cr);
    return {createCairoBuffer(surface), width, height};
}

wlr_buffer* createCairoBuffer(cairo_surface_t* surface) {
    auto* buffer = new CairoBuffer;
    buffer->surface = surface;
    cairo_surface_flush(surface);
    wlr_buffer_init(&buffer->base, &kBufferImpl, cairo_image_surface_get_width(surface),
                    cairo_image_surface_get_height(surface));
    return &buffer->base;
}

} // namespace halvoren
