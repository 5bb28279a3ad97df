// What the machine costs: a seam call, and a second of the card's playback through the PCM engine,
// the DMA controller and the analogue stage; and a second of the card's output written to a WAV.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "emu/audio_out.h"
#include "emu/machine.h"
#include "emu/program_runtime.h"
#include "emu/sound_setup.h"
#include "host/audio/wav_writer.h"
#include "pc/pc.h"

namespace {

// The common seam call: memory read, a port nobody decodes, a flag change; no timer due.
void BM_SeamCall(benchmark::State& state) {
    emu::Machine m;
    emu::SeamBinding bind(m);
    const pc::FarPtr at = pc::far_ptr(emu::layout::PROGRAM_DATA_SEG, 0x0400);
    for (auto _ : state) {
        benchmark::DoNotOptimize(pc::peekb(at));
        pc::pokew(at, 0x1234);
        benchmark::DoNotOptimize(pc::inb(0x0300));
        pc::cli();
        pc::sti();
    }
    state.SetItemsProcessed(state.iterations() * 5);
}
BENCHMARK(BM_SeamCall);

// The program's buffer refill as the seam sees it: per sample a byte read and two word writes
// (items are samples). The 8259 has no request and the machine's timers are idle, so every call
// takes the quick way but for the clock policy's tick.
void BM_SeamRefillLoop(benchmark::State& state) {
    emu::Machine m;
    emu::SeamBinding bind(m);
    const pc::FarPtr src = pc::far_ptr(0x2000, 0);
    const pc::FarPtr dst = pc::far_ptr(0x3000, 0);
    constexpr uint16_t SAMPLES = 4096;
    for (auto _ : state) {
        pc::FarPtr s = src, d = dst;
        for (uint16_t i = 0; i < SAMPLES; ++i) {
            const uint16_t w = uint16_t(int16_t((pc::peekb(s) - 128) * 255));
            pc::pokew(d, w);
            pc::pokew(pc::far_ptr(d.seg, uint16_t(d.off + 2)), w);
            s.off = uint16_t(s.off + 1);
            d.off = uint16_t(d.off + 4);
        }
    }
    state.SetItemsProcessed(state.iterations() * SAMPLES);
}
BENCHMARK(BM_SeamRefillLoop);

class NullOut final : public emu::AudioOut {
  public:
    void write(const int16_t* lr, size_t frames, uint32_t) override {
        benchmark::DoNotOptimize(lr);
        frames_ += frames;
    }
    size_t frames_ = 0;
};

// A second of 16-bit stereo at 11048 frames a second from an auto-initialised DMA buffer on
// channel 5, the right input on the play-and-record path, as the demo plays at the centre. The
// DAC stage keeps its history of frames (as for tests), or none (as a run of srnd has it).
void engine_second(benchmark::State& state, size_t dac_history) {
    emu::Machine m;
    emu::SoundSettings sound;
    sound.driver.loaded = false;
    sound.card.dac_capacity_frames = dac_history;
    const emu::SoundHardware hw = emu::install_sound_hardware(m, sound);
    NullOut out;
    hw.card->set_audio_out(&out);
    for (uint32_t i = 0; i < 0x8000; ++i) m.memory.write8(0x20000 + i, uint8_t(i * 7));
    // DMA channel 5: words from 20000h, 8 Ki words, auto-initialised, memory to device.
    m.io.write(0xD4, 0x05);
    m.io.write(0xD6, 0x59);
    m.io.write(0xD8, 0x00);
    m.io.write(0xC4, 0x00);
    m.io.write(0xC4, 0x00);
    m.io.write(0xC6, 0xFF);
    m.io.write(0xC6, 0x1F);
    m.io.write(0x8B, 0x02);
    m.io.write(0xD4, 0x01);
    // The card: rate timer 54, buffer counter 2048 words a block, 16-bit stereo playback.
    m.io.write(0x138B, 0x34);
    m.io.write(0x1388, 54);
    m.io.write(0x1388, 0);
    m.io.write(0x138B, 0x74);
    m.io.write(0x1389, 0x00);
    m.io.write(0x1389, 0x08);
    m.io.write(0x8389, 0x04);
    for (const auto& [input, level, path] : {std::tuple{6, 87, 0x40}, std::tuple{13, 65, 0x00}}) {
        m.io.write(0x0788, uint8_t(input));
        m.io.write(0x0789, uint8_t(level));
        m.io.write(0x078B, uint8_t(path));
    }
    m.io.write(0x0B8A, 0xC0);
    m.io.write(0x0F8A, 0xD0);
    for (auto _ : state) {
        m.advance(emu::NS_PER_SECOND);
        hw.card->sync();
    }
    state.SetItemsProcessed(int64_t(out.frames_));
}
void BM_EngineSecond(benchmark::State& state) {
    engine_second(state, emu::TonaluxSettings{}.dac_capacity_frames);
}
BENCHMARK(BM_EngineSecond)->Unit(benchmark::kMicrosecond);
void BM_EngineSecondNoHistory(benchmark::State& state) {
    engine_second(state, 0);
}
BENCHMARK(BM_EngineSecondNoHistory)->Unit(benchmark::kMicrosecond);

// A second of the card's stereo output at 11048 Hz into a WAV file, in the card's runs.
void BM_WavSecond(benchmark::State& state) {
    std::vector<int16_t> frames(2 * 11048);
    for (size_t i = 0; i < frames.size(); ++i) frames[i] = int16_t(i * 37);
    const std::string path =
        std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/srnd_bench.wav";
    host::WavWriter wav;
    std::string error;
    if (!wav.open(path, 2, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state)
        for (size_t at = 0; at < 11048; at += 1024)
            wav.write(frames.data() + 2 * at, std::min<size_t>(1024, 11048 - at), 11048);
    wav.close(error);
    std::remove(path.c_str());
}
BENCHMARK(BM_WavSecond)->Unit(benchmark::kMicrosecond);

}  // namespace
