#include "host/console/window_pace.h"

#include <algorithm>
#include <climits>

#include "render/text_screen.h"

namespace host {

int64_t own_frame_wait_ns(int64_t since_draw_ns, bool input_pending, int64_t machine_ns) {
    const int64_t next_frame = std::max<int64_t>(0, WINDOW_FRAME_NS - since_draw_ns);
    if (input_pending) return next_frame;
    // The cursor turns every 8 of the VGA's frames, blinking characters every 16: both at a
    // multiple of 8.
    constexpr int64_t BLINK_NS = 8 * render::VGA_FRAME_NS;
    const int64_t at = std::max<int64_t>(machine_ns, 0);
    const int64_t blink = (at / BLINK_NS + 1) * BLINK_NS - at;
    return std::max(next_frame, blink);
}

WindowWait window_wait(int64_t clock_wait_ns, int64_t own_wait_ns, bool sdl_polls) {
    const int64_t wait = std::max<int64_t>(0, std::min(clock_wait_ns, own_wait_ns));
    if (wait == 0) return {};
    if (sdl_polls) return {WindowWait::How::Sleep, 0, wait};
    constexpr int64_t MS = 1'000'000;
    // The window's own frame may come a little late; the clock's wake must not.
    const int64_t ms = own_wait_ns < clock_wait_ns ? (wait + MS - 1) / MS : wait / MS;
    if (ms == 0) return {WindowWait::How::Sleep, 0, wait};
    return {WindowWait::How::Sdl, int(std::min<int64_t>(ms, INT_MAX)), 0};
}

}  // namespace host
