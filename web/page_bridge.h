// What the page's C++ asks of the page's JavaScript (srnd_page.js puts the functions on the
// module as `srndHost`): the picture, the screen's text, the sound, and the wait between the
// machine's turns. Each is one call with plain numbers and pointers into the module's memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "render/image.h"

namespace web {

// Rectangles of `image` to put on the canvas.
void draw_picture(const render::Image& image, const render::Rect* changed, size_t count);
// The screen's 25 rows as text, each ended by "\n".
void show_text(const std::string& rows);
// Frames of what is heard, `channels` interleaved floats each, at the card's `rate_hz`: the page's
// audio runs at that rate, and the browser converts it to the device's.
void play_frames(const float* frames, size_t count, unsigned channels, uint32_t rate_hz);
// The program's level change that follows the last key reached the sound at output frame `frame`.
void note_heard_change(uint64_t frame);
// Waits about `wait_ns` of wall time, or less when the page has input for the machine: the page
// runs on meanwhile (the machine's stack is put aside until then).
void wait_for_page(int64_t wait_ns);
// Wall time in nanoseconds (the page's monotonic clock).
int64_t page_wall_ns();

}  // namespace web
