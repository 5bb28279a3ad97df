#include "emu/pic8259.h"

namespace emu {

void Pic8259::reset() {
    irr_ = isr_ = 0;
    imr_ = 0xFF;
    lines_ = 0;
    icw1_ = icw2_ = icw3_ = icw4_ = 0;
    init_step_ = 0;
    icw2_seen_ = false;
    read_isr_ = false;
    rotate_on_auto_eoi_ = false;
    lowest_priority_ = 7;
}

uint8_t Pic8259::read(uint8_t a0) {
    if (a0 & 1) return imr_;
    return read_isr_ ? isr_ : irr_;
}

void Pic8259::write(uint8_t a0, uint8_t value) {
    if ((a0 & 1) == 0) {
        if (value & 0x10) {  // ICW1 starts a new initialisation
            icw1_ = value;
            init_step_ = 2;
            imr_ = 0;
            isr_ = 0;
            irr_ = 0;
            read_isr_ = false;
            lowest_priority_ = 7;
            return;
        }
        if ((value & 0x18) == 0x08) {  // OCW3
            if (value & 0x02) read_isr_ = (value & 0x01) != 0;
            return;
        }
        // OCW2: R SL EOI
        const int op = value >> 5;
        const int level = value & 7;
        switch (op) {
            case 1:  // non-specific EOI
                end_of_interrupt(-1);
                break;
            case 3:  // specific EOI
                end_of_interrupt(level);
                break;
            case 5: {  // rotate on non-specific EOI
                for (int p = 0; p < 8; ++p) {
                    const int line = (lowest_priority_ + 1 + p) & 7;
                    if (isr_ & (1 << line)) {
                        isr_ &= uint8_t(~(1 << line));
                        lowest_priority_ = line;
                        break;
                    }
                }
                break;
            }
            case 4: rotate_on_auto_eoi_ = true; break;
            case 0: rotate_on_auto_eoi_ = false; break;
            case 6: lowest_priority_ = level; break;  // set priority
            case 7:                                  // rotate on specific EOI
                isr_ &= uint8_t(~(1 << level));
                lowest_priority_ = level;
                break;
            default: break;
        }
        return;
    }
    switch (init_step_) {
        case 2:
            icw2_ = value;
            icw2_seen_ = true;
            if ((icw1_ & 0x02) == 0) init_step_ = 3;  // cascade mode: ICW3 follows
            else init_step_ = (icw1_ & 0x01) ? 4 : 0;
            return;
        case 3:
            icw3_ = value;
            init_step_ = (icw1_ & 0x01) ? 4 : 0;
            return;
        case 4:
            icw4_ = value;
            init_step_ = 0;
            return;
        default: imr_ = value; return;
    }
}

void Pic8259::set_line(int line, bool level) {
    const uint8_t bit = uint8_t(1 << line);
    if (level && !(lines_ & bit)) irr_ |= bit;  // rising edge
    if (!level) irr_ &= uint8_t(~bit);         // a request withdrawn before INTA is lost
    lines_ = level ? (lines_ | bit) : (lines_ & ~bit);
}

int Pic8259::pending_line() const {
    const uint8_t requests = irr_ & ~imr_;
    if (!requests) return -1;
    for (int p = 0; p < 8; ++p) {
        const int line = (lowest_priority_ + 1 + p) & 7;
        if (isr_ & (1 << line)) {
            // Something of higher priority is in service. In a master with special fully nested
            // mode (not used by the AT BIOS) the slave's own line could re-enter; here it cannot.
            return -1;
        }
        if (requests & (1 << line)) return line;
    }
    return -1;
}

int Pic8259::acknowledge() {
    const int line = pending_line();
    if (line < 0) return 7;  // spurious: the request went away; no ISR bit is set
    irr_ &= uint8_t(~(1 << line));
    if (icw4_ & 0x02) {  // automatic EOI
        if (rotate_on_auto_eoi_) lowest_priority_ = line;
    } else {
        isr_ |= uint8_t(1 << line);
    }
    return line;
}

void Pic8259::end_of_interrupt(int line) {
    if (line < 0) {
        for (int p = 0; p < 8; ++p) {
            const int l = (lowest_priority_ + 1 + p) & 7;
            if (isr_ & (1 << l)) {
                isr_ &= uint8_t(~(1 << l));
                return;
            }
        }
        return;
    }
    isr_ &= uint8_t(~(1 << line));
}

}  // namespace emu
