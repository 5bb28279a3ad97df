// SDL's X11 driver wakes its own wait for events with an event sent to the window on a second
// connection to the X server. One sent just as a key ends the run can reach the server after the
// window is gone; the BadWindow that comes back is read when SDL's video ends, and Xlib's default
// handler would then end the process (status 1) instead of the run's own end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "host/console/window.h"
#include "support/srnd_process.h"
#include "support/xvfb.h"

// After the test framework, whose names Xlib's macros (None, Bool) would take.
#include <X11/Xlib.h>

namespace {

TEST(WindowX11, AnEventSentToAWindowThatIsGoneDoesNotEndTheProcess) {
    test::Xvfb x;
    std::string why;
    if (!x.start(why)) GTEST_SKIP() << "no X server for the window: " << why;
    setenv("DISPLAY", x.name().c_str(), 1);
    // In a process of its own: the fault ends the process.
    const pid_t child = fork();
    if (child == 0) {
        {
            host::WindowConsole window(true);
            std::string not_opened;
            if (!window.open(not_opened)) _exit(77);
        }  // closed, and SDL's video ended with it
        // What a late wake-up does: an event on a connection of its own to a window no longer there.
        Display* late = XOpenDisplay(nullptr);
        if (!late) _exit(77);
        const Window gone = 0x3FFFFF;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = gone;
        event.xclient.format = 32;
        XSendEvent(late, gone, False, NoEventMask, &event);
        XSync(late, False);  // the error comes back here
        XCloseDisplay(late);
        _exit(0);
    }
    unsetenv("DISPLAY");
    test::Child process(child);
    ASSERT_TRUE(process.started());
    const test::ChildEnd end = process.wait_within(60);
    ASSERT_TRUE(end.in_time) << "the window did not open and close within a minute";
    if (end.status == 77) GTEST_SKIP() << "SDL opens no window under Xvfb here";
    EXPECT_EQ(end.status, 0) << "ended by Xlib's handler for the late event";
}

}  // namespace
