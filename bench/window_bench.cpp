// How soon the window shows its first frame: from the start of srnd (fork and exec, as a shell
// starts it) to the first frame in its window under an X server of the benchmark's own (Xvfb),
// seen from outside as a person would see it: the window mapped and the meter's panel painted in
// it. The run is the information pages in real time (--audio=none), stopped once the frame is there.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "render/window_picture.h"
#include "support/xvfb.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_WindowFirstFrame(benchmark::State& state) {
    test::Xvfb x;
    std::string why;
    if (!x.start(why)) {
        state.SkipWithError(("no X server: " + why).c_str());
        return;
    }
    setenv("DISPLAY", x.name().c_str(), 1);
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        const pid_t pid = fork();
        if (pid == 0) {
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            execl(SRND_BINARY, SRND_BINARY, "--console=window", "--clock=real", "--audio=none",
                  "--joystick=none", static_cast<char*>(nullptr));
            _exit(127);
        }
        bool shown = false;
        // Waits at most ten seconds (a start that slow is an error, not a figure).
        while (!shown && Clock::now() - start < std::chrono::seconds(10)) {
            const Window w = x.find_window("srnd", std::chrono::milliseconds(0));
            if (!w) continue;
            XWindowAttributes a;
            XGetWindowAttributes(x.display(), w, &a);
            const render::Placement p = render::place_picture(a.width, a.height);
            // A pixel of the meter's panel, its background's colour once the first frame is in.
            const int px = p.x + (render::SCREEN_WIDTH + 1) * p.scale, py = p.y + p.scale;
            XImage* image = XGetImage(x.display(), w, px, py, 1, 1, AllPlanes, ZPixmap);
            if (!image) continue;
            shown = (XGetPixel(image, 0, 0) & 0xFFFFFF) == 0x101018;
            XDestroyImage(image);
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
        if (!shown) {
            state.SkipWithError("no first frame within 10 s");
            break;
        }
        state.SetIterationTime(seconds);
    }
    unsetenv("DISPLAY");
}
BENCHMARK(BM_WindowFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
