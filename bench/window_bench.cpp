// What the window costs: how soon it shows its first frame, from the start of srnd (fork and exec,
// as a shell starts it) to the first frame in its window under an X server of the benchmark's own
// (Xvfb), seen from outside as a person would see it: the window mapped and the meter's panel
// painted in it (the run is the information pages in real time, --audio=none, stopped once the
// frame is there); and a second of its frames while the sound plays, as the window paints and
// scales them, without the X server.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "host/audio/fanout.h"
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

// A second of the window while the sound plays: 50 frames (the machine's wakes, 20 ms apart), each
// with 20 ms of card output through the meter (noise whose loudness and side wander like a voice's),
// a few cells of the status changed, painted, and what changed scaled by 2 into a window's pixels.
void BM_WindowPlayingSecond(benchmark::State& state) {
    constexpr uint32_t RATE = 11025;
    constexpr size_t FRAMES_PER_WAKE = RATE / 50;
    std::mt19937 gen(1);
    std::uniform_real_distribution<double> noise(-1, 1);
    std::vector<int16_t> sound(2 * RATE);
    for (size_t i = 0; i < RATE; ++i) {
        const double t = double(i) / RATE;
        const double loud = 6000 * (0.55 + 0.45 * std::sin(2 * M_PI * 3.1 * t)),
                     side = std::sin(2 * M_PI * 0.7 * t);
        sound[2 * i] = int16_t(loud * (1 + side) / 2 * noise(gen));
        sound[2 * i + 1] = int16_t(loud * (1 - side) / 2 * noise(gen));
    }
    host::AudioFanout fanout(host::DecoderMode::Active);
    fanout.set_meter_shown(true);
    std::array<uint8_t, 2 * render::TEXT_ROWS * render::TEXT_COLS> cells{};
    for (size_t i = 0; i < cells.size(); i += 2) cells[i] = 'x', cells[i + 1] = 0x07;
    render::TextScreen screen;
    screen.cells = cells.data();
    constexpr int SCALE = 2;
    std::vector<uint32_t> window(size_t(SCALE * render::WINDOW_PICTURE_WIDTH) * SCALE *
                                 render::WINDOW_PICTURE_HEIGHT);
    const render::Target target{window.data(), SCALE * render::WINDOW_PICTURE_WIDTH,
                                SCALE * render::WINDOW_PICTURE_WIDTH, SCALE * render::WINDOW_PICTURE_HEIGHT,
                                render::PixelOrder::Xrgb};
    render::WindowPicture picture;
    for (const render::Rect& r :
         picture.paint(screen, {}, fanout.meter_picture()))  // the window's first frame
        render::scale_rect(picture.image(), r, SCALE, target, 0, 0);
    int64_t now_ns = 0, changed_pixels = 0;
    size_t at = 0;
    for (auto _ : state)
        for (int frame = 0; frame < 50;
             ++frame, now_ns += 20'000'000, at = (at + FRAMES_PER_WAKE) % (RATE - FRAMES_PER_WAKE)) {
            fanout.write(sound.data() + 2 * at, FRAMES_PER_WAKE, RATE);
            cells[2 * (20 * render::TEXT_COLS + frame % 10)] = uint8_t('0' + frame % 10);
            render::MeterPicture meter = fanout.meter_picture();
            meter.hints = {"ESC ends", "Ctrl-] quits", "no audio: --audio=none", "real clock"};
            for (const render::Rect& r : picture.paint(screen, render::blink_phase_at(now_ns), meter)) {
                benchmark::DoNotOptimize(render::scale_rect(picture.image(), r, SCALE, target, 0, 0));
                changed_pixels += int64_t(r.w) * r.h;
            }
        }
    // The picture's pixels sent to the window a second, before scaling.
    state.counters["changed_pixels"] =
        benchmark::Counter(double(changed_pixels) / double(state.iterations()));
}
BENCHMARK(BM_WindowPlayingSecond)->Unit(benchmark::kMillisecond);

}  // namespace
