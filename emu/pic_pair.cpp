#include "emu/pic_pair.h"

namespace emu {

void PicPair::install(IoBus& bus) {
    // A read can acknowledge (the poll command), so reads update the cascade line as writes do.
    bus.install(
        0x20, 0x21,
        [this](uint16_t port) {
            const uint8_t v = master.read(uint8_t(port & 1));
            update_cascade();
            return v;
        },
        [this](uint16_t port, uint8_t v) {
            master.write(uint8_t(port & 1), v);
            update_cascade();
        });
    bus.install(
        0xA0, 0xA1,
        [this](uint16_t port) {
            const uint8_t v = slave.read(uint8_t(port & 1));
            update_cascade();
            return v;
        },
        [this](uint16_t port, uint8_t v) {
            slave.write(uint8_t(port & 1), v);
            update_cascade();
        });
}

void PicPair::set_irq(int irq, bool level) {
    if (irq < 8) {
        master.set_line(irq, level);
    } else {
        slave.set_line(irq - 8, level);
        update_cascade();
    }
}

uint8_t PicPair::acknowledge(int& irq) {
    constexpr int SPURIOUS_LINE = 7;  // a request that vanished gets the vector of line 7
    const int line = master.acknowledge();
    if (line >= 0 && master.cascades(line)) {
        // The slave puts its vector on the bus, whatever the master's EOI mode. Its INT output
        // drops for the INTA cycle and rises again if it still has a request, so a slave in
        // automatic EOI with a second request gives the master a fresh edge.
        master.set_line(line, false);
        const int sline = slave.acknowledge();
        update_cascade();
        irq = sline < 0 ? -1 : 8 + sline;
        return uint8_t(slave.vector_base() + (sline < 0 ? SPURIOUS_LINE : sline));
    }
    update_cascade();
    irq = line;
    return uint8_t(master.vector_base() + (line < 0 ? SPURIOUS_LINE : line));
}

}  // namespace emu
