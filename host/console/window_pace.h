// When the window wakes to show a frame, and how it waits in between, as plain numbers in
// nanoseconds (host/console/window.cpp asks before each wait).
//
// The window draws in the wakes the machine has anyway: what the machine computes changes only
// there. It wakes on its own only for what changes in between: the picture after a key or a window
// event it handled (no sooner than a frame after the last), and the cursor's next blink. Its
// waits end on the X server's events as well, through SDL, which waits in whole milliseconds: a
// frame of its own may come a fraction of a millisecond late, but the clock's wake never does, and
// a wait shorter than a millisecond is a sleep, never a look at the X server again and again.
#pragma once

#include <cstdint>

namespace host {

// The shortest time between two frames.
constexpr int64_t WINDOW_FRAME_NS = 16'666'667;

// How long until the window's own next frame: a frame after the last when input was handled since
// (`input_pending`), else the cursor's next blink by machine time (`machine_ns`), never sooner
// than a frame after the last.
int64_t own_frame_wait_ns(int64_t since_draw_ns, bool input_pending, int64_t machine_ns);

// One wait of the window console.
struct WindowWait {
    enum class How {
        None,   // no time to wait
        Sdl,    // SDL_WaitEventTimeout for `sdl_ms`: ends early when an event comes
        Sleep,  // a plain sleep of `sleep_ns`
    };
    How how = How::None;
    int sdl_ms = 0;
    int64_t sleep_ns = 0;
    bool operator==(const WindowWait&) const = default;
};

// The wait before the clock's next wake (`clock_wait_ns`) or the window's own frame
// (`own_wait_ns`), whichever comes first. `sdl_polls`: SDL cannot wait for events here (with a
// joystick open it looks every millisecond instead), so the window sleeps and looks afterwards; a
// joystick's source is looked at every 10 ms (emu::RealClock::PUMP_EVERY_NS), the keys with it.
WindowWait window_wait(int64_t clock_wait_ns, int64_t own_wait_ns, bool sdl_polls);

}  // namespace host
