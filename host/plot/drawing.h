// A picture as a list of plain shapes in drawing order, in pixels from the top left: the plot is laid
// out once, then written as SVG by hand or painted as PNG through cairo.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace host {

struct Colour {
    uint8_t r = 0, g = 0, b = 0;
    double alpha = 1;
};

struct Point {
    double x = 0, y = 0;
};

struct Polyline {
    std::vector<Point> points;
    Colour stroke;
    double width = 1;
    bool dashed = false;
    bool closed_fill = false;  // the points close into a polygon filled with `fill`, not stroked
    Colour fill;
};

struct Box {
    double x = 0, y = 0, w = 0, h = 0;
    Colour fill;
    double stroke_width = 0;  // 0: no outline
    Colour stroke;
};

struct Label {
    enum class Anchor { Start, Middle, End };
    double x = 0, y = 0;  // the baseline's start, middle or end
    std::string text;     // UTF-8
    double size = 12;
    Colour colour;
    Anchor anchor = Anchor::Start;
    bool bold = false;
};

inline Polyline stroke_line(std::vector<Point> points, Colour colour, double width, bool dashed = false) {
    Polyline p;
    p.points = std::move(points);
    p.stroke = colour;
    p.width = width;
    p.dashed = dashed;
    return p;
}
// A filled box, with an outline when `stroke_width` is not 0.
inline Box box(double x, double y, double w, double h, Colour fill, double stroke_width = 0,
               Colour stroke = {}) {
    return Box{x, y, w, h, fill, stroke_width, stroke};
}

struct Drawing {
    double width = 0, height = 0;
    Colour background{255, 255, 255};
    std::vector<std::variant<Box, Polyline, Label>> items;

    void add(const Box& b) { items.emplace_back(b); }
    void add(Polyline p) { items.emplace_back(std::move(p)); }
    void add(Label l) { items.emplace_back(std::move(l)); }
};

// The font both writers ask for; DejaVu Sans is on every Debian machine with fonts at all.
constexpr const char* DRAWING_FONT = "DejaVu Sans";

}  // namespace host
