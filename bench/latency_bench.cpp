// How soon a level change is heard: from the machine time of the mixer call to the first frame of a
// device callback that carries it, with SDL's dummy audio driver (a real callback thread, paced by
// the wall clock, that throws the sound away).
//
// The machine is played by a thread that does what a real-time run does with the card: machine time
// follows the wall clock; the card's sound is brought up to now by the pacer (just before each pull of the
// callback) and at each end of a DMA block (256 frames at 11048 Hz), and handed to the device in those
// bursts. The level steps between two values every 97 ms of machine time; each step's machine time is known,
// and the device's callback notes when the first frame past the step's midpoint leaves it (its callback's
// time plus the frame's place in the buffer). In the stall run the machine stops for 150 ms now and then and
// then catches up at once, as the real clock lets it (up to 200 ms), and the steps that follow a
// stall are measured apart.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "emu/clock.h"
#include "emu/machine.h"
#include "host/audio/device.h"
#include "host/audio/pacer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t CARD_RATE_HZ = 11048;
constexpr double LOW = 0.1, HIGH = 0.3;
constexpr int64_t STEP_EVERY_NS = 97'000'000;
constexpr int64_t BLOCK_NS = int64_t(256) * 1'000'000'000 / CARD_RATE_HZ;
constexpr int64_t STALL_NS = 150'000'000;
constexpr int64_t STALL_EVERY_NS = 1'000'000'000;

struct Heard {
    std::mutex lock;
    std::vector<double> at_s;  // wall time since start of each change heard, in order
    bool high = false;
};

void report(benchmark::State& state, const char* name, std::vector<double>& v) {
    if (v.empty()) return;
    std::sort(v.begin(), v.end());
    state.counters[std::string(name) + "_median_ms"] = v[v.size() / 2];
    // The worst is where a thread woke late (the machine's other work); this is what is usual.
    state.counters[std::string(name) + "_p95_ms"] = v[v.size() * 95 / 100];
    state.counters[std::string(name) + "_max_ms"] = v.back();
}

// The device's callback noting each change of level it plays, at its wall time since `start`.
void listen(host::AudioDevice& device, Heard& heard, const Clock::time_point& start) {
    device.on_callback = [&](const float* frames, size_t count) {
        const Clock::time_point now = Clock::now();
        std::lock_guard<std::mutex> g(heard.lock);
        for (size_t i = 0; i < count; ++i) {
            const bool high = frames[2 * i] > (LOW + HIGH) / 2;
            if (high == heard.high) continue;
            heard.high = high;
            heard.at_s.push_back(std::chrono::duration<double>(now - start).count() +
                                 double(i) / device.rate_hz());
        }
    };
}

