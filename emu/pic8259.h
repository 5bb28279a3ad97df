// Intel 8259A programmable interrupt controller, one chip.
//   base+0  write: ICW1 (bit 4 set) / OCW2 (bits 4,3 = 00) / OCW3 (bits 4,3 = 01)
//           read:  IRR or ISR, as the last OCW3 chose (IRR after reset)
//   base+1  write: ICW2..ICW4 during initialisation, else OCW1 (the mask, IMR)
//           read:  IMR
// Edge-triggered requests, fully nested mode with fixed priority (rotation on request), normal EOI
// and specific EOI. The master/slave cascade is wired by PicPair.
#pragma once

#include <cstdint>

namespace emu {

class Pic8259 {
public:
    Pic8259() { reset(); }
    void reset();

    uint8_t read(uint8_t a0);
    void write(uint8_t a0, uint8_t value);

    // Interrupt request input line `line` (0-7) driven high or low; a rising edge latches IRR.
    void set_line(int line, bool level);
    // The INT output: a request is pending that is unmasked and outranks everything in service.
    bool intr() const { return pending_line() >= 0; }
    // INTA: the line that is acknowledged (its ISR bit set, its IRR bit cleared), or 7 for a
    // spurious request that vanished. Call only when intr() was seen.
    int acknowledge();
    uint8_t vector_base() const { return icw2_ & 0xF8; }

    uint8_t irr() const { return irr_; }
    uint8_t isr() const { return isr_; }
    uint8_t imr() const { return imr_; }
    bool initialised() const { return init_step_ == 0 && icw2_seen_; }

private:
    int pending_line() const;
    void end_of_interrupt(int line);

    uint8_t irr_, isr_, imr_, lines_;
    uint8_t icw1_, icw2_, icw3_, icw4_;
    int init_step_;  // 0 = operating; 2..4 = the ICW expected next
    bool icw2_seen_;
    bool read_isr_;
    bool rotate_on_auto_eoi_;
    int lowest_priority_;  // line with the lowest priority; 7 after reset
};

}  // namespace emu
