#include "render/image.h"

#include <algorithm>
#include <cstdlib>

#include "render/cp437.h"
#include "render/vga_font.h"

namespace render {

Rgb rgb_of(Pixel p) {
    unsigned char bytes[4];
    for (int i = 0; i < 4; ++i) {
        // The bytes as memory holds them.
        bytes[i] = reinterpret_cast<const unsigned char*>(&p)[i];
    }
    return {bytes[0], bytes[1], bytes[2]};
}

Rect united(const Rect& a, const Rect& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    const int x = std::min(a.x, b.x), y = std::min(a.y, b.y);
    return {x, y, std::max(a.x + a.w, b.x + b.w) - x, std::max(a.y + a.h, b.y + b.h) - y};
}

bool intersect(const Rect& a, const Rect& b) {
    return !a.empty() && !b.empty() && a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h &&
           b.y < a.y + a.h;
}

Image::Image(int w, int h, Pixel fill) : width(w), height(h), pixels(size_t(w) * size_t(h), fill) {}

namespace {

// The part of `r` inside the picture and its clip.
Rect clipped(const Image& image, Rect r) {
    const Rect c = image.clip.empty() ? Rect{0, 0, image.width, image.height} : image.clip;
    const int x0 = std::max({r.x, c.x, 0}), y0 = std::max({r.y, c.y, 0});
    const int x1 = std::min({r.x + r.w, c.x + c.w, image.width}),
              y1 = std::min({r.y + r.h, c.y + c.h, image.height});
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

void put(Image& image, int x, int y, Pixel colour) {
    if (x < 0 || y < 0 || x >= image.width || y >= image.height) return;
    const Rect& c = image.clip;
    if (!c.empty() && (x < c.x || y < c.y || x >= c.x + c.w || y >= c.y + c.h)) return;
    image.row(y)[x] = colour;
}

}  // namespace

void fill_rect(Image& image, Rect r, Pixel colour) {
    r = clipped(image, r);
    for (int y = r.y; y < r.y + r.h; ++y) std::fill_n(image.row(y) + r.x, r.w, colour);
}

void frame_rect(Image& image, Rect r, Pixel colour, int thickness) {
    fill_rect(image, {r.x, r.y, r.w, thickness}, colour);
    fill_rect(image, {r.x, r.y + r.h - thickness, r.w, thickness}, colour);
    fill_rect(image, {r.x, r.y, thickness, r.h}, colour);
    fill_rect(image, {r.x + r.w - thickness, r.y, thickness, r.h}, colour);
}

void fill_circle(Image& image, int cx, int cy, int radius, Pixel colour) {
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx)
            if (dx * dx + dy * dy <= radius * radius + radius) put(image, cx + dx, cy + dy, colour);
}

void draw_line(Image& image, int x0, int y0, int x1, int y1, Pixel colour, int thickness) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    const int before = (thickness - 1) / 2;
    for (;;) {
        fill_rect(image, {x0 - before, y0 - before, thickness, thickness}, colour);
        if (x0 == x1 && y0 == y1) break;
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

int draw_text(Image& image, int x, int y, std::string_view cp437, Pixel colour, const Pixel* background) {
    const Cp437Font& font = vga_font();
    int at = x;
    for (const char ch : cp437) {
        if (clipped(image, {at, y, 8, GLYPH_ROWS}).empty()) {
            at += 8;
            continue;
        }
        const Glyph& glyph = font.glyphs[static_cast<unsigned char>(ch)];
        for (int row = 0; row < GLYPH_ROWS; ++row)
            for (int col = 0; col < 8; ++col) {
                if (glyph[size_t(row)] & (0x80 >> col))
                    put(image, at + col, y + row, colour);
                else if (background)
                    put(image, at + col, y + row, *background);
            }
        at += 8;
    }
    return at - x;
}

std::string cp437_from_utf8(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const char32_t c = next_utf8(utf8, i);
        if (c == U'…') {
            out += "...";
            continue;
        }
        const int code = c >= 0x20 && c < 0x7F ? int(c) : cp437_code_of(c);
        out += code > 0 ? char(code) : '?';
    }
    return out;
}

Rect scale_rect(const Image& source, Rect r, int scale, const Target& target, int x0, int y0) {
    {
        // The source's clip is for drawing into it, not for reading it.
        const int sx0 = std::max(r.x, 0), sy0 = std::max(r.y, 0);
        r = {sx0, sy0, std::max(0, std::min(r.x + r.w, source.width) - sx0),
             std::max(0, std::min(r.y + r.h, source.height) - sy0)};
    }
    // The target's pixels that the rectangle covers, cut to the target.
    const int tx0 = std::max(x0 + r.x * scale, 0), ty0 = std::max(y0 + r.y * scale, 0);
    const int tx1 = std::min(x0 + (r.x + r.w) * scale, target.width);
    const int ty1 = std::min(y0 + (r.y + r.h) * scale, target.height);
    if (tx1 <= tx0 || ty1 <= ty0) return {};
    for (int ty = ty0; ty < ty1; ++ty) {
        const int sy = (ty - y0) / scale;
        uint32_t* out = target.pixels + size_t(ty) * size_t(target.stride);
        if (ty > ty0 && (ty - y0) % scale != 0) {
            // The same source row as the line above: copy that line.
            std::copy_n(out - target.stride + tx0, tx1 - tx0, out + tx0);
            continue;
        }
        const Pixel* in = source.row(sy);
        for (int tx = tx0; tx < tx1; ++tx) {
            const Pixel p = in[(tx - x0) / scale];
            if (target.order == PixelOrder::Rgba) {
                out[tx] = p;
            } else {
                const Rgb c = rgb_of(p);
                out[tx] = 0xFF000000u | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
            }
        }
    }
    return {tx0, ty0, tx1 - tx0, ty1 - ty0};
}

}  // namespace render
