// One counter of the card's 8254-style timer. The card gives each counter its own clock (the
// 1193180 Hz crystal for the rate timer, DMA cycles for the buffer counter) and its own gate, and
// wires only the write side: control words and counts can be written, nothing can be read back, so
// latch and read-back commands change nothing.
// Counted in the counter's own input clocks, lazily: clock(n) runs n clocks at once and tells how
// many output edges fell in them. The edge is what the card listens to: the end of each period in
// modes 2 (the low pulse) and 3 (the rising edge), the single terminal-count edge in modes 0, 1, 4
// and 5. The first edge comes N clocks after the count is written (modes 0, 2, 3, 4) or the gate
// rises (modes 1 and 5, and a gate rise restarts modes 2 and 3); then modes 2 and 3 repeat every N
// clocks. A count of 0 is 65536 (10000 in BCD). Unlike an 8254, mode 2 also accepts 1: an edge at
// every clock.
#pragma once

#include <cstdint>

namespace emu {

class Counter8254 {
  public:
    Counter8254() { reset(); }
    void reset();

    // A control word addressed to this counter (its select bits already decoded by the card).
    void control(uint8_t word);
    // A byte written to the counter's data port.
    void write(uint8_t value);
    void set_gate(bool high);

    // The counter is producing edges: a count is loaded, the gate lets it count, and a one-shot
    // mode has not spent its edge.
    bool counting() const { return counting_; }
    // Clocks until the next edge (1 .. period); meaningful while counting().
    uint32_t clocks_to_edge() const { return remaining_; }
    // The period after the next edge (a count rewritten in mode 2 or 3 takes effect at that edge).
    uint32_t period_after_edge() const { return pending_ ? pending_ : period_; }
    // Runs `n` input clocks; returns the number of output edges among them.
    uint64_t clock(uint64_t n);

    uint8_t mode() const { return mode_; }
    // Modes 2 and 3: an edge every period, for as long as it counts.
    bool periodic() const { return mode_ == 2 || mode_ == 3; }
    uint32_t period() const { return period_; }
    bool bcd() const { return bcd_; }

  private:
    bool gate_triggered() const { return mode_ == 1 || mode_ == 5; }
    uint32_t decode_count() const;
    void count_written();
    void start();

    uint8_t mode_;    // 0-5 (6 and 7 are taken as 2 and 3)
    uint8_t access_;  // 1 low byte, 2 high byte, 3 low then high
    bool bcd_;
    bool high_next_;    // in access 3: the next byte written is the high byte
    uint16_t written_;  // the count register as written
    bool have_count_;   // a complete count has been written since the control word
    bool gate_;
    bool counting_;
    uint32_t period_;     // the count in clocks (1 .. 65536)
    uint32_t pending_;    // a new count for the next period (modes 2, 3), or 0
    uint32_t remaining_;  // clocks to the next edge
};

}  // namespace emu
