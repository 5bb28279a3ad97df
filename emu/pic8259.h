// Intel 8259A programmable interrupt controller, one chip.
//   base+0  write: ICW1 (bit 4 set) / OCW2 (bits 4,3 = 00) / OCW3 (bits 4,3 = 01)
//           read:  IRR or ISR, as the last OCW3 chose (IRR after ICW1); after an OCW3 with P set,
//                  the next read at either address is the poll word instead
//   base+1  write: ICW2..ICW4 during initialisation, else OCW1 (the mask, IMR)
//           read:  IMR
// Modelled: edge- and level-triggered inputs (ICW1 LTIM), single or cascade (ICW1 SNGL, ICW3), ICW4
// or none (ICW1 IC4: without it every ICW4 function is off), automatic EOI (ICW4 AEOI) with its
// rotation, fully nested mode with fixed or rotating priority, non-specific and specific EOI, set
// priority, special mask mode (OCW3 ESMM/SMM) and the poll command (OCW3 P).
// Not modelled: special fully nested mode (ICW4 SFNM), buffered mode (ICW4 BUF, M/S), the MCS-80/85
// call vectors (ICW4 uPM clear: the vector is taken as in 8086 mode) and the interval of ICW1 ADI.
// The master/slave cascade is wired by PicPair.
#pragma once

#include <cstdint>
#include <functional>

namespace emu {

class Pic8259 {
  public:
    static constexpr uint8_t ICW1_IC4 = 0x01;
    static constexpr uint8_t ICW1_SINGLE = 0x02;
    static constexpr uint8_t ICW1_LEVEL = 0x08;
    static constexpr uint8_t ICW4_AUTO_EOI = 0x02;

    Pic8259() { reset(); }
    void reset();

    // A read or write at address line A0. A read may acknowledge (the poll command).
    uint8_t read(uint8_t a0);
    void write(uint8_t a0, uint8_t value);

    // Interrupt request input line `line` (0-7) driven high or low. Edge-triggered, a rising edge
    // latches IRR and a line that drops before INTA withdraws it; level-triggered, IRR follows the
    // line.
    void set_line(int line, bool level);
    // The INT output: a request is pending that is unmasked and outranks everything in service.
    // Kept up to date by every call that changes a line, a mask, a priority or an in-service bit,
    // since the machine asks for it at every instruction.
    bool intr() const { return intr_; }
    // Called when the INT output changes (the machine keeps whether an interrupt is ready).
    std::function<void()> on_intr_change;
    // INTA: the line that is acknowledged (its ISR bit set unless in automatic EOI, its IRR bit
    // cleared), or -1 for a request that vanished, for which the chip answers with line 7's vector
    // and sets no ISR bit.
    int acknowledge();
    uint8_t vector_base() const { return icw2_ & 0xF8; }
    // Whether input `line` has a slave behind it (a master in cascade mode, ICW3 bit set).
    bool cascades(int line) const { return !(icw1_ & ICW1_SINGLE) && (icw3_ >> line) & 1; }

    uint8_t irr() const { return irr_; }
    uint8_t isr() const { return isr_; }
    uint8_t imr() const { return imr_; }
    bool special_mask() const { return special_mask_; }
    bool initialised() const { return init_step_ == 0 && icw2_seen_; }

  private:
    bool level_triggered() const { return icw1_ & ICW1_LEVEL; }
    int pending_line() const;
    // An ISR bit takes part in priority unless special mask mode has masked it out.
    uint8_t ranked_isr() const { return special_mask_ ? uint8_t(isr_ & ~imr_) : isr_; }
    void end_of_interrupt(int line);
    void operation(uint8_t ocw2);
    uint8_t poll();
    // Recomputes the INT output when the call it is made in returns.
    struct IntrUpdate {
        Pic8259& chip;
        ~IntrUpdate() {
            const bool intr = chip.pending_line() >= 0;
            if (intr == chip.intr_) return;
            chip.intr_ = intr;
            if (chip.on_intr_change) chip.on_intr_change();
        }
    };

    uint8_t irr_, isr_, imr_, lines_;
    uint8_t icw1_, icw2_, icw3_, icw4_;
    int init_step_;  // 0 = operating; 2..4 = the ICW expected next
    bool icw2_seen_;
    bool read_isr_;
    bool poll_next_;
    bool special_mask_;
    bool rotate_on_auto_eoi_;
    int lowest_priority_;  // line with the lowest priority; 7 after reset
    bool intr_ = false;    // pending_line() >= 0
};

}  // namespace emu
