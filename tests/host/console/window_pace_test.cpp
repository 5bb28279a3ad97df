#include "host/console/window_pace.h"

#include <gtest/gtest.h>

#include "render/text_screen.h"

namespace {

using host::WindowWait;
using How = WindowWait::How;
constexpr int64_t MS = 1'000'000;
constexpr int64_t FRAME = host::WINDOW_FRAME_NS;
constexpr int64_t BLINK = 8 * render::VGA_FRAME_NS;

TEST(WindowPace, TheWindowWakesOnItsOwnOnlyForInputShownAndTheCursorsBlink) {
    struct Case {
        const char* what;
        int64_t since_draw, machine;
        bool input;
        int64_t wait;
    };
    const Case cases[] = {
        {"input: a frame after the last", 4 * MS, 0, true, FRAME - 4 * MS},
        {"input, a frame gone by: at once", 2 * FRAME, 0, true, 0},
        {"nothing new: the cursor's next turn", 2 * FRAME, 0, false, BLINK},
        {"the turn by machine time", 2 * FRAME, BLINK + 5 * MS, false, BLINK - 5 * MS},
        {"just on a turn: the next one", 2 * FRAME, 3 * BLINK, false, BLINK},
        {"a turn sooner than a frame: a frame after the last", 3 * MS, BLINK - 1 * MS, false, FRAME - 3 * MS},
    };
    for (const Case& c : cases)
        EXPECT_EQ(host::own_frame_wait_ns(c.since_draw, c.input, c.machine), c.wait) << c.what;
}

TEST(WindowPace, AWaitNeverEndsBeforeItsTimeNorLooksAgainAndAgain) {
    struct Case {
        const char* what;
        int64_t clock, own;
        bool sdl_polls;
        WindowWait wait;
    };
    const Case cases[] = {
        {"nothing to wait for", 0, 5 * MS, false, {}},
        {"a wait gone by", -3 * MS, 5 * MS, false, {}},
        // SDL's whole milliseconds: the clock's wake is never late, the window's own frame never early.
        {"the clock's wake first: rounded down", 16 * MS + 900'000, 40 * MS, false, {How::Sdl, 16, 0}},
        {"the window's frame first: rounded up", 40 * MS, 16 * MS + 100'000, false, {How::Sdl, 17, 0}},
        {"a frame in less than a millisecond: one", 40 * MS, 300'000, false, {How::Sdl, 1, 0}},
        // Less than a millisecond to the clock's wake: a sleep, never a wait of none (which would
        // have the machine's loop look at the X server until the time has come).
        {"the clock's wake within a millisecond: slept", 700'000, 40 * MS, false, {How::Sleep, 0, 700'000}},
        {"whole milliseconds", 5 * MS, 5 * MS, false, {How::Sdl, 5, 0}},
        // With a joystick open SDL looks every millisecond instead of waiting: a sleep to the first.
        {"SDL polls: the clock's wake", 10 * MS, 40 * MS, true, {How::Sleep, 0, 10 * MS}},
        {"SDL polls: the window's frame", 10 * MS, 3 * MS, true, {How::Sleep, 0, 3 * MS}},
    };
    for (const Case& c : cases) EXPECT_EQ(host::window_wait(c.clock, c.own, c.sdl_polls), c.wait) << c.what;
}

}  // namespace
