/*
 * Paints a drawing into an in-memory cairo surface and streams it as PNG to an open file.
 * write_drawing_png loads the library into the shared `cairo` pointer, which the helpers here call
 * through, so it must be set before any of them runs. Painter then draws the items in order, later
 * ones over earlier ones, and to_file passes the encoded bytes on.
 */
#include "host/plot/png.h"

#include <cmath>

#include "lazy/cairo_library.h"

namespace host {

namespace {

// Cairo, loaded for the first picture.
const CairoLibrary* cairo = nullptr;

void source(cairo_t* cr, const Colour& c) {
    cairo->set_source_rgba(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0, c.alpha);
}

void path(cairo_t* cr, const std::vector<Point>& points) {
    for (size_t i = 0; i < points.size(); ++i) {
        if (i == 0)
            cairo->move_to(cr, points[i].x, points[i].y);
        else
            cairo->line_to(cr, points[i].x, points[i].y);
    }
}

struct Painter {
    cairo_t* cr;
    void operator()(const Box& b) const {
        cairo->rectangle(cr, b.x, b.y, b.w, b.h);
        if (b.fill.alpha > 0) {
            source(cr, b.fill);
            // The path is kept after filling so that the stroke can follow the same rectangle;
            // new_path below drops it before the next item.
            cairo->fill_preserve(cr);
        }
        if (b.stroke_width > 0) {
            source(cr, b.stroke);
            cairo->set_line_width(cr, b.stroke_width);
            cairo->stroke_preserve(cr);
        }
        cairo->new_path(cr);
    }
    void operator()(const Polyline& p) const {
        if (p.points.empty()) return;
        path(cr, p.points);
        if (p.closed_fill) {
            cairo->close_path(cr);
            source(cr, p.fill);
            cairo->fill(cr);
            return;
        }
        const double dash = 3;
        // A count of 0 turns dashing off, so a solid line after a dashed one comes out solid. The
        // single entry means 3 units on and 3 off, which is 6 pixels each at scale 2.
        cairo->set_dash(cr, &dash, p.dashed ? 1 : 0, 0);
        cairo->set_line_width(cr, p.width);
        cairo->set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        source(cr, p.stroke);
        cairo->stroke(cr);
    }
    void operator()(const Label& l) const {
        cairo->select_font_face(cr, DRAWING_FONT, CAIRO_FONT_SLANT_NORMAL,
                                l.bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
        cairo->set_font_size(cr, l.size);
        cairo_text_extents_t ext;
        // Measured after face and size are set, as the width depends on both. With an advance of
        // 30 and l.x at 100, Middle starts the text at 85 and End at 70.
        cairo->text_extents(cr, l.text.c_str(), &ext);
        double x = l.x;
        if (l.anchor == Label::Anchor::Middle) x -= ext.x_advance / 2;
        if (l.anchor == Label::Anchor::End) x -= ext.x_advance;
        cairo->move_to(cr, x, l.y);
        source(cr, l.colour);
        cairo->show_text(cr, l.text.c_str());
        cairo->new_path(cr);
    }
};

cairo_status_t to_file(void* closure, const unsigned char* data, unsigned int length) {
    // A short write is reported as an error, which makes cairo stop encoding and return that
    // status.
    return std::fwrite(data, 1, length, static_cast<std::FILE*>(closure)) == length
               ? CAIRO_STATUS_SUCCESS
               : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

bool write_drawing_png(const Drawing& d, double scale, std::FILE* out, std::string& error) {
    cairo = load_cairo(error);
    if (!cairo) return false;
    // Rounded up so that a fractional edge keeps its pixels: a width of 100.3 at scale 2 gives
    // 201.
    const int w = int(std::ceil(d.width * scale)), h = int(std::ceil(d.height * scale));
    cairo_surface_t* surface = cairo->image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    cairo_t* cr = cairo->create(surface);
    cairo->scale(cr, scale, scale);
    source(cr, d.background);
    cairo->paint(cr);
    const Painter painter{cr};
    for (const auto& item : d.items) std::visit(painter, item);
    // A cairo context keeps its first error, so one check after the painting covers every step. It
    // must be read before the context is destroyed.
    cairo_status_t status = cairo->status(cr);
    cairo->destroy(cr);
    if (status == CAIRO_STATUS_SUCCESS) status = cairo->surface_write_to_png_stream(surface, to_file, out);
    cairo->surface_destroy(surface);
    // Cairo and fontconfig keep their font caches for the life of the process; a run paints one
    // picture, so they are let go here (and a leak checker sees a clean end). The next picture
    // builds them again.
    cairo->debug_reset_static_data();
    // Comes after cairo's own reset, because cairo's font cache still holds fontconfig objects
    // until then.
    cairo->FcFini();
    if (status != CAIRO_STATUS_SUCCESS) {
        error = cairo->status_to_string(status);
        return false;
    }
    return true;
}

}  // namespace host
