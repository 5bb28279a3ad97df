#include "emu/bios/bios.h"

#include <cstring>

#include "emu/keyboard.h"

namespace emu {

namespace {
constexpr uint16_t KBD_BUFFER_START = 0x001E;  // offsets in segment 0040h
constexpr uint16_t KBD_BUFFER_END = 0x003E;
}  // namespace

Bios::Bios(Machine& m) : m_(m), video_(m) {
    init_data_area();
    install_vectors();
    init_pics();
    // The POST sets channel 4 of the second DMA controller to cascade the first one, and unmasks it.
    m_.io.write(0xD6, 0xC0);
    m_.io.write(0xD4, 0x00);
    video_.clear_screen();
}

void Bios::init_data_area() {
    Memory& mem = m_.memory;
    mem.write16(bda::MEMORY_KIB, uint16_t(m_.settings().memory_kib));
    mem.write16(bda::KBD_HEAD, KBD_BUFFER_START);
    mem.write16(bda::KBD_TAIL, KBD_BUFFER_START);
    mem.write16(bda::KBD_START, KBD_BUFFER_START);
    mem.write16(bda::KBD_END, KBD_BUFFER_END);
    mem.write8(bda::VIDEO_MODE, 0x03);
    mem.write16(bda::VIDEO_COLUMNS, SCREEN_COLS);
    mem.write8(bda::VIDEO_ROWS_M1, SCREEN_ROWS - 1);
    mem.write16(bda::CURSOR_SHAPE, 0x0607);
    uint16_t equipment = 0x0021;  // colour 80x25, a maths co-processor socket empty
    if (m_.settings().game_adapter) equipment |= EQUIPMENT_GAME_ADAPTER;
    mem.write16(bda::EQUIPMENT, equipment);
}

void Bios::init_pics() {
    // As the POST programs them: edge triggered, cascade, 8086 mode.
    m_.io.write(0x20, 0x11);
    m_.io.write(0x21, 0x08);
    m_.io.write(0x21, 0x04);
    m_.io.write(0x21, 0x01);
    m_.io.write(0xA0, 0x11);
    m_.io.write(0xA1, 0x70);
    m_.io.write(0xA1, 0x02);
    m_.io.write(0xA1, 0x01);
    m_.io.write(0x21, 0xF8);  // timer, keyboard and the cascade
    // IRQ 9 is the bus's IRQ 2 on the AT: open, so that a card on line 2 reaches INT 71h, which
    // hands it on to INT 0Ah, where software written for IRQ 2 hooks it.
    m_.io.write(0xA1, 0xFD);
}

void Bios::install_vectors() {
    const uint16_t seg = layout::BIOS_SEG;
    // The BIOS's own range and the ones it reserves hold an IRET until something is there; the
    // vectors for programs (60h-67h) and from 78h up are 0000:0000, as on a PC.
    const pc::FarPtr iret = m_.add_routine(Owner::Bios, seg, "BIOS dummy IRET", [](pc::Regs&) {});
    for (int n = 0; n < 256; ++n) {
        const bool unused = (n >= 0x60 && n < 0x68) || n >= 0x78;
        m_.set_vector(uint8_t(n), unused ? pc::FarPtr{0, 0} : iret);
    }
    auto add = [&](uint8_t n, const char* name, std::function<void(pc::Regs&)> body) {
        m_.set_vector(n, m_.add_routine(Owner::Bios, seg, name, std::move(body)));
    };
    add(0x08, "BIOS IRQ 0 timer", [this](pc::Regs&) { irq0(); });
    add(0x09, "BIOS IRQ 1 keyboard", [this](pc::Regs&) { irq1(); });
    for (int irq = 2; irq < 8; ++irq)
        add(uint8_t(0x08 + irq), "BIOS unexpected interrupt", [this, irq](pc::Regs&) { unexpected(irq); });
    for (int irq = 8; irq < 16; ++irq) {
        if (irq == 9) {
            add(0x71, "BIOS IRQ 9 redirect", [this](pc::Regs& r) {
                m_.io.write(0xA0, 0x20);  // end it at the slave, then run what IRQ 2 runs
                m_.interrupt(0x0A, r);
            });
            continue;
        }
        add(uint8_t(0x68 + irq), "BIOS unexpected interrupt", [this, irq](pc::Regs&) { unexpected(irq); });
    }
    add(0x10, "BIOS video", [this](pc::Regs& r) { video_.service(r); });
    video_.set_routine(m_.vector(0x10));
    add(0x11, "BIOS equipment", [this](pc::Regs& r) { r.ax = m_.memory.read16(bda::EQUIPMENT); });
    add(0x12, "BIOS memory size", [this](pc::Regs& r) { r.ax = m_.memory.read16(bda::MEMORY_KIB); });
    add(0x15, "BIOS system services", [this](pc::Regs& r) { system_service(r); });
    add(0x16, "BIOS keyboard", [this](pc::Regs& r) { keyboard_service(r); });
    keyboard_routine_ = m_.vector(0x16);
    add(0x1A, "BIOS time of day", [this](pc::Regs& r) { time_service(r); });
}

// --- interrupts ------------------------------------------------------------------------------

void Bios::irq0() {
    uint32_t ticks =
        m_.memory.read16(bda::TICK_COUNT) | (uint32_t(m_.memory.read16(bda::TICK_COUNT + 2)) << 16);
    if (++ticks >= TICKS_PER_DAY) {
        ticks = 0;
        m_.memory.write8(bda::MIDNIGHT, 1);
    }
    m_.memory.write16(bda::TICK_COUNT, uint16_t(ticks));
    m_.memory.write16(bda::TICK_COUNT + 2, uint16_t(ticks >> 16));
    pc::Regs r;
    m_.interrupt(0x1C, r);
    m_.io.write(0x20, 0x20);
}

void Bios::irq1() {
    (void)m_.io.read(0x60);
    const Keystroke key = m_.keyboard().current();
    if (key.ctrl_break) {
        flush_keys();
        store_key(0x0000);
        m_.memory.write8(bda::BREAK_FLAG, uint8_t(m_.memory.read8(bda::BREAK_FLAG) | 0x80));
        m_.io.write(0x20, 0x20);
        pc::Regs r;
        m_.sti();
        m_.interrupt(0x1B, r);
        return;
    }
    store_key(key.bios_key);
    m_.io.write(0x20, 0x20);
}

void Bios::unexpected(int irq) {
    // The AT's handler: record what is in service, mask the line, end the interrupt.
    if (irq >= 8) {
        m_.io.write(0xA0, 0x0B);
        const uint8_t isr = m_.io.read(0xA0);
        m_.memory.write8(bda::INTR_FLAG, isr);
        m_.io.write(0xA1, uint8_t(m_.io.read(0xA1) | isr));
        m_.io.write(0xA0, 0x20);
        m_.io.write(0x20, 0x20);
        return;
    }
    m_.io.write(0x20, 0x0B);
    const uint8_t isr = m_.io.read(0x20);
    m_.io.write(0x20, 0x0A);
    if (isr == 0) {  // a spurious request: nothing in service, nothing to end
        m_.memory.write8(bda::INTR_FLAG, 0xFF);
        return;
    }
    m_.memory.write8(bda::INTR_FLAG, isr);
    if (!(isr & 0x04)) m_.io.write(0x21, uint8_t(m_.io.read(0x21) | isr));
    m_.io.write(0x20, 0x20);
}

// --- keyboard buffer ---------------------------------------------------------------------------

bool Bios::key_waiting() const {
    return m_.memory.read16(bda::KBD_HEAD) != m_.memory.read16(bda::KBD_TAIL);
}

uint16_t Bios::peek_key() const {
    return m_.memory.read16(bda::BASE + m_.memory.read16(bda::KBD_HEAD));
}

uint16_t Bios::take_key() {
    const uint16_t head = m_.memory.read16(bda::KBD_HEAD);
    const uint16_t key = m_.memory.read16(bda::BASE + head);
    uint16_t next = uint16_t(head + 2);
    if (next >= m_.memory.read16(bda::KBD_END)) next = m_.memory.read16(bda::KBD_START);
    m_.memory.write16(bda::KBD_HEAD, next);
    return key;
}

void Bios::flush_keys() {
    m_.memory.write16(bda::KBD_HEAD, m_.memory.read16(bda::KBD_TAIL));
}

bool Bios::store_key(uint16_t key) {
    const uint16_t tail = m_.memory.read16(bda::KBD_TAIL);
    uint16_t next = uint16_t(tail + 2);
    if (next >= m_.memory.read16(bda::KBD_END)) next = m_.memory.read16(bda::KBD_START);
    if (next == m_.memory.read16(bda::KBD_HEAD)) return false;  // full: the AT beeps and drops it
    m_.memory.write16(bda::BASE + tail, key);
    m_.memory.write16(bda::KBD_TAIL, next);
    m_.note_event();
    return true;
}

void Bios::keyboard_service(pc::Regs& r) {
    m_.sti();
    const uint8_t fn = pc::high_byte(r.ax);
    switch (fn) {
        case 0x00:
        case 0x10:
            while (!key_waiting()) {
                m_.step(1000);
                m_.poll(poll_id::KEYBOARD_WAIT, 0, PollKind::Input);
            }
            r.ax = take_key();
            if (fn == 0x00 && pc::low_byte(r.ax) == 0xE0) r.ax &= 0xFF00;  // enhanced keys look standard
            break;
        case 0x01:
        case 0x11:
            if (key_waiting()) {
                r.ax = peek_key();
                r.flags &= uint16_t(~pc::FLAG_ZERO);
            } else {
                r.flags |= pc::FLAG_ZERO;
            }
            break;
        case 0x02:
            r.ax = uint16_t((r.ax & 0xFF00) | m_.memory.read8(bda::KBD_FLAGS));
            break;
        case 0x05:  // a keystroke put into the buffer as if typed: AL = 1 when it is full
            r.ax = uint16_t((r.ax & 0xFF00) | (store_key(r.cx) ? 0 : 1));
            break;
        default:
            break;
    }
}

// --- time -----------------------------------------------------------------------------------

uint32_t Bios::tick_count() const {
    return m_.memory.read16(bda::TICK_COUNT) | (uint32_t(m_.memory.read16(bda::TICK_COUNT + 2)) << 16);
}

void Bios::time_service(pc::Regs& r) {
    switch (pc::high_byte(r.ax)) {
        case 0x00: {
            const uint32_t ticks = tick_count();
            r.cx = uint16_t(ticks >> 16);
            r.dx = uint16_t(ticks);
            r.ax = uint16_t((r.ax & 0xFF00) | m_.memory.read8(bda::MIDNIGHT));
            m_.memory.write8(bda::MIDNIGHT, 0);
            m_.poll(poll_id::TICK_COUNT, ticks, PollKind::Time);
            break;
        }
        case 0x01:
            m_.memory.write16(bda::TICK_COUNT, r.dx);
            m_.memory.write16(bda::TICK_COUNT + 2, r.cx);
            m_.memory.write8(bda::MIDNIGHT, 0);
            break;
        default:
            r.flags |= pc::FLAG_CARRY;
            break;
    }
}

void Bios::system_service(pc::Regs& r) {
    m_.sti();
    if (pc::high_byte(r.ax) == 0x84) {
        joystick_service(r);
        return;
    }
    r.ax = uint16_t((r.ax & 0x00FF) | 0x8600);  // function not supported
    r.flags |= pc::FLAG_CARRY;
}

}  // namespace emu
