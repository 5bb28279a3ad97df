// The PCM engine's playback in runs: the periods whose DMA cycles end nothing, taken at once.
#include <algorithm>
#include <cstring>

#include "emu/card/pcm_engine.h"
#include "emu/card/rate_edges.h"

namespace emu {

using rate_edges::ceil_div;
using rate_edges::EdgeTimes;

// A run's units as samples of the current size, `Stride` apart in `out`: one unit a sample.
template <size_t Stride>
void PcmEngine::convert_samples(const uint16_t* units, size_t n, int16_t* out) const {
    constexpr size_t stride = Stride;
    switch (size_) {
        case SampleSize::Bits8:
            for (size_t i = 0; i < n; ++i) out[i * stride] = int16_t((int(units[i] & 0xFF) - 128) * 256);
            break;
        case SampleSize::Bits12:
            for (size_t i = 0; i < n; ++i) out[i * stride] = int16_t(units[i] & 0xFFF0);
            break;
        default:
            for (size_t i = 0; i < n; ++i) out[i * stride] = int16_t(units[i]);
            break;
    }
}

// The same from a stream of bytes (a sample of two bytes is low byte first).
template <size_t Stride>
void PcmEngine::convert_bytes(const uint8_t* bytes, size_t n, int16_t* out) const {
    constexpr size_t stride = Stride;
    switch (size_) {
        case SampleSize::Bits8:
            for (size_t i = 0; i < n; ++i) out[i * stride] = int16_t((int(bytes[i]) - 128) * 256);
            break;
        case SampleSize::Bits12:
            for (size_t i = 0; i < n; ++i)
                out[i * stride] = int16_t(uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8)) & 0xFFF0);
            break;
        default:
            for (size_t i = 0; i < n; ++i)
                out[i * stride] = int16_t(uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
            break;
    }
}

// Periods from `first_edge` on whose DMA cycles end nothing (no block, no DMA count, no page),
// their units fetched in one go: what sample_period does for each, at a fraction of the cost. A
// period takes the cycles its sample lacks, as play_sample does: one when a sample is a unit, two
// for a word sample on a byte channel, and every other period one for byte samples on a word
// channel (the second byte waits in the FIFO). The period whose cycle ends something is left to
// sample_period. Returns the periods done, 0 when the next one is not such a period.
uint64_t PcmEngine::play_run(uint64_t first_edge, uint64_t target) {
    if (!dma_enable_ || !output_ || !rate_timer.periodic()) return 0;
    // The period as the run starts: clocking the timer past the run may take a new one up.
    const uint64_t period = rate_timer.period_after_edge();
    uint64_t cycles = 0;
    const uint64_t n = run_periods(first_edge, target, period, cycles);
    if (n == 0) return 0;
    RunSamples source;
    if (dma_.read_run(channel_, source.units, size_t(cycles)) != cycles)
        return 0;  // run_units said so: not reached
    clock_run(first_edge, period, n, cycles);
    source.unit_samples = fifo_bytes_ == 0 && sample_bytes() == unit_bytes();
    if (!source.unit_samples) take_run_bytes(source, size_t(cycles), size_t(n));
    // What to_dac does for each sample, with the rate, the sample size and the mono setting fixed
    // for the run.
    keep_run_at_current_rate();
    const bool right_first = !mono_ && right_next_;
    const size_t from = put_run_samples(source, size_t(n), right_first);
    if (!dac.keeps()) {
        dac.count_unkept(run_size_ - from);
        return n;
    }
    keep_run_frames(from, first_edge, period, right_first);
    return n;
}

uint64_t PcmEngine::run_periods(uint64_t first_edge, uint64_t target, uint64_t period,
                                uint64_t& cycles) const {
    const uint64_t need = uint64_t(sample_bytes()), unit = uint64_t(unit_bytes()),
                   have = uint64_t(fifo_bytes_);
    cycles = std::min<uint64_t>(dma_.run_units(channel_), RUN_UNITS);
    if (buffer_counter.counting())
        cycles =
            std::min<uint64_t>(cycles, (buffer_counter.clocks_to_edge() - 1) / uint64_t(counts_per_cycle()));
    const uint64_t n =
        std::min<uint64_t>({1 + (target - first_edge) / period, (have + cycles * unit) / need, RUN_UNITS});
    cycles = n * need > have ? ceil_div(n * need - have, unit) : 0;
    return n;
}

void PcmEngine::clock_run(uint64_t first_edge, uint64_t period, uint64_t n, uint64_t cycles) {
    const uint64_t last_edge = first_edge + (n - 1) * period;
    rate_timer.clock(last_edge - synced_clock_);
    synced_clock_ = last_edge;
    buffer_counter.clock(cycles * uint64_t(counts_per_cycle()));
    periods_ += n;
    cycles_ += cycles;
}

void PcmEngine::take_run_bytes(RunSamples& source, size_t cycles, size_t samples) {
    const size_t have = size_t(fifo_bytes_), unit = size_t(unit_bytes()), need = size_t(sample_bytes());
    std::memcpy(source.bytes, fifo_, have);
    uint8_t* at = source.bytes + have;
    for (size_t i = 0; i < cycles; ++i)
        for (size_t b = 0; b < unit; ++b) *at++ = uint8_t(source.units[i] >> (8 * b));
    fifo_bytes_ = int(have + cycles * unit - samples * need);
    std::memcpy(fifo_, source.bytes + samples * need, size_t(fifo_bytes_));
}

template <size_t Stride>
void PcmEngine::convert_run(const RunSamples& source, size_t n, int16_t* out) const {
    if (source.unit_samples)
        convert_samples<Stride>(source.units, n, out);
    else
        convert_bytes<Stride>(source.bytes, n, out);
}

size_t PcmEngine::put_run_samples(const RunSamples& source, size_t samples, bool right_first) {
    if (2 * run_size_ + (mono_ ? 2 * samples : samples + 1) > 2 * RUN_FRAMES) hand_on_frames();
    const size_t from = run_size_;
    int16_t* const out = run_ + 2 * from;
    if (mono_) {
        convert_run<2>(source, samples, out);
        for (size_t i = 0; i < samples; ++i) out[2 * i + 1] = out[2 * i];
        held_[0] = out[2 * (samples - 1)];
        run_size_ += samples;
        return from;
    }
    // Lefts at even places, rights at odd ones; an odd total leaves a left pending at the end.
    if (right_first) out[0] = pending_left_;
    const size_t first = right_first ? 1 : 0, total = first + samples;
    convert_run<1>(source, samples, out + first);
    const size_t last_left = (total - 1) & ~size_t(1), last_right = (total & 1) ? total - 2 : total - 1;
    if (last_left >= first) held_[0] = pending_left_ = out[last_left];
    if (total >= 2 && last_right >= first) held_[1] = out[last_right];
    right_next_ = total & 1;
    run_size_ += total / 2;
    return from;
}

void PcmEngine::keep_run_frames(size_t from, uint64_t first_edge, uint64_t period, bool right_first) {
    // Each frame is converted at its last sample: the run's first, second or every one.
    const uint64_t completing = mono_ || right_first ? 0 : 1, step = mono_ ? 1 : 2;
    EdgeTimes at(first_edge + completing * period, step * period);
    for (size_t frame = from; frame < run_size_; ++frame, at.next())
        dac.push(DacFrame{at.now(), run_[2 * frame], run_[2 * frame + 1]});
}

}  // namespace emu
