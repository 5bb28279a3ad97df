#include "emu/pic8259.h"

namespace emu {

void Pic8259::reset() {
    const IntrUpdate update{*this};
    irr_ = isr_ = 0;
    imr_ = 0xFF;
    lines_ = 0;
    icw1_ = icw2_ = icw3_ = icw4_ = 0;
    init_step_ = 0;
    icw2_seen_ = false;
    read_isr_ = false;
    poll_next_ = false;
    special_mask_ = false;
    rotate_on_auto_eoi_ = false;
    lowest_priority_ = 7;
}

uint8_t Pic8259::read(uint8_t a0) {
    const IntrUpdate update{*this};
    if (poll_next_) {  // the read after a poll command is the acknowledge, at either address
        poll_next_ = false;
        return poll();
    }
    if (a0 & 1) return imr_;
    return read_isr_ ? isr_ : irr_;
}

uint8_t Pic8259::poll() {
    // Bit 7 says whether a request was there; bits 0-2 are its level, now in service.
    const int line = acknowledge();
    return line < 0 ? 0x00 : uint8_t(0x80 | line);
}

void Pic8259::write(uint8_t a0, uint8_t value) {
    const IntrUpdate update{*this};
    if ((a0 & 1) == 0) {
        if (value & 0x10) {  // ICW1 starts a new initialisation
            icw1_ = value;
            if (!(value & ICW1_IC4)) icw4_ = 0;  // no ICW4 follows: all its functions off
            init_step_ = 2;
            imr_ = 0;
            isr_ = 0;
            // The edge sense is reset: an edge-triggered input must rise again to request.
            irr_ = level_triggered() ? lines_ : 0;
            read_isr_ = false;
            poll_next_ = false;
            special_mask_ = false;
            lowest_priority_ = 7;
            return;
        }
        if ((value & 0x18) == 0x08) {  // OCW3: ESMM SMM 0 1 P RR RIS
            if (value & 0x40) special_mask_ = (value & 0x20) != 0;
            if (value & 0x04) poll_next_ = true;  // overrides the register read for one read
            if (value & 0x02) read_isr_ = (value & 0x01) != 0;
            return;
        }
        operation(value);
        return;
    }
    switch (init_step_) {
        case 2:
            icw2_ = value;
            icw2_seen_ = true;
            if ((icw1_ & ICW1_SINGLE) == 0)
                init_step_ = 3;  // cascade mode: ICW3 follows
            else
                init_step_ = (icw1_ & ICW1_IC4) ? 4 : 0;
            return;
        case 3:
            icw3_ = value;
            init_step_ = (icw1_ & ICW1_IC4) ? 4 : 0;
            return;
        case 4:
            icw4_ = value;
            init_step_ = 0;
            return;
        default:
            imr_ = value;
            return;
    }
}

void Pic8259::operation(uint8_t ocw2) {
    // OCW2: R SL EOI 0 0 L2 L1 L0
    const int level = ocw2 & 7;
    switch (ocw2 >> 5) {
        case 1:  // non-specific EOI
            end_of_interrupt(-1);
            break;
        case 3:  // specific EOI
            end_of_interrupt(level);
            break;
        case 5: {  // rotate on non-specific EOI
            const uint8_t ranked = ranked_isr();
            for (int p = 0; p < 8; ++p) {
                const int line = (lowest_priority_ + 1 + p) & 7;
                if (ranked & (1 << line)) {
                    isr_ &= uint8_t(~(1 << line));
                    lowest_priority_ = line;
                    break;
                }
            }
            break;
        }
        case 4:
            rotate_on_auto_eoi_ = true;
            break;
        case 0:
            rotate_on_auto_eoi_ = false;
            break;
        case 6:
            lowest_priority_ = level;
            break;  // set priority
        case 7:     // rotate on specific EOI
            isr_ &= uint8_t(~(1 << level));
            lowest_priority_ = level;
            break;
        default:
            break;  // 2: no operation
    }
}

void Pic8259::set_line(int line, bool level) {
    const IntrUpdate update{*this};
    const uint8_t bit = uint8_t(1 << line);
    const bool was_high = lines_ & bit;
    lines_ = level ? uint8_t(lines_ | bit) : uint8_t(lines_ & ~bit);
    if (level_triggered()) {
        irr_ = level ? uint8_t(irr_ | bit) : uint8_t(irr_ & ~bit);
        return;
    }
    if (level && !was_high) irr_ |= bit;  // rising edge
    if (!level) irr_ &= uint8_t(~bit);    // a request withdrawn before INTA is lost
}

int Pic8259::pending_line() const {
    const uint8_t requests = irr_ & ~imr_;
    if (!requests) return -1;
    const uint8_t blocking = ranked_isr();
    for (int p = 0; p < 8; ++p) {
        const int line = (lowest_priority_ + 1 + p) & 7;
        // Something of higher or equal priority is in service. (A master in special fully nested
        // mode would let its slave's line re-enter; that mode is not modelled.)
        if (blocking & (1 << line)) return -1;
        if (requests & (1 << line)) return line;
    }
    return -1;
}

int Pic8259::acknowledge() {
    const IntrUpdate update{*this};
    const int line = pending_line();
    if (line < 0) return -1;  // the request went away: no ISR bit is set
    // Level-triggered, IRR keeps following the line: a request still high after the EOI comes again.
    if (!level_triggered()) irr_ &= uint8_t(~(1 << line));
    if (icw4_ & ICW4_AUTO_EOI) {
        if (rotate_on_auto_eoi_) lowest_priority_ = line;
    } else {
        isr_ |= uint8_t(1 << line);
    }
    return line;
}

void Pic8259::end_of_interrupt(int line) {
    if (line < 0) {
        // In special mask mode a masked ISR bit is left to a specific EOI.
        const uint8_t ranked = ranked_isr();
        for (int p = 0; p < 8; ++p) {
            const int l = (lowest_priority_ + 1 + p) & 7;
            if (ranked & (1 << l)) {
                isr_ &= uint8_t(~(1 << l));
                return;
            }
        }
        return;
    }
    isr_ &= uint8_t(~(1 << line));
}

}  // namespace emu
