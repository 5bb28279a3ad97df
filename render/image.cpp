#include "render/image.h"

#include <algorithm>
#include <bit>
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

// Whether anything of `r` would be drawn: most shapes lie outside a small clip.
bool touches(const Image& image, Rect r) {
    return !clipped(image, r).empty();
}

// A pixel as the word 0xXXRRGGBB.
uint32_t xrgb_of(Pixel p) {
    if constexpr (std::endian::native == std::endian::little)
        return 0xFF000000u | (p & 0xFFu) << 16 | (p & 0xFF00u) | (p >> 16 & 0xFFu);
    else
        return 0xFF000000u | p >> 8;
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
    if (!touches(image, {cx - radius, cy - radius, 2 * radius + 1, 2 * radius + 1})) return;
    for (int dy = -radius; dy <= radius; ++dy) {
        // The row's span: every dx with dx * dx + dy * dy <= radius * radius + radius.
        if (dy * dy > radius * radius + radius) continue;
        int half = 0;
        while ((half + 1) * (half + 1) + dy * dy <= radius * radius + radius) ++half;
        fill_rect(image, {cx - half, cy + dy, 2 * half + 1, 1}, colour);
    }
}

void draw_line(Image& image, int x0, int y0, int x1, int y1, Pixel colour, int thickness) {
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    const int before = (thickness - 1) / 2;
    const Rect bounds{std::min(x0, x1) - before, std::min(y0, y1) - before, dx + thickness, -dy + thickness};
    const Rect inside = clipped(image, bounds);
    if (inside.empty()) return;
    // A thin line wholly inside needs no look at the edges for each pixel.
    const bool unchecked = thickness == 1 && inside == bounds;
    for (;;) {
        if (unchecked)
            image.row(y0)[x0] = colour;
        else if (thickness == 1)
            put(image, x0, y0, colour);
        else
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
    const int width = 8 * int(cp437.size());
    if (!touches(image, {x, y, width, GLYPH_ROWS})) return width;
    int at = x;
    for (const char ch : cp437) {
        // Each character's pixels within the picture and the clip.
        const Rect r = clipped(image, {at, y, 8, GLYPH_ROWS});
        const Glyph& glyph = font.glyphs[static_cast<unsigned char>(ch)];
        for (int py = r.y; py < r.y + r.h; ++py) {
            const unsigned bits = glyph[size_t(py - y)];
            Pixel* out = image.row(py);
            for (int px = r.x; px < r.x + r.w; ++px) {
                if (bits & (0x80u >> (px - at)))
                    out[px] = colour;
                else if (background)
                    out[px] = *background;
            }
        }
        at += 8;
    }
    return width;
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
    // The target row's pixels from the source row's: the first source pixel may be cut on the
    // left, the last on the right; those between come in whole squares, in a loop the compiler
    // makes wide for the usual scales.
    const int lead = (tx0 - x0) % scale;  // target pixels of the first source pixel left of tx0
    const int sx0 = (tx0 - x0) / scale;
    const int first = std::min(scale - lead, tx1 - tx0);
    const int whole = (tx1 - tx0 - first) / scale, last = tx1 - tx0 - first - whole * scale;
    const bool xrgb = target.order == PixelOrder::Xrgb;
    auto convert = [xrgb](Pixel p) { return xrgb ? xrgb_of(p) : p; };
    for (int ty = ty0; ty < ty1; ++ty) {
        uint32_t* out = target.pixels + size_t(ty) * size_t(target.stride);
        if (ty > ty0 && (ty - y0) % scale != 0) {
            // The same source row as the line above: copy that line.
            std::copy_n(out - target.stride + tx0, tx1 - tx0, out + tx0);
            continue;
        }
        const Pixel* in = source.row((ty - y0) / scale) + sx0;
        uint32_t* to = out + tx0;
        std::fill_n(to, first, convert(*in++));
        to += first;
        switch (scale) {
            case 1:
                for (int i = 0; i < whole; ++i) to[i] = convert(in[i]);
                break;
            case 2:
                for (int i = 0; i < whole; ++i) to[2 * i] = to[2 * i + 1] = convert(in[i]);
                break;
            default:
                for (int i = 0; i < whole; ++i) std::fill_n(to + i * scale, scale, convert(in[i]));
                break;
        }
        to += whole * scale;
        in += whole;
        if (last > 0) std::fill_n(to, last, convert(*in));
    }
    return {tx0, ty0, tx1 - tx0, ty1 - ty0};
}

}  // namespace render
