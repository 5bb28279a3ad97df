/*
 * Builds an SVG document as one string. drawing_svg writes the header and background, then visits
 * the items with a single Writer, whose overloads each append an element to the same buffer. SVG
 * paints in document order, so the order of the items decides what covers what. Coordinates,
 * colours and text go through the small formatting helpers first.
 */
#include "host/plot/svg.h"

#include <cstdio>

namespace host {

namespace {

std::string num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", v);
    std::string s = text;
    // Whole numbers lose their decimal: 12.0 becomes "12", while 12.34 becomes "12.3". A value
    // such as -0.04 rounds to "-0.0", is cut to "-0" and ends as "0".
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    return s == "-0" ? "0" : s;
}

std::string colour(const Colour& c) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", c.r, c.g, c.b);
    return text;
}

// fill="#rrggbb" with its opacity when it is not 1 (attribute name given: fill or stroke).
std::string paint(const char* what, const Colour& c) {
    // An alpha of 0 gives "none", 1 gives the colour alone, and 0.5 adds an opacity of 0.50.
    if (c.alpha <= 0) return std::string(" ") + what + "=\"none\"";
    std::string s = std::string(" ") + what + "=\"" + colour(c) + "\"";
    if (c.alpha < 1) {
        char opacity[16];
        std::snprintf(opacity, sizeof opacity, "%.2f", c.alpha);
        s += std::string(" ") + what + "-opacity=\"" + opacity + "\"";
    }
    return s;
}

std::string escaped(const std::string& text) {
    std::string s;
    // Each input character is replaced once, so the ampersands added here are not escaped again.
    // Bytes of multi-byte UTF-8 characters match no case and pass through unchanged.
    for (char c : text) {
        switch (c) {
            case '&':
                s += "&amp;";
                break;
            case '<':
                s += "&lt;";
                break;
            case '>':
                s += "&gt;";
                break;
            case '"':
                s += "&quot;";
                break;
            default:
                s += c;
        }
    }
    return s;
}

std::string points(const std::vector<Point>& ps) {
    std::string s;
    for (const Point& p : ps) {
        // Pairs are separated by a space, without one at the ends, as in "1,2 3.5,4".
        if (!s.empty()) s += ' ';
        s += num(p.x) + "," + num(p.y);
    }
    return s;
}

struct Writer {
    std::string out;
    void operator()(const Box& b) {
        out += "<rect x=\"" + num(b.x) + "\" y=\"" + num(b.y) + "\" width=\"" + num(b.w) + "\" height=\"" +
               num(b.h) + "\"" + paint("fill", b.fill);
        if (b.stroke_width > 0)
            out += paint("stroke", b.stroke) + " stroke-width=\"" + num(b.stroke_width) + "\"";
        out += "/>\n";
    }
    void operator()(const Polyline& p) {
        if (p.points.empty()) return;
        if (p.closed_fill) {
            out += "<polygon points=\"" + points(p.points) + "\"" + paint("fill", p.fill) + "/>\n";
            return;
        }
        // The fill is switched off explicitly, because SVG would otherwise fill the area under an
        // open line with black.
        out += "<polyline points=\"" + points(p.points) + "\" fill=\"none\"" + paint("stroke", p.stroke) +
               " stroke-width=\"" + num(p.width) + "\" stroke-linejoin=\"round\"";
        if (p.dashed) out += " stroke-dasharray=\"3,3\"";
        out += "/>\n";
    }
    void operator()(const Label& l) {
        // The viewer measures the text and applies the anchor, so no font metrics are needed here,
        // unlike in the PNG painter.
        const char* anchor = l.anchor == Label::Anchor::Start    ? "start"
                             : l.anchor == Label::Anchor::Middle ? "middle"
                                                                 : "end";
        out += "<text x=\"" + num(l.x) + "\" y=\"" + num(l.y) + "\" font-size=\"" + num(l.size) + "\"" +
               paint("fill", l.colour) + " text-anchor=\"" + anchor + "\"";
        if (l.bold) out += " font-weight=\"bold\"";
        out += ">" + escaped(l.text) + "</text>\n";
    }
};

}  // namespace

std::string drawing_svg(const Drawing& d) {
    Writer w;
    w.out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
            num(d.width) + "\" height=\"" + num(d.height) + "\" viewBox=\"0 0 " + num(d.width) + " " +
            num(d.height) + "\" font-family=\"" + DRAWING_FONT + ", Helvetica, Arial, sans-serif\">\n";
    // Written before the items so that it lies beneath them. The viewBox above equals the size, so
    // one drawing unit is one SVG pixel.
    w(box(0, 0, d.width, d.height, d.background));
    for (const auto& item : d.items) std::visit(w, item);
    w.out += "</svg>\n";
    return w.out;
}

}  // namespace host
