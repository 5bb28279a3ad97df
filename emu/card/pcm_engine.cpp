#include "emu/card/pcm_engine.h"

#include <algorithm>
#include <cstring>

namespace emu {

namespace {

// Rate-clock edge n comes at floor(n * 1e9 / 1193180) ns.
TimeNs edge_time(uint64_t edge) {
    return clock_periods_ns(int64_t(edge), PcmEngine::RATE_CLOCK_HZ);
}

// The number of the last rate-clock edge at or before `t`.
uint64_t edge_at_or_before(TimeNs t) {
    // floor(((t + 1) * HZ - 1) / 1e9), split at whole seconds so that nothing overflows.
    const uint64_t seconds = uint64_t(t / NS_PER_SECOND);
    const uint64_t rest = uint64_t(t % NS_PER_SECOND);
    const uint64_t hz = uint64_t(PcmEngine::RATE_CLOCK_HZ);
    return seconds * hz + ((rest + 1) * hz - 1) / uint64_t(NS_PER_SECOND);
}

uint64_t ceil_div(uint64_t a, uint64_t b) {
    return (a + b - 1) / b;
}

// The times of edges `first`, first + step, first + 2 step, ..., as edge_time gives them, one
// after another without a division each: the quotient and remainder of edge * 1e9 / HZ carried on.
class EdgeTimes {
  public:
    EdgeTimes(uint64_t first, uint64_t step)
        : ns_(edge_time(first)),
          rest_((first % HZ) * NS % HZ),
          step_ns_(step * NS / HZ),
          step_rest_(step * NS % HZ) {}
    TimeNs now() const { return ns_; }
    void next() {
        ns_ += TimeNs(step_ns_);
        rest_ += step_rest_;
        if (rest_ >= HZ) {
            rest_ -= HZ;
            ++ns_;
        }
    }