void measure(benchmark::State& state, bool stalls) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    host::AudioDevice device;
    Heard heard;
    Clock::time_point start;
    listen(device, heard, start);
    std::string error;
    if (!device.open("", 2, error, uint32_t(state.range(1)))) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int64_t period_ns = device.period_ns();
    const host::NextPull next_pull = [&device](int64_t at_least_ns) {
        return device.next_pull_in_ns(at_least_ns);
    };
    const int64_t run_ns = int64_t(state.range(0)) * 1'000'000'000;
    std::vector<int64_t> steps_ns;  // machine time of each level step
    enum Phase { STEADY, IN_STALL, AFTER_STALL };
    std::vector<Phase> phase;
    uint64_t underrun = 0, dropped = 0;
    for (auto _ : state) {
        start = Clock::now();
        int64_t rendered = 0;  // card frames handed over
        int64_t next_pace = period_ns, next_block = BLOCK_NS, next_stall = STALL_EVERY_NS;
        std::vector<float> burst;
        for (int64_t machine = 0; machine < run_ns;) {
            const int64_t next = std::min(next_pace, next_block);
            std::this_thread::sleep_until(start + std::chrono::nanoseconds(next));
            if (stalls && next >= next_stall) {  // the host thread is held up, then catches up at once
                std::this_thread::sleep_for(std::chrono::nanoseconds(STALL_NS));
                next_stall += STALL_EVERY_NS;
            }
            machine = (Clock::now() - start).count();
            if (next_pace <= machine) next_pace = machine + host::next_pace_in_ns(next_pull, period_ns);
            while (next_block <= machine) next_block += BLOCK_NS;
            const int64_t upto = machine * CARD_RATE_HZ / 1'000'000'000;
            burst.clear();
            for (int64_t f = rendered; f < upto; ++f) {
                const int64_t t = f * 1'000'000'000 / CARD_RATE_HZ;
                const float level = float((t / STEP_EVERY_NS) % 2 ? HIGH : LOW);
                burst.push_back(level), burst.push_back(level);
            }
            device.write(burst.data(), burst.size() / 2, CARD_RATE_HZ);
            rendered = upto;
        }
        // While the machine played: the silence after it is not an underrun.
        underrun = device.underrun_frames(), dropped = device.dropped_frames();
        for (int64_t t = STEP_EVERY_NS; t < run_ns; t += STEP_EVERY_NS) {
            steps_ns.push_back(t);
            // A step within 300 ms after a stall's end is heard "after a stall"; one made while the
            // host was held up is played late and may well be dropped.
            const int64_t into = t % STALL_EVERY_NS;
            phase.push_back(!stalls || t < STALL_EVERY_NS   ? STEADY
                            : into < STALL_NS               ? IN_STALL
                            : into < STALL_NS + 300'000'000 ? AFTER_STALL
                                                            : STEADY);
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    device.close();
    std::vector<double> steady, stalled;
    unsigned lost[3] = {};
    {
        std::lock_guard<std::mutex> g(heard.lock);
        // Changes are heard in order; a step that was dropped whole (a stall) is missing, so each
        // step is matched with the first change heard after it of the right direction.
        // A step not heard before the next one was dropped as late.
        size_t h = 0;
        for (size_t k = 0; k < steps_ns.size(); ++k) {
            const double t = double(steps_ns[k]) / 1e9;
            size_t first = h;
            while (first < heard.at_s.size() && (heard.at_s[first] < t || (first % 2) != (k % 2))) ++first;
            if (first == heard.at_s.size() || heard.at_s[first] - t > double(STEP_EVERY_NS) / 1e9) {
                ++lost[phase[k]];
                continue;
            }
            h = first;
            if (phase[k] != IN_STALL)
                (phase[k] == AFTER_STALL ? stalled : steady).push_back((heard.at_s[h] - t) * 1000);
        }
    }
    report(state, "steady", steady);
    report(state, "after_stall", stalled);
    state.counters["steps_lost"] = lost[STEADY] + lost[AFTER_STALL];
    if (stalls) state.counters["steps_in_stall_lost"] = lost[IN_STALL];
    state.counters["period_ms"] = double(device.period_ns()) / 1e6;
    state.counters["underrun_ms"] = double(underrun) * 1000 / device.rate_hz();
    state.counters["dropped_ms"] = double(dropped) * 1000 / device.rate_hz();
}

void BM_LevelChangeHeard(benchmark::State& state) {
    measure(state, false);
}
// Seconds of run, device period in frames: SDL's dummy driver waits whole milliseconds, so at
// 48 kHz its 512-frame period comes every 10 ms instead of 10.67 (a device that runs 7% fast);
// 480 frames are exactly 10 ms.
BENCHMARK(BM_LevelChangeHeard)->Args({6, 512})->Args({6, 480})->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_LevelChangeHeardAfterStall(benchmark::State& state) {
    measure(state, true);
}
BENCHMARK(BM_LevelChangeHeardAfterStall)
    ->Args({6, 512})
    ->Args({6, 480})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The real path, from a key to the ear: a machine on emu::RealClock (the wall clock), the audio
// pacer on its scheduler, a stand-in for the card whose sound is the level in effect, handed over
// up to now at each end of a DMA block (every 256 frames at 11048 Hz) and at each pacer step as the
// card's sync does, and a stand-in program that idles and, when a key has come, makes a mixer write
// (the card brought up to now, then the new level). Keys come through the clock's input pump at
// wall times 97 ms apart (and 3.3 ms past a multiple of the period, so as not to fall on a step
// every time); each is measured from its wall time to the first frame of a callback that carries
// it. Second argument: 0, the host wakes for each machine event; 1, only for the pacer's steps (as
// a run with an audio device does). `wakes_per_s` counts the pump's waits.
void BM_KeyHeardThroughTheRealClock(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    host::AudioDevice device;
    Heard heard;
    Clock::time_point start = Clock::now();
    listen(device, heard, start);
    std::string error;
    if (!device.open("", 2, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int64_t run_ns = int64_t(state.range(0)) * 1'000'000'000;
    emu::Machine m{emu::MachineSettings{}};
    int64_t rendered = 0;  // card frames handed over
    float level = float(LOW);
    std::vector<float> burst;
    auto sync = [&] {
        const int64_t upto = m.now() * CARD_RATE_HZ / 1'000'000'000;
        burst.assign(size_t(std::max<int64_t>(0, upto - rendered)) * 2, level);
        device.write(burst.data(), burst.size() / 2, CARD_RATE_HZ);
        rendered = std::max(rendered, upto);
    };
    emu::Timer block(m.scheduler, "block end", [&] {
        sync();
        block.schedule_at(m.now() + BLOCK_NS);
    });
    host::AudioPacer pacer(m, sync, device.period_ns(),
                           [&device](int64_t at_least_ns) { return device.next_pull_in_ns(at_least_ns); });
    std::vector<int64_t> keys_ns;  // wall time since start of each key
    size_t typed = 0;              // keys come so far
    bool key_waiting = false;
    uint64_t waits = 0;
    emu::RealClock::Pace pace{emu::RealClock::LONGEST_WAIT_NS, 0};
    if (state.range(1)) pace.next_step = [&pacer] { return pacer.next_step(); };
    emu::RealClock clock(
        [&](emu::Machine&, emu::TimeNs max_wait_ns) {
            if (max_wait_ns > 0) ++waits;
            const Clock::time_point until = Clock::now() + std::chrono::nanoseconds(max_wait_ns);
            const Clock::time_point key_at = start + std::chrono::nanoseconds(keys_ns[typed]);
            if (key_at > until) return std::this_thread::sleep_until(until);
            std::this_thread::sleep_until(key_at);
            ++typed;
            key_waiting = true;
        },
        pace);
    for (auto _ : state) {
        start = Clock::now();
        for (int64_t t = STEP_EVERY_NS + 3'300'000; t < run_ns + 3 * STEP_EVERY_NS; t += STEP_EVERY_NS)
            keys_ns.push_back(t);
        block.schedule_at(m.now() + BLOCK_NS);
        while ((Clock::now() - start).count() < run_ns) {
            clock.idle(m, emu::PollKind::Input);
            if (!key_waiting) continue;
            key_waiting = false;
            sync();
            level = level == float(LOW) ? float(HIGH) : float(LOW);
        }
    }
    // While the machine played: the silence after it is not an underrun.
    const uint64_t underrun = device.underrun_frames(), dropped = device.dropped_frames();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    device.close();
    std::vector<double> heard_ms;
    unsigned lost = 0;
    {
        std::lock_guard<std::mutex> g(heard.lock);
        size_t h = 0;
        for (size_t k = 0; k < typed && keys_ns[k] < run_ns; ++k) {
            const double t = double(keys_ns[k]) / 1e9;
            size_t first = h;
            while (first < heard.at_s.size() && (heard.at_s[first] < t || (first % 2) != (k % 2))) ++first;
            if (first == heard.at_s.size() || heard.at_s[first] - t > double(STEP_EVERY_NS) / 1e9) {
                ++lost;
                continue;
            }
            h = first;
            heard_ms.push_back((heard.at_s[h] - t) * 1000);
        }
    }
    report(state, "heard", heard_ms);
    state.counters["keys_lost"] = lost;
    state.counters["wakes_per_s"] = double(waits) / double(state.range(0));
    state.counters["underrun_ms"] = double(underrun) * 1000 / device.rate_hz();
    state.counters["dropped_ms"] = double(dropped) * 1000 / device.rate_hz();
}
// Seconds of run; 0 a wake for each event, 1 for the pacer's steps only.
BENCHMARK(BM_KeyHeardThroughTheRealClock)
    ->Args({6, 0})
    ->Args({6, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
