// A picture as the window, the web page and the PNG writer take it: rows of pixels top to bottom,
// each pixel four bytes in the order red, green, blue, alpha (a browser's ImageData, SDL's RGBA32),
// and the few shapes the screen and the meter are drawn with. Nothing is drawn outside the picture.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace render {

// A pixel as one word whose bytes in memory are red, green, blue, alpha.
using Pixel = uint32_t;

constexpr Pixel rgb(uint8_t r, uint8_t g, uint8_t b) {
    const unsigned char bytes[4] = {r, g, b, 0xFF};
    // The word whose memory holds those bytes, whatever the machine's byte order.
    if constexpr (std::endian::native == std::endian::little)
        return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
               uint32_t(bytes[3]) << 24;
    else
        return uint32_t(bytes[3]) | uint32_t(bytes[2]) << 8 | uint32_t(bytes[1]) << 16 |
               uint32_t(bytes[0]) << 24;
}

struct Rgb {
    uint8_t r, g, b;
};
Rgb rgb_of(Pixel p);

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const Rect&) const = default;
    bool empty() const { return w <= 0 || h <= 0; }
};
// The smallest rectangle holding both (an empty one adds nothing).
Rect united(const Rect& a, const Rect& b);
// Whether they share a pixel.
bool intersect(const Rect& a, const Rect& b);

struct Image {
    int width = 0, height = 0;
    std::vector<Pixel> pixels;
    // What is drawn stays inside `clip` (and the picture); empty: the whole picture.
    Rect clip;
    Image() = default;
    Image(int w, int h, Pixel fill = rgb(0, 0, 0));
    Pixel at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
    Pixel* row(int y) { return pixels.data() + size_t(y) * size_t(width); }
    const Pixel* row(int y) const { return pixels.data() + size_t(y) * size_t(width); }
};

void fill_rect(Image& image, Rect r, Pixel colour);
// A one-pixel outline of `r`, `thickness` pixels inward.
void frame_rect(Image& image, Rect r, Pixel colour, int thickness = 1);
void fill_circle(Image& image, int cx, int cy, int radius, Pixel colour);
// A line `thickness` pixels wide from (x0, y0) to (x1, y1).
void draw_line(Image& image, int x0, int y0, int x1, int y1, Pixel colour, int thickness = 1);

// Code page 437 text in the VGA font, 8 pixels a character (no ninth column), 16 high; the
// background is left as it is when `background` is null. Returns the width drawn.
int draw_text(Image& image, int x, int y, std::string_view cp437, Pixel colour,
              const Pixel* background = nullptr);
// UTF-8 as code page 437: a character the code page does not have becomes '?', and "…" "...".
std::string cp437_from_utf8(std::string_view utf8);

// How a target of scale_rect holds a pixel: as this file's pixels, or as a word 0xXXRRGGBB
// (SDL's ARGB8888 and RGB888 surfaces, X11's true-colour visuals, cairo's RGB24).
enum class PixelOrder { Rgba, Xrgb };
struct Target {
    uint32_t* pixels = nullptr;
    int stride = 0;  // in pixels
    int width = 0, height = 0;
    PixelOrder order = PixelOrder::Rgba;
};
// `source` enlarged `scale` times, each pixel a square: its rectangle `r` into `target` at
// (x0 + r.x * scale, y0 + r.y * scale); what falls outside the target is left out. Returns the
// target's rectangle that was written.
Rect scale_rect(const Image& source, Rect r, int scale, const Target& target, int x0, int y0);

}  // namespace render
