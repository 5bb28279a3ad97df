/*
 * Plays the resident sound driver in host code: it lays out the driver's data in machine memory,
 * registers its routines and chains itself into INT 2Fh. A program finds the entry table through
 * the multiplex handler and then calls the entries far. Entries that touch the mixer go through
 * set_input and read_input, which select an input and then access its registers through card_out
 * and card_in. The same settings can also be turned into a CONFIG.SYS line.
 */
#include "emu/txsound.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "emu/card/mixer.h"

namespace emu {

namespace {

constexpr uint16_t DEFAULT_BASE = 0x388;
constexpr uint16_t REFUSED = 0xFFFF;
// The check answer spreads the signature over three registers, so that a caller that looks at BX
// alone, or a handler that merely echoes or clears registers, cannot pass for the driver.
constexpr uint16_t CHECK_CX = 0x4F53;  // "SO"
constexpr uint16_t CHECK_DX = 0x4E55;  // "UN"

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

bool txsound_parse_version(std::string_view text, uint32_t& version) {
    const size_t point = text.find('.');
    // With the point at 1 or 2 and exactly two characters after it, every index used below is in
    // range.
    if (point == std::string_view::npos || point < 1 || point > 2 || text.size() != point + 3) return false;
    char digits[4] = {'0', '0', '0', '0'};
    // Right-aligns the major number, so "1.03" becomes the digits 0103 and packs to 0x30313033.
    for (size_t i = 0; i < point; ++i) digits[2 - point + i] = text[i];
    digits[2] = text[point + 1];
    digits[3] = text[point + 2];
    uint32_t packed = 0;
    for (char c : digits) {
        if (!is_digit(c)) return false;
        packed = (packed << 8) | uint8_t(c);
    }
    // Assigned only after all four digits pass, so a rejected text leaves the caller's value
    // untouched.
    version = packed;
    return true;
}

std::string txsound_config_line(const TxsoundSettings& s) {
    char digits[4];
    for (int i = 0; i < 4; ++i) digits[i] = char(s.version >> (24 - 8 * i));
    // Drops one leading zero, so the digits 0103 give "1.03" and 1234 gives "12.34".
    std::string version = digits[0] == '0' ? std::string(1, digits[1]) : std::string(digits, 2);
    version += '.';
    version.append(digits + 2, 2);
    char line[96];
    std::snprintf(line, sizeof line, "TXSOUND.SYS /B:%X /D:%u /I:%u /V:%s /E:%u /S:%c", unsigned(s.card_base),
                  unsigned(s.dma_channel), unsigned(s.irq), version.c_str(), unsigned(s.entry_count),
                  s.offers_shadow ? 'Y' : 'N');
    return line;
}

// XOR with port_xlat_ moves a default port to the configured base: for base 0x240 the code is
// 0x1C8, and port 0x389 becomes 0x241.
Txsound::Txsound(Machine& m, const TxsoundSettings& settings)
    : m_(m), settings_(settings), port_xlat_(uint16_t(settings.card_base ^ DEFAULT_BASE)) {
    // The clamp keeps install_entries inside its table and entries_, and it is also the count that
    // BC03h reports.
    settings_.entry_count = std::min<uint16_t>(settings_.entry_count, MAX_ENTRIES);

    const uint32_t shadow = pc::linear(shadow_address());
    for (uint16_t i = 0; i < SHADOW_BYTES; ++i) m_.memory.write8(shadow + i, 0);
    m_.memory.write8(shadow + 12, 0x31);
    m_.memory.write8(shadow + 18, 0x09);

    // Registered ahead of the entries, which are expected to start one slot later, at 0020h.
    handler_ = m_.add_routine(Owner::Driver, layout::DRIVER_SEG, "TXSOUND multiplex",
                              [this](pc::Regs& r) { multiplex(r); });
    install_entries();
    const uint32_t table = pc::linear(table_address());
    // Writes all ten slots; those past entry_count hold the null pointers entries_ started with.
    for (int i = 0; i < MAX_ENTRIES; ++i) {
        m_.memory.write16(table + uint32_t(i) * 4, entries_[i].off);
        m_.memory.write16(table + uint32_t(i) * 4 + 2, entries_[i].seg);
    }

    // Read before the vector is replaced; otherwise previous_ would be this handler and a foreign
    // multiplex call would chain to itself forever.
    previous_ = m_.vector(0x2F);
    m_.set_vector(0x2F, handler_);
}

void Txsound::multiplex(pc::Regs& r) {
    if (pc::high_byte(r.ax) != MULTIPLEX_ID) {
        m_.call(previous_, r);  // pushf + call far: the previous owner returns with IRET
        return;
    }
    switch (pc::low_byte(r.ax)) {
        case 0x00:
            r.ax = uint16_t((r.ax & 0xFF00) | 0xFF);
            // AL answers FFh whatever BX holds, but the signature is given only for the query
            // word.
            if (r.bx == QUERY_WORD) {
                r.cx = CHECK_CX;
                r.dx = CHECK_DX;
                // Works out to 5952h, and 5952h XOR 4F53h XOR 4E55h gives back 5854h, the
                // signature.
                r.bx = uint16_t(SIGNATURE ^ CHECK_CX ^ CHECK_DX);
            }
            break;
        case 0x01:
            r.bx = uint16_t(settings_.version & 0xFFFF);
            r.cx = uint16_t(settings_.version >> 16);
            break;
        case 0x02:
            // Leaves before any register is changed, just as an unknown function does.
            if (!settings_.offers_shadow) break;
            r.ax = SIGNATURE;
            r.dx = shadow_address().seg;
            r.bx = shadow_address().off;
            break;
        case 0x03:
            r.dx = table_address().seg;
            r.bx = table_address().off;
            r.cx = settings_.entry_count;
            break;
        case 0x04:
            r.bx = settings_.dma_channel;
            r.cx = settings_.irq;
            break;
        default:
            break;
    }
}

void Txsound::install_entries() {
    using Body = std::function<void(pc::Regs&)>;
    const struct {
        const char* name;
        Body body;
    } table[MAX_ENTRIES] = {
        {"TXSOUND set level", [this](pc::Regs& r) { r.ax = set_input(r.dx, r.bx, r.cx) ? 0 : REFUSED; }},
        {"TXSOUND set path",
         [this](pc::Regs& r) {
             // set_input writes level and path together, so the current level is read first and
             // written back. For a bad input the read yields FFFFh, but set_input refuses the same
             // number, so that value never reaches the card.
             const uint16_t level = read_input(r.cx, Mixer::PORT_LEVEL);
             r.ax = set_input(r.cx, level, r.bx) ? 0 : REFUSED;
         }},
        {"TXSOUND get level", [this](pc::Regs& r) { r.ax = read_input(r.bx, Mixer::PORT_LEVEL); }},
        {"TXSOUND get path", [this](pc::Regs& r) { r.ax = read_input(r.bx, Mixer::PORT_PATH); }},
        {"TXSOUND set all",
         [this](pc::Regs& r) {
             // The result can be ignored because the loop stays within the mixer's inputs.
             for (uint16_t input = 0; input < Mixer::INPUTS; ++input) set_input(input, r.cx, r.dx);
             r.bx = 0;
         }},
        {"TXSOUND mute",
         [this](pc::Regs& r) {
             // The path has to be read before the write, which would otherwise replace it.
             const uint16_t path = read_input(r.cx, Mixer::PORT_PATH);
             r.bx = set_input(r.cx, 0, path) ? 0 : REFUSED;
         }},
        {"TXSOUND card base", [this](pc::Regs& r) { r.bx = settings_.card_base; }},
        {"TXSOUND inputs", [](pc::Regs& r) { r.bx = Mixer::INPUTS; }},
        {"TXSOUND reserved 8", [](pc::Regs& r) { r.bx = 0; }},
        {"TXSOUND reserved 9", [](pc::Regs& r) { r.bx = 0; }},
    };
    // Only the first entry_count routines are registered, in table order, since an entry's index
    // decides its address.
    for (int i = 0; i < settings_.entry_count; ++i) {
        entries_[i] = m_.add_routine(Owner::Driver, layout::DRIVER_SEG, table[i].name, table[i].body,
                                     EntryKind::FarCall);
        // Entry 3, for example, must land at 0020h + 3 * 16 = 0050h; install_sound_hardware relies
        // on this layout when it computes entry 0's address itself.
        if (entries_[i] != pc::far_ptr(layout::DRIVER_SEG, uint16_t(FIRST_ENTRY_OFFSET + i * ENTRY_SPACING)))
            throw std::logic_error("TXSOUND's entries are not at the places TXSOUND.SYS has them");
    }
}

// The driver's own port accesses are in the trace, as the processor core shows those of TXSOUND.SYS.
void Txsound::card_out(uint16_t default_port, uint8_t value) {
    // The cost of the access is charged first, so the trace time and the card's view of it both
    // fall after the delay.
    m_.advance(m_.settings().io_cost_ns);
    const uint16_t port = uint16_t(default_port ^ port_xlat_);
    if (m_.trace) m_.trace->port_out(m_.now(), port, value);
    m_.io.write(port, value);
}

uint8_t Txsound::card_in(uint16_t default_port) {
    m_.advance(m_.settings().io_cost_ns);
    const uint16_t port = uint16_t(default_port ^ port_xlat_);
    const uint8_t value = m_.io.read(port);
    if (m_.trace) m_.trace->port_in(m_.now(), port, value);
    return value;
}

bool Txsound::set_input(uint16_t input, uint16_t level, uint16_t path_word) {
    // Checked before the first port write, so a refused call leaves the card's selected input as
    // it was.
    if (input >= Mixer::INPUTS) return false;
    card_out(Mixer::PORT_SELECT, uint8_t(input));
    // Limited while still 16 bits wide: a level of 300 cut to a byte first would become 44 and
    // pass as valid.
    card_out(Mixer::PORT_LEVEL, uint8_t(std::min<uint16_t>(level, Mixer::MAX_LEVEL)));
    // Keeps just the play-only bit; the other bits of the caller's word are not written to the
    // card.
    card_out(Mixer::PORT_PATH, (path_word & Mixer::PATH_PLAY_ONLY_BIT) ? Mixer::PATH_PLAY_ONLY_BIT : 0);
    return true;
}

uint16_t Txsound::read_input(uint16_t input, uint16_t default_port) {
    // Readings are single bytes widened to 16 bits, so FFFFh cannot be mistaken for one.
    if (input >= Mixer::INPUTS) return REFUSED;
    card_out(Mixer::PORT_SELECT, uint8_t(input));
    return card_in(default_port);
}

}  // namespace emu
