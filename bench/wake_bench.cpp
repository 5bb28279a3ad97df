// What one wake of a real-time run costs the host thread, apart from the machine's own work: a
// real-time run with an audio device wakes once a device period (the audio pacer's step), and the
// device's own thread (SDL's) wakes once a period too, so on a host where a wake is dear the wake
// itself is the larger part of the CPU the run takes.
//
//   BM_BareWake/period_us            the thread sleeps a period and wakes, nothing else: what the
//                                    host charges for a wake (the kernel's switch in and out, and
//                                    whatever a sleeping CPU costs to wake on this machine)
//   BM_WakeWithSound/mode/period_us  the same, and each wake hands a period of the card's sound
//                                    (11048 Hz) to SDL's dummy audio device through the fanout, as
//                                    the pacer's step does: mode 0 the card's stereo, 1 the
//                                    speakers (4.0), 2 headphones
//
// CPU time per iteration is the thread's own (the device's callback thread is not counted); the
// difference between the two is what the sound path costs a wake, with its memory cold after a
// period asleep, which a benchmark that runs it in a loop does not show.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "host/audio/fanout.h"
#include "host/listen/hrtf.h"
#include "host/listen/response_cache.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_BareWake(benchmark::State& state) {
    const auto period = std::chrono::microseconds(state.range(0));
    Clock::time_point next = Clock::now();
    for (auto _ : state) {
        next += period;
        std::this_thread::sleep_until(next);
    }
}
BENCHMARK(BM_BareWake)->Arg(10'667)->Arg(1'000)->Iterations(300)->Unit(benchmark::kMicrosecond);

void BM_WakeWithSound(benchmark::State& state) {
    constexpr uint32_t CARD_RATE_HZ = 11048;
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const host::ListenMode modes[] = {host::ListenMode::Card, host::ListenMode::Speakers,
                                      host::ListenMode::Headphones};
    const host::Listening how = host::choose_listening(modes[state.range(0)], 2);
    auto device = std::make_unique<host::AudioDevice>();
    std::string error;
    if (!device->open("", how.channels, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    std::unique_ptr<host::BinauralRenderer> binaural;
    if (how.mode == host::ListenMode::Headphones) {
        auto hrtf = std::make_shared<host::Hrtf>();
        if (!hrtf->identify(host::Hrtf::DEFAULT_PATH, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        binaural = std::make_unique<host::BinauralRenderer>(hrtf, host::user_cache_dir());
        binaural->set_rate(CARD_RATE_HZ);
    }
    host::AudioFanout fanout(host::DecoderMode::Active);
    fanout.set_meter_shown(false);
    fanout.attach_listener(std::make_unique<host::Listener>(
        how, host::DecoderMode::Active, host::AudioFanout::FEED_GAIN, std::move(binaural)));
    fanout.attach_device(std::move(device));

    std::mt19937 gen(1);
    std::uniform_int_distribution<int> d(-8000, 8000);
    std::vector<int16_t> card(2 * CARD_RATE_HZ);
    for (int16_t& s : card) s = int16_t(d(gen));
    const auto period = std::chrono::microseconds(state.range(1));
    size_t at = 0, played = 0;
    const Clock::time_point start = Clock::now();
    Clock::time_point next = start;
    for (auto _ : state) {
        next += period;
        std::this_thread::sleep_until(next);
        // The card's frames since the last wake, as the pacer's step hands them over.
        const size_t upto = size_t((next - start).count() * int64_t(CARD_RATE_HZ) / 1'000'000'000);
        const size_t count = std::min(upto - played, card.size() / 2 - at);
        fanout.write(card.data() + 2 * at, count, CARD_RATE_HZ);
        played = upto;
        at = at + count >= card.size() / 2 ? 0 : at + count;
    }
    std::string finish_error;
    fanout.finish(finish_error);
}
BENCHMARK(BM_WakeWithSound)
    ->Args({0, 10'667})
    ->Args({1, 10'667})
    ->Args({2, 10'667})
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
