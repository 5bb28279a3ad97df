// Cairo and fontconfig, loaded when a picture is painted (--plot=FILE.png): no other run loads
// them, nor the X11 and font libraries under them. Only their headers are built in.
#pragma once

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <string>

namespace host {

// The cairo functions the plot's painter uses.
// clang-format off
#define SRND_CAIRO_FUNCTIONS(X)                                                                      \
    X(close_path) X(create) X(debug_reset_static_data) X(destroy) X(fill) X(fill_preserve)          \
    X(image_surface_create) X(line_to) X(move_to) X(new_path) X(paint) X(rectangle) X(scale)         \
    X(select_font_face) X(set_dash) X(set_font_size) X(set_line_join) X(set_line_width)              \
    X(set_source_rgba) X(show_text) X(status) X(status_to_string) X(stroke) X(stroke_preserve)       \
    X(surface_destroy) X(surface_write_to_png_stream) X(text_extents) X(surface_status) X(surface_flush)     \
    X(surface_mark_dirty) X(image_surface_get_data) X(image_surface_get_stride)
// clang-format on

struct CairoLibrary {
#define SRND_CAIRO_POINTER(name) \
    decltype(&::cairo_##name) name = nullptr;  // NOLINT(bugprone-macro-parentheses): a name
    SRND_CAIRO_FUNCTIONS(SRND_CAIRO_POINTER)
#undef SRND_CAIRO_POINTER
    decltype(&::FcFini) FcFini = nullptr;
};

// Cairo, loaded on the first call; null with the reason in `error` when it cannot be loaded.
const CairoLibrary* load_cairo(std::string& error);

}  // namespace host
