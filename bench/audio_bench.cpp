// What the host's sound costs per second of the card's output.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "host/audio/fanout.h"
#include "host/dsp/sinc_resample.h"
#include "host/receiver/surround_decoder.h"

namespace {

std::vector<int16_t> noise_frames(size_t frames) {
    std::mt19937 gen(1);
    std::uniform_int_distribution<int> d(-8000, 8000);
    std::vector<int16_t> v(2 * frames);
    for (size_t i = 0; i < frames; ++i) v[2 * i] = int16_t(d(gen)), v[2 * i + 1] = int16_t(-v[2 * i] / 2);
    return v;
}

void BM_DecoderSecond(benchmark::State& state) {
    const auto mode = state.range(0) ? host::DecoderMode::Active : host::DecoderMode::Passive;
    const std::vector<int16_t> in = noise_frames(11025);
    host::SurroundDecoder d(mode, 11025);
    for (auto _ : state)
        for (size_t i = 0; i < 11025; ++i)
            benchmark::DoNotOptimize(d.process(in[2 * i] / 32768.0f, in[2 * i + 1] / 32768.0f));
}
BENCHMARK(BM_DecoderSecond)->Arg(0)->Arg(1);

// One second of card output through decoder and meter, in the card's 256-frame blocks.
void BM_FanoutSecond(benchmark::State& state) {
    const std::vector<int16_t> in = noise_frames(11264);
    host::AudioFanout fanout(host::DecoderMode::Active);
    for (auto _ : state)
        for (size_t at = 0; at < 11264; at += 256) fanout.write(in.data() + 2 * at, 256, 11025);
}
BENCHMARK(BM_FanoutSecond);

void BM_SincResampleSecond(benchmark::State& state) {
    std::vector<float> in(44100);
    for (size_t i = 0; i < in.size(); ++i) in[i] = float(i % 100) / 100.0f;
    for (auto _ : state) benchmark::DoNotOptimize(host::sinc_resample(in, 44100, 11025));
}
BENCHMARK(BM_SincResampleSecond);

}  // namespace
