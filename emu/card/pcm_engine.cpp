/*
 * Turns elapsed machine time into sample periods and moves one channel sample in each. sync()
 * steps from one rate-timer edge to the next; with DMA on, a period either pulls bytes through the
 * FIFO to the DAC or pushes an ADC sample through the same FIFO to memory. DMA cycles clock the
 * buffer counter, so block ends are reported from inside sync(). Finished frames gather in run_
 * and go to the receiver in batches of one frame rate. The setters act at once without syncing, so
 * a late sync would apply the new setting to periods already past.
 */
#include "emu/card/pcm_engine.h"

#include "emu/card/rate_edges.h"

namespace emu {

using rate_edges::ceil_div;
using rate_edges::edge_at_or_before;
using rate_edges::edge_time;

PcmEngine::PcmEngine(DmaPair& dma, int dma_channel, size_t dac_capacity)
    : dac(dac_capacity), dma_(dma), channel_(dma_channel) {
    reset();
}

// Both counter gates end up low, so no period runs until the rate gate is raised and a count is
// written. Frames still in run_ are dropped, not handed on; the callbacks stay attached.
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

// Only a real change of direction empties the FIFO, since its bytes belong to the old one;
// rewriting the same value mid-stream loses nothing.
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
                // A nonzero result means a run was taken in bulk, so the loop looks at the timer
                // afresh; zero leaves this one edge to the step below.
                if (play_run(edge, target)) continue;
                rate_timer.clock(rate_timer.clocks_to_edge());
                // The edge counts as passed before its sample is moved, so a period that throws is
                // not run again by the next sync.
                synced_clock_ = edge;
                sample_period(edge_time(edge));
            }
        } catch (...) {
            hand_on_frames();  // a fault stops the run: what was converted before it is still heard
            throw;
        }
        hand_on_frames();
    }
    // After the loop this covers only the clocks short of the next edge. With the engine disabled
    // it runs the timer over the whole span, and its edges move no samples.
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
        // Playing fetches a unit only when the FIFO is short, recording sends one once it is full.
        // For 8-bit samples on a word channel, an empty FIFO and 3 cycles, the third word is
        // fetched in period 5 but sent in period 6.
        periods = output_ ? ceil_div((cycles - 1) * w + f + 1, s) : ceil_div(cycles * w - f, s);
    }
    // A rewritten count takes over at the next edge, so only the later periods use it: 10 clocks
    // to the edge, then 3 periods in all at 54, gives 10 + 2 * 54 = 118 clocks.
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
    // The side flips even after an underrun or overrun, which keeps left and right in step with
    // the periods.
    if (!mono_) right_next_ = !right_next_;
}

void PcmEngine::push_frame(TimeNs at, int16_t left, int16_t right) {
    dac.push(DacFrame{at, left, right});
    if (run_size_ == RUN_FRAMES) hand_on_frames();
    run_[2 * run_size_] = left;
    run_[2 * run_size_ + 1] = right;
    ++run_size_;
}

void PcmEngine::count(TimeNs at, uint64_t clocks) {
    // One call can end several blocks: a count of 1 in mode 2, clocked twice by a 12-bit word
    // cycle, reports two at the same time.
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
        // Bytes already fetched stay in the FIFO, so a wide sample cut off halfway on a byte
        // channel is completed in a later period.
        if (c == DmaCycle::NoAck) break;
        // On any other cycle type the card latches the undriven bus.
        if (c != DmaCycle::MemoryToDevice) data = 0xFFFF;
        for (int i = 0; i < unit; ++i) fifo_[fifo_bytes_++] = uint8_t(data >> (8 * i));
        ++cycles_;
        count(at, counts_per_cycle());
    }
    if (fifo_bytes_ < need) {
        ++underruns_;
        // The held value still goes through to_dac(), so the frame count keeps pace with the
        // timer.
        to_dac(held_[side()], at);
        return;
    }
    int16_t value;
    switch (size_) {
        case SampleSize::Bits8:
            // Unsigned bytes are centred on 128: 0 gives -32768, 128 gives 0 and 255 gives 32512.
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
    // A left sample waits for its right one, so a stereo frame carries the time of the right
    // sample.
    if (!mono_ && !right_next_) {
        pending_left_ = value;
        return;
    }
    keep_run_at_current_rate();
    push_frame(at, mono_ ? value : pending_left_, value);
}

// Must come before push_frame(), so that frames of the old rate leave under the old rate. After a
// reset run_period_ is 0, which no timer period equals, so the first frame always sets the rate.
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
        // A refused cycle discards everything in the FIFO: on a word channel that is two 8-bit
        // samples, counted as one overrun.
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
