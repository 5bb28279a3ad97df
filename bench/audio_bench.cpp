// What the host's sound costs per second of the card's output.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "host/audio/fanout.h"
#include "host/dsp/cubic_resampler.h"
#include "host/dsp/sinc_resample.h"
#include "host/dsp/stream_resampler.h"
#include "host/listen/binaural.h"
#include "host/receiver/speaker_meter.h"
#include "host/receiver/surround_decoder.h"

namespace {

std::vector<int16_t> noise_frames(size_t frames) {
    std::mt19937 gen(1);
    std::uniform_int_distribution<int> d(-8000, 8000);
    std::vector<int16_t> v(2 * frames);
    for (size_t i = 0; i < frames; ++i) v[2 * i] = int16_t(d(gen)), v[2 * i + 1] = int16_t(-v[2 * i] / 2);
    return v;
}

// One second through the decoder as the fanout runs it, in the card's 256-frame blocks.
void BM_DecoderSecond(benchmark::State& state) {
    const auto mode = state.range(0) ? host::DecoderMode::Active : host::DecoderMode::Passive;
    const std::vector<int16_t> in = noise_frames(11264);
    std::vector<host::SpeakerFrame> feeds(256);
    host::SurroundDecoder d(mode, 11025);
    for (auto _ : state)
        for (size_t at = 0; at < 11264; at += 256) {
            d.process(in.data() + 2 * at, 256, feeds.data());
            benchmark::DoNotOptimize(feeds.data());
        }
}
BENCHMARK(BM_DecoderSecond)->Arg(0)->Arg(1);

// One second of the four feeds through the speaker meter.
void BM_MeterSecond(benchmark::State& state) {
    std::mt19937 gen(1);
    std::uniform_real_distribution<float> d(-0.3f, 0.3f);
    std::vector<host::SpeakerFrame> feeds(11264);
    for (auto& f : feeds)
        for (float& x : f) x = d(gen);
    host::SpeakerMeter meter(11025);
    for (auto _ : state) {
        for (size_t at = 0; at < feeds.size(); at += 256) meter.add(feeds.data() + at, 256);
        benchmark::DoNotOptimize(meter.rms_db(host::SPEAKER_LEFT));
    }
}
BENCHMARK(BM_MeterSecond);

// One second of card output through decoder and meter, in the card's 256-frame blocks.
void BM_FanoutSecond(benchmark::State& state) {
    const std::vector<int16_t> in = noise_frames(11264);
    host::AudioFanout fanout(host::DecoderMode::Active);
    for (auto _ : state)
        for (size_t at = 0; at < 11264; at += 256) fanout.write(in.data() + 2 * at, 256, 11025);
}
BENCHMARK(BM_FanoutSecond);

// One second of the four feeds written to a speakers file (rounded to 16 bits), in the card's
// 1024-frame runs.
void BM_SpeakersWavSecond(benchmark::State& state) {
    std::mt19937 gen(1);
    std::uniform_real_distribution<float> d(-0.5f, 0.5f);
    std::vector<float> feeds(4 * 11048);
    for (float& x : feeds) x = d(gen);
    const char* tmp = std::getenv("TMPDIR");
    const std::string path = std::string(tmp ? tmp : "/tmp") + "/srnd_bench_speakers.wav";
    host::WavWriter wav;
    std::string error;
    if (!wav.open(path, 4, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state)
        for (size_t at = 0; at < 11048; at += 1024)
            wav.write(feeds.data() + 4 * at, std::min<size_t>(1024, 11048 - at), 11048);
    wav.close(error);
    std::remove(path.c_str());
}
BENCHMARK(BM_SpeakersWavSecond)->Unit(benchmark::kMicrosecond);

// The measured set libmysofa ships; null (the benchmark skipped, saying why) where it cannot be read.
std::shared_ptr<host::Hrtf> load_default_hrtf(benchmark::State& state) {
    auto hrtf = std::make_shared<host::Hrtf>();
    std::string error;
    if (hrtf->load(host::Hrtf::DEFAULT_PATH, error)) return hrtf;
    state.SkipWithError(error.c_str());
    return nullptr;
}

// One second of the four feeds rendered for headphones at the card's usual rate, in the card's
// 256-frame blocks (the measured set libmysofa ships).
void BM_BinauralSecond(benchmark::State& state) {
    constexpr uint32_t RATE_HZ = 11048;
    auto hrtf = load_default_hrtf(state);
    if (!hrtf) return;
    host::BinauralRenderer r(hrtf);
    r.set_rate(RATE_HZ);
    std::mt19937 gen(1);
    std::uniform_real_distribution<float> d(-0.3f, 0.3f);
    std::vector<host::SpeakerFrame> feeds(RATE_HZ);
    for (auto& f : feeds)
        for (float& x : f) x = d(gen);
    std::vector<float> out(2 * RATE_HZ);
    for (auto _ : state) {
        for (size_t at = 0; at < RATE_HZ; at += 256)
            r.process(feeds.data() + at, std::min<size_t>(256, RATE_HZ - at), out.data() + 2 * at);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_BinauralSecond)->Unit(benchmark::kMicrosecond);

// The same responses convolved directly, tap by tap at the card's rate (what the partitioned FFT
// convolution is measured against).
void BM_BinauralDirectSecond(benchmark::State& state) {
    constexpr uint32_t RATE_HZ = 11048;
    auto hrtf = load_default_hrtf(state);
    if (!hrtf) return;
    host::BinauralRenderer r(hrtf);
    r.set_rate(RATE_HZ);
    std::mt19937 gen(1);
    std::uniform_real_distribution<float> d(-0.3f, 0.3f);
    std::vector<float> feeds[host::SPEAKER_COUNT];
    for (auto& f : feeds) {
        f.resize(RATE_HZ + 512);
        for (float& x : f) x = d(gen);
    }
    std::vector<float> out(2 * RATE_HZ);
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), 0.0f);
        for (int s = 0; s < host::SPEAKER_COUNT; ++s) {
            const host::EarResponses& h = r.responses(host::Speaker(s));
            const float* x = feeds[s].data() + 512;  // history before the second
            for (size_t n = 0; n < RATE_HZ; ++n) {
                float left = 0, right = 0;
                for (size_t k = 0; k < h.left.size(); ++k) left += h.left[k] * x[n - k];
                for (size_t k = 0; k < h.right.size(); ++k) right += h.right[k] * x[n - k];
                out[2 * n] += left, out[2 * n + 1] += right;
            }
        }
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_BinauralDirectSecond)->Unit(benchmark::kMicrosecond);

void BM_SincResampleSecond(benchmark::State& state) {
    std::vector<float> in(44100);
    for (size_t i = 0; i < in.size(); ++i) in[i] = float(i % 100) / 100.0f;
    for (auto _ : state) benchmark::DoNotOptimize(host::sinc_resample(in, 44100, 11025));
}
BENCHMARK(BM_SincResampleSecond);

}  // namespace

