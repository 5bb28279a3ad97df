// The Tonalux card's PCM engine. The rate timer (counter 0, clocked at 1193180 Hz) paces channel
// samples: while the PCM engine is enabled, each of its periods moves one channel sample (mono, or
// left then right for stereo) between the card's converters and memory. With DMA enabled the sample
// travels over the card's DMA channel: 8-bit samples are one byte, 12- and 16-bit samples one word
// (low byte first), so on a byte channel a wide sample takes two DMA cycles, and on a word channel
// one DMA cycle carries two 8-bit samples. The buffer counter (counter 1) is clocked by the DMA
// cycles the card is granted, once a cycle, but with 12-bit samples once a byte (twice for a word
// cycle); without DMA, by the sample periods. Each time it runs out the engine reports a block end.
// Lazy: nothing is scheduled per sample. sync(now) runs the periods up to now in order, each at its
// exact time; next_block_end() is the earliest time the buffer counter can next run out, which the
// card schedules. A sample the DMA does not deliver in time (channel masked) is not made up: the DAC
// holds its last value (an underrun); on recording, the sample is dropped (an overrun).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "emu/card/counter8254.h"
#include "emu/card/dac_stage.h"
#include "emu/dma_pair.h"
#include "emu/scheduler.h"

namespace emu {

enum class SampleSize : uint8_t { Bits8, Bits12, Bits16 };

class PcmEngine {
  public:
    static constexpr int64_t RATE_CLOCK_HZ = 1193180;

    PcmEngine(DmaPair& dma, int dma_channel, size_t dac_capacity);
    // Power-on: counters reset, engine off, converters silent.
    void reset();

    // Brings the engine up to `now`. Every setter below expects a sync to the same time first.
    void sync(TimeNs now);
    // Earliest machine time at which the buffer counter can run out (NEVER when it cannot).
    TimeNs next_block_end() const;
    // The buffer counter ran out at `at` (called from inside sync).
    std::function<void(TimeNs at)> on_block_end;
    // The frames the DAC converted (left then right, signed 16-bit), handed on in runs at one frame
    // rate: at the end of each sync, when the run is full, and before the rate changes. Nothing
    // outside the engine changes the sound within a sync, so the receiver may treat a run as one
    // span of constant settings.
    std::function<void(const int16_t* left_right, size_t count, uint32_t rate_hz)> on_frames;

    // The timer's control word (counter 0 and 1 are wired; counter 2 is not) and data ports.
    void timer_control(uint8_t word);
    void write_counter(int counter, uint8_t value);
    void set_rate_gate(bool on) { rate_timer.set_gate(on); }
    void set_count_gate(bool on) { buffer_counter.set_gate(on); }
    void set_pcm_enable(bool on);
    void set_dma_enable(bool on) { dma_enable_ = on; }
    void set_output(bool output);
    void set_mono(bool mono) { mono_ = mono; }
    void set_sample_size(SampleSize size);
    int dma_channel() const { return channel_; }
    // The card's DREQ line: it wants a DMA unit at every sample period while the engine runs with
    // DMA enabled (the line is not dropped between the periods in this lazy model).
    bool requests_dma() const { return pcm_enable_ && dma_enable_ && rate_timer.counting(); }
    // The DAC's frame rate the rate timer gives now (a stereo frame takes two periods).
    // Frames per second, rounded to whole Hz (1193180 / 54 / 2 = 11047.96 is 11048).
    uint32_t frame_rate_hz() const {
        const uint64_t clocks_per_frame = uint64_t(rate_timer.period()) * (mono_ ? 1 : 2);
        return uint32_t((uint64_t(RATE_CLOCK_HZ) + clocks_per_frame / 2) / clocks_per_frame);
    }

    // What the ADC hears on recording, per side (0 left, 1 right); silence when unset.
    std::function<int16_t(int side)> adc_input;

    Counter8254 rate_timer;      // counter 0
    Counter8254 buffer_counter;  // counter 1
    DacStage dac;

