#pragma once
// The text stack (pango, cairo and the font and shaping libraries behind
// them, some twenty libraries) is loaded the first time the compositor draws
// text or an icon, not with the program: every library the program loads at
// exec lengthens each symbol lookup of the dynamic loader, at start-up and
// again when the GL driver is loaded, and a compositor that starts without
// an overlay on screen draws no text before its first client.

#include <cairo.h>
#include <pango/pangocairo.h>

// Every function of the stack the compositor calls.
#define BRIVEL_TEXT_FUNCTIONS(X)                                                                                       \
    X(cairo_create)                                                                                                    \
    X(cairo_destroy)                                                                                                   \
    X(cairo_font_options_create)                                                                                       \
    X(cairo_font_options_destroy)                                                                                      \
    X(cairo_font_options_set_antialias)                                                                                \
    X(cairo_get_font_options)                                                                                          \
    X(cairo_image_surface_create)                                                                                      \
    X(cairo_image_surface_get_data)                                                                                    \
    X(cairo_image_surface_get_height)                                                                                  \
    X(cairo_image_surface_get_stride)                                                                                  \
    X(cairo_image_surface_get_width)                                                                                   \
    X(cairo_line_to)                                                                                                   \
    X(cairo_move_to)                                                                                                   \
    X(cairo_paint)                                                                                                     \
    X(cairo_rectangle)                                                                                                 \
    X(cairo_scale)                                                                                                     \
    X(cairo_set_font_options)                                                                                          \
    X(cairo_set_line_cap)                                                                                              \
    X(cairo_set_line_join)                                                                                             \
    X(cairo_set_line_width)                                                                                            \
    X(cairo_set_source_rgba)                                                                                           \
    X(cairo_stroke)                                                                                                    \
    X(cairo_surface_destroy)                                                                                           \
    X(cairo_surface_flush)                                                                                             \
    X(pango_cairo_create_layout)                                                                                       \
    X(pango_cairo_show_layout)                                                                                         \
    X(pango_font_description_free)                                                                                     \
    X(pango_font_description_from_string)                                                                              \
    X(pango_layout_get_pixel_size)                                                                                     \
    X(pango_layout_set_ellipsize)                                                                                      \
    X(pango_layout_set_font_description)                                                                               \
    X(pango_layout_set_indent)                                                                                         \
    X(pango_layout_set_markup)                                                                                         \
    X(pango_layout_set_single_paragraph_mode)                                                                          \
    X(pango_layout_set_width)                                                                                          \
    X(pango_layout_set_wrap)

namespace halvoren {

struct TextLibrary {
#define BRIVEL_TEXT_POINTER(name) decltype(&::name) name = nullptr;
    BRIVEL_TEXT_FUNCTIONS(BRIVEL_TEXT_POINTER)
#undef BRIVEL_TEXT_POINTER
};

// The stack, loaded on the first call. Null when it cannot be loaded (the
// reason is logged once); the compositor then draws no text and no icons.
const TextLibrary* textLibrary();

} // namespace halvoren
