// From a key to the ear, on the real path: srnd itself (the demo on the real clock, the receiver, what
// is heard, the resampler, the device through SDL2's PulseAudio backend) playing into a PulseAudio
// server of the bench's own (tests/support/pulse_server.h), and the null sink's monitor recorded
// with libpulse-simple as what reaches the ear. The keys come as a user's do, through a terminal
// (a pseudo-terminal the bench writes to); srnd plays a steady tone (-K, a sample made here), and
// each Up takes it from behind to the front: the front feeds carry it at once, so the first
// recorded stretch whose level shows the change is the moment it is heard.
//
// Reported: key to ear (median, 95%, worst) for --listen=card, speakers (the 5.1 sink) and
// headphones, with PulseAudio's part apart as `pactl` shows it for srnd's stream: its buffer (what
// SDL has written and the server not yet played, about a device period, which srnd's own figure
// counts too) and its sink's latency (the server's own way to the output); the gaps heard (silence
// in the recording while the tone plays) in the first 200 ms and afterwards; optionally under load
// (busy threads on every core but one). The level is looked at a period of the tone at a time, 2.3
// ms: the figures are that much coarse.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <pulse/error.h>
#include <pulse/simple.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <numbers>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/pulse_server.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr unsigned RATE = test::PulseServer::RATE_HZ;
// One period of the tone a window: a steady tone's level is then the same in every window.
constexpr double TONE_HZ = 11025.0 * 654 / 16384;  // 440.1 Hz, whole periods in the sample's loop
constexpr size_t WINDOW = size_t(RATE / TONE_HZ + 0.5);
constexpr auto KEY_EVERY = std::chrono::milliseconds(300);
constexpr int KEYS = 80;  // 40 of them Up, measured

double seconds(Clock::time_point t, Clock::time_point since) {
    return std::chrono::duration<double>(t - since).count();
}

