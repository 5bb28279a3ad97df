// TXSOUND.SYS's resident part: the multiplex functions BC00h-BC04h and the ten entries, which set
// the card's mixer through its own registers (select, level, path) at the base it was told.
#include "txsound/driver.h"

namespace txsound {
Config config;
}  // namespace txsound

using txsound::config;

extern "C" {
[[gnu::section(".txsound_table")]] pc::FarPtr txsound_table[txsound::MAX_ENTRIES];
// As the card was left by the driver's start: 31h at byte 12, 09h at byte 18, the rest zero.
[[gnu::section(".txsound_shadow")]] uint8_t txsound_shadow[txsound::SHADOW_BYTES] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x31, 0, 0, 0, 0, 0, 0x09};
pc::FarPtr txsound_previous_multiplex;
pc::FarPtr txsound_request;
}

namespace {

constexpr uint16_t QUERY_WORD = 0x3F3F;
constexpr uint16_t SIGNATURE = 0x5854;  // "TX" in memory order
// The check answer spreads the signature over three registers, so that a caller that looks at BX
// alone, or a handler that merely echoes or clears registers, cannot pass for the driver.
constexpr uint16_t CHECK_CX = 0x4F53;  // "SO"
constexpr uint16_t CHECK_DX = 0x4E55;  // "UN"
constexpr uint16_t REFUSED = 0xFFFF;

// The card's mixer, at its default ports XOR the base's translate code.
constexpr uint16_t PORT_SELECT = 0x0788;
constexpr uint16_t PORT_LEVEL = 0x0789;
constexpr uint16_t PORT_PATH = 0x078B;
constexpr uint8_t PATH_PLAY_ONLY = 0x40;
constexpr uint16_t INPUTS = 16;
constexpr uint16_t MAX_LEVEL = 100;

uint16_t card_port(uint16_t default_port) {
    return uint16_t(default_port ^ config.card_base ^ txsound::DEFAULT_BASE);
}

// Programs one input; false (nothing done) for an input above 15. The select and the two writes
// after it go with interrupts off, so that an interrupt routine using the mixer cannot change the
// selected input under them.
// The flags before a CLI, and back.
inline uint16_t flags_then_cli() {
    uint16_t f;
    asm volatile("pushfw\n\tpopw %0\n\tcli" : "=r"(f) : : "memory");
    return f;
}
inline void restore_flags(uint16_t f) {
    asm volatile("pushw %0\n\tpopfw" : : "r"(f) : "memory", "cc");
}

bool set_input(uint16_t input, uint16_t level, uint16_t path_word) {
    if (input >= INPUTS) return false;
    const uint16_t flags = flags_then_cli();
    pc::outb(card_port(PORT_SELECT), uint8_t(input));
    pc::outb(card_port(PORT_LEVEL), uint8_t(level > MAX_LEVEL ? MAX_LEVEL : level));
    pc::outb(card_port(PORT_PATH), (path_word & PATH_PLAY_ONLY) ? PATH_PLAY_ONLY : 0);
    restore_flags(flags);
    return true;
}

uint16_t read_input(uint16_t input, uint16_t default_port) {
    if (input >= INPUTS) return REFUSED;
    const uint16_t flags = flags_then_cli();
    pc::outb(card_port(PORT_SELECT), uint8_t(input));
    const uint8_t value = pc::inb(card_port(default_port));
    restore_flags(flags);
    return value;
}

}  // namespace

extern "C" {

void txsound_multiplex(pc::Regs& r) {
    switch (pc::low_byte(r.ax)) {
        case 0x00:  // installation check
            r.ax = uint16_t((r.ax & 0xFF00) | 0xFF);
            if (r.bx == QUERY_WORD) {
                r.cx = CHECK_CX;
                r.dx = CHECK_DX;
                r.bx = uint16_t(SIGNATURE ^ CHECK_CX ^ CHECK_DX);
            }
            break;
        case 0x01:  // version
            r.bx = uint16_t(config.version & 0xFFFF);
            r.cx = uint16_t(config.version >> 16);
            break;
        case 0x02:  // the RegisterShadow
            if (!config.offers_shadow) break;
            r.ax = SIGNATURE;
            r.dx = txsound::own_segment();
            r.bx = uint16_t(reinterpret_cast<uintptr_t>(txsound_shadow));
            break;
        case 0x03:  // the entry table
            r.dx = txsound::own_segment();
            r.bx = uint16_t(reinterpret_cast<uintptr_t>(txsound_table));
            r.cx = config.entry_count;
            break;
        case 0x04:  // the card's resources
            r.bx = config.dma_channel;
            r.cx = config.irq;
            break;
        default:
            break;
    }
}

void txsound_set_level(pc::Regs& r) {
    r.ax = set_input(r.dx, r.bx, r.cx) ? 0 : REFUSED;
}

void txsound_set_path(pc::Regs& r) {
    const uint16_t level = read_input(r.cx, PORT_LEVEL);
    r.ax = set_input(r.cx, level, r.bx) ? 0 : REFUSED;
}

void txsound_get_level(pc::Regs& r) {
    r.ax = read_input(r.bx, PORT_LEVEL);
}

void txsound_get_path(pc::Regs& r) {
    r.ax = read_input(r.bx, PORT_PATH);
}

void txsound_set_all(pc::Regs& r) {
    for (uint16_t input = 0; input < INPUTS; ++input) set_input(input, r.cx, r.dx);
    r.bx = 0;
}

void txsound_mute(pc::Regs& r) {
    const uint16_t path = read_input(r.cx, PORT_PATH);
    r.bx = set_input(r.cx, 0, path) ? 0 : REFUSED;
}

void txsound_card_base(pc::Regs& r) {
    r.bx = config.card_base;
}

void txsound_input_count(pc::Regs& r) {
    r.bx = INPUTS;
}

void txsound_reserved(pc::Regs& r) {
    r.bx = 0;
}

// DOS's request: INIT once at the start; any other command is not one a character device of this
// kind carries out.
void txsound_request_routine(pc::Regs&) {
    constexpr uint16_t COMMAND = 2, STATUS = 3;
    constexpr uint16_t DONE = 0x0100, ERROR_UNKNOWN_COMMAND = 0x8003;
    const pc::FarPtr request = txsound_request;
    if (pc::peekb(pc::far_ptr(request.seg, uint16_t(request.off + COMMAND))) == 0)
        txsound::init(request);
    else
        pc::pokew(pc::far_ptr(request.seg, uint16_t(request.off + STATUS)), DONE | ERROR_UNKNOWN_COMMAND);
}

}  // extern "C"
