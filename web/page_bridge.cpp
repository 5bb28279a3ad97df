/*
 * Hands C++ calls to the page's JavaScript object, turning 64-bit values into doubles and sizes
 * into ints, since the glue takes plain numbers.
 */
#include "web/page_bridge.h"

#include <emscripten.h>

namespace {

// clang-format off
EM_JS(void, js_draw, (const uint8_t* pixels, int width, int height, const int* rects, int count), {
    Module.srndHost.draw(pixels, width, height, rects, count);
});
EM_JS(void, js_text, (const char* rows), {
    Module.srndHost.text(UTF8ToString(rows));
});
EM_JS(void, js_play, (const float* frames, int count, int channels, int rate_hz), {
    Module.srndHost.play(frames, count, channels, rate_hz);
});
EM_JS(void, js_heard_change, (double frame), {
    Module.srndHost.heardChange(frame);
});
// Asyncify unwinds the C++ stack here and rewinds it when wakeUp is called, so the caller simply
// sees js_wait return later.
EM_JS(void, js_wait, (double ms), {
    Asyncify.handleSleep(function(wakeUp) { Module.srndHost.wait(ms, wakeUp); });
});
// clang-format on

}  // namespace

namespace web {

void draw_picture(const render::Image& image, const render::Rect* changed, size_t count) {
    // JavaScript gets the rectangles as a flat run of ints, four to each, so a Rect of another
    // size would shift the ones after it.
    static_assert(sizeof(render::Rect) == 4 * sizeof(int));
    js_draw(reinterpret_cast<const uint8_t*>(image.pixels.data()), image.width, image.height,
            reinterpret_cast<const int*>(changed), int(count));
}

void show_text(const std::string& rows) {
    js_text(rows.c_str());
}

void play_frames(const float* frames, size_t count, unsigned channels, uint32_t rate_hz) {
    js_play(frames, int(count), int(channels), int(rate_hz));
}

void note_heard_change(uint64_t frame) {
    js_heard_change(double(frame));
}

void wait_for_page(int64_t wait_ns) {
    // Nanoseconds to milliseconds: 16,000,000 becomes 16.
    js_wait(double(wait_ns) / 1e6);
}

int64_t page_wall_ns() {
    return int64_t(emscripten_get_now() * 1e6);
}

}  // namespace web