  private:
    static constexpr uint64_t HZ = uint64_t(PcmEngine::RATE_CLOCK_HZ);
    static constexpr uint64_t NS = uint64_t(NS_PER_SECOND);
    TimeNs ns_;
    uint64_t rest_, step_ns_, step_rest_;
};

}  // namespace

PcmEngine::PcmEngine(DmaPair& dma, int dma_channel, size_t dac_capacity)
    : dac(dac_capacity), dma_(dma), channel_(dma_channel) {
    reset();
}

void PcmEngine::reset() {
    rate_timer.reset();
    buffer_counter.reset();
    dac.reset();
    synced_clock_ = 0;
    pcm_enable_ = dma_enable_ = false;
    output_ = true;
    mono_ = false;
    size_ = SampleSize::Bits8;
    right_next_ = false;
    held_[0] = held_[1] = 0;
    pending_left_ = 0;
    fifo_bytes_ = 0;
    periods_ = cycles_ = blocks_ = underruns_ = overruns_ = 0;
    run_size_ = 0;
    run_rate_hz_ = run_period_ = 0;
    run_mono_ = false;
}

void PcmEngine::timer_control(uint8_t word) {
    switch (word >> 6) {
        case 0:
            rate_timer.control(word);
            break;
        case 1:
            buffer_counter.control(word);
            break;
        default:
            break;  // counter 2 is not wired; read-back has nothing to read
    }
}

void PcmEngine::write_counter(int counter, uint8_t value) {
    if (counter == 0)
        rate_timer.write(value);
    else if (counter == 1)
        buffer_counter.write(value);
}

void PcmEngine::set_pcm_enable(bool on) {
    // The enable edge restarts the sample path: the first sample after it is a left one.
    if (on != pcm_enable_) {
        clear_fifo();
        right_next_ = false;
    }
    pcm_enable_ = on;
}

void PcmEngine::set_output(bool output) {
    if (output != output_) clear_fifo();
    output_ = output;
}

void PcmEngine::set_sample_size(SampleSize size) {
    if (size != size_) clear_fifo();
    size_ = size;
}

void PcmEngine::sync(TimeNs now) {
    const uint64_t target = edge_at_or_before(now);
    if (target <= synced_clock_) return;
    if (pcm_enable_) {
        try {
            while (rate_timer.counting()) {
                const uint64_t edge = synced_clock_ + rate_timer.clocks_to_edge();
                if (edge > target) break;
                if (play_run(edge, target)) continue;
                rate_timer.clock(rate_timer.clocks_to_edge());
                synced_clock_ = edge;
                sample_period(edge_time(edge));
            }
        } catch (...) {
            hand_on_frames();  // a fault stops the run: what was converted before it is still heard
            throw;
        }
        hand_on_frames();
    }
    rate_timer.clock(target - synced_clock_);
    synced_clock_ = target;
}

void PcmEngine::hand_on_frames() {
    if (run_size_ && on_frames) on_frames(run_, run_size_, run_rate_hz_);
    run_size_ = 0;
}

TimeNs PcmEngine::next_block_end() const {
    if (!pcm_enable_ || !rate_timer.counting() || !buffer_counter.counting()) return NEVER;
    uint64_t cycles = buffer_counter.clocks_to_edge();
    // Sample periods until the cycle that runs the counter out, if every request is granted.
    uint64_t periods = cycles;
    if (dma_enable_) {
        cycles = ceil_div(cycles, uint64_t(counts_per_cycle()));
        const uint64_t w = uint64_t(unit_bytes());
        const uint64_t s = uint64_t(sample_bytes());
        const uint64_t f = uint64_t(fifo_bytes_);
        periods = output_ ? ceil_div((cycles - 1) * w + f + 1, s) : ceil_div(cycles * w - f, s);
    }
    const uint64_t edge =
        synced_clock_ + rate_timer.clocks_to_edge() + (periods - 1) * rate_timer.period_after_edge();
    return edge_time(edge);
}

void PcmEngine::sample_period(TimeNs at) {
    ++periods_;
    if (!dma_enable_) {
        count(at, 1);  // no data path without DMA: the buffer counter counts the periods
        return;
    }
    if (output_)
        play_sample(at);
    else
        record_sample(at);
    if (!mono_) right_next_ = !right_next_;
}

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

void PcmEngine::push_frame(TimeNs at, int16_t left, int16_t right) {
    dac.push(DacFrame{at, left, right});
    if (run_size_ == RUN_FRAMES) hand_on_frames();
    run_[2 * run_size_] = left;
    run_[2 * run_size_ + 1] = right;
    ++run_size_;
}

void PcmEngine::count(TimeNs at, uint64_t clocks) {
    for (uint64_t edges = buffer_counter.clock(clocks); edges > 0; --edges) {
        ++blocks_;
        if (on_block_end) on_block_end(at);
    }
}

void PcmEngine::play_sample(TimeNs at) {
    const int need = sample_bytes();
    const int unit = unit_bytes();
    while (fifo_bytes_ < need) {
        uint16_t data = 0xFFFF;
        const DmaCycle c = dma_.transfer(channel_, data);
        if (c == DmaCycle::NoAck) break;
        // On any other cycle type the card latches the undriven bus.
        if (c != DmaCycle::MemoryToDevice) data = 0xFFFF;
        for (int i = 0; i < unit; ++i) fifo_[fifo_bytes_++] = uint8_t(data >> (8 * i));
        ++cycles_;
        count(at, counts_per_cycle());
    }
    if (fifo_bytes_ < need) {
        ++underruns_;
        to_dac(held_[side()], at);
        return;
    }
    int16_t value;
    switch (size_) {
        case SampleSize::Bits8:
            value = int16_t((int(fifo_[0]) - 128) * 256);
            break;
        case SampleSize::Bits12:
            value = int16_t(uint16_t(fifo_[0] | (fifo_[1] << 8)) & 0xFFF0);
            break;
        default:
            value = int16_t(uint16_t(fifo_[0] | (fifo_[1] << 8)));
            break;
    }
    for (int i = need; i < fifo_bytes_; ++i) fifo_[i - need] = fifo_[i];
    fifo_bytes_ -= need;
    to_dac(value, at);
}

void PcmEngine::to_dac(int16_t value, TimeNs at) {
    held_[side()] = value;
    if (!mono_ && !right_next_) {
        pending_left_ = value;
        return;
    }
    keep_run_at_current_rate();
    push_frame(at, mono_ ? value : pending_left_, value);
}

void PcmEngine::keep_run_at_current_rate() {
    // The rate a frame was made at is the timer's now; it changes only at a period's edge.
    if (rate_timer.period() == run_period_ && mono_ == run_mono_) return;
    hand_on_frames();
    run_period_ = rate_timer.period();
    run_mono_ = mono_;
    run_rate_hz_ = frame_rate_hz();
}

void PcmEngine::record_sample(TimeNs at) {
    const int16_t v = adc_input ? adc_input(side()) : int16_t(0);
    switch (size_) {
        case SampleSize::Bits8:
            fifo_[fifo_bytes_++] = uint8_t((v >> 8) + 128);
            break;
        case SampleSize::Bits12:
        case SampleSize::Bits16: {
            const uint16_t w = size_ == SampleSize::Bits12 ? uint16_t(v & 0xFFF0) : uint16_t(v);
            fifo_[fifo_bytes_++] = uint8_t(w);
            fifo_[fifo_bytes_++] = uint8_t(w >> 8);
            break;
        }
    }
    const int unit = unit_bytes();
    while (fifo_bytes_ >= unit) {
        uint16_t data = unit == 2 ? uint16_t(fifo_[0] | (fifo_[1] << 8)) : fifo_[0];
        if (dma_.transfer(channel_, data) == DmaCycle::NoAck) {
            ++overruns_;
            fifo_bytes_ = 0;
            return;
        }
        for (int i = unit; i < fifo_bytes_; ++i) fifo_[i - unit] = fifo_[i];
        fifo_bytes_ -= unit;
        ++cycles_;
        count(at, counts_per_cycle());
    }
}

}  // namespace emu