namespace {

// One second of the card's stereo to the device's 48 kHz, in the pieces a real-time run writes
// (a device period's worth, 118 frames): speexdsp as the device has it (0) and the unfiltered cubic
// interpolation it replaced (1).
void BM_DeviceResampleSecond(benchmark::State& state) {
    const unsigned channels = unsigned(state.range(1));
    std::vector<float> in(11048 * channels), out;
    for (size_t i = 0; i < in.size(); ++i) in[i] = float(std::sin(0.01 * double(i)));
    std::string why;
    if (state.range(0) == 0 && !host::StreamResampler::available(why)) {
        state.SkipWithError(why.c_str());
        return;
    }
    host::StreamResampler speex(channels, 11048, 48000);
    host::CubicResampler cubic(channels, 11048, 48000);
    for (auto _ : state)
        for (size_t at = 0; at < 11048; at += 118) {
            out.clear();
            const size_t n = std::min<size_t>(118, 11048 - at);
            if (state.range(0) == 0)
                speex.process(in.data() + at * channels, n, out);
            else
                cubic.process(in.data() + at * channels, n, out);
            benchmark::DoNotOptimize(out.data());
        }
}
BENCHMARK(BM_DeviceResampleSecond)
    ->Args({0, 2})
    ->Args({0, 6})
    ->Args({1, 2})
    ->Args({1, 6})
    ->Unit(benchmark::kMillisecond);

}  // namespace
