// The AT's two 8259As: the master at ports 20h/21h, the slave at A0h/A1h, the slave's INT output
// wired to the master's IR2. IRQ n is line n of the master (0-7) or line n-8 of the slave (8-15).
#pragma once

#include "emu/io_bus.h"
#include "emu/pic8259.h"

namespace emu {

class PicPair {
  public:
    void reset() {
        master.reset();
        slave.reset();
    }
    void install(IoBus& bus);

    void set_irq(int irq, bool level);
    bool intr() const { return master.intr(); }
    // INTA cycle on both chips; returns the interrupt vector number and stores the IRQ line
    // (0-15, or -1 for a spurious request) in `irq`.
    uint8_t acknowledge(int& irq);
    // In-service bit of IRQ n.
    bool in_service(int irq) const {
        return irq < 8 ? (master.isr() >> irq) & 1 : (slave.isr() >> (irq - 8)) & 1;
    }

    Pic8259 master;
    Pic8259 slave;

  private:
    void update_cascade() { master.set_line(2, slave.intr()); }
};

}  // namespace emu
