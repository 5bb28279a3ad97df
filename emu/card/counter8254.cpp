#include "emu/card/counter8254.h"

namespace emu {

void Counter8254::reset() {
    mode_ = 0;
    access_ = 3;
    bcd_ = false;
    high_next_ = false;
    written_ = 0;
    have_count_ = false;
    gate_ = false;
    counting_ = false;
    period_ = 65536;
    pending_ = 0;
    remaining_ = 65536;
}

void Counter8254::control(uint8_t word) {
    const uint8_t access = (word >> 4) & 3;
    if (access == 0) return;  // counter latch: the card has no read path, so nothing to latch
    access_ = access;
    mode_ = (word >> 1) & 7;
    if (mode_ >= 6) mode_ = uint8_t(mode_ - 4);
    bcd_ = word & 1;
    // A control word resets the counter: it stops until a new count is written.
    high_next_ = false;
    have_count_ = false;
    counting_ = false;
    pending_ = 0;
}

void Counter8254::write(uint8_t value) {
    switch (access_) {
        case 1:
            written_ = value;
            break;
        case 2:
            written_ = uint16_t(value << 8);
            break;
        default:
            if (!high_next_) {
                written_ = uint16_t((written_ & 0xFF00) | value);
                high_next_ = true;
                if (mode_ == 0) counting_ = false;  // mode 0 stops on the first byte
                return;
            }
            written_ = uint16_t((written_ & 0x00FF) | (value << 8));
            high_next_ = false;
            break;
    }
    count_written();
}

uint32_t Counter8254::decode_count() const {
    if (!bcd_) return written_ == 0 ? 65536u : written_;
    const uint32_t v = ((written_ >> 12) & 0xF) * 1000u + ((written_ >> 8) & 0xF) * 100u +
                       ((written_ >> 4) & 0xF) * 10u + (written_ & 0xF);
    return v == 0 ? 10000u : v;
}

void Counter8254::count_written() {
    const uint32_t n = decode_count();
    const bool first = !have_count_;
    have_count_ = true;
    if (periodic() && !first && counting_) {
        pending_ = n;  // a running rate generator finishes its period first
        return;
    }
    period_ = n;
    pending_ = 0;
    if (gate_triggered()) {
        if (first) counting_ = false;  // waits for a gate rise; a running one-shot keeps its count
        return;
    }
    remaining_ = period_;  // loaded; it counts while the gate is high
    counting_ = gate_;
}

void Counter8254::start() {
    remaining_ = period_;
    counting_ = true;
}

void Counter8254::set_gate(bool high) {
    const bool rising = high && !gate_;
    gate_ = high;
    if (!have_count_) return;
    if (gate_triggered()) {
        if (rising) {
            if (pending_) period_ = pending_;
            pending_ = 0;
            start();
        }
        return;
    }
    if (!high) {
        counting_ = false;  // a low gate holds the count
        return;
    }
    if (rising && periodic()) {
        if (pending_) period_ = pending_;
        pending_ = 0;
        start();  // modes 2 and 3 reload on the rising gate
    } else if (rising) {
        counting_ = remaining_ > 0;  // modes 0 and 4 go on from where they stopped
    }
}

uint64_t Counter8254::clock(uint64_t n) {
    if (!counting_ || n == 0) return 0;
    if (n < remaining_) {
        remaining_ -= uint32_t(n);
        return 0;
    }
    n -= remaining_;
    if (!periodic()) {
        counting_ = false;  // a one-shot mode has given its edge
        remaining_ = 0;
        return 1;
    }
    if (pending_) {
        period_ = pending_;
        pending_ = 0;
    }
    const uint64_t edges = 1 + n / period_;
    remaining_ = period_ - uint32_t(n % period_);
    return edges;
}

}  // namespace emu
