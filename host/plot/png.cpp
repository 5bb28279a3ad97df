#include "host/plot/png.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>

namespace host {

namespace {

void source(cairo_t* cr, const Colour& c) {
    cairo_set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.alpha);
}

void path(cairo_t* cr, const std::vector<Point>& points) {
    for (size_t i = 0; i < points.size(); ++i) {
        if (i == 0)
            cairo_move_to(cr, points[i].x, points[i].y);
        else
            cairo_line_to(cr, points[i].x, points[i].y);
    }
}

struct Painter {
    cairo_t* cr;
    void operator()(const Box& b) const {
        cairo_rectangle(cr, b.x, b.y, b.w, b.h);
        if (b.fill.alpha > 0) {
            source(cr, b.fill);
            cairo_fill_preserve(cr);
        }
        if (b.stroke_width > 0) {
            source(cr, b.stroke);
            cairo_set_line_width(cr, b.stroke_width);
            cairo_stroke_preserve(cr);
        }
        cairo_new_path(cr);
    }
    void operator()(const Polyline& p) const {
        if (p.points.empty()) return;
        path(cr, p.points);
        if (p.closed_fill) {
            cairo_close_path(cr);
            source(cr, p.fill);
            cairo_fill(cr);
            return;
        }
        const double dash = 3;
        cairo_set_dash(cr, &dash, p.dashed ? 1 : 0, 0);
        cairo_set_line_width(cr, p.width);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        source(cr, p.stroke);
        cairo_stroke(cr);
    }
    void operator()(const Label& l) const {
        cairo_select_font_face(cr, DRAWING_FONT, CAIRO_FONT_SLANT_NORMAL,
                               l.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, l.size);
        cairo_text_extents_t ext;
        cairo_text_extents(cr, l.text.c_str(), &ext);
        double x = l.x;
        if (l.anchor == Label::Anchor::Middle) x -= ext.x_advance / 2;
        if (l.anchor == Label::Anchor::End) x -= ext.x_advance;
        cairo_move_to(cr, x, l.y);
        source(cr, l.colour);
        cairo_show_text(cr, l.text.c_str());
        cairo_new_path(cr);
    }
};

cairo_status_t to_file(void* closure, const unsigned char* data, unsigned int length) {
    return std::fwrite(data, 1, length, static_cast<std::FILE*>(closure)) == length ? CAIRO_STATUS_SUCCESS
                                                                                      : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

bool write_drawing_png(const Drawing& d, double scale, std::FILE* out, std::string& error) {
    const int w = int(std::ceil(d.width * scale)), h = int(std::ceil(d.height * scale));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, scale, scale);
    source(cr, d.background);
    cairo_paint(cr);
    const Painter painter{cr};
    for (const auto& item : d.items) std::visit(painter, item);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo_surface_write_to_png_stream(surface, to_file, out);
    cairo_surface_destroy(surface);
    // Cairo and fontconfig keep their font caches for the life of the process; a run paints one
    // picture, so they are let go here (and a leak checker sees a clean end). The next picture
    // builds them again.
    cairo_debug_reset_static_data();
    FcFini();
    if (status != CAIRO_STATUS_SUCCESS) {
        error = cairo_status_to_string(status);
        return false;
    }
    return true;
}

}  // namespace host