// The demo's raw sample format: a 32-byte header, then unsigned 8-bit mono, 16384 samples.
std::string write_tone_sample(const std::string& folder) {
    const std::string path = folder + "/tone.raw";
    std::string bytes = "srnd raw u8 mono 11025 Hz";
    bytes.resize(29, ' ');
    bytes += "\r\n\x1a";
    for (int i = 0; i < 16384; ++i)
        bytes += char(128 + std::lround(100 * std::sin(2 * std::numbers::pi * TONE_HZ * i / 11025.0)));
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// The recording: frames of the monitor, each block stamped with when its last frame reached the
// ear (read back from the capture's own latency).
struct Recording {
    std::mutex lock;
    std::vector<float> frames;
    std::vector<std::pair<size_t, double>> stamps;  // (frames so far, seconds since start)
};

void record(pa_simple* in, unsigned channels, Recording& r, const std::atomic<bool>& stop,
            Clock::time_point start) {
    std::vector<float> block(96 * channels);
    while (!stop) {
        int error = 0;
        if (pa_simple_read(in, block.data(), block.size() * sizeof(float), &error) < 0) return;
        const Clock::time_point now = Clock::now();
        const pa_usec_t latency = pa_simple_get_latency(in, &error);
        std::lock_guard g(r.lock);
        r.frames.insert(r.frames.end(), block.begin(), block.end());
        r.stamps.emplace_back(r.frames.size() / channels, seconds(now, start) - double(latency) / 1e6);
    }
}

// When recorded frame `f` was heard: from the stamp of the block it came in.
double heard_at(const Recording& r, size_t f) {
    const auto it =
        std::lower_bound(r.stamps.begin(), r.stamps.end(), std::pair<size_t, double>{f + 1, -1e9});
    if (it == r.stamps.end()) return 1e9;
    return it->second - double(it->first - 1 - f) / RATE;
}

// The level (dB) of window `w` as the mode hears the front: the card's two channels summed (in step
// in front, out of step behind), the 5.1 sink's centre, or the two ears.
double front_level_db(const std::vector<float>& frames, unsigned channels, size_t w,
                      const std::string& mode) {
    double e = 0;
    for (size_t i = w * WINDOW; i < (w + 1) * WINDOW; ++i) {
        const float* f = &frames[i * channels];
        if (mode == "card") {
            e += double(f[0] + f[1]) * (f[0] + f[1]);
        } else if (mode == "speakers") {
            e += double(f[4]) * f[4];  // front-center in the sink's map
        } else {
            e += double(f[0]) * f[0] + double(f[1]) * f[1];
        }
    }
    return 10 * std::log10(e / WINDOW + 1e-20);
}

void busy(const std::atomic<bool>& stop) {
    volatile double x = 1;
    while (!stop) x = x * 1.0000001 + 1e-9;
}

void report(benchmark::State& state, const char* name, std::vector<double> v) {
    if (v.empty()) return;
    std::sort(v.begin(), v.end());
    state.counters[std::string(name) + "_median_ms"] = v[v.size() / 2];
    state.counters[std::string(name) + "_p95_ms"] = v[std::min(v.size() - 1, v.size() * 95 / 100)];
    state.counters[std::string(name) + "_max_ms"] = v.back();
}

// What PulseAudio says of srnd's stream (its sink input): `what` ("Buffer Latency", what SDL has
// written and the server not yet played, about a device period; "Sink Latency", the server's own
// way from the stream to the sink's output), in ms; -1 when it says nothing.
double stream_latency_ms(const std::string& sink_inputs, const char* what) {
    std::istringstream in(sink_inputs);
    const std::string key = std::string(what) + ": ";
    for (std::string line; std::getline(in, line);) {
        const size_t at = line.find(key);
        if (at != std::string::npos) return std::stod(line.substr(at + key.size())) / 1000;
    }
    return -1;
}

void BM_KeyToEar(benchmark::State& state, const std::string& mode) {
    const bool loaded = state.range(0) != 0;
    test::PulseServer server;
    if (!server.running()) {
        state.SkipWithError(("PulseAudio cannot start here: " + server.why_not()).c_str());
        return;
    }
    const bool surround = mode == "speakers";
    const unsigned channels = surround ? 6 : 2;
    const std::string sink = surround ? test::PulseServer::SURROUND_SINK : test::PulseServer::STEREO_SINK;
    server.run_client({"pactl", "set-default-sink", sink});
    const std::string tone = write_tone_sample(server.folder());

    pa_sample_spec format{PA_SAMPLE_FLOAT32LE, RATE, uint8_t(channels)};
    pa_channel_map map;
    pa_channel_map_parse(&map, surround ? test::PulseServer::SURROUND_MAP : "front-left,front-right");
    pa_buffer_attr attr{uint32_t(-1), uint32_t(-1), uint32_t(-1), uint32_t(-1), uint32_t(96 * channels * 4)};
    int error = 0;
    pa_simple* in = pa_simple_new(server.address().c_str(), "srnd ear", PA_STREAM_RECORD,
                                  (sink + ".monitor").c_str(), "ear", &format, &map, &attr, &error);
    if (!in) {
        state.SkipWithError((std::string("cannot record the monitor: ") + pa_strerror(error)).c_str());
        return;
    }
    std::vector<double> heard_ms, buffer_ms, sink_ms;
    size_t early_gap_frames = 0, later_gap_frames = 0;
    unsigned lost = 0;
    for (auto _ : state) {
        std::atomic<bool> stop{false};
        std::vector<std::thread> load;
        if (loaded)
            for (unsigned i = 1; i < std::thread::hardware_concurrency(); ++i)
                load.emplace_back(busy, std::cref(stop));
        Recording rec;
        const Clock::time_point start = Clock::now();
        std::thread recorder(record, in, channels, std::ref(rec), std::cref(stop), start);

        // srnd on a terminal of its own, its sound to this server (its environment made before
        // the fork: only exec between fork and exec, with threads about).
        std::vector<std::string> env_entries;
        for (char** e = environ; *e; ++e)
            if (std::strncmp(*e, "PULSE_SERVER=", 13) != 0 && std::strncmp(*e, "SDL_AUDIODRIVER=", 16) != 0)
                env_entries.emplace_back(*e);
        env_entries.push_back("PULSE_SERVER=" + server.address());
        env_entries.push_back("SDL_AUDIODRIVER=pulseaudio");
        std::vector<char*> envp;
        for (std::string& e : env_entries) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string listen = "--listen=" + mode, sample = "-F" + tone;
        // SRND_BENCH_BINARY: another build of srnd to measure the same way (an older one, say).
        const char* other = std::getenv("SRND_BENCH_BINARY");
        const std::string binary = other && *other ? other : SRND_BINARY;
        std::vector<std::string> args = {binary, "--console=text", "--audio=auto", listen, "--", "-K",
                                         sample};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int master = -1;
        const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid == 0) {
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        std::thread drain([master] {
            char buffer[4096];
            while (::read(master, buffer, sizeof buffer) > 0) {
            }
        });
        // Started: the tone in front, at the preset's levels. Up puts it one step above the centre
        // (in front), Down on the centre (behind), and so on.
        std::this_thread::sleep_for(std::chrono::milliseconds(1200));
        (void)!::write(master, "\x1b[A", 3);
        std::vector<double> keys_s;
        for (int k = 0; k < KEYS; ++k) {
            // Down: behind, not measured; Up: to the front again. A little past a multiple of
            // the device's period, so as not to fall on its pulls each time.
            std::this_thread::sleep_for(KEY_EVERY + std::chrono::microseconds(1300 * (k % 7)));
            const bool up = k % 2 == 1;
            if (up) keys_s.push_back(seconds(Clock::now(), start));
            const char* key = up ? "\x1b[A" : "\x1b[B";
            if (::write(master, key, 3) != 3) break;
            if (k % 8 == 4) {
                const std::string inputs = server.run_client({"pactl", "list", "sink-inputs"});
                buffer_ms.push_back(stream_latency_ms(inputs, "Buffer Latency"));
                sink_ms.push_back(stream_latency_ms(inputs, "Sink Latency"));
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        (void)!::write(master, "\x1b", 1);  // ESC ends the demo
        int status = 0;
        for (int i = 0; i < 300 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        ::close(master);
        drain.join();
        stop = true;
        recorder.join();
        for (std::thread& t : load) t.join();

        std::lock_guard g(rec.lock);
        const size_t frames = rec.frames.size() / channels, windows = frames / WINDOW;
        // The first sound, and the gaps after it: silent frames while the tone plays.
        size_t first = 0;
        while (first < frames && std::abs(rec.frames[first * channels]) < 1e-4f) ++first;
        size_t run = 0;
        for (size_t f = first; f < frames; ++f) {
            bool silent = true;
            for (unsigned c = 0; c < channels; ++c) silent = silent && rec.frames[f * channels + c] == 0.0f;
            if (silent) {
                ++run;
                continue;
            }
            if (run >= 3) (f - first < RATE / 5 ? early_gap_frames : later_gap_frames) += run;
            run = 0;
        }
        for (const double key : keys_s) {
            // The level before the key, and the first window after it a clear step above.
            double before = -1e9;
            size_t w = 0;
            while (w < windows && heard_at(rec, (w + 1) * WINDOW) < key - 0.030) ++w;
            for (size_t b = w; b < windows && heard_at(rec, (b + 1) * WINDOW) < key; ++b)
                before = std::max(before, front_level_db(rec.frames, channels, b, mode));
            while (w < windows && heard_at(rec, w * WINDOW) < key) ++w;
            const double step_db = mode == "headphones" ? 2.0 : 6.0;
            size_t found = windows;
            for (size_t a = w; a < windows && heard_at(rec, a * WINDOW) < key + 0.2; ++a)
                if (front_level_db(rec.frames, channels, a, mode) > before + step_db) {
                    found = a;
                    break;
                }
            if (found == windows) {
                ++lost;
                continue;
            }
            heard_ms.push_back((heard_at(rec, found * WINDOW) - key) * 1000);
        }
    }
    pa_simple_free(in);
    report(state, "heard", heard_ms);
    state.counters["keys_lost"] = lost;
    report(state, "pulse_buffer", buffer_ms);
    report(state, "pulse_sink", sink_ms);
    state.counters["start_gaps_ms"] = double(early_gap_frames) * 1000 / RATE;
    state.counters["later_gaps_ms"] = double(later_gap_frames) * 1000 / RATE;
}

// 0: an idle machine (as idle as it is); 1: busy threads on all cores but one.
BENCHMARK_CAPTURE(BM_KeyToEar, card, std::string("card"))
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeyToEar, speakers, std::string("speakers"))
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_KeyToEar, headphones, std::string("headphones"))
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
