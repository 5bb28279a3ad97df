#include "emu/pic_pair.h"

namespace emu {

void PicPair::install(IoBus& bus) {
    bus.install(
        0x20, 0x21, [this](uint16_t port) { return master.read(uint8_t(port & 1)); },
        [this](uint16_t port, uint8_t v) {
            master.write(uint8_t(port & 1), v);
            update_cascade();
        });
    bus.install(
        0xA0, 0xA1, [this](uint16_t port) { return slave.read(uint8_t(port & 1)); },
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
    const int line = master.acknowledge();
    if (line == 2 && master.isr() & 0x04) {
        // The cascade line: the slave puts its vector on the bus.
        const bool real = slave.intr();
        const int sline = slave.acknowledge();
        update_cascade();
        irq = real ? 8 + sline : -1;
        return uint8_t(slave.vector_base() + sline);
    }
    const bool spurious = !(master.isr() & (1 << line)) && line == 7;
    irq = spurious ? -1 : line;
    update_cascade();
    return uint8_t(master.vector_base() + line);
}

}  // namespace emu