    // Counts since power-on, for tests and the host's diagnostics.
    uint64_t sample_periods() const { return periods_; }
    uint64_t dma_cycles() const { return cycles_; }
    uint64_t block_ends() const { return blocks_; }
    uint64_t underruns() const { return underruns_; }
    uint64_t overruns() const { return overruns_; }

  private:
    void sample_period(TimeNs at);
    uint64_t play_run(uint64_t first_edge, uint64_t target);
    // play_run's steps. A run's samples: its units, or, when the samples are not one unit each,
    // the FIFO's bytes and then the units'.
    struct RunSamples;
    // The run's periods from `first_edge` up to `target` (0: none), and the DMA cycles they take.
    uint64_t run_periods(uint64_t first_edge, uint64_t target, uint64_t period, uint64_t& cycles) const;
    // The rate timer, the buffer counter and the counts moved past the run.
    void clock_run(uint64_t first_edge, uint64_t period, uint64_t n, uint64_t cycles);
    // The run's bytes, the FIFO left with what its samples do not take.
    void take_run_bytes(RunSamples& source, size_t cycles, size_t samples);
    template <size_t Stride>
    void convert_run(const RunSamples& source, size_t n, int16_t* out) const;
    // The samples converted straight into the run handed on, a stereo run's pending left first;
    // returns the first frame written.
    size_t put_run_samples(const RunSamples& source, size_t samples, bool right_first);
    // The frames from `from` on to the DAC stage, with their times.
    void keep_run_frames(size_t from, uint64_t first_edge, uint64_t period, bool right_first);
    void play_sample(TimeNs at);
    void record_sample(TimeNs at);
    // The buffer counter clocked `clocks` times at `at`; each time it runs out is a block end.
    void count(TimeNs at, uint64_t clocks);
    // Buffer-counter clocks per DMA cycle: one, but with 12-bit samples the counter counts bytes,
    // so a word cycle clocks it twice.
    int counts_per_cycle() const { return size_ == SampleSize::Bits12 ? unit_bytes() : 1; }
    void to_dac(int16_t value, TimeNs at);
    int sample_bytes() const { return size_ == SampleSize::Bits8 ? 1 : 2; }
    int unit_bytes() const { return DmaPair::is_word_channel(channel_) ? 2 : 1; }
    // A frame to the DAC and into the run handed on.
    void push_frame(TimeNs at, int16_t left, int16_t right);
    template <size_t Stride>
    void convert_samples(const uint16_t* units, size_t n, int16_t* out) const;
    template <size_t Stride>
    void convert_bytes(const uint8_t* bytes, size_t n, int16_t* out) const;
    int side() const { return mono_ ? 0 : (right_next_ ? 1 : 0); }
    void clear_fifo() { fifo_bytes_ = 0; }
    void hand_on_frames();
    void keep_run_at_current_rate();

    static constexpr size_t RUN_FRAMES = 1024;
    static constexpr size_t RUN_UNITS = 512;  // DMA units fetched at once
    struct RunSamples {
        uint16_t units[RUN_UNITS];
        uint8_t bytes[4 + 2 * RUN_UNITS];
        bool unit_samples = true;
    };

    DmaPair& dma_;
    int channel_;
    uint64_t synced_clock_;  // rate-clock edges passed (the crystal's edge n is at n / 1193180 s)
    bool pcm_enable_, dma_enable_, output_, mono_;
    SampleSize size_;
    bool right_next_;  // stereo: the next sample is the right one
    int16_t held_[2];  // what the DAC holds, per side
    int16_t pending_left_;
    uint8_t fifo_[4];  // bytes between the DMA side and the converter side
    int fifo_bytes_;
    uint64_t periods_, cycles_, blocks_, underruns_, overruns_;
    int16_t run_[2 * RUN_FRAMES];  // frames not yet handed on (left, right), all at run_rate_hz_
    size_t run_size_ = 0;
    uint32_t run_rate_hz_ = 0;
    uint32_t run_period_ = 0;  // the rate timer's period and mono setting run_rate_hz_ was made from
    bool run_mono_ = false;
};

}  // namespace emu
